#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The main menu as plain data, so that finding a command by its caption and listing the commands
// for the desktop chooser need no widgets. The window builds the tree from its menu bar and
// maps a found path back to its own entries.
struct TMenuNode {
    QString Caption;         // as shown, accelerator marks removed
    bool Separator = false;
    QList<TMenuNode> Items;  // a sub-menu when not empty

    bool IsCommand() const { return !Separator && Items.isEmpty(); }
};

// "文件(&F)" -> "文件(F)"; "&&" stays a literal "&".
QString PlainCaption(const QString& text);

// The path (index per level) of the first command captioned `caption`: each level is searched
// first, then its sub-menus in order, depth first. Empty when there is none.
QList<int> FindMenuCommand(const QList<TMenuNode>& level, const QString& caption);

// Every command below `menu`, in menu order: separators left out, nested sub-menus flattened.
QStringList MenuCommands(const TMenuNode& menu);
