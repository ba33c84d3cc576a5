#pragma once

#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>

class QWidget;

// The font every window of the program uses: 12-pixel 宋体, or an installed CJK font in its place.
QFont ProgramFont();

// The help topic of a window named `objectName`: the name less its last three characters
// ("HouseListFrm" -> "HouseList").
QString HelpTopicFromName(const QString& objectName);

// Where a pointer at `pos` (client coordinates) grabs a borderless window of `size`.
enum class THitArea { Client, Left, Top, Right, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };
THitArea BorderHitTest(const QPoint& pos, const QSize& size);
// The window edges a hit area resizes (none for the client area).
Qt::Edges HitAreaEdges(THitArea area);

// The program's main window, once it registers itself; information dialogs centre on it.
QWidget* MainWindow();
void SetMainWindow(QWidget* window);

// Moves `window` so that its centre lies on the centre of `on` (the screen when `on` is null).
void CenterOn(QWidget* window, const QWidget* on);

// Enter in `window` moves the focus to its next field, as Tab does, skipping buttons. It is left to
// the window (a dialog's default button confirms) in the last field, on a button, in a multi-line
// editor and in a grid, which have their own use for it.
void InstallEnterMovesOn(QWidget* window);

// Behaviour every window class shares, whether it is a plain window or a dialog: the program's
// font, F1 for the help page, the help topic and resizing by the edges when the window has no
// border, Enter moving to the next field. A window class derives from its Qt base first and from this second.
class TFrmCommon {
public:
    virtual ~TFrmCommon() = default;

    // The explicit topic if one was set, otherwise the one derived from the object name.
    QString HelpTopic() const;
    void SetHelpTopic(const QString& topic) { m_helpTopic = topic; }
    // Opens the help page of this window.
    void ShowHelp();
    // Puts the focus on the control of `fieldName` after a message about it; false when this
    // window shows no such field. By default the control whose property "FieldName" names it.
    virtual bool FocusField(const QString& fieldName);

protected:
    explicit TFrmCommon(QWidget* window);

private:
    QWidget* m_window;
    QString m_helpTopic;
};
