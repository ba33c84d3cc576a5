/*
 * Runs a stock self-check and collects each inconsistency it finds as a TStockFinding, which pairs
 * a key for scripts with a sentence for people. CheckStock appends its findings to one vector in a
 * fixed order. First come bill structure and duplicate codes, then stray carry-forward rows, then
 * kept stock against the bills, then a per-ware comparison of the ledger walk with the grouped
 * balance. An operations-log chain finding, if any, comes last. CheckValues stands apart: it turns
 * each row of a TValueChangeSet opened at a date into one value-differs finding.
 */
#include "StockCheck.h"

#include "services/OpLog.h"

#include "CostCalc.h"
#include "StockBal.h"
#include "Totals.h"
#include "ValueChangeSet.h"

#include "data/Database.h"
#include "data/Format.h"

#include <QSqlQuery>
#include <cmath>

namespace {

// One bill kind: its master table, its lines table and the caption put in front of its findings.
struct TBillKind {
    const char* Master;
    const char* Lines;
    const char* Caption;
};

// These table names are spliced into SQL as text, so they must stay plain identifiers.
const TBillKind kKinds[] = {
    {"putin", "putindl", "入库单"},
    {"takeout", "takeoutdl", "出库单"},
    {"move", "movedl", "调拨单"},
    {"regulate", "regulatedl", "盘点单"},
};

// Runs three queries per bill kind: lines whose MastId matches no master, masters without lines,
// and non-null master codes used more than once. The same duplicate test then runs on ware codes.
// Each query is ordered, so repeated runs list findings identically.
void checkBills(TDatabase& db, std::vector<TStockFinding>& out)
{
    for (const TBillKind& k : kKinds) {
        const QString m = QString::fromLatin1(k.Master), d = QString::fromLatin1(k.Lines);
        const QString caption = QString::fromUtf8(k.Caption);
        // Here %1 is the lines table and %2 the master; the next query swaps them.
        QSqlQuery q = db.Select(QStringLiteral("select d.dlId, d.MastId from %1 d where not exists (select 1 from %2 m where m.Id=d.MastId) order by d.dlId").arg(d, m));
        while (q.next())
            out.push_back({QStringLiteral("orphan-line"),
                           QStringLiteral("%1明细 %2 没有主单 (主单号 %3)").arg(caption, q.value(0).toString(), q.value(1).toString())});
        q = db.Select(QStringLiteral("select m.Id, m.Code from %1 m where not exists (select 1 from %2 d where d.MastId=m.Id) order by m.Id").arg(m, d));
        while (q.next())
            out.push_back({QStringLiteral("empty-bill"),
                           QStringLiteral("%1 %2 (Id %3) 没有明细").arg(caption, q.value(1).toString(), q.value(0).toString())});
        // Null codes are left out, so uncoded bills never count as duplicates.
        q = db.Select(QStringLiteral("select Code, count(*) from %1 where Code is not null group by Code having count(*)>1 order by Code").arg(m));
        while (q.next())
            out.push_back({QStringLiteral("duplicate-code"),
                           QStringLiteral("%1单号 %2 重复 %3 次").arg(caption, q.value(0).toString(), q.value(1).toString())});
    }
    QSqlQuery q = db.Select(QStringLiteral("select Code, count(*) from ware where Code is not null group by Code having count(*)>1 order by Code"));
    while (q.next())
        out.push_back({QStringLiteral("duplicate-code"),
                       QStringLiteral("商品货号 %1 重复 %2 次").arg(q.value(0).toString(), q.value(1).toString())});
}

// Reports lines of any carry other than the one with the highest Id, counted per carry, and carry
// lines whose master is gone.
void checkCarry(TDatabase& db, std::vector<TStockFinding>& out)
{
    // only the latest carry-forward may hold balances: an older one counted twice
    QSqlQuery q = db.Select(QStringLiteral(
        "select MastId, count(*) from carrydl where MastId <> (select max(Id) from carry) group by MastId order by MastId"));
    while (q.next())
        out.push_back({QStringLiteral("old-carry"),
                       QStringLiteral("较早的结转 %1 还留有 %2 行结存").arg(q.value(0).toString(), q.value(1).toString())});
    q = db.Select(QStringLiteral("select d.dlId, d.MastId from carrydl d where not exists (select 1 from carry m where m.Id=d.MastId) order by d.dlId"));
    while (q.next())
        out.push_back({QStringLiteral("orphan-line"),
                       QStringLiteral("结转结存 %1 没有主单 (主单号 %2)").arg(q.value(0).toString(), q.value(1).toString())});
}

// Compares at the quantity decimals of a default TRounding. Warehouse names are read only when
// some difference exists. Ware codes cost one query per distinct ware and are then cached in
// wares.
void checkStockBal(TDatabase& db, std::vector<TStockFinding>& out)
{
    const std::vector<TStockBalDiff> diffs = CompareStockBal(db, TRounding().QtyDecimals);
    if (diffs.empty())
        return;
    QHash<int, QString> houses, wares;
    for (QSqlQuery q = db.Select(QStringLiteral("select Id, Name from warehouse")); q.next();)
        houses.insert(q.value(0).toInt(), q.value(1).toString());
    for (const TStockBalDiff& d : diffs) {
        if (!wares.contains(d.WareId))
            wares.insert(d.WareId, db.SelectValue(QStringLiteral("select Code from ware where Id=:Id"),
                                                  {MakeParam(QStringLiteral("Id"), d.WareId)})
                                       .toString());
        out.push_back({QStringLiteral("stockbal-mismatch"),
                       QStringLiteral("库存表 仓库 %1 商品 %2 (Id %3): 记录数量 %4 金额 %5, 按单据数量 %6 金额 %7")
                           .arg(houses.value(d.HouseId, QString::number(d.HouseId)), wares.value(d.WareId),
                                QString::number(d.WareId), QString::number(d.KeptQty), QString::number(d.KeptFund, 'f', 2),
                                QString::number(d.BillQty), QString::number(d.BillFund, 'f', 2))});
    }
}

// Compares two quantities for every warehouse × ware pair. One is what the TCostCalc walk of the
// ware's ledger leaves; the other is TWareCalc's grouped balance as of the last possible date. One
// TWareCalc is opened per warehouse.
void checkStock(TDatabase& db, std::vector<TStockFinding>& out, const std::function<void(int, int)>& progress)
{
    std::vector<std::pair<int, QString>> houses;
    QSqlQuery q = db.Select(QStringLiteral("select Id, Name from warehouse order by Id"));
    while (q.next())
        houses.emplace_back(q.value(0).toInt(), q.value(1).toString());
    struct TWare {
        int Id, CostId;
        QString Code;
    };
    std::vector<TWare> wares;
    q = db.Select(QStringLiteral("select Id, CostId, Code from ware order by Id"));
    while (q.next())
        wares.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString()});

    TCostCalc walk(&db);
    // Called once, before any Calc in the loops below.
    walk.LoadUntil();
    const QDate last(9999, 12, 31);
    // This is half a unit of the last quantity decimal. With QtyDecimals 2 it is 0.005: walked
    // 10.00 against a sum of 10.004 passes, but against 10.006 it is reported.
    const double tolerance = 0.5 * std::pow(10.0, -walk.Rounding.QtyDecimals);
    int done = 0;
    for (const auto& [houseId, houseName] : houses) {
        TWareCalc grouped(&db);
        grouped.Open(houseId, last);
        for (const TWare& w : wares) {
            walk.Calc(houseId, w.Id, w.CostId);
            // Only the walked quantity is rounded; the grouped sum is compared as returned.
            const double walked = RoundTo(walk.StockQty, walk.Rounding.QtyDecimals);
            const double sum = grouped.Balance(w.Id).Qty;
            if (std::fabs(walked - sum) > tolerance)
                out.push_back({QStringLiteral("stock-mismatch"),
                               QStringLiteral("仓库 %1 商品 %2 (Id %3): 明细账结存 %4, 汇总结存 %5")
                                   .arg(houseName, w.Code, QString::number(w.Id), QString::number(walked), QString::number(sum))});
        }
        // Progress is reported per warehouse: with 3 warehouses the callback hears (1,3), (2,3),
        // (3,3).
        if (progress)
            progress(++done, int(houses.size()));
    }
}

} // namespace

std::vector<TStockFinding> CheckStock(TDatabase& db, const std::function<void(int, int)>& progress)
{
    std::vector<TStockFinding> out;
    checkBills(db, out);
    checkCarry(db, out);
    checkStockBal(db, out);
    checkStock(db, out, progress);
    // the operations log's chain: an entry changed, removed or inserted by other means
    const TOpLogCheck log = VerifyOpLog(db);
    if (!log.Ok)
        out.push_back({QStringLiteral("oplog-chain"), QStringLiteral("操作日志: ") + log.Problem});
    return out;
}

std::vector<TStockFinding> CheckValues(TDatabase& db, const QDate& at, const std::function<void(int, int)>& progress)
{
    TValueChangeSet set(&db);
    if (progress)
        set.CalcProgressEvent = [&progress](int count, int position) { progress(count - position, count); };
    set.Open(at);
    std::vector<TStockFinding> out;
    const QString day = at.toString(Qt::ISODate);
    // Iterates from where Open left the cursor; First is not called.
    for (TDataSet& ds = *set.DataSet(); !ds.Eof(); ds.Next())
        out.push_back({QStringLiteral("value-differs"),
                       QStringLiteral("仓库 %1 商品 %2 (Id %3) 到 %4 结存 %5: 按单据金额 %6, 按成本计价 %7, 差额 %8")
                           .arg(set.HouseNameFld->AsString(), set.WareCodeFld->AsString(), set.WareIdFld->AsString(), day,
                                QString::number(set.QtyFld->AsFloat()), QString::number(set.BillFundFld->AsFloat(), 'f', 2),
                                QString::number(set.CarryFundFld->AsFloat(), 'f', 2),
                                QString::number(set.DifferenceFld->AsFloat(), 'f', 2))});
    return out;
}
