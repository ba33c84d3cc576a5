#pragma once

#include <QByteArrayView>
#include <QSqlRecord>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "Database.h"

// The rows of one select read straight from the engine (the SQLite statement, the server's
// result), so that a large read pays no QVariant or QString per number and date. Each typed read
// gives what the value read through QSqlQuery and then converted gives: where the engine holds a
// value in another form than the read expects, the read takes that long way.
// The statement runs as TDatabase::Select runs it: the statement hook, the parameters' checks,
// the waiting on another program's lock and the errors are the same.
class TRowReader {
public:
    TRowReader(TDatabase& db, const QString& sql, const TDBParameters& params = {});
    ~TRowReader();
    TRowReader(const TRowReader&) = delete;
    TRowReader& operator=(const TRowReader&) = delete;

    // The columns' names and types, as QSqlQuery::record() gives them.
    const QSqlRecord& Record() const { return m_record; }
    int ColumnCount() const { return m_record.count(); }
    // The number of rows when the engine knows it before they are read; -1 otherwise.
    int SizeHint() const;

    // To the next row; false after the last.
    bool Next() { return m_source->Next(); }

    bool IsNull(int column) const { return m_source->IsNull(column); }
    // As QSqlQuery::value.
    QVariant Value(int column) const { return m_source->Value(column); }
    double Float(int column) const;                   // Value(column).toDouble()
    qint64 Int(int column) const;                     // Value(column).toLongLong()
    bool Bool(int column) const;                      // Value(column).toBool()
    // The date's Julian day, as DateOfValue(Value(column)) gives it; nullopt for null or no date.
    std::optional<qint64> JulianDay(int column) const;
    // A text value's UTF-8 bytes, valid until the next row; empty and false from IsText for a
    // value the engine does not hold as text (a number, a date on the server, null).
    bool IsText(int column) const { return m_source->IsText(column); }
    QByteArrayView Utf8(int column) const { return m_source->Utf8(column); }
    // Value(column).toString(), valid until the next Text.
    QStringView Text(int column);

    // Runs `consume` with a reader of the rows from here on, on a thread of its own, while this
    // thread steps the statement and hands the rows over in batches of `batchRows`: reading and
    // what is done with each row take place at once. `consume` must not use the database, nor
    // anything this thread uses meanwhile. A read of one batch or less, and a server's result
    // (already read), run `consume` here. Either side's error is thrown here once both have stopped.
    void ConsumeAlongside(const std::function<void(TRowReader&)>& consume, int batchRows = 1024);

    // Runs `first`, with the select `sql` sent to a server behind the first select `first`
    // reads, in the same trip: the server produces its rows while the program takes in the
    // others', and a reader of the same select and values right after `first` takes them. On a
    // database file, `first` alone.
    static void SendBehind(TDatabase& db, const QString& sql, const TDBParameters& params,
                           const std::function<void()>& first);

    // What reads each engine's rows.
    class TSource {
    public:
        virtual ~TSource() = default;
        virtual int SizeHint() const = 0;
        virtual bool Next() = 0;
        virtual bool IsNull(int column) const = 0;
        virtual QVariant Value(int column) const = 0;
        // The value when it is held as this kind; nullopt sends the read the long way.
        virtual std::optional<double> PlainFloat(int column) const = 0;
        virtual std::optional<qint64> PlainInt(int column) const = 0;
        virtual std::optional<qint64> PlainDay(int column) const = 0;
        virtual bool IsText(int column) const = 0;
        virtual QByteArrayView Utf8(int column) const = 0;
    };

private:
    class TSqlite;
    TRowReader(std::unique_ptr<TSource> source, const QSqlRecord& record);
    std::unique_ptr<TSource> m_source;
    QSqlRecord m_record;
    QString m_text;
};

// The Julian day of a valid date written as ASCII "yyyy-MM-dd" at the start of `text` (year 1 or
// later); nullopt for anything else.
std::optional<qint64> IsoJulianDay(QByteArrayView text);

// A value a database stores as NULL: none, or a null text, array, date or time.
bool IsNullDbValue(const QVariant& value);

// Decodes UTF-8 `bytes` into `out`, which has room for bytes.size() units (a UTF-8 text never
// has more UTF-16 units than bytes); returns the units written, or -1 for a text that is not
// plain well-formed UTF-8 (or starts with a byte-order mark), which the caller reads the long way.
qsizetype DecodeUtf8(QByteArrayView bytes, char16_t* out);
