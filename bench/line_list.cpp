// The line list (明细表) of each bill kind with no criteria, on the large database: its first
// screen against the full read of every line that it replaced, and one background step.
//
//   bench_line_list [benchmark options]
//   ZNCK_BENCH_DB=file                       an existing benchmark database, opened as it is and only read
//   ZNCK_BENCH_LINES=N, ZNCK_BENCH_WARES=N   else the generated one of this size (default 2,000,000
//   ZNCK_BENCH_DIR=path                      lines, 50,000 wares, 4 warehouses), kept there
//   ZNCK_BENCH_ITERATIONS                    iterations of each figure (default 3)
//
// FirstPage/<kind>    the first page's statement alone, stepped through
// Window/<kind>       the window made, queried, its first screen painted (the rest is then stopped)
// Totals/<kind>       the count and sums of every line, the background's first step
// Step/<kind>         one further step of the background reading (TBillReportFrm::StepRows lines)
// Full/putin          every line read into the set, as the window did before (one iteration)

#include "BenchEnv.h"
#include "BenchTimes.h"
#include "StockData.h"

#include "documents/BillReportFrm.h"
#include "grid/znDBGrid.h"

#include "data/DataSet.h"
#include "documents/BillQuery.h"
#include "documents/LinePages.h"
#include "masterdata/MasterData.h"
#include "services/Operator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

const char* const kKinds[] = {"putin", "takeout", "move"};

TLineQuery lineQuery(int kind)
{
    if (kind == 2)
        return TMoveWhere().LineQuery();
    if (kind == 1)
        return TTakeoutReport().LineQuery();
    return TPutinReport().LineQuery();
}

void firstPage(benchmark::State& state, int kind)
{
    const TLineQuery q = lineQuery(kind);
    const int rows = TBillReportFrm(BillReportKind(kind)).PageRows;
    for (auto _ : state) {
        QSqlQuery query = Db().Select(QStringLiteral("select ") + q.Columns + QLatin1Char(' ') + q.From + q.OrderBy() +
                                      QStringLiteral(" limit %1").arg(rows));
        int n = 0;
        while (query.next())
            ++n;
        benchmark::DoNotOptimize(n);
    }
}

std::unique_ptr<TBillReportFrm> shownLines(int kind)
{
    auto frm = std::make_unique<TBillReportFrm>(BillReportKind(kind));
    frm->ApplyEntry(1);
    frm->resize(1280, 900);
    frm->show();
    return frm;
}

void window(benchmark::State& state, int kind)
{
    for (auto _ : state) {
        auto frm = shownLines(kind);
        frm->QueryClick();
        frm->DBGrid->View()->viewport()->repaint();
        state.PauseTiming();
        state.counters["shown"] = frm->DBGrid->DataSet()->RecordCount();
        frm->StopReading();
        frm.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void step(benchmark::State& state, int kind)
{
    auto frm = shownLines(kind);
    frm->QueryClick();
    frm->StopReading();
    for (auto _ : state) {
        frm->LinePages()->ReadMore(frm->StepRows);
        frm->DBGrid->View()->viewport()->repaint();
    }
    state.counters["rows"] = frm->StepRows;
}

void totals(benchmark::State& state, int kind)
{
    auto frm = shownLines(kind);
    frm->QueryClick();
    frm->StopReading();
    for (auto _ : state)
        frm->LinePages()->ReadTotals();
    state.counters["rows"] = frm->LinePages()->Total();
}

void full(benchmark::State& state)
{
    for (auto _ : state) {
        TPutinReport r;
        state.counters["rows"] = r.QueryLines();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir tmp;
    qint64 lines = 0;
    const QString given = qEnvironmentVariable("ZNCK_BENCH_DB");
    if (!given.isEmpty()) {
        Db().Open(QStringLiteral("Provider=QSQLITE;Data Source=%1;").arg(given));
    } else {
        TStockDataOptions o;
        o.Lines = envInt("ZNCK_BENCH_LINES", 2000000);
        o.Wares = envInt("ZNCK_BENCH_WARES", 50000);
        o.Houses = 4;
        const QString keep = qEnvironmentVariable("ZNCK_BENCH_DIR");
        lines = OpenStockDatabase(Db(), keep.isEmpty() ? tmp.path() : keep, o).Lines;
    }
    if (lines == 0)
        lines = Db().SelectValue("select (select count(*) from putindl)+(select count(*) from takeoutdl)"
                                 "+(select count(*) from movedl)+(select count(*) from regulatedl)").toLongLong();
    CurrentOperator().Clear();
    CurrentOperator().LoginId = QStringLiteral("sa");
    LoadMasterData();

    const int n = iterations();
    for (int kind = 0; kind < 3; ++kind) {
        const std::string name = kKinds[kind];
        benchmark::RegisterBenchmark(("FirstPage/" + name).c_str(), firstPage, kind)->Unit(benchmark::kMillisecond)->Iterations(n);
        benchmark::RegisterBenchmark(("Window/" + name).c_str(), window, kind)->Unit(benchmark::kMillisecond)->Iterations(n);
        benchmark::RegisterBenchmark(("Totals/" + name).c_str(), totals, kind)->Unit(benchmark::kMillisecond)->Iterations(n);
        benchmark::RegisterBenchmark(("Step/" + name).c_str(), step, kind)->Unit(benchmark::kMillisecond)->Iterations(n);
    }
    benchmark::RegisterBenchmark("Full/putin", full)->Unit(benchmark::kMillisecond)->Iterations(1);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%lld bill lines in the database\n", lines);
    for (const char* k : kKinds) {
        const std::string kind = k;
        std::printf("%-8s first screen %6.1f ms (first page's SQL %5.1f ms), then totals %6.1f ms, background step %5.1f ms\n", k,
                    secondsOf("Window/" + kind) * 1000, secondsOf("FirstPage/" + kind) * 1000, secondsOf("Totals/" + kind) * 1000,
                    secondsOf("Step/" + kind) * 1000);
    }
    std::printf("putin    every line read at once: %.1f s\n", secondsOf("Full/putin"));
    std::printf("peak resident memory: %lld MB\n", peakRssKb() / 1024);
    std::fflush(stdout);
    Db().Close();
    return 0;
}
