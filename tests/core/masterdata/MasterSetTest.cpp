/*
 * Drives each of the six master sets in Sets through one common surface. The checks cover Id
 * assignment on insert, edits and deletes reaching the table, operation-log entries with old and
 * new field values, and refusal to delete a row a bill references. A refused delete shows one
 * integrity message through the scripted prompter. Each SetCase pairs a table with a factory that
 * wraps the set, plus a row with Id 1 and a bill that names it. The bills need BillBase's
 * warehouse 50, employee 50 and put-in 50 to exist first. Further tests cover ware columns, in/out
 * types, sign sets, the all-warehouses row and captions copied when a set is made.
 */
#include "MasterDataFixture.h"

#include "services/Captions.h"
#include "services/OpLog.h"

#include <functional>
#include <memory>

namespace {

// One master set seen through what every one of them offers.
struct TSetUnderTest {
    // Owner, like the shared pointer each lambda captures, keeps the set alive, so Ds and Id stay
    // valid while any copy exists.
    std::shared_ptr<void> Owner;
    TDataSet* Ds;
    TField* Id;
    std::function<void()> Open, Save, Delete;
};

// Creates a fresh set of type S. Because the lambdas capture the same shared pointer, Open, Save
// and Delete act on the object behind Ds and Id.
template <class S>
TSetUnderTest wrap()
{
    auto s = std::make_shared<S>();
    return {s, s->DataSet(), s->IdFld, [s] { s->Open(); }, [s] { s->Save(); }, [s] { s->Delete(); }};
}

struct SetCase {
    const char* Table;
    TSetUnderTest (*Make)();
    const char* Insert;      // a row with Id 1 that the bill below names
    const char* Reference;   // a bill naming it
};

// Every bill master needs a warehouse and a handler: these rows carry Id 50.
const char* const BillBase[] = {
    "insert into warehouse(Id,Name) values(50,'基础仓')",
    "insert into employee(Id,Name) values(50,'基础员')",
    "insert into putin(Id,Code,BizDate,HouseId,SignId,TypeId,HandmanId) values(50,'LK0001','2024-01-05',50,1,1,50)",
};

// The bill rows depend on BillBase's Id 50 rows. The supplier and department bills use put-in Ids
// 1 and 2, so they can sit beside put-in 50 in one test.
const SetCase Sets[] = {
    {"ware", wrap<TWareSet>, "insert into ware(Id,Name,CostId) values(1,'电阻',0)",
     "insert into putindl(dlId,MastId,WareId,Qty,Price,Fund) values(1,50,1,1,1,1)"},
    {"client", wrap<TClientSet>, "insert into client(Id,Name) values(1,'客户甲')",
     "insert into takeout(Id,Code,BizDate,HouseId,SignId,TypeId,ClientId,HandmanId) values(1,'CK0001','2024-01-05',50,1,1,1,50)"},
    {"supplier", wrap<TSupplierSet>, "insert into supplier(Id,Name) values(1,'供应商甲')",
     "insert into putin(Id,Code,BizDate,HouseId,SignId,TypeId,SupplierId,HandmanId) values(1,'LK0002','2024-01-05',50,1,1,1,50)"},
    {"warehouse", wrap<THouseSet>, "insert into warehouse(Id,Name) values(1,'总仓')",
     "insert into move(Id,Code,BizDate,InId,OutId,HandmanId) values(1,'DB0001','2024-01-05',1,50,50)"},
    {"department", wrap<TDeptSet>, "insert into department(Id,Name) values(1,'生产部')",
     "insert into putin(Id,Code,BizDate,HouseId,SignId,TypeId,DeptId,HandmanId) values(2,'LK0003','2024-01-05',50,1,1,1,50)"},
    {"employee", wrap<TEmployeeSet>, "insert into employee(Id,Name) values(1,'张三')",
     "insert into regulate(Id,Code,BizDate,HouseId,HandmanId) values(1,'PD0001','2024-01-05',50,1)"},
};

// This is the fixed prefix a refused delete must show, compared right after a leading CR LF.
const QString IntegrityText = QStringLiteral(
    "为了数据的完整性,现在不能删除该资料,因为有的单据中已引用了,除非先把相关的单据删除.\r\n"
    "如果是初始使用，请选择“文件”菜单里的初始数据功能来清除. 系统描述如下:\r\n");

class MasterSetTest : public MasterDataTest {
protected:
    // Only Name is set before saving, which leaves the Id for the set to choose.
    static void appendNamed(TSetUnderTest& s, const QString& name)
    {
        s.Ds->Append();
        s.Ds->FieldByName("Name")->SetValue(name);
        s.Save();
    }
    static QString nameInTable(const char* table, int id)
    {
        // Reads the stored name through a bound parameter, so the check sees the database and not
        // the data set.
        return Db().SelectValue(QStringLiteral("select Name from %1 where Id=:Id").arg(table), {MakeParam("Id", id)}).toString();
    }
};

TEST_P(MasterSetTest, InsertTakesTheLargestIdPlusOneUpdateAndDeleteWriteThrough)
{
    for (const SetCase& c : Sets) {
        SCOPED_TRACE(c.Table);
        TSetUnderTest s = c.Make();
        s.Open();
        // The table must start empty for the first Id to be 1.
        ASSERT_TRUE(s.Ds->IsEmpty());

        // empty table: 1, then 2
        appendNamed(s, "甲");
        EXPECT_EQ(s.Id->AsInteger(), 1);
        appendNamed(s, "乙");
        EXPECT_EQ(s.Id->AsInteger(), 2);
        EXPECT_EQ(ids(QStringLiteral("select Id from %1 order by Id").arg(c.Table)), (QList<int>{1, 2}));
        EXPECT_EQ(s.Ds->State(), TDataSetState::Browse);

        // after a gap the largest counts, not the count
        exec(QStringLiteral("insert into %1(Id,Name) values(7,'丁')").arg(c.Table));
        appendNamed(s, "戊");
        EXPECT_EQ(s.Id->AsInteger(), 8);

        // a row with an Id is updated in place
        ASSERT_TRUE(s.Ds->Locate("Id", 2));
        s.Ds->Edit();
        s.Ds->FieldByName("Name")->SetValue("乙二");
        s.Save();
        EXPECT_EQ(nameInTable(c.Table, 2), "乙二");
        EXPECT_EQ(s.Ds->FieldByName("Name")->AsString(), "乙二");

        // delete: gone from table and set; the deleted highest Id comes back
        ASSERT_TRUE(s.Ds->Locate("Id", 8));
        // Deleting 8 leaves 7 as the largest Id, so the next insert takes 8 again.
        s.Delete();
        EXPECT_EQ(ids(QStringLiteral("select Id from %1 order by Id").arg(c.Table)), (QList<int>{1, 2, 7}));
        EXPECT_FALSE(s.Ds->Locate("Id", 8));
        appendNamed(s, "己");
        EXPECT_EQ(s.Id->AsInteger(), 8);

        // a fresh open reads what was written
        s.Open();
        EXPECT_EQ(s.Ds->RecordCount(), 4);
    }
}

// Each write of a master row is one entry with its old and new values; a refused one none.
TEST_P(MasterSetTest, EveryWriteIsLoggedWithOldAndNewValues)
{
    for (const char* sql : BillBase)
        exec(sql);
    for (const SetCase& c : Sets) {
        SCOPED_TRACE(c.Table);
        // The log is cleared per case so the three expected entries are the only ones.
        exec("delete from oplog");
        TSetUnderTest s = c.Make();
        s.Open();
        // Fields are logged under the label the set shows, so the label is read from the set
        // itself.
        const QString label = s.Ds->FieldByName("Name")->DisplayLabel();
        appendNamed(s, "甲");
        // The Id is read back, not assumed: for warehouse and employee, BillBase's Id 50 makes it
        // 51.
        const int id = s.Id->AsInteger();
        s.Ds->Edit();
        s.Ds->FieldByName("Name")->SetValue("甲二");
        s.Save();
        s.Delete();
        // The logged row is already gone, so the row with Id 1 and its bill are added afterwards
        // for the refused delete.
        exec(c.Insert);
        exec(c.Reference);
        s.Open();
        ASSERT_TRUE(s.Ds->Locate("Id", 1));
        // Row 1 is named by the bill, so the call returns false; the final q.next() check shows no
        // fourth entry.
        EXPECT_FALSE(DeleteMasterRow(s.Delete));   // refused: no entry

        QSqlQuery q = Db().Select("select Action,ObjId,ObjName,Fields from oplog order by Id");
        const struct {
            const char* Action;
            const char* Name;
            TOpLogField Field;
        } expected[] = {
            {"新增", "甲", {label, "", "甲"}},
            {"修改", "甲二", {label, "甲", "甲二"}},
            {"删除", "甲二", {label, "甲二", ""}},
        };
        for (const auto& e : expected) {
            ASSERT_TRUE(q.next()) << e.Action;
            EXPECT_EQ(q.value(0).toString(), e.Action);
            EXPECT_EQ(q.value(1).toString(), QString::number(id));
            // ObjName only has to end with the row's name, since other text may come before it.
            EXPECT_TRUE(q.value(2).toString().endsWith(e.Name)) << q.value(2).toString().toStdString();
            const auto fields = ParseOpLogFields(q.value(3).toString());
            EXPECT_TRUE(fields.contains(e.Field)) << e.Action << " " << q.value(3).toString().toStdString();
            if (QString(e.Action) == "修改")
                EXPECT_EQ(fields.size(), 1);   // only what changed
        }
        EXPECT_FALSE(q.next());
    }
    // The log as a whole must still verify after every case has run.
    EXPECT_TRUE(VerifyOpLog(Db()).Ok);
}

TEST_P(MasterSetTest, ReferencedRowIsRefusedWithTheIntegrityMessageAndStays)
{
    for (const char* sql : BillBase)
        exec(sql);
    for (const SetCase& c : Sets) {
        SCOPED_TRACE(c.Table);
        exec(c.Insert);
        exec(c.Reference);
        TSetUnderTest s = c.Make();
        s.Open();
        const int before = s.Ds->RecordCount();
        ASSERT_TRUE(s.Ds->Locate("Id", 1));
        // Clearing the entries means only this delete's message is counted.
        prompter.Entries.clear();

        EXPECT_FALSE(DeleteMasterRow(s.Delete));

        ASSERT_EQ(prompter.Entries.size(), 1);
        const QString shown = prompter.Last();
        EXPECT_TRUE(shown.startsWith("\r\n" + IntegrityText)) << shown.toStdString();
        // the database's text ends with the refused statement
        EXPECT_TRUE(shown.contains(QStringLiteral("where Id=:Id")) && shown.contains("delete from", Qt::CaseInsensitive))
            << shown.toStdString();
        // The refused row stays in the set, with the cursor still on it, and in the table.
        EXPECT_EQ(s.Ds->RecordCount(), before);
        EXPECT_EQ(s.Id->AsInteger(), 1);
        EXPECT_EQ(ids(QStringLiteral("select Id from %1 where Id=1").arg(c.Table)), QList<int>{1});
    }
}

TEST_P(MasterSetTest, UnreferencedRowIsDeletedWithoutAMessage)
{
    THouseSet houses;
    exec("insert into warehouse(Id,Name) values(3,'空仓')");
    houses.Open();
    // DeleteMasterRow accepts any callable; here it returns true and no prompt is shown.
    EXPECT_TRUE(DeleteMasterRow([&] { houses.Delete(); }));
    EXPECT_TRUE(prompter.Entries.isEmpty());
    EXPECT_TRUE(houses.DataSet()->IsEmpty());
}

TEST_P(MasterSetTest, FailedSaveCancelsThePendingRowAndPassesTheErrorOn)
{
    TWareSet wares;
    wares.Open();
    wares.DataSet()->Append();
    wares.NameFld->SetValue("无此类别");
    wares.ClassIdFld->SetValue("77");   // no such class: the reference refuses it
    // Save lets EZnError pass through. Afterwards the set is back in Browse, the appended row is
    // cancelled, and nothing reaches the table.
    EXPECT_THROW(wares.Save(), EZnError);
    EXPECT_EQ(wares.DataSet()->State(), TDataSetState::Browse);
    EXPECT_TRUE(wares.DataSet()->IsEmpty());
    EXPECT_EQ(ids("select Id from ware"), QList<int>{});
}

TEST_P(MasterSetTest, WareIsStoredWithNullClassAndKeepsEmptyNumbersEmpty)
{
    TWareSet wares;
    wares.Open();
    wares.DataSet()->Append();
    wares.NameFld->SetValue("螺母");
    // An empty class is stored as NULL, while Code, a text column, is stored as an empty string;
    // OutPrice was never set and stays NULL.
    wares.ClassIdFld->SetValue("");
    wares.InPriceFld->SetValue(2.5);
    wares.CostIdFld->SetValue(1);
    wares.Save();

    QSqlQuery q = Db().Select("select ClassId, InPrice, OutPrice, CostId, Code from ware where Id=1");
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).isNull());
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 2.5);
    EXPECT_TRUE(q.value(2).isNull());
    EXPECT_EQ(q.value(3).toInt(), 1);
    EXPECT_FALSE(q.value(4).isNull());   // text is stored as text
    EXPECT_EQ(q.value(4).toString(), "");

    // OpenById reports whether the row exists. After reopening, ClassId reads null and the cost
    // name comes from CostId 1.
    ASSERT_TRUE(wares.OpenById(1));
    EXPECT_TRUE(wares.ClassIdFld->IsNull());
    EXPECT_EQ(wares.CostNameFld->AsString(), "移动加权平均法");
    EXPECT_FALSE(wares.OpenById(2));
}

TEST_P(MasterSetTest, DepartmentByIdUsesItsCodeParameter)
{
    exec("insert into department(Id,Name) values(4,'加工厂')");
    TDeptSet depts;
    // Id 4 exists and is found, while Id 5 does not.
    EXPECT_TRUE(depts.OpenById(4));
    EXPECT_EQ(depts.NameFld->AsString(), "加工厂");
    EXPECT_FALSE(depts.OpenById(5));
}

TEST_P(MasterSetTest, InOutTypesSaveOnlyWhileEditingAndRefuseReferencedDeletesWithoutMessage)
{
    TPutinType types;
    types.Open();
    // The template supplies three put-in types.
    ASSERT_EQ(setIds(types.DataSet()), (QList<int>{1, 2, 3}));

    types.SavePutinType();   // browsing: nothing happens
    types.DataSet()->Append();
    types.NameFld->SetValue("退料入库");
    types.CorpFld->SetValue(true);
    types.DeptFld->SetValue(false);
    // A save while inserting takes Id 4 after the template's three and stores both booleans.
    types.SavePutinType();
    EXPECT_EQ(types.IdFld->AsInteger(), 4);
    QSqlQuery q = Db().Select("select Name, Corp, Dept from putintype where Id=4");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "退料入库");
    EXPECT_TRUE(q.value(1).toBool());
    EXPECT_FALSE(q.value(2).toBool());

    types.DataSet()->Edit();
    types.NameFld->SetValue("退料");
    types.SavePutinType();
    EXPECT_EQ(Db().SelectValue("select Name from putintype where Id=4").toString(), "退料");

    // Deletes the current row, Id 4, which leaves the template's three.
    types.DeletePutinType();
    EXPECT_EQ(ids("select Id from putintype order by Id"), (QList<int>{1, 2, 3}));

    // a type a bill uses: the error goes on, nobody is told here
    for (const char* sql : BillBase)
        exec(sql);
    // Type 1 is used by put-in 50 from BillBase, so the delete throws and the set keeps its three
    // rows.
    ASSERT_TRUE(types.DataSet()->Locate("Id", 1));
    EXPECT_THROW(types.DeletePutinType(), EZnError);
    EXPECT_TRUE(prompter.Entries.isEmpty());
    EXPECT_EQ(types.DataSet()->RecordCount(), 3);

    TTakeoutType outTypes;
    outTypes.Open();
    outTypes.DataSet()->Append();
    outTypes.NameFld->SetValue("报废出库");
    outTypes.SaveTakeoutType();
    EXPECT_EQ(Db().SelectValue("select Name from takeoutype where Id=4").toString(), "报废出库");

    // added, renamed, deleted; the refused delete left nothing
    QStringList log;
    // Each log row is joined as action, kind, name and fields with | so the whole sequence can be
    // compared at once.
    for (QSqlQuery q = Db().Select("select Action,ObjKind,ObjName,Fields from oplog order by Id"); q.next();)
        log << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}.join('|');
    // Booleans are logged as display text, the edit entry lists only the changed label, and the
    // refused delete of type 1 is absent.
    EXPECT_EQ(log, (QStringList{
                       R"(新增|出入库类型|入库类型 退料入库|[["类别","","退料入库"],["必须填入对方单位","","是"],["必须填入相关部门","","否"]])",
                       R"(修改|出入库类型|入库类型 退料|[["类别","退料入库","退料"]])",
                       R"(删除|出入库类型|入库类型 退料|[["类别","退料",""],["必须填入对方单位","是",""],["必须填入相关部门","否",""]])",
                       R"(新增|出入库类型|出库类型 报废出库|[["类别","","报废出库"],["必须填入对方单位","","否"],["必须填入相关部门","","否"]])",
                   }));
}

TEST_P(MasterSetTest, SignsComePlusOneFirstAndAreReadOnly)
{
    TPutinSignSet putin;
    putin.Open();
    // Both sign sets list +1 before -1, and editing a sign set throws.
    EXPECT_EQ(setIds(putin.DataSet()), (QList<int>{1, -1}));
    EXPECT_THROW(putin.DataSet()->Edit(), EZnError);
    TTakeoutSignSet takeout;
    takeout.Open();
    EXPECT_EQ(setIds(takeout.DataSet()), (QList<int>{1, -1}));
    TCostingSet costing;
    costing.Open();
    // The costing set has four rows.
    EXPECT_EQ(costing.DataSet()->RecordCount(), 4);
}

TEST_P(MasterSetTest, AllRowGoesOnTopOfTheWarehouses)
{
    exec("insert into warehouse(Id,Name) values(2,'二仓')");
    exec("insert into warehouse(Id,Name) values(1,'一仓')");
    THouseSet houses;
    houses.Open();
    // Moving to the last row first shows that AddAllRow still leaves the cursor on the new first
    // row.
    houses.DataSet()->Last();
    houses.AddAllRow();
    EXPECT_EQ(houses.DataSet()->RecNo(), 1);
    EXPECT_EQ(houses.IdFld->AsInteger(), -1);
    EXPECT_EQ(houses.NameFld->AsString(), "(全部)");
    EXPECT_EQ(houses.DataSet()->RecordCount(), 3);
    // count(*) is read through ids, so the table's two rows come back as a one-element list.
    EXPECT_EQ(ids("select count(*) from warehouse"), QList<int>{2});   // only in memory
}

ZNCK_ON_BOTH_ENGINES(MasterSetTest);

// Labels that the operator renamed are what sets made afterwards show.
TEST(MasterSetLabels, ConfigurableCaptionsAreCopiedWhenASetIsMade)
{
    // The captions are set before the sets are made and reset right after, and the sets keep the
    // labels copied at construction. The supplier set's name and note keep their built-in labels.
    SetCaption(10, "商品名");
    SetCaption(22, "顾客名称");
    SetCaption(34, "说明");
    TWareSet wares;
    TClientSet clients;
    TSupplierSet suppliers;
    ResetCaptions();

    EXPECT_EQ(wares.NameFld->DisplayLabel(), "商品名");
    EXPECT_EQ(wares.PartNoFld->DisplayLabel(), "规格");
    EXPECT_EQ(clients.NameFld->DisplayLabel(), "顾客名称");
    EXPECT_EQ(clients.NoteFld->DisplayLabel(), "说明");
    EXPECT_EQ(suppliers.NameFld->DisplayLabel(), "单位名称");
    EXPECT_EQ(suppliers.NoteFld->DisplayLabel(), "备注");
    // made after the reset: the built-in texts again
    EXPECT_EQ(TWareSet().NameFld->DisplayLabel(), "品名");
}

} // namespace
