#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Column titles of two levels are written "group|title" ("城东仓|数量", "本期入库|收货"): the
// group stands once over the run of neighbouring columns that share it, the title under it.
struct TTitleParts {
    QString Group;   // empty for a title of one level
    QString Title;
};
TTitleParts SplitColumnTitle(const QString& title);

// Whether any of `titles` has two levels.
bool HasTwoLevelTitles(const QStringList& titles);

// A run of neighbouring columns (display order) under one group title; a column of one level is
// a run of its own with an empty group.
struct TTitleGroup {
    int First = 0;
    int Count = 1;
    QString Group;
    bool operator==(const TTitleGroup&) const = default;
};
QList<TTitleGroup> ColumnTitleGroups(const QStringList& titles);
