#include "Backup.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "data/Prompt.h"
#include "data/QuerySet.h"
#include "data/Schema.h"
#include "shell/Home.h"
#include "stock/StockBal.h"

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
}

void RestoreDatabase(TDatabase& db, const QString& file)
{
    if (!db.Connected())
        db.SetConnected(true);
    const QString folder = BackupFolder(LoadBackupSettings(db).BackDir);
    db.Dialect().Restore(db, file, folder);
    // A backup of this release brings its kept stock along; one of an older release is
    // upgraded, and builds it, when the program connects to it again.
    if (DatabaseVersion(db) == SchemaVersion)
        RepairStockBal(db);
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
