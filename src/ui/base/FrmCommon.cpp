/*
 * Holds the behaviour that every window shares: the program font, F1 help, edge resizing of
 * borderless windows, Enter moving the focus, fitting and centring on the screen, and the
 * registered main window. TFrmCommon's constructor wires these into a window by adding an F1
 * shortcut and two event-filter objects parented to it, so they go away with the window. The
 * main-window pointer is a QPointer and reads null once that window is destroyed.
 */
#include "base/FrmCommon.h"

#include "base/HelpViewerFrm.h"
#include "base/ScreenFit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

QFont ProgramFont()
{
    QFont font;
    // 宋体 where it is installed; otherwise the CJK fonts a Linux desktop usually has.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Sans SC")});
    // A pixel size rather than a point size keeps the text the same number of pixels whatever the
    // screen's logical DPI.
    font.setPixelSize(12);
    return font;
}

QString HelpTopicFromName(const QString& objectName)
{
    // "HouseListFrm" has 12 characters and gives left(9), "HouseList". A name of three characters
    // or fewer gives an empty topic, because qMax keeps left() from getting a negative count,
    // which would return the whole name.
    return objectName.left(qMax(0, objectName.size() - 3));
}

THitArea BorderHitTest(const QPoint& pos, const QSize& size)
{
    const int x = pos.x(), y = pos.y(), w = size.width(), h = size.height();
    // Corners take the outer 10 pixels, edges only 5, so a corner is easy to grab.
    const bool nearLeft = x < 10, nearRight = x >= w - 10, nearTop = y < 10, nearBottom = y >= h - 10;
    if (nearLeft && nearTop)
        return THitArea::TopLeft;
    if (nearRight && nearTop)
        return THitArea::TopRight;
    if (nearLeft && nearBottom)
        return THitArea::BottomLeft;
    if (nearRight && nearBottom)
        return THitArea::BottomRight;
    if (x < 5)
        return THitArea::Left;
    if (y < 5)
        return THitArea::Top;
    if (x >= w - 5)
        return THitArea::Right;
    if (y >= h - 5)
        return THitArea::Bottom;
    return THitArea::Client;
}

Qt::Edges HitAreaEdges(THitArea area)
{
    switch (area) {
    case THitArea::Left: return Qt::LeftEdge;
    case THitArea::Top: return Qt::TopEdge;
    case THitArea::Right: return Qt::RightEdge;
    case THitArea::Bottom: return Qt::BottomEdge;
    case THitArea::TopLeft: return Qt::TopEdge | Qt::LeftEdge;
    case THitArea::TopRight: return Qt::TopEdge | Qt::RightEdge;
    case THitArea::BottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    case THitArea::BottomRight: return Qt::BottomEdge | Qt::RightEdge;
    case THitArea::Client: break;
    }
    // Client gives no edges, which the resizer takes as "not on the border".
    return {};
}

namespace {

QPointer<QWidget>& MainWindowRef()
{
    static QPointer<QWidget> window;
    return window;
}

Qt::CursorShape CursorFor(THitArea area)
{
    switch (area) {
    case THitArea::Left:
    case THitArea::Right: return Qt::SizeHorCursor;
    case THitArea::Top:
    case THitArea::Bottom: return Qt::SizeVerCursor;
    case THitArea::TopLeft:
    case THitArea::BottomRight: return Qt::SizeFDiagCursor;
    case THitArea::TopRight:
    case THitArea::BottomLeft: return Qt::SizeBDiagCursor;
    case THitArea::Client: break;
    }
    return Qt::ArrowCursor;
}

// Lets a window without a border be resized by its edges. The window system does the resizing
// where it can (QWindow::startSystemResize); elsewhere the window follows the pointer itself.
class TBorderResizer : public QObject {
public:
    explicit TBorderResizer(QWidget* window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The flag is checked on every event, so a window that gains or loses the frameless hint
        // later needs no new filter. Events of any other object, or of a framed window, pass
        // untouched.
        if (watched != m_window || !m_window->isWindow() || !(m_window->windowFlags() & Qt::FramelessWindowHint))
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // the pointer shape must follow the pointer before any button is pressed
            m_window->setMouseTracking(true);
            break;
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (m_dragging) {
                Follow(me->globalPosition().toPoint());
                return true;
            }
            // The shape only follows the pointer while no button is held, so a press that is not a
            // resize does not change it.
            if (me->buttons() == Qt::NoButton)
                ShowCursorFor(BorderHitTest(me->position().toPoint(), m_window->size()));
            break;
        }
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() != Qt::LeftButton)
                break;
            const Qt::Edges edges = HitAreaEdges(BorderHitTest(me->position().toPoint(), m_window->size()));
            if (!edges)
                break;
            // The window system's own resize is preferred. When it refuses, or there is no native
            // window yet, the press point and starting geometry are kept so Follow measures from
            // the start of the drag rather than adding steps.
            if (QWindow* handle = m_window->windowHandle(); handle && handle->startSystemResize(edges))
                return true;
            m_dragging = true;
            m_edges = edges;
            m_pressGlobal = me->globalPosition().toPoint();
            m_pressGeometry = m_window->geometry();
            // Returning true keeps a border press away from the window's own mouse handling.
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (m_dragging) {
                m_dragging = false;
                return true;
            }
            break;
        case QEvent::Leave:
            if (!m_dragging)
                ShowCursorFor(THitArea::Client);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void ShowCursorFor(THitArea area)
    {
        if (area == THitArea::Client) {
            // The cursor is unset only when this filter set it, so a cursor the window set for
            // itself survives moves over the client area.
            if (m_cursorSet)
                m_window->unsetCursor();
            m_cursorSet = false;
            return;
        }
        m_window->setCursor(CursorFor(area));
        m_cursorSet = true;
    }

    void Follow(const QPoint& global)
    {
        const QPoint d = global - m_pressGlobal;
        // At least 21 pixels even when the window allows less, so a drag cannot make it vanish.
        const int minW = qMax(m_window->minimumWidth(), 21);
        const int minH = qMax(m_window->minimumHeight(), 21);
        QRect g = m_pressGeometry;
        // Left 100 and right 399 (width 300), dragged 290 to the right with minW 21: left stops at
        // 399 − 21 + 1 = 379, leaving a width of exactly 21.
        if (m_edges & Qt::LeftEdge)
            g.setLeft(qMin(g.left() + d.x(), g.right() - minW + 1));
        if (m_edges & Qt::RightEdge)
            g.setRight(qMax(g.right() + d.x(), g.left() + minW - 1));
        if (m_edges & Qt::TopEdge)
            g.setTop(qMin(g.top() + d.y(), g.bottom() - minH + 1));
        if (m_edges & Qt::BottomEdge)
            g.setBottom(qMax(g.bottom() + d.y(), g.top() + minH - 1));
        m_window->setGeometry(g);
    }

    QWidget* m_window;
    bool m_cursorSet = false;
    bool m_dragging = false;
    Qt::Edges m_edges;
    QPoint m_pressGlobal;
    QRect m_pressGeometry;
};

// A control Enter may move the focus to: one Tab would stop at, that is not a button.
bool IsField(QWidget* w, QWidget* window)
{
    return w && w != window && w->window() == window && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()
        && w->isVisibleTo(window) && !w->focusProxy() && !qobject_cast<QAbstractButton*>(w);
}

class TEnterMovesOn : public QObject {
public:
    explicit TEnterMovesOn(QWidget* window) : QObject(window), m_window(window) { window->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // a key the focused control left alone comes up to its window
        if (watched != m_window || event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter counts as plain Enter. Shift, Ctrl or Alt with Enter is left alone here.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // the window's own focus child, also while another window is active
        QWidget* focus = m_window->focusWidget();
        // Returning false leaves the key to the window's own handling, where a dialog's default
        // button may take it.
        if (!focus || focus->window() != m_window || qobject_cast<QAbstractButton*>(focus)
            || qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus)
            || qobject_cast<QAbstractItemView*>(focus))
            return false;
        // the next field in Tab order; none before the chain comes round means this is the last
        for (QWidget* w = focus->nextInFocusChain(); w && w != focus && w != m_window; w = w->nextInFocusChain()) {
            if (IsField(w, m_window) && !w->isAncestorOf(focus) && !focus->isAncestorOf(w)) {
                w->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
        return false;
    }

private:
    QWidget* m_window;
};

} // namespace

// The filter object is parented to the window, so it is deleted with it. Each call adds one more
// filter.
void InstallEnterMovesOn(QWidget* window) { new TEnterMovesOn(window); }

QWidget* MainWindow() { return MainWindowRef().data(); }

void SetMainWindow(QWidget* window) { MainWindowRef() = window; }

namespace {

QRect availableFor(const QWidget* window)
{
    // Without any screen the rectangle is empty, and the callers then leave the size and place
    // alone.
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The window manager's frame around `window`: known once shown, else a usual title bar and border.
QSize frameRoom(const QWidget* window)
{
    const QSize known = window->frameGeometry().size() - window->size();
    // Before the window is first shown its frame is unknown, so a title bar and border of 8×32
    // pixels are assumed.
    return window->isVisible() && !known.isEmpty() ? known : QSize(8, 32);
}

} // namespace

QSize FitOnScreen(const QWidget* window, const QSize& wanted)
{
    const QRect avail = availableFor(window);
    // boundedTo limits width and height separately. With 1366×728 available and an 8×32 frame, a
    // wanted 1600×600 becomes 1358×600.
    return avail.isEmpty() ? wanted : wanted.boundedTo(avail.size() - frameRoom(window));
}

// Kept whole on the screen: a window larger than the screen is made to fit it first.
void CenterOn(QWidget* window, const QWidget* on)
{
    const QRect avail = availableFor(window);
    // a window not shown yet (the main window while the login asks) has no place to centre on
    const QRect target = on && on->isVisible() ? on->frameGeometry() : avail;
    if (target.isEmpty())
        return;
    // Fitting comes first so that the frame rectangle below is built from the fitted size.
    if (const QSize fits = FitOnScreen(window, window->size()); fits != window->size())
        window->resize(fits);
    QRect frame(window->pos(), window->size() + frameRoom(window));
    frame.moveCenter(target.center());
    if (!avail.isEmpty()) {
        // whole on the screen, the title bar above all
        frame.moveRight(std::min(frame.right(), avail.right()));
        frame.moveBottom(std::min(frame.bottom(), avail.bottom()));
        frame.moveLeft(std::max(frame.left(), avail.left()));
        frame.moveTop(std::max(frame.top(), avail.top()));
    }
    // A window's pos() and move() both refer to its frame's top-left, which is why the rectangle
    // adds frameRoom to the client size.
    window->move(frame.topLeft());
}

// As the second base, this runs after the Qt base is built, so `window` is already a working
// widget. The F1 connection's context is the window, so it ends when the window is destroyed.
TFrmCommon::TFrmCommon(QWidget* window) : m_window(window)
{
    window->setFont(ProgramFont());
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), window);
    // The window context lets F1 fire from whichever child of the window has the focus.
    help->setContext(Qt::WindowShortcut);
    QObject::connect(help, &QShortcut::activated, window, [this] { ShowHelp(); });
    new TBorderResizer(window);
    InstallEnterMovesOn(window);
}

QString TFrmCommon::HelpTopic() const
{
    // An explicit topic wins; otherwise the topic follows the window's current object name at each
    // call.
    return m_helpTopic.isEmpty() ? HelpTopicFromName(m_window->objectName()) : m_helpTopic;
}

void TFrmCommon::ShowHelp() { OpenHelp(HelpTopic(), m_window); }

bool TFrmCommon::FocusField(const QString& fieldName)
{
    // Searches every descendant. The first match in findChildren order that is enabled and visible
    // takes the focus, and the name is compared without regard to case. A hidden or disabled match
    // is skipped, so a later one can win.
    const QList<QWidget*> children = m_window->findChildren<QWidget*>();
    for (QWidget* w : children) {
        const QVariant name = w->property("FieldName");
        if (name.isValid() && name.toString().compare(fieldName, Qt::CaseInsensitive) == 0 && w->isEnabled()
            && w->isVisibleTo(m_window)) {
            w->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}
