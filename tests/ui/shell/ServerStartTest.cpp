// A first pass through the connection window onto a database that holds none of the program's
// tables: on a PostgreSQL server, and on an SQLite file that is missing or empty.
#include "../services/ModalScript.h"
#include "ScriptedPrompter.h"
#include "TempHome.h"
#include "TestDb.h"

#include "data/Database.h"
#include "data/Schema.h"
#include "masterdata/MasterData.h"
#include "services/LoginFrm.h"
#include "services/Operator.h"
#include "shell/DBConfigFrm.h"
#include "shell/DBConfiger.h"
#include "base/Home.h"
#include "shell/Install.h"
#include "shell/Startup.h"
#include "shell/main1Frm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Types the connection string's values into the connection window and presses "确定".
bool FillAndConfirm(QWidget& window, const QString& cs)
{
    auto& dialog = dynamic_cast<TDBConfigFrm&>(window);
    const auto value = [&](const char* key) { return TDatabase::ConnectionValue(cs, QString::fromLatin1(key)); };
    if (value("Provider") == QLatin1String("QPSQL")) {
        dialog.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(0);
        dialog.findChild<QLineEdit*>("mssqlServerEdit1")->setText(value("Data Source"));
        dialog.findChild<QLineEdit*>("mssqlPortEdit1")->setText(value("Port"));
        dialog.findChild<QLineEdit*>("mssqlDbEdit1")->setText(value("Initial Catalog"));
        dialog.findChild<QLineEdit*>("mssqlUserEdit1")->setText(value("User ID"));
        dialog.findChild<QLineEdit*>("mssqlPwEdit1")->setText(value("Password"));
    } else {
        dialog.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(1);
        dialog.findChild<QCheckBox*>("jetDefaultCheckBox1")->setChecked(false);
        dialog.findChild<QLineEdit*>("jetfileEdit1")->setText(value("Data Source"));
    }
    dialog.findChild<QPushButton*>("Button1")->click();
    return dialog.result() == QDialog::Accepted;
}

// A cfg.ini that names no database yet: the connection window comes first.
void NoConnectionYet()
{
    QFile f(ConfigFilePath());
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("[Login]\nLastLoginId=sa\n");
}

class ServerStartTest : public testing::TestWithParam<TestEngine> {
protected:
    void SetUp() override
    {
        m_db = std::make_unique<TTestDatabase>(GetParam());
        if (!m_db->Available())
            GTEST_SKIP() << "ZNCK_TEST_PG is not set";
        NoConnectionYet();
    }
    void TearDown() override
    {
        CurrentOperator().Clear();
        CloseMasterData();
        Db().Close();
        m_db.reset();
    }
    bool IsPg() const { return GetParam() == TestEngine::Postgres; }
    QString Cs() const { return m_db->ConnectionString(); }
    QStringList Tables()
    {
        TDatabase db;
        db.Open(Cs());
        return DatabaseTables(db);
    }

    TTempHome home;
    TScriptedPrompter prompts;
    std::unique_ptr<TTestDatabase> m_db;
};

// The database as the operator finds it: an empty server database, a missing SQLite file (the
// offer names it "不存在"), an SQLite file of no bytes. Each start is taken empty and with the
// demonstration data, and ends in the main window after the login window.
TEST_P(ServerStartTest, AnEmptyDatabaseIsOfferedItsTablesAndTheMainWindowOpens)
{
    const struct {
        const char* what;
        bool zeroByteFile;
        int choice;   // 0 空白数据库, 1 含演示数据
        int wares;
    } cases[] = {{"blank", false, 0, 0}, {"demonstration", false, 1, 50}, {"zero-byte file, demonstration", true, 1, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.zeroByteFile && IsPg())
            continue;
        m_db = std::make_unique<TTestDatabase>(GetParam());
        if (c.zeroByteFile)
            QFile(TDatabase::ConnectionValue(Cs(), "Data Source")).open(QIODevice::WriteOnly);
        QFile::remove(ConfigFilePath());
        NoConnectionYet();
        prompts.Entries.clear();
        prompts.ChoiceLists.clear();
        prompts.Choices = {c.choice};

        TStartup startup({});
        int windows = 0;
        startup.ShowConfigWindow = [&](QWidget& w) { ++windows; return FillAndConfirm(w, Cs()); };
        ASSERT_TRUE(startup.ConnectAndInitialize()) << prompts.Texts().join("|").toStdString();
        EXPECT_EQ(windows, 1);
        ASSERT_EQ(prompts.ChoiceLists.size(), 1) << prompts.Texts().join("|").toStdString();
        EXPECT_EQ(prompts.ChoiceLists[0], QStringList({QStringLiteral("空白数据库"), QStringLiteral("含演示数据")}));
        const QString offer = prompts.Entries[0].Text;
        if (IsPg()) {
            EXPECT_TRUE(offer.contains(QStringLiteral("还没有本程序的数据表"))) << offer.toStdString();
            EXPECT_TRUE(offer.contains(TDatabase::ConnectionValue(Cs(), "Initial Catalog")));
        } else if (!c.zeroByteFile) {
            EXPECT_TRUE(offer.contains(QStringLiteral("不存在"))) << offer.toStdString();
        }
        EXPECT_EQ(prompts.Entries.size(), 1) << prompts.Texts().join("|").toStdString();
        EXPECT_EQ(Db().SelectValue("select count(*) from ware").toInt(), c.wares);
        EXPECT_EQ(DatabaseVersion(Db()), SchemaVersion);

        Tmain1Frm main;
        TModalScript script;
        script.Then([](QDialog& d) {
            auto& login = dynamic_cast<TLoginFrm&>(d);
            login.edtLoginId1->setCurrentText(QStringLiteral("sa"));
            login.edtPassword1->setText(QString());
            login.accept();
        });
        ASSERT_TRUE(main.Login(true, {}));
        main.show();
        EXPECT_TRUE(main.isVisible());
        EXPECT_EQ(CurrentOperator().LoginId, QStringLiteral("sa"));
        // the 文件 menu opens the same connection window, for the next switch
        script.Then([](QDialog& d) {
            EXPECT_NE(dynamic_cast<TDBConfigFrm*>(&d), nullptr);
            d.reject();
        });
        main.PerformCommand(QStringLiteral("数据库连接..."));
        main.hide();
        CurrentOperator().Clear();
        CloseMasterData();
        Db().Close();
    }
}

// Cancelling the offer creates nothing and leads back to the connection window.
TEST_P(ServerStartTest, CancelledOfferCreatesNothing)
{
    if (!IsPg())
        QFile(TDatabase::ConnectionValue(Cs(), "Data Source")).open(QIODevice::WriteOnly);
    prompts.Choices = {-1};
    TStartup startup({});
    int windows = 0;
    startup.ShowConfigWindow = [&](QWidget& w) { return ++windows == 1 && FillAndConfirm(w, Cs()); };
    EXPECT_FALSE(startup.ConnectAndInitialize());
    EXPECT_EQ(windows, 2);
    EXPECT_EQ(prompts.ChoiceLists.size(), 1);
    EXPECT_TRUE(Tables().isEmpty());
}

// A database of other tables, or one of ours from a newer release, is refused with its message
// and left exactly as it was; the connection window is offered again.
TEST_P(ServerStartTest, ForeignTablesAndNewerVersionsAreRefusedAndUntouched)
{
    const struct {
        const char* what;
        const char* setup;
        QString message;
    } cases[] = {
        {"foreign tables", "create table orders (no integer primary key, what varchar(20))", QStringLiteral("其他程序的数据表")},
        {"newer version", nullptr, QStringLiteral("较新版本")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_db = std::make_unique<TTestDatabase>(GetParam());
        {
            TDatabase db;
            db.Open(Cs(), true);
            if (c.setup) {
                db.Execute(QString::fromLatin1(c.setup));
                db.Execute("insert into orders (no, what) values (1, 'x')");
            } else {
                CreateDatabase(db);
                db.Execute("update dbversion set Version = :v", {MakeParam("v", SchemaVersion + 1)});
            }
        }
        const QStringList before = Tables();
        NoConnectionYet();
        prompts.Entries.clear();
        prompts.ChoiceLists.clear();
        TStartup startup({});
        int windows = 0;
        startup.ShowConfigWindow = [&](QWidget& w) { return ++windows == 1 && FillAndConfirm(w, Cs()); };
        EXPECT_FALSE(startup.ConnectAndInitialize());
        EXPECT_EQ(windows, 2);
        EXPECT_TRUE(prompts.ChoiceLists.isEmpty());
        ASSERT_EQ(prompts.Entries.size(), 1) << prompts.Texts().join("|").toStdString();
        EXPECT_TRUE(prompts.Last().contains(c.message)) << prompts.Last().toStdString();
        EXPECT_EQ(Tables(), before);
        TDatabase db;
        db.Open(Cs());
        if (c.setup)
            EXPECT_EQ(db.SelectValue("select count(*) from orders").toInt(), 1);
        else
            EXPECT_EQ(DatabaseVersion(db), SchemaVersion + 1);
        Db().Close();
    }
}

ZNCK_ON_BOTH_ENGINES(ServerStartTest);

} // namespace
