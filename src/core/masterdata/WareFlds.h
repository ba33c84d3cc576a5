#pragma once

#include "data/QuerySet.h"

class TWareSet;

// The ware columns a bill detail row or a stock-shortage row carries, as plain fields of that
// set: their values come from its own query or from the ware chosen for the row.
class TWareFlds {
public:
    // Persistent fields of a query-backed set (the bill detail sets).
    explicit TWareFlds(TQuerySet& owner);
    // Field definitions of an in-memory table (the stock shortage set).
    explicit TWareFlds(TZnClientDataSet& owner);

    TDataSet* DataSet() const { return m_dataSet; }

    TField* WareIdFld;
    TField* WareCodeFld;
    TField* WareNameFld;
    TField* WarePartNoFld;
    TField* WareBrandFld;
    TField* WarePackageFld;
    TField* WareUnitFld;
    TField* WareLocationFld;
    TField* WareInPriceFld;
    TField* WareOutPriceFld;
    TField* WareCostIdFld;

    // Copies the ware set's current ware into the fields of the row being edited: texts as
    // text, prices and costing method as values (an empty price stays empty).
    void AssignFromWareSet(const TWareSet& wares);
    // Copies all eleven values of another group, as values.
    void Assign(const TWareFlds& other);

private:
    void addFields();
    QList<TField*> fields() const;

    TDataSet* m_dataSet;
};
