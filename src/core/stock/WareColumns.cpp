#include "WareColumns.h"
#include "masterdata/WareColumn.h"

#include "Totals.h"
#include "data/QuerySet.h"
#include "data/RowReader.h"
#include "services/Captions.h"
#include "services/DisplayFormats.h"

void AddWareColumns(TDataSet& ds, bool stockLimits)
{
    for (TWareColumn c : {TWareColumn::Id, TWareColumn::LookId, TWareColumn::Code, TWareColumn::Name, TWareColumn::PartNo,
                          TWareColumn::Brand, TWareColumn::Package, TWareColumn::Barcode, TWareColumn::Unit})
        AddWareColumn(ds, c);
    if (stockLimits)
        for (TWareColumn c : {TWareColumn::MinQty, TWareColumn::MaxQty, TWareColumn::Location})
            AddWareColumn(ds, c);
}

QVariantList WareColumnValues(const TWareListRow& w, bool stockLimits)
{
    QVariantList values{w.Id, w.LookId, w.Code, w.Name, w.PartNo, w.Brand, w.Package, w.Barcode, w.Unit};
    if (stockLimits)
        values << w.MinQty << w.MaxQty << w.Location;
    return values;
}

void AppendWareColumns(TRowAppender& row, TRowReader& ware, bool stockLimits)
{
    for (TWareListColumn c : {wlId, wlLookId, wlCode, wlName, wlPartNo, wlBrand, wlPackage, wlBarcode, wlUnit})
        row.Read(ware, c);
    if (stockLimits)
        for (TWareListColumn c : {wlMinQty, wlMaxQty, wlLocation})
            row.Read(ware, c);
}
