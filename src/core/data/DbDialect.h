#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlError;
class TDatabase;
struct sqlite3;

// The SQLite connection under a connection of Qt's SQLite driver (the same library the program
// links); nullptr for any other connection.
sqlite3* SqliteConnection(const QSqlDatabase& db);

// Everything that differs between the embedded SQLite file and a PostgreSQL server, in one
// place: the rest of the program writes one SQL text and asks the dialect for the few real
// differences. A dialect holds no state; one object of each kind lives for the process.
class TDbDialect {
public:
    enum class Provider { Sqlite, Postgres };

    virtual ~TDbDialect() = default;

    // The dialect of a connection string's provider ("QSQLITE", "QPSQL", any case); throws
    // EZnError "不支持的数据库类型: ..." for anything else.
    static const TDbDialect& For(const QString& provider);
    static const TDbDialect& Of(Provider provider);

    virtual Provider Kind() const = 0;
    // Qt's driver name, as connection strings spell the provider.
    virtual QString DriverName() const = 0;
    // A database server shared over the network, as opposed to a file of this computer.
    virtual bool IsServer() const = 0;

    // A new connection named `name` for this engine's driver.
    virtual QSqlDatabase AddDatabase(const QString& name) const;
    // Applies the connection string's values to `db` before it opens; throws EZnError for a
    // value that cannot work (no file, a missing file unless `create`, a bad port).
    virtual void Configure(QSqlDatabase& db, const QString& connectionString, bool create) const = 0;
    // What the operator reads for the database a connection string names: the file, or the
    // server, port, database and login (never the password).
    virtual QString Describe(const QString& connectionString) const = 0;
    // The operator's message for a connection that could not open, from the engine's own text.
    virtual QString ExplainOpenError(const QString& engineText, const QString& connectionString) const = 0;
    // The operator's message for tables that could not be created (a missing right above all).
    virtual QString ExplainCreateError(const QString& engineText, const QString& connectionString) const = 0;

    // Statements every new connection runs once it is open.
    virtual QStringList AfterOpen() const = 0;
    // Settings of a new connection, once it is open, that no statement makes.
    virtual void Opened(QSqlDatabase&) const {}

    // How long one try of a statement waits for another program's lock before the program asks
    // whether to go on waiting.
    static constexpr int BusyTryMs = 500;
    // Whether `error` says another program holds a lock the statement waited for in vain.
    virtual bool IsBusy(const QSqlError& error) const = 0;

    // Starts a transaction that holds the write lock at once, so keys read as max + 1 inside it
    // stay unique while several programs share the database.
    virtual QString BeginWrite() const = 0;
    // The statement that serialises writers of `quotedTable` inside a transaction, or "" when
    // BeginWrite already holds a lock wide enough.
    virtual QString LockTable(const QString& quotedTable) const = 0;
    // Around one long transaction that rewrites much of the database (the carry-forward): a
    // statement that lets the connection keep more of the file in memory, and the one that
    // gives it back. Empty where the engine manages its own memory.
    virtual QString BeginLargeWrite() const { return {}; }
    virtual QString EndLargeWrite() const { return {}; }
    // A query whose one value is the server's local clock.
    virtual QString NowQuery() const = 0;
    // Whether an ascending order puts nulls first (SQLite) rather than last (PostgreSQL).
    virtual bool NullsFirst() const = 0;
    // Lets go of the other database files the connection took in besides its own (an upgrade
    // script attaches the older file); nothing where the engine has no such thing.
    virtual void ReleaseAttached(TDatabase&) const {}
    // A query listing the names of the tables and views of the connected database (on a server:
    // of the current schema), the engine's own tables left out.
    virtual QString TablesQuery() const = 0;

    // A reserved name written in brackets ([Note], [operator]) as the engine wants it quoted.
    virtual QString QuoteName(const QString& name) const = 0;
    // A parameter value as the engine stores it (dates as text on SQLite, booleans as 0/1 ...).
    virtual QVariant ToDbValue(const QVariant& value) const = 0;

    // The table script with the engine's type names in place of the braced words ({real},
    // {timestamp}, {blob}, {false}, {serial}, {date(Column)}).
    virtual QString SchemaTypes(QString script) const = 0;

    // Whether the database is a file this program compacts when it closes.
    virtual bool CompactsOnClose() const = 0;
    // Compacts the database named by `connectionString` on a connection of its own, after the
    // program's connection was closed; leaves it as it was on any failure. Whether it was done.
    virtual bool Compact(const QString& connectionString) const = 0;

    // Writes a complete backup of the open database to `file`, correct while this and other
    // programs go on using the database; the file appears only when complete, and a failure
    // leaves an earlier `file` untouched. Throws EZnError.
    virtual void Backup(TDatabase& db, const QString& file) const = 0;
    // Throws EZnError unless `file` is a sound backup of this program's database.
    virtual void CheckBackup(TDatabase& db, const QString& file) const = 0;
    // Replaces the database's content by the backup in `file` and reopens the connection; the
    // current data is never lost: a refused or failed restore leaves it as it was. An embedded
    // file first keeps a dated safety copy in `safetyFolder`. Throws EZnError.
    virtual void Restore(TDatabase& db, const QString& file, const QString& safetyFolder) const = 0;

    // The connection string of a PostgreSQL database: the port, the password and the SSL item
    // only when given. The caller has refused values with ";" in them.
    struct TServerLogin {
        QString Host, Port, Database, User, Password;
        bool Ssl = false;
    };
    static QString ServerConnectionString(const TServerLogin& login);

    // A date as SQL text, the same on both engines: '2008-02-01'.
    static QString DateLiteral(const QDate& date);
};
