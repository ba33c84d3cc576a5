#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <utility>

#include "DbDialect.h"
#include "base/Errors.h"

class QIODevice;

// A parameter that the statement does not name, or a name without a value: raised before the
// statement runs.
class EParameterError : public EZnError {
public:
    using EZnError::EZnError;
};

struct TDBParameter {
    QString Name;   // without the leading colon
    QVariant Value;
};
using TDBParameters = QList<TDBParameter>;

// A binary parameter: the whole content of a stream.
struct TxDBParameter {
    QString Name;
    QByteArray Data;
};
using TxDBParameters = QList<TxDBParameter>;

inline TDBParameter MakeParam(const QString& name, const QVariant& value) { return {name, value}; }
TxDBParameter MakeParam(const QString& name, QIODevice& stream);
inline TxDBParameter MakeBlobParam(const QString& name, const QByteArray& data) { return {name, data}; }

// Told while a step waits for a lock another program holds. Each try of the step waits a short
// while (TDbDialect::BusyTryMs); between tries the handler decides whether to go on.
class IBusyHandler {
public:
    virtual ~IBusyHandler() = default;
    // The step has waited `waitedMs` so far and is still refused. true: try again; false: give up
    // (the step then throws EDatabaseBusy and its action rolls back).
    virtual bool StillBusy(qint64 waitedMs) = 0;
    // The waiting is over, the lock taken or the step given up.
    virtual void BusyOver() = 0;
};

// One connection to the program's database: an SQLite file ("QSQLITE") or a PostgreSQL server
// ("QPSQL"). Connection strings are "key=value;" texts:
//   Provider=QSQLITE;Data Source=/path/znck.db
//   Provider=QPSQL;Data Source=host;Port=5432;Initial Catalog=db;User ID=u;Password=p
// Every statement takes named ":Name" parameters; values never enter SQL text. Reserved names
// written in brackets ([Note], [Key], [operator] ...) are quoted for the engine in one place.
class TDatabase {
public:
    TDatabase();
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    // Closes, sets the string, opens. A failure shows "连接时失败,提示如下:\r\n%s".
    bool Connect(const QString& connectionString);
    // Same as Connect but throws EZnError instead of showing a message. An SQLite file must
    // exist unless `create` is set: a mistyped path must not quietly become an empty database.
    void Open(const QString& connectionString, bool create = false);
    bool Connected() const;
    void SetConnected(bool value);
    void Close() { SetConnected(false); }

    // Statements that change data; the result is the number of affected rows. A failure throws
    // EZnError whose message is the engine's message, "\r\n" and the SQL text.
    int ExecSql(const QString& sql, const TDBParameters& params = {}, const TxDBParameters& blobs = {});
    void Execute(const QString& sql, const TDBParameters& params = {}, const TxDBParameters& blobs = {});
    // Runs a script of statements separated by ";" at the end of a line, without parameters.
    void ExecScript(const QString& script);

    // As Execute, for a statement this connection runs again and again: its prepared form is
    // kept until the connection closes.
    void ExecuteKept(const QString& sql, const TDBParameters& params = {});
    // Inside a transaction, as ExecuteKept for a write whose outcome nothing waits for: a server
    // gets it together with the transaction's next statement (its commit at the latest), in one
    // round trip; a database file runs it at once. Its failure is that next statement's failure.
    void ExecuteWithNext(const QString& sql, const TDBParameters& params = {});

    // A forward-only query, executed; rows are read with next(). Errors as ExecSql.
    QSqlQuery Select(const QString& sql, const TDBParameters& params = {});
    // The first column of the first row, or a null variant when there is no row.
    QVariant SelectValue(const QString& sql, const TDBParameters& params = {});

    // Who is told while a step waits for another program's lock (not owned; null: nobody, and
    // the step waits silently up to BusyLimitMs). Returns the previous one.
    IBusyHandler* SetBusyHandler(IBusyHandler* handler) { return std::exchange(m_busyHandler, handler); }
    IBusyHandler* BusyHandler() const { return m_busyHandler; }
    qint64 BusyLimitMs = 300000;

    // Transactions take the write lock at once (SQLite "BEGIN IMMEDIATE"), so that keys read as
    // max + 1 inside them stay unique while several programs share the database. Begun inside
    // another one, a transaction is a savepoint of it: its commit keeps its work for the outer
    // commit and its rollback undoes only its own work.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const { return m_inTransaction; }
    int TransactionDepth() const { return m_depth; }
    // Inside a transaction: serialises writers of `table` (PostgreSQL takes a table lock).
    void LockTable(const QString& table);
    // LockTable(`table`), then the select `sql` (without parameters), which sees what every
    // writer before the lock committed. A server is asked both at once; the select's prepared
    // form is kept, so its rows are read before the next call.
    QSqlQuery LockAndSelect(const QString& table, const QString& sql);
    // The next key of `table`: max(`column`) + 1, or 1 for an empty table. Takes the write lock
    // of the open transaction first, so no other program is handed the same key; outside a
    // transaction it throws, because the key could be taken before it is used.
    qint64 NextKey(const QString& table, const QString& column = QStringLiteral("Id"));

    QString ConnectionString() const { return m_connectionString; }
    QString GetDataSource() const;
    QString GetProvider() const;
    bool IsSqlServer() const { return m_dialect->IsServer(); }   // false for the embedded SQLite file
    // What differs by engine; SQLite's until a connection string names another provider.
    const TDbDialect& Dialect() const { return *m_dialect; }

    QString DateLiteral(const QDate& date) const { return TDbDialect::DateLiteral(date); }
    QDateTime ServerNow();

    // The value of `key` in a "key=value;" connection string (case-insensitive key, "" if absent).
    static QString ConnectionValue(const QString& connectionString, const QString& key);
    // `connectionString` with `key` (or any of `aliases`, any case) given `value`: earlier items of
    // that key are removed and the new item comes last.
    static QString WithConnectionValue(const QString& connectionString, const QString& key, const QString& value,
                                       const QStringList& aliases = {});
    // The connection string as it may be shown or logged: a password becomes "******".
    static QString MaskPassword(const QString& connectionString);
    // SQL text as the engine runs it: brackets become quotes, ":Name" becomes "?" (names in order).
    QString TranslateSql(const QString& sql, QStringList* paramNames = nullptr) const;
    // A parameter value converted to what the engine stores (dates as text on SQLite, ...).
    QVariant ToDbValue(const QVariant& value) const;

    QSqlDatabase& Handle() { return m_db; }

    // Called with the SQL text before each statement of ExecSql, Execute, Select and SelectValue
    // runs; what it throws fails that statement. Tests use it to make a chosen statement fail.
    std::function<void(const QString& sql)> BeforeStatement;

private:
    friend class TRowReader;   // runs its statements as Select does, on the engine's own interface
    QString translate(const QString& sql, QStringList* paramNames) const;
    QSqlQuery run(const QString& sql, const TDBParameters& params, const TxDBParameters& blobs, bool forwardOnly);
    QSqlQuery runOnce(const QString& sql, const TDBParameters& params, const TxDBParameters& blobs, bool forwardOnly);
    // The value of each of `names` (the statement's placeholders, in order); throws when one is
    // missing or a parameter is not named.
    QVariantList boundValues(const QString& sql, const QStringList& names, const TDBParameters& params,
                             const TxDBParameters& blobs) const;
    QSqlQuery runKept(const QString& sql, const TDBParameters& params);
    // What every statement goes through first: the connection made, the statement hook called,
    // a text carrying the placeholder's own mark refused.
    void beforeRun(const QString& sql);
    // The undo of a refused LockTable try inside a transaction.
    void undoLockTry();
    // Runs one statement straight, without the statement hook; errors as ExecSql.
    void execPlain(const QString& sql);
    // Repeats `attempt` while it throws EDatabaseBusy and the handler (or the limit) allows,
    // calling `undo` after each refused try.
    void waitWhileBusy(const std::function<void()>& attempt, const std::function<void()>& undo = {});
    [[noreturn]] void throwError(const QSqlError& e, const QString& sql) const;

    QString m_name;
    QString m_connectionString;
    const TDbDialect* m_dialect = &TDbDialect::Of(TDbDialect::Provider::Sqlite);
    QSqlDatabase m_db;
    bool m_inTransaction = false;
    int m_depth = 0;   // 1 in a transaction, one more for each transaction begun inside it
    bool m_created = false;
    IBusyHandler* m_busyHandler = nullptr;
    struct TKept {
        QSqlQuery Query;
        QStringList Names;
    };
    QHash<QString, TKept> m_kept;   // SQL text -> its prepared statement on this connection
};

// Values for the placeholders of stored report statements; every occurrence is replaced.
struct TSqlMacros {
    QDate Dt1;       // "%dt1": first date of the period
    QDate Dt2;       // "%dt2": last date of the period
    int HouseId = 0; // "%h": warehouse or department
    int WareId = 0;  // "%w"
    QDate At;        // "%s": reference date of a stock-at-date query
};
// "#top2k" is dropped: a ledger must see a ware's whole history, never its first 2000 lines.
QString ExpandSqlMacros(const TDatabase& db, QString sql, const TSqlMacros& m);

// The process-wide connection.
TDatabase& Db();
