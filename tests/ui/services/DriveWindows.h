#pragma once

#include <QApplication>
#include <QInputMethodEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <functional>

// The shown top-level windows of type W.
template <class W>
QList<W*> ShownWindows()
{
    QList<W*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* frm = qobject_cast<W*>(w); frm && frm->isVisible())
            out << frm;
    return out;
}

// Closes them, gone at once.
template <class W>
void CloseShownWindows()
{
    for (W* w : ShownWindows<W>())
        w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Types `text` into a focused-or-not editor the way a Chinese input method does: one committed
// string (QTest::keyClicks knows Latin keys only).
inline void TypeText(QWidget* editor, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(editor, &event);
}

// Drives a modal window of type W: each time one is showing, the next step runs on it (a step
// ends by closing the window, through OK or Cancel). Windows still open after the steps, or
// after ten seconds, are rejected so that a failing test never hangs in exec().
template <class W>
class TModalSteps {
public:
    using Step = std::function<void(W&)>;

    explicit TModalSteps(QList<Step> steps) : m_steps(std::move(steps))
    {
        m_clock.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }
    int Done() const { return m_done; }

private:
    void tick()
    {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        if (m_steps.isEmpty() || m_clock.elapsed() > 10000) {
            w->reject();
            return;
        }
        ++m_done;
        m_steps.takeFirst()(*w);
    }

    QList<Step> m_steps;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_done = 0;
};
