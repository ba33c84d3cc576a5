/*
 * Writes a data set's records to a workbook or a web page through one shared reader,
 * forEachRecord, which hands the display texts of each visible record's columns to a callback.
 * WriteXlsxFile puts each list into a sheet row with libxlsxwriter, after one or two title rows.
 * WriteHtmlFile turns each list into a table row of escaped cells, encodes every line through
 * THtmlEncoder, and writes the finished page in one go. ExportFolder gives the default
 * destination.
 */
#include "grid/GridExport.h"

#include "grid/ColumnTitles.h"

#include "data/DataSet.h"
#include "base/Errors.h"
#include "data/PrivateFiles.h"
#include "base/Home.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>

#include <functional>
#include <xlsxwriter.h>

QString ExportFolder()
{
    // The folder is created here, on every call, rather than left to the caller.
    const QString folder = QDir(HomeFolder()).filePath(QStringLiteral("export"));
    QDir().mkpath(folder);
    return folder;
}

namespace {

// Calls `row` with the display texts of every visible record, first to last, reading the rows in
// place so the cursor and the views stay put. A pending edit is posted first, as moving would.
void forEachRecord(TDataSet* ds, const QList<TExportColumn>& columns, const std::function<void(const QStringList&)>& row)
{
    // No data set, or a closed one, gives no rows at all, while the callers still write their
    // titles.
    if (!ds || !ds->Active())
        return;
    ds->CheckBrowseMode();
    std::vector<TField*> fields;
    for (const TExportColumn& c : columns)
        fields.push_back(ds->FieldByName(c.FieldName));
    QStringList texts;
    for (int i = 0; i < ds->RecordCount(); ++i) {
        // RowAt maps the i-th visible position to its stored row, so records come in display order
        // without moving the cursor.
        const int stored = ds->RowAt(i);
        texts.clear();
        for (TField* f : fields)
            texts << f->DisplayTextAt(stored);
        row(texts);
    }
}

QStringList titlesOf(const QList<TExportColumn>& columns)
{
    QStringList t;
    for (const TExportColumn& c : columns)
        t << c.Title;
    return t;
}

} // namespace

void WriteXlsxFile(const QString& fileName, const QList<TExportColumn>& columns, TDataSet* dataSet)
{
    const QByteArray path = QFile::encodeName(fileName);
    // Every libxlsxwriter error becomes an EZnError that carries the library's own message text.
    auto fail = [&](lxw_error e) {
        throw EZnError(QStringLiteral("无法写入文件 %1:\r\n%2").arg(fileName, QString::fromUtf8(lxw_strerror(e))));
    };
    lxw_workbook* book = workbook_new(path.constData());
    if (!book)
        fail(LXW_ERROR_CREATING_XLSX_FILE);
    // the workbook is freed by workbook_close on every path below, and holds the records
    struct Closer {
        lxw_workbook* book;
        QString file;
        // Runs when a fail throws after the workbook exists, closing it so the partly written file
        // is released. It also makes the file private to its owner, after a successful close as
        // well.
        ~Closer()
        {
            if (book)
                workbook_close(book);
            MakeFilePrivate(file);
        }
    } closer{book, fileName};

    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* text = workbook_add_format(book);
    format_set_num_format_index(text, 49);   // the built-in text format, "@"
    // the whole sheet is text, so what the operator types there later stays text too
    if (lxw_error e = worksheet_set_column(sheet, 0, LXW_COL_MAX - 1, LXW_DEF_COL_WIDTH, text))
        fail(e);

    lxw_row_t r = 0;
    // Writes one list into row r from column 0, each text as a UTF-8 string cell in the text
    // format, then advances r. The single title row and every record go through it.
    auto writeRow = [&](const QStringList& cells) {
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const QByteArray utf8 = cells[c].toUtf8();
            if (lxw_error e = worksheet_write_string(sheet, r, lxw_col_t(c), utf8.constData(), text))
                fail(e);
        }
        ++r;
    };
    const QStringList titles = titlesOf(columns);
    if (HasTwoLevelTitles(titles)) {
        // two title rows: a group merged over its columns, a title of one level over both rows
        for (const TTitleGroup& g : ColumnTitleGroups(titles)) {
            // The group's column range: First 2 and Count 3 give columns 2 to 4.
            const lxw_col_t first = lxw_col_t(g.First), last = lxw_col_t(g.First + g.Count - 1);
            // A column without a group keeps its full title in one cell that spans both title
            // rows.
            if (g.Group.isEmpty()) {
                const QByteArray utf8 = titles[g.First].toUtf8();
                if (lxw_error e = worksheet_merge_range(sheet, 0, first, 1, first, utf8.constData(), text))
                    fail(e);
                continue;
            }
            const QByteArray group = g.Group.toUtf8();
            // A one-column group is written as a plain cell, and a wider group as a merged range
            // across its columns.
            lxw_error e = first == last ? worksheet_write_string(sheet, 0, first, group.constData(), text)
                                        : worksheet_merge_range(sheet, 0, first, 0, last, group.constData(), text);
            if (e)
                fail(e);
            for (int c = g.First; c < g.First + g.Count; ++c) {
                // Row 1 holds each grouped column's own part of its title.
                const QByteArray sub = SplitColumnTitle(titles[c]).Title.toUtf8();
                if (lxw_error e2 = worksheet_write_string(sheet, 1, lxw_col_t(c), sub.constData(), text))
                    fail(e2);
            }
        }
        // Records start below the two title rows, and since writeRow did not write these rows, r
        // is set by hand.
        r = 2;
    } else {
        writeRow(titles);
    }
    forEachRecord(dataSet, columns, writeRow);

    // The workbook is taken from the closer first, so an error from this close can be thrown
    // without a second close in the destructor, which still makes the file private.
    closer.book = nullptr;
    if (lxw_error e = workbook_close(book))
        fail(e);
}

QString HtmlEscape(const QString& text)
{
    QString out;
    // The escaped text is at least as long as the input.
    out.reserve(text.size());
    for (QChar ch : text) {
        switch (ch.unicode()) {
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'&': out += QLatin1String("&amp;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        // Every other character, a single quote among them, is copied unchanged.
        default: out += ch;
        }
    }
    return out;
}

namespace {

// Encodes HTML text; with GBK, a character the code page lacks is written as "&#N;" so that
// nothing turns into a question mark.
class THtmlEncoder {
public:
    explicit THtmlEncoder(TTextEncoding encoding) : m_gbk(encoding == TTextEncoding::Gbk) {}

    QByteArray operator()(const QString& text) const
    {
        if (!m_gbk)
            return text.toUtf8();
        // The whole text is taken at once only when the encoder reports no error and the output
        // holds no question mark, since a question mark may stand for a replaced character. In GBK
        // the byte 0x3F is never the second byte of a character, so any such byte is a real
        // question mark.
        QStringEncoder whole("GBK", QStringEncoder::Flag::Stateless);
        QByteArray bytes = whole.encode(text);
        if (!whole.hasError() && !bytes.contains('?'))
            return bytes;
        // slow path, only for texts with a question mark or a character GBK lacks
        bytes.clear();
        for (qsizetype i = 0; i < text.size();) {
            // A surrogate pair is encoded as one character, and a high surrogate at the very end
            // is taken alone.
            const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString one = text.mid(i, len);
            // A new encoder for each character, so an error on one does not stay set for the next.
            QStringEncoder enc("GBK", QStringEncoder::Flag::Stateless);
            const QByteArray b = enc.encode(one);
            if (enc.hasError() || (b == "?" && one != QLatin1String("?")))
                bytes += "&#" + QByteArray::number(one.toUcs4().value(0)) + ';';
            else
                bytes += b;
            i += len;
        }
        return bytes;
    }

private:
    bool m_gbk;
};

} // namespace

void WriteHtmlFile(const QString& fileName, const QList<TExportColumn>& columns, TDataSet* dataSet,
                   TTextEncoding encoding)
{
    // The page is built in memory and encoded line by line, and the file is not touched until the
    // page is complete.
    const THtmlEncoder encode(encoding);
    QByteArray page;
    auto line = [&](const QString& s) {
        page += encode(s);
        page += "\r\n";
    };
    auto cells = [&](const QStringList& texts) {
        line(QStringLiteral("<tr>"));
        for (const QString& t : texts)
            line(QStringLiteral("<td nowrap>") + HtmlEscape(t) + QStringLiteral("&nbsp;</td>"));
        line(QStringLiteral("</tr>"));
    };

    line(QStringLiteral("<html>"));
    line(QStringLiteral("<head>"));
    // The declared charset matches what the encoder writes.
    line(encoding == TTextEncoding::Gbk ? QStringLiteral("<meta charset=\"gbk\">")
                                        : QStringLiteral("<meta charset=\"utf-8\">"));
    line(QStringLiteral("<title></title>"));
    line(QStringLiteral("</head>"));
    line(QStringLiteral("<body>"));
    line(QStringLiteral("<table>"));
    // The title row uses the same cells as the records, and a closed data set leaves only this
    // row.
    cells(titlesOf(columns));
    forEachRecord(dataSet, columns, cells);
    line(QStringLiteral("</table>"));
    line(QStringLiteral("</body>"));
    line(QStringLiteral("</html>"));

    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as
    // it was. The permissions are narrowed to the owner before any data goes in.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(page) != page.size() || !file.commit())
        throw EInOutError(QStringLiteral("无法写入文件 %1:\r\n%2").arg(fileName, file.errorString()));
}
