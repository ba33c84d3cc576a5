#pragma once

class TDatabase;

// Removes the demonstration data before real use: every bill with the carry-forward data, and
// with `withMasterData` also employees, departments, suppliers, clients, wares, warehouses and
// ware classes. All in one transaction: a failure deletes nothing. Settings, operators, report
// templates, tools, in/out types, backup settings and grid layouts are never touched.
void ClearData(TDatabase& db, bool withMasterData);
