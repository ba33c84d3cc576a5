/*
 * Drives the password-change dialog through scripted modal steps against a test database, for each
 * engine the suite is instantiated with. SetUp stores operator Bob with a hashed password, loads
 * him as the current operator and keeps the stored hash so tests can prove it is unchanged.
 * TearDown clears the current operator before the database goes. Each TModalScript step receives
 * the open dialog, fills it and presses OK, while every message the form shows is caught by the
 * scripted prompter, whose entries the test then reads.
 */
#include "services/PasswordChangerFrm.h"

#include "ModalScript.h"
#include "ScriptedPrompter.h"
#include "TestDb.h"
#include "data/Database.h"
#include "services/Operator.h"
#include "services/PasswordHash.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Sets all three password fields and clicks OK, so the form's own checks run as if the operator
// pressed the button; d must really be a TPasswordChangerFrm.
void fill(QDialog& d, const QString& current, const QString& n1, const QString& n2)
{
    auto& frm = static_cast<TPasswordChangerFrm&>(d);
    frm.edtPrePasswd->setText(current);
    frm.edtNewPasswd->setText(n1);
    frm.edtNewPasswd2->setText(n2);
    frm.BtnOk->click();
}

class PasswordChangerFrmTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skipped test has no database to fill, so nothing is inserted.
        if (IsSkipped())
            return;
        // Only the hash is stored, so stored() returns a hash and never the plain text.
        Db().Execute("insert into operator(LoginId,[Password],Rights) values('Bob',:Password,'')",
                     {MakeParam("Password", HashPassword("Secret", 1000))});
        CurrentOperator().LoadOperator(QStringLiteral("Bob"));
        // Snapshot of the original hash, compared later to prove a refusal wrote nothing.
        m_before = stored();
    }
    void TearDown() override
    {
        CurrentOperator().Clear();
        DbTest::TearDown();
    }
    static QString stored() { return Db().SelectValue("select [Password] from operator where LoginId='Bob'").toString(); }

    TScriptedPrompter m_script;
    QString m_before;
};

TEST_P(PasswordChangerFrmTest, UnequalNewPasswordsAndAWrongCurrentOneAreRefusedUntilItIsRight)
{
    TModalScript modal;
    modal.Then([&](QDialog& d) {
        auto& frm = static_cast<TPasswordChangerFrm&>(d);
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("更改密码"));
        EXPECT_EQ(frm.UserId(), QStringLiteral("Bob"));
        EXPECT_TRUE(frm.edtUserId->isReadOnly());
        // The two new passwords differ only in letter case, so they count as unequal and the
        // change is refused before the current password matters.
        fill(d, "Secret", "new", "New");
        // a plain box, not the framed information text
        ASSERT_EQ(m_script.Entries.size(), 1);
        EXPECT_EQ(m_script.Last(), QStringLiteral("两次输入的新密码不一样,请确认并重新输入."));
        EXPECT_TRUE(frm.edtNewPasswd->text().isEmpty());
        EXPECT_TRUE(frm.edtNewPasswd2->text().isEmpty());
        EXPECT_EQ(frm.focusWidget(), frm.edtNewPasswd);
        EXPECT_TRUE(frm.isVisible());
        // "secret" differs from the stored "Secret" only in case, so the current-password check is
        // case-sensitive and refuses it.
        fill(d, "secret", "new", "new");
    });
    modal.Then([&](QDialog& d) {
        EXPECT_EQ(m_script.Last(), QStringLiteral("\r\n当前密码验证失败,请确认并重新输入.\t"));
        EXPECT_EQ(stored(), m_before);
        fill(d, "Secret", "new", "new");
    });
    // Runs the dialog modally; the scripted steps above run inside it and the call returns after
    // the last, correct submission.
    ChangeMyPassword();
    EXPECT_EQ(m_script.Last(), QStringLiteral("\r\n密码更改成功! 下次登陆时请使用新密码.\t"));
    // The column holds a hash of the new password, and the cached current operator carries the
    // same hash.
    EXPECT_NE(stored(), QStringLiteral("new"));
    EXPECT_TRUE(VerifyPassword("new", stored()));
    EXPECT_EQ(CurrentOperator().Password, stored());
    EXPECT_TRUE(LoginOperator("Bob", "new"));
}

TEST_P(PasswordChangerFrmTest, CancelChangesNothing)
{
    TModalScript modal;
    modal.Then([](QDialog& d) {
        static_cast<TPasswordChangerFrm&>(d).edtPrePasswd->setText(QStringLiteral("Secret"));
        // Rejecting skips the OK path entirely, so no check runs and no message appears.
        d.reject();
    });
    ChangeMyPassword();
    EXPECT_EQ(stored(), m_before);
    EXPECT_TRUE(m_script.Entries.isEmpty());
}

ZNCK_ON_BOTH_ENGINES(PasswordChangerFrmTest);

} // namespace
