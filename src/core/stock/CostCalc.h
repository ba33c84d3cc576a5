#pragma once

#include "WareInoutSet.h"

#include "data/QuerySet.h"
#include "services/DisplayFormats.h"

#include <QDate>
#include <deque>
#include <functional>
#include <memory>

// Decimal places of the quantity and price formats (settings 6 and 7, as the program built its
// formats at start-up); amounts always have two.
struct TRounding {
    int QtyDecimals = ::QuantityDecimals();
    int PriceDecimals = ::PriceDecimals();
};

// Costing methods, the ware's CostId.
enum TCostMethod { cmMonthlyAverage = 0, cmMovingAverage = 1, cmFifo = 2, cmLifo = 3 };

// The cost calculator: walks the movements of one ware in one warehouse under its costing
// method and leaves the stock that remains as cost layers, one row each, with the stock
// quantity, amount and unit cost. Nothing is written back to the bills.
class TCostCalc : public TZnClientDataSet {
public:
    // Raised with the running balance after each movement row.
    using TCostCalcEvent = std::function<void(double Stock, double Price, double Fund)>;

    explicit TCostCalc(TDatabase* database = nullptr);
    ~TCostCalc() override;

    // Loads every movement of every ware and warehouse up to `endDate` (invalid: no limit),
    // for many following calculations.
    void LoadUntil(const QDate& endDate = QDate());
    // Loads one ware's history in one warehouse, for one calculation.
    void LoadHouseWare(int houseId, int wareId);
    // Loads the histories of several wares in one warehouse with one query.
    void LoadHouseWares(int houseId, const QList<int>& wareIds);

    // Computes the layers, StockQty and StockFund of the ware in the warehouse from the loaded
    // movements. A method other than 0 to 3 leaves no layers and no stock.
    void Calc(int houseId, int wareId, int costId);
    // Unit cost of issuing `qty` now; under FIFO and LIFO the layers taken are used up.
    double OutCost(double qty);
    // Average unit cost of the remaining stock, rounded to the price format.
    double StockPrice() const;

    int WareId = 0;
    double StockQty = 0;
    double StockFund = 0;
    TRounding Rounding;
    TCostCalcEvent OnCostCalc;

    // The owned ledger. After a Calc it shows that warehouse and ware only.
    TWareInoutSet* InoutSet();

    TStringField* BriefFld;
    TFloatField* StockQtyFld;
    TFloatField* InPriceFld;
    TFloatField* CostFundFld;
    TIntegerField* HouseIdFld;

    struct TLayer {
        double Qty = 0;
        double Price = 0;
        double Fund = 0;
        int HouseId = 0;
        int Seq = 0;   // position written by the last summing
    };
    const std::deque<TLayer>& Layers() const { return m_layers; }
    // The loaded movements of one warehouse and ware in ledger order, as Calc walks them.
    std::span<const TMovement> LoadedMovements(int houseId, int wareId) { return m_inout->Movements(houseId, wareId); }

private:
    void calcMonthlyAverage(std::span<const TMovement> rows);
    void calcMovingAverage(std::span<const TMovement> rows);
    void calcFifoLifo(std::span<const TMovement> rows, bool lifo);
    // Takes `x` from the layers; returns the part no layer was left for, and the cost found.
    double take(double x, bool lifo, double* cost);
    void addLayer(double qty, double price, double fund, int houseId);
    void sumLayers();
    void writeLayers();
    double roundQty(double v) const;
    double roundPrice(double v) const;
    static double roundAmount(double v);
    void raise(double stock, double price, double fund) const
    {
        if (OnCostCalc)
            OnCostCalc(stock, price, fund);
    }

    std::unique_ptr<TWareInoutSet> m_inout;
    std::deque<TLayer> m_layers;
    int m_method = -1;
    double m_shortage = 0;   // issued under FIFO/LIFO while no layer was left
    // the filter the ledger should show; applied when someone looks at the ledger
    int m_filterHouse = 0, m_filterWare = 0;
    bool m_filterPending = false;
};

// The calculator shared by the stock views (one per program, made at start-up).
TCostCalc& SharedCostCalc();
