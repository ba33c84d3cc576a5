/*
 * One table of ware columns drives three fillings: adding the columns to a data set, listing a
 * TWareListRow's values, and appending the values under ForEachListedWare's reader. Without stock
 * limits the table's last three entries are dropped. WareColumnValues spells the same order out by
 * hand, so it must change with the table.
 */
#include "WareColumns.h"
#include "masterdata/WareColumn.h"

#include "Totals.h"
#include "data/QuerySet.h"
#include "data/RowReader.h"
#include "services/Captions.h"
#include "services/DisplayFormats.h"

#include <iterator>

namespace {

// The columns in their order, each with the ware list's column that fills it; the last three are
// the stock limits.
struct TListedColumn {
    TWareColumn Column;
    TWareListColumn Listed;
};
constexpr TListedColumn kColumns[] = {
    {TWareColumn::Id, wlId},         {TWareColumn::LookId, wlLookId},   {TWareColumn::Code, wlCode},
    {TWareColumn::Name, wlName},     {TWareColumn::PartNo, wlPartNo},   {TWareColumn::Brand, wlBrand},
    {TWareColumn::Package, wlPackage}, {TWareColumn::Barcode, wlBarcode}, {TWareColumn::Unit, wlUnit},
    {TWareColumn::MinQty, wlMinQty}, {TWareColumn::MaxQty, wlMaxQty}, {TWareColumn::Location, wlLocation},
};
constexpr size_t kStockLimits = 3;

// Twelve entries give 12 columns with stock limits and 9 without.
size_t columnCount(bool stockLimits) { return std::size(kColumns) - (stockLimits ? 0 : kStockLimits); }

} // namespace

void AddWareColumns(TDataSet& ds, bool stockLimits)
{
    for (size_t k = 0; k < columnCount(stockLimits); ++k)
        AddWareColumn(ds, kColumns[k].Column);
}

QVariantList WareColumnValues(const TWareListRow& w, bool stockLimits)
{
    QVariantList values{w.Id, w.LookId, w.Code, w.Name, w.PartNo, w.Brand, w.Package, w.Barcode, w.Unit};
    if (stockLimits)
        values << w.MinQty << w.MaxQty << w.Location;
    return values;
}

// Each value is read from the reader by its ware-list column, not its place here: Location comes
// after MinQty and MaxQty here but before them in the list.
void AppendWareColumns(TRowAppender& row, TRowReader& ware, bool stockLimits)
{
    for (size_t k = 0; k < columnCount(stockLimits); ++k)
        row.Read(ware, kColumns[k].Listed);
}
