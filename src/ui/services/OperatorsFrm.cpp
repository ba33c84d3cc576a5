/*
 * Shows the operators as icons and adds, edits and deletes them through one TOperatorEditorFrm
 * that the window owns and reuses. Each button and the double click run their action inside
 * RunAction. Add and Update refuse by throwing EZnError; the loops in AddOperator and EditOperator
 * then show the message and reopen the editor with what was typed. The list items hold login ids,
 * which EditOperator locates in the set's dataset to fill the editor. 属性 and 删除 are enabled only
 * while an item is selected.
 */
#include "OperatorsFrm.h"

#include "OperatorEditorFrm.h"
#include "data/Prompt.h"
#include "services/Rights.h"
#include "base/ActionGuard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TOperatorsFrm::TOperatorsFrm(QWidget* parent)
    : TAInfoDlgFrm(parent), m_operators(std::make_unique<TOperatorSet>())
{
    setObjectName(QStringLiteral("OperatorsFrm"));
    setWindowTitle(QStringLiteral("操作员及权限"));

    m_editor = new TOperatorEditorFrm(this);

    ListView1 = new QListWidget(ClientArea);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setViewMode(QListView::IconMode);
    ListView1->setResizeMode(QListView::Adjust);
    ListView1->setMovement(QListView::Static);
    ListView1->setIconSize(QSize(32, 32));
    const QIcon icon = style()->standardIcon(QStyle::SP_DirHomeIcon);
    for (const QString& id : m_operators->LoginIds())
        new QListWidgetItem(icon, id, ListView1);

    btnAdd = new QPushButton(QStringLiteral("添加"), ClientArea);
    btnProperty = new QPushButton(QStringLiteral("属性"), ClientArea);
    btnDelete = new QPushButton(QStringLiteral("删除"), ClientArea);
    for (QPushButton* b : {btnAdd, btnProperty, btnDelete})
        b->setAutoDefault(false);

    auto* side = new QVBoxLayout;
    side->addWidget(btnAdd);
    side->addWidget(btnProperty);
    side->addWidget(btnDelete);
    side->addStretch();

    auto* middle = new QHBoxLayout;
    middle->addWidget(ListView1, 1);
    middle->addLayout(side);

    auto* layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("用户列表"), ClientArea));
    layout->addLayout(middle);
    resize(460, 320);

    connect(btnAdd, &QPushButton::clicked, this, [this] { RunAction([this] { AddOperator(); }); });
    connect(btnProperty, &QPushButton::clicked, this, [this] { RunAction([this] { EditOperator(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { RunAction([this] { DeleteOperator(); }); });
    connect(ListView1, &QListWidget::itemDoubleClicked, this, [this] { RunAction([this] { EditOperator(); }); });
    connect(ListView1, &QListWidget::itemSelectionChanged, this, &TOperatorsFrm::updateButtons);
    updateButtons();
}

TOperatorsFrm::~TOperatorsFrm() = default;

void TOperatorsFrm::showEvent(QShowEvent* event)
{
    // The flag keeps the system rights from being appended again each time the window is shown.
    // Because they are added on the first show, they land after whatever rights the caller added
    // before showing.
    if (!m_systemRightsAdded) {
        m_editor->AddRights(SystemRights());
        m_systemRightsAdded = true;
    }
    TAInfoDlgFrm::showEvent(event);
}

void TOperatorsFrm::updateButtons()
{
    const bool selected = !ListView1->selectedItems().isEmpty();
    btnProperty->setEnabled(selected);
    btnDelete->setEnabled(selected);
}

static TOperatorValues editorValues(const TOperatorEditorFrm& e)
{
    return {e.UserId(), e.Passwd(), e.EmpName(), e.EmpTel(), e.EmpNote(), e.Rights()};
}

void TOperatorsFrm::AddOperator()
{
    m_editor->Clear();
    // a refused add shows why and offers the editor again with what was typed
    while (m_editor->exec() == QDialog::Accepted) {
        try {
            m_operators->Add(editorValues(*m_editor));
        } catch (const EZnError& e) {
            ShowInfo(e.Message());
            continue;
        }
        // The new item shows the trimmed id the editor returns and becomes the current item.
        auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirHomeIcon), m_editor->UserId(), ListView1);
        ListView1->setCurrentItem(item);
        break;
    }
    // Emptying both password edits after the editor closes keeps the typed password out of the
    // reused editor until its next use.
    m_editor->SetPasswd(QString());
}

void TOperatorsFrm::EditOperator()
{
    QListWidgetItem* item = ListView1->currentItem();
    // A current item can remain after its selection is cleared, so the item must also be selected
    // before it is acted on.
    if (!item || !item->isSelected())
        return;
    TDataSet* ds = m_operators->DataSet();
    // An id missing from the dataset ends the edit without a message.
    if (!ds->Locate(m_operators->UserIdField->FieldName, item->text()))
        return;
    m_editor->Clear();
    m_editor->SetUserId(m_operators->UserIdField->AsString());
    m_editor->SetEmpName(m_operators->NameField->AsString());
    m_editor->SetEmpTel(m_operators->ContactField->AsString());
    m_editor->SetEmpNote(m_operators->NoteField->AsString());
    m_editor->SetRights(m_operators->RightsField->AsString());
    m_editor->SetKeepPasswordHint(true);
    // Unlike AddOperator, a successful update changes nothing in the list, because the locked
    // login id cannot be changed.
    while (m_editor->exec() == QDialog::Accepted) {
        try {
            m_operators->Update(editorValues(*m_editor));
        } catch (const EZnError& e) {
            ShowInfo(e.Message());
            continue;
        }
        break;
    }
    m_editor->SetPasswd(QString());
}

void TOperatorsFrm::DeleteOperator()
{
    QListWidgetItem* item = ListView1->currentItem();
    if (!item || !item->isSelected())
        return;
    const QString id = item->text();
    // The set's check on the id runs before the confirmation question. Deleting the item
    // afterwards removes it from the list, and updateButtons refreshes the buttons for the new
    // selection.
    m_operators->CheckDelete(id);
    if (!ConfirmDelete(id))
        return;
    m_operators->Delete(id);
    delete item;
    updateButtons();
}

void OpenOperatorsFrm(QWidget* parent)
{
    CurrentOperator().CheckRight(rtOperators);
    // The window lives on the stack for the modal run. Business rights go into the editor before
    // exec, so the system rights that showEvent adds come after them.
    TOperatorsFrm frm(parent);
    frm.Editor()->AddRights(BusinessRights());
    frm.exec();
}
