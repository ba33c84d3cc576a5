#include "BillFixture.h"
#include "TestHost.h"

#include "base/Errors.h"
#include "base/TextUtils.h"
#include "services/KeyValue.h"
#include "services/SettingKeys.h"
#include "stock/StockBal.h"
#include "stock/uWareStockSet.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------- life cycle

TEST_P(BillTest, PutinThroughNewSaveEditCancelCheckUncheckDelete)
{
    TPutinBill bill;
    QStringList labels;
    bill.OnStateChange = [&](TBill& b) { labels << b.StateLabel(); };
    EXPECT_EQ(bill.State(), bsClosed);
    EXPECT_FALSE(bill.LoadLast());

    bill.NewBill();
    EXPECT_EQ(bill.State(), bsNew);
    EXPECT_EQ(bill.Master().BizDateFld->AsDate(), QDate::currentDate());
    EXPECT_EQ(bill.Master().BillmanFld->AsString(), "sa");
    EXPECT_EQ(bill.Master().SignIdFld->AsInteger(), 1);
    EXPECT_EQ(bill.Master().TypeIdFld->AsInteger(), 1);
    FillMaster(bill, 1);
    AddRow(bill, 1, 10, 2.5);
    AddRow(bill, 2, 4, 1.25);
    ASSERT_TRUE(bill.Save());
    EXPECT_EQ(bill.State(), bsBrowse);
    const int id = bill.Master().IdFld->AsInteger();
    const QString code = bill.Master().CodeFld->AsString();
    EXPECT_EQ(id, 1);
    EXPECT_EQ(code, "LK" + ThisMonth() + "0001");
    EXPECT_DOUBLE_EQ(bill.Master().FundFld->AsFloat(), 30.0);
    EXPECT_EQ(bill.Master().FundCnFld->AsString(), AmountInCapitals(30));
    EXPECT_TRUE(bill.Master().UserCodeFld->IsNull());
    EXPECT_EQ(Count("select count(*) from putindl where MastId=1"), 2);

    // an edited row turns the bill into bsEdit; cancelling reloads the stored bill
    bill.Details().DataSet()->First();
    bill.Details().DataSet()->Edit();
    EXPECT_EQ(bill.State(), bsEdit);
    bill.Details().QtyFld->SetValue(99);
    bill.Details().DataSet()->Post();
    bill.CancelEdit();
    EXPECT_EQ(bill.State(), bsBrowse);
    EXPECT_DOUBLE_EQ(bill.Details().QtyFld->AsFloat(), 10);

    // a second save is an update with the same Id and code
    bill.Master().DataSet()->Edit();
    bill.Master().NoteFld->SetValue(QStringLiteral("第二次"));
    EXPECT_EQ(bill.State(), bsEdit);
    ASSERT_TRUE(bill.Save());
    EXPECT_EQ(bill.Master().IdFld->AsInteger(), id);
    EXPECT_EQ(bill.Master().CodeFld->AsString(), code);
    EXPECT_EQ(Count("select count(*) from putin"), 1);

    bill.CheckBill(true);
    EXPECT_EQ(bill.State(), bsChecked);
    EXPECT_EQ(Db().SelectValue("select Checkman from putin where Id=1").toString(), "sa");
    EXPECT_FALSE(Db().SelectValue("select CheckTime from putin where Id=1").isNull());
    EXPECT_FALSE(bill.Save());
    EXPECT_EQ(Script->Last(), Info(QStringLiteral("不能保存操作,因为该单据已经审核.")));

    bill.CheckBill(false);
    EXPECT_EQ(bill.State(), bsBrowse);
    EXPECT_TRUE(Db().SelectValue("select CheckTime from putin where Id=1").isNull());

    Script->Answers = {false};   // the operator declines
    EXPECT_FALSE(bill.Delete());
    EXPECT_EQ(bill.State(), bsBrowse);
    EXPECT_TRUE(bill.Delete());
    EXPECT_EQ(bill.State(), bsClosed);
    EXPECT_EQ(Count("select count(*) from putin"), 0);
    EXPECT_EQ(Count("select count(*) from putindl"), 0);

    EXPECT_EQ(labels, QStringList({"新建", "浏览", "修改", "浏览", "修改", "浏览", "审核", "浏览", "关闭"}));

    bill.NewBill();
    bill.CancelEdit();
    EXPECT_EQ(bill.State(), bsClosed);
}

TEST_P(BillTest, EveryKindStoresItsRowsUnderItsOwnCodeAndReloads)
{
    StorePutin(1, {{1, 50, 2}, {2, 50, 2}});
    const QString m = ThisMonth();

    TTakeoutBill out;
    out.NewBill();
    FillMaster(out, 1);
    AddRow(out, 1, 5, 3);
    ASSERT_TRUE(out.Save());
    EXPECT_EQ(out.Master().CodeFld->AsString(), "CK" + m + "0001");
    EXPECT_EQ(out.Master().SignIdFld->AsInteger(), 1);
    EXPECT_DOUBLE_EQ(out.Master().FundFld->AsFloat(), 15);

    TMoveBill move;
    move.NewBill();
    EXPECT_TRUE(move.Master().DataSet()->FieldByName("InId")->IsNull());
    FillMaster(move, 1, 3);
    AddRow(move, 2, 7, 2);
    ASSERT_TRUE(move.Save());
    EXPECT_EQ(move.Master().CodeFld->AsString(), "DB" + m + "0001");
    EXPECT_EQ(move.Master().InIdFld->AsInteger(), 3);
    EXPECT_EQ(move.Master().OutIdFld->AsInteger(), 1);
    EXPECT_EQ(move.Master().InIdFld->DisplayLabel(), QStringLiteral("调入仓"));
    EXPECT_EQ(move.Master().OutNameFld->DisplayLabel(), QStringLiteral("调出仓库"));

    TRegulateBill reg;
    reg.NewBill();
    FillMaster(reg, 1);
    reg.Details().DataSet()->Append();
    SetWare(reg.Details(), 1);
    reg.Details().OutQtyFld->SetValue(2);
    reg.Details().PriceFld->SetValue(5);
    reg.Details().DataSet()->Post();
    ASSERT_TRUE(reg.Save());
    EXPECT_EQ(reg.Master().CodeFld->AsString(), "PD" + m + "0001");
    EXPECT_DOUBLE_EQ(reg.Master().FundFld->AsFloat(), -10);   // only losses: a negative net value
    EXPECT_DOUBLE_EQ(Db().SelectValue("select Fund from regulatedl").toDouble(), -10);
    EXPECT_DOUBLE_EQ(Db().SelectValue("select Price from regulatedl").toDouble(), 5);
}

// ---------------------------------------------------------------- save checks

TEST_P(BillTest, SaveChecksComeInOrderAndTheFirstFailureStoresNothing)
{
    AddOperator("ann", ",16,", ",2,");
    const struct {
        const char* what;
        std::function<void(TPutinBill&)> spoil;
        QString message;
        QString focus;
    } cases[] = {
        {"no date, no warehouse, no rows", [](TPutinBill& b) {
             b.Master().BizDateFld->Clear(); b.Master().HouseIdFld->Clear(); b.Details().DataSet()->Close(); b.Details().DataSet()->CreateDataSet(); },
         QStringLiteral("必需填写业务日期."), "BizDate"},
        {"no warehouse, no handler", [](TPutinBill& b) { b.Master().HouseIdFld->Clear(); b.Master().HandmanIdFld->Clear(); },
         QStringLiteral("必需填写仓库名称."), "HouseId"},
        {"no sign", [](TPutinBill& b) { b.Master().SignIdFld->Clear(); }, QStringLiteral("必需填写SignId."), "SignId"},
        {"no type", [](TPutinBill& b) { b.Master().TypeIdFld->Clear(); }, QStringLiteral("必需填写类型."), "TypeId"},
        {"no handler, no rows", [](TPutinBill& b) { b.Master().HandmanIdFld->Clear(); b.Details().DataSet()->First(); b.Details().MarkDeleted(); b.Details().MarkDeleted(); },
         QStringLiteral("必需填写经手人."), "HandmanId"},
        {"every row removed", [](TPutinBill& b) { b.Details().DataSet()->First(); b.Details().MarkDeleted(); b.Details().MarkDeleted(); },
         QStringLiteral("明细不能为空,至少需要添加一条记录."), ""},
        {"quantity 0 and a ware twice", [](TPutinBill& b) { AddRow(b, 1, 0, 1); }, QStringLiteral("数量必须大于0."), "Qty"},
        {"negative quantity", [](TPutinBill& b) { AddRow(b, 3, -1, 1); }, QStringLiteral("数量必须大于0."), "Qty"},
        {"a ware twice, other price and note", [](TPutinBill& b) { AddRow(b, 1, 2, 9); }, QStringLiteral("在一张单据中,不能存在两个以上相同的货物记录."), ""},
        {"another maker, refused warehouse", [](TPutinBill& b) { b.Master().BillmanFld->SetValue("ann"); b.Master().HouseIdFld->SetValue(3); },
         QStringLiteral("不能改变该单据,因为您不是该单据的编制人."), ""},
        {"checked", [](TPutinBill& b) { b.Master().CheckmanFld->SetValue("sa"); }, QStringLiteral("不能保存操作,因为该单据已经审核."), ""},
    };
    for (const auto& c : cases) {
        TPutinBill bill;
        bill.NewBill();
        FillMaster(bill, 1);
        AddRow(bill, 1, 2, 1);
        AddRow(bill, 2, 2, 1);
        bill.Master().DataSet()->Edit();
        c.spoil(bill);
        Script->Entries.clear();
        Script->Focused.clear();
        EXPECT_FALSE(bill.Save()) << c.what;
        EXPECT_EQ(Script->Texts(), QStringList{Info(c.message)}) << c.what;
        EXPECT_EQ(Script->Focused.value(0), c.focus) << c.what;
        EXPECT_EQ(bill.State(), bsNew) << c.what;
        EXPECT_EQ(Count("select count(*) from putin") + Count("select count(*) from putindl"), 0) << c.what;
    }

    // the warehouse limit, for the bill's own maker
    LoginAs("ann", ",16,");
    TPutinBill bill;
    bill.NewBill();
    FillMaster(bill, 1);
    AddRow(bill, 1, 2, 1);
    Script->Entries.clear();
    EXPECT_FALSE(bill.Save());
    EXPECT_EQ(Script->Texts(), QStringList{Info(QStringLiteral("对不起, 您没有该仓库的操作权限."))});
    FillMaster(bill, 2);
    EXPECT_TRUE(bill.Save());
}

TEST_P(BillTest, MoveNeedsBothWarehousesAndStocktakeNoPositiveQuantity)
{
    AddOperator("bob", ",18,19,", ",1,");
    LoginAs("bob", ",18,19,");
    TMoveBill move;
    move.NewBill();
    AddRow(move, 1, 1, 1);
    Script->Entries.clear();
    EXPECT_FALSE(move.Save());
    EXPECT_EQ(Script->Texts(), QStringList{Info(QStringLiteral("必需填写调入仓."))});
    move.Master().DataSet()->Edit();
    move.Master().InIdFld->SetValue(1);
    Script->Entries.clear();
    EXPECT_FALSE(move.Save());
    EXPECT_EQ(Script->Texts(), QStringList{Info(QStringLiteral("必需填写调出仓."))});
    // allowed in the issuing warehouse but not in the receiving one
    FillMaster(move, 1, 2);
    Script->Entries.clear();
    EXPECT_FALSE(move.Save());
    EXPECT_EQ(Script->Texts(), QStringList{Info(QStringLiteral("对不起, 您没有该仓库的操作权限."))});
    // the same warehouse on both sides is accepted
    FillMaster(move, 1, 1);
    EXPECT_TRUE(move.Save());

    TRegulateBill reg;
    reg.NewBill();
    FillMaster(reg, 1);
    reg.Details().DataSet()->Append();
    SetWare(reg.Details(), 4);
    reg.Details().DataSet()->Post();   // both quantities 0: stored with amount 0
    EXPECT_TRUE(reg.Save());
    EXPECT_DOUBLE_EQ(Db().SelectValue("select Fund from regulatedl").toDouble(), 0);
}

// ---------------------------------------------------------------- permissions

TEST_P(BillTest, RightsAndTheMakerAndCheckerRules)
{
    AddOperator("ann", ",16,26,");
    AddOperator("bob", "");
    LoginAs("ann", ",16,26,");
    const int id = StorePutin(1, {{1, 5, 1}});

    // no right to create: refused with the right's number, nothing changes
    LoginAs("bob", "");
    TPutinBill bill;
    ASSERT_TRUE(bill.Load(id));
    Script->Entries.clear();
    EXPECT_THROW(bill.NewBill(), EAbort);
    EXPECT_THROW(bill.CopyBill(), EAbort);
    EXPECT_THROW(bill.CheckBill(true), EAbort);
    EXPECT_THROW(bill.CheckBill(false), EAbort);   // the right comes before the checker
    EXPECT_EQ(Script->Texts(), QStringList({Info(QStringLiteral("对不起,您没有该功能的操作权限,请与管理员联系(16).")),
                                            Info(QStringLiteral("对不起,您没有该功能的操作权限,请与管理员联系(16).")),
                                            Info(QStringLiteral("对不起,您没有该功能的操作权限,请与管理员联系(26).")),
                                            Info(QStringLiteral("对不起,您没有该功能的操作权限,请与管理员联系(26)."))}));
    EXPECT_EQ(bill.State(), bsBrowse);

    // sa holds every right and is still not the maker or the checker
    LoginAs("sa", "");
    Script->Entries.clear();
    bill.Master().DataSet()->Edit();
    bill.Master().NoteFld->SetValue("x");
    EXPECT_FALSE(bill.Save());
    EXPECT_FALSE(bill.Delete());
    EXPECT_EQ(Script->Texts(), QStringList({Info(QStringLiteral("不能改变该单据,因为您不是该单据的编制人.")),
                                            Info(QStringLiteral("您不是单据的编制人,不能删除操作."))}));
    bill.CancelEdit();

    LoginAs("ann", ",16,26,");
    bill.CheckBill(true);
    ASSERT_EQ(bill.State(), bsChecked);
    LoginAs("sa", "");
    Script->Entries.clear();
    bill.CheckBill(false);
    EXPECT_EQ(Script->Texts(), QStringList{Info(QStringLiteral("不能反审核该单据,因为您不是该单据的审核人."))});
    EXPECT_EQ(bill.State(), bsChecked);
    EXPECT_EQ(Db().SelectValue("select Checkman from putin").toString(), "ann");
}

// ---------------------------------------------------------------- price and amount

TEST_P(BillTest, PriceAndAmountOfAPutinRowUnderEachOption)
{
    // ware 4: in price 6.5, out price 9, moving average; 10 at 6 and 10 at 7 in warehouse 1
    StorePutin(1, {{4, 10, 6}});
    StorePutin(1, {{4, 10, 7}});
    const struct {
        TPriceEditType option;
        int priceDecimals;
        QVariant qty;
        double price;
        QVariant fund;
        double wantPrice;
        double wantFund;
    } cases[] = {
        {petNone, 2, 3, 2.125, {}, 2.13, 6.39},
        {petNone, 3, 3, 2.125, {}, 2.125, 6.38},
        {petNone, 2, 3, 0, {}, 0, 0},
        {petWareOutPrice, 2, 3, 0, {}, 9, 27},
        {petWareOutPrice, 2, 3, 8, {}, 8, 24},          // a typed price stays
        {petWareOutPrice, 2, QVariant(), 0, {}, 9, 0},  // just picked: default price, amount 0.00
        {petWareInPrice, 2, 2, 0, {}, 6.5, 13},
        {petCostPrice, 2, 4, 0, {}, 6.5, 26},           // moving average of the warehouse
        {petCostPrice, 2, QVariant(), 0, {}, 0, 0},     // no quantity, no cost price
        {petFundDivQty, 2, 3, 0, 100, 33.33, 100},
        {petFundDivQty, 4, 3, 0, 100, 33.3333, 100},
        {petFundDivQty, 2, QVariant(), 0, 100, 0, 100},
    };
    for (const auto& c : cases) {
        SetFormatDecimals(2, c.priceDecimals);
        TPutinBill bill;
        bill.PriceEditType = c.option;
        bill.NewBill();
        FillMaster(bill, 1);
        TDataSet& d = *bill.Details().DataSet();
        d.Append();
        SetWare(bill.Details(), 4);
        bill.Details().QtyFld->SetValue(c.qty);
        bill.Details().PriceFld->SetValue(c.price);
        bill.Details().FundFld->SetValue(c.fund);
        d.Post();
        EXPECT_DOUBLE_EQ(bill.Details().PriceFld->AsFloat(), c.wantPrice) << int(c.option) << " " << c.qty.toString().toStdString();
        EXPECT_DOUBLE_EQ(bill.Details().FundFld->AsFloat(), c.wantFund) << int(c.option) << " " << c.qty.toString().toStdString();
    }
    SetFormatDecimals(2, 2);

    TKeyValue::SetValue(SettingKey::PutinPriceMode, 4);
    TKeyValue::SetValue(SettingKey::TakeoutPriceMode, 2);
    TKeyValue::SetValue(SettingKey::MovePriceMode, 3);
    TKeyValue::SetValue(SettingKey::RegulatePriceMode, 9);   // unknown: typed by the operator
    EXPECT_EQ(TPutinBill().PriceEditType, petFundDivQty);
    EXPECT_EQ(TTakeoutBill().PriceEditType, petCostPrice);
    EXPECT_EQ(TMoveBill().PriceEditType, petWareInPrice);
    EXPECT_EQ(TRegulateBill().PriceEditType, petNone);
}

TEST_P(BillTest, StocktakeRowsGainOrLossNeverBoth)
{
    const struct {
        TPriceEditType option;
        double gain, loss, price, fund;
        double wantPrice, wantFund;
        QString message;
    } cases[] = {
        {petNone, 2, 0, 5, 0, 5, 10, {}},
        {petNone, 0, 2, 5, 0, 5, -10, {}},
        {petFundDivQty, 0, 4, 0, 20, 5, -20, {}},
        {petFundDivQty, 3, 0, 0, 10, 3.33, 10, {}},
        {petWareInPrice, 0, 1, 0, 0, 6.5, -6.5, {}},
        {petNone, 2, 1, 5, 0, 0, 0, QStringLiteral("盘盈或盘亏只能填一项,另一项必须为空.")},
        {petNone, -1, 0, 5, 0, 0, 0, QStringLiteral("数量不允许为负数,必须大于0,请更正！")},
        {petNone, 0, -2, 5, 0, 0, 0, QStringLiteral("数量不允许为负数,必须大于0,请更正！")},
    };
    for (const auto& c : cases) {
        TRegulateBill bill;
        bill.PriceEditType = c.option;
        bill.NewBill();
        FillMaster(bill, 1);
        TRegulateDetail& dt = bill.Details();
        dt.DataSet()->Append();
        SetWare(dt, 4);
        dt.InQtyFld->SetValue(c.gain);
        dt.OutQtyFld->SetValue(c.loss);
        dt.PriceFld->SetValue(c.price);
        dt.FundFld->SetValue(c.fund);
        Script->Entries.clear();
        if (c.message.isEmpty()) {
            dt.DataSet()->Post();
            EXPECT_DOUBLE_EQ(dt.PriceFld->AsFloat(), c.wantPrice) << c.gain << "/" << c.loss;
            EXPECT_DOUBLE_EQ(dt.FundFld->AsFloat(), c.wantFund) << c.gain << "/" << c.loss;
            EXPECT_TRUE(Script->Entries.isEmpty());
        } else {
            EXPECT_THROW(dt.DataSet()->Post(), EAbort);
            EXPECT_EQ(Script->Texts(), QStringList{Info(c.message)});
            EXPECT_EQ(dt.DataSet()->State(), TDataSetState::Insert);   // the row stays in edit
        }
    }
}

// ---------------------------------------------------------------- removed rows, copy

TEST_P(BillTest, RemovedRowsAreDeletedOnSaveAndComeBackOnCancel)
{
    const int id = StorePutin(1, {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}});
    TPutinBill bill;
    ASSERT_TRUE(bill.Load(id));
    TDataSet& d = *bill.Details().DataSet();

    d.First();
    d.Next();
    bill.Details().MarkDeleted();
    EXPECT_EQ(bill.State(), bsEdit);
    EXPECT_EQ(d.RecordCount(), 2);
    bill.CancelEdit();
    EXPECT_EQ(d.RecordCount(), 3);
    EXPECT_EQ(bill.State(), bsBrowse);

    d.First();
    d.Next();
    bill.Details().MarkDeleted();
    AddRow(bill, 4, 4, 1);
    bill.Details().MarkDeleted();   // added and removed before saving: never stored
    ASSERT_TRUE(bill.Save());
    QList<int> wares;
    for (QSqlQuery q = Db().Select("select WareId from putindl order by WareId"); q.next();)
        wares << q.value(0).toInt();
    EXPECT_EQ(wares, QList<int>({1, 3}));
    EXPECT_DOUBLE_EQ(bill.Master().FundFld->AsFloat(), 4);
    EXPECT_EQ(d.RecordCount(), 2);

    // a row deleted from the set by other means leaves the table too
    d.First();
    d.Delete();
    EXPECT_EQ(bill.State(), bsEdit);
    ASSERT_TRUE(bill.Save());
    EXPECT_EQ(Count("select count(*) from putindl"), 1);
}

TEST_P(BillTest, ACopyIsANewBillOfTheOperatorWithANewCode)
{
    AddOperator("ann", ",16,26,");
    LoginAs("ann", ",16,26,");
    const int id = StorePutin(1, {{1, 1, 1}, {2, 2, 1}});
    TPutinBill bill;
    ASSERT_TRUE(bill.Load(id));
    bill.CheckBill(true);
    LoginAs("sa", "");
    bill.CopyBill();
    EXPECT_EQ(bill.State(), bsNew);
    EXPECT_TRUE(bill.Master().IdFld->IsNull());
    EXPECT_TRUE(bill.Master().CodeFld->IsNull());
    EXPECT_EQ(bill.Master().BillmanFld->AsString(), "sa");
    EXPECT_TRUE(bill.Master().CheckmanFld->AsString().isEmpty());
    EXPECT_EQ(bill.Master().HouseIdFld->AsInteger(), 1);
    ASSERT_TRUE(bill.Save());
    EXPECT_EQ(bill.Master().IdFld->AsInteger(), 2);
    EXPECT_EQ(bill.Master().CodeFld->AsString(), "LK" + ThisMonth() + "0002");
    EXPECT_EQ(Count("select count(*) from putindl where MastId=1"), 2);
    EXPECT_EQ(Count("select count(*) from putindl where MastId=2"), 2);
    EXPECT_EQ(Db().SelectValue("select Checkman from putin where Id=1").toString(), "ann");
}

// ---------------------------------------------------------------- navigation

TEST_P(BillTest, PriorNextAndLastFollowTheOrderOfStoring)
{
    TPutinBill bill;
    EXPECT_EQ(bill.LastId(), 0);
    StorePutin(1, {{1, 1, 1}});
    StorePutin(2, {{1, 1, 1}});
    StorePutin(3, {{1, 1, 1}});
    EXPECT_EQ(bill.NextId(), 3);    // from a closed bill: the newest
    EXPECT_EQ(bill.PriorId(), 3);
    ASSERT_TRUE(bill.LoadLast());
    EXPECT_EQ(bill.Master().IdFld->AsInteger(), 3);
    EXPECT_EQ(bill.NextId(), 3);    // after the last: stays
    EXPECT_EQ(bill.PriorId(), 2);
    ASSERT_TRUE(bill.Load(1));
    EXPECT_EQ(bill.PriorId(), 1);   // before the first: stays
    EXPECT_EQ(bill.NextId(), 2);
    EXPECT_FALSE(bill.Load(42));
    EXPECT_EQ(bill.State(), bsClosed);
}

// ---------------------------------------------------------------- stock check

TEST_P(BillTest, NegativeStockUnderEachSetting)
{
    StorePutin(1, {{5, 3, 1}});
    StorePutin(2, {{5, 100, 1}});   // another warehouse does not help
    QList<double> shown;
    QList<bool> said;   // what the window says first: stored or not
    TTestHost host;
    host.Shortage = [&](TuWareStockSet& s) {
        said << s.Stored();
        for (s.DataSet()->First(); !s.DataSet()->Eof(); s.DataSet()->Next())
            shown << s.StockQtyFld->AsFloat();
    };
    const struct {
        TNegativeStock policy;
        bool stored;
        QList<double> window;
    } cases[] = {
        {TNegativeStock::Ignore, true, {}},
        {TNegativeStock::Warn, true, {-2}},
        {TNegativeStock::Forbid, false, {-2}},
    };
    for (const auto& c : cases) {
        Db().Execute("delete from takeoutdl");
        Db().Execute("delete from takeout");
        RebuildStockBal(Db());
        SetNegativeStockPolicy(c.policy);
        shown.clear();
        said.clear();
        TTakeoutBill bill;
        bill.NewBill();
        FillMaster(bill, 1);
        AddRow(bill, 5, 5, 1);
        EXPECT_EQ(bill.Save(), c.stored) << int(c.policy);
        EXPECT_EQ(shown, c.window) << int(c.policy);
        EXPECT_EQ(said, c.window.isEmpty() ? QList<bool>{} : QList<bool>{c.stored}) << int(c.policy);
        EXPECT_EQ(Count("select count(*) from takeout"), c.stored ? 1 : 0);
        EXPECT_EQ(Count("select count(*) from takeoutdl"), c.stored ? 1 : 0);
        EXPECT_EQ(bill.State(), c.stored ? bsBrowse : bsNew);
        if (!c.stored) {
            // corrected, the same bill is stored with a fresh Id and code
            EXPECT_TRUE(bill.Master().IdFld->IsNull());
            bill.Details().DataSet()->First();
            bill.Details().DataSet()->Edit();
            bill.Details().QtyFld->SetValue(3);
            ASSERT_TRUE(bill.Save());
            EXPECT_EQ(bill.Master().IdFld->AsInteger(), 1);
            EXPECT_EQ(bill.Master().CodeFld->AsString(), "CK" + ThisMonth() + "0001");
        }
    }

    // editing a stored bill to a larger quantity is checked with the new rows written
    TTakeoutBill bill;
    ASSERT_TRUE(bill.LoadLast());
    bill.Details().DataSet()->Edit();
    bill.Details().QtyFld->SetValue(4);
    shown.clear();
    EXPECT_FALSE(bill.Save());
    EXPECT_EQ(shown, QList<double>{-1});
    EXPECT_EQ(bill.State(), bsEdit);
    EXPECT_DOUBLE_EQ(Db().SelectValue("select Qty from takeoutdl").toDouble(), 3);
}

ZNCK_ON_BOTH_ENGINES(BillTest);

} // namespace
