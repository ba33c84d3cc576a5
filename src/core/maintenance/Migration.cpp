/*
 * Copies this program's SQLite database onto an empty PostgreSQL database and proves the copy. Run
 * checks the source kind, the schema version, the target provider and that the target is empty. It
 * then opens a read transaction on the file and a transaction on the server, creates the schema,
 * and streams each table, in CopyOrder, through the driver's COPY, encoding values by the server's
 * column types. Each row's values are also laid out in a fixed byte form whose MD5s TChecksum
 * sums, and the server computes the same sum in SQL; row counts and sums must agree for every
 * table. Identity sequences are then advanced, the stock is rebuilt, the move is logged and the
 * server commits; any exception rolls both sides back.
 */
#include "Migration.h"

#include "services/OpLog.h"

#include "data/Database.h"
#include "data/DbDialect.h"
#include "data/PgDriver.h"
#include "data/PgErrors.h"
#include "data/Schema.h"
#include "data/Statistics.h"
#include "stock/StockBal.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSqlQuery>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// How a column's values are sent and compared, by the server's type of the column.
enum class TKind { Int, Real, Bool, Date, Timestamp, Bytes, Text };

// Matches the names that information_schema.columns gives in data_type. Anything not listed, such
// as character varying, is treated as Text, and every timestamp variant, with or without time
// zone, is treated as Timestamp.
TKind kindOf(const QString& serverType)
{
    if (serverType == QLatin1String("integer") || serverType == QLatin1String("bigint") || serverType == QLatin1String("smallint"))
        return TKind::Int;
    if (serverType == QLatin1String("double precision") || serverType == QLatin1String("real") || serverType == QLatin1String("numeric"))
        return TKind::Real;
    if (serverType == QLatin1String("boolean"))
        return TKind::Bool;
    if (serverType == QLatin1String("date"))
        return TKind::Date;
    if (serverType.startsWith(QLatin1String("timestamp")))
        return TKind::Timestamp;
    if (serverType == QLatin1String("bytea"))
        return TKind::Bytes;
    return TKind::Text;
}

// One column paired by name across both sides. Source keeps SQLite's spelling for the select, and
// Target is the lower-case name under which the server's catalogue lists it.
struct TColumn {
    QString Source;   // as the SQLite table names it
    QString Target;   // as the server names it (lower case)
    TKind Kind;
};

// Double quotes inside the name are doubled, so a"b becomes "a""b" and any name can serve as an
// SQLite identifier.
QString sqliteName(const QString& name)
{
    QString out = name;
    out.replace(u'"', QLatin1String("\"\""));
    return u'"' + out + u'"';
}

// The content checksum: the sum of the first 8 bytes (big-endian, signed) of each row's MD5 over
// its values in a fixed byte form, so that the order of the rows does not matter. The server
// computes the same sum from the same byte form in SQL.
class TChecksum {
public:
    // Addition is commutative, so the order in which rows arrive does not matter; only which rows
    // were added, and how often, decides the sum.
    void AddRow(const QByteArray& row)
    {
        const QByteArray md5 = QCryptographicHash::hash(row, QCryptographicHash::Md5);
        m_sum += qFromBigEndian<qint64>(md5.constData());
        ++m_rows;
    }
    qint64 Rows() const { return m_rows; }
    // The 128-bit sum of many signed 64-bit values cannot overflow. It is printed in decimal by
    // hand to compare with the server's numeric sum as text; for example, -1234 builds the digits
    // "1234" and then returns "-1234".
    QString Text() const
    {
        if (m_sum == 0)
            return QStringLiteral("0");
        __int128 v = m_sum;
        const bool negative = v < 0;
        unsigned __int128 u = negative ? static_cast<unsigned __int128>(-v) : static_cast<unsigned __int128>(v);
        QString digits;
        while (u > 0) {
            digits.prepend(QChar(u'0' + int(u % 10)));
            u /= 10;
        }
        return negative ? u'-' + digits : digits;
    }

private:
    __int128 m_sum = 0;
    qint64 m_rows = 0;
};

// The byte form of one value in a row for the checksum: a null marker, or a length and the bytes.
void hashNull(QByteArray& row) { row += '\0'; }
// A value is written as marker 1, then its length as 4 big-endian bytes, then the bytes
// themselves. So "ab" gives 01 00 00 00 02 61 62. The length keeps ("ab","c") and ("a","bc") from
// producing the same bytes.
void hashValue(QByteArray& row, const char* data, int size)
{
    row += '\1';
    char length[4];
    qToBigEndian<qint32>(size, length);
    row.append(length, 4);
    row.append(data, size);
}
void hashValue(QByteArray& row, const QByteArray& bytes) { hashValue(row, bytes.constData(), int(bytes.size())); }

// The same byte form, built by the server for one column.
QString serverHashExpression(const TColumn& c)
{
    const QString col = PgQuoteIdentifier(c.Target);
    QString e;
    switch (c.Kind) {
    // Every integer width is widened to 8 bytes on both sides, matching the qint64 form that
    // encode hashes.
    case TKind::Int: e = QStringLiteral("int8send(%1::bigint)"); break;
    case TKind::Real: e = QStringLiteral("float8send(%1::float8)"); break;
    case TKind::Bool: e = QStringLiteral("convert_to(case when %1 then 't' else 'f' end, 'UTF8')"); break;
    case TKind::Date: e = QStringLiteral("convert_to(to_char(%1, 'YYYY-MM-DD'), 'UTF8')"); break;
    // Milliseconds are always included, matching the client's "yyyy-MM-dd HH:mm:ss.zzz" text.
    case TKind::Timestamp: e = QStringLiteral("convert_to(to_char(%1, 'YYYY-MM-DD HH24:MI:SS.MS'), 'UTF8')"); break;
    case TKind::Bytes: e = QStringLiteral("%1"); break;
    case TKind::Text: e = QStringLiteral("convert_to(%1, 'UTF8')"); break;
    }
    e = e.arg(col);
    // int4send, int8send and float8send produce big-endian bytes, like qToBigEndian on the client.
    // A null column gives the single byte 0, just as hashNull does.
    return QStringLiteral("(case when %1 is null then '\\x00'::bytea else '\\x01'::bytea || int4send(octet_length(%2)) || %2 end)")
        .arg(col, e);
}

// A value in COPY's text form: backslash, tab and line breaks escaped.
void copyText(QByteArray& out, const QByteArray& utf8)
{
    // Only these four bytes are special in a COPY text field. Every other byte, including those of
    // multi-byte UTF-8, is copied as is, so a tab becomes the two characters \t.
    for (const char ch : utf8) {
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += ch;
        }
    }
}

// Tries fixed formats from the most precise to the least, then falls back to ISO 8601 with
// milliseconds (a 'T' between date and time). Text that fits none of them gives an invalid value,
// which encode refuses.
QDateTime parseTimestamp(const QString& text)
{
    static const QString formats[] = {QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                      QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-dd")};
    for (const QString& f : formats) {
        const QDateTime dt = QDateTime::fromString(text, f);
        if (dt.isValid())
            return dt;
    }
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

// One SQLite value as the server's column takes it: appended to the COPY line and to the row's
// checksum bytes. False when the value cannot be that column's type.
bool encode(const QVariant& v, TKind kind, QByteArray& line, QByteArray& row)
{
    // A null becomes COPY's \N and the hash's 0 byte, whatever the column's kind.
    if (v.isNull()) {
        line += "\\N";
        hashNull(row);
        return true;
    }
    const int type = v.typeId();
    switch (kind) {
    case TKind::Int: {
        bool ok = false;
        qlonglong n = 0;
        // An integer column may hold a real in SQLite. It is accepted only when it is whole and
        // its size is below 9.2e18, under the qint64 limit, so 3.0 goes in as 3 and 3.5 fails the
        // row.
        if (type == QMetaType::Double) {
            const double d = v.toDouble();
            ok = std::trunc(d) == d && std::fabs(d) < 9.2e18;
            n = qlonglong(d);
        } else {
            n = v.toLongLong(&ok);
        }
        if (!ok)
            return false;
        line += QByteArray::number(n);
        char bytes[8];
        qToBigEndian<qint64>(n, bytes);
        hashValue(row, bytes, 8);
        return true;
    }
    case TKind::Real: {
        bool ok = false;
        double d = v.toDouble(&ok);
        if (!ok)
            return false;
        // COPY receives PgDoubleText's text, but the hash uses the IEEE bits, which have to equal
        // what float8send returns on the server.
        line += PgDoubleText(d);
        if (std::isnan(d))
            d = std::numeric_limits<double>::quiet_NaN();
        quint64 bits = 0;
        std::memcpy(&bits, &d, 8);
        // Whatever payload the file's NaN had, it is hashed with one fixed pattern, so it still
        // matches the server's sum.
        if (std::isnan(d))
            bits = 0x7ff8000000000000ULL;   // the server's one NaN
        char bytes[8];
        qToBigEndian<quint64>(bits, bytes);
        hashValue(row, bytes, 8);
        return true;
    }
    case TKind::Bool: {
        bool b = false;
        // Text is accepted as t, true or 1, or as f, false or 0, in any case and with surrounding
        // spaces; anything else fails the row. A number counts as true when it is not zero, so 2
        // gives t.
        if (type == QMetaType::QString) {
            const QString s = v.toString().trimmed().toLower();
            if (s == QLatin1String("t") || s == QLatin1String("true") || s == QLatin1String("1"))
                b = true;
            else if (!(s == QLatin1String("f") || s == QLatin1String("false") || s == QLatin1String("0")))
                return false;
        } else {
            bool ok = false;
            b = v.toLongLong(&ok) != 0;
            if (!ok)
                return false;
        }
        line += b ? 't' : 'f';
        hashValue(row, b ? "t" : "f", 1);
        return true;
    }
    case TKind::Date: {
        const QString s = v.toString();
        // Only ISO dates pass. They are rewritten as yyyy-MM-dd so that the hashed text matches
        // to_char with 'YYYY-MM-DD' on the server.
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (!d.isValid())
            return false;
        const QByteArray text = d.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        line += text;
        hashValue(row, text);
        return true;
    }
    case TKind::Timestamp: {
        const QDateTime dt = parseTimestamp(v.toString());
        if (!dt.isValid())
            return false;
        // The value is always rewritten with milliseconds, so a value stored without seconds still
        // hashes the same as the server's to_char with .MS.
        const QByteArray text = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        line += text;
        hashValue(row, text);
        return true;
    }
    case TKind::Bytes: {
        // A blob is sent as hex in COPY's escaped bytea form. Text found in a bytea column is sent
        // as its UTF-8 bytes, and those same bytes are hashed.
        const QByteArray b = type == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        line += "\\\\x";
        line += b.toHex();
        hashValue(row, b);
        return true;
    }
    case TKind::Text: {
        // A real in a text column is written in its shortest round-trip form, so 0.1 becomes
        // "0.1".
        const QString s = type == QMetaType::Double ? QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest)
                                                    : v.toString();
        // Server text cannot hold a NUL character, so such a value fails the row rather than
        // failing inside COPY.
        if (s.contains(QChar(0)))
            return false;
        const QByteArray utf8 = s.toUtf8();
        copyText(line, utf8);
        hashValue(row, utf8);
        return true;
    }
    }
    return false;
}

// Ends the read transaction on the file; nothing was written in it.
void endRead(TDatabase& source)
{
    // This is called on both the success and the failure path of Run, so it must not throw while
    // another exception is already on its way.
    try {
        source.Execute(QStringLiteral("ROLLBACK"));
    } catch (const EZnError&) {
        // the reading is over either way
    }
}

// Cuts a value quoted in an error message to 40 characters plus "...".
QString shortValue(const QVariant& v)
{
    const QString s = v.toString();
    return s.size() > 40 ? s.left(40) + QStringLiteral("...") : s;
}

} // namespace

TMigration::TMigration(TDatabase& source, QString targetConnection) : m_source(source), m_target(std::move(targetConnection)) {}

// Reads each table's foreign keys from SQLite and ignores references to itself. It then repeatedly
// moves every table whose referenced tables are already ordered, or are not tables of the file. A
// pass that moves nothing means a cycle, and it throws with the tables that are left. For example,
// with bill referencing client, client is taken before bill.
QStringList TMigration::CopyOrder(TDatabase& source)
{
    const QStringList tables = DatabaseTables(source);
    QHash<QString, QStringList> references;   // table -> the tables it references
    for (const QString& t : tables) {
        QSqlQuery q = source.Select(QStringLiteral("select \"table\" from pragma_foreign_key_list(:t)"), {MakeParam(QStringLiteral("t"), t)});
        while (q.next()) {
            const QString referenced = q.value(0).toString();
            if (referenced.compare(t, Qt::CaseInsensitive) != 0)
                references[t] << referenced;
        }
    }
    QStringList order;
    QStringList left = tables;
    while (!left.isEmpty()) {
        bool progressed = false;
        for (int i = 0; i < left.size(); ++i) {
            bool ready = true;
            for (const QString& r : references.value(left[i]))
                if (!order.contains(r, Qt::CaseInsensitive) && tables.contains(r, Qt::CaseInsensitive)) {
                    ready = false;
                    break;
                }
            if (ready) {
                order << left.takeAt(i);
                progressed = true;
                // takeAt shifts the remaining tables left, so the index steps back to examine the
                // table that moved into this place.
                --i;
            }
        }
        if (!progressed)
            throw EZnError(QStringLiteral("数据表之间的引用有循环, 无法决定复制的顺序: %1").arg(left.join(QStringLiteral(", "))));
    }
    return order;
}

void TMigration::RequireFileSource(const TDatabase& source)
{
    if (source.IsSqlServer())
        throw EZnError(QStringLiteral("当前连接的已经是数据库服务器. 只有单机版的 SQLite 数据库可以迁移到服务器."));
}

QList<TMigratedTable> TMigration::Run()
{
    RequireFileSource(m_source);
    // Only a file at exactly this program's schema version is moved. A negative version means none
    // of the program's tables were found.
    const int version = DatabaseVersion(m_source);
    if (version != SchemaVersion)
        throw EZnError(version < 0 ? QStringLiteral("当前数据库中没有本程序的数据表, 无法迁移.")
                                   : QStringLiteral("当前数据库的版本 (%1) 与本程序 (%2) 不同, 请先升级后再迁移.").arg(version).arg(SchemaVersion));
    // The provider is read from the connection text before any connection is opened.
    if (TDbDialect::For(TDatabase::ConnectionValue(m_target, QStringLiteral("Provider"))).Kind() != TDbDialect::Provider::Postgres)
        throw EZnError(QStringLiteral("只能迁移到 PostgreSQL 数据库服务器."));

    TDatabase target;
    target.Open(m_target);
    const QString where = target.Dialect().Describe(m_target);
    const QStringList existing = DatabaseTables(target);
    // The target must have no tables at all. The schema made below then meets no leftovers, and a
    // rollback leaves the database empty again.
    if (!existing.isEmpty())
        throw EZnError(QStringLiteral("%1 不是空的 (已有 %2 个数据表, 如 %3).\r\n迁移只写入空的数据库, 请数据库管理员另建一个空的数据库.")
                           .arg(where).arg(existing.size()).arg(existing.first()));
    // COPY needs the driver behind the connection. Any other driver fails here, before either
    // transaction begins.
    auto* pg = dynamic_cast<TPgDriver*>(target.Handle().driver());
    if (!pg)
        throw EZnError(QStringLiteral("无法使用服务器的批量写入"));

    QList<TMigratedTable> result;
    // one read transaction: the copy is one consistent state of the file, which stays unchanged
    m_source.Execute(QStringLiteral("BEGIN"));
    target.BeginTrans();
    try {
        // set local lasts only for this transaction, and lifts any statement time limit for the
        // long COPY and checksum queries.
        target.Execute(QStringLiteral("set local statement_timeout = 0"));
        try {
            // A creation error is reworded by the server's dialect, with the target connection in
            // view.
            CreateSchema(target, false);
        } catch (const EZnError& e) {
            throw EZnError(target.Dialect().ExplainCreateError(e.Message(), m_target));
        }

        const QStringList order = CopyOrder(m_source);
        // After CreateSchema, every table of the file must exist on the server. Names are compared
        // in lower case, the way the server lists them.
        const QStringList serverTables = DatabaseTables(target);
        for (const QString& t : order)
            if (!serverTables.contains(t.toLower()))
                throw EZnError(QStringLiteral("当前数据库中的数据表 %1 不是本程序的, 无法迁移.").arg(t));

        TMigrationProgress progress;
        progress.Tables = int(order.size());
        // Total is counted before copying so progress can show Done of Total. The read transaction
        // keeps these counts equal to the rows copied later.
        for (const QString& t : order)
            progress.Total += m_source.SelectValue(QStringLiteral("select count(*) from %1").arg(sqliteName(t))).toLongLong();
        // tell is the only place the callback is asked. A false answer becomes
        // EMigrationCancelled, which the outer catch rolls back like any error.
        const auto tell = [&] {
            if (Progress && !Progress(progress))
                throw EMigrationCancelled();
        };

        for (const QString& table : order) {
            ++progress.TableNo;
            progress.Table = table;
            tell();
            const QString serverTable = table.toLower();

            // the columns as both sides have them
            QList<TColumn> columns;
            {
                // Server types are keyed by lower-case column name. Each file column, in declared
                // order, must find its type there; server columns the file lacks are left out of
                // the COPY list and get their defaults.
                QHash<QString, QString> serverTypes;
                QSqlQuery q = target.Select(QStringLiteral("select column_name, data_type from information_schema.columns "
                                                           "where table_schema = current_schema() and table_name = :t"),
                                            {MakeParam(QStringLiteral("t"), serverTable)});
                while (q.next())
                    serverTypes.insert(q.value(0).toString(), q.value(1).toString());
                QSqlQuery s = m_source.Select(QStringLiteral("select name from pragma_table_info(:t) order by cid"),
                                              {MakeParam(QStringLiteral("t"), table)});
                while (s.next()) {
                    const QString name = s.value(0).toString();
                    if (!serverTypes.contains(name.toLower()))
                        throw EZnError(QStringLiteral("数据表 %1 的列 %2 在服务器上没有, 无法迁移.").arg(table, name));
                    columns << TColumn{name, name.toLower(), kindOf(serverTypes.value(name.toLower()))};
                }
            }
            QStringList sourceCols, targetCols, hashParts;
            for (const TColumn& c : columns) {
                sourceCols << sqliteName(c.Source);
                targetCols << PgQuoteIdentifier(c.Target);
                hashParts << serverHashExpression(c);
            }

            TChecksum checksum;
            QSqlQuery rows(m_source.Handle());
            // Forward-only lets the query stream rows without keeping those already read.
            rows.setForwardOnly(true);
            // The select lists columns in the same order as the COPY column list and hashParts, so
            // the i-th value, target column and hash part all belong together.
            const QString select = QStringLiteral("select %1 from %2").arg(sourceCols.join(u','), sqliteName(table));
            if (!rows.exec(select))
                throw EZnError(QStringLiteral("无法读取数据表 %1").arg(table));
            const int n = int(columns.size());
            QByteArray row;
            bool done = false;
            try {
                // CopyIn asks the lambda for data until it returns false. Each call appends
                // complete lines to chunk until it holds about a megabyte, and done stops any
                // later call from reading past the last row.
                pg->CopyIn(QStringLiteral("copy %1 (%2) from stdin").arg(PgQuoteIdentifier(serverTable), targetCols.join(u',')),
                           [&](QByteArray& chunk) {
                               if (done)
                                   return false;
                               // about a megabyte at a time
                               while (chunk.size() < (1 << 20)) {
                                   if (!rows.next()) {
                                       done = true;
                                       return false;
                                   }
                                   row.clear();
                                   for (int i = 0; i < n; ++i) {
                                       if (i)
                                           chunk += '\t';
                                       const QVariant v = rows.value(i);
                                       // The row number in the message is the checksum's row count
                                       // plus one, because a row is only counted once all its
                                       // values have encoded.
                                       if (!encode(v, columns[i].Kind, chunk, row))
                                           throw EZnError(QStringLiteral("数据表 %1 第 %2 行的列 %3 的值 \"%4\" 不是服务器上该列的类型.")
                                                              .arg(table).arg(checksum.Rows() + 1).arg(columns[i].Source, shortValue(v)));
                                   }
                                   chunk += '\n';
                                   // A row's byte form is complete only here, so a row that fails
                                   // to encode never enters the checksum.
                                   checksum.AddRow(row);
                                   // Done counts rows across all tables, and the callback is told
                                   // every 5000 of them.
                                   if (++progress.Done % 5000 == 0)
                                       tell();
                               }
                               return true;
                           });
            } catch (const EMigrationCancelled&) {
                throw;
            } catch (const EZnError& e) {
                throw EZnError(QStringLiteral("数据表 %1 无法写入服务器:\r\n%2").arg(table, e.Message()));
            }
            // Ends SQLite's statement on this table before the next table is read.
            rows.finish();

            TMigratedTable moved;
            moved.Name = table;
            moved.SourceRows = checksum.Rows();
            moved.SourceChecksum = checksum.Text();
            // The server hashes the joined per-column byte forms with md5, reads the first 16 hex
            // digits as a signed 64-bit number through bit(64), and sums them exactly. coalesce
            // gives "0" for an empty table, just as TChecksum::Text does.
            QSqlQuery check = target.Select(
                QStringLiteral("select count(*), coalesce(sum(('x' || substr(md5(%1), 1, 16))::bit(64)::bigint), 0)::text from %2")
                    .arg(hashParts.join(QStringLiteral(" || ")), PgQuoteIdentifier(serverTable)));
            check.next();
            moved.TargetRows = check.value(0).toLongLong();
            moved.TargetChecksum = check.value(1).toString();
            // A mismatch in either count or checksum throws inside the transaction, so nothing of
            // the move stays on the server.
            if (moved.TargetRows != moved.SourceRows || moved.TargetChecksum != moved.SourceChecksum)
                throw EZnError(QStringLiteral("数据表 %1 复制后核对不符: 行数 %2 / %3, 校验和 %4 / %5.")
                                   .arg(table).arg(moved.SourceRows).arg(moved.TargetRows).arg(moved.SourceChecksum, moved.TargetChecksum));
            result << moved;
        }

        // the server's own numbering goes on after the copied numbers (and after numbers the file
        // had handed out before, which it never hands out again)
        QSqlQuery identities = target.Select(QStringLiteral("select table_name, column_name from information_schema.columns "
                                                            "where table_schema = current_schema() and is_identity = 'YES'"));
        QList<QPair<QString, QString>> numbered;
        while (identities.next())
            numbered << qMakePair(identities.value(0).toString(), identities.value(1).toString());
        // Each identity column's next number must follow both the largest copied value and
        // SQLite's sqlite_sequence value. For example, a max of 40 with seq 55 sets the sequence
        // to 55, so the next insert gets 56.
        for (const auto& [table, column] : numbered) {
            qint64 last = target.SelectValue(QStringLiteral("select max(%1) from %2").arg(PgQuoteIdentifier(column), PgQuoteIdentifier(table))).toLongLong();
            try {
                last = qMax(last, m_source.SelectValue(QStringLiteral("select seq from sqlite_sequence where lower(name) = :t"),
                                                       {MakeParam(QStringLiteral("t"), table)}).toLongLong());
            } catch (const EZnError&) {
                // no table ever handed out a number
            }
            // With no rows and no recorded number, the sequence is left at its start.
            if (last > 0)
                target.SelectValue(QStringLiteral("select setval(pg_get_serial_sequence(:t, :c), :n)"),
                                   {MakeParam(QStringLiteral("t"), PgQuoteIdentifier(table)), MakeParam(QStringLiteral("c"), column),
                                    MakeParam(QStringLiteral("n"), last)});
        }
        // the kept stock made again from the copied bills: a file of an older release had none
        RebuildStockBal(target);
        TOpLogEntry entry(OpAction::Migrate, OpKind::Database, QString(), where);
        entry.Change(QStringLiteral("迁移自"), QString(), m_source.Dialect().Describe(m_source.ConnectionString()));
        entry.Change(QStringLiteral("数据表"), QString(), QString::number(result.size()));
        RecordOp(target, entry);
        // A last call with an empty table name lets the caller see that all tables are copied. It
        // can still cancel at this point, before the commit.
        progress.Table.clear();
        tell();
        target.CommitTrans();
        RefreshStatistics(target);
    } catch (...) {
        // Both sides are ended before the exception goes on: the server drops everything written,
        // and the file's read transaction closes.
        target.RollbackTrans();
        endRead(m_source);
        throw;
    }
    endRead(m_source);
    return result;
}
