#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

class TDatabase;

// One thing the stock self-check found: a key word for scripts and a sentence for people.
struct TStockFinding {
    QString Key;
    QString Text;
};

// The stock self-check, read-only: for every ware in every warehouse the stock the costing walk
// of its ledger leaves equals the stock the lists show; the kept stock (stockbal) equals the sums
// of the bills; every bill has lines and every line its bill; codes are unique per kind; no balance is left over from an older carry-forward.
// `progress` (may be empty) hears (done, total) while the warehouses are walked.
std::vector<TStockFinding> CheckStock(TDatabase& db, const std::function<void(int, int)>& progress = {});

// The wares whose stock value at `at` differs between the bills' own amounts and the costing
// method (a price typed by hand, a monthly average before the month is closed): key
// "value-differs", with the stock, both values and the difference. Read-only.
std::vector<TStockFinding> CheckValues(TDatabase& db, const QDate& at, const std::function<void(int, int)>& progress = {});
