#pragma once

#include "CostCalc.h"

#include "data/QuerySet.h"

#include <functional>

// Negative-stock setting (15): what a bill's save does when it drives stock below zero.
enum TNegativeStockPolicy { nsIgnore = 0, nsWarn = 1, nsRefuse = 2 };

// The stock check run when a bill is saved: one row per ware of the bill whose stock in the
// bill's warehouse has gone below zero, with the ware columns of the bill's line and StockQty.
class TuWareStockSet : public TZnClientDataSet {
public:
    // Shows the stock-shortage window on the set, modally. The UI installs it; core has none.
    using TShortageWindow = std::function<void(TuWareStockSet&)>;

    explicit TuWareStockSet(TDatabase* database = nullptr);
    ~TuWareStockSet() override;

    // `details` are the bill's lines (WareId and the ware columns). Runs inside the save's
    // transaction, after the bill was written, so the stock includes it. Returns true when no
    // ware's stock is negative; policy 0 returns true without reading anything.
    bool CheckStock(int houseId, TDataSet& details, int policy);
    // Shows the stock-shortage window on this set and waits until it is closed.
    void ShowShortage();

    static void SetShortageWindow(TShortageWindow window);

    TRounding Rounding;

    TIntegerField* WareIdFld;
    TStringField* WareCodeFld;
    TStringField* WareNameFld;
    TStringField* WarePartNoFld;
    TStringField* WareUnitFld;
    TFloatField* StockQtyFld;

private:
    TCostCalc m_calc;
};
