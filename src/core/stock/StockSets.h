#pragma once

#include "Totals.h"

#include <QList>
#include <QPair>

class THouseId2Fld;
class TWareClassIdFld;

// Criteria of the stock lists at a date: the date, a warehouse (or all), ware search texts,
// whether to hide zero stock and whether to list only wares below their lower limit.
class TWareStockSetHWhere : public TWareSearchWhere {
public:
    TWareStockSetHWhere() : TWareStockSetHWhere(true) {}
    ~TWareStockSetHWhere() override;

    TField* EndDateFld;
    THouseId2Fld* HouseId2Fld = nullptr;   // none in the all-warehouse criteria
    TWareClassIdFld* ClassIdFld;
    TField* HideZeroFld;
    TField* WarningFld;

    // A fresh record: all warehouses, today, nothing hidden.
    void Reset() override;

    QDate EndDate() const { return EndDateFld->AsDate(); }
    int HouseId2() const;
    bool HideZero() const { return HideZeroFld->AsBoolean(); }
    bool Warning() const { return WarningFld->AsBoolean(); }

protected:
    explicit TWareStockSetHWhere(bool withHouse);
};

class TWareStockSetAllWhere : public TWareStockSetHWhere {
public:
    TWareStockSetAllWhere() : TWareStockSetHWhere(false) {}
};

// Whether a ware with stock `qty` stays in a stock list: zero stock goes when hidden; with
// Warning only a stock below the lower limit stays, and not above an upper limit (0 = none).
bool KeepStockRow(double qty, double minQty, double maxQty, bool hideZero, bool warning);

// Stock quantity, amount and average price of every ware at a date, in one warehouse or in all.
class TWareStockSetH : public TZnClientDataSet {
public:
    explicit TWareStockSetH(TDatabase* database = nullptr);
    void Open(TWareStockSetHWhere& where);
    TRounding Rounding;

private:
    TDatabase* m_database;
};

// The same with one quantity and one amount column per warehouse (those there were when the set
// was made), then the totals.
class TWareStockSetAll : public TZnClientDataSet {
public:
    explicit TWareStockSetAll(TDatabase* database = nullptr);
    void Open(TWareStockSetHWhere& where);
    TRounding Rounding;
    const QList<QPair<int, QString>>& Houses() const { return m_houses; }

private:
    TDatabase* m_database;
    QList<QPair<int, QString>> m_houses;
};

// The stock of one ware in every warehouse, valued by the ware's costing method. Quantities are
// shown with right 31, prices and amounts with right 25.
class THouseStockSet : public TZnClientDataSet {
public:
    // Uses the shared cost calculator, or one of its own on another connection.
    explicit THouseStockSet(TDatabase* database = nullptr);
    ~THouseStockSet() override;
    void Open(int wareId);
    // Shows the columns the current operator may see.
    void ApplyRights();
    TCostCalc& Calculator() const { return *m_calc; }

    TField* HouseIdFld;
    TField* HouseNameFld;
    TField* StockQtyFld;
    TField* AvgPriceFld;
    TField* CostFundFld;

private:
    TDatabase* m_database;
    std::unique_ptr<TCostCalc> m_ownCalc;
    TCostCalc* m_calc;
};

// The ledger of one ware over a period, in one warehouse or all: receipts, issues and the running
// balance in quantity and amount, after an opening row.
class TWareDetailSetH : public TZnClientDataSet {
public:
    explicit TWareDetailSetH(TDatabase* database = nullptr);
    void Open(TPeriodWhere& where);
    TRounding Rounding;

private:
    TDatabase* m_database;
};

// Ledger of amounts of the bills of a period, with a running balance. Rows are edited in memory
// only, never written back.
class TAmountLedgerSet : public TQuerySet {
public:
    TZnClientDataSet::TCalcProgressEvent CalcProgressEvent;
    TField* FundFld;
    TField* InFundFld;
    TField* OutFundFld;
    TField* BalanceFld;

protected:
    TAmountLedgerSet(TDatabase* database, bool houseColumn);
    // Splits each row's Fund into increase and decrease and runs the balance from `opening`.
    void WalkBalance(double opening);
};

// The ledger of one warehouse (HouseId of the criteria) in amounts, from its opening balance.
class THouseDetailSet : public TAmountLedgerSet {
public:
    explicit THouseDetailSet(TDatabase* database = nullptr) : TAmountLedgerSet(database, false) {}
    void Open(TPeriodWhere& where);
};

// The put-in and take-out lines of one department (DeptId of the criteria), running from 0.
class TDeptDetailSet : public TAmountLedgerSet {
public:
    explicit TDeptDetailSet(TDatabase* database = nullptr) : TAmountLedgerSet(database, true) {}
    void Open(TPeriodWhere& where);
};
