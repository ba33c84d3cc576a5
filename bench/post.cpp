// What storing a file of bills costs as the file grows: the command line's post of N put-in
// bills of two lines each, all in one transaction, into a database with no bills.
//
//   bench_post [benchmark options]
//   ZNCK_BENCH_PG=conn   also on a PostgreSQL server (databases of its own are made and dropped)
//
// The ratio printed at the end is the time of the largest file over the smallest; stored in
// time proportional to the bills it is 10.

#include "BenchDb.h"
#include "base/LocalTime.h"

#include "Post.h"
#include "base/Errors.h"
#include "masterdata/MasterData.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>

#include <chrono>
#include <cstdio>
#include <map>

namespace {

QByteArray billFile(int bills, const QStringList& wares, int house, int handman)
{
    QByteArray csv = "BillNo,BizDate,HouseId,HandmanId,WareCode,Qty,Price\n";
    const QByteArray date = QDate::currentDate().toString(Qt::ISODate).toUtf8();
    for (int b = 1; b <= bills; ++b)
        for (int line = 0; line < 2; ++line)
            csv += "P" + QByteArray::number(b) + ',' + date + ',' + QByteArray::number(house) + ',' + QByteArray::number(handman) + ','
                + wares[(2 * b + line) % wares.size()].toUtf8() + ',' + QByteArray::number(1 + line) + ",2.5\n";
    return csv;
}

std::map<std::string, double> g_seconds;

void postBench(benchmark::State& state, bool pg)
{
    const int bills = int(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TBenchDb db(pg);
        if (!db.Available()) {
            state.SkipWithError("no PostgreSQL server: set ZNCK_BENCH_PG");
            return;
        }
        QStringList wares;
        for (QSqlQuery q = Db().Select(QStringLiteral("select Code from ware order by Id")); q.next();)
            wares << q.value(0).toString();
        const int house = Db().SelectValue(QStringLiteral("select min(Id) from warehouse")).toInt();
        const int handman = Db().SelectValue(QStringLiteral("select min(Id) from employee")).toInt();
        const QByteArray csv = billFile(bills, wares, house, handman);
        LoadMasterData();   // as the command line has them open
        state.ResumeTiming();
        const auto t = std::chrono::steady_clock::now();
        std::vector<TPostedBill> posted;
        try {
            posted = PostBillsCsv(bkPutin, csv, [](const QString&) {});
        } catch (const EPostRefused& e) {
            CloseMasterData();
            const std::string why = QStringLiteral("row %1: %2").arg(e.Row).arg(e.Message).toStdString();
            state.SkipWithError(why.c_str());
            return;
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        CloseMasterData();
        if (int(posted.size()) != bills)
            state.SkipWithError("not every bill was stored");
    }
    state.counters["bills"] = bills;
    state.counters["ms_per_bill"] = 1000 * seconds / bills;
    g_seconds[std::string(pg ? "Postgres" : "Sqlite") + std::to_string(bills)] = seconds;
}

void BM_PostSqlite(benchmark::State& s) { postBench(s, false); }
void BM_PostPostgres(benchmark::State& s) { postBench(s, true); }

BENCHMARK(BM_PostSqlite)->Arg(3000)->Arg(10000)->Arg(30000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PostPostgres)->Arg(3000)->Arg(10000)->Arg(30000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    KeepLocalTimeZone();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const char* engine : {"Sqlite", "Postgres"}) {
        const std::string e(engine);
        if (g_seconds.count(e + "3000") && g_seconds.count(e + "30000"))
            std::printf("%s: 30,000 bills %.1f s, 3,000 bills %.1f s: %.1fx\n", engine, g_seconds[e + "30000"],
                        g_seconds[e + "3000"], g_seconds[e + "30000"] / g_seconds[e + "3000"]);
    }
    benchmark::Shutdown();
    return 0;
}
