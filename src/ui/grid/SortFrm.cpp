/*
 * Shows a TSortList as a two-column table of labels and direction texts, and edits it only through
 * the list's Cycle and Move. Every change goes to m_list first, and then showList rebuilds all
 * rows and reselects the touched row, so the table is only a view of the list. The drag table
 * reports a drop as a from/to pair instead of letting Qt move the items. The buttons, the double
 * click and the drop therefore all end in the same Move or Cycle followed by showList. Until Fill
 * or SetSortString runs, the table has no rows.
 */
#include "grid/SortFrm.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// A table whose rows are moved by dragging; the dialog moves its lists the same way.
class TRowTable : public QTableWidget {
public:
    // Set by the dialog; it is called with the dragged row and the target row, and only when they
    // differ.
    std::function<void(int from, int to)> RowMoved;
    using QTableWidget::QTableWidget;

protected:
    void dropEvent(QDropEvent* event) override
    {
        // The drag is taken to start from the current row, which single selection of whole rows
        // makes the pressed one; the drop position gives the target.
        const int from = currentRow();
        int to = rowAt(event->position().toPoint().y());
        // A drop below the last row makes rowAt return -1, so the target becomes the last row:
        // with 3 rows, to becomes 2.
        if (to < 0)
            to = rowCount() - 1;
        // IgnoreAction together with accept keeps the view from moving or deleting items itself;
        // the rows are rebuilt from the list through RowMoved instead.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        // from is -1 when no row is current, and an empty table leaves to at -1 as well; both
        // cases do nothing.
        if (from >= 0 && to >= 0 && from != to && RowMoved)
            RowMoved(from, to);
    }
};
} // namespace

TSortFrm::TSortFrm(QWidget* parent) : QDialog(parent), TFrmCommon(this)
{
    setObjectName(QStringLiteral("SortFrm"));
    setWindowTitle(QStringLiteral("排序"));
    auto* table = new TRowTable(0, 2, this);
    Grid1 = table;
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setHorizontalHeaderLabels({QStringLiteral("字段"), QStringLiteral("排序方式")});
    Grid1->horizontalHeader()->setStretchLastSection(true);
    Grid1->verticalHeader()->hide();
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setToolTip(QStringLiteral("双击可改变当前值"));
    Grid1->setDragDropMode(QAbstractItemView::InternalMove);
    Grid1->setDragEnabled(true);
    // A drop moves the entry in the list and keeps the moved row selected at its new place.
    table->RowMoved = [this](int from, int to) {
        m_list.Move(from, to);
        showList(to);
    };

    btnUp = new QPushButton(QStringLiteral("上移(&U)"), this);
    btnDown = new QPushButton(QStringLiteral("下移(&D)"), this);
    btnOk = new QPushButton(QStringLiteral("确定(&Y)"), this);
    btnCancel = new QPushButton(QStringLiteral("取消(&Q)"), this);
    // Only OK remains a default button, so Enter in the dialog accepts instead of pressing up,
    // down or cancel.
    for (QPushButton* b : {btnUp, btnDown, btnCancel})
        b->setAutoDefault(false);
    btnOk->setDefault(true);
    lblNote = new QLabel(QStringLiteral("提示:双击空白处切换排序方式(升/降/无),单击上下移动键调整优先顺序"), this);
    lblNote->setWordWrap(true);

    auto* side = new QVBoxLayout;
    side->addWidget(btnUp);
    side->addWidget(btnDown);
    side->addStretch();
    side->addWidget(btnOk);
    side->addWidget(btnCancel);
    auto* row = new QHBoxLayout;
    row->addWidget(Grid1, 1);
    row->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addWidget(lblNote);
    resize(380, 360);

    // cellDoubleClicked passes the row and the column; the lambda uses only the row, so a double
    // click on either cell cycles that row's direction.
    connect(Grid1, &QTableWidget::cellDoubleClicked, this, [this](int r) { CycleRow(r); });
    connect(Grid1, &QTableWidget::currentCellChanged, this, [this] { updateButtons(); });
    connect(btnUp, &QPushButton::clicked, this, &TSortFrm::MoveUp);
    connect(btnDown, &QPushButton::clicked, this, &TSortFrm::MoveDown);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    updateButtons();
}

void TSortFrm::Fill(TDataSet* dataSet, bool allFields)
{
    m_list.Fill(dataSet, allFields);
    showList(0);
}

void TSortFrm::SetSortString(const QString& sortText)
{
    m_list.SetSortString(sortText);
    showList(0);
}

void TSortFrm::showList(int selected)
{
    // Signals are blocked while the rows are rebuilt so currentCellChanged does not fire for each
    // item; updateButtons runs once at the end instead.
    const QSignalBlocker block(Grid1);
    Grid1->setRowCount(m_list.Count());
    for (int r = 0; r < m_list.Count(); ++r) {
        const TSortList::Entry& e = m_list.Entries()[r];
        Grid1->setItem(r, 0, new QTableWidgetItem(e.Label));
        Grid1->setItem(r, 1, new QTableWidgetItem(TSortList::DirectionText(e.Direction)));
    }
    // An out-of-range selection is clamped: showList(5) on a 3-entry list selects row 2. An empty
    // list selects nothing.
    if (m_list.Count() > 0)
        Grid1->setCurrentCell(qBound(0, selected, m_list.Count() - 1), 0);
    updateButtons();
}

void TSortFrm::updateButtons()
{
    const int r = Grid1->currentRow();
    btnUp->setEnabled(r > 0);
    // Down is disabled on the last row and when no row is current (r is -1).
    btnDown->setEnabled(r >= 0 && r < Grid1->rowCount() - 1);
}

void TSortFrm::CycleRow(int row)
{
    m_list.Cycle(row);
    showList(row);
}

void TSortFrm::MoveUp()
{
    const int r = Grid1->currentRow();
    if (r <= 0)
        return;
    m_list.Move(r, r - 1);
    showList(r - 1);
}

void TSortFrm::MoveDown()
{
    const int r = Grid1->currentRow();
    // The bound comes from the list count, which showList keeps equal to the table's row count.
    if (r < 0 || r >= m_list.Count() - 1)
        return;
    m_list.Move(r, r + 1);
    showList(r + 1);
}
