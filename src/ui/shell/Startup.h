#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;
class TSplashFrm;
class Tmain1Frm;

// The program's start: splash, connection (asking for settings until one works or the operator
// gives up), program initialization, main window, login, the windows offered at start, and the
// event loop. Each step is its own function so that tests can drive them one by one.
class TStartup {
public:
    explicit TStartup(QStringList arguments);
    ~TStartup();

    // The whole sequence; returns the process exit code.
    int Run();

    // Installs the home folder on first start: cfg.ini and the default database.
    void PrepareHome();
    // Tries the configured connection; after each failure shows the connection window and tries
    // again with what it saved. With `askFirst`, or when cfg.ini could not be read (its reason
    // shown first), the window comes before the first try. False when the operator cancels.
    bool ConnectLoop(bool askFirst = false);
    // Loads settings and master data once the database is open.
    void InitializeProgram();
    // ConnectLoop, then InitializeProgram; a database that opens but cannot be used (no tables
    // of this program, an unreadable file) is told and the connection window offered again.
    // False when the operator cancels.
    bool ConnectAndInitialize();
    // Logs in (the command line first, then the login window), shows the window maximised and
    // offers the start windows. False when nobody logged in: the window is closed then.
    bool StartMainWindow(Tmain1Frm& main);
    // After the window is shown, in this order: the company window when the operator may edit
    // it and the company name is missing, the first-use window (settings key 2), the tip of the
    // day (key 1). Closing them changes nothing for the start.
    void OfferStartWindows(Tmain1Frm& main);

    TSplashFrm* Splash() const { return m_splash.get(); }
    // Hook for tests: the connection window is shown through this (default: modal exec).
    std::function<bool(QWidget& window)> ShowConfigWindow;

private:
    void hint(const QString& text);

    QStringList m_arguments;
    std::unique_ptr<TSplashFrm> m_splash;
};
