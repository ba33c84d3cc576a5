#pragma once

#include <QString>

// Compacts the embedded database file when the program closes, on a connection of its own after
// the program's connection was closed (the engine's dialect does the work). A failure leaves
// the file as it was; nothing is shown in any case. A database server is left alone.
// Returns whether the file was compacted.
bool CompactDatabase(const QString& connectionString);
