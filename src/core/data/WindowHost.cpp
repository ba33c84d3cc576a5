#include "WindowHost.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace {
THeadlessHost headless;
IWindowHost* installed = &headless;
} // namespace

bool THeadlessHost::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

void THeadlessHost::Restart()
{
    // the same file and arguments, as an argument list: no shell in between
    QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
}

IWindowHost& WindowHost() { return *installed; }

IWindowHost* SetWindowHost(IWindowHost* host)
{
    IWindowHost* previous = installed;
    installed = host ? host : &headless;
    return previous == &headless ? nullptr : previous;
}
