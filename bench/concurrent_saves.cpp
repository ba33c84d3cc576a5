// Several programs saving bills into one database at once.
//
//   bench_concurrent_saves [benchmark options]
//   ZNCK_BENCH_WRITERS=N   programs writing at once (default 8)
//   ZNCK_BENCH_BILLS=N     bills each program saves (default 200), three lines each
//   ZNCK_BENCH_PG=conn     a PostgreSQL server ("Provider=QPSQL;Data Source=...;Initial Catalog=postgres;...")
//                          on which a database of its own is made and dropped; without it (or
//                          ZNCK_TEST_PG) only SQLite runs
//
// Each writer is a thread with its own connection, as a program of its own would have. The
// counters: bills saved, bills refused, duplicated Ids and codes, bills whose lines are not
// whole, and the wall time of the whole run.

#include "BenchEnv.h"
#include "base/LocalTime.h"

#include "data/Database.h"
#include "base/Errors.h"
#include "data/Schema.h"
#include "documents/PutinBill.h"
#include "masterdata/IdFlds.h"
#include "masterdata/WareFlds.h"
#include "services/Operator.h"
#include "shell/Install.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Saved, Refused and Errors are what the writer threads saw themselves; Bills and the duplicate
// and broken counts are read back from the database after every thread has joined, so the two
// views can be compared.
struct TResult {
    int Saved = 0, Refused = 0, Errors = 0;
    int Bills = 0, DuplicateIds = 0, DuplicateCodes = 0, BrokenBills = 0;
    double Seconds = 0;
};

TResult run(const QString& cs, int writers, int billsEach)
{
    Db().Open(cs, true);
    CreateDatabase(Db());
    LoadDemoData(Db());
    // Every bill table is emptied so that the counts taken after the run cover only bills the
    // writers saved.
    for (const char* t : {"putindl", "putin", "takeoutdl", "takeout", "movedl", "move", "regulatedl", "regulate"})
        Db().Execute(QStringLiteral("delete from %1").arg(QLatin1String(t)));
    // The current operator is set once, before any thread starts, so no writer changes it while
    // others read it.
    CurrentOperator().Clear();
    CurrentOperator().LoginId = QStringLiteral("sa");
    { TPutinBill warmUp; }   // the shared sets behind the lookups exist before the threads

    // Atomic because every writer thread increments them without a lock.
    std::atomic<int> saved{0}, refused{0}, errors{0};
    // The clock starts before the threads are created, so thread start-up counts in Seconds; the
    // counting queries after the join fall outside it.
    const auto start = std::chrono::steady_clock::now();
    // Captures by reference; cs, the counters and billsEach outlive every thread because all
    // threads are joined before run returns.
    auto program = [&](int writer) {
        try {
            // Each writer has its own connection; the shared Db() is not touched inside the
            // threads.
            TDatabase db;
            db.Open(cs);
            for (int k = 0; k < billsEach; ++k) {
                TPutinBill bill(&db);
                bill.NewBill();
                TDataSet& m = *bill.Master().DataSet();
                m.Edit();
                // With the default 8 writers, writers 0..7 use houses 1,2,3,4,1,2,3,4, so two
                // writers save into each house.
                bill.Master().HouseIdFld->SetValue(1 + writer % 4);
                bill.Master().HandmanIdFld->SetValue(1);
                m.Post();
                for (int r = 1; r <= 3; ++r) {
                    TDataSet& d = *bill.Details().DataSet();
                    d.Append();
                    // Writer 2 gets wares 7, 8, 9; writers whose numbers differ by 10 (0 and 10)
                    // write the same three wares.
                    bill.Details().Ware().WareIdFld->SetValue(r + 3 * (writer % 10));
                    bill.Details().QtyFld->SetValue(r);
                    bill.Details().PriceFld->SetValue(1.5);
                    d.Post();
                }
                // A false Save counts as refused and the writer goes on with its next bill.
                if (bill.Save())
                    ++saved;
                else
                    ++refused;
            }
            db.Close();
        } catch (...) {
            // An exception ends that writer's loop, so its remaining bills are never tried and it
            // adds at most one error.
            ++errors;
        }
    };
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back(program, w);
    for (auto& t : threads)
        t.join();

    TResult r;
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.Saved = saved;
    r.Refused = refused;
    r.Errors = errors;
    const auto count = [](const char* sql) { return Db().SelectValue(QString::fromLatin1(sql)).toInt(); };
    r.Bills = count("select count(*) from putin");
    // Rows minus distinct values: 1600 stored bills with 1598 distinct Ids give 2.
    r.DuplicateIds = r.Bills - count("select count(distinct Id) from putin");
    r.DuplicateCodes = r.Bills - count("select count(distinct Code) from putin");
    // Counts every bill whose number of lines is not 3, including bills with no lines at all.
    r.BrokenBills = count("select count(*) from putin m where (select count(*) from putindl d where d.MastId=m.Id)<>3");
    Db().Close();
    return r;
}

void report(benchmark::State& state, const TResult& r)
{
    state.counters["saved"] = r.Saved;
    state.counters["refused"] = r.Refused;
    state.counters["errors"] = r.Errors;
    state.counters["stored"] = r.Bills;
    state.counters["dup_ids"] = r.DuplicateIds;
    state.counters["dup_codes"] = r.DuplicateCodes;
    state.counters["broken"] = r.BrokenBills;
    state.counters["seconds"] = r.Seconds;
    // Throughput uses bills the writers saw saved, not bills stored; 0 when no time was measured.
    state.counters["bills_per_s"] = r.Seconds > 0 ? r.Saved / r.Seconds : 0;
}

void BM_ConcurrentSavesSqlite(benchmark::State& state)
{
    const int writers = envInt("ZNCK_BENCH_WRITERS", 8), bills = envInt("ZNCK_BENCH_BILLS", 200);
    for (auto _ : state) {
        // The folder and its database file are removed at the end of each iteration, so every run
        // starts from a fresh file.
        QTemporaryDir dir;
        report(state, run(QStringLiteral("Provider=QSQLITE;Data Source=%1/bench.db;").arg(dir.path()), writers, bills));
    }
}

void BM_ConcurrentSavesPostgres(benchmark::State& state)
{
    const QString server = pgServer();
    if (server.isEmpty()) {
        state.SkipWithError("no PostgreSQL server: set ZNCK_BENCH_PG");
        // After SkipWithError the state loop ends at once; it is still written because the library
        // expects the loop.
        for (auto _ : state) {
        }
        return;
    }
    const int writers = envInt("ZNCK_BENCH_WRITERS", 8), bills = envInt("ZNCK_BENCH_BILLS", 200);
    for (auto _ : state) {
        // The random name keeps concurrent or earlier runs on the same server from colliding.
        const QString name = QStringLiteral("znck_b_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(16));
        {
            // Scoped so this admin connection is gone before the writers connect to the new
            // database.
            TDatabase admin;
            admin.Open(server);
            admin.Execute(QStringLiteral("create database %1").arg(name));
        }
        report(state, run(TDatabase::WithConnectionValue(server, QStringLiteral("Initial Catalog"), name), writers, bills));
        TDatabase admin;
        admin.Open(server);
        admin.Execute(QStringLiteral("drop database if exists %1 with (force)").arg(name));
    }
}

// One iteration each, timed by wall clock, since the work is spread over threads.
BENCHMARK(BM_ConcurrentSavesSqlite)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ConcurrentSavesPostgres)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    KeepLocalTimeZone();
    // Created before any benchmark runs, since the database connections need the application
    // object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
