// What the operations log costs.
//
//   bench_oplog [benchmark options]
//   ZNCK_BENCH_LOG_ROWS=N  entries of the long log (default 1,000,000)
//   ZNCK_BENCH_PG=conn     a PostgreSQL server ("Provider=QPSQL;Data Source=...;Initial Catalog=postgres;...")
//                          on which databases of its own are made and dropped; without it (or
//                          ZNCK_TEST_PG) only SQLite runs
//
// Save20/*: new put-in bills of 20 lines saved by their bill object, in pairs of one save with
// its log entry and one without (the bill images the log takes included), the order turning from
// pair to pair. Edit20/*: the same for a saved bill whose 20 lines all change; before a save with
// its entry the bill is loaded again, untimed, as the operator's window would have it. The shares
// printed at the end are what recording adds to a save: the median save with its entry against
// the median save without (means beside them), and the median of each pair's difference against
// the median save without, which a slow spell of the shared machine hits on both sides alike.
// Beside them, the same for the processor time of the saves, which other work on the machine
// stretches less than the clock (though it leaves out the waits for the disk).
//   ZNCK_BENCH_SAVE_PAIRS=N  pairs of saves per benchmark (default 200)
// FirstScreen/*: the log window's first query (the newest page of the last 30 days), and with a
// text to find, on a log of N entries over two years.

#include "BenchDb.h"
#include "base/LocalTime.h"

#include "data/Database.h"
#include "data/DataSet.h"
#include "data/Schema.h"
#include "documents/PutinBill.h"
#include "masterdata/IdFlds.h"
#include "masterdata/WareFlds.h"
#include "services/OpLog.h"
#include "services/OpLogSet.h"
#include "services/Operator.h"
#include "services/StartValues.h"
#include "shell/Install.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <numeric>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Lines = 20;

void fillBill(TPutinBill& bill, int round)
{
    bill.NewBill();
    TDataSet& m = *bill.Master().DataSet();
    m.Edit();
    bill.Master().HouseIdFld->SetValue(1);
    bill.Master().HandmanIdFld->SetValue(1);
    m.Post();
    const int wares = Db().SelectValue(QStringLiteral("select count(*) from ware")).toInt();
    for (int r = 0; r < Lines; ++r) {
        TDataSet& d = *bill.Details().DataSet();
        d.Append();
        bill.Details().Ware().WareIdFld->SetValue(1 + (r + round) % wares);
        bill.Details().QtyFld->SetValue(r + 1);
        bill.Details().PriceFld->SetValue(1.5 + r);
        d.Post();
    }
}

// Every line's quantity and price changed, and the note.
void changeBill(TPutinBill& bill, int round)
{
    TDataSet& m = *bill.Master().DataSet();
    m.Edit();
    bill.Master().NoteFld->SetValue(QStringLiteral("第%1次").arg(round));
    m.Post();
    TDataSet& d = *bill.Details().DataSet();
    for (d.First(); !d.Eof(); d.Next()) {
        d.Edit();
        bill.Details().QtyFld->SetValue(bill.Details().QtyFld->AsFloat() + 1);
        d.Post();
    }
}

std::map<std::string, double> g_seconds;   // name -> mean seconds of one first screen

void note(benchmark::State& state, const std::string& name, double total, int n)
{
    const double each = n ? total / n : 0;
    g_seconds[name] = each;
    state.counters["ms_each"] = each * 1000;
}

// The seconds of the saves with their entries and without, on the clock and of processor time;
// the i-th of each list belong to one pair.
struct TTurns {
    std::vector<double> With, Without;
    std::vector<double> WithCpu, WithoutCpu;
};
std::vector<std::pair<std::string, TTurns>> g_turns;

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

double mean(const std::vector<double>& v) { return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size()); }

const int SavePairs = envInt("ZNCK_BENCH_SAVE_PAIRS", 200);
// the first pairs prepare the statements and fill the caches: not counted
constexpr int WarmPairs = 4;

void saveBench(benchmark::State& state, const std::string& what, bool pg, bool edit)
{
    TBenchDb db(pg);
    if (!db.Available()) {
        state.SkipWithError("no PostgreSQL server: set ZNCK_BENCH_PG");
        for (auto _ : state) {
        }
        return;
    }
    TTurns turns;
    int round = 0;
    TPutinBill bill;
    fillBill(bill, 0);
    bill.Save();
    bool recorded = true;   // whether the bill was loaded with its image for the log
    for (auto _ : state) {
        const int pair = round / 2;
        // without first in even pairs, with first in odd ones
        const bool record = (round % 2 == 1) == (pair % 2 == 0);
        ++round;
        if (edit) {
            // a bill loaded without recording has no image for its next entry to compare with
            if (record && !recorded) {
                SetOpLogRecording(true);
                bill.Load(bill.Master().IdFld->AsInteger());
            }
            changeBill(bill, round);
        } else {
            fillBill(bill, round);
        }
        SetOpLogRecording(record);
        recorded = record;
        const auto t = Clock::now();
        const double cpu = cpuSeconds();
        bill.Save();
        const double seconds = std::chrono::duration<double>(Clock::now() - t).count();
        if (pair >= WarmPairs) {
            (record ? turns.With : turns.Without).push_back(seconds);
            (record ? turns.WithCpu : turns.WithoutCpu).push_back(cpuSeconds() - cpu);
        }
    }
    SetOpLogRecording(true);
    state.counters["ms_with"] = 1000 * median(turns.With);
    state.counters["ms_without"] = 1000 * median(turns.Without);
    g_turns.emplace_back(what, std::move(turns));
}

void BM_Save20Sqlite(benchmark::State& s) { saveBench(s, "new 20-line bill, SQLite", false, false); }
void BM_Edit20Sqlite(benchmark::State& s) { saveBench(s, "20 lines edited, SQLite", false, true); }
void BM_Save20Postgres(benchmark::State& s) { saveBench(s, "new 20-line bill, PostgreSQL", true, false); }
void BM_Edit20Postgres(benchmark::State& s) { saveBench(s, "20 lines edited, PostgreSQL", true, true); }

// A log of `rows` entries over the two years before today, written in one transaction with
// one prepared statement; each carries a hash like the program's.
void fillLog(int rows)
{
    InTransaction(Db(), [&] {
        QSqlQuery q(Db().Handle());
        q.prepare(Db().TranslateSql(QStringLiteral(
            "insert into oplog(Id,LogTime,LoginId,Program,Computer,Action,ObjKind,ObjId,ObjName,Fields,Hash) "
            "values(:Id,:LogTime,:LoginId,'znck','pc1',:Action,:ObjKind,:ObjId,:ObjName,:Fields,:Hash)")));
        const QDateTime start = QDateTime(QDate::currentDate().addDays(-730), QTime(8, 0));
        const qint64 span = 730LL * 24 * 3600;
        const QStringList users{QStringLiteral("sa"), QStringLiteral("王五"), QStringLiteral("li"), QStringLiteral("zhang")};
        const QStringList kinds{QStringLiteral("入库单"), QStringLiteral("出库单"), QStringLiteral("货品"), QStringLiteral("客户")};
        QByteArray hash;
        for (int k = 1; k <= rows; ++k) {
            const QString fields = QStringLiteral(R"([["数量","%1","%2"],["备注","","第%3行"]])").arg(k % 50).arg(k % 50 + 1).arg(k);
            hash = QCryptographicHash::hash(hash + fields.toUtf8(), QCryptographicHash::Sha256).toHex();
            int i = 0;
            q.bindValue(i++, k);
            q.bindValue(i++, Db().ToDbValue(start.addSecs(span * k / rows)));
            q.bindValue(i++, users[k % 4]);
            q.bindValue(i++, k % 3 ? OpAction::Change : OpAction::Add);
            q.bindValue(i++, kinds[k % 4]);
            q.bindValue(i++, QString::number(k));
            q.bindValue(i++, QStringLiteral("LK%1").arg(k, 8, 10, QChar(u'0')));
            q.bindValue(i++, fields);
            q.bindValue(i++, QString::fromLatin1(hash));
            if (!q.exec())
                throw EZnError(q.lastError().text());
        }
    });
    if (Db().Dialect().Kind() == TDbDialect::Provider::Postgres)
        Db().Execute(QStringLiteral("analyze oplog"));
}

void screenBench(benchmark::State& state, bool pg, const QString& text)
{
    TBenchDb db(pg);
    if (!db.Available()) {
        state.SkipWithError("no PostgreSQL server: set ZNCK_BENCH_PG");
        for (auto _ : state) {
        }
        return;
    }
    const int rows = envInt("ZNCK_BENCH_LOG_ROWS", 1000000);
    const auto made = Clock::now();
    fillLog(rows);
    const double fillSeconds = std::chrono::duration<double>(Clock::now() - made).count();
    TOpLogSet set;
    TOpLogCriteria c;
    c.From = QDate::currentDate().addDays(-30);
    c.To = QDate::currentDate();
    c.Text = text;
    double total = 0;
    int n = 0, shown = 0;
    for (auto _ : state) {
        const auto t = Clock::now();
        set.Query(c);
        shown = set.DataSet()->RecordCount();
        total += std::chrono::duration<double>(Clock::now() - t).count();
        ++n;
    }
    state.counters["entries"] = rows;
    state.counters["shown"] = shown;
    state.counters["fill_s"] = fillSeconds;
    note(state, std::string("Screen") + (pg ? "Postgres" : "Sqlite") + (text.isEmpty() ? "" : "Text"), total, n);
}

void BM_FirstScreenSqlite(benchmark::State& s) { screenBench(s, false, {}); }
void BM_FirstScreenTextSqlite(benchmark::State& s) { screenBench(s, false, QStringLiteral("第99")); }
void BM_FirstScreenPostgres(benchmark::State& s) { screenBench(s, true, {}); }
void BM_FirstScreenTextPostgres(benchmark::State& s) { screenBench(s, true, QStringLiteral("第99")); }

BENCHMARK(BM_Save20Sqlite)->Iterations(2 * (WarmPairs + SavePairs))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Edit20Sqlite)->Iterations(2 * (WarmPairs + SavePairs))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Save20Postgres)->Iterations(2 * (WarmPairs + SavePairs))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Edit20Postgres)->Iterations(2 * (WarmPairs + SavePairs))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstScreenSqlite)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstScreenTextSqlite)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstScreenPostgres)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstScreenTextPostgres)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// What recording adds, as a share of the median save without it.
double added(const std::vector<double>& with, const std::vector<double>& without)
{
    const double base = median(without);
    return base > 0 ? 100 * (median(with) - base) / base : 0;
}

// The same from each pair's difference.
double addedInPairs(const std::vector<double>& with, const std::vector<double>& without)
{
    std::vector<double> differences(with.size());
    for (size_t i = 0; i < differences.size(); ++i)
        differences[i] = with[i] - without[i];
    const double base = median(without);
    return base > 0 ? 100 * median(differences) / base : 0;
}

void share(const std::string& what, const TTurns& t)
{
    if (t.Without.empty())
        return;
    std::printf("%-30s median save %.2f ms with its entry, %.2f ms without (%zu each; means %.2f / %.2f ms): "
                "recording adds %.1f%% (median of pairs %.1f%%; processor time %.2f / %.2f ms, %.1f%%)\n",
                what.c_str(), 1000 * median(t.With), 1000 * median(t.Without), t.With.size(), 1000 * mean(t.With),
                1000 * mean(t.Without), added(t.With, t.Without), addedInPairs(t.With, t.Without), 1000 * median(t.WithCpu),
                1000 * median(t.WithoutCpu), added(t.WithCpu, t.WithoutCpu));
}

} // namespace

int main(int argc, char** argv)
{
    KeepLocalTimeZone();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [what, turns] : g_turns)
        share(what, turns);
    benchmark::Shutdown();
    return 0;
}
