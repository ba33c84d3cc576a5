/*
 * Gives a bill detail set or a stock-shortage set eleven ware columns as fields of its own, and
 * fills them from a ware or from another such group. Both constructors keep the owner's data set
 * and add the columns through AddWareColumn. addFields and fields() name the same eleven columns
 * in the same order, and Assign relies on that order to pair fields by position.
 */
#include "WareFlds.h"
#include "WareColumn.h"

#include "WareSet.h"
#include "services/Captions.h"

TWareFlds::TWareFlds(TQuerySet& owner) : m_dataSet(owner.DataSet()) { addFields(); }

TWareFlds::TWareFlds(TZnClientDataSet& owner) : m_dataSet(owner.DataSet()) { addFields(); }

// Field names come from AddWareColumn, so each is "Ware" plus the column, such as "WareCode".
void TWareFlds::addFields()
{
    TDataSet& ds = *m_dataSet;
    WareIdFld = AddWareColumn(ds, TWareColumn::Id);
    WareCodeFld = AddWareColumn(ds, TWareColumn::Code);
    WareNameFld = AddWareColumn(ds, TWareColumn::Name);
    WarePartNoFld = AddWareColumn(ds, TWareColumn::PartNo);
    WareBrandFld = AddWareColumn(ds, TWareColumn::Brand);
    WarePackageFld = AddWareColumn(ds, TWareColumn::Package);
    WareUnitFld = AddWareColumn(ds, TWareColumn::Unit);
    WareLocationFld = AddWareColumn(ds, TWareColumn::Location);
    WareInPriceFld = AddWareColumn(ds, TWareColumn::InPrice);
    WareOutPriceFld = AddWareColumn(ds, TWareColumn::OutPrice);
    WareCostIdFld = AddWareColumn(ds, TWareColumn::CostId);
}

// Keep this list in step with addFields: Assign pairs the k-th field on each side, so a column
// added in one place only would copy values into the wrong field.
QList<TField*> TWareFlds::fields() const
{
    return {WareIdFld,       WareCodeFld,     WareNameFld,    WarePartNoFld,   WareBrandFld, WarePackageFld,
            WareUnitFld,     WareLocationFld, WareInPriceFld, WareOutPriceFld, WareCostIdFld};
}

void TWareFlds::AssignFromWareSet(const TWareSet& wares)
{
    WareIdFld->SetValue(wares.IdFld->Value());
    WareCodeFld->SetAsString(wares.CodeFld->AsString());
    WareNameFld->SetAsString(wares.NameFld->AsString());
    WarePartNoFld->SetAsString(wares.PartNoFld->AsString());
    WareBrandFld->SetAsString(wares.BrandFld->AsString());
    WarePackageFld->SetAsString(wares.PackageFld->AsString());
    WareUnitFld->SetAsString(wares.UnitFld->AsString());
    WareLocationFld->SetAsString(wares.LocationFld->AsString());
    WareInPriceFld->SetValue(wares.InPriceFld->Value());
    WareOutPriceFld->SetValue(wares.OutPriceFld->Value());
    WareCostIdFld->SetValue(wares.CostIdFld->Value());
}

void TWareFlds::Assign(const TWareFlds& other)
{
    const QList<TField*> mine = fields();
    const QList<TField*> theirs = other.fields();
    // Both lists come from fields(), so each holds eleven entries and index k is the same column
    // on both sides.
    for (int k = 0; k < mine.size(); ++k)
        mine[k]->SetValue(theirs[k]->Value());
}
