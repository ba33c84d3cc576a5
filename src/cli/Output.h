#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class QJsonArray;
class TDataSet;

// A result as the command-line program writes it: column keys for scripts (the field names, the
// few that read badly renamed by CliKey), titles for people (the display labels), and per row the
// value and its display text.
struct TCliTable {
    QStringList Names;
    QStringList Titles;
    std::vector<bool> Numeric;
    std::vector<QVariantList> Values;
    std::vector<QStringList> Texts;
    TDataSet* Source = nullptr;   // the set it was read from, for the workbook export
    QStringList Fields;           // the field of Source each column shows

    // The visible fields and every record of `dataSet`, first to last.
    static TCliTable FromDataSet(TDataSet& dataSet);
    void AddColumn(const QString& name, const QString& title, bool numeric);
    void AddRow(const QVariantList& values, const QStringList& texts);
};

// The documented key of a column showing the field `fieldName`: the field name, but for the few
// that mean nothing to a reader ("PingHeing" is "balance").
QString CliKey(const QString& fieldName);

enum class TCliFormat { Text, Csv, Tsv, Json, Xlsx };

// "text", "csv", "tsv", "json" or "xlsx"; false for anything else.
bool ParseCliFormat(const QString& name, TCliFormat* format);

// The aligned table people read on a terminal: Chinese characters count two columns.
QString FormatTextTable(const TCliTable& table);
// RFC 4180 comma-separated values with a header row of field names, UTF-8.
QString FormatCsv(const TCliTable& table, QChar separator = QLatin1Char(','));
// A JSON array of objects keyed by field name; numbers stay numbers, dates are ISO texts.
QJsonArray JsonRows(const TCliTable& table);
QByteArray FormatJson(const TCliTable& table);

// Writes the table to `fileName` ("" or "-": standard output; xlsx needs a file and a Source). Throws EZnError
// when the file cannot be written.
void WriteCliTable(const TCliTable& table, TCliFormat format, const QString& fileName);
// Writes `bytes` to `fileName` ("" or "-": standard output). Throws EZnError.
void WriteCliBytes(const QByteArray& bytes, const QString& fileName);
