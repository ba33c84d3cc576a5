#include "LastLogin.h"

#include "shell/Home.h"

#include <QSettings>

// Interim: cfg.ini is read and written here directly until the connection configuration's own
// INI code is available; then both functions delegate to it.
QString ReadLastLoginId()
{
    const QSettings ini(ConfigFilePath(), QSettings::IniFormat);
    return ini.value(QStringLiteral("Login/LastLoginId")).toString();
}

void WriteLastLoginId(const QString& loginId)
{
    QSettings ini(ConfigFilePath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Login/LastLoginId"), loginId);
    ini.sync();
}
