/*
 * Strips accelerator marks from captions and searches or flattens a TMenuNode tree; each public
 * function wraps a recursive helper that appends to a path or list passed by reference.
 */
#include "MenuTree.h"

QString PlainCaption(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A lone '&' is dropped, and "&&" keeps one '&' and skips the second, so "A&&&B" becomes
        // "A&B".
        if (text.at(i) == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&')
                out += u'&', ++i;
            continue;
        }
        out += text.at(i);
    }
    return out;
}

namespace {

bool Find(const QList<TMenuNode>& level, const QString& caption, QList<int>& path)
{
    for (qsizetype i = 0; i < level.size(); ++i) {
        if (level.at(i).IsCommand() && level.at(i).Caption == caption) {
            path << int(i);
            return true;
        }
    }
    // Sub-menus are tried only after no command on this level matched; a failed branch pops its
    // index, so path always leads to the level being searched.
    for (qsizetype i = 0; i < level.size(); ++i) {
        if (level.at(i).Items.isEmpty())
            continue;
        path << int(i);
        if (Find(level.at(i).Items, caption, path))
            return true;
        path.removeLast();
    }
    return false;
}

void Collect(const TMenuNode& menu, QStringList& out)
{
    for (const TMenuNode& node : menu.Items) {
        if (node.IsCommand())
            out << node.Caption;
        else if (!node.Separator)
            Collect(node, out);
    }
}

} // namespace

QList<int> FindMenuCommand(const QList<TMenuNode>& level, const QString& caption)
{
    QList<int> path;
    // An empty caption returns an empty path without searching.
    if (!caption.isEmpty())
        Find(level, caption, path);
    return path;
}

QStringList MenuCommands(const TMenuNode& menu)
{
    QStringList out;
    Collect(menu, out);
    return out;
}
