// The carry-forward of a large generated SQLite database against the bare work it cannot avoid.
//
//   bench_carry [benchmark options]
//   ZNCK_BENCH_LINES=N    bill lines (default 2,000,000)
//   ZNCK_BENCH_WARES=N    wares (default 3,000), ZNCK_BENCH_HOUSES=N warehouses (default 5)
//   ZNCK_BENCH_DIR=path   where the generated database is kept (made there when missing); it is
//                         only read: every carry-forward runs on a fresh copy
//
// Figures, in one run on one file:
//   Carry/all      the whole carry-forward to the last bill date: every bill folded and deleted
//   Bare/read      one read of the same movement rows (the statement the costing load runs,
//                  every column of every row, nothing kept)
//   Bare/insert    the same number of balance rows inserted in one transaction with one
//                  prepared statement (rolled back)
// The ratio printed at the end is Carry / (Bare/read + Bare/insert); then the peak memory.

#include "BenchRead.h"
#include "BenchTimes.h"
#include "base/LocalTime.h"
#include "StockData.h"

#include "stock/StockCarrier.h"
#include "stock/WareInoutSet.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

QString g_source;          // the generated database, never written
QTemporaryDir* g_work = nullptr;
QDate g_cut;               // the last bill date: everything is folded
int g_balances = 0;        // balance rows the last carry-forward wrote
long long g_movements = 0;

QString freshCopy()
{
    const QString copy = g_work->filePath(QStringLiteral("carry.db"));
    QFile::remove(copy);
    if (!QFile::copy(g_source, copy))
        throw std::runtime_error("cannot copy the database");
    return copy;
}

void openCopy(TDatabase& db)
{
    db.Open(QStringLiteral("Provider=QSQLITE;Data Source=%1;").arg(freshCopy()));
}

void carryAll(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TDatabase db;
        openCopy(db);
        state.ResumeTiming();
        TStockCarrier carrier(&db);
        // where the time goes, step by step, on standard error
        auto last = Clock::now();
        QString lastStep;
        carrier.OnStep = [&](const QString& step) {
            if (!lastStep.isEmpty())
                std::fprintf(stderr, "  %-24s %8.1f s\n", qPrintable(lastStep), seconds(last));
            last = Clock::now();
            lastStep = step;
        };
        carrier.Carry(g_cut);
        std::fprintf(stderr, "  %-24s %8.1f s\n", qPrintable(lastStep), seconds(last));
        state.PauseTiming();
        g_balances = carrier.Result().Balances;
        state.counters["wares"] = carrier.Result().Wares;
        state.counters["balances"] = carrier.Result().Balances;
        state.counters["bills"] = carrier.Result().Bills;
        db.Close();
        state.ResumeTiming();
    }
}

void bareRead(benchmark::State& state)
{
    TDatabase db;
    db.Open(QStringLiteral("Provider=QSQLITE;Data Source=%1;").arg(g_source));
    TWareInoutSet inout(&db);
    const QString sql = inout.LoadUntilSql(g_cut);
    for (auto _ : state)
        g_movements = ReadAllRows(db, sql);
    state.counters["rows"] = double(g_movements);
}

void bareInsert(benchmark::State& state)
{
    TDatabase db;
    openCopy(db);
    QSqlDatabase& h = db.Handle();
    const int n = g_balances;
    for (auto _ : state) {
        db.BeginTrans();
        QSqlQuery q(h);
        q.prepare(QStringLiteral("insert into carry(Id, EndDate) values(1, ?)"));
        q.addBindValue(g_cut.toString(Qt::ISODate));
        q.exec();
        q.prepare(QStringLiteral("insert into carrydl (MastId, HouseId, WareId, Qty, Price, Fund) values(1, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < n; ++i) {
            q.bindValue(0, 1 + i % 5);
            q.bindValue(1, 1 + i % 3000);
            q.bindValue(2, double(i % 17));
            q.bindValue(3, 2.5);
            q.bindValue(4, 42.5);
            if (!q.exec())
                throw std::runtime_error("insert failed");
        }
        state.PauseTiming();
        db.RollbackTrans();
        state.ResumeTiming();
    }
    state.counters["rows"] = n;
    db.Close();
}

} // namespace

int main(int argc, char** argv)
{
    KeepLocalTimeZone();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    TStockDataOptions o;
    o.Lines = 2000000;
    if (const QByteArray env = qgetenv("ZNCK_BENCH_LINES"); !env.isEmpty())
        o.Lines = env.toLongLong();
    if (const QByteArray env = qgetenv("ZNCK_BENCH_WARES"); !env.isEmpty())
        o.Wares = env.toInt();
    if (const QByteArray env = qgetenv("ZNCK_BENCH_HOUSES"); !env.isEmpty())
        o.Houses = env.toInt();
    QTemporaryDir tmp, work;
    g_work = &work;
    const QString keep = qEnvironmentVariable("ZNCK_BENCH_DIR");
    const auto start = Clock::now();
    TStockDataSummary summary;
    {
        TDatabase db;
        bool made = false;
        summary = OpenStockDatabase(db, keep.isEmpty() ? tmp.path() : keep, o, &made);
        g_source = TDatabase::ConnectionValue(db.ConnectionString(), QStringLiteral("Data Source"));
        g_cut = db.SelectValue(QStringLiteral("select max(BizDate) from (select BizDate from putin union all select BizDate from takeout"
                                              " union all select BizDate from move union all select BizDate from regulate) b"))
                    .toDate();
        std::fprintf(stderr, "database: %d wares, %d warehouses, %lld bill lines, %lld bills; %s in %.1f s; cut-off %s\n",
                     o.Wares + o.QuietWares, o.Houses, summary.Lines, summary.Bills, made ? "made" : "opened", seconds(start),
                     qPrintable(g_cut.toString(Qt::ISODate)));
        db.Close();
    }

    const int n = iterations();
    benchmark::RegisterBenchmark("Carry/all", carryAll)->Unit(benchmark::kMillisecond)->Iterations(n);
    benchmark::RegisterBenchmark("Bare/read", bareRead)->Unit(benchmark::kMillisecond)->Iterations(n);
    benchmark::RegisterBenchmark("Bare/insert", bareInsert)->Unit(benchmark::kMillisecond)->Iterations(n);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double carry = secondsOf("Carry/all"), read = secondsOf("Bare/read"), insert = secondsOf("Bare/insert");
    std::printf("\n%d wares x %d warehouses, %lld bill lines, %lld movement rows, %d balance rows\n", o.Wares + o.QuietWares,
                o.Houses, summary.Lines, g_movements, g_balances);
    std::printf("carry-forward %.1f ms; bare read %.1f ms + bare insert %.1f ms = %.1f ms; ratio %.2f\n", carry * 1000,
                read * 1000, insert * 1000, (read + insert) * 1000, read + insert > 0 ? carry / (read + insert) : 0.0);
    const double carryCpu = secondsOf("Carry/all", g_cpuSeconds), readCpu = secondsOf("Bare/read", g_cpuSeconds),
                 insertCpu = secondsOf("Bare/insert", g_cpuSeconds);
    std::printf("processor time: carry-forward %.1f ms; bare read %.1f ms + bare insert %.1f ms = %.1f ms; ratio %.2f\n",
                carryCpu * 1000, readCpu * 1000, insertCpu * 1000, (readCpu + insertCpu) * 1000,
                readCpu + insertCpu > 0 ? carryCpu / (readCpu + insertCpu) : 0.0);
    std::printf("peak resident memory: %lld MB\n", peakRssKb() / 1024);
    std::fflush(stdout);
    return 0;
}
