#pragma once

#include "services/Rights.h"
#include "base/ADlgFrm.h"

#include <QList>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

// The operator editor: login id, password twice, name, contact, note and the rights check list.
// For an existing operator the password edits start empty; an empty password then means
// "keep the stored one", so nothing of the stored password ever reaches the window.
class TOperatorEditorFrm : public TADlgFrm {
    Q_OBJECT
public:
    explicit TOperatorEditorFrm(QWidget* parent = nullptr);
    ~TOperatorEditorFrm() override;

    // Appends rights to the check list, each showing its caption and carrying its number.
    void AddRights(const QList<TRightInfo>& rights);
    // Every edit empty, every right unchecked, the login id editable.
    void Clear();

    QString UserId() const;
    // A non-empty id also locks the login id edit: an existing operator keeps its id.
    void SetUserId(const QString& id);
    QString Passwd() const;
    void SetPasswd(const QString& password);   // fills both password edits
    // ",n," for each checked right, top to bottom.
    QString Rights() const;
    void SetRights(const QString& rights);
    QString EmpName() const;
    void SetEmpName(const QString& v);
    QString EmpTel() const;
    void SetEmpTel(const QString& v);
    QString EmpNote() const;
    void SetEmpNote(const QString& v);
    // Hint in the empty password edits of an existing operator.
    void SetKeepPasswordHint(bool on);

    QLineEdit* edtLoginId;
    QLineEdit* edtPassword;
    QLineEdit* edtPassword2;
    QLineEdit* edtName;
    QLineEdit* edtContact;
    QLineEdit* edtNote;
    QListWidget* lstRights;

public slots:
    void accept() override;
};
