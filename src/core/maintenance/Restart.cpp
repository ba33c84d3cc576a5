#include "Restart.h"

#include <QCoreApplication>
#include <QProcess>

namespace {
TRestartFn& Handler()
{
    static TRestartFn fn;
    return fn;
}
} // namespace

void RestartProgram()
{
    if (Handler()) {
        Handler()();
        return;
    }
    // the same file and arguments, as an argument list: no shell in between
    QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
}

TRestartFn SetRestartHandler(TRestartFn fn)
{
    return std::exchange(Handler(), std::move(fn));
}
