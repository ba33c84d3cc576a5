#pragma once

#include "base/ADlgFrm.h"

class TznEdit;
class TznMemo;

// What the client and supplier editors share: the fields of a company with the name required.
// Only the client editor has the legal person (`edtLawman1`); the supplier editor leaves it null.
class TCorpEditorFrm : public TADlgFrm {
    Q_OBJECT
public:
    // The labels in field order: name, lookup code, contact, telephone, fax, address, zip, bank,
    // account, tax number, web site, e-mail, legal person (empty: no such field), note.
    TCorpEditorFrm(QWidget* parent, const QStringList& labels);

    void Clear();
    QString CorpName() const;
    void SetCorpName(const QString& v);
    QString LookId() const;
    void SetLookId(const QString& v);
    QString Linkman() const;
    void SetLinkman(const QString& v);
    QString Tel() const;
    void SetTel(const QString& v);
    QString Fax() const;
    void SetFax(const QString& v);
    QString Addr() const;
    void SetAddr(const QString& v);
    QString Zip() const;
    void SetZip(const QString& v);
    QString Bank() const;
    void SetBank(const QString& v);
    QString BankId() const;
    void SetBankId(const QString& v);
    QString TaxId() const;
    void SetTaxId(const QString& v);
    QString Url() const;
    void SetUrl(const QString& v);
    QString Email() const;
    void SetEmail(const QString& v);
    QString Lawman() const;
    void SetLawman(const QString& v);
    QString Note() const;
    void SetNote(const QString& v);

    TznEdit* edtName1;
    TznEdit* edtLookId1;
    TznEdit* edtLinkman1;
    TznEdit* edtTel1;
    TznEdit* edtFax1;
    TznEdit* edtAddr1;
    TznEdit* edtZip1;
    TznEdit* edtBank1;
    TznEdit* edtBankId1;
    TznEdit* edtTaxId1;
    TznEdit* edtUrl1;
    TznEdit* edtEmail1;
    TznEdit* edtLawman1 = nullptr;
    TznMemo* edtNote1;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
};
