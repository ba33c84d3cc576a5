#pragma once
// The way scripts are told to connect: the connection text without its password on the command
// line, the password (if the engine has one) in a file beside the test's home folder.
#include "data/Database.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

inline QStringList ConnectArgs(const QString& connection, const QString& passwordFile)
{
    QString text = connection;
    text.remove(QRegularExpression(QStringLiteral("(^|;)\\s*Password\\s*=[^;]*"), QRegularExpression::CaseInsensitiveOption));
    if (TDatabase::ConnectionValue(connection, QStringLiteral("Provider")).compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) != 0)
        return {QStringLiteral("--connect"), text};
    QFile f(passwordFile);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(TDatabase::ConnectionValue(connection, QStringLiteral("Password")).toUtf8() + '\n');
    return {QStringLiteral("--connect"), text, QStringLiteral("--connect-password-file"), passwordFile};
}
