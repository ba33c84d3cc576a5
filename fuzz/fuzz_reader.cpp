// libFuzzer target for one spreadsheet reader, chosen at compile time (ZNCK_FUZZ_KIND 0 .xlsx,
// 1 .xls, 2 .csv). A reader may refuse an input only with ESpreadsheetError; anything else
// (a crash, a sanitizer report, another exception, a hang) is a finding.
#include "masterdata/import/Spreadsheet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // small limits keep each run short; the code paths are the same
    TSheetLimits limits;
    limits.MaxRows = 5000;
    limits.MaxCells = 100000;
    try {
        std::unique_ptr<TSpreadsheet> book;
#if ZNCK_FUZZ_KIND == 0
        book = TSpreadsheet::OpenXlsx(bytes, limits);
#elif ZNCK_FUZZ_KIND == 1
        book = TSpreadsheet::OpenXls(bytes, limits);
#else
        book = TSpreadsheet::OpenCsv(bytes, QStringLiteral("fuzz"), limits);
#endif
        for (int i = 0; i < book->SheetNames().size() && i < 8; ++i) {
            const TSheetData sheet = book->ReadSheet(i);
            for (const QVariantList& row : sheet.Rows)
                if (row.size() != sheet.Titles.size())
                    __builtin_trap();   // every row is as wide as the titles
        }
    } catch (const ESpreadsheetError&) {
    }
    return 0;
}
