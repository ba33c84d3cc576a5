#include "BillFixture.h"

#include "data/Schema.h"
#include "maintenance/Backup.h"
#include "maintenance/ClearData.h"
#include "maintenance/SchemaUpgrade.h"
#include "stock/StockBal.h"
#include "stock/StockCarrier.h"
#include "stock/StockCheck.h"
#include "stock/Totals.h"

#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <tuple>

namespace {

// The kept stock table against the bills, through the program's own write paths.
class StockBalTest : public BillTest {
protected:
    static double KeptQty(int house, int ware) { return ReadStockBal(Db(), house, {ware}).value(ware).Qty; }
    static QStringList FindingKeys()
    {
        QStringList keys;
        for (const TStockFinding& f : CheckStock(Db()))
            keys << f.Key;
        return keys;
    }
    // A stored bill of kind B in warehouse `house` (a move into `otherHouse`), of rows (ware, quantity, price).
    template <class B>
    static int Store(int house, int otherHouse, const QList<std::tuple<int, double, double>>& rows)
    {
        B b;
        b.NewBill();
        FillMaster(b, house, otherHouse);
        for (const auto& [ware, qty, price] : rows)
            AddRow(b, ware, qty, price);
        EXPECT_TRUE(b.Save());
        return b.Master().IdFld->AsInteger();
    }
    // the data set row of a stored bill's first line, in edit
    static void EditFirstLine(TBill& bill)
    {
        bill.DetailSet().DataSet()->First();
        bill.DetailSet().DataSet()->Edit();
    }
};

TEST_P(StockBalTest, EveryWritePathKeepsTheStockEqualToTheBills)
{
    int putinId = 0, takeoutId = 0;
    using TStock = QList<std::tuple<int, int, double>>;   // warehouse, ware, quantity
    const struct {
        const char* what;
        std::function<void()> write;
        TStock stock;
    } steps[] = {
        {"put-in saved", [&] { putinId = StorePutin(1, {{1, 10, 2}, {2, 5, 3}}); }, {{1, 1, 10}, {1, 2, 5}}},
        {"put-in edited: a quantity and the warehouse",
         [&] {
             TPutinBill b;
             ASSERT_TRUE(b.Load(putinId));
             EditFirstLine(b);
             b.Details().QtyFld->SetValue(12);
             b.Details().DataSet()->Post();
             b.Master().DataSet()->Edit();
             b.Master().DataSet()->FieldByName("HouseId")->SetValue(2);
             b.Master().DataSet()->Post();
             ASSERT_TRUE(b.Save());
         },
         {{1, 1, 0}, {1, 2, 0}, {2, 1, 12}, {2, 2, 5}}},
        {"take-out saved", [&] { takeoutId = Store<TTakeoutBill>(2, 0, {{1, 4, 2.5}}); }, {{2, 1, 8}}},
        {"move saved: out of one warehouse into another", [&] { Store<TMoveBill>(2, 3, {{2, 2, 3}}); }, {{2, 2, 3}, {3, 2, 2}}},
        {"stocktake saved: a gain and a loss",
         [&] {
             TRegulateBill b;
             b.NewBill();
             FillMaster(b, 3);
             for (const auto& [ware, in, out] : {std::tuple{1, 6.0, 0.0}, std::tuple{2, 0.0, 1.0}}) {
                 b.Details().DataSet()->Append();
                 SetWare(b.Details(), ware);
                 if (in)
                     b.Details().InQtyFld->SetValue(in);
                 if (out)
                     b.Details().OutQtyFld->SetValue(out);
                 b.Details().PriceFld->SetValue(2);
                 b.Details().DataSet()->Post();
             }
             ASSERT_TRUE(b.Save());
         },
         {{3, 1, 6}, {3, 2, 1}}},
        {"take-out deleted",
         [&] {
             TTakeoutBill b;
             ASSERT_TRUE(b.Load(takeoutId));
             ASSERT_TRUE(b.Delete());
         },
         {{2, 1, 12}}},
        {"carry-forward: the quantities stay", [&] { TStockCarrier().Carry(QDate::currentDate()); },
         {{2, 1, 12}, {2, 2, 3}, {3, 1, 6}, {3, 2, 1}}},
        {"initialization", [&] { ClearData(Db(), false); }, {{2, 1, 0}, {3, 1, 0}, {3, 2, 0}}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.write();
        EXPECT_TRUE(CompareStockBal(Db(), 2).empty());
        for (const auto& [house, ware, qty] : s.stock)
            EXPECT_DOUBLE_EQ(KeptQty(house, ware), qty) << "warehouse " << house << ", ware " << ware;
    }
    EXPECT_EQ(Count("select count(*) from stockbal"), 0);
}

TEST_P(StockBalTest, CheckFindsARowChangedBehindTheProgramsBackAndRepairMendsIt)
{
    StorePutin(1, {{1, 10, 2}, {2, 5, 3}});
    StorePutin(2, {{1, 1, 1}});
    EXPECT_FALSE(FindingKeys().contains("stockbal-mismatch"));

    Db().Execute("update stockbal set Fund=Fund+1 where HouseId=1 and WareId=1");
    Db().Execute("delete from stockbal where HouseId=2");
    Db().Execute("insert into stockbal (HouseId, WareId, Qty, Fund) values (3, 1, 4, 4)");
    const std::vector<TStockBalDiff> diffs = CompareStockBal(Db(), 2);
    ASSERT_EQ(diffs.size(), 3u);
    EXPECT_EQ(std::tuple(diffs[0].HouseId, diffs[0].WareId, diffs[0].KeptFund, diffs[0].BillFund), std::tuple(1, 1, 21.0, 20.0));
    EXPECT_EQ(std::tuple(diffs[1].HouseId, diffs[1].KeptQty, diffs[1].BillQty), std::tuple(2, 0.0, 1.0));
    EXPECT_EQ(std::tuple(diffs[2].HouseId, diffs[2].KeptQty, diffs[2].BillQty), std::tuple(3, 4.0, 0.0));
    EXPECT_EQ(FindingKeys().count("stockbal-mismatch"), 3);

    RepairStockBal(Db());
    EXPECT_TRUE(CompareStockBal(Db(), 2).empty());
    EXPECT_FALSE(FindingKeys().contains("stockbal-mismatch"));
}

TEST_P(StockBalTest, RestoreAndUpgradeMakeTheStockFromTheBills)
{
    QTemporaryDir folder;
    SaveBackupSettings(Db(), {btNone, folder.path()});
    StorePutin(1, {{1, 10, 2}});
    // a backup whose kept stock went wrong before it was made
    Db().Execute("update stockbal set Qty=99");
    const QString file = folder.filePath("b.bak");
    BackupDatabase(Db(), file);
    StorePutin(1, {{1, 5, 2}});
    RestoreDatabase(Db(), file);
    EXPECT_TRUE(CompareStockBal(Db(), 2).empty());
    EXPECT_DOUBLE_EQ(KeptQty(1, 1), 10);

    // a database of the release before the table: the upgrade builds it once
    Db().Execute("drop table stockbal");
    Db().Execute("delete from dbversion");
    Db().Execute("insert into dbversion (Version) values (1)");
    EnsureSchemaVersion(Db());
    EXPECT_EQ(DatabaseVersion(Db()), SchemaVersion);
    EXPECT_TRUE(CompareStockBal(Db(), 2).empty());
    EXPECT_DOUBLE_EQ(KeptQty(1, 1), 10);
}

TEST_P(StockBalTest, LowStockCountFollowsTheStockListsRule)
{
    Db().Execute("update ware set MinQty=null, MaxQty=null");
    StorePutin(1, {{1, 10, 2}, {2, 5, 3}, {3, 8, 1}});
    StorePutin(2, {{1, 3, 2}});
    EXPECT_EQ(CountLowStock(Db()), 0);

    const struct {
        int ware;
        QVariant minQty, maxQty;
        int count;   // after this and the rows before
    } cases[] = {
        {1, 14, QVariant(), 1},   // 13 in all warehouses, below 14
        {2, 5, QVariant(), 1},    // exactly at the lower limit is not short
        {3, 9, 7, 1},             // above an upper limit below the lower one: not listed
        {3, 9, 0, 2},             // an upper limit of 0 is none
        {4, 1, QVariant(), 3},    // no stock at all
    };
    for (const auto& c : cases) {
        Db().Execute("update ware set MinQty=:Min, MaxQty=:Max where Id=:Id",
                     {MakeParam("Min", c.minQty), MakeParam("Max", c.maxQty), MakeParam("Id", c.ware)});
        EXPECT_EQ(CountLowStock(Db()), c.count) << c.ware;
    }
}

TEST_P(StockBalTest, BalancesOfSomeWaresAreTheirBalancesAmongAll)
{
    StorePutin(1, {{1, 10, 2}, {2, 5, 3}});
    StorePutin(2, {{1, 3, 2}});
    // the first bill five days ago: before today the stock is read from the bills
    Db().Execute("update putin set BizDate=:D where Id=1", {MakeParam("D", QDate::currentDate().addDays(-5))});
    for (const QDate& date : {QDate::currentDate().addDays(-1), QDate::currentDate().addDays(-5), QDate::currentDate()}) {
        for (int house : {-1, 1, 2}) {
            TWareCalc all, some;
            all.Open(house, date);
            some.Open(house, date, {1});
            EXPECT_EQ(some.Balance(1).Qty, all.Balance(1).Qty) << house << " " << date.toString().toStdString();
            EXPECT_EQ(some.Balance(1).Fund, all.Balance(1).Fund) << house << " " << date.toString().toStdString();
        }
    }
    TWareCalc calc;
    calc.Open(-1, QDate::currentDate().addDays(-5), {1});
    EXPECT_DOUBLE_EQ(calc.Balance(1).Qty, 10);
    calc.Open(-1, QDate::currentDate(), {1});
    EXPECT_DOUBLE_EQ(calc.Balance(1).Qty, 13);
}

// A file of bills in one transaction keeps the stock in a batch: the table it leaves and every
// read on the way are those of one write per bill, to the last digit (0.1 + 0.2 + 0.3 is not
// 0.1 + (0.2 + 0.3)).
TEST_P(StockBalTest, ABatchReadsAndEndsAsOneWritePerBill)
{
    using TRows = QList<std::tuple<int, int, double, double>>;   // warehouse, ware, quantity, amount
    const auto sorted = [](int house, const QHash<int, TStockBalance>& read) {
        TRows out;
        for (auto it = read.cbegin(); it != read.cend(); ++it)
            out << std::tuple(house, it.key(), it->Qty, it->Fund);
        std::sort(out.begin(), out.end());
        return out;
    };
    int second = 0, third = 0;
    const std::function<void()> steps[] = {
        [&] { StorePutin(1, {{1, 0.1, 1.1}, {2, 0.2, 3}}); },
        [&] { second = StorePutin(1, {{1, 0.2, 1.1}}); },
        [&] { third = StorePutin(1, {{1, 0.3, 1.1}, {3, 1, 1}}); },
        [&] { Store<TTakeoutBill>(1, 0, {{1, 0.7, 0.9}}); },
        [&] { Store<TMoveBill>(1, 2, {{2, 0.1, 3}}); },
        [&] {
            TPutinBill b;
            ASSERT_TRUE(b.Load(second));
            EditFirstLine(b);
            b.Details().QtyFld->SetValue(0.4);
            b.Details().DataSet()->Post();
            ASSERT_TRUE(b.Save());
        },
        [&] {
            TPutinBill b;
            ASSERT_TRUE(b.Load(third));
            ASSERT_TRUE(b.Delete());
        },
        [&] { StorePutin(2, {{2, 0.3, 0.7}, {1, 0.1, 1.1}}); },
        [&] {   // sixty warehouses and wares met at once: more than one statement writes them
            QList<std::tuple<int, double, double>> rows;
            for (int ware = 1; ware <= 30; ++ware)
                rows << std::tuple(ware, 0.1, 1.0);
            Store<TMoveBill>(2, 3, rows);
        },
    };
    const struct {
        const char* what;
        bool batch;
        bool readAll;   // the stock of all warehouses read after each bill: the batch is written first
    } modes[] = {{"one write per bill", false, true}, {"a batch", true, false}, {"a batch written by reads on the way", true, true}};
    QList<TRows> expectedReads;
    TRows expectedTable;
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.what);
        for (const char* t : {"putindl", "putin", "takeoutdl", "takeout", "movedl", "move", "stockbal"})
            Db().Execute(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        QList<TRows> reads;
        std::optional<TStockBalBatch> batch;
        if (mode.batch)
            batch.emplace(Db());
        Db().BeginTrans();
        for (const auto& step : steps) {
            step();
            reads << sorted(1, ReadStockBal(Db(), 1, {1, 2, 3})) + sorted(2, ReadStockBal(Db(), 2)) + sorted(3, ReadStockBal(Db(), 3));
            if (mode.readAll)
                reads.last() << sorted(0, ReadStockBal(Db(), -1, {1, 2}));
        }
        if (batch)
            batch->Flush();
        Db().CommitTrans();
        batch.reset();
        TRows table;
        for (QSqlQuery q = Db().Select("select HouseId, WareId, Qty, Fund from stockbal order by HouseId, WareId"); q.next();)
            table << std::tuple(q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble(), q.value(3).toDouble());
        EXPECT_TRUE(CompareStockBal(Db(), 2).empty());
        if (expectedReads.isEmpty()) {
            expectedReads = reads;
            expectedTable = table;
            continue;
        }
        EXPECT_EQ(table, expectedTable);
        ASSERT_EQ(reads.size(), expectedReads.size());
        // each warehouse's stock to the last bit; the sums over warehouses (warehouse 0) as the
        // server adds them, in the order it finds the rows, which the two ways of writing differ in
        for (int k = 0; k < reads.size(); ++k) {
            const TRows want = expectedReads[k].mid(0, reads[k].size());
            ASSERT_EQ(reads[k].size(), want.size()) << "after bill " << k + 1;
            for (int r = 0; r < want.size(); ++r) {
                const auto& [house, ware, qty, amount] = reads[k][r];
                const auto& [wantHouse, wantWare, wantQty, wantAmount] = want[r];
                EXPECT_EQ(std::pair(house, ware), std::pair(wantHouse, wantWare)) << "after bill " << k + 1;
                if (house != 0) {
                    EXPECT_EQ(std::pair(qty, amount), std::pair(wantQty, wantAmount)) << "after bill " << k + 1;
                } else {
                    EXPECT_NEAR(qty, wantQty, 1e-9) << "after bill " << k + 1;
                    EXPECT_NEAR(amount, wantAmount, 1e-9) << "after bill " << k + 1;
                }
            }
        }
    }
    EXPECT_NEAR(std::get<2>(expectedTable.value(0)), 0.1 + 0.4 - 0.7, 1e-9) << "warehouse 1, ware 1";
}

// A savepoint rolled back under a batch takes away the row a ware's first bill wrote: the batch
// refuses to write rather than keep a stock without that row's bill.
TEST_P(StockBalTest, ABatchRefusesToWriteAStockASavepointTookAway)
{
    TStockBalBatch batch(Db());
    Db().BeginTrans();
    Db().BeginTrans();
    StorePutin(1, {{1, 1, 1}});
    Db().RollbackTrans();
    StorePutin(1, {{1, 2, 1}});
    try {
        batch.Flush();
        ADD_FAILURE() << "written";
    } catch (const EZnError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("库存结存表中没有仓库 1 货品 1 的行"))) << e.Message().toStdString();
    }
    Db().RollbackTrans();
    EXPECT_EQ(Count("select count(*) from stockbal"), 0);
}

ZNCK_ON_BOTH_ENGINES(StockBalTest);

} // namespace
