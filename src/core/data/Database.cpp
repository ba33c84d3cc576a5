#include "Database.h"

#include "DatabaseError.h"
#include "base/Errors.h"
#include "PgDriver.h"
#include "Prompt.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QIODevice>
#include <QSqlError>
#include <QSqlRecord>

namespace {

QAtomicInt g_connectionCounter;

QString errorText(const QSqlError& e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    if (text.isEmpty())
        text = e.driverText().trimmed();
    return text;
}

bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

} // namespace

TxDBParameter MakeParam(const QString& name, QIODevice& stream)
{
    return {name, stream.readAll()};
}

TDatabase::TDatabase()
    : m_name(QStringLiteral("znck-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)))
{
}

TDatabase::~TDatabase()
{
    m_kept.clear();
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
}

QString TDatabase::ConnectionValue(const QString& connectionString, const QString& key)
{
    // Items are "key=value" separated by ";"; the last item may or may not end with ";".
    const auto items = connectionString.split(u';');
    for (const QString& item : items) {
        const int eq = item.indexOf(u'=');
        if (eq < 0)
            continue;
        if (item.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return item.mid(eq + 1).trimmed();
    }
    return {};
}

QString TDatabase::WithConnectionValue(const QString& connectionString, const QString& key, const QString& value,
                                       const QStringList& aliases)
{
    QStringList items = connectionString.split(u';', Qt::SkipEmptyParts);
    items.removeIf([&](const QString& item) {
        const int eq = item.indexOf(u'=');
        if (eq < 0)
            return false;
        const QString k = item.left(eq).trimmed();
        return k.compare(key, Qt::CaseInsensitive) == 0 || aliases.contains(k, Qt::CaseInsensitive);
    });
    items << key + u'=' + value;
    return items.join(u';') + u';';
}

QString TDatabase::MaskPassword(const QString& connectionString)
{
    QStringList items = connectionString.split(u';');
    for (QString& item : items) {
        const int eq = item.indexOf(u'=');
        if (eq > 0 && item.left(eq).trimmed().compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0
            && !item.mid(eq + 1).trimmed().isEmpty())
            item = item.left(eq + 1) + QStringLiteral("******");
    }
    return items.join(u';');
}

QString TDatabase::GetDataSource() const { return ConnectionValue(m_connectionString, QStringLiteral("Data Source")); }
QString TDatabase::GetProvider() const { return ConnectionValue(m_connectionString, QStringLiteral("Provider")); }

void TDatabase::Open(const QString& connectionString, bool create)
{
    SetConnected(false);
    m_kept.clear();
    m_connectionString = connectionString;
    m_created = create;
    m_dialect = &TDbDialect::For(GetProvider());

    if (m_db.isValid()) {
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    m_db = m_dialect->AddDatabase(m_name);
    if (!m_db.isValid())
        throw EZnError(QStringLiteral("无法加载数据库驱动 %1").arg(m_dialect->DriverName()));
    m_dialect->Configure(m_db, m_connectionString, create);
    if (!m_db.open())
        throw EZnError(m_dialect->ExplainOpenError(errorText(m_db.lastError()), m_connectionString));
    // a lock sent with the next statement waits for another program as LockTable does
    if (auto* server = dynamic_cast<TPgDriver*>(m_db.driver()))
        server->WaitWhileBusy = [this](const std::function<void()>& attempt, const std::function<void()>& undo) {
            waitWhileBusy(attempt, undo);
        };

    QSqlQuery q(m_db);
    for (const QString& sql : m_dialect->AfterOpen())
        q.exec(sql);
    m_dialect->Opened(m_db);
}

bool TDatabase::Connect(const QString& connectionString)
{
    try {
        Open(connectionString);
    } catch (const EZnError& e) {
        SetConnected(false);
        ShowInfo(QStringLiteral("连接时失败,提示如下:\r\n%1").arg(e.Message()));
    }
    return Connected();
}

bool TDatabase::Connected() const { return m_db.isValid() && m_db.isOpen(); }

void TDatabase::SetConnected(bool value)
{
    if (value == Connected())
        return;
    if (value) {
        Open(m_connectionString, m_created);
    } else {
        if (m_inTransaction) {
            m_depth = 1;   // the whole of it, savepoints included
            RollbackTrans();
        }
        m_kept.clear();
        m_db.close();
    }
}

namespace {
// Stands for a parameter while the statement is assembled; cannot occur in real SQL text.
constexpr char16_t kParamMark = 0xFFFF;

// A table lock tried inside a savepoint, as one text.
QString lockTry(const QString& lock)
{
    return QStringLiteral("SAVEPOINT znck_lock; %1; RELEASE SAVEPOINT znck_lock").arg(lock);
}

// Binds `values` to the prepared `q` in their order and runs it.
bool execWith(QSqlQuery& q, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    return q.exec();
}
} // namespace

QString TDatabase::TranslateSql(const QString& sql, QStringList* paramNames) const
{
    QString out = translate(sql, paramNames);
    out.replace(QChar(kParamMark), QLatin1Char('?'));
    return out;
}

QString TDatabase::translate(const QString& sql, QStringList* paramNames) const
{
    QString out;
    out.reserve(sql.size() + 16);
    const int n = sql.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // copy a quoted literal or identifier as it stands
            const int start = i;
            ++i;
            while (i < n) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) { i += 2; continue; }
                    break;
                }
                ++i;
            }
            out += QStringView(sql).mid(start, i - start + 1);
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const int end = sql.indexOf(u'\n', i);
            const int stop = end < 0 ? n : end;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'[') {
            const int end = sql.indexOf(u']', i + 1);
            if (end < 0) { out += c; continue; }
            out += m_dialect->QuoteName(sql.mid(i + 1, end - i - 1));
            i = end;
        } else if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            out += QLatin1String("::");
            ++i;
        } else if (c == u':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == u'_')
                   && (i == 0 || !isIdentChar(sql[i - 1]))) {
            int j = i + 1;
            while (j < n && isIdentChar(sql[j])) ++j;
            if (paramNames)
                paramNames->append(sql.mid(i + 1, j - i - 1));
            out += QChar(kParamMark);
            i = j - 1;
        } else {
            out += c;
        }
    }
    return out;
}

QVariant TDatabase::ToDbValue(const QVariant& value) const { return m_dialect->ToDbValue(value); }

// The engine's message, a line break and the SQL text, the form every caller shows; a lock held
// by another program is EDatabaseBusy, which callers tell apart.
void TDatabase::throwError(const QSqlError& e, const QString& sql) const
{
    if (m_dialect->IsBusy(e))
        throw EDatabaseBusy();
    throw EDatabaseError(errorText(e) + QStringLiteral("\r\n") + sql);
}

void TDatabase::execPlain(const QString& sql)
{
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        throwError(q.lastError(), sql);
}

void TDatabase::waitWhileBusy(const std::function<void()>& attempt, const std::function<void()>& undo)
{
    QElapsedTimer waited;
    // the handler hears once that the waiting is over, however the step ends
    struct TOver {
        IBusyHandler* Handler;
        bool Waiting = false;
        ~TOver()
        {
            if (Waiting && Handler)
                Handler->BusyOver();
        }
    } over{m_busyHandler};
    for (;;) {
        QElapsedTimer thisTry;
        thisTry.start();
        try {
            attempt();
            return;
        } catch (const EDatabaseBusy&) {
            // a lock sent ahead of the statement was waited for already and given up: the
            // statement itself never ran
            if (auto* server = dynamic_cast<TPgDriver*>(m_db.driver()); server && server->TakeGivenUp())
                throw;
            if (undo)
                undo();
            // an engine that refuses without waiting still gets its pause between tries
            if (const qint64 rest = TDbDialect::BusyTryMs - thisTry.elapsed(); rest > 50)
                QThread::msleep(static_cast<unsigned long>(rest));
            if (!over.Waiting) {
                over.Waiting = true;
                waited.start();
            }
            // the refused try has already waited its share
            const qint64 ms = waited.elapsed() + TDbDialect::BusyTryMs;
            if (!(m_busyHandler ? m_busyHandler->StillBusy(ms) : ms < BusyLimitMs))
                throw;
        }
    }
}

QSqlQuery TDatabase::run(const QString& sql, const TDBParameters& params, const TxDBParameters& blobs, bool forwardOnly)
{
    // Inside a transaction a refused statement ends the whole of it (PostgreSQL aborts it), so
    // only a statement of its own can be tried again.
    if (m_inTransaction)
        return runOnce(sql, params, blobs, forwardOnly);
    QSqlQuery q(m_db);
    waitWhileBusy([&] { q = runOnce(sql, params, blobs, forwardOnly); });
    return q;
}

QSqlQuery TDatabase::runOnce(const QString& sql, const TDBParameters& params, const TxDBParameters& blobs, bool forwardOnly)
{
    beforeRun(sql);
    QStringList names;
    const QString text = TranslateSql(sql, &names);
    const QVariantList values = boundValues(sql, names, params, blobs);

    QSqlQuery q(m_db);
    q.setForwardOnly(forwardOnly);
    if (names.isEmpty()) {
        if (!q.exec(text))
            throwError(q.lastError(), sql);
        return q;
    }
    if (!q.prepare(text))
        throwError(q.lastError(), sql);
    if (!execWith(q, values))
        throwError(q.lastError(), sql);
    return q;
}

QVariantList TDatabase::boundValues(const QString& sql, const QStringList& names, const TDBParameters& params,
                                   const TxDBParameters& blobs) const
{
    // Every given parameter must be named by the statement, and every name must be given.
    for (const auto& p : params)
        if (!names.contains(p.Name, Qt::CaseInsensitive))
            throw EParameterError(QStringLiteral("参数 %1 在SQL语句中不存在\r\n%2").arg(p.Name, sql));
    for (const auto& b : blobs)
        if (!names.contains(b.Name, Qt::CaseInsensitive))
            throw EParameterError(QStringLiteral("参数 %1 在SQL语句中不存在\r\n%2").arg(b.Name, sql));

    // the value of every placeholder, in order
    QVariantList values;
    values.reserve(names.size());
    for (const QString& name : names) {
        bool found = false;
        for (const auto& b : blobs)
            if (b.Name.compare(name, Qt::CaseInsensitive) == 0) {
                values << (b.Data.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(b.Data));
                found = true;
                break;
            }
        for (int k = 0; !found && k < params.size(); ++k)
            if (params[k].Name.compare(name, Qt::CaseInsensitive) == 0) {
                values << ToDbValue(params[k].Value);
                found = true;
            }
        if (!found)
            throw EParameterError(QStringLiteral("参数 %1 没有值\r\n%2").arg(name, sql));
    }
    return values;
}

QSqlQuery TDatabase::runKept(const QString& sql, const TDBParameters& params)
{
    beforeRun(sql);
    auto kept = m_kept.find(sql);
    if (kept == m_kept.end()) {
        TKept statement{QSqlQuery(m_db), {}};
        statement.Query.setForwardOnly(true);
        if (!statement.Query.prepare(TranslateSql(sql, &statement.Names)))
            throwError(statement.Query.lastError(), sql);
        kept = m_kept.insert(sql, statement);
    }
    QSqlQuery& q = kept->Query;
    const QVariantList values = boundValues(sql, kept->Names, params, {});
    if (!execWith(q, values))
        throwError(q.lastError(), sql);
    return q;
}

void TDatabase::ExecuteKept(const QString& sql, const TDBParameters& params)
{
    // done with at once, so that no statement is left open in the engine
    if (m_inTransaction)
        runKept(sql, params).finish();
    else
        waitWhileBusy([&] { runKept(sql, params).finish(); });
}

void TDatabase::ExecuteWithNext(const QString& sql, const TDBParameters& params)
{
    auto* server = m_inTransaction ? dynamic_cast<TPgDriver*>(m_db.driver()) : nullptr;
    if (!server) {
        ExecuteKept(sql, params);
        return;
    }
    beforeRun(sql);
    // translated once (only a server's statements come here); the server keeps its prepared form
    thread_local QHash<QString, std::pair<QString, QStringList>> translated;
    auto known = translated.constFind(sql);
    if (known == translated.cend()) {
        QStringList names;
        const QString text = TranslateSql(sql, &names);
        known = translated.insert(sql, {text, names});
    }
    QString problem;
    if (!server->SendWithNext(known->first, boundValues(sql, known->second, params, {}), &problem))
        throw EDatabaseError(problem + QStringLiteral("\r\n") + sql);
}

void TDatabase::beforeRun(const QString& sql)
{
    if (!Connected())
        SetConnected(true);
    if (BeforeStatement)
        BeforeStatement(sql);
    if (sql.contains(QChar(kParamMark)))
        throw EZnError(QStringLiteral("SQL语句中有无效字符\r\n") + sql);
}

int TDatabase::ExecSql(const QString& sql, const TDBParameters& params, const TxDBParameters& blobs)
{
    QSqlQuery q = run(sql, params, blobs, true);
    return q.numRowsAffected();
}

void TDatabase::Execute(const QString& sql, const TDBParameters& params, const TxDBParameters& blobs)
{
    run(sql, params, blobs, true);
}

void TDatabase::ExecScript(const QString& script)
{
    QString current;
    const auto lines = script.split(u'\n');
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("--")))
            continue;
        current += raw;
        current += u'\n';
        if (line.endsWith(u';')) {
            current = current.trimmed();
            current.chop(1);
            Execute(current);
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        Execute(current.trimmed());
}

QSqlQuery TDatabase::Select(const QString& sql, const TDBParameters& params)
{
    return run(sql, params, {}, true);
}

QVariant TDatabase::SelectValue(const QString& sql, const TDBParameters& params)
{
    QSqlQuery q = run(sql, params, {}, true);
    return q.next() ? q.value(0) : QVariant();
}

void TDatabase::BeginTrans()
{
    if (m_depth > 0) {
        execPlain(QStringLiteral("SAVEPOINT znck_nest%1").arg(m_depth));
        ++m_depth;
        return;
    }
    if (!Connected())
        SetConnected(true);
    // SQLite waits here for another program's write lock; nothing is begun until it is had
    // a begin refused while waiting (a server's write gate closed for a restore) is rolled back
    // before the next try
    waitWhileBusy([this] { execPlain(m_dialect->BeginWrite()); },
                  [this] {
                      QSqlQuery q(m_db);
                      q.exec(QStringLiteral("ROLLBACK"));
                  });
    m_inTransaction = true;
    m_depth = 1;
}

void TDatabase::CommitTrans()
{
    if (m_depth > 1) {
        --m_depth;
        execPlain(QStringLiteral("RELEASE SAVEPOINT znck_nest%1").arg(m_depth));
        return;
    }
    try {
        // SQLite may wait for readers of another program; the transaction stays open meanwhile
        waitWhileBusy([this] { execPlain(QStringLiteral("COMMIT")); });
    } catch (...) {
        // nothing of a transaction that did not commit stays behind
        RollbackTrans();
        throw;
    }
    m_inTransaction = false;
    m_depth = 0;
}

void TDatabase::RollbackTrans()
{
    QSqlQuery q(m_db);
    if (m_depth > 1) {
        --m_depth;
        q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT znck_nest%1").arg(m_depth));
        q.exec(QStringLiteral("RELEASE SAVEPOINT znck_nest%1").arg(m_depth));
        return;
    }
    q.exec(QStringLiteral("ROLLBACK"));
    m_inTransaction = false;
    m_depth = 0;
}

void TDatabase::LockTable(const QString& table)
{
    const QString sql = m_dialect->LockTable(TranslateSql(table));
    if (sql.isEmpty())
        return;
    if (!m_inTransaction) {
        Execute(sql);
        return;
    }
    // A lock that runs out of time would abort the whole transaction on PostgreSQL; inside a
    // savepoint only the try is undone, and the transaction goes on to the next try. The three
    // go to the server as one text: one round trip.
    waitWhileBusy([&] { runOnce(lockTry(sql), {}, {}, true); }, [this] { undoLockTry(); });
}

void TDatabase::undoLockTry()
{
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT znck_lock"));
    q.exec(QStringLiteral("RELEASE SAVEPOINT znck_lock"));
}

QSqlQuery TDatabase::LockAndSelect(const QString& table, const QString& sql)
{
    const QString lock = m_dialect->LockTable(TranslateSql(table));
    if (lock.isEmpty() || !m_inTransaction) {
        LockTable(table);
        return m_inTransaction ? runKept(sql, {}) : Select(sql);
    }
    // One text of four statements: each one sees what was committed before it began, so the
    // select reads past every writer the lock waited for.
    QSqlQuery q(m_db);
    waitWhileBusy([&] { q = runOnce(lockTry(lock) + QStringLiteral("; ") + sql, {}, {}, true); }, [this] { undoLockTry(); });
    return q;
}

qint64 TDatabase::NextKey(const QString& table, const QString& column)
{
    if (!m_inTransaction)
        throw EZnError(QStringLiteral("NextKey(%1) outside a transaction").arg(table));
    // the lock and the read in one round trip; NULL of an empty table reads as 0
    QSqlQuery q = LockAndSelect(table, QStringLiteral("select max(%1) from %2").arg(column, table));
    const qint64 key = q.next() ? q.value(0).toLongLong() + 1 : 1;
    q.finish();
    return key;
}

QDateTime TDatabase::ServerNow()
{
    const QVariant v = SelectValue(m_dialect->NowQuery());
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    QDateTime dt = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return dt.isValid() ? dt : QDateTime::fromString(v.toString(), Qt::ISODate);
}

TDatabase& Db()
{
    // Lives until the process ends; Qt's driver registry is gone by the time statics are
    // destroyed, so the connection is closed with the application instead.
    static TDatabase* db = [] {
        auto* d = new TDatabase;
        qAddPostRoutine([] { Db().Close(); });
        return d;
    }();
    return *db;
}

QString ExpandSqlMacros(const TDatabase& db, QString sql, const TSqlMacros& m)
{
    // longest names first, so "%dt1" is not read as "%d…"
    sql.replace(QLatin1String("%dt1"), db.DateLiteral(m.Dt1));
    sql.replace(QLatin1String("%dt2"), db.DateLiteral(m.Dt2));
    sql.replace(QLatin1String("#top2k"), QLatin1String(" "));
    sql.replace(QLatin1String("%h"), QString::number(m.HouseId));
    sql.replace(QLatin1String("%w"), QString::number(m.WareId));
    sql.replace(QLatin1String("%s"), db.DateLiteral(m.At));
    return sql;
}
