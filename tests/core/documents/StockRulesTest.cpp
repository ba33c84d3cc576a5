// Whose stock a bill checks and prices from: a move's sending warehouse, whatever the receiving
// one holds; and a stocktake loss beyond the stock is an over-issue like any other.

#include "BillFixture.h"
#include "TestHost.h"

#include "stock/StockBal.h"
#include "stock/uWareStockSet.h"

#include <QScopeGuard>
#include <gtest/gtest.h>

namespace {

class StockRulesTest : public BillTest {
protected:
    void SetUp() override
    {
        BillTest::SetUp();
        if (IsSkipped())
            return;
        m_host.Shortage = [this](TuWareStockSet& s) {
            Said << s.Stored();
            for (s.DataSet()->First(); !s.DataSet()->Eof(); s.DataSet()->Next())
                Shown << s.StockQtyFld->AsFloat();
        };
    }
    void Clear()
    {
        Shown.clear();
        Said.clear();
    }
    QList<double> Shown;   // stock of each ware the shortage window listed
    QList<bool> Said;      // whether it said the bill was stored
    TTestHost m_host;
};

TEST_P(StockRulesTest, AMoveIsCheckedAndPricedInItsSendingWarehouse)
{
    StorePutin(1, {{5, 3, 2}});
    StorePutin(2, {{5, 100, 7}});
    SetNegativeStockPolicy(TNegativeStock::Forbid);
    const struct {
        int out, in;
        double qty;
        bool stored;
        double price;   // the cost price of the sending warehouse
        QList<double> shortage;
    } cases[] = {
        {1, 2, 5, false, 2, {-2}},   // 100 in the receiving warehouse do not help
        {1, 2, 2, true, 2, {}},
        {2, 1, 5, true, 7, {}},      // the other way the sending warehouse has plenty
    };
    for (const auto& c : cases) {
        Db().Execute("delete from movedl");
        Db().Execute("delete from move");
        RebuildStockBal(Db());
        Clear();
        TMoveBill bill;
        bill.PriceEditType = petCostPrice;
        bill.NewBill();
        FillMaster(bill, c.out, c.in);
        AddRow(bill, 5, c.qty);
        EXPECT_DOUBLE_EQ(bill.Details().PriceFld->AsFloat(), c.price) << c.out << "->" << c.in;
        EXPECT_EQ(bill.Save(), c.stored) << c.out << "->" << c.in << " " << c.qty;
        EXPECT_EQ(Shown, c.shortage) << c.out << "->" << c.in << " " << c.qty;
        EXPECT_EQ(Count("select count(*) from move"), c.stored ? 1 : 0);
    }
}

TEST_P(StockRulesTest, AStocktakeLossBeyondTheStockFollowsTheNegativeStockSetting)
{
    StorePutin(1, {{5, 3, 2}});
    const struct {
        TNegativeStock policy;
        bool stored;
        QList<double> shortage;
        QList<bool> said;
    } cases[] = {
        {TNegativeStock::Ignore, true, {}, {}},
        {TNegativeStock::Warn, true, {-2}, {true}},
        {TNegativeStock::Forbid, false, {-2}, {false}},
    };
    for (const auto& c : cases) {
        Db().Execute("delete from regulatedl");
        Db().Execute("delete from regulate");
        RebuildStockBal(Db());   // the kept stock follows the bills removed behind its back
        SetNegativeStockPolicy(c.policy);
        Clear();
        TRegulateBill bill;
        bill.PriceEditType = petCostPrice;
        bill.NewBill();
        FillMaster(bill, 1);
        TRegulateDetail& dt = bill.Details();
        dt.DataSet()->Append();
        SetWare(dt, 5);
        dt.OutQtyFld->SetValue(5);
        dt.DataSet()->Post();
        EXPECT_EQ(bill.Save(), c.stored) << int(c.policy);
        EXPECT_EQ(Shown, c.shortage) << int(c.policy);
        EXPECT_EQ(Said, c.said) << int(c.policy);
        EXPECT_EQ(Count("select count(*) from regulatedl"), c.stored ? 1 : 0) << int(c.policy);
    }
}

ZNCK_ON_BOTH_ENGINES(StockRulesTest);

} // namespace
