/*
 * Runs the tools-menu settings dialog: a list of link titles, each item holding its Id under
 * Qt::UserRole, next to new, properties and delete buttons. Each button and each double-click runs
 * its handler inside RunAction. New runs the editor through m_runEditor and reloads the whole
 * list. Edit renames the selected item with the saved title. Delete asks for confirmation, removes
 * the row and then the item. OK is hidden, and Cancel is relabelled to close.
 */
#include "ToolsFrm.h"

#include "base/ActionGuard.h"
#include "ToolEditorFrm.h"
#include "base/MessageBoxPrompter.h"
#include "data/Prompt.h"
#include "shell/Link.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// This is the default runner: a modal editor. The title is copied only after OK, and only when the
// caller passed somewhere to put it.
bool RunToolEditor(QWidget* parent, int id, QString* title)
{
    TToolEditorFrm editor(id, parent);
    if (editor.exec() != QDialog::Accepted)
        return false;
    if (title)
        *title = editor.Link().Title;
    return true;
}

} // namespace

QString NoSelectionMessage()
{
    return QStringLiteral("请先从列表中选中一个项目再操作.");
}

// The default runner is in place before the body runs; SetEditorRunner can replace it later.
TToolsFrm::TToolsFrm(QWidget* parent) : TADlgFrm(parent), m_runEditor(&RunToolEditor)
{
    setObjectName(QStringLiteral("ToolsFrm"));
    setWindowTitle(QStringLiteral("工具菜单设置"));
    resize(480, 320);

    m_list = new QListWidget(ClientArea);
    m_list->setObjectName(QStringLiteral("LinkList"));

    auto* newBtn = new QPushButton(QStringLiteral("创建新链接..."), ClientArea);
    newBtn->setObjectName(QStringLiteral("NewBtn"));
    auto* propBtn = new QPushButton(QStringLiteral("属性..."), ClientArea);
    propBtn->setObjectName(QStringLiteral("PropBtn"));
    auto* deleteBtn = new QPushButton(QStringLiteral("删除(&D)"), ClientArea);
    deleteBtn->setObjectName(QStringLiteral("DeleteBtn"));

    auto* newHint = new QLabel(QStringLiteral("要新建链接，请单击“创建新链接”按钮。"), ClientArea);
    newHint->setWordWrap(true);
    auto* editHint = new QLabel(QStringLiteral("要删除或修改项目，请先选定列表中的项目，然后单击“删除”或“属性”按钮"), ClientArea);
    editHint->setWordWrap(true);

    auto* side = new QVBoxLayout;
    side->addWidget(newHint);
    side->addWidget(newBtn);
    side->addSpacing(12);
    side->addWidget(editHint);
    side->addWidget(propBtn);
    side->addWidget(deleteBtn);
    side->addStretch();

    auto* top = new QHBoxLayout(ClientArea);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_list, 1);
    top->addLayout(side);

    // Nothing to confirm here: the one way out is "关闭".
    BtnOk->hide();
    BtnCancel->setText(QStringLiteral("关闭"));

    connect(newBtn, &QPushButton::clicked, this, [this] { RunAction([this] { NewLink(); }); });
    connect(propBtn, &QPushButton::clicked, this, [this] { RunAction([this] { EditLink(); }); });
    connect(deleteBtn, &QPushButton::clicked, this, [this] { RunAction([this] { DeleteLink(); }); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { RunAction([this] { EditLink(); }); });

    // If loading fails, the action reports it and the dialog still opens, possibly with an empty
    // list.
    RunAction([this] { LoadList(); });
}

void TToolsFrm::LoadList()
{
    // The list is cleared first, so reloading never duplicates items.
    m_list->clear();
    TLinkSet links;
    links.Open();
    TDataSet* ds = links.DataSet();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        auto* item = new QListWidgetItem(links.TitleField->AsString(), m_list);
        // The Id stored here is what edit and delete use to reach the row.
        item->setData(Qt::UserRole, links.IdField->AsInteger());
    }
}

QListWidgetItem* TToolsFrm::requireSelection()
{
    QListWidgetItem* item = m_list->currentItem();
    // An item can stay current after being deselected, so isSelected is checked as well.
    if (!item || !item->isSelected()) {
        const TPromptCaption tip(QStringLiteral("提示"));
        Prompter().Prompt(TPromptKind::Info, NoSelectionMessage(), TPromptButtons::Ok);
        // Callers use the returned item without a null check, so they rely on Abort() ending the
        // action when nothing is selected.
        Abort();
    }
    return item;
}

void TToolsFrm::NewLink()
{
    // A new entry's Id and place are known only to the table, so the whole list is reloaded.
    if (m_runEditor(this, -1, nullptr))
        LoadList();
}

void TToolsFrm::EditLink()
{
    QListWidgetItem* item = requireSelection();
    QString title;
    // The item keeps its Id; only its text follows the edited title.
    if (m_runEditor(this, item->data(Qt::UserRole).toInt(), &title))
        item->setText(title);
}

void TToolsFrm::DeleteLink()
{
    QListWidgetItem* item = requireSelection();
    if (!ConfirmDelete(item->text()))
        return;
    TLink link;
    // A row that no longer loads is skipped, but its item is still removed from the list.
    if (link.Load(item->data(Qt::UserRole).toInt()))
        link.Delete();
    delete item;
}
