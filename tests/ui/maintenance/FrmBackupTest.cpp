/*
 * Tests the backup settings and restore dialog on the demo database. SetUp swaps the save, open
 * and folder dialogs for fakes that record the suggested path and filter and return answers the
 * test sets beforehand. TearDown puts the previous functions back. The tests check that settings
 * are shown and only stored on OK with a trailing slash, that the folder picker changes the field
 * only when a folder is returned, that backup writes a .bak file and restore refills deleted rows
 * after a confirmation, and that failures show an error with no success message.
 */
#include "maintenance/FrmBackup.h"

#include "ScriptedPrompter.h"
#include "TempHome.h"
#include "DemoDb.h"
#include "base/FileDialogs.h"
#include "data/Database.h"
#include "maintenance/Backup.h"
#include "shell/Install.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds an information message in the framing the prompter records, so whole texts can be
// compared with equality.
QString Info(const QString& text) { return QStringLiteral("\r\n") + text + QStringLiteral("\t"); }

class FrmBackupTest : public DemoDataTest {
protected:
    void SetUp() override
    {
        DemoDataTest::SetUp();
        if (IsSkipped())
            return;
        // Each setter returns the function it replaces, which is kept so TearDown can restore it
        // and later tests do not see these fakes.
        m_save = SetSaveFileNameFn([this](QWidget*, const QString&, const QString& suggested, const QString& filter) {
            Suggested = suggested;
            Filter = filter;
            return SaveAnswer;
        });
        // Both the open and the folder fakes write their start path into Suggested, so each check
        // reads the value from the last dialog shown.
        m_open = SetOpenFileNameFn([this](QWidget*, const QString&, const QString& start, const QString&) {
            Suggested = start;
            return OpenAnswer;
        });
        m_folder = SetFolderNameFn([this](QWidget*, const QString&, const QString& start) {
            Suggested = start;
            return FolderAnswer;
        });
    }
    // The fakes are restored before the base teardown runs, in the reverse order of SetUp.
    void TearDown() override
    {
        SetSaveFileNameFn(m_save);
        SetOpenFileNameFn(m_open);
        SetFolderNameFn(m_folder);
        DemoDataTest::TearDown();
    }

    TTempHome home;
    QTemporaryDir dir;
    TScriptedPrompter prompts;
    QString SaveAnswer, OpenAnswer, FolderAnswer, Suggested, Filter;

private:
    TSaveFileNameFn m_save;
    TOpenFileNameFn m_open;
    TFolderNameFn m_folder;
};

TEST_P(FrmBackupTest, ShowsTheSettingsAndOkStoresThemWithATrailingSlash)
{
    SaveBackupSettings(Db(), {btMondays, dir.path()});
    {
        TFrmBackup frm;
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("备份设置与恢复"));
        EXPECT_EQ(frm.rgType->checkedId(), btMondays);
        EXPECT_EQ(frm.rgType->button(3)->text(), QStringLiteral("每月一号备份"));
        // The stored folder is shown with a trailing slash added.
        EXPECT_EQ(frm.edtDir->text(), dir.path() + "/");
        frm.rgType->button(btFirstOfMonth)->setChecked(true);
        frm.edtDir->setText("/srv/other");
        frm.BtnCancel->click();
    }
    EXPECT_EQ(LoadBackupSettings(Db()).TypeId, btMondays);   // Cancel changes nothing

    TFrmBackup frm;
    frm.rgType->button(btFirstOfMonth)->setChecked(true);
    frm.edtDir->setText("/srv/other");
    frm.BtnOk->click();
    EXPECT_EQ(frm.result(), QDialog::Accepted);
    const TBackupSettings s = LoadBackupSettings(Db());
    EXPECT_EQ(s.TypeId, btFirstOfMonth);
    EXPECT_EQ(s.BackDir, QStringLiteral("/srv/other/"));
}

TEST_P(FrmBackupTest, FolderPickerReplacesTheFolderOnlyWhenChosen)
{
    SaveBackupSettings(Db(), {btNone, ""});
    TFrmBackup frm;
    EXPECT_EQ(frm.edtDir->text(), QString());
    // An empty answer stands for a cancelled folder picker, so the field must stay empty.
    FolderAnswer = QString();
    frm.btnDir->click();
    EXPECT_EQ(Suggested, home.Path() + "/backup/");   // an empty folder starts in the default one
    EXPECT_EQ(frm.edtDir->text(), QString());
    FolderAnswer = dir.path();
    frm.btnDir->click();
    EXPECT_EQ(frm.edtDir->text(), dir.path() + "/");
}

TEST_P(FrmBackupTest, BackupWritesTheChosenFileAndRestoreBringsItBack)
{
    SaveBackupSettings(Db(), {btNone, dir.path()});
    TFrmBackup frm;
    int reloads = 0;
    frm.AfterRestore = [&] { ++reloads; };

    SaveAnswer = dir.filePath("today");   // the default extension is added
    frm.btnBackup->click();
    // The save dialog is offered a default name in the backup folder and a filter for .bak files.
    EXPECT_TRUE(Suggested.startsWith(dir.path() + "/bak"));
    EXPECT_TRUE(Filter.contains("*.bak"));
    EXPECT_TRUE(QFileInfo(dir.filePath("today.bak")).isFile());
    EXPECT_EQ(prompts.Last(), Info("备份操作执行成功!"));
    const int wares = Db().SelectValue("select count(*) from ware").toInt();

    // Rows are removed from putin and putindl after the backup, so a restore can only bring them
    // back from the file.
    Db().Execute("delete from putindl");
    Db().Execute("delete from putin");
    OpenAnswer = dir.filePath("today.bak");
    prompts.Answers = {false};   // the warning is cancelled: nothing happens
    frm.btnRestore->click();
    EXPECT_TRUE(prompts.Last().startsWith("\r\n您确定要进行数据恢复操作吗?\t"));
    EXPECT_TRUE(prompts.Last().contains("其他用户"));
    EXPECT_EQ(Db().SelectValue("select count(*) from putin").toInt(), 0);
    EXPECT_EQ(reloads, 0);

    // With the warning confirmed, the restore must bring the putin rows back, keep the ware count
    // the backup had and call AfterRestore exactly once.
    prompts.Answers = {true};
    frm.btnRestore->click();
    EXPECT_EQ(prompts.Last(), Info("恢复操作执行成功!"));
    EXPECT_GT(Db().SelectValue("select count(*) from putin").toInt(), 0);
    EXPECT_EQ(Db().SelectValue("select count(*) from ware").toInt(), wares);
    EXPECT_EQ(reloads, 1);
}

TEST_P(FrmBackupTest, FailuresAreShownWithoutSuccessMessages)
{
    SaveBackupSettings(Db(), {btNone, dir.path()});
    TFrmBackup frm;
    SaveAnswer = dir.filePath("missing/x.bak");
    frm.btnBackup->click();
    // A single entry shows that a backup into a missing folder produced only its error and no
    // success message.
    ASSERT_EQ(prompts.Entries.size(), 1);
    EXPECT_TRUE(prompts.Last().contains("备份目录不存在")) << prompts.Last().toStdString();

    OpenAnswer = dir.filePath("nothing.bak");
    prompts.Answers = {true};
    frm.btnRestore->click();
    // The three entries are the backup error, the restore warning and the missing-file error, so
    // the restore gave no success message either.
    ASSERT_EQ(prompts.Entries.size(), 3);
    EXPECT_TRUE(prompts.Last().contains("文件不存在")) << prompts.Last().toStdString();
}

ZNCK_ON_BOTH_ENGINES(FrmBackupTest);

} // namespace
