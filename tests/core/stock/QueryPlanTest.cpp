// The access paths SQLite takes for the statements that read the whole history: a statement
// changed so that the planner walks an index row by row again (seconds instead of a fraction of
// one on a long history) fails here, not in front of an operator.

#include "StockFixture.h"

#include "data/Statistics.h"
#include "documents/BillRules.h"
#include "masterdata/WareSet.h"
#include "stock/StockBal.h"
#include "stock/Totals.h"
#include "stock/WareInoutSet.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

class QueryPlanTest : public StockDbTest {
protected:
    // The details of the plan, one line per step.
    static QString PlanOf(const QString& sql)
    {
        QString sqlite = sql;
        // the plan does not depend on the values: every parameter becomes a value of its type
        static const QRegularExpression param(QStringLiteral(":(At|D|Dt1|Dt2)\\b"));
        sqlite.replace(param, QStringLiteral("'2020-06-30'"));
        static const QRegularExpression number(QStringLiteral(":[A-Za-z]+[0-9]*\\b"));
        sqlite.replace(number, QStringLiteral("1"));
        QStringList steps;
        for (QSqlQuery q = Db().Select(QStringLiteral("explain query plan ") + sqlite); q.next();)
            steps << q.value(3).toString();
        return steps.join(u'\n');
    }
};

TEST_P(QueryPlanTest, HistoryIsReadInFileOrderAndOneWareThroughItsIndex)
{
    for (int w = 1; w <= 3; ++w)
        AddWare(w);
    for (int k = 0; k < 20; ++k) {
        PutIn(QDate(2020, 1, 1).addDays(k), 1 + k % 3, {{1 + k % 3, 10, 2}, {1 + (k + 1) % 3, 5, 3}});
        TakeOut(QDate(2020, 1, 2).addDays(k), 1 + k % 3, {{1 + k % 3, 1, 2}});
        Move(QDate(2020, 1, 3).addDays(k), 1, 2, {{1 + k % 3, 1, 2}});
        Regulate(QDate(2020, 1, 4).addDays(k), 2, {{1 + k % 3, 1, 0, 2}});
    }
    TWareInoutSet inout;
    TWareWhere anyWare;
    TDBParameters noParams;
    const struct {
        const char* what;
        QString sql;
        QStringList expected;   // steps of the plan, each found somewhere in it
        QStringList never;      // fragments no step may show
    } cases[] = {
        {"balance of every ware at a date", TWareCalc::BalanceSql(false),
         {"SCAN d", "SEARCH m USING INTEGER PRIMARY KEY", "USE TEMP B-TREE FOR GROUP BY"},
         {"ix_putindl_WareId", "ix_takeoutdl_WareId", "ix_regulatedl_WareId", "_BizDate"}},
        {"balance of one ware at a date, all warehouses", TWareCalc::BalanceSql(false, {":W0"}),
         {"SEARCH d USING INDEX ix_putindl_WareId (WareId=?)", "SEARCH d USING INDEX ix_takeoutdl_WareId (WareId=?)",
          "SEARCH d USING INDEX ix_regulatedl_WareId (WareId=?)"},
         {"SCAN d"}},
        {"balance of one ware at a date in one warehouse", TWareCalc::BalanceSql(true, {":W0"}),
         {"USING INDEX ix_putindl_WareId (WareId=?)", "USING INDEX ix_takeoutdl_WareId (WareId=?)",
          "USING INDEX ix_movedl_WareId (WareId=?)"},
         {"SCAN d", "SCAN m"}},
        {"every movement up to a date, for the costing of every ware", inout.LoadUntilSql(QDate(2020, 6, 30)),
         {"SCAN takeoutdl", "SCAN putindl", "SCAN regulatedl", "SCAN movedl",
          "SEARCH takeout USING INTEGER PRIMARY KEY", "SEARCH putin USING INTEGER PRIMARY KEY"},
         {"_BizDate", "ix_takeoutdl_MastId", "ix_putindl_MastId"}},
        // each bill joined to its lines once, whichever side the statistics scan
        // from the top of the code index down, not by reading every code and sorting
        {"a new bill's code", NewBillCodeSql(QStringLiteral("putin")), {"USING COVERING INDEX ix_putin_Code"}, {"TEMP B-TREE"}},
        // the stock lists' wares in their order, without sorting every ware
        {"the wares of a stock list", ListWaresSql(anyWare, &noParams), {"SCAN ware USING INDEX ix_ware_ListOrder"}, {"TEMP B-TREE"}},
        {"the kept stock made from the bills", StockBalSourceSql(),
         {"SCAN d", "SCAN carrydl", "USE TEMP B-TREE FOR GROUP BY"},
         {"_WareId", "_BizDate"}},
    };
    for (const bool analyzed : {false, true}) {
        if (analyzed)
            RefreshStatistics(Db());
        for (const auto& c : cases) {
            const QString plan = PlanOf(c.sql);
            for (const QString& step : c.expected)
                EXPECT_TRUE(plan.contains(step)) << c.what << (analyzed ? " (analyzed)" : "") << ": no \""
                                                 << step.toStdString() << "\" in\n" << plan.toStdString();
            for (const QString& bad : c.never)
                EXPECT_FALSE(plan.contains(bad)) << c.what << (analyzed ? " (analyzed)" : "") << ": \""
                                                 << bad.toStdString() << "\" in\n" << plan.toStdString();
        }
    }
}

// the plans held here are SQLite's; the server plans by its own statistics
INSTANTIATE_TEST_SUITE_P(Engines, QueryPlanTest, ::testing::Values(TestEngine::Sqlite), EngineName);

} // namespace
