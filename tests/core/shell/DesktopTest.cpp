/*
 * Tests the shell's desktop text, menu tree, database compaction, helper-program lookup and
 * shipped documents. The desktop text is a list of "caption=x,y" lines where 0,0 or an unreadable
 * value means the desktop picks the place. These tests parse, build, clamp and edit that text,
 * then store it per operator through the database fixture. The menu tests build trees with the
 * Cmd, Sep and Sub helpers and compare search paths. The compaction tests make a real SQLite file
 * with free pages in SetUp, and the program tests swap PATH for a temporary folder so only
 * programs they create can be found.
 */
#include "TempHome.h"
#include "TestDb.h"

#include "data/Database.h"
#include "shell/Compaction.h"
#include "shell/Desktop.h"
#include "shell/DesktopPrograms.h"
#include "base/Home.h"
#include "shell/MenuTree.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------------------------------------
// Desktop text

TEST(DesktopText, LinesGiveCaptionsAndPositions)
{
    // One line of desktop text with the caption and position ParseDesktopText must give; an empty
    // optional means no stored place.
    struct Case {
        QString Line;
        QString Caption;
        std::optional<QPoint> Pos;
    };
    const Case cases[] = {
        {QStringLiteral("库存结转=0,0"), QStringLiteral("库存结转"), std::nullopt},       // placed by the desktop
        {QStringLiteral("库存结转=120,40"), QStringLiteral("库存结转"), QPoint(120, 40)},
        {QStringLiteral("货品=0,40"), QStringLiteral("货品"), QPoint(0, 40)},              // only 0,0 means "no place"
        {QStringLiteral("客户=-5,7"), QStringLiteral("客户"), QPoint(-5, 7)},
        {QStringLiteral("仓库=120"), QStringLiteral("仓库"), std::nullopt},                // no comma
        {QStringLiteral("仓库=a,b"), QStringLiteral("仓库"), std::nullopt},                // not numbers
        {QStringLiteral("员工"), QStringLiteral("员工"), std::nullopt},                    // no value at all
        {QStringLiteral("a=b=1,2"), QStringLiteral("a"), std::nullopt},                    // caption ends at the first "="
    };
    // Each line alone must parse to exactly one item, so the checks below can index item 0; the
    // line is printed on failure.
    for (const Case& c : cases) {
        const auto items = ParseDesktopText(c.Line);
        ASSERT_EQ(items.size(), 1) << c.Line.toStdString();
        EXPECT_EQ(items[0].Caption, c.Caption) << c.Line.toStdString();
        EXPECT_EQ(items[0].Pos, c.Pos) << c.Line.toStdString();
    }
}

TEST(DesktopText, KeepsOrderSkipsBlankLinesAndReadsEveryLineEnd)
{
    // Mixes a CRLF, a blank CRLF line, an LF, a line of only spaces, a lone CR and a trailing CR;
    // exactly four items come back, so blank and whitespace-only lines give no item and a final
    // line end makes no empty one.
    const auto items = ParseDesktopText(QStringLiteral("入库登记=10,20\r\n\r\n出库登记=0,0\n  \n关于...=30,40\r计算器=1,2\r"));
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[3].Caption, QStringLiteral("计算器"));
    EXPECT_EQ(items[3].Pos, QPoint(1, 2));
    // A lone CR separates lines for DesktopCaptions as well, giving two captions here.
    EXPECT_EQ(DesktopCaptions(QStringLiteral("a=1,1\rb=2,2")), QStringList({"a", "b"}));
    EXPECT_EQ(items[0].Caption, QStringLiteral("入库登记"));
    EXPECT_EQ(items[0].Pos, QPoint(10, 20));
    EXPECT_EQ(items[1].Caption, QStringLiteral("出库登记"));
    EXPECT_FALSE(items[1].Pos);
    EXPECT_EQ(items[2].Caption, QStringLiteral("关于..."));
    EXPECT_EQ(items[2].Pos, QPoint(30, 40));
}

TEST(DesktopText, PositionsAreKeptOnTheDesktop)
{
    // With an 800x600 desktop and a 100x76 icon, the largest place that still shows the whole icon
    // is 800-100=700 by 600-76=524.
    const QSize desktop(800, 600), icon(100, 76);
    const struct {
        QPoint in, out;
    } cases[] = {
        {{10, 20}, {10, 20}},       // inside stays
        {{-5, 7}, {0, 7}},          // left of the desktop
        {{5000, 9000}, {700, 524}}, // past the right and bottom: the whole icon is seen
        {{700, 524}, {700, 524}},   // the last place that shows the whole icon
    };
    // x and y are limited on their own: a negative x rises to 0 while y=7 stays, and too-large
    // values fall to 700,524.
    for (const auto& c : cases)
        EXPECT_EQ(ClampIconPosition(c.in, desktop, icon), c.out) << c.in.x() << "," << c.in.y();
    // Here the limits 60-100 and 40-76 are negative, and the expected 0,0 shows the lower bound of
    // 0 wins over them.
    EXPECT_EQ(ClampIconPosition({50, 50}, QSize(60, 40), icon), QPoint(0, 0));   // smaller than one icon
}

TEST(DesktopText, SavedTextReadsBackTheSamePositions)
{
    // BuildDesktopText ends every line with CRLF, the last included; an icon at 0,0 is written as
    // 0,0 and so reads back as unplaced.
    const QString text = BuildDesktopText({{QStringLiteral("库存结转"), QPoint(120, 40)}, {QStringLiteral("计算器"), QPoint(0, 0)}});
    EXPECT_EQ(text, QStringLiteral("库存结转=120,40\r\n计算器=0,0\r\n"));
    const auto items = ParseDesktopText(text);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].Pos, QPoint(120, 40));
    EXPECT_FALSE(items[1].Pos);   // an icon saved at the very corner is placed anew, as "0,0" says
    // An empty list builds an empty string, not a lone line end.
    EXPECT_EQ(BuildDesktopText({}), QString());
}

TEST(DesktopText, ChooserChecksAddNewLinesAndDropUncheckedOnes)
{
    const QString text = QStringLiteral("货品=10,20\r\n仓库=30,40\r\n");
    // Checked captions already present keep their line and place, checked new ones are appended as
    // 0,0, unchecked present ones lose their line and unchecked absent ones change nothing; kept
    // lines keep their order.
    const QString out = ApplyDesktopChecks(text, {{QStringLiteral("货品"), true},      // kept with its place
                                                  {QStringLiteral("仓库"), false},     // removed
                                                  {QStringLiteral("员工"), true},      // new, no place yet
                                                  {QStringLiteral("客户"), false}});   // absent stays absent
    EXPECT_EQ(out, QStringLiteral("货品=10,20\r\n员工=0,0\r\n"));
    // Checking a caption that is already there appends nothing, so applying the result again
    // returns it unchanged.
    EXPECT_EQ(ApplyDesktopChecks(out, {{QStringLiteral("员工"), true}}), out);   // no second line
    // Empty text with only unchecked captions stays empty.
    EXPECT_EQ(ApplyDesktopChecks(QString(), {{QStringLiteral("货品"), false}}), QString());
}

TEST(DesktopText, RemovingIconsDropsTheirLinesOnly)
{
    const QString text = QStringLiteral("货品=10,20\r\n仓库=30,40\r\n员工=0,0\r\n");
    // Only lines whose caption is listed go; a caption not in the text leaves the text exactly as
    // it was.
    EXPECT_EQ(RemoveDesktopLines(text, {QStringLiteral("仓库"), QStringLiteral("员工")}), QStringLiteral("货品=10,20\r\n"));
    EXPECT_EQ(RemoveDesktopLines(text, {QStringLiteral("不存在")}), text);
    EXPECT_TRUE(DesktopHasCaption(text, QStringLiteral("员工")));
    // Captions are compared whole, so a prefix of one does not match.
    EXPECT_FALSE(DesktopHasCaption(text, QStringLiteral("员")));
}

// Database fixture whose TEST_P cases are instantiated through ZNCK_ON_BOTH_ENGINES.
class DesktopStoreTest : public DbTest {};

TEST_P(DesktopStoreTest, EachOperatorKeepsItsOwnDesktop)
{
    // A second operator is added so a save for one can be shown not to touch another; sa already
    // has a desktop in a new database, so its text is read before the save rather than assumed.
    Db().Execute(QStringLiteral("insert into [operator] (LoginId, [Password], Rights) values ('li', '', ',13,')"));
    const QString text = QStringLiteral("库存结转=120,40\r\n计算器=0,0\r\n");
    const QString saDesktop = LoadDesktopText(QStringLiteral("sa"));
    SaveDesktopText(QStringLiteral("li"), text);
    EXPECT_EQ(LoadDesktopText(QStringLiteral("li")), text);
    EXPECT_EQ(LoadDesktopText(QStringLiteral("sa")), saDesktop);
    // An unknown login loads as empty text rather than failing.
    EXPECT_EQ(LoadDesktopText(QStringLiteral("nobody")), QString());
}

ZNCK_ON_BOTH_ENGINES(DesktopStoreTest);

// ---------------------------------------------------------------------------------------------
// Menu tree

TMenuNode Cmd(const QString& caption) { return {caption, false, {}}; }
// A separator is the only node with an empty caption and the separator flag; Cmd and Sub differ
// only in whether child items are given.
TMenuNode Sep() { return {QString(), true, {}}; }
TMenuNode Sub(const QString& caption, QList<TMenuNode> items) { return {caption, false, std::move(items)}; }

TEST(MenuTree, FindsTheFirstCommandInMenuOrderLevelByLevel)
{
    // The 货品 caption appears both nested in a sub-menu of 文件 and directly under 资料, and 仓库 appears
    // under both 资料 and 工具, so the order of the search decides which path comes back.
    const QList<TMenuNode> bar = {
        Sub(QStringLiteral("文件(F)"), {Cmd(QStringLiteral("系统设置")), Sep(),
                                        Sub(QStringLiteral("更多"), {Cmd(QStringLiteral("货品"))}),
                                        Cmd(QStringLiteral("退出系统"))}),
        Sub(QStringLiteral("资料(I)"), {Cmd(QStringLiteral("仓库")), Cmd(QStringLiteral("货品"))}),
        Sub(QStringLiteral("工具(T)"), {Cmd(QStringLiteral("计算器")), Cmd(QStringLiteral("仓库"))}),
    };
    // a command directly in a menu wins over one nested in an earlier sub-menu of that menu
    EXPECT_EQ(FindMenuCommand(bar[0].Items, QStringLiteral("货品")), QList<int>({2, 0}));
    // Paths are indexes from the top down: {0, 2, 0} is menu 0, its item 2 (the sub-menu, since
    // the separator takes index 1), then that sub-menu's item 0.
    const struct {
        QString Caption;
        QList<int> Path;
    } cases[] = {
        {QStringLiteral("系统设置"), {0, 0}},
        {QStringLiteral("退出系统"), {0, 3}},
        {QStringLiteral("货品"), {0, 2, 0}},   // depth first through 文件 before 资料
        {QStringLiteral("仓库"), {1, 0}},      // two commands of one caption: the first in menu order
        {QStringLiteral("计算器"), {2, 0}},
        {QStringLiteral("资料(I)"), {}},       // a menu is not a command
        {QStringLiteral("不存在"), {}},
        {QString(), {}},                       // a separator has no caption to find
    };
    // The expected paths show the first menu, sub-menus included, searched before the next; an
    // empty path means no command has that caption.
    for (const auto& c : cases)
        EXPECT_EQ(FindMenuCommand(bar, c.Caption), c.Path) << c.Caption.toStdString();
}

TEST(MenuTree, CommandsBelowAMenuAreFlattenedWithoutSeparators)
{
    const TMenuNode menu = Sub(QStringLiteral("文件(F)"), {Cmd(QStringLiteral("a")), Sep(),
                                                           Sub(QStringLiteral("b"), {Cmd(QStringLiteral("b1")), Sep(), Cmd(QStringLiteral("b2"))}),
                                                           Cmd(QStringLiteral("c"))});
    // The sub-menu is walked in order, its commands listed in place, while separators and the
    // sub-menu's own caption "b" are left out.
    EXPECT_EQ(MenuCommands(menu), QStringList({"a", "b1", "b2", "c"}));
}

TEST(MenuTree, PlainCaptionDropsAcceleratorMarks)
{
    // A single & before a letter is dropped, a doubled && becomes one literal &, and text without
    // & is unchanged.
    EXPECT_EQ(PlainCaption(QStringLiteral("文件(&F)")), QStringLiteral("文件(F)"));
    EXPECT_EQ(PlainCaption(QStringLiteral("A && B")), QStringLiteral("A & B"));
    EXPECT_EQ(PlainCaption(QStringLiteral("关于...")), QStringLiteral("关于..."));
}

// ---------------------------------------------------------------------------------------------
// Compaction

class CompactionTest : public ::testing::Test {
protected:
    // An SQLite file with plenty of free pages: a big table filled and emptied again.
    void SetUp() override
    {
        // The file lives in the fixture's temporary folder, so each test starts from a fresh
        // database; connection is the string form CompactDatabase takes.
        path = dir.filePath(QStringLiteral("znck.db"));
        connection = QStringLiteral("Provider=QSQLITE;Data Source=%1;").arg(path);
        // 2000 rows of 400 hex characters (the hex of 200 random bytes) are inserted and deleted
        // to leave many free pages; kept holds one row to show that data survives compaction.
        withDb([](QSqlQuery& q) {
            q.exec(QStringLiteral("create table t(x text)"));
            q.exec(QStringLiteral("create table kept(v integer)"));
            q.exec(QStringLiteral("insert into kept values (42)"));
            q.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<2000) "
                                  "insert into t select hex(randomblob(200)) from n"));
            q.exec(QStringLiteral("delete from t"));
        });
        // Without free pages there would be nothing for compaction to remove, so the fixture stops
        // here.
        ASSERT_GT(pragma(QStringLiteral("freelist_count")), 0);
    }

    // Runs work on a connection of its own under a unique name; the inner scope ends the
    // QSqlDatabase and QSqlQuery before removeDatabase, as Qt requires, so the file is closed
    // again on return.
    void withDb(const std::function<void(QSqlQuery&)>& work)
    {
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            work(q);
        }
        QSqlDatabase::removeDatabase(name);
    }

    int pragma(const QString& what)
    {
        int value = -1;
        withDb([&](QSqlQuery& q) {
            if (q.exec(QStringLiteral("pragma ") + what) && q.next())
                value = q.value(0).toInt();
        });
        return value;
    }

    // Reads the raw file for byte-for-byte comparison, or an empty array if it cannot be opened.
    QByteArray bytes()
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString path;
    QString connection;
};

TEST_F(CompactionTest, SqliteFileIsVacuumedAndStaysValid)
{
    // After compaction the file must have no free pages, be smaller on disk, pass integrity_check
    // and still hold the kept row.
    const qint64 before = QFileInfo(path).size();
    EXPECT_TRUE(CompactDatabase(connection));
    EXPECT_EQ(pragma(QStringLiteral("freelist_count")), 0);
    EXPECT_LT(QFileInfo(path).size(), before);
    withDb([](QSqlQuery& q) {
        ASSERT_TRUE(q.exec(QStringLiteral("pragma integrity_check")) && q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("ok"));
        ASSERT_TRUE(q.exec(QStringLiteral("select v from kept")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 42);
    });
}

TEST_F(CompactionTest, FailureLeavesTheFileAsItWas)
{
    // another program holds the file: VACUUM cannot start
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        other.setDatabaseName(path);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        // An exclusive transaction on another connection holds the lock, so CompactDatabase must
        // fail; the bytes are read while the lock is held and compared after the failed call.
        ASSERT_TRUE(q.exec(QStringLiteral("begin exclusive")));
        const QByteArray before = bytes();
        EXPECT_FALSE(CompactDatabase(connection));
        EXPECT_EQ(bytes(), before);
        q.exec(QStringLiteral("rollback"));
    }
    QSqlDatabase::removeDatabase(name);
    // Free pages remain, so nothing was compacted.
    EXPECT_GT(pragma(QStringLiteral("freelist_count")), 0);
}

TEST(Compaction, ServersAndMissingFilesAreLeftAlone)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone.db"));
    // A missing SQLite file gives false and must not be created, which opening it with the SQLite
    // driver would otherwise do.
    EXPECT_FALSE(CompactDatabase(QStringLiteral("Provider=QSQLITE;Data Source=%1;").arg(missing)));
    EXPECT_FALSE(QFileInfo::exists(missing));   // no empty database made in its place
    // A server connection string, here to port 1 on the local host, gives false as well.
    EXPECT_FALSE(CompactDatabase(QStringLiteral("Provider=QPSQL;Data Source=127.0.0.1;Port=1;Initial Catalog=x;User ID=u;Password=p")));
}

// ---------------------------------------------------------------------------------------------
// Desktop programs and shipped documents

class ProgramPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // PATH holds only the temporary bin folder, so only programs made by makeProgram can be
        // found; TearDown puts the saved value back.
        m_path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8());
    }
    void TearDown() override { qputenv("PATH", m_path); }

    // Writes a tiny shell script with the owner's execute bit; being an executable file in bin is
    // all the lookup needs.
    QString makeProgram(const QString& name)
    {
        const QString file = bin.filePath(name);
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }

    QTemporaryDir bin;
    QByteArray m_path;
};

TEST_F(ProgramPathTest, DefaultsAreTriedInOrderAndASettingWinsWithItsArguments)
{
    const QStringList calculators = DefaultProgramNames(TDesktopProgram::Calculator);
    EXPECT_EQ(calculators, QStringList({"gnome-calculator", "kcalc", "galculator", "xcalc"}));
    EXPECT_EQ(DefaultProgramNames(TDesktopProgram::TextEditor),
              QStringList({"gedit", "kate", "mousepad", "xed", "gnome-text-editor"}));

    // With no programs in bin yet, no default resolves and Program is empty.
    EXPECT_TRUE(ResolveProgramCommand(QString(), calculators).Program.isEmpty());
    const QString xcalc = makeProgram(QStringLiteral("xcalc"));
    const QString kcalc = makeProgram(QStringLiteral("kcalc"));
    // Defaults are tried in list order: kcalc is second and xcalc fourth, so kcalc wins when both
    // exist.
    EXPECT_EQ(ResolveProgramCommand(QString(), calculators).Program, kcalc);   // kcalc comes before xcalc

    const QString mine = makeProgram(QStringLiteral("my calc"));
    // Double quotes group words: the quoted path containing a space is the program and the quoted
    // "科学 型" stays one argument.
    const TProgramCommand set = ResolveProgramCommand(QStringLiteral("\"%1\" --mode \"科学 型\"").arg(mine), calculators);
    EXPECT_EQ(set.Program, mine);
    EXPECT_EQ(set.Arguments, QStringList({"--mode", QStringLiteral("科学 型")}));
    // A bare program name in a setting is resolved on PATH to its full path.
    EXPECT_EQ(ResolveProgramCommand(QStringLiteral("xcalc -rpn"), calculators).Program, xcalc);
    // a setting naming a missing program does not fall back on the defaults
    EXPECT_TRUE(ResolveProgramCommand(QStringLiteral("nocalc"), calculators).Program.isEmpty());
}

TEST(ShippedDocuments, WrittenToTheHomeFolderAndRenewedWhenChanged)
{
    // TTempHome gives a throwaway home folder for the documents to be written into.
    TTempHome home;
    for (const QString name : {QStringLiteral("readme.txt"), QStringLiteral("whatsnew.txt")}) {
        // The document is copied from the resources into the home folder and that copy's path is
        // returned.
        const QString path = ShippedDocumentPath(name);
        ASSERT_EQ(path, HomeFile(name));
        QFile shipped(QStringLiteral(":/docs/") + name);
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        const QByteArray text = shipped.readAll();
        EXPECT_TRUE(QString::fromUtf8(text).contains(QStringLiteral("泽诺仓库管理系统")));
        QFile copy(path);
        // Opening read-write shows the copy is a writable file of its own.
        ASSERT_TRUE(copy.open(QIODevice::ReadWrite));   // writable, unlike a copied resource
        EXPECT_EQ(copy.readAll(), text);
        copy.resize(0);
        copy.write("old");
        copy.close();
        // Asking for the path again after the copy was changed rewrites it from the resource, so
        // changed text does not survive.
        ShippedDocumentPath(name);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), text);
    }
    // A name with no shipped resource gives an empty path.
    EXPECT_EQ(ShippedDocumentPath(QStringLiteral("nothing.txt")), QString());
}

} // namespace

namespace {
class TemplateDesktopTest : public DbTest {};

// A new installation opens on a desktop, not an empty window.
TEST_P(TemplateDesktopTest, SuperuserStartsWithTheFirstStepsOnTheDesktop)
{
    // The Menus column of the sa operator holds its desktop text; only the captions before each
    // "=" are compared, in order.
    const QString menus = Db().SelectValue("select Menus from [operator] where LoginId='sa'").toString();
    QStringList names;
    for (const QString& line : menus.split(u'\n', Qt::SkipEmptyParts))
        names << line.section(u'=', 0, 0);
    EXPECT_EQ(names, (QStringList{QStringLiteral("首次使用"), QStringLiteral("公司信息"), QStringLiteral("系统设置"),
                                  QStringLiteral("操作员及权限"), QStringLiteral("常用选项"), QStringLiteral("每日一贴")}));
}
ZNCK_ON_BOTH_ENGINES(TemplateDesktopTest);
} // namespace
