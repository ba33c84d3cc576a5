/*
 * Tests the "migrate to server" dialog, which copies a freshly created local SQLite database into
 * a PostgreSQL database. It only runs when a PostgreSQL test database is available; otherwise the
 * fixture skips. Fill copies the server, port, user and password from the test connection string
 * into the form and takes the database name separately. The first test checks a successful copy,
 * the saved connection settings and one restart after both prompts are accepted. The second test
 * checks that a missing database gives a message naming it, and leaves the window usable with no
 * restart and no config file.
 */
#include "maintenance/MigrateFrm.h"

#include "../services/ModalScript.h"
#include "ScriptedPrompter.h"
#include "TempHome.h"
#include "TestDb.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "services/Operator.h"
#include "shell/DBConfiger.h"
#include "base/Home.h"
#include "shell/Install.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// "迁移到服务器" over the demonstration database, on an empty server database.
class MigrateFrmTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The target is built first so the test is skipped before any local database is created.
        m_target = std::make_unique<TTestDatabase>(TestEngine::Postgres);
        if (!m_target->Available())
            GTEST_SKIP() << "ZNCK_TEST_PG is not set";
        const QString file = home.File("single.db");
        // The local database file lives in the temporary home, which keeps it and any config
        // written there apart between tests.
        CreateDefaultDatabase(file, true);
        Db().Open(QStringLiteral("Provider=QSQLITE;Data Source=%1;").arg(file));
        CurrentOperator().LoginId = QStringLiteral("sa");
    }
    // The operator login is cleared and the local database closed, so the process-wide state set
    // in SetUp does not leak into later tests.
    void TearDown() override
    {
        CurrentOperator().Clear();
        Db().Close();
    }
    // Reads one key from the target's connection string, such as "Data Source" or "Port".
    QString Value(const char* key) const { return TDatabase::ConnectionValue(m_target->ConnectionString(), QString::fromLatin1(key)); }
    // Only the database name comes from the caller, which lets the failure test point at a
    // database that does not exist.
    void Fill(TMigrateFrm& frm, const QString& database)
    {
        frm.edtServer->setText(Value("Data Source"));
        frm.edtPort->setText(Value("Port"));
        frm.edtDb->setText(database);
        frm.edtUser->setText(Value("User ID"));
        frm.edtPassword->setText(Value("Password"));
    }

    TTempHome home;
    TScriptedPrompter prompts;
    std::unique_ptr<TTestDatabase> m_target;
};

TEST_F(MigrateFrmTest, CopiesShowsTheResultAndSwitchesTheConnectionOnRequest)
{
    TMigrateFrm frm;
    int restarts = 0;
    frm.Restart = [&] { ++restarts; };
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("迁移到服务器"));
    EXPECT_EQ(frm.BtnOk->text(), QStringLiteral("开始迁移"));
    EXPECT_EQ(frm.edtPassword->echoMode(), QLineEdit::Password);
    Fill(frm, Value("Initial Catalog"));
    frm.show();
    prompts.Answers = {true, true};   // the result's OK, then "switch to the server?"
    frm.BtnOk->click();

    ASSERT_EQ(prompts.Entries.size(), 2) << prompts.Texts().join("|").toStdString();
    EXPECT_TRUE(prompts.Entries[0].Text.contains(QStringLiteral("迁移完成"))) << prompts.Entries[0].Text.toStdString();
    EXPECT_TRUE(prompts.Entries[1].Text.contains(QStringLiteral("连接设置")));
    EXPECT_EQ(frm.pbProgress->value(), frm.pbProgress->maximum());
    EXPECT_EQ(restarts, 1);
    // A freshly built configer is expected to read back the settings the dialog saved when the
    // switch was accepted.
    const TDBConfiger saved;
    EXPECT_EQ(saved.ProviderIdx, TDBConfiger::pvPostgres);
    EXPECT_EQ(saved.MssqlDb, Value("Initial Catalog"));
    EXPECT_EQ(saved.MssqlServer, Value("Data Source"));

    TDatabase server;
    // The server is opened through the saved connection string, which also checks that the string
    // is usable.
    server.Open(saved.ConnectionString());
    // The copied server is expected to hold 50 ware rows and to be at the current schema version.
    EXPECT_EQ(server.SelectValue("select count(*) from ware").toInt(), 50);
    EXPECT_EQ(DatabaseVersion(server), SchemaVersion);
}

// A database that is not there: the plain message, nothing switched, the window stays for another try.
TEST_F(MigrateFrmTest, AFailureSaysWhyAndSwitchesNothing)
{
    TMigrateFrm frm;
    int restarts = 0;
    frm.Restart = [&] { ++restarts; };
    Fill(frm, QStringLiteral("znck_not_there"));
    frm.show();
    frm.BtnOk->click();
    // No answers are queued, and only one message appears: the failure, with no switch question
    // after it.
    ASSERT_EQ(prompts.Entries.size(), 1);
    EXPECT_TRUE(prompts.Last().contains(QStringLiteral("迁移没有成功"))) << prompts.Last().toStdString();
    EXPECT_TRUE(prompts.Last().contains(QStringLiteral("没有数据库 znck_not_there"))) << prompts.Last().toStdString();
    EXPECT_TRUE(frm.isVisible());
    EXPECT_TRUE(frm.BtnOk->isEnabled());
    EXPECT_EQ(restarts, 0);
    // No config file exists in the temporary home, so nothing was switched.
    EXPECT_FALSE(QFileInfo::exists(ConfigFilePath()));
}

} // namespace
