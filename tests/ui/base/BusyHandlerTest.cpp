/*
 * Checks the busy handler's timeline against a scripted prompter, with the StillBusy argument read
 * as elapsed milliseconds. The first call sets the wait cursor. No question comes before three
 * seconds; after that a Retry/Cancel question is asked and asked again later. BusyOver clears the
 * cursor and starts the clock afresh.
 */
#include "ScriptedPrompter.h"

#include "base/BusyHandler.h"

#include <QApplication>
#include <QCursor>
#include <gtest/gtest.h>

namespace {

TEST(BusyHandler, ShowsTheBusyCursorAtOnceAndAsksRetryOrCancelAfterAFewSeconds)
{
    TScriptedPrompter script;
    // The answers are used in order: the first question gets true and waits on, and the second
    // gets false, which makes the call at 6500 return false.
    script.Answers = {true, false};
    TBusyHandler busy;
    EXPECT_TRUE(busy.StillBusy(500));
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(busy.StillBusy(2500));
    EXPECT_TRUE(script.Entries.isEmpty());
    // after three seconds: the question; "重试" waits on
    EXPECT_TRUE(busy.StillBusy(3000));
    ASSERT_EQ(script.Entries.size(), 1);
    EXPECT_EQ(script.Entries[0].Buttons, TPromptButtons::RetryCancel);
    EXPECT_TRUE(script.Entries[0].Text.contains(QStringLiteral("数据库正忙")));
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // At 4000 the first question has been answered but the next is not yet due, so no second entry
    // is added.
    EXPECT_TRUE(busy.StillBusy(4000));
    EXPECT_EQ(script.Entries.size(), 1);
    // a few seconds later again; "取消" gives up
    EXPECT_FALSE(busy.StillBusy(6500));
    EXPECT_EQ(script.Entries.size(), 2);
    busy.BusyOver();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // the next wait starts afresh
    EXPECT_TRUE(busy.StillBusy(500));
    busy.BusyOver();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
