/*
 * Builds the operator editor dialog and moves values between its edits and the caller. Setters
 * fill the edits and the check list, getters read them back, and accept closes the dialog only
 * once a login id is given and both password edits match. Each right in the list keeps its number
 * under RightNumberRole; Rights and SetRights use that number to turn the check states into a
 * comma list and back. Clear resets everything, including the lock SetUserId puts on the login id,
 * so one editor can serve adds and edits in turn.
 */
#include "OperatorEditorFrm.h"

#include "data/Prompt.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The item data role that holds a right's number, kept apart from the caption shown as the item's
// text.
constexpr int RightNumberRole = Qt::UserRole;
}

TOperatorEditorFrm::TOperatorEditorFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("OperatorEditorFrm"));
    setWindowTitle(QStringLiteral("操作员属性"));

    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(ClientArea);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edtLoginId = edit("edtLoginId");
    edtLoginId->setMaxLength(30);
    edtPassword = edit("edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword2 = edit("edtPassword2");
    edtPassword2->setEchoMode(QLineEdit::Password);
    edtName = edit("edtName");
    edtName->setMaxLength(50);
    edtContact = edit("edtContact");
    edtContact->setMaxLength(100);
    edtNote = edit("edtNote");
    edtNote->setMaxLength(100);

    lstRights = new QListWidget(ClientArea);
    lstRights->setObjectName(QStringLiteral("lstRights"));
    // A double click anywhere on the row toggles its check, not only a click on the box.
    connect(lstRights, &QListWidget::itemDoubleClicked, this, [](QListWidgetItem* item) {
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("登陆名"), edtLoginId);
    form->addRow(QStringLiteral("密码"), edtPassword);
    form->addRow(QStringLiteral("验证密码"), edtPassword2);
    form->addRow(QStringLiteral("姓名"), edtName);
    form->addRow(QStringLiteral("联系方式"), edtContact);
    form->addRow(QStringLiteral("备注"), edtNote);

    auto* rights = new QVBoxLayout;
    rights->addWidget(new QLabel(QStringLiteral("权限"), ClientArea));
    rights->addWidget(lstRights);

    auto* top = new QHBoxLayout(ClientArea);
    top->setContentsMargins(0, 0, 0, 0);
    top->addLayout(form);
    top->addLayout(rights);
    BtnOk->setDefault(true);
    resize(520, 420);
}

TOperatorEditorFrm::~TOperatorEditorFrm() = default;

void TOperatorEditorFrm::AddRights(const QList<TRightInfo>& rights)
{
    for (const TRightInfo& r : rights) {
        auto* item = new QListWidgetItem(r.Caption, lstRights);
        item->setData(RightNumberRole, r.Number);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void TOperatorEditorFrm::Clear()
{
    for (QLineEdit* e : {edtLoginId, edtPassword, edtPassword2, edtName, edtContact, edtNote})
        e->clear();
    edtLoginId->setEnabled(true);
    SetRights(QString());
    SetKeepPasswordHint(false);
}

QString TOperatorEditorFrm::UserId() const { return edtLoginId->text().trimmed(); }

// An empty id leaves the edit's enabled state as it was; only Clear enables the edit again.
void TOperatorEditorFrm::SetUserId(const QString& id)
{
    edtLoginId->setText(id);
    if (!id.isEmpty())
        edtLoginId->setEnabled(false);
}

QString TOperatorEditorFrm::Passwd() const { return edtPassword->text(); }

// Both edits get the same text, so accept's comparison passes. An empty string empties both edits.
void TOperatorEditorFrm::SetPasswd(const QString& password)
{
    edtPassword->setText(password);
    edtPassword2->setText(password);
}

QString TOperatorEditorFrm::Rights() const
{
    QList<int> checked;
    // Checked numbers are collected in list order, so the text follows the order in which
    // AddRights added the rights.
    for (int k = 0; k < lstRights->count(); ++k)
        if (lstRights->item(k)->checkState() == Qt::Checked)
            checked << lstRights->item(k)->data(RightNumberRole).toInt();
    return BuildRightsText(checked);
}

// A right is checked only when CommaListHas finds its number in the text. A number in the text
// that has no item in the list is dropped by a later Rights().
void TOperatorEditorFrm::SetRights(const QString& rights)
{
    for (int k = 0; k < lstRights->count(); ++k) {
        QListWidgetItem* item = lstRights->item(k);
        const bool held = CommaListHas(rights, item->data(RightNumberRole).toInt());
        item->setCheckState(held ? Qt::Checked : Qt::Unchecked);
    }
}

QString TOperatorEditorFrm::EmpName() const { return edtName->text(); }
void TOperatorEditorFrm::SetEmpName(const QString& v) { edtName->setText(v); }
QString TOperatorEditorFrm::EmpTel() const { return edtContact->text(); }
void TOperatorEditorFrm::SetEmpTel(const QString& v) { edtContact->setText(v); }
QString TOperatorEditorFrm::EmpNote() const { return edtNote->text(); }
void TOperatorEditorFrm::SetEmpNote(const QString& v) { edtNote->setText(v); }

void TOperatorEditorFrm::SetKeepPasswordHint(bool on)
{
    const QString hint = on ? QStringLiteral("不修改请留空") : QString();
    edtPassword->setPlaceholderText(hint);
    edtPassword2->setPlaceholderText(hint);
}

void TOperatorEditorFrm::accept()
{
    if (UserId().isEmpty()) {
        ShowInfo(QStringLiteral("必须填写登陆名."));
        edtLoginId->setFocus();
        return;
    }
    // Two empty edits match and pass; for an existing operator that means the stored password is
    // kept. On a mismatch both edits are cleared so the password is typed again.
    if (edtPassword->text() != edtPassword2->text()) {
        ShowInfo(QStringLiteral("两次输入的密码不一样,请重新输入."));
        edtPassword->clear();
        edtPassword2->clear();
        edtPassword->setFocus();
        return;
    }
    QDialog::accept();
}
