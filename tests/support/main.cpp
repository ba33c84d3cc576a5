#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "data/Prompt.h"
#include "base/LocalTime.h"
#include "ScriptedPrompter.h"
#include "shell/SecretStore.h"

int main(int argc, char** argv)
{
    KeepLocalTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every test run gets a home folder of its own.
    QTemporaryDir home;
    qputenv("ZNCK_HOME", home.path().toUtf8());
    // passwords a test saves go to a password file of its own, never to a desktop's store
    TPgPassStore secrets(home.filePath(QStringLiteral(".pgpass")));
    SetSecretStore(&secrets);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
