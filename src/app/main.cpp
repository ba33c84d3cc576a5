#include "base/ActionGuard.h"
#include "base/BusyHandler.h"
#include "base/MessageBoxPrompter.h"
#include "base/AppSetup.h"
#include "data/Database.h"
#include "shell/Startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    PrepareApplication();

    TMessageBoxPrompter prompter;
    SetPrompter(&prompter);
    TBusyHandler busy;
    Db().SetBusyHandler(&busy);

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    TStartup startup(arguments);
    int code = 0;
    RunAction([&] { code = startup.Run(); });
    Db().SetBusyHandler(nullptr);
    SetPrompter(nullptr);
    return code;
}
