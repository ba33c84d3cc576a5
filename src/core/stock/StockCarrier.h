#pragma once

#include "CostCalc.h"

#include <QDate>
#include <QString>
#include <functional>

// A carry-forward stopped by its operator: everything it had begun was rolled back.
class ECarryCancelled : public EZnError {
public:
    ECarryCancelled() : EZnError(QStringLiteral("结转已取消, 数据库没有任何改动.")) {}
};

// The carry-forward: folds every bill dated on or before a cut-off date into opening balances
// (the cost layers each ware's costing method leaves in each warehouse) and deletes those bills,
// in one transaction. Any failure or a cancel leaves the database as it was.
class TStockCarrier : public TCostCalc {
public:
    explicit TStockCarrier(TDatabase* database = nullptr);

    // The whole run; throws after rolling back (ECarryCancelled when CancelRequested said so).
    void Carry(const QDate& endDate);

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
    void checkCancel() const;
    void step(const QString& text) const;
    void insertBalances(int mastId, const std::vector<TBalanceRow>& rows);

    TDatabase* m_database;
    TCarryResult m_result;
};
