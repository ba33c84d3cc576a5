#pragma once

#include "base/FrmCommon.h"

#include <QDialog>
#include <memory>

class QGroupBox;
class QLineEdit;
class QPushButton;
class TCostCalc;
class THouseStockSet;
class TznDBGrid;

// One ware read-only, with its stock per warehouse and, for first-in-first-out and
// last-in-first-out wares and operators who may see stock prices, the cost batches of the
// warehouse chosen in the stock grid.
class TWarePropFrm : public QDialog, public TFrmCommon {
    Q_OBJECT
public:
    // Fills the window from the current row of the shared ware set.
    explicit TWarePropFrm(QWidget* parent = nullptr);
    ~TWarePropFrm() override;

    // Finds the ware in the shared set (reloading the set once when it is not there, so that a
    // ware added since start-up is found) and shows the window modally; "没有找到该货物记录" when
    // there is no such ware.
    static void ShowWare(int wareId, QWidget* owner);

    QLineEdit* edtName;
    QLineEdit* edtPartNo;
    QLineEdit* edtBrand;
    QLineEdit* edtPackage;
    QLineEdit* edtUnit;
    QLineEdit* edtCostName;
    TznDBGrid* StockGrid;
    QGroupBox* BatchPanel;
    TznDBGrid* BatchGrid;
    QPushButton* btnClose;
    QPushButton* btnHelp;

    THouseStockSet* StockSet() const { return m_stock.get(); }
    TCostCalc* Batches() const { return m_batches.get(); }

private:
    void calcBatches();
    std::unique_ptr<THouseStockSet> m_stock;
    std::unique_ptr<TCostCalc> m_batches;
    int m_wareId = 0;
    int m_costId = 0;
};
