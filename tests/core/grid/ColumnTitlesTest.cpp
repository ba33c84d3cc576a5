/*
 * Checks how a column title written as group and title around a bar is split, and how neighbouring
 * columns sharing the same first level are grouped into runs, with titles lacking a bar forming
 * runs of an empty group.
 */
#include "grid/ColumnTitles.h"

#include <gtest/gtest.h>

TEST(ColumnTitles, SplitsAtTheFirstBar)
{
    struct Case {
        QString Text, Group, Title;
    };
    // No bar, or nothing before the bar, gives an empty group; only the first bar splits, so
    // "单价|x" stays one title.
    const Case cases[] = {{"数量", "", "数量"}, {"城东仓|数量", "城东仓", "数量"}, {"|数量", "", "数量"}, {"收入|单价|x", "收入", "单价|x"}};
    for (const Case& c : cases) {
        const TTitleParts p = SplitColumnTitle(c.Text);
        EXPECT_EQ(p.Group, c.Group) << c.Text.toStdString();
        EXPECT_EQ(p.Title, c.Title) << c.Text.toStdString();
    }
}

TEST(ColumnTitles, GroupsAreRunsOfNeighboursSharingTheFirstLevel)
{
    const QStringList titles = {"货号", "收入|数量", "收入|金额", "发出|数量", "发出|金额", "备注", "收入|数量"};
    EXPECT_TRUE(HasTwoLevelTitles(titles));
    EXPECT_FALSE(HasTwoLevelTitles({"货号", "品名"}));
    // the same group further on, after another column, is a run of its own
    const QList<TTitleGroup> expected = {{0, 1, ""}, {1, 2, "收入"}, {3, 2, "发出"}, {5, 1, ""}, {6, 1, "收入"}};
    EXPECT_EQ(ColumnTitleGroups(titles), expected);
}
