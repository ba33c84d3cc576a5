#include "RowReader.h"

#include "DatabaseError.h"
#include "DbDialect.h"
#include "Format.h"
#include "PgDriver.h"

#include <QSqlError>
#include <QSqlField>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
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

// What SQLite's own conversion makes of UTF-8 `bytes` (the file driver's reading of a text that
// is not plain well-formed UTF-8): the bytes bound to a statement of a connection in memory and
// read back as UTF-16, the same translation a stored text takes.
static QString SqliteUtf16(QByteArrayView bytes)
{
    struct TConverter {
        sqlite3* Db = nullptr;
        sqlite3_stmt* Stmt = nullptr;
        TConverter()
        {
            if (sqlite3_open_v2(":memory:", &Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK)
                sqlite3_prepare_v2(Db, "select ?", -1, &Stmt, nullptr);
        }
        ~TConverter()
        {
            sqlite3_finalize(Stmt);
            sqlite3_close(Db);
        }
    };
    thread_local TConverter converter;
    sqlite3_stmt* st = converter.Stmt;
    if (!st)
        return QString::fromUtf8(bytes);
    QString text;
    if (sqlite3_bind_text64(st, 1, bytes.data() ? bytes.data() : "", sqlite3_uint64(bytes.size()), SQLITE_STATIC,
                            SQLITE_UTF8) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        text = QString(static_cast<const QChar*>(sqlite3_column_text16(st, 0)), sqlite3_column_bytes16(st, 0) / 2);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return text;
}

// The values of a row as the file's driver reads them: integers as 64-bit numbers, reals as
// doubles, texts as texts. `TCells` gives each value's kind, number and bytes, from a statement
// or from rows copied out of one.
template <class TCells>
class TSqliteValues : public TRowReader::TSource {
public:
    bool IsNull(int column) const override { return cells().kind(column) == SQLITE_NULL; }

    QVariant Value(int column) const override
    {
        switch (cells().kind(column)) {
        case SQLITE_INTEGER: return QVariant(qint64(cells().integer(column)));
        case SQLITE_FLOAT: return QVariant(cells().real(column));
        case SQLITE_BLOB: {
            const QByteArrayView bytes = cells().bytes(column);
            return QVariant(QByteArray(bytes.data(), bytes.size()));
        }
        case SQLITE_NULL: return QVariant(QMetaType(QMetaType::QString));
        default: {
            // the stored UTF-8 decoded here; anything but plain UTF-8 as the file's driver reads it
            const QByteArrayView bytes = Utf8(column);
            QString text(bytes.size(), Qt::Uninitialized);
            const qsizetype n = DecodeUtf8(bytes, reinterpret_cast<char16_t*>(text.data()));
            if (n < 0)
                return QVariant(SqliteUtf16(bytes));
            text.truncate(n);
            return QVariant(std::move(text));
        }
        }
    }

    std::optional<double> PlainFloat(int column) const override
    {
        switch (cells().kind(column)) {
        case SQLITE_FLOAT: return cells().real(column);
        case SQLITE_INTEGER: return double(cells().integer(column));
        default: return std::nullopt;
        }
    }
    std::optional<qint64> PlainInt(int column) const override
    {
        if (cells().kind(column) != SQLITE_INTEGER)
            return std::nullopt;
        return qint64(cells().integer(column));
    }
    std::optional<qint64> PlainDay(int column) const override
    {
        return IsText(column) ? IsoJulianDay(Utf8(column)) : std::nullopt;
    }
    bool IsText(int column) const override { return cells().kind(column) == SQLITE_TEXT; }
    QByteArrayView Utf8(int column) const override { return IsText(column) ? cells().bytes(column) : QByteArrayView(); }

private:
    const TCells& cells() const { return static_cast<const TCells&>(*this); }
};

namespace {

// Rows copied out of a statement, to be read on another thread: each value's kind and number,
// or where its bytes lie among the batch's bytes.
struct TRowBatch {
    struct TCell {
        int Kind;
        union {
            sqlite3_int64 Integer;
            double Real;
            struct {
                quint32 Offset, Size;
            } Span;
        };
    };
    int Columns = 0;
    int Rows = 0;
    std::vector<TCell> Cells;   // row after row
    std::string Bytes;          // the texts and blobs

    void Clear()
    {
        Rows = 0;
        Cells.clear();
        Bytes.clear();
    }
    // Full: its rows are handed over.
    bool Full(int rowLimit) const { return Rows >= rowLimit || Bytes.size() >= (size_t(1) << 24); }
};

// Batches passed from the thread that steps the statement to the one that reads the rows, and
// back again to be filled anew; a few at a time, so that a fast reader does not hold the whole
// result in memory.
class TBatchChannel {
public:
    static constexpr int InFlight = 4;

    // The filler's: a batch to fill; null once the reader wants no more rows.
    std::unique_ptr<TRowBatch> Empty()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stopped || !m_spare.empty() || m_made < InFlight; });
        if (m_stopped)
            return nullptr;
        if (m_spare.empty()) {
            ++m_made;
            return std::make_unique<TRowBatch>();
        }
        auto batch = std::move(m_spare.back());
        m_spare.pop_back();
        return batch;
    }
    void Fill(std::unique_ptr<TRowBatch> batch)
    {
        std::lock_guard lock(m_mutex);
        m_full.push_back(std::move(batch));
        m_changed.notify_all();
    }
    // The filler has handed over its last batch (or failed).
    void End()
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }

    // The reader's: the next filled batch, `done` given back; null after the last.
    std::unique_ptr<TRowBatch> Next(std::unique_ptr<TRowBatch> done)
    {
        std::unique_lock lock(m_mutex);
        if (done) {
            done->Clear();
            m_spare.push_back(std::move(done));
            m_changed.notify_all();
        }
        m_changed.wait(lock, [&] { return m_ended || !m_full.empty(); });
        if (m_full.empty())
            return nullptr;
        auto batch = std::move(m_full.front());
        m_full.pop_front();
        return batch;
    }
    // The reader wants no more rows.
    void Stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<TRowBatch>> m_full;
    std::vector<std::unique_ptr<TRowBatch>> m_spare;
    int m_made = 0;
    bool m_ended = false;
    bool m_stopped = false;
};

// The rows of the batches a channel brings, read as the statement's own rows read.
class TBatchSource : public TSqliteValues<TBatchSource> {
public:
    explicit TBatchSource(TBatchChannel& channel) : m_channel(channel) {}

    int SizeHint() const override { return -1; }
    bool Next() override
    {
        if (m_batch && ++m_row < m_batch->Rows) {
            m_cells = &m_batch->Cells[size_t(m_row) * size_t(m_batch->Columns)];
            return true;
        }
        while (!m_ended) {
            m_batch = m_channel.Next(std::move(m_batch));
            m_ended = !m_batch;
            if (m_batch && m_batch->Rows > 0) {
                m_row = 0;
                m_cells = m_batch->Cells.data();
                return true;
            }
        }
        return false;
    }

    int kind(int column) const { return m_cells[column].Kind; }
    sqlite3_int64 integer(int column) const { return m_cells[column].Integer; }
    double real(int column) const { return m_cells[column].Real; }
    QByteArrayView bytes(int column) const
    {
        const auto& b = m_cells[column].Span;
        // an empty blob reads as no bytes at all, as the statement gives it
        if (b.Size == 0 && m_cells[column].Kind == SQLITE_BLOB)
            return {};
        return QByteArrayView(m_batch->Bytes.data() + b.Offset, b.Size);
    }

private:
    TBatchChannel& m_channel;
    std::unique_ptr<TRowBatch> m_batch;
    const TRowBatch::TCell* m_cells = nullptr;
    int m_row = 0;
    bool m_ended = false;
};

} // namespace

// The statement on the connection of the file's driver (the same SQLite library the driver uses),
// read as that driver reads it.
class TRowReader::TSqlite : public TSqliteValues<TRowReader::TSqlite> {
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

    // Copies rows from here on into `batch` until it is full or the statement ends; false once
    // it has ended.
    bool Copy(TRowBatch& batch, int rowLimit)
    {
        batch.Columns = int(m_kinds.size());
        while (!batch.Full(rowLimit)) {
            if (!Next())
                return false;
            for (int k = 0; k < batch.Columns; ++k) {
                TRowBatch::TCell& cell = batch.Cells.emplace_back();
                cell.Kind = kind(k);
                switch (cell.Kind) {
                case SQLITE_INTEGER: cell.Integer = sqlite3_column_int64(m_stmt, k); break;
                case SQLITE_FLOAT: cell.Real = sqlite3_column_double(m_stmt, k); break;
                case SQLITE_NULL: cell.Integer = 0; break;
                default: {
                    const QByteArrayView b = bytes(k);
                    cell.Span = {quint32(batch.Bytes.size()), quint32(b.size())};
                    batch.Bytes.append(b.data(), size_t(b.size()));
                }
                }
            }
            ++batch.Rows;
        }
        return true;
    }

    int kind(int column) const { return m_kinds[size_t(column)]; }
    sqlite3_int64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    double real(int column) const { return sqlite3_column_double(m_stmt, column); }
    QByteArrayView bytes(int column) const
    {
        const void* data = kind(column) == SQLITE_BLOB ? sqlite3_column_blob(m_stmt, column)
                                                       : static_cast<const void*>(sqlite3_column_text(m_stmt, column));
        return QByteArrayView(static_cast<const char*>(data), sqlite3_column_bytes(m_stmt, column));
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
        m_source = PgRowSource(db, sql, params, &m_record);
    }
}

TRowReader::TRowReader(std::unique_ptr<TSource> source, const QSqlRecord& record)
    : m_source(std::move(source)), m_record(record)
{
}

TRowReader::~TRowReader() = default;

void TRowReader::ConsumeAlongside(const std::function<void(TRowReader&)>& consume, int batchRows)
{
    auto* statement = dynamic_cast<TSqlite*>(m_source.get());
    if (!statement) {
        consume(*this);
        return;
    }
    TBatchChannel channel;
    TRowReader batches(std::make_unique<TBatchSource>(channel), m_record);
    // the rows copied before a failing step are handed over too, then the failure thrown
    std::exception_ptr readError;
    const auto copyBatch = [&](std::unique_ptr<TRowBatch> batch) {
        bool more = false;
        try {
            more = statement->Copy(*batch, batchRows);
        } catch (...) {
            readError = std::current_exception();
        }
        channel.Fill(std::move(batch));
        return more;
    };
    if (!copyBatch(channel.Empty())) {
        // a read of one batch or less is read here, with no thread to start
        channel.End();
        consume(batches);
    } else {
        std::exception_ptr consumeError;
        std::thread reader([&] {
            try {
                consume(batches);
            } catch (...) {
                consumeError = std::current_exception();
            }
            channel.Stop();
        });
        while (auto batch = channel.Empty())
            if (!copyBatch(std::move(batch)))
                break;
        channel.End();
        reader.join();
        if (consumeError)
            std::rethrow_exception(consumeError);
    }
    if (readError)
        std::rethrow_exception(readError);
}

void TRowReader::SendBehind(TDatabase& db, const QString& sql, const TDBParameters& params,
                            const std::function<void()>& first)
{
    if (!db.IsSqlServer()) {
        first();
        return;
    }
    QStringList names;
    const QString text = db.TranslateSql(sql, &names);
    QVariantList values;
    try {
        values = db.boundValues(sql, names, params, {});
    } catch (const EParameterError&) {
        // the select's own reader reports them
        first();
        return;
    }
    PgSendBehind(db, text, values, first);
}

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
