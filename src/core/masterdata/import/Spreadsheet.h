#pragma once

#include "base/Errors.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// A file that cannot be read as a worksheet: the message says why, in words for the operator.
class ESpreadsheetError : public EZnError {
public:
    using EZnError::EZnError;
};

// One worksheet as read: the first non-empty row gives the column titles, the rows below it the
// values. Values are null (empty cell), QString, double, bool, QDate, QDateTime or QTime. Rows
// without any value are left out; every row has as many values as there are titles.
struct TSheetData {
    QString Name;
    QStringList Titles;
    QList<QVariantList> Rows;
    // For each of Rows, the row of the source it came from (0-based; the titles' row not counted
    // among Rows), so that a message can name the line the operator sees in the file.
    QList<int> SourceRows;
};

// What the readers refuse to hold in memory: more data rows than an import takes, more cells, or
// more text than that many cells could hold. Together they keep a reader within about 512 MB,
// whatever a file expands to; each is checked while reading, and the refusal names the limit met.
struct TSheetLimits {
    int MaxRows = 200000;
    qint64 MaxCells = 5000000;
    qint64 MaxSharedStrings = 2000000;        // entries of an .xlsx shared string table
    qint64 MaxTextChars = 32 * 1024 * 1024;   // characters of text, shared strings and cells each
    qint64 MaxMarkupBytes = 1024 * 1024;      // one XML tag or text run (a cell holds 32,767 characters)
};

// "文件太大: …": the file expands past one of the limits, named in `what`.
[[noreturn]] void ThrowTooLarge(const QString& what);

// A workbook opened for import: .xlsx, .xls (BIFF8) or .csv/.txt (one sheet named after the
// file). The kind is found from the content, the extension only decides between text and an
// unknown format.
class TSpreadsheet {
public:
    virtual ~TSpreadsheet();

    // Throws ESpreadsheetError for a missing, unknown, damaged or password-protected file.
    static std::unique_ptr<TSpreadsheet> Open(const QString& path, const TSheetLimits& limits = {});
    // The same readers over bytes in memory (.xls goes through a temporary file).
    static std::unique_ptr<TSpreadsheet> OpenXlsx(const QByteArray& data, const TSheetLimits& limits = {});
    static std::unique_ptr<TSpreadsheet> OpenXls(const QByteArray& data, const TSheetLimits& limits = {});
    static std::unique_ptr<TSpreadsheet> OpenCsv(const QByteArray& data, const QString& sheetName,
                                                 const TSheetLimits& limits = {});

    const QStringList& SheetNames() const { return m_names; }
    // Reads one worksheet whole. Throws ESpreadsheetError when it cannot be read or is too large.
    virtual TSheetData ReadSheet(int index) = 0;

    // The filter of the file dialogs that choose a file to import.
    static QString FileFilter();

protected:
    explicit TSpreadsheet(const TSheetLimits& limits) : m_limits(limits) {}
    QStringList m_names;
    TSheetLimits m_limits;
};

// The text of a cell as the operator sees it: whole numbers without decimals (a barcode stays
// 6901234567890), dates as yyyy-MM-dd, empty for an empty cell.
QString CellText(const QVariant& value);

// Turns sparse cells (row -> column -> value, in row order) into a sheet: titles from the first
// row, empty rows left out, columns without a title named "第N列". Shared by the readers.
class TSheetBuilder {
public:
    explicit TSheetBuilder(const TSheetLimits& limits) : m_limits(limits) {}
    // Cells of the source row `row` (0-based, rows in rising order), columns in any order; empty
    // values are ignored. Throws when the sheet grows past the limits.
    void AddRow(int row, const QList<QPair<int, QVariant>>& cells);
    // A merged area (0-based, inclusive): every cell of it shows the value of its top-left cell.
    void AddMerge(int firstRow, int firstCol, int lastRow, int lastCol);
    TSheetData Take(const QString& name);

private:
    struct TRow {
        int Source;
        QList<QPair<int, QVariant>> Cells;
    };
    TSheetLimits m_limits;
    QList<TRow> m_rows;
    qint64 m_cells = 0;
    struct TMerge {
        int R1, C1, R2, C2;
    };
    QList<TMerge> m_merges;
};

// Too many rows for one import; the limit is named.
[[noreturn]] void ThrowTooManyRows(int limit);
