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
        {"take-out saved",
         [&] {
             TTakeoutBill b;
             b.NewBill();
             FillMaster(b, 2);
             AddRow(b, 1, 4, 2.5);
             ASSERT_TRUE(b.Save());
             takeoutId = b.Master().IdFld->AsInteger();
         },
         {{2, 1, 8}}},
        {"move saved: out of one warehouse into another",
         [&] {
             TMoveBill b;
             b.NewBill();
             FillMaster(b, 2, 3);
             AddRow(b, 2, 2, 3);
             ASSERT_TRUE(b.Save());
         },
         {{2, 2, 3}, {3, 2, 2}}},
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

ZNCK_ON_BOTH_ENGINES(StockBalTest);

} // namespace
