#include "StockBal.h"

#include "StockSets.h"

#include "data/Database.h"
#include "data/RowReader.h"
#include "base/Errors.h"
#include "data/Format.h"
#include "data/QuerySet.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace {

// Every bill line and balance row as a signed movement of one ware in one warehouse, summed as
// the stock lists sum them: a stocktake line counts its gain and its loss, each with its amount.
struct TBranch {
    const char* Master;   // null for the carry-forward balances
    const char* Sql;
};

// Every branch names its columns: the one bill's branches may be any of them.
const TBranch kBranches[] = {
    {"putin", "select m.HouseId as HouseId, d.WareId as WareId, m.SignId*d.Qty as Qty, m.SignId*d.Fund as Fund"
              " from putin m, putindl d where m.Id=d.MastId"},
    {"takeout", "select m.HouseId as HouseId, d.WareId as WareId, -1*m.SignId*d.Qty as Qty, -1*m.SignId*d.Fund as Fund"
                " from takeout m, takeoutdl d where m.Id=d.MastId"},
    {"move", "select m.InId as HouseId, d.WareId as WareId, d.Qty as Qty, d.Fund as Fund from move m, movedl d where m.Id=d.MastId"},
    {"move", "select m.OutId as HouseId, d.WareId as WareId, -1*d.Qty as Qty, -1*d.Fund as Fund"
             " from move m, movedl d where m.Id=d.MastId"},
    {"regulate", "select m.HouseId as HouseId, d.WareId as WareId,"
                 " case when d.InQty>0 then d.InQty else 0 end - case when d.OutQty>0 then d.OutQty else 0 end as Qty,"
                 " case when d.InQty>0 then d.Fund else 0 end + case when d.OutQty>0 then d.Fund else 0 end as Fund"
                 " from regulate m, regulatedl d where m.Id=d.MastId"},
    {nullptr, "select HouseId, WareId, Qty, Fund from carrydl"},
};

// The movements summed per warehouse and ware; `sign` -1 gives them taken away.
QString grouped(const QStringList& branches, int sign)
{
    const QString by = sign < 0 ? QStringLiteral("-1*") : QString();
    // "where 1=1": an insert's select followed by "on conflict" needs a where clause on SQLite
    return QStringLiteral("select HouseId, WareId, %1sum(coalesce(Qty,0)) as Qty, %1sum(coalesce(Fund,0)) as Fund"
                          " from (%2) s where 1=1 group by HouseId, WareId")
        .arg(by, branches.join(QLatin1String(" union all ")));
}

quint64 keyOf(int houseId, int wareId) { return (quint64(quint32(houseId)) << 32) | quint32(wareId); }

using TBalances = QHash<quint64, std::pair<int, TStockBalance>>;   // key → (house, balance); ware in the key

void readInto(TDatabase& db, const QString& sql, TBalances& out)
{
    for (QSqlQuery q = db.Select(sql); q.next();) {
        const int house = q.value(0).toInt(), ware = q.value(1).toInt();
        out.insert(keyOf(house, ware), {house, {q.value(2).toDouble(), q.value(3).toDouble()}});
    }
}

template <class F>
void inChunks(const QList<int>& wares, F&& read)
{
    for (qsizetype from = 0; from < wares.size(); from += kStockBalChunk) {
        const QList<int> part = wares.mid(from, kStockBalChunk);
        QStringList names;
        TDBParameters params;
        for (int k = 0; k < part.size(); ++k) {
            names << QStringLiteral(":W%1").arg(k);
            params << MakeParam(QStringLiteral("W%1").arg(k), part[k]);
        }
        read(names.join(u','), params);
    }
}

// Rows that meet a kept one add to it.
const char kAddToKept[] = " on conflict (HouseId, WareId) do update set Qty=stockbal.Qty+excluded.Qty, Fund=stockbal.Fund+excluded.Fund";

// The batch that keeps the stock of each connection, while one does.
QHash<const TDatabase*, TStockBalBatch*>& batches()
{
    static QHash<const TDatabase*, TStockBalBatch*> all;
    return all;
}
TStockBalBatch* batchOf(const TDatabase& db) { return batches().value(&db); }

// A read of the table as a whole sees what a batch keeps once it is written.
void flushBatchOf(const TDatabase& db)
{
    if (TStockBalBatch* batch = batchOf(db))
        batch->Flush();
}

} // namespace

TStockBalBatch::TStockBalBatch(TDatabase& db) : m_db(db), m_previous(batchOf(db)) { batches().insert(&db, this); }

TStockBalBatch::~TStockBalBatch()
{
    if (m_previous)
        batches().insert(&m_db, m_previous);
    else
        batches().remove(&m_db);
}

void TStockBalBatch::apply(const QString& sql, int billId)
{
    struct TChange {
        int HouseId, WareId;
        TStockBalance By;
    };
    std::vector<TChange> fresh;   // wares this batch has not met yet, in key order
    for (TRowReader q(m_db, sql + QStringLiteral(" order by HouseId, WareId"), {MakeParam(QStringLiteral("Id"), billId)}); q.Next();) {
        const TChange c{int(q.Int(0)), int(q.Int(1)), {q.Float(2), q.Float(3)}};
        if (const auto kept = m_kept.find(keyOf(c.HouseId, c.WareId)); kept != m_kept.end()) {
            // the very addition the table's update makes
            kept->Balance.Qty = kept->Balance.Qty + c.By.Qty;
            kept->Balance.Fund = kept->Balance.Fund + c.By.Fund;
            kept->Changed = true;
        } else {
            fresh.push_back(c);
        }
    }
    // written as without a batch, a few at a time: one statement adds them, one reads them back
    constexpr size_t kAtOnce = 50;
    for (size_t from = 0; from < fresh.size(); from += kAtOnce) {
        QStringList values, keys;
        TDBParameters keyParams, amounts;
        for (size_t k = from; k < std::min(fresh.size(), from + kAtOnce); ++k) {
            const QString n = QString::number(k - from);
            values << QStringLiteral("(:H%1, :W%1, :Q%1, :F%1)").arg(n);
            keys << QStringLiteral("HouseId=:H%1 and WareId=:W%1").arg(n);
            keyParams << MakeParam(QStringLiteral("H") + n, fresh[k].HouseId) << MakeParam(QStringLiteral("W") + n, fresh[k].WareId);
            amounts << MakeParam(QStringLiteral("Q") + n, fresh[k].By.Qty) << MakeParam(QStringLiteral("F") + n, fresh[k].By.Fund);
        }
        m_db.Execute(QStringLiteral("insert into stockbal (HouseId, WareId, Qty, Fund) values ") + values.join(u',') + QLatin1String(kAddToKept),
                     keyParams + amounts);
        // a ware not read back here is written again by its next bill, as if met for the first time
        for (TRowReader q(m_db, QStringLiteral("select HouseId, WareId, Qty, Fund from stockbal where ") + keys.join(QLatin1String(" or ")),
                          keyParams);
             q.Next();)
            m_kept.insert(keyOf(int(q.Int(0)), int(q.Int(1))), {int(q.Int(0)), {q.Float(2), q.Float(3)}, false});
    }
}

void TStockBalBatch::Flush()
{
    QList<quint64> changed;
    for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it)
        if (it->Changed)
            changed << it.key();
    // in key order, as a bill's rows are written
    std::sort(changed.begin(), changed.end());
    for (const quint64 key : changed) {
        TKept& kept = m_kept[key];
        const int wareId = int(quint32(key));
        const int n = m_db.ExecSql(QStringLiteral("update stockbal set Qty=:Q, Fund=:F where HouseId=:H and WareId=:W"),
                                   {MakeParam(QStringLiteral("Q"), kept.Balance.Qty), MakeParam(QStringLiteral("F"), kept.Balance.Fund),
                                    MakeParam(QStringLiteral("H"), kept.HouseId), MakeParam(QStringLiteral("W"), wareId)});
        // the row its first bill wrote is gone: a savepoint was rolled back under the batch
        if (n != 1)
            throw EZnError(QStringLiteral("库存结存表中没有仓库 %1 货品 %2 的行").arg(kept.HouseId).arg(wareId));
        kept.Changed = false;
    }
}

QString StockBalSourceSql()
{
    QStringList branches;
    for (const TBranch& b : kBranches)
        branches << QString::fromLatin1(b.Sql);
    return grouped(branches, 1);
}

void StockBalApplyBill(TDatabase& db, const QString& masterTable, int billId, int sign)
{
    QStringList branches;
    for (const TBranch& b : kBranches)
        if (b.Master && masterTable.compare(QLatin1String(b.Master), Qt::CaseInsensitive) == 0)
            branches << QString::fromLatin1(b.Sql) + QStringLiteral(" and m.Id=:Id");
    if (branches.isEmpty())
        throw EZnError(QStringLiteral("没有单据表 %1").arg(masterTable));
    if (TStockBalBatch* batch = batchOf(db)) {
        batch->apply(grouped(branches, sign), billId);
        return;
    }
    // rows in key order: two bills saved at once by two programs lock them in the same order
    db.Execute(QStringLiteral("insert into stockbal (HouseId, WareId, Qty, Fund) %1 order by HouseId, WareId").arg(grouped(branches, sign))
                   + QLatin1String(kAddToKept),
               {MakeParam(QStringLiteral("Id"), billId)});
}

void RebuildStockBal(TDatabase& db)
{
    db.Execute(QStringLiteral("delete from stockbal"));
    db.Execute(QStringLiteral("insert into stockbal (HouseId, WareId, Qty, Fund) ") + StockBalSourceSql());
    // the bills it kept are in the table now
    if (TStockBalBatch* batch = batchOf(db))
        batch->forget();
}

void RepairStockBal(TDatabase& db)
{
    InTransaction(db, [&] {
        db.LockTable(QStringLiteral("stockbal"));
        RebuildStockBal(db);
    });
}

std::vector<TStockBalDiff> CompareStockBal(TDatabase& db, int qtyDecimals)
{
    flushBatchOf(db);
    TBalances kept, bills;
    readInto(db, QStringLiteral("select HouseId, WareId, Qty, Fund from stockbal"), kept);
    readInto(db, StockBalSourceSql(), bills);
    const auto same = [qtyDecimals](const TStockBalance& a, const TStockBalance& b) {
        return RoundTo(a.Qty, qtyDecimals) == RoundTo(b.Qty, qtyDecimals) && RoundTo(a.Fund, 2) == RoundTo(b.Fund, 2);
    };
    std::vector<TStockBalDiff> out;
    const auto add = [&](quint64 key, int house, const TStockBalance& k, const TStockBalance& b) {
        if (!same(k, b))
            out.push_back({house, int(quint32(key)), k.Qty, k.Fund, b.Qty, b.Fund});
    };
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        const auto bill = bills.constFind(it.key());
        add(it.key(), it->first, it->second, bill == bills.cend() ? TStockBalance{} : bill->second);
    }
    for (auto it = bills.cbegin(); it != bills.cend(); ++it)
        if (!kept.contains(it.key()))
            add(it.key(), it->first, {}, it->second);
    std::sort(out.begin(), out.end(), [](const TStockBalDiff& a, const TStockBalDiff& b) {
        return std::pair(a.HouseId, a.WareId) < std::pair(b.HouseId, b.WareId);
    });
    return out;
}

QHash<int, TStockBalance> ReadStockBal(TDatabase& db, int houseId, const QList<int>& wares)
{
    QHash<int, TStockBalance> out;
    const bool oneHouse = houseId >= 1;
    // one warehouse's kept wares are taken from the batch below; sums over warehouses read the table
    TStockBalBatch* batch = batchOf(db);
    if (batch && !oneHouse)
        batch->Flush();
    const auto read = [&](const QString& wareCondition, TDBParameters params) {
        QString sql = oneHouse ? QStringLiteral("select WareId, Qty, Fund from stockbal where HouseId=:H")
                               : QStringLiteral("select WareId, sum(Qty), sum(Fund) from stockbal where 1=1");
        if (!wareCondition.isEmpty())
            sql += QStringLiteral(" and WareId in (%1)").arg(wareCondition);
        if (!oneHouse)
            sql += QStringLiteral(" group by WareId");
        else
            params << MakeParam(QStringLiteral("H"), houseId);
        for (TRowReader q(db, sql, params); q.Next();)
            out.insert(int(q.Int(0)), {q.Float(1), q.Float(2)});
    };
    if (wares.isEmpty())
        read(QString(), {});
    else
        inChunks(wares, read);
    if (batch && oneHouse) {
        const auto take = [&](int wareId, const TStockBalBatch::TKept& kept) {
            if (kept.Changed)
                out.insert(wareId, kept.Balance);
        };
        if (wares.isEmpty()) {
            for (auto it = batch->m_kept.cbegin(); it != batch->m_kept.cend(); ++it)
                if (it->HouseId == houseId)
                    take(int(quint32(it.key())), *it);
        } else {
            for (const int wareId : wares)
                if (const auto it = batch->m_kept.constFind(keyOf(houseId, wareId)); it != batch->m_kept.cend())
                    take(wareId, *it);
        }
    }
    return out;
}

void ReadAllStockBal(TDatabase& db, const std::function<void(int, int, const TStockBalance&)>& take)
{
    flushBatchOf(db);
    for (TRowReader q(db, QStringLiteral("select HouseId, WareId, Qty, Fund from stockbal")); q.Next();)
        take(int(q.Int(0)), int(q.Int(1)), {q.Float(2), q.Float(3)});
}

QHash<int, TStockBalance> ReadWareStockBal(TDatabase& db, int wareId)
{
    flushBatchOf(db);
    QHash<int, TStockBalance> out;
    for (QSqlQuery q = db.Select(QStringLiteral("select HouseId, Qty, Fund from stockbal where WareId=:W"),
                                 {MakeParam(QStringLiteral("W"), wareId)});
         q.next();)
        out.insert(q.value(0).toInt(), {q.value(1).toDouble(), q.value(2).toDouble()});
    return out;
}

QDate LastBillDate(TDatabase& db)
{
    QDate last;
    for (const char* master : {"putin", "takeout", "move", "regulate"}) {
        const QDate d = db.SelectValue(QStringLiteral("select max(BizDate) from %1").arg(QLatin1String(master))).toDate();
        if (d.isValid() && (!last.isValid() || d > last))
            last = d;
    }
    return last;
}

bool StockBalCovers(TDatabase& db, const QDate& date)
{
    if (!date.isValid())
        return false;
    const QDate last = LastBillDate(db);
    return !last.isValid() || date >= last;
}

int CountLowStock(TDatabase& db, const TRounding& rounding)
{
    flushBatchOf(db);
    // a superset in SQL (rounding moves a quantity by at most a half), the exact rule below
    QSqlQuery q = db.Select(QStringLiteral(
        "select w.MinQty, w.MaxQty, s.Qty from ware w left join (select WareId, sum(Qty) as Qty from stockbal group by WareId) s"
        " on s.WareId=w.Id where coalesce(w.MinQty,0) > coalesce(s.Qty,0) - 0.5"));
    int count = 0;
    while (q.next()) {
        const double qty = RoundTo(q.value(2).isNull() ? 0.0 : q.value(2).toDouble(), rounding.QtyDecimals);
        const double minQty = q.value(0).isNull() ? 0.0 : q.value(0).toDouble();
        const double maxQty = q.value(1).isNull() ? 0.0 : q.value(1).toDouble();
        if (KeepStockRow(qty, minQty, maxQty, false, true))
            ++count;
    }
    return count;
}
