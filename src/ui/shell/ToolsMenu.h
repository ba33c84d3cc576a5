#pragma once

#include <QString>

class QMenu;
class QWidget;

// The tools menu starts with five fixed entries (text editor, calculator, a separator, the tools
// settings and a separator); the operator's own entries follow them.
constexpr int FixedToolsEntries = 5;

// Deletes every entry after the fixed ones and adds one per row of table link in Id order:
// caption the title, data the Id, tool tip and status tip the note. Choosing an entry runs its
// link. Database errors are thrown (EZnError).
void RebuildToolsMenu(QMenu* menu);

// The "设置我的工具..." command: the operator's right 10007 is checked (a refusal says so and
// stops), then the tools settings window runs modally and the entries are rebuilt.
void OpenToolsSettings(QWidget* parent, QMenu* toolsMenu);
