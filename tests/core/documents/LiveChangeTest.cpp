// Two programs on one database: what one saves reaches the other's open views through the
// change watch, on both engines.

#include "BillFixture.h"

#include "data/ChangeWatch.h"
#include "masterdata/HouseSet.h"
#include "services/KeyValue.h"
#include "stock/StockSets.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class LiveChangeTest : public BillTest {
protected:
    void SetUp() override
    {
        BillTest::SetUp();
        if (IsSkipped())
            return;
        Watch.IntervalMs = 200;
        Watch.Start(ConnectionString());
        Other.Open(ConnectionString());
    }
    void TearDown() override
    {
        Watch.Stop();
        Other.Close();
        BillTest::TearDown();
    }
    // The tables of the next change the watch tells, within a few seconds.
    QStringList NextChange(QSignalSpy& spy)
    {
        if (spy.isEmpty() && !spy.wait(5000))
            return {QStringLiteral("<nothing>")};
        return spy.takeFirst().at(0).toStringList();
    }
    static double StockOf(TWareStockSetH& set, int ware)
    {
        TDataSet& ds = *set.DataSet();
        return ds.Locate(QStringLiteral("WareId"), ware) ? ds.FieldByName(QStringLiteral("Stock"))->AsFloat() : 0.0;
    }

    TChangeWatch Watch;
    TDatabase Other;   // the other program's connection
};

TEST_P(LiveChangeTest, ABillSavedByTheOtherProgramReachesAnOpenStockList)
{
    TWareStockSetHWhere where;
    where.Reset();
    TWareStockSetH stock;
    stock.Open(where);
    const double before = StockOf(stock, 1);
    QSignalSpy spy(&Watch, &TChangeWatch::Changed);

    TPutinBill bill(&Other);
    bill.NewBill();
    FillMaster(bill, 1);
    AddRow(bill, 1, 7, 2);
    ASSERT_TRUE(bill.Save());

    const QStringList tables = NextChange(spy);
    // the server names the bill's table; an SQLite file only knows that something changed
    EXPECT_EQ(tables, IsPg() ? QStringList{QStringLiteral("putin")} : QStringList{});
    EXPECT_TRUE(TChangeWatch::Concerns(tables, {QStringLiteral("putin"), QStringLiteral("takeout")}));
    stock.Open(where);
    EXPECT_DOUBLE_EQ(StockOf(stock, 1), before + 7);

    // checking and deleting the bill are changes too
    bill.CheckBill(true);
    EXPECT_TRUE(TChangeWatch::Concerns(NextChange(spy), {QStringLiteral("putin")}));
    bill.CheckBill(false);
    EXPECT_TRUE(TChangeWatch::Concerns(NextChange(spy), {QStringLiteral("putin")}));
    Script->Answers << true;
    ASSERT_TRUE(bill.Delete());
    EXPECT_TRUE(TChangeWatch::Concerns(NextChange(spy), {QStringLiteral("putin")}));
    stock.Open(where);
    EXPECT_DOUBLE_EQ(StockOf(stock, 1), before);
}

TEST_P(LiveChangeTest, MasterDataAndSettingsChangesNameTheirTablesAndARolledBackOneSaysNothing)
{
    QSignalSpy spy(&Watch, &TChangeWatch::Changed);
    THouseSet houses;
    houses.SetDatabase(&Other);
    houses.Open();
    houses.DataSet()->Append();
    houses.DataSet()->FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("城西仓"));
    houses.Save();
    const QStringList first = NextChange(spy);
    EXPECT_TRUE(TChangeWatch::Concerns(first, {QStringLiteral("warehouse")}));
    EXPECT_FALSE(IsPg() && TChangeWatch::Concerns(first, {QStringLiteral("ware"), QStringLiteral("putin")}));

    TKeyValue::SetValue(7, 3, Other);
    const QStringList second = NextChange(spy);
    EXPECT_EQ(second, IsPg() ? QStringList{QStringLiteral("keyvalue")} : QStringList{});

    // a change that never commits is never told
    Other.BeginTrans();
    Other.Execute(QStringLiteral("update ware set Name=Name where Id=1"));
    NoteChange(Other, QStringLiteral("ware"), 1);
    Other.RollbackTrans();
    Watch.CheckNow();
    EXPECT_FALSE(spy.wait(800));
}

ZNCK_ON_BOTH_ENGINES(LiveChangeTest);

} // namespace
