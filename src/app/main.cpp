#include "base/ActionGuard.h"
#include "base/BusyHandler.h"
#include "base/MessageBoxPrompter.h"
#include "data/Database.h"
#include "shell/Startup.h"
#include "shell/Product.h"

#include <QApplication>
#include <QDate>
#include <QLocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("znck"));
    QApplication::setApplicationDisplayName(ProductTitle);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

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
