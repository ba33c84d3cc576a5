// Moving a generated single-user database onto PostgreSQL, against a bulk load of the same rows.
//
//   bench_migrate [benchmark options]
//   ZNCK_BENCH_PG="Provider=QPSQL;Data Source=...;Initial Catalog=postgres;User ID=...;Password=..."
//                         a server where the benchmark may create and drop databases (default:
//                         ZNCK_TEST_PG; without either the benchmark says so and ends)
//   ZNCK_BENCH_LINES=N    bill lines of the database (default 2,000,000)
//   ZNCK_BENCH_DIR=path   keep the generated database there and use it again next time
//   ZNCK_BENCH_ITERATIONS=N
//
// Migrate: the whole move as the program runs it (tables made, every row read from the file,
// copied, checksummed on both sides, numbering set, one transaction). BulkLoad: what a restore
// tool does with the same rows already in the server's own COPY text form: the same tables made,
// then every table's text sent through COPY by the same client library in one transaction. The
// texts are written once beforehand by psql from a migrated database. Peak memory is the
// process's resident high-water mark during the move alone.

#include "BenchTimes.h"
#include "base/LocalTime.h"
#include "StockData.h"

#include "data/Database.h"
#include "data/PgDriver.h"
#include "data/PgErrors.h"
#include "data/Schema.h"
#include "maintenance/Migration.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QString g_server;
TDatabase* g_source = nullptr;
QString g_copyDir;
QStringList g_order;
qint64 g_rows = 0;
qint64 g_copyBytes = 0;
long long g_migratePeakKb = 0;

QString connectionTo(const QString& database)
{
    return TDatabase::WithConnectionValue(g_server, QStringLiteral("Initial Catalog"), database);
}

void admin(const QString& sql)
{
    TDatabase db;
    db.Open(g_server);
    db.Execute(sql);
}

QString freshDatabase()
{
    static int n = 0;
    const QString name = QStringLiteral("znck_bench_%1_%2").arg(QCoreApplication::applicationPid()).arg(++n);
    admin(QStringLiteral("drop database if exists %1").arg(name));
    admin(QStringLiteral("create database %1").arg(name));
    return name;
}

void dropDatabase(const QString& name) { admin(QStringLiteral("drop database if exists %1 with (force)").arg(name)); }

// Resets the resident high-water mark, so the next reading covers only what follows.
void resetPeak()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

void migrate(benchmark::State& state)
{
    for (auto _ : state) {
        const QString name = freshDatabase();
        resetPeak();
        QElapsedTimer timer;
        timer.start();
        TMigration migration(*g_source, connectionTo(name));
        const QList<TMigratedTable> tables = migration.Run();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        g_migratePeakKb = std::max(g_migratePeakKb, peakRssKb());
        qint64 rows = 0;
        for (const TMigratedTable& t : tables)
            rows += t.TargetRows;
        state.counters["rows"] = double(rows);
        dropDatabase(name);
    }
}

void bulkLoad(benchmark::State& state)
{
    for (auto _ : state) {
        const QString name = freshDatabase();
        QElapsedTimer timer;
        timer.start();
        {
            TDatabase db;
            db.Open(connectionTo(name));
            auto* pg = dynamic_cast<TPgDriver*>(db.Handle().driver());
            db.BeginTrans();
            db.Execute(QStringLiteral("set local statement_timeout = 0"));
            CreateSchema(db, false);
            for (const QString& table : g_order) {
                QFile f(g_copyDir + u'/' + table.toLower());
                f.open(QIODevice::ReadOnly);
                pg->CopyIn(QStringLiteral("copy %1 from stdin").arg(PgQuoteIdentifier(table.toLower())), [&](QByteArray& chunk) {
                    chunk = f.read(1 << 20);
                    return !chunk.isEmpty();
                });
            }
            db.CommitTrans();
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        dropDatabase(name);
    }
}

// The COPY texts of every table, written by psql from one migrated database.
void writeCopyTexts(const QString& dir)
{
    const QString name = freshDatabase();
    TMigration(*g_source, connectionTo(name)).Run();
    const QString cs = connectionTo(name);
    const auto value = [&](const char* key) { return TDatabase::ConnectionValue(cs, QString::fromLatin1(key)); };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), value("Password"));
    for (const QString& table : g_order) {
        QProcess psql;
        psql.setProcessEnvironment(env);
        psql.start(QStringLiteral("psql"), {QStringLiteral("-h"), value("Data Source"), QStringLiteral("-p"), value("Port"),
                                            QStringLiteral("-U"), value("User ID"), QStringLiteral("-d"), name, QStringLiteral("-X"),
                                            QStringLiteral("-q"), QStringLiteral("-c"),
                                            QStringLiteral("\\copy %1 to '%2/%3'").arg(PgQuoteIdentifier(table.toLower()), dir, table.toLower())});
        if (!psql.waitForFinished(600000) || psql.exitCode() != 0)
            throw std::runtime_error("psql \\copy failed: " + psql.readAllStandardError().toStdString());
        g_copyBytes += QFileInfo(dir + u'/' + table.toLower()).size();
    }
    dropDatabase(name);
}

} // namespace

int main(int argc, char** argv)
{
    KeepLocalTimeZone();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_server = qEnvironmentVariable("ZNCK_BENCH_PG", qEnvironmentVariable("ZNCK_TEST_PG"));
    if (g_server.isEmpty()) {
        std::printf("bench_migrate: set ZNCK_BENCH_PG (or ZNCK_TEST_PG) to a PostgreSQL server's connection\n");
        return 0;
    }

    TStockDataOptions options;
    options.Lines = 2000000;
    if (const QByteArray env = qgetenv("ZNCK_BENCH_LINES"); !env.isEmpty())
        options.Lines = env.toLongLong();
    QTemporaryDir dir;
    const QString keep = qEnvironmentVariable("ZNCK_BENCH_DIR");
    {
        TDatabase source;
        const TStockDataSummary summary = OpenStockDatabase(source, keep.isEmpty() ? dir.path() : keep, options);
        g_source = &source;
        g_order = TMigration::CopyOrder(source);
        for (const QString& t : g_order)
            g_rows += source.SelectValue(QStringLiteral("select count(*) from \"%1\"").arg(t)).toLongLong();
        const QString file = TDatabase::ConnectionValue(source.ConnectionString(), QStringLiteral("Data Source"));

        QTemporaryDir copies;
        g_copyDir = copies.path();
        writeCopyTexts(g_copyDir);

        benchmark::RegisterBenchmark("Migrate", migrate)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(iterations());
        benchmark::RegisterBenchmark("BulkLoad", bulkLoad)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(iterations());
        RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();

        const double migrateS = secondsOf("Migrate"), loadS = secondsOf("BulkLoad");
        std::printf("\n%lld bill lines (%lld bills), %lld rows in %lld tables; SQLite file %.0f MB, COPY text %.0f MB\n",
                    summary.Lines, summary.Bills, g_rows, qint64(g_order.size()), QFileInfo(file).size() / 1048576.0,
                    g_copyBytes / 1048576.0);
        std::printf("migrate %.2f s, bulk load %.2f s, ratio %.2f\n", migrateS, loadS, loadS > 0 ? migrateS / loadS : 0.0);
        std::printf("peak resident memory during the move: %lld MB\n", g_migratePeakKb / 1024);
        std::fflush(stdout);
        g_source = nullptr;
    }
    return 0;
}
