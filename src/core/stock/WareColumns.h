#pragma once

#include <QVariantList>

class TZnClientDataSet;
struct TWareListRow;

// The ware columns of the summaries and stock lists, with the configurable captions: id, 助查码,
// code, name, part number, brand, package, bar code and unit; the stock lists (`stockLimits`) add
// the lower and upper stock limits and the location.
void AddWareColumns(TZnClientDataSet& set, bool stockLimits);
// A ware's values for those columns, in their order.
QVariantList WareColumnValues(const TWareListRow& w, bool stockLimits);
