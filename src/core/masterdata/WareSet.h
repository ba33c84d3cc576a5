#pragma once

#include "CostingSet.h"
#include "IdFlds.h"
#include "MasterSet.h"

#include <memory>

// Ware search criteria: one row; an empty field sets no condition.
class TWareWhere : public TCustomWhere {
public:
    TWareWhere();

    TField* ClassIdFld;      // a class code (with its sub-classes) or a special class code
    TField* LookIdFld;
    TField* WareCodeFld;
    TField* WareNameFld;
    TField* PartNoFld;
    TField* BarCodeFld;
};

// Wares. Each ware grid keeps a private one; the program shares one more.
class TWareSet : public TIdMasterSet<TQuerySet> {
public:
    TWareSet();
    ~TWareSet() override;

    TWareClassIdFld* ClassIdFld;
    TField* LookIdFld;
    TField* CodeFld;
    TField* NameFld;
    TField* PartNoFld;
    TField* BrandFld;
    TField* PackageFld;
    TField* BarcodeFld;
    TField* UnitFld;
    TField* InPriceFld;
    TField* OutPriceFld;
    TField* MinQtyFld;
    TField* MaxQtyFld;
    TField* CostIdFld;
    TField* CostNameFld;
    TField* LocationFld;
    TField* NoteFld;

    void Open() override { Open(false); }
    // `ordered`: by class, code, lookup code, name, specification, brand, package and unit.
    void Open(bool ordered);
    // Reopens the set with the wares that meet the criteria.
    void OpenWhere(TWareWhere& where);
    // Reopens the set with the wares whose bar code is exactly `barcode`, by Id.
    void OpenBarcode(const QString& barcode);
    // The wares a scanner read: by bar code, else by code (a label of a ware without a bar code
    // carries its code).
    void OpenScanned(const QString& code);
    // The condition of the ware search (no leading "where"; empty when nothing is asked), its
    // values added to `params`. Sets that list wares themselves use it.
    static QString WhereCondition(TWareWhere& where, TDBParameters* params);
    // Filters the loaded wares by the criteria; all-empty criteria turn the filter off.
    void ApplyWhere(TWareWhere& where);
    // Moves the current ware to the class; false (and nothing changed) when the set is empty or
    // the table did not change exactly one row.
    bool MoveToClass(const QString& classCode);
    // Un-classifies every ware of the class and of its sub-classes.
    static void ClearClass(const QString& classCode);

    TCostingSet& Costings() const { return *m_costings; }

protected:
    QVariant ParamValue(const QString& name, int id) const override;

private:
    std::unique_ptr<TCostingSet> m_costings;
};
