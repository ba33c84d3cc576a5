#pragma once

#include "ClientSet.h"
#include "DeptSet.h"
#include "HouseSet.h"
#include "IoTypeSet.h"
#include "SignSet.h"
#include "WareClassSet.h"
#include "WareSet.h"
#include "services/HouseRights.h"   // the warehouse limits that bills check beside these sets

#include <functional>

// The master sets the whole program shares: lookup fields, list windows and bills read these.
// Each is made on first use and lives until the process ends, so fields may keep pointing at it.
TPutinType& SharedPutinType();
TTakeoutType& SharedTakeoutType();
TPutinSignSet& SharedPutinSignSet();
TTakeoutSignSet& SharedTakeoutSignSet();
TWareClassSet& SharedWareClassSet();
TWareSet& SharedWareSet();
THouseSet& SharedHouseSet();
TDeptSet& SharedDeptSet();
TClientSet& SharedClientSet();
TSupplierSet& SharedSupplierSet();
TEmployeeSet& SharedEmployeeSet();

// Creates and loads the shared sets at start-up, after the captions have been read: the in/out
// types and direction signs first, then ware classes, wares (unordered), warehouses,
// departments, clients, suppliers and employees. Run again after connecting to another database.
void LoadMasterData();
// Closes every shared set (the lookups then show nothing), e.g. before the connection goes.
void CloseMasterData();

// The delete of a ware, client, supplier, warehouse, department or employee as the list windows
// run it: when the database refuses (bills still name the row), the operator is told why with
// the database's own text, the row stays, and the result is false.
bool DeleteMasterRow(const std::function<void()>& deleteRow);
// The search of the list windows and pickers: with `text` empty the set's filter is off; otherwise
// only rows whose `fieldName` contains `text` show. The text is taken literally (no character of it
// is a wildcard) and letter case does not matter.
void ApplyTextSearch(TDataSet* dataSet, const QString& fieldName, const QString& text);
// Un-classifies the wares of a class and deletes it with its sub-classes; a failure is told
// to the operator and gives false.
bool DeleteWareClass(TWareClassSet& classes, const QString& code);
