#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <memory>

class TDatabase;

// Follows the changes other programs (and this one) make to the shared database, so open
// windows can show them. On a PostgreSQL server it listens on the channel every write path
// notifies in its own transaction, naming table and key; on an SQLite file it reads the file's
// change counter on a connection of its own every few seconds, which names no table.
class TChangeWatch : public QObject {
    Q_OBJECT
public:
    explicit TChangeWatch(QObject* parent = nullptr);
    ~TChangeWatch() override;

    // Watches the database `connectionString` names, on a connection of its own; a watch
    // already running stops first. Throws EZnError when the database cannot be reached.
    void Start(const QString& connectionString);
    void Stop();
    bool Active() const;

    // How often an SQLite file's counter is read, and how long a lost server connection waits
    // before the next try.
    int IntervalMs = 3000;
    // Looks at once instead of at the next tick; what it finds is told through Changed.
    void CheckNow();

    // Whether a change of the tables in `changed` (as Changed tells them) concerns a view of
    // `tables`: an empty `changed` means any table may have changed.
    static bool Concerns(const QStringList& changed, const QStringList& tables);

signals:
    // Changes that arrived together: the tables named (lower case, each once), or an empty
    // list when the engine does not say which (every view should look again).
    void Changed(const QStringList& tables);

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};

// The channel the program's notices go out on.
inline constexpr const char* ChangeChannel = "znck_change";

// Tells the watchers of `db` that row `key` of `table` changed. Inside a transaction the notice
// goes out when it commits and never when it rolls back. Nothing to do on an SQLite file,
// whose watchers read its change counter.
void NoteChange(TDatabase& db, const QString& table, const QVariant& key = {});

// The watch the program's windows follow; started by the program once it is connected.
TChangeWatch& ChangeWatch();
