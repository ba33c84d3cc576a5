/*
 * Tests where the popup menu inserts items by position and by parent item, and that item handlers
 * run inside a guard that reports an EZnError through the installed prompter instead of letting it
 * escape trigger().
 */
#include "base/znPopupMenu.h"

#include "base/Errors.h"
#include "ScriptedPrompter.h"

#include <QAction>
#include <gtest/gtest.h>

namespace {

// Flattens a menu's top level to its captions, with separators written as "-", for comparison as a
// whole list.
QStringList Captions(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

TEST(TznPopupMenu, ItemsGoWhereTheyAreAsked)
{
    TznPopupMenu menu;
    QAction print(QStringLiteral("打印"));
    QAction exportAction(QStringLiteral("导出"));
    QAction excel(QStringLiteral("电子表格"));
    QAction text(QStringLiteral("文本文件"));

    // Traced: refresh and print are appended, true puts sort first, export goes in at index 1, a
    // separator then takes index 1 ahead of it, and the last separator is appended.
    menu.AddMenuItem(QStringLiteral("刷新"), {});
    menu.AddActionItem(&print);
    menu.AddMenuItem(QStringLiteral("排序"), {}, true);
    menu.AddActionItem(&exportAction, 1);
    menu.AddSeparatorItem(1);
    menu.AddSeparatorItem();
    EXPECT_EQ(Captions(&menu), (QStringList{"排序", "-", "导出", "刷新", "打印", "-"}));

    // items under a parent item make it a sub-menu
    menu.AddActionItem(&excel, -1, &exportAction);
    // Index 0 places this item before the one appended with -1; the top level keeps six actions.
    menu.AddActionItem(&text, 0, &exportAction);
    ASSERT_NE(exportAction.menu(), nullptr);
    EXPECT_EQ(Captions(exportAction.menu()), (QStringList{"文本文件", "电子表格"}));
    EXPECT_EQ(menu.actions().size(), 6);
}

TEST(TznPopupMenu, HandlersRunInsideTheActionGuard)
{
    TScriptedPrompter script;
    TznPopupMenu menu;
    int runs = 0;
    QAction* ok = menu.AddMenuItem(QStringLiteral("刷新"), [&] { ++runs; });
    QAction* failing = menu.AddMenuItem(QStringLiteral("导出"), [] { throw EZnError(QStringLiteral("导出失败")); });
    ok->trigger();
    failing->trigger();
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(script.Entries.size(), 1);
    EXPECT_TRUE(script.Last().contains(QStringLiteral("导出失败")));
}

} // namespace
