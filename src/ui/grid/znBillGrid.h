#pragma once

#include "grid/znDBGrid.h"

#include <QColor>
#include <QStyledItemDelegate>

class TznBillGrid;

// Paints the bill grid's cells (white where typing goes, shaded where it does not) and turns
// Enter in an open editor into the grid's move to the next writable cell.
class TznBillGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TznBillGridDelegate(TznBillGrid* grid);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    TznBillGrid* m_grid;
};

// The grid of a bill's lines: cells are typed into like a spreadsheet. Only writable cells
// take an editor, which opens as soon as such a cell becomes current; Enter goes on to the next
// writable cell, then to the next line, and after the last cell of the last line asks the window
// for a new line. Read-only cells are shaded by record number; Shift-click selects a range of
// lines from the first selected one.
class TznBillGrid : public TznDBGrid {
    Q_OBJECT
public:
    static inline const QColor Cream{0xFF, 0xFB, 0xF0};
    static inline const QColor MoneyGreen{0xC0, 0xDC, 0xC0};

    explicit TznBillGrid(QWidget* parent = nullptr);

    // What Enter does in the grid.
    void EnterKey();
    // What an arrow key does in the grid (an open editor has taken its text over first).
    void ArrowKey(QKeyEvent* event);
    // The background of a cell that is not drawn as selected; `column` is a display position.
    QColor CellColor(int row, int column) const;
    QColor SectionCellColor(int row, int logicalIndex) const;
    // Whether the grid or its open editor has the focus (selected cells are drawn as such).
    bool GridHasFocus() const;

signals:
    // Enter after the last writable cell of the last line: the window adds a line.
    void NewLineRequested();

protected:
    void KeyDown(QKeyEvent* event) override;
    bool MouseDown(QMouseEvent* event) override;
    void CurrentCellChanged(const QModelIndex& current, const QModelIndex& previous) override;
};
