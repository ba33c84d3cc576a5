// The carry-forward on both engines: one history per costing method in one database, folded at
// a cut-off date; the stock of every ware in every warehouse after the cut-off must not change.

#include "StockFixture.h"

#include "shell/Install.h"
#include "stock/StockCarrier.h"
#include "stock/Totals.h"
#include "stock/ValueChangeSet.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <vector>

namespace {

const QDate kCut(2020, 1, 31);
// Dates the stock is compared at: the cut-off itself and later ones.
const QList<QDate> kLater = {kCut, QDate(2020, 2, 1), QDate(2020, 2, 5), QDate(2020, 3, 1)};

struct Row {
    int HouseId;
    int WareId;
    double Qty;
    double Price;
    double Fund;
    bool operator==(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Row& r)
{
    return os << "(" << r.HouseId << "," << r.WareId << ": " << r.Qty << " @ " << r.Price << " = " << r.Fund << ")";
}

// What each method leaves of the same history (ware 10*m+1 in warehouse 1, see History).
struct MethodCase {
    int Method;
    std::vector<Row> House1;   // balance rows of ware 1 in warehouse 1, in dlId order
    std::vector<Row> Short;    // balance rows of the ware that is short at the cut-off
};
const std::vector<MethodCase> kMethods = {
    {cmMonthlyAverage, {{1, 1, 12, 2.5, 30}}, {{1, 2, -4, 7, -28}}},
    {cmMovingAverage, {{1, 11, 12, 2, 24}}, {{1, 12, -4, 10, -40}}},   // the issue's own price moves the amount
    // first in first out: 3 moved and 5 issued from the 10 at 2
    {cmFifo, {{1, 21, 2, 2, 4}, {1, 21, 10, 3, 30}}, {{1, 22, -4, 7, -28}}},
    // last in first out: 3 from the 10 at 2 (alone then), 5 from the 10 at 3
    {cmLifo, {{1, 31, 7, 2, 14}, {1, 31, 5, 3, 15}}, {{1, 32, -4, 7, -28}}},
};

class StockCarrierTest : public StockDbTest {
protected:
    // For each method m: ware 10m+1 with receipts, a move, an issue on the cut-off date and bills
    // after it; ware 10m+2 short at the cut-off; ware 10m+3 with stocktake lines; ware 10m+4
    // without movements.
    void History()
    {
        for (const MethodCase& c : kMethods) {
            const int base = c.Method * 10;
            for (int k = 1; k <= 4; ++k)
                AddWare(base + k, c.Method);
            PutIn(QDate(2020, 1, 5), 1, {{base + 1, 10, 2}});
            Move(QDate(2020, 1, 15), 2, 1, {{base + 1, 3, 2}});
            PutIn(QDate(2020, 1, 20), 1, {{base + 1, 10, 3}});
            TakeOut(kCut, 1, {{base + 1, 5, 4}});
            PutIn(QDate(2020, 2, 1), 1, {{base + 1, 4, 5}});
            TakeOut(QDate(2020, 2, 10), 1, {{base + 1, 2, 4}});

            PutIn(QDate(2020, 1, 2), 1, {{base + 2, 2, 7}});
            TakeOut(QDate(2020, 1, 10), 1, {{base + 2, 6, 9}});
            PutIn(QDate(2020, 2, 3), 1, {{base + 2, 10, 6}});

            Regulate(QDate(2020, 1, 12), 3, {{base + 3, 8, 0, 1.5}});
            Regulate(QDate(2020, 1, 25), 3, {{base + 3, 0, 3, 1.5}});
            Regulate(QDate(2020, 2, 2), 3, {{base + 3, 1, 0, 1.5}});
        }
    }

    // Stock quantity of every ware in every warehouse at `date`, read two ways: the grouped sums
    // and the costing walk of each ware's method.
    std::map<std::tuple<int, int, int>, double> Stock(const QDate& date)
    {
        std::map<std::tuple<int, int, int>, double> out;
        TCostCalc calc;
        calc.LoadUntil(date);
        for (int house = 1; house <= 3; ++house) {
            TWareCalc sums;
            sums.Open(house, date);
            for (const MethodCase& c : kMethods)
                for (int k = 1; k <= 4; ++k) {
                    const int ware = c.Method * 10 + k;
                    out[{house, ware, 0}] = sums.Balance(ware).Qty;
                    calc.Calc(house, ware, c.Method);
                    out[{house, ware, 1}] = calc.StockQty;
                }
        }
        return out;
    }

    std::vector<Row> Balances(int wareId)
    {
        std::vector<Row> rows;
        for (QSqlQuery q = Db().Select("select HouseId, WareId, Qty, Price, Fund from carrydl where WareId=:W order by HouseId, dlId",
                                       {MakeParam("W", wareId)});
             q.next();)
            rows.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble(), q.value(3).toDouble(),
                            q.value(4).toDouble()});
        return rows;
    }

    // Every row of every table a carry-forward touches, as text.
    QStringList Dump()
    {
        QStringList out;
        for (const char* t : {"putin", "putindl", "takeout", "takeoutdl", "move", "movedl", "regulate", "regulatedl",
                              "carry", "carrydl"}) {
            QStringList rows;
            for (QSqlQuery q = Db().Select(QStringLiteral("select * from %1").arg(QLatin1String(t))); q.next();) {
                QStringList cols;
                for (int i = 0; i < q.record().count(); ++i)
                    cols << q.value(i).toString();
                rows << cols.join(QLatin1Char('|'));
            }
            rows.sort();
            out << QLatin1String(t) << rows;
        }
        return out;
    }

    int Bills(const char* cmp)
    {
        int n = 0;
        for (const char* t : {"putin", "takeout", "move", "regulate"})
            n += Db().SelectValue(QStringLiteral("select count(*) from %1 where BizDate%2:D").arg(QLatin1String(t), QLatin1String(cmp)),
                                  {MakeParam("D", kCut)})
                     .toInt();
        return n;
    }
};

TEST_P(StockCarrierTest, FoldsTheBillsUpToTheCutOffAndKeepsEveryStock)
{
    History();
    std::map<QDate, std::map<std::tuple<int, int, int>, double>> before;
    for (const QDate& d : kLater)
        before[d] = Stock(d);
    const int after = Bills(">");
    ASSERT_GT(Bills("<="), 0);

    TStockCarrier carrier;
    std::vector<std::pair<int, int>> progress;
    carrier.CalcProgressEvent = [&](int count, int position) { progress.emplace_back(count, position); };
    carrier.Carry(kCut);

    EXPECT_EQ(Bills("<="), 0) << "bills on the cut-off date are folded";
    EXPECT_EQ(Bills(">"), after) << "bills of the next day stay";
    EXPECT_EQ(Db().SelectValue("select count(*) from carry").toInt(), 1);
    EXPECT_EQ(Db().SelectValue("select Id from carry").toInt(), 1);
    EXPECT_EQ(Db().SelectValue("select EndDate from carry").toDate(), kCut);
    ASSERT_EQ(progress.size(), 16u);
    EXPECT_EQ(progress.front(), std::make_pair(16, 15));
    EXPECT_EQ(progress.back(), std::make_pair(16, 0));

    for (const MethodCase& c : kMethods) {
        SCOPED_TRACE(c.Method);
        const int base = c.Method * 10;
        std::vector<Row> ware1 = c.House1;
        ware1.push_back({2, base + 1, 3, 2, 6});   // the moved goods in warehouse 2
        EXPECT_EQ(Balances(base + 1), ware1);
        EXPECT_EQ(Balances(base + 2), c.Short) << "a short stock is carried, never lost";
        const std::vector<Row> taken = Balances(base + 3);
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].Qty, 5);
        EXPECT_EQ(taken[0].Fund, 7.5);
        EXPECT_TRUE(Balances(base + 4).empty()) << "no row for a ware without movements";
    }
    for (const QDate& d : kLater)
        EXPECT_EQ(Stock(d), before[d]) << d.toString(Qt::ISODate).toStdString();
}

TEST_P(StockCarrierTest, ASecondCarryForwardWalksTheFirstOnesBalances)
{
    History();
    TakeOut(QDate(2020, 2, 4), 1, {{21, 2, 4}});
    const QDate second(2020, 2, 5);
    const auto stockAfter = Stock(QDate(2020, 3, 1));
    const auto stockAtSecond = Stock(second);

    TStockCarrier().Carry(kCut);
    TStockCarrier().Carry(second);
    EXPECT_EQ(Db().SelectValue("select EndDate from carry").toDate(), second);
    EXPECT_EQ(Db().SelectValue("select count(*) from putin").toInt(), 0);
    EXPECT_EQ(Db().SelectValue("select count(*) from takeout").toInt(), 4) << "the bills of 2020-02-10 stay";
    EXPECT_EQ(Stock(QDate(2020, 3, 1)), stockAfter);
    EXPECT_EQ(Stock(second), stockAtSecond);
    // FIFO: the 4 short at the first cut-off are covered by the 10 at 6 received after it
    EXPECT_EQ(Balances(22), (std::vector<Row>{{1, 22, 6, 6, 36}}));
    // FIFO: the 2 issued on 2020-02-04 use up the oldest layer exactly; it stays with quantity 0
    EXPECT_EQ(Balances(21), (std::vector<Row>{{1, 21, 0, 2, 0}, {1, 21, 10, 3, 30}, {1, 21, 4, 5, 20}, {2, 21, 3, 2, 6}}));

    // to an earlier date: nothing more to fold, the same balances under the new date (the empty
    // layer is no receipt when walked again, so it goes)
    TStockCarrier().Carry(QDate(2019, 12, 31));
    EXPECT_EQ(Db().SelectValue("select EndDate from carry").toDate(), QDate(2019, 12, 31));
    EXPECT_EQ(Balances(21), (std::vector<Row>{{1, 21, 10, 3, 30}, {1, 21, 4, 5, 20}, {2, 21, 3, 2, 6}}));
    EXPECT_EQ(Db().SelectValue("select count(*) from takeout").toInt(), 4);
    EXPECT_EQ(Stock(QDate(2020, 3, 1)), stockAfter);
}

TEST_P(StockCarrierTest, ANegativeBalanceWithoutAnyReceiptKeepsTheEarlierUnitCost)
{
    AddWare(1, cmFifo);
    Carry(QDate(2019, 12, 31), {{1, 1, -3, 4.5}});
    TakeOut(QDate(2020, 1, 3), 1, {{1, 2, 9}});
    TStockCarrier().Carry(kCut);
    EXPECT_EQ(Balances(1), (std::vector<Row>{{1, 1, -5, 4.5, -22.5}}));

    // a ware that never had a cost is carried at 0
    AddWare(2, cmLifo);
    TakeOut(QDate(2020, 2, 3), 2, {{2, 2, 9}});
    TStockCarrier().Carry(QDate(2020, 2, 28));
    EXPECT_EQ(Balances(2), (std::vector<Row>{{2, 2, -2, 0, 0}}));
}

TEST_P(StockCarrierTest, AWareWithoutCostingMethodKeepsItsQuantity)
{
    AddWare(1);
    Db().Execute("update ware set CostId=null where Id=1");
    PutIn(QDate(2020, 1, 3), 1, {{1, 6, 2}});
    TStockCarrier().Carry(kCut);
    EXPECT_EQ(Balances(1), (std::vector<Row>{{1, 1, 6, 2, 12}}));
}

// A statement that fails half-way, a cancel: every table stays exactly as it was.
TEST_P(StockCarrierTest, AFailureOrACancelLeavesEveryTableAsBefore)
{
    History();
    Carry(QDate(2019, 12, 31), {{1, 1, 1, 2}});
    const QStringList before = Dump();

    // the last of the deletes fails: the balances are written and most bills deleted by then
    if (IsPg()) {
        Db().ExecScript("create function refuse() returns trigger as $$ begin raise exception 'refused'; end $$ language plpgsql;\n"
                        "create trigger no_delete before delete on regulate for each row execute function refuse();\n");
    } else {
        Db().ExecScript("create trigger no_delete before delete on regulate begin select raise(abort, 'refused'); end;\n");
    }
    EXPECT_THROW(TStockCarrier().Carry(kCut), EZnError);
    EXPECT_EQ(Dump(), before);
    Db().Execute(IsPg() ? "drop trigger no_delete on regulate" : "drop trigger no_delete");

    // cancelled after the fifth ware
    TStockCarrier carrier;
    int wares = 0;
    carrier.CalcProgressEvent = [&](int, int) { ++wares; };
    carrier.CancelRequested = [&] { return wares >= 5; };
    EXPECT_THROW(carrier.Carry(kCut), ECarryCancelled);
    EXPECT_EQ(wares, 5);
    EXPECT_EQ(Dump(), before);
    EXPECT_FALSE(Db().InTransaction());

    // and the same carrier runs to the end afterwards
    carrier.CancelRequested = {};
    carrier.Carry(kCut);
    EXPECT_EQ(Bills("<="), 0);
}

ZNCK_ON_BOTH_ENGINES(StockCarrierTest);

class DemoCarryTest : public DbTest {};

// The demonstration bills are priced as the bill objects price them with a new database's
// settings, so folding them changes no ware's quantity or amount in any warehouse.
TEST_P(DemoCarryTest, CarryingTheDemonstrationDataForwardChangesNoFigure)
{
    LoadDemoData(Db());
    const QDate cut(2026, 11, 30);
    ASSERT_GT(Db().SelectValue("select count(*) from takeout").toInt(), 0);
    TValueChangeSet preview;
    preview.Open(cut);
    for (TDataSet& ds = *preview.DataSet(); !ds.Eof(); ds.Next())
        ADD_FAILURE() << "warehouse " << preview.HouseIdFld->AsInteger() << " ware " << preview.WareIdFld->AsInteger()
                      << ": bills " << preview.BillFundFld->AsFloat() << ", costing " << preview.CarryFundFld->AsFloat();

    const auto stock = [&] {
        std::map<std::pair<int, int>, std::pair<double, double>> all;
        for (QSqlQuery h = Db().Select("select Id from warehouse"); h.next();) {
            TWareCalc calc;
            calc.Open(h.value(0).toInt(), cut);
            for (QSqlQuery w = Db().Select("select Id from ware"); w.next();) {
                const TWareCalc::TBalance b = calc.Balance(w.value(0).toInt());
                all[{h.value(0).toInt(), w.value(0).toInt()}] = {b.Qty, b.Fund};
            }
        }
        return all;
    };
    const auto before = stock();
    TStockCarrier().Carry(cut);
    EXPECT_EQ(Db().SelectValue("select count(*) from takeout").toInt(), 0);
    const auto after = stock();
    int wares = 0;
    for (const auto& [key, value] : before) {
        EXPECT_DOUBLE_EQ(after.at(key).first, value.first) << "warehouse " << key.first << " ware " << key.second;
        EXPECT_EQ(std::llround(after.at(key).second * 100), std::llround(value.second * 100))
            << "warehouse " << key.first << " ware " << key.second << ": " << value.second << " -> " << after.at(key).second;
        wares += value.first != 0;
    }
    EXPECT_GT(wares, 20);
}

ZNCK_ON_BOTH_ENGINES(DemoCarryTest);

} // namespace
