/*
 * Builds the warehouse editor from four single-line edits in one TEditorForm column. Its getters
 * and setters are what the list window uses to copy a row in and out. The constructor ends with
 * Clear, accept refuses an empty name, and each show focuses the name.
 */
#include "masterdata/HouseEditorFrm.h"

#include "base/znEdit.h"
#include "masterdata/EditorForm.h"

THouseEditorFrm::THouseEditorFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("HouseEditorFrm"));
    TEditorForm form(ClientArea);
    // The name is limited to 20 characters, which is shorter than the 50 allowed for telephone and
    // note.
    edtName1 = form.AddEdit("edtName1", QStringLiteral("名称"), 20);
    edtMgr1 = form.AddEdit("edtMgr1", QStringLiteral("负责人"), 30);
    edtTel1 = form.AddEdit("edtTel1", QStringLiteral("电话"), 50);
    edtNote1 = form.AddEdit("edtNote1", QStringLiteral("备注"), 50);
    resize(360, 200);
    Clear();
}

void THouseEditorFrm::Clear()
{
    for (TznEdit* e : {edtName1, edtMgr1, edtTel1, edtNote1})
        e->clear();
}

QString THouseEditorFrm::HouseName() const { return edtName1->text(); }
void THouseEditorFrm::SetHouseName(const QString& v) { edtName1->setText(v); }
QString THouseEditorFrm::Mgr() const { return edtMgr1->text(); }
void THouseEditorFrm::SetMgr(const QString& v) { edtMgr1->setText(v); }
QString THouseEditorFrm::Tel() const { return edtTel1->text(); }
void THouseEditorFrm::SetTel(const QString& v) { edtTel1->setText(v); }
QString THouseEditorFrm::Note() const { return edtNote1->text(); }
void THouseEditorFrm::SetNote(const QString& v) { edtNote1->setText(v); }

void THouseEditorFrm::accept()
{
    if (edtName1->text().isEmpty())
        return RefuseField(QStringLiteral("名称不能为空"), edtName1);
    TADlgFrm::accept();
}

void THouseEditorFrm::showEvent(QShowEvent* event)
{
    TADlgFrm::showEvent(event);
    // The focus is set after the base show handling on every show, so the name field has the focus
    // whenever the editor appears.
    edtName1->setFocus();
}
