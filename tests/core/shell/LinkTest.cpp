/*
 * Tests links: CheckLinkInput and LinkInputMessage check and word the editor's input, TLink::Run
 * starts a program, opens a document or opens a web address, and TLink with TLinkSet keep links in
 * the database. A link is a title plus lpFile and lpParameters; when lpFile is the WebLinkFile
 * marker the parameters are the address, otherwise lpFile is a program or document and the
 * parameters its arguments. LinkRunTest routes every open request through TTestHost::Open and
 * records it, so nothing is shown, while real programs run and their effect is awaited on disk.
 */
#include "ScriptedPrompter.h"
#include "TestHost.h"
#include "shell/Link.h"

#include "data/Database.h"
#include "TestDb.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The editor's checks, in order, all reported together.
TEST(LinkInputTest, Checks)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("说明书.txt"));
    // Creating the empty file is enough, since only its existence is checked.
    QFile(existing).open(QIODevice::WriteOnly);
    const QString missing = dir.filePath(QStringLiteral("nothing.exe"));

    struct Case {
        const char* Name;
        QString Title;
        bool Web;
        QString Address;
        QString File;
        QStringList Messages;
    };
    const QString noTitle = QStringLiteral("\"标题\" 不能为空");
    const QString noAddress = QStringLiteral("\"网址\" 不能为空且应以 \"http://\" 开头");
    const QString noFile = QStringLiteral("\"文件地址\" 不能为空");
    // Messages come title first, then the address or the file, and only the part chosen by Web is
    // checked: a web link ignores File and a document ignores Address.
    const Case cases[] = {
        {"web link", QStringLiteral("公司主页"), true, QStringLiteral("http://www.example.com"), WebLinkFile, {}},
        {"address without http:// is accepted", QStringLiteral("主页"), true, QStringLiteral("www.example.com"), WebLinkFile, {}},
        {"empty title", QString(), true, QStringLiteral("http://"), WebLinkFile, {noTitle}},
        {"blank title", QStringLiteral("   "), true, QStringLiteral("http://"), WebLinkFile, {noTitle}},
        {"empty address", QStringLiteral("主页"), true, QString(), WebLinkFile, {noAddress}},
        {"title and address", QString(), true, QString(), WebLinkFile, {noTitle, noAddress}},
        {"existing document", QStringLiteral("说明书"), false, QStringLiteral("http://"), existing, {}},
        {"empty file", QStringLiteral("说明书"), false, QString(), QString(), {noFile}},
        {"missing file", QStringLiteral("说明书"), false, QString(), missing,
         {QStringLiteral("文件 %1 不存在").arg(missing)}},
        {"document ignores the address", QString(), false, QString(), missing,
         {noTitle, QStringLiteral("文件 %1 不存在").arg(missing)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(CheckLinkInput(c.Title, c.Web, c.Address, c.File), c.Messages);
    }
}

TEST(LinkInputTest, MessagesShownTogether)
{
    // The heading ends with a tab and a CR, each message is preceded by a CR, and a full stop
    // follows the last one.
    EXPECT_EQ(LinkInputMessage({QStringLiteral("\"标题\" 不能为空"), QStringLiteral("\"文件地址\" 不能为空")}),
              QStringLiteral("请按以下提示完成各项内容:\t\r\r\"标题\" 不能为空\r\"文件地址\" 不能为空."));
}

// Records what would have been opened instead of opening it.
class LinkRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Every open request is recorded in Opened and reported as done; a test can replace Open
        // to make it fail.
        m_host.Open = [this](const QUrl& url) {
            Opened << url;
            return true;
        };
    }

    // Builds an unsaved link titled "t", the title that appears in the message for a link with no
    // file.
    static TLink Make(const QString& file, const QString& parameters)
    {
        TLink link;
        link.Title = QStringLiteral("t");
        link.lpFile = file;
        link.lpParameters = parameters;
        return link;
    }

    // A started program runs apart from the test, so its output file is polled every 20 ms for up
    // to 10 seconds.
    static bool WaitForFile(const QString& path)
    {
        QDeadlineTimer deadline(10000);
        while (!QFileInfo::exists(path) && !deadline.hasExpired())
            QTest::qWait(20);
        return QFileInfo::exists(path);
    }

    QList<QUrl> Opened;
    QTemporaryDir Dir;
    TTestHost m_host;
};

TEST_F(LinkRunTest, AWebLinkOpensTheAddressInTheBrowser)
{
    // A web link hands its parameters to Open as the URL, query included.
    EXPECT_TRUE(Make(WebLinkFile, QStringLiteral("http://www.example.com/a?b=1")).Run());
    // The marker in another letter case is still the browser.
    EXPECT_TRUE(Make(QStringLiteral("iexplore.exe"), QStringLiteral("www.example.com")).Run());
    ASSERT_EQ(Opened.size(), 2);
    EXPECT_EQ(Opened[0], QUrl(QStringLiteral("http://www.example.com/a?b=1")));
    EXPECT_EQ(Opened[1].host(), QStringLiteral("www.example.com"));
}

TEST_F(LinkRunTest, AProgramStartsWithItsParametersAsArguments)
{
    const QString plain = Dir.filePath(QStringLiteral("made"));
    const QString spaced = Dir.filePath(QStringLiteral("with space;$(echo x)"));
    // Quoting keeps one argument together, and nothing in it is interpreted by a shell.
    const QString parameters = plain + QStringLiteral(" \"") + spaced + QStringLiteral("\"");
    // Both files appearing, the second under its exact name with ";" and "$(echo x)" in it, shows
    // the quoted part arrived as one literal argument.
    ASSERT_TRUE(Make(QStringLiteral("/usr/bin/touch"), parameters).Run());
    EXPECT_TRUE(WaitForFile(plain));
    EXPECT_TRUE(WaitForFile(spaced));
    // Starting a program goes around the host: nothing is opened through it.
    EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(LinkRunTest, AProgramNameIsFoundOnTheSearchPath)
{
    const QString made = Dir.filePath(QStringLiteral("by-name"));
    // A bare program name is resolved on the search path, and a single parameter becomes one
    // argument.
    ASSERT_TRUE(Make(QStringLiteral("touch"), made).Run());
    EXPECT_TRUE(WaitForFile(made));
}

TEST_F(LinkRunTest, ADocumentOpensWithTheDesktop)
{
    const QString doc = Dir.filePath(QStringLiteral("价格表.txt"));
    QFile(doc).open(QIODevice::WriteOnly);
    EXPECT_TRUE(Make(doc, QStringLiteral("http://")).Run());
    ASSERT_EQ(Opened.size(), 1);
    EXPECT_EQ(Opened[0], QUrl::fromLocalFile(doc));
}

TEST_F(LinkRunTest, AMissingTargetStartsNothingAndSaysWhy)
{
    // The missing file names its path, the unknown program its name, the empty link its title "t",
    // and a web address of only blanks is reported as empty.
    const struct {
        QString file;
        QString parameters;
        QString why;
    } cases[] = {
        {Dir.filePath(QStringLiteral("gone.sh")), QString(), QStringLiteral("文件 %1 不存在.").arg(Dir.filePath(QStringLiteral("gone.sh")))},
        {QStringLiteral("no-such-program-here"), QString(), QStringLiteral("没有找到程序\"no-such-program-here\".")},
        {QString(), QString(), QStringLiteral("\"t\"没有指定文件或程序.")},
        {WebLinkFile, QStringLiteral("  "), QStringLiteral("网址\"\"无效.")},
    };
    for (const auto& c : cases) {
        QString why;
        EXPECT_FALSE(Make(c.file, c.parameters).Run(&why));
        EXPECT_EQ(why, c.why);
    }
    // None of the failures reached the host.
    EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(LinkRunTest, ADocumentWithoutAProgramToOpenItSaysSo)
{
    const QString doc = Dir.filePath(QStringLiteral("价格表.txt"));
    QFile(doc).open(QIODevice::WriteOnly);
    // When Open fails, Run returns false and why says no program could open the document.
    m_host.Open = [](const QUrl&) { return false; };
    QString why;
    EXPECT_FALSE(Make(doc, QString()).Run(&why));
    EXPECT_EQ(why, QStringLiteral("无法打开 %1: 没有找到能打开它的程序.").arg(doc));
}

class LinkSetTest : public DbTest {};

TEST_P(LinkSetTest, AddEditDeleteAndList)
{
    TLink a;
    a.Title = QStringLiteral("公司主页");
    a.lpFile = WebLinkFile;
    a.lpParameters = QStringLiteral("http://www.example.com");
    a.Note = QStringLiteral("打开公司网站");
    // Insert gives the link a new Id; the second insert gets a larger one, and the list below
    // comes back in that order.
    a.Insert();
    EXPECT_NE(a.Id, -1);

    TLink b;
    b.Title = QStringLiteral("价格表");
    b.lpFile = QStringLiteral("/srv/价格表.ods");
    b.lpParameters = QStringLiteral("http://");
    b.Insert();
    EXPECT_GT(b.Id, a.Id);

    TLink loaded;
    ASSERT_TRUE(loaded.Load(a.Id));
    EXPECT_EQ(loaded.Id, a.Id);
    // A link inserted without a group set loads with group 0.
    EXPECT_EQ(loaded.GroupId, 0);
    EXPECT_EQ(loaded.Title, a.Title);
    EXPECT_EQ(loaded.lpFile, a.lpFile);
    EXPECT_EQ(loaded.lpParameters, a.lpParameters);
    EXPECT_EQ(loaded.Note, a.Note);

    loaded.Title = QStringLiteral("总部主页");
    loaded.Note = QString();
    // Update writes the new title and the cleared note, which the list then shows.
    loaded.Update();

    TLinkSet set;
    set.Open();
    TDataSet* ds = set.DataSet();
    ASSERT_EQ(ds->RecordCount(), 2);
    // The Id column is hidden in the list, while the other fields carry their display labels.
    EXPECT_FALSE(set.IdField->Visible);
    EXPECT_EQ(set.TitleField->DisplayLabel(), QStringLiteral("标题"));
    EXPECT_EQ(set.lpFileField->DisplayLabel(), QStringLiteral("文件"));
    EXPECT_EQ(set.lpParametersField->DisplayLabel(), QStringLiteral("参数"));
    EXPECT_EQ(set.NoteField->DisplayLabel(), QStringLiteral("说明"));
    ds->First();
    EXPECT_EQ(set.IdField->AsInteger(), a.Id);
    EXPECT_EQ(set.TitleField->AsString(), QStringLiteral("总部主页"));
    EXPECT_TRUE(set.NoteField->AsString().isEmpty());
    ds->Next();
    EXPECT_EQ(set.TitleField->AsString(), QStringLiteral("价格表"));

    // After Delete, Load fails and leaves Id at -1; Refresh reruns the query so the open set shows
    // one row.
    b.Delete();
    TLink gone;
    EXPECT_FALSE(gone.Load(b.Id));
    EXPECT_EQ(gone.Id, -1);
    set.Refresh();
    EXPECT_EQ(ds->RecordCount(), 1);
}

TEST_P(LinkSetTest, RunningADeletedLinkSaysSo)
{
    QList<QUrl> opened;
    TTestHost host;
    host.Open = [&](const QUrl& u) { opened << u; return true; };
    TLink a;
    a.Title = QStringLiteral("主页");
    a.lpFile = WebLinkFile;
    a.lpParameters = QStringLiteral("http://www.example.com");
    a.Insert();
    // script collects the texts that would be shown to the operator, so the message for a deleted
    // link can be compared.
    TScriptedPrompter script;
    EXPECT_TRUE(RunLinkById(a.Id));
    a.Delete();
    // The deleted id fails without opening anything, so only the first run's URL is in opened.
    EXPECT_FALSE(RunLinkById(a.Id));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(script.Texts(), QStringList{QStringLiteral("\r\n该工具已被删除, 请重新打开菜单.\t")});
}

ZNCK_ON_BOTH_ENGINES(LinkSetTest);

} // namespace
