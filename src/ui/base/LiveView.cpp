#include "base/LiveView.h"

#include "base/ActionGuard.h"
#include "data/ChangeWatch.h"
#include "data/Prompt.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

TLiveView::TLiveView(QWidget* window, const QStringList& tables, THooks hooks)
    : QObject(window), m_window(window), m_tables(tables), m_hooks(std::move(hooks)), m_retry(new QTimer(this))
{
    m_retry->setInterval(1000);
    connect(m_retry, &QTimer::timeout, this, [this] {
        if (m_stale)
            refresh();
        else
            m_retry->stop();
    });
    connect(&ChangeWatch(), &TChangeWatch::Changed, this, &TLiveView::Changed);
    if (!m_hooks.Status) {
        // a window without a status line gets one, shown only while it has something to say
        auto* label = new QLabel(window);
        label->setObjectName(QStringLiteral("LblLive"));
        label->setContentsMargins(6, 2, 6, 2);
        label->hide();
        if (auto* box = qobject_cast<QBoxLayout*>(window->layout()))
            box->addWidget(label);
        m_hooks.Status = [label](const QString& text) {
            label->setText(text);
            label->setVisible(!text.isEmpty());
        };
    }
    // a window whose own 刷新 already answers F5 keeps it: two F5 keys on one window would be
    // ambiguous, and neither would fire
    const QKeySequence f5Key(Qt::Key_F5);
    for (const QAction* a : window->actions())
        if (a->shortcuts().contains(f5Key))
            return;
    auto* f5 = new QShortcut(f5Key, window);
    f5->setContext(Qt::WindowShortcut);
    connect(f5, &QShortcut::activated, this, [this] { RunAction([this] { RefreshNow(); }); });
}

void TLiveView::Changed(const QStringList& tables)
{
    if (!TChangeWatch::Concerns(tables, m_tables))
        return;
    m_stale = true;
    refresh();
}

void TLiveView::refresh()
{
    if (!m_window || m_busy)
        return;
    // not under a message box or a dialog of the window's own: the data stays as it was asked about
    if (QApplication::activeModalWidget() || (m_hooks.Editing && m_hooks.Editing())) {
        if (m_hooks.Status)
            m_hooks.Status(StaleText());
        tryLater();
        return;
    }
    m_busy = true;
    m_stale = false;
    RunAction([this] {
        if (m_hooks.Status)
            m_hooks.Status(QString());
        if (m_hooks.Refresh)
            m_hooks.Refresh();
    });
    m_busy = false;
    m_retry->stop();
}

void TLiveView::tryLater()
{
    if (!m_retry->isActive())
        m_retry->start();
}

void TLiveView::RefreshNow()
{
    if (m_hooks.Editing && m_hooks.Editing()) {
        if (!m_hooks.DropEdits || !AskYesNo(DropQuestion()))
            return;
        m_hooks.DropEdits();
    }
    m_stale = true;
    refresh();
}
