#pragma once

#include <QString>
#include <QStringList>

class TDatabase;

// The engine-specific work behind backups and restores; the dialect of each engine calls these.
// Every function throws EZnError with a message fit for the operator.

// The tables every database of this program has: a file without them is not ours.
const QStringList& ProgramTables();

// SQLite: a consistent copy taken with VACUUM INTO into a temporary file beside `file`, checked
// with integrity_check, then renamed over `file`; a failure leaves an earlier `file` untouched.
void SqliteBackup(TDatabase& db, const QString& file);
// Opens `file` read-only; it must pass integrity_check and hold the program's tables.
void SqliteCheckBackup(const QString& file);
// Checks `file`, keeps a dated safety copy of the current database in `safetyFolder`, puts the
// backup in place of the database file and reopens the connection; when reopening fails the
// safety copy is put back. Returns the safety copy's path.
QString SqliteRestore(TDatabase& db, const QString& file, const QString& safetyFolder);

// PostgreSQL: pg_dump in custom format into a temporary file beside `file`, checked by listing
// it, then renamed over `file`. Runs on this computer; the password goes through the
// environment, never on the command line.
void PgBackup(TDatabase& db, const QString& file);
// `file` must be a custom-format dump holding the program's tables.
void PgCheckBackup(TDatabase& db, const QString& file);
// pg_restore --clean --if-exists --single-transaction into the connection's database: a failure
// leaves the database as it was. The connection is reopened afterwards.
void PgRestore(TDatabase& db, const QString& file);
// The pg_dump or pg_restore matching the server's major version, or the newest one found;
// throws a clear message when the PostgreSQL client programs are missing.
QString PgToolPath(TDatabase& db, const QString& tool);
