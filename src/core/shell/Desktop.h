#pragma once

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// The personal desktop: one line "caption=left,top" per shortcut icon, kept per operator in
// column Menus of table operator. "0,0" marks an icon that the desktop places itself.

struct TDesktopItem {
    QString Caption;
    std::optional<QPoint> Pos;   // nothing: placed by the desktop
};

// The icon position a line's value gives: nothing for "0,0", for a value without ",", or for
// numbers that do not read as integers.
std::optional<QPoint> ParseIconPosition(const QString& value);
// A stored position moved onto a desktop of that size, so that the whole icon is seen (a text
// written on a larger screen, or by hand, may place it anywhere).
QPoint ClampIconPosition(const QPoint& pos, const QSize& desktop, const QSize& icon);
// "left,top"
QString IconPositionText(const QPoint& pos);

// Every non-blank line in order; the caption is the text before the first "=" (the whole line
// when it has none).
QList<TDesktopItem> ParseDesktopText(const QString& text);
// Lines "caption=left,top" for the icons in their order.
QString BuildDesktopText(const QList<QPair<QString, QPoint>>& icons);

// The captions of the text's lines.
QStringList DesktopCaptions(const QString& text);
bool DesktopHasCaption(const QString& text, const QString& caption);
// The text without the lines of the given captions.
QString RemoveDesktopLines(const QString& text, const QStringList& captions);
// The desktop chooser's checks: a checked caption without a line gets "caption=0,0", an
// unchecked one loses its line; other lines stay as they are.
QString ApplyDesktopChecks(const QString& text, const QList<QPair<QString, bool>>& checks);

// The stored desktop of an operator; empty when the operator or the text is missing.
QString LoadDesktopText(const QString& loginId);
void SaveDesktopText(const QString& loginId, const QString& text);
