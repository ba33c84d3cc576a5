#pragma once

#include "CostCalc.h"

#include "data/QuerySet.h"
#include "services/StartValues.h"

#include <functional>

// The stock check run when a bill is saved: one row per ware of the bill whose stock in the
// bill's warehouse has gone below zero, with the ware columns of the bill's line and StockQty.
class TuWareStockSet : public TZnClientDataSet {
public:
    explicit TuWareStockSet(TDatabase* database = nullptr);
    ~TuWareStockSet() override;

    // `details` are the bill's lines (WareId and the ware columns). Runs inside the save's
    // transaction, after the bill was written, so the stock includes it. Returns true when no
    // ware's stock is negative; when negative stock is of no concern, at once and without
    // reading anything.
    bool CheckStock(int houseId, TDataSet& details, TNegativeStock policy);
    // The same under the negative-stock setting (15).
    bool CheckStock(int houseId, TDataSet& details) { return CheckStock(houseId, details, NegativeStockPolicy()); }
    // Shows the stock-shortage window of the window host on this set and waits until it is
    // closed. `stored`: whether
    // the bill was stored all the same (warned) or refused, which the window says first.
    void ShowShortage(bool stored);
    bool Stored() const { return m_stored; }
    // The window's caption and first line for a stored or a refused bill.
    static QString ShortageCaption(bool stored);

    TRounding Rounding;

    TIntegerField* WareIdFld;
    TStringField* WareCodeFld;
    TStringField* WareNameFld;
    TStringField* WarePartNoFld;
    TStringField* WareUnitFld;
    TFloatField* StockQtyFld;

private:
    TDatabase* m_database;
    bool m_stored = false;
};
