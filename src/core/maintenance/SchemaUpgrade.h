#pragma once

#include <QString>

class TDatabase;

// Brings a database made by an earlier release of this program to the tables this release
// expects, when the program connects: first a backup into the backup folder, then every step
// in one transaction, so a failure leaves the database as it was. A database newer than the
// program is refused. A database without the program's tables is left to the caller's checks.
// Throws EZnError with a message for the operator. Returns the backup's path when it upgraded.
QString EnsureSchemaVersion(TDatabase& db);
