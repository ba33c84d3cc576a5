// Importing wares from a workbook into SQLite: reading the sheet, filling the preview and saving,
// each beside its bare equivalent in the same run (the sheet XML parsed with no cell kept; the same
// rows inserted with one prepared statement in one transaction).
//   bench_import [--rows=N]   (default 100,000 wares; ZNCK_BENCH_ROWS works too)

#include "BenchTimes.h"
#include "base/LocalTime.h"

#include "data/Database.h"
#include "data/Schema.h"
#include "masterdata/import/Importers.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <chrono>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

namespace {

using Clock = std::chrono::steady_clock;
// Turns a steady_clock span into seconds for SetIterationTime. Every benchmark here is registered
// with manual time, so only these spans count.
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Setup shared by all the benchmarks: the temporary directory with the workbook and the database,
// the workbook path, the row count and the sheet read once in main.
struct TEnv {
    QTemporaryDir dir;
    QString file;
    int rows = 0;
    TSheetData sheet;   // read once, for the preview and the bare insert
};
// Set only after setup has succeeded, and cleared before env is destroyed.
TEnv* g_env = nullptr;

// The fifteen header titles. BM_BareInsert reads the cells by their positions in this order, so
// reordering these titles changes which value goes into which column there.
const char* kTitles[] = {"助查码", "货号", "品名", "规格", "品牌", "封装", "条码", "单位", "入库价",
                         "出库价", "库存下限", "库存上限", "备注", "货品类别编码", "成本法代码"};

// Written in a child process, so that the writer's memory does not count in this one's peak.
bool writeWorkbook(const QString& path, int rows)
{
    // The child writes and leaves through _exit, so no destructors or exit handlers run in it. The
    // parent blocks in waitpid until the child has finished.
    const pid_t pid = fork();
    if (pid == 0) {
        lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
        lxw_worksheet* s = workbook_add_worksheet(book, "货品");
        // The titles fill row 0 and data fills rows 1..rows, so the sheet holds rows+1 rows.
        for (int c = 0; c < 15; ++c)
            worksheet_write_string(s, 0, lxw_col_t(c), kTitles[c], nullptr);
        for (int r = 1; r <= rows; ++r) {
            // libxlsxwriter takes C strings, so each QString is converted to UTF-8 for the call.
            const auto text = [&](int c, const QString& v) {
                worksheet_write_string(s, lxw_row_t(r), lxw_col_t(c), v.toUtf8().constData(), nullptr);
            };
            text(0, QStringLiteral("LS%1").arg(r));
            // A six-digit, zero-padded code: r=42 gives "A000042".
            text(1, QStringLiteral("A%1").arg(r, 6, 10, QChar(u'0')));
            text(2, QStringLiteral("货品%1").arg(r));
            text(3, QStringLiteral("M%1×%2").arg(r % 40).arg(r % 97));
            text(4, QStringLiteral("品牌%1").arg(r % 50));
            text(5, QStringLiteral("盒"));
            text(6, QStringLiteral("69%1").arg(r, 11, 10, QChar(u'0')));
            text(7, QStringLiteral("个"));
            // Prices and stock bounds are written as numbers, not text. For r=1234 the values are
            // 23.4, 29.25, 4 and 104.
            worksheet_write_number(s, lxw_row_t(r), 8, (r % 1000) / 10.0, nullptr);
            worksheet_write_number(s, lxw_row_t(r), 9, (r % 1000) / 8.0, nullptr);
            worksheet_write_number(s, lxw_row_t(r), 10, r % 10, nullptr);
            worksheet_write_number(s, lxw_row_t(r), 11, 100 + r % 10, nullptr);
            // Column 12 exists only on every tenth row, and column 13 is never written, so those
            // cells are absent from the XML.
            if (r % 10 == 0)
                text(12, QStringLiteral("备注%1").arg(r));
            worksheet_write_number(s, lxw_row_t(r), 14, 0, nullptr);
        }
        // workbook_close writes the file; its result becomes the child's exit status.
        _exit(workbook_close(book) == LXW_NO_ERROR ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // True only when the child exited normally with status 0, so a crash and a write error both
    // count as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Called before each insert or save, outside the timed span, so every iteration inserts the same
// ids into an empty table.
void emptyWares() { Db().Execute(QStringLiteral("delete from ware")); }

// peakRssKb is in kilobytes and is converted to megabytes here. The figure is the whole process's
// peak so far, so it includes highs reached by earlier benchmarks and by setup.
void peak(benchmark::State& state) { state.counters["peak_MB"] = double(peakRssKb()) / 1024.0; }

// The sheet's XML streamed through the parser, nothing kept.
void BM_BareRead(benchmark::State& state)
{
    long long cells = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        int err = 0;
        // Opens the workbook as a zip and streams sheet1's XML in 64 KiB chunks into an
        // incremental reader.
        zip_t* z = zip_open(QFile::encodeName(g_env->file).constData(), ZIP_RDONLY, &err);
        zip_file_t* f = zip_fopen(z, "xl/worksheets/sheet1.xml", 0);
        QXmlStreamReader x;
        char buf[65536];
        cells = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(f, buf, sizeof buf);
            if (n > 0)
                x.addData(QByteArray::fromRawData(buf, qsizetype(n)));
            // Drains what the reader can parse from the data fed so far.
            // PrematureEndOfDocumentError only means the chunk ended mid-document, so the loop
            // breaks out to fetch more rather than stopping.
            while (!x.atEnd()) {
                // Each start element named c is one cell, so the header row's cells are counted
                // too.
                if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("c"))
                    ++cells;
                if (x.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                    break;
            }
            // n is 0 at the end of the entry and negative on a read error; either way the last
            // chunk has been parsed by now.
            if (n <= 0)
                break;
        }
        zip_fclose(f);
        // The archive was opened read-only, so it is discarded with nothing written back.
        zip_discard(z);
        state.SetIterationTime(seconds(Clock::now() - t0));
    }
    state.counters["cells"] = double(cells);
    peak(state);
}

void BM_Read(benchmark::State& state)
{
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // A full read through the application's reader, the counterpart of BM_BareRead's bare
        // parse of the same XML.
        const TSheetData sheet = TSpreadsheet::Open(g_env->file)->ReadSheet(0);
        state.SetIterationTime(seconds(Clock::now() - t0));
        state.counters["rows"] = double(sheet.Rows.size());
    }
    peak(state);
}

void BM_PreviewFill(benchmark::State& state)
{
    // The importer and its mapping are built once, untimed, and the same importer is refilled on
    // every iteration from the sheet read in main.
    auto imp = TDataImporter::Create(TImportKind::Ware);
    const auto mapping = imp->BuildMapping(g_env->sheet.Titles);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        imp->BuildPreview(g_env->sheet, mapping);
        state.SetIterationTime(seconds(Clock::now() - t0));
    }
    // The preview data set's record count after the last fill.
    state.counters["rows"] = imp->DataSet()->RecordCount();
    peak(state);
}

// The same rows, one prepared statement, one transaction.
void BM_BareInsert(benchmark::State& state)
{
    for (auto _ : state) {
        // Emptied before t0, so the delete is not timed.
        emptyWares();
        const auto t0 = Clock::now();
        QSqlDatabase& h = Db().Handle();
        h.transaction();
        QSqlQuery q(h);
        // Seventeen columns with seventeen placeholders; the addBindValue calls below must follow
        // this order exactly.
        q.prepare(QStringLiteral("insert into ware(Id,ClassId,Code,Name,PartNo,Brand,Package,Barcode,LookId,Unit,InPrice,"
                                 "OutPrice,MinQty,MaxQty,Location,\"Note\",CostId) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        int id = 0;
        for (const QVariantList& r : std::as_const(g_env->sheet.Rows)) {
            // r.value(c) returns an invalid QVariant past the end of a row, for example the note
            // column on rows that have no note.
            const auto text = [&](int c) { return CellText(r.value(c)); };
            q.addBindValue(++id);
            // A null QVariant of string type, so ClassId is stored as SQL NULL.
            q.addBindValue(QVariant(QMetaType(QMetaType::QString)));
            q.addBindValue(text(1));
            q.addBindValue(text(2));
            q.addBindValue(text(3));
            q.addBindValue(text(4));
            q.addBindValue(text(5));
            q.addBindValue(text(6));
            // LookId takes column 0, the first title, while the text columns before and after it
            // take columns 1 to 7 in sheet order.
            q.addBindValue(text(0));
            q.addBindValue(text(7));
            q.addBindValue(r.value(8).toDouble());
            q.addBindValue(r.value(9).toDouble());
            q.addBindValue(r.value(10).toDouble());
            q.addBindValue(r.value(11).toDouble());
            // Location has no column in the sheet and gets an empty string.
            q.addBindValue(QString());
            q.addBindValue(text(12));
            q.addBindValue(r.value(14).toInt());
            if (!q.exec())
                state.SkipWithError(q.lastError().text().toUtf8().constData());
        }
        // The single commit comes before the span ends, so the write to disk is timed.
        h.commit();
        state.SetIterationTime(seconds(Clock::now() - t0));
    }
    peak(state);
}

void BM_Save(benchmark::State& state)
{
    // The importer and mapping are built once. The preview is rebuilt before t0 on every
    // iteration, so only SaveRows is timed, each time on a fresh preview and an empty table.
    auto imp = TDataImporter::Create(TImportKind::Ware);
    const auto mapping = imp->BuildMapping(g_env->sheet.Titles);
    for (auto _ : state) {
        emptyWares();
        imp->BuildPreview(g_env->sheet, mapping);
        const auto t0 = Clock::now();
        imp->SaveRows();
        state.SetIterationTime(seconds(Clock::now() - t0));
    }
    peak(state);
}

// What the wizard does from 下一步 on page 1 to 完成.
void BM_WholeImport(benchmark::State& state)
{
    for (auto _ : state) {
        emptyWares();
        const auto t0 = Clock::now();
        // Reads the file again instead of using g_env->sheet, so reading, mapping, preview and
        // save all count in the span.
        const TSheetData sheet = TSpreadsheet::Open(g_env->file)->ReadSheet(0);
        auto imp = TDataImporter::Create(TImportKind::Ware);
        imp->BuildPreview(sheet, imp->BuildMapping(sheet.Titles));
        imp->SaveRows();
        state.SetIterationTime(seconds(Clock::now() - t0));
    }
    // Counted after the last iteration, it shows how many wares the save stored.
    state.counters["stored"] = Db().SelectValue(QStringLiteral("select count(*) from ware")).toDouble();
    peak(state);
}

// --rows=N overrides ZNCK_BENCH_ROWS, which overrides 100,000. atoi gives 0 for text that is not a
// number, and any result of 0 or less falls back to 100,000, so "--rows=abc" means 100,000.
int rowsFrom(int& argc, char** argv)
{
    int rows = 100000;
    if (const char* env = std::getenv("ZNCK_BENCH_ROWS"); env && *env)
        rows = std::atoi(env);
    int out = 1;
    // Moves the other arguments down over each --rows= entry, so ReportUnrecognizedArguments never
    // sees it.
    for (int k = 1; k < argc; ++k) {
        if (std::strncmp(argv[k], "--rows=", 7) == 0)
            rows = std::atoi(argv[k] + 7);
        else
            argv[out++] = argv[k];
    }
    argc = out;
    return rows > 0 ? rows : 100000;
}

} // namespace

int main(int argc, char** argv)
{
    KeepLocalTimeZone();
    // Runs before QCoreApplication and the framework look at argv, so neither of them sees --rows.
    const int rows = rowsFrom(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TEnv env;
    env.rows = rows;
    env.file = env.dir.filePath(QStringLiteral("wares.xlsx"));
    // Times the writing of the workbook for the setup line printed below.
    const auto t0 = Clock::now();
    if (!writeWorkbook(env.file, rows)) {
        std::fprintf(stderr, "writing the workbook failed\n");
        return 1;
    }
    try {
        // CreateDatabase makes the schema that the ware inserts rely on. A failure here throws and
        // ends the run with status 1.
        Db().Open(QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(env.dir.filePath(QStringLiteral("bench.db"))), true);
        CreateDatabase(Db());
        // Read once here and shared by BM_PreviewFill, BM_BareInsert and BM_Save.
        env.sheet = TSpreadsheet::Open(env.file)->ReadSheet(0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "setting up failed: %s\n", e.what());
        return 1;
    }
    // Printed before any benchmark runs, so the later peak_MB counters can be read against the
    // cost of setup.
    std::fprintf(stderr, "%d wares, workbook %.1f MB, written in %.1f s; peak before the benchmarks %.0f MB\n", rows,
                 double(QFileInfo(env.file).size()) / (1024 * 1024), seconds(Clock::now() - t0),
                 double(peakRssKb()) / 1024);
    g_env = &env;
    // Every benchmark runs the same fixed number of iterations.
    const int n = iterations();
    benchmark::RegisterBenchmark("BM_BareRead", BM_BareRead)->Unit(benchmark::kMillisecond)->Iterations(n)->UseManualTime();
    benchmark::RegisterBenchmark("BM_Read", BM_Read)->Unit(benchmark::kMillisecond)->Iterations(n)->UseManualTime();
    benchmark::RegisterBenchmark("BM_PreviewFill", BM_PreviewFill)->Unit(benchmark::kMillisecond)->Iterations(n)->UseManualTime();
    benchmark::RegisterBenchmark("BM_BareInsert", BM_BareInsert)->Unit(benchmark::kMillisecond)->Iterations(n)->UseManualTime();
    benchmark::RegisterBenchmark("BM_Save", BM_Save)->Unit(benchmark::kMillisecond)->Iterations(n)->UseManualTime();
    benchmark::RegisterBenchmark("BM_WholeImport", BM_WholeImport)->Unit(benchmark::kMillisecond)->Iterations(n)->UseManualTime();
    // The reporter keeps the results, so secondsOf can look up each benchmark's time by name
    // afterwards.
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bareRead = secondsOf("BM_BareRead"), read = secondsOf("BM_Read"), preview = secondsOf("BM_PreviewFill");
    const double bareInsert = secondsOf("BM_BareInsert"), save = secondsOf("BM_Save"), whole = secondsOf("BM_WholeImport");
    // The ratios are printed only if both bare figures are positive, which also covers a filter
    // that skipped them.
    if (bareRead > 0 && bareInsert > 0) {
        std::printf("read / bare read            %.2f\n", read / bareRead);
        std::printf("preview fill / bare read    %.2f\n", preview / bareRead);
        std::printf("save / bare insert          %.2f\n", save / bareInsert);
        // Whole import 0.9 s over bare read 0.1 s plus bare insert 0.2 s prints 3.00, right at the
        // aim.
        std::printf("whole import / (bare read + bare insert)  %.2f  (aim <= 3)\n", whole / (bareRead + bareInsert));
    }
    std::printf("peak resident memory %.0f MB\n", double(peakRssKb()) / 1024);
    benchmark::Shutdown();
    g_env = nullptr;
    Db().Close();
    return 0;
}
