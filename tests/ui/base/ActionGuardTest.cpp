/*
 * Checks how RunAction ends an action. Abort stops it and shows nothing, and an EZnError becomes
 * an information box. A database refusal or any other exception goes to the unhandled-error
 * handler, whose default shows an error box. Each test either records the handler's messages in
 * Unhandled or keeps the default, then reads what the scripted prompter was shown.
 */
#include "base/ActionGuard.h"

#include "data/Database.h"
#include "base/Errors.h"
#include "ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Each test starts with the default handler and a fresh script, and leaves them that way.
class ActionGuardTest : public testing::Test {
protected:
    // An empty handler stands for the default one, as DefaultHandlerShowsAnErrorBox shows.
    // Clearing it on both ends keeps a recording lambda that captures this fixture from outliving
    // the test.
    void SetUp() override { SetUnhandledErrorHandler({}); }
    void TearDown() override { SetUnhandledErrorHandler({}); }

    void RecordUnhandled()
    {
        SetUnhandledErrorHandler([this](const QString& message) { Unhandled << message; });
    }

    TScriptedPrompter Script;
    QStringList Unhandled;
};

TEST_F(ActionGuardTest, RunsTheActionToItsEnd)
{
    bool ran = false;
    RunAction([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(Script.Entries.isEmpty());
}

TEST_F(ActionGuardTest, AbortEndsTheActionSilently)
{
    RecordUnhandled();
    bool after = false;
    RunAction([&] {
        // Abort leaves the lambda at once, so `after` stays false, and nothing reaches either the
        // prompter or the handler.
        Abort();
        after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_TRUE(Script.Entries.isEmpty());
    EXPECT_TRUE(Unhandled.isEmpty());
}

TEST_F(ActionGuardTest, ProgramErrorsAreShownWithShowInfo)
{
    RecordUnhandled();
    RunAction([] { throw EZnError(QStringLiteral("仓库名称不能为空")); });
    ASSERT_EQ(Script.Entries.size(), 1);
    EXPECT_EQ(Script.Entries[0].Kind, TPromptKind::Info);
    // The expected text wraps the message in a leading CR LF and a trailing tab, so the exact
    // framing of the box text is part of what is checked.
    EXPECT_EQ(Script.Last(), QStringLiteral("\r\n仓库名称不能为空\t"));
    EXPECT_TRUE(Unhandled.isEmpty());
}

// A statement the database refuses is no message for the clerk to act on: the error window gets
// it, a plain first line over the database's own words.
TEST_F(ActionGuardTest, DatabaseRefusalsGoToTheHandlerUnderAPlainFirstLine)
{
    RecordUnhandled();
    TDatabase db;
    db.Open(QStringLiteral("Provider=QSQLITE;Data Source=:memory:;"));
    // The statement fails on an in-memory SQLite database with no tables. The handler's text must
    // start with the fixed first line and still contain the refused statement.
    RunAction([&] { db.Execute(QStringLiteral("select Name from no_such_table")); });
    ASSERT_EQ(Unhandled.size(), 1);
    EXPECT_TRUE(Unhandled[0].startsWith(QStringLiteral("数据库操作失败, 本次操作没有完成."))) << Unhandled[0].toStdString();
    EXPECT_TRUE(Unhandled[0].contains(QStringLiteral("select Name from no_such_table")));
    EXPECT_TRUE(Script.Entries.isEmpty());
}

TEST_F(ActionGuardTest, OtherExceptionsGoToTheHandler)
{
    RecordUnhandled();
    RunAction([] { throw std::runtime_error("disk full"); });
    // A thrown int carries no message of its own; the test only requires that the handler still
    // receives some non-empty text.
    RunAction([] { throw 42; });
    ASSERT_EQ(Unhandled.size(), 2);
    EXPECT_EQ(Unhandled[0], QStringLiteral("disk full"));
    EXPECT_FALSE(Unhandled[1].isEmpty());
    EXPECT_TRUE(Script.Entries.isEmpty());
}

TEST_F(ActionGuardTest, DefaultHandlerShowsAnErrorBox)
{
    RunAction([] { throw std::runtime_error("连接已断开"); });
    ASSERT_EQ(Script.Entries.size(), 1);
    EXPECT_EQ(Script.Entries[0].Kind, TPromptKind::Error);
    EXPECT_EQ(Script.Entries[0].Buttons, TPromptButtons::Ok);
    EXPECT_TRUE(Script.Last().contains(QStringLiteral("连接已断开")));
}

TEST_F(ActionGuardTest, AFailingHandlerDoesNotEscape)
{
    // The handler itself throws here, and the test requires RunAction to swallow that exception as
    // well.
    SetUnhandledErrorHandler([](const QString&) { throw std::logic_error("handler broke"); });
    EXPECT_NO_THROW(RunAction([] { throw std::runtime_error("first"); }));
}

TEST_F(ActionGuardTest, SetUnhandledErrorHandlerReturnsThePreviousOne)
{
    RecordUnhandled();
    // Passing an empty handler hands back the recording one, which still appends to Unhandled when
    // called directly.
    TUnhandledErrorHandler previous = SetUnhandledErrorHandler({});
    ASSERT_TRUE(previous);
    previous(QStringLiteral("x"));
    EXPECT_EQ(Unhandled, QStringList{QStringLiteral("x")});
}

} // namespace
