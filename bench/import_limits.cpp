// Peak memory of reading workbooks made to expand: a few megabytes on disk that unpack to hundreds
// of megabytes of shared strings, text or cells, and the largest sheet the limits still accept.
// Each file is read in a child process of its own, whose peak resident memory is the figure.
//   bench_import_limits

#include "BenchTimes.h"
#include "base/LocalTime.h"

#include "masterdata/import/Spreadsheet.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

namespace {

// A part made of a head, `count` repeats of one unit and a tail, produced as the zip asks for it.
struct TRepeatedPart {
    std::string Head, Unit, Tail;
    long long Count = 0;
    // reading position
    long long Offset = 0;

    // Total length without building the text. Head "<sst>", unit "<si><t/></si>", tail "</sst>"
    // and 22,000,000 repeats give 5 + 6 + 13 × 22,000,000 = 286,000,011 bytes.
    long long Size() const { return (long long)(Head.size() + Tail.size()) + Count * (long long)Unit.size(); }
    // Returns the byte at i, for 0 <= i < Size(), from the head, the repeated unit (position
    // modulo the unit's length) or the tail. With head "<sst>", i=5 is the unit's first byte.
    char At(long long i) const
    {
        if (i < (long long)Head.size())
            return Head[size_t(i)];
        i -= (long long)Head.size();
        // Computed in long long, so a count of 1,000,000,000 cannot overflow.
        if (i < Count * (long long)Unit.size())
            return Unit[size_t(i % (long long)Unit.size())];
        return Tail[size_t(i - Count * (long long)Unit.size())];
    }
};

// libzip source callback that produces the part on demand. state is the heap TRepeatedPart made by
// addPart, and this callback deletes it on ZIP_SOURCE_FREE.
zip_int64_t partSource(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* p = static_cast<TRepeatedPart*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        // Rewinds, so an opened source always starts at byte 0.
        p->Offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Copies at most len bytes, one byte at a time through At. It returns 0 once Offset
        // reaches Size(), which marks the end of the data.
        const long long n = std::min<long long>((long long)len, p->Size() - p->Offset);
        char* out = static_cast<char*>(data);
        for (long long i = 0; i < n; ++i)
            out[i] = p->At(p->Offset + i);
        p->Offset += n;
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        // Only the size is reported as known.
        zip_stat_init(st);
        st->size = zip_uint64_t(p->Size());
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        delete p;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Declares which commands the callback handles; any other command gets -1.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

bool addPart(zip_t* z, const char* name, TRepeatedPart part)
{
    // On success the archive owns the source and its state. If zip_file_add fails, freeing the
    // source runs ZIP_SOURCE_FREE, which deletes the part.
    zip_source_t* src = zip_source_function(z, partSource, new TRepeatedPart(std::move(part)));
    if (!src)
        return false;
    if (zip_file_add(z, name, src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(src);
        return false;
    }
    return true;
}

// A one-sheet workbook whose shared strings and sheet are the given parts.
bool writeWorkbook(const QString& path, TRepeatedPart shared, TRepeatedPart sheet)
{
    int err = 0;
    // ZIP_TRUNCATE replaces any existing file at path.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    // A fixed part: the head only, with no repeats.
    const auto fixed = [](const char* text) { return TRepeatedPart{text, "", "", 0}; };
    // The relationship ids tie the workbook's one sheet to sheet1.xml and the shared strings to
    // sharedStrings.xml. The && chain stops at the first add that fails.
    bool ok = addPart(z, "[Content_Types].xml", fixed("<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"))
        && addPart(z, "_rels/.rels",
                   fixed("<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"))
        && addPart(z, "xl/workbook.xml",
                   fixed("<workbook xmlns:r=\"r\"><sheets><sheet name=\"货品\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"))
        && addPart(z, "xl/_rels/workbook.xml.rels",
                   fixed("<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
                         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
                         "Target=\"sharedStrings.xml\"/></Relationships>"))
        && addPart(z, "xl/sharedStrings.xml", std::move(shared)) && addPart(z, "xl/worksheets/sheet1.xml", std::move(sheet));
    // The parts are generated and compressed only here, so this is where the unpacked megabytes
    // stream through partSource. On failure, zip_discard frees the archive.
    if (zip_close(z) < 0) {
        zip_discard(z);
        return false;
    }
    return ok;
}

struct TCase {
    const char* Name;
    TRepeatedPart Shared, Sheet;
};

// One row of `columns` copies of the cell, with no row number or cell references.
std::string row(int columns, const std::string& cell)
{
    std::string r = "<row>";
    for (int c = 0; c < columns; ++c)
        r += cell;
    return r + "</row>";
}

std::vector<TCase> cases()
{
    // Every sheet begins with a one-cell inline-string header row. The small shared-strings part
    // holds a single string, so the cells of type s with value 0 resolve to it.
    const std::string sst = "<sst>", sstEnd = "</sst>";
    const std::string sheet = "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>品名</t></is></c></row>";
    const std::string sheetEnd = "</sheetData></worksheet>";
    const TRepeatedPart smallShared{sst + "<si><t>a</t></si>", "", sstEnd, 0};
    const TRepeatedPart smallSheet{sheet, "", sheetEnd, 0};
    // Sizes by case: 40,000 strings of 1,000 characters give 40M characters; 10,000 rows of ten
    // 400-character cells give 40M; 200,000 rows of 30 numbers give 6M cells; 199,999 data rows
    // plus the header give 200,000 rows; one text element holds 1,000,000,000 characters.
    return {
        {"22M empty shared strings", {sst, "<si><t/></si>", sstEnd, 22000000}, smallSheet},
        {"shared strings of 40M characters", {sst, "<si><t>" + std::string(1000, 'x') + "</t></si>", sstEnd, 40000}, smallSheet},
        {"one text run of 1 GB", smallShared, {sheet + "<row><c t=\"inlineStr\"><is><t>", "x", "</t></is></c></row>" + sheetEnd, 1000000000LL}},
        {"inline text of 40M characters", smallShared,
         {sheet, row(10, "<c t=\"inlineStr\"><is><t>" + std::string(400, 'y') + "</t></is></c>"), sheetEnd, 10000}},
        {"6M number cells", smallShared, {sheet, row(30, "<c><v>12345.678</v></c>"), sheetEnd, 200000}},
        {"largest accepted: 200,000 rows of 24 cells", smallShared,
         {sheet, row(24, "<c t=\"s\"><v>0</v></c>"), sheetEnd, 199999}},
    };
}

// A fixed-size plain struct, so it can pass through the pipe as raw bytes. PeakKb -1 with an empty
// Message means nothing arrived from the child.
struct TResult {
    long long PeakKb = -1;
    char Message[512] = {};
    double Seconds = 0;
};

// Reads the file in a child; its peak memory is counted from the moment it starts reading.
TResult readInChild(const QString& path)
{
    int fds[2];
    // If the pipe cannot be made, the default result is returned and no child is started.
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // On Linux, writing 5 resets the process's peak resident mark, so the peak read after the
        // reading covers only the reading.
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {   // the peak starts from here
            std::fputs("5", f);
            std::fclose(f);
        }
        TResult r;
        const auto t0 = std::chrono::steady_clock::now();
        try {
            // A workbook the reader rejects throws, and the exception's text becomes the label; a
            // successful read reports its row count.
            const TSheetData s = TSpreadsheet::Open(path)->ReadSheet(0);
            std::snprintf(r.Message, sizeof r.Message, "read: %lld rows", (long long)s.Rows.size());
        } catch (const std::exception& e) {
            std::snprintf(r.Message, sizeof r.Message, "%s", e.what());
        }
        r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.PeakKb = peakRssKb();
        (void)!write(fds[1], &r, sizeof r);
        _exit(0);
    }
    close(fds[1]);
    TResult r;
    // A short read, for example from a child that crashed before writing, falls back to the
    // default result.
    if (read(fds[0], &r, sizeof r) != sizeof r)
        r = {};
    close(fds[0]);
    // Reaps the child once its result is in.
    waitpid(pid, nullptr, 0);
    return r;
}

QTemporaryDir* g_dir = nullptr;

void BM_ReadExpandingWorkbook(benchmark::State& state, const TCase& c)
{
    // The workbook is named after its case and written only if it is absent.
    const QString path = g_dir->filePath(QString::fromUtf8(c.Name) + QStringLiteral(".xlsx"));
    if (!QFileInfo::exists(path) && !writeWorkbook(path, c.Shared, c.Sheet)) {
        state.SkipWithError("writing the workbook failed");
        return;
    }
    TResult r;
    for (auto _ : state) {
        r = readInChild(path);
        // The iteration time is the child's own reading time; fork and the pipe are not counted.
        state.SetIterationTime(r.Seconds);
    }
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
    // Taken from the part sizes, not from the file. The 286,000,011 bytes of empty shared strings
    // come to about 273 MB.
    state.counters["unpacked_MB"] = double(c.Shared.Size() + c.Sheet.Size()) / (1024 * 1024);
    // Comes from the last child. A child that sent nothing leaves PeakKb at -1, which shows as a
    // negative figure.
    state.counters["peak_MB"] = double(r.PeakKb) / 1024.0;
    state.SetLabel(r.Message);
}

} // namespace

int main(int argc, char** argv)
{
    KeepLocalTimeZone();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QTemporaryDir dir;
    g_dir = &dir;
    // Static, so the cases outlive registration; each lambda holds a reference to its case.
    static const std::vector<TCase> all = cases();
    for (const TCase& c : all)
        benchmark::RegisterBenchmark(c.Name, [&c](benchmark::State& s) { BM_ReadExpandingWorkbook(s, c); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseManualTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
