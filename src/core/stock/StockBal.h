#pragma once

#include "CostCalc.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

class TDatabase;

// Table stockbal holds the stock of every ware in every warehouse after all bills and
// carry-forward balances: quantity and amount, summed as the stock lists sum them. Whatever
// writes bills or balances keeps it in the same transaction, so reading the stock now is one
// indexed read instead of a walk over the whole history.

// Adds (sign 1) or takes away (sign -1) the lines of one bill as the database holds them now.
// `masterTable` is the bill's master table: putin, takeout, move or regulate.
void StockBalApplyBill(TDatabase& db, const QString& masterTable, int billId, int sign);
// Computes the whole table again from the bills and balances (inside the caller's transaction).
void RebuildStockBal(TDatabase& db);
// The same in a transaction of its own.
void RepairStockBal(TDatabase& db);

// One warehouse and ware where the table and the bills disagree.
struct TStockBalDiff {
    int HouseId = 0;
    int WareId = 0;
    double KeptQty = 0, KeptFund = 0;     // in stockbal
    double BillQty = 0, BillFund = 0;     // computed from the bills
};
// Every disagreement beyond the rounding of quantities (`qtyDecimals`) and amounts (cents).
std::vector<TStockBalDiff> CompareStockBal(TDatabase& db, int qtyDecimals);

// ReadStockBal reads the wares it is given this many at a time.
constexpr int kStockBalChunk = 500;

struct TStockBalance {
    double Qty = 0;
    double Fund = 0;
};
// The kept stock per ware in warehouse `houseId` (below 1: all warehouses together), unrounded;
// with `wares` only those wares. A ware without stock has no entry.
QHash<int, TStockBalance> ReadStockBal(TDatabase& db, int houseId, const QList<int>& wares = {});
// The kept stock per warehouse of one ware.
QHash<int, TStockBalance> ReadWareStockBal(TDatabase& db, int wareId);
// Every row of the kept stock, unrounded, handed to `take(houseId, wareId, balance)` in one read.
void ReadAllStockBal(TDatabase& db, const std::function<void(int houseId, int wareId, const TStockBalance&)>& take);

// The latest business date of any bill; null without bills. The stock at any date from it on
// is the kept stock.
QDate LastBillDate(TDatabase& db);
// Whether the stock at the end of `date` is the kept stock.
bool StockBalCovers(TDatabase& db, const QDate& date);

// How many wares have a total stock below their lower limit (and not above an upper limit),
// as the stock lists' "only short wares" choice selects them.
int CountLowStock(TDatabase& db, const TRounding& rounding = {});

// The grouped stock statement over every bill and balance: HouseId, WareId, Qty, Fund.
QString StockBalSourceSql();

// While a batch lives, the bills applied to `db` are kept here and each warehouse and ware is
// written once more, by Flush, instead of once per bill: on a server every update of a row in
// one transaction leaves a version that each later update of the row walks, so a file of bills
// that update the same wares again and again would cost the square of its length. A ware's
// first bill is written as without the batch, which also holds its row for the transaction;
// the values kept after it are the same additions in the same order, so the table ends the same
// to the last digit. Every read of this file sees what is kept.
// Only for a transaction given up whole when any part of it fails: a part rolled back to a
// savepoint would leave its bills here. Flush before the commit; without it nothing more is
// written.
class TStockBalBatch {
public:
    explicit TStockBalBatch(TDatabase& db);
    ~TStockBalBatch();
    TStockBalBatch(const TStockBalBatch&) = delete;
    TStockBalBatch& operator=(const TStockBalBatch&) = delete;

    // Writes every warehouse and ware changed since the last flush, in key order.
    void Flush();

    // One warehouse and ware as the batch keeps it.
    struct TKept {
        int HouseId = 0;
        TStockBalance Balance;
        bool Changed = false;   // since the last flush
    };

private:
    friend void StockBalApplyBill(TDatabase&, const QString&, int, int);
    friend QHash<int, TStockBalance> ReadStockBal(TDatabase&, int, const QList<int>&);
    friend void RebuildStockBal(TDatabase&);
    // adds the rows of the grouped statement `sql` (HouseId, WareId, Qty, Fund) for bill `billId`
    void apply(const QString& sql, int billId);
    // forgets the kept values, after a write of the whole table
    void forget() { m_kept.clear(); }

    TDatabase& m_db;
    QHash<quint64, TKept> m_kept;   // (house, ware) -> its values
    TStockBalBatch* m_previous;
};
