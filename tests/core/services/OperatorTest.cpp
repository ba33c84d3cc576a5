/*
 * Exercises operator lookup, login, password storage and the operator set against a test database.
 * SetUp clears the process-wide current operator and inserts two operators beside the template
 * rows: one with a password and rights, one with an empty password and no rights. Both passwords
 * are hashed at only 1000 iterations. TearDown clears the current operator again so a login cannot
 * leak into the next test. Tests drive LoadOperator, LoginOperator, CommandLineLogin,
 * ChangePassword and TOperatorSet, then read the operator table directly to see what was stored,
 * while TScriptedPrompter captures the messages shown.
 */
#include "services/Operator.h"
#include "services/PasswordHash.h"

#include "ScriptedPrompter.h"
#include "TestDb.h"
#include "data/Database.h"
#include "base/Errors.h"

#include <gtest/gtest.h>

namespace {

// Template rows plus two operators whose passwords are hashed with few iterations.
class OperatorTest : public DbTest {
protected:
    void SetUp() override
    {
        // The base SetUp can mark the test skipped, and then there is no database to insert into,
        // hence the early return.
        DbTest::SetUp();
        if (IsSkipped())
            return;
        // CurrentOperator is shared by every test, so it is cleared before rows are added.
        CurrentOperator().Clear();
        // A rights text holds each right as comma, number, comma, so ",8,,10," grants rights 8 and
        // 10 and nothing else.
        addOperator("Bob", "Secret", ",8,,10,");
        // The empty password is still hashed, and at 1000 iterations it is weaker than today's
        // strength, so a login with it triggers a rehash.
        addOperator("王五", "", "");
    }
    void TearDown() override
    {
        CurrentOperator().Clear();
        DbTest::TearDown();
    }
    // Inserts one row with the fixed name 'n', contact 'c' and note 'm'; only id, password, rights
    // and houses vary, and houses defaults to a null string.
    static void addOperator(const QString& id, const QString& password, const QString& rights,
                            const QString& houses = QString())
    {
        Db().Execute("insert into operator(LoginId,[Password],Name,Contact,[Note],Rights,Houses)"
                     "values(:LoginId,:Password,'n','c','m',:Rights,:Houses)",
                     {MakeParam("LoginId", id), MakeParam("Password", HashPassword(password, 1000)),
                      MakeParam("Rights", rights), MakeParam("Houses", houses)});
    }
    // Reads the raw Password column, so a test can see whether a login or change rewrote it.
    static QString storedPassword(const QString& id)
    {
        return Db().SelectValue("select [Password] from operator where LoginId=:LoginId", {MakeParam("LoginId", id)})
            .toString();
    }
};

TEST_P(OperatorTest, LoadOperatorMatchesLoginIdsWhateverTheirLetterCase)
{
    // The typed letter case must not matter, yet the loaded LoginId is always the spelling stored
    // in the row.
    for (const char* typed : {"Bob", "bob", "BOB"}) {
        TOperator op;
        op.LoadOperator(QString::fromUtf8(typed));
        EXPECT_EQ(op.LoginId, QStringLiteral("Bob")) << typed;   // the stored spelling
        EXPECT_EQ(op.Name, QStringLiteral("n"));
        EXPECT_EQ(op.Contact, QStringLiteral("c"));
        EXPECT_EQ(op.Note, QStringLiteral("m"));
        EXPECT_EQ(op.Rights, QStringLiteral(",8,,10,"));
        // Password holds the stored hash, never the typed text.
        EXPECT_TRUE(IsPasswordHash(op.Password));
    }
    TOperator op;
    // Loading an unknown id after a known one must reset every field, not keep the previous
    // operator's values.
    op.LoadOperator(QStringLiteral("Bob"));
    op.LoadOperator(QStringLiteral("nobody"));
    EXPECT_TRUE(op.IsEmpty());
    EXPECT_TRUE(op.Rights.isEmpty());
    // With no operator loaded, even an empty password is refused.
    EXPECT_FALSE(op.CheckPassword(QString()));
}

// When ids differ only in case, an exact spelling match decides; "BOB" matches neither row exactly
// and loads nothing.
TEST_P(OperatorTest, IdsThatDifferOnlyInCaseLoadTheExactOne)
{
    // a database written before ids were compared this way may hold both spellings
    addOperator("bob", "other", ",9,");
    TOperator op;
    op.LoadOperator(QStringLiteral("bob"));
    EXPECT_EQ(op.Rights, QStringLiteral(",9,"));
    op.LoadOperator(QStringLiteral("Bob"));
    EXPECT_EQ(op.Rights, QStringLiteral(",8,,10,"));
    op.LoadOperator(QStringLiteral("BOB"));
    EXPECT_TRUE(op.IsEmpty());
}

struct LoginCase {
    const char* loginId;
    const char* password;
    bool loggedIn;
};

TEST_P(OperatorTest, LoginChecksThePasswordCaseSensitivelyAndKeepsTheOperatorOnFailure)
{
    // Login ids ignore case, passwords do not; an empty login id never logs in, and the operator
    // with an empty password logs in only with an empty one.
    const LoginCase cases[] = {
        {"Bob", "Secret", true},  {"bob", "Secret", true}, {"Bob", "secret", false}, {"Bob", "SECRET", false},
        {"Bob", "", false},       {"nobody", "", false},   {"nobody", "Secret", false}, {"王五", "", true},
        {"王五", "x", false},     {"", "", false},
    };
    for (const LoginCase& c : cases) {
        // A sentinel id shows whether a failed login left the current operator untouched.
        CurrentOperator().LoginId = QStringLiteral("before");
        const bool ok = LoginOperator(QString::fromUtf8(c.loginId), QString::fromUtf8(c.password));
        EXPECT_EQ(ok, c.loggedIn) << c.loginId << " / " << c.password;
        // Compared in lower case because the stored spelling can differ from the typed one.
        if (c.loggedIn)
            EXPECT_EQ(CurrentOperator().LoginId.toLower(), QString::fromUtf8(c.loginId).toLower());
        else
            EXPECT_EQ(CurrentOperator().LoginId, QStringLiteral("before")) << c.loginId;
    }
}

TEST_P(OperatorTest, CommandLineLoginNeedsExactlyThreeParameters)
{
    // The list is login id, password and a third value; only a list of exactly three logs in, and
    // the third may be empty.
    const struct {
        QStringList parameters;
        bool loggedIn;
    } cases[] = {
        {{"Bob", "Secret", "x"}, true},
        {{"Bob", "Secret", ""}, true},
        {{"Bob", "Secret"}, false},
        {{"Bob", "Secret", "x", "y"}, false},
        {{"Bob", "wrong", "x"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        CurrentOperator().Clear();
        EXPECT_EQ(CommandLineLogin(c.parameters), c.loggedIn) << c.parameters.join(' ').toStdString();
        // The current operator stays empty exactly when the login failed.
        EXPECT_EQ(CurrentOperator().IsEmpty(), !c.loggedIn);
    }
}

TEST_P(OperatorTest, APlainPasswordIsAcceptedOnceAndRewrittenAsAHash)
{
    // the template's superuser has an empty plain password
    ASSERT_EQ(storedPassword("sa"), QString());
    // A single space is not the empty password, and the failure must not touch the stored value.
    EXPECT_FALSE(LoginOperator(QStringLiteral("sa"), QStringLiteral(" ")));
    EXPECT_EQ(storedPassword("sa"), QString());   // a wrong password changes nothing

    ASSERT_TRUE(LoginOperator(QStringLiteral("sa"), QString()));
    const QString stored = storedPassword("sa");
    EXPECT_TRUE(IsPasswordHash(stored));
    // After the rehash, the current operator holds the same hash that was written to the row.
    EXPECT_EQ(CurrentOperator().Password, stored);
    // The superuser holds any number, even one no editor offers.
    EXPECT_TRUE(CurrentOperator().HasRight(123));

    // an upgraded database's plain password, kept case-sensitive
    Db().Execute("update operator set [Password]='Abc' where LoginId='Bob'");
    EXPECT_FALSE(LoginOperator(QStringLiteral("Bob"), QStringLiteral("abc")));
    EXPECT_EQ(storedPassword("Bob"), QStringLiteral("Abc"));
    EXPECT_TRUE(LoginOperator(QStringLiteral("bob"), QStringLiteral("Abc")));
    EXPECT_TRUE(IsPasswordHash(storedPassword("Bob")));
    EXPECT_TRUE(LoginOperator(QStringLiteral("Bob"), QStringLiteral("Abc")));
    // Typing the stored hash text fails: a hash is verified against, never compared as plain text.
    EXPECT_FALSE(LoginOperator(QStringLiteral("Bob"), storedPassword("Bob")));   // the hash is no password

    // a weaker hash is replaced by one of today's strength once it has matched
    const QString before = storedPassword("王五");
    ASSERT_TRUE(LoginOperator(QStringLiteral("王五"), QString()));
    EXPECT_NE(storedPassword("王五"), before);
    EXPECT_FALSE(PasswordNeedsRehash(storedPassword("王五")));
}

TEST_P(OperatorTest, ChangePasswordVerifiesTheCurrentOneAndStoresTheNewOneHashed)
{
    // Captures the messages shown; Last gives the most recent one.
    TScriptedPrompter script;
    ASSERT_TRUE(LoginOperator(QStringLiteral("Bob"), QStringLiteral("Secret")));
    // The current password is checked case-sensitively, so a wrong case refuses the change and
    // keeps the old hash.
    EXPECT_FALSE(CurrentOperator().ChangePassword(QStringLiteral("secret"), QStringLiteral("New1")));
    EXPECT_EQ(script.Last(), QStringLiteral("\r\n当前密码验证失败,请确认并重新输入.\t"));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("Secret"), storedPassword("Bob")));

    EXPECT_TRUE(CurrentOperator().ChangePassword(QStringLiteral("Secret"), QStringLiteral("New1")));
    EXPECT_EQ(script.Last(), QStringLiteral("\r\n密码更改成功! 下次登陆时请使用新密码.\t"));
    const QString stored = storedPassword("Bob");
    // The new password is stored only as a hash, and the current operator's Password follows the
    // new row value.
    EXPECT_FALSE(stored.contains(QStringLiteral("New1")));
    EXPECT_EQ(CurrentOperator().Password, stored);
    EXPECT_TRUE(LoginOperator(QStringLiteral("Bob"), QStringLiteral("New1")));
    EXPECT_FALSE(LoginOperator(QStringLiteral("Bob"), QStringLiteral("Secret")));
}

// ---- the operator set

TEST_P(OperatorTest, TheSetListsEveryOperatorButSaAndNeverShowsThePassword)
{
    // The set leaves out sa and hides the password field; its first six fields carry these display
    // labels in this order.
    TOperatorSet set;
    QStringList ids = set.LoginIds();
    ids.sort();
    EXPECT_EQ(ids, QStringList({"Bob", "王五"}));
    EXPECT_FALSE(set.PasswdField->Visible);
    const QStringList labels = {"登陆名", "密码", "姓名", "联系方式", "备注", "权限"};
    for (int k = 0; k < labels.size(); ++k)
        EXPECT_EQ(set.DataSet()->Fields(k)->DisplayLabel(), labels[k]);
}

TEST_P(OperatorTest, AddUpdateAndDeleteReachTheTableAndTheSet)
{
    TOperatorSet set;
    // Add takes login id, password, name, contact, note and rights in that order and makes the new
    // record current, so the field accessors read it; the password field shows the hash, not "pw".
    set.Add({"Carol", "pw", "卡罗", "138", "备注1", ",16,,26,"});
    EXPECT_EQ(set.DataSet()->RecordCount(), 3);
    EXPECT_EQ(set.UserIdField->AsString(), QStringLiteral("Carol"));
    EXPECT_NE(set.PasswdField->AsString(), QStringLiteral("pw"));
    const QString stored = storedPassword("Carol");
    EXPECT_TRUE(VerifyPassword(QStringLiteral("pw"), stored));
    EXPECT_EQ(Db().SelectValue("select Rights from operator where LoginId='Carol'").toString(), ",16,,26,");

    // an empty password keeps the stored one
    set.Update({"Carol", "", "卡罗尔", "139", "备注2", ",17,"});
    EXPECT_EQ(storedPassword("Carol"), stored);
    EXPECT_EQ(Db().SelectValue("select Name from operator where LoginId='Carol'").toString(), "卡罗尔");
    EXPECT_EQ(Db().SelectValue("select Contact from operator where LoginId='Carol'").toString(), "139");
    EXPECT_EQ(Db().SelectValue("select [Note] from operator where LoginId='Carol'").toString(), "备注2");
    EXPECT_EQ(Db().SelectValue("select Rights from operator where LoginId='Carol'").toString(), ",17,");
    // Locate moves the set to the row so the field accessors read its values.
    ASSERT_TRUE(set.DataSet()->Locate("LoginId", "Carol"));
    EXPECT_EQ(set.NameField->AsString(), QStringLiteral("卡罗尔"));
    EXPECT_EQ(set.RightsField->AsString(), QStringLiteral(",17,"));

    // a typed one replaces it
    set.Update({"Carol", "pw2", "卡罗尔", "139", "备注2", ",17,"});
    EXPECT_TRUE(VerifyPassword(QStringLiteral("pw2"), storedPassword("Carol")));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("pw"), storedPassword("Carol")));

    // Delete removes both the table row and the set's record.
    set.Delete(QStringLiteral("Carol"));
    EXPECT_EQ(Db().SelectValue("select count(*) from operator where LoginId='Carol'").toInt(), 0);
    EXPECT_FALSE(set.DataSet()->Locate("LoginId", "Carol"));
    EXPECT_EQ(set.DataSet()->RecordCount(), 2);
}

TEST_P(OperatorTest, ADuplicateLoginIdIsRefusedInAnyLetterCase)
{
    TOperatorSet set;
    // the exact id and a case variant get the same message, never the database's
    const struct {
        const char* typed;
        const char* taken;
    } cases[] = {{"Bob", "Bob"}, {"bOB", "Bob"}, {"sa", "sa"}, {"SA", "sa"}};
    for (const auto& c : cases) {
        try {
            set.Add({QString::fromUtf8(c.typed), "", "", "", "", ""});
            ADD_FAILURE() << c.typed << " was accepted";
        } catch (const EZnError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("登陆名 %1 已经存在.").arg(QString::fromUtf8(c.taken))) << c.typed;
        }
    }
    // Nothing was inserted: the table keeps sa plus the two operators and the set keeps its two
    // records.
    EXPECT_EQ(Db().SelectValue("select count(*) from operator").toInt(), 3);
    EXPECT_EQ(set.DataSet()->RecordCount(), 2);
}

TEST_P(OperatorTest, NeitherSaNorTheOperatorLoggedInCanBeDeleted)
{
    TOperatorSet set;
    ASSERT_TRUE(LoginOperator(QStringLiteral("Bob"), QStringLiteral("Secret")));
    const struct {
        const char* id;
        const char* message;
    } cases[] = {{"Bob", "不能删除当前登陆的操作员 Bob."}, {"bob", "不能删除当前登陆的操作员 bob."}, {"sa", "不能删除系统用户(sa)."}};
    for (const auto& c : cases) {
        try {
            set.Delete(QString::fromUtf8(c.id));
            ADD_FAILURE() << c.id << " was deleted";
        } catch (const EZnError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
    EXPECT_EQ(Db().SelectValue("select count(*) from operator").toInt(), 3);
    // Any other operator can still be deleted.
    set.Delete(QStringLiteral("王五"));
    EXPECT_EQ(Db().SelectValue("select count(*) from operator").toInt(), 2);
    CurrentOperator().Clear();
}

// After a login, a row that no longer exists makes the change fail with one message and no other
// prompt.
TEST_P(OperatorTest, APasswordChangeThatReachesNoRowFailsWithAMessage)
{
    TScriptedPrompter script;
    ASSERT_TRUE(LoginOperator(QStringLiteral("Bob"), QStringLiteral("Secret")));
    // another program removed the operator meanwhile
    Db().Execute(QStringLiteral("delete from operator where LoginId='Bob'"));
    EXPECT_FALSE(CurrentOperator().ChangePassword(QStringLiteral("Secret"), QStringLiteral("New1")));
    EXPECT_EQ(script.Last(), QStringLiteral("\r\n操作员 Bob 已不存在, 密码没有更改.\t"));
    EXPECT_EQ(script.Entries.size(), 1);
    CurrentOperator().Clear();
}

// Instantiates the TEST_P cases of this fixture.
ZNCK_ON_BOTH_ENGINES(OperatorTest);

} // namespace
