#include "OpLog.h"

#include "Operator.h"
#include "SettingKeys.h"
#include "Sha256.h"

#include "data/PgDriver.h"
#include "data/QuerySet.h"
#include "data/SqliteKept.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QSysInfo>

#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

const QString Table = QStringLiteral("oplog");
const QString Columns = QStringLiteral("Id,LogTime,LoginId,Program,Computer,Action,ObjKind,ObjId,ObjName,Fields,Hash");

// What a purge entry names about where the chain now starts.
const QString StartIdCaption = QStringLiteral("日志起点 Id");
const QString StartHashCaption = QStringLiteral("起点前哈希");

QString& program()
{
    static QString name = QStringLiteral("znck");
    return name;
}

// One stored entry, every value as the hash sees it.
struct TStored {
    qint64 Id = 0;
    QString Time;
    QString Parts[8];   // LoginId .. Fields
    QString Hash;
};

const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// "yyyy-MM-dd HH:mm:ss.zzz" read by position: the general parser costs more than the rest of an
// entry. Invalid when `text` is not of that form.
QDateTime fixedTime(const QString& text)
{
    if (text.size() != 23 || text[4] != u'-' || text[7] != u'-' || text[10] != u' ' || text[13] != u':' || text[16] != u':'
        || text[19] != u'.')
        return {};
    const QStringView view(text);
    bool ok = true;
    auto number = [&](int from, int length) {
        bool good = false;
        const int n = view.mid(from, length).toInt(&good);
        ok = ok && good;
        return n;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
    return ok && date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

// `t` as "yyyy-MM-dd HH:mm:ss.zzz", put together by hand: the general formatter costs more.
QString timeTextOf(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    if (!d.isValid() || d.year() < 1000 || d.year() > 9999)
        return t.toString(TimeFormat);
    QString text(23, Qt::Uninitialized);
    QChar* out = text.data();
    const auto put = [&out](int value, int digits, char16_t after) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[i] = QChar(u'0' + value % 10);
        out += digits;
        if (after)
            *out++ = QChar(after);
    };
    put(d.year(), 4, u'-');
    put(d.month(), 2, u'-');
    put(d.day(), 2, u' ');
    put(h.hour(), 2, u':');
    put(h.minute(), 2, u':');
    put(h.second(), 2, u'.');
    put(h.msec(), 3, 0);
    return text;
}

// Times are hashed as text with milliseconds, the precision both engines keep.
QString timeText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return timeTextOf(v.toDateTime());
    const QString text = v.toString();
    if (fixedTime(text).isValid())
        return text;
    QDateTime dt = QDateTime::fromString(text, TimeFormat);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    return dt.isValid() ? dt.toString(TimeFormat) : text;
}

// An entry's values as UTF-8, in the order the hash takes them: Id, time and the eight parts. A
// null text stays null (a database file stores it as NULL), an empty one empty.
struct TUtf8Values {
    explicit TUtf8Values(const TStored& e)
    {
        Values[0] = QByteArray::number(e.Id);
        Values[1] = e.Time.toUtf8();
        for (int i = 0; i < 8; ++i)
            Values[2 + i] = e.Parts[i].isNull() ? QByteArray() : e.Parts[i].isEmpty() ? QByteArray("") : e.Parts[i].toUtf8();
    }
    QByteArray Values[10];
};

QString hashOf(const TUtf8Values& values, const QString& previousHash)
{
    // the values and the previous hash joined by U+001F
    TSha256 hash;
    const char separator = 0x1f;
    for (const QByteArray& v : values.Values) {
        if (&v != values.Values)
            hash.AddData({&separator, 1});
        hash.AddData(v);
    }
    hash.AddData({&separator, 1});
    hash.AddData(previousHash.toUtf8());
    return QString::fromLatin1(hash.HexResult());
}

QString hashOf(const TStored& e, const QString& previousHash) { return hashOf(TUtf8Values(e), previousHash); }

const QString Insert = QStringLiteral("insert into oplog(%1) values(:Id,:LogTime,:LoginId,:Program,:Computer,"
                                      ":Action,:ObjKind,:ObjId,:ObjName,:Fields,:Hash)")
                           .arg(Columns);
const QString FileTail = QStringLiteral("select Id, Hash from oplog order by Id desc limit 1");

// The log's statements on a database file, run on the engine's own interface. Never destroyed:
// their prepared forms belong to Qt's driver, which is gone by the time statics are.
TSqliteKept& fileInsert(TDatabase& db)
{
    static auto* kept = new TSqliteKept(db.TranslateSql(Insert), Insert);
    return *kept;
}

TSqliteKept& fileTail(TDatabase& db)
{
    static auto* kept = new TSqliteKept(db.TranslateSql(FileTail), FileTail);
    return *kept;
}

TStored readStored(const QSqlQuery& q)
{
    TStored e;
    e.Id = q.value(0).toLongLong();
    e.Time = timeText(q.value(1));
    for (int i = 0; i < 8; ++i)
        e.Parts[i] = q.value(2 + i).toString();
    e.Hash = q.value(10).toString();
    return e;
}

struct TTail {
    qint64 Id = 0;
    QString Hash;
    QString Now;   // the database clock, as hashed
};

// Locks the log and reads its last entry and the database's clock; a server's clock comes in the
// same statement, a database file's is this computer's.
TTail lockedTail(TDatabase& db)
{
    TTail tail;
    if (!db.IsSqlServer()) {
        // the transaction holds the file's write lock already
        TSqliteKept::TRun last(fileTail(db), db);
        if (last.Step()) {
            tail.Id = last.Int(0);
            tail.Hash = last.Text(1);
        }
        tail.Now = timeTextOf(QDateTime::currentDateTime());
        return tail;
    }
    // the same lock for every writer, so each entry follows the one really last
    QSqlQuery q = db.LockAndSelect(
        Table, QStringLiteral("select Id, Hash, (%1) from oplog order by Id desc limit 1").arg(db.Dialect().NowQuery()));
    const bool found = q.next();
    if (found) {
        tail.Id = q.value(0).toLongLong();
        tail.Hash = q.value(1).toString();
    }
    const QVariant now = found ? q.value(2) : QVariant();
    q.finish();
    tail.Now = timeText(now.isValid() ? now : QVariant(db.ServerNow()));
    return tail;
}

// What the program gives of a new entry, as hashed; Id, time and hash come with its place.
TStored given(const TOpLogEntry& entry)
{
    TStored e;
    e.Parts[0] = entry.LoginId.isEmpty() ? CurrentOperator().LoginId : entry.LoginId;
    e.Parts[1] = program();
    static const QString computer = QSysInfo::machineHostName();
    e.Parts[2] = computer;
    e.Parts[3] = entry.Action;
    e.Parts[4] = entry.ObjKind;
    e.Parts[5] = entry.ObjId;
    e.Parts[6] = entry.ObjName.left(200);
    e.Parts[7] = entry.Fields.Text();
    return e;
}

TDBParameters partParams(const TStored& e)
{
    static const QString names[8] = {QStringLiteral("LoginId"), QStringLiteral("Program"), QStringLiteral("Computer"),
                                      QStringLiteral("Action"),  QStringLiteral("ObjKind"), QStringLiteral("ObjId"),
                                      QStringLiteral("ObjName"), QStringLiteral("Fields")};
    TDBParameters params;
    params.reserve(11);
    for (int i = 0; i < 8; ++i)
        params << MakeParam(names[i], e.Parts[i]);
    return params;
}

// Inside the transaction, the log locked: writes `e` after `tail`.
void append(TDatabase& db, TStored e, const TTail& tail)
{
    e.Id = tail.Id + 1;
    e.Time = tail.Now;
    const TUtf8Values utf8(e);
    e.Hash = hashOf(utf8, tail.Hash);
    if (!db.IsSqlServer()) {
        // the very bytes hashed, which the file stores as they are; the time is stored as its text
        const QByteArray hash = e.Hash.toLatin1();
        TSqliteKept::TRun insert(fileInsert(db), db);
        insert.Bind(1, e.Id);
        for (int i = 1; i < 10; ++i)
            insert.Bind(1 + i, utf8.Values[i]);
        insert.Bind(11, hash);
        insert.Step();
        return;
    }
    TDBParameters params = partParams(e);
    // the stored time must read back as the hashed text: milliseconds only
    params << MakeParam(QStringLiteral("Id"), e.Id) << MakeParam(QStringLiteral("LogTime"), fixedTime(e.Time))
           << MakeParam(QStringLiteral("Hash"), e.Hash);
    db.ExecuteWithNext(Insert, params);
}

// The server writes the entry after its last one and links it itself (hashOf in SQL: Id, time
// with milliseconds, the parts and the previous hash joined by U+001F, as UTF-8), so that the
// lock, the entry and the statement after them go in one round trip.
const QString ServerInsert = QStringLiteral(
    "insert into oplog(Id,LogTime,LoginId,Program,Computer,Action,ObjKind,ObjId,ObjName,Fields,Hash) "
    "select t.Id,t.LogTime,e.LoginId,e.Program,e.Computer,e.Action,e.ObjKind,e.ObjId,e.ObjName,e.Fields,"
    "encode(sha256(convert_to(concat_ws(chr(31),t.Id,to_char(t.LogTime,'YYYY-MM-DD HH24:MI:SS.MS'),"
    "coalesce(e.LoginId,''),coalesce(e.Program,''),coalesce(e.Computer,''),coalesce(e.Action,''),coalesce(e.ObjKind,''),"
    "coalesce(e.ObjId,''),coalesce(e.ObjName,''),coalesce(e.Fields,''),t.Hash),'UTF8')),'hex') "
    "from (select cast(:LoginId as text) as LoginId,cast(:Program as text) as Program,cast(:Computer as text) as Computer,"
    "cast(:Action as text) as Action,cast(:ObjKind as text) as ObjKind,cast(:ObjId as text) as ObjId,"
    "cast(:ObjName as text) as ObjName,cast(:Fields as text) as Fields) e,"
    "(select coalesce(p.Id,0)+1 as Id,date_trunc('milliseconds',localtimestamp) as LogTime,coalesce(p.Hash,'') as Hash "
    "from (select 1) one left join (select Id,Hash from oplog order by Id desc limit 1) p on true) t");

// Inside a transaction on a server: the lock and the entry go with the transaction's next statement.
void appendOnServer(TDatabase& db, TPgDriver& server, const TStored& e)
{
    server.LockWithNext(db.Dialect().LockTable(Table));
    db.ExecuteWithNext(ServerInsert, partParams(e));
}

} // namespace

void InWriteTransaction(TDatabase& db, const std::function<void()>& work)
{
    if (db.InTransaction())
        work();
    else
        InTransaction(db, work);
}

QStringList OpAction::All()
{
    return {Add, Change, Delete, Check, Uncheck, Login, LoginFailed, Import, Carry, Init, Backup, Restore, Upgrade, Migrate, Purge};
}

void SetOpLogProgram(const QString& name) { program() = name; }
QString OpLogProgram() { return program(); }

namespace {
bool recording = true;
} // namespace

void SetOpLogRecording(bool on) { recording = on; }
bool OpLogRecording() { return recording; }

void RecordOp(TDatabase& db, const TOpLogEntry& entry)
{
    if (!recording)
        return;
    InWriteTransaction(db, [&] {
        const TStored e = given(entry);
        if (auto* server = dynamic_cast<TPgDriver*>(db.Handle().driver()))
            appendOnServer(db, *server, e);
        else
            append(db, e, lockedTail(db));
    });
}

void RecordSettingChange(TDatabase& db, int key, const QString& old, const QString& now)
{
    TOpLogEntry entry(OpAction::Change, OpKind::Setting, QString::number(key), QStringLiteral("设置 %1").arg(key));
    entry.Change(QStringLiteral("值"), old, now);
    if (!entry.Fields.isEmpty())
        RecordOp(db, entry);
}

void RecordOpQuietly(TDatabase& db, const TOpLogEntry& entry)
{
    // a transaction of its own, or a savepoint of the caller's: a failure spoils neither
    try {
        InTransaction(db, [&] { RecordOp(db, entry); });
    } catch (const EZnError&) {
    }
}

namespace {

// A number of at most four decimals from a hundredth to a billion (a quantity, a price, an
// amount) as the shortest text that reads back as `d`, written from its scaled whole number:
// the same text as the general conversion's, for a fraction of the work. Null for any other.
QString fewDecimals(double d)
{
    const double magnitude = std::abs(d);
    if (!(magnitude >= 0.01 && magnitude < 1e9))
        return {};
    double scale = 1;
    for (int decimals = 1; decimals <= 4; ++decimals) {
        scale *= 10;
        // exact: the scaled number is far below 2^53, and the quotient of two exact numbers is
        // the double nearest the decimal text, so this is the text that reads back as `d`
        const double scaled = std::round(magnitude * scale);
        if (scaled / scale != magnitude)
            continue;
        char16_t digits[24];
        char16_t* end = digits + std::size(digits);
        char16_t* out = end;
        qint64 n = qint64(scaled);
        // the decimals, the point and at least one whole digit
        for (int k = 0; k <= decimals || n > 0; ++k) {
            if (k == decimals)
                *--out = u'.';
            *--out = char16_t(u'0' + n % 10);
            n /= 10;
        }
        if (d < 0)
            *--out = u'-';
        return QString(reinterpret_cast<const QChar*>(out), end - out);
    }
    return {};
}

} // namespace

QString OpLogValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // Fifteen significant digits, found without the costlier general conversion where a
        // whole number or the shortest form gives the same text.
        const double d = v.toDouble();
        if (d == std::trunc(d) && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        if (QString few = fewDecimals(d); !few.isNull())
            return few;
        // the shortest form that reads back, when it needs no more digits, is the same text
        const QString shortest = QString::number(d, 'g', QLocale::FloatingPointShortest);
        int digits = 0;
        for (const QChar c : shortest) {
            if (c == u'e')
                break;
            digits += c.isDigit();
        }
        return digits <= 15 ? shortest : QString::number(d, 'g', 15);
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return v.toString();
    }
}

namespace {

// Appends the pieces as one JSON string. Runs without a character to escape are copied whole.
void appendJson(QString& out, std::initializer_list<QStringView> pieces)
{
    out += u'"';
    for (const QStringView piece : pieces) {
        const QChar* run = piece.data();
        const QChar* const end = run + piece.size();
        for (const QChar* p = run; p != end; ++p) {
            const char16_t c = p->unicode();
            if (c >= 0x20 && c != u'"' && c != u'\\')
                continue;
            out.append(run, p - run);
            run = p + 1;
            switch (c) {
            case u'"': out += QLatin1StringView("\\\""); break;
            case u'\\': out += QLatin1StringView("\\\\"); break;
            case u'\n': out += QLatin1StringView("\\n"); break;
            case u'\r': out += QLatin1StringView("\\r"); break;
            case u'\t': out += QLatin1StringView("\\t"); break;
            default: {
                char code[7];
                std::snprintf(code, sizeof code, "\\u%04x", unsigned(c));
                out += QLatin1StringView(code, 6);
            }
            }
        }
        out.append(run, end - run);
    }
    out += u'"';
}

} // namespace

void TOpLogFields::Add(std::initializer_list<QStringView> caption, QStringView oldValue, QStringView newValue)
{
    // [["caption","old","new"],...]: the closing bracket comes off while a field goes on
    if (m_text.isEmpty()) {
        m_text += u'[';
    } else {
        m_text.chop(1);
        m_text += u',';
    }
    m_text += u'[';
    appendJson(m_text, caption);
    m_text += u',';
    appendJson(m_text, {oldValue});
    m_text += u',';
    appendJson(m_text, {newValue});
    m_text += u"]]";
}

QList<TOpLogField> TOpLogFields::List() const { return ParseOpLogFields(m_text); }

QList<TOpLogField> ParseOpLogFields(const QString& text)
{
    QList<TOpLogField> fields;
    const QJsonArray rows = QJsonDocument::fromJson(text.toUtf8()).array();
    for (const QJsonValue& row : rows) {
        const QJsonArray r = row.toArray();
        fields << TOpLogField{r.at(0).toString(), r.at(1).toString(), r.at(2).toString()};
    }
    return fields;
}

QString OpLogWhere(const TOpLogCriteria& c, TDBParameters* params)
{
    QString where = QStringLiteral("1=1");
    if (c.From.isValid()) {
        where += QStringLiteral(" and LogTime>=:From");
        *params << MakeParam(QStringLiteral("From"), QDateTime(c.From, QTime(0, 0)));
    }
    if (c.To.isValid()) {
        where += QStringLiteral(" and LogTime<:To");
        *params << MakeParam(QStringLiteral("To"), QDateTime(c.To.addDays(1), QTime(0, 0)));
    }
    if (!c.LoginId.isEmpty()) {
        where += QStringLiteral(" and lower(LoginId)=:LoginId");
        *params << MakeParam(QStringLiteral("LoginId"), c.LoginId.toLower());
    }
    if (!c.Action.isEmpty()) {
        where += QStringLiteral(" and Action=:Action");
        *params << MakeParam(QStringLiteral("Action"), c.Action);
    }
    if (!c.ObjKind.isEmpty()) {
        where += QStringLiteral(" and ObjKind=:ObjKind");
        *params << MakeParam(QStringLiteral("ObjKind"), c.ObjKind);
    }
    if (!c.Text.isEmpty()) {
        where += QStringLiteral(" and (ObjName like :Text escape '!' or ObjId like :Text escape '!' or Fields like :Text escape '!')");
        QString pattern = c.Text;
        pattern.replace(u'!', QStringLiteral("!!")).replace(u'%', QStringLiteral("!%")).replace(u'_', QStringLiteral("!_"));
        *params << MakeParam(QStringLiteral("Text"), u'%' + pattern + u'%');
    }
    if (c.BelowId > 0) {
        where += QStringLiteral(" and Id<:BelowId");
        *params << MakeParam(QStringLiteral("BelowId"), c.BelowId);
    }
    return where;
}

TOpLogCheck VerifyOpLog(TDatabase& db)
{
    TOpLogCheck result;
    // where the chain starts: the first entry ever, or where the last purge left it
    qint64 expected = 1;
    QString previous;
    const QVariant purge = db.SelectValue(
        QStringLiteral("select Fields from oplog where Id=(select max(Id) from oplog where Action=:Action)"),
        {MakeParam(QStringLiteral("Action"), OpAction::Purge)});
    if (!purge.isNull()) {
        for (const TOpLogField& f : ParseOpLogFields(purge.toString())) {
            if (f.Caption == StartIdCaption)
                expected = f.New.toLongLong();
            else if (f.Caption == StartHashCaption)
                previous = f.New;
        }
    }

    QSqlQuery q = db.Select(QStringLiteral("select %1 from oplog order by Id").arg(Columns));
    auto fail = [&](qint64 position, qint64 id, const QString& problem) {
        result.Ok = false;
        result.Position = position;
        result.Id = id;
        result.Problem = problem;
    };
    bool more = q.next();
    while (more) {
        const TStored e = readStored(q);
        const qint64 position = ++result.Entries;
        more = q.next();
        const bool sound = hashOf(e, previous) == e.Hash;
        if (e.Id < expected) {
            fail(position, e.Id, QStringLiteral("第 %1 条日志(Id %2)是在程序之外插入的.").arg(position).arg(e.Id));
            break;
        }
        if (e.Id > expected) {
            // a genuine entry after a gap still carries the chain on to the next one
            if (!more && !sound)
                fail(position, e.Id, QStringLiteral("第 %1 条日志(Id %2)是在程序之外插入的.").arg(position).arg(e.Id));
            else
                fail(position, e.Id, QStringLiteral("第 %1 条日志(Id %2)之前的日志(Id %3 至 %4)在程序之外被删除.")
                                         .arg(position).arg(e.Id).arg(expected).arg(e.Id - 1));
            break;
        }
        if (!sound) {
            if (more)
                fail(position, e.Id, QStringLiteral("第 %1 条日志(Id %2)在程序之外被修改.").arg(position).arg(e.Id));
            else
                fail(position, e.Id, QStringLiteral("第 %1 条日志(Id %2)在程序之外被修改或插入.").arg(position).arg(e.Id));
            break;
        }
        previous = e.Hash;
        ++expected;
    }
    return result;
}

int OpLogKeepDays(TDatabase& db)
{
    return db.SelectValue(QStringLiteral("select Vint from keyvalue where KeyId=:KeyId"),
                          {MakeParam(QStringLiteral("KeyId"), SettingKey::OpLogKeepDays)})
        .toInt();
}

void SetOpLogKeepDays(TDatabase& db, int days)
{
    if (days < 0)
        throw EZnError(QStringLiteral("操作日志的保留天数不能小于 0."));
    InWriteTransaction(db, [&] {
        const int old = OpLogKeepDays(db);
        const TDBParameters params{MakeParam(QStringLiteral("KeyId"), SettingKey::OpLogKeepDays),
                                   MakeParam(QStringLiteral("Vint"), days)};
        if (db.ExecSql(QStringLiteral("update keyvalue set Vint=:Vint where KeyId=:KeyId"), params) == 0)
            db.Execute(QStringLiteral("insert into keyvalue(KeyId,Vint) values(:KeyId,:Vint)"), params);
        TOpLogEntry entry(OpAction::Change, OpKind::Setting, QString::number(SettingKey::OpLogKeepDays),
                          QStringLiteral("操作日志保留天数"));
        entry.Change(QStringLiteral("保留天数"), QString::number(old), QString::number(days));
        if (!entry.Fields.isEmpty())
            RecordOp(db, entry);
    });
}

int PurgeOpLog(TDatabase& db, int keepDays, const QDate& today)
{
    if (keepDays <= 0)
        return 0;
    int removed = 0;
    InWriteTransaction(db, [&] {
        const TTail tail = lockedTail(db);
        const QDateTime cutoff((today.isValid() ? today : db.ServerNow().date()).addDays(-keepDays), QTime(0, 0));
        const QVariant kept = db.SelectValue(QStringLiteral("select min(Id) from oplog where LogTime>=:Cutoff"),
                                             {MakeParam(QStringLiteral("Cutoff"), cutoff)});
        const qint64 start = kept.isNull() ? tail.Id + 1 : kept.toLongLong();
        const QVariant first = db.SelectValue(QStringLiteral("select min(Id) from oplog"));
        if (first.isNull() || start <= first.toLongLong())
            return;
        const QString startHash = db.SelectValue(QStringLiteral("select Hash from oplog where Id=:Id"),
                                                 {MakeParam(QStringLiteral("Id"), start - 1)})
                                      .toString();
        removed = db.ExecSql(QStringLiteral("delete from oplog where Id<:Id"), {MakeParam(QStringLiteral("Id"), start)});
        TOpLogEntry entry(OpAction::Purge, OpKind::Log);
        entry.Change(QStringLiteral("保留天数"), QString(), QString::number(keepDays));
        entry.Change(QStringLiteral("清除条数"), QString(), QString::number(removed));
        entry.Change(StartIdCaption, QString(), QString::number(start));
        entry.Change(StartHashCaption, QString(), startHash);
        // the chain goes on from the last entry, even when every earlier one was removed
        append(db, given(entry), tail);
    });
    return removed;
}
