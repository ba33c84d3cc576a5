/*
 * Checks ClearData on each engine: with the flag false it empties the bill and stock tables, and
 * with it true the master-data tables as well, while every other table keeps its rows. When one
 * delete statement throws, the whole call leaves no transaction open and no table changed.
 */
#include "MaintenanceFixture.h"

#include "base/Errors.h"
#include "maintenance/ClearData.h"

namespace {

// These are the tables the first choice empties; the names are matched against TableChecksums
// keys, which are lower case.
const QStringList Bills = {"stockbal", "carrydl", "carry", "putindl", "putin", "takeoutdl", "takeout",
                           "movedl", "move", "regulatedl", "regulate"};
const QStringList MasterData = {"employee", "department", "supplier", "client", "ware", "warehouse", "wareclass"};

using ClearDataTest = MaintenanceTest;

TEST_P(ClearDataTest, BothChoicesDeleteTheirTablesAndNothingElse)
{
    // a carry-forward, so that its tables have rows to lose
    Db().Execute("insert into carry (Id, EndDate) values (1, '2026-07-31')");
    Db().Execute("insert into carrydl (dlId, MastId, HouseId, WareId, Qty, Price, Fund) values (1, 1, 1, 1, 2, 3, 6)");
    const auto before = TableChecksums(Db());
    for (const QString& t : Bills + MasterData)
        ASSERT_GT(Db().SelectValue("select count(*) from " + t).toInt(), 0) << t.toStdString();

    // The second pass starts from the first pass's result, so the bill tables are already empty
    // and only master data can still change; the untouched tables are still compared with the
    // checksums taken at the start.
    for (const bool all : {false, true}) {
        ClearData(Db(), all);
        const auto after = TableChecksums(Db());
        for (auto it = before.begin(); it != before.end(); ++it) {
            const bool cleared = Bills.contains(it.key()) || (all && MasterData.contains(it.key()));
            if (cleared)
                EXPECT_EQ(Db().SelectValue("select count(*) from " + it.key()).toInt(), 0) << it.key().toStdString();
            else
                EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString() << (all ? " all" : " bills");
        }
    }
}

TEST_P(ClearDataTest, AFailingStatementDeletesNothing)
{
    const auto before = TableChecksums(Db());
    Db().BeforeStatement = [](const QString& sql) {
        if (sql == "delete from warehouse")
            throw EZnError("refused");
    };
    EXPECT_THROW(ClearData(Db(), true), EZnError);
    Db().BeforeStatement = nullptr;
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_EQ(TableChecksums(Db()), before);
}

ZNCK_ON_BOTH_ENGINES(ClearDataTest);

} // namespace
