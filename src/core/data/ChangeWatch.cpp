#include "ChangeWatch.h"

#include "Database.h"
#include "base/Errors.h"
#include "PgDriver.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>

#include <libpq-fe.h>

struct TChangeWatch::TImpl {
    TChangeWatch* Owner;
    QString ConnectionString;
    std::unique_ptr<TDatabase> Db;
    std::unique_ptr<QSocketNotifier> Socket;
    QTimer Tick;          // SQLite: the next look at the counter; server: the next try to reconnect
    QTimer Gather;        // notices arriving together go out as one signal
    QSet<QString> Tables;
    // Set when a change cannot be pinned to tables; the next signal then carries an empty list.
    bool Unknown = false;
    QVariant Version;     // SQLite: the counter as last read

    explicit TImpl(TChangeWatch* owner) : Owner(owner)
    {
        Gather.setSingleShot(true);
        Gather.setInterval(100);
        // Both timers' connections use owner as context, so the lambdas stop firing once the
        // TChangeWatch is gone.
        QObject::connect(&Gather, &QTimer::timeout, owner, [this] { emitGathered(); });
        QObject::connect(&Tick, &QTimer::timeout, owner, [this] { tick(); });
    }

    bool server() const { return Db && Db->IsSqlServer(); }

    void open()
    {
        // The new connection replaces Db only after everything succeeds. If Open or LISTEN throws,
        // Db keeps its old value.
        auto db = std::make_unique<TDatabase>();
        db->Open(ConnectionString);
        if (db->IsSqlServer()) {
            db->Execute(QStringLiteral("LISTEN %1").arg(QLatin1String(ChangeChannel)));
            auto* driver = static_cast<const TPgDriver*>(db->Handle().driver());
            PGconn* conn = driver->Connection();
            Socket = std::make_unique<QSocketNotifier>(PQsocket(conn), QSocketNotifier::Read);
            QObject::connect(Socket.get(), &QSocketNotifier::activated, Owner, [this] { readNotices(); });
        } else {
            Version = readVersion(*db);
        }
        Db = std::move(db);
    }

    static QVariant readVersion(TDatabase& db)
    {
        // straight on the handle: a file busy with another program's commit is looked at next tick
        QSqlQuery q(db.Handle());
        if (q.exec(QStringLiteral("PRAGMA data_version")) && q.next())
            return q.value(0);
        // A failed query gives an invalid QVariant, which tick ignores.
        return {};
    }

    void tick()
    {
        if (!Db) {
            // the server went away: try again, and tell everyone to look, changes may be missed
            try {
                open();
                // Reached only when open succeeded; a throw leaves Tick running for the next try.
                Tick.stop();
                Unknown = true;
                Gather.start();
            } catch (const EZnError&) {
            }
            return;
        }
        if (server()) {
            // Once connected, a server is not ticked by Tick, so a tick here comes from CheckNow.
            readNotices();
            return;
        }
        const QVariant v = readVersion(*Db);
        // For example, the counter reads 5 and then 6 after another connection commits: Version
        // becomes 6 and an unknown change is sent.
        if (v.isValid() && v != Version) {
            Version = v;
            Unknown = true;
            Gather.start();
        }
    }

    void readNotices()
    {
        if (!Db)
            return;
        PGconn* conn = static_cast<const TPgDriver*>(Db->Handle().driver())->Connection();
        // A failed read or a broken connection drops the connection and starts the reconnect
        // ticks.
        if (!PQconsumeInput(conn) || PQstatus(conn) != CONNECTION_OK) {
            lost();
            return;
        }
        bool any = false;
        while (PGnotify* n = PQnotifies(conn)) {
            const QString payload = QString::fromUtf8(n->extra);
            PQfreemem(n);
            // The table is the payload up to the first colon, so both t:7 and t give t. An empty
            // name marks the change as unknown.
            const QString table = payload.section(u':', 0, 0).trimmed().toLower();
            if (table.isEmpty())
                Unknown = true;
            else
                Tables.insert(table);
            any = true;
        }
        // Gather is not restarted while it runs, so a steady stream of notices cannot hold the
        // signal back beyond 100 ms from the first notice.
        if (any && !Gather.isActive())
            Gather.start();
    }

    void lost()
    {
        // told from the notifier's own signal: it goes once that is over
        if (Socket) {
            Socket->setEnabled(false);
            Socket.release()->deleteLater();
        }
        Db.reset();
        Tick.start(IntervalMsOf());
    }

    // Intervals below 100 ms are raised to 100.
    int IntervalMsOf() const { return std::max(100, Owner->IntervalMs); }

    void emitGathered()
    {
        QStringList tables;
        // An unknown change sends an empty list, which Concerns treats as touching every table.
        if (!Unknown) {
            tables = QStringList(Tables.cbegin(), Tables.cend());
            tables.sort();
        }
        Tables.clear();
        Unknown = false;
        emit Owner->Changed(tables);
    }
};

TChangeWatch::TChangeWatch(QObject* parent) : QObject(parent), d(std::make_unique<TImpl>(this)) {}

TChangeWatch::~TChangeWatch() = default;

void TChangeWatch::Start(const QString& connectionString)
{
    // Stops any earlier watch first, so calling Start again switches connections. If open throws,
    // the exception reaches the caller with the connection string kept, and a later CheckNow tries
    // to open again.
    Stop();
    d->ConnectionString = connectionString;
    d->open();
    // Only SQLite polls from the start; a server relies on its socket.
    if (!d->server())
        d->Tick.start(d->IntervalMsOf());
}

void TChangeWatch::Stop()
{
    d->Tick.stop();
    d->Gather.stop();
    d->Socket.reset();
    d->Db.reset();
    d->Tables.clear();
    d->Unknown = false;
    d->ConnectionString.clear();
}

// Follows the connection string, not whether a connection is open at this moment.
bool TChangeWatch::Active() const { return !d->ConnectionString.isEmpty(); }

void TChangeWatch::CheckNow()
{
    if (Active())
        d->tick();
}

bool TChangeWatch::Concerns(const QStringList& changed, const QStringList& tables)
{
    // An empty list means an unknown change, which concerns every caller.
    if (changed.isEmpty())
        return true;
    // Each name in tables is lower-cased before the lookup, to match the lower-case names in
    // changed.
    for (const QString& t : tables)
        if (changed.contains(t.toLower()))
            return true;
    return false;
}

void NoteChange(TDatabase& db, const QString& table, const QVariant& key)
{
    // SQLite needs no notice, since watchers see its data_version counter move.
    if (!db.IsSqlServer())
        return;
    // The payload is the lower-case table name, plus :key when the key is valid and not null;
    // table t with key 7 gives t:7.
    const QString payload = key.isValid() && !key.isNull() ? table.toLower() + u':' + key.toString() : table.toLower();
    db.SelectValue(QStringLiteral("select pg_notify(:Channel, :Payload)"),
                   {MakeParam(QStringLiteral("Channel"), QString::fromLatin1(ChangeChannel)),
                    MakeParam(QStringLiteral("Payload"), payload)});
}

TChangeWatch& ChangeWatch()
{
    // owned by the application, so its connection closes before the drivers go
    static QPointer<TChangeWatch> watch;
    // Created on first use with the application as parent. QPointer clears itself if the object is
    // deleted, so a later call makes a new one.
    if (!watch)
        watch = new TChangeWatch(QCoreApplication::instance());
    return *watch;
}
