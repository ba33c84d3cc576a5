/*
 * Tests the operator list window and its editor dialog. The fixture stores Bob with a hashed
 * password and rights, then shows the window with the business rights loaded into its editor.
 * Tests cover the list and when its buttons are enabled, how the rights list builds the Rights
 * text, and the checks on adding an operator. Further tests cover reopening the editor after a
 * duplicate id, editing properties without showing or losing the password, and deleting with a
 * question but never the logged-in operator. The last two cover Enter moving through fields, and
 * right 100001 for the menu command. The editor runs modally, so each test queues TModalScript
 * steps before the click that opens it.
 */
#include "services/OperatorEditorFrm.h"
#include "services/OperatorsFrm.h"

#include "ModalScript.h"
#include "ScriptedPrompter.h"
#include "TestDb.h"
#include "data/Database.h"
#include "base/Errors.h"
#include "services/PasswordHash.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Reads the raw stored value, so a test can tell a hash from the typed text.
QString storedPassword(const QString& id)
{
    return Db().SelectValue("select [Password] from operator where LoginId=:LoginId", {MakeParam("LoginId", id)})
        .toString();
}

// Finds the item by its right number in UserRole, or nullptr; callers dereference the result, so
// the right must be in the list.
QListWidgetItem* rightItem(TOperatorEditorFrm& e, int number)
{
    for (int k = 0; k < e.lstRights->count(); ++k)
        if (e.lstRights->item(k)->data(Qt::UserRole).toInt() == number)
            return e.lstRights->item(k);
    return nullptr;
}

// The login id is typed only while its edit is enabled, which it is not when editing properties,
// so an id passed then is ignored. The name becomes "姓名" followed by the id. Rights are only ever
// checked, never unchecked, so checks from an earlier call on the same dialog stay.
void fillEditor(QDialog& d, const QString& id, const QString& pw, const QString& pw2, const QList<int>& rights = {})
{
    auto& e = static_cast<TOperatorEditorFrm&>(d);
    if (e.edtLoginId->isEnabled())
        e.edtLoginId->setText(id);
    e.edtPassword->setText(pw);
    e.edtPassword2->setText(pw2);
    e.edtName->setText(QStringLiteral("姓名") + id);
    for (int r : rights)
        rightItem(e, r)->setCheckState(Qt::Checked);
}

// Qt's double-click event alone does not reach the views' double-click signals: press first.
void doubleClick(QAbstractItemView* view, QListWidgetItem* item)
{
    auto* list = static_cast<QListWidget*>(view);
    const QPoint at = list->visualItemRect(item).center();
    // Aims at the item's centre in viewport coordinates, where the view looks for the item under
    // the mouse.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

void clickOk(QDialog& d)
{
    // Assumes every dialog passed here derives from TADlgFrm.
    static_cast<TADlgFrm&>(d).BtnOk->click();
}

class OperatorsFrmTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        // Each right number is wrapped in its own commas, so adjacent rights read ",8,,10000,".
        Db().Execute("insert into operator(LoginId,[Password],Name,Contact,[Note],Rights) "
                     "values('Bob',:Password,'鲍勃','138','老员工',',8,,10000,')",
                     {MakeParam("Password", HashPassword("Secret", 1000))});
        m_frm = std::make_unique<TOperatorsFrm>();
        // The editor must hold the rights before any test opens or inspects it.
        m_frm->Editor()->AddRights(BusinessRights());
        m_frm->show();
    }
    void TearDown() override
    {
        // Destroys the window before the database teardown runs.
        m_frm.reset();
        DbTest::TearDown();
    }
    void select(const QString& id)
    {
        // The id must match exactly one item before it becomes current.
        const auto items = m_frm->ListView1->findItems(id, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        m_frm->ListView1->setCurrentItem(items[0]);
    }
    QStringList listed() const
    {
        QStringList ids;
        for (int k = 0; k < m_frm->ListView1->count(); ++k)
            ids << m_frm->ListView1->item(k)->text();
        return ids;
    }

    TScriptedPrompter m_script;
    std::unique_ptr<TOperatorsFrm> m_frm;
};

TEST_P(OperatorsFrmTest, ListsOperatorsAndOffersEveryRightInEditorOrder)
{
    EXPECT_EQ(m_frm->windowTitle(), QStringLiteral("操作员及权限"));
    EXPECT_EQ(listed(), QStringList{"Bob"});
    // Property and Delete stay disabled until an operator is selected.
    EXPECT_FALSE(m_frm->btnProperty->isEnabled());
    EXPECT_FALSE(m_frm->btnDelete->isEnabled());
    select("Bob");
    EXPECT_TRUE(m_frm->btnProperty->isEnabled());
    EXPECT_TRUE(m_frm->btnDelete->isEnabled());

    TOperatorEditorFrm& e = *m_frm->Editor();
    EXPECT_EQ(e.windowTitle(), QStringLiteral("操作员属性"));
    // The items follow AllRights() one for one, in its order and with its captions and numbers.
    ASSERT_EQ(e.lstRights->count(), AllRights().size());
    for (int k = 0; k < e.lstRights->count(); ++k) {
        EXPECT_EQ(e.lstRights->item(k)->text(), AllRights()[k].Caption);
        EXPECT_EQ(e.lstRights->item(k)->data(Qt::UserRole).toInt(), AllRights()[k].Number);
    }
    // the rights text follows the list, not the numbers
    rightItem(e, rtCompany)->setCheckState(Qt::Checked);
    rightItem(e, rtOptions)->setCheckState(Qt::Checked);
    EXPECT_EQ(e.Rights(), QStringLiteral(",8,,10000,"));
    rightItem(e, rtHouses)->setCheckState(Qt::Checked);
    // Checking houses afterwards puts ",13," first, because its item comes before both others in
    // the list.
    EXPECT_EQ(e.Rights(), QStringLiteral(",13,,8,,10000,"));
    // double-clicking an item toggles it
    e.show();
    // Toggling wares on inserts ",14," right after 13, again in list order.
    doubleClick(e.lstRights, rightItem(e, rtWares));
    EXPECT_EQ(e.Rights(), QStringLiteral(",13,,14,,8,,10000,"));
}

TEST_P(OperatorsFrmTest, AddRefusesEmptyIdsAndUnequalPasswordsThenStoresTheOperatorHashed)
{
    TModalScript modal;
    modal.Then([&](QDialog& d) {
        auto& e = static_cast<TOperatorEditorFrm&>(d);
        EXPECT_TRUE(e.edtLoginId->isEnabled());
        // An empty id is refused with a message and focus on the id edit.
        fillEditor(d, "", "pw", "pw");
        clickOk(d);
        EXPECT_EQ(m_script.Last(), QStringLiteral("\r\n必须填写登陆名.\t"));
        EXPECT_EQ(e.focusWidget(), e.edtLoginId);
        // Passwords differing only in case are refused; both edits are cleared and focus goes to
        // the first. The rights checked here stay for the third try.
        fillEditor(d, "Carol", "pw", "pW", {rtNewPutin, rtPrint});
        clickOk(d);
        EXPECT_EQ(m_script.Last(), QStringLiteral("\r\n两次输入的密码不一样,请重新输入.\t"));
        EXPECT_TRUE(e.edtPassword->text().isEmpty());
        EXPECT_TRUE(e.edtPassword2->text().isEmpty());
        EXPECT_EQ(e.focusWidget(), e.edtPassword);
        EXPECT_TRUE(d.isVisible());
        fillEditor(d, "Carol", "pw", "pw");
        clickOk(d);
    });
    m_frm->btnAdd->click();
    // Exactly the two refusals were shown; the save itself shows nothing.
    EXPECT_EQ(m_script.Entries.size(), 2);
    EXPECT_EQ(listed(), QStringList({"Bob", "Carol"}));
    const QString stored = storedPassword("Carol");
    EXPECT_NE(stored, QStringLiteral("pw"));
    // The stored value is a hash of "pw", and the rights checked on the second try give
    // ",16,,10002,".
    EXPECT_TRUE(VerifyPassword("pw", stored));
    EXPECT_EQ(Db().SelectValue("select Rights from operator where LoginId='Carol'").toString(), ",16,,10002,");
    EXPECT_EQ(Db().SelectValue("select Name from operator where LoginId='Carol'").toString(), "姓名Carol");
}

TEST_P(OperatorsFrmTest, ADuplicateIdShowsTheProgramsMessageAndReshowsTheEditorWithItsValues)
{
    TModalScript modal;
    modal.Then([](QDialog& d) {
        // Bob already exists, so this OK shows a message and the window opens the editor again.
        fillEditor(d, "Bob", "", "", {rtStockQuery});
        clickOk(d);
    });
    modal.Then([](QDialog& d) {
        // The reopened editor is a second modal dialog, run by the second step, and it still holds
        // the values typed into the first.
        auto& e = static_cast<TOperatorEditorFrm&>(d);
        EXPECT_EQ(e.UserId(), QStringLiteral("Bob"));
        EXPECT_EQ(e.EmpName(), QStringLiteral("姓名Bob"));
        EXPECT_EQ(e.Rights(), QStringLiteral(",21,"));
        // an empty password is allowed for a new operator
        e.edtLoginId->setText(QStringLiteral("Dan"));
        // Only the id changes; the empty password and right 21 go through unchanged.
        clickOk(d);
    });
    m_frm->btnAdd->click();
    ASSERT_EQ(m_script.Entries.size(), 1);
    EXPECT_EQ(m_script.Last(), QStringLiteral("\r\n登陆名 Bob 已经存在.\t"));
    EXPECT_EQ(listed(), QStringList({"Bob", "Dan"}));
    // The empty password of a new operator is still stored hashed.
    EXPECT_TRUE(VerifyPassword(QString(), storedPassword("Dan")));
    EXPECT_EQ(Db().SelectValue("select Rights from operator where LoginId='Dan'").toString(), ",21,");
}

TEST_P(OperatorsFrmTest, PropertiesShowTheOperatorWithoutItsPasswordAndKeepItWhenLeftEmpty)
{
    const QString before = storedPassword("Bob");
    select("Bob");
    TModalScript modal;
    modal.Then([](QDialog& d) {
        auto& e = static_cast<TOperatorEditorFrm&>(d);
        EXPECT_EQ(e.UserId(), QStringLiteral("Bob"));
        // In property editing the id edit is locked and both password edits start empty, while the
        // other fields show the stored values.
        EXPECT_FALSE(e.edtLoginId->isEnabled());
        EXPECT_TRUE(e.edtPassword->text().isEmpty());
        EXPECT_TRUE(e.edtPassword2->text().isEmpty());
        EXPECT_EQ(e.EmpName(), QStringLiteral("鲍勃"));
        EXPECT_EQ(e.EmpTel(), QStringLiteral("138"));
        EXPECT_EQ(e.EmpNote(), QStringLiteral("老员工"));
        EXPECT_EQ(e.Rights(), QStringLiteral(",8,,10000,"));
        e.edtNote->setText(QStringLiteral("新备注"));
        // Unchecking options removes ",8," and leaves ",10000,".
        rightItem(e, rtOptions)->setCheckState(Qt::Unchecked);
        clickOk(d);
    });
    m_frm->btnProperty->click();
    // Leaving both password edits empty keeps the stored hash exactly as it was.
    EXPECT_EQ(storedPassword("Bob"), before);
    EXPECT_EQ(Db().SelectValue("select [Note] from operator where LoginId='Bob'").toString(), "新备注");
    EXPECT_EQ(Db().SelectValue("select Rights from operator where LoginId='Bob'").toString(), ",10000,");

    // double-click opens the same editor; a typed password replaces the stored one
    modal.Then([](QDialog& d) {
        auto& e = static_cast<TOperatorEditorFrm&>(d);
        EXPECT_TRUE(e.edtPassword->text().isEmpty());
        EXPECT_EQ(e.EmpNote(), QStringLiteral("新备注"));
        // The id passed is ignored because its edit is disabled; only the typed password changes.
        fillEditor(d, "", "Neu", "Neu");
        clickOk(d);
    });
    // Opens the editor for the selected item, like Property.
    doubleClick(m_frm->ListView1, m_frm->ListView1->currentItem());
    EXPECT_TRUE(VerifyPassword("Neu", storedPassword("Bob")));
    EXPECT_TRUE(m_script.Entries.isEmpty());
}

TEST_P(OperatorsFrmTest, DeleteAsksFirstAndRemovesTheOperator)
{
    select("Bob");
    // The first question is answered no, so nothing is removed.
    m_script.Answers = {false};
    m_frm->btnDelete->click();
    EXPECT_EQ(m_script.Last(), QStringLiteral("\r您确定要删除Bob吗?\t\t"));
    EXPECT_EQ(listed(), QStringList{"Bob"});

    // With the scripted answers used up, this question lets the delete go ahead, and the list and
    // the table both lose Bob.
    m_frm->btnDelete->click();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(Db().SelectValue("select count(*) from operator where LoginId='Bob'").toInt(), 0);
    // With nothing selected any more, Delete is disabled again.
    EXPECT_FALSE(m_frm->btnDelete->isEnabled());
}

TEST_P(OperatorsFrmTest, TheOperatorLoggedInIsNotDeletedNorAskedAbout)
{
    CurrentOperator().Clear();
    CurrentOperator().LoginId = QStringLiteral("Bob");
    select("Bob");
    // Deleting the logged-in operator is refused at once: one message, no question, and nothing
    // removed.
    m_frm->btnDelete->click();
    ASSERT_EQ(m_script.Entries.size(), 1);
    EXPECT_EQ(m_script.Last(), QStringLiteral("\r\n不能删除当前登陆的操作员 Bob.\t"));
    EXPECT_EQ(listed(), QStringList{"Bob"});
    EXPECT_EQ(Db().SelectValue("select count(*) from operator where LoginId='Bob'").toInt(), 1);
    // Cleared so the logged-in id does not leak into later tests.
    CurrentOperator().Clear();
}

TEST_P(OperatorsFrmTest, EnterInTheEditorMovesThroughTheFieldsInsteadOfSaving)
{
    TModalScript modal;
    modal.Then([](QDialog& d) {
        auto& e = static_cast<TOperatorEditorFrm&>(d);
        e.edtLoginId->setFocus();
        QTest::keyClicks(e.edtLoginId, QStringLiteral("Eve"));
        // Return in the editor moves focus to the next field instead of accepting, so the dialog
        // stays open after each press.
        QTest::keyClick(e.edtLoginId, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.focusWidget(), e.edtPassword);
        QTest::keyClicks(e.edtPassword, QStringLiteral("pw"));
        QTest::keyClick(e.edtPassword, Qt::Key_Return);
        EXPECT_EQ(d.focusWidget(), e.edtPassword2);
        QTest::keyClicks(e.edtPassword2, QStringLiteral("pw"));
        QTest::keyClick(e.edtPassword2, Qt::Key_Return);
        EXPECT_EQ(d.focusWidget(), e.edtName);
        EXPECT_TRUE(d.isVisible());
        // Rejected, so Eve is never stored and only one dialog was shown.
        d.reject();
    });
    m_frm->btnAdd->click();
    EXPECT_EQ(modal.Shown, 1);
    EXPECT_EQ(Db().SelectValue("select count(*) from operator where LoginId='Eve'").toInt(), 0);
}

TEST_P(OperatorsFrmTest, TheMenuCommandNeedsRight100001)
{
    CurrentOperator().Clear();
    CurrentOperator().LoginId = QStringLiteral("Bob");
    CurrentOperator().Rights = QStringLiteral(",8,");
    // ",8," lacks 100001, so the command throws EAbort after its message.
    EXPECT_THROW(OpenOperatorsFrm(), EAbort);
    EXPECT_EQ(m_script.Last(), QStringLiteral("\r\n对不起,您没有该功能的操作权限,请与管理员联系(100001).\t"));

    CurrentOperator().Rights = QStringLiteral(",100001,");
    TModalScript modal;
    modal.Then([](QDialog& d) {
        // The command runs the list window modally; the editor is a child of it and holds the full
        // list of 33 rights.
        auto* rights = d.findChild<TOperatorEditorFrm*>()->lstRights;
        EXPECT_EQ(rights->count(), 33);
        EXPECT_EQ(rights->item(0)->text(), QStringLiteral("仓库设置"));
        EXPECT_EQ(rights->item(31)->text(), QStringLiteral("工具菜单设置"));
        EXPECT_EQ(rights->item(32)->text(), QStringLiteral("查看操作日志"));
        d.reject();
    });
    OpenOperatorsFrm();
    CurrentOperator().Clear();
}

ZNCK_ON_BOTH_ENGINES(OperatorsFrmTest);

} // namespace
