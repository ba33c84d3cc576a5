/*
 * Runs one fixed statement through SQLite's C interface, reusing a statement prepared through each
 * connection's Qt driver. TPrepared keeps one query per driver behind a mutex. statementOn returns
 * that query's live handle, or prepares a new one when there is none. TRun wraps one execution: it
 * calls the hook, binds the values and steps, and when it ends it resets the handle for the next
 * run.
 */
#include "SqliteKept.h"

#include "Database.h"
#include "DatabaseError.h"

#include <QMutex>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>

#include <sqlite3.h>

#include <vector>

// The statement prepared on each connection: the query belongs to the connection's driver, which
// finalizes it on closing (its handle is null from then on) and may be gone before the query.
struct TSqliteKept::TPrepared {
    struct TOn {
        QPointer<QSqlDriver> Driver;
        QSqlQuery Query;
    };
    QMutex Lock;
    std::vector<TOn> On;
};

namespace {

// Qt's SQLite driver exposes the prepared statement as a variant whose type name is
// "sqlite3_stmt*". Any other driver, or no result at all, gives null, which statementOn reports as
// a missing connection.
sqlite3_stmt* handleOf(const QSqlQuery& q)
{
    const QVariant handle = q.result() ? q.result()->handle() : QVariant();
    return qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0 ? *static_cast<sqlite3_stmt* const*>(handle.constData()) : nullptr;
}

} // namespace

TSqliteKept::TSqliteKept(QString sql, QString shownSql)
    : m_sql(std::move(sql)), m_shownSql(std::move(shownSql)), m_prepared(std::make_unique<TPrepared>())
{
}

TSqliteKept::~TSqliteKept() = default;

sqlite3_stmt* TSqliteKept::statementOn(TDatabase& db)
{
    QSqlDriver* driver = db.Handle().driver();
    const QMutexLocker locker(&m_prepared->Lock);
    auto& on = m_prepared->On;
    for (const TPrepared::TOn& o : on)
        if (o.Driver == driver)
            if (sqlite3_stmt* stmt = handleOf(o.Query))
                return stmt;
    // the connection's first run, or its first since it was opened again
    std::erase_if(on, [driver](const TPrepared::TOn& o) { return o.Driver.isNull() || o.Driver == driver; });
    QSqlQuery q(db.Handle());
    if (!q.prepare(m_sql))
        throw EDatabaseError(q.lastError().databaseText() + QStringLiteral("\r\n") + m_shownSql);
    sqlite3_stmt* stmt = handleOf(q);
    if (!stmt)
        throw EDatabaseError(QStringLiteral("数据库没有连接\r\n") + m_shownSql);
    on.push_back({driver, std::move(q)});
    return stmt;
}

TSqliteKept::TRun::TRun(TSqliteKept& kept, TDatabase& db) : m_kept(kept)
{
    if (db.BeforeStatement)
        db.BeforeStatement(kept.m_shownSql);
    m_stmt = kept.statementOn(db);
}

TSqliteKept::TRun::~TRun()
{
    // The reset comes first, so the next run steps from the start. Clearing the bindings then
    // leaves no value pointing at text that was bound without being copied.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

void TSqliteKept::TRun::Bind(int position, qint64 value)
{
    if (const int rc = sqlite3_bind_int64(m_stmt, position, value); rc != SQLITE_OK)
        fail(rc);
}

void TSqliteKept::TRun::Bind(int position, const QByteArray& utf8Text)
{
    // SQLITE_STATIC makes SQLite read the bytes where they lie, without copying them. A null array
    // binds NULL; an empty but non-null array binds empty text.
    const int rc = utf8Text.isNull()
        ? sqlite3_bind_null(m_stmt, position)
        : sqlite3_bind_text64(m_stmt, position, utf8Text.constData(), sqlite3_uint64(utf8Text.size()), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        fail(rc);
}

bool TSqliteKept::TRun::Step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail(rc);
    return false;
}

qint64 TSqliteKept::TRun::Int(int column) const { return sqlite3_column_int64(m_stmt, column); }

QString TSqliteKept::TRun::Text(int column) const
{
    // The text is fetched before its byte count, as SQLite requires, so the count matches that
    // text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

void TSqliteKept::TRun::fail(int rc) const
{
    // Masking keeps the primary result code, so extended busy codes also become EDatabaseBusy.
    if ((rc & 0xff) == SQLITE_BUSY)
        throw EDatabaseBusy();
    throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_stmt))) + QStringLiteral("\r\n") + m_kept.m_shownSql);
}
