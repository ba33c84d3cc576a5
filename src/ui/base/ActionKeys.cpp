/*
 * Builds an action's tool tip from its text, without the mnemonic marks, followed by its first
 * shortcut, and keeps the tip current through the action's changed signal.
 */
#include "base/ActionKeys.h"

#include <QAction>

namespace {

QString tipOf(const QAction* action)
{
    QString text = action->text();
    // For example, "保存(&S)" with Ctrl+S gives "保存(S) (Ctrl+S)", and with no key just "保存(S)".
    text.remove(u'&');
    const QKeySequence key = action->shortcut();
    return key.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText));
}

} // namespace

void ShowKeyInToolTip(QAction* action)
{
    action->setToolTip(tipOf(action));
    // The property marks an action that is already connected, so a second call only refreshes the
    // tip and adds no second connection.
    if (action->property("znKeyTip").toBool())
        return;
    action->setProperty("znKeyTip", true);
    QObject::connect(action, &QAction::changed, action, [action] {
        // setting the tip signals a change again: only a new text or key is acted on
        if (const QString tip = tipOf(action); action->toolTip() != tip)
            action->setToolTip(tip);
    });
}

void SetActionKeys(QAction* action, const QList<QKeySequence>& keys, Qt::ShortcutContext context)
{
    action->setShortcuts(keys);
    action->setShortcutContext(context);
    ShowKeyInToolTip(action);
}
