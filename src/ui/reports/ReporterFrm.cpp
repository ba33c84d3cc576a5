/*
 * Lists the report templates of one group and hands the operator's choice to the TRep it is given.
 * PrintReport builds a TProjRep, fills its data, then sets design permission, the report and the
 * group in that order and runs the window modally. SetGroupId fills the list through refill, and
 * every handler returns silently until SetReper has been called. Each list item carries its
 * template Id under Qt::UserRole, and SelectedId reads it back. After each change refill rebuilds
 * the list from the data set and reselects by Id.
 */
#include "reports/ReporterFrm.h"

#include "data/DataSet.h"
#include "data/Prompt.h"
#include "reports/Rep.h"
#include "services/Operator.h"
#include "services/Rights.h"
#include "base/ActionGuard.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

TReporterFrm::TReporterFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("ReporterFrm"));
    setWindowTitle(QStringLiteral("打印"));

    ToolBar = new QToolBar(ClientArea);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ActNew = ToolBar->addAction(QStringLiteral("新建"));
    ActDelete = ToolBar->addAction(QStringLiteral("删除"));
    ActRename = ToolBar->addAction(QStringLiteral("重命名"));
    ActDesign = ToolBar->addAction(QStringLiteral("设计"));
    ActNew->setObjectName(QStringLiteral("ActNew"));
    ActDelete->setObjectName(QStringLiteral("ActDelete"));
    ActRename->setObjectName(QStringLiteral("ActRename"));
    ActDesign->setObjectName(QStringLiteral("ActDesign"));

    auto* prompt = new QLabel(QStringLiteral("请选择一种打印样式"), ClientArea);
    ListBox1 = new QListWidget(ClientArea);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    prompt->setBuddy(ListBox1);

    auto* layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ToolBar);
    layout->addWidget(prompt);
    layout->addWidget(ListBox1, 1);

    // "预览" is the window's own button; Enter in the list previews too
    BtnPreview = BtnOk;
    BtnPreview->setText(QStringLiteral("预览"));
    BtnPreview->setObjectName(QStringLiteral("BtnPreview"));
    BtnPreview->setDefault(true);
    // Without this the preview button would close the window even when requireSelection refuses.
    // PreviewClick calls accept() itself, and only after a preview has run.
    disconnect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    BtnCancel->setText(QStringLiteral("关闭"));

    connect(ActNew, &QAction::triggered, this, [this] { RunAction([this] { NewClick(); }); });
    connect(ActDelete, &QAction::triggered, this, [this] { RunAction([this] { DeleteClick(); }); });
    connect(ActRename, &QAction::triggered, this, [this] { RunAction([this] { RenameClick(); }); });
    connect(ActDesign, &QAction::triggered, this, [this] { RunAction([this] { DesignClick(); }); });
    connect(BtnPreview, &QPushButton::clicked, this, [this] { RunAction([this] { PreviewClick(); }); });
    // A double-click on a template previews it, the same as the button.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { RunAction([this] { PreviewClick(); }); });
    resize(320, 300);
}

void TReporterFrm::SetGroupId(int groupId)
{
    m_groupId = groupId;
    refill();
}

// Only the toolbar state changes here; each design handler also checks m_canDesign, so calling
// them directly obeys the same rule.
void TReporterFrm::SetCanDesign(bool canDesign)
{
    m_canDesign = canDesign;
    for (QAction* a : {ActNew, ActDelete, ActRename, ActDesign})
        a->setEnabled(canDesign);
}

int TReporterFrm::SelectedId() const
{
    QListWidgetItem* item = ListBox1->currentItem();
    // A current item that the user has deselected counts as no selection, so Id 0 always means
    // "none".
    if (!item || !item->isSelected())
        return 0;
    return item->data(Qt::UserRole).toInt();
}

void TReporterFrm::refill(int selectId)
{
    // The list is rebuilt from scratch on every call, so the rows always match the stored
    // templates of m_groupId.
    ListBox1->clear();
    TRepSet set;
    set.Open(m_groupId);
    TDataSet* ds = set.DataSet();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        auto* item = new QListWidgetItem(set.TitleField->AsString(), ListBox1);
        item->setData(Qt::UserRole, set.IdField->AsInteger());
        // selectId 0 never matches; if two rows share the Id, the later one becomes current.
        if (selectId && set.IdField->AsInteger() == selectId)
            ListBox1->setCurrentItem(item);
    }
    // With no match the first row is chosen; an empty group leaves no current item, so SelectedId
    // returns 0.
    if (!ListBox1->currentItem() && ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
}

bool TReporterFrm::requireSelection()
{
    if (SelectedId() != 0)
        return true;
    Prompter().Prompt(TPromptKind::Info, QStringLiteral("请先从左框列表中选中您要操作的项目."), TPromptButtons::Ok);
    return false;
}

// Returns an empty string both on cancel and on blank input (the latter after a message), so
// callers treat empty as nothing to do. Input "  A  " returns "A".
QString TReporterFrm::askTitle(const QString& caption, const QString& label, const QString& text)
{
    QInputDialog box(this);
    box.setObjectName(QStringLiteral("InputBox"));
    box.setWindowTitle(caption);
    box.setLabelText(label);
    box.setTextValue(text);
    box.setOkButtonText(QStringLiteral("确定"));
    box.setCancelButtonText(QStringLiteral("取消"));
    if (box.exec() != QDialog::Accepted)
        return {};
    const QString title = box.textValue().trimmed();
    if (title.isEmpty())
        ShowInfo(QStringLiteral("报表名称不能为空."));
    return title;
}

void TReporterFrm::NewClick()
{
    if (!m_canDesign || !m_reper)
        return;
    const QString title = askTitle(QStringLiteral("添加报表"), QStringLiteral("请输入报表名称:\t\t"), QString());
    if (title.isEmpty())
        return;
    // NewTemplate's result is the Id that refill selects, so the new template comes up
    // highlighted.
    refill(m_reper->NewTemplate(title, m_groupId));
}

void TReporterFrm::RenameClick()
{
    if (!m_canDesign || !m_reper || !requireSelection())
        return;
    const int id = SelectedId();
    const QString title =
        askTitle(QStringLiteral("修改报表标题"), QStringLiteral("请输入新的报表名称:\t\t"), ListBox1->currentItem()->text());
    if (title.isEmpty())
        return;
    m_reper->RenameTemplate(id, title);
    refill(id);
}

void TReporterFrm::DeleteClick()
{
    if (!m_canDesign || !m_reper || !requireSelection())
        return;
    const QString title = ListBox1->currentItem()->text();
    if (!Prompter().Prompt(TPromptKind::Warning, QStringLiteral("确定要删除") + title + QStringLiteral("吗?"),
                           TPromptButtons::OkCancel))
        return;
    // refill() with no Id falls back to the first row, since the deleted one is gone.
    m_reper->DeleteTemplate(SelectedId());
    refill();
}

void TReporterFrm::DesignClick()
{
    if (!m_canDesign || !m_reper || !requireSelection())
        return;
    const int id = SelectedId();
    m_reper->Design(id);
    // the designer may have stored a layout under this template; the list stays as it was
    refill(id);
}

void TReporterFrm::PreviewClick()
{
    // Preview needs no design right, only a report and a selection.
    if (!m_reper || !requireSelection())
        return;
    m_reper->Preview(SelectedId());
    accept();
}

void TReporterFrm::showEvent(QShowEvent* event)
{
    TADlgFrm::showEvent(event);
    // The position is set after the base show, around the pointer's screen, or the window's own
    // screen when the pointer is on none. With neither screen the window stays where it is.
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = this->screen();
    if (screen)
        move(PrintWindowPosition(frameGeometry().size(), pointer, screen->availableGeometry()));
}

// QRect right() and bottom() are inclusive, hence the +1. On screen (0,0,1920,1080) with size
// 320x300, pointer (1800,500) gives x 1640, and 1640+320 exceeds 1920, so the window is centred at
// (800,390). Pointer (100,40) gives (-60,-35), which is clamped to (10,10).
QPoint PrintWindowPosition(const QSize& size, const QPoint& pointer, const QRect& screen)
{
    int x = pointer.x() - size.width() / 2;
    int y = pointer.y() - size.height() / 4;
    if (x + size.width() > screen.right() + 1 || y + size.height() > screen.bottom() + 1) {
        x = screen.left() + (screen.width() - size.width()) / 2;
        y = screen.top() + (screen.height() - size.height()) / 2;
    }
    if (y < screen.top())
        y = screen.top() + 10;
    if (x < screen.left())
        x = screen.left() + 10;
    // A window taller than the screen is pulled up again after the top check, so its top may end
    // above the screen.
    if (y + size.height() > screen.bottom() + 1)
        y = screen.bottom() + 1 - size.height();
    if (x + size.width() > screen.right() + 1)
        x = screen.right() + 1 - size.width();
    return {x, y};
}

void PrintReport(const QList<TDataSet*>& dataSets, int groupId, QWidget* parent, const std::vector<TRepColumn>& columns,
                 const QList<QImage>& pageImages)
{
    // The window only holds a raw pointer to rep, which stays alive until exec() returns.
    std::unique_ptr<TProjRep> rep = StartPrint(dataSets, groupId);
    // Columns go to "d0" only when given, so an empty vector leaves that data set as it is.
    if (!columns.empty())
        rep->Data().SetColumns(QStringLiteral("d0"), columns);
    for (const QImage& image : pageImages)
        rep->Data().AddPageImage(image);
    // With no parent the active window owns the dialog.
    TReporterFrm window(parent ? parent : QApplication::activeWindow());
    window.SetCanDesign(CurrentOperator().HasRight(rtPrintDesign));
    window.SetReper(rep.get());
    // Called last, because it fills the list.
    window.SetGroupId(groupId);
    window.exec();
}
