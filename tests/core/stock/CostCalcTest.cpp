// Costing as golden cases: the movements of one ware in one warehouse in, the cost layers,
// stock quantity, stock amount and unit cost out, for each costing method. Quantities and
// prices round to two decimals, amounts to two.

#include "StockFixture.h"

#include "services/DisplayFormats.h"
#include "stock/CostCalc.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

namespace {

// How a movement enters the warehouse (house 1); quantities are written as on the bill.
enum Kind {
    In,       // put-in
    Ret,      // put-in with the return sign: goods go back out
    Out,      // take-out
    Gain,     // stocktake gain
    Loss,     // stocktake loss
    MoveIn,   // move from house 2 into house 1
    MoveOut,  // move from house 1 to house 2
    Balance,  // carry-forward balance at its end date; quantity with its own sign
};

struct Step {
    const char* Date;
    double Qty;
    double Price;
    Kind How;
};
struct Layer {
    double Qty;
    double Price;
    double Amount;
};
struct Golden {
    const char* Name;
    int Method;
    std::vector<Step> Steps;
    std::vector<Layer> Layers;
    double StockQty;
    double StockFund;
    double StockPrice;
};

const std::vector<Golden> kGolden = {
    // ---- first in first out, last in first out
    {"fifo keeps one layer per receipt, oldest first", cmFifo,
     {{"2008-01-05", 10, 2, In}, {"2008-01-06", 10, 3, In}},
     {{10, 2, 20}, {10, 3, 30}}, 20, 50, 2.5},
    {"lifo keeps the same layers", cmLifo,
     {{"2008-01-05", 10, 2, In}, {"2008-01-06", 10, 3, In}},
     {{10, 2, 20}, {10, 3, 30}}, 20, 50, 2.5},
    {"fifo issue before any receipt is covered by the next receipt", cmFifo,
     {{"2008-01-02", 4, 5, Out}, {"2008-01-03", 10, 2, In}},
     {{6, 2, 12}}, 6, 12, 2},
    {"lifo issue before any receipt is covered by the next receipt", cmLifo,
     {{"2008-01-02", 4, 5, Out}, {"2008-01-03", 10, 2, In}, {"2008-01-04", 1, 7, In}},
     {{6, 2, 12}, {1, 7, 7}}, 7, 19, 2.71},
    {"fifo issue with nothing in stock lists no layer", cmFifo,
     {{"2008-01-02", 4, 5, Out}},
     {}, -4, 0, 0},
    {"fifo layer used up exactly stays with 0", cmFifo,
     {{"2008-01-02", 10, 2, In}, {"2008-01-03", 5, 4, In}, {"2008-01-04", 10, 9, Out}},
     {{0, 2, 0}, {5, 4, 20}}, 5, 20, 4},
    {"lifo layer used up exactly stays with 0", cmLifo,
     {{"2008-01-02", 10, 2, In}, {"2008-01-03", 5, 4, In}, {"2008-01-04", 5, 9, Out}},
     {{10, 2, 20}, {0, 4, 0}}, 10, 20, 2},
    {"fifo untouched layer keeps its unrounded amount", cmFifo,
     {{"2008-01-02", 3, 1.005, In}},
     {{3, 1.005, 3.015}}, 3, 3.02, 1.01},
    {"fifo partly used layer is valued again at two decimals", cmFifo,
     {{"2008-01-02", 3, 1.005, In}, {"2008-01-03", 1, 9, Out}},
     {{2, 1.005, 2.01}}, 2, 2.01, 1.01},
    {"fifo every kind of bill moves stock its own way", cmFifo,
     {{"2008-01-02", 10, 2, In}, {"2008-01-03", 2, 2, Ret}, {"2008-01-04", 1, 2.5, Gain},
      {"2008-01-05", 3, 2, Loss}, {"2008-01-06", 5, 2, MoveOut}, {"2008-01-07", 4, 3, MoveIn}},
     {{0, 2, 0}, {1, 2.5, 2.5}, {4, 3, 12}}, 5, 14.5, 2.9},

    // ---- weighted average per calendar month
    {"monthly average values a month's receipts at its end", cmMonthlyAverage,
     {{"2008-01-05", 10, 2, In}, {"2008-02-02", 10, 3, In}, {"2008-02-10", 5, 9, Out},
      {"2008-02-28", 10, 4, In}, {"2008-03-03", 5, 9, Out}},
     {{20, 3, 60}}, 20, 60, 3},
    {"monthly average: receipts on the 1st give the same", cmMonthlyAverage,
     {{"2008-01-05", 10, 2, In}, {"2008-02-01", 10, 3, In}, {"2008-02-01", 10, 4, In},
      {"2008-02-10", 5, 9, Out}, {"2008-03-03", 5, 9, Out}},
     {{20, 3, 60}}, 20, 60, 3},
    {"monthly average with no receipt is 0", cmMonthlyAverage,
     {{"2008-01-03", 5, 9, Out}},
     {{-5, 0, 0}}, -5, 0, 0},
    {"monthly average is 0 when opening stock plus receipts is not positive", cmMonthlyAverage,
     {{"2008-01-03", 10, 5, Out}, {"2008-02-03", 4, 5, In}},
     {{-6, 0, 0}}, -6, 0, 0},
    {"monthly average takes a carry-forward balance as a receipt", cmMonthlyAverage,
     {{"2008-01-31", 10, 2, Balance}, {"2008-02-05", 10, 4, In}},
     {{20, 3, 60}}, 20, 60, 3},

    // ---- moving weighted average
    {"moving average rounds amount, quantity and price", cmMovingAverage,
     {{"2008-01-02", 3, 1.333, In}},
     {{3, 1.33, 4}}, 3, 4, 1.33},
    {"moving average moves the amount by the issue's own price", cmMovingAverage,
     {{"2008-01-02", 10, 2, In}, {"2008-01-03", 10, 3, In}, {"2008-01-04", 4, 5, Out}},
     {{16, 1.88, 30}}, 16, 30, 1.88},
    {"moving average back to zero stock has cost 0", cmMovingAverage,
     {{"2008-01-02", 10, 2, In}, {"2008-01-03", 10, 2.5, Out}},
     {{0, 0, -5}}, 0, -5, 0},
    {"moving average of a negative stock is amount / quantity", cmMovingAverage,
     {{"2008-01-02", 5, 2, In}, {"2008-01-03", 8, 3, Out}},
     {{-3, 4.67, -14}}, -3, -14, 4.67},
    {"moving average takes a negative carry-forward balance as an issue", cmMovingAverage,
     {{"2008-01-31", -2, 3, Balance}, {"2008-02-01", 10, 4, In}},
     {{8, 4.25, 34}}, 8, 34, 4.25},

    // ---- carry-forward balances and other methods
    {"fifo starts from the carry-forward layers, oldest first", cmFifo,
     {{"2008-01-31", 5, 2, Balance}, {"2008-01-31", 5, 3, Balance}, {"2008-02-01", 10, 4, In},
      {"2008-02-02", 7, 9, Out}},
     {{3, 3, 9}, {10, 4, 40}}, 13, 49, 3.77},
    {"an unknown costing method leaves nothing", 7,
     {{"2008-01-02", 10, 2, In}},
     {}, 0, 0, 0},
};

class CostCalcTest : public StockDbTest {
protected:
    static int wareOf(size_t caseIndex) { return 100 + int(caseIndex); }

    // Every golden case's movements, each case on a ware of its own in house 1.
    void writeGoldenCases()
    {
        for (size_t c = 0; c < kGolden.size(); ++c) {
            const int ware = wareOf(c);
            AddWare(ware, std::min(kGolden[c].Method, 3));
            for (const Step& m : kGolden[c].Steps)
                write(QDate::fromString(m.Date, Qt::ISODate), ware, m);
        }
    }

    void write(const QDate& d, int ware, const Step& m)
    {
        switch (m.How) {
        case In: PutIn(d, 1, {{ware, m.Qty, m.Price}}); break;
        case Ret: PutIn(d, 1, {{ware, m.Qty, m.Price}}, -1); break;
        case Out: TakeOut(d, 1, {{ware, m.Qty, m.Price}}); break;
        case Gain: Regulate(d, 1, {{ware, m.Qty, 0, m.Price}}); break;
        case Loss: Regulate(d, 1, {{ware, 0, m.Qty, m.Price}}); break;
        case MoveIn: Move(d, 1, 2, {{ware, m.Qty, m.Price}}); break;
        case MoveOut: Move(d, 2, 1, {{ware, m.Qty, m.Price}}); break;
        case Balance: Carry(d, {{1, ware, m.Qty, m.Price}}); break;
        }
    }

    static void expectResult(TCostCalc& calc, const Golden& g)
    {
        ASSERT_EQ(calc.DataSet()->RecordCount(), int(g.Layers.size()));
        TDataSet& ds = *calc.DataSet();
        ds.First();
        for (size_t k = 0; k < g.Layers.size(); ++k, ds.Next()) {
            SCOPED_TRACE(testing::Message() << "layer " << k + 1);
            EXPECT_EQ(calc.BriefFld->AsString(), QString::number(k + 1));
            EXPECT_DOUBLE_EQ(calc.StockQtyFld->AsFloat(), g.Layers[k].Qty);
            EXPECT_DOUBLE_EQ(calc.InPriceFld->AsFloat(), g.Layers[k].Price);
            EXPECT_NEAR(calc.CostFundFld->AsFloat(), g.Layers[k].Amount, 1e-9);
            EXPECT_EQ(calc.HouseIdFld->AsInteger(), 1);
        }
        EXPECT_DOUBLE_EQ(calc.StockQty, g.StockQty);
        EXPECT_DOUBLE_EQ(calc.StockFund, g.StockFund);
        EXPECT_DOUBLE_EQ(calc.StockPrice(), g.StockPrice);
    }
};

TEST_P(CostCalcTest, GoldenCasesOneWareAtATime)
{
    writeGoldenCases();
    for (size_t c = 0; c < kGolden.size(); ++c) {
        SCOPED_TRACE(kGolden[c].Name);
        TCostCalc calc;
        calc.LoadHouseWare(1, wareOf(c));
        calc.Calc(1, wareOf(c), kGolden[c].Method);
        EXPECT_EQ(calc.WareId, wareOf(c));
        expectResult(calc, kGolden[c]);
    }
}

TEST_P(CostCalcTest, GoldenCasesFromOneLoadOfEverything)
{
    writeGoldenCases();
    // the same movements of other warehouses must not count
    Move(QDate(2008, 1, 15), 3, 2, {{wareOf(0), 50, 1}});
    TCostCalc calc;
    calc.LoadUntil();
    for (size_t c = 0; c < kGolden.size(); ++c) {
        SCOPED_TRACE(kGolden[c].Name);
        calc.Calc(1, wareOf(c), kGolden[c].Method);
        expectResult(calc, kGolden[c]);
    }
    // a pair without movements: no layers, no stock, and every price is 0
    calc.Calc(1, 99999, cmFifo);
    EXPECT_TRUE(calc.DataSet()->IsEmpty());
    EXPECT_EQ(calc.StockQty, 0);
    EXPECT_EQ(calc.StockFund, 0);
    EXPECT_EQ(calc.StockPrice(), 0);
    EXPECT_EQ(calc.OutCost(5), 0);
}

// OutCost of 15 after receipts of 10 at 2 and 10 at 3, by method.
TEST_P(CostCalcTest, OutCostByMethod)
{
    AddWare(1);
    PutIn(QDate(2008, 1, 5), 1, {{1, 10, 2}});
    PutIn(QDate(2008, 1, 6), 1, {{1, 10, 3}});
    const struct {
        int Method;
        double Cost;
        std::vector<Layer> Left;
    } cases[] = {
        {cmFifo, 35.0 / 15, {{5, 3, 15}}},                  // (10 × 2 + 5 × 3) / 15, not rounded
        {cmLifo, 2.67, {{5, 2, 10}}},                       // (10 × 3 + 5 × 2) / 15 at two decimals
        {cmMovingAverage, 2.5, {{20, 2.5, 50}}},            // the average layer's price; nothing used up
        {cmMonthlyAverage, 2.5, {{20, 2.5, 50}}},
        {9, 0, {}},
    };
    TCostCalc calc;
    calc.LoadHouseWare(1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Method);
        calc.Calc(1, 1, c.Method);
        EXPECT_DOUBLE_EQ(calc.OutCost(15), c.Cost);
        ASSERT_EQ(calc.DataSet()->RecordCount(), int(c.Left.size()));
        calc.DataSet()->First();
        for (const Layer& l : c.Left) {
            EXPECT_DOUBLE_EQ(calc.StockQtyFld->AsFloat(), l.Qty);
            EXPECT_DOUBLE_EQ(calc.InPriceFld->AsFloat(), l.Price);
            EXPECT_DOUBLE_EQ(calc.CostFundFld->AsFloat(), l.Amount);
            calc.DataSet()->Next();
        }
    }
    // issuing more than the layers hold: the cost of what was found over the whole quantity
    calc.Calc(1, 1, cmFifo);
    EXPECT_DOUBLE_EQ(calc.OutCost(25), 50.0 / 25);
    EXPECT_TRUE(calc.DataSet()->IsEmpty());
}

// The running balance after each movement row, as the ware ledger window shows it.
TEST_P(CostCalcTest, OnCostCalcReportsTheRunningBalance)
{
    AddWare(1);
    PutIn(QDate(2008, 1, 5), 1, {{1, 10, 2}});
    TakeOut(QDate(2008, 1, 20), 1, {{1, 10, 2.5}});
    PutIn(QDate(2008, 2, 2), 1, {{1, 10, 3}});
    using Event = std::tuple<double, double, double>;
    const struct {
        int Method;
        std::vector<Event> Events;
    } cases[] = {
        // back to zero: cost 0 until the next row
        {cmMovingAverage, {{10, 2, 20}, {0, 0, -5}, {10, 2.5, 25}}},
        // January closes at 2 and replays its rows; February's average comes at its end
        {cmMonthlyAverage, {{10, 2, 20}, {0, 2, 0}, {10, 3, 30}}},
        {cmFifo, {{10, 2, 20}, {0, 0, 0}, {10, 3, 30}}},
    };
    TCostCalc calc;
    calc.LoadHouseWare(1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Method);
        std::vector<Event> seen;
        calc.OnCostCalc = [&seen](double s, double p, double f) { seen.emplace_back(s, p, f); };
        calc.Calc(1, 1, c.Method);
        ASSERT_EQ(seen.size(), c.Events.size());
        for (size_t k = 0; k < seen.size(); ++k) {
            EXPECT_DOUBLE_EQ(std::get<0>(seen[k]), std::get<0>(c.Events[k])) << "row " << k;
            EXPECT_DOUBLE_EQ(std::get<1>(seen[k]), std::get<1>(c.Events[k])) << "row " << k;
            EXPECT_DOUBLE_EQ(std::get<2>(seen[k]), std::get<2>(c.Events[k])) << "row " << k;
        }
    }
}

// Carry-forward balances come in the order they were written and before every bill dated after
// the cut-off, even a bill made (BillTime) before the carry-forward ran.
TEST_P(CostCalcTest, CarryForwardLayersComeFirstInTheirOwnOrder)
{
    AddWare(1);
    PutIn(QDate(2008, 2, 1), 1, {{1, 10, 4}}, 1, 0, QDateTime(QDate(2007, 12, 1), QTime(9, 0)));
    // written out of order on purpose: dlId, not the physical order, is the layer order
    Carry(QDate(2008, 1, 31), {{1, 1, 5, 3, 2}, {1, 1, 5, 2, 1}});
    TakeOut(QDate(2008, 2, 2), 1, {{1, 7, 9}});

    TCostCalc calc;
    calc.LoadHouseWare(1, 1);
    const TWareInoutSet& set = *calc.InoutSet();
    set.Query()->First();
    QList<int> types;
    for (; !set.Query()->Eof(); set.Query()->Next())
        types << set.BillTypeFld->AsInteger();
    EXPECT_EQ(types, (QList<int>{btCarry, btCarry, btPutin, btTakeout}));

    calc.Calc(1, 1, cmFifo);
    ASSERT_EQ(calc.DataSet()->RecordCount(), 2);
    calc.DataSet()->First();
    EXPECT_DOUBLE_EQ(calc.StockQtyFld->AsFloat(), 3);   // 5 at 2 used up, 2 of 5 at 3 taken
    EXPECT_DOUBLE_EQ(calc.InPriceFld->AsFloat(), 3);
    calc.DataSet()->Next();
    EXPECT_DOUBLE_EQ(calc.StockQtyFld->AsFloat(), 10);
    EXPECT_DOUBLE_EQ(calc.InPriceFld->AsFloat(), 4);
}

// The quantity and price formats follow the decimal places given to the calculator.
TEST_P(CostCalcTest, RoundsToTheGivenDecimalPlaces)
{
    AddWare(1);
    PutIn(QDate(2008, 1, 2), 1, {{1, 1.25, 3.3333}});
    PutIn(QDate(2008, 1, 3), 1, {{1, 1.5, 1}});
    TCostCalc calc;
    calc.Rounding = {1, 3};
    calc.LoadHouseWare(1, 1);
    calc.Calc(1, 1, cmMovingAverage);
    // F = 4.17 + 1.50; Q = round(1.25) = 1.3 at one decimal, then 2.8
    EXPECT_DOUBLE_EQ(calc.StockFund, 5.67);
    EXPECT_DOUBLE_EQ(calc.StockQty, 2.8);
    EXPECT_DOUBLE_EQ(calc.StockPrice(), 2.025);   // 5.67 / 2.8 at three decimals
    calc.Rounding = {0, 0};
    calc.Calc(1, 1, cmMovingAverage);
    EXPECT_DOUBLE_EQ(calc.StockQty, 3);
    EXPECT_DOUBLE_EQ(calc.StockPrice(), 2);   // round(5.67 / 3) = round(1.89)

    // a calculator takes the decimal places the program's formats were built with
    SetFormatDecimals(1, 3);
    TCostCalc fromSettings;
    SetFormatDecimals(2, 2);
    fromSettings.LoadHouseWare(1, 1);
    fromSettings.Calc(1, 1, cmMovingAverage);
    EXPECT_DOUBLE_EQ(fromSettings.StockQty, 2.8);
    EXPECT_DOUBLE_EQ(fromSettings.StockPrice(), 2.025);
}

// One load of everything with a calculation per pair gives what a load per pair gives, for
// every method, on a mixed history of several wares and warehouses.
TEST_P(CostCalcTest, OneLoadForManyPairsMatchesOneLoadPerPair)
{
    for (int w = 1; w <= 4; ++w)
        AddWare(w);
    quint32 seed = 7;
    const auto rnd = [&seed](int n) { seed = seed * 1103515245u + 12345u; return int((seed >> 16) % quint32(n)); };
    InTransaction(Db(), [&] {
        Carry(QDate(2007, 12, 31), {{1, 1, 4, 1.5}, {2, 2, -3, 2}, {1, 3, 0, 1}});
        for (int k = 0; k < 120; ++k) {
            const QDate d = QDate(2008, 1, 1).addDays(rnd(90));
            const int house = 1 + rnd(3);
            const QList<TLine> lines{{1 + rnd(4), double(1 + rnd(9)), 1 + rnd(400) / 100.0}};
            switch (rnd(5)) {
            case 0: case 1: PutIn(d, house, lines, rnd(6) ? 1 : -1); break;
            case 2: TakeOut(d, house, lines, rnd(6) ? 1 : -1); break;
            case 3: Move(d, house, 1 + (house % 3), lines); break;
            default: {
                const bool gain = rnd(2);
                const TLine& l = lines[0];
                Regulate(d, house, {{l.WareId, gain ? l.Qty : 0, gain ? 0 : l.Qty, l.Price}});
            }
            }
        }
    });
    TCostCalc all;
    all.LoadUntil();
    for (int house = 1; house <= 3; ++house)
        for (int ware = 1; ware <= 4; ++ware)
            for (int method = 0; method <= 3; ++method) {
                SCOPED_TRACE(testing::Message() << "house " << house << " ware " << ware << " method " << method);
                TCostCalc one;
                one.LoadHouseWare(house, ware);
                one.Calc(house, ware, method);
                all.Calc(house, ware, method);
                EXPECT_EQ(all.StockQty, one.StockQty);
                EXPECT_EQ(all.StockFund, one.StockFund);
                EXPECT_EQ(all.StockPrice(), one.StockPrice());
                ASSERT_EQ(all.Layers().size(), one.Layers().size());
                for (size_t k = 0; k < one.Layers().size(); ++k) {
                    EXPECT_EQ(all.Layers()[k].Qty, one.Layers()[k].Qty);
                    EXPECT_EQ(all.Layers()[k].Fund, one.Layers()[k].Fund);
                }
                // and the ledger shows that pair's rows when someone looks
                EXPECT_EQ(all.InoutSet()->Query()->RecordCount(), one.InoutSet()->Query()->RecordCount());
            }
}

// The whole-database load reads the movements in no order and orders each warehouse and ware in
// memory: its rows, and every running balance and layer made from them, are those of the ledger
// ordered by the database (date, bill time, line id). Bills are written out of date order, with
// bill times out of the order of their ids, several bills on a day, put-in bills sharing a bill
// time (their line ids decide) and balances whose line ids are not in the order they were written.
TEST_P(CostCalcTest, LoadUntilOrdersEachPairAsTheDatabaseOrdersTheLedger)
{
    // one ware id far beyond the others, as an import may leave
    const int wareIds[] = {1, 2, 3, 4, 7000000};
    for (int w : wareIds)
        AddWare(w);
    std::mt19937 rng(20240611);
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    InTransaction(Db(), [&] {
        Carry(QDate(2007, 12, 31), {{1, 1, 4, 1.5, 9}, {1, 1, 2, 2.5, 3}, {2, 2, -3, 2, 5}, {1, 3, 6, 1.25, 1}});
        // every bill time once, in random order; one put-in time is shared by several bills
        std::vector<int> seconds(400);
        for (int k = 0; k < 400; ++k)
            seconds[size_t(k)] = 60 * k;
        std::shuffle(seconds.begin(), seconds.end(), rng);
        const QDateTime shared(QDate(2008, 1, 20), QTime(9, 30));
        for (int k = 0; k < 400; ++k) {
            const QDate d = QDate(2008, 1, 1).addDays(pick(0, 40));
            const QDateTime at = d.startOfDay().addSecs(8 * 3600 + seconds[size_t(k)]);
            const int house = pick(1, 3);
            QList<TLine> lines;
            for (int n = pick(1, 3); n > 0; --n)
                lines << TLine{wareIds[pick(0, 4)], double(pick(1, 12)), pick(100, 900) / 100.0};
            switch (pick(0, 5)) {
            case 0: case 1: PutIn(d, house, lines, pick(0, 5) ? 1 : -1, 0, at); break;
            case 2: case 3: TakeOut(d, house, lines, pick(0, 5) ? 1 : -1, 0, at); break;
            case 4: Move(d, house, 1 + house % 3, lines, at); break;
            default: {
                QList<TRegulateLine> r;
                for (const TLine& l : lines)
                    r << (pick(0, 1) ? TRegulateLine{l.WareId, l.Qty, 0, l.Price} : TRegulateLine{l.WareId, 0, l.Qty, l.Price});
                Regulate(d, house, r, at);
            }
            }
            if (k % 100 == 50)   // put-in bills of one bill time, their lines written in no order of ware
                PutIn(shared.date(), 1, {{wareIds[k % 5], 2, 1.5}, {wareIds[(k + 2) % 5], 1, 2.5}}, 1, 0, shared);
        }
    });

    for (const QDate& until : {QDate(), QDate(2008, 1, 20)}) {
        TCostCalc loaded, ordered;
        loaded.LoadUntil(until);
        ordered.InoutSet()->OpenUntil(until);   // the ledger as the database orders it
        for (int house = 1; house <= 3; ++house)
            for (int ware : wareIds) {
                SCOPED_TRACE(testing::Message() << "until " << until.toString(Qt::ISODate).toStdString() << " house "
                                                << house << " ware " << ware);
                const auto a = loaded.InoutSet()->Movements(house, ware);
                const auto b = ordered.InoutSet()->Movements(house, ware);
                ASSERT_EQ(a.size(), b.size());
                for (size_t k = 0; k < a.size(); ++k) {
                    EXPECT_EQ(a[k].Qty, b[k].Qty) << k;
                    EXPECT_EQ(a[k].Price, b[k].Price) << k;
                    EXPECT_EQ(a[k].Month, b[k].Month) << k;
                    EXPECT_EQ(a[k].HouseId, b[k].HouseId) << k;
                }
                for (int method = 0; method <= 3; ++method) {
                    std::vector<std::tuple<double, double, double>> runA, runB;
                    loaded.OnCostCalc = [&](double s, double p, double f) { runA.emplace_back(s, p, f); };
                    ordered.OnCostCalc = [&](double s, double p, double f) { runB.emplace_back(s, p, f); };
                    loaded.Calc(house, ware, method);
                    ordered.Calc(house, ware, method);
                    EXPECT_EQ(runA, runB) << "method " << method;
                    EXPECT_EQ(loaded.StockQty, ordered.StockQty) << "method " << method;
                    EXPECT_EQ(loaded.StockFund, ordered.StockFund) << "method " << method;
                    ASSERT_EQ(loaded.Layers().size(), ordered.Layers().size());
                    for (size_t k = 0; k < loaded.Layers().size(); ++k) {
                        EXPECT_EQ(loaded.Layers()[k].Qty, ordered.Layers()[k].Qty);
                        EXPECT_EQ(loaded.Layers()[k].Price, ordered.Layers()[k].Price);
                    }
                }
            }
    }
}

// A ware with thousands of lines is costed from its whole history, not from a first slice.
TEST_P(CostCalcTest, LongHistoryCountsEveryLine)
{
    AddWare(1);
    InTransaction(Db(), [&] {
        // 25 put-in bills of 100 lines and 21 take-out bills of 100 lines, a week apart
        for (int b = 0; b < 25; ++b)
            PutIn(QDate(2008, 1, 1).addDays(7 * b), 1, QList<TLine>(100, {1, 1, 2}));
        for (int b = 0; b < 21; ++b)
            TakeOut(QDate(2008, 1, 2).addDays(7 * b), 1, QList<TLine>(100, {1, 1, 5}));
    });
    TCostCalc calc;
    calc.LoadHouseWare(1, 1);
    EXPECT_EQ(calc.InoutSet()->Query()->RecordCount(), 4600);
    calc.Calc(1, 1, cmFifo);
    EXPECT_DOUBLE_EQ(calc.StockQty, 400);
    EXPECT_DOUBLE_EQ(calc.StockFund, 800);

    TWareInoutSet period;
    EXPECT_EQ(period.OpenHouseWarePeriod(1, 1, QDate(2008, 1, 1), QDate(2008, 12, 31)), 4600);
    EXPECT_EQ(period.OpenWarePeriod(1, QDate(2008, 1, 1), QDate(2008, 12, 31)), 4600);
}

ZNCK_ON_BOTH_ENGINES(CostCalcTest);

} // namespace
