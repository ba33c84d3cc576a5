/*
 * Tests the tool links: TToolEditorFrm edits one link row, TToolsFrm lists, edits and deletes
 * rows, and RebuildToolsMenu together with OpenToolsSettings keep a QMenu in step with the link
 * table. AddLink writes rows directly through TLink, so each window reads rows it did not create.
 * A link whose file is exactly WebLinkFile is a web address held in lpParameters; any other file
 * is a document or program. The fixture sends opened URLs to Opened through TTestHost and records
 * message-box titles through TTitledScript, so no browser starts and no box blocks.
 */
#include "shell/ToolEditorFrm.h"
#include "TestHost.h"
#include "shell/ToolsFrm.h"
#include "shell/ToolsMenu.h"

#include "data/Database.h"
#include "services/Operator.h"
#include "shell/Link.h"
#include "ScriptedPrompter.h"
#include "base/MessageBoxPrompter.h"
#include "TestDb.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <gtest/gtest.h>

namespace {

class ToolsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        // Installed only after the base SetUp and only when the test is not skipped; returning
        // true reports that the URL was opened.
        m_host.Open = [this](const QUrl& url) {
            Opened << url;
            return true;
        };
    }

    // Returns the Id that Insert gave the new row.
    static int AddLink(const QString& title, const QString& file, const QString& parameters,
                       const QString& note = QString())
    {
        TLink link;
        link.Title = title;
        link.lpFile = file;
        link.lpParameters = parameters;
        link.Note = note;
        link.Insert();
        return link.Id;
    }

    template <class W>
    static W* Child(QWidget* parent, const char* name)
    {
        // A non-fatal failure names the missing widget; the null is still returned to the caller.
        W* w = parent->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // records the title each box would carry
    struct TTitledScript : TScriptedPrompter {
        QStringList Titles;
        bool Prompt(TPromptKind kind, const QString& text, TPromptButtons buttons) override
        {
            // The recorded title is the current TPromptCaption if one is set, otherwise the
            // default caption for the kind; the base call then records the entry and supplies the
            // scripted answer.
            Titles << (TPromptCaption::Current().isEmpty() ? TMessageBoxPrompter::Caption(kind) : TPromptCaption::Current());
            return TScriptedPrompter::Prompt(kind, text, buttons);
        }
    } Script;
    // Holds documents that links point to; QTemporaryDir removes it with the fixture.
    QTemporaryDir Dir;
    QList<QUrl> Opened;

private:
    TTestHost m_host;
};

TEST_P(ToolsTest, NewEntryStartsAsAWebLinkAndSwitchesKinds)
{
    TToolEditorFrm frm;
    frm.show();
    auto* web = Child<QRadioButton>(&frm, "WebRadio");
    auto* doc = Child<QRadioButton>(&frm, "FileRadio");
    auto* address = Child<QLineEdit>(&frm, "AddressEdit");
    auto* file = Child<QLineEdit>(&frm, "FileEdit");
    auto* browse = Child<QPushButton>(&frm, "BrowseBtn");
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("工具属性"));
    EXPECT_TRUE(web->isChecked());
    // A new entry starts as a web link with only the scheme filled in and the file fixed to the
    // marker.
    EXPECT_EQ(address->text(), QStringLiteral("http://"));
    EXPECT_TRUE(address->isEnabled());
    EXPECT_EQ(file->text(), WebLinkFile);
    EXPECT_FALSE(file->isEnabled());
    EXPECT_FALSE(browse->isEnabled());

    QTest::mouseClick(doc, Qt::LeftButton);
    EXPECT_TRUE(doc->isChecked());
    EXPECT_TRUE(file->isEnabled());
    EXPECT_TRUE(browse->isEnabled());
    EXPECT_FALSE(address->isEnabled());
    EXPECT_EQ(address->text(), QStringLiteral("http://"));   // kept while disabled

    file->setText(QStringLiteral("/some/document.ods"));
    QTest::mouseClick(web, Qt::LeftButton);
    // Switching back to web resets the file to the marker and discards the typed document.
    EXPECT_EQ(file->text(), WebLinkFile);
    EXPECT_FALSE(file->isEnabled());
}

TEST_P(ToolsTest, EditorRefusesIncompleteInputWithOneMessage)
{
    TToolEditorFrm frm;
    frm.show();
    QTest::mouseClick(Child<QRadioButton>(&frm, "FileRadio"), Qt::LeftButton);
    Child<QLineEdit>(&frm, "FileEdit")->setText(QStringLiteral("/no/such/file.exe"));
    QTest::mouseClick(Child<QPushButton>(&frm, "BtnOk"), Qt::LeftButton);

    ASSERT_EQ(Script.Entries.size(), 1);
    // One message lists every problem, the empty title and the missing file, in a single text.
    EXPECT_EQ(Script.Last(), QStringLiteral("请按以下提示完成各项内容:\t\r\r\"标题\" 不能为空\r文件 /no/such/file.exe 不存在."));
    EXPECT_EQ(Script.Titles, QStringList{QStringLiteral("提示")});
    EXPECT_TRUE(frm.isVisible());
    // The refused input inserts no row.
    EXPECT_EQ(Db().SelectValue(QStringLiteral("select count(*) from link")).toInt(), 0);
}

TEST_P(ToolsTest, EditorSavesNewAndExistingEntries)
{
    const QString doc = Dir.filePath(QStringLiteral("价格表.txt"));
    // Opening for writing creates the empty file, so the editor's existence check passes.
    QFile(doc).open(QIODevice::WriteOnly);
    {
        // A new entry switched to a document does not hand the untouched "http://" to it.
        TToolEditorFrm frm;
        frm.show();
        Child<QLineEdit>(&frm, "TitleEdit")->setText(QStringLiteral("价格表"));
        QTest::mouseClick(Child<QRadioButton>(&frm, "FileRadio"), Qt::LeftButton);
        Child<QLineEdit>(&frm, "FileEdit")->setText(doc);
        Child<QLineEdit>(&frm, "NoteEdit")->setText(QStringLiteral("本月价格"));
        QTest::mouseClick(Child<QPushButton>(&frm, "BtnOk"), Qt::LeftButton);
        EXPECT_TRUE(Script.Entries.isEmpty());
        EXPECT_EQ(frm.result(), QDialog::Accepted);
        // -1 marks an unsaved link; after OK the link carries the row's Id.
        EXPECT_NE(frm.Link().Id, -1);
    }
    TLink saved;
    // The newest row is the one the editor just inserted.
    ASSERT_TRUE(saved.Load(Db().SelectValue(QStringLiteral("select max(Id) from link")).toInt()));
    EXPECT_EQ(saved.Title, QStringLiteral("价格表"));
    EXPECT_EQ(saved.lpFile, doc);
    EXPECT_EQ(saved.lpParameters, QString());
    EXPECT_EQ(saved.Note, QStringLiteral("本月价格"));
    EXPECT_EQ(saved.GroupId, 0);

    {
        // Editing it into a web link updates the same row.
        TToolEditorFrm frm(saved.Id);
        frm.show();
        EXPECT_TRUE(Child<QRadioButton>(&frm, "FileRadio")->isChecked());
        EXPECT_EQ(Child<QLineEdit>(&frm, "FileEdit")->text(), doc);
        QTest::mouseClick(Child<QRadioButton>(&frm, "WebRadio"), Qt::LeftButton);
        auto* address = Child<QLineEdit>(&frm, "AddressEdit");
        address->setText(QStringLiteral("www.example.com"));   // no "http://" needed
        QTest::mouseClick(Child<QPushButton>(&frm, "BtnOk"), Qt::LeftButton);
        EXPECT_EQ(frm.result(), QDialog::Accepted);
    }
    TLink edited;
    ASSERT_TRUE(edited.Load(saved.Id));
    EXPECT_EQ(edited.lpFile, WebLinkFile);
    EXPECT_EQ(edited.lpParameters, QStringLiteral("www.example.com"));
    // Still one row: the edit updated the row instead of inserting a new one.
    EXPECT_EQ(Db().SelectValue(QStringLiteral("select count(*) from link")).toInt(), 1);
}

TEST_P(ToolsTest, OnlyTheExactMarkerOpensAsAWebLink)
{
    const int exact = AddLink(QStringLiteral("主页"), WebLinkFile, QStringLiteral("http://a.example"));
    // A file other than the exact marker opens as a document even when its parameter looks like a
    // web address.
    const int lower = AddLink(QStringLiteral("旧主页"), QStringLiteral("iexplore.exe"), QStringLiteral("http://b.example"));
    TToolEditorFrm a(exact);
    EXPECT_TRUE(Child<QRadioButton>(&a, "WebRadio")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(&a, "AddressEdit")->text(), QStringLiteral("http://a.example"));
    TToolEditorFrm b(lower);
    EXPECT_TRUE(Child<QRadioButton>(&b, "FileRadio")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(&b, "FileEdit")->text(), QStringLiteral("iexplore.exe"));
}

TEST_P(ToolsTest, SettingsWindowListsEditsAndDeletes)
{
    const int first = AddLink(QStringLiteral("主页"), WebLinkFile, QStringLiteral("http://a.example"));
    const int second = AddLink(QStringLiteral("计算表"), WebLinkFile, QStringLiteral("http://b.example"));
    TToolsFrm frm;
    QList<int> edited;
    // The runner replaces the real editor; it gets the link Id (-1 for a new entry) and a title
    // pointer that may be null, and returns whether the edit was accepted.
    frm.SetEditorRunner([&](QWidget*, int id, QString* title) {
        edited << id;
        if (title)
            *title = QStringLiteral("改名后");
        return true;
    });
    frm.show();
    auto* list = Child<QListWidget>(&frm, "LinkList");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("主页"));
    // Each item keeps its link Id under Qt::UserRole.
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toInt(), first);
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toInt(), second);

    // Commands that need an entry say so and do nothing else.
    for (const char* button : {"PropBtn", "DeleteBtn"}) {
        SCOPED_TRACE(button);
        Script.Entries.clear();
        QTest::mouseClick(Child<QPushButton>(&frm, button), Qt::LeftButton);
        ASSERT_EQ(Script.Entries.size(), 1);
        EXPECT_EQ(Script.Last(), QStringLiteral("请先从列表中选中一个项目再操作."));
        EXPECT_EQ(Script.Entries[0].Buttons, TPromptButtons::Ok);
        EXPECT_EQ(Script.Titles.value(Script.Titles.size() - 1), QStringLiteral("提示"));
    }
    EXPECT_TRUE(edited.isEmpty());

    list->setCurrentRow(1);
    QTest::mouseClick(Child<QPushButton>(&frm, "PropBtn"), Qt::LeftButton);
    EXPECT_EQ(edited, QList<int>{second});
    // The item takes the title the runner wrote back.
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("改名后"));

    // Delete asks first; "cancel" keeps the entry.
    Script.Entries.clear();
    list->setCurrentRow(0);
    // The first confirmation is declined, so the entry stays.
    Script.Answers = {false};
    QTest::mouseClick(Child<QPushButton>(&frm, "DeleteBtn"), Qt::LeftButton);
    ASSERT_EQ(Script.Entries.size(), 1);
    EXPECT_TRUE(Script.Last().contains(QStringLiteral("主页")));
    EXPECT_EQ(list->count(), 2);
    Script.Answers = {true};
    QTest::mouseClick(Child<QPushButton>(&frm, "DeleteBtn"), Qt::LeftButton);
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toInt(), second);
    TLink gone;
    EXPECT_FALSE(gone.Load(first));

    // A new entry reloads the list.
    AddLink(QStringLiteral("新增"), WebLinkFile, QStringLiteral("http://c.example"));
    // The row added behind the window's back appears after New because New reloads the whole list.
    QTest::mouseClick(Child<QPushButton>(&frm, "NewBtn"), Qt::LeftButton);
    EXPECT_EQ(edited.last(), -1);
    EXPECT_EQ(list->count(), 2);
}

TEST_P(ToolsTest, ToolsMenuFollowsTheLinkTable)
{
    QMenu menu;
    menu.addAction(QStringLiteral("计事本"));
    menu.addAction(QStringLiteral("计算器"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("设置我的工具..."));
    menu.addSeparator();
    menu.addAction(QStringLiteral("旧的条目"));

    const int a = AddLink(QStringLiteral("主页"), WebLinkFile, QStringLiteral("http://a.example"), QStringLiteral("公司网站"));
    const int b = AddLink(QStringLiteral("论坛"), WebLinkFile, QStringLiteral("http://b.example"));
    RebuildToolsMenu(&menu);

    QList<QAction*> actions = menu.actions();
    // Links start at index 5 and two were added, so FixedToolsEntries is 5: the six-action menu
    // loses its last, stale entry and gains two links.
    ASSERT_EQ(actions.size(), FixedToolsEntries + 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("计事本"));
    EXPECT_EQ(actions[3]->text(), QStringLiteral("设置我的工具..."));
    EXPECT_TRUE(actions[4]->isSeparator());
    EXPECT_EQ(actions[5]->text(), QStringLiteral("主页"));
    EXPECT_EQ(actions[5]->data().toInt(), a);
    EXPECT_EQ(actions[5]->toolTip(), QStringLiteral("公司网站"));
    EXPECT_EQ(actions[5]->statusTip(), QStringLiteral("公司网站"));
    EXPECT_EQ(actions[6]->data().toInt(), b);

    // Triggering a link opens its parameter as a URL through the test host.
    actions[6]->trigger();
    ASSERT_EQ(Opened.size(), 1);
    EXPECT_EQ(Opened[0], QUrl(QStringLiteral("http://b.example")));

    TLink link;
    ASSERT_TRUE(link.Load(a));
    link.Delete();
    RebuildToolsMenu(&menu);
    actions = menu.actions();
    ASSERT_EQ(actions.size(), FixedToolsEntries + 1);
    // After the first link is deleted, the second moves up to index 5.
    EXPECT_EQ(actions[5]->data().toInt(), b);
}

TEST_P(ToolsTest, ToolsSettingsNeedTheirRight)
{
    // Any window that opens anyway is recorded and closed, so a failure cannot hang the test.
    QStringList opened;
    // Every 10 ms the timer rejects whichever modal dialog is active and records its object name.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened << w->objectName();
            w->reject();
        }
    });
    guard.start(10);

    // With no login, the refusal message names right 10007 and no window opens.
    CurrentOperator().Clear();   // nobody holds right 10007
    QMenu menu;
    OpenToolsSettings(nullptr, &menu);
    ASSERT_EQ(Script.Entries.size(), 1);
    EXPECT_TRUE(Script.Last().contains(QStringLiteral("(10007)")));
    EXPECT_TRUE(opened.isEmpty());

    // Logged in as sa, the settings window opens; the added actions stand for the fixed part of
    // the menu.
    CurrentOperator().LoginId = QStringLiteral("sa");
    for (int i = 0; i < FixedToolsEntries; ++i)
        menu.addAction(QString::number(i));
    AddLink(QStringLiteral("主页"), WebLinkFile, QStringLiteral("http://a.example"));
    OpenToolsSettings(nullptr, &menu);
    EXPECT_EQ(opened, QStringList{QStringLiteral("ToolsFrm")});
    EXPECT_EQ(menu.actions().size(), FixedToolsEntries + 1);   // rebuilt when it closed
    CurrentOperator().Clear();
}

ZNCK_ON_BOTH_ENGINES(ToolsTest);

} // namespace
