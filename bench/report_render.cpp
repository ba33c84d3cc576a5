// Rendering a list report to PDF with the general list template: 1,000 and 10,000 lines.
// Each size runs in a child process of its own, so its peak memory is its own: "peak_MB" is the
// child's highest resident size while rendering (VmHWM), "data_MB" what it held before the
// render started (Qt, fonts and the filled data set), "ms_per_page" the render time per page.
//
//   bench_report_render [benchmark options]

#include "data/DataSet.h"
#include "base/LocalTime.h"
#include "reports/Rep.h"
#include "reports/ReportEngine.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TResult {
    double Seconds = 0;
    int Pages = 0;
    double DataMB = 0;
    double PeakMB = 0;
};

double statusMB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(strlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// In the child: fill a list of `lines` wares, reset the peak, render it to a PDF file.
TResult renderList(int lines)
{
    TDataSet ds;
    ds.AddField<TStringField>("Code", "货号");
    ds.AddField<TStringField>("Name", "品名", true, 40);
    ds.AddField<TStringField>("Spec", "规格");
    ds.AddField<TStringField>("Unit", "单位");
    auto* qty = ds.AddField<TFloatField>("Qty", "数量");
    qty->DisplayFormat = "0.00";
    auto* fund = ds.AddField<TFloatField>("Fund", "金额");
    fund->DisplayFormat = "#,0.00";
    ds.CreateDataSet();
    for (int i = 1; i <= lines; ++i)
        ds.AppendRecord({QStringLiteral("W%1").arg(i, 6, 10, QChar('0')), QStringLiteral("货品名称 %1 号").arg(i),
                         QStringLiteral("%1×%2mm").arg(i % 50).arg(i % 7), QStringLiteral("个"), i * 1.5, i * 12.25});
    TRepData data;
    data.AddDataSet("d0", &ds);
    data.SetVariable("u_Company", "泽诺贸易有限公司");
    data.SetVariable("u_Operator", "sa");
    const TRepTemplate layout = DefaultTemplate(101);
    QTemporaryDir dir;

    TResult r;
    // the peak so far (start-up, filling) is forgotten; what follows is the render's own
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    r.DataMB = statusMB("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    TReportRenderer renderer(layout, data);
    ExportReportPdf(renderer, dir.filePath("list.pdf"));
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.Pages = renderer.PageCount();
    r.PeakMB = statusMB("VmHWM:");
    return r;
}

TResult inChild(int lines)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const TResult r = renderList(lines);
        (void)!write(fds[1], &r, sizeof r);
        _exit(0);
    }
    close(fds[1]);
    TResult r;
    (void)!read(fds[0], &r, sizeof r);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return r;
}

void BM_ListToPdf(benchmark::State& state)
{
    const int lines = int(state.range(0));
    TResult r;
    for (auto _ : state) {
        r = inChild(lines);
        state.SetIterationTime(r.Seconds);
    }
    state.counters["pages"] = r.Pages;
    state.counters["ms_per_page"] = r.Pages ? r.Seconds * 1000 / r.Pages : 0;
    state.counters["data_MB"] = r.DataMB;
    state.counters["peak_MB"] = r.PeakMB;
}
BENCHMARK(BM_ListToPdf)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    KeepLocalTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
