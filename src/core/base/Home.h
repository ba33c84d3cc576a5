#pragma once

#include <QString>

// The program's own folder for files it writes: $ZNCK_HOME when set, otherwise the user's
// application data folder. Created when missing.
QString HomeFolder();
QString HomeFile(const QString& name);
// The embedded default database, znck.db in the home folder.
QString DefaultDatabasePath();
// The connection settings file, cfg.ini in the home folder.
QString ConfigFilePath();
