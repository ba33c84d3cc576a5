/*
 * Checks the built-in help: that each window's help topic and each listed topic has a page under
 * the :/help resources, that links between pages and from the index are complete, and that pages
 * use the program's word for login. The viewer tests drive ShowTopic, the note for a missing
 * topic, back, forward and home navigation, the one shared viewer returned by
 * THelpViewerFrm::Open, and the shared style sheet. A page is identified by the file name of the
 * browser's source URL.
 */
#include "base/HelpViewerFrm.h"

#include "services/CompanyInfoFrm.h"
#include "services/OperatorEditorFrm.h"
#include "services/PasswordChangerFrm.h"
#include "shell/BuggerFrm.h"
#include "base/FrmCommon.h"
#include "shell/PickMenuFrm.h"
#include "shell/ToolEditorFrm.h"
#include "shell/WelcomeFrm.h"
#include "shell/TipsFrm.h"
#include "shell/aboutFrm.h"
#include "stock/StockNotEnoughDlgFrm.h"

#include "ScriptedPrompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Only the file name is kept, so a page compares as "faq.htm" whatever its resource path.
QString PageFile(const THelpViewerFrm& v) { return v.Browser->source().fileName(); }

TEST(HelpPages, EveryWindowWithHelpHasItsPage)
{
    TScriptedPrompter noDatabase; // the settings these windows read are not needed here
    TaboutFrm about;
    TTipsFrm tips;
    TWelcomeFrm welcome;
    TPasswordChangerFrm passwordChanger;
    TOperatorEditorFrm operatorEditor;
    TPickMenuFrm pickMenu({}, QString());
    TToolEditorFrm toolEditor;   // a new entry reads nothing
    TStockNotEnoughDlgFrm stockShortage;
    TBuggerFrm bugger{TErrorReportInfo()};
    TCompanyInfoFrm companyInfo;
    // Fixed topics plus each window's own topic; the company window's topic is taken from its
    // object name instead.
    for (const QString& topic : {QStringLiteral("index"), QStringLiteral("main"), QStringLiteral("faq"),
                                 QStringLiteral("DBConfig"), about.HelpTopic(), tips.HelpTopic(), welcome.HelpTopic(),
                                 passwordChanger.HelpTopic(), operatorEditor.HelpTopic(), pickMenu.HelpTopic(),
                                 toolEditor.HelpTopic(), stockShortage.HelpTopic(), bugger.HelpTopic(),
                                 HelpTopicFromName(companyInfo.objectName())})
        EXPECT_TRUE(HelpPageExists(topic)) << topic.toStdString();
    // windows that read the database as they open: their topics from their object names
    for (const char* name : {"LoginFrm", "OperatorsFrm", "HouseRightsFrm", "OptionEdtFrm", "PickListFrm", "ToolsFrm",
                             "FeedbackFrm"})
        EXPECT_TRUE(HelpPageExists(HelpTopicFromName(QLatin1String(name)))) << name;
    // A name with no page, and the empty topic, must both be reported as missing.
    EXPECT_FALSE(HelpPageExists(QStringLiteral("HouseList")));
    EXPECT_FALSE(HelpPageExists(QString()));
}

TEST(HelpPages, EveryLinkBetweenPagesLeadsToAPage)
{
    const QStringList topics = {QStringLiteral("index"), QStringLiteral("main"), QStringLiteral("faq"),
                                QStringLiteral("DBConfig"), QStringLiteral("about"), QStringLiteral("Tips"),
                                QStringLiteral("Welcome"), QStringLiteral("Login"), QStringLiteral("PasswordChanger"),
                                QStringLiteral("Operators"), QStringLiteral("OperatorEditor"), QStringLiteral("HouseRights"),
                                QStringLiteral("CompanyInfo"), QStringLiteral("OptionEdt"), QStringLiteral("PickList"),
                                QStringLiteral("PickMenu"), QStringLiteral("Tools"), QStringLiteral("ToolEditor"),
                                QStringLiteral("StockNotEnoughDlg"), QStringLiteral("Bugger"), QStringLiteral("Feedback")};
    // Captures the target of a quoted link ending in ".htm" with no anchor, so href="faq.htm"
    // yields "faq" while "faq.htm#a" does not match.
    const QRegularExpression href(QStringLiteral("href=\"([^\"#]+)\\.htm\""));
    for (const QString& topic : topics) {
        QFile file(HelpPageUrl(topic).toString().mid(3)); // "qrc:/help/x.htm" -> ":/help/x.htm"
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << topic.toStdString();
        const QString html = QString::fromUtf8(file.readAll());
        for (auto it = href.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(HelpPageExists(target)) << topic.toStdString() << " -> " << target.toStdString();
        }
    }
}

TEST(HelpPages, TheIndexListsEveryPage)
{
    QFile index(QStringLiteral(":/help/index.htm"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(index.readAll());
    // Every resource file other than the index itself must appear in the index as an exact href.
    for (const QString& name : QDir(QStringLiteral(":/help")).entryList(QDir::Files)) {
        if (name == QStringLiteral("index.htm"))
            continue;
        EXPECT_TRUE(html.contains(QStringLiteral("href=\"%1\"").arg(name))) << name.toStdString();
    }
}

TEST(HelpPages, SayLoginWithTheProgramsOwnWord)
{
    // the windows say "登陆"; the help must match what the operator sees
    for (const QString& name : QDir(QStringLiteral(":/help")).entryList(QDir::Files)) {
        QFile file(QStringLiteral(":/help/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("登录"))) << name.toStdString();
    }
}

TEST(HelpViewer, ShowsThePageOfATopicWhateverItsLetterCase)
{
    THelpViewerFrm v;
    EXPECT_TRUE(v.ShowTopic(QStringLiteral("faq")));
    EXPECT_EQ(PageFile(v), QStringLiteral("faq.htm"));
    EXPECT_TRUE(v.Browser->toPlainText().contains(QStringLiteral("cfg.ini")));
    // A topic that was found shows no note.
    EXPECT_TRUE(v.LblNote->isHidden());

    // The lowercase topic still opens DBConfig.htm, so the lookup ignores letter case.
    EXPECT_TRUE(v.ShowTopic(QStringLiteral("dbconfig")));
    EXPECT_EQ(PageFile(v), QStringLiteral("DBConfig.htm"));
    EXPECT_TRUE(v.Browser->toPlainText().contains(QStringLiteral("使用默认连接")));
}

TEST(HelpViewer, AMissingTopicShowsTheIndexWithANote)
{
    THelpViewerFrm v;
    EXPECT_FALSE(v.ShowTopic(QStringLiteral("HouseList")));
    EXPECT_EQ(PageFile(v), QStringLiteral("index.htm"));
    EXPECT_FALSE(v.LblNote->isHidden());
    EXPECT_EQ(v.LblNote->text(), QStringLiteral("没有找到该主题的帮助"));

    // the note goes once the reader moves on
    v.Browser->setSource(HelpPageUrl(QStringLiteral("main")));
    EXPECT_TRUE(v.LblNote->isHidden());
}

TEST(HelpViewer, BackForwardAndHome)
{
    THelpViewerFrm v;
    v.ShowTopic(QStringLiteral("main"));
    // The first page shown has no history behind it.
    EXPECT_FALSE(v.BtnBack->isEnabled());
    v.ShowTopic(QStringLiteral("faq"));
    ASSERT_TRUE(v.BtnBack->isEnabled());
    QTest::mouseClick(v.BtnBack, Qt::LeftButton);
    EXPECT_EQ(PageFile(v), QStringLiteral("main.htm"));
    ASSERT_TRUE(v.BtnForward->isEnabled());
    QTest::mouseClick(v.BtnForward, Qt::LeftButton);
    EXPECT_EQ(PageFile(v), QStringLiteral("faq.htm"));
    QTest::mouseClick(v.BtnHome, Qt::LeftButton);
    EXPECT_EQ(PageFile(v), QStringLiteral("index.htm"));
}

TEST(HelpViewer, OpeningHelpShowsOneSharedViewer)
{
    SetHelpHandler({});
    OpenHelp(QStringLiteral("Tips"));
    QPointer<THelpViewerFrm> first = THelpViewerFrm::Open(QStringLiteral("Welcome"));
    QPointer<THelpViewerFrm> again = THelpViewerFrm::Open(QStringLiteral("about"));
    // The second Open returns the same viewer, now showing the later topic.
    EXPECT_EQ(first, again);
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(PageFile(*first), QStringLiteral("about.htm"));
    first->close();
    // Delivering deferred deletions shows that closing the viewer scheduled its deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

} // namespace

namespace {
// The pages share one style sheet; a heading shows in its colour.
TEST(HelpViewer, PagesTakeTheSharedStyleSheet)
{
    THelpViewerFrm v;
    ASSERT_TRUE(v.ShowTopic(QStringLiteral("main")));
    // The page's first block is the heading whose colour the shared style sheet sets.
    const QTextBlock heading = v.Browser->document()->firstBlock();
    EXPECT_EQ(heading.charFormat().foreground().color(), QColor(0x1F, 0x4E, 0x9A)) << heading.text().toStdString();
}
} // namespace
