// The count behind the low-stock notice: wares short of their lower limit in the warehouses the
// operator works in.

#include "StockFixture.h"

#include "stock/LowStock.h"

#include <gtest/gtest.h>

namespace {

class LowStockTest : public StockDbTest {
protected:
    static void Limits(int ware, const QVariant& minQty, const QVariant& maxQty)
    {
        Db().Execute("update ware set MinQty=:Mi, MaxQty=:Ma where Id=:Id",
                     {MakeParam("Mi", minQty), MakeParam("Ma", maxQty), MakeParam("Id", ware)});
    }
    static QVariant None() { return QVariant(QMetaType(QMetaType::Double)); }
};

TEST_P(LowStockTest, CountsWaresBelowTheirLowerLimitAndNotAboveTheUpperOne)
{
    const QDate day(2008, 3, 1);
    const struct {
        QVariant Min, Max;
        double Stock;   // put in warehouse 1 (negative: taken out)
        bool Counted;
    } cases[] = {
        {10, 100, 5, true},      // below the lower limit
        {10, 100, 50, false},    // between the limits
        {10, 100, 150, false},   // above the upper limit
        {10, 0, 5, true},        // upper limit 0: none
        {10, None(), 5, true},   // no upper limit stored
        {10, 0, 10, false},      // at the lower limit is enough
        {10, 0, 0, true},        // no stock at all
        {0, 0, -3, false},       // lower limit 0: none, even below zero
        {None(), None(), 0, false},
        {10, 0, -4, true},       // below zero and below the limit
    };
    int expected = 0;
    int ware = 0;
    for (const auto& c : cases) {
        AddWare(++ware);
        Limits(ware, c.Min, c.Max);
        if (c.Stock > 0)
            PutIn(day, 1, {{ware, c.Stock, 1}});
        else if (c.Stock < 0)
            TakeOut(day, 1, {{ware, -c.Stock, 1}});
        expected += c.Counted ? 1 : 0;
        EXPECT_EQ(CountLowStock(Db(), QStringLiteral("sa"), day), expected) << "ware " << ware;
    }
    // a bill after the day does not count yet
    PutIn(day.addDays(1), 1, {{1, 100, 1}});
    EXPECT_EQ(CountLowStock(Db(), QStringLiteral("sa"), day), expected);
    EXPECT_EQ(CountLowStock(Db(), QStringLiteral("sa"), day.addDays(1)), expected - 1);
    EXPECT_EQ(LowStockText(3), QStringLiteral("3 种货品低于库存下限"));
}

TEST_P(LowStockTest, CountsOnlyTheWarehousesTheOperatorWorksIn)
{
    const QDate day(2008, 3, 1);
    AddWare(1);
    Limits(1, 10, 0);
    PutIn(day, 1, {{1, 4, 1}});
    PutIn(day, 2, {{1, 8, 1}});
    Db().Execute("insert into [operator](LoginId,[Password],Rights,Houses) values('clerk','','',',2,')");
    Db().Execute("insert into [operator](LoginId,[Password],Rights,Houses) values('boss','','','')");
    Db().Execute("insert into [operator](LoginId,[Password],Rights,Houses) values('both','','',',1,2,')");
    EXPECT_EQ(CountLowStock(Db(), QStringLiteral("clerk"), day), 1);   // 8 in warehouse 2
    EXPECT_EQ(CountLowStock(Db(), QStringLiteral("boss"), day), 0);    // 12 in all
    EXPECT_EQ(CountLowStock(Db(), QStringLiteral("both"), day), 0);
    EXPECT_EQ(CountLowStock(Db(), QStringLiteral("sa"), day), 0);
}

ZNCK_ON_BOTH_ENGINES(LowStockTest);

} // namespace
