#include "StockCarrier.h"

#include "StockBal.h"
#include "Totals.h"
#include "data/ChangeWatch.h"
#include "services/OpLog.h"

#include "data/Database.h"
#include "data/Format.h"
#include "data/LargeWrite.h"
#include "data/Statistics.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace {

// Balance rows kept before they are written.
constexpr int kRowsPerInsert = 2000;

// The bills a carry-forward folds, detail table first.
const char* const kFoldedBills[][2] = {
    {"putindl", "putin"}, {"takeoutdl", "takeout"}, {"movedl", "move"}, {"regulatedl", "regulate"}};

quint64 pairKey(int houseId, int wareId) { return (quint64(quint32(houseId)) << 32) | quint32(wareId); }

} // namespace

TStockCarrier::TStockCarrier(TDatabase* database) : TCostCalc(database), m_database(database ? database : &Db()) {}

void TStockCarrier::checkCancel() const
{
    if (CancelRequested && CancelRequested())
        throw ECarryCancelled();
}

void TStockCarrier::step(const QString& text) const
{
    if (OnStep)
        OnStep(text);
}

void TStockCarrier::insertBalances(int mastId, const std::vector<TBalanceRow>& rows)
{
    // One statement prepared once and bound per row: no SQL text is built per row and the
    // parameters are matched by position, so tens of thousands of rows cost little more than
    // the engine's own inserts.
    TDatabase& db = *m_database;
    const QString sql = QStringLiteral("insert into carrydl (MastId, HouseId, WareId, Qty, Price, Fund)values(:MastId, :HouseId, :WareId, :Qty, :Price, :Fund)");
    if (db.BeforeStatement)
        db.BeforeStatement(sql);
    QSqlQuery q(db.Handle());
    const QString text = db.TranslateSql(sql);
    if (!q.prepare(text))
        throw EZnError(q.lastError().text() + QStringLiteral("\r\n") + sql);
    for (const TBalanceRow& r : rows) {
        q.bindValue(0, mastId);
        q.bindValue(1, r.HouseId);
        q.bindValue(2, r.WareId);
        q.bindValue(3, r.Qty);
        q.bindValue(4, r.Price);
        q.bindValue(5, r.Fund);
        if (!q.exec())
            throw EZnError(q.lastError().text() + QStringLiteral("\r\n") + sql);
    }
}

TStockCarrier::TWalkInput TStockCarrier::readWalkInput(const QDate& endDate)
{
    TDatabase& db = *m_database;
    TWalkInput in;
    for (QSqlQuery q = db.Select(QStringLiteral("select Id from warehouse order by Id")); q.next();)
        in.Houses.push_back(q.value(0).toInt());
    for (QSqlQuery q = db.Select(QStringLiteral("select Id, CostId from ware order by Id")); q.next();)
        in.Wares.emplace_back(q.value(0).toInt(), q.value(1).isNull() ? -1 : q.value(1).toInt());
    // The unit cost an earlier carry-forward gave each balance: a negative balance keeps it.
    for (QSqlQuery q = db.Select(QStringLiteral("select HouseId, WareId, Price from carrydl order by dlId")); q.next();)
        in.EarlierPrice.insert(pairKey(q.value(0).toInt(), q.value(1).toInt()), q.value(2).toDouble());
    checkCancel();
    LoadUntil(endDate);
    return in;
}

void TStockCarrier::walkBalances(const TWalkInput& in, const std::function<void(const TBalanceRow&, bool negative)>& sink)
{
    const int count = int(in.Wares.size());
    for (int w = 0; w < count; ++w) {
        const int wareId = in.Wares[size_t(w)].first;
        int costId = in.Wares[size_t(w)].second;
        // A ware without a valid costing method would carry nothing and lose its stock with
        // its bills; the moving average keeps its quantity.
        if (costId < cmMonthlyAverage || costId > cmLifo)
            costId = cmMovingAverage;
        for (int houseId : in.Houses) {
            const std::span<const TMovement> rows = LoadedMovements(houseId, wareId);
            if (rows.empty())
                continue;
            Calc(houseId, wareId, costId);
            double layerQty = 0;
            for (const TLayer& layer : Layers()) {
                layerQty += layer.Qty;
                // The layer's own amount. Under the moving average that is the running amount,
                // which the rounded unit cost times the quantity would miss by a few cents: the
                // balance is written at amount / quantity, so whoever walks it gets the amount back.
                const double price = costId == cmMovingAverage && layer.Qty != 0 ? layer.Fund / layer.Qty : layer.Price;
                sink({houseId, wareId, layer.Qty, price, RoundTo(layer.Fund, 2)}, false);
            }
            // Under FIFO and LIFO a shortage has no layer: it is carried as one negative row at
            // the last known unit cost, so the stock after the cut-off stays what it was.
            const double shortage = RoundTo(StockQty - layerQty, Rounding.QtyDecimals);
            if (shortage < 0 && (costId == cmFifo || costId == cmLifo)) {
                double price = 0;
                bool known = false;
                for (auto it = rows.rbegin(); it != rows.rend(); ++it)
                    if (it->Qty > 0) {
                        price = it->Price;
                        known = true;
                        break;
                    }
                if (!known)
                    price = in.EarlierPrice.value(pairKey(houseId, wareId), 0.0);
                sink({houseId, wareId, shortage, price, RoundTo(price * shortage, 2)}, true);
            }
        }
        Progress(count, count - w - 1);
        checkCancel();
    }
}

std::vector<TValueChange> TStockCarrier::ValueChanges(const QDate& endDate)
{
    if (!endDate.isValid())
        throw EZnError(QStringLiteral("截止日期无效."));
    const TWalkInput input = readWalkInput(endDate);
    // what the balances will hold, per warehouse and ware
    std::map<quint64, std::pair<double, double>> carried;   // quantity, amount
    walkBalances(input, [&](const TBalanceRow& row, bool) {
        auto& c = carried[pairKey(row.HouseId, row.WareId)];
        c.first += row.Qty;
        c.second += row.Fund;
    });
    std::vector<TValueChange> out;
    for (int houseId : input.Houses) {
        // what the bills' own amounts (and the present balances) add up to at the date
        TWareCalc bills(m_database);
        bills.Rounding = Rounding;
        bills.Open(houseId, endDate);
        for (const auto& [wareId, costId] : input.Wares) {
            const auto it = carried.find(pairKey(houseId, wareId));
            const TWareCalc::TBalance b = bills.Balance(wareId);
            const double carriedFund = it == carried.end() ? 0.0 : RoundTo(it->second.second, 2);
            if (std::llround(b.Fund * 100) == std::llround(carriedFund * 100))
                continue;
            out.push_back({houseId, wareId, b.Qty, b.Fund, carriedFund});
        }
    }
    return out;
}

void TStockCarrier::Carry(const QDate& endDate)
{
    if (!endDate.isValid())
        throw EZnError(QStringLiteral("截止日期无效."));
    TDatabase& db = *m_database;
    m_result = {};
    checkCancel();

    // The lock comes before the movements are read: a bill another program saves meanwhile
    // would otherwise be deleted without being counted in the balances.
    step(QStringLiteral("正在等待数据库..."));
    const TLargeWrite large(db);
    db.BeginTrans();
    try {
        for (const char* table : {"putin", "takeout", "move", "regulate", "carry", "carrydl"})
            db.LockTable(QString::fromLatin1(table));

        step(QStringLiteral("正在读取截止日期前的单据..."));
        const TWalkInput input = readWalkInput(endDate);
        checkCancel();

        step(QStringLiteral("正在计算结存..."));
        db.Execute(QStringLiteral("delete from carrydl"));
        db.Execute(QStringLiteral("delete from carry"));
        const int mastId = db.SelectValue(QStringLiteral("select Max(Id) from carry")).toInt() + 1;
        db.Execute(QStringLiteral("insert into carry(Id, EndDate)values(:Id, :EndDate)"),
                   {MakeParam(QStringLiteral("Id"), mastId), MakeParam(QStringLiteral("EndDate"), endDate)});

        std::vector<TBalanceRow> pending;
        pending.reserve(kRowsPerInsert);
        walkBalances(input, [&](const TBalanceRow& row, bool negative) {
            pending.push_back(row);
            ++m_result.Balances;
            if (negative)
                ++m_result.Negative;
            if (int(pending.size()) == kRowsPerInsert) {
                insertBalances(mastId, pending);
                pending.clear();
            }
        });
        m_result.Wares = int(input.Wares.size());
        if (!pending.empty())
            insertBalances(mastId, pending);

        step(QStringLiteral("正在删除已结转的单据..."));
        const TDBParameters date{MakeParam(QStringLiteral("D"), endDate)};
        for (const auto& [detail, master] : kFoldedBills) {
            checkCancel();
            db.Execute(QStringLiteral("delete from %1 where MastId in (select Id from %2 where BizDate<=:D)")
                           .arg(QLatin1String(detail), QLatin1String(master)),
                       date);
            m_result.Bills += db.ExecSql(QStringLiteral("delete from %1 where BizDate<=:D").arg(QLatin1String(master)), date);
        }
        checkCancel();
        // the balances now stand for the folded bills, at their costing value
        RebuildStockBal(db);
        TOpLogEntry entry(OpAction::Carry, OpKind::Database, QString(), endDate.toString(Qt::ISODate));
        entry.Change(QStringLiteral("截止日期"), QString(), endDate.toString(Qt::ISODate));
        entry.Change(QStringLiteral("结转单据数"), QString(), QString::number(m_result.Bills));
        entry.Change(QStringLiteral("结存行数"), QString(), QString::number(m_result.Balances));
        RecordOp(db, entry);
        step(QStringLiteral("正在提交..."));
        NoteChange(db, QStringLiteral("carry"), mastId);
        db.CommitTrans();
        // most of the history went: the planner's figures of the bill tables are out of date
        RefreshStatistics(db);
    } catch (...) {
        if (db.InTransaction())
            db.RollbackTrans();
        throw;
    }
}
