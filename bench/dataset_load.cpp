// Loading a large SQLite result into TDataSet: time against a bare cursor walk, memory per row,
// and the cost of sorting and filtering the loaded set. The bare walk is timed both through
// QSqlQuery and through the SQLite C API (the floor a load is held against).
//
//   bench_dataset_load [--rows=N] [benchmark options]     (or ZNCK_BENCH_ROWS=N; default 1,000,000)

#include "data/DataSet.h"
#include "base/LocalTime.h"
#include "data/Database.h"
#include "data/Field.h"
#include "data/RowReader.h"
#include "BenchRead.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSelect = "select * from t";

struct BenchEnv {
    QTemporaryDir dir;
    TDatabase db;
    int rows = 0;
    double rawBytesPerRow = 0;           // 8 per number, 8 for the date, 2 per text character
    double bareSeconds = 0;              // mean of BM_BareIteration, for the load/bare ratio
    double capiSeconds = 0;              // mean of BM_CApiIteration, for the load/C-API ratio
    std::unique_ptr<TDataSet> shared;    // loaded once for the sort and filter benchmarks
};
BenchEnv* g_env = nullptr;

// ---------------------------------------------------------------- process memory

// A "VmXXX:  1234 kB" line of /proc/self/status, in bytes; -1 when unreadable.
long long procStatusBytes(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long long kb = -1;
    const size_t keyLen = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, keyLen) == 0 && line[keyLen] == ':') {
            kb = std::atoll(line + keyLen + 1);
            break;
        }
    }
    std::fclose(f);
    return kb < 0 ? -1 : kb * 1024;
}

long long rssBytes() { return procStatusBytes("VmRSS"); }
long long hwmBytes() { return procStatusBytes("VmHWM"); }

// Sets VmHWM back to the current RSS so that it shows the peak of what follows.
bool resetPeak()
{
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// Freed heap goes back to the system so that the next RSS reading starts from what is live.
void settleHeap() { malloc_trim(0); }

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---------------------------------------------------------------- data

const QString kHan = QStringLiteral(
    "螺丝钉钢管阀门轴承电机水泵铜线铝板塑料纸箱盒标准型号规格红蓝白黑大中小号件套个只米"
    "不锈钢镀锌弯头法兰垫片密封圈开关插座灯泡电缆油漆胶带手套工具扳手钳子锤子仓库东西南北");
const QString kLatin = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-");

// A text of 5..20 characters; `hanShare` of them (on average) Chinese.
QString randomText(std::mt19937_64& rng, double hanShare)
{
    std::uniform_int_distribution<int> len(5, 20);
    std::uniform_real_distribution<double> coin(0, 1);
    std::uniform_int_distribution<int> han(0, int(kHan.size()) - 1);
    std::uniform_int_distribution<int> latin(0, int(kLatin.size()) - 1);
    const int n = len(rng);
    QString s;
    s.reserve(n);
    for (int k = 0; k < n; ++k)
        s.append(coin(rng) < hanShare ? kHan[han(rng)] : kLatin[latin(rng)]);
    return s;
}

void createData(TDatabase& db, int rows)
{
    db.Execute(QStringLiteral(
        "create table t (c1 integer, c2 integer, c3 integer, c4 double, c5 double, c6 double,"
        " c7 varchar(20), c8 varchar(20), c9 varchar(20), c10 date)"));

    std::mt19937_64 rng(20240601);
    // names repeat, as item names do across bills, so the second sort key matters
    std::vector<QString> names;
    for (int k = 0; k < 20000; ++k)
        names.push_back(randomText(rng, k % 3 == 0 ? 0.8 : 0.0));
    std::uniform_int_distribution<int> pickName(0, int(names.size()) - 1);
    std::uniform_int_distribution<int> qty(0, 100000);
    std::uniform_int_distribution<int> category(1, 50);
    std::uniform_int_distribution<int> cents(0, 100000);
    std::uniform_int_distribution<int> milli(0, 500000);
    const qint64 firstDay = QDate(2015, 1, 1).toJulianDay();
    std::uniform_int_distribution<qint64> day(firstDay, QDate(2024, 12, 31).toJulianDay());
    std::uniform_real_distribution<double> coin(0, 1);

    db.BeginTrans();
    QSqlQuery ins(db.Handle());
    if (!ins.prepare(QStringLiteral("insert into t values (?,?,?,?,?,?,?,?,?,?)")))
        throw std::runtime_error("prepare failed");
    for (int r = 0; r < rows; ++r) {
        const double price = cents(rng) / 100.0;
        const double quantity = milli(rng) / 1000.0;
        ins.bindValue(0, qint64(r + 1));
        ins.bindValue(1, qint64(qty(rng)));
        ins.bindValue(2, qint64(category(rng)));
        ins.bindValue(3, price);
        ins.bindValue(4, quantity);
        ins.bindValue(5, price * quantity);
        ins.bindValue(6, names[size_t(pickName(rng))]);
        ins.bindValue(7, randomText(rng, 0.0));
        ins.bindValue(8, randomText(rng, coin(rng) < 0.5 ? 0.6 : 0.0));
        ins.bindValue(9, QDate::fromJulianDay(day(rng)).toString(QStringLiteral("yyyy-MM-dd")));
        if (!ins.exec())
            throw std::runtime_error("insert failed");
    }
    ins.finish();
    db.CommitTrans();
}

double measureRawBytesPerRow(TDatabase& db, int rows)
{
    // length() counts characters; every character used here is one UTF-16 unit
    const double textChars = db.SelectValue(QStringLiteral("select sum(length(c7)+length(c8)+length(c9)) from t")).toDouble();
    return 7 * 8 + 2 * textChars / rows;
}

std::unique_ptr<TDataSet> loadSet(TDatabase& db, bool declared)
{
    auto ds = std::make_unique<TDataSet>();
    if (declared) {
        for (const char* n : {"c1", "c2", "c3"})
            ds->AddField<TIntegerField>(QString::fromLatin1(n));
        for (const char* n : {"c4", "c5", "c6"})
            ds->AddField<TFloatField>(QString::fromLatin1(n));
        for (const char* n : {"c7", "c8", "c9"})
            ds->AddField<TStringField>(QString::fromLatin1(n));
        ds->AddField<TDateField>(QStringLiteral("c10"));
    }
    TRowReader rows(db, QString::fromLatin1(kSelect));
    ds->LoadFromReader(rows);
    return ds;
}

TDataSet& sharedSet()
{
    if (!g_env->shared)
        g_env->shared = loadSet(g_env->db, false);
    return *g_env->shared;
}

// ---------------------------------------------------------------- benchmarks

// Times `walk` (one pass over every row, giving the rows) in each iteration; returns its mean seconds.
template <class Walk>
double timeWalks(benchmark::State& state, Walk walk)
{
    double total = 0;
    long long seen = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        seen = walk();
        const double s = seconds(Clock::now() - t0);
        state.SetIterationTime(s);
        total += s;
    }
    const double mean = total / double(state.iterations());
    state.counters["rows"] = double(seen);
    state.counters["ns_per_row"] = 1e9 * mean / double(seen);
    return mean;
}

void BM_BareIteration(benchmark::State& state)
{
    g_env->bareSeconds = timeWalks(state, [] { return ReadAllRows(g_env->db, QString::fromLatin1(kSelect)); });
}

// The same walk stepped through the SQLite C API.
void BM_CApiIteration(benchmark::State& state)
{
    TCApiReader reader(g_env->db);
    g_env->capiSeconds = timeWalks(state, [&reader] { return reader.ReadAll(QString::fromLatin1(kSelect)); });
    if (g_env->bareSeconds > 0)
        state.counters["bare_vs_capi"] = g_env->bareSeconds / g_env->capiSeconds;
}

void runLoad(benchmark::State& state, bool declared)
{
    TDatabase& db = g_env->db;
    const double rows = g_env->rows;
    std::unique_ptr<TDataSet> ds;
    double total = 0, rssGrowth = 0, peakGrowth = 0;
    bool peakKnown = true;
    for (auto _ : state) {
        ds.reset();
        settleHeap();
        const long long before = rssBytes();
        peakKnown = resetPeak() && peakKnown;

        const auto t0 = Clock::now();
        ds = loadSet(db, declared);
        const double s = seconds(Clock::now() - t0);
        state.SetIterationTime(s);
        total += s;

        // the set stays alive while its memory is read
        rssGrowth += double(rssBytes() - before);
        peakGrowth += double(hwmBytes() - before);
        if (ds->RecordCount() != g_env->rows)
            state.SkipWithError("row count differs");
    }
    const double iters = double(state.iterations());
    const double perRow = rssGrowth / iters / rows;
    state.counters["rows"] = rows;
    state.counters["ns_per_row"] = 1e9 * total / iters / rows;
    state.counters["bytes_per_row"] = perRow;
    if (peakKnown)
        state.counters["peak_bytes_per_row"] = peakGrowth / iters / rows;
    state.counters["raw_bytes_per_row"] = g_env->rawBytesPerRow;
    state.counters["overhead_per_row"] = perRow - g_env->rawBytesPerRow;
    if (g_env->bareSeconds > 0)
        state.counters["load_vs_bare"] = total / iters / g_env->bareSeconds;
    if (g_env->capiSeconds > 0)
        state.counters["load_vs_capi"] = total / iters / g_env->capiSeconds;
}

// Fields made from the query's columns.
void BM_LoadDataSet(benchmark::State& state) { runLoad(state, false); }

// TIntegerField / TFloatField / TStringField / TDateField declared before loading.
void BM_LoadDataSetDeclared(benchmark::State& state) { runLoad(state, true); }

void BM_SortTwoFields(benchmark::State& state)
{
    TDataSet& ds = sharedSet();
    ds.SetFiltered(false);
    double peakGrowth = 0;
    for (auto _ : state) {
        ds.SetSort(QString());
        settleHeap();
        const long long before = rssBytes();
        resetPeak();

        const auto t0 = Clock::now();
        ds.SetSort(QStringLiteral("c7 ASC,c2 DESC"));
        state.SetIterationTime(seconds(Clock::now() - t0));

        peakGrowth += double(hwmBytes() - before);
    }
    state.counters["rows"] = ds.RecordCount();
    state.counters["peak_bytes_per_row"] = peakGrowth / double(state.iterations()) / g_env->rows;
    ds.SetSort(QString());
}

// The worst case for text sorting: codes that are nearly all different.
void BM_SortUniqueText(benchmark::State& state)
{
    TDataSet& ds = sharedSet();
    ds.SetFiltered(false);
    for (auto _ : state) {
        ds.SetSort(QString());
        const auto t0 = Clock::now();
        ds.SetSort(QStringLiteral("c8 ASC"));
        state.SetIterationTime(seconds(Clock::now() - t0));
    }
    state.counters["rows"] = ds.RecordCount();
    ds.SetSort(QString());
}

void BM_Filter(benchmark::State& state)
{
    TDataSet& ds = sharedSet();
    ds.SetSort(QString());
    TField* f = ds.FieldByName(QStringLiteral("c2"));
    for (auto _ : state) {
        ds.SetFiltered(false);
        ds.SetFilter(nullptr);

        const auto t0 = Clock::now();
        ds.SetFilter([f](TDataSet&) { return f->AsInteger() % 2 == 0; });
        ds.SetFiltered(true);
        state.SetIterationTime(seconds(Clock::now() - t0));
    }
    state.counters["rows"] = g_env->rows;
    state.counters["kept"] = ds.RecordCount();
    ds.SetFiltered(false);
    ds.SetFilter(nullptr);
}

BENCHMARK(BM_BareIteration)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3)->UseManualTime();
BENCHMARK(BM_CApiIteration)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3)->UseManualTime();
BENCHMARK(BM_LoadDataSet)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3)->UseManualTime();
BENCHMARK(BM_LoadDataSetDeclared)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3)->UseManualTime();
BENCHMARK(BM_SortTwoFields)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3)->UseManualTime();
BENCHMARK(BM_SortUniqueText)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(2)->UseManualTime();
BENCHMARK(BM_Filter)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3)->UseManualTime();

int rowsFrom(int& argc, char** argv)
{
    int rows = 1000000;
    if (const char* env = std::getenv("ZNCK_BENCH_ROWS"); env && *env)
        rows = std::atoi(env);
    // --rows=N wins over the environment and is taken out before the library sees the arguments
    int out = 1;
    for (int k = 1; k < argc; ++k) {
        if (std::strncmp(argv[k], "--rows=", 7) == 0)
            rows = std::atoi(argv[k] + 7);
        else
            argv[out++] = argv[k];
    }
    argc = out;
    return rows > 0 ? rows : 1000000;
}

} // namespace

int main(int argc, char** argv)
{
    KeepLocalTimeZone();
    const int rows = rowsFrom(argc, argv);
    QCoreApplication app(argc, argv);   // the SQL drivers are plugins found through the application
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    BenchEnv env;
    if (!env.dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    env.rows = rows;
    try {
        env.db.Open(QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(env.dir.filePath(QStringLiteral("bench.db"))), true);
        const auto t0 = Clock::now();
        createData(env.db, rows);
        env.rawBytesPerRow = measureRawBytesPerRow(env.db, rows);
        std::fprintf(stderr, "generated %d rows in %.1f s, raw values %.1f bytes per row\n", rows,
                     seconds(Clock::now() - t0), env.rawBytesPerRow);
    } catch (const std::exception& e) {   // EZnError carries the engine's message in what()
        std::fprintf(stderr, "generating the data failed: %s\n", e.what());
        return 1;
    }
    g_env = &env;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    env.shared.reset();
    env.db.Close();
    g_env = nullptr;
    return 0;
}
