#include "PgDriver.h"

#include "base/Errors.h"
#include "Format.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QTime>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <charconv>
#include <limits>
#include <optional>
#include <vector>

#include <libpq-fe.h>

namespace {

// Type OIDs of the server's built-in types (fixed since the earliest supported versions).
enum : Oid {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kXid = 28, kCid = 29,
    kFloat4 = 700, kFloat8 = 701, kDate = 1082, kTime = 1083, kTimestamp = 1114,
    kTimestampTz = 1184, kTimeTz = 1266, kNumeric = 1700,
};

// `count` digits at `text`; -1 when one is not a digit.
int digitsAt(const char* text, int count)
{
    int v = 0;
    for (int k = 0; k < count; ++k) {
        if (text[k] < '0' || text[k] > '9')
            return -1;
        v = v * 10 + (text[k] - '0');
    }
    return v;
}

// The server's "yyyy-mm-dd" read by position; nullopt for any other form (years past 9999, BC,
// infinity), which the general parser then reads.
std::optional<QDate> isoDate(const char* text, int length)
{
    const std::optional<TIsoDateDigits> d = IsoDateDigits(QByteArrayView(text, length));
    if (!d)
        return std::nullopt;
    return QDate(d->Year, d->Month, d->Day);
}

// The server's "yyyy-mm-dd hh:mm:ss[.ffffff]" (no zone) read by position. The fraction is
// rounded to milliseconds half up, as the general parser does, carrying into the next second.
std::optional<QDateTime> isoTimestamp(const char* text, int length)
{
    if (length < 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':' || (length > 19 && text[19] != '.'))
        return std::nullopt;
    const std::optional<QDate> date = isoDate(text, 10);
    const int h = digitsAt(text + 11, 2), mi = digitsAt(text + 14, 2), s = digitsAt(text + 17, 2);
    const int fraction = length - 20;
    if (!date || h < 0 || mi < 0 || s < 0 || fraction > 6 || (length > 19 && fraction < 1))
        return std::nullopt;
    int ms = 0;
    if (fraction > 0) {
        int n = digitsAt(text + 20, fraction);
        if (n < 0)
            return std::nullopt;
        for (int k = fraction; k < 3; ++k)
            n *= 10;
        int divisor = 1;
        for (int k = 3; k < fraction; ++k)
            divisor *= 10;
        ms = (n + divisor / 2) / divisor;
    }
    const QDateTime at(*date, QTime(h, mi, s));
    return ms == 0 || !at.isValid() ? at : at.addMSecs(ms);
}

QMetaType metaTypeOf(Oid type)
{
    switch (type) {
    case kBool: return QMetaType(QMetaType::Bool);
    case kInt8: case kOid: return QMetaType(QMetaType::LongLong);
    case kInt2: case kInt4: case kXid: case kCid: return QMetaType(QMetaType::Int);
    case kFloat4: case kFloat8: case kNumeric: return QMetaType(QMetaType::Double);
    case kDate: return QMetaType(QMetaType::QDate);
    case kTime: case kTimeTz: return QMetaType(QMetaType::QTime);
    case kTimestamp: case kTimestampTz: return QMetaType(QMetaType::QDateTime);
    case kBytea: return QMetaType(QMetaType::QByteArray);
    default: return QMetaType(QMetaType::QString);
    }
}

QSqlError makeError(const QString& what, PGconn* conn, const PGresult* result, QSqlError::ErrorType type)
{
    QString message = result ? QString::fromUtf8(PQresultErrorMessage(result)).trimmed() : QString();
    if (message.isEmpty() && conn)
        message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return QSqlError(what, message, type, state ? QString::fromLatin1(state) : QString());
}

void ignoreNotice(void*, const char*) {}

bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

QString dateTimeText(const QDateTime& dt)
{
    // timestamps hold the local wall clock, as the program reads them back
    return dt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// The parameter for one bound value; false with `problem` set when it cannot be sent.
bool toParam(const QVariant& v, TPgParam* p, QString* problem)
{
    p->Null = IsNullDbValue(v);
    const int id = v.isValid() ? v.typeId() : QMetaType::UnknownType;
    switch (id) {
    case QMetaType::Bool:
        p->Type = kBool;
        if (!p->Null) p->Data = v.toBool() ? "t" : "f";
        return true;
    case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar: case QMetaType::UInt: case QMetaType::Long:
    case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong: {
        const bool wide = id == QMetaType::LongLong || id == QMetaType::ULongLong || id == QMetaType::Long
                          || id == QMetaType::ULong || id == QMetaType::UInt;
        if (p->Null) {
            p->Type = wide ? kInt8 : kInt4;
            return true;
        }
        // typed as the server types the same number written as a literal
        if (id == QMetaType::ULongLong || id == QMetaType::ULong) {
            const qulonglong u = v.toULongLong();
            p->Data = QByteArray::number(u);
            p->Type = u <= qulonglong(std::numeric_limits<qint32>::max()) ? kInt4
                      : u <= qulonglong(std::numeric_limits<qint64>::max()) ? kInt8 : kNumeric;
            return true;
        }
        const qlonglong n = v.toLongLong();
        p->Data = QByteArray::number(n);
        p->Type = (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max()) ? kInt4 : kInt8;
        return true;
    }
    case QMetaType::Double: case QMetaType::Float:
        p->Type = kFloat8;
        if (!p->Null) p->Data = PgDoubleText(v.toDouble());
        return true;
    case QMetaType::QDate:
        p->Type = kDate;
        if (!p->Null) p->Data = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        return true;
    case QMetaType::QTime:
        p->Type = kTime;
        if (!p->Null) p->Data = v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
        return true;
    case QMetaType::QDateTime:
        p->Type = kTimestamp;
        if (!p->Null) p->Data = dateTimeText(v.toDateTime()).toLatin1();
        return true;
    case QMetaType::QByteArray:
        p->Type = kBytea;
        p->Format = 1;
        if (!p->Null) p->Data = v.toByteArray();
        return true;
    default:
        break;
    }
    // text and anything else shown as text: untyped, so that it takes the type of its column
    p->Type = 0;
    if (p->Null)
        return true;
    if (id != QMetaType::QString && !v.canConvert<QString>()) {
        *problem = QStringLiteral("不支持的参数类型: %1").arg(QString::fromLatin1(v.typeName()));
        return false;
    }
    const QString text = v.toString();
    if (text.contains(QChar(0))) {
        *problem = QStringLiteral("参数值中含有空字符(NUL)");
        return false;
    }
    p->Data = text.toUtf8();
    return true;
}

// The first word of a statement, upper-cased.
QByteArray firstWord(const QByteArray& sql)
{
    int i = 0;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    int j = i;
    while (j < sql.size() && std::isalpha(static_cast<unsigned char>(sql[j]))) ++j;
    return sql.mid(i, j - i).toUpper();
}

} // namespace

// ---------------------------------------------------------------------------------------------

TPgDriver::TPgDriver(QObject* parent) : QSqlDriver(parent) {}

TPgDriver::~TPgDriver()
{
    if (m_conn)
        PQfinish(m_conn);
}

bool TPgDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions: case QuerySize: case BLOB: case Unicode: case PreparedQueries:
    case PositionalPlaceholders: case LowPrecisionNumbers:
        return true;
    default:
        return false;
    }
}

bool TPgDriver::open(const QString& db, const QString& user, const QString& password, const QString& host,
                     int port, const QString& connectOptions)
{
    close();
    QList<QByteArray> keys, values;
    const auto add = [&](const QByteArray& key, const QString& value) {
        if (!value.isEmpty()) {
            keys << key;
            values << value.toUtf8();
        }
    };
    add("host", host);
    add("port", port > 0 ? QString::number(port) : QString());
    add("dbname", db);
    add("user", user);
    add("password", password);
    // options as "key=value" items separated by ";"
    for (const QString& item : connectOptions.split(u';', Qt::SkipEmptyParts)) {
        const int eq = item.indexOf(u'=');
        if (eq > 0)
            add(item.left(eq).trimmed().toUtf8(), item.mid(eq + 1).trimmed());
    }
    add("client_encoding", QStringLiteral("UTF8"));

    std::vector<const char*> k, v;
    for (int i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    m_conn = PQconnectdbParams(k.data(), v.data(), 0);
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        setLastError(makeError(QStringLiteral("无法连接数据库"), m_conn, nullptr, QSqlError::ConnectionError));
        if (m_conn)
            PQfinish(m_conn);
        m_conn = nullptr;
        setOpenError(true);
        return false;
    }
    // the server's notices (such as warnings about backslashes in literals) are not the user's concern
    PQsetNoticeProcessor(m_conn, ignoreNotice, nullptr);
    // dates in the form they are read back; floating-point values printed exactly
    if (!command("set datestyle to 'ISO'", QStringLiteral("无法设置日期格式"), QSqlError::ConnectionError)
        || !command("set extra_float_digits to 3", QStringLiteral("无法设置数字格式"), QSqlError::ConnectionError)) {
        PQfinish(m_conn);
        m_conn = nullptr;
        setOpenError(true);
        return false;
    }
    setOpen(true);
    setOpenError(false);
    return true;
}

void TPgDriver::close()
{
    m_waiting.clear();
    m_numbered.clear();
    m_names.clear();
    m_prepared.clear();
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    setOpen(false);
    setOpenError(false);
}

void TPgDriver::CopyIn(const QString& copySql, const std::function<bool(QByteArray& chunk)>& next)
{
    if (!isOpen())
        throw EZnError(QStringLiteral("数据库没有连接"));
    const auto failure = [this](PGresult* r) {
        QString text = r ? QString::fromUtf8(PQresultErrorMessage(r)).trimmed() : QString();
        if (text.isEmpty())
            text = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        return text;
    };
    // the statement's outcome; every result is read so the connection is ready for the next one
    const auto finish = [&]() {
        QString error;
        while (PGresult* r = PQgetResult(m_conn)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK && error.isEmpty())
                error = failure(r);
            PQclear(r);
        }
        return error;
    };
    // a copy cannot join a pipeline: what waits to be sent goes first
    bool sent = true;
    if (PGresult* refused = sendWaiting(&sent)) {
        const QString error = failure(refused);
        PQclear(refused);
        throw EZnError(error);
    }
    if (!sent)
        throw EZnError(failure(nullptr));
    PGresult* start = PQexec(m_conn, copySql.toUtf8().constData());
    if (!start || PQresultStatus(start) != PGRES_COPY_IN) {
        const QString error = failure(start);
        PQclear(start);
        finish();
        throw EZnError(error + QStringLiteral("\r\n") + copySql);
    }
    PQclear(start);
    QByteArray chunk;
    try {
        for (;;) {
            chunk.clear();
            const bool more = next(chunk);
            if (!chunk.isEmpty() && PQputCopyData(m_conn, chunk.constData(), int(chunk.size())) != 1)
                break;   // the server's reason comes with the result below
            if (!more)
                break;
        }
    } catch (...) {
        PQputCopyEnd(m_conn, "cancelled");
        finish();
        throw;
    }
    if (PQputCopyEnd(m_conn, nullptr) != 1) {
        const QString error = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        finish();
        throw EZnError(error + QStringLiteral("\r\n") + copySql);
    }
    const QString error = finish();
    if (!error.isEmpty())
        throw EZnError(error + QStringLiteral("\r\n") + copySql);
}

bool TPgDriver::isOpen() const { return m_conn && PQstatus(m_conn) == CONNECTION_OK; }

bool TPgDriver::StandardStrings() const
{
    const char* value = m_conn ? PQparameterStatus(m_conn, "standard_conforming_strings") : nullptr;
    return !value || qstricmp(value, "off") != 0;
}

QSqlResult* TPgDriver::createResult() const { return new TPgResult(this); }

bool TPgDriver::SendWithNext(const QString& sql, const QVariantList& values, QString* problem)
{
    auto numbered = m_numbered.constFind(sql);
    if (numbered == m_numbered.cend()) {
        int placeholders = 0;
        const QByteArray text = TPgResult::NumberPlaceholders(sql, StandardStrings(), &placeholders).toUtf8();
        numbered = m_numbered.insert(sql, {text, placeholders});
    }
    const int count = numbered->second;
    TWaiting statement{numbered->first, {}};
    if (count != values.size()) {
        *problem = QStringLiteral("语句有 %1 个参数, 给出了 %2 个值").arg(count).arg(values.size());
        return false;
    }
    statement.Params.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        if (!toParam(values[i], &statement.Params[size_t(i)], problem))
            return false;
    keep(std::move(statement));
    return true;
}

void TPgDriver::keep(TWaiting statement)
{
    QByteArray key = statement.Sql;
    for (const TPgParam& p : statement.Params)
        key += ',' + QByteArray::number(p.Type);
    auto name = m_names.constFind(key);
    if (name == m_names.cend())
        name = m_names.insert(key, "znck_next" + QByteArray::number(m_names.size() + 1));
    statement.Name = *name;
    m_waiting.push_back(std::move(statement));
}

namespace {
// The parameter arrays libpq takes, pointing into `params`.
struct TParamArrays {
    explicit TParamArrays(const std::vector<TPgParam>& params)
    {
        for (const TPgParam& p : params) {
            Types.push_back(p.Type);
            Values.push_back(p.Null ? nullptr : p.Data.constData());
            Lengths.push_back(int(p.Data.size()));
            Formats.push_back(p.Format);
        }
    }
    std::vector<Oid> Types;
    std::vector<const char*> Values;
    std::vector<int> Lengths, Formats;
};

bool sendParams(PGconn* conn, const QByteArray& sql, const std::vector<TPgParam>& params)
{
    const TParamArrays a(params);
    return PQsendQueryParams(conn, sql.constData(), int(params.size()), a.Types.data(), a.Values.data(),
                             a.Lengths.data(), a.Formats.data(), 0) == 1;
}

bool failed(const PGresult* r)
{
    const ExecStatusType status = PQresultStatus(r);
    return status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE;
}
} // namespace

PGresult* TPgDriver::Exec(const QByteArray& sql, const std::vector<TPgParam>* params) const
{
    m_givenUp = false;
    if (!m_waiting.empty() && !params) {
        // a rollback undoes what waits anyway
        if (sql == "ROLLBACK")
            m_waiting.clear();
        // several statements in one text cannot join a pipeline: what waits goes first, alone
        else if (sql.contains(';')) {
            bool sent = false;
            if (PGresult* failure = sendWaiting(&sent); failure || !sent)
                return failure;
        }
    }
    if (!m_waiting.empty()) {
        bool sent = false;
        return pipeline(&sql, params ? *params : std::vector<TPgParam>(), &sent);
    }
    if (!params)
        return PQexec(m_conn, sql.constData());
    const TParamArrays a(*params);
    return PQexecParams(m_conn, sql.constData(), int(params->size()), a.Types.data(), a.Values.data(),
                        a.Lengths.data(), a.Formats.data(), 0);
}

PGresult* TPgDriver::sendWaiting(bool* sent) const
{
    *sent = true;
    return m_waiting.empty() ? nullptr : pipeline(nullptr, {}, sent);
}

void TPgDriver::LockWithNext(const QString& lockSql)
{
    keep({QByteArrayLiteral("SAVEPOINT znck_lock"), {}});
    keep({lockSql.toUtf8(), {}, true});
    keep({QByteArrayLiteral("RELEASE SAVEPOINT znck_lock"), {}});
}

PGresult* TPgDriver::pipeline(const QByteArray* sql, const std::vector<TPgParam>& params, bool* sent) const
{
    std::vector<TWaiting> waiting;
    waiting.swap(m_waiting);
    size_t failedAt = 0;
    const bool lockTry = std::any_of(waiting.cbegin(), waiting.cend(), [](const TWaiting& w) { return w.LockTry; });
    if (!lockTry || !WaitWhileBusy)
        return pipelineOnce(waiting, sql, params, sent, &failedAt);
    // lock_not_available: the lock's time ran out while another program held it
    PGresult* result = nullptr;
    const auto attempt = [&] {
        PQclear(result);
        result = pipelineOnce(waiting, sql, params, sent, &failedAt);
        if (result && failed(result) && failedAt < waiting.size() && waiting[failedAt].LockTry
            && qstrcmp(PQresultErrorField(result, PG_DIAG_SQLSTATE), "55P03") == 0)
            throw EDatabaseBusy();
    };
    const auto undo = [this] {
        PQclear(PQexec(m_conn, "ROLLBACK TO SAVEPOINT znck_lock"));
        PQclear(PQexec(m_conn, "RELEASE SAVEPOINT znck_lock"));
    };
    try {
        WaitWhileBusy(attempt, undo);
    } catch (const EDatabaseBusy&) {
        // given up: the statement fails as refused, and what it was to follow stays kept, so the
        // transaction cannot commit without it
        m_waiting.insert(m_waiting.begin(), waiting.begin(), waiting.end());
        m_givenUp = true;
    }
    return result;
}

PGresult* TPgDriver::pipelineOnce(const std::vector<TWaiting>& waiting, const QByteArray* sql,
                                  const std::vector<TPgParam>& params, bool* sent, size_t* failedAt) const
{
    // what each command sent is: the statement it serves, and whether it prepares it
    struct TCommand {
        size_t Statement;
        bool Prepare;
    };
    std::vector<TCommand> commands;
    QSet<QByteArray> preparing;
    *sent = PQenterPipelineMode(m_conn) == 1;
    for (size_t i = 0; i < waiting.size() && *sent; ++i) {
        const TWaiting& w = waiting[i];
        if (w.Name.isEmpty()) {
            *sent = sendParams(m_conn, w.Sql, w.Params);
            commands.push_back({i, false});
            continue;
        }
        const TParamArrays a(w.Params);
        const int n = int(w.Params.size());
        if (!m_prepared.contains(w.Name) && !preparing.contains(w.Name)) {
            *sent = PQsendPrepare(m_conn, w.Name.constData(), w.Sql.constData(), n, a.Types.data()) == 1;
            preparing.insert(w.Name);
            commands.push_back({i, true});
        }
        *sent = *sent
            && PQsendQueryPrepared(m_conn, w.Name.constData(), n, a.Values.data(), a.Lengths.data(), a.Formats.data(), 0) == 1;
        commands.push_back({i, false});
    }
    if (sql && *sent) {
        *sent = sendParams(m_conn, *sql, params);
        commands.push_back({waiting.size(), false});
    }
    *sent = *sent && PQpipelineSync(m_conn) == 1;
    PGresult* failure = nullptr;
    PGresult* last = nullptr;
    if (*sent) {
        // each command's results end with a null; after an error the rest come back aborted
        for (size_t c = 0; c < commands.size(); ++c)
            while (PGresult* r = PQgetResult(m_conn)) {
                if (!failure && failed(r)) {
                    failure = r;
                    *failedAt = commands[c].Statement;
                } else if (commands[c].Prepare) {
                    if (PQresultStatus(r) == PGRES_COMMAND_OK)
                        m_prepared.insert(waiting[commands[c].Statement].Name);
                    PQclear(r);
                } else if (sql && c + 1 == commands.size() && !last) {
                    last = r;
                } else {
                    PQclear(r);
                }
            }
        while (PGresult* r = PQgetResult(m_conn)) {
            const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (sync)
                break;
        }
    }
    PQexitPipelineMode(m_conn);
    if (failure) {
        PQclear(last);
        return failure;
    }
    return last;
}

bool TPgDriver::command(const char* sql, const QString& failure, QSqlError::ErrorType type)
{
    PGresult* r = Exec(QByteArray::fromRawData(sql, qstrlen(sql)), nullptr);
    bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    // a transaction that failed earlier ends in a rollback however it is closed
    if (ok && qstrcmp(sql, "COMMIT") == 0 && qstrcmp(PQcmdStatus(r), "ROLLBACK") == 0)
        ok = false;
    if (!ok)
        setLastError(makeError(failure, m_conn, r, type));
    PQclear(r);
    return ok;
}

bool TPgDriver::beginTransaction()
{
    return isOpen() && command("BEGIN", QStringLiteral("无法开始事务"), QSqlError::TransactionError);
}

bool TPgDriver::commitTransaction()
{
    return isOpen() && command("COMMIT", QStringLiteral("无法提交事务"), QSqlError::TransactionError);
}

bool TPgDriver::rollbackTransaction()
{
    return isOpen() && command("ROLLBACK", QStringLiteral("无法回滚事务"), QSqlError::TransactionError);
}

QString TPgDriver::formatValue(const QSqlField& field, bool trimStrings) const
{
    // Statements of this program never carry values in their text; this serves Qt's own
    // helpers, escaped by the server's library for its current string settings.
    if (field.isNull() || IsNullDbValue(field.value()) || !m_conn)
        return QSqlDriver::formatValue(field, trimStrings);
    const QVariant v = field.value();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QDate:
        return u'\'' + v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + u'\'';
    case QMetaType::QDateTime:
        return u'\'' + dateTimeText(v.toDateTime()) + u'\'';
    case QMetaType::QByteArray: {
        const QByteArray data = v.toByteArray();
        size_t length = 0;
        unsigned char* escaped = PQescapeByteaConn(m_conn, reinterpret_cast<const unsigned char*>(data.constData()),
                                                   size_t(data.size()), &length);
        // escaped for a plain '...' literal under the connection's current string setting
        const QString out = u'\'' + QString::fromLatin1(reinterpret_cast<const char*>(escaped)) + u'\'';
        PQfreemem(escaped);
        return out;
    }
    case QMetaType::QString: {
        QString s = v.toString();
        if (trimStrings)
            s = s.trimmed();
        const QByteArray utf8 = s.toUtf8();
        char* escaped = PQescapeLiteral(m_conn, utf8.constData(), size_t(utf8.size()));
        if (!escaped)
            return QStringLiteral("NULL");
        const QString out = QString::fromUtf8(escaped);
        PQfreemem(escaped);
        return out;
    }
    default:
        return QSqlDriver::formatValue(field, trimStrings);
    }
}

QString TPgDriver::escapeIdentifier(const QString& identifier, IdentifierType) const
{
    if (identifier.startsWith(u'"') && identifier.endsWith(u'"') && identifier.size() > 1)
        return identifier;
    QString out = identifier;
    out.replace(u'"', QLatin1String("\"\""));
    return u'"' + out + u'"';
}

QVariant TPgDriver::handle() const { return QVariant::fromValue(static_cast<void*>(m_conn)); }

// ---------------------------------------------------------------------------------------------

TPgResult::TPgResult(const TPgDriver* driver) : QSqlResult(driver) {}

TPgResult::~TPgResult() { clearResult(); }

QString TPgResult::NumberPlaceholders(const QString& sql, bool standardStrings, int* count)
{
    QString out;
    out.reserve(sql.size() + 16);
    int number = 0;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'') {
            // E'...' always reads backslash escapes; '...' only while strings are not standard
            const bool escapes = !standardStrings
                                 || (i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e')
                                     && (i == 1 || !isIdentChar(sql[i - 2])));
            int j = i + 1;
            while (j < n) {
                if (escapes && sql[j] == u'\\') { j += 2; continue; }
                if (sql[j] == u'\'') {
                    if (j + 1 < n && sql[j + 1] == u'\'') { j += 2; continue; }
                    break;
                }
                ++j;
            }
            j = qMin(j, n - 1);
            out += QStringView(sql).mid(i, j - i + 1);
            i = j + 1;
        } else if (c == u'"') {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == u'"') {
                    if (j + 1 < n && sql[j + 1] == u'"') { j += 2; continue; }
                    break;
                }
                ++j;
            }
            j = qMin(j, n - 1);
            out += QStringView(sql).mid(i, j - i + 1);
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            int j = sql.indexOf(u'\n', i);
            if (j < 0) j = n;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            // block comments nest
            int depth = 0;
            int j = i;
            while (j < n) {
                if (sql[j] == u'/' && j + 1 < n && sql[j + 1] == u'*') { ++depth; j += 2; continue; }
                if (sql[j] == u'*' && j + 1 < n && sql[j + 1] == u'/') {
                    j += 2;
                    if (--depth == 0) break;
                    continue;
                }
                ++j;
            }
            j = qMin(j, n);
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'$' && (i == 0 || !isIdentChar(sql[i - 1])) && i + 1 < n && !sql[i + 1].isDigit()) {
            // a dollar-quoted string: $tag$ ... $tag$
            int j = i + 1;
            while (j < n && sql[j] != u'$' && (sql[j].isLetterOrNumber() || sql[j] == u'_')) ++j;
            if (j < n && sql[j] == u'$') {
                const QString tag = sql.mid(i, j - i + 1);
                const int close = sql.indexOf(tag, j + 1);
                const int end = close < 0 ? n : close + tag.size();
                out += QStringView(sql).mid(i, end - i);
                i = end;
            } else {
                out += c;
                ++i;
            }
        } else if (c == u'?') {
            out += u'$';
            out += QString::number(++number);
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    if (count)
        *count = number;
    return out;
}

void TPgResult::clearResult()
{
    if (m_result)
        PQclear(m_result);
    m_result = nullptr;
    m_rows = 0;
    setAt(QSql::BeforeFirstRow);
}

void TPgResult::detachFromResultSet() { clearResult(); }

bool TPgResult::take(PGresult* result)
{
    m_result = result;
    m_rows = 0;
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK) {
        m_rows = PQntuples(result);
        setSelect(true);
        setActive(true);
        return true;
    }
    if (status == PGRES_COMMAND_OK) {
        setSelect(false);
        setActive(true);
        return true;
    }
    setLastError(makeError(QStringLiteral("语句执行失败"), pg()->Connection(), result, QSqlError::StatementError));
    clearResult();
    setSelect(false);
    setActive(false);
    return false;
}

bool TPgResult::reset(const QString& sql)
{
    clearResult();
    if (!pg() || !pg()->isOpen()) {
        setLastError(QSqlError(QStringLiteral("数据库没有连接"), QString(), QSqlError::ConnectionError));
        return false;
    }
    const QByteArray text = sql.toUtf8();
    PGresult* r = pg()->Exec(text, nullptr);
    // a transaction that failed earlier ends in a rollback however it is closed: not a success
    if (r && PQresultStatus(r) == PGRES_COMMAND_OK && qstrcmp(PQcmdStatus(r), "ROLLBACK") == 0) {
        const QByteArray word = firstWord(text);
        if (word == "COMMIT" || word == "END") {
            PQclear(r);
            setLastError(QSqlError(QStringLiteral("事务提交失败"), QStringLiteral("事务中有语句失败, 已全部回滚"),
                                   QSqlError::TransactionError));
            setActive(false);
            return false;
        }
    }
    return take(r);
}

bool TPgResult::prepare(const QString& sql)
{
    clearResult();
    if (!pg() || !pg()->isOpen()) {
        setLastError(QSqlError(QStringLiteral("数据库没有连接"), QString(), QSqlError::ConnectionError));
        return false;
    }
    m_statement = NumberPlaceholders(sql, pg()->StandardStrings(), &m_paramCount).toUtf8();
    return true;
}

bool TPgResult::exec()
{
    clearResult();
    if (!pg() || !pg()->isOpen()) {
        setLastError(QSqlError(QStringLiteral("数据库没有连接"), QString(), QSqlError::ConnectionError));
        return false;
    }
    const QList<QVariant>& values = boundValues();
    if (values.size() != m_paramCount) {
        setLastError(QSqlError(QStringLiteral("参数个数不符"),
                               QStringLiteral("语句有 %1 个参数, 给出了 %2 个值").arg(m_paramCount).arg(values.size()),
                               QSqlError::StatementError));
        setActive(false);
        return false;
    }
    std::vector<TPgParam> params(size_t(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i) {
        QString problem;
        if (!toParam(values[i], &params[size_t(i)], &problem)) {
            setLastError(QSqlError(QStringLiteral("参数无法发送"), problem, QSqlError::StatementError));
            setActive(false);
            return false;
        }
    }
    return take(pg()->Exec(m_statement, &params));
}

bool TPgResult::fetch(int i)
{
    if (!m_result || i < 0 || i >= m_rows)
        return false;
    setAt(i);
    return true;
}

bool TPgResult::fetchFirst() { return fetch(0); }

bool TPgResult::fetchLast() { return fetch(m_rows - 1); }

int TPgResult::size() { return isSelect() ? m_rows : -1; }

int TPgResult::numRowsAffected()
{
    return m_result ? QByteArray(PQcmdTuples(m_result)).toInt() : -1;
}

bool TPgResult::isNull(int i)
{
    const int row = at();
    if (!m_result || row < 0 || row >= m_rows || i < 0 || i >= PQnfields(m_result))
        return true;
    return PQgetisnull(m_result, row, i);
}

QVariant TPgResult::data(int i)
{
    const int row = at();
    if (!m_result || row < 0 || row >= m_rows || i < 0 || i >= PQnfields(m_result))
        return QVariant();
    return PgValue(m_result, row, i, numericalPrecisionPolicy());
}

QVariant TPgResult::handle() const { return QVariant::fromValue(static_cast<void*>(m_result)); }

QVariant PgValue(const PGresult* result, int row, int i, QSql::NumericalPrecisionPolicy policy)
{
    const Oid type = PQftype(result, i);
    const QMetaType meta = metaTypeOf(type);
    if (PQgetisnull(result, row, i))
        return QVariant(meta);
    const char* value = PQgetvalue(result, row, i);
    const int length = PQgetlength(result, row, i);
    const QByteArray raw = QByteArray::fromRawData(value, length);
    switch (meta.id()) {
    case QMetaType::Bool:
        return QVariant(value[0] == 't');
    case QMetaType::Int:
        return QVariant(raw.toInt());
    case QMetaType::LongLong:
        return QVariant(raw.toLongLong());
    case QMetaType::Double: {
        if (type == kNumeric && policy == QSql::HighPrecision)
            return QVariant(QString::fromLatin1(raw));
        bool ok = false;
        double d = raw.toDouble(&ok);
        if (!ok) {
            if (qstricmp(value, "NaN") == 0) d = std::numeric_limits<double>::quiet_NaN();
            else if (qstricmp(value, "Infinity") == 0) d = std::numeric_limits<double>::infinity();
            else if (qstricmp(value, "-Infinity") == 0) d = -std::numeric_limits<double>::infinity();
            else return QVariant(meta);
        }
        if (type == kNumeric && policy == QSql::LowPrecisionInt64)
            return QVariant(qlonglong(d));
        if (type == kNumeric && policy == QSql::LowPrecisionInt32)
            return QVariant(int(d));
        return QVariant(d);
    }
    case QMetaType::QDate:
        if (length == 10)
            if (const std::optional<QDate> d = isoDate(value, length))
                return QVariant(*d);
        return QVariant(QDate::fromString(QString::fromLatin1(raw), Qt::ISODate));
    case QMetaType::QTime:
        return QVariant(QTime::fromString(QString::fromLatin1(raw).left(12), Qt::ISODateWithMs));
    case QMetaType::QDateTime: {
        if (type == kTimestamp)
            if (const std::optional<QDateTime> at = isoTimestamp(value, length))
                return QVariant(*at);
        QString text = QString::fromLatin1(raw);
        if (text.size() > 10 && text[10] == u' ')
            text[10] = u'T';
        if (type == kTimestampTz) {
            // "+08" from the server, "+08:00" for the reader
            const int sign = text.size() - 3;
            if (sign > 10 && (text[sign] == u'+' || text[sign] == u'-'))
                text += QLatin1String(":00");
            return QVariant(QDateTime::fromString(text, Qt::ISODateWithMs).toLocalTime());
        }
        return QVariant(QDateTime::fromString(text, Qt::ISODateWithMs));
    }
    case QMetaType::QByteArray: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(value), &size);
        const QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return QVariant(out);
    }
    default:
        return QVariant(QString::fromUtf8(raw));
    }
}

QSqlRecord TPgResult::record() const
{
    QSqlRecord out;
    if (!m_result || !isSelect())
        return out;
    const int count = PQnfields(m_result);
    for (int i = 0; i < count; ++i) {
        const Oid type = PQftype(m_result, i);
        QSqlField f(QString::fromUtf8(PQfname(m_result, i)), metaTypeOf(type));
        int length = PQfsize(m_result, i);
        int precision = PQfmod(m_result, i);
        if (type == kNumeric) {
            if (precision != -1) {
                length = (precision - 4) >> 16;
                precision = (precision - 4) & 0xffff;
            }
        } else if (type == kTimestamp || type == kTimestampTz) {
            precision = 3;
        } else if (length == -1 && precision >= 4) {
            // varchar(n) and char(n): the declared size
            length = precision - 4;
            precision = -1;
        }
        f.setLength(length);
        f.setPrecision(precision);
        out.append(f);
    }
    return out;
}

QByteArray PgDoubleText(double d)
{
    if (std::isnan(d))
        return QByteArrayLiteral("NaN");
    if (std::isinf(d))
        return d < 0 ? QByteArrayLiteral("-Infinity") : QByteArrayLiteral("Infinity");
    return QString::number(d, 'g', QLocale::FloatingPointShortest).toLatin1();
}

// ---------------------------------------------------------------------------------------------

namespace {

// A result's rows as the server sent them in text: numbers and dates are read from that text
// where it has the form the query's own reading would make of it.
class TPgRowSource : public TRowReader::TSource {
public:
    TPgRowSource(QSqlQuery query, const PGresult* result)
        : m_query(std::move(query)), m_result(result), m_rows(result ? PQntuples(result) : 0),
          m_policy(m_query.numericalPrecisionPolicy())
    {
        const int columns = result ? PQnfields(result) : 0;
        m_types.reserve(size_t(columns));
        for (int k = 0; k < columns; ++k)
            m_types.push_back(PQftype(result, k));
    }

    int SizeHint() const override { return m_rows; }
    bool Next() override { return ++m_row < m_rows; }
    bool IsNull(int column) const override { return PQgetisnull(m_result, m_row, column); }
    QVariant Value(int column) const override { return PgValue(m_result, m_row, column, m_policy); }

    std::optional<double> PlainFloat(int column) const override
    {
        switch (m_types[size_t(column)]) {
        case kFloat4: case kFloat8: case kInt2: case kInt4: case kInt8:
            break;
        case kNumeric:
            if (m_policy == QSql::LowPrecisionDouble)
                break;
            return std::nullopt;
        default:
            return std::nullopt;
        }
        return whole<double>(bytes(column));
    }

    std::optional<qint64> PlainInt(int column) const override
    {
        switch (m_types[size_t(column)]) {
        case kInt2: case kInt4: case kInt8: case kOid:
            break;
        default:
            return std::nullopt;
        }
        return whole<qint64>(bytes(column));
    }

    std::optional<qint64> PlainDay(int column) const override
    {
        const Oid type = m_types[size_t(column)];
        const QByteArrayView text = bytes(column);
        if (type == kDate)
            return text.size() == 10 ? IsoJulianDay(text) : std::nullopt;
        return IsText(column) ? IsoJulianDay(text) : std::nullopt;
    }

    bool IsText(int column) const override
    {
        return !PQgetisnull(m_result, m_row, column) && metaTypeOf(m_types[size_t(column)]).id() == QMetaType::QString;
    }
    QByteArrayView Utf8(int column) const override { return IsText(column) ? bytes(column) : QByteArrayView(); }

private:
    // A number the whole text spells; nullopt for anything more or less.
    template <class T>
    static std::optional<T> whole(QByteArrayView text)
    {
        T v{};
        const auto [end, error] = std::from_chars(text.begin(), text.end(), v);
        if (error != std::errc() || end != text.end())
            return std::nullopt;
        return v;
    }
    QByteArrayView bytes(int column) const
    {
        return QByteArrayView(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
    }

    QSqlQuery m_query;   // owns the result
    const PGresult* m_result;
    int m_rows;
    int m_row = -1;
    QSql::NumericalPrecisionPolicy m_policy;
    std::vector<Oid> m_types;
};

} // namespace

std::unique_ptr<TRowReader::TSource> PgRowSource(QSqlQuery query)
{
    const auto* result = static_cast<const PGresult*>(query.result()->handle().value<void*>());
    return std::make_unique<TPgRowSource>(std::move(query), result);
}
