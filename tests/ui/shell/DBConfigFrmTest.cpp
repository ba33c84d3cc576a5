/*
 * Checks the database-settings window: loading every control from cfg.ini, switching pages with
 * the provider combo, enabling the file controls, moving focus on Enter, and whether OK saves or
 * refuses. Each test starts and ends without a config file, and Open builds and shows a fresh
 * window the way startup does, so the window reads whatever file the test wrote first. Controls
 * are found by object name through Get, which records a missing name as a failure. The
 * parameterised OK cases type common server values, apply one case's extra changes, press OK and
 * compare either the saved connection string or the single refusal message the prompter caught.
 */
#include "shell/DBConfigFrm.h"

#include "base/Home.h"
#include "ScriptedPrompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

QByteArray ReadConfig()
{
    QFile f(ConfigFilePath());
    // An empty result means no file or an empty one; the tests use it to prove nothing was
    // written.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test opens the window the way startup does, over whatever cfg.ini the test left.
class DBConfigFrmTest : public testing::Test {
public:
    void SetUp() override { QFile::remove(ConfigFilePath()); }
    void TearDown() override { QFile::remove(ConfigFilePath()); }

    void Open()
    {
        // Replacing the pointer destroys any earlier window, so each call starts from a freshly
        // loaded one.
        Frm = std::make_unique<TDBConfigFrm>();
        Frm->show();
        // Waiting for exposure lets later key and mouse events reach the window; a failure here
        // ends only Open, not the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Frm.get()));
    }

    template <class W = QLineEdit>
    W* Get(const char* name) const
    {
        W* w = Frm->findChild<W*>(QString::fromLatin1(name));
        // A missing name is recorded with the name attached, but the null pointer is still
        // returned.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Latin text is typed key by key; Chinese arrives as an input method commits it.
    void Type(const char* edit, const QString& text)
    {
        QLineEdit* e = Get(edit);
        // Clearing first makes the text replace the old value; an empty text just leaves the edit
        // empty.
        e->clear();
        for (QChar c : text) {
            // ASCII characters go in as key presses; every other character arrives as its own
            // committed input-method string.
            if (c.unicode() < 0x80) {
                QTest::keyClicks(e, QString(c));
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QApplication::sendEvent(e, &commit);
            }
        }
    }

    // The stack's current page is named by its object name, which the tests compare with "mssql",
    // "jet4" or "zndip".
    QString CurrentPage() const { return Get<QStackedWidget>("PageControl1")->currentWidget()->objectName(); }

    TScriptedPrompter Script;
    std::unique_ptr<TDBConfigFrm> Frm;
};

TEST_F(DBConfigFrmTest, FillsEveryControlFromCfgIni)
{
    TDBConfiger saved;
    saved.MssqlServer = QStringLiteral("10.0.0.8");
    saved.MssqlPort = 6000;
    saved.MssqlDb = QStringLiteral("库存");
    saved.MssqlUser = QStringLiteral("王");
    saved.MssqlPw = QStringLiteral("pw 1");
    saved.JetFile = QStringLiteral("/srv/仓库.db");
    saved.JetUser = QStringLiteral("admin");
    saved.JetPw = QStringLiteral("jp");
    saved.DipUrl = QStringLiteral("http://dip/x");
    saved.DipUser = QStringLiteral("店一");
    saved.ProviderIdx = 1;
    saved.DefaultCon = false;
    // Writes the cfg.ini the window reads when Open creates it.
    saved.Save();

    Open();
    // at least its usual size, and room for the server's page whichever page it opens on
    EXPECT_GE(Frm->width(), 516);
    EXPECT_GE(Frm->height(), 368);
    EXPECT_GE(Frm->height(), Frm->minimumSizeHint().height());
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_TRUE(Frm->minimumSize() == Frm->maximumSize());
    const std::pair<const char*, QString> edits[] = {
        {"mssqlServerEdit1", saved.MssqlServer}, {"mssqlPortEdit1", QStringLiteral("6000")},
        {"mssqlDbEdit1", saved.MssqlDb},         {"mssqlUserEdit1", saved.MssqlUser},
        {"mssqlPwEdit1", saved.MssqlPw},         {"jetfileEdit1", saved.JetFile},
        {"jetUserEdit1", saved.JetUser},         {"jetPwEdit1", saved.JetPw},
        {"edtDipUrl1", saved.DipUrl},            {"edtDipUser1", saved.DipUser}};
    // The port is compared as the text "6000", the way the edit shows it.
    for (const auto& [name, text] : edits)
        EXPECT_EQ(Get(name)->text(), text) << name;
    EXPECT_EQ(Get("mssqlPwEdit1")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Get("jetPwEdit1")->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(Get<QCheckBox>("jetDefaultCheckBox1")->isChecked());
    EXPECT_FALSE(Get<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_EQ(Get<QComboBox>("ComboBox1")->currentIndex(), 1);
    // ProviderIdx 1 opens the window on the file page.
    EXPECT_EQ(CurrentPage(), QStringLiteral("jet4"));
    EXPECT_EQ(Get<QPushButton>("Button1")->text(), QStringLiteral("确定(&Y)"));
    EXPECT_EQ(Get<QPushButton>("Button2")->text(), QStringLiteral("取消"));
}

TEST_F(DBConfigFrmTest, WithoutCfgIniOpensOnTheServerPage)
{
    Open();
    EXPECT_EQ(Get<QComboBox>("ComboBox1")->currentIndex(), 0);
    EXPECT_EQ(CurrentPage(), QStringLiteral("mssql"));
    // Without a file the defaults apply: first provider, port 5432 and the default-file box
    // checked.
    EXPECT_EQ(Get("mssqlPortEdit1")->text(), QStringLiteral("5432"));
    EXPECT_TRUE(Get<QCheckBox>("jetDefaultCheckBox1")->isChecked());
}

TEST_F(DBConfigFrmTest, ProviderChoiceShowsItsPage)
{
    Open();
    auto* combo = Get<QComboBox>("ComboBox1");
    const QStringList providers{QStringLiteral("PostgreSQL 数据库服务器"), QStringLiteral("SQLite 数据库文件"),
                                QStringLiteral("ZnSoft Dip Provider for PostgreSQL")};
    ASSERT_EQ(combo->count(), providers.size());
    const char* pages[] = {"mssql", "jet4", "zndip"};
    // Back and forth, by keyboard as an operator would.
    combo->setFocus();
    // Moving one key step at a time through 2, 1, 0, 2 reaches each index both from below and from
    // above, passing the pages in between.
    for (int index : {2, 1, 0, 2}) {
        while (combo->currentIndex() != index)
            QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(combo->currentText(), providers[index]);
        EXPECT_EQ(CurrentPage(), QString::fromLatin1(pages[index]));
    }
}

TEST_F(DBConfigFrmTest, DefaultConnectionBoxDisablesTheFileControls)
{
    Open();
    Get<QComboBox>("ComboBox1")->setCurrentIndex(1);
    auto* box = Get<QCheckBox>("jetDefaultCheckBox1");
    ASSERT_TRUE(box->isChecked());
    const QColor buttonFace = Frm->palette().color(QPalette::Button);
    const QColor window = Frm->palette().color(QPalette::Base);
    // The two colours must differ, or the colour checks below could not tell enabled from
    // disabled.
    ASSERT_NE(buttonFace, window);

    // The first pass needs no click because the box starts checked; then it is cleared and set
    // again, testing both directions.
    for (bool useDefault : {true, false, true}) {
        if (box->isChecked() != useDefault)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        ASSERT_EQ(box->isChecked(), useDefault);
        EXPECT_EQ(Get<QPushButton>("jetFileButton1")->isEnabled(), !useDefault);
        for (const char* name : {"jetfileEdit1", "jetUserEdit1", "jetPwEdit1"}) {
            QLineEdit* edit = Get(name);
            EXPECT_EQ(edit->isEnabled(), !useDefault) << name;
            // Whichever colour group the style paints a disabled edit with.
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                EXPECT_EQ(edit->palette().color(group, QPalette::Base), useDefault ? buttonFace : window)
                    << name << " " << useDefault << " " << group;
        }
    }
}

TEST_F(DBConfigFrmTest, EnterMovesToTheNextControl)
{
    Open();
    Frm->activateWindow();
    Get("mssqlServerEdit1")->setFocus();
    // Return and Enter both move focus on without closing the window or showing any message.
    QTest::keyClick(Get("mssqlServerEdit1"), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), Get("mssqlPortEdit1"));
    QTest::keyClick(Get("mssqlPortEdit1"), Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), Get("mssqlDbEdit1"));
    EXPECT_TRUE(Frm->isVisible());
    EXPECT_TRUE(Script.Entries.isEmpty());
}

struct OkCase {
    const char* Name;
    std::function<void(DBConfigFrmTest&)> Fill;
    // An empty message means the case expects OK to accept and save.
    const char* Message;      // "" when OK goes through
    const char* Connection;   // what the saved settings connect with; "%default" for the default file
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const OkCase& c, std::ostream* os) { *os << c.Name; }

class DBConfigFrmOkTest : public DBConfigFrmTest, public testing::WithParamInterface<OkCase> {};

TEST_P(DBConfigFrmOkTest, SavesOrRefuses)
{
    const OkCase& k = GetParam();
    Open();
    Type("mssqlServerEdit1", QStringLiteral("db.local"));
    Type("mssqlDbEdit1", QStringLiteral("znck"));
    Type("mssqlUserEdit1", QStringLiteral("王"));
    Type("mssqlPwEdit1", QStringLiteral("secret"));
    // The case's changes run after the common values, so it can overwrite the port or password
    // typed above.
    k.Fill(*this);
    QTest::mouseClick(Get<QPushButton>("Button1"), Qt::LeftButton);

    const QString message = QString::fromUtf8(k.Message);
    if (message.isEmpty()) {
        EXPECT_TRUE(Script.Entries.isEmpty()) << Script.Last().toStdString();
        EXPECT_EQ(Frm->result(), QDialog::Accepted);
        EXPECT_FALSE(Frm->isVisible());
        // "%default" in the expected text stands for DefaultDatabasePath(), filled in here.
        const QString expected = QString::fromUtf8(k.Connection).replace(QStringLiteral("%default"), DefaultDatabasePath());
        EXPECT_EQ(Frm->ConnectionString(), expected);
        // A new configer reads the file just written, showing the settings survive a restart.
        EXPECT_EQ(TDBConfiger().ConnectionString(), expected);   // as the next start reads it
        EXPECT_EQ(TDBConfiger().MssqlPw, QStringLiteral("secret"));
    } else {
        // Exactly one message, framed by a leading CRLF and a trailing tab.
        EXPECT_EQ(Script.Texts(), QStringList{QStringLiteral("\r\n") + message + QStringLiteral("\t")});
        EXPECT_TRUE(Frm->isVisible());
        EXPECT_NE(Frm->result(), QDialog::Accepted);
        EXPECT_TRUE(ReadConfig().isEmpty());
        // The holder keeps what the file says, not the refused values.
        EXPECT_EQ(Frm->Configer().MssqlServer, QString());
        EXPECT_EQ(Frm->ConnectionString(), QString());
    }
}

// Each case's Name also becomes its test name through the generator at the end. Worked example:
// the first case expects the typed server values with the default port 5432, and no SSL part.
INSTANTIATE_TEST_SUITE_P(DBConfigFrmOk, DBConfigFrmOkTest, testing::Values(
    OkCase{"Server", [](DBConfigFrmTest&) {}, "",
           "Provider=QPSQL;Data Source=db.local;Port=5432;Initial Catalog=znck;User ID=王;Password=secret;"},
    OkCase{"ServerSmart",
           [](DBConfigFrmTest& t) {
               t.Type("mssqlPortEdit1", QStringLiteral("6432"));
               // With this box checked the port is left out of the connection string, even though
               // 6432 was typed.
               t.Get<QCheckBox>("CheckBox1")->setChecked(true);
           },
           "", "Provider=QPSQL;Data Source=db.local;Initial Catalog=znck;User ID=王;Password=secret;"},
    // the "SSL" choice asks the client library for an encrypted connection
    OkCase{"ServerSsl", [](DBConfigFrmTest& t) { t.Get<QCheckBox>("sslCheckBox1")->setChecked(true); }, "",
           "Provider=QPSQL;Data Source=db.local;Port=5432;Initial Catalog=znck;User ID=王;Password=secret;SSL Mode=require;"},
    OkCase{"DefaultFile",
           [](DBConfigFrmTest& t) { t.Get<QComboBox>("ComboBox1")->setCurrentIndex(1); },
           "", "Provider=QSQLITE;Data Source=%default;"},
    OkCase{"ChosenFile",
           [](DBConfigFrmTest& t) {
               t.Get<QComboBox>("ComboBox1")->setCurrentIndex(1);
               // Unchecking enables the file edit, so the typed path reaches it and is saved.
               t.Get<QCheckBox>("jetDefaultCheckBox1")->setChecked(false);
               t.Type("jetfileEdit1", QStringLiteral("/srv/仓库.db"));
           },
           "", "Provider=QSQLITE;Data Source=/srv/仓库.db;"},
    OkCase{"PortNotANumber",
           [](DBConfigFrmTest& t) { t.Type("mssqlPortEdit1", QStringLiteral("54x2")); },
           "\"54x2\" 不是有效的整数.", ""},
    OkCase{"PortEmpty",
           [](DBConfigFrmTest& t) { t.Type("mssqlPortEdit1", QString()); },
           "\"\" 不是有效的整数.", ""},
    // Even on another page, a bad port is refused: every control is saved.
    OkCase{"PortNotANumberOnFilePage",
           [](DBConfigFrmTest& t) {
               // "5.5" is not an integer, and switching to the file page afterwards does not spare
               // the port from the check.
               t.Type("mssqlPortEdit1", QStringLiteral("5.5"));
               t.Get<QComboBox>("ComboBox1")->setCurrentIndex(1);
           },
           "\"5.5\" 不是有效的整数.", ""},
    OkCase{"SemicolonInPassword",
           [](DBConfigFrmTest& t) { t.Type("mssqlPwEdit1", QStringLiteral("a;b")); },
           "密码不能包含分号\";\".", ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DBConfigFrmTest, CancelAndEscapeSaveNothing)
{
    const std::function<void(DBConfigFrmTest&)> ways[] = {
        [](DBConfigFrmTest& t) { QTest::mouseClick(t.Get<QPushButton>("Button2"), Qt::LeftButton); },
        [](DBConfigFrmTest& t) { QTest::keyClick(t.Get("mssqlServerEdit1"), Qt::Key_Escape); },
    };
    for (const auto& close : ways) {
        // A fresh window each pass; the file is still absent because neither way saved anything.
        Open();
        Type("mssqlServerEdit1", QStringLiteral("other.host"));
        // Choosing provider 2 before closing lets the test prove the holder still has provider 0.
        Get<QComboBox>("ComboBox1")->setCurrentIndex(2);
        close(*this);
        EXPECT_EQ(Frm->result(), QDialog::Rejected);
        EXPECT_FALSE(Frm->isVisible());
        EXPECT_TRUE(ReadConfig().isEmpty());
        EXPECT_EQ(Frm->Configer().ProviderIdx, 0);
        EXPECT_EQ(Frm->Configer().MssqlServer, QString());
    }
    // Neither way of closing showed a message.
    EXPECT_TRUE(Script.Entries.isEmpty());
}

} // namespace
