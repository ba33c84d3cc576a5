#include "Backup.h"

#include "services/OpLog.h"

#include <QFileInfo>

#include "data/Database.h"
#include "data/Errors.h"
#include "data/Prompt.h"
#include "shell/Home.h"

#include <QDir>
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

QString BackupFolder(const QString& backDir)
{
    QString dir = NormalizeBackupDir(backDir);
    if (dir.isEmpty()) {
        // "/" alone would be the root of the file system: an empty folder means our own
        dir = HomeFolder() + QStringLiteral("/backup/");
        if (!QDir().mkpath(dir))
            throw EZnError(QStringLiteral("无法创建备份目录 %1").arg(QDir::toNativeSeparators(dir)));
    }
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

void BackupDatabase(TDatabase& db, const QString& file)
{
    if (!db.Connected())
        db.SetConnected(true);
    db.Dialect().Backup(db, file);
    TOpLogEntry entry(OpAction::Backup, OpKind::Database, QString(), QFileInfo(file).fileName());
    entry.Change(QStringLiteral("备份文件"), QString(), QDir::toNativeSeparators(file));
    RecordOpQuietly(db, entry);
}

void RestoreDatabase(TDatabase& db, const QString& file)
{
    if (!db.Connected())
        db.SetConnected(true);
    const QString folder = BackupFolder(LoadBackupSettings(db).BackDir);
    db.Dialect().Restore(db, file, folder);
    // written into the database as restored, after its own last entry
    TOpLogEntry entry(OpAction::Restore, OpKind::Database, QString(), QFileInfo(file).fileName());
    entry.Change(QStringLiteral("恢复自"), QString(), QDir::toNativeSeparators(file));
    RecordOpQuietly(db, entry);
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
