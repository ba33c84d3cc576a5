/*
 * Tests TWareClassSet against a real wareclass table. Each test rewrites the table through
 * setClasses, opens a fresh set, and checks both the set and the database after AddClass,
 * RenameClass or DeleteWareClass. Class codes grow in two-digit steps, so a child's code is its
 * father's code plus two digits, and the expectations below follow that rule. codes() returns the
 * set's codes in record order. After Open, the test expects the classes in code order followed by
 * three sys- rows.
 */
#include "MasterDataFixture.h"

namespace {

class WareClassSetTest : public MasterDataTest {
protected:
    // Deletes every class before inserting, so repeated calls in one test replace the rows instead
    // of adding to them. Note is written as an empty string for every row.
    static void setClasses(const QList<std::pair<QString, QString>>& rows)
    {
        exec("delete from wareclass");
        for (const auto& [code, name] : rows)
            Db().Execute("insert into wareclass(Code,Name,[Note]) values(:Code,:Name,'')",
                         {MakeParam("Code", code), MakeParam("Name", name)});
    }
    // Reads each row by index from 0 to RecordCount()-1 through RowAt and CodeFld->ValueAt, giving
    // the codes in the set's record order.
    static QStringList codes(TWareClassSet& set)
    {
        QStringList out;
        TDataSet* ds = set.DataSet();
        for (int k = 0; k < ds->RecordCount(); ++k)
            out << set.CodeFld->ValueAt(ds->RowAt(k)).toString();
        return out;
    }
};

TEST_P(WareClassSetTest, NewCodeFollowsTheHighestDirectChild)
{
    struct Case {
        const char* what;
        QStringList existing;
        QString father;
        QString expected;
    };
    // The expected code is the father's code plus the highest direct child's last two digits plus
    // one, or 00 if there is none. With 0500 and 0503 under 05 the result is 0504, not 0502 from
    // the count. 050077 is a grandchild and 0607 belongs to 06, so neither one raises the number.
    const Case cases[] = {
        {"first top-level class", {}, "", "00"},
        {"next top-level class", {"00", "01"}, "", "02"},
        {"ten after nine", {"09"}, "", "10"},
        {"first child", {"05"}, "05", "0500"},
        {"after the highest child, not the count", {"05", "0500", "0503"}, "05", "0504"},
        {"grandchildren do not count", {"05", "0500", "050077"}, "05", "0501"},
        {"a sibling's children do not count", {"05", "06", "0607"}, "05", "0500"},
        {"third level", {"05", "0500", "050000"}, "0500", "050001"},
    };
    // All cases share one database. setClasses at the start of each case replaces the previous
    // case's rows, including the class that case added.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<std::pair<QString, QString>> rows;
        for (const QString& code : c.existing)
            rows.append({code, "类" + code});
        setClasses(rows);
        // A new set is opened after the table is written, so it loads this case's rows.
        TWareClassSet set;
        set.Open();
        EXPECT_EQ(set.AddClass(c.father, "新类"), c.expected);
        // the set is rebuilt and holds the new class with its name
        EXPECT_TRUE(set.DataSet()->Locate("Code", c.expected));
        EXPECT_EQ(set.NameFld->AsString(), "新类");
        // Also reads the name from the table, so the class is stored and not only held in the set.
        EXPECT_EQ(Db().SelectValue("select Name from wareclass where Code=:Code", {MakeParam("Code", c.expected)}).toString(),
                  "新类");
    }
}

TEST_P(WareClassSetTest, AHundredChildrenAreTheLimit)
{
    // 0599 is the last possible two-digit child of 05, so no next code exists. AddClass must throw
    // EZnError, and the count of 2 shows no row was written.
    setClasses({{"05", "五"}, {"0599", "满"}});
    TWareClassSet set;
    set.Open();
    EXPECT_THROW(set.AddClass("05", "超出"), EZnError);
    EXPECT_EQ(Db().SelectValue("select count(*) from wareclass").toInt(), 2);
}

TEST_P(WareClassSetTest, RowsCarryParentPositionAndPathThenTheSpecialRows)
{
    // 0201 is missing: the path of 020101 skips that level
    setClasses({{"01", "电子"}, {"0101", "电阻"}, {"010101", "贴片"}, {"02", "五金"}, {"020101", "螺丝"}, {"0102", "电容"}});
    TWareClassSet set;
    set.Open();
    // The special rows come after all real classes, and after Open the cursor is on the first
    // record.
    EXPECT_EQ(codes(set), (QStringList{"01", "0101", "010101", "0102", "02", "020101", "sys-nulled", "sys-classed", "sys-all"}));
    EXPECT_EQ(set.DataSet()->RecNo(), 1);

    struct Row {
        QString code;
        int fatherIdx;
        QString path;
    };
    // fatherIdx is the 1-based position of the father's row in the list above, or 0 for top-level
    // and special rows. A path joins the names with single backslashes after a leading double
    // backslash, and a special row's path is a plain label.
    const Row rows[] = {
        {"01", 0, "\\\\电子"},
        {"0101", 1, "\\\\电子\\电阻"},
        {"010101", 2, "\\\\电子\\电阻\\贴片"},
        {"0102", 1, "\\\\电子\\电容"},
        {"02", 0, "\\\\五金"},
        {"020101", 5, "\\\\五金\\螺丝"},   // position of the last code up to "0201": 02 itself
        {"sys-nulled", 0, "未分类"},
        {"sys-classed", 0, "已分类"},
        {"sys-all", 0, "全部"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code.toStdString());
        ASSERT_TRUE(set.DataSet()->Locate("Code", r.code));
        EXPECT_EQ(set.FatherIndexFld->AsInteger(), r.fatherIdx);
        EXPECT_EQ(set.PathFld->AsString(), r.path);
        // GetPath by code must agree with the PathFld value stored in the row.
        EXPECT_EQ(set.GetPath(r.code), r.path);
    }
    // A code with no row gives an empty path, not an error.
    EXPECT_EQ(set.GetPath("0103"), "");
    ASSERT_TRUE(set.DataSet()->Locate("Code", "sys-all"));
    // sys-all has a path label but an empty name.
    EXPECT_EQ(set.NameFld->AsString(), "");
}

TEST_P(WareClassSetTest, RenameChangesTheNameAndTheSubClassPaths)
{
    setClasses({{"01", "电子"}, {"0101", "电阻"}});
    TWareClassSet set;
    set.Open();
    // Only the renamed row changes in the table. The child's path changes because it is built from
    // the father's name, while the child's own name stays.
    set.RenameClass("01", "电子元件");
    EXPECT_EQ(set.GetPath("0101"), "\\\\电子元件\\电阻");
    EXPECT_EQ(Db().SelectValue("select Name from wareclass where Code='01'").toString(), "电子元件");
    EXPECT_EQ(Db().SelectValue("select Name from wareclass where Code='0101'").toString(), "电阻");
}

TEST_P(WareClassSetTest, DeleteTakesTheSubClassesAndUnclassifiesTheirWaresOnly)
{
    setClasses({{"01", "电子"}, {"0101", "电阻"}, {"010101", "贴片"}, {"02", "五金"}, {"0201", "手动"}});
    exec("insert into ware(Id,ClassId,Name) values(1,'01','甲')");
    exec("insert into ware(Id,ClassId,Name) values(2,'010101','乙')");
    exec("insert into ware(Id,ClassId,Name) values(3,'0201','丙')");
    TWareClassSet set;
    set.Open();

    // Deleting 01 also removes 0101 and 010101. Wares 1 and 2 in that subtree lose their class,
    // and ware 3 under 02 keeps its class. The empty prompter shows that no question was asked.
    EXPECT_TRUE(DeleteWareClass(set, "01"));
    EXPECT_TRUE(prompter.Entries.isEmpty());
    EXPECT_EQ(codes(set), (QStringList{"02", "0201", "sys-nulled", "sys-classed", "sys-all"}));
    EXPECT_EQ(ids("select Id from ware where ClassId is null order by Id"), (QList<int>{1, 2}));
    EXPECT_EQ(Db().SelectValue("select ClassId from ware where Id=3").toString(), "0201");

    // an empty or special code names no class: nothing is deleted
    for (const QString& code : {QString(), QStringLiteral("sys-all")}) {
        // DeleteWareClass still returns true for these codes and leaves the two remaining classes
        // and ware 3's class as they were.
        EXPECT_TRUE(DeleteWareClass(set, code));
        EXPECT_EQ(Db().SelectValue("select count(*) from wareclass").toInt(), 2);
        EXPECT_EQ(ids("select Id from ware where ClassId is not null"), QList<int>{3});
    }
}

ZNCK_ON_BOTH_ENGINES(WareClassSetTest);

} // namespace
