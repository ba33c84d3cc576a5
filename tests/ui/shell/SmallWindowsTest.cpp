/*
 * Checks three small shell windows (the about box, the daily-tips window and the first-use welcome
 * window) by building each one and reading or clicking its widgets. The about tests need no
 * database, except the one that compares the shown data source with the open connection. The tips
 * and welcome suites run on SettingsDbTest, because both windows read their check box from, and
 * write it straight back to, TKeyValue settings 1 and 2. UrlCatcher takes the place of the
 * desktop, so following a link records a URL instead of launching anything.
 */
#include "shell/TipsFrm.h"
#include "shell/WelcomeFrm.h"
#include "shell/aboutFrm.h"

#include "TestDb.h"
#include "data/Database.h"
#include "services/KeyValue.h"
#include "base/Home.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

// Catches what the about window asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL passed to Open, in arrival order; the install-path test expects exactly one.
    QList<QUrl> Opened;
public slots:
    // Must stay a slot: QDesktopServices::setUrlHandler calls it by the name "Open" through the
    // meta-object system, and a plain method would not be found.
    void Open(const QUrl& url) { Opened << url; }
};

namespace {

// A database with the settings table, whether or not the schema has created it already.
class SettingsDbTest : public DbTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so that Db() is open before the table is created.
        DbTest::SetUp();
        // A skipped test has no connection to create the table in.
        if (IsSkipped())
            return;
        // "if not exists" keeps this harmless when the schema already made the table, and gives
        // the settings tests a keyvalue table either way.
        Db().Execute(QStringLiteral("create table if not exists keyvalue(KeyId integer primary key, [Value] varchar(255), "
                                    "Vint integer, Vstr text, Vfloat float, Vbool boolean)"));
    }
};

TEST(aboutFrm, ShowsTheProductTexts)
{
    TaboutFrm about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于..."));
    EXPECT_EQ(about.LblProductName->text(), QStringLiteral("泽诺仓库管理系统"));
    EXPECT_EQ(about.LblVersion->text(), QStringLiteral("单机版 3.42.80201 Build080201"));
    EXPECT_EQ(about.LblProductCode->text(), QStringLiteral("ZNCK"));
    EXPECT_EQ(about.BtnClose->text(), QStringLiteral("确定"));
    EXPECT_EQ(about.BtnUserInfo->text(), QStringLiteral("用户信息"));
    // The help topic ties the window to the "about" help page.
    EXPECT_EQ(about.HelpTopic(), QStringLiteral("about"));
}

TEST(aboutFrm, TheInstallPathOpensTheHomeFolder)
{
    UrlCatcher catcher;
    // The handler is registered before the window exists and removed before any ASSERT can return
    // early, so a failing test never leaves it installed for later tests.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    TaboutFrm about;
    // The label is rich text holding a link, so the home folder appears HTML-escaped.
    EXPECT_TRUE(about.LblPath->text().contains(HomeFolder().toHtmlEscaped()));
    // Takes the first href attribute; if the label had none, captured(1) is empty and the catcher
    // count check fails.
    const QString href = QRegularExpression(QStringLiteral("href=\"([^\"]+)\"")).match(about.LblPath->text()).captured(1);
    // Emitting linkActivated directly stands in for a click on the link without needing its
    // position on screen.
    emit about.LblPath->linkActivated(href);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.Opened.size(), 1);
    EXPECT_EQ(catcher.Opened.first().toLocalFile(), HomeFolder());
}

TEST(aboutFrm, UserInfoWaitsForAHandler)
{
    TaboutFrm plain;
    // With no handler set, the button starts disabled.
    EXPECT_FALSE(plain.BtnUserInfo->isEnabled());

    QList<QWidget*> opened;
    // The default handler is in force only while `about` is built and is cleared right after, so
    // `plain` and later tests see none.
    TaboutFrm::SetDefaultUserInfoHandler([&](QWidget* parent) { opened << parent; });
    TaboutFrm about;
    TaboutFrm::SetDefaultUserInfoHandler({});
    ASSERT_TRUE(about.BtnUserInfo->isEnabled());
    QTest::mouseClick(about.BtnUserInfo, Qt::LeftButton);
    // The handler gets the about window itself as its parent.
    EXPECT_EQ(opened, QList<QWidget*>{&about});

    // An empty per-window handler disables the button again.
    about.SetUserInfoHandler({});
    EXPECT_FALSE(about.BtnUserInfo->isEnabled());
}

using aboutFrmDb = DbTest;

TEST_P(aboutFrmDb, ShowsTheDataAddressOfTheConnection)
{
    TaboutFrm about;
    // Guards against both sides being empty, which would let the next comparison pass trivially.
    EXPECT_FALSE(Db().GetDataSource().isEmpty());
    EXPECT_EQ(about.LblDataSource->text(), Db().GetDataSource());
}

ZNCK_ON_BOTH_ENGINES(aboutFrmDb);

using TipsFrmDb = SettingsDbTest;

// The memo shows each tip after two line breaks, so the expected texts carry the same prefix.
QString Tip(const QString& text) { return QStringLiteral("\n\n") + text; }

TEST_P(TipsFrmDb, EveryPressShowsOneOfTheTipsAtRandom)
{
    TTipsFrm tips;
    EXPECT_EQ(tips.windowTitle(), QStringLiteral("每日一贴"));
    EXPECT_TRUE(tips.MemoTip->isReadOnly());
    const QString a = QStringLiteral("双击桌面上的图标可以打开对应的窗口。");
    const QString b = QStringLiteral("按 F1 可以查看当前窗口的帮助。");
    tips.AddTip(a);
    tips.AddTip(b);
    const QSet<QString> allowed = {Tip(a), Tip(b)};

    tips.show();
    // The tip shown on show() counts as well.
    QSet<QString> seen = {tips.MemoTip->toPlainText()};
    for (int i = 0; i < 40; ++i) {
        // Previous and Next are alternated; both lead to a random tip, so direction does not
        // change what may appear.
        QTest::mouseClick(i % 2 ? tips.BtnPrevious : tips.BtnNext, Qt::LeftButton);
        seen << tips.MemoTip->toPlainText();
    }
    // both tips turn up (a miss has odds of 1 in 2^40), and nothing else does
    EXPECT_EQ(seen, allowed);
    tips.close();
}

TEST_P(TipsFrmDb, WithoutTipsTheTextStaysEmpty)
{
    TTipsFrm tips;
    tips.show();
    QTest::mouseClick(tips.BtnNext, Qt::LeftButton);
    // With no tips added, a press leaves the memo empty.
    EXPECT_TRUE(tips.MemoTip->toPlainText().isEmpty());
    tips.close();
}

TEST_P(TipsFrmDb, TheCheckBoxIsSettingOneWrittenAtOnce)
{
    // The window reads setting 1 when built, so the value is set before construction.
    TKeyValue::SetValue(1, false);
    TTipsFrm tips;
    EXPECT_EQ(tips.ChkShowTips->text(), QStringLiteral("启动时显示每日一贴"));
    EXPECT_FALSE(tips.ChkShowTips->isChecked());

    // Each click writes at once; the GetBool defaults are the opposite of the expected value, so a
    // missing row would fail the check.
    tips.ChkShowTips->click();
    EXPECT_TRUE(TKeyValue::GetBool(1, false));
    tips.ChkShowTips->click();
    EXPECT_FALSE(TKeyValue::GetBool(1, true));

    TKeyValue::SetValue(1, true);
    TTipsFrm again;
    EXPECT_TRUE(again.ChkShowTips->isChecked());
}

TEST_P(TipsFrmDb, AMissingSettingShowsTipsAtStartup)
{
    // Without the row, GetBool falls back to a default that the window turns into a checked box.
    Db().Execute(QStringLiteral("delete from keyvalue where KeyId=1"));
    TTipsFrm tips;
    EXPECT_TRUE(tips.ChkShowTips->isChecked());
}

ZNCK_ON_BOTH_ENGINES(TipsFrmDb);

using WelcomeFrmDb = SettingsDbTest;

TEST_P(WelcomeFrmDb, ShowsTheFiveSteps)
{
    TWelcomeFrm welcome;
    EXPECT_EQ(welcome.windowTitle(), QStringLiteral("首次使用"));
    EXPECT_EQ(welcome.LblHeading->text(), QStringLiteral("快速使用本软件"));
    EXPECT_EQ(welcome.BtnClose->text(), QStringLiteral("关闭"));
    QStringList titles, texts;
    // StepTitles and StepTexts are read at the same index, so both lists are expected to hold the
    // same number of labels.
    for (int i = 0; i < welcome.StepTitles.size(); ++i) {
        titles << welcome.StepTitles.at(i)->text();
        texts << welcome.StepTexts.at(i)->text();
        EXPECT_TRUE(welcome.StepTitles.at(i)->font().bold());
        EXPECT_EQ(welcome.StepTitles.at(i)->palette().color(QPalette::WindowText), QColor(Qt::blue));
    }
    EXPECT_EQ(titles, (QStringList{"1.了解学习", "2.初始化演示数据,准备试用", "3.设置必要的基础资料", "4.初始库存及价格",
                                   "5.库存查询校正,开始日常业务操作"}));
    EXPECT_EQ(texts, (QStringList{"通过演示数据快速了解软件功能及界面，并理解设计思路", "文件 -> 初始化数据",
                                  "在资料菜单下的仓库、货品、客户、供应商、部门及员工",
                                  "分别为各个仓库做盘点单(盘盈)来初始化库存及价格", "库存初始完成后,即可开始正常的出入库工作"}));
}

TEST_P(WelcomeFrmDb, TheCheckBoxStoresTheOppositeInSettingTwo)
{
    // Setting 2 true shows an unchecked box: the box holds the inverse of the stored value.
    TKeyValue::SetValue(2, true);
    TWelcomeFrm welcome;
    EXPECT_EQ(welcome.ChkSeen->text(), QStringLiteral("我已经看过了，以后请不要再显示此页面"));
    EXPECT_FALSE(welcome.ChkSeen->isChecked());

    welcome.ChkSeen->click();
    // Checking the box stores false; unchecking stores true again.
    EXPECT_FALSE(TKeyValue::GetBool(2, true));
    welcome.ChkSeen->click();
    EXPECT_TRUE(TKeyValue::GetBool(2, false));

    TKeyValue::SetValue(2, false);
    TWelcomeFrm again;
    EXPECT_TRUE(again.ChkSeen->isChecked());
}

ZNCK_ON_BOTH_ENGINES(WelcomeFrmDb);

} // namespace

#include "SmallWindowsTest.moc"
