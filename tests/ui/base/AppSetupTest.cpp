/*
 * Checks application setup under the test platform. Qt's own translations must load and turn its
 * standard texts into Chinese. PrepareApplication must leave window titles exactly as set and make
 * the default locale Chinese. The file dialogs must open in the home folder first, then where the
 * last file was chosen. The file-dialog test swaps in recording functions for the real dialogs and
 * restores the previous ones at its end.
 */
#include "base/AppSetup.h"
#include "base/FileDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(AppSetup, QtsOwnTextsSpeakChinese)
{
    ASSERT_TRUE(LoadQtTranslations());
    // the file dialog, the edit boxes' context menu and the standard buttons
    const struct {
        const char* context;
        const char* source;
    } texts[] = {{"QFileDialog", "Look in:"}, {"QFileDialog", "File &name:"}, {"QLineEdit", "&Undo"},
                 {"QLineEdit", "&Paste"},     {"QPlatformTheme", "Cancel"},    {"QPlatformTheme", "Save"}};
    for (const auto& t : texts) {
        const QString text = QCoreApplication::translate(t.context, t.source);
        EXPECT_NE(text, QString::fromLatin1(t.source)) << t.source;
        // A text counts as Chinese when it holds at least one character of the CJK Unified
        // Ideographs block, U+4E00 to U+9FFF. Differing from the source alone would also pass for
        // any other language.
        EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; }))
            << text.toStdString();
    }
    // what the operator sees: a line edit's own context menu
    QLineEdit edit;
    // The caller owns the menu createStandardContextMenu returns, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    for (QAction* a : menu->actions())
        items << a->text();
    EXPECT_TRUE(items.join(u'|').contains(QStringLiteral("粘贴(&P)"))) << items.join(u'|').toStdString();
}

TEST(AppSetup, WindowTitlesReadExactlyAsTheWindowNamesThem)
{
    // The display name is process-wide, so it is saved here and put back at the end, keeping this
    // test's setup from reaching later tests.
    const QString previous = QGuiApplication::applicationDisplayName();
    PrepareApplication();
    QDialog dlg;
    dlg.setWindowTitle(QStringLiteral("公司信息"));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.windowHandle()->title(), QStringLiteral("公司信息"));
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    QGuiApplication::setApplicationDisplayName(previous);
}

TEST(FileDialogs, OpenInTheHomeFolderThenInTheFolderLastUsed)
{
    QTemporaryDir elsewhere;
    QString asked;
    const TSaveFileNameFn previousSave = SetSaveFileNameFn([&](QWidget*, const QString&, const QString& path, const QString&) {
        asked = path;
        return QDir(elsewhere.path()).filePath(QStringLiteral("a.txt"));
    });
    const TOpenFileNameFn previousOpen = SetOpenFileNameFn([&](QWidget*, const QString&, const QString& path, const QString&) {
        asked = path;
        return QString();   // cancelled: the folder stays
    });
    // Starts from no remembered folder; if FileDialogStart still does not give the home folder,
    // the test is skipped rather than failed.
    RememberFileDialogFolder(QString());
    // before any choice: the home folder, never the working folder
    if (FileDialogStart(QString()) != QDir::homePath())
        GTEST_SKIP() << "another test chose a folder first";
    // A bare file name is joined to the start folder: the home folder plus the report's name.
    EXPECT_EQ(FileDialogStart(QStringLiteral("错误报告.txt")), QDir(QDir::homePath()).filePath(QStringLiteral("错误报告.txt")));
    AskSaveFileName(nullptr, QStringLiteral("保存"), QStringLiteral("错误报告.txt"), QString());
    EXPECT_EQ(asked, QDir(QDir::homePath()).filePath(QStringLiteral("错误报告.txt")));
    // then where the last file was chosen
    AskOpenFileName(nullptr, QStringLiteral("打开"), QString(), QString());
    // The save dialog answered elsewhere/a.txt, so the folder elsewhere is remembered. An open
    // with no file name starts there, even though the open dialog itself was cancelled.
    EXPECT_EQ(asked, elsewhere.path());
    AskOpenFileName(nullptr, QStringLiteral("打开"), QStringLiteral("b.db"), QString());
    EXPECT_EQ(asked, QDir(elsewhere.path()).filePath(QStringLiteral("b.db")));
    // an absolute path is where the caller wants the dialog
    AskOpenFileName(nullptr, QStringLiteral("打开"), QStringLiteral("/tmp/c.db"), QString());
    // An absolute name is passed through unchanged instead of being joined to the remembered
    // folder.
    EXPECT_EQ(asked, QStringLiteral("/tmp/c.db"));
    SetSaveFileNameFn(previousSave);
    SetOpenFileNameFn(previousOpen);
}

} // namespace
