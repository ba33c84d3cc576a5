/*
 * Inserts actions, callback items and separators into a menu by index, making an item a sub-menu
 * when something is first added under it.
 */
#include "base/znPopupMenu.h"

#include "base/ActionGuard.h"

namespace {

QAction* ActionAt(const QMenu* menu, int position)
{
    const QList<QAction*> actions = menu->actions();
    // A position outside the menu's range gives null, which insertAction treats as appending at
    // the end.
    return position >= 0 && position < actions.size() ? actions.at(position) : nullptr;
}

} // namespace

TznPopupMenu::TznPopupMenu(QWidget* parent) : QMenu(parent) {}

QAction* TznPopupMenu::AddActionItem(QAction* action, int position, QAction* parentItem)
{
    QMenu* target = this;
    if (parentItem) {
        target = parentItem->menu();
        if (!target) {
            // The new sub-menu is owned by this popup and titled with the item's text.
            target = new QMenu(parentItem->text(), this);
            parentItem->setMenu(target);
        }
    }
    target->insertAction(ActionAt(target, position), action);
    return action;
}

QAction* TznPopupMenu::AddMenuItem(const QString& caption, std::function<void()> onClick, bool atTop)
{
    auto* action = new QAction(caption, this);
    // The callback is moved into the lambda, and an empty function makes a click do nothing.
    connect(action, &QAction::triggered, this, [onClick = std::move(onClick)] {
        if (onClick)
            RunAction(onClick);
    });
    insertAction(atTop ? ActionAt(this, 0) : nullptr, action);
    return action;
}

QAction* TznPopupMenu::AddSeparatorItem(int position)
{
    return insertSeparator(ActionAt(this, position));
}
