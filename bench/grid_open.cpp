// Opening a large ware list in the grid: the bare SQL walk, opening the data set and showing the
// grid's first screen, and sorting by two columns with the grid on screen. Each figure also
// shows its ratio to the bare walk ("x_bare").
//
//   bench_grid_open [benchmark options]     (ZNCK_BENCH_ROWS=N for another size; default 100,000)

#include "data/DataSet.h"
#include "base/LocalTime.h"
#include "data/DataSetModel.h"
#include "data/Database.h"
#include "data/QuerySet.h"
#include "grid/znDBGrid.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// Shared state of one run: the temporary directory holding the SQLite file, the database opened on
// it, the row count and the bare walk's mean time. Members are destroyed in reverse order, so db
// goes before dir removes its files.
struct BenchEnv {
    QTemporaryDir dir;
    TDatabase db;
    int rows = 0;
    // Stays 0 until BM_BareQuery has run, and while it is 0 setRatio writes no x_bare.
    double bareSeconds = 0;
};
// Points at main's BenchEnv only while the benchmarks run, and is set back to null before env goes
// out of scope.
BenchEnv* g_env = nullptr;

// Every benchmark reads all ten columns of every row through this one statement, so their times
// compare like for like.
constexpr const char* kSelect = "select * from ware";

// Fills ware with `rows` deterministic rows through one prepared statement in one transaction. Any
// failed insert aborts the process, so no benchmark ever runs on a partial table.
void createWares(TDatabase& db, int rows)
{
    db.Execute("create table ware (Id integer primary key, Code varchar(20), Name varchar(60), PartNo varchar(30), "
               "Brand varchar(30), Unit varchar(10), InPrice float, OutPrice float, ClassId integer, "
               "[Note] varchar(100))");
    // Chosen by (i*31)%8. Since 31%8 is 7, consecutive ids step backwards through all eight
    // brands: i=1 gives index 7, i=2 gives 6.
    static const char* const brands[] = {"宝钢", "鞍钢", "首钢", "武钢", "马钢", "沙钢", "本钢", "包钢"};
    static const char* const units[] = {"个", "件", "箱", "米", "吨", "套"};
    // Without the transaction, SQLite would commit each insert on its own.
    db.BeginTrans();
    QSqlQuery q(db.Handle());
    q.prepare("insert into ware values (?,?,?,?,?,?,?,?,?,?)");
    for (int i = 1; i <= rows; ++i) {
        q.addBindValue(i);
        // The id is zero-padded to eight digits, so 42 becomes "00000042" and text order matches
        // numeric order.
        q.addBindValue(QString("%1").arg(i, 8, 10, QChar('0')));
        // The first number runs from 6 to 25 and the second from 20 to 219, which gives the Brand,
        // Name sort many distinct keys.
        q.addBindValue(QString("螺栓 M%1×%2 镀锌").arg(6 + i % 20).arg(20 + (i * 7) % 200));
        q.addBindValue(QString("PN-%1-%2").arg(i % 977).arg(i));
        q.addBindValue(QString::fromUtf8(brands[(i * 31) % 8]));
        q.addBindValue(QString::fromUtf8(units[i % 6]));
        // Two-decimal prices from 0.00 to 99.99 here and from 0.00 to 149.99 in the next line. For
        // i=1 they are 0.37 and 0.53.
        q.addBindValue(double((i * 37) % 10000) / 100.0);
        q.addBindValue(double((i * 53) % 15000) / 100.0);
        q.addBindValue(i % 150);
        // Every tenth row gets a note; the other rows bind an empty QString().
        q.addBindValue(i % 10 == 0 ? QString("备注%1").arg(i) : QString());
        if (!q.exec())
            std::abort();
    }
    db.CommitTrans();
}

// Divides the hand-summed timed spans by the iteration count, giving the mean seconds per
// iteration.
double meanSeconds(Clock::duration total, benchmark::IterationCount n)
{
    return std::chrono::duration<double>(total).count() / double(n);
}

// If BareQuery was filtered out, bareSeconds stays 0 and only rows is written. For example, 0.30 s
// against a bare 0.10 s gives x_bare 3.0.
void setRatio(benchmark::State& state, double mean)
{
    state.counters["rows"] = g_env->rows;
    if (g_env->bareSeconds > 0)
        state.counters["x_bare"] = mean / g_env->bareSeconds;
}

// A grid on screen at a usual window size.
std::unique_ptr<TznDBGrid> showGrid(TDataSet* ds)
{
    auto grid = std::make_unique<TznDBGrid>();
    grid->resize(1200, 800);
    grid->SetDataSet(ds);
    grid->show();
    // Lets the show and layout events be handled; the synchronous repaint then draws the first
    // screen before the grid is returned.
    QApplication::processEvents();
    grid->View()->viewport()->repaint();
    return grid;
}

void BM_BareQuery(benchmark::State& state)
{
    // The time is summed from steady_clock so that bareSeconds is the same kind of mean that
    // meanSeconds gives the other benchmarks.
    Clock::duration total{};
    qint64 cells = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        QSqlQuery q(g_env->db.Handle());
        // Forward-only mode may let the driver drop rows it has already returned, so this is the
        // cheapest walk.
        q.setForwardOnly(true);
        q.exec(kSelect);
        const int columns = q.record().count();
        while (q.next())
            for (int c = 0; c < columns; ++c) {
                QVariant v = q.value(c);
                // Keeps each fetched value observable, so the reads of the cells cannot be
                // optimised away.
                benchmark::DoNotOptimize(v);
                ++cells;
            }
        total += Clock::now() - t0;
    }
    // Left for the benchmarks registered after this one; each later figure's x_bare is its mean
    // divided by this value.
    g_env->bareSeconds = meanSeconds(total, state.iterations());
    state.counters["rows"] = g_env->rows;
    benchmark::DoNotOptimize(cells);
}

void BM_OpenAndShowFirstScreen(benchmark::State& state)
{
    Clock::duration total{};
    qint64 formatted = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // The set is built and opened inside the timed span, so opening the data set counts in the
        // figure.
        TQuerySet set(&g_env->db);
        set.OpenSql(kSelect);
        auto grid = showGrid(set.DataSet());
        total += Clock::now() - t0;
        // Read after the span is added to total, so it does not count in the mean. It shows how
        // many cells the first screen made the data source format.
        formatted = grid->DataSource()->FormattedCells();
        // Destroying the grid is also kept out of the framework's own timer.
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    setRatio(state, meanSeconds(total, state.iterations()));
    state.counters["cells_formatted"] = double(formatted);
}

void BM_SortTwoColumnsOnScreen(benchmark::State& state)
{
    // The set and the grid are built once, untimed, so the loop times only the sort and the
    // repaint.
    TQuerySet set(&g_env->db);
    set.OpenSql(kSelect);
    auto grid = showGrid(set.DataSet());
    TDataSet* ds = set.DataSet();
    Clock::duration total{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Sorts by Brand and then Name; the repaint that follows draws the re-sorted first screen
        // inside the span.
        ds->SetSort("Brand, Name");
        grid->View()->viewport()->repaint();
        total += Clock::now() - t0;
        state.PauseTiming();
        // Clearing the sort, untimed, puts the set back in its unsorted order, so every iteration
        // sorts from the same start.
        ds->SetSort(QString());
        state.ResumeTiming();
    }
    setRatio(state, meanSeconds(total, state.iterations()));
}

void BM_ScrollOneScreen(benchmark::State& state)
{
    TQuerySet set(&g_env->db);
    set.OpenSql(kSelect);
    auto grid = showGrid(set.DataSet());
    // This figure uses the framework's own timer and sets no counters.
    QScrollBar* bar = grid->View()->verticalScrollBar();
    int to = 0;
    for (auto _ : state) {
        // Wraps to the top by taking the position modulo maximum; std::max(1, ...) keeps the
        // divisor at least 1 when everything fits and maximum is 0. With pageStep 30 and maximum
        // 100 the positions run 30, 60, 90, 20.
        to = (to + bar->pageStep()) % std::max(1, bar->maximum());
        bar->setValue(to);
        grid->View()->viewport()->repaint();
    }
}

} // namespace

int main(int argc, char** argv)
{
    KeepLocalTimeZone();
    // Lets the grid be shown and painted with no display. It must be set before QApplication is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication takes its own options from argc/argv first, then the framework strips its
    // flags.
    benchmark::Initialize(&argc, argv);

    BenchEnv env;
    g_env = &env;
    // qEnvironmentVariableIntValue returns 0 for a value that is not a number, which leaves the
    // table empty.
    env.rows = qEnvironmentVariableIsSet("ZNCK_BENCH_ROWS") ? qEnvironmentVariableIntValue("ZNCK_BENCH_ROWS") : 100000;
    // The database file sits inside the temporary directory and is removed with it when main
    // returns.
    env.db.Open("Provider=QSQLITE;Data Source=" + env.dir.filePath("wares.db"), true);
    createWares(env.db, env.rows);

    // Run order follows registration order, so BareQuery runs first and has stored bareSeconds
    // before the others compute x_bare.
    benchmark::RegisterBenchmark("BareQuery", BM_BareQuery)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenAndShowFirstScreen", BM_OpenAndShowFirstScreen)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SortTwoColumnsOnScreen", BM_SortTwoColumnsOnScreen)->Unit(benchmark::kMillisecond);
    // Reported in microseconds; the other figures are in milliseconds.
    benchmark::RegisterBenchmark("ScrollOneScreen", BM_ScrollOneScreen)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Cleared before env is destroyed, so the pointer never dangles.
    g_env = nullptr;
    return 0;
}
