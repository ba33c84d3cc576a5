#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QTimer;
class QWidget;

// Keeps a window's data current while this and other programs change the database: a change of
// one of the window's tables, told by the change watch, refreshes the window in place. A window
// holding unsaved edits is never refreshed over them: its status line says
// "数据已被其他用户更新 (F5 刷新)" and it refreshes once the edits are saved or given up, or on F5
// (which first asks before it drops them).
class TLiveView : public QObject {
    Q_OBJECT
public:
    struct THooks {
        std::function<bool()> Editing;                 // unsaved edits in the window
        std::function<void()> Refresh;                 // reads the data again, in place
        std::function<void(const QString&)> Status;    // the window's status line (none: a line of its own)
        std::function<void()> DropEdits;               // gives the edits up before F5 reads again
    };
    TLiveView(QWidget* window, const QStringList& tables, THooks hooks);

    static QString StaleText() { return QStringLiteral("数据已被其他用户更新 (F5 刷新)"); }
    static QString DropQuestion() { return QStringLiteral("放弃本窗口中未保存的修改, 重新读取数据吗?"); }

    // The fields that find a result row again after a refresh, where the set has them.
    static QStringList RowKeys()
    {
        return {QStringLiteral("Id"),      QStringLiteral("dlId"),     QStringLiteral("BillId"), QStringLiteral("TypeId"),
                QStringLiteral("WareId"),  QStringLiteral("HouseId"),  QStringLiteral("WclassId"), QStringLiteral("DeptId")};
    }
    // The tables behind stock figures and bill lists.
    static QStringList BillTables()
    {
        return {QStringLiteral("putin"), QStringLiteral("takeout"), QStringLiteral("move"), QStringLiteral("regulate"),
                QStringLiteral("carry"), QStringLiteral("ware"),    QStringLiteral("warehouse"), QStringLiteral("wareclass"),
                QStringLiteral("department"), QStringLiteral("supplier"), QStringLiteral("client"), QStringLiteral("employee")};
    }

    // Whether a change is waiting for the edits to end.
    bool Stale() const { return m_stale; }
    // A change of `tables` (as the watch tells them: empty for any table).
    void Changed(const QStringList& tables);
    // F5.
    void RefreshNow();

private:
    void refresh();
    void tryLater();

    QPointer<QWidget> m_window;
    QStringList m_tables;
    THooks m_hooks;
    QTimer* m_retry;
    bool m_stale = false;
    bool m_busy = false;
};
