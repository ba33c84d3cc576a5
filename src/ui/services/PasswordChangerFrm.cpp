/*
 * Builds the password window on the dialog's client area and runs the change for the current
 * operator. accept only checks that the two new entries match. The change itself happens in
 * ChangeMyPassword, which calls CurrentOperator().ChangePassword after the window returns
 * Accepted, and opens the same window again when that call returns false.
 */
#include "PasswordChangerFrm.h"

#include "data/Prompt.h"
#include "services/Operator.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TPasswordChangerFrm::TPasswordChangerFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("PasswordChangerFrm"));
    setWindowTitle(QStringLiteral("更改密码"));

    // Every edit is a child of ClientArea, named from a Latin-1 literal; masked edits hide what is
    // typed.
    auto edit = [this](const char* name, bool masked) {
        auto* e = new QLineEdit(ClientArea);
        e->setObjectName(QString::fromLatin1(name));
        if (masked)
            e->setEchoMode(QLineEdit::Password);
        return e;
    };
    edtUserId = edit("edtUserId", false);
    // The login id is only shown; SetUserId fills it before the window opens.
    edtUserId->setReadOnly(true);
    edtPrePasswd = edit("edtPrePasswd", true);
    edtNewPasswd = edit("edtNewPasswd", true);
    edtNewPasswd2 = edit("edtNewPasswd2", true);

    auto* form = new QFormLayout(ClientArea);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("当前用户"), edtUserId);
    form->addRow(QStringLiteral("当前密码"), edtPrePasswd);
    form->addRow(QStringLiteral("新密码"), edtNewPasswd);
    form->addRow(QStringLiteral("新密码验证"), edtNewPasswd2);

    BtnOk->setDefault(true);
    edtPrePasswd->setFocus();
}

TPasswordChangerFrm::~TPasswordChangerFrm() = default;

QString TPasswordChangerFrm::UserId() const { return edtUserId->text(); }
void TPasswordChangerFrm::SetUserId(const QString& id) { edtUserId->setText(id); }
QString TPasswordChangerFrm::PrePasswd() const { return edtPrePasswd->text(); }
QString TPasswordChangerFrm::NewPasswd() const { return edtNewPasswd->text(); }

void TPasswordChangerFrm::accept()
{
    // On a mismatch the window stays open. Both new-password fields are emptied and focus goes
    // back to the first, so both are typed again; the current password is kept.
    if (edtNewPasswd->text() != edtNewPasswd2->text()) {
        // a plain box, without the information frame
        Prompter().Prompt(TPromptKind::Info, QStringLiteral("两次输入的新密码不一样,请确认并重新输入."),
                          TPromptButtons::Ok);
        edtNewPasswd->clear();
        edtNewPasswd2->clear();
        edtNewPasswd->setFocus();
        return;
    }
    QDialog::accept();
}

void ChangeMyPassword(QWidget* parent)
{
    TPasswordChangerFrm frm(parent);
    frm.SetUserId(CurrentOperator().LoginId);
    // Each round reuses the same frm, so the id and both new passwords stay filled. Only the
    // current password is cleared after ChangePassword returns false. A cancel ends the loop with
    // nothing changed.
    while (frm.exec() == QDialog::Accepted) {
        if (CurrentOperator().ChangePassword(frm.PrePasswd(), frm.NewPasswd()))
            break;
        frm.edtPrePasswd->clear();
        frm.edtPrePasswd->setFocus();
    }
}
