/*
 * Resolves the home folder. ZNCK_HOME wins; otherwise "znck" under the generic data location is
 * used, or "~/.znck" when there is none. Every file name here is relative to it.
 */
#include "Home.h"

#include <QDir>
#include <QStandardPaths>

QString HomeFolder()
{
    QString dir = qEnvironmentVariable("ZNCK_HOME");
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        dir = dir.isEmpty() ? QDir::homePath() + QStringLiteral("/.znck") : dir + QStringLiteral("/znck");
    }
    // Each call creates the folder if it is missing, so callers may write into it directly.
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

QString HomeFile(const QString& name) { return HomeFolder() + u'/' + name; }
QString DefaultDatabasePath() { return HomeFile(QStringLiteral("znck.db")); }
QString ConfigFilePath() { return HomeFile(QStringLiteral("cfg.ini")); }
