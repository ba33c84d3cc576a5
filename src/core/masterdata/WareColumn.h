#pragma once

class TDataSet;
class TField;

// A ware's columns as other rows carry them ("Ware" + the column): bill lines, query results,
// stock lists, the stock check and criteria records. Each is defined once here (name, caption,
// width), so every list names and labels a ware the same way, under the captions the company
// chose.
enum class TWareColumn { Id, LookId, Code, Name, PartNo, Brand, Package, Barcode, Unit, Location, MinQty, MaxQty, InPrice, OutPrice, CostId };

// The ware columns of a bill's line and of the queries' line and summary rows.
inline constexpr TWareColumn LineWareColumns[] = {TWareColumn::Id,    TWareColumn::Code,    TWareColumn::Name,
                                                  TWareColumn::PartNo, TWareColumn::Brand, TWareColumn::Package,
                                                  TWareColumn::Unit,  TWareColumn::Location};

// Adds the column to `ds` (before the set is created, for an in-memory one).
TField* AddWareColumn(TDataSet& ds, TWareColumn column);
