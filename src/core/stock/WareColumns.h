#pragma once

#include <QVariantList>

class TDataSet;
class TRowAppender;
class TRowReader;
struct TWareListRow;

// The ware columns of the summaries and stock lists, with the configurable captions: id, 助查码,
// code, name, part number, brand, package, bar code and unit; the stock lists (`stockLimits`) add
// the lower and upper stock limits and the location.
void AddWareColumns(TDataSet& ds, bool stockLimits);
// A ware's values for those columns, in their order.
QVariantList WareColumnValues(const TWareListRow& w, bool stockLimits);
// The same values of the ware ForEachListedWare's reader is on, appended to `row`.
void AppendWareColumns(TRowAppender& row, TRowReader& ware, bool stockLimits);
