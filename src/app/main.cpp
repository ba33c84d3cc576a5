#include "base/ActionGuard.h"
#include "base/LocalTime.h"
#include "base/BusyHandler.h"
#include "base/MessageBoxPrompter.h"
#include "base/AppSetup.h"
#include "data/Database.h"
#include "data/PrivateFiles.h"
#include "shell/CommandLine.h"
#include "shell/DesktopHost.h"
#include "shell/Startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    KeepLocalTimeZone();
    // the database, its backups and every export hold the company's records
    UsePrivateFileModes();
    QApplication app(argc, argv);
    // the installed menu entry these windows belong to (docks group them under its name and icon)
    QGuiApplication::setDesktopFileName(QStringLiteral("cn.zeno.znck"));
    // Qt has taken its own options out of argv; what is left are the login parameters
    const QStringList arguments = TakeLoginArguments(argc, argv);
    PrepareApplication();

    TMessageBoxPrompter prompter;
    SetPrompter(&prompter);
    TDesktopHost windows;
    SetWindowHost(&windows);
    TBusyHandler busy;
    Db().SetBusyHandler(&busy);

    TStartup startup(arguments);
    int code = 0;
    RunAction([&] { code = startup.Run(); });
    Db().SetBusyHandler(nullptr);
    SetWindowHost(nullptr);
    SetPrompter(nullptr);
    return code;
}
