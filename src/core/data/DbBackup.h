#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TDatabase;

// The engine-specific work behind backups and restores; the dialect of each engine calls these.
// Every function throws EZnError with a message fit for the operator. Every file written here
// holds the whole database and is readable by its owner alone.

// Work done on the restored data inside the restore's transaction, before it commits (derived
// tables rebuilt, a log entry written). What it throws rolls the restore back.
using TAfterRestore = std::function<void(TDatabase& restored)>;

// SQLite: a consistent copy taken with VACUUM INTO into a temporary file beside `file`, checked
// with integrity_check, then renamed over `file`; a failure leaves an earlier `file` untouched.
void SqliteBackup(TDatabase& db, const QString& file);
// `file` must be a sound SQLite file whose schema is the program's own of its version: nothing
// more (no trigger, view, extra table, column or index), nothing less unless the file is older.
void SqliteCheckBackup(TDatabase& db, const QString& file);
// Checks `file`; then, holding the database's write lock from before the safety copy to the end,
// keeps a dated safety copy of the current data in `safetyFolder`, puts the program's own tables
// in place with the file's rows, runs `after` and commits. Other programs meanwhile find the
// database busy. A failure anywhere leaves the database exactly as it was when the lock was
// taken. Returns the safety copy's path.
QString SqliteRestore(TDatabase& db, const QString& file, const QString& safetyFolder, const TAfterRestore& after);

// PostgreSQL: pg_dump in custom format into a temporary file beside `file`, checked by listing
// it, then renamed over `file`. Runs on this computer; the password goes through the
// environment, never on the command line.
void PgBackup(TDatabase& db, const QString& file);
// `file` must be a custom-format dump of the program's own schema and nothing else.
void PgCheckBackup(TDatabase& db, const QString& file);
// In one transaction of the connection, holding a lock on the program's tables from before the
// safety copy (a dump in `safetyFolder`) to the commit: recreates the tables from the program's
// own schema and copies in the dump's rows (only the table data of the program's tables is read
// from the dump; no statement of the file is run), runs `after`, and commits. A failure leaves
// the database exactly as it was at the lock. Returns the safety copy's path.
QString PgRestore(TDatabase& db, const QString& file, const QString& safetyFolder, const TAfterRestore& after);

// On a server every write transaction passes one gate, shared by all writers; a restore closes it
// before it locks the tables. Waiting in line for it, the restore makes new saves queue behind it,
// so a stream of saves never starves it and it never holds some tables while a save holds another.
inline constexpr long long kPgWriteGate = 0x7A6E636B;
// The pg_dump or pg_restore matching the server's major version, or the newest one found;
// throws a clear message when the PostgreSQL client programs are missing.
QString PgToolPath(TDatabase& db, const QString& tool);

// Removes what an interrupted backup or restore of this program left in `folder` (temporary
// copies and their journals) unless the process that made them is still running. Each removal
// is written to the log; returns the paths removed.
QStringList RemoveBackupLeftovers(const QString& folder);
