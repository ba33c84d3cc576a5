/*
 * Opens import sources as sheets of rows. Open looks at the first bytes and the suffix and passes
 * the file to the xlsx, xls or CSV reader. The CSV reader decodes the text, guesses the separator
 * from the first record, splits quoted fields, and feeds each record into a TSheetBuilder. The
 * builder drops empty cells and rows and enforces the row and cell limits. It also records merged
 * areas; Take then turns the sparse rows into dense ones, with the first kept row as titles and
 * the source row number of each data row. CellText gives the single text form of a cell value,
 * which the importers also use.
 */
#include "Spreadsheet.h"

#include "SpreadsheetReaders.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTime>
#include <algorithm>
#include <cmath>

TSpreadsheet::~TSpreadsheet() = default;

QString TSpreadsheet::FileFilter()
{
    return QStringLiteral("电子表格文件(*.xlsx *.xls *.csv *.txt);;Excel文件(*.xlsx *.xls);;CSV文本文件(*.csv *.txt);;所有文件(*)");
}

void ThrowTooManyRows(int limit)
{
    throw ESpreadsheetError(
        QStringLiteral("工作表的数据超过%1行, 一次不能导入这么多. 请把它分成几个较小的文件分别导入.").arg(limit));
}

void ThrowTooLarge(const QString& what)
{
    throw ESpreadsheetError(QStringLiteral("文件太大: %1, 请把它分成几个较小的文件分别导入.").arg(what));
}

QString CellText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double: {
        const double d = value.toDouble();
        // Whole numbers below 1e15 print without a fraction: 12.0 gives "12". Other values keep 15
        // significant digits, so 0.1 + 0.2 prints as "0.3" and not with trailing digit noise.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    default: return value.toString();
    }
}

// ---- sheet builder

namespace {
bool isEmptyValue(const QVariant& v)
{
    // A null value and an empty string both count as empty, but a string of spaces does not.
    if (!v.isValid() || v.isNull())
        return true;
    return v.typeId() == QMetaType::QString && v.toString().isEmpty();
}
} // namespace

void TSheetBuilder::AddRow(int row, const QList<QPair<int, QVariant>>& cells)
{
    TRow r{row, {}};
    for (const auto& c : cells)
        if (!isEmptyValue(c.second) && c.first >= 0)
            r.Cells << c;
    if (r.Cells.isEmpty())
        return;
    // the title row does not count
    if (m_rows.size() > m_limits.MaxRows)
        ThrowTooManyRows(m_limits.MaxRows);
    m_cells += r.Cells.size();
    if (m_cells > m_limits.MaxCells)
        throw ESpreadsheetError(QStringLiteral("工作表的内容太多(超过%1个单元格), 请把它分成几个较小的文件分别导入.")
                                    .arg(m_limits.MaxCells));
    m_rows << std::move(r);
}

void TSheetBuilder::AddMerge(int firstRow, int firstCol, int lastRow, int lastCol)
{
    if (firstRow < 0 || firstCol < 0 || lastRow < firstRow || lastCol < firstCol)
        return;
    if (firstRow == lastRow && firstCol == lastCol)
        return;
    if (m_merges.size() >= 100000)   // more merges than any real sheet has: the rest are ignored
        return;
    m_merges << TMerge{firstRow, firstCol, lastRow, lastCol};
}

TSheetData TSheetBuilder::Take(const QString& name)
{
    TSheetData sheet;
    sheet.Name = name;
    if (m_rows.isEmpty())
        return sheet;

    // column count: the widest row
    int columns = 0;
    for (const TRow& r : m_rows)
        for (const auto& c : r.Cells)
            columns = std::max(columns, c.first + 1);
    // The check is done in 64 bits because the dense sheet reserves every column of every row.
    // Example: 1000 rows in which one cell sits in column 5000 need 5,000,000 cells, even though
    // few are filled.
    if (qint64(columns) * m_rows.size() > m_limits.MaxCells)
        throw ESpreadsheetError(QStringLiteral("工作表的内容太多(超过%1个单元格), 请把它分成几个较小的文件分别导入.")
                                    .arg(m_limits.MaxCells));

    QList<QVariantList> dense;
    QList<int> sources;
    dense.reserve(m_rows.size());
    for (TRow& r : m_rows) {
        QVariantList values(columns);
        for (auto& c : r.Cells)
            values[c.first] = std::move(c.second);
        dense << std::move(values);
        sources << r.Source;
        r.Cells.clear();
    }
    m_rows.clear();

    // merged areas show their top-left value in each of their cells that has a row here
    for (const TMerge& m : std::as_const(m_merges)) {
        // The binary search relies on rows having been added in rising source order. A merge whose
        // top-left row was dropped as empty is skipped.
        const auto first = std::lower_bound(sources.cbegin(), sources.cend(), m.R1);
        if (first == sources.cend() || *first != m.R1 || m.C1 >= columns)
            continue;
        const QVariant v = dense[int(first - sources.cbegin())][m.C1];
        if (isEmptyValue(v))
            continue;
        // Only empty cells inside the area are filled, and only in rows that were kept. A merge
        // over the title row therefore repeats its title in each covered column.
        for (auto it = first; it != sources.cend() && *it <= m.R2; ++it) {
            QVariantList& row = dense[int(it - sources.cbegin())];
            for (int c = m.C1; c <= std::min(m.C2, columns - 1); ++c)
                if (isEmptyValue(row[c]))
                    row[c] = v;
        }
    }

    // The first kept row becomes the titles, even when it is not the first row of the source.
    // SourceRows then holds the source row of each data row, in the same order as Rows.
    const QVariantList titles = dense.takeFirst();
    sources.removeFirst();
    for (int c = 0; c < columns; ++c) {
        const QString t = CellText(titles[c]).trimmed();
        // A blank title gets a name from its 1-based column position, such as "第3列", so every
        // column can still be mapped.
        sheet.Titles << (t.isEmpty() ? QStringLiteral("第%1列").arg(c + 1) : t);
    }
    sheet.Rows = std::move(dense);
    sheet.SourceRows = std::move(sources);
    return sheet;
}

// ---- opening

namespace {

enum class TFileKind { Zip, Compound, Text, Unknown };

TFileKind kindOf(const QByteArray& head, const QString& path)
{
    // These are the signature bytes of a zip archive, which an xlsx file is, and of a compound
    // document, which an xls file is. Only when neither signature is found does the suffix decide,
    // so a misnamed xlsx still opens as xlsx.
    if (head.startsWith(QByteArrayLiteral("PK\x03\x04")))
        return TFileKind::Zip;
    if (head.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")))
        return TFileKind::Compound;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt"))
        return TFileKind::Text;
    return TFileKind::Unknown;
}

} // namespace

std::unique_ptr<TSpreadsheet> TSpreadsheet::Open(const QString& path, const TSheetLimits& limits)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        throw ESpreadsheetError(QStringLiteral("源文件%1不存在,请检查.").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw ESpreadsheetError(QStringLiteral("无法打开文件%1: %2").arg(path, file.errorString()));
    // peek reads the first bytes without moving the read position, and the file is closed before
    // the readers reopen it by path.
    const QByteArray head = file.peek(8);
    switch (kindOf(head, path)) {
    case TFileKind::Zip: file.close(); return OpenXlsxFile(path, limits);
    case TFileKind::Compound: file.close(); return OpenXlsFile(path, limits);
    case TFileKind::Text: {
        // Text files are read whole into memory, so their size is capped at 512 MiB before
        // reading.
        if (file.size() > qint64(512) * 1024 * 1024)
            throw ESpreadsheetError(QStringLiteral("文件%1太大, 请把它分成几个较小的文件分别导入.").arg(path));
        return OpenCsv(file.readAll(), QFileInfo(path).completeBaseName(), limits);
    }
    case TFileKind::Unknown: break;
    }
    throw ESpreadsheetError(
        QStringLiteral("文件%1不是可以导入的电子表格. 请选择Excel文件(.xlsx, .xls)或CSV文本文件(.csv).").arg(path));
}

// ---- CSV

namespace {

QString decodeText(const QByteArray& data)
{
    // A byte-order mark decides the encoding and is cut off. Without one, a NUL byte rules out
    // 8-bit text.
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.constData() + 3, data.size() - 3);
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        QStringDecoder d(data.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                         QStringDecoder::Flag::Stateless);
        return d(data.mid(2));
    }
    if (data.contains('\0'))
        throw ESpreadsheetError(QStringLiteral("文件不是文本文件, 不能按CSV读取."));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(data);
    // The UTF-8 decode is strict. One invalid sequence sends the whole file to GB18030, or to GBK
    // when this Qt build lacks GB18030.
    if (!utf8.hasError())
        return text;
    // not UTF-8: the Chinese code page that spreadsheet programs here save text in
    QStringDecoder gbk("GB18030", QStringDecoder::Flag::Stateless);
    if (!gbk.isValid())
        gbk = QStringDecoder("GBK", QStringDecoder::Flag::Stateless);
    if (!gbk.isValid())
        throw ESpreadsheetError(QStringLiteral("无法识别文件的文字编码."));
    return gbk(data);
}

// The separator used most in the first record: comma, semicolon or tab (comma on a tie).
QChar guessSeparator(const QString& text)
{
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted && c == u',')
            ++comma;
        else if (!quoted && c == u';')
            ++semicolon;
        else if (!quoted && c == u'\t')
            ++tab;
    }
    // Tab wins only with more tabs than commas and at least as many as semicolons. Example:
    // "a;b;c,d" gives ';' because 2 > 1, and a header with no separator gives ','.
    if (tab > comma && tab >= semicolon)
        return u'\t';
    if (semicolon > comma)
        return u';';
    return u',';
}

class TCsvSheet : public TSpreadsheet {
public:
    TCsvSheet(const QByteArray& data, const QString& name, const TSheetLimits& limits)
        : TSpreadsheet(limits), m_data(data)
    {
        m_names << (name.isEmpty() ? QStringLiteral("Sheet1") : name);
    }

    TSheetData ReadSheet(int index) override
    {
        if (index != 0)
            throw ESpreadsheetError(QStringLiteral("没有这个工作表."));
        const QString text = decodeText(m_data);
        const QChar sep = guessSeparator(text);
        TSheetBuilder builder(m_limits);
        QList<QPair<int, QVariant>> cells;
        QString field;
        bool quoted = false, wasQuoted = false;
        int row = 0;
        // Every field is added at the next column index, with a null QVariant for an empty field,
        // so later columns keep their positions. A quoted empty field "" is stored as empty too.
        const auto endField = [&] {
            if (!field.isEmpty())
                cells << qMakePair(int(cells.size()), QVariant(field));
            else
                cells << qMakePair(int(cells.size()), QVariant());
            field.clear();
            wasQuoted = false;
        };
        const auto endRow = [&] {
            endField();
            // row counts every record, blank ones included, so source row numbers match record
            // numbers even where AddRow drops a row.
            builder.AddRow(row++, cells);
            cells.clear();
        };
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = text[i];
            if (quoted) {
                if (c == u'"') {
                    // A doubled quote inside quotes stands for one quote character. A single quote
                    // ends the quoted part.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        field += u'"';
                        ++i;
                    } else {
                        quoted = false;
                    }
                } else {
                    field += c;
                }
                continue;
            }
            // A quote opens quoting only at the start of a field, and only once. In a"b, or in
            // text after a closing quote, it is kept as a literal character.
            if (c == u'"' && field.isEmpty() && !wasQuoted) {
                quoted = wasQuoted = true;
            } else if (c == sep) {
                endField();
            } else if (c == u'\r' || c == u'\n') {
                // CR LF counts as one line end. CR or LF alone also ends a record.
                if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                    ++i;
                endRow();
            } else {
                field += c;
            }
        }
        // A last record without a line end is still added, and so is an unterminated quoted field.
        // A file that ends in a newline gets no extra empty row.
        if (!field.isEmpty() || !cells.isEmpty() || quoted)
            endRow();
        return builder.Take(m_names.first());
    }

private:
    QByteArray m_data;
};

} // namespace

std::unique_ptr<TSpreadsheet> TSpreadsheet::OpenCsv(const QByteArray& data, const QString& sheetName,
                                                    const TSheetLimits& limits)
{
    return std::make_unique<TCsvSheet>(data, sheetName, limits);
}
