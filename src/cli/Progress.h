#pragma once

// Progress of slow commands on standard error, shown only when it is a terminal.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <thread>

namespace cli {

// Rows counted on standard error while an import reads and saves them, only on a terminal.
class TCountBar {
public:
    explicit TCountBar(const QString& title);
    ~TCountBar();
    void Step(int position, int count);

private:
    QByteArray m_title;
    bool m_tty;
    bool m_shown = false;
    int m_percent = -1;
};

// While slow work runs without steps to count: a moving bar and the seconds on standard error,
// only when it is a terminal.
class TBusyBar {
public:
    explicit TBusyBar(const QString& title);
    ~TBusyBar();

private:
    QByteArray m_title;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace cli
