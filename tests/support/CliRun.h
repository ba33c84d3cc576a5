#pragma once

// Runs the command-line program as a clerk's script would: a home folder of its own and no
// display. ZNCK_CLI_PATH, the program's path, is defined by the test program that includes this.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

struct TCliRun {
    int Code = -1;   // -1 when the program did not end normally
    QString Out;
    QString Err;
};

// `unset` names more variables of this environment that the program does not see.
inline TCliRun RunCli(const QStringList& args, const QString& home, const QStringList& unset = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZNCK_HOME"), home);
    for (const QString& name : QStringList{QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM")} + unset)
        env.remove(name);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZNCK_CLI_PATH), args);
    EXPECT_TRUE(p.waitForFinished(120000)) << "znck-cli did not finish";
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
