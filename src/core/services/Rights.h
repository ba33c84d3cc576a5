#pragma once

#include <QList>
#include <QString>

// Every right the program knows. Windows check them with CheckRight (refusal ends the action) or
// HasRight (no message). The numbers are stored in operator.Rights, so they never change.
enum TRight : int {
    rtOptions = 8,            // options and system settings
    rtClients = 9,
    rtSuppliers = 10,
    rtDepts = 11,
    rtEmployees = 12,
    rtHouses = 13,
    rtWares = 14,
    rtIoTypes = 15,
    rtNewPutin = 16,
    rtNewTakeout = 17,
    rtNewMove = 18,
    rtNewRegulate = 19,
    rtCarryForward = 20,
    rtStockQuery = 21,
    rtDetailReports = 23,
    rtSummaryReports = 24,
    rtSeeStockPrice = 25,     // tested only: price columns and panel of the ware property window
    rtCheckPutin = 26,
    rtCheckTakeout = 27,
    rtCheckMove = 28,
    rtCheckRegulate = 29,
    rtHouseLimits = 30,
    rtSeeStockQty = 31,       // tested only: quantity column of the stock-per-warehouse list
    rtCompany = 10000,
    rtOperators = 100001,     // six digits: stored rights texts already use this number
    rtPrint = 10002,
    rtPrintDesign = 10003,
    rtExport = 10004,
    rtBackupSettings = 10005, // offered in the editor; nothing tests it yet
    rtSaveColumns = 10006,
    rtToolsMenu = 10007,
    rtChooseColumns = 10008,
    rtViewOpLog = 10009,      // the operations log window and command
};

struct TRightInfo {
    int Number;
    QString Caption;
    bool System;   // added to the operator editor by the operator list itself, after the business rights
};

// Every right in the operator editor's order: the business rights, then the system rights.
// Rights texts are built in this order, so it is part of the stored format.
const QList<TRightInfo>& AllRights();
QList<TRightInfo> BusinessRights();
QList<TRightInfo> SystemRights();
// The editor's caption of a right; empty for a number the program does not know.
QString RightCaption(int number);

// Rights and warehouse lists are texts of comma-enclosed numbers: ",13,,14," or ",1,3,7,".
// Looking for ",n," keeps 1 from matching inside 10 or 12.
QString CommaItem(int number);
bool CommaListHas(const QString& list, int number);
// ",a,,b,..." for the numbers in the given order.
QString BuildRightsText(const QList<int>& numbers);
