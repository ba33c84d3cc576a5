// The bill window's own cost over its bill object.
//
//   bench_bill_window [benchmark options]
//   ZNCK_BENCH_LINES=N     bill lines of the large database (default 2,000,000)
//   ZNCK_BENCH_WARES=N     its wares (default 50,000)
//   ZNCK_BENCH_DIR=path    keep the generated databases there and use them again next time
//   ZNCK_BENCH_ITERATIONS  iterations of each figure (default 3)
//
// Open/*: a put-in bill of 500 lines loaded by its bill object alone, and opened in its window
// and shown (window, header, grid with its layout and footer sums, first paint), on a small
// database; also the window without a bill, and the bill loaded into a window already on screen
// (as the walk and the finder do). The ratios to the object alone are printed at the end.
// Save/*: a take-out bill of 20 lines saved from its window, and by the bill object alone, on the
// large database, with the stock check on; StockCheck/* is the check by itself over the same 20
// lines, so its share of the save is printed at the end.

#include "BenchTimes.h"
#include "base/LocalTime.h"
#include "StockData.h"

#include "documents/BillFrm.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "documents/PutinBill.h"
#include "documents/TakeoutBill.h"
#include "masterdata/IdFlds.h"
#include "masterdata/MasterData.h"
#include "masterdata/WareFlds.h"
#include "services/Operator.h"
#include "services/StartValues.h"
#include "stock/uWareStockSet.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

int g_billId = 0;         // the 500-line put-in bill
int g_lines = 500;
int g_wares = 0;          // wares of the database in use
int g_house = 1;
int g_next = 0;           // walks the wares so that each saved bill has wares of its own

// The ware columns of a line as the picker fills them, read from the ware itself.
void setWare(TBillDetail& d, int wareId)
{
    QSqlQuery q = Db().Select(QStringLiteral("select Code, Name, InPrice, OutPrice, CostId from ware where Id=:Id"),
                              {MakeParam(QStringLiteral("Id"), wareId)});
    q.next();
    TWareFlds& w = d.Ware();
    w.WareIdFld->SetValue(wareId);
    w.WareCodeFld->SetValue(q.value(0).toString());
    w.WareNameFld->SetValue(q.value(1).toString());
    w.WareInPriceFld->SetValue(q.value(2));
    w.WareOutPriceFld->SetValue(q.value(3));
    w.WareCostIdFld->SetValue(q.value(4));
}

// A new bill in `bill` of `lines` lines, of wares from `firstWare` on, quantity 1, price 2.
void fillBill(TBill& bill, int lines, int firstWare)
{
    bill.NewBill();
    TDataSet& m = *bill.MasterSet().DataSet();
    m.FieldByName(QStringLiteral("HouseId"))->SetValue(g_house);
    bill.MasterSet().HandmanIdFld->SetValue(1);
    m.Post();
    TBillDetail& d = bill.DetailSet();
    for (int k = 0; k < lines; ++k) {
        d.DataSet()->Append();
        setWare(d, 1 + (firstWare + k) % g_wares);
        d.QtyFld->SetValue(1);
        d.PriceFld->SetValue(2);
        d.DataSet()->Post();
    }
}

// ---------------------------------------------------------------- open a bill of 500 lines

void openObject(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state) {
        TPutinBill bill;
        bill.Load(g_billId);
        rows = bill.DetailSet().DataSet()->RecordCount();
    }
    state.counters["lines"] = rows;
}

void openWindow(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state) {
        TBillFrm* frm = OpenBillWindow(0, nullptr, g_billId);
        frm->repaint();
        QApplication::processEvents();
        rows = frm->Bill().DetailSet().DataSet()->RecordCount();
        state.PauseTiming();
        delete frm;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["lines"] = rows;
}

// The window alone, with no bill: what every open pays before the bill.
void emptyWindow(benchmark::State& state)
{
    for (auto _ : state) {
        auto* frm = new TPutinBillFrm;
        frm->show();
        frm->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        delete frm;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// The bill loaded into a window already on screen, as the walk and the finder do.
void reloadInWindow(benchmark::State& state)
{
    TBillFrm* frm = OpenBillWindow(0, nullptr, g_billId);
    frm->repaint();
    QApplication::processEvents();
    for (auto _ : state) {
        frm->OpenBill(g_billId);
        frm->repaint();
        QApplication::processEvents();
    }
    state.counters["lines"] = frm->Bill().DetailSet().DataSet()->RecordCount();
    delete frm;
    QApplication::processEvents();
}

// ---------------------------------------------------------------- save 20 lines on the large database

void saveWindow(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto frm = std::make_unique<TTakeoutBillFrm>();
        frm->show();
        fillBill(frm->Bill(), 20, g_next);
        g_next += 20;
        frm->repaint();
        QApplication::processEvents();   // the window as the clerk sees it before the save
        state.ResumeTiming();
        frm->ActionSave->trigger();
        QApplication::processEvents();
        state.PauseTiming();
        if (frm->Bill().State() != bsBrowse)
            state.SkipWithError("the bill was not saved");
        frm.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void saveObject(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TTakeoutBill bill;
        fillBill(bill, 20, g_next);
        g_next += 20;
        state.ResumeTiming();
        if (!bill.Save())
            state.SkipWithError("the bill was not saved");
    }
}

void stockCheck(benchmark::State& state)
{
    TTakeoutBill bill;
    if (!bill.Load(bill.LastId())) {
        state.SkipWithError("no bill saved before");
        return;
    }
    TDataSet& lines = *bill.DetailSet().DataSet();
    for (auto _ : state) {
        TuWareStockSet check;
        benchmark::DoNotOptimize(check.CheckStock(g_house, lines, TNegativeStock::Warn));
    }
    state.counters["lines"] = lines.RecordCount();
}

// Logs in as sa, with the shared master data the windows' lookups show.
void prepare()
{
    CurrentOperator().Clear();
    CurrentOperator().LoginId = QStringLiteral("sa");
    SetNegativeStockPolicy(TNegativeStock::Warn);   // the check runs; a shortage is stored and not shown
    CloseMasterData();
    LoadMasterData();
    g_wares = Db().SelectValue(QStringLiteral("select count(*) from ware")).toInt();
}

} // namespace

int main(int argc, char** argv)
{
    KeepLocalTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir tmp;
    const QString keep = qEnvironmentVariable("ZNCK_BENCH_DIR");
    const QString dir = keep.isEmpty() ? tmp.path() : keep;
    const auto reg = [](const char* name, void (*fn)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->Iterations(iterations());
    };
    RecordingReporter reporter;

    // a 500-line bill on the small database
    TStockDataOptions small;
    auto start = Clock::now();
    TStockDataSummary sum = OpenStockDatabase(Db(), dir, small);
    const qint64 smallLines = sum.Lines;
    prepare();
    {
        TPutinBill bill;
        fillBill(bill, g_lines, 0);
        if (!bill.Save()) {
            std::fprintf(stderr, "the 500-line bill was not saved\n");
            return 1;
        }
        g_billId = bill.MasterSet().IdFld->AsInteger();
    }
    std::fprintf(stderr, "small database: %d wares, %lld bill lines; ready in %.1f s\n", g_wares, sum.Lines, seconds(start));
    reg("Open/bill_object_500_lines", openObject);
    reg("Open/bill_window_500_lines", openWindow);
    reg("Open/empty_window", emptyWindow);
    reg("Open/bill_in_open_window_500_lines", reloadInWindow);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();
    CloseMasterData();
    Db().Close();

    // saves on the large database: a copy of its own, since every save adds a bill
    TStockDataOptions large;
    large.Lines = 2000000;
    large.Wares = 50000;
    large.Houses = 4;
    if (const QByteArray env = qgetenv("ZNCK_BENCH_LINES"); !env.isEmpty())
        large.Lines = env.toLongLong();
    if (const QByteArray env = qgetenv("ZNCK_BENCH_WARES"); !env.isEmpty())
        large.Wares = env.toInt();
    start = Clock::now();
    bool made = false;
    sum = OpenStockDatabase(Db(), dir, large, &made);
    prepare();
    std::fprintf(stderr, "large database: %d wares, %d warehouses, %lld bill lines; %s in %.1f s\n", g_wares, large.Houses,
                 sum.Lines, made ? "made" : "opened", seconds(start));
    reg("Save/window_20_lines", saveWindow);
    reg("Save/bill_object_20_lines", saveObject);
    reg("StockCheck/20_lines", stockCheck);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double obj = secondsOf("Open/bill_object"), win = secondsOf("Open/bill_window");
    const double empty = secondsOf("Open/empty_window"), again = secondsOf("Open/bill_in_open_window");
    const double objCpu = secondsOf("Open/bill_object", g_cpuSeconds), winCpu = secondsOf("Open/bill_window", g_cpuSeconds);
    const double againCpu = secondsOf("Open/bill_in_open_window", g_cpuSeconds);
    std::printf("\nprocessor time of the open: object %.1f ms, new window %.1f ms (ratio %.2f), into a window on screen %.1f ms "
                "(ratio %.2f)",
                objCpu * 1000, winCpu * 1000, objCpu > 0 ? winCpu / objCpu : 0.0, againCpu * 1000,
                objCpu > 0 ? againCpu / objCpu : 0.0);
    std::printf("\nopen a bill of %d lines (%d wares, %lld bill lines): object %.1f ms, new window %.1f ms (ratio %.2f; the "
                "window without a bill %.1f ms), into a window on screen %.1f ms (ratio %.2f)\n",
                g_lines, small.Wares + small.QuietWares, smallLines, obj * 1000, win * 1000, obj > 0 ? win / obj : 0.0,
                empty * 1000, again * 1000, obj > 0 ? again / obj : 0.0);
    const double save = secondsOf("Save/window"), saveObj = secondsOf("Save/bill_object"), check = secondsOf("StockCheck/");
    const double saveCpu = secondsOf("Save/window", g_cpuSeconds), checkCpu = secondsOf("StockCheck/", g_cpuSeconds);
    std::printf("save of 20 lines (%d wares, %lld bill lines): window %.1f ms, bill object %.1f ms, stock check %.1f ms "
                "(%.0f%% of the window's save); processor time: save %.1f ms, stock check %.1f ms (%.0f%%)\n",
                g_wares, sum.Lines, save * 1000, saveObj * 1000, check * 1000, save > 0 ? 100 * check / save : 0.0,
                saveCpu * 1000, checkCpu * 1000, saveCpu > 0 ? 100 * checkCpu / saveCpu : 0.0);
    std::printf("peak resident memory: %lld MB\n", peakRssKb() / 1024);
    std::fflush(stdout);
    CloseMasterData();
    Db().Close();
    return 0;
}
