#pragma once

#include <QKeySequence>
#include <QList>
#include <Qt>

class QAction;

// Gives `action` its keys and names the first one in its tool tip ("保存 (Ctrl+S)"), kept in
// step when the action's text changes (审核 / 反审).
void SetActionKeys(QAction* action, const QList<QKeySequence>& keys, Qt::ShortcutContext context = Qt::WindowShortcut);
// The tool tip alone, for an action whose keys are set already.
void ShowKeyInToolTip(QAction* action);
