#include "Backup.h"

#include "services/OpLog.h"

#include <QFileInfo>

#include "data/Database.h"
#include "data/DbBackup.h"
#include "base/Errors.h"
#include "data/Prompt.h"
#include "data/QuerySet.h"
#include "data/Schema.h"
#include "base/Home.h"
#include "stock/StockBal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

TBackupSettings LoadBackupSettings(TDatabase& db)
{
    TBackupSettings s;
    QSqlQuery q = db.Select(QStringLiteral("select TypeId, BackDir from [backup]"));
    if (q.next()) {
        s.TypeId = q.value(0).toInt();
        s.BackDir = q.value(1).toString();
    }
    return s;
}

QString NormalizeBackupDir(const QString& dir)
{
    QString d = dir.trimmed();
    if (!d.isEmpty() && !d.endsWith(u'/'))
        d += u'/';
    return d;
}

void SaveBackupSettings(TDatabase& db, const TBackupSettings& settings)
{
    const TDBParameters params = {MakeParam(QStringLiteral("TypeId"), settings.TypeId),
                                  MakeParam(QStringLiteral("BackDir"), NormalizeBackupDir(settings.BackDir))};
    if (db.ExecSql(QStringLiteral("update [backup] set TypeId=:TypeId, BackDir=:BackDir"), params) == 0)
        db.Execute(QStringLiteral("insert into [backup] (TypeId, BackDir) values (:TypeId, :BackDir)"), params);
}

namespace {

// A backup folder of the program's own making; every file in it is a copy of the whole database,
// so a folder it creates is its owner's alone.
QString ownBackupFolder(const QString& dir)
{
    const bool made = !QFileInfo::exists(dir);
    if (!QDir().mkpath(dir))
        throw EZnError(QStringLiteral("无法创建备份目录 %1").arg(QDir::toNativeSeparators(dir)));
    if (made)
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

} // namespace

QString BackupFolder(const QString& backDir)
{
    QString dir = NormalizeBackupDir(backDir);
    // "/" alone would be the root of the file system: an empty folder means our own
    if (dir.isEmpty())
        dir = ownBackupFolder(HomeFolder() + QStringLiteral("/backup/"));
    return dir;
}

bool BackupDue(int typeId, const QDate& today)
{
    switch (typeId) {
    case btEveryExit:
        return true;
    case btMondays:
        return today.dayOfWeek() == 1;
    case btFirstOfMonth:
        return today.day() == 1;
    default:
        return false;
    }
}

QString AutoBackupFileName(const QString& backDir, const QDate& today)
{
    return BackupFolder(backDir) + QStringLiteral("bak%1.bak").arg(today.toString(QStringLiteral("yyyyMMdd")));
}

QStringList RemoveLeftovers(TDatabase& db, const QStringList& folders)
{
    QStringList removed;
    QStringList all = folders;
    if (!db.IsSqlServer())
        all << QFileInfo(db.GetDataSource()).absolutePath();
    try {
        all << BackupFolder(LoadBackupSettings(db).BackDir);
    } catch (const EZnError&) {
        // no usable backup folder: nothing of ours can be in it
    }
    all.removeDuplicates();
    for (const QString& folder : all)
        removed << RemoveBackupLeftovers(folder);
    return removed;
}

void BackupDatabase(TDatabase& db, const QString& file)
{
    if (!db.Connected())
        db.SetConnected(true);
    RemoveLeftovers(db, {QFileInfo(file).absolutePath()});
    db.Dialect().Backup(db, file);
    TOpLogEntry entry(OpAction::Backup, OpKind::Database, QString(), QFileInfo(file).fileName());
    entry.Change(QStringLiteral("备份文件"), QString(), QDir::toNativeSeparators(file));
    RecordOpQuietly(db, entry);
}

void AfterRestore(TDatabase& restored)
{
    // Tables derived from the bills are rebuilt here, inside the restore's transaction, so that a
    // restored database is whole from its first read; a failure rolls the restore back. A backup
    // of an older release is upgraded, and builds them, when the program connects to it again.
    if (DatabaseVersion(restored) == SchemaVersion)
        RepairStockBal(restored);
}

QString RestoreDatabase(TDatabase& db, const QString& file)
{
    if (!db.Connected())
        db.SetConnected(true);
    QString dir = NormalizeBackupDir(LoadBackupSettings(db).BackDir);
    // a database file keeps its safety copies beside it, whichever home folder runs the program
    if (dir.isEmpty() && !db.IsSqlServer())
        dir = ownBackupFolder(QFileInfo(db.GetDataSource()).absolutePath() + QStringLiteral("/backup/"));
    const QString folder = BackupFolder(dir);
    RemoveLeftovers(db, {folder});
    // the engine's own restore, with this program's work on the restored data inside it
    const QString result = db.IsSqlServer() ? PgRestore(db, file, folder, AfterRestore) : SqliteRestore(db, file, folder, AfterRestore);
    // written into the database as restored, after its own last entry
    TOpLogEntry entry(OpAction::Restore, OpKind::Database, QString(), QFileInfo(file).fileName());
    entry.Change(QStringLiteral("恢复自"), QString(), QDir::toNativeSeparators(file));
    RecordOpQuietly(db, entry);
    return result;
}

bool BackupOnExit(TDatabase& db, const QDate& today)
{
    try {
        const TBackupSettings s = LoadBackupSettings(db);
        if (!BackupDue(s.TypeId, today))
            return false;
        BackupDatabase(db, AutoBackupFileName(s.BackDir, today));
        return true;
    } catch (const EZnError& e) {
        ShowInfo(e.Message());
        return false;
    }
}
