/*
 * Resolves the program's home folder from ZNCK_HOME or the user's data location, creates it and
 * limits it to its owner. The other functions build paths of files inside that folder.
 */
#include "Home.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString HomeFolder()
{
    QString dir = qEnvironmentVariable("ZNCK_HOME");
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        // When no writable data location is known, the folder falls back to .znck in the home
        // directory; otherwise it is a znck subfolder.
        dir = dir.isEmpty() ? QDir::homePath() + QStringLiteral("/.znck") : dir + QStringLiteral("/znck");
    }
    QDir().mkpath(dir);
    dir = QDir(dir).absolutePath();
    // the folder holds the database with the operators' password hashes: the owner's alone
    static QString secured;
    // Permissions are set again only when the resolved folder differs from the one last secured.
    if (secured != dir) {
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        secured = dir;
    }
    return dir;
}

QString HomeFile(const QString& name) { return HomeFolder() + u'/' + name; }
QString DefaultDatabasePath() { return HomeFile(QStringLiteral("znck.db")); }
QString ConfigFilePath() { return HomeFile(QStringLiteral("cfg.ini")); }
