/*
 * Tests the pick-list editor against the options table. SetUp keeps only keys 2 and 4 and resets
 * the process-wide PickLists cache so it rereads them. TearDown resets captions and that cache so
 * no edit leaks into later tests. stored() renders every row as "key:list" in key order, which is
 * how the tests see what the form wrote, and retype edits the memo by typing like an operator.
 */
#include "DriveWindows.h"
#include "ScriptedPrompter.h"
#include "TestDb.h"

#include "data/Database.h"
#include "services/Captions.h"
#include "services/Options.h"
#include "services/PickListFrm.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class PickListFrmTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        // two lists only, with a gap in the keys
        Db().Execute("delete from options");
        Db().Execute("insert into options([Key], List) values (2, :a)", {MakeParam("a", "个\n只")});
        Db().Execute("insert into options([Key], List) values (4, :b)", {MakeParam("b", "★\n※")});
        // Reset after the inserts so the cache reads these two rows, not whatever an earlier test
        // left.
        PickLists().Reset();
    }
    void TearDown() override
    {
        ResetCaptions();
        PickLists().Reset();
        DbTest::TearDown();
    }
    static void retype(QPlainTextEdit* memo, const QString& text)
    {
        memo->setFocus();
        // Selecting all first makes the typed text replace the memo's contents instead of adding
        // to them.
        memo->selectAll();
        TypeText(memo, text);
    }
    QStringList stored()
    {
        QStringList out;
        QSqlQuery q = Db().Select("select [Key], List from options order by [Key]");
        while (q.next())
            out << QString("%1:%2").arg(q.value(0).toInt()).arg(q.value(1).toString());
        return out;
    }
    TScriptedPrompter prompter;
};

TEST_P(PickListFrmTest, OpensWithSixListsCreatingTheMissingRows)
{
    // Caption 12 becomes the title of the fifth list, as the expected entries show.
    SetCaption(12, "厂牌");
    TPickListFrm frm;
    EXPECT_EQ(frm.windowTitle(), "选项");
    QStringList entries;
    for (int k = 0; k < frm.LstLists->count(); ++k)
        entries << frm.LstLists->item(k)->text();
    EXPECT_EQ(entries, QStringList({"计量单位", "特殊字符", "品名", "规格", "厂牌", "封装"}));
    // Opening the form created the missing rows 5 to 8 empty; the six lists map in order to keys
    // 2, 4, 5, 6, 7, 8, so row 3 is key 6.
    EXPECT_EQ(stored(), QStringList({"2:个\n只", "4:★\n※", "5:", "6:", "7:", "8:"}));
    EXPECT_EQ(frm.LstLists->currentRow(), 0);
    EXPECT_EQ(frm.MemList->toPlainText(), "个\n只");
    EXPECT_EQ(frm.MemList->placeholderText(), "一行一个，请勿空行。");
    frm.LstLists->setCurrentRow(1);
    EXPECT_EQ(frm.MemList->toPlainText(), "★\n※");
}

TEST_P(PickListFrmTest, OkStoresTheEditedLists)
{
    TPickListFrm frm;
    frm.show();
    retype(frm.MemList, "箱\n盒");
    // Leaving row 0 keeps its edit in the form, which shows again when row 0 is chosen later.
    frm.LstLists->setCurrentRow(3);
    EXPECT_EQ(frm.MemList->toPlainText(), "");
    retype(frm.MemList, "0805\n1206");
    frm.LstLists->setCurrentRow(0);
    EXPECT_EQ(frm.MemList->toPlainText(), "箱\n盒");
    frm.LstLists->setCurrentRow(3);
    // This replaces the earlier "0805\n1206" for row 3 and is never followed by a row change, so
    // OK must take the memo's current text itself.
    retype(frm.MemList, "0603");   // still in the memo when OK is pressed
    QTest::mouseClick(frm.BtnOk, Qt::LeftButton);

    EXPECT_EQ(frm.result(), QDialog::Accepted);
    EXPECT_EQ(stored(), QStringList({"2:箱\n盒", "4:★\n※", "5:", "6:0603", "7:", "8:"}));
    TOptions options;
    // GetList takes the list's position, so index 3 is the row stored under key 6.
    EXPECT_EQ(options.GetList(3), "0603");
    EXPECT_TRUE(prompter.Entries.isEmpty());
}

TEST_P(PickListFrmTest, CancelLeavesTableAndListsAsTheyWere)
{
    {
        TPickListFrm frm;
        frm.show();
        retype(frm.MemList, "箱");
        frm.LstLists->setCurrentRow(1);
        QTest::mouseClick(frm.BtnCancel, Qt::LeftButton);
        EXPECT_EQ(frm.result(), QDialog::Rejected);
    }
    EXPECT_EQ(stored(), QStringList({"2:个\n只", "4:★\n※", "5:", "6:", "7:", "8:"}));
    // the process-wide lists forget the edit too
    EXPECT_EQ(PickLists().GetList(0), "个\n只");
    // A new form reads the unchanged lists, so the edit did not linger anywhere.
    TPickListFrm again;
    EXPECT_EQ(again.MemList->toPlainText(), "个\n只");
}

ZNCK_ON_BOTH_ENGINES(PickListFrmTest);

} // namespace
