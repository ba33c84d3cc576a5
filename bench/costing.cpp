// Costing and the stock check over generated SQLite databases.
//
//   bench_costing [benchmark options]
//   ZNCK_BENCH_LINES=N    bill lines of the large database (default 2,000,000; the small one has 10,000)
//   ZNCK_BENCH_WARES=N    wares of the large database (default 3,000)
//   ZNCK_BENCH_HOUSES=N   warehouses of the large database (default 5)
//   ZNCK_BENCH_DIR=path   keep the generated databases there and use them again next time
//
// Measures the stock check of a 20-line take-out bill (negative stock refused) on both sizes,
// and the costing of every ware in every warehouse of the large one (one load, one Calc per
// pair) against one bare read of the same movement rows: the statement the load runs, in no
// order, every column of every row read and nothing kept. The full ledger statement (every
// column of the ledger) is read the same way, in no order and ordered by the database. The load's
// statement is also stepped through the SQLite C API, the floor the costing is held against.

#include "BenchEnv.h"
#include "BenchRead.h"
#include "base/LocalTime.h"
#include "BenchTimes.h"
#include "StockData.h"

#include "data/DataSet.h"
#include "stock/CostCalc.h"
#include "stock/uWareStockSet.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

struct Size {
    const char* Name;
    TStockDataOptions Options;
    std::unique_ptr<TDatabase> Db;
    TStockDataSummary Summary;
    std::unique_ptr<TDataSet> TypicalBill;   // 20 wares with the history this size gives them
    std::unique_ptr<TDataSet> QuietBill;     // 20 wares with the same short history in both sizes
};

QTemporaryDir* g_dir = nullptr;
Size g_small{"small", {}, nullptr, {}, nullptr, nullptr};
Size g_large{"large", {}, nullptr, {}, nullptr, nullptr};

std::unique_ptr<TDataSet> billLines(const std::vector<int>& wares)
{
    auto ds = std::make_unique<TDataSet>();
    ds->AddField<TIntegerField>("WareId");
    ds->AddField<TStringField>("WareCode", "货号", true, 50);
    ds->AddField<TStringField>("WareName", "品名", true, 50);
    ds->AddField<TFloatField>("Qty", "数量");
    ds->CreateDataSet();
    for (int w : wares)
        ds->AppendRecord({w, QStringLiteral("W%1").arg(w), QStringLiteral("货品%1").arg(w), 3.0});
    return ds;
}

// Writes the take-out bill that the check runs on, as the save does before it checks.
void writeTakeout(TDatabase& db, const std::vector<int>& wares)
{
    const int id = db.SelectValue("select max(Id) from takeout").toInt() + 1;
    int dl = db.SelectValue("select max(dlId) from takeoutdl").toInt();
    db.Execute("insert into takeout(Id,Code,BizDate,HouseId,SignId,TypeId,HandmanId,Fund,BillTime)"
               " values(:Id,'CK-bench',:BizDate,1,1,1,1,0,:BillTime)",
               {MakeParam("Id", id), MakeParam("BizDate", QDate(2009, 1, 5)),
                MakeParam("BillTime", QDateTime(QDate(2009, 1, 5), QTime(9, 0)))});
    for (int w : wares)
        db.Execute("insert into takeoutdl(dlId,MastId,WareId,Qty,Price,Fund) values(:dl,:Id,:WareId,3,9,27)",
                   {MakeParam("dl", ++dl), MakeParam("Id", id), MakeParam("WareId", w)});
}

void prepare(Size& size, qint64 lines)
{
    size.Options.Lines = lines;
    size.Db = std::make_unique<TDatabase>();
    const auto start = Clock::now();
    // ZNCK_BENCH_DIR keeps the databases for another run (or for a look at them)
    const QString keep = qEnvironmentVariable("ZNCK_BENCH_DIR");
    bool made = false;
    size.Summary = OpenStockDatabase(*size.Db, keep.isEmpty() ? g_dir->path() : keep, size.Options, &made);
    // the bills an earlier run wrote for the check
    size.Db->Execute("delete from takeoutdl where MastId in (select Id from takeout where Code='CK-bench')");
    size.Db->Execute("delete from takeout where Code='CK-bench'");
    std::fprintf(stderr, "%s database: %d wares, %d warehouses, %lld bill lines, %lld bills, %lld ledger rows, %s in %.1f s\n",
                 size.Name, size.Options.Wares + size.Options.QuietWares, size.Options.Houses, size.Summary.Lines,
                 size.Summary.Bills, size.Summary.MovementRows, made ? "made" : "opened", seconds(start));

    std::vector<int> typical, quiet;
    for (int k = 0; k < 20; ++k) {
        typical.push_back(1 + (k * 149) % size.Options.Wares);
        quiet.push_back(size.Options.Wares + 1 + k);
    }
    writeTakeout(*size.Db, typical);
    writeTakeout(*size.Db, quiet);
    size.TypicalBill = billLines(typical);
    size.QuietBill = billLines(quiet);
}

void checkStock(benchmark::State& state, Size* size, bool quiet)
{
    TuWareStockSet check(size->Db.get());
    TDataSet& bill = quiet ? *size->QuietBill : *size->TypicalBill;
    int negative = 0;
    for (auto _ : state) {
        check.CheckStock(1, bill, TNegativeStock::Forbid);
        negative = check.DataSet()->RecordCount();
    }
    state.counters["negative_wares"] = negative;
}

void costEveryWare(benchmark::State& state)
{
    TDatabase& db = *g_large.Db;
    const int wares = g_large.Options.Wares + g_large.Options.QuietWares;
    double loadSeconds = 0, calcSeconds = 0, loadCpu = 0, calcCpu = 0, stock = 0;
    int pairs = 0;
    for (auto _ : state) {
        TCostCalc calc(&db);
        auto t = Clock::now();
        double c = cpuSeconds();
        calc.LoadUntil();
        loadSeconds = seconds(t);
        loadCpu = cpuSeconds() - c;
        t = Clock::now();
        c = cpuSeconds();
        pairs = 0;
        stock = 0;
        for (int house = 1; house <= g_large.Options.Houses; ++house)
            for (int ware = 1; ware <= wares; ++ware) {
                calc.Calc(house, ware, ware % 4);
                stock += calc.StockFund;
                ++pairs;
            }
        calcSeconds = seconds(t);
        calcCpu = cpuSeconds() - c;
        benchmark::DoNotOptimize(stock);
    }
    state.counters["load_s"] = loadSeconds;
    state.counters["calc_s"] = calcSeconds;
    state.counters["load_cpu_s"] = loadCpu;
    state.counters["calc_cpu_s"] = calcCpu;
    state.counters["pairs"] = pairs;
    state.counters["ledger_rows"] = double(g_large.Summary.MovementRows);
}

// The statement LoadUntil runs: the walk's columns, in no order.
void bareRead(benchmark::State& state)
{
    TDatabase& db = *g_large.Db;
    const QString sql = TWareInoutSet(&db).LoadUntilSql();
    qint64 rows = 0;
    for (auto _ : state)
        rows = ReadAllRows(db, sql);
    state.counters["rows"] = double(rows);
}

// The same statement stepped through the SQLite C API.
void capiRead(benchmark::State& state)
{
    TDatabase& db = *g_large.Db;
    const QString sql = TWareInoutSet(&db).LoadUntilSql();
    TCApiReader reader(db);
    long long rows = 0;
    for (auto _ : state)
        rows = reader.ReadAll(sql);
    state.counters["rows"] = double(rows);
}

// The full ledger statement of every movement (every column of the ledger), as OpenUntil runs
// it: ordered by the database, or with its order left out.
void fullLedgerRead(benchmark::State& state, bool ordered)
{
    TDatabase& db = *g_large.Db;
    TWareInoutSet probe(&db);
    probe.OpenUntil(QDate(1990, 1, 1));   // only to get the statement text; no bills that early
    QString sql = probe.SqlText();
    sql.replace(QLatin1String(" and BizDate<='1990-01-01'"), QString());
    if (!ordered)
        sql.replace(QLatin1String(" order by BizDate, BillTime, dlId"), QString());
    qint64 rows = 0;
    for (auto _ : state)
        rows = ReadAllRows(db, sql);
    state.counters["rows"] = double(rows);
}

} // namespace

int main(int argc, char** argv)
{
    KeepLocalTimeZone();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    qint64 largeLines = 2000000;
    if (const QByteArray env = qgetenv("ZNCK_BENCH_LINES"); !env.isEmpty())
        largeLines = env.toLongLong();
    if (const QByteArray env = qgetenv("ZNCK_BENCH_WARES"); !env.isEmpty())
        g_large.Options.Wares = env.toInt();
    if (const QByteArray env = qgetenv("ZNCK_BENCH_HOUSES"); !env.isEmpty())
        g_large.Options.Houses = env.toInt();
    QTemporaryDir dir;
    g_dir = &dir;
    prepare(g_small, 10000);
    prepare(g_large, largeLines);

    benchmark::RegisterBenchmark("CheckStock/typical_wares/small", checkStock, &g_small, false)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("CheckStock/typical_wares/large", checkStock, &g_large, false)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("CheckStock/quiet_wares/small", checkStock, &g_small, true)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("CheckStock/quiet_wares/large", checkStock, &g_large, true)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("BareRead/large", bareRead)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(iterations());
    benchmark::RegisterBenchmark("CApiRead/large", capiRead)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(iterations());
    benchmark::RegisterBenchmark("FullLedgerRead/unordered/large", fullLedgerRead, false)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(iterations());
    benchmark::RegisterBenchmark("FullLedgerRead/ordered/large", fullLedgerRead, true)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(iterations());
    benchmark::RegisterBenchmark("CostEveryWare/large", costEveryWare)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(iterations());

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("\nsmall: %lld lines, large: %lld lines, %d wares x %d warehouses\n", g_small.Summary.Lines,
                g_large.Summary.Lines, g_large.Options.Wares + g_large.Options.QuietWares, g_large.Options.Houses);
    std::printf("stock check large/small, typical wares: %.2f\n",
                ratio(secondsOf("CheckStock/typical_wares/large"), secondsOf("CheckStock/typical_wares/small")));
    std::printf("stock check large/small, same ware history: %.2f\n",
                ratio(secondsOf("CheckStock/quiet_wares/large"), secondsOf("CheckStock/quiet_wares/small")));
    // wall and processor time of one figure against another
    const auto both = [&ratio](const char* what, const char* a, const char* b) {
        std::printf("%s: %.2f (processor time %.2f)\n", what, ratio(secondsOf(a), secondsOf(b)),
                    ratio(secondsOf(a, g_cpuSeconds), secondsOf(b, g_cpuSeconds)));
    };
    both("cost every ware / bare unordered read", "CostEveryWare/large", "BareRead/large");
    both("cost every ware / the same read through the SQLite C API", "CostEveryWare/large", "CApiRead/large");
    both("bare read through QSqlQuery / through the C API", "BareRead/large", "CApiRead/large");
    both("cost every ware / unordered read of the full ledger columns", "CostEveryWare/large", "FullLedgerRead/unordered/large");
    both("full ledger read, ordered / unordered", "FullLedgerRead/ordered/large", "FullLedgerRead/unordered/large");
    std::printf("peak resident memory: %lld MB\n", peakRssKb() / 1024);
    std::fflush(stdout);
    // the connections go before the application that owns Qt's driver registry
    g_small = Size{};
    g_large = Size{};
    return 0;
}
