/*
 * Drives TStartup through a first start, failed connections and the connection window, using a
 * TTempHome and a scripted prompter so no real dialog or message box waits for input. Each test
 * replaces ShowConfigWindow with a lambda that counts calls and, where needed, fills the
 * TDBConfigFrm and presses Button1, returning whether the dialog was accepted; ConnectLoop keeps
 * offering the window until a connection works or the lambda returns false. Settings are written
 * through TDBConfiger or raw into cfg.ini before the startup object is built. Outcomes are read
 * from Db()'s data source, row counts and the prompter's Entries. The splash tests check
 * TSplashFrm's hint text and picture loading.
 */
#include "ScriptedPrompter.h"
#include "TempHome.h"

#include "data/Database.h"
#include "shell/DBConfigFrm.h"
#include "shell/DBConfiger.h"
#include "base/Home.h"
#include "shell/Install.h"
#include "shell/SplashFrm.h"
#include "shell/Startup.h"
#include "masterdata/MasterData.h"
#include "services/Captions.h"
#include "services/Company.h"
#include "services/DisplayFormats.h"
#include "services/KeyValue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// gtest builds a new fixture for each test, so every test gets its own `home` and `prompts`.
class StartupTest : public ::testing::Test {
protected:
    // Closes the shared connection so the next test starts unconnected.
    void TearDown() override { Db().Close(); }
    TTempHome home;
    TScriptedPrompter prompts;
};

TEST_F(StartupTest, FirstStartInstallsAndConnectsWithoutAsking)
{
    TStartup startup({});
    int windows = 0;
    // Returning false would end the loop without a connection, so the window must not appear at
    // all here.
    startup.ShowConfigWindow = [&](QWidget&) { ++windows; return false; };
    // PrepareHome before ConnectLoop: in an empty home the default database is set up, and the
    // count of 50 wares shows it holds the demonstration data.
    startup.PrepareHome();
    ASSERT_TRUE(startup.ConnectLoop());
    EXPECT_EQ(windows, 0);
    EXPECT_TRUE(prompts.Entries.isEmpty());
    EXPECT_EQ(Db().GetDataSource(), DefaultDatabasePath());
    EXPECT_EQ(Db().SelectValue("select count(*) from ware").toInt(), 50);
}

TEST_F(StartupTest, FailureShowsMessageThenWindowAndOkRetriesWithNewSettings)
{
    // settings point at a file that is not there
    {
        // The block limits configer's life to writing settings that point at a file that was never
        // created.
        TDBConfiger configer;
        configer.ProviderIdx = TDBConfiger::pvSqliteFile;
        configer.DefaultCon = false;
        configer.JetFile = home.File("gone.db");
        configer.Save();
    }
    const QString good = home.File("good.db");
    CreateDefaultDatabase(good);

    TStartup startup({});
    // The first prompt offers to create the missing file; -1 declines, so the failure path
    // follows.
    prompts.Choices = {-1};   // the missing file is offered new: declined
    int windows = 0;
    startup.ShowConfigWindow = [&](QWidget& window) {
        ++windows;
        auto& dialog = dynamic_cast<TDBConfigFrm&>(window);
        // Index 1 is the file page selected by the saved settings; the server page is index 0.
        EXPECT_EQ(dialog.findChild<QComboBox*>("ComboBox1")->currentIndex(), 1);
        dialog.findChild<QLineEdit*>("jetfileEdit1")->setText(good);
        dialog.findChild<QPushButton*>("Button1")->click();
        // An accepted dialog makes the loop retry with the settings just entered.
        return dialog.result() == QDialog::Accepted;
    };
    ASSERT_TRUE(startup.ConnectLoop());
    EXPECT_EQ(windows, 1);
    // Two entries: the offer to create the missing file, then the connection-failure message.
    ASSERT_EQ(prompts.Entries.size(), 2);
    EXPECT_TRUE(prompts.Entries[0].Text.contains(QStringLiteral("不存在")));
    EXPECT_TRUE(prompts.Last().contains(QStringLiteral("连接时失败,提示如下:")));
    EXPECT_EQ(Db().GetDataSource(), good);
    // A fresh TDBConfiger reads cfg.ini again, so this shows OK wrote the settings to disk.
    EXPECT_EQ(TDBConfiger().JetFile, good);   // OK saved the new settings
}

// Whatever goes wrong with the configured database, the connection window is offered again.
TEST_F(StartupTest, EveryFailureOffersTheConnectionWindow)
{
    const QString good = home.File("good.db");
    CreateDefaultDatabase(good);
    const QString notADatabase = home.File("notes.db");
    {
        // 4096 bytes of 'x' lack the SQLite header, so opening the file as a database fails.
        QFile f(notADatabase);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    const QString emptyDatabase = home.File("empty.db");
    {
        // A valid SQLite file holding only an unrelated table, so it opens but has none of the
        // program's tables.
        TDatabase db;
        db.Open("Provider=QSQLITE;Data Source=" + emptyDatabase, true);
        db.Execute("create table other (a integer)");
    }
    // An empty `file` selects the case where cfg.ini is overwritten with 2 MB, above the 1 MB the
    // expected message refers to.
    const struct {
        const char* what;
        QString file;       // the configured database file; empty: cfg.ini too large
        QString message;    // part of the one message shown
    } cases[] = {
        {"a file that is not a database", notADatabase, QStringLiteral("提示如下:")},
        {"a database without this program's tables", emptyDatabase, QStringLiteral("其他程序的数据表")},
        {"cfg.ini over 1 MB", QString(), QStringLiteral("太大")},
    };
    for (const auto& c : cases) {
        // Each case starts unconnected with no recorded prompts, since the previous case left the
        // good database open.
        Db().Close();
        prompts.Entries.clear();
        if (c.file.isEmpty()) {
            QFile f(ConfigFilePath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(2 * 1024 * 1024, '#'));
        } else {
            // Each file case starts with no cfg.ini before the settings are saved.
            QFile::remove(ConfigFilePath());
            TDBConfiger configer;
            configer.ProviderIdx = TDBConfiger::pvSqliteFile;
            configer.DefaultCon = false;
            configer.JetFile = c.file;
            configer.Save();
        }
        TStartup startup({});
        int windows = 0;
        startup.ShowConfigWindow = [&](QWidget& window) {
            ++windows;
            auto& dialog = dynamic_cast<TDBConfigFrm&>(window);
            dialog.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(1);
            // Unchecking the default box makes the path typed into jetfileEdit1 the one used.
            dialog.findChild<QCheckBox*>("jetDefaultCheckBox1")->setChecked(false);
            dialog.findChild<QLineEdit*>("jetfileEdit1")->setText(good);
            dialog.findChild<QPushButton*>("Button1")->click();
            return dialog.result() == QDialog::Accepted;
        };
        EXPECT_TRUE(startup.ConnectAndInitialize()) << c.what;
        EXPECT_EQ(windows, 1) << c.what;
        // Exactly one message per case: the failure is reported once, before the window, and the
        // good file then connects silently.
        ASSERT_EQ(prompts.Entries.size(), 1) << c.what;
        EXPECT_TRUE(prompts.Last().contains(c.message)) << c.what << prompts.Last().toStdString();
        EXPECT_EQ(Db().GetDataSource(), good) << c.what;
        // Releases what initialization loaded, so the next case starts clean.
        CloseMasterData();
    }
    // Removes any .bak copy of cfg.ini that the runs left in the home folder.
    QFile::remove(ConfigFilePath() + ".bak");
}

TEST_F(StartupTest, ACfgIniWithoutAConnectionIsAFirstStartOfTheWindow)
{
    {
        QFile f(ConfigFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A cfg.ini with only a login section holds no connection, so it counts as a first start:
        // the window appears without a failure message.
        f.write("[Login]\nLastLoginId=sa\n");
    }
    const QString good = home.File("good.db");
    CreateDefaultDatabase(good);
    TStartup startup({});
    int windows = 0;
    startup.ShowConfigWindow = [&](QWidget& window) {
        ++windows;
        EXPECT_TRUE(prompts.Entries.isEmpty());   // nothing "failed" before the window
        auto& dialog = dynamic_cast<TDBConfigFrm&>(window);
        dialog.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(1);
        dialog.findChild<QCheckBox*>("jetDefaultCheckBox1")->setChecked(false);
        dialog.findChild<QLineEdit*>("jetfileEdit1")->setText(good);
        dialog.findChild<QPushButton*>("Button1")->click();
        return dialog.result() == QDialog::Accepted;
    };
    ASSERT_TRUE(startup.ConnectLoop());
    EXPECT_EQ(windows, 1);
    EXPECT_TRUE(prompts.Entries.isEmpty()) << prompts.Last().toStdString();
    EXPECT_EQ(Db().GetDataSource(), good);
}

TEST_F(StartupTest, AMissingDefaultDatabaseIsOfferedAgainEmptyOrWithTheDemonstration)
{
    const struct {
        const char* what;
        // Choice 0 and 1 pick the two offered kinds of new database; -1 cancels.
        int choice;            // 空白数据库, 含演示数据 or cancel
        int wares;             // -1: not created, the window follows
    } cases[] = {{"empty", 0, 0}, {"demonstration", 1, 50}, {"declined", -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Db().Close();
        QFile::remove(DefaultDatabasePath());
        QFile::remove(ConfigFilePath());
        TDBConfiger configer;
        configer.ProviderIdx = TDBConfiger::pvSqliteFile;
        // DefaultCon makes the connection use DefaultDatabasePath, which was just removed.
        configer.DefaultCon = true;
        configer.Save();
        prompts.Entries.clear();
        prompts.Choices = {c.choice};
        TStartup startup({});
        int windows = 0;
        startup.ShowConfigWindow = [&](QWidget&) { ++windows; return false; };
        const bool connected = startup.ConnectLoop();
        ASSERT_GE(prompts.Entries.size(), 1);
        EXPECT_TRUE(prompts.Entries[0].Text.contains(QStringLiteral("不存在"))) << prompts.Entries[0].Text.toStdString();
        EXPECT_TRUE(prompts.Entries[0].Text.contains(DefaultDatabasePath()));
        // Declined: no file is created, the window shows once, and its false return ends the loop
        // unconnected.
        if (c.wares < 0) {
            EXPECT_FALSE(connected);
            EXPECT_EQ(windows, 1);
            EXPECT_FALSE(QFileInfo::exists(DefaultDatabasePath()));
            continue;
        }
        ASSERT_TRUE(connected);
        EXPECT_EQ(windows, 0);
        EXPECT_EQ(prompts.Entries.size(), 1);
        EXPECT_EQ(Db().GetDataSource(), DefaultDatabasePath());
        EXPECT_EQ(Db().SelectValue("select count(*) from ware").toInt(), c.wares);
        // Both the empty and the demonstration database get the sa operator.
        EXPECT_EQ(Db().SelectValue("select count(*) from [operator] where LoginId='sa'").toInt(), 1);
    }
}

TEST_F(StartupTest, CancelEndsTheLoop)
{
    // The database exists but cfg.ini does not, so the window is still offered.
    CreateDefaultDatabase(DefaultDatabasePath());   // an existing home whose cfg.ini was removed
    TStartup startup({});
    int windows = 0;
    startup.ShowConfigWindow = [&](QWidget& window) {
        ++windows;
        // without cfg.ini the server page is offered
        EXPECT_EQ(window.findChild<QComboBox*>("ComboBox1")->currentIndex(), 0);
        return false;
    };
    startup.PrepareHome();
    EXPECT_FALSE(startup.ConnectLoop());
    EXPECT_EQ(windows, 1);
    EXPECT_FALSE(Db().Connected());
    // Cancel writes no cfg.ini.
    EXPECT_FALSE(QFileInfo::exists(ConfigFilePath()));
}

TEST(Splash, HintsReplaceOrExtendTheCaption)
{
    TTempHome home;
    TSplashFrm splash;
    EXPECT_EQ(splash.Hint(), QStringLiteral("正在创建数据连接..."));
    EXPECT_FALSE(splash.HasPicture());
    // 386x271 is the window size expected when no picture is loaded.
    EXPECT_EQ(splash.size(), QSize(386, 271));
    splash.ShowHint(QStringLiteral("正在连接数据库,请稍候..."));
    // An empty hint appends a dot to the current hint instead of clearing it, so the three dots
    // become four.
    splash.ShowHint(QString());
    EXPECT_EQ(splash.Hint(), QStringLiteral("正在连接数据库,请稍候...."));
}

TEST(Splash, PictureFromTheHomeFolder)
{
    TTempHome home;
    // A 20x10 JPEG saved as splash.jpg in the home folder is enough for HasPicture.
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(home.File("splash.jpg"), "JPG"));
    TSplashFrm splash;
    EXPECT_TRUE(splash.HasPicture());
}

} // namespace

namespace {
TEST_F(StartupTest, InitializationLoadsCompanyCaptionsAndFormats)
{
    TStartup startup({});
    startup.PrepareHome();
    ASSERT_TRUE(startup.ConnectLoop());
    // Settings and the company name are changed after connecting and before InitializeProgram, so
    // the checks show they are read during initialization.
    TKeyValue::SetValue(10, QStringLiteral("货品名称"));
    // Setting 6 set to 3 gives a quantity format with three decimals, "0.000".
    TKeyValue::SetValue(6, 3);
    Db().Execute("update Company set CompanyName=:n where Id=0", {MakeParam("n", QStringLiteral("深圳市华强电子贸易有限公司"))});
    startup.InitializeProgram();
    EXPECT_EQ(CaptionOf(10), QStringLiteral("货品名称"));
    EXPECT_EQ(QuantityFormat(), "0.000");
    EXPECT_TRUE(Company().IsFilled());
    // The default database supplies 50 wares and 4 warehouses to the shared sets.
    EXPECT_EQ(SharedWareSet().DataSet()->RecordCount(), 50);
    EXPECT_EQ(SharedHouseSet().DataSet()->RecordCount(), 4);
    CloseMasterData();
}
} // namespace
