// The stock check run when a bill is saved, on both engines.

#include "StockFixture.h"
#include "TestHost.h"

#include "base/Errors.h"
#include "stock/uWareStockSet.h"

#include <gtest/gtest.h>

namespace {

// Warehouse 1 holds 3 of ware 1 and 10 of ware 2; warehouse 2 holds 10 of ware 1.
class StockCheckTest : public StockDbTest {
protected:
    void SetUp() override
    {
        StockDbTest::SetUp();
        if (IsSkipped())
            return;
        for (int w = 1; w <= 3; ++w)
            AddWare(w, w == 1 ? cmFifo : cmMonthlyAverage);
        PutIn(QDate(2008, 3, 1), 1, {{1, 3, 2}, {2, 10, 1}});
        PutIn(QDate(2008, 3, 1), 2, {{1, 10, 2}});
    }
    TTestHost m_host;
};

// A take-out of 5 of ware 1 (3 in stock) and 4 of ware 2 (10 in stock), already written, as
// the save writes the bill before it checks.
TEST_P(StockCheckTest, ListsEveryWareDrivenBelowZero)
{
    const QList<TLine> bill{{1, 5, 9}, {2, 4, 9}};
    TakeOut(QDate(2008, 3, 5), 1, bill);
    const auto lines = BillLines(bill);
    for (TNegativeStock policy : {TNegativeStock::Warn, TNegativeStock::Forbid}) {
        SCOPED_TRACE(int(policy));
        TuWareStockSet check;
        EXPECT_FALSE(check.CheckStock(1, *lines, policy));
        ASSERT_EQ(check.DataSet()->RecordCount(), 1);
        check.DataSet()->First();
        EXPECT_EQ(check.WareIdFld->AsInteger(), 1);
        EXPECT_EQ(check.WareCodeFld->AsString(), "W1");
        EXPECT_EQ(check.WareNameFld->AsString(), "货品1");
        EXPECT_EQ(check.WarePartNoFld->AsString(), "规格1");
        EXPECT_EQ(check.WareUnitFld->AsString(), "个");
        EXPECT_DOUBLE_EQ(check.StockQtyFld->AsFloat(), -2);
        EXPECT_EQ(check.StockQtyFld->DisplayLabel(), "库存");
    }
}

TEST_P(StockCheckTest, OnlyTheBillsWarehouseCounts)
{
    // plenty of ware 1 elsewhere does not help; a shortage elsewhere does not hurt
    TakeOut(QDate(2008, 3, 5), 2, {{2, 50, 1}});
    const QList<TLine> bill{{1, 3, 9}, {2, 10, 9}};
    TakeOut(QDate(2008, 3, 6), 1, bill);
    TuWareStockSet check;
    EXPECT_TRUE(check.CheckStock(1, *BillLines(bill), TNegativeStock::Forbid));
    EXPECT_TRUE(check.DataSet()->IsEmpty());

    TakeOut(QDate(2008, 3, 7), 1, {{1, 1, 9}});
    EXPECT_FALSE(check.CheckStock(1, *BillLines({{1, 1, 9}}), TNegativeStock::Forbid));
    // the earlier result is gone; the next check starts empty
    EXPECT_EQ(check.DataSet()->RecordCount(), 1);
    EXPECT_FALSE(check.CheckStock(2, *BillLines({{2, 50, 1}}), TNegativeStock::Warn));
    check.DataSet()->First();
    EXPECT_EQ(check.WareIdFld->AsInteger(), 2);
    EXPECT_DOUBLE_EQ(check.StockQtyFld->AsFloat(), -50);
}

TEST_P(StockCheckTest, RowsFollowTheBillsLineOrder)
{
    // a stocktake loss and a move out, both driving their wares below zero
    Regulate(QDate(2008, 3, 5), 1, {{3, 0, 4, 1}});
    Move(QDate(2008, 3, 5), 2, 1, {{1, 4, 2}});
    TuWareStockSet check;
    EXPECT_FALSE(check.CheckStock(1, *BillLines({{3, 4, 1}, {2, 1, 1}, {1, 4, 2}}), TNegativeStock::Forbid));
    ASSERT_EQ(check.DataSet()->RecordCount(), 2);
    check.DataSet()->First();
    EXPECT_EQ(check.WareIdFld->AsInteger(), 3);
    EXPECT_DOUBLE_EQ(check.StockQtyFld->AsFloat(), -4);
    check.DataSet()->Next();
    EXPECT_EQ(check.WareIdFld->AsInteger(), 1);
    EXPECT_DOUBLE_EQ(check.StockQtyFld->AsFloat(), -1);

    // the shortage window gets this very set
    int shown = -1;
    m_host.Shortage = [&shown](TuWareStockSet& s) { shown = s.DataSet()->RecordCount(); };
    check.ShowShortage(false);
    EXPECT_EQ(shown, 2);
}

TEST_P(StockCheckTest, NegativeStockAllowedReadsNothing)
{
    TakeOut(QDate(2008, 3, 5), 1, {{1, 5, 9}});
    const auto lines = BillLines({{1, 5, 9}});
    // any statement would open the connection again
    Db().Close();
    TuWareStockSet check;
    EXPECT_TRUE(check.CheckStock(1, *lines, TNegativeStock::Ignore));
    EXPECT_FALSE(Db().Connected());
    EXPECT_TRUE(check.DataSet()->IsEmpty());
    // the same under the program's setting
    const TNegativeStock saved = NegativeStockPolicy();
    SetNegativeStockPolicy(TNegativeStock::Ignore);
    EXPECT_TRUE(check.CheckStock(1, *lines));
    SetNegativeStockPolicy(saved);
    EXPECT_FALSE(Db().Connected());

    // a database that cannot be reached shows that the other settings do read it
    TDatabase unreachable;
    TuWareStockSet elsewhere(&unreachable);
    EXPECT_TRUE(elsewhere.CheckStock(1, *lines, TNegativeStock::Ignore));
    EXPECT_ANY_THROW(elsewhere.CheckStock(1, *lines, TNegativeStock::Warn));
}

ZNCK_ON_BOTH_ENGINES(StockCheckTest);

} // namespace
