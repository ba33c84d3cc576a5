/*
 * Builds the employee editor: a name, an editable sex combo, a telephone, an address and a note
 * memo, laid out by TEditorForm. The list window clears the editor, loads a row through the
 * setters and reads it back through the getters. accept blocks an empty name, and showEvent puts
 * the focus on the name each time the editor appears.
 */
#include "masterdata/EmployeeEditorFrm.h"

#include "base/znComboBox.h"
#include "base/znEdit.h"
#include "base/znMemo.h"
#include "masterdata/EditorForm.h"

#include <QLineEdit>

TEmployeeEditorFrm::TEmployeeEditorFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("EmployeeEditorFrm"));
    setWindowTitle(QStringLiteral("职员资料"));
    TEditorForm form(ClientArea);
    edtName1 = form.AddEdit("edtName1", QStringLiteral("姓名"), 30);
    cmbSex1 = new TznComboBox(ClientArea);
    cmbSex1->setObjectName(QStringLiteral("cmbSex1"));
    cmbSex1->setEditable(true);
    // NoInsert keeps typed text out of the item list, so only the two given choices stay in it.
    // The line edit limits typed text to two characters.
    cmbSex1->setInsertPolicy(QComboBox::NoInsert);
    cmbSex1->lineEdit()->setMaxLength(2);
    form.Add(QStringLiteral("性别"), cmbSex1);
    edtTel1 = form.AddEdit("edtTel1", QStringLiteral("联系电话"), 30);
    edtAddr1 = form.AddEdit("edtAddr1", QStringLiteral("联系地址"), 50);
    mmNote1 = form.AddMemo("mmNote1", QStringLiteral("备注"));
    resize(360, 280);
    Clear();
}

void TEmployeeEditorFrm::Clear()
{
    for (TznEdit* e : {edtName1, edtTel1, edtAddr1})
        e->clear();
    // The items are removed before they are added again, so repeated Clear calls do not pile up
    // duplicates. Index -1 and an empty edit text then leave no sex chosen.
    cmbSex1->clear();
    cmbSex1->addItems({QStringLiteral("男"), QStringLiteral("女")});
    cmbSex1->setCurrentIndex(-1);
    cmbSex1->setEditText(QString());
    mmNote1->clear();
}

QString TEmployeeEditorFrm::EmpName() const { return edtName1->text(); }
void TEmployeeEditorFrm::SetEmpName(const QString& v) { edtName1->setText(v); }
QString TEmployeeEditorFrm::Sex() const { return cmbSex1->currentText(); }
void TEmployeeEditorFrm::SetSex(const QString& v) { cmbSex1->setEditText(v); }
QString TEmployeeEditorFrm::Tel() const { return edtTel1->text(); }
void TEmployeeEditorFrm::SetTel(const QString& v) { edtTel1->setText(v); }
QString TEmployeeEditorFrm::Addr() const { return edtAddr1->text(); }
void TEmployeeEditorFrm::SetAddr(const QString& v) { edtAddr1->setText(v); }
QString TEmployeeEditorFrm::Note() const { return mmNote1->toPlainText(); }
void TEmployeeEditorFrm::SetNote(const QString& v) { mmNote1->setPlainText(v); }

void TEmployeeEditorFrm::accept()
{
    if (edtName1->text().isEmpty())
        return RefuseField(QStringLiteral("姓名不能为空"), edtName1);
    TADlgFrm::accept();
}

// Runs on every show, so a repeated add that reopens the editor also starts with the cursor in the
// name field.
void TEmployeeEditorFrm::showEvent(QShowEvent* event)
{
    TADlgFrm::showEvent(event);
    edtName1->setFocus();
}
