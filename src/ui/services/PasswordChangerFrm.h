#pragma once

#include "base/ADlgFrm.h"

class QLineEdit;

// The password window: the current password once and the new one twice.
class TPasswordChangerFrm : public TADlgFrm {
    Q_OBJECT
public:
    explicit TPasswordChangerFrm(QWidget* parent = nullptr);
    ~TPasswordChangerFrm() override;

    QString UserId() const;
    void SetUserId(const QString& id);
    QString PrePasswd() const;
    QString NewPasswd() const;

    QLineEdit* edtUserId;
    QLineEdit* edtPrePasswd;
    QLineEdit* edtNewPasswd;
    QLineEdit* edtNewPasswd2;

public slots:
    void accept() override;
};

// The menu command "更改我的密码" for the current operator: shown again after a wrong current
// password, until the change succeeds or the window is cancelled.
void ChangeMyPassword(QWidget* parent = nullptr);
