#pragma once

#include "base/ADlgFrm.h"

#include <functional>

class QLabel;
class QMenu;
class QPushButton;
class TDataSet;
class TznDBGrid;

// The stock-shortage window: the wares a bill's save would drive below zero, with their stock.
// Shown modally by TuWareStockSet::ShowShortage for every bill kind. "确定" only closes it:
// whether the bill was stored depends on the negative-stock setting alone.
class TStockNotEnoughDlgFrm : public TADlgFrm {
    Q_OBJECT
public:
    // Grid tag and key of its saved column layout.
    static constexpr int GridLayoutKey = 310;
    // Replaces what "打印" does (the print window over the shortage set); empty restores it.
    using TPrintHandler = std::function<void(TDataSet& dataSet, int reportGroup, QWidget* parent)>;
    static void SetPrintHandler(TPrintHandler handler);

    explicit TStockNotEnoughDlgFrm(QWidget* parent = nullptr);
    ~TStockNotEnoughDlgFrm() override;

    // Binds the grid to the shortage set.
    void SetDataSet(TDataSet* dataSet);
    // Says in the caption and the first line whether the bill was stored or not.
    void SetStored(bool stored);
    QLabel* LblText() const { return m_text; }

    // The program's grid (layout 310) with its menu, export and column choice.
    TznDBGrid* Grid() const { return m_grid; }
    QMenu* FunctionMenu() const { return m_menu; }
    QAction* PrintAction() const { return m_print; }

private:
    QLabel* m_text;
    TznDBGrid* m_grid;
    QMenu* m_menu;
    QAction* m_print;
    TDataSet* m_dataSet = nullptr;
};
