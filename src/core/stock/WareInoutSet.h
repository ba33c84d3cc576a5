#pragma once

#include "data/QuerySet.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <span>
#include <vector>

// BillType of a movement row.
enum TInoutBillType { btCarry = -1, btPutin = 0, btTakeout = 1, btMove = 2, btRegulate = 3 };

// What a costing walk needs of one movement row, read once from the loaded set.
struct TMovement {
    double Qty = 0;
    double Price = 0;
    int Month = 0;     // year * 100 + month of BizDate
    int HouseId = 0;
};

// The ware in/out ledger: every stock movement of the bills (and of the carry-forward balances)
// as one signed row, ordered by date. Quantities are positive into the warehouse.
class TWareInoutSet : public TQuerySet {
public:
    explicit TWareInoutSet(TDatabase* database = nullptr);

    // The whole history of one ware in one warehouse, carry-forward balances included.
    int OpenHouseWare(int houseId, int wareId);
    // The whole history of several wares in one warehouse, in one query (the stock check).
    int OpenHouseWares(int houseId, const QList<int>& wareIds);
    // Every movement of every ware and warehouse; bills dated after `endDate` are left out
    // (an invalid date means no limit). Carry-forward balances are always included.
    int OpenUntil(const QDate& endDate = QDate());
    // One ware in all warehouses, bills from `begin` to `end` inclusive; amounts are positive
    // and moves are left out, since they cancel out over all warehouses.
    int OpenWarePeriod(int wareId, const QDate& begin, const QDate& end);
    // One ware in one warehouse in the period, moves included; amounts are positive.
    int OpenHouseWarePeriod(int houseId, int wareId, const QDate& begin, const QDate& end);
    // No new query: shows only the rows of that warehouse and ware.
    void FilterHouseWare(int houseId, int wareId);

    // The costing loads: the same statements as OpenHouseWare, OpenHouseWares and OpenUntil,
    // but only the compact rows are read; the data set stays closed until EnsureDataSet.
    // Return the number of rows read.
    int LoadHouseWare(int houseId, int wareId);
    int LoadHouseWares(int houseId, const QList<int>& wareIds);
    int LoadUntil(const QDate& endDate = QDate());
    // The statement LoadUntil reads: the walk's columns and sort keys, in no order.
    QString LoadUntilSql(const QDate& endDate = QDate()) const;
    // After a Load*: runs its statement again into the data set, once. Otherwise does nothing.
    void EnsureDataSet();
    bool DataSetPending() const { return m_dataSetPending; }

    // The loaded rows of one warehouse and ware in ledger order, without scanning the others.
    // Valid until the next open.
    std::span<const TMovement> Movements(int houseId, int wareId);

    TStringField* BillCodeFld;
    TStringField* UserCodeFld;
    TStringField* DeptFld;
    TStringField* BriefFld;
    TFloatField* QtyFld;
    TFloatField* PriceFld;
    TFloatField* FundFld;
    TIntegerField* WareIdFld;
    TDateField* BizDateFld;
    TIntegerField* BillTypeFld;
    TIntegerField* MastIdFld;
    TIntegerField* HouseIdFld;
    TIntegerField* IsSaleFld;
    TFloatField* CostFld;

private:
    int open(const QString& sql, const TDBParameters& params);
    // `sql` is the full statement (kept for EnsureDataSet), `loadSql` the one read now.
    int loadMovements(const QString& sql, const QString& loadSql, const TDBParameters& params);
    // `load`: the compact, unordered statement of the costing loads.
    QString houseWareSql(bool load) const;
    QString houseWaresSql(int houseId, const QList<int>& wareIds, TDBParameters* params, bool load) const;
    QString untilSql(const QDate& endDate, bool load) const;
    void buildIndex();

    // Numbers of warehouse-and-ware pairs: tables indexed by the small ids a database hands out
    // (max + 1), a hash for any other. A walk per pair after one load of everything looks its
    // pair up here, and the load looks up every row.
    class TPairGroups {
    public:
        int Find(int houseId, int wareId) const;            // -1: none
        int FindOrAdd(int houseId, int wareId, int next);   // `next` when the pair is new
        void Clear();

    private:
        int* denseSlot(int houseId, int wareId, bool grow);
        std::vector<std::vector<int>> m_dense;   // [house][ware] → number + 1
        qint64 m_denseCells = 0;
        QHash<quint64, int> m_other;
    };
    struct TRange { int Start = 0; int Count = 0; };
    void clearIndex();

    int m_loadedRows = 0;
    bool m_indexed = false;
    bool m_dataSetPending = false;   // a Load* read the compact rows only
    std::vector<TMovement> m_movements;      // grouped by warehouse and ware, ledger order inside
    TPairGroups m_groups;
    std::vector<TRange> m_ranges;            // by pair number
};
