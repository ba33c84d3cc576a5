#pragma once

#include <QString>

// Compacts the embedded database file when the program closes: SQLite's VACUUM on a connection
// of its own, after the program's connection was closed. VACUUM rewrites the file in one
// transaction, so a failure (a lock held by another program, a full disk) leaves the file as
// it was. Nothing is shown in any case. A database server is left alone.
// Returns whether the file was compacted.
bool CompactDatabase(const QString& connectionString);
