#pragma once

#include <QMenu>
#include <functional>

// The program's pop-up menu with the item operations the grid builds its context menu with.
class TznPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TznPopupMenu(QWidget* parent = nullptr);

    // Adds `action` at `position` (-1: at the end) of this menu, or of the sub-menu of
    // `parentItem`, which becomes a sub-menu when it is not one yet.
    QAction* AddActionItem(QAction* action, int position = -1, QAction* parentItem = nullptr);
    // Adds an item that runs `onClick` (inside the action guard), at the top or at the end.
    QAction* AddMenuItem(const QString& caption, std::function<void()> onClick, bool atTop = false);
    // Adds a separator at `position` (-1: at the end).
    QAction* AddSeparatorItem(int position = -1);
};
