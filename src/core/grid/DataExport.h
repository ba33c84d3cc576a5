#pragma once

#include "grid/GridExport.h"

#include <QList>
#include <QString>

class TDataSet;

// The export window's formats, in the order it offers them.
enum class TExportFormat { Text = 0, Excel = 1, Html = 2, Csv = 3 };

// "txt", "xlsx", "html", "csv".
QString ExportSuffix(TExportFormat format);
// The save dialog's filter of a format, in Qt's form ("文本文件(*.txt)").
QString ExportFilter(TExportFormat format);
// `fileName` with its extension replaced by the format's ("report.txt" -> "report.csv"); a name
// without extension gets one.
QString WithExportSuffix(const QString& fileName, TExportFormat format);

// A value as a text file holds it: a TAB or a line break inside becomes a space, so every value
// stays in its column and every record on its line.
QString TextFileValue(const QString& text);
// A value as a CSV file holds it: quoted, with its quotes doubled, when it contains the
// separator, a quote or a line break; otherwise as it is.
QString CsvValue(const QString& text);

// Writes the header and every record of `dataSet` (first to last, the cursor left where it was)
// in `format`: text and CSV put the separator after every value, lines end in CR LF, GBK unless
// UTF-8 is asked for; the spreadsheet is a real workbook, the web page a table with escaped
// texts. Throws EInOutError (or EZnError for the workbook) when the file cannot be written.
void ExportDataFile(const QString& fileName, TExportFormat format, const QList<TExportColumn>& columns,
                    TDataSet* dataSet, TTextEncoding encoding = TTextEncoding::Gbk);
