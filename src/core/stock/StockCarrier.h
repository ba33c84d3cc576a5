#pragma once

#include "CostCalc.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

// A carry-forward stopped by its operator: everything it had begun was rolled back.
class ECarryCancelled : public EZnError {
public:
    ECarryCancelled() : EZnError(QStringLiteral("结转已取消, 数据库没有任何改动.")) {}
};

// A ware in a warehouse whose value a carry-forward to a date changes: the bills' amounts (and
// the present balances) add up to BillFund, the costing method values the same stock at
// CarryFund, which the carry-forward writes.
struct TValueChange {
    int HouseId;
    int WareId;
    double Qty;         // the stock at the date
    double BillFund;
    double CarryFund;
    double Difference() const { return CarryFund - BillFund; }
};

// The carry-forward: folds every bill dated on or before a cut-off date into opening balances
// (the cost layers each ware's costing method leaves in each warehouse) and deletes those bills,
// in one transaction. Any failure or a cancel leaves the database as it was.
class TStockCarrier : public TCostCalc {
public:
    explicit TStockCarrier(TDatabase* database = nullptr);

    // The whole run; throws after rolling back (ECarryCancelled when CancelRequested said so).
    void Carry(const QDate& endDate);

    // Read-only: the wares whose value a carry-forward to `endDate` would change, in warehouse
    // and ware order. Raises CalcProgressEvent as Carry does.
    std::vector<TValueChange> ValueChanges(const QDate& endDate);

    // Asked after each ware and before each step that writes; true stops the run and rolls back.
    std::function<bool()> CancelRequested;
    // Told when the run enters a step, with the step's text for the operator.
    std::function<void(const QString& step)> OnStep;
    // CalcProgressEvent (inherited) is raised after each ware with the number of wares and the
    // number still to do.

    struct TCarryResult {
        int Wares = 0;      // wares walked
        int Balances = 0;   // balance rows written
        int Bills = 0;      // bills folded and deleted
        int Negative = 0;   // negative balances of FIFO/LIFO wares carried as one row each
    };
    const TCarryResult& Result() const { return m_result; }

private:
    struct TBalanceRow {
        int HouseId;
        int WareId;
        double Qty;
        double Price;
        double Fund;
    };
    struct TWalkInput {
        std::vector<int> Houses;
        std::vector<std::pair<int, int>> Wares;   // Id, CostId (-1 when none)
        QHash<quint64, double> EarlierPrice;
    };
    // Warehouses, wares and earlier balances, and every movement up to the date loaded.
    TWalkInput readWalkInput(const QDate& endDate);
    // The balance rows of every ware in every warehouse, in the order they are written;
    // `negative` marks the one row of a FIFO/LIFO shortage.
    void walkBalances(const TWalkInput& in, const std::function<void(const TBalanceRow&, bool negative)>& sink);
    void checkCancel() const;
    void step(const QString& text) const;
    void insertBalances(int mastId, const std::vector<TBalanceRow>& rows);

    TDatabase* m_database;
    TCarryResult m_result;
};
