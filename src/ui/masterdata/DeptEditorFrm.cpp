/*
 * Builds the department editor as one column of labelled fields laid out by TEditorForm over
 * ClientArea. It exposes each field through a getter and setter pair, so a list window can copy a
 * row into the editor and read it back out. Clear empties every field, and accept refuses OK while
 * the name is empty.
 */
#include "masterdata/DeptEditorFrm.h"

#include "base/znEdit.h"
#include "base/znMemo.h"
#include "masterdata/EditorForm.h"

TDeptEditorFrm::TDeptEditorFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("DeptEditorFrm"));
    setWindowTitle(QStringLiteral("部门"));
    // The form object only does the layout. The widgets it creates are parented to ClientArea, so
    // they outlive the local form when the constructor returns.
    TEditorForm form(ClientArea);
    // The numbers are the most characters each edit accepts; AddEdit sets no limit for zero or
    // less.
    edtName1 = form.AddEdit("edtName1", QStringLiteral("名称"), 50);
    edtManager1 = form.AddEdit("edtManager1", QStringLiteral("联系人"), 30);
    edtTel1 = form.AddEdit("edtTel1", QStringLiteral("电话"), 50);
    edtFax1 = form.AddEdit("edtFax1", QStringLiteral("传真"), 50);
    edtAddress1 = form.AddEdit("edtAddress1", QStringLiteral("地址"), 50);
    memDescribe1 = form.AddMemo("memDescribe1", QStringLiteral("描述"));
    resize(380, 300);
}

void TDeptEditorFrm::Clear()
{
    for (TznEdit* e : {edtName1, edtManager1, edtTel1, edtFax1, edtAddress1})
        e->clear();
    memDescribe1->clear();
}

QString TDeptEditorFrm::DeptName() const { return edtName1->text(); }
void TDeptEditorFrm::SetDeptName(const QString& v) { edtName1->setText(v); }
QString TDeptEditorFrm::Manager() const { return edtManager1->text(); }
void TDeptEditorFrm::SetManager(const QString& v) { edtManager1->setText(v); }
QString TDeptEditorFrm::Tel() const { return edtTel1->text(); }
void TDeptEditorFrm::SetTel(const QString& v) { edtTel1->setText(v); }
QString TDeptEditorFrm::Fax() const { return edtFax1->text(); }
void TDeptEditorFrm::SetFax(const QString& v) { edtFax1->setText(v); }
QString TDeptEditorFrm::Address() const { return edtAddress1->text(); }
void TDeptEditorFrm::SetAddress(const QString& v) { edtAddress1->setText(v); }
QString TDeptEditorFrm::Describe() const { return memDescribe1->toPlainText(); }
void TDeptEditorFrm::SetDescribe(const QString& v) { memDescribe1->setPlainText(v); }

void TDeptEditorFrm::accept()
{
    // An empty name ends here. The message is shown and the focus moves to the name, and the
    // dialog stays open because TADlgFrm::accept is never reached.
    if (edtName1->text().isEmpty())
        return RefuseField(QStringLiteral("名称必须填写\t"), edtName1);
    TADlgFrm::accept();
}
