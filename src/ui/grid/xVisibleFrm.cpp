/*
 * Keeps each column's shown state as the tick text in the second cell of its row. Toggle flips
 * that text and Checked reads it back, so the table itself holds the state. TxVisibleFrm builds
 * the empty two-column table and its wiring. TehVisibleFrm fills one row per grid column in
 * display order and, on accept, writes each tick back to the grid with SetColumnVisible before
 * closing.
 */
#include "grid/xVisibleFrm.h"

#include "grid/znDBGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The mark that means shown; Checked compares the exact text, so any other cell text reads as
// hidden.
const QString Tick = QStringLiteral("√");
}

TxVisibleFrm::TxVisibleFrm(QWidget* parent) : QDialog(parent), TFrmCommon(this)
{
    setObjectName(QStringLiteral("xVisibleFrm"));
    setWindowTitle(QStringLiteral("列选择"));
    Grid1 = new QTableWidget(0, 2, this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setHorizontalHeaderLabels({QStringLiteral("列"), QStringLiteral("显示")});
    Grid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    Grid1->verticalHeader()->hide();
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btnOk = new QPushButton(QStringLiteral("确定(&Y)"), this);
    btnCancel = new QPushButton(QStringLiteral("取消(&Q)"), this);
    btnOk->setDefault(true);
    btnCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid1, 1);
    layout->addLayout(buttons);
    resize(300, 400);
    // A click on either cell of a row toggles that row.
    connect(Grid1, &QTableWidget::cellClicked, this, [this](int r) { Toggle(r); });
    // Space toggles the current row from the keyboard
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), Grid1, nullptr, nullptr, Qt::WidgetShortcut);
    // With no current row, currentRow() is -1, Toggle finds no item and nothing changes.
    connect(space, &QShortcut::activated, this, [this] { Toggle(Grid1->currentRow()); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TxVisibleFrm::Toggle(int row)
{
    // A row without a second-column item is left as it is.
    if (QTableWidgetItem* item = Grid1->item(row, 1))
        item->setText(item->text() == Tick ? QString() : Tick);
}

bool TxVisibleFrm::Checked(int row) const
{
    const QTableWidgetItem* item = Grid1->item(row, 1);
    return item && item->text() == Tick;
}

TehVisibleFrm::TehVisibleFrm(TznDBGrid* grid, QWidget* parent) : TxVisibleFrm(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("ehVisibleFrm"));
    // Row c holds display position c of the grid, the same column index that accept passes to
    // SetColumnVisible.
    Grid1->setRowCount(grid->ColumnCount());
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        Grid1->setItem(c, 0, new QTableWidgetItem(grid->ColumnTitle(c)));
        Grid1->setItem(c, 1, new QTableWidgetItem(grid->ColumnVisible(c) ? Tick : QString()));
    }
}

void TehVisibleFrm::accept()
{
    // Stops at the smaller of the grid's column count and the table's row count.
    for (int c = 0; c < m_grid->ColumnCount() && c < Grid1->rowCount(); ++c)
        m_grid->SetColumnVisible(c, Checked(c));
    QDialog::accept();
}
