// Typing one character into the ware list's search: from the text change to the first screen of
// the grid shown, against a bare SQL `like` over the same table ("x_bare" is the ratio).
//
//   bench_ware_search [benchmark options]   (ZNCK_BENCH_ROWS=N for another size; default 100,000)

#include "data/Database.h"
#include "base/LocalTime.h"
#include "data/Schema.h"
#include "grid/znDBGrid.h"
#include "masterdata/MasterData.h"
#include "masterdata/WareGrid.h"
#include "masterdata/WareListFrm.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

// State shared by main and the two benchmarks: `dir` holds the database file, `window` is the ware
// list already on screen, and `bareSeconds` is written by BareLike and read by the typing
// benchmark for its ratio.
struct BenchEnv {
    QTemporaryDir dir;
    int rows = 0;
    double bareSeconds = 0;
    TWareListFrm* window = nullptr;
};
BenchEnv* g_env = nullptr;

// The character typed and the pattern the bare query uses for it.
const QString kTyped = QStringLiteral("9");

// Fills `ware` with `rows` rows in one transaction, aborting the process on the first failed
// insert. For i = 1 the code is "00000001", the name "螺栓 M7×27 镀锌" (6+1%20 = 7, 20+7%200 = 27),
// the in price 0.37 and the out price 0.53.
void createWares(TDatabase& db, int rows)
{
    static const char* const brands[] = {"宝钢", "鞍钢", "首钢", "武钢", "马钢", "沙钢", "本钢", "包钢"};
    static const char* const units[] = {"个", "件", "箱", "米", "吨", "套"};
    db.BeginTrans();
    QSqlQuery q(db.Handle());
    q.prepare("insert into ware(Id,ClassId,Code,Name,PartNo,Brand,Unit,InPrice,OutPrice,CostId) "
              "values (?,?,?,?,?,?,?,?,?,0)");
    for (int i = 1; i <= rows; ++i) {
        q.addBindValue(i);
        // ClassId is bound as a null string value.
        q.addBindValue(QVariant(QMetaType(QMetaType::QString)));
        q.addBindValue(QString("%1").arg(i, 8, 10, QChar('0')));
        q.addBindValue(QString("螺栓 M%1×%2 镀锌").arg(6 + i % 20).arg(20 + (i * 7) % 200));
        q.addBindValue(QString("PN-%1-%2").arg(i % 977).arg(i));
        q.addBindValue(QString::fromUtf8(brands[(i * 31) % 8]));
        q.addBindValue(QString::fromUtf8(units[i % 6]));
        q.addBindValue(double((i * 37) % 10000) / 100.0);
        q.addBindValue(double((i * 53) % 15000) / 100.0);
        if (!q.exec())
            std::abort();
    }
    db.CommitTrans();
}

// Mean seconds per iteration; `n` must not be zero.
double meanSeconds(Clock::duration total, benchmark::IterationCount n)
{
    return std::chrono::duration<double>(total).count() / double(n);
}

// Times each iteration with its own clock, including prepare and exec, and reads every column of
// every matching row, so it covers the whole fetch and not only the statement.
void BM_BareLike(benchmark::State& state)
{
    Clock::duration total{};
    qint64 found = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        QSqlQuery q(Db().Handle());
        q.setForwardOnly(true);
        q.prepare("select * from ware where Name like ?");
        q.addBindValue(QStringLiteral("%") + kTyped + QStringLiteral("%"));
        q.exec();
        const int columns = q.record().count();
        while (q.next()) {
            for (int c = 0; c < columns; ++c) {
                QVariant v = q.value(c);
                benchmark::DoNotOptimize(v);
            }
            ++found;
        }
        total += Clock::now() - t0;
    }
    g_env->bareSeconds = meanSeconds(total, state.iterations());
    state.counters["rows"] = g_env->rows;
    // `found` adds up over all iterations, so dividing by the iteration count gives the matches of
    // one run.
    state.counters["found"] = double(found) / double(state.iterations());
}

// Relies on BareLike having run first; when it did not, `bareSeconds` stays 0 and no x_bare
// counter is set.
void BM_TypeOneCharacter(benchmark::State& state)
{
    TWareListFrm& w = *g_env->window;
    w.ComboBox1->setCurrentIndex(1);   // the name
    Clock::duration total{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Timed from the text change to a forced repaint, so the search and the first grid screen
        // are both counted.
        w.Edit1->setText(kTyped);
        w.Grid->View()->viewport()->repaint();
        total += Clock::now() - t0;
        state.PauseTiming();
        // Clearing the box untimed leaves each iteration typing into an empty search.
        w.Edit1->clear();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    const double mean = meanSeconds(total, state.iterations());
    state.counters["rows"] = g_env->rows;
    if (g_env->bareSeconds > 0)
        state.counters["x_bare"] = mean / g_env->bareSeconds;
}

} // namespace

int main(int argc, char** argv)
{
    KeepLocalTimeZone();
    // The offscreen platform lets the window be shown and painted without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    BenchEnv env;
    g_env = &env;
    env.rows = qEnvironmentVariableIsSet("ZNCK_BENCH_ROWS") ? qEnvironmentVariableIntValue("ZNCK_BENCH_ROWS") : 100000;
    Db().Open("Provider=QSQLITE;Data Source=" + env.dir.filePath("wares.db"), true);
    CreateDatabase(Db());
    createWares(Db(), env.rows);
    LoadMasterData();
    {
        // The window is made, shown and its events handled before any benchmark runs, so its own
        // start-up is not timed.
        auto* window = new TWareListFrm;
        window->resize(1200, 800);
        window->show();
        QApplication::processEvents();
        env.window = window;

        benchmark::RegisterBenchmark("BareLike", BM_BareLike)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("TypeOneCharacterInWareList", BM_TypeOneCharacter)->Unit(benchmark::kMillisecond);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        // The window is deleted before the master data and the database are closed.
        delete window;
    }
    CloseMasterData();
    Db().Close();
    g_env = nullptr;
    return 0;
}
