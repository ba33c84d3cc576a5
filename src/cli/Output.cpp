/*
 * Turns a TCliTable into the command line's output formats and writes it to a file or to standard
 * output. FromDataSet fills the table from the visible fields of a data set and keeps, per cell,
 * both the raw value and the display text. The text table uses the display texts. CSV and TSV use
 * raw values for numeric columns, and JSON uses raw values throughout. xlsx instead goes back to
 * the Source set through WriteXlsxFile. WriteCliTable picks the formatter, and WriteCliBytes
 * throws EZnError when the destination cannot be written.
 */
#include "Output.h"

#include "data/DataSet.h"
#include "base/Errors.h"
#include "data/Field.h"
#include "grid/GridExport.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Column keys pass through CliKey, and a column is numeric when its field type is Integer or
// Float. The cursor of the data set is moved through every record.
TCliTable TCliTable::FromDataSet(TDataSet& ds)
{
    TCliTable t;
    t.Source = &ds;
    std::vector<TField*> fields;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        TField* f = ds.Fields(i);
        // Hidden fields are left out of every format; Fields keeps the visible fields' names in
        // column order for the xlsx export.
        if (!f->Visible)
            continue;
        fields.push_back(f);
        t.Fields << f->FieldName;
        const TFieldType type = f->DataType();
        t.AddColumn(CliKey(f->FieldName), f->DisplayLabel(),
                    type == TFieldType::Integer || type == TFieldType::Float);
    }
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QVariantList values;
        QStringList texts;
        for (TField* f : fields) {
            values << f->Value();
            texts << f->DisplayText();
        }
        t.AddRow(values, texts);
    }
    // The cursor is left on the first record, not past the end.
    ds.First();
    return t;
}

QString CliKey(const QString& fieldName)
{
    static const QHash<QString, QString> keys{
        {QStringLiteral("PingHeing"), QStringLiteral("balance")},
        {QStringLiteral("PingHeingQty"), QStringLiteral("balanceQty")},
    };
    // Any other field name is its own key.
    return keys.value(fieldName, fieldName);
}

void TCliTable::AddColumn(const QString& name, const QString& title, bool numeric)
{
    Names << name;
    Titles << title;
    Numeric.push_back(numeric);
}

void TCliTable::AddRow(const QVariantList& values, const QStringList& texts)
{
    Values.push_back(values);
    Texts.push_back(texts);
}

// Matching is exact and case-sensitive; on false, *format is left untouched.
bool ParseCliFormat(const QString& name, TCliFormat* format)
{
    static const QList<QPair<QString, TCliFormat>> names = {
        {QStringLiteral("text"), TCliFormat::Text}, {QStringLiteral("csv"), TCliFormat::Csv},
        {QStringLiteral("tsv"), TCliFormat::Tsv},   {QStringLiteral("json"), TCliFormat::Json},
        {QStringLiteral("xlsx"), TCliFormat::Xlsx},
    };
    for (const auto& [n, f] : names)
        if (n == name) {
            *format = f;
            return true;
        }
    return false;
}

namespace {
// Columns a character takes on a terminal: the wide East Asian ranges take two.
int CharWidth(char32_t c)
{
    // Everything below U+1100 counts one column. Example: 'A' counts 1, while a CJK ideograph such
    // as U+4E2D falls in 0x2E80–0xA4CF and counts 2, so a two-ideograph title is 4 columns wide.
    if (c < 0x1100)
        return 1;
    if ((c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
        (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
        (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD))
        return 2;
    return 1;
}

int TextWidth(const QString& s)
{
    int w = 0;
    // toUcs4 joins surrogate pairs, so a character outside the BMP is measured once.
    for (char32_t c : s.toUcs4())
        w += CharWidth(c);
    return w;
}

QString Pad(const QString& s, int width, bool right)
{
    // qMax keeps a cell wider than its column as it is: it gets no fill and is not cut.
    const QString fill(qMax(0, width - TextWidth(s)), QLatin1Char(' '));
    return right ? fill + s : s + fill;
}

// Tabs and line breaks inside a cell would break the row apart in text and tsv output.
QString OneLine(QString s)
{
    // CRLF is replaced first, so a Windows line break becomes one space, not two.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s;
}
} // namespace

// Each column is as wide as its widest title or flattened cell. Cells are joined by two spaces,
// and numeric cells are right-aligned except in the header. Example: a numeric column with a
// 4-wide title and cells "7" and "123" is 4 wide and prints "   7" and " 123". A row of dashes as
// wide as each column follows the header. Every row of Texts must have as many cells as Titles.
QString FormatTextTable(const TCliTable& t)
{
    const int n = int(t.Titles.size());
    std::vector<int> widths(size_t(n), 0);
    for (int c = 0; c < n; ++c)
        widths[size_t(c)] = TextWidth(t.Titles[c]);
    for (const QStringList& row : t.Texts)
        for (int c = 0; c < n; ++c)
            widths[size_t(c)] = qMax(widths[size_t(c)], TextWidth(OneLine(row[c])));
    auto line = [&](const QStringList& cells, bool header) {
        QStringList parts;
        for (int c = 0; c < n; ++c)
            parts << Pad(OneLine(cells[c]), widths[size_t(c)], !header && t.Numeric[size_t(c)]);
        QString s = parts.join(QLatin1String("  "));
        // Trailing spaces are cut, so padding of the last column leaves nothing at the end of the
        // line.
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        return s + QLatin1Char('\n');
    };
    QString out = line(t.Titles, true);
    QStringList rules;
    for (int w : widths)
        rules << QString(w, QLatin1Char('-'));
    out += rules.join(QLatin1String("  ")) + QLatin1Char('\n');
    for (const QStringList& row : t.Texts)
        out += line(row, false);
    return out;
}

namespace {
// A numeric column with a value writes the raw QVariant text, so a number appears without display
// separators; other columns write the display text. A null value gives an empty cell either way.
// For tsv, tabs and breaks are flattened instead of quoted. For csv, a cell containing the
// separator, a quote or a break is quoted, with inner quotes doubled: a"b becomes "a""b".
QString CsvCell(const QVariant& v, const QString& text, bool numeric, QChar sep)
{
    // Scripts want plain numbers, not the display format's separators.
    QString s = numeric && !v.isNull() ? v.toString() : text;
    if (v.isNull())
        s.clear();
    if (sep == QLatin1Char('\t'))
        return OneLine(s);
    if (s.contains(sep) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')) ||
        s.contains(QLatin1Char('\r'))) {
        s.replace(QLatin1String("\""), QLatin1String("\"\""));
        s = QLatin1Char('"') + s + QLatin1Char('"');
    }
    return s;
}
} // namespace

QString FormatCsv(const TCliTable& t, QChar sep)
{
    QString out;
    QStringList head;
    for (const QString& name : t.Names)
        head << CsvCell(name, name, false, sep);
    // Rows end in CRLF, as RFC 4180 asks.
    out += head.join(sep) + QLatin1String("\r\n");
    for (size_t r = 0; r < t.Texts.size(); ++r) {
        QStringList cells;
        for (int c = 0; c < int(t.Names.size()); ++c)
            cells << CsvCell(t.Values[r][c], t.Texts[r][c], t.Numeric[size_t(c)], sep);
        out += cells.join(sep) + QLatin1String("\r\n");
    }
    return out;
}

// The JSON type is chosen per value: null stays null, a numeric column becomes a double whatever
// the variant holds, dates and date-times become ISO text, and booleans stay booleans. Anything
// else becomes its string. Keys come from Names, so --headers zh gives Chinese keys, and a
// repeated name keeps only the later value in each object.
QJsonArray JsonRows(const TCliTable& t)
{
    QJsonArray rows;
    for (size_t r = 0; r < t.Values.size(); ++r) {
        QJsonObject o;
        for (int c = 0; c < int(t.Names.size()); ++c) {
            const QVariant& v = t.Values[r][c];
            QJsonValue j;
            if (v.isNull())
                j = QJsonValue::Null;
            else if (t.Numeric[size_t(c)])
                j = v.toDouble();
            else if (v.metaType().id() == QMetaType::QDate)
                j = v.toDate().toString(Qt::ISODate);
            else if (v.metaType().id() == QMetaType::QDateTime)
                j = v.toDateTime().toString(Qt::ISODate);
            else if (v.metaType().id() == QMetaType::Bool)
                j = v.toBool();
            else
                j = v.toString();
            o.insert(t.Names[c], j);
        }
        rows.append(o);
    }
    return rows;
}

QByteArray FormatJson(const TCliTable& t) { return QJsonDocument(JsonRows(t)).toJson(QJsonDocument::Indented); }

void WriteCliTable(const TCliTable& t, TCliFormat format, const QString& fileName)
{
    const bool toStdout = fileName.isEmpty() || fileName == QLatin1String("-");
    // xlsx is refused for standard output and for a table without a Source, such as one filled
    // only through AddRow.
    if (format == TCliFormat::Xlsx) {
        if (toStdout || !t.Source)
            throw EZnError(QStringLiteral("xlsx 格式需要用 --output 指定文件"));
        QList<TExportColumn> columns;
        for (int c = 0; c < int(t.Names.size()); ++c)
            columns.append({t.Titles[c], t.Fields[c]});
        WriteXlsxFile(fileName, columns, t.Source);
        return;
    }
    QByteArray bytes;
    switch (format) {
    case TCliFormat::Csv: bytes = FormatCsv(t).toUtf8(); break;
    case TCliFormat::Tsv: bytes = FormatCsv(t, QLatin1Char('\t')).toUtf8(); break;
    case TCliFormat::Json: bytes = FormatJson(t); break;
    default: bytes = FormatTextTable(t).toUtf8(); break;
    }
    WriteCliBytes(bytes, fileName);
}

void WriteCliBytes(const QByteArray& bytes, const QString& fileName)
{
    const bool toStdout = fileName.isEmpty() || fileName == QLatin1String("-");
    QFile f;
    const bool opened = toStdout ? f.open(stdout, QIODevice::WriteOnly)
                                 : (f.setFileName(fileName), f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A short write or a failed flush counts as a failure and is reported with the device's error
    // text.
    if (!opened || f.write(bytes) != bytes.size() || !f.flush())
        throw EZnError(QStringLiteral("无法写入文件 %1: %2").arg(toStdout ? QStringLiteral("标准输出") : fileName, f.errorString()));
}
