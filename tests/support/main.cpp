#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "data/Prompt.h"
#include "ScriptedPrompter.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every test run gets a home folder of its own.
    QTemporaryDir home;
    qputenv("ZNCK_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
