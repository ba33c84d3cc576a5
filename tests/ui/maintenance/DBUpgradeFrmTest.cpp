/*
 * Tests the database-upgrade dialog, which is given a folder holding a database file and an SQL
 * script. A modal script clicks through the dialog while a scripted prompter records its messages
 * and a test host counts restart requests. The first test checks that pressing OK with nothing
 * selected only shows a message, and that choosing the last of the five entries runs the script,
 * fills the progress bar, changes the database and asks for one restart. The second test checks
 * that a failing script leaves no trace and no restart.
 */
#include "maintenance/DBUpgradeFrm.h"
#include "TestHost.h"

#include "../services/ModalScript.h"
#include "ScriptedPrompter.h"
#include "TestDb.h"
#include "data/Database.h"

#include <QFile>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DBUpgradeFrmTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        m_host.Restarted = [this] { ++Restarts; };
    }
    // The file goes into the temporary folder that Run is pointed at; a failed open stops the
    // current test.
    void write(const QString& name, const QByteArray& text)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir dir;
    TScriptedPrompter prompts;
    int Restarts = 0;

private:
    TTestHost m_host;
};

TEST_P(DBUpgradeFrmTest, NoChoiceIsToldThenTheChosenScriptRunsAndTheProgramRestarts)
{
    // An empty database file is written alongside the script, so the folder has both files Run is
    // given.
    write("znck.mdb", "");
    write("34f333.sql", "// upgrade\ninsert into wareclass (Code, Name) values ('up', '升级')\n\n");
    TModalScript modal;
    modal.Then([&](QDialog& d) {
        auto& frm = static_cast<TDBUpgradeFrm&>(d);
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("数据升级"));
        EXPECT_FALSE(frm.windowFlags() & Qt::WindowCloseButtonHint);
        ASSERT_EQ(frm.lstVersion->count(), 5);
        EXPECT_EQ(frm.lstVersion->item(0)->text(), QStringLiteral("2.70-2.84"));
        // Row -1 clears the selection, which is the "no choice" case that must only prompt and
        // leave the window open.
        frm.lstVersion->setCurrentRow(-1);
        frm.BtnOk->click();
        EXPECT_EQ(prompts.Last(), QStringLiteral("必须选择升级方式"));
        EXPECT_TRUE(frm.isVisible());
        frm.lstVersion->setCurrentRow(4);
        frm.BtnOk->click();
        // After the chosen script runs, the bar is expected to stand full at a maximum of 3.
        EXPECT_EQ(frm.pbProgress->maximum(), 3);
        EXPECT_EQ(frm.pbProgress->value(), 3);
    });
    EXPECT_TRUE(TDBUpgradeFrm::Run(nullptr, dir.path()));
    EXPECT_EQ(prompts.Last(), QStringLiteral("\r\n恭喜! 数据库升级成功,软件将重新启动!\t"));
    EXPECT_EQ(Db().SelectValue("select Name from wareclass where Code='up'").toString(), QStringLiteral("升级"));
    EXPECT_EQ(Restarts, 1);
}

TEST_P(DBUpgradeFrmTest, AFailedRunKeepsTheWindowAndDoesNotRestart)
{
    write("znck.mdb", "");
    // The first statement is valid and the second is not, so the test can see whether the good
    // insert survives a failed run.
    write("34f333.sql", "insert into wareclass (Code, Name) values ('up', '升级')\nnot sql\n");
    TModalScript modal;
    modal.Then([&](QDialog& d) {
        auto& frm = static_cast<TDBUpgradeFrm&>(d);
        frm.lstVersion->setCurrentRow(4);
        frm.BtnOk->click();
        EXPECT_TRUE(prompts.Last().startsWith(QStringLiteral("\r\n对不起! 数据库升级失败.")));
        EXPECT_TRUE(frm.isVisible());
        frm.BtnCancel->click();
    });
    EXPECT_FALSE(TDBUpgradeFrm::Run(nullptr, dir.path()));
    // No 'up' row may remain, so the insert that came before the bad line is not kept.
    EXPECT_EQ(Db().SelectValue("select count(*) from wareclass where Code='up'").toInt(), 0);
    EXPECT_EQ(Restarts, 0);
}

ZNCK_ON_BOTH_ENGINES(DBUpgradeFrmTest);

} // namespace
