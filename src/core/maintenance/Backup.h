#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class TDatabase;

// Backup schedules, the values of [backup].TypeId, in the order the backup window lists them.
enum TBackupType { btNone = 0, btEveryExit = 1, btMondays = 2, btFirstOfMonth = 3 };

// The one row of [backup]: the schedule and the folder (stored with a trailing "/"; empty means
// the home folder's backup/ subfolder).
struct TBackupSettings {
    int TypeId = btNone;
    QString BackDir;
};

TBackupSettings LoadBackupSettings(TDatabase& db);
// Stores the schedule and the folder, the folder with a trailing "/" (an empty one stays empty).
void SaveBackupSettings(TDatabase& db, const TBackupSettings& settings);
// A typed folder as it is stored: trimmed, with a trailing "/" unless empty.
QString NormalizeBackupDir(const QString& dir);
// The folder backups go to: `backDir`, or the home folder's backup/ subfolder (made when
// needed) when it is empty. Ends with "/".
QString BackupFolder(const QString& backDir);

// Whether the schedule backs up when the program closes on `today`.
bool BackupDue(int typeId, const QDate& today);
// The automatic backup's file: "bak" and the date as yyyymmdd in the folder, so a second backup
// the same day replaces the first.
QString AutoBackupFileName(const QString& backDir, const QDate& today);

// A backup of the open database to `file` (see TDbDialect::Backup). Throws EZnError.
void BackupDatabase(TDatabase& db, const QString& file);
// Restores the database from `file` when it holds the program's own schema and nothing else; the
// safety copy of an embedded file goes to the backup folder (its path is returned). Throws
// EZnError; the current data is never lost, and other programs wait meanwhile.
QString RestoreDatabase(TDatabase& db, const QString& file);
// What a restore does to the restored data before it commits; a failure rolls the restore back.
void AfterRestore(TDatabase& restored);
// Removes what interrupted backups and restores left beside the database, in the backup folder
// and in `folders`, and says so in the log. Returns the files removed.
QStringList RemoveLeftovers(TDatabase& db, const QStringList& folders = {});

// Run by the main window while it closes, before the connection closes: backs up to the day's
// file when the schedule says so. A failure is shown with ShowInfo and closing goes on. Whether
// a backup was written.
bool BackupOnExit(TDatabase& db, const QDate& today = QDate::currentDate());
