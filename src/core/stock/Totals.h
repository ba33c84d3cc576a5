#pragma once

#include "CostCalc.h"

#include "data/QuerySet.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TRowReader;
class THouseIdFld;
class THouseId2Fld;
class TSupplierIdFld;
class TClientIdFld;
class TDeptIdFld;
class TWclassIdFld;
class TWareWhere;

// An amount of the stock reports: two decimals, no thousands separators (a bill's amount,
// TFundField, has them).
class TStockFundField : public TFloatField {
public:
    TStockFundField() { DisplayFormat = QStringLiteral("0.00"); }
};

// Criteria of a stock report that lists wares: a ware class and four ware texts, which the report
// hands to the ware list as one TWareWhere.
class TWareSearchWhere : public TCustomWhere {
public:
    TField* WareLookIdFld = nullptr;
    TField* WareCodeFld = nullptr;
    TField* WareNameFld = nullptr;
    TField* WarePartNoFld = nullptr;

    // The ware list's criteria: the class (with its sub-classes) and the texts.
    void FillWareWhere(TWareWhere& where) const;

protected:
    TField* m_wareClassFld = nullptr;   // the class field, whatever the report calls it
};

// Criteria of the period summaries and the ledgers: warehouse, parties, period, a ware and a
// ware class. One record.
class TPeriodWhere : public TWareSearchWhere {
public:
    TPeriodWhere();
    ~TPeriodWhere() override;

    THouseIdFld* HouseIdFld;
    THouseId2Fld* HouseId2Fld;
    TSupplierIdFld* SupplierIdFld;
    TClientIdFld* ClientIdFld;
    TDeptIdFld* DeptIdFld;
    TField* BeginDateFld;
    TField* EndDateFld;
    TField* WareIdFld;
    TField* WareBarCodeFld;
    TField* WareBrandFld;
    TField* WarePackageFld;
    TField* WareUnitFld;
    TField* WareLocationFld;
    TField* WareMaxQtyFld;
    TField* WareMinQtyFld;
    TWclassIdFld* WclassIdFld;

    // A fresh record for the current month: from its first to its last day, all warehouses.
    void ResetToMonth(const QDate& today = QDate::currentDate());
    // Fills WareId and the other ware fields from the ware `wareId`; false when there is none.
    bool TakeWare(int wareId);
    // The ware a clerk types into the code box: its code, else its 助查码; empty text clears the
    // ware. Throws, changing nothing, when no ware or several wares answer to the text.
    void TakeTypedWare(const QString& text);

    QDate BeginDate() const;
    QDate EndDate() const;
    int HouseId() const;
    int HouseId2() const;   // -1 (all warehouses) when empty
    int DeptId() const;
    int WareId() const;
};

// One ware as the stock lists and summaries show it.
struct TWareListRow {
    int Id = 0;
    QVariant LookId, Code, Name, PartNo, Brand, Package, Barcode, Unit, Location, MinQty, MaxQty;
    QString ClassId;
};
// The wares of a ware search, by class and code: one query read into plain rows.
std::vector<TWareListRow> ListWares(TDatabase& db, TWareWhere& where);
// The wares a stock report's criteria search for.
std::vector<TWareListRow> ListWares(TDatabase& db, const TWareSearchWhere& criteria);
// The statement ListWares reads.
QString ListWaresSql(TWareWhere& where, TDBParameters* params);
// Its columns, in their order.
enum TWareListColumn { wlId, wlLookId, wlCode, wlName, wlPartNo, wlBrand, wlPackage, wlBarcode, wlUnit, wlLocation, wlMinQty, wlMaxQty, wlClassId };
// The wares ListWares lists, in its order, each handed to `take` on the reader's row: for sets
// that store the wares' values straight from the read. `first`, when given, runs before the
// wares are read, with their select sent behind its first read (TRowReader::SendBehind).
void ForEachListedWare(TDatabase& db, const TWareSearchWhere& criteria, const std::function<void(TRowReader&)>& take,
                       const std::function<void()>& first = {});

// Stock amount of every warehouse at the end of a day, carry-forward balances in full.
class THouseCalc : public TQuerySet {
public:
    explicit THouseCalc(TDatabase* database = nullptr);
    void Open(const QDate& date);
    // Rounded to two decimals; 0 for a warehouse without movements.
    double Balance(int houseId) const;

private:
    QHash<int, double> m_sums;
};

// Stock quantity and amount of every ware at the end of a day, in all warehouses or in one.
// Reading a ware costs a hash look-up: the grouped result is indexed once per open.
class TWareCalc : public TQuerySet {
public:
    explicit TWareCalc(TDatabase* database = nullptr);
    void Open(const QDate& date);                 // all warehouses
    // One warehouse (below 1: all). With `wares` the balances of those wares are read and maybe
    // a few others. At a date on or after the last bill the kept stock is read.
    void Open(int houseId, const QDate& date, const QList<int>& wares = {});
    struct TBalance {
        double Qty = 0;    // rounded to the quantity format
        double Fund = 0;   // rounded to two decimals
    };
    TBalance Balance(int wareId) const;
    // With `wareParams` (":W0", ...) only the wares those parameters name.
    static QString BalanceSql(bool oneHouse, const QStringList& wareParams = {});
    TRounding Rounding;

private:
    QHash<int, std::pair<double, double>> m_sums;
};

// Amounts per ware class, read with a prefix of the class code: the class and its sub-classes.
// Opened either with a balance at a date or with the period sums of a period.
class TWclassCalc : public TQuerySet {
public:
    explicit TWclassCalc(TDatabase* database = nullptr);
    void OpenBalance(const QDate& date, int houseId = -1);
    void OpenPeriod(const QDate& begin, const QDate& end, int houseId = -1);
    // "all": every ware; "null": wares without a class; else the code as a prefix. Rounded to
    // two decimals; a zero sum is an empty (null) value.
    QVariant Balance(const QString& classCode) const;
    // The period sum of `bizId` (0 to 5) and `signId` (1 or -1) for the class.
    QVariant PeriodSum(int bizId, int signId, const QString& classCode) const;

private:
    using TSlots = std::array<double, 8>;
    static int slotOf(int bizId, int signId);
    double sum(const QString& classCode, int slot) const;
    std::map<QString, TSlots> m_byClass;   // sorted, so a prefix is one range
    TSlots m_nulled{};
};

// Common part of the period summaries.
class TTotalSetBase : public TZnClientDataSet {
public:
    explicit TTotalSetBase(TDatabase* database);
    TDatabase& Database() const { return *m_database; }
    TRounding Rounding;

protected:
    TDatabase* m_database;
};

// One row per warehouse: opening, put-in, take-out, move, stocktake and closing amounts.
class THouseTotalSet : public TTotalSetBase {
public:
    explicit THouseTotalSet(TDatabase* database = nullptr);
    void Open(TPeriodWhere& where);
};

// One row per ware of the ware search: opening and closing quantity and amount, the period's
// put-in, take-out and stocktake (and in one warehouse the moves), and the balance check.
class TWareTotalSet : public TTotalSetBase {
public:
    explicit TWareTotalSet(TDatabase* database = nullptr) : TWareTotalSet(false, database) {}
    void Open(TPeriodWhere& where);
    bool OneHouse() const { return m_oneHouse; }
    // The grouped period sums (parameters Dt1, Dt2 and for one warehouse H).
    static QString PeriodSql(bool oneHouse);

protected:
    TWareTotalSet(bool oneHouse, TDatabase* database);

private:
    bool m_oneHouse;
};

// The same in the warehouse HouseId2 of the criteria.
class TWareTotalSetH : public TWareTotalSet {
public:
    explicit TWareTotalSetH(TDatabase* database = nullptr) : TWareTotalSet(true, database) {}
};

// One row for all wares, one per ware class (with its sub-classes) and one for the unclassified.
class TWclassTotalSet : public TTotalSetBase {
public:
    explicit TWclassTotalSet(TDatabase* database = nullptr) : TWclassTotalSet(false, database) {}
    void Open(TPeriodWhere& where);

protected:
    TWclassTotalSet(bool oneHouse, TDatabase* database);

private:
    bool m_oneHouse;
};

class TWclassTotalSetH : public TWclassTotalSet {
public:
    explicit TWclassTotalSetH(TDatabase* database = nullptr) : TWclassTotalSet(true, database) {}
};

// Whether two amounts are equal as fixed-point values of four decimals.
bool SameAmount4(double a, double b);
