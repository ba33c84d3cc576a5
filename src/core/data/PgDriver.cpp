/*
 * A Qt SQL driver over libpq. TPgDriver owns the connection. TPgResult numbers '?' placeholders
 * into $n, turns bound values into typed TPgParam text or bytes, and reads each field back through
 * PgValue, from text or from the binary form. Exec is the one path to the server: it first settles
 * a select sent behind an earlier statement (m_behind), then sends statements kept by SendWithNext
 * or LockWithNext in one pipeline together with the current one. When a row reader has asked for
 * binary, it prepares and describes the statement to choose the result's form. TPgRowSource gives
 * a row reader numbers and days straight from the result without building QVariants.
 */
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
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include <libpq-fe.h>

namespace {

// Type OIDs of the server's built-in types (fixed since the earliest supported versions).
enum : Oid {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kXid = 28, kCid = 29,
    kFloat4 = 700, kFloat8 = 701, kDate = 1082, kTime = 1083, kTimestamp = 1114,
    kTimestampTz = 1184, kTimeTz = 1266, kNumeric = 1700, kName = 19, kText = 25, kBpchar = 1042,
    kVarchar = 1043,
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

// The wall-clock time `ms` milliseconds (up to a second) after h:mi:s on `date`.
QDateTime localAt(const QDate& date, int h, int mi, int s, int ms)
{
    const QDateTime at(date, QTime(h, mi, s));
    // Milliseconds are added rather than put into QTime, so 1000 ms from rounding moves on to the
    // next second, and past midnight to the next day.
    return ms == 0 || !at.isValid() ? at : at.addMSecs(ms);
}

// The server's "yyyy-mm-dd hh:mm:ss[.ffffff]" (no zone) read by position. The fraction is
// rounded to milliseconds half up, as the general parser does, carrying into the next second.
std::optional<QDateTime> isoTimestamp(const char* text, int length)
{
    // Length 19 is the form without a fraction; anything longer must have '.' at position 19.
    if (length < 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':' || (length > 19 && text[19] != '.'))
        return std::nullopt;
    const std::optional<QDate> date = isoDate(text, 10);
    const int h = digitsAt(text + 11, 2), mi = digitsAt(text + 14, 2), s = digitsAt(text + 17, 2);
    // fraction is the digit count after the '.', allowed from 1 to 6: "…:05.1" has length 21, so
    // fraction is 1.
    const int fraction = length - 20;
    if (!date || h < 0 || mi < 0 || s < 0 || fraction > 6 || (length > 19 && fraction < 1))
        return std::nullopt;
    int ms = 0;
    if (fraction > 0) {
        int n = digitsAt(text + 20, fraction);
        if (n < 0)
            return std::nullopt;
        // n is brought to thousandths: ".1" becomes 100. With ".123456" the divisor is 1000,
        // giving (123456 + 500) / 1000 = 123 ms. With ".9996" the divisor is 10, giving (9996 + 5)
        // / 10 = 1000, which localAt carries into the next second.
        for (int k = fraction; k < 3; ++k)
            n *= 10;
        int divisor = 1;
        for (int k = 3; k < fraction; ++k)
            divisor *= 10;
        ms = (n + divisor / 2) / divisor;
    }
    return localAt(*date, h, mi, s, ms);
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
    // The result's message comes first. With no result, or one that carries no message, the
    // connection's last message is used. The SQLSTATE becomes the QSqlError's native code.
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
    // Null is decided first, but each typed branch still sets Type for a null, so the server
    // receives a typed NULL.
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
        // wide names the types that may not fit int4. It matters only for a null, whose value
        // cannot decide the type.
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
            // For example, 3000000000 as ULongLong is sent as int8, and 2^64 - 1 is sent as
            // numeric.
            p->Type = u <= qulonglong(std::numeric_limits<qint32>::max()) ? kInt4
                      : u <= qulonglong(std::numeric_limits<qint64>::max()) ? kInt8 : kNumeric;
            return true;
        }
        const qlonglong n = v.toLongLong();
        p->Data = QByteArray::number(n);
        // Signed values take the narrowest type: -5 is int4 and 5000000000 is int8.
        p->Type = (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max()) ? kInt4 : kInt8;
        return true;
    }
    case QMetaType::Double: case QMetaType::Float:
        p->Type = kFloat8;
        // NaN and the infinities are written in the server's spelling by PgDoubleText.
        if (!p->Null) p->Data = PgDoubleText(v.toDouble());
        return true;
    case QMetaType::QDate:
        p->Type = kDate;
        if (!p->Null) p->Data = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        return true;
    case QMetaType::QTime:
        p->Type = kTime;
        // The time is sent with milliseconds, in the same text form as a timestamp's time part.
        if (!p->Null) p->Data = v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
        return true;
    case QMetaType::QDateTime:
        p->Type = kTimestamp;
        if (!p->Null) p->Data = dateTimeText(v.toDateTime()).toLatin1();
        return true;
    case QMetaType::QByteArray:
        p->Type = kBytea;
        // Bytes go in binary format (1), so they need no escaping; every other parameter is sent
        // as text.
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
    // A type that QVariant cannot turn into a string is reported through problem, and the whole
    // statement is refused.
    if (id != QMetaType::QString && !v.canConvert<QString>()) {
        *problem = QStringLiteral("不支持的参数类型: %1").arg(QString::fromLatin1(v.typeName()));
        return false;
    }
    const QString text = v.toString();
    // libpq takes text parameters as zero-terminated strings, so a NUL would cut the value short;
    // such a value is refused instead.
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
    // Leading whitespace is skipped and only letters are taken: " commit;" yields "COMMIT".
    int i = 0;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    int j = i;
    while (j < sql.size() && std::isalpha(static_cast<unsigned char>(sql[j]))) ++j;
    return sql.mid(i, j - i).toUpper();
}

// A date in the server's text, as a query reads it.
QVariant dateOfText(const char* value, int length)
{
    // Only the exact ten-character form is read by position; any other text, such as "0044-03-15
    // BC", goes to Qt's ISO parser.
    if (length == 10)
        if (const std::optional<QDate> d = isoDate(value, length))
            return QVariant(*d);
    return QVariant(QDate::fromString(QString::fromLatin1(value, length), Qt::ISODate));
}

// A timestamp in the server's text, as a query reads it.
QVariant dateTimeOfText(Oid type, const char* value, int length)
{
    // Only a timestamp without a zone has the position reader; timestamptz text always goes
    // through the parser.
    if (type == kTimestamp)
        if (const std::optional<QDateTime> at = isoTimestamp(value, length))
            return QVariant(*at);
    QString text = QString::fromLatin1(value, length);
    // The server writes a space between the date and the time, and Qt's ISO parser wants a 'T'
    // there.
    if (text.size() > 10 && text[10] == u' ')
        text[10] = u'T';
    if (type == kTimestampTz) {
        // "+08" from the server, "+08:00" for the reader
        const int sign = text.size() - 3;
        if (sign > 10 && (text[sign] == u'+' || text[sign] == u'-'))
            text += QLatin1String(":00");
        // The time is converted to local time, since timestamps without a zone are read as the
        // local wall clock.
        return QVariant(QDateTime::fromString(text, Qt::ISODateWithMs).toLocalTime());
    }
    return QVariant(QDateTime::fromString(text, Qt::ISODateWithMs));
}

// ---- values in the protocol's binary form

// The kinds whose binary form is read here to exactly what their text reads to; a result with
// any other kind is asked for in text.
bool readsSameInBinary(Oid type)
{
    // float4, numeric, time and timestamptz are not in this list, so a result with any of them
    // stays in text.
    switch (type) {
    case kBool: case kInt2: case kInt4: case kInt8: case kOid: case kFloat8: case kDate: case kTimestamp:
    case kBytea: case kText: case kVarchar: case kBpchar: case kName:
        return true;
    default:
        return false;
    }
}

// memcpy reads the bytes without assuming T's alignment; qFromBigEndian turns network order into
// host order.
template <class T>
T bigEndian(const char* at)
{
    T v;
    std::memcpy(&v, at, sizeof v);
    return qFromBigEndian(v);
}

// float8 arrives as its 64-bit IEEE pattern in network order.
double binaryDouble(const char* at) { return std::bit_cast<double>(bigEndian<quint64>(at)); }

// Dates and times count from 2000-01-01 on the server (days, microseconds).
constexpr qint64 kServerEpochDay = 2451545;
constexpr qint64 kDayMicroseconds = 86400000000LL;
constexpr int kFirstPlainYear = 1, kLastPlainYear = 9999;   // the years a plain "yyyy" spells

bool plainYear(const QDate& d) { return d.year() >= kFirstPlainYear && d.year() <= kLastPlainYear; }

// The server's text of a date out of the plain years ("10000-01-01", "0044-03-15 BC"), read as
// the text is read; so is its infinity.
QByteArray serverDateText(const QDate& d)
{
    const int y = d.year();   // -1 is 1 BC
    // The year is written without its sign, padded to at least four digits, and the caller adds "
    // BC": year 10000 gives "10000-01-01", and year -44 gives "0044-…".
    return QByteArray::number(y > 0 ? y : -y).rightJustified(4, '0') + '-'
           + QByteArray::number(d.month()).rightJustified(2, '0') + '-' + QByteArray::number(d.day()).rightJustified(2, '0');
}

QVariant binaryDate(const char* at)
{
    const qint32 days = bigEndian<qint32>(at);
    // The extreme int32 values stand for the server's infinities. They go through the text reader,
    // so both forms give the same result.
    if (days == std::numeric_limits<qint32>::min() || days == std::numeric_limits<qint32>::max()) {
        const QByteArray text = days > 0 ? "infinity" : "-infinity";
        return dateOfText(text.constData(), int(text.size()));
    }
    // Days count from 2000-01-01: 0 is Julian day 2451545, and -1 is 1999-12-31.
    const QDate d = QDate::fromJulianDay(kServerEpochDay + days);
    if (plainYear(d))
        return QVariant(d);
    // A date outside the plain years is rebuilt as the server's text and read the way that text
    // would be, so the binary path matches the text path.
    const QByteArray text = serverDateText(d) + (d.year() < 0 ? " BC" : "");
    return dateOfText(text.constData(), int(text.size()));
}

QVariant binaryTimestamp(const char* at)
{
    const qint64 us = bigEndian<qint64>(at);
    if (us == std::numeric_limits<qint64>::min() || us == std::numeric_limits<qint64>::max()) {
        const QByteArray text = us > 0 ? "infinity" : "-infinity";
        return dateTimeOfText(kTimestamp, text.constData(), int(text.size()));
    }
    // C++ division truncates toward zero, so a time before 2000 leaves a negative remainder, which
    // is moved into the previous day. For example, us = -1 gives days -1 and time 86399999999,
    // which is 23:59:59.999999. Its 999999 µs rounds to 1000 ms, and localAt carries that to
    // 2000-01-01 00:00:00.
    qint64 days = us / kDayMicroseconds, time = us % kDayMicroseconds;
    if (time < 0) {
        time += kDayMicroseconds;
        --days;
    }
    const QDate d = QDate::fromJulianDay(kServerEpochDay + days);
    const int h = int(time / 3600000000LL), mi = int(time / 60000000LL % 60), s = int(time / 1000000 % 60);
    const int fraction = int(time % 1000000);
    // rounded to milliseconds half up, as the text's reading rounds its digits
    if (plainYear(d))
        return QVariant(localAt(d, h, mi, s, (fraction + 500) / 1000));
    QByteArray text = serverDateText(d) + ' ' + QByteArray::number(h).rightJustified(2, '0') + ':'
                      + QByteArray::number(mi).rightJustified(2, '0') + ':' + QByteArray::number(s).rightJustified(2, '0');
    if (fraction) {
        // The fraction is written as six digits with trailing zeros dropped, as the server writes
        // it: 120000 becomes ".12".
        QByteArray digits = QByteArray::number(fraction).rightJustified(6, '0');
        while (digits.endsWith('0'))
            digits.chop(1);
        text += '.' + digits;
    }
    if (d.year() < 0)
        text += " BC";
    return dateTimeOfText(kTimestamp, text.constData(), int(text.size()));
}

// A value sent in binary (a kind readsSameInBinary takes), as its text would be read.
QVariant binaryValue(Oid type, const char* value, int length)
{
    switch (type) {
    // A binary bool is one byte, and any non-zero value is true.
    case kBool: return QVariant(value[0] != 0);
    case kInt2: return QVariant(int(bigEndian<qint16>(value)));
    case kInt4: return QVariant(int(bigEndian<qint32>(value)));
    case kInt8: return QVariant(qlonglong(bigEndian<qint64>(value)));
    // oid is unsigned 32-bit, so it widens to qlonglong and values above 2^31 stay positive.
    case kOid: return QVariant(qlonglong(bigEndian<quint32>(value)));
    case kFloat8: return QVariant(binaryDouble(value));
    case kDate: return binaryDate(value);
    case kTimestamp: return binaryTimestamp(value);
    case kBytea: return QVariant(QByteArray(value, length));
    // text, varchar, bpchar and name are their UTF-8 bytes in both forms.
    default: return QVariant(QString::fromUtf8(value, length));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

TPgDriver::TPgDriver(QObject* parent) : QSqlDriver(parent) {}

TPgDriver::~TPgDriver()
{
    if (m_conn)
        PQfinish(m_conn);
}

// LowPrecisionNumbers is backed by PgValue, which honours the precision policy for numeric
// columns.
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
    // Opening again closes first, which drops the kept statements and prepared names along with
    // the old connection.
    close();
    QList<QByteArray> keys, values;
    // Empty values are left out, so libpq uses its own defaults and environment for them.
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
        // Items without '=', or with an empty key, are skipped.
        if (eq > 0)
            add(item.left(eq).trimmed().toUtf8(), item.mid(eq + 1).trimmed());
    }
    add("client_encoding", QStringLiteral("UTF8"));

    // The pointers point into keys and values, which outlive the call. Both arrays end with null,
    // as libpq's keyword arrays must.
    std::vector<const char*> k, v;
    for (int i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    // expand_dbname 0 makes libpq take dbname as a plain name, never as a connection string.
    m_conn = PQconnectdbParams(k.data(), v.data(), 0);
    // A null connection or any status other than CONNECTION_OK is a failure; the half-made
    // connection is freed and the error is kept.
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
        // These settings run through Exec before the driver is marked open. Either one failing
        // makes open fail, with lastError already set by command.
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
    // Kept statements, the behind select and the prepared names all belong to the connection, so
    // they go with it. The numbering cache depends on the connection's string setting and is
    // cleared too.
    m_waiting.clear();
    m_behind.reset();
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
    // A select already sent behind is read off the pipeline and dropped, which takes the
    // connection out of pipeline mode before COPY.
    if (m_behind && m_behind->Sent)
        PQclear(takeBehind());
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
    // Kept statements go first, in their own pipeline. A refusal there, or a failure to send them,
    // stops the copy before it starts.
    if (PGresult* refused = sendWaiting(&sent)) {
        const QString error = failure(refused);
        PQclear(refused);
        throw EZnError(error);
    }
    if (!sent)
        throw EZnError(failure(nullptr));
    PGresult* start = PQexec(m_conn, copySql.toUtf8().constData());
    // Any status but COPY_IN is a failure. finish drains the remaining results so the connection
    // is ready for the next statement.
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
            // Empty chunks are skipped. When PQputCopyData does not return 1, the loop ends, and
            // PQputCopyEnd and finish bring back the server's reason.
            if (!chunk.isEmpty() && PQputCopyData(m_conn, chunk.constData(), int(chunk.size())) != 1)
                break;   // the server's reason comes with the result below
            if (!more)
                break;
        }
    } catch (...) {
        // When the producer throws, the copy is ended with an error message, so the server
        // discards the rows; the exception then goes on to the caller.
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
    // With no connection, or no reported setting, strings count as standard; only an explicit
    // "off" turns backslash escapes on.
    return !value || qstricmp(value, "off") != 0;
}

QSqlResult* TPgDriver::createResult() const { return new TPgResult(this); }

bool TPgDriver::numberedStatement(const QString& sql, const QVariantList& values, QByteArray* text,
                                  std::vector<TPgParam>* params, QString* problem)
{
    // The numbered text and the placeholder count are cached by the original SQL, so each distinct
    // text is numbered once per connection.
    auto numbered = m_numbered.constFind(sql);
    if (numbered == m_numbered.cend()) {
        int placeholders = 0;
        const QByteArray numberedText = TPgResult::NumberPlaceholders(sql, StandardStrings(), &placeholders).toUtf8();
        numbered = m_numbered.insert(sql, {numberedText, placeholders});
    }
    const int count = numbered->second;
    // Each value becomes a parameter in place. The first one that cannot be sent stops the work,
    // with problem set.
    if (count != values.size()) {
        *problem = QStringLiteral("语句有 %1 个参数, 给出了 %2 个值").arg(count).arg(values.size());
        return false;
    }
    *text = numbered->first;
    params->resize(size_t(count));
    for (int i = 0; i < count; ++i)
        if (!toParam(values[i], &(*params)[size_t(i)], problem))
            return false;
    return true;
}

bool TPgDriver::SendWithNext(const QString& sql, const QVariantList& values, QString* problem)
{
    TWaiting statement;
    if (!numberedStatement(sql, values, &statement.Sql, &statement.Params, problem))
        return false;
    keep(std::move(statement));
    return true;
}

void TPgDriver::keep(TWaiting statement)
{
    // The parameter types join the key because a prepared statement is fixed to the types it was
    // prepared with, so the same text with int4 and with int8 gets two names.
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
            // A null value is a null pointer; libpq reads the lengths only for binary parameters.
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
    // The final 0 asks for the result in text.
    return PQsendQueryParams(conn, sql.constData(), int(params.size()), a.Types.data(), a.Values.data(),
                             a.Lengths.data(), a.Formats.data(), 0) == 1;
}

bool failed(const PGresult* r)
{
    const ExecStatusType status = PQresultStatus(r);
    // PGRES_PIPELINE_ABORTED is not counted as failed, so the first real error is the one the
    // caller reports.
    return status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE;
}

// The first result of the pipeline's command being read; the rest of it is read and cleared.
PGresult* firstResult(PGconn* conn)
{
    PGresult* first = nullptr;
    // Each command's results end with a null; only the first result is kept.
    while (PGresult* r = PQgetResult(conn)) {
        if (first)
            PQclear(r);
        else
            first = r;
    }
    return first;
}

// Reads what is left up to the pipeline's sync.
void readToSync(PGconn* conn)
{
    while (PGresult* r = PQgetResult(conn)) {
        // The sync's own result ends the reading; anything before it is cleared.
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync)
            break;
    }
}
} // namespace

PGresult* TPgDriver::Exec(const QByteArray& sql, const std::vector<TPgParam>* params, bool binary) const
{
    // m_givenUp is reset on each call, so it tells only of this statement's lock.
    m_givenUp = false;
    if (m_behind && m_behind->Sent) {
        const std::vector<TPgParam> none;
        const std::vector<TPgParam>& values = params ? *params : none;
        // The behind select's result is used only when this call is the very same statement with
        // equal parameters. Otherwise the result is read and discarded, which frees the
        // connection.
        const bool same = m_behind->Sql == sql
                          && std::equal(values.cbegin(), values.cend(), m_behind->Params.cbegin(), m_behind->Params.cend(),
                                        [](const TPgParam& a, const TPgParam& b) {
                                            return a.Type == b.Type && a.Null == b.Null && a.Format == b.Format
                                                   && a.Data == b.Data;
                                        });
        PGresult* behind = takeBehind();
        if (same && behind)
            return behind;
        PQclear(behind);
    }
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
        // With statements kept, this one joins their pipeline as its last command, and its result
        // is returned. This path always reads the result in text.
        return pipeline(&sql, params ? *params : std::vector<TPgParam>(), &sent);
    }
    // With no parameters the text goes to PQexec, which also runs several statements in one text.
    if (!params)
        return PQexec(m_conn, sql.constData());
    const TParamArrays a(*params);
    const int n = int(params->size());
    const auto plain = [&] {
        return PQexecParams(m_conn, sql.constData(), n, a.Types.data(), a.Values.data(), a.Lengths.data(), a.Formats.data(), 0);
    };
    if (!binary)
        return plain();
    // the statement prepared and its columns described in one trip; they decide the result's form
    PGresult* prepared = nullptr;
    PGresult* described = nullptr;
    if (PQenterPipelineMode(m_conn) == 1) {
        // The unnamed statement is prepared and described in one round trip; pipeline mode lets
        // both be sent before any answer is read.
        if (PQsendPrepare(m_conn, "", sql.constData(), n, a.Types.data()) == 1 && PQsendDescribePrepared(m_conn, "") == 1
            && PQpipelineSync(m_conn) == 1) {
            prepared = firstResult(m_conn);
            described = firstResult(m_conn);
            readToSync(m_conn);
        }
        PQexitPipelineMode(m_conn);
    }
    // A preparation error is returned as the statement's result. A failure to send, or a failed
    // describe, falls back to PQexecParams in text.
    if (!prepared || !described || failed(prepared) || failed(described)) {
        PQclear(described);
        if (prepared && failed(prepared))
            return prepared;
        PQclear(prepared);
        // not sent: the plain way, which reports the connection's fault
        return plain();
    }
    const int columns = PQnfields(described);
    // Binary is used only when every column reads the same in binary; a statement with no columns
    // stays in text.
    bool inBinary = columns > 0;
    for (int k = 0; k < columns && inBinary; ++k)
        inBinary = readsSameInBinary(PQftype(described, k));
    PQclear(prepared);
    PQclear(described);
    // A select kept behind goes out now in the same trip, but only when the connection is idle
    // outside a transaction.
    if (m_behind && !m_behind->Sent && PQtransactionStatus(m_conn) == PQTRANS_IDLE)
        return execWithBehind(*params, inBinary ? 1 : 0);
    // This runs the unnamed statement just prepared; the last argument asks for every column in
    // binary (1) or in text (0).
    return PQexecPrepared(m_conn, "", n, a.Values.data(), a.Lengths.data(), a.Formats.data(), inBinary ? 1 : 0);
}

PGresult* TPgDriver::execWithBehind(const std::vector<TPgParam>& params, int format) const
{
    const TParamArrays a(params);
    const int n = int(params.size());
    if (PQenterPipelineMode(m_conn) == 1) {
        // The current statement and the behind select go in one pipeline. Sent marks that the
        // select's result still waits on the connection, in pipeline mode, until takeBehind reads
        // it.
        if (PQsendQueryPrepared(m_conn, "", n, a.Values.data(), a.Lengths.data(), a.Formats.data(), format) == 1
            && sendParams(m_conn, m_behind->Sql, m_behind->Params) && PQpipelineSync(m_conn) == 1) {
            m_behind->Sent = true;
            return firstResult(m_conn);
        }
        // not sent whole: what went is read and the statement goes the plain way, which reports
        // the connection's fault
        while (PGresult* r = PQgetResult(m_conn))
            PQclear(r);
        PQexitPipelineMode(m_conn);
    }
    // m_behind is dropped so that later calls do not wait on a select that was never sent.
    m_behind.reset();
    return PQexecPrepared(m_conn, "", n, a.Values.data(), a.Lengths.data(), a.Formats.data(), format);
}

PGresult* TPgDriver::takeBehind() const
{
    // The select's result is read, then everything up to the sync, and pipeline mode is left,
    // undoing the state execWithBehind left.
    PGresult* result = firstResult(m_conn);
    readToSync(m_conn);
    PQexitPipelineMode(m_conn);
    m_behind.reset();
    // the select did not run when the one before it failed
    if (result && PQresultStatus(result) == PGRES_PIPELINE_ABORTED) {
        PQclear(result);
        return nullptr;
    }
    return result;
}

bool TPgDriver::SendBehindNext(const QString& sql, const QVariantList& values)
{
    // Only one behind select is allowed, with no kept statements and an idle connection outside
    // any transaction; in any other case the caller runs its statements alone.
    if (m_behind || !m_waiting.empty() || !m_conn || PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        return false;
    TBehind behind;
    QString problem;
    if (!numberedStatement(sql, values, &behind.Sql, &behind.Params, &problem))
        return false;
    m_behind = std::move(behind);
    return true;
}

void TPgDriver::ForgetBehind() const
{
    // A select that has gone out stays, since its result is on the connection; one not yet sent is
    // simply forgotten.
    if (m_behind && !m_behind->Sent)
        m_behind.reset();
}

PGresult* TPgDriver::sendWaiting(bool* sent) const
{
    *sent = true;
    // Only what waits is sent, with no statement of its own; sent stays true when nothing waits.
    return m_waiting.empty() ? nullptr : pipeline(nullptr, {}, sent);
}

void TPgDriver::LockWithNext(const QString& lockSql)
{
    // The lock runs inside a savepoint, so a timed-out attempt can be undone without aborting the
    // transaction. LockTry marks the one statement whose lock timeout may be waited out.
    keep({QByteArrayLiteral("SAVEPOINT znck_lock"), {}});
    keep({lockSql.toUtf8(), {}, true});
    keep({QByteArrayLiteral("RELEASE SAVEPOINT znck_lock"), {}});
}

PGresult* TPgDriver::pipeline(const QByteArray* sql, const std::vector<TPgParam>& params, bool* sent) const
{
    std::vector<TWaiting> waiting;
    // The list is swapped out, so m_waiting is empty after the run unless the lock is given up
    // below.
    waiting.swap(m_waiting);
    size_t failedAt = 0;
    const bool lockTry = std::any_of(waiting.cbegin(), waiting.cend(), [](const TWaiting& w) { return w.LockTry; });
    // Without a lock try, or without a wait handler, the pipeline runs once and its result is
    // returned as it is.
    if (!lockTry || !WaitWhileBusy)
        return pipelineOnce(waiting, sql, params, sent, &failedAt);
    // lock_not_available: the lock's time ran out while another program held it
    PGresult* result = nullptr;
    const auto attempt = [&] {
        PQclear(result);
        result = pipelineOnce(waiting, sql, params, sent, &failedAt);
        // Only lock_not_available on the lock statement itself counts as busy; any other error is
        // returned as the statement's result.
        if (result && failed(result) && failedAt < waiting.size() && waiting[failedAt].LockTry
            && qstrcmp(PQresultErrorField(result, PG_DIAG_SQLSTATE), "55P03") == 0)
            throw EDatabaseBusy();
    };
    const auto undo = [this] {
        PQclear(PQexec(m_conn, "ROLLBACK TO SAVEPOINT znck_lock"));
        PQclear(PQexec(m_conn, "RELEASE SAVEPOINT znck_lock"));
    };
    try {
        // undo rolls back to the savepoint and releases it, which leaves the transaction usable
        // after a refused lock.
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
    // Each send runs only while every send before it succeeded, so sent tells whether the whole
    // pipeline, sync included, went out.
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
        // A name is prepared once per connection: m_prepared holds the names the server confirmed,
        // and preparing holds those already queued in this pipeline, so a statement kept twice is
        // prepared once.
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
        // The caller's statement is recorded with the index waiting.size(), past the kept ones, so
        // a failedAt pointing at it never points at a lock try.
        commands.push_back({waiting.size(), false});
    }
    *sent = *sent && PQpipelineSync(m_conn) == 1;
    PGresult* failure = nullptr;
    PGresult* last = nullptr;
    if (*sent) {
        // each command's results end with a null; after an error the rest come back aborted
        for (size_t c = 0; c < commands.size(); ++c)
            while (PGresult* r = PQgetResult(m_conn)) {
                // The first failure is kept, with the statement it served. A name is recorded as
                // prepared only on success, so a failed or aborted prepare is sent again next
                // time.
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
        readToSync(m_conn);
    }
    // Pipeline mode is left whether the pipeline was sent or not.
    PQexitPipelineMode(m_conn);
    if (failure) {
        // An earlier failure wins over the last statement's result, which by then comes back
        // aborted.
        PQclear(last);
        return failure;
    }
    return last;
}

bool TPgDriver::command(const char* sql, const QString& failure, QSqlError::ErrorType type)
{
    // This goes through Exec, so kept statements go with it: a COMMIT sends them and itself in one
    // pipeline.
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
        // PQescapeLiteral returns null when it cannot escape the text, and NULL is written in its
        // place.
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
    // An identifier already in double quotes is taken as escaped. Otherwise inner quotes are
    // doubled: a"b becomes "a""b".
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

// Each '?' outside string literals, quoted identifiers, comments and dollar quotes becomes $1, $2
// and so on, and they are counted. For example, "a = ? and b = '?'" becomes "a = $1 and b = '?'"
// with a count of 1.
QString TPgResult::NumberPlaceholders(const QString& sql, bool standardStrings, int* count)
{
    QString out;
    out.reserve(sql.size() + 16);
    int number = 0;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // A string literal is copied unchanged. The E prefix counts only as a word of its own: in
        // "type'x'" the E ends the word type, and the string reads as standard.
        if (c == u'\'') {
            // E'...' always reads backslash escapes; '...' only while strings are not standard
            const bool escapes = !standardStrings
                                 || (i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e')
                                     && (i == 1 || !isIdentChar(sql[i - 2])));
            int j = i + 1;
            while (j < n) {
                // A backslash skips the next character, so \' does not close the string, and a
                // doubled '' is a quote inside the string.
                if (escapes && sql[j] == u'\\') { j += 2; continue; }
                if (sql[j] == u'\'') {
                    if (j + 1 < n && sql[j + 1] == u'\'') { j += 2; continue; }
                    break;
                }
                ++j;
            }
            // An unclosed literal runs to the end and is copied whole; j is clamped because the
            // escape step can go past n.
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
            // A '$' starts a dollar quote only at a word start and never before a digit, so an
            // existing $1 or a name like a$b is copied as it is. With $$ or $tag$, the text up to
            // the same tag, or to the end when unclosed, is copied; a lone $ is copied as a
            // character.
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
            // Numbers follow the order of the placeholders in the text, starting at 1.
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

// The result is taken over. Tuples make a select with its row count, and a command is active with
// no rows. Anything else, null included, becomes the statement's error, and the result is freed.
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
    // a select for a row reader goes as one statement with no values, which may be read in binary
    const std::vector<TPgParam> none;
    // Binary can only be asked for through the parameter path, so a binary select passes an empty
    // parameter list instead of null.
    const bool binary = pg()->TakeBinaryNext();
    PGresult* r = pg()->Exec(text, binary ? &none : nullptr, binary);
    // a transaction that failed earlier ends in a rollback however it is closed: not a success
    if (r && PQresultStatus(r) == PGRES_COMMAND_OK && qstrcmp(PQcmdStatus(r), "ROLLBACK") == 0) {
        const QByteArray word = firstWord(text);
        // Only a COMMIT or END that the server turned into a ROLLBACK is a failure; a ROLLBACK
        // statement itself succeeds.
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
    // The statement is numbered once here; each exec sends m_statement with the values bound at
    // that time.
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
    // The number of bound values must match the number of placeholders exactly; no value is sent
    // on a mismatch.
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
    // Each exec goes through Exec, so it may join kept statements or pick up a select sent behind.
    return take(pg()->Exec(m_statement, &params, pg()->TakeBinaryNext()));
}

bool TPgResult::fetch(int i)
{
    // All rows are in memory, so any row in range can be reached directly, backwards too.
    if (!m_result || i < 0 || i >= m_rows)
        return false;
    setAt(i);
    return true;
}

bool TPgResult::fetchFirst() { return fetch(0); }

// With no rows, m_rows - 1 is -1, and fetch refuses it.
bool TPgResult::fetchLast() { return fetch(m_rows - 1); }

int TPgResult::size() { return isSelect() ? m_rows : -1; }

int TPgResult::numRowsAffected()
{
    // PQcmdTuples is empty for commands without a count, and that empty text reads as 0.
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
    // A null keeps its column's type, since QVariant(meta) is a null of that type.
    if (PQgetisnull(result, row, i))
        return QVariant(meta);
    const char* value = PQgetvalue(result, row, i);
    const int length = PQgetlength(result, row, i);
    // The form is chosen per result rather than per value: either every column is binary or none
    // is.
    if (PQfformat(result, i) == 1)
        return binaryValue(type, value, length);
    const QByteArray raw = QByteArray::fromRawData(value, length);
    switch (meta.id()) {
    case QMetaType::Bool:
        // A bool in text is written 't' or 'f'.
        return QVariant(value[0] == 't');
    case QMetaType::Int:
        return QVariant(raw.toInt());
    case QMetaType::LongLong:
        return QVariant(raw.toLongLong());
    case QMetaType::Double: {
        // HighPrecision keeps numeric as its exact text; other kinds, and other policies, go
        // through double.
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
        // The Int64 and Int32 policies truncate toward zero: 2.9 gives 2, and -2.9 gives -2.
        if (type == kNumeric && policy == QSql::LowPrecisionInt64)
            return QVariant(qlonglong(d));
        if (type == kNumeric && policy == QSql::LowPrecisionInt32)
            return QVariant(int(d));
        return QVariant(d);
    }
    case QMetaType::QDate:
        return dateOfText(value, length);
    case QMetaType::QTime:
        // left(12) keeps hh:mm:ss.zzz and drops any further fraction digits and any zone.
        return QVariant(QTime::fromString(QString::fromLatin1(raw).left(12), Qt::ISODateWithMs));
    case QMetaType::QDateTime:
        return dateTimeOfText(type, value, length);
    case QMetaType::QByteArray: {
        size_t size = 0;
        // Text bytea arrives escaped. PQunescapeBytea returns new memory, which is freed once it
        // has been copied.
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
                // numeric's typmod holds ((precision << 16) | scale) + 4: numeric(10,2) gives
                // 655366, so length is 10 and precision is 2.
                length = (precision - 4) >> 16;
                precision = (precision - 4) & 0xffff;
            }
        } else if (type == kTimestamp || type == kTimestampTz) {
            // Timestamps are read to milliseconds, so three places are reported.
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
    // This is the shortest text that reads back to the same double: 0.1 gives "0.1".
    return QString::number(d, 'g', QLocale::FloatingPointShortest).toLatin1();
}

// ---------------------------------------------------------------------------------------------

namespace {

// A result's rows as the server sent them. In binary, numbers and dates are read as they come;
// in text, from that text where it has the form the query's own reading would make of it.
class TPgRowSource : public TRowReader::TSource {
public:
    // The query is kept so that result stays valid. Row count, precision policy and column types
    // are read once, up front.
    TPgRowSource(QSqlQuery query, const PGresult* result)
        : m_query(std::move(query)), m_result(result), m_rows(result ? PQntuples(result) : 0),
          m_policy(m_query.numericalPrecisionPolicy())
    {
        const int columns = result ? PQnfields(result) : 0;
        // The form is taken from column 0, since every column shares it.
        m_binary = columns > 0 && PQfformat(result, 0) == 1;
        m_types.reserve(size_t(columns));
        for (int k = 0; k < columns; ++k)
            m_types.push_back(PQftype(result, k));
    }

    int SizeHint() const override { return m_rows; }
    // m_row starts at -1, so the first Next moves to row 0.
    bool Next() override { return ++m_row < m_rows; }
    bool IsNull(int column) const override { return PQgetisnull(m_result, m_row, column); }
    QVariant Value(int column) const override { return PgValue(m_result, m_row, column, m_policy); }

    std::optional<double> PlainFloat(int column) const override
    {
        const Oid type = m_types[size_t(column)];
        if (m_binary) {
            if (type == kFloat8)
                return binaryDouble(at(column));
            // Binary integers widen to double; an oid column gives no float.
            if (const std::optional<qint64> i = PlainInt(column); i && type != kOid)
                return double(*i);
            return std::nullopt;
        }
        switch (type) {
        case kFloat4: case kFloat8: case kInt2: case kInt4: case kInt8:
            break;
        case kNumeric:
            // Numeric text is read as a float only under LowPrecisionDouble, where Value would
            // also give a double; other policies keep Value's own reading.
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
        const Oid type = m_types[size_t(column)];
        if (m_binary) {
            switch (type) {
            case kInt2: return bigEndian<qint16>(at(column));
            case kInt4: return bigEndian<qint32>(at(column));
            case kInt8: return bigEndian<qint64>(at(column));
            case kOid: return bigEndian<quint32>(at(column));
            default: return std::nullopt;
            }
        }
        switch (type) {
        case kInt2: case kInt4: case kInt8: case kOid:
            break;
        default:
            return std::nullopt;
        }
        // from_chars takes no spaces and no leading '+', and the whole field must be one number,
        // so "12x" gives nullopt.
        return whole<qint64>(bytes(column));
    }

    std::optional<qint64> PlainDay(int column) const override
    {
        const Oid type = m_types[size_t(column)];
        if (type == kDate && m_binary) {
            // The Julian day is given only for the years 1 to 9999; other years give nullopt.
            const qint64 day = kServerEpochDay + bigEndian<qint32>(at(column));
            return day >= kFirstPlainDay && day <= kLastPlainDay ? std::optional<qint64>(day) : std::nullopt;
        }
        const QByteArrayView text = bytes(column);
        // A text date is tried only in its ten-character form; text columns go to IsoJulianDay as
        // they are, and other kinds give nullopt.
        if (type == kDate)
            return text.size() == 10 ? IsoJulianDay(text) : std::nullopt;
        return IsText(column) ? IsoJulianDay(text) : std::nullopt;
    }

    bool IsText(int column) const override
    {
        return !PQgetisnull(m_result, m_row, column) && metaTypeOf(m_types[size_t(column)]).id() == QMetaType::QString;
    }
    // A null or non-text column gives an empty view.
    QByteArrayView Utf8(int column) const override { return IsText(column) ? bytes(column) : QByteArrayView(); }

private:
    // The days of the plain years' first and last dates.
    static constexpr qint64 kFirstPlainDay = 1721426, kLastPlainDay = 5373484;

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
    const char* at(int column) const { return PQgetvalue(m_result, m_row, column); }
    QByteArrayView bytes(int column) const { return QByteArrayView(at(column), PQgetlength(m_result, m_row, column)); }

    QSqlQuery m_query;   // owns the result
    const PGresult* m_result;
    int m_rows;
    int m_row = -1;
    QSql::NumericalPrecisionPolicy m_policy;
    bool m_binary = false;   // every column in binary (the result asks one form for all)
    std::vector<Oid> m_types;
};

} // namespace

void PgSendBehind(TDatabase& db, const QString& sql, const QVariantList& values, const std::function<void()>& first)
{
    // Any other driver, or a refused send, means first runs alone.
    auto* server = dynamic_cast<TPgDriver*>(db.Handle().driver());
    if (!server || !server->SendBehindNext(sql, values)) {
        first();
        return;
    }
    // gone, it waits for the next statement; not gone (no select read in binary), it is taken back
    struct TForget {
        const TPgDriver* Server;
        // Whatever first does, even if it throws, a select not yet sent is forgotten, so it cannot
        // attach to a later statement.
        ~TForget() { Server->ForgetBehind(); }
    } forget{server};
    first();
}

std::unique_ptr<TRowReader::TSource> PgRowSource(TDatabase& db, const QString& sql, const TDBParameters& params,
                                                 QSqlRecord* record)
{
    auto* server = dynamic_cast<TPgDriver*>(db.Handle().driver());
    // asked for the next statement only, the select (which reads the same values either way); the
    // ask ends with it, run or refused
    struct TAsk {
        TPgDriver* Server;
        ~TAsk()
        {
            // The ask is reset even when Select throws, so it covers this one select only.
            if (Server)
                Server->BinaryNext(false);
        }
    } ask{server};
    if (server)
        server->BinaryNext(true);
    QSqlQuery query = db.Select(sql, params);
    *record = query.record();
    // This is the query's own result handle; TPgRowSource keeps the query, so this pointer stays
    // valid while the source lives.
    const auto* result = static_cast<const PGresult*>(query.result()->handle().value<void*>());
    return std::make_unique<TPgRowSource>(std::move(query), result);
}
