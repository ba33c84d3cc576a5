#pragma once

#include "services/Operator.h"
#include "base/ADlgFrm.h"

#include <QStringList>

class QComboBox;
class QLineEdit;

// The login window: a login id from the list (or typed) and a password. OK logs in; a wrong
// password or an unknown id keeps the window open with the password selected, without a message.
class TLoginFrm : public TADlgFrm {
    Q_OBJECT
public:
    explicit TLoginFrm(QWidget* parent = nullptr);
    ~TLoginFrm() override;

    QComboBox* edtLoginId1;
    QLineEdit* edtPassword1;

public slots:
    void accept() override;

private:
    TOperator m_operator;   // the candidate, so a failed attempt never touches the current operator
};

// Shows the login window; true when an operator logged in (the current operator is replaced),
// false when it was cancelled (the current operator stays as it was).
bool ShowLoginFrm(QWidget* parent = nullptr);
// The login at start and the re-login: at start, the command line (its parameters after the program
// name) may log in directly with exactly three of them; otherwise, or when that fails, the window.
bool LoginAtStart(bool startup, const QStringList& parameters, QWidget* parent = nullptr);
