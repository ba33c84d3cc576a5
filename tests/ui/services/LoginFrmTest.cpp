/*
 * Tests the login window and LoginAtStart. The id list leaves out sa yet starts on sa or on the
 * last remembered id. A failed try keeps the window open with the password selected and shows no
 * message. Ids match in any letter case while passwords do not. A successful login loads the
 * operator with their rights and remembers the id, and sa logs in with an empty password that is
 * then stored hashed. Cancelling keeps the previous operator, and only three parameters with a
 * good id and password skip the window at start. typeAndEnter plays the operator's keystrokes, and
 * TModalScript drives the windows opened with exec().
 */
#include "services/LoginFrm.h"

#include "ModalScript.h"
#include "ScriptedPrompter.h"
#include "TestDb.h"
#include "data/Database.h"
#include "shell/LastLogin.h"
#include "services/PasswordHash.h"
#include "base/Home.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LoginFrmTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        // Removes the stored configuration so a login id remembered by an earlier test is not read
        // back; the failure test expects no id remembered at all.
        QFile::remove(ConfigFilePath());
        CurrentOperator().Clear();
        // Bob's password "Secret" and amy's empty password are both stored as hashes, with Bob
        // holding right 8 and amy none.
        Db().Execute("insert into operator(LoginId,[Password],Rights) values('Bob',:Password,',8,')",
                     {MakeParam("Password", HashPassword("Secret", 1000))});
        Db().Execute("insert into operator(LoginId,[Password],Rights) values('amy',:Password,'')",
                     {MakeParam("Password", HashPassword("", 1000))});
    }
    void TearDown() override
    {
        CurrentOperator().Clear();
        DbTest::TearDown();
    }
    // Types into the window as the operator would and presses Enter in the password edit.
    static void typeAndEnter(TLoginFrm& frm, const QString& loginId, const QString& password)
    {
        // Clears the password first so a retry never adds to the text left from the previous try;
        // Return in the password edit is what starts the login.
        frm.edtLoginId1->setCurrentText(loginId);
        frm.edtPassword1->clear();
        QTest::keyClicks(frm.edtPassword1, password);
        QTest::keyClick(frm.edtPassword1, Qt::Key_Return);
    }

    TScriptedPrompter m_script;
};

TEST_P(LoginFrmTest, ListsOperatorsButSaAndStartsWithSaOrTheLastLoginId)
{
    {
        TLoginFrm frm;
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("登陆"));
        QStringList items;
        for (int k = 0; k < frm.edtLoginId1->count(); ++k)
            items << frm.edtLoginId1->itemText(k);
        // Sorted because only the content of the list is asserted, not its order; sa is absent
        // from it even though it is the starting text.
        items.sort();
        EXPECT_EQ(items, QStringList({"Bob", "amy"}));
        EXPECT_EQ(frm.edtLoginId1->currentText(), QStringLiteral("sa"));
        // The window offers no close button, so Cancel or a login is the only way out.
        EXPECT_FALSE(frm.windowFlags() & Qt::WindowCloseButtonHint);
    }
    // Once amy is remembered, a new window starts on her instead of sa.
    WriteLastLoginId(QStringLiteral("amy"));
    TLoginFrm frm;
    EXPECT_EQ(frm.edtLoginId1->currentText(), QStringLiteral("amy"));
}

TEST_P(LoginFrmTest, FailureKeepsTheWindowOpenWithThePasswordSelectedAndNoMessage)
{
    TLoginFrm frm;
    frm.show();
    const struct {
        const char* loginId;
        const char* password;
    } failures[] = {{"Bob", "secret"}, {"Bob", ""}, {"nobody", "Secret"}, {"nobody", ""}};
    for (const auto& f : failures) {
        typeAndEnter(frm, QString::fromUtf8(f.loginId), QString::fromUtf8(f.password));
        EXPECT_TRUE(frm.isVisible()) << f.loginId;
        EXPECT_EQ(frm.result(), QDialog::Rejected);
        // Focus returns to the password with its whole text selected, so the next keystrokes
        // replace it; for an empty password the selection is empty.
        EXPECT_EQ(frm.focusWidget(), frm.edtPassword1);
        EXPECT_EQ(frm.edtPassword1->selectedText(), QString::fromUtf8(f.password));
    }
    EXPECT_TRUE(m_script.Entries.isEmpty());
    EXPECT_TRUE(CurrentOperator().IsEmpty());
    EXPECT_TRUE(ReadLastLoginId().isEmpty());
}

TEST_P(LoginFrmTest, SuccessInAnyLetterCaseLoadsTheOperatorAndRemembersTheId)
{
    TLoginFrm frm;
    frm.show();
    // The lower-case "bob" finds the stored "Bob", and the loaded operator carries the stored id
    // and right 8 from ",8,".
    typeAndEnter(frm, QStringLiteral("bob"), QStringLiteral("Secret"));
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(frm.result(), QDialog::Accepted);
    EXPECT_EQ(CurrentOperator().LoginId, QStringLiteral("Bob"));
    EXPECT_TRUE(CurrentOperator().HasRight(8));
    EXPECT_EQ(ReadLastLoginId(), QStringLiteral("Bob"));
    EXPECT_TRUE(m_script.Entries.isEmpty());
}

TEST_P(LoginFrmTest, TheWindowLogsTheTemplateSuperuserInAndHashesItsPassword)
{
    TModalScript modal;
    modal.Then([](QDialog& d) {
        auto& frm = static_cast<TLoginFrm&>(d);
        // The first try fails because sa's password is still empty; the second, in upper case with
        // no password, succeeds and closes the window.
        typeAndEnter(frm, QStringLiteral("sa"), QStringLiteral("x"));   // refused, stays open
        typeAndEnter(frm, QStringLiteral("SA"), QString());
    });
    EXPECT_TRUE(ShowLoginFrm());
    EXPECT_EQ(CurrentOperator().LoginId, QStringLiteral("sa"));
    // Logging sa in replaces its empty stored password with a hash.
    EXPECT_TRUE(IsPasswordHash(Db().SelectValue("select [Password] from operator where LoginId='sa'").toString()));
}

TEST_P(LoginFrmTest, CancelKeepsThePreviousOperator)
{
    CurrentOperator().LoadOperator(QStringLiteral("amy"));
    TModalScript modal;
    modal.Then([](QDialog& d) {
        auto& frm = static_cast<TLoginFrm&>(d);
        typeAndEnter(frm, QStringLiteral("Bob"), QStringLiteral("wrong"));
        // Rejecting after a failed try leaves the operator loaded before the window was opened.
        frm.reject();
    });
    EXPECT_FALSE(LoginAtStart(false, {"Bob", "Secret", "x"}));   // a re-login ignores the command line
    EXPECT_EQ(CurrentOperator().LoginId, QStringLiteral("amy"));
}

TEST_P(LoginFrmTest, AtStartThreeGoodParametersSkipTheWindowAndAnythingElseShowsIt)
{
    // Only the first two parameters are checked; no TModalScript step exists here, so the window
    // is never shown.
    EXPECT_TRUE(LoginAtStart(true, {"Bob", "Secret", "ignored"}));
    EXPECT_EQ(CurrentOperator().LoginId, QStringLiteral("Bob"));

    for (const QStringList& parameters :
         {QStringList{"Bob", "Secret"}, QStringList{"Bob", "Secret", "x", "y"}, QStringList{"Bob", "bad", "x"}}) {
        // Cleared each round so the check below can only see amy from this round's login.
        CurrentOperator().Clear();
        TModalScript modal;
        modal.Then([](QDialog& d) { typeAndEnter(static_cast<TLoginFrm&>(d), QStringLiteral("amy"), QString()); });
        EXPECT_TRUE(LoginAtStart(true, parameters)) << parameters.join(' ').toStdString();
        EXPECT_EQ(modal.Shown, 1);
        EXPECT_EQ(CurrentOperator().LoginId, QStringLiteral("amy"));
    }
}

ZNCK_ON_BOTH_ENGINES(LoginFrmTest);

} // namespace
