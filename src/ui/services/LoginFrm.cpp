/*
 * Shows the login window, prefilled with the known operator ids and the last login id. On OK the
 * typed operator is loaded into a candidate and its password checked. On success the candidate is
 * copied into CurrentOperator and its id remembered for next time. LoginAtStart tries the command
 * line first at startup and falls back to the window.
 */
#include "LoginFrm.h"

#include "shell/LastLogin.h"
#include "base/ActionGuard.h"
#include "base/Product.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TLoginFrm::TLoginFrm(QWidget* parent) : TADlgFrm(parent)
{
    // Only a title hint is set, so the window has no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setObjectName(QStringLiteral("LoginFrm"));
    setWindowTitle(QStringLiteral("登陆"));

    auto* header = new QLabel(ProductTitle, ClientArea);
    QFont bold = header->font();
    bold.setBold(true);
    bold.setPixelSize(18);
    header->setFont(bold);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Base);
    header->setContentsMargins(12, 10, 12, 10);

    edtLoginId1 = new QComboBox(ClientArea);
    edtLoginId1->setObjectName(QStringLiteral("edtLoginId1"));
    edtLoginId1->setEditable(true);
    edtLoginId1->setInsertPolicy(QComboBox::NoInsert);
    edtPassword1 = new QLineEdit(ClientArea);
    edtPassword1->setObjectName(QStringLiteral("edtPassword1"));
    edtPassword1->setEchoMode(QLineEdit::Password);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户名(&U)"), edtLoginId1);
    form->addRow(QStringLiteral("密码(&P)"), edtPassword1);

    BtnOk->setDefault(true);   // Enter in the password edit logs in

    auto* layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 0);
    body->addWidget(new QLabel(QStringLiteral("请输入您的用户名和密码:"), ClientArea));
    body->addLayout(form);
    layout->addLayout(body);

    TOperatorSet operators;
    edtLoginId1->addItems(operators.LoginIds());
    const QString last = ReadLastLoginId();
    // With no stored last login the name defaults to "sa".
    edtLoginId1->setCurrentText(last.isEmpty() ? QStringLiteral("sa") : last);
    edtPassword1->setFocus();
}

TLoginFrm::~TLoginFrm() = default;

void TLoginFrm::accept()
{
    bool ok = false;
    RunAction([&] {
        // Surrounding spaces in the typed name are ignored.
        m_operator.LoadOperator(edtLoginId1->currentText().trimmed());
        if (!m_operator.CheckPassword(edtPassword1->text()))
            return;
        CurrentOperator() = m_operator;
        ok = true;
        WriteLastLoginId(m_operator.LoginId);
    });
    // the candidate's stored hash has no use once the window has decided
    m_operator.Clear();
    if (ok) {
        QDialog::accept();
        return;
    }
    // Selecting the password means retyping replaces it.
    edtPassword1->setFocus();
    edtPassword1->selectAll();
}

bool ShowLoginFrm(QWidget* parent)
{
    bool loggedIn = false;
    RunAction([&] {
        TLoginFrm frm(parent);
        loggedIn = frm.exec() == QDialog::Accepted;
    });
    return loggedIn;
}

bool LoginAtStart(bool startup, const QStringList& parameters, QWidget* parent)
{
    bool loggedIn = false;
    if (startup)
        RunAction([&] { loggedIn = CommandLineLogin(parameters); });
    // The window opens only when startup is false or the command-line login did not succeed.
    return loggedIn || ShowLoginFrm(parent);
}
