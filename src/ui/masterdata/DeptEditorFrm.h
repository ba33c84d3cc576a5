/*
 * Declares the department editor dialog: plain text accessors over five edits and one memo, Clear
 * to reset them before each use, and an accept override that checks the name before the dialog
 * closes.
 */
#pragma once

#include "base/ADlgFrm.h"

class TznEdit;
class TznMemo;

// The department (or outside processor) editor.
class TDeptEditorFrm : public TADlgFrm {
    Q_OBJECT
public:
    explicit TDeptEditorFrm(QWidget* parent = nullptr);

    void Clear();
    QString DeptName() const;
    void SetDeptName(const QString& v);
    QString Manager() const;
    void SetManager(const QString& v);
    QString Tel() const;
    void SetTel(const QString& v);
    QString Fax() const;
    void SetFax(const QString& v);
    QString Address() const;
    void SetAddress(const QString& v);
    QString Describe() const;
    void SetDescribe(const QString& v);

    TznEdit* edtName1;
    TznEdit* edtManager1;
    TznEdit* edtTel1;
    TznEdit* edtFax1;
    TznEdit* edtAddress1;
    TznMemo* memDescribe1;

public slots:
    void accept() override;
};
