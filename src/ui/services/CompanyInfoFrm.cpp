/*
 * Edits a TCompany through six line edits and one memo. LoadFrom copies the object's fields into
 * the widgets and SaveTo copies them back. Edit shows the window again after each failed save,
 * until a save succeeds or the user cancels. The Lawman widget maps to the Manager field.
 */
#include "services/CompanyInfoFrm.h"

#include "base/Errors.h"
#include "data/Prompt.h"
#include "services/Company.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TCompanyInfoFrm::TCompanyInfoFrm(QWidget* parent) : QDialog(parent), TFrmCommon(this)
{
    setObjectName(QStringLiteral("CompanyInfoFrm"));
    setWindowTitle(QStringLiteral("公司信息"));

    auto* form = new QFormLayout;
    // Creates one limited line edit, adds it as a labelled form row and returns it so it can be
    // stored.
    auto line = [&](const QString& label, int maxLength, const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);   // the column widths of table Company
        form->addRow(label, e);
        return e;
    };
    EdtCompanyName = line(QStringLiteral("企业名称"), 100, "EdtCompanyName");
    EdtLawman = line(QStringLiteral("负责人"), 50, "EdtLawman");
    EdtTel = line(QStringLiteral("联系电话"), 50, "EdtTel");
    EdtFax = line(QStringLiteral("传真号码"), 50, "EdtFax");
    EdtAddress = line(QStringLiteral("地址"), 100, "EdtAddress");
    EdtZip = line(QStringLiteral("邮编"), 20, "EdtZip");
    MemProfile = new QPlainTextEdit(this);
    MemProfile->setObjectName(QStringLiteral("MemProfile"));
    form->addRow(QStringLiteral("公司简介"), MemProfile);

    BtnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("取消"), this);
    // OK accepts straight away; checking happens only when Edit saves.
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);

    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(buttons);
    resize(420, 360);
}

void TCompanyInfoFrm::SetReadOnly(bool readOnly)
{
    // With OK disabled the window can only be cancelled, so Edit returns false in read-only mode.
    BtnOk->setEnabled(!readOnly);
    for (QLineEdit* e : {EdtCompanyName, EdtLawman, EdtTel, EdtFax, EdtAddress, EdtZip})
        e->setReadOnly(readOnly);
    MemProfile->setReadOnly(readOnly);
}

void TCompanyInfoFrm::LoadFrom(const TCompany& company)
{
    SetCompanyName(company.CompanyName);
    // The "负责人" edit is stored in company.Manager.
    SetLawman(company.Manager);
    SetTel(company.Tel);
    SetFax(company.Fax);
    SetAddress(company.Address);
    SetZip(company.Zip);
    SetProfile(company.Profile);
}

void TCompanyInfoFrm::SaveTo(TCompany& company) const
{
    company.CompanyName = CompanyName();
    company.Manager = Lawman();
    company.Tel = Tel();
    company.Fax = Fax();
    company.Address = Address();
    company.Zip = Zip();
    company.Profile = Profile();
}

bool TCompanyInfoFrm::Edit(TCompany& company, bool readOnly, QWidget* parent)
{
    TCompanyInfoFrm frm(parent);
    frm.SetReadOnly(readOnly);
    frm.LoadFrom(company);
    // The same frm object is shown on every pass, so the typed values survive a failed save. Each
    // accepted pass writes them into company before calling Save.
    while (frm.exec() == QDialog::Accepted) {
        frm.SaveTo(company);
        try {
            company.Save();
            return true;
        } catch (const EZnError& e) {
            // After the message the loop continues, and the window opens again.
            ShowInfo(e.Message());
        }
        // the object goes back to what is stored; the window keeps what was typed
        try {
            // If this reload also fails, company keeps the typed values that could not be saved.
            company.Load();
        } catch (const EZnError&) {
            // the save has just said what is wrong with the database
        }
    }
    // Reached on cancel, including after one or more failed saves.
    return false;
}

QString TCompanyInfoFrm::CompanyName() const { return EdtCompanyName->text(); }
QString TCompanyInfoFrm::Lawman() const { return EdtLawman->text(); }
QString TCompanyInfoFrm::Tel() const { return EdtTel->text(); }
QString TCompanyInfoFrm::Fax() const { return EdtFax->text(); }
QString TCompanyInfoFrm::Address() const { return EdtAddress->text(); }
QString TCompanyInfoFrm::Zip() const { return EdtZip->text(); }
QString TCompanyInfoFrm::Profile() const { return MemProfile->toPlainText(); }
void TCompanyInfoFrm::SetCompanyName(const QString& v) { EdtCompanyName->setText(v); }
void TCompanyInfoFrm::SetLawman(const QString& v) { EdtLawman->setText(v); }
void TCompanyInfoFrm::SetTel(const QString& v) { EdtTel->setText(v); }
void TCompanyInfoFrm::SetFax(const QString& v) { EdtFax->setText(v); }
void TCompanyInfoFrm::SetAddress(const QString& v) { EdtAddress->setText(v); }
void TCompanyInfoFrm::SetZip(const QString& v) { EdtZip->setText(v); }
void TCompanyInfoFrm::SetProfile(const QString& v) { MemProfile->setPlainText(v); }
