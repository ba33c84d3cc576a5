/*
 * Shows the wait cursor while the database lock is refused, and asks the operator each time
 * another AskAfterMs of waiting has passed whether to retry. The cursor is restored while the
 * question is open.
 */
#include "base/BusyHandler.h"

#include "data/Prompt.h"

#include <QApplication>

QString TBusyHandler::Question()
{
    return QStringLiteral("数据库正忙: 另一个程序正在写入数据, 本操作正在等待.\r\n"
                          "选择\"重试\"继续等待, 选择\"取消\"放弃本次操作(不会保存任何内容).");
}

TBusyHandler::~TBusyHandler() { BusyOver(); }

bool TBusyHandler::StillBusy(qint64 waitedMs)
{
    if (!m_cursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursor = true;
    }
    // The first question comes at 3000 ms of waiting. After "重试" at 3100 ms, the next one waits
    // until 6100 ms.
    if (waitedMs - m_askedAt < AskAfterMs)
        return true;
    // the question is answered with the normal cursor
    QApplication::restoreOverrideCursor();
    const bool again = AskRetryCancel(Question());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_askedAt = waitedMs;
    return again;
}

void TBusyHandler::BusyOver()
{
    // Resets the cursor and the ask time, so the next busy spell starts counting from zero. The
    // destructor calls this too.
    if (m_cursor)
        QApplication::restoreOverrideCursor();
    m_cursor = false;
    m_askedAt = 0;
}
