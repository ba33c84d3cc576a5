/*
 * Tests TWareSet filtering and class changes on fixed rows written in SetUp: three classes, with
 * 0301 under 03, and six wares, one of them unclassified. One table of criteria, WhereCases, is
 * run twice. It runs as a database query through OpenWhere and as a filter on loaded rows through
 * ApplyWhere, so the two paths must pick the same ware ids. fill() resets a TWareWhere and writes
 * every criterion field, so each case starts from its own values only. Other tests check the
 * unfiltered SQL text, criteria still in edit mode, MoveToClass, ClearClass and the looked-up
 * class and costing names.
 */
#include "MasterDataFixture.h"

namespace {

// Holds the six criteria in the constructor's order, so a brace list like {"", "ls"} sets only the
// look-up code. Any criterion left out stays an empty QString.
struct Criteria {
    Criteria(QString classId = {}, QString lookId = {}, QString code = {}, QString name = {}, QString partNo = {},
             QString barcode = {})
        : ClassId(classId), LookId(lookId), Code(code), Name(name), PartNo(partNo), Barcode(barcode)
    {
    }
    QString ClassId, LookId, Code, Name, PartNo, Barcode;
};

// Reset comes first so no value from an earlier case survives. Every field is then set, empty ones
// included.
void fill(TWareWhere& where, const Criteria& c)
{
    where.Reset();
    where.ClassIdFld->SetValue(c.ClassId);
    where.LookIdFld->SetValue(c.LookId);
    where.WareCodeFld->SetValue(c.Code);
    where.WareNameFld->SetValue(c.Name);
    where.PartNoFld->SetValue(c.PartNo);
    where.BarCodeFld->SetValue(c.Barcode);
}

class WareSetTest : public MasterDataTest {
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        // Class 0301 gives 03 a sub-class. Ware 4 has a null ClassId for the unclassified cases,
        // and ware 3 shares ware 1's name but sits in 04.
        for (const char* sql : {
                 "insert into wareclass(Code,Name) values('03','紧固件')",
                 "insert into wareclass(Code,Name) values('0301','螺丝类')",
                 "insert into wareclass(Code,Name) values('04','工具')",
                 "insert into ware(Id,ClassId,Code,Name,PartNo,Barcode,LookId) values(1,'03','LS-01','螺丝','M3x8','690001','LS01')",
                 "insert into ware(Id,ClassId,Code,Name,PartNo,Barcode,LookId) values(2,'0301','LS-02','螺丝刀','十字','690002','lsd')",
                 "insert into ware(Id,ClassId,Code,Name,PartNo,Barcode,LookId) values(3,'04','GJ-01','螺丝','M4x10','690003','gj')",
                 "insert into ware(Id,ClassId,Code,Name,PartNo,Barcode,LookId) values(4,null,'LM-01','螺母','M3','790004','lm')",
                 // names with the like wildcards and a quote, and one that they would match as wildcards
                 "insert into ware(Id,ClassId,Code,Name,PartNo,Barcode,LookId) values(5,'03','X-5','50%_off''s','a_b','','')",
                 "insert into ware(Id,ClassId,Code,Name,PartNo,Barcode,LookId) values(6,'03','X-6','500xoff''s','axb','','')",
             })
            exec(sql);
    }
};

struct WhereCase {
    const char* what;
    Criteria criteria;
    QList<int> expected;
};

// Text criteria match anywhere in the value, and the look-up code ignores case: "ls" finds LS01
// and lsd. A class criterion also takes its sub-classes, so 03 finds ware 2 in 0301. Criteria
// combine with and, so the all-criteria case leaves only ware 1 (ware 2's part number lacks M3). A
// wildcard in a class code matches nothing, and a quote finds wares 5 and 6, whose names both hold
// one.
const WhereCase WhereCases[] = {
    {"nothing", {}, {1, 2, 3, 4, 5, 6}},
    {"every ware", {"sys-all"}, {1, 2, 3, 4, 5, 6}},
    {"unclassified", {"sys-nulled"}, {4}},
    {"classified", {"sys-classed"}, {1, 2, 3, 5, 6}},
    {"a class with its sub-classes", {"03"}, {1, 2, 5, 6}},
    {"a sub-class", {"0301"}, {2}},
    {"a class and a name", {"03", "", "", "螺丝"}, {1, 2}},
    {"name contains", {"", "", "", "螺"}, {1, 2, 3, 4}},
    {"look-up code, either case", {"", "ls"}, {1, 2}},
    {"article number", {"", "", "LS-0"}, {1, 2}},
    {"specification", {"", "", "", "", "M3"}, {1, 4}},
    {"bar code", {"", "", "", "", "", "79"}, {4}},
    {"all criteria together", {"03", "ls", "LS", "螺丝", "M3", "6900"}, {1}},
    {"percent, underscore and quote found as themselves", {"", "", "", "50%_off's"}, {5}},
    {"a lone percent", {"", "", "", "%"}, {5}},
    {"an underscore", {"", "", "", "", "_"}, {5}},
    {"a quote", {"", "", "", "'"}, {5, 6}},
    {"a backslash", {"", "", "", "\\"}, {}},
    {"a class code with a wildcard", {"0_"}, {}},
};

TEST_P(WareSetTest, OpenWhereSelectsTheWaresThatMeetTheCriteria)
{
    // Results are sorted before comparing, so the order in which rows come back is not checked.
    for (const WhereCase& c : WhereCases) {
        SCOPED_TRACE(c.what);
        TWareWhere where;
        fill(where, c.criteria);
        TWareSet wares;
        wares.OpenWhere(where);
        QList<int> got = setIds(wares.DataSet());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected);
    }
}

TEST_P(WareSetTest, ApplyWhereFiltersTheLoadedWaresTheSameWay)
{
    TWareSet wares;
    // The set is loaded once, and every case re-filters the same six rows with a new TWareWhere.
    wares.Open(true);
    for (const WhereCase& c : WhereCases) {
        SCOPED_TRACE(c.what);
        TWareWhere where;
        fill(where, c.criteria);
        wares.ApplyWhere(where);
        QList<int> got = setIds(wares.DataSet());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected);
    }
}

TEST_P(WareSetTest, EmptyCriteriaSelectWithoutConditionAndTurnFilteringOff)
{
    TWareWhere where;
    TWareSet wares;
    for (const QString& cls : {QString(), QStringLiteral("sys-all")}) {
        fill(where, {cls});
        wares.OpenWhere(where);
        // Both an empty class and sys-all produce the query with no where clause.
        EXPECT_EQ(wares.SqlText(), "select * from Ware");
    }

    fill(where, {"sys-nulled"});
    wares.ApplyWhere(where);
    // sys-nulled turns filtering on. sys-all then turns it off instead of applying a filter,
    // leaving all six rows visible.
    EXPECT_TRUE(wares.DataSet()->Filtered());
    fill(where, {"sys-all"});
    wares.ApplyWhere(where);
    EXPECT_FALSE(wares.DataSet()->Filtered());
    EXPECT_EQ(wares.DataSet()->RecordCount(), 6);
}

TEST_P(WareSetTest, CriteriaBeingTypedCountWithoutBeingPosted)
{
    TWareWhere where;   // a fresh row, still being entered
    ASSERT_TRUE(InEditMode(*where.DataSet()));
    where.WareNameFld->SetValue("螺母");
    TWareSet wares;
    wares.Open();
    // Only ware 4's name contains 螺母, so the unposted name criterion alone selects it.
    wares.ApplyWhere(where);
    EXPECT_EQ(setIds(wares.DataSet()), QList<int>{4});
}

TEST_P(WareSetTest, MoveToClassChangesOnlyTheCurrentWare)
{
    // The shared class set is opened so that ClassIdFld's NameFld can show the name of 0301.
    SharedWareClassSet().Open();
    TWareSet wares;
    wares.Open(true);
    ASSERT_TRUE(wares.DataSet()->Locate("Id", 4));
    // The change is made both in the set's current row and in the table. Ware 2, already in 0301,
    // is unaffected.
    EXPECT_TRUE(wares.MoveToClass("0301"));
    EXPECT_EQ(wares.ClassIdFld->AsString(), "0301");
    EXPECT_EQ(wares.ClassIdFld->NameFld()->AsString(), "螺丝类");
    EXPECT_EQ(Db().SelectValue("select ClassId from ware where Id=4").toString(), "0301");
    EXPECT_EQ(ids("select Id from ware where ClassId='0301' order by Id"), (QList<int>{2, 4}));

    // the ware went away behind the set's back: nothing changes
    ASSERT_TRUE(wares.DataSet()->Locate("Id", 6));
    exec("delete from ware where Id=6");
    // With the table row gone the call returns false, and the row in the set keeps its old class
    // 03.
    EXPECT_FALSE(wares.MoveToClass("04"));
    EXPECT_EQ(wares.ClassIdFld->AsString(), "03");

    TWareWhere where;
    fill(where, {"sys-nulled"});
    wares.ApplyWhere(where);   // nothing unclassified is left
    // Ware 4 has moved to 0301, so the sys-nulled filter shows no row and MoveToClass returns
    // false.
    EXPECT_FALSE(wares.MoveToClass("04"));
}

TEST_P(WareSetTest, ClearClassUnclassifiesTheClassAndItsSubClasses)
{
    // ClearClass is static and works on the table. Wares in 03 and 0301 (1, 2, 5, 6) join ware 4
    // with no class, and ware 3 in 04 is untouched.
    TWareSet::ClearClass("03");
    EXPECT_EQ(ids("select Id from ware where ClassId is null order by Id"), (QList<int>{1, 2, 4, 5, 6}));
    EXPECT_EQ(Db().SelectValue("select ClassId from ware where Id=3").toString(), "04");
}

TEST_P(WareSetTest, WareShowsItsClassNamePathAndCostingMethod)
{
    // Only ware 2 is given a CostId. Ware 4 has neither a class nor a CostId, and both of its
    // looked-up names come out empty.
    exec("update ware set CostId=2 where Id=2");
    SharedWareClassSet().Open();
    TWareSet wares;
    wares.Open();
    ASSERT_TRUE(wares.DataSet()->Locate("Id", 2));
    EXPECT_EQ(wares.ClassIdFld->NameFld()->AsString(), "螺丝类");
    EXPECT_EQ(wares.ClassIdFld->PathFld()->AsString(), "\\\\紧固件\\螺丝类");
    EXPECT_EQ(wares.CostNameFld->AsString(), "先进先出法");
    ASSERT_TRUE(wares.DataSet()->Locate("Id", 4));
    EXPECT_EQ(wares.ClassIdFld->NameFld()->AsString(), "");
    EXPECT_EQ(wares.CostNameFld->AsString(), "");
}

ZNCK_ON_BOTH_ENGINES(WareSetTest);

} // namespace
