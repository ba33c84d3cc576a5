// The ware in/out ledger's forms over bills of every kind, on both engines.

#include "StockFixture.h"

#include "stock/WareInoutSet.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct Row {
    const char* Brief;
    double Qty;
    double Price;
    double Fund;
    int BillType;
    int IsSale;
    int HouseId;
    const char* Date;
};

// Bills of ware 1 in warehouse 1 in March 2008, one of each kind and direction, a carry-forward
// balance before them, and bills of other warehouses and wares around them.
class WareInoutSetTest : public StockDbTest {
protected:
    void SetUp() override
    {
        StockDbTest::SetUp();
        if (IsSkipped())
            return;
        AddWare(1);
        AddWare(2);
        Carry(QDate(2008, 2, 29), {{1, 1, 3, 1.5}});
        PutIn(QDate(2008, 3, 1), 1, {{1, 10, 2}, {2, 5, 1}}, 1, /*dept*/ 1);
        PutIn(QDate(2008, 3, 1), 2, {{1, 7, 1}});                 // another warehouse
        PutIn(QDate(2008, 3, 2), 1, {{1, 2, 2}}, -1);              // a return to the supplier
        const int takeout = TakeOut(QDate(2008, 3, 3), 1, {{1, 3, 5}});
        SetTakeoutCost(takeout, 1.5);
        Move(QDate(2008, 3, 4), /*in*/ 2, /*out*/ 1, {{1, 4, 2}});
        Regulate(QDate(2008, 3, 5), 1, {{1, 1, 0, 2}});            // gain
        Regulate(QDate(2008, 3, 6), 1, {{1, 0, 2, 2}});            // loss, stored with Fund -4
        TakeOut(QDate(2008, 3, 7), 1, {{1, 1, 6}}, -1);            // a client's return
    }

    static void expectRows(TWareInoutSet& set, const std::vector<Row>& rows)
    {
        TDataSet& ds = *set.Query();
        ASSERT_EQ(ds.RecordCount(), int(rows.size()));
        ds.First();
        for (size_t k = 0; k < rows.size(); ++k, ds.Next()) {
            SCOPED_TRACE(testing::Message() << "row " << k + 1);
            EXPECT_EQ(set.BriefFld->AsString(), QString::fromUtf8(rows[k].Brief));
            EXPECT_DOUBLE_EQ(set.QtyFld->AsFloat(), rows[k].Qty);
            EXPECT_DOUBLE_EQ(set.PriceFld->AsFloat(), rows[k].Price);
            EXPECT_DOUBLE_EQ(set.FundFld->AsFloat(), rows[k].Fund);
            EXPECT_EQ(set.BillTypeFld->AsInteger(), rows[k].BillType);
            EXPECT_EQ(set.IsSaleFld->AsInteger(), rows[k].IsSale);
            EXPECT_EQ(set.HouseIdFld->AsInteger(), rows[k].HouseId);
            EXPECT_EQ(set.BizDateFld->AsDate(), QDate::fromString(rows[k].Date, Qt::ISODate));
        }
    }
};

TEST_P(WareInoutSetTest, OneWareInOneWarehouseForCosting)
{
    TWareInoutSet set;
    set.OpenHouseWare(1, 1);
    expectRows(set, {
        {"结转", 3, 1.5, 4.5, btCarry, -1, 1, "2008-02-29"},
        {"采购入库", 10, 2, 20, btPutin, 0, 1, "2008-03-01"},
        {"采购入库", -2, 2, 4, btPutin, 0, 1, "2008-03-02"},
        {"销售出库", -3, 5, 15, btTakeout, 0, 1, "2008-03-03"},
        {"调出", -4, 2, -8, btMove, -1, 1, "2008-03-04"},
        {"盘盈", 1, 2, 2, btRegulate, 0, 1, "2008-03-05"},
        {"盘亏", -2, 2, -4, btRegulate, 0, 1, "2008-03-06"},
        {"销售出库", 1, 6, 6, btTakeout, 0, 1, "2008-03-07"},
    });

    // the bill columns: codes, department name, take-out cost; none of them on a balance
    TDataSet& ds = *set.Query();
    ds.First();
    EXPECT_TRUE(set.BillCodeFld->IsNull());
    EXPECT_TRUE(set.UserCodeFld->IsNull());
    EXPECT_TRUE(set.DeptFld->IsNull());
    EXPECT_EQ(set.MastIdFld->AsInteger(), 1);
    EXPECT_EQ(set.WareIdFld->AsInteger(), 1);
    ds.Next();
    EXPECT_EQ(set.BillCodeFld->AsString(), "LK1");
    EXPECT_EQ(set.UserCodeFld->AsString(), "u1");
    EXPECT_EQ(set.DeptFld->AsString(), "生产部");
    EXPECT_EQ(set.CostFld->AsFloat(), 0);
    ds.MoveBy(2);
    EXPECT_EQ(set.BillCodeFld->AsString(), "CK1");
    EXPECT_DOUBLE_EQ(set.CostFld->AsFloat(), 1.5);
    EXPECT_TRUE(set.DeptFld->IsNull());

    // the receiving side of the move
    set.OpenHouseWare(2, 1);
    expectRows(set, {
        {"采购入库", 7, 1, 7, btPutin, 0, 2, "2008-03-01"},
        {"调入", 4, 2, 8, btMove, -1, 2, "2008-03-04"},
    });
}

TEST_P(WareInoutSetTest, PeriodFormsHavePositiveAmountsAndNoBalances)
{
    TWareInoutSet set;
    set.OpenHouseWarePeriod(1, 1, QDate(2008, 3, 1), QDate(2008, 3, 31));
    expectRows(set, {
        {"采购入库", 10, 2, 20, btPutin, 0, 1, "2008-03-01"},
        {"采购入库", -2, 2, 4, btPutin, 0, 1, "2008-03-02"},
        {"销售出库", -3, 5, 15, btTakeout, 0, 1, "2008-03-03"},
        {"调出", -4, 2, 8, btMove, -1, 1, "2008-03-04"},
        {"盘盈", 1, 2, 2, btRegulate, 0, 1, "2008-03-05"},
        {"盘亏", -2, 2, 4, btRegulate, 0, 1, "2008-03-06"},
        {"销售出库", 1, 6, 6, btTakeout, 0, 1, "2008-03-07"},
    });

    // both ends of the period are included
    set.OpenHouseWarePeriod(1, 1, QDate(2008, 3, 2), QDate(2008, 3, 4));
    expectRows(set, {
        {"采购入库", -2, 2, 4, btPutin, 0, 1, "2008-03-02"},
        {"销售出库", -3, 5, 15, btTakeout, 0, 1, "2008-03-03"},
        {"调出", -4, 2, 8, btMove, -1, 1, "2008-03-04"},
    });

    // all warehouses: moves cancel out and are left out
    set.OpenWarePeriod(1, QDate(2008, 3, 1), QDate(2008, 3, 31));
    expectRows(set, {
        {"采购入库", 10, 2, 20, btPutin, 0, 1, "2008-03-01"},
        {"采购入库", 7, 1, 7, btPutin, 0, 2, "2008-03-01"},
        {"采购入库", -2, 2, 4, btPutin, 0, 1, "2008-03-02"},
        {"销售出库", -3, 5, 15, btTakeout, 0, 1, "2008-03-03"},
        {"盘盈", 1, 2, 2, btRegulate, 0, 1, "2008-03-05"},
        {"盘亏", -2, 2, 4, btRegulate, 0, 1, "2008-03-06"},
        {"销售出库", 1, 6, 6, btTakeout, 0, 1, "2008-03-07"},
    });
}

TEST_P(WareInoutSetTest, UntilADateAndFilteredByWarehouseAndWare)
{
    TWareInoutSet set;
    // ware 1: 8 rows in house 1 (the balance among them) and 2 in house 2; ware 2: 1
    EXPECT_EQ(set.OpenUntil(), 11);
    // bills after the date are left out, balances never
    EXPECT_EQ(set.OpenUntil(QDate(2008, 3, 2)), 5);
    EXPECT_EQ(set.OpenUntil(QDate(2008, 2, 1)), 1);

    set.OpenUntil();
    set.FilterHouseWare(2, 1);
    expectRows(set, {
        {"采购入库", 7, 1, 7, btPutin, 0, 2, "2008-03-01"},
        {"调入", 4, 2, 8, btMove, -1, 2, "2008-03-04"},
    });
    // a new query is not narrowed by the last filter
    EXPECT_EQ(set.OpenHouseWare(1, 1), 8);

    // the index sees the same rows as the filter, whatever the filter shows meanwhile
    set.OpenUntil();
    set.FilterHouseWare(2, 1);
    const auto moves = set.Movements(1, 1);
    ASSERT_EQ(moves.size(), 8u);
    EXPECT_EQ(moves[0].Qty, 3);
    EXPECT_EQ(moves[0].Month, 200802);
    EXPECT_EQ(moves[4].Qty, -4);
    EXPECT_EQ(moves[4].Month, 200803);
    EXPECT_EQ(set.Movements(1, 2).size(), 1u);
    EXPECT_TRUE(set.Movements(3, 1).empty());
}

ZNCK_ON_BOTH_ENGINES(WareInoutSetTest);

} // namespace
