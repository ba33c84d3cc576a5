#pragma once

#include "CostCalc.h"

#include "data/QuerySet.h"

#include <QDate>

// The wares whose stock value differs between the bills' own amounts and the costing method
// at a date: what a carry-forward to that date would change. One row per warehouse and ware,
// with the stock, both values and the difference (costing value − bill amounts).
class TValueChangeSet : public TZnClientDataSet {
public:
    explicit TValueChangeSet(TDatabase* database = nullptr);

    // Walks every ware as the carry-forward would, without writing; progress as the carry's.
    void Open(const QDate& endDate);
    bool IsEmpty() const { return DataSet()->IsEmpty(); }
    // The sum of the differences of all rows.
    double TotalDifference() const { return m_total; }

    TRounding Rounding;

    TField* HouseIdFld;
    TField* HouseNameFld;
    TField* WareIdFld;
    TField* WareCodeFld;
    TField* WareNameFld;
    TField* QtyFld;
    TField* BillFundFld;
    TField* CarryFundFld;
    TField* DifferenceFld;

private:
    TDatabase* m_database;
    double m_total = 0;
};
