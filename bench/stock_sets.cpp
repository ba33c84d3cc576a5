// Period totals, stock lists at a date and the put-in line list over a large generated SQLite
// database, each against the bare SQL that feeds it, run in the same process on the same file.
//
//   bench_stock_sets [benchmark options]
//   ZNCK_BENCH_LINES=N   bill lines (default 2,000,000)
//   ZNCK_BENCH_WARES=N   wares (default 50,000), in 4 warehouses
//   ZNCK_BENCH_DIR=path  keep the generated database there and use it again next time
//
// A set's bare figure runs every statement the set runs (the ware list and the grouped sums) and
// reads every column of every row, with nothing kept; the set's figure is its whole open. The
// put-in line list is compared with iterating its own statement the same way.
// Plan/*: the all-warehouse and one-warehouse balances and the costing load at a date, each as the
// program writes it and with its line tables "not indexed" (one pass in file order), read the same way.

#include "BenchRead.h"
#include "BenchTimes.h"
#include "base/LocalTime.h"
#include "StockData.h"

#include "data/DataSet.h"
#include "documents/BillQuery.h"
#include "masterdata/WareSet.h"
#include "stock/WareInoutSet.h"
#include "stock/StockSets.h"
#include "stock/Totals.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

TStockDataOptions g_options;
TStockDataSummary g_summary;

// The month of the period totals, the date of the stock lists, the year of the put-in lines.
const QDate kMonthBegin(2007, 6, 1), kMonthEnd(2007, 6, 30), kStockDate(2007, 6, 30);
const QDate kLinesBegin(2006, 1, 1), kLinesEnd(2006, 12, 31);

long long readWareList()
{
    TWareWhere all;
    TDBParameters params;
    const QString sql = ListWaresSql(all, &params);
    return ReadAllRows(Db(), sql, params);
}

TDBParameters at(const QDate& date, int house = -1)
{
    TDBParameters p{MakeParam("At", date)};
    if (house >= 1)
        p << MakeParam("H", house);
    return p;
}

void record(benchmark::State& state, long long rows)
{
    state.counters["rows"] = double(rows);
}

void bareWareTotal(benchmark::State& state)
{
    long long rows = 0;
    for (auto _ : state) {
        rows = readWareList();
        rows += ReadAllRows(Db(), TWareCalc::BalanceSql(false), at(kMonthBegin.addDays(-1)));
        rows += ReadAllRows(Db(), TWareCalc::BalanceSql(false), at(kMonthEnd));
        rows += ReadAllRows(Db(), TWareTotalSet::PeriodSql(false), {MakeParam("Dt1", kMonthBegin), MakeParam("Dt2", kMonthEnd)});
    }
    record(state, rows);
}

void openWareTotal(benchmark::State& state)
{
    long long rows = 0;
    for (auto _ : state) {
        TPeriodWhere where;
        TDataSet& c = *where.DataSet();
        c.Edit();
        where.BeginDateFld->SetValue(kMonthBegin.startOfDay());
        where.EndDateFld->SetValue(kMonthEnd.startOfDay());
        TWareTotalSet set;
        set.Open(where);
        rows = set.DataSet()->RecordCount();
    }
    record(state, rows);
}

void bareWareStockH(benchmark::State& state)
{
    long long rows = 0;
    for (auto _ : state) {
        rows = readWareList();
        rows += ReadAllRows(Db(), TWareCalc::BalanceSql(false), at(kStockDate));
    }
    record(state, rows);
}

void openWareStockH(benchmark::State& state)
{
    long long rows = 0;
    for (auto _ : state) {
        TWareStockSetHWhere where;
        TDataSet& c = *where.DataSet();
        c.Edit();
        where.EndDateFld->SetValue(kStockDate.startOfDay());
        TWareStockSetH set;
        set.Open(where);
        rows = set.DataSet()->RecordCount();
    }
    record(state, rows);
}

void bareWareStockAll(benchmark::State& state)
{
    long long rows = 0;
    for (auto _ : state) {
        rows = readWareList();
        for (int house = 1; house <= g_options.Houses; ++house)
            rows += ReadAllRows(Db(), TWareCalc::BalanceSql(true), at(kStockDate, house));
    }
    record(state, rows);
}

void openWareStockAll(benchmark::State& state)
{
    long long rows = 0;
    for (auto _ : state) {
        TWareStockSetAllWhere where;
        TDataSet& c = *where.DataSet();
        c.Edit();
        where.EndDateFld->SetValue(kStockDate.startOfDay());
        TWareStockSetAll set;
        set.Open(where);
        rows = set.DataSet()->RecordCount();
    }
    record(state, rows);
}

// The put-in report of one year, criteria as the query window leaves them.
void lineCriteria(TPutinReport& report)
{
    TDataSet& c = *report.DataSet();
    c.Edit();
    report.BeginDateFld->SetValue(kLinesBegin.startOfDay());
    report.EndDateFld->SetValue(kLinesEnd.startOfDay());
}

void barePutinLines(benchmark::State& state)
{
    TPutinReport probe;
    lineCriteria(probe);
    probe.QueryLines();   // only for its statement and parameters
    const QString sql = probe.WareBizrecordSet->SqlText();
    const TDBParameters params = probe.WareBizrecordSet->Params();
    probe.WareBizrecordSet->DataSet()->Close();
    long long rows = 0;
    for (auto _ : state)
        rows = ReadAllRows(Db(), sql, params);
    record(state, rows);
}

void openPutinLines(benchmark::State& state)
{
    long long rows = 0;
    for (auto _ : state) {
        TPutinReport report;
        lineCriteria(report);
        rows = report.QueryLines();
    }
    record(state, rows);
}

// The statement with every line table (putindl d, takeoutdl, ...) "not indexed".
QString linesNotIndexed(QString sql)
{
    static const QRegularExpression line(QStringLiteral("\\b(\\w+dl(?: d)?)(?= cross join| where)"));
    return sql.replace(line, QStringLiteral("\\1 not indexed"));
}

// One of the statements over history, as written or with its line tables "not indexed".
enum class TPlanStatement { WareBalanceAll, WareBalanceHouse, LoadUntil };

void planRead(benchmark::State& state, TPlanStatement which, bool notIndexed)
{
    QString sql;
    TDBParameters params;
    switch (which) {
    case TPlanStatement::WareBalanceAll:
        sql = TWareCalc::BalanceSql(false);
        params = at(kStockDate);
        break;
    case TPlanStatement::WareBalanceHouse:
        sql = TWareCalc::BalanceSql(true);
        params = at(kStockDate, 1);
        break;
    case TPlanStatement::LoadUntil: sql = TWareInoutSet().LoadUntilSql(kStockDate); break;
    }
    const QString text = notIndexed ? linesNotIndexed(sql) : sql;
    if (notIndexed && text == sql)
        state.SkipWithError("no line table to mark");
    long long rows = 0;
    for (auto _ : state)
        rows = ReadAllRows(Db(), text, params);
    record(state, rows);
}

} // namespace

int main(int argc, char** argv)
{
    KeepLocalTimeZone();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    g_options.Lines = 2000000;
    g_options.Wares = 50000;
    g_options.Houses = 4;
    if (const QByteArray env = qgetenv("ZNCK_BENCH_LINES"); !env.isEmpty())
        g_options.Lines = env.toLongLong();
    if (const QByteArray env = qgetenv("ZNCK_BENCH_WARES"); !env.isEmpty())
        g_options.Wares = env.toInt();
    QTemporaryDir tmp;
    const QString keep = qEnvironmentVariable("ZNCK_BENCH_DIR");
    const auto start = Clock::now();
    bool made = false;
    g_summary = OpenStockDatabase(Db(), keep.isEmpty() ? tmp.path() : keep, g_options, &made);
    std::fprintf(stderr, "database: %d wares, %d warehouses, %lld bill lines, %lld bills; %s in %.1f s\n",
                 g_options.Wares + g_options.QuietWares, g_options.Houses, g_summary.Lines, g_summary.Bills,
                 made ? "made" : "opened", seconds(start));

    const auto reg = [](const char* name, void (*fn)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->Iterations(iterations());
    };
    reg("Bare/WareTotalSet_month", bareWareTotal);
    reg("Open/WareTotalSet_month", openWareTotal);
    reg("Bare/WareStockSetH_all_houses", bareWareStockH);
    reg("Open/WareStockSetH_all_houses", openWareStockH);
    reg("Bare/WareStockSetAll", bareWareStockAll);
    reg("Open/WareStockSetAll", openWareStockAll);
    reg("Bare/PutinLines_year", barePutinLines);
    reg("Open/PutinLines_year", openPutinLines);
    const std::pair<const char*, TPlanStatement> plans[] = {{"WareBalanceAll", TPlanStatement::WareBalanceAll},
                                                            {"WareBalanceHouse", TPlanStatement::WareBalanceHouse},
                                                            {"LoadUntil", TPlanStatement::LoadUntil}};
    for (const auto& [name, which] : plans)
        for (const bool notIndexed : {false, true})
            benchmark::RegisterBenchmark((std::string("Plan/") + name + (notIndexed ? "/not_indexed" : "/program")).c_str(),
                                         planRead, which, notIndexed)
                ->Unit(benchmark::kMillisecond)->Iterations(iterations());

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%d wares x %d warehouses, %lld bill lines\n", g_options.Wares + g_options.QuietWares, g_options.Houses,
                g_summary.Lines);
    for (const char* set : {"WareTotalSet_month", "WareStockSetH_all_houses", "WareStockSetAll", "PutinLines_year"}) {
        const double bare = secondsOf(std::string("Bare/") + set), open = secondsOf(std::string("Open/") + set);
        const double bareCpu = secondsOf(std::string("Bare/") + set, g_cpuSeconds);
        const double openCpu = secondsOf(std::string("Open/") + set, g_cpuSeconds);
        std::printf("%-26s open %8.1f ms, bare %8.1f ms, ratio %.2f; processor time: open %8.1f ms, bare %8.1f ms, ratio %.2f\n",
                    set, open * 1000, bare * 1000, bare > 0 ? open / bare : 0.0, openCpu * 1000, bareCpu * 1000,
                    bareCpu > 0 ? openCpu / bareCpu : 0.0);
    }
    for (const char* statement : {"WareBalanceAll", "WareBalanceHouse", "LoadUntil"}) {
        const std::string name = std::string("Plan/") + statement;
        const double program = secondsOf(name + "/program"), best = secondsOf(name + "/not_indexed");
        const double programCpu = secondsOf(name + "/program", g_cpuSeconds), bestCpu = secondsOf(name + "/not_indexed", g_cpuSeconds);
        std::printf("%-26s as written %8.1f ms, lines not indexed %8.1f ms, ratio %.2f; processor time ratio %.2f\n", statement,
                    program * 1000, best * 1000, best > 0 ? program / best : 0.0, bestCpu > 0 ? programCpu / bestCpu : 0.0);
    }
    std::printf("peak resident memory: %lld MB\n", peakRssKb() / 1024);
    std::fflush(stdout);
    Db().Close();
    return 0;
}
