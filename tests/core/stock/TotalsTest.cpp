// Period summaries per warehouse, ware and ware class: the small history's expected rows, and
// the balance identity (opening + in − out ± moves ± stocktake = closing) on the demonstration
// data and on a seeded random history.

#include "TotalsFixture.h"

#include <gtest/gtest.h>

namespace {

// Uses the totals fixture unchanged: its classes, wares 1 to 4 and 2-decimal display formats.
class TotalsTest : public TotalsDbTest {};

// This month holds all of the small history except the later put-in of ware 4.
const QDate kJan1(2008, 1, 1), kJan31(2008, 1, 31);

// Expected numbers of a row; NAN stands for an empty field.
struct Expect {
    const char* Field;
    double Value;
};

// Checks each listed field of the current row. A NAN expectation demands a null value. Otherwise a
// null value becomes NAN, so it fails the comparison instead of passing as 0, which Num would
// return. row labels the failure message.
void ExpectRow(TDataSet& ds, const std::vector<Expect>& expected, const std::string& row)
{
    for (const Expect& e : expected) {
        const QVariant v = ds.FieldByName(QLatin1String(e.Field))->Value();
        if (std::isnan(e.Value))
            EXPECT_TRUE(v.isNull()) << row << " " << e.Field << " = " << v.toDouble();
        else
            EXPECT_NEAR(v.isNull() ? NAN : v.toDouble(), e.Value, 1e-9) << row << " " << e.Field;
    }
}

TEST_P(TotalsTest, WareTotalsOfTheSmallHistory)
{
    SmallHistory();
    TPeriodWhere w;
    TWareTotalSet all;
    int lastCount = 0, lastPosition = 0;
    // The callback keeps the last report; 16 of 16 means it reached its end. RecNo 1 shows that
    // Open leaves the cursor on the first row, which CheckPeriod relies on.
    all.CalcProgressEvent = [&](int count, int position) { lastCount = count; lastPosition = position; };
    all.Open(*Period(w, kJan1, kJan31));
    TDataSet& ds = *all.DataSet();
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(lastCount, 16);
    EXPECT_EQ(lastPosition, 16);
    EXPECT_EQ(ds.RecNo(), 1);

    // Ware 1 has a balance of 10 worth 20, a put-in of 10 worth 30, a take-out of 4 worth 10 and a
    // stocktake gain of 1 worth 3. So 10 + 10 - 4 + 1 = 17, and 20 + 30 - 10 + 3 = 43.
    ASSERT_TRUE(ds.Locate("WareId", 1));
    // moves cancel out over all warehouses
    ExpectRow(ds, {{"StockA", 10}, {"FundA", 20}, {"InQty", 10}, {"InFund", 30}, {"OutQty", 4}, {"OutFund", 10},
                   {"ReguQty", 1}, {"ReguFund", 3}, {"StockZ", 17}, {"FundZ", 43}, {"PingHeing", NAN}},
              "ware 1");
    // The all-warehouse list has no move columns at all.
    EXPECT_EQ(ds.FindField("MoveQty"), nullptr);
    ASSERT_TRUE(ds.Locate("WareId", 2));
    // Ware 2's put-in of 5 at 4, less the return of 1, nets to 4 worth 16. The stocktake loss
    // gives -1 and -4, closing at 3 worth 12. With no balance the opening is empty.
    ExpectRow(ds, {{"StockA", NAN}, {"FundA", NAN}, {"InQty", 4}, {"InFund", 16}, {"OutQty", NAN}, {"ReguQty", -1},
                   {"ReguFund", -4}, {"StockZ", 3}, {"FundZ", 12}, {"PingHeing", NAN}},
              "ware 2");
    // the put-in of February is after the period
    ASSERT_TRUE(ds.Locate("WareId", 4));
    ExpectRow(ds, {{"InQty", NAN}, {"StockZ", NAN}, {"FundZ", NAN}, {"PingHeing", NAN}}, "ware 4");

    TWareTotalSetH one;
    // Warehouse 1 alone: the move out of 3 worth 9 shows as -3 and -9. The closing is 10 + 10 - 4
    // - 3 = 13, worth 20 + 30 - 10 - 9 = 31, and the stocktake belongs to another warehouse.
    one.Open(*Period(w, kJan1, kJan31, 1));
    TDataSet& h = *one.DataSet();
    ASSERT_TRUE(h.Locate("WareId", 1));
    ExpectRow(h, {{"StockA", 10}, {"FundA", 20}, {"InQty", 10}, {"OutQty", 4}, {"ReguQty", NAN}, {"MoveInQty", NAN},
                  {"MoveOutQty", 3}, {"MoveOutFund", 9}, {"MoveQty", -3}, {"MoveFund", -9}, {"StockZ", 13},
                  {"FundZ", 31}, {"PingHeing", NAN}},
              "warehouse 1 ware 1");
    // In warehouse 2 the move brings 3 worth 9 and the stocktake 1 worth 3, closing at 4 worth 12.
    one.Open(*Period(w, kJan1, kJan31, 2));
    ASSERT_TRUE(h.Locate("WareId", 1));
    ExpectRow(h, {{"StockA", NAN}, {"MoveInQty", 3}, {"MoveInFund", 9}, {"MoveQty", 3}, {"ReguQty", 1},
                  {"StockZ", 4}, {"FundZ", 12}, {"PingHeing", NAN}},
              "warehouse 2 ware 1");

    // the class and ware search texts narrow the wares
    TDataSet& c = *w.DataSet();
    c.Edit();
    // Class 01 keeps wares 1 and 2, since class 0101 lies under it, so two rows.
    w.WclassIdFld->SetValue("01");
    all.Open(w);
    EXPECT_EQ(ds.RecordCount(), 2);
    c.Edit();
    // The class is cleared before the code text is set, so only the code narrows here.
    w.WclassIdFld->Clear();
    w.WareCodeFld->SetValue("W3");
    all.Open(w);
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST_P(TotalsTest, HouseTotalsOfTheSmallHistory)
{
    SmallHistory();
    TPeriodWhere w;
    THouseTotalSet set;
    set.Open(*Period(w, kJan1, kJan31));
    TDataSet& ds = *set.DataSet();
    ASSERT_EQ(ds.RecordCount(), 3);
    ASSERT_TRUE(ds.Locate("HouseId", 1));
    EXPECT_EQ(ds.FieldByName("HouseName")->AsString(), "总仓");
    // In these rows, suffix 9 is suffix 0 minus suffix 1. Put-ins 30 + 20 = 50 less the return of
    // 4 give 46, and moves of 0 in less 9 out give -9. The closing is 20 + 46 - 10 - 9 + 0 = 47.
    ExpectRow(ds, {{"BeginFund", 20}, {"InFund0", 50}, {"InFund1", 4}, {"InFund9", 46}, {"OutFund0", 10},
                   {"OutFund1", NAN}, {"OutFund9", 10}, {"MoveFund0", NAN}, {"MoveFund1", 9}, {"MoveFund9", -9},
                   {"ReguFund0", NAN}, {"ReguFund9", 0}, {"EndFund", 47}},
              "warehouse 1");
    ASSERT_TRUE(ds.Locate("HouseId", 2));
    // Warehouse 2 starts with nothing; the move brings 9, and the stocktake gains 3 and loses 4,
    // so 0 + 9 - 1 = 8.
    ExpectRow(ds, {{"BeginFund", 0}, {"MoveFund0", 9}, {"MoveFund9", 9}, {"ReguFund0", 3}, {"ReguFund1", 4},
                   {"ReguFund9", -1}, {"EndFund", 8}},
              "warehouse 2");
    // a warehouse without bills: empty single columns, 0.00 differences
    ASSERT_TRUE(ds.Locate("HouseId", 3));
    ExpectRow(ds, {{"BeginFund", 0}, {"InFund0", NAN}, {"InFund9", 0}, {"OutFund9", 0}, {"MoveFund9", 0},
                   {"ReguFund9", 0}, {"EndFund", 0}},
              "warehouse 3");
}

TEST_P(TotalsTest, ClassRowsCountTheirSubClassesAndTheUnclassified)
{
    SmallHistory();
    TPeriodWhere w;
    TWclassTotalSet set;
    // The period runs to the end of February, so ware 4's put-in of 2 at 1 is included, in the
    // unclassified row.
    set.Open(*Period(w, kJan1, QDate(2008, 2, 29)));
    TDataSet& ds = *set.DataSet();
    QStringList codes, names, names2;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        codes << ds.FieldByName("WclassCode")->AsString();
        names << ds.FieldByName("WclassName")->AsString();
        names2 << ds.FieldByName("WclassName2")->AsString();
    }
    // The total comes first, then the classes in code order, then the unclassified. WclassName
    // indents every class by one step, while WclassName2 indents one step per level, so 0101 gets
    // two.
    EXPECT_EQ(codes, (QStringList{"all", "01", "0101", "02", "null"}));
    EXPECT_EQ(names, (QStringList{"全部", "    原料", "    钢材", "    成品", "未分类"}));
    EXPECT_EQ(names2, (QStringList{"全部", "    原料", "        钢材", "    成品", "未分类"}));

    // A class row counts its subclasses: 01 holds wares 1 and 2, with put-ins 30 + 20 = 50. The
    // total adds the unclassified 2 to give 52, and its closing of 57 is class 01's 55 plus 2,
    // without 0101 counted twice. Class 02 never moved, so even its closing is empty.
    const struct {
        const char* Code;
        std::vector<Expect> Values;
    } rows[] = {
        {"all", {{"BeginFund", 20}, {"InFund0", 52}, {"InFund1", 4}, {"InFund9", 48}, {"OutFund9", 10},
                 {"ReguFund0", 3}, {"ReguFund1", 4}, {"ReguFund9", -1}, {"EndFund", 57}, {"PingHeing", NAN}}},
        {"01", {{"BeginFund", 20}, {"InFund0", 50}, {"InFund9", 46}, {"OutFund0", 10}, {"OutFund1", NAN},
                {"ReguFund9", -1}, {"EndFund", 55}, {"PingHeing", NAN}}},
        {"0101", {{"BeginFund", NAN}, {"InFund0", 20}, {"InFund1", 4}, {"InFund9", 16}, {"OutFund9", NAN},
                  {"ReguFund0", NAN}, {"ReguFund1", 4}, {"ReguFund9", -4}, {"EndFund", 12}}},
        {"02", {{"BeginFund", NAN}, {"InFund0", NAN}, {"InFund9", NAN}, {"EndFund", NAN}, {"PingHeing", NAN}}},
        {"null", {{"InFund0", 2}, {"InFund9", 2}, {"EndFund", 2}, {"PingHeing", NAN}}},
    };
    for (const auto& r : rows) {
        ASSERT_TRUE(ds.Locate("WclassCode", QString::fromLatin1(r.Code))) << r.Code;
        ExpectRow(ds, r.Values, r.Code);
    }
    // Without a warehouse, the class list has no move columns.
    EXPECT_EQ(ds.FindField("MoveFund0"), nullptr);

    // in one warehouse the moves count
    TWclassTotalSetH one;
    // In warehouse 2, class 01 gets the move of 9 and closes at 8. Its opening is empty here,
    // where the house summary shows 0.
    one.Open(*Period(w, kJan1, kJan31, 2));
    TDataSet& h = *one.DataSet();
    ASSERT_TRUE(h.Locate("WclassCode", "01"));
    ExpectRow(h, {{"BeginFund", NAN}, {"MoveFund0", 9}, {"MoveFund1", NAN}, {"MoveFund9", 9}, {"ReguFund9", -1},
                  {"EndFund", 8}, {"PingHeing", NAN}},
              "01 in warehouse 2");
}

TEST_P(TotalsTest, ClassPrefixIsAPrefixOfTheCodeNotAPattern)
{
    // "0_" would be a pattern for "01" and "02"; as a prefix it is only itself
    Db().Execute("insert into wareclass(Code,Name) values('0_','其他')");
    AddWare(20);
    SetClass(20, "0_");
    // Ware 20 in class 0_ receives 5, ware 1 in 01 receives 7, and ware 3 in 02 receives 11. Read
    // as a pattern, 0_ would gather 5 + 7 + 11 = 23; as a prefix it gets 5, and only the total row
    // reaches 23.
    PutIn(kJan1, 1, {{20, 1, 5}, {1, 1, 7}, {3, 1, 11}});
    TPeriodWhere w;
    TWclassTotalSet set;
    set.Open(*Period(w, kJan1, kJan31));
    TDataSet& ds = *set.DataSet();
    for (const auto& [code, in] : {std::pair{"0_", 5.0}, {"01", 7.0}, {"02", 11.0}, {"all", 23.0}}) {
        ASSERT_TRUE(ds.Locate("WclassCode", QString::fromLatin1(code))) << code;
        EXPECT_DOUBLE_EQ(Num(ds, "InFund0"), in) << code;
    }
}

TEST_P(TotalsTest, CarryForwardBalancesCountInFullAlsoBeforeTheirDate)
{
    // A balance dated mid-year still forms the opening and the closing of the first month, 5 at 2
    // = 10, for the ware and for warehouse 1.
    Carry(QDate(2008, 6, 30), {{1, 1, 5, 2}});
    TPeriodWhere w;
    TWareTotalSet set;
    set.Open(*Period(w, kJan1, kJan31));
    ASSERT_TRUE(set.DataSet()->Locate("WareId", 1));
    ExpectRow(*set.DataSet(), {{"StockA", 5}, {"FundA", 10}, {"StockZ", 5}, {"FundZ", 10}, {"PingHeing", NAN}}, "ware 1");
    THouseTotalSet houses;
    houses.Open(w);
    ASSERT_TRUE(houses.DataSet()->Locate("HouseId", 1));
    ExpectRow(*houses.DataSet(), {{"BeginFund", 10}, {"EndFund", 10}}, "warehouse 1");
}

TEST_P(TotalsTest, StocktakeSignFollowsTheAmount)
{
    // a line with a positive amount is a gain, whatever its quantities
    Regulate(kJan1, 1, {{1, 0, 2, -3}});
    // The line gains 0 and loses 2 at price -3. Its amount of 6 lands entirely in the gain column,
    // and the loss column stays empty.
    TPeriodWhere w;
    THouseTotalSet set;
    set.Open(*Period(w, kJan1, kJan31));
    ASSERT_TRUE(set.DataSet()->Locate("HouseId", 1));
    ExpectRow(*set.DataSet(), {{"ReguFund0", 6}, {"ReguFund1", NAN}, {"ReguFund9", 6}}, "warehouse 1");
}

// ---------------------------------------------------------------- balance identity

// Every row of every summary of the period balances, and the summaries agree with each other.
void CheckPeriod(const QDate& begin, const QDate& end)
{
        // Labels every failure with the period as begin..end.
        const std::string when = begin.toString(Qt::ISODate).toStdString() + ".." + end.toString(Qt::ISODate).toStdString();
        TPeriodWhere w;
        Period(w, begin, end);
        TWareTotalSet all;
        all.Open(w);
        // Closing fund per ware id: closingAll comes from the all-warehouse list, and closingSum
        // is added up over the warehouse lists.
        QHash<int, double> closingAll, closingSum;
        int rows = 0;
        // The loop starts without First, relying on Open leaving the cursor on the first row.
        for (TDataSet& ds = *all.DataSet(); !ds.Eof(); ds.Next()) {
            EXPECT_TRUE(ds.FieldByName("PingHeing")->IsNull()) << when;
            // Without moves, opening + in - out + stocktake must equal the closing, in quantity
            // and in fund, to within 1e-6.
            EXPECT_NEAR(Num(ds, "StockA") + Num(ds, "InQty") - Num(ds, "OutQty") + Num(ds, "ReguQty"), Num(ds, "StockZ"), 1e-6)
                << when << " ware " << Num(ds, "WareId");
            EXPECT_NEAR(Num(ds, "FundA") + Num(ds, "InFund") - Num(ds, "OutFund") + Num(ds, "ReguFund"), Num(ds, "FundZ"), 1e-6)
                << when << " ware " << Num(ds, "WareId");
            closingAll[int(Num(ds, "WareId"))] = Num(ds, "FundZ");
            // rows counts the wares, and the class check below allows 0.01 of rounding per ware.
            ++rows;
        }
        // An empty list would pass every check, so at least one row is required.
        EXPECT_GT(rows, 0);
        double housesEnd = 0;
        for (int house : HouseIds()) {
            // The same criteria are reused, narrowed to one warehouse.
            Period(w, begin, end, house);
            TWareTotalSetH one;
            one.Open(w);
            for (TDataSet& ds = *one.DataSet(); !ds.Eof(); ds.Next()) {
                EXPECT_TRUE(ds.FieldByName("PingHeing")->IsNull()) << when << " warehouse " << house;
                // Within one warehouse the net move joins the identity, and the net move must
                // itself equal moves in minus moves out.
                EXPECT_NEAR(Num(ds, "StockA") + Num(ds, "InQty") - Num(ds, "OutQty") + Num(ds, "ReguQty") + Num(ds, "MoveQty"),
                            Num(ds, "StockZ"), 1e-6)
                    << when << " warehouse " << house;
                EXPECT_NEAR(Num(ds, "MoveInQty") - Num(ds, "MoveOutQty"), Num(ds, "MoveQty"), 1e-6);
                EXPECT_NEAR(Num(ds, "FundA") + Num(ds, "InFund") - Num(ds, "OutFund") + Num(ds, "ReguFund") + Num(ds, "MoveFund"),
                            Num(ds, "FundZ"), 1e-6)
                    << when << " warehouse " << house;
                EXPECT_NEAR(Num(ds, "MoveInFund") - Num(ds, "MoveOutFund"), Num(ds, "MoveFund"), 1e-6);
                closingSum[int(Num(ds, "WareId"))] += Num(ds, "FundZ");
            }
            TWclassTotalSetH classes;
            classes.Open(w);
            for (TDataSet& ds = *classes.DataSet(); !ds.Eof(); ds.Next()) {
                const std::string cls = ds.FieldByName("WclassCode")->AsString().toStdString();
                EXPECT_TRUE(ds.FieldByName("PingHeing")->IsNull()) << when << " warehouse " << house << " class " << cls;
                EXPECT_NEAR(Num(ds, "BeginFund") + Num(ds, "InFund9") - Num(ds, "OutFund9") + Num(ds, "ReguFund9") + Num(ds, "MoveFund9"),
                            Num(ds, "EndFund"), 1e-6)
                    << when << " warehouse " << house << " class " << cls;
            }
        }
        // the warehouses together hold what the all-warehouse list shows
        for (auto it = closingAll.cbegin(); it != closingAll.cend(); ++it)
            EXPECT_NEAR(closingSum.value(it.key()), it.value(), 0.011) << when << " ware " << it.key();

        // The criteria go back to all warehouses for the house summary and the class summary.
        Period(w, begin, end);
        THouseTotalSet houses;
        houses.Open(w);
        for (TDataSet& ds = *houses.DataSet(); !ds.Eof(); ds.Next()) {
            // Each warehouse's net columns must add up to its closing within 0.006, and housesEnd
            // collects the closings for the final comparison.
            EXPECT_NEAR(Num(ds, "BeginFund") + Num(ds, "InFund9") - Num(ds, "OutFund9") + Num(ds, "MoveFund9") + Num(ds, "ReguFund9"),
                        Num(ds, "EndFund"), 0.006)
                << when;
            housesEnd += Num(ds, "EndFund");
        }
        TWclassTotalSet classes;
        classes.Open(w);
        TDataSet& c = *classes.DataSet();
        for (c.First(); !c.Eof(); c.Next()) {
            const std::string cls = c.FieldByName("WclassCode")->AsString().toStdString();
            EXPECT_TRUE(c.FieldByName("PingHeing")->IsNull()) << when << " " << cls;
            // Without a warehouse the class identity has no move term.
            EXPECT_NEAR(Num(c, "BeginFund") + Num(c, "InFund9") - Num(c, "OutFund9") + Num(c, "ReguFund9"), Num(c, "EndFund"), 1e-6)
                << when << " " << cls;
        }
        // The total row must match the ware closings within 0.01 per ware row plus 0.005, and the
        // warehouse closings within 0.01 per warehouse plus 0.005.
        ASSERT_TRUE(c.Locate("WclassCode", "all"));
        double waresEnd = 0;
        for (double v : closingAll)
            waresEnd += v;
        EXPECT_NEAR(Num(c, "EndFund"), waresEnd, 0.01 * rows + 0.005) << when;
        EXPECT_NEAR(Num(c, "EndFund"), housesEnd, 0.01 * HouseIds().size() + 0.005) << when;
}

class TotalsIdentityTest : public TotalsDbTest {};

TEST_P(TotalsIdentityTest, HoldsOnASeededRandomHistory)
{
    // 120 bills on a fixed seed, so a failure repeats. The periods are the first month, a span
    // around the balances' date at the end of March, the second half of the year, and a month
    // after every bill.
    RandomHistory(20080201, 120);
    for (const auto& [b, e] : {std::pair{QDate(2008, 1, 1), QDate(2008, 1, 31)}, {QDate(2008, 3, 1), QDate(2008, 4, 30)},
                               {QDate(2008, 7, 15), QDate(2008, 12, 31)}, {QDate(2009, 1, 1), QDate(2009, 1, 31)}})
        CheckPeriod(b, e);
}

// Based on the plain database fixture rather than the totals one, so it lacks that fixture's
// classes and wares, and the 2-decimal formats are set by hand.
class DemoTotalsTest : public DbTest {};

TEST_P(DemoTotalsTest, BalanceIdentityHoldsOnTheDemonstrationData)
{
    LoadDemoData(Db());
    SetFormatDecimals(2, 2);
    // Checks each of four whole months, first day to last, then one span that begins and ends
    // mid-month.
    for (int month = 8; month <= 11; ++month) {
        const QDate first(2026, month, 1);
        CheckPeriod(first, first.addMonths(1).addDays(-1));
    }
    CheckPeriod(QDate(2026, 8, 15), QDate(2026, 10, 20));
}

ZNCK_ON_BOTH_ENGINES(TotalsTest);
ZNCK_ON_BOTH_ENGINES(TotalsIdentityTest);
ZNCK_ON_BOTH_ENGINES(DemoTotalsTest);

} // namespace
