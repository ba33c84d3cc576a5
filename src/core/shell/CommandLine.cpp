/*
 * Reads the login arguments, then wipes the password from the process's argument memory and
 * environment.
 */
#include "CommandLine.h"

#include <QByteArray>
#include <cstring>

QStringList TakeLoginArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Only with exactly three arguments is argv[2], the password, zeroed; the list already holds
    // its copy.
    if (arguments.size() == 3)
        std::memset(argv[2], 0, std::strlen(argv[2]));
    const bool fromEnvironment = qEnvironmentVariableIsSet("ZNCK_PASSWORD");
    const QString password = qEnvironmentVariable("ZNCK_PASSWORD");
    // Removed on every call, even when the command line gave the password.
    qunsetenv("ZNCK_PASSWORD");
    if (arguments.size() == 1 && fromEnvironment)
        arguments << password << QString();
    return arguments;
}
