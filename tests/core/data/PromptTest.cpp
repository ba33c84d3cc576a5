/*
 * Tests the prompt helpers by installing a TScriptedPrompter, which records each prompt's kind,
 * buttons and text, and answers questions from its Answers list in order. Each test checks the
 * framed text a helper builds (a leading carriage return, trailing tabs) and the kind and buttons
 * it picks. The current prompter works like a stack: constructing a scripted prompter makes it
 * current, and leaving its scope puts the previous one back. With SetPrompter(nullptr), every
 * question is answered false.
 */
#include "data/Prompt.h"

#include "ScriptedPrompter.h"

#include <gtest/gtest.h>

namespace {

using Entry = TScriptedPrompter::Entry;

TEST(PromptTest, ShowInfoFramesItsTextInAnInformationBox)
{
    TScriptedPrompter script;
    ShowInfo(QStringLiteral("保存成功"));
    ASSERT_EQ(script.Entries.size(), 1);
    EXPECT_EQ(script.Entries[0].Kind, TPromptKind::Info);
    EXPECT_EQ(script.Entries[0].Buttons, TPromptButtons::Ok);
    EXPECT_EQ(script.Last(), QStringLiteral("\r\n保存成功\t"));
}

TEST(PromptTest, ConfirmDeleteNamesTheItemOrTheCurrentRecord)
{
    TScriptedPrompter script;
    // The answers are used in call order, so the first ConfirmDelete returns true and the second
    // returns false.
    script.Answers = {true, false};
    EXPECT_TRUE(ConfirmDelete(QStringLiteral("仓库[01]")));
    // An empty item name falls back to the wording for the current record, as Entries[1] shows.
    EXPECT_FALSE(ConfirmDelete(QString()));
    ASSERT_EQ(script.Entries.size(), 2);
    EXPECT_EQ(script.Entries[0].Text, QStringLiteral("\r您确定要删除仓库[01]吗?\t\t"));
    EXPECT_EQ(script.Entries[1].Text, QStringLiteral("\r您确定要删除当前记录吗?\t\t"));
    for (const Entry& e : script.Entries) {
        EXPECT_EQ(e.Kind, TPromptKind::Warning);
        EXPECT_EQ(e.Buttons, TPromptButtons::OkCancel);
    }
}

TEST(PromptTest, ConfirmDeleteTakesTheItemLiterally)
{
    TScriptedPrompter script;
    // Passing the name through QString::arg would replace "%1"; the expected text keeps it, so the
    // name is inserted as it stands.
    ConfirmDelete(QStringLiteral("100%1 折扣"));
    EXPECT_EQ(script.Last(), QStringLiteral("\r您确定要删除100%1 折扣吗?\t\t"));
}

TEST(PromptTest, QuestionsAreConfirmBoxesWithTheirButtons)
{
    TScriptedPrompter script;
    script.Answers = {false, true, true, false};
    EXPECT_FALSE(AskYesNo(QStringLiteral("继续吗?")));
    EXPECT_TRUE(AskYesNo(QStringLiteral("继续吗?")));
    EXPECT_TRUE(AskOkCancel(QStringLiteral("开始结转?")));
    EXPECT_FALSE(AskOkCancel(QStringLiteral("开始结转?")));
    ASSERT_EQ(script.Entries.size(), 4);
    EXPECT_EQ(script.Entries[0].Text, QStringLiteral("\r继续吗?"));
    EXPECT_EQ(script.Entries[0].Buttons, TPromptButtons::YesNo);
    EXPECT_EQ(script.Entries[2].Text, QStringLiteral("\r开始结转?"));
    EXPECT_EQ(script.Entries[2].Buttons, TPromptButtons::OkCancel);
    for (const Entry& e : script.Entries)
        EXPECT_EQ(e.Kind, TPromptKind::Confirm);
}

TEST(PromptTest, RequestFocusGoesToTheInstalledPrompter)
{
    TScriptedPrompter script;
    RequestFocus(QStringLiteral("HouseId"));
    EXPECT_EQ(script.Focused, QStringList{QStringLiteral("HouseId")});
    EXPECT_TRUE(script.Entries.isEmpty());
}

TEST(PromptTest, WithoutAPrompterQuestionsAreAnsweredNo)
{
    // SetPrompter returns the prompter it replaces, which is put back at the end so later tests
    // keep theirs.
    IPrompter* previous = SetPrompter(nullptr);
    EXPECT_FALSE(AskYesNo(QStringLiteral("删除全部数据?")));
    EXPECT_FALSE(AskOkCancel(QStringLiteral("删除全部数据?")));
    EXPECT_FALSE(ConfirmDelete(QString()));
    // Nothing is asserted for ShowInfo and RequestFocus; they only have to return with no prompter
    // installed.
    ShowInfo(QStringLiteral("只写入日志"));
    RequestFocus(QStringLiteral("Code"));
    SetPrompter(previous);
}

TEST(PromptTest, SetPrompterRestoresThePreviousOne)
{
    TScriptedPrompter outer;
    {
        TScriptedPrompter inner;
        EXPECT_EQ(&Prompter(), &inner);
        // The inner prompter takes this message, so the outer one records only "外" below.
        ShowInfo(QStringLiteral("内"));
    }
    EXPECT_EQ(&Prompter(), &outer);
    ShowInfo(QStringLiteral("外"));
    EXPECT_EQ(outer.Texts(), QStringList{QStringLiteral("\r\n外\t")});
}

} // namespace
