#pragma once

#include <QList>
#include <QString>
#include <stdexcept>

class TDataSet;

// A column as exports write it: the title of row 1 and the field whose display text follows.
struct TExportColumn {
    QString Title;
    QString FieldName;
};

// A file that could not be created or written: the application-wide handler shows it.
class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

enum class TTextEncoding { Gbk, Utf8 };

// Where exports go unless the operator picks another place: "export" in the home folder.
QString ExportFolder();

// Writes an .xlsx workbook of one sheet: row 1 the titles, then the display text of every column
// for every record of `dataSet` (when open), first to last. Every cell is a string in the text
// number format, so codes keep their leading zeros. The data set's cursor stays where it was.
// Throws EZnError when the workbook cannot be written.
void WriteXlsxFile(const QString& fileName, const QList<TExportColumn>& columns, TDataSet* dataSet);

// Writes the records as a web page table, one item per line (CR LF): the titles in the first
// row, then one row per record; every text HTML-escaped. The page is GBK unless UTF-8 is asked
// for, and says so in a <meta charset> line; characters GBK lacks become character references.
// Throws EInOutError when the file cannot be written.
void WriteHtmlFile(const QString& fileName, const QList<TExportColumn>& columns, TDataSet* dataSet,
                   TTextEncoding encoding = TTextEncoding::Gbk);

// `<`, `>`, `&` and `"` as HTML character references.
QString HtmlEscape(const QString& text);
