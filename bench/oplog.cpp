// What the operations log costs.
//
//   bench_oplog [benchmark options]
//   ZNCK_BENCH_LOG_ROWS=N  entries of the long log (default 1,000,000)
//   ZNCK_BENCH_PG=conn     a PostgreSQL server ("Provider=QPSQL;Data Source=...;Initial Catalog=postgres;...")
//                          on which databases of its own are made and dropped; without it (or
//                          ZNCK_TEST_PG) only SQLite runs
//
// Save20/*: a new put-in bill of 20 lines saved by its bill object, its log entry included.
// Record20/*: the log's part of that save alone: taking the bill's image and writing its entry,
// inside a transaction that has written, as the save's has (rolled back, so the save's commit is
// not counted twice). The share printed at the end is Record20 / (Save20 -
// Record20): what recording adds to a save without it. Edit20 and RecordEdit20 do the same for
// a saved bill whose 20 lines all change.
// FirstScreen/*: the log window's first query (the newest page of the last 30 days), and with a
// text to find, on a log of N entries over two years.

#include "BenchDb.h"
#include "base/LocalTime.h"

#include "data/Database.h"
#include "data/DataSet.h"
#include "data/Schema.h"
#include "documents/BillLog.h"
#include "documents/PutinBill.h"
#include "masterdata/IdFlds.h"
#include "masterdata/WareFlds.h"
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

#include <chrono>
#include <cstdio>
#include <map>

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

std::map<std::string, double> g_seconds;   // name -> mean seconds of one save or record

void note(benchmark::State& state, const std::string& name, double total, int n)
{
    const double each = n ? total / n : 0;
    g_seconds[name] = each;
    state.counters["ms_each"] = each * 1000;
}

// A transaction that has written, as the save's has by the time it records: the engine's
// journal is then open already, and opening it is the save's cost, not the log's.
void beginAsTheSave(TPutinBill& bill)
{
    Db().BeginTrans();
    Db().Execute(QStringLiteral("update putin set Stamp=Stamp+1 where Id=:Id"), {MakeParam(QStringLiteral("Id"), bill.Master().IdFld->AsInteger())});
}

void saveBench(benchmark::State& state, bool pg, bool edit, bool recordOnly)
{
    TBenchDb db(pg);
    if (!db.Available()) {
        state.SkipWithError("no PostgreSQL server: set ZNCK_BENCH_PG");
        for (auto _ : state) {
        }
        return;
    }
    double total = 0, cpu = 0;
    int n = 0, round = 0;
    TPutinBill bill;
    fillBill(bill, 0);
    bill.Save();
    for (auto _ : state) {
        ++round;
        if (!edit) {
            fillBill(bill, round);
            if (!recordOnly) {
                const auto t = Clock::now();
                bill.Save();
                total += std::chrono::duration<double>(Clock::now() - t).count();
            } else {
                bill.Save();
                beginAsTheSave(bill);
                const auto t = Clock::now();
                const double c = cpuSeconds();
                RecordBillSave(bill, nullptr, bill.Image());
                cpu += cpuSeconds() - c;
                total += std::chrono::duration<double>(Clock::now() - t).count();
                Db().RollbackTrans();
            }
        } else {
            changeBill(bill, round);
            if (!recordOnly) {
                const auto t = Clock::now();
                bill.Save();
                total += std::chrono::duration<double>(Clock::now() - t).count();
            } else {
                beginAsTheSave(bill);
                const auto t = Clock::now();
                const double c = cpuSeconds();
                RecordBillSave(bill, bill.LoadedImage(), bill.Image());
                cpu += cpuSeconds() - c;
                total += std::chrono::duration<double>(Clock::now() - t).count();
                Db().RollbackTrans();
                bill.Save();
            }
        }
        ++n;
    }
    note(state, std::string(edit ? "Edit" : "Save") + (recordOnly ? "Record" : "") + (pg ? "Postgres" : "Sqlite"), total, n);
    if (recordOnly)
        state.counters["cpu_ms_each"] = n ? 1000 * cpu / n : 0;
}

void BM_Save20Sqlite(benchmark::State& s) { saveBench(s, false, false, false); }
void BM_Record20Sqlite(benchmark::State& s) { saveBench(s, false, false, true); }
void BM_Edit20Sqlite(benchmark::State& s) { saveBench(s, false, true, false); }
void BM_RecordEdit20Sqlite(benchmark::State& s) { saveBench(s, false, true, true); }
void BM_Save20Postgres(benchmark::State& s) { saveBench(s, true, false, false); }
void BM_Record20Postgres(benchmark::State& s) { saveBench(s, true, false, true); }
void BM_Edit20Postgres(benchmark::State& s) { saveBench(s, true, true, false); }
void BM_RecordEdit20Postgres(benchmark::State& s) { saveBench(s, true, true, true); }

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

BENCHMARK(BM_Save20Sqlite)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Record20Sqlite)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Edit20Sqlite)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecordEdit20Sqlite)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Save20Postgres)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Record20Postgres)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Edit20Postgres)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecordEdit20Postgres)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstScreenSqlite)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstScreenTextSqlite)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstScreenPostgres)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstScreenTextPostgres)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void share(const char* what, const std::string& save, const std::string& record)
{
    if (!g_seconds.count(save) || !g_seconds.count(record))
        return;
    const double s = g_seconds[save], r = g_seconds[record];
    if (s > r)
        std::printf("%-28s save %.2f ms, its log part %.2f ms: recording adds %.1f%%\n", what, s * 1000, r * 1000, 100 * r / (s - r));
}

} // namespace

int main(int argc, char** argv)
{
    KeepLocalTimeZone();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    share("new 20-line bill, SQLite", "SaveSqlite", "SaveRecordSqlite");
    share("edited 20 lines, SQLite", "EditSqlite", "EditRecordSqlite");
    share("new 20-line bill, PostgreSQL", "SavePostgres", "SaveRecordPostgres");
    share("edited 20 lines, PostgreSQL", "EditPostgres", "EditRecordPostgres");
    benchmark::Shutdown();
    return 0;
}
