/*
 * Builds the company editor form from a list of labels and moves values between its fields and
 * plain strings. The constructor adds one edit per label in a fixed order and skips the legal
 * person field when its label is empty, so edtLawman1 may stay null; Clear, Lawman and SetLawman
 * each check for that. accept refuses an empty name, and showEvent puts the focus on the name.
 */
#include "masterdata/CorpEditorFrm.h"

#include "base/znEdit.h"
#include "base/znMemo.h"
#include "masterdata/EditorForm.h"

TCorpEditorFrm::TCorpEditorFrm(QWidget* parent, const QStringList& labels) : TADlgFrm(parent)
{
    // TEditorForm adds the fields to ClientArea; the widgets it returns are kept in the members
    // used by the getters and setters.
    TEditorForm form(ClientArea, 2);
    // QStringList::value returns an empty string past the end, so a short label list gives empty
    // labels instead of failing.
    edtName1 = form.AddEdit("edtName1", labels.value(0), 50, true);
    edtLookId1 = form.AddEdit("edtLookId1", labels.value(1), 20);
    edtLinkman1 = form.AddEdit("edtLinkman1", labels.value(2), 30);
    edtTel1 = form.AddEdit("edtTel1", labels.value(3), 50);
    edtFax1 = form.AddEdit("edtFax1", labels.value(4), 50);
    edtAddr1 = form.AddEdit("edtAddr1", labels.value(5), 50, true);
    edtZip1 = form.AddEdit("edtZip1", labels.value(6), 6);
    edtBank1 = form.AddEdit("edtBank1", labels.value(7), 50);
    edtBankId1 = form.AddEdit("edtBankId1", labels.value(8), 30);
    edtTaxId1 = form.AddEdit("edtTaxId1", labels.value(9), 30);
    edtUrl1 = form.AddEdit("edtUrl1", labels.value(10), 50);
    edtEmail1 = form.AddEdit("edtEmail1", labels.value(11), 50);
    // An empty label at index 12 means no legal person field; the supplier editor relies on this,
    // and copyOut tests for the null pointer.
    if (!labels.value(12).isEmpty())
        edtLawman1 = form.AddEdit("edtLawman1", labels.value(12), 20);
    edtNote1 = form.AddMemo("edtNote1", labels.value(13));
    resize(560, 360);
}

void TCorpEditorFrm::Clear()
{
    // The loop skips null edits, which covers the missing legal person field; the note is a memo
    // and is cleared separately.
    for (TznEdit* e : {edtName1, edtLookId1, edtLinkman1, edtTel1, edtFax1, edtAddr1, edtZip1, edtBank1, edtBankId1,
                       edtTaxId1, edtUrl1, edtEmail1, edtLawman1})
        if (e)
            e->clear();
    edtNote1->clear();
}

QString TCorpEditorFrm::CorpName() const { return edtName1->text(); }
void TCorpEditorFrm::SetCorpName(const QString& v) { edtName1->setText(v); }
QString TCorpEditorFrm::LookId() const { return edtLookId1->text(); }
void TCorpEditorFrm::SetLookId(const QString& v) { edtLookId1->setText(v); }
QString TCorpEditorFrm::Linkman() const { return edtLinkman1->text(); }
void TCorpEditorFrm::SetLinkman(const QString& v) { edtLinkman1->setText(v); }
QString TCorpEditorFrm::Tel() const { return edtTel1->text(); }
void TCorpEditorFrm::SetTel(const QString& v) { edtTel1->setText(v); }
QString TCorpEditorFrm::Fax() const { return edtFax1->text(); }
void TCorpEditorFrm::SetFax(const QString& v) { edtFax1->setText(v); }
QString TCorpEditorFrm::Addr() const { return edtAddr1->text(); }
void TCorpEditorFrm::SetAddr(const QString& v) { edtAddr1->setText(v); }
QString TCorpEditorFrm::Zip() const { return edtZip1->text(); }
void TCorpEditorFrm::SetZip(const QString& v) { edtZip1->setText(v); }
QString TCorpEditorFrm::Bank() const { return edtBank1->text(); }
void TCorpEditorFrm::SetBank(const QString& v) { edtBank1->setText(v); }
QString TCorpEditorFrm::BankId() const { return edtBankId1->text(); }
void TCorpEditorFrm::SetBankId(const QString& v) { edtBankId1->setText(v); }
QString TCorpEditorFrm::TaxId() const { return edtTaxId1->text(); }
void TCorpEditorFrm::SetTaxId(const QString& v) { edtTaxId1->setText(v); }
QString TCorpEditorFrm::Url() const { return edtUrl1->text(); }
void TCorpEditorFrm::SetUrl(const QString& v) { edtUrl1->setText(v); }
QString TCorpEditorFrm::Email() const { return edtEmail1->text(); }
void TCorpEditorFrm::SetEmail(const QString& v) { edtEmail1->setText(v); }
// Without the field the getter returns an empty string and the setter below does nothing.
QString TCorpEditorFrm::Lawman() const { return edtLawman1 ? edtLawman1->text() : QString(); }
void TCorpEditorFrm::SetLawman(const QString& v)
{
    if (edtLawman1)
        edtLawman1->setText(v);
}
QString TCorpEditorFrm::Note() const { return edtNote1->toPlainText(); }
void TCorpEditorFrm::SetNote(const QString& v) { edtNote1->setPlainText(v); }

void TCorpEditorFrm::accept()
{
    // The name is the only required field; when it is empty the base accept is never reached, so
    // the dialog does not close.
    if (edtName1->text().isEmpty())
        return RefuseField(QStringLiteral("名称不能为空"), edtName1);
    TADlgFrm::accept();
}

void TCorpEditorFrm::showEvent(QShowEvent* event)
{
    // Focus is set after the base handler so the name edit has it when the editor opens, for both
    // add and change.
    TADlgFrm::showEvent(event);
    edtName1->setFocus();
}
