/*
 * Tests the id fields that show master-table rows on in-memory data sets, plus the ware field
 * group and the money field. Demo data is loaded and the master sets are read in SetUp, and each
 * expected text is read straight from the database with value() and compared with the lookup
 * field's text. Lookups are checked before and after Post, by field name, label and visibility,
 * after a shared set is reopened, and through the TTestHost pick callbacks. The fixture's tests
 * are registered through ZNCK_ON_BOTH_ENGINES, while the last two plain tests need no database.
 */
#include "MasterDataFixture.h"
#include "TestHost.h"

#include "masterdata/FundField.h"
#include "masterdata/IdFlds.h"
#include "masterdata/WareFlds.h"
#include "services/Captions.h"
#include "shell/Install.h"

namespace {

// A bill-like in-memory row carrying the id fields of every kind.
class TBillRow : public TZnClientDataSet {
public:
    // Every field is added to the one data set before the single CreateDataSet call. No record is
    // appended here, so each test calls Append itself before writing a value.
    TBillRow()
    {
        TDataSet* ds = DataSet();
        House = AddIdField<THouseIdFld>(ds);
        InHouse = AddIdField<TInHouseIdFld>(ds);
        OutHouse = AddIdField<TOutHouseIdFld>(ds);
        Client = AddIdField<TClientIdFld>(ds);
        Supplier = AddIdField<TSupplierIdFld>(ds);
        Dept = AddIdField<TDeptIdFld>(ds);
        Employee = AddIdField<TEmployeeIdFld>(ds);
        Handman = AddIdField<THandmanIdFld>(ds);
        InSign = AddIdField<TPutinSignIdFld>(ds);
        WareClass = AddIdField<TWareClassIdFld>(ds);
        Wclass = AddIdField<TWclassIdFld>(ds);
        // Fund is added by name and label with AddField, not through AddIdField like the id fields
        // above.
        Fund = AddField<TFundField>("Fund", "金额");
        CreateDataSet();
    }
    THouseIdFld* House;
    TInHouseIdFld* InHouse;
    TOutHouseIdFld* OutHouse;
    TClientIdFld* Client;
    TSupplierIdFld* Supplier;
    TDeptIdFld* Dept;
    TEmployeeIdFld* Employee;
    THandmanIdFld* Handman;
    TPutinSignIdFld* InSign;
    TWareClassIdFld* WareClass;
    TWclassIdFld* Wclass;
    TFundField* Fund;
};

// The type fields share their key name, so each needs a row of its own.
template <class F>
struct TOneFieldRow : TZnClientDataSet {
    // Unlike TBillRow, this appends a record at once, so a test can call SetValue on Field without
    // further setup.
    TOneFieldRow()
    {
        Field = AddIdField<F>(DataSet());
        CreateDataSet();
        DataSet()->Append();
    }
    F* Field;
};

class IdFldsTest : public MasterDataTest {
protected:
    // The order matters: the base fixture comes first, then the demo rows, and only then
    // LoadMasterData, so the master sets are read with the demo rows present.
    void SetUp() override
    {
        MasterDataTest::SetUp();
        LoadDemoData(Db());
        LoadMasterData();
    }
    TTestHost m_host;
    // A value of a master table, to compare the lookups with.
    static QString value(const QString& sql) { return Db().SelectValue(sql).toString(); }
};

TEST_P(IdFldsTest, LookupsShowTheMasterRowAndNothingForAnUnknownId)
{
    // key picks the id field that receives stored, and shown picks the field whose text is
    // compared. An empty expectedSql means the shown field must give empty text, as for ids 999
    // and "0999", which the demo data lacks.
    struct Case {
        const char* what;
        std::function<TField*(TBillRow&)> key;
        std::function<TField*(TBillRow&)> shown;
        QVariant stored;
        QString expectedSql;   // empty: shows nothing
    };
    using R = TBillRow;
    const Case cases[] = {
        {"warehouse", [](R& r) { return r.House; }, [](R& r) { return r.House->NameFld(); }, 2, "select Name from warehouse where Id=2"},
        {"receiving warehouse", [](R& r) { return r.InHouse; }, [](R& r) { return r.InHouse->NameFld(); }, 3, "select Name from warehouse where Id=3"},
        {"issuing warehouse", [](R& r) { return r.OutHouse; }, [](R& r) { return r.OutHouse->NameFld(); }, 1, "select Name from warehouse where Id=1"},
        {"client name", [](R& r) { return r.Client; }, [](R& r) { return r.Client->NameFld(); }, 2, "select Name from client where Id=2"},
        {"client telephone", [](R& r) { return r.Client; }, [](R& r) { return r.Client->ClientTelFld(); }, 2, "select Tel from client where Id=2"},
        {"client address", [](R& r) { return r.Client; }, [](R& r) { return r.Client->ClientAddrFld(); }, 2, "select Addr from client where Id=2"},
        {"supplier", [](R& r) { return r.Supplier; }, [](R& r) { return r.Supplier->NameFld(); }, 1, "select Name from supplier where Id=1"},
        {"department", [](R& r) { return r.Dept; }, [](R& r) { return r.Dept->NameFld(); }, 1, "select Name from department where Id=1"},
        {"employee", [](R& r) { return r.Employee; }, [](R& r) { return r.Employee->NameFld(); }, 2, "select Name from employee where Id=2"},
        {"handler", [](R& r) { return r.Handman; }, [](R& r) { return r.Handman->NameFld(); }, 3, "select Name from employee where Id=3"},
        {"put-in return sign", [](R& r) { return r.InSign; }, [](R& r) { return r.InSign->NameFld(); }, -1, "select Name from putinsign where Id=-1"},
        {"class name", [](R& r) { return r.WareClass; }, [](R& r) { return r.WareClass->NameFld(); }, "0101", "select Name from wareclass where Code='0101'"},
        {"unknown warehouse", [](R& r) { return r.House; }, [](R& r) { return r.House->NameFld(); }, 999, ""},
        {"unknown client", [](R& r) { return r.Client; }, [](R& r) { return r.Client->ClientTelFld(); }, 999, ""},
        {"no handler", [](R& r) { return r.Handman; }, [](R& r) { return r.Handman->NameFld(); }, QVariant(), ""},
        {"unknown class", [](R& r) { return r.WareClass; }, [](R& r) { return r.WareClass->PathFld(); }, "0999", ""},
    };
    // A fresh TBillRow per case keeps one case's stored id from leaking into the next one's
    // lookup.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBillRow row;
        row.DataSet()->Append();
        c.key(row)->SetValue(c.stored);
        // Without the ASSERT, a missing demo row or an empty name would make both the query and
        // the lookup empty, and the case would pass without testing anything.
        const QString expected = c.expectedSql.isEmpty() ? QString() : value(c.expectedSql);
        if (!c.expectedSql.isEmpty()) {
            ASSERT_FALSE(expected.isEmpty());
        }
        EXPECT_EQ(c.shown(row)->AsString(), expected);
        row.DataSet()->Post();   // and the same once stored
        EXPECT_EQ(c.shown(row)->AsString(), expected);
    }
}

// Each key field must be hidden and each lookup visible, of kind Lookup, with KeyFields naming its
// key. For Dept, Employee and InSign the expected key label is the field name itself.
TEST_P(IdFldsTest, FieldsAreNamedAndLabelledAndOnlyTheLookupsShow)
{
    TBillRow row;
    struct Case {
        TField* key;
        QString keyName, keyLabel;
        TField* lookup;
        QString lookupName, lookupLabel;
    };
    const Case cases[] = {
        {row.House, "HouseId", "仓库", row.House->NameFld(), "HouseName", "仓库名称"},
        {row.InHouse, "InId", "仓库", row.InHouse->NameFld(), "InName", "仓库名称"},
        {row.OutHouse, "OutId", "仓库", row.OutHouse->NameFld(), "OutName", "仓库名称"},
        {row.Client, "ClientId", "客户", row.Client->NameFld(), "ClientName", "客户名称"},
        {row.Supplier, "SupplierId", "供货单位", row.Supplier->NameFld(), "SupplierName", "单位名称"},
        {row.Dept, "DeptId", "DeptId", row.Dept->NameFld(), "DeptName", "部门"},
        {row.Employee, "EmployeeId", "EmployeeId", row.Employee->NameFld(), "EmployeeName", "职员"},
        {row.Handman, "HandmanId", "经手人", row.Handman->NameFld(), "HandmanName", "经手人"},
        {row.InSign, "SignId", "SignId", row.InSign->NameFld(), "PutinSignName", "方向"},
        {row.WareClass, "ClassId", "货品类别编码", row.WareClass->PathFld(), "WareClassPath", "货品分类"},
        {row.Wclass, "WclassId", "分类编码", row.Wclass->NameFld(), "WclassName", "货品类别"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyName.toStdString());
        EXPECT_EQ(c.key->FieldName, c.keyName);
        EXPECT_EQ(c.key->DisplayLabel(), c.keyLabel);
        EXPECT_FALSE(c.key->Visible);
        EXPECT_EQ(c.lookup->FieldName, c.lookupName);
        EXPECT_EQ(c.lookup->DisplayLabel(), c.lookupLabel);
        EXPECT_EQ(c.lookup->FieldKind(), TFieldKind::Lookup);
        EXPECT_TRUE(c.lookup->Visible);
        EXPECT_EQ(c.lookup->KeyFields, c.keyName);
    }
    // The ware class key holds codes such as "0101" rather than integer ids, so it is a string
    // field of size 50.
    EXPECT_EQ(row.WareClass->DataType(), TFieldType::String);
    EXPECT_EQ(row.WareClass->Size, 50);
}

// InType and PutinType both read putintype, and OutType and TakeoutType both read takeoutype. Each
// sits in its own TOneFieldRow because their key names would clash in one data set.
TEST_P(IdFldsTest, TypeAndSignFieldsShowTheirSharedSetsRows)
{
    TOneFieldRow<TTakeoutSignIdFld> outSign;
    outSign.Field->SetValue(-1);
    EXPECT_EQ(outSign.Field->NameFld()->AsString(), value("select Name from takeoutsign where Id=-1"));
    EXPECT_EQ(outSign.Field->NameFld()->FieldName, "TakeoutSignName");

    TOneFieldRow<TInTypeIdFld> inType;
    inType.Field->SetValue(2);
    EXPECT_EQ(inType.Field->NameFld()->AsString(), value("select Name from putintype where Id=2"));
    TOneFieldRow<TOutTypeIdFld> outType;
    outType.Field->SetValue(2);
    EXPECT_EQ(outType.Field->NameFld()->AsString(), value("select Name from takeoutype where Id=2"));
    EXPECT_EQ(outType.Field->DisplayLabel(), "类别");
    TOneFieldRow<TPutinTypeIdFld> putinType;
    putinType.Field->SetValue(3);
    EXPECT_EQ(putinType.Field->NameFld()->AsString(), value("select Name from putintype where Id=3"));
    EXPECT_EQ(putinType.Field->NameFld()->FieldName, "PutinTypeName");
    TOneFieldRow<TTakeoutTypeIdFld> takeoutType;
    takeoutType.Field->SetValue(1);
    EXPECT_EQ(takeoutType.Field->NameFld()->AsString(), value("select Name from takeoutype where Id=1"));
}

// Id 77 shows nothing in the demo data. A client saved through a separate TClientSet still shows
// nothing until SharedClientSet() is opened again, so lookups read the shared set's loaded rows,
// not the table.
TEST_P(IdFldsTest, ARowAddedToAMasterTableShowsOnceTheSharedSetIsReopened)
{
    TBillRow row;
    row.DataSet()->Append();
    row.Client->SetValue(77);
    EXPECT_EQ(row.Client->NameFld()->AsString(), "");

    TClientSet list;   // the list window's own work
    list.Open();
    list.DataSet()->Append();
    list.NameFld->SetValue("新客户");
    list.Save();
    row.Client->SetValue(list.IdFld->AsInteger());
    EXPECT_EQ(row.Client->NameFld()->AsString(), "");
    SharedClientSet().Open();
    EXPECT_EQ(row.Client->NameFld()->AsString(), "新客户");
}

// The HouseId2 field keeps its own Houses() set. That set has exactly one row more than the shared
// warehouse set, an Id -1 row shown as "(全部)", and SelectAll stores that row.
TEST_P(IdFldsTest, HouseId2OffersAllWarehousesOnTopOfItsOwnSet)
{
    TOneFieldRow<THouseId2Fld> row;
    THouseId2Fld* f = row.Field;
    EXPECT_EQ(f->FieldName, "HouseId2");
    EXPECT_EQ(f->NameFld()->FieldName, "HouseName2");

    f->SetValue(3);
    EXPECT_EQ(f->NameFld()->AsString(), value("select Name from warehouse where Id=3"));
    row.DataSet()->Post();

    // Moving to the last row first means that RecNo 1 afterwards proves SelectAll moved Houses()
    // back to its first row, where the extra row sits.
    f->Houses().DataSet()->Last();
    f->SelectAll();
    EXPECT_TRUE(InEditMode(*row.DataSet()));
    EXPECT_EQ(f->AsInteger(), -1);
    EXPECT_EQ(f->NameFld()->AsString(), "(全部)");
    EXPECT_EQ(f->Houses().DataSet()->RecNo(), 1);
    // the shared warehouses have no such row
    EXPECT_FALSE(SharedHouseSet().DataSet()->Locate("Id", -1));
    EXPECT_EQ(f->Houses().DataSet()->RecordCount(), SharedHouseSet().DataSet()->RecordCount() + 1);
}

// TakeCurrent copies the Id of the shared set's current record, for example 3 after Locate, and
// puts the posted row back into edit mode.
TEST_P(IdFldsTest, TakeCurrentStoresTheSharedSetsCurrentRow)
{
    TBillRow row;
    row.DataSet()->Append();
    row.DataSet()->Post();
    ASSERT_TRUE(SharedHouseSet().DataSet()->Locate("Id", 3));
    row.House->TakeCurrent();
    EXPECT_TRUE(InEditMode(*row.DataSet()));
    EXPECT_EQ(row.House->AsInteger(), 3);
    ASSERT_TRUE(SharedDeptSet().DataSet()->Locate("Id", 2));
    row.Dept->TakeCurrent();
    EXPECT_EQ(row.Dept->AsInteger(), 2);
}

// Pick hands the field's current value to the matching m_host callback. No callback, or a callback
// that gives no value, returns false and leaves the row in Browse with its value unchanged.
TEST_P(IdFldsTest, PickStoresTheChoiceAndACancelChangesNothing)
{
    TBillRow row;
    row.DataSet()->Append();
    row.Client->SetValue(1);
    row.WareClass->SetValue("01");
    row.DataSet()->Post();

    // without windows nothing is picked
    EXPECT_FALSE(row.Client->Pick());

    QVariant offered;
    std::optional<int> answer;
    m_host.Client = [&](const QVariant& current) { offered = current; return answer; };
    // answer is still empty here, so the callback returns nullopt. The call still passes the
    // offered value 1 to it.
    EXPECT_FALSE(row.Client->Pick());
    EXPECT_EQ(offered.toInt(), 1);
    EXPECT_EQ(row.DataSet()->State(), TDataSetState::Browse);
    EXPECT_EQ(row.Client->AsInteger(), 1);

    // answer is captured by reference, so setting it to 2 changes the callback's next result
    // without replacing it.
    answer = 2;
    EXPECT_TRUE(row.Client->Pick());
    EXPECT_EQ(row.DataSet()->State(), TDataSetState::Edit);
    EXPECT_EQ(row.Client->AsInteger(), 2);
    EXPECT_EQ(row.Client->NameFld()->AsString(), value("select Name from client where Id=2"));
    // The Post puts the row back into Browse, so each Pick below starts from a stored record.
    row.DataSet()->Post();

    m_host.Supplier = [](const QVariant&) { return std::optional<int>(1); };
    EXPECT_TRUE(row.Supplier->Pick());
    EXPECT_EQ(row.Supplier->AsInteger(), 1);
    row.DataSet()->Post();

    QString offeredCode;
    m_host.WareClass = [&](const QString& current) {
        offeredCode = current;
        return std::optional<QString>("sys-all");
    };
    // The ware class pick works with string codes. The returned "sys-all" is stored as is, and its
    // path lookup then shows "全部".
    EXPECT_TRUE(row.WareClass->Pick());
    EXPECT_EQ(offeredCode, "01");
    EXPECT_EQ(row.WareClass->AsString(), "sys-all");
    EXPECT_EQ(row.WareClass->PathFld()->AsString(), "全部");
    // No Wclass callback is set here, yet the pick is expected to store "sys-all" as well.
    EXPECT_TRUE(row.Wclass->Pick());
    EXPECT_EQ(row.Wclass->AsString(), "sys-all");
}

TEST_P(IdFldsTest, WareColumnsComeFromTheWareAndFromAnotherRow)
{
    // With InPrice and Location set to NULL, the test can check that nulls survive the copy:
    // Location shows as "" and InPrice stays null rather than 0.
    exec("update ware set InPrice=null, Location=null where Id=2");
    TWareSet wares;
    wares.Open();
    ASSERT_TRUE(wares.DataSet()->Locate("Id", 2));

    TZnClientDataSet shortage;
    // The group adds its fields to shortage before CreateDataSet, as TBillRow does with its id
    // fields.
    TWareFlds mine(shortage);
    shortage.CreateDataSet();
    shortage.DataSet()->Append();
    mine.AssignFromWareSet(wares);
    EXPECT_EQ(mine.WareIdFld->AsInteger(), 2);
    EXPECT_EQ(mine.WareCodeFld->AsString(), wares.CodeFld->AsString());
    EXPECT_EQ(mine.WareNameFld->AsString(), wares.NameFld->AsString());
    EXPECT_EQ(mine.WarePartNoFld->AsString(), wares.PartNoFld->AsString());
    EXPECT_EQ(mine.WareBrandFld->AsString(), wares.BrandFld->AsString());
    EXPECT_EQ(mine.WarePackageFld->AsString(), wares.PackageFld->AsString());
    EXPECT_EQ(mine.WareUnitFld->AsString(), wares.UnitFld->AsString());
    EXPECT_EQ(mine.WareLocationFld->AsString(), "");
    EXPECT_TRUE(mine.WareInPriceFld->IsNull());   // empty stays empty, not 0
    EXPECT_DOUBLE_EQ(mine.WareOutPriceFld->AsFloat(), wares.OutPriceFld->AsFloat());
    EXPECT_EQ(mine.WareCostIdFld->Value(), wares.CostIdFld->Value());

    // a detail set whose query carries the columns under the group's names
    TQuerySet detail;
    // The query aliases every ware column to the group's own field names, the same names
    // WareFldsLabels lists, so theirs can bind to the query's columns.
    TWareFlds theirs(detail);
    detail.OpenSql("select Id as WareId, Code as WareCode, Name as WareName, PartNo as WarePartNo, Brand as WareBrand, "
                   "Package as WarePackage, Unit as WareUnit, Location as WareLocation, InPrice as WareInPrice, "
                   "OutPrice as WareOutPrice, CostId as WareCostId from ware where Id=5");
    ASSERT_EQ(detail.DataSet()->RecordCount(), 1);
    // Assign copies the group from another data set field by field. All eleven are compared as
    // text, so the Id 5 row overwrites the Id 2 values taken from wares.
    mine.Assign(theirs);
    const QList<TField*> a{mine.WareIdFld, mine.WareCodeFld, mine.WareNameFld, mine.WarePartNoFld, mine.WareBrandFld,
                           mine.WarePackageFld, mine.WareUnitFld, mine.WareLocationFld, mine.WareInPriceFld,
                           mine.WareOutPriceFld, mine.WareCostIdFld};
    const QList<TField*> b{theirs.WareIdFld, theirs.WareCodeFld, theirs.WareNameFld, theirs.WarePartNoFld,
                           theirs.WareBrandFld, theirs.WarePackageFld, theirs.WareUnitFld, theirs.WareLocationFld,
                           theirs.WareInPriceFld, theirs.WareOutPriceFld, theirs.WareCostIdFld};
    for (int k = 0; k < a.size(); ++k)
        EXPECT_EQ(a[k]->AsString(), b[k]->AsString()) << b[k]->FieldName.toStdString();
    EXPECT_EQ(mine.WareIdFld->AsInteger(), 5);
    // Copying must not re-target the group: mine still writes to shortage's data set.
    EXPECT_EQ(mine.DataSet(), shortage.DataSet());
}

ZNCK_ON_BOTH_ENGINES(IdFldsTest);

// Caption 12 is set before the group is built and reset right after, so the brand label "厂牌" must
// have been taken at construction. Hidden fields, WareId and WareCostId, are listed as "-".
TEST(WareFldsLabels, NamesLabelsAndCaptions)
{
    SetCaption(12, "厂牌");
    TZnClientDataSet set;
    TWareFlds f(set);
    ResetCaptions();
    QStringList names, labels;
    for (int k = 0; k < set.DataSet()->FieldCount(); ++k) {
        names << set.DataSet()->Fields(k)->FieldName;
        labels << (set.DataSet()->Fields(k)->Visible ? set.DataSet()->Fields(k)->DisplayLabel() : QString("-"));
    }
    EXPECT_EQ(names, (QStringList{"WareId", "WareCode", "WareName", "WarePartNo", "WareBrand", "WarePackage", "WareUnit",
                                  "WareLocation", "WareInPrice", "WareOutPrice", "WareCostId"}));
    EXPECT_EQ(labels, (QStringList{"-", "货号", "品名", "规格", "厂牌", "封装", "单位", "货位", "入库参考价", "出库参考价", "-"}));
}

// DisplayText rounds to two decimals and adds thousands separators. For example 999.995 shows as
// "1,000.00", gaining a separator, and -1234.5 shows as "-1,234.50".
TEST(FundField, ShowsThousandsSeparatorsAndTwoDecimals)
{
    TZnClientDataSet set;
    TFundField* fund = set.AddField<TFundField>("Fund", "金额");
    set.CreateDataSet();
    const std::pair<double, const char*> cases[] = {
        {1234567.891, "1,234,567.89"}, {0, "0.00"}, {-1234.5, "-1,234.50"}, {999.995, "1,000.00"}};
    for (const auto& [amount, shown] : cases) {
        set.DataSet()->Append();
        fund->SetValue(amount);
        set.DataSet()->Post();
        EXPECT_EQ(fund->DisplayText(), shown) << amount;
    }
}

} // namespace
