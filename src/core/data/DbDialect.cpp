#include "DbDialect.h"

#include "Database.h"
#include "DbBackup.h"
#include "base/Errors.h"
#include "PgDriver.h"
#include "PgErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <sqlite3.h>

namespace {

// The page cache of an SQLite connection, 64 MB at most (negative: in KiB; pages are taken as
// they are read), and the most of the file mapped into memory, 1 GB.
constexpr int kSqliteCacheKiB = -65536;
constexpr qint64 kSqliteMapBytes = qint64(1) << 30;
// The file grows by this much at a time: growing it page by page made nearly every save that
// adds rows (a log entry is one or two pages) change the file's size, remap it into memory and
// have the commit flush the size too.
constexpr int kSqliteGrowBytes = 1 << 20;
// ANALYZE samples this many rows of each index: enough for the planner, quick on any size
const QLatin1String kSqliteAnalysisLimit("PRAGMA analysis_limit=1000");

// What the braced words of the table script become on one engine.
struct TTypeNames {
    const char* Real;
    const char* Timestamp;
    const char* Blob;
    const char* False;
    const char* Serial;
    const char* Date;   // for {date(Column)}; "\\1" stands for the column
};

QString withTypes(QString script, const TTypeNames& t)
{
    script.replace(QLatin1String("{real}"), QLatin1String(t.Real));
    script.replace(QLatin1String("{timestamp}"), QLatin1String(t.Timestamp));
    script.replace(QLatin1String("{blob}"), QLatin1String(t.Blob));
    script.replace(QLatin1String("{false}"), QLatin1String(t.False));
    script.replace(QLatin1String("{serial}"), QLatin1String(t.Serial));
    static const QRegularExpression date(QStringLiteral("\\{date\\((\\w+)\\)\\}"));
    script.replace(date, QString::fromLatin1(t.Date));
    return script;
}

class TSqliteDialect final : public TDbDialect {
public:
    Provider Kind() const override { return Provider::Sqlite; }
    QString DriverName() const override { return QStringLiteral("QSQLITE"); }
    bool IsServer() const override { return false; }

    void Configure(QSqlDatabase& db, const QString& connectionString, bool create) const override
    {
        const QString file = TDatabase::ConnectionValue(connectionString, QStringLiteral("Data Source"));
        if (file.isEmpty())
            throw EZnError(QStringLiteral("没有指定数据库文件"));
        // a mistyped path must not quietly become an empty database
        if (!create && file != QLatin1String(":memory:") && !QFileInfo::exists(file))
            throw EZnError(QStringLiteral("数据库文件不存在: %1").arg(QDir::toNativeSeparators(file)));
        // a new file is the owner's alone from its first byte (an empty file is an empty database)
        if (create && file != QLatin1String(":memory:") && !QFileInfo::exists(file)) {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                throw EZnError(QStringLiteral("无法创建数据库文件 %1").arg(QDir::toNativeSeparators(file)));
        }
        db.setDatabaseName(file);
        // Another program may hold the write lock: each try waits a little, then the program
        // shows that it is waiting (TDatabase's busy handler) and tries again.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTryMs));
    }

    QString Describe(const QString& connectionString) const override
    {
        return QStringLiteral("数据库文件 %1").arg(QDir::toNativeSeparators(
            TDatabase::ConnectionValue(connectionString, QStringLiteral("Data Source"))));
    }
    QString ExplainOpenError(const QString& engineText, const QString&) const override { return engineText; }
    QString ExplainCreateError(const QString& engineText, const QString&) const override
    {
        return QStringLiteral("建立数据表失败: %1").arg(engineText);
    }

    bool IsBusy(const QSqlError& error) const override
    {
        // SQLITE_BUSY, with or without its extended code (SQLITE_LOCKED is a fault of this
        // connection's own statements, which no waiting mends)
        return (error.nativeErrorCode().toInt() & 0xff) == 5;
    }

    // Bills rely on the database refusing to delete referenced master rows. Reads of a long
    // history come from the file mapped into memory (SQLite maps no more than the file holds)
    // and a page cache of a bounded size, instead of 2 MB of pages copied from the kernel again
    // and again.
    QStringList AfterOpen() const override
    {
        return {QStringLiteral("PRAGMA foreign_keys=ON"), QStringLiteral("PRAGMA cache_size=%1").arg(kSqliteCacheKiB),
                QStringLiteral("PRAGMA mmap_size=%1").arg(kSqliteMapBytes), kSqliteAnalysisLimit};
    }

    void Opened(QSqlDatabase& db) const override
    {
        if (sqlite3* connection = SqliteConnection(db)) {
            int grow = kSqliteGrowBytes;
            sqlite3_file_control(connection, "main", SQLITE_FCNTL_CHUNK_SIZE, &grow);
        }
    }

    QString BeginWrite() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    // BEGIN IMMEDIATE already holds the whole database's write lock.
    QString LockTable(const QString&) const override { return {}; }
    // a page cache of up to 256 MB instead of 2 MB: deleting millions of indexed rows then
    // touches the file a few times instead of once per row
    QString BeginLargeWrite() const override { return QStringLiteral("PRAGMA cache_size=-262144"); }
    QString EndLargeWrite() const override { return QStringLiteral("PRAGMA cache_size=%1").arg(kSqliteCacheKiB); }
    QString NowQuery() const override { return QStringLiteral("select strftime('%Y-%m-%d %H:%M:%f','now','localtime')"); }
    bool NullsFirst() const override { return true; }
    void ReleaseAttached(TDatabase& db) const override
    {
        QStringList attached;
        for (QSqlQuery q = db.Select(QStringLiteral("PRAGMA database_list")); q.next();) {
            const QString name = q.value(1).toString();
            if (name != QLatin1String("main") && name != QLatin1String("temp"))
                attached << name;
        }
        for (QString name : attached)
            db.Execute(QStringLiteral("DETACH DATABASE \"%1\"").arg(name.replace(u'"', QStringLiteral("\"\""))));
    }
    QString TablesQuery() const override
    {
        return QStringLiteral("select name from sqlite_master where type in ('table','view') and name not like 'sqlite!_%' escape '!' order by name");
    }

    QString QuoteName(const QString& name) const override { return u'"' + name + u'"'; }

    // SQLite has no date, time or boolean type: dates and times are stored as local wall-clock
    // text (no time-zone shift through the driver), booleans as 0/1.
    QVariant ToDbValue(const QVariant& value) const override
    {
        if (!value.isValid() || value.isNull())
            return value.isValid() ? value : QVariant();   // a typed NULL stays typed
        switch (value.typeId()) {
        case QMetaType::QDate:
            return value.toDate().toString(Qt::ISODate);
        case QMetaType::QDateTime:
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        case QMetaType::Bool:
            return value.toBool() ? 1 : 0;
        default:
            return value;
        }
    }

    QString SchemaTypes(QString script) const override
    {
        // SQLite has no date type: the check keeps the column to valid "YYYY-MM-DD" texts
        return withTypes(std::move(script), {"float", "datetime", "blob", "0", "integer primary key autoincrement",
                                             "date check (date(\\1) is \\1)"});
    }

    bool CompactsOnClose() const override { return true; }

    // VACUUM rewrites the file in one transaction, so a failure (a lock held by another
    // program, a full disk) leaves the file as it was.
    bool Compact(const QString& connectionString) const override
    {
        const QString file = TDatabase::ConnectionValue(connectionString, QStringLiteral("Data Source"));
        // opening a missing path would create an empty database there
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return false;
        const QString name = QStringLiteral("znck_compact_") + QUuid::createUuid().toString(QUuid::Id128);
        bool done = false;
        {
            QSqlDatabase db = AddDatabase(name);
            db.setDatabaseName(file);
            // another program holding the file should not keep the closing window waiting long
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=500"));
            if (db.open()) {
                QSqlQuery query(db);
                // the planner's figures are brought up to date on the way out as well
                query.exec(kSqliteAnalysisLimit);
                query.exec(QStringLiteral("ANALYZE"));
                done = query.exec(QStringLiteral("VACUUM"));
                query.finish();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return done;
    }

    void Backup(TDatabase& db, const QString& file) const override { SqliteBackup(db, file); }
    void CheckBackup(TDatabase& db, const QString& file) const override { SqliteCheckBackup(db, file); }
    void Restore(TDatabase& db, const QString& file, const QString& safetyFolder) const override
    {
        SqliteRestore(db, file, safetyFolder, {});
    }
};

class TPostgresDialect final : public TDbDialect {
public:
    Provider Kind() const override { return Provider::Postgres; }
    QString DriverName() const override { return QStringLiteral("QPSQL"); }
    bool IsServer() const override { return true; }

    // Our own driver over libpq: Qt's writes the values into the statement text.
    QSqlDatabase AddDatabase(const QString& name) const override
    {
        return QSqlDatabase::addDatabase(new TPgDriver, name);
    }

    void Configure(QSqlDatabase& db, const QString& connectionString, bool) const override
    {
        db.setHostName(TDatabase::ConnectionValue(connectionString, QStringLiteral("Data Source")));
        const QString port = TDatabase::ConnectionValue(connectionString, QStringLiteral("Port"));
        if (!port.isEmpty()) {
            bool ok = false;
            const int p = port.toInt(&ok);
            if (!ok || p <= 0 || p > 65535)
                throw EZnError(QStringLiteral("端口号无效: %1").arg(port));
            db.setPort(p);
        }
        db.setDatabaseName(TDatabase::ConnectionValue(connectionString, QStringLiteral("Initial Catalog")));
        db.setUserName(TDatabase::ConnectionValue(connectionString, QStringLiteral("User ID")));
        db.setPassword(TDatabase::ConnectionValue(connectionString, QStringLiteral("Password")));
        db.setConnectOptions(PgConnectOptions(connectionString));
    }

    QString Describe(const QString& connectionString) const override { return PgDescribe(connectionString); }
    QString ExplainOpenError(const QString& engineText, const QString& connectionString) const override
    {
        return PgExplainOpenError(engineText, connectionString);
    }
    QString ExplainCreateError(const QString& engineText, const QString& connectionString) const override
    {
        return PgExplainCreateError(engineText, connectionString);
    }

    QStringList AfterOpen() const override
    {
        // Long texts (the operations log's fields above all) are compressed with lz4, in a
        // fraction of the default's time for a little more room; a server without it refuses the
        // setting and keeps its own.
        return {QStringLiteral("SET statement_timeout = 300000"), QStringLiteral("SET client_min_messages = warning"),
                QStringLiteral("SET lock_timeout = %1").arg(BusyTryMs), QStringLiteral("SET default_toast_compression = lz4")};
    }

    // lock_not_available: lock_timeout ran out while another program held the lock
    bool IsBusy(const QSqlError& error) const override { return error.nativeErrorCode() == QLatin1String("55P03"); }

    // every writer passes the gate a restore closes (lock_timeout applies while it is closed)
    QString BeginWrite() const override
    {
        return QStringLiteral("BEGIN; SELECT pg_advisory_xact_lock_shared(%1)").arg(kPgWriteGate);
    }
    QString LockTable(const QString& quotedTable) const override
    {
        return QStringLiteral("lock table %1 in exclusive mode").arg(quotedTable);
    }
    QString NowQuery() const override { return QStringLiteral("select localtimestamp"); }
    bool NullsFirst() const override { return false; }
    QString TablesQuery() const override
    {
        return QStringLiteral("select table_name from information_schema.tables where table_schema = current_schema() order by table_name");
    }

    // PostgreSQL folds unquoted names to lower case, so the quoted form must match that.
    QString QuoteName(const QString& name) const override { return u'"' + name.toLower() + u'"'; }

    // Our driver sends every value typed from itself, dates and times as the local wall clock.
    QVariant ToDbValue(const QVariant& value) const override { return value; }

    QString SchemaTypes(QString script) const override
    {
        return withTypes(std::move(script), {"double precision", "timestamp", "bytea", "false",
                                             "integer generated by default as identity primary key", "date"});
    }

    // The server looks after its own storage.
    bool CompactsOnClose() const override { return false; }
    bool Compact(const QString&) const override { return false; }

    void Backup(TDatabase& db, const QString& file) const override { PgBackup(db, file); }
    void CheckBackup(TDatabase& db, const QString& file) const override { PgCheckBackup(db, file); }
    void Restore(TDatabase& db, const QString& file, const QString& safetyFolder) const override
    {
        PgRestore(db, file, safetyFolder, {});
    }
};

} // namespace

QSqlDatabase TDbDialect::AddDatabase(const QString& name) const
{
    return QSqlDatabase::addDatabase(DriverName(), name);
}

sqlite3* SqliteConnection(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

const TDbDialect& TDbDialect::Of(Provider provider)
{
    static const TSqliteDialect sqlite;
    static const TPostgresDialect postgres;
    return provider == Provider::Postgres ? static_cast<const TDbDialect&>(postgres) : sqlite;
}

const TDbDialect& TDbDialect::For(const QString& provider)
{
    const QString p = provider.trimmed();
    if (p.compare(QLatin1String("QSQLITE"), Qt::CaseInsensitive) == 0)
        return Of(Provider::Sqlite);
    if (p.compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) == 0)
        return Of(Provider::Postgres);
    throw EZnError(QStringLiteral("不支持的数据库类型: %1").arg(provider));
}

QString TDbDialect::ServerConnectionString(const TServerLogin& login)
{
    QString cs = QStringLiteral("Provider=QPSQL;Data Source=%1;").arg(login.Host);
    if (!login.Port.trimmed().isEmpty())
        cs += QStringLiteral("Port=%1;").arg(login.Port.trimmed());
    cs += QStringLiteral("Initial Catalog=%1;User ID=%2;").arg(login.Database, login.User);
    if (!login.Password.isEmpty())
        cs += QStringLiteral("Password=%1;").arg(login.Password);
    if (login.Ssl)
        cs += QStringLiteral("SSL Mode=require;");
    return cs;
}

QString TDbDialect::DateLiteral(const QDate& date)
{
    return QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}
