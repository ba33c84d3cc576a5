// The first screen of each summary window on the large ware database against its result set's
// open alone, and of the line list (明细表) of each bill kind with no criteria, in one process on
// one file.
//
//   bench_stock_windows [benchmark options]
//   ZNCK_BENCH_LINES=N, ZNCK_BENCH_WARES=N   size (default 2,000,000 lines, 50,000 wares, 4 warehouses)
//   ZNCK_BENCH_DIR=path                      where the generated database is kept (only read)
//   ZNCK_BENCH_DB=file                       an existing database of that shape instead, opened as it is
//   ZNCK_BENCH_DB="Provider=QPSQL;..."       or a server database of that shape (e.g. one `znck-cli migrate` filled)
//
// Open/<window>    the result set opened with the window's criteria (one month)
// Window/<window>  the window made, queried with the same criteria and its grid painted once
// The ratio Window / Open is printed at the end.
// Window/WareStock        库存一览表 with its fresh criteria (today, every warehouse), first screen
// Open/WareStock          its result set opened alone with the same criteria
// Ledger/Window           存货明细账 of one ware over a year: the window made, queried, painted
// Ledger/Query            the same query again in that window already on screen, painted
// Ledger/Set              its result set opened alone with the same criteria (its two statements
//                         and the running balance)
// Ledger/Rows             the statement of that ware's rows alone, every column of every row read
// Ledger/Opening          the statement of its opening balance alone, read the same way
// Lines/FirstPage/<kind>  the line list's first page statement alone, stepped through
// Lines/Window/<kind>     the query window made, its line list queried and its first screen painted
// Lines/Totals/<kind>     the count and sums of every line, the background's first step
// Lines/Step/<kind>       one further step of the background reading (StepRows lines)
// Lines/Full/putin        every line read into the set at once, as the window did before (one run)

#include "BenchRead.h"
#include "BenchTimes.h"
#include "base/LocalTime.h"
#include "StockData.h"

#include "data/DataSet.h"
#include "documents/BillQuery.h"
#include "documents/BillReportFrm.h"
#include "documents/LinePages.h"
#include "grid/znDBGrid.h"
#include "masterdata/MasterData.h"
#include "services/Operator.h"
#include "stock/StockReportFrm.h"
#include "stock/StockSets.h"
#include "stock/Totals.h"
#include "stock/WareInoutSet.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSqlQuery>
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

void queryAndPaint(TStockReportFrm& frm)
{
    frm.QueryClick();
    QApplication::processEvents();
    frm.DBGrid()->View()->viewport()->repaint();
}

// Each iteration: the window `make` gives, shown, queried and its grid painted; closed untimed.
template <class Make>
void firstScreens(benchmark::State& state, Make make)
{
    for (auto _ : state) {
        std::unique_ptr<TStockReportFrm> frm = make();
        frm->resize(1280, 900);
        frm->show();
        queryAndPaint(*frm);
        state.counters["rows"] = frm->ResultSet()->RecordCount();
        state.PauseTiming();
        frm.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// A window of that kind whose criteria are the period `begin` to `end`.
std::unique_ptr<TStockReportFrm> periodFrm(TStockReport kind, const QDate& begin, const QDate& end)
{
    auto frm = std::make_unique<TStockReportFrm>(kind);
    auto& where = static_cast<TPeriodWhere&>(frm->Criteria());
    TDataSet& ds = *where.DataSet();
    if (!InEditMode(ds))
        ds.Edit();
    where.BeginDateFld->SetValue(begin.startOfDay());
    where.EndDateFld->SetValue(end.startOfDay());
    return frm;
}

void firstScreen(benchmark::State& state, TStockReport kind)
{
    firstScreens(state, [kind] { return periodFrm(kind, kMonthBegin, kMonthEnd); });
}

// ---- 库存一览表: the stock of every ware today, as the window opens

void openWareStock(benchmark::State& state)
{
    for (auto _ : state) {
        TWareStockSetAllWhere where;
        TWareStockSetAll set;
        set.Open(where);
        benchmark::DoNotOptimize(set.DataSet()->RecordCount());
    }
}

void wareStockScreen(benchmark::State& state)
{
    firstScreens(state, [] { return std::make_unique<TStockReportFrm>(TStockReport::WareStock); });
}

// ---- 存货明细账 of one ware over a year

const QDate kLedgerBegin(2007, 1, 1), kLedgerEnd(2007, 12, 31);
int g_ledgerWare = 1;

std::unique_ptr<TStockReportFrm> ledgerFrm()
{
    auto frm = periodFrm(TStockReport::WareDetail, kLedgerBegin, kLedgerEnd);
    static_cast<TPeriodWhere&>(frm->Criteria()).TakeWare(g_ledgerWare);
    return frm;
}

void ledgerWindow(benchmark::State& state) { firstScreens(state, ledgerFrm); }

void ledgerQuery(benchmark::State& state)
{
    auto frm = ledgerFrm();
    frm->resize(1280, 900);
    frm->show();
    queryAndPaint(*frm);
    for (auto _ : state)
        queryAndPaint(*frm);
    state.counters["rows"] = frm->ResultSet()->RecordCount();
}

void ledgerSet(benchmark::State& state)
{
    TPeriodWhere where;
    TDataSet& ds = *where.DataSet();
    if (!InEditMode(ds))
        ds.Edit();
    where.BeginDateFld->SetValue(kLedgerBegin.startOfDay());
    where.EndDateFld->SetValue(kLedgerEnd.startOfDay());
    where.TakeWare(g_ledgerWare);
    TWareDetailSetH set;
    for (auto _ : state)
        set.Open(where);
    state.counters["rows"] = set.DataSet()->RecordCount();
}

void ledgerRows(benchmark::State& state)
{
    TWareInoutSet probe;
    probe.OpenWarePeriod(g_ledgerWare, kLedgerBegin, kLedgerEnd);   // only for its statement
    const QString sql = probe.SqlText();
    const TDBParameters params = probe.Params();
    long long rows = 0;
    for (auto _ : state)
        rows = ReadAllRows(Db(), sql, params);
    state.counters["rows"] = double(rows);
}

void ledgerOpening(benchmark::State& state)
{
    const QString sql = TWareCalc::BalanceSql(false, {QStringLiteral(":W0")});
    const TDBParameters params{MakeParam("At", kLedgerBegin.addDays(-1)), MakeParam("W0", g_ledgerWare)};
    long long rows = 0;
    for (auto _ : state)
        rows = ReadAllRows(Db(), sql, params);
    state.counters["rows"] = double(rows);
}

// ---- the line lists

const char* const kKinds[] = {"putin", "takeout", "move"};

TLineQuery lineQuery(int kind)
{
    if (kind == 2)
        return TMoveWhere().LineQuery();
    if (kind == 1)
        return TTakeoutReport().LineQuery();
    return TPutinReport().LineQuery();
}

void linesFirstPage(benchmark::State& state, int kind)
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

void linesWindow(benchmark::State& state, int kind)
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

void linesTotals(benchmark::State& state, int kind)
{
    auto frm = shownLines(kind);
    frm->QueryClick();
    frm->StopReading();
    for (auto _ : state)
        frm->LinePages()->ReadTotals();
    state.counters["rows"] = frm->LinePages()->Total();
}

void linesStep(benchmark::State& state, int kind)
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

void linesFull(benchmark::State& state)
{
    for (auto _ : state) {
        TPutinReport r;
        state.counters["rows"] = r.QueryLines();
    }
}

} // namespace

int main(int argc, char** argv)
{
    KeepLocalTimeZone();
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
    const QString given = qEnvironmentVariable("ZNCK_BENCH_DB");
    TStockDataSummary summary;
    if (given.isEmpty()) {
        summary = OpenStockDatabase(Db(), keep.isEmpty() ? tmp.path() : keep, o);
    } else {
        Db().Open(given.startsWith(QLatin1String("Provider=")) ? given : QStringLiteral("Provider=QSQLITE;Data Source=%1;").arg(given));
        summary.Lines = Db().SelectValue("select (select count(*) from putindl)+(select count(*) from takeoutdl)"
                                         "+(select count(*) from movedl)+(select count(*) from regulatedl)").toLongLong();
    }
    // the query windows' lookups
    CurrentOperator().Clear();
    CurrentOperator().LoginId = QStringLiteral("sa");
    LoadMasterData();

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
    reg("Open/WareStock", openWareStock);
    reg("Window/WareStock", wareStockScreen);
    // a ware of the middle of the list, with the history of most
    g_ledgerWare = Db().SelectValue("select min(Id) from ware where Id>=(select max(Id) from ware)/3").toInt();
    reg("Ledger/Window", ledgerWindow);
    reg("Ledger/Query", ledgerQuery);
    reg("Ledger/Set", ledgerSet);
    reg("Ledger/Rows", ledgerRows);
    reg("Ledger/Opening", ledgerOpening);
    for (int kind = 0; kind < 3; ++kind) {
        const std::string name = kKinds[kind];
        const auto lines = [n](const std::string& what, void (*fn)(benchmark::State&, int), int kind) {
            benchmark::RegisterBenchmark(("Lines/" + what).c_str(), fn, kind)->Unit(benchmark::kMillisecond)->Iterations(n);
        };
        lines("FirstPage/" + name, linesFirstPage, kind);
        lines("Window/" + name, linesWindow, kind);
        lines("Totals/" + name, linesTotals, kind);
        lines("Step/" + name, linesStep, kind);
    }
    benchmark::RegisterBenchmark("Lines/Full/putin", linesFull)->Unit(benchmark::kMillisecond)->Iterations(1);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%d wares x %d warehouses, %lld bill lines, one month\n", o.Wares + o.QuietWares, o.Houses, summary.Lines);
    for (const char* w : {"HouseTotal", "WareTotal", "WclassTotal"}) {
        const double open = secondsOf(std::string("Open/") + w), window = secondsOf(std::string("Window/") + w);
        std::printf("%-12s first screen %8.1f ms, set open %8.1f ms, ratio %.2f\n", w, window * 1000, open * 1000,
                    open > 0 ? window / open : 0.0);
    }
    std::printf("库存一览表 (today, every warehouse) first screen %8.1f ms, set open %8.1f ms\n",
                secondsOf("Window/WareStock") * 1000, secondsOf("Open/WareStock") * 1000);
    const double rows = secondsOf("Ledger/Rows");
    const double query = secondsOf("Ledger/Query");
    std::printf("存货明细账 of ware %d, %s to %s: first screen %.1f ms (window made), %.2f ms (queried again); "
                "its rows' statement %.2f ms (ratio %.1f), its opening balance's statement %.2f ms\n",
                g_ledgerWare, qPrintable(kLedgerBegin.toString(Qt::ISODate)), qPrintable(kLedgerEnd.toString(Qt::ISODate)),
                secondsOf("Ledger/Window") * 1000, query * 1000, rows * 1000, rows > 0 ? query / rows : 0.0,
                secondsOf("Ledger/Opening") * 1000);
    const double bare = rows + secondsOf("Ledger/Opening");
    std::printf("存货明细账 set opened alone %.2f ms, ratio %.1f to its two statements' SQL (%.2f ms)\n",
                secondsOf("Ledger/Set") * 1000, bare > 0 ? secondsOf("Ledger/Set") / bare : 0.0, bare * 1000);
    std::printf("\nline lists with no criteria, %d lines shown at once and %d read at each step\n",
                TBillReportFrm(BillReportKind(0)).PageRows, TBillReportFrm(BillReportKind(0)).StepRows);
    for (const char* k : kKinds) {
        const std::string kind = k;
        std::printf("%-8s first screen %6.1f ms (first page's SQL %5.1f ms), then totals %6.1f ms, each step %5.1f ms\n", k,
                    secondsOf("Lines/Window/" + kind) * 1000, secondsOf("Lines/FirstPage/" + kind) * 1000,
                    secondsOf("Lines/Totals/" + kind) * 1000, secondsOf("Lines/Step/" + kind) * 1000);
    }
    std::printf("putin    every line read at once (before): %.1f s\n", secondsOf("Lines/Full/putin"));
    std::printf("peak resident memory: %lld MB\n", peakRssKb() / 1024);
    std::fflush(stdout);
    Db().Close();
    return 0;
}
