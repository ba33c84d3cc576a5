#pragma once

#include "base/ADlgFrm.h"

class TznComboBox;
class TznEdit;
class TznMemo;

// The employee editor; the sex combo offers "男" and "女" and takes any typed text.
class TEmployeeEditorFrm : public TADlgFrm {
    Q_OBJECT
public:
    explicit TEmployeeEditorFrm(QWidget* parent = nullptr);

    void Clear();
    QString EmpName() const;
    void SetEmpName(const QString& v);
    QString Sex() const;
    void SetSex(const QString& v);
    QString Tel() const;
    void SetTel(const QString& v);
    QString Addr() const;
    void SetAddr(const QString& v);
    QString Note() const;
    void SetNote(const QString& v);

    TznEdit* edtName1;
    TznComboBox* cmbSex1;
    TznEdit* edtTel1;
    TznEdit* edtAddr1;
    TznMemo* mmNote1;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
};
