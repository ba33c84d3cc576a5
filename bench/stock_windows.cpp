// The first screen of each summary window on the large ware database against its result set's
// open alone, in one process on one file.
//
//   bench_stock_windows [benchmark options]
//   ZNCK_BENCH_LINES=N, ZNCK_BENCH_WARES=N   size (default 2,000,000 lines, 50,000 wares, 4 warehouses)
//   ZNCK_BENCH_DIR=path                      where the generated database is kept (only read)
//
// Open/<window>    the result set opened with the window's criteria (one month)
// Window/<window>  the window made, queried with the same criteria and its grid painted once
// The ratio Window / Open is printed at the end.

#include "BenchTimes.h"
#include "StockData.h"

#include "data/DataSet.h"
#include "grid/znDBGrid.h"
#include "stock/StockReportFrm.h"
#include "stock/StockSets.h"
#include "stock/Totals.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

const QDate kMonthBegin(2007, 6, 1), kMonthEnd(2007, 6, 30);

template <class TSet>
void openSet(benchmark::State& state)
{
    TPeriodWhere where;
    where.BeginDateFld->SetValue(kMonthBegin.startOfDay());
    where.EndDateFld->SetValue(kMonthEnd.startOfDay());
    for (auto _ : state) {
        TSet set;
        set.Open(where);
        benchmark::DoNotOptimize(set.DataSet()->RecordCount());
    }
}

void firstScreen(benchmark::State& state, TStockReport kind)
{
    for (auto _ : state) {
        auto frm = std::make_unique<TStockReportFrm>(kind);
        auto& where = static_cast<TPeriodWhere&>(frm->Criteria());
        TDataSet& ds = *where.DataSet();
        if (!InEditMode(ds))
            ds.Edit();
        where.BeginDateFld->SetValue(kMonthBegin.startOfDay());
        where.EndDateFld->SetValue(kMonthEnd.startOfDay());
        frm->resize(1280, 900);
        frm->show();
        frm->QueryClick();
        QApplication::processEvents();
        frm->DBGrid()->View()->viewport()->repaint();
        benchmark::DoNotOptimize(frm->ResultSet()->RecordCount());
        state.counters["rows"] = frm->ResultSet()->RecordCount();
        state.PauseTiming();
        frm.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    TStockDataOptions o;
    o.Lines = 2000000;
    o.Wares = 50000;
    o.Houses = 4;
    if (const QByteArray env = qgetenv("ZNCK_BENCH_LINES"); !env.isEmpty())
        o.Lines = env.toLongLong();
    if (const QByteArray env = qgetenv("ZNCK_BENCH_WARES"); !env.isEmpty())
        o.Wares = env.toInt();
    QTemporaryDir tmp;
    const QString keep = qEnvironmentVariable("ZNCK_BENCH_DIR");
    const TStockDataSummary summary = OpenStockDatabase(Db(), keep.isEmpty() ? tmp.path() : keep, o);

    const int n = iterations();
    const auto reg = [n](const char* name, auto fn) {
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->Iterations(n);
    };
    reg("Open/HouseTotal", openSet<THouseTotalSet>);
    reg("Window/HouseTotal", [](benchmark::State& s) { firstScreen(s, TStockReport::HouseTotal); });
    reg("Open/WareTotal", openSet<TWareTotalSet>);
    reg("Window/WareTotal", [](benchmark::State& s) { firstScreen(s, TStockReport::WareTotal); });
    reg("Open/WclassTotal", openSet<TWclassTotalSet>);
    reg("Window/WclassTotal", [](benchmark::State& s) { firstScreen(s, TStockReport::WclassTotal); });
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%d wares x %d warehouses, %lld bill lines, one month\n", o.Wares + o.QuietWares, o.Houses, summary.Lines);
    for (const char* w : {"HouseTotal", "WareTotal", "WclassTotal"}) {
        const double open = secondsOf(std::string("Open/") + w), window = secondsOf(std::string("Window/") + w);
        std::printf("%-12s first screen %8.1f ms, set open %8.1f ms, ratio %.2f\n", w, window * 1000, open * 1000,
                    open > 0 ? window / open : 0.0);
    }
    std::printf("peak resident memory: %lld MB\n", peakRssKb() / 1024);
    std::fflush(stdout);
    Db().Close();
    return 0;
}
