/*
 * Splits "group|title" column titles and groups neighbouring columns that share a group.
 * ColumnTitleGroups walks the titles in order and extends the last run when the next title has the
 * same non-empty group.
 */
#include "grid/ColumnTitles.h"

TTitleParts SplitColumnTitle(const QString& title)
{
    // Only the first bar splits: "a|b|c" gives group "a" and title "b|c".
    const qsizetype bar = title.indexOf(u'|');
    if (bar < 0)
        return {QString(), title};
    return {title.left(bar), title.mid(bar + 1)};
}

bool HasTwoLevelTitles(const QStringList& titles)
{
    for (const QString& t : titles)
        if (t.contains(u'|'))
            return true;
    return false;
}

QList<TTitleGroup> ColumnTitleGroups(const QStringList& titles)
{
    QList<TTitleGroup> groups;
    for (int i = 0; i < titles.size(); ++i) {
        const QString group = SplitColumnTitle(titles[i]).Group;
        // An empty group never extends a run. Titles "A|x", "A|y", "z", "A|w" give {0,2,"A"},
        // {2,1,""}, {3,1,"A"}.
        if (!group.isEmpty() && !groups.isEmpty() && groups.last().Group == group
            && groups.last().First + groups.last().Count == i)
            ++groups.last().Count;
        else
            groups.append({i, 1, group});
    }
    return groups;
}
