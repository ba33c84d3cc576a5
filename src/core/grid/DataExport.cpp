/*
 * Writes a dataset's chosen columns to a file in one of four formats, and supplies the file suffix
 * and dialog filter for each format. ExportDataFile dispatches by format: text and CSV are built
 * here by writeDelimited, while Excel and HTML go to WriteXlsxFile and WriteHtmlFile.
 * TextFileValue and CsvValue keep each value inside its own cell and line.
 */
#include "grid/DataExport.h"

#include "data/DataSet.h"
#include "data/Field.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

QString ExportSuffix(TExportFormat format)
{
    switch (format) {
    case TExportFormat::Text: return QStringLiteral("txt");
    case TExportFormat::Excel: return QStringLiteral("xlsx");
    case TExportFormat::Html: return QStringLiteral("html");
    case TExportFormat::Csv: return QStringLiteral("csv");
    }
    // Reached only for a value outside the enumeration, which gets an empty suffix.
    return QString();
}

QString ExportFilter(TExportFormat format)
{
    switch (format) {
    case TExportFormat::Text: return QStringLiteral("文本文件(*.txt)");
    case TExportFormat::Excel: return QStringLiteral("Microsoft Excel 电子表格 (*.xlsx)");
    case TExportFormat::Html: return QStringLiteral("网页文件(*.htm *.html)");
    case TExportFormat::Csv: return QStringLiteral("CSV文件(*.csv)");
    }
    return QString();
}

QString WithExportSuffix(const QString& fileName, TExportFormat format)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    QString base = fileName;
    // The old suffix is replaced, not added to: "report.csv" exported as Excel becomes
    // "report.xlsx", and "report" becomes "report.xlsx". A name starting with a dot, such as
    // ".data", keeps its whole name and becomes ".data.xlsx".
    if (!suffix.isEmpty() && !info.fileName().startsWith(u'.'))
        base.chop(suffix.size() + 1);
    return base + u'.' + ExportSuffix(format);
}

QString TextFileValue(const QString& text)
{
    QString out = text;
    // CRLF is replaced first so it becomes a single space rather than two.
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& c : out)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return out;
}

QString CsvValue(const QString& text)
{
    // Quoting happens only when it is needed: a,b becomes "a,b", and embedded quotes are doubled.
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

namespace {

void writeDelimited(const QString& fileName, const QList<TExportColumn>& columns, TDataSet* ds, bool csv,
                    TTextEncoding encoding)
{
    const QChar sep = csv ? u',' : u'\t';
    const auto value = [csv](const QString& t) { return csv ? CsvValue(t) : TextFileValue(t); };
    QString text;
    for (const TExportColumn& c : columns)
        text += value(c.Title) + sep;
    text += QStringLiteral("\r\n");
    if (ds && ds->Active()) {
        ds->CheckBrowseMode();
        std::vector<TField*> fields;
        for (const TExportColumn& c : columns)
            fields.push_back(ds->FieldByName(c.FieldName));
        for (int i = 0; i < ds->RecordCount(); ++i) {
            const int stored = ds->RowAt(i);
            for (TField* f : fields)
                text += value(f->DisplayTextAt(stored)) + sep;
            text += QStringLiteral("\r\n");
        }
    }
    QByteArray bytes;
    // GBK for the Gbk option; otherwise UTF-8, written without a byte order mark.
    if (encoding == TTextEncoding::Gbk) {
        QStringEncoder gbk("GBK");
        bytes = gbk.encode(text);
    } else {
        bytes = text.toUtf8();
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure at
    // any step leaves an existing file as it was and throws EInOutError.
    QSaveFile file(fileName);
    // the records are the company's: the file is its owner's alone
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(bytes) != bytes.size() || !file.commit())
        throw EInOutError(QStringLiteral("无法写入文件 %1:\r\n%2").arg(fileName, file.errorString()));
}

} // namespace

void ExportDataFile(const QString& fileName, TExportFormat format, const QList<TExportColumn>& columns,
                    TDataSet* dataSet, TTextEncoding encoding)
{
    // There is no default branch, so a value outside the enumeration writes nothing.
    switch (format) {
    case TExportFormat::Text:
        return writeDelimited(fileName, columns, dataSet, false, encoding);
    case TExportFormat::Csv:
        return writeDelimited(fileName, columns, dataSet, true, encoding);
    case TExportFormat::Excel:
        return WriteXlsxFile(fileName, columns, dataSet);
    case TExportFormat::Html:
        return WriteHtmlFile(fileName, columns, dataSet, encoding);
    }
}
