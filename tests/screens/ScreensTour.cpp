// A tour of the program's windows on a real X display with a window manager: it starts the
// program on a fresh home folder (demonstration data), opens every command of the menus and the
// dialogs a bill window and a stock list open, and for each one asks the window manager which
// window is on top and saves a picture of the screen. The exit code is the number of windows
// found behind another one (0: all in front). scripts/screens runs it under Xvfb and openbox.
#include "base/ActionGuard.h"
#include "shell/DesktopHost.h"
#include "base/LocalTime.h"
#include "base/AppSetup.h"
#include "base/BusyHandler.h"
#include "base/MessageBoxPrompter.h"
#include "data/Database.h"
#include "documents/BillFrm.h"
#include "grid/znDBGrid.h"
#include "masterdata/PickerFrm.h"
#include "reports/ReporterFrm.h"
#include "shell/BuggerFrm.h"
#include "shell/MenuTree.h"
#include "shell/Startup.h"
#include "shell/main1Frm.h"
#include "stock/StockNotEnoughDlgFrm.h"
#include "stock/StockReportFrm.h"

#include <QAction>
#include <QPushButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPalette>
#include <QScreen>
#include <QSet>
#include <QTextStream>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>

namespace {

// Commands that leave the program or start other programs: nothing of ours to look at.
const QSet<QString> Skipped = {QStringLiteral("退出系统"), QStringLiteral("计算器"), QStringLiteral("计事本")};

// Waits up to `ms` for `done`, keeping the program's events going.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// The client windows the window manager keeps, bottom to top.
QList<WId> stacking()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    if (!xprop.waitForFinished(3000)) {
        xprop.kill();
        xprop.waitForFinished(1000);
        return {};
    }
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    QList<WId> ids;
    const qsizetype hash = out.indexOf(u'#');
    if (hash < 0)
        return ids;
    for (const QString& part : out.mid(hash + 1).split(u',', Qt::SkipEmptyParts))
        ids << WId(part.trimmed().toULongLong(nullptr, 16));
    return ids;
}

class TTour {
public:
    TTour(Tmain1Frm& main, const QString& folder) : m_main(main), m_folder(folder)
    {
        QDir().mkpath(folder);
        m_log.setFileName(QDir(folder).filePath(QStringLiteral("tour.txt")));
        m_log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    }

    int Failures() const { return m_failures; }

    // Looks at a window just opened: waits until it is shown and the window manager has stacked
    // it, then records whether it is on top and saves the screen.
    void Look(const QString& name, QWidget* w)
    {
        const WId id = w->winId();
        waitFor([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }, 5000);
        // the window manager stacks a new window a moment after it maps
        const bool top = waitFor([&] { const QList<WId> s = stacking(); return !s.isEmpty() && s.last() == id; }, 3000);
        QApplication::processEvents(QEventLoop::AllEvents, 100);
        const QString file = QStringLiteral("%1-%2.png").arg(++m_count, 3, 10, QChar(u'0')).arg(fileName(name));
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(QDir(m_folder).filePath(file));
        write(QStringLiteral("%1  %2  %3 (%4)").arg(top ? QStringLiteral("ok    ") : QStringLiteral("BEHIND"), file, name,
                                                    w->windowTitle()));
        if (!top)
            ++m_failures;
        // a window that does not fit the screen, or is squeezed below what its layout needs, is clipped
        const QRect screen = w->screen() ? w->screen()->availableGeometry() : QRect();
        const QSize needed = w->minimumSizeHint();
        // (a pixel or two lost to rounding under a scale factor, or a one-pixel border the window
        // manager leaves outside the screen's edge, is no clipping)
        if (!screen.isEmpty() && (!screen.adjusted(-2, -2, 2, 2).contains(w->frameGeometry()) ||
                                  (needed.isValid() && (w->width() + 2 < needed.width() || w->height() + 2 < needed.height())))) {
            write(QStringLiteral("CLIPPED %1  %2: %3x%4 at %5,%6, needs %7x%8, screen %9x%10")
                      .arg(file, name)
                      .arg(w->frameGeometry().width())
                      .arg(w->frameGeometry().height())
                      .arg(w->frameGeometry().x())
                      .arg(w->frameGeometry().y())
                      .arg(needed.width())
                      .arg(needed.height())
                      .arg(screen.width())
                      .arg(screen.height()));
            ++m_failures;
        }
    }

    // Runs `trigger`; every modal dialog it opens is looked at, then `inside` runs with the first
    // one, then the dialog is closed (rejected), so that `trigger` returns.
    void Modal(const QString& name, const std::function<void()>& trigger, const std::function<void(QWidget*)>& inside = {})
    {
        QWidget* before = QApplication::activeModalWidget();
        int seen = 0;
        QTimer timer;
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m || m == before || !m->isVisible())
                return;
            timer.stop();
            QPointer<QWidget> dialog = m;
            Look(seen == 0 ? name : QStringLiteral("%1 / %2").arg(name).arg(seen + 1), m);
            if (seen++ == 0 && inside)
                inside(m);
            if (dialog && dialog->isVisible()) {
                if (auto* d = qobject_cast<QDialog*>(dialog.data()))
                    d->reject();
                else
                    dialog->close();
            }
            timer.start();
        });
        timer.start();
        RunAction(trigger);
        timer.stop();
    }

    // Runs a command that may open a window of its own (or a dialog): looks at every window it
    // shows, then closes them.
    void Command(const QString& name, const std::function<void()>& trigger)
    {
        const QSet<QWidget*> before = shownWindows();
        Modal(name, trigger);
        for (QWidget* w : shownWindows())
            if (!before.contains(w) && !qobject_cast<QMenu*>(w)) {
                QPointer<QWidget> guard = w;
                Look(name, w);
                if (guard)
                    Modal(name + QStringLiteral(" 关闭"), [&] { guard->close(); });
                QApplication::processEvents();
            }
    }

    void Menus()
    {
        for (const TMenuNode& menu : m_main.MenuTree())
            for (const QString& caption : MenuCommands(menu)) {
                if (Skipped.contains(caption) || !m_main.CommandAction(caption))
                    continue;
                Command(caption, [&] { m_main.PerformCommand(caption); });
            }
    }

    // The dialogs of a bill window: each must come in front of it.
    void BillDialogs()
    {
        QPointer<TBillFrm> bill;
        RunAction([&] { bill = OpenBillWindow(0, &m_main, -1); });
        if (!bill) {
            write(QStringLiteral("BEHIND  -  入库单 did not open"));
            ++m_failures;
            return;
        }
        Look(QStringLiteral("入库单"), bill);
        Modal(QStringLiteral("入库单: 打印"), [&] { bill->ActionPrint->trigger(); }, [this](QWidget* printWindow) {
            // the print window's preview
            if (auto* frm = qobject_cast<TReporterFrm*>(printWindow)) {
                Modal(QStringLiteral("入库单: 打印预览"), [frm] { frm->BtnPreview->click(); });
                Modal(QStringLiteral("入库单: 报表设计"), [frm] { frm->ActDesign->trigger(); });
            }
        });
        Modal(QStringLiteral("入库单: 删除的确认"), [&] { bill->ActionDelete->trigger(); });
        Modal(QStringLiteral("入库单: 查找"), [&] { bill->ActionFind->trigger(); });
        Modal(QStringLiteral("入库单: 列选择"), [&] { bill->findChild<TznDBGrid*>()->ActionColVisible()->trigger(); });
        // the main window's dialogs while a bill window is open
        Modal(QStringLiteral("入库单 + 系统设置"), [&] { m_main.PerformCommand(QStringLiteral("系统设置")); });
        Modal(QStringLiteral("入库单 + 关于"), [&] { m_main.PerformCommand(QStringLiteral("关于...")); });
        if (bill)
            bill->close();
        QApplication::processEvents();
    }

    void StockListDialogs()
    {
        TStockReportFrm* list = nullptr;
        RunAction([&] { list = OpenStockReport(TStockReport::WareStock, &m_main); });
        if (!list)
            return;
        QPointer<TStockReportFrm> guard = list;
        list->QueryClick();
        Look(QStringLiteral("库存一览表 (查询后)"), list);
        Modal(QStringLiteral("库存一览表: 打印"), [&] { list->PrintClick(); });
        if (guard)
            guard->close();
        QApplication::processEvents();
    }

public:
    void write(const QString& line)
    {
        QTextStream(&m_log) << line << '\n';
        m_log.flush();
        std::fprintf(stdout, "%s\n", qPrintable(line));
        std::fflush(stdout);
    }

private:
    static QString fileName(QString name)
    {
        static const QString bad = QStringLiteral("/\\:*?\"<>| ");
        for (QChar& c : name)
            if (bad.contains(c))
                c = u'_';
        return name;
    }

    QSet<QWidget*> shownWindows() const
    {
        QSet<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != &m_main)
                shown.insert(w);
        return shown;
    }

    Tmain1Frm& m_main;
    QString m_folder;
    QFile m_log;
    int m_count = 0;
    int m_failures = 0;
};

} // namespace

int main(int argc, char** argv)
{
    KeepLocalTimeZone();
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString folder = args.size() > 1 ? args[1] : QStringLiteral("screens");
    PrepareApplication();
    // another desktop's look: Fusion with a dark palette, where every text must still read
    if (qEnvironmentVariableIsSet("ZNCK_SCREENS_DARK")) {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(45, 45, 48));
        dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::AlternateBase, QColor(50, 50, 55));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        dark.setColor(QPalette::Button, QColor(55, 55, 60));
        dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
        dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
        dark.setColor(QPalette::HighlightedText, Qt::white);
        dark.setColor(QPalette::Link, QColor(120, 180, 255));
        dark.setColor(QPalette::ToolTipBase, QColor(60, 60, 60));
        dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
        QApplication::setPalette(dark);
    }
    TMessageBoxPrompter prompter;
    SetPrompter(&prompter);
    TBusyHandler busy;
    Db().SetBusyHandler(&busy);

    // the built-in administrator of a new database, who has no password
    TStartup startup({QStringLiteral("sa"), QString(), QString()});
    TDesktopHost windows;
    SetWindowHost(&windows);
    startup.PrepareHome();
    if (!startup.ConnectAndInitialize())
        return 100;
    InstallErrorReportHandler();
    Tmain1Frm main;
    TTour tour(main, folder);
    int code = 0;
    // the windows offered at start are dialogs too
    tour.Modal(QStringLiteral("启动"), [&] { code = startup.StartMainWindow(main) ? 0 : 101; });
    if (code)
        return code;
    tour.Look(QStringLiteral("主窗口"), &main);
    tour.Menus();
    tour.BillDialogs();
    tour.StockListDialogs();
    tour.write(QStringLiteral("%1 window(s) behind another or clipped").arg(tour.Failures()));
    Db().SetBusyHandler(nullptr);
    SetWindowHost(nullptr);
    SetPrompter(nullptr);
    return std::min(tour.Failures(), 99);
}
