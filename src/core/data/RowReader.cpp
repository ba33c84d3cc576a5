#include "RowReader.h"

#include "DatabaseError.h"
#include "DbDialect.h"
#include "Format.h"
#include "PgDriver.h"

#include <QSqlError>
#include <QSqlField>

#include <cstring>
#include <vector>

#include <sqlite3.h>

std::optional<qint64> IsoJulianDay(QByteArrayView text)
{
    const std::optional<TIsoDateDigits> digits = IsoDateDigits(text);
    if (!digits)
        return std::nullopt;
    const auto [year, month, day] = *digits;
    static constexpr int monthDays[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > monthDays[month])
        return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap)
        return std::nullopt;
    // the Gregorian calendar's day number (as QDate counts it), without building a date
    const int a = (14 - month) / 12;
    const qint64 y = qint64(year) + 4800 - a;
    const int m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

bool IsNullDbValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString: return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDate: return !static_cast<const QDate*>(v.constData())->isValid();
    case QMetaType::QTime: return !static_cast<const QTime*>(v.constData())->isValid();
    case QMetaType::QDateTime: return !static_cast<const QDateTime*>(v.constData())->isValid();
    default: return false;
    }
}

// ---------------------------------------------------------------- the database file

// The statement on the connection of the file's driver (the same SQLite library the driver uses),
// read as that driver reads it: integers as 64-bit numbers, reals as doubles, texts as texts.
class TRowReader::TSqlite : public TRowReader::TSource {
public:
    TSqlite(TDatabase& db, const QString& sql, const TDBParameters& params) : m_db(db), m_sql(sql)
    {
        m_conn = SqliteConnection(db.Handle());
        // a refused first step inside a transaction ends it, as any refused statement does
        const auto attempt = [&] { start(params); };
        if (db.InTransaction())
            attempt();
        else
            db.waitWhileBusy(attempt);
    }
    ~TSqlite() override { sqlite3_finalize(m_stmt); }

    // The columns as the driver describes them: the declared type where the column has one,
    // else the kind of the first row's value.
    QSqlRecord Record() const
    {
        QSqlRecord record;
        const int columns = sqlite3_column_count(m_stmt);
        for (int k = 0; k < columns; ++k) {
            QString name = QString::fromUtf8(sqlite3_column_name(m_stmt, k));
            name.remove(u'"');
            const char* declared = sqlite3_column_decltype(m_stmt, k);
            QMetaType type;
            if (declared && *declared) {
                type = declaredType(QByteArray(declared).toLower());
            } else if (m_hasRow) {
                switch (sqlite3_column_type(m_stmt, k)) {
                case SQLITE_INTEGER: type = QMetaType(QMetaType::Int); break;
                case SQLITE_FLOAT: type = QMetaType(QMetaType::Double); break;
                case SQLITE_BLOB: type = QMetaType(QMetaType::QByteArray); break;
                case SQLITE_TEXT: type = QMetaType(QMetaType::QString); break;
                default: break;
                }
            }
            record.append(QSqlField(name, type));
        }
        return record;
    }

    int SizeHint() const override { return -1; }

    bool Next() override
    {
        if (m_firstPending) {
            m_firstPending = false;
            return m_hasRow;
        }
        if (!m_hasRow)
            return false;
        const int rc = sqlite3_step(m_stmt);
        m_hasRow = rc == SQLITE_ROW;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            fail("Unable to fetch row", rc);
        if (m_hasRow)
            readKinds();
        return m_hasRow;
    }

    bool IsNull(int column) const override { return kind(column) == SQLITE_NULL; }

    QVariant Value(int column) const override
    {
        switch (kind(column)) {
        case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
        case SQLITE_FLOAT: return QVariant(sqlite3_column_double(m_stmt, column));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, column)),
                                       sqlite3_column_bytes(m_stmt, column)));
        case SQLITE_NULL: return QVariant(QMetaType(QMetaType::QString));
        default: {
            // the stored UTF-8 decoded here; anything but plain UTF-8 as the file's driver reads
            // it (SQLite's own conversion)
            const QByteArrayView bytes = Utf8(column);
            QString text(bytes.size(), Qt::Uninitialized);
            const qsizetype n = DecodeUtf8(bytes, reinterpret_cast<char16_t*>(text.data()));
            if (n >= 0) {
                text.truncate(n);
                return QVariant(std::move(text));
            }
            return QVariant(QString(static_cast<const QChar*>(sqlite3_column_text16(m_stmt, column)),
                                    sqlite3_column_bytes16(m_stmt, column) / 2));
        }
        }
    }

    std::optional<double> PlainFloat(int column) const override
    {
        switch (kind(column)) {
        case SQLITE_FLOAT: return sqlite3_column_double(m_stmt, column);
        case SQLITE_INTEGER: return double(sqlite3_column_int64(m_stmt, column));
        default: return std::nullopt;
        }
    }
    std::optional<qint64> PlainInt(int column) const override
    {
        if (kind(column) != SQLITE_INTEGER)
            return std::nullopt;
        return qint64(sqlite3_column_int64(m_stmt, column));
    }
    std::optional<qint64> PlainDay(int column) const override
    {
        return IsText(column) ? IsoJulianDay(Utf8(column)) : std::nullopt;
    }
    bool IsText(int column) const override { return kind(column) == SQLITE_TEXT; }
    QByteArrayView Utf8(int column) const override
    {
        if (!IsText(column))
            return {};
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return QByteArrayView(text, sqlite3_column_bytes(m_stmt, column));
    }

private:
    static QMetaType declaredType(const QByteArray& declared)
    {
        if (declared == "integer" || declared == "int")
            return QMetaType(QMetaType::Int);
        if (declared == "double" || declared == "float" || declared == "real" || declared.startsWith("numeric"))
            return QMetaType(QMetaType::Double);
        if (declared == "blob")
            return QMetaType(QMetaType::QByteArray);
        if (declared == "boolean" || declared == "bool")
            return QMetaType(QMetaType::Bool);
        return QMetaType(QMetaType::QString);
    }

    // One try: the statement made and bound afresh, and its first row read.
    void start(const TDBParameters& params)
    {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_db.beforeRun(m_sql);
        if (!m_conn)
            throw EDatabaseError(QStringLiteral("数据库没有连接\r\n") + m_sql);
        QStringList names;
        const QByteArray text = m_db.TranslateSql(m_sql, &names).toUtf8();
        const QVariantList values = m_db.boundValues(m_sql, names, params, {});
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(m_conn, text.constData(), int(text.size()), &m_stmt, &tail);
        if (rc != SQLITE_OK)
            fail("Unable to execute statement", rc);
        if (tail && !QByteArrayView(tail, text.constData() + text.size() - tail).trimmed().isEmpty())
            fail("Unable to execute multiple statements at a time", SQLITE_MISUSE);
        for (int k = 0; k < values.size(); ++k)
            if ((rc = bind(k + 1, values[k])) != SQLITE_OK)
                fail("Unable to bind parameters", rc);
        rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            fail("Unable to fetch row", rc);
        m_hasRow = rc == SQLITE_ROW;
        m_firstPending = true;
        m_kinds.assign(size_t(sqlite3_column_count(m_stmt)), SQLITE_NULL);
        if (m_hasRow)
            readKinds();
    }

    // The kind of each value of the row, asked once: each ask takes the connection's lock.
    void readKinds()
    {
        for (size_t k = 0; k < m_kinds.size(); ++k)
            m_kinds[k] = sqlite3_column_type(m_stmt, int(k));
    }
    int kind(int column) const { return m_kinds[size_t(column)]; }

    // As the file's driver binds a value.
    int bind(int position, const QVariant& v)
    {
        if (IsNullDbValue(v))
            return sqlite3_bind_null(m_stmt, position);
        switch (v.typeId()) {
        case QMetaType::QByteArray: {
            const QByteArray data = v.toByteArray();
            return sqlite3_bind_blob64(m_stmt, position, data.constData(), sqlite3_uint64(data.size()), SQLITE_TRANSIENT);
        }
        case QMetaType::Int: case QMetaType::Bool:
            return sqlite3_bind_int(m_stmt, position, v.toInt());
        case QMetaType::Double:
            return sqlite3_bind_double(m_stmt, position, v.toDouble());
        case QMetaType::UInt: case QMetaType::LongLong:
            return sqlite3_bind_int64(m_stmt, position, v.toLongLong());
        case QMetaType::QDateTime:
            return bindText(position, v.toDateTime().toString(Qt::ISODateWithMs));
        case QMetaType::QTime:
            return bindText(position, v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
        default:
            return bindText(position, v.toString());
        }
    }
    int bindText(int position, const QString& text)
    {
        return sqlite3_bind_text16(m_stmt, position, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    }

    [[noreturn]] void fail(const char* what, int rc) const
    {
        const QString message = m_conn ? QString::fromUtf8(sqlite3_errmsg(m_conn)) : QString();
        m_db.throwError(QSqlError(QString::fromLatin1(what), message, QSqlError::StatementError, QString::number(rc)),
                        m_sql);
    }

    TDatabase& m_db;
    QString m_sql;
    sqlite3* m_conn = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_hasRow = false;
    bool m_firstPending = false;
    std::vector<int> m_kinds;
};

// ---------------------------------------------------------------- the reader

TRowReader::TRowReader(TDatabase& db, const QString& sql, const TDBParameters& params)
{
    if (!db.IsSqlServer()) {
        auto source = std::make_unique<TSqlite>(db, sql, params);
        m_record = source->Record();
        m_source = std::move(source);
    } else {
        QSqlQuery query = db.Select(sql, params);
        m_record = query.record();
        m_source = PgRowSource(std::move(query));
    }
}

TRowReader::~TRowReader() = default;

int TRowReader::SizeHint() const { return m_source->SizeHint(); }

double TRowReader::Float(int column) const
{
    if (IsNull(column))
        return 0;
    if (const std::optional<double> d = m_source->PlainFloat(column))
        return *d;
    return Value(column).toDouble();
}

qint64 TRowReader::Int(int column) const
{
    if (IsNull(column))
        return 0;
    if (const std::optional<qint64> i = m_source->PlainInt(column))
        return *i;
    return Value(column).toLongLong();
}

bool TRowReader::Bool(int column) const
{
    if (IsNull(column))
        return false;
    if (const std::optional<qint64> i = m_source->PlainInt(column))
        return *i != 0;
    return Value(column).toBool();
}

std::optional<qint64> TRowReader::JulianDay(int column) const
{
    if (IsNull(column))
        return std::nullopt;
    if (const std::optional<qint64> day = m_source->PlainDay(column))
        return day;
    const QDate d = DateOfValue(Value(column));
    return d.isValid() ? std::optional<qint64>(d.toJulianDay()) : std::nullopt;
}

QStringView TRowReader::Text(int column)
{
    if (!m_source->IsText(column)) {
        m_text = Value(column).toString();
        return m_text;
    }
    const QByteArrayView bytes = m_source->Utf8(column);
    if (m_text.size() < bytes.size())
        m_text.resize(bytes.size());
    const qsizetype n = DecodeUtf8(bytes, reinterpret_cast<char16_t*>(m_text.data()));
    if (n < 0) {
        m_text = Value(column).toString();
        return m_text;
    }
    return QStringView(m_text.constData(), n);
}

qsizetype DecodeUtf8(QByteArrayView bytes, char16_t* out)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    // a byte-order mark is kept by one engine and dropped by another's reading: the long way
    if (n >= 3 && in[0] == 0xef && in[1] == 0xbb && in[2] == 0xbf)
        return -1;
    const auto tail = [in](qsizetype k) { return (in[k] & 0xc0) == 0x80; };
    char16_t* o = out;
    qsizetype k = 0;
    // runs of ASCII eight bytes at a time
    for (; k + 8 <= n; k += 8) {
        quint64 word;
        std::memcpy(&word, in + k, 8);
        if (word & 0x8080808080808080ull)
            break;
        for (int b = 0; b < 8; ++b)
            *o++ = char16_t(in[k + b]);
    }
    while (k < n) {
        const unsigned c = in[k];
        if (c < 0x80) {
            *o++ = char16_t(c);
            ++k;
        } else if (c >= 0xc2 && c < 0xe0 && k + 1 < n && tail(k + 1)) {
            *o++ = char16_t(((c & 0x1f) << 6) | (in[k + 1] & 0x3f));
            k += 2;
        } else if (c >= 0xe0 && c < 0xf0 && k + 2 < n && tail(k + 1) && tail(k + 2)) {
            const unsigned u = ((c & 0x0f) << 12) | ((in[k + 1] & 0x3fu) << 6) | (in[k + 2] & 0x3fu);
            if (u < 0x800 || (u >= 0xd800 && u < 0xe000))
                return -1;
            *o++ = char16_t(u);
            k += 3;
        } else if (c >= 0xf0 && c < 0xf5 && k + 3 < n && tail(k + 1) && tail(k + 2) && tail(k + 3)) {
            const unsigned u = ((c & 0x07) << 18) | ((in[k + 1] & 0x3fu) << 12) | ((in[k + 2] & 0x3fu) << 6)
                             | (in[k + 3] & 0x3fu);
            if (u < 0x10000 || u > 0x10ffff)
                return -1;
            *o++ = char16_t(0xd800 + ((u - 0x10000) >> 10));
            *o++ = char16_t(0xdc00 + ((u - 0x10000) & 0x3ff));
            k += 4;
        } else {
            return -1;
        }
    }
    return o - out;
}
