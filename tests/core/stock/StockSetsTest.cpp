// Stock at a date, the stock of one ware per warehouse, and the ware, warehouse and department
// ledgers.

#include "TotalsFixture.h"

#include "services/Operator.h"
#include "stock/StockSets.h"
#include "services/Rights.h"

#include <gtest/gtest.h>

namespace {

// kJan1 and kJan31 bound the month that holds most of the small history; kDay is a later day,
// where the warning test books and reads its stock.
QDate kJan1() { return QDate(2008, 1, 1); }
QDate kJan31() { return QDate(2008, 1, 31); }
QDate kDay() { return QDate(2008, 3, 1); }

// Adds helpers on top of the totals fixture: one fills the stock-list criteria, one writes ware
// limits, and one reads the listed ware ids in list order.
class StockSetsTest : public TotalsDbTest {
protected:
    void TearDown() override
    {
        // The operator is cleared before the base teardown, so a login and rights set by a test,
        // as the warehouse-stock test sets them, do not carry into the next test.
        CurrentOperator().Clear();
        TotalsDbTest::TearDown();
    }
    // Writes the lower and upper limit of one ware. A null QVariant stores an empty limit, and
    // ware 8 shows that such a ware is still reported as short while it is below its lower limit.
    static void Limits(int ware, const QVariant& minQty, const QVariant& maxQty)
    {
        Db().Execute("update ware set MinQty=:Mi, MaxQty=:Ma where Id=:Id",
                     {MakeParam("Mi", minQty), MakeParam("Ma", maxQty), MakeParam("Id", ware)});
    }
    // The date is stored as the start of that day, and house -1 leaves the warehouse open. The
    // hide-zero and warning flags are written on every call, so each call resets what a previous
    // call set. The ware code search text is not touched, so it keeps any earlier edit.
    static void At(TWareStockSetHWhere& w, const QDate& date, int house = -1, bool hideZero = false, bool warning = false)
    {
        TDataSet& ds = *w.DataSet();
        // The record is put into edit mode only when it is not already being edited, so the helper
        // can run repeatedly on the same criteria.
        if (!InEditMode(ds))
            ds.Edit();
        w.EndDateFld->SetValue(date.startOfDay());
        // The check lets criteria that lack this field pass through the helper; for them the house
        // argument has no effect.
        if (w.HouseId2Fld)
            w.HouseId2Fld->SetValue(house);
        w.HideZeroFld->SetValue(hideZero);
        w.WarningFld->SetValue(warning);
    }
    static QList<int> Wares(TDataSet& ds)
    {
        QList<int> ids;
        // Walks the whole list from its first row and leaves the cursor at the end; tests compare
        // the ids in list order.
        for (ds.First(); !ds.Eof(); ds.Next())
            ids << ds.FieldByName("WareId")->AsInteger();
        return ids;
    }
};

TEST(KeepStockRow, HideZeroAndWarning)
{
    // Each case gives a quantity, a lower and an upper limit, the hide-zero and warning flags, and
    // whether the row stays. With warning on, a row stays below the lower limit (10 against 10
    // goes) or with negative stock. A zero row goes under hide-zero even when the warning would
    // keep it. Negative stock survives hide-zero, and with both flags off every row stays.
    const struct {
        double Qty, Min, Max;
        bool HideZero, Warning, Keep;
    } cases[] = {
        {5, 10, 100, false, true, true},     // below the lower limit
        {50, 10, 100, false, true, false},   // between the limits
        {150, 10, 100, false, true, false},  // above the upper limit
        {5, 10, 0, false, true, true},       // no upper limit: still short
        {10, 10, 0, false, true, false},     // at the lower limit is enough
        {-3, 0, 0, false, true, true},       // negative stock of a ware without limits
        {0, 0, 0, true, false, false},
        {0, 0, 0, false, false, true},
        {0, 10, 0, true, true, false},       // hidden before the warning is asked
        {0, 10, 0, false, true, true},
        {-2, 0, 0, true, false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepStockRow(c.Qty, c.Min, c.Max, c.HideZero, c.Warning), c.Keep)
            << c.Qty << " " << c.Min << " " << c.Max << " " << c.HideZero << c.Warning;
}

TEST_P(StockSetsTest, StockAtADateInOneWarehouseOrAll)
{
    SmallHistory();
    TakeOut(QDate(2008, 1, 20), 2, {{2, 2, 5}});   // warehouse 2 goes below zero
    TWareStockSetHWhere w;
    TWareStockSetH set;
    int count = 0, position = 0;
    set.CalcProgressEvent = [&](int c, int p) { count = c; position = p; };
    At(w, QDate(2008, 1, 31));
    set.Open(w);
    TDataSet& ds = *set.DataSet();
    // wares without a class first, then by class and code
    EXPECT_EQ(Wares(ds), (QList<int>{4, 1, 2, 3}));
    // The callback keeps the last count and position it was given; both are 8 after Open, so the
    // last report reached the end.
    EXPECT_EQ(count, 8);
    EXPECT_EQ(position, 8);
    // Only the sign of LostTime is checked.
    EXPECT_GE(set.LostTime(), 0);
    // Ware 1 over all warehouses: 13 in warehouse 1 and 4 in warehouse 2 make 17, and funds 31 and
    // 12 make 43. The price 43 / 17 = 2.529 shows as 2.53.
    ASSERT_TRUE(ds.Locate("WareId", 1));
    EXPECT_DOUBLE_EQ(Num(ds, "Stock"), 17);
    EXPECT_DOUBLE_EQ(Num(ds, "Fund"), 43);
    EXPECT_DOUBLE_EQ(Num(ds, "Price"), 2.53);
    // Ware 3 never moved, so its stock, fund and price are empty rather than 0, yet the ware is
    // still listed.
    ASSERT_TRUE(ds.Locate("WareId", 3));
    EXPECT_TRUE(ds.FieldByName("Stock")->IsNull());
    EXPECT_TRUE(ds.FieldByName("Fund")->IsNull());
    EXPECT_TRUE(ds.FieldByName("Price")->IsNull());

    At(w, QDate(2008, 1, 31), 2);
    set.Open(w);
    // In warehouse 2, ware 2's stocktake loss of 1 at 4 gives -1 and -4. The take-out of 2 at 5 on
    // the 20th adds -2 and -10, so stock is -3, fund -14 and price -14 / -3 = 4.67.
    ASSERT_TRUE(ds.Locate("WareId", 2));
    // negative stock is listed, its price amount / quantity
    EXPECT_DOUBLE_EQ(Num(ds, "Stock"), -3);
    EXPECT_DOUBLE_EQ(Num(ds, "Fund"), -14);
    EXPECT_DOUBLE_EQ(Num(ds, "Price"), 4.67);

    // zero stock goes when hidden, also for a ware that moved: ware 2 in warehouse 1 on the 6th
    // holds 4, ware 1 in warehouse 2 holds 4 after the 15th
    At(w, QDate(2008, 1, 11), 2, true);
    // Warehouse 2 receives its first ware only with the move on the 12th, so on the 11th every row
    // is zero and the hidden list is empty.
    set.Open(w);
    EXPECT_EQ(Wares(ds), (QList<int>{}));
    // On the 11th, warehouse 1 holds ware 1 (10 + 10 - 4 = 16) and ware 2 (5 - 1 = 4). Wares 3 and
    // 4 are zero there and are dropped.
    At(w, QDate(2008, 1, 11), 1, true);
    set.Open(w);
    EXPECT_EQ(Wares(ds), (QList<int>{1, 2}));

    // the ware search texts narrow the list
    TDataSet& c = *w.DataSet();
    // Only the code field changes; the date, warehouse 1 and hide-zero stay from the previous
    // call, so of {1, 2} only ware 2 is left.
    c.Edit();
    w.WareCodeFld->SetValue("W2");
    set.Open(w);
    EXPECT_EQ(Wares(ds), (QList<int>{2}));
}

TEST_P(StockSetsTest, WarningListsOnlyWaresBelowTheirLowerLimit)
{
    // Wares 5 to 8 get no class, so they list ahead of ware 1, which is in class 01; hence the
    // order 5, 8, 1 below.
    for (int ware = 5; ware <= 8; ++ware)
        AddWare(ware);
    Limits(5, 10, 100);   // stock 5: short
    Limits(6, 10, 100);   // stock 50
    Limits(7, 10, 100);   // stock 150
    Limits(8, 10, QVariant(QMetaType(QMetaType::Double)));   // no upper limit, stock 5: short
    Limits(1, 10, 0);     // no upper limit, stock 0: short
    // All four receipts go into warehouse 1 on kDay. Ware 1 has no movement in this test, so its
    // stock is 0 against a lower limit of 10.
    PutIn(kDay(), 1, {{5, 5, 1}, {6, 50, 1}, {7, 150, 1}, {8, 5, 1}});
    TWareStockSetHWhere w;
    TWareStockSetH set;
    // Without hide-zero, wares 5 and 8 at 5 and ware 1 at 0 are below 10 and are listed. Ware 6 at
    // 50 and ware 7 at 150 are left out, so being above the upper limit is not a warning.
    At(w, kDay(), -1, false, true);
    set.Open(w);
    EXPECT_EQ(Wares(*set.DataSet()), (QList<int>{5, 8, 1}));
    // With hide-zero as well, ware 1's zero row goes even though the ware is short.
    At(w, kDay(), -1, true, true);
    set.Open(w);
    EXPECT_EQ(Wares(*set.DataSet()), (QList<int>{5, 8}));

    // The all-warehouse list applies the same filter to the total stock.
    TWareStockSetAllWhere all;
    TWareStockSetAll allSet;
    At(all, kDay(), -1, false, true);
    allSet.Open(all);
    EXPECT_EQ(Wares(*allSet.DataSet()), (QList<int>{5, 8, 1}));
}

TEST_P(StockSetsTest, AllWarehouseListHasAColumnPairPerWarehouseAndTotals)
{
    SmallHistory();
    TWareStockSetAll set;
    TDataSet& ds = *set.DataSet();
    // Each per-warehouse column is labelled with its warehouse's name and the column kind,
    // separated by '|': Stock1 by warehouse 1 and Fund3 by warehouse 3. The total columns share
    // one heading.
    EXPECT_EQ(ds.FieldByName("Stock1")->DisplayLabel(), "总仓|数量");
    EXPECT_EQ(ds.FieldByName("Fund3")->DisplayLabel(), "门店|金额");
    EXPECT_EQ(ds.FieldByName("Stock")->DisplayLabel(), "全部|数量");
    TWareStockSetAllWhere w;
    At(w, QDate(2008, 1, 31));
    set.Open(w);
    ASSERT_TRUE(ds.Locate("WareId", 1));
    // Warehouse 1 keeps 13 worth 31 after the take-out and the move. Warehouse 2 holds the moved 3
    // plus the stocktake gain of 1, fund 9 + 3 = 12. Warehouse 3 never held ware 1, so its column
    // is empty.
    EXPECT_DOUBLE_EQ(Num(ds, "Stock1"), 13);
    EXPECT_DOUBLE_EQ(Num(ds, "Fund1"), 31);
    EXPECT_DOUBLE_EQ(Num(ds, "Stock2"), 4);
    EXPECT_DOUBLE_EQ(Num(ds, "Fund2"), 12);
    EXPECT_TRUE(ds.FieldByName("Stock3")->IsNull());
    EXPECT_DOUBLE_EQ(Num(ds, "Stock"), 17);
    EXPECT_DOUBLE_EQ(Num(ds, "Fund"), 43);
    EXPECT_DOUBLE_EQ(Num(ds, "Price"), 2.53);

    // a ware whose id is far beyond the others' is found all the same, from the history and from
    // the kept stock
    const int far = 1 << 23;
    AddWare(far);
    PutIn(QDate(2008, 1, 10), 2, {{far, 3, 2}});
    // On both dates the far ware shows only in warehouse 2, with 3 worth 3 x 2 = 6, and ware 1 is
    // still found with its 4 in warehouse 2.
    for (const QDate& date : {QDate(2008, 1, 31), QDate(2009, 1, 1)}) {
        At(w, date);
        set.Open(w);
        ASSERT_TRUE(ds.Locate("WareId", far)) << date.toString().toStdString();
        EXPECT_DOUBLE_EQ(Num(ds, "Stock2"), 3);
        EXPECT_DOUBLE_EQ(Num(ds, "Fund"), 6);
        EXPECT_TRUE(ds.FieldByName("Stock1")->IsNull());
        ASSERT_TRUE(ds.Locate("WareId", 1));
        EXPECT_DOUBLE_EQ(Num(ds, "Stock2"), 4);
    }
}

// Stock at a date is what the ware's movements up to that date add up to, and what its ledger
// ends with; the all-warehouse list agrees with the lists of each warehouse.
TEST_P(StockSetsTest, StockAtADateIsTheSumOfTheLedger)
{
    // Seed 77 with 90 bills, all dated within the year, plus balances. The checked dates fall
    // early in the year, in the middle, and after every bill.
    RandomHistory(77, 90);
    const QList<int> houses = HouseIds();
    for (const QDate& date : {QDate(2008, 2, 29), QDate(2008, 8, 31), QDate(2009, 1, 1)}) {
        TWareStockSetAllWhere allWhere;
        At(allWhere, date);
        TWareStockSetAll all;
        all.Open(allWhere);
        // Each warehouse list is checked row by row against three other sources: the raw
        // movements, the ware ledger and the all-warehouse list.
        for (int house : houses) {
            TWareStockSetHWhere w;
            At(w, date, house);
            TWareStockSetH set;
            set.Open(w);
            TDataSet& ds = *set.DataSet();
            for (ds.First(); !ds.Eof(); ds.Next()) {
                const int ware = ds.FieldByName("WareId")->AsInteger();
                const std::string at = date.toString(Qt::ISODate).toStdString() + " warehouse " + std::to_string(house) +
                                       " ware " + std::to_string(ware);
                TWareInoutSet inout;
                inout.OpenHouseWare(house, ware);
                double qty = 0;
                for (TDataSet& m = *inout.DataSet(); !m.Eof(); m.Next())
                    // balances count in full, whatever their date
                    if (inout.BizDateFld->AsDate() <= date || inout.BillTypeFld->AsInteger() == btCarry)
                        qty += inout.QtyFld->AsFloat();
                // Quantities are multiples of 0.25, so the raw sum matches the list once rounded
                // to the 2 decimals the fixture sets.
                EXPECT_NEAR(Num(ds, "Stock"), RoundTo(qty, 2), 1e-9) << at;

                TPeriodWhere p;
                // The ledger starts on the year's first day, before every bill, so its last row is
                // the closing at the date. The fund may differ from the list by up to 0.005 of
                // rounding.
                Period(p, QDate(2008, 1, 1), date, house);
                p.TakeWare(ware);
                TWareDetailSetH ledger;
                ledger.Open(p);
                TDataSet& l = *ledger.DataSet();
                l.Last();
                EXPECT_NEAR(Num(l, "StockQty"), Num(ds, "Stock"), 1e-9) << at;
                EXPECT_NEAR(Num(l, "StockFund"), Num(ds, "Fund"), 0.005) << at;

                // Every ware listed for a warehouse must also be in the all-warehouse list, whose
                // columns are named by warehouse id, such as Stock2 and Fund2 for warehouse 2.
                ASSERT_TRUE(all.DataSet()->Locate("WareId", ware));
                EXPECT_NEAR(Num(*all.DataSet(), QStringLiteral("Stock%1").arg(house).toLatin1().constData()), Num(ds, "Stock"), 1e-9);
                EXPECT_NEAR(Num(*all.DataSet(), QStringLiteral("Fund%1").arg(house).toLatin1().constData()), Num(ds, "Fund"), 1e-9);
            }
        }
    }
}

TEST_P(StockSetsTest, WareLedgerOpensWithItsBalanceAndRunsOn)
{
    SmallHistory();
    PutIn(QDate(2008, 1, 20), 1, {{1, 0, 3}});   // a row of quantity 0 stands on the issue side
    TPeriodWhere p;
    // The period runs from the 6th to the 31st in warehouse 1 for ware 1. The balance of 10 at 2
    // and the put-in of 10 at 3 on the 5th fold into the opening: 20 worth 50 at 2.5.
    Period(p, QDate(2008, 1, 6), kJan31(), 1);
    p.TakeWare(1);
    TWareDetailSetH ledger;
    int count = 0, position = 0;
    ledger.CalcProgressEvent = [&](int c, int pos) { count = c; position = pos; };
    ledger.Open(p);
    TDataSet& l = *ledger.DataSet();
    struct Row {
        const char* Brief;
        double In, Out, Stock, Fund;
        double Price;   // NAN: empty
    };
    // The take-out of 4 leaves 16 worth 40. The move takes 3 at 3 = 9, leaving 13 worth 31 at 31 /
    // 13 = 2.38. The zero-quantity put-in changes nothing but gets its own row.
    const std::vector<Row> expected = {
        {"期初结存", NAN, NAN, 20, 50, 2.5},
        {"", NAN, 4, 16, 40, 2.5},       // take-out
        {"调出", NAN, 3, 13, 31, 2.38},
        {"", NAN, 0, 13, 31, 2.38},      // quantity 0
    };
    // The ledger has four rows, the opening included, while progress stops at 3 of 3.
    ASSERT_EQ(l.RecordCount(), int(expected.size()));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(position, 3);
    int k = 0;
    for (l.First(); !l.Eof(); l.Next(), ++k) {
        const Row& r = expected[size_t(k)];
        // An empty Brief in the table means the text is not checked.
        if (*r.Brief)
            EXPECT_EQ(l.FieldByName("Brief")->AsString(), QString::fromUtf8(r.Brief)) << k;
        EXPECT_EQ(l.FieldByName("InQty")->IsNull(), std::isnan(r.In)) << k;
        EXPECT_EQ(l.FieldByName("OutQty")->IsNull(), std::isnan(r.Out)) << k;
        if (!std::isnan(r.Out))
            EXPECT_DOUBLE_EQ(Num(l, "OutQty"), r.Out) << k;
        EXPECT_DOUBLE_EQ(Num(l, "StockQty"), r.Stock) << k;
        EXPECT_DOUBLE_EQ(Num(l, "StockFund"), r.Fund) << k;
        EXPECT_DOUBLE_EQ(Num(l, "StockPrice"), r.Price) << k;
    }
    l.First();
    // The opening row is dated the 5th, the day before the period begins.
    EXPECT_EQ(l.FieldByName("BizDate")->AsDate(), QDate(2008, 1, 5));
    l.Next();
    // The take-out row carries its bill's type and a positive bill id.
    EXPECT_EQ(l.FieldByName("TypeId")->AsInteger(), 1);
    EXPECT_GT(l.FieldByName("BillId")->AsInteger(), 0);

    // no price for an opening stock of 0 or less
    Period(p, QDate(2008, 1, 1), kJan31(), 2);
    // Warehouse 2 holds nothing before the 1st, so its opening stock is 0 and the price stays
    // empty. Ware 1 is still the chosen ware from before.
    ledger.Open(p);
    l.First();
    EXPECT_TRUE(l.FieldByName("StockPrice")->IsNull());
}

TEST_P(StockSetsTest, HouseStockValuesEachWarehouseAsTheCostCalculatorDoes)
{
    RandomHistory(5, 60);
    // Each ware's CostId becomes its id modulo 4, which is the same third argument Calc receives
    // below.
    Db().Execute("update ware set CostId=Id % 4");
    CurrentOperator().LoginId = "sa";
    // also as the whole-database load values each pair, the one carry-forward and the stock
    // lists by cost use
    TCostCalc everything;
    // everything loads once and is reused for every warehouse and ware pair, while calc loads a
    // single pair on each pass.
    everything.LoadUntil();
    for (int ware = 1; ware <= 12; ++ware) {
        THouseStockSet set;
        set.Open(ware);
        TDataSet& ds = *set.DataSet();
        // Every ware has one row per warehouse, three here.
        ASSERT_EQ(ds.RecordCount(), 3);
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const int house = set.HouseIdFld->AsInteger();
            TCostCalc calc;
            calc.LoadHouseWare(house, ware);
            calc.Calc(house, ware, ware % 4);
            everything.Calc(house, ware, ware % 4);
            for (const TCostCalc* c : {&calc, &everything}) {
                EXPECT_DOUBLE_EQ(set.StockQtyFld->AsFloat(), c->StockQty) << house << " " << ware;
                EXPECT_DOUBLE_EQ(set.AvgPriceFld->AsFloat(), c->StockPrice()) << house << " " << ware;
                EXPECT_DOUBLE_EQ(set.CostFundFld->AsFloat(), c->StockFund) << house << " " << ware;
            }
        }
    }

    // Each entry gives the rights granted and which columns should show. Right 31 alone shows the
    // quantity, right 25 alone shows price and fund, both show all, and none hides all.
    const struct {
        QList<int> Rights;
        bool Qty, Price;
    } rights[] = {{{}, false, false}, {{31}, true, false}, {{25}, false, true}, {{25, 31}, true, true}};
    for (const auto& r : rights) {
        // The operator is cleared each round, so no right from the previous entry remains.
        CurrentOperator().Clear();
        CurrentOperator().LoginId = "clerk";
        CurrentOperator().Rights = BuildRightsText(r.Rights);
        THouseStockSet set;
        set.Open(1);
        EXPECT_EQ(set.StockQtyFld->Visible, r.Qty) << r.Rights.size();
        EXPECT_EQ(set.AvgPriceFld->Visible, r.Price) << r.Rights.size();
        EXPECT_EQ(set.CostFundFld->Visible, r.Price) << r.Rights.size();
    }
}

TEST_P(StockSetsTest, HouseLedgerRunsFromTheOpeningBalance)
{
    SmallHistory();
    TPeriodWhere p;
    // Warehouse 1 over the first month, in money. The opening 20 is the balance of 10 at 2.
    // Put-ins add 30 and 20, giving 70. The put-in return of 1 at 4 is an issue, giving 66. The
    // take-out of 10 gives 56, and the move out of 9 leaves 47.
    Period(p, kJan1(), kJan31());
    TDataSet& c = *p.DataSet();
    c.Edit();
    p.HouseIdFld->SetValue(1);
    THouseDetailSet ledger;
    ledger.Open(p);
    TDataSet& l = *ledger.DataSet();
    const struct {
        const char* Brief;
        double In, Out, Balance;
    } rows[] = {
        {"期初结存", NAN, NAN, 20}, {"", 30, NAN, 50}, {"", 20, NAN, 70}, {"", NAN, 4, 66},
        {"", NAN, 10, 56},        {"调拨出库", NAN, 9, 47},
    };
    ASSERT_EQ(l.RecordCount(), 6);
    int k = 0;
    for (l.First(); !l.Eof(); l.Next(), ++k) {
        if (*rows[k].Brief)
            EXPECT_EQ(l.FieldByName("Brief")->AsString(), QString::fromUtf8(rows[k].Brief)) << k;
        EXPECT_EQ(ledger.InFundFld->IsNull(), std::isnan(rows[k].In)) << k;
        EXPECT_EQ(ledger.OutFundFld->IsNull(), std::isnan(rows[k].Out)) << k;
        if (!std::isnan(rows[k].In))
            EXPECT_DOUBLE_EQ(ledger.InFundFld->AsFloat(), rows[k].In) << k;
        if (!std::isnan(rows[k].Out))
            EXPECT_DOUBLE_EQ(ledger.OutFundFld->AsFloat(), rows[k].Out) << k;
        EXPECT_DOUBLE_EQ(ledger.BalanceFld->AsFloat(), rows[k].Balance) << k;
    }
    l.First();
    // The opening row is dated the day before the period begins.
    EXPECT_EQ(l.FieldByName("BizDate")->AsDate(), QDate(2007, 12, 31));
}

TEST_P(StockSetsTest, HouseLedgerOpensAlsoWithoutAnyPutinBill)
{
    // warehouse 2 is stocked by a balance and a move only; no put-in bill exists at all
    Carry(QDate(2007, 12, 31), {{2, 1, 4, 2.5}, {1, 1, 10, 2}});
    // As in the small history, warehouse 2 receives the move. Its 3 at 3 = 9 arrive on top of the
    // opening 4 at 2.5 = 10, giving 19. Warehouse 1's balance does not show.
    Move(QDate(2008, 1, 12), 2, 1, {{1, 3, 3}});
    // This guards the premise that the put-in table is empty.
    ASSERT_EQ(Db().SelectValue("select count(*) from putin").toInt(), 0);
    TPeriodWhere p;
    Period(p, kJan1(), kJan31());
    TDataSet& c = *p.DataSet();
    c.Edit();
    p.HouseIdFld->SetValue(2);
    THouseDetailSet ledger;
    ledger.Open(p);
    TDataSet& l = *ledger.DataSet();
    ASSERT_EQ(l.RecordCount(), 2);
    l.First();
    EXPECT_EQ(l.FieldByName("Brief")->AsString(), "期初结存");
    EXPECT_DOUBLE_EQ(ledger.BalanceFld->AsFloat(), 10);
    l.Next();
    EXPECT_EQ(l.FieldByName("Brief")->AsString(), "调拨入库");
    EXPECT_DOUBLE_EQ(ledger.InFundFld->AsFloat(), 9);
    EXPECT_DOUBLE_EQ(ledger.BalanceFld->AsFloat(), 19);

    // an empty warehouse in an empty period still shows its opening
    c.Edit();
    p.HouseIdFld->SetValue(3);
    ledger.Open(p);
    // Warehouse 3 has neither balance nor bills, yet the ledger still has one row, its opening,
    // with a balance of 0.
    ASSERT_EQ(l.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(ledger.BalanceFld->AsFloat(), 0);
}

TEST_P(StockSetsTest, DepartmentLedgerCountsPutinAsIncreaseAndReturnsReversed)
{
    // Department 1 books a put-in of 10 at 2 in warehouse 1, a put-in return of 1 at 2 in
    // warehouse 2, a take-out of 3 at 5, and a take-out return of 1 at 5.
    PutIn(QDate(2008, 1, 2), 1, {{1, 10, 2}}, 1, 1);
    PutIn(QDate(2008, 1, 3), 2, {{1, 1, 2}}, -1, 1);
    TakeOut(QDate(2008, 1, 4), 1, {{1, 3, 5}}, 1, 1);
    TakeOut(QDate(2008, 1, 5), 1, {{1, 1, 5}}, -1, 1);
    TakeOut(QDate(2008, 1, 6), 1, {{1, 1, 5}});   // no department
    TPeriodWhere p;
    Period(p, kJan1(), kJan31());
    TDataSet& c = *p.DataSet();
    c.Edit();
    p.DeptIdFld->SetValue(1);
    TDeptDetailSet ledger;
    int count = 0, position = 0;
    ledger.CalcProgressEvent = [&](int cnt, int pos) { count = cnt; position = pos; };
    ledger.Open(p);
    TDataSet& l = *ledger.DataSet();
    // Put-ins raise the balance and take-outs lower it, with returns the other way round: 20, then
    // 20 - 2 = 18, 18 - 15 = 3 and 3 + 5 = 8. No opening row precedes them, and the take-out
    // without a department is left out.
    const double in[] = {20, NAN, NAN, 5}, out[] = {NAN, 2, 15, NAN}, balance[] = {20, 18, 3, 8};
    ASSERT_EQ(l.RecordCount(), 4);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(position, 4);
    int k = 0;
    for (l.First(); !l.Eof(); l.Next(), ++k) {
        EXPECT_EQ(ledger.InFundFld->IsNull(), std::isnan(in[k])) << k;
        EXPECT_EQ(ledger.OutFundFld->IsNull(), std::isnan(out[k])) << k;
        EXPECT_DOUBLE_EQ(ledger.BalanceFld->AsFloat(), balance[k]) << k;
    }
    l.First();
    // The rows span warehouses: the first comes from warehouse 1, and the second, the put-in
    // return, from warehouse 2.
    EXPECT_EQ(l.FieldByName("House")->AsString(), "总仓");
    l.Next();
    EXPECT_EQ(l.FieldByName("House")->AsString(), "分仓");
}

ZNCK_ON_BOTH_ENGINES(StockSetsTest);

} // namespace
