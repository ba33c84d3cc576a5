#pragma once

#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlError>
#include <QSqlResult>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "RowReader.h"

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

// One bound value as it goes to the server.
struct TPgParam {
    unsigned Type = 0;   // the type's Oid; 0 leaves it to the server
    QByteArray Data;
    bool Null = false;
    int Format = 0;      // 0 text, 1 binary
};

// PostgreSQL over libpq, with values sent apart from the SQL text as real bound parameters.
// Placeholders ("?" or ":name", as QSqlQuery takes them) become $1..$n; each value goes as text
// (bytea as binary) with a type taken from the value where PostgreSQL could not infer one, as in
// "select ?+?": integers int4/int8, doubles float8, bool, date, timestamp, time, bytea; strings are
// left untyped so that they adapt to the column they meet. Results are read whole, so a query
// stays readable while other statements run on the connection, and every query knows its size.
class TPgDriver : public QSqlDriver {
public:
    explicit TPgDriver(QObject* parent = nullptr);
    ~TPgDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString& db, const QString& user, const QString& password, const QString& host,
              int port, const QString& connectOptions) override;
    void close() override;
    bool isOpen() const override;
    QSqlResult* createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QString formatValue(const QSqlField& field, bool trimStrings = false) const override;
    QString escapeIdentifier(const QString& identifier, IdentifierType type) const override;
    QVariant handle() const override;

    PGconn* Connection() const { return m_conn; }
    // Runs `copySql` ("copy t (a, b) from stdin") and sends the data `next` hands out, chunk by
    // chunk, until it returns false. Whatever `next` throws ends the copy unfinished (the server
    // refuses the statement) and is thrown on. Throws EZnError with the server's message.
    void CopyIn(const QString& copySql, const std::function<bool(QByteArray& chunk)>& next);
    // Whether the server reads a backslash in '...' as an ordinary character.
    bool StandardStrings() const;
    // Keeps the statement `sql` ("?" placeholders) with its values, to go in front of the next
    // statement of this connection in one round trip; false with `problem` when a value cannot
    // be sent. The server keeps the statement's prepared form for the connection's life.
    bool SendWithNext(const QString& sql, const QVariantList& values, QString* problem);
    // Keeps a try of the lock `lockSql` inside a savepoint, as a lock is tried inside a
    // transaction, to go in front of the next statement with the statements kept after it. When
    // another program holds the lock longer than a try, the try is undone and WaitWhileBusy
    // decides whether all of them go again.
    void LockWithNext(const QString& lockSql);
    // How a refused lock try waits: repeats `attempt` while it throws EDatabaseBusy, calling
    // `undo` after each refusal, and throws EDatabaseBusy when it gives up. Unset: a refusal is
    // the next statement's failure at once.
    std::function<void(const std::function<void()>& attempt, const std::function<void()>& undo)> WaitWhileBusy;
    // Whether the last statement did not run because WaitWhileBusy gave up the lock try kept to
    // go before it (told once: that refusal is not to be waited for again).
    bool TakeGivenUp() { return std::exchange(m_givenUp, false); }
    // Runs `sql` with `params`, or without parameters as a plain text that may hold several
    // statements, after the statements kept to go with it. Their failure is its failure: the
    // first failed statement's result is returned. `binary` (with `params`, nothing kept): the
    // result comes in the protocol's binary form when every column is of a kind read from it to
    // the same value as from its text (numbers but numeric and real, dates, timestamps, texts,
    // bytea), which spares both sides the numbers' text; one more round trip describes it first.
    PGresult* Exec(const QByteArray& sql, const std::vector<TPgParam>* params, bool binary = false) const;
    // Asks the next statement's result in binary where it can be (see Exec), or takes the ask back.
    void BinaryNext(bool ask) { m_binaryNext = ask; }
    bool TakeBinaryNext() const { return std::exchange(m_binaryNext, false); }
    // Keeps the select `sql` ("?" placeholders) with `values` to go right behind the next select
    // read in binary, in the same trip, so that the server produces its rows while the program
    // takes in that select's. The statement after that one takes its result when it is this
    // select with these values; anything else runs after it is put aside. Outside a transaction
    // only (its failure must not end one); false when a value cannot be sent.
    bool SendBehindNext(const QString& sql, const QVariantList& values);
    // Takes back a select kept by SendBehindNext that has not gone yet.
    void ForgetBehind() const;

private:
    struct TWaiting {
        QByteArray Sql;
        std::vector<TPgParam> Params;
        bool LockTry = false;   // the lock of a try: refused, the try is undone and may go again
        QByteArray Name;        // the server's prepared form; empty: the text goes itself
    };
    bool command(const char* sql, const QString& failure, QSqlError::ErrorType type);
    // Sends the kept statements, then `sql` when given, with one sync; the result of `sql`, or of
    // the first statement that failed. `sent` is false when the connection failed.
    PGresult* pipeline(const QByteArray* sql, const std::vector<TPgParam>& params, bool* sent) const;
    // One sending of `waiting` and `sql`; `failedAt` is the index of the statement that failed.
    PGresult* pipelineOnce(const std::vector<TWaiting>& waiting, const QByteArray* sql, const std::vector<TPgParam>& params,
                           bool* sent, size_t* failedAt) const;
    // `sql` with $1..$n for its placeholders (numbered once per connection) and `values` as
    // the server takes them; false, with the reason, when they do not fit.
    bool numberedStatement(const QString& sql, const QVariantList& values, QByteArray* text, std::vector<TPgParam>* params,
                           QString* problem);
    // Keeps `statement` to go with the next one, under the name of its prepared form.
    void keep(TWaiting statement);
    // The kept statements on their own: null when they ran (or there were none).
    PGresult* sendWaiting(bool* sent) const;

    PGconn* m_conn = nullptr;
    mutable std::vector<TWaiting> m_waiting;
    QHash<QString, std::pair<QByteArray, int>> m_numbered;   // statement -> with $1..$n, and n
    QHash<QByteArray, QByteArray> m_names;   // statement and its value types -> its prepared form's name
    mutable QSet<QByteArray> m_prepared;     // the names the server holds
    mutable bool m_givenUp = false;
    mutable bool m_binaryNext = false;
    // A select to go, or gone, behind another; gone, the connection stays in pipeline mode until
    // takeBehind reads its result.
    struct TBehind {
        QByteArray Sql;
        std::vector<TPgParam> Params;
        bool Sent = false;
    };
    mutable std::optional<TBehind> m_behind;
    // The result of the select gone behind (null when it did not run), out of pipeline mode.
    PGresult* takeBehind() const;
    // Runs the prepared unnamed statement with the select kept behind it.
    PGresult* execWithBehind(const std::vector<TPgParam>& params, int format) const;
};

class TPgResult : public QSqlResult {
public:
    explicit TPgResult(const TPgDriver* driver);
    ~TPgResult() override;

    // "?" placeholders outside literals, quoted names and comments numbered $1..$n.
    static QString NumberPlaceholders(const QString& sql, bool standardStrings, int* count = nullptr);

protected:
    QVariant data(int i) override;
    bool isNull(int i) override;
    bool reset(const QString& sql) override;
    bool prepare(const QString& sql) override;
    bool exec() override;
    bool fetch(int i) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    int numRowsAffected() override;
    QSqlRecord record() const override;
    void detachFromResultSet() override;
    // The whole result read so far (a PGresult*, null when there is none).
    QVariant handle() const override;

private:
    const TPgDriver* pg() const { return static_cast<const TPgDriver*>(driver()); }
    bool take(PGresult* result);
    void clearResult();

    PGresult* m_result = nullptr;
    QByteArray m_statement;   // the prepared text with $1..$n
    int m_paramCount = 0;
    int m_rows = 0;
};

// The value at `row` and `column` of a result, as a query reads it.
QVariant PgValue(const PGresult* result, int row, int column, QSql::NumericalPrecisionPolicy policy);
// A row reader's source: the select `sql` run on a server connection as TDatabase::Select runs it,
// its result read in binary where it can be; `record` gets its columns.
std::unique_ptr<TRowReader::TSource> PgRowSource(TDatabase& db, const QString& sql, const TDBParameters& params,
                                                 QSqlRecord* record);

// Runs `first` with the select `sql` (translated, "?" placeholders) and `values` sent behind the
// first select it reads in binary on a server (TPgDriver::SendBehindNext); `first` alone elsewhere.
void PgSendBehind(TDatabase& db, const QString& sql, const QVariantList& values, const std::function<void()>& first);

// A double as the server reads it in text: the shortest form that reads back, NaN and the infinities
// by name (a bound parameter, a COPY line).
QByteArray PgDoubleText(double d);
