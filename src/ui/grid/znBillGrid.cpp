#include "grid/znBillGrid.h"

#include "data/DataSet.h"
#include "data/DataSetModel.h"
#include "base/ActionGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

// ---------------------------------------------------------------- delegate

TznBillGridDelegate::TznBillGridDelegate(TznBillGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void TznBillGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if ((option->state & QStyle::State_Selected) && m_grid->GridHasFocus())
        return;   // the selection of the grid in use looks as everywhere else
    option->state &= ~QStyle::State_Selected;
    option->backgroundBrush = m_grid->SectionCellColor(index.row(), index.column());
    // light cells keep dark text under a dark desktop palette too
    option->palette.setColor(QPalette::Text, Qt::black);
}

bool TznBillGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
            if (auto* editor = qobject_cast<QWidget*>(object)) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            }
            RunAction([this] { m_grid->EnterKey(); });
            return true;
        }
        // arrows take the typed text over and move to the next cell, as in a spreadsheet; a list
        // editor keeps ↑ and ↓ for its entries
        const bool arrow = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Up
                           || key->key() == Qt::Key_Down;
        auto* editor = qobject_cast<QWidget*>(object);
        const bool list = qobject_cast<QComboBox*>(object) && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down);
        if (arrow && !list && editor && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            QKeyEvent move(QEvent::KeyPress, key->key(), Qt::NoModifier);
            m_grid->ArrowKey(&move);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// ---------------------------------------------------------------- grid

TznBillGrid::TznBillGrid(QWidget* parent) : TznDBGrid(parent)
{
    View()->setItemDelegate(new TznBillGridDelegate(this));
    View()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    View()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    SetFooterVisible(true);
    // what a clerk types and reads on every line comes first: ware, spec, unit, then the figures
    DefaultLeadingFields = {QStringLiteral("WareCode"), QStringLiteral("WareName"), QStringLiteral("WarePartNo"),
                            QStringLiteral("WareUnit"),  QStringLiteral("Qty"),      QStringLiteral("InQty"),
                            QStringLiteral("OutQty"),    QStringLiteral("Price"),    QStringLiteral("Fund")};
}

bool TznBillGrid::GridHasFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == View() || View()->isAncestorOf(focus));
}

QColor TznBillGrid::SectionCellColor(int row, int logicalIndex) const
{
    if (sectionWritable(logicalIndex))
        return Qt::white;
    // record numbers count from 1: the first line is odd
    return (row + 1) % 2 == 1 ? Cream : MoneyGreen;
}

QColor TznBillGrid::CellColor(int row, int column) const { return SectionCellColor(row, logicalOf(column)); }

void TznBillGrid::CurrentCellChanged(const QModelIndex& current, const QModelIndex& previous)
{
    TznDBGrid::CurrentCellChanged(current, previous);
    TDataSet* ds = DataSet();
    if (previous.isValid() && previous.column() != current.column() && sectionWritable(previous.column()) && ds
        && ds->State() == TDataSetState::Edit) {
        // leaving a typed-in column of an existing line: the view has taken the editor's text
        // over; post it now. A new line stays in insert state until it is left.
        RunAction([&] { ds->Post(); });
    }
    if (current.isValid() && sectionWritable(current.column()) && !View()->CurrentEditor())
        View()->edit(current);
}

void TznBillGrid::EnterKey()
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    const int current = CurrentColumn();
    for (int c = current + 1; c < ColumnCount(); ++c)
        if (ColumnVisible(c) && ColumnWritable(c)) {
            SetCurrentColumn(c);
            return;
        }
    if (ds->RecNo() >= ds->RecordCount()) {
        emit NewLineRequested();
        // no line added: typing goes on in the same cell
        const QModelIndex now = View()->currentIndex();
        if (now.isValid() && sectionWritable(now.column()) && !View()->CurrentEditor())
            View()->edit(now);
        return;
    }
    // the next line, at its first writable column after the first one (the first only if none)
    int target = 0;
    for (int c = 1; c < ColumnCount(); ++c)
        if (ColumnVisible(c) && ColumnWritable(c)) {
            target = c;
            break;
        }
    View()->CommitEditor();
    MoveToCell(ds->RecNo(), target);
}

void TznBillGrid::ArrowKey(QKeyEvent* event) { KeyDown(event); }

void TznBillGrid::KeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        RunAction([this] { EnterKey(); });
        if (OnKeyDown)
            RunAction([&] { OnKeyDown(event); });
        return;
    }
    TznDBGrid::KeyDown(event);
}

bool TznBillGrid::MouseDown(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !(event->modifiers() & Qt::ShiftModifier))
        return false;
    QItemSelectionModel* selection = View()->selectionModel();
    const QModelIndexList selected = selection->selectedRows();
    const QModelIndex clicked = View()->indexAt(event->position().toPoint());
    if (selected.isEmpty() || !clicked.isValid())
        return false;
    int first = selected.first().row();
    for (const QModelIndex& i : selected)
        first = std::min(first, i.row());
    const int from = std::min(first, clicked.row()), to = std::max(first, clicked.row());
    const QAbstractItemModel* model = View()->model();
    selection->select(QItemSelection(model->index(from, 0), model->index(to, model->columnCount() - 1)),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->setCurrentIndex(clicked, QItemSelectionModel::NoUpdate);
    return true;
}
