#pragma once

#include "base/FrmCommon.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TCompany;

// "公司信息": the company data that reports print in their headers.
class TCompanyInfoFrm : public QDialog, public TFrmCommon {
    Q_OBJECT
public:
    explicit TCompanyInfoFrm(QWidget* parent = nullptr);

    // Shows the window for `company` until it is saved or cancelled: a failed save shows the
    // database message, reloads the object and shows the window again with the typed values.
    // Read-only (the about window's "用户信息") disables OK. True when the data was saved.
    static bool Edit(TCompany& company, bool readOnly, QWidget* parent = nullptr);

    void SetReadOnly(bool readOnly);
    void LoadFrom(const TCompany& company);
    void SaveTo(TCompany& company) const;

    QString CompanyName() const;
    QString Lawman() const;
    QString Tel() const;
    QString Fax() const;
    QString Address() const;
    QString Zip() const;
    QString Profile() const;
    void SetCompanyName(const QString& v);
    void SetLawman(const QString& v);
    void SetTel(const QString& v);
    void SetFax(const QString& v);
    void SetAddress(const QString& v);
    void SetZip(const QString& v);
    void SetProfile(const QString& v);

    QLineEdit* EdtCompanyName;
    QLineEdit* EdtLawman;
    QLineEdit* EdtTel;
    QLineEdit* EdtFax;
    QLineEdit* EdtAddress;
    QLineEdit* EdtZip;
    QPlainTextEdit* MemProfile;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
};
