#pragma once

#include <QDate>
#include <QObject>
#include <QString>

class QAction;
class QLabel;
class QStatusBar;
class QTimer;
class QWidget;

// The low-stock notice: after the login and after every change of stock (told by the change
// watch) it counts the wares below their lower limit in the warehouses the operator works in.
// The status bar then shows "N 种货品低于库存下限"; a click on it, or Ctrl+Shift+L, opens
// 库存一览表 with 不在安全库存内 ticked. Once a day at most the desktop's notification service
// says the same; where none runs nothing happens. Settings 43 and 44 turn either off.
class TLowStockNotice : public QObject {
    Q_OBJECT
public:
    TLowStockNotice(QWidget* mainWindow, QStatusBar* statusBar);

    // Counts again now (after a login), or a moment later when stock changed.
    void Recount();
    void RecountSoon();
    int Count() const { return m_count; }
    QLabel* Label() const { return m_label; }
    QAction* OpenAction() const { return m_open; }
    // 库存一览表 with 不在安全库存内 ticked, queried.
    void OpenList();

    // The day the desktop was last told, kept beside the settings of this computer.
    static QDate LastDesktopDay();
    static void SetLastDesktopDay(const QDate& day);
    // Sends the desktop notification; false where no notification service answers.
    static bool NotifyDesktop(const QString& summary, const QString& body);

private:
    QWidget* m_main;
    QLabel* m_label;
    QAction* m_open;
    QTimer* m_soon;
    int m_count = 0;
};
