#include "WareInoutSet.h"

#include "data/Errors.h"
#include "data/Prompt.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include "data/Format.h"

#include <QStringList>

namespace {

// Every form reads a ware's whole history: a row cap on some branches would cost a long-lived
// ware from a truncated ledger, so no branch is limited.
//
// Ordering: BizDate first. A carry-forward balance stands at its EndDate; its BillTime is that
// date (the start of the day, so it comes before any bill of the same date, were there one) and
// dlId keeps the balances in the order they were written, which is the order of their layers.
const QLatin1String kOrder(" order by BizDate, BillTime, dlId");

// "%C" is where a branch's warehouse, ware and date conditions go.
const char* const kCostingTakeout =
    "select takeout.Code as BillCode, takeout.UserCode as UserCode,"
    " (select Name from department where Id=DeptId) as Dept, takeoutype.Name as Brief,"
    " -1*SignId*Qty as Qty, Price, takeoutdl.Fund as Fund, WareId, BizDate, 1 as BillType, MastId,"
    " HouseId, 0 as IsSale, Cost, BillTime, dlId"
    " from takeoutdl, takeout, takeoutype where MastId=takeout.Id and TypeId=takeoutype.Id%C";
const char* const kCostingPutin =
    "select putin.Code, putin.UserCode, (select Name from department where Id=DeptId), putintype.Name,"
    " SignId*Qty, Price, putindl.Fund, WareId, BizDate, 0, MastId, HouseId, 0, 0, BillTime, dlId"
    " from putindl, putin, putintype where MastId=putin.Id and TypeId=putintype.Id%C";
const char* const kCostingGain =
    "select regulate.Code, regulate.UserCode, cast(null as varchar(50)), '盘盈',"
    " InQty, Price, regulatedl.Fund, WareId, BizDate, 3, MastId, HouseId, 0, 0, BillTime, dlId"
    " from regulatedl, regulate where MastId=regulate.Id and InQty>0%C";
const char* const kCostingLoss =
    "select regulate.Code, regulate.UserCode, cast(null as varchar(50)), '盘亏',"
    " -OutQty, Price, regulatedl.Fund, WareId, BizDate, 3, MastId, HouseId, 0, 0, BillTime, dlId"
    " from regulatedl, regulate where MastId=regulate.Id and OutQty>0%C";
const char* const kCostingMoveIn =
    "select move.Code, move.UserCode, cast(null as varchar(50)), '调入',"
    " Qty, Price, movedl.Fund, WareId, BizDate, 2, MastId, InId, -1, 0, BillTime, dlId"
    " from movedl, move where MastId=move.Id%C";
const char* const kCostingMoveOut =
    "select move.Code, move.UserCode, cast(null as varchar(50)), '调出',"
    " -Qty, Price, -movedl.Fund, WareId, BizDate, 2, MastId, OutId, -1, 0, BillTime, dlId"
    " from movedl, move where MastId=move.Id%C";
const char* const kCostingCarry =
    "select cast(null as varchar(30)), cast(null as varchar(30)), cast(null as varchar(50)), '结转',"
    " Qty, Price, Fund, WareId, EndDate, -1, MastId, HouseId, -1, 0, EndDate, dlId"
    " from carrydl, carry where carrydl.MastId=carry.Id%C";

// Period forms: amounts are positive, the direction is the sign of Qty. "%H" is
// "m.HouseId=%h and " for one warehouse, empty for all.
const char* const kPeriodTakeout =
    "select m.Code as BillCode, m.UserCode as UserCode,"
    " (select Name from department where Id=DeptId) as Dept, t.Name as Brief,"
    " -1*SignId*Qty as Qty, Price, d.Fund as Fund, WareId, BizDate, 1 as BillType, MastId,"
    " HouseId, 0 as IsSale, Cost, BillTime, dlId"
    " from takeoutdl d, takeout m, takeoutype t"
    " where d.MastId=m.Id and m.TypeId=t.Id and %Hd.WareId=%w and BizDate>=%dt1 and BizDate<=%dt2";
const char* const kPeriodPutin =
    "select m.Code, m.UserCode, (select Name from department where Id=DeptId), t.Name,"
    " SignId*Qty, Price, d.Fund, WareId, BizDate, 0, MastId, HouseId, 0, 0, BillTime, dlId"
    " from putindl d, putin m, putintype t"
    " where d.MastId=m.Id and m.TypeId=t.Id and %Hd.WareId=%w and BizDate>=%dt1 and BizDate<=%dt2";
const char* const kPeriodGain =
    "select m.Code, m.UserCode, cast(null as varchar(50)), '盘盈',"
    " InQty, Price, d.Fund, WareId, BizDate, 3, MastId, HouseId, 0, 0, BillTime, dlId"
    " from regulatedl d, regulate m"
    " where d.MastId=m.Id and %Hd.WareId=%w and InQty>0 and BizDate>=%dt1 and BizDate<=%dt2";
const char* const kPeriodLoss =
    "select m.Code, m.UserCode, cast(null as varchar(50)), '盘亏',"
    " -OutQty, Price, -1*d.Fund, WareId, BizDate, 3, MastId, HouseId, 0, 0, BillTime, dlId"
    " from regulatedl d, regulate m"
    " where d.MastId=m.Id and %Hd.WareId=%w and OutQty>0 and BizDate>=%dt1 and BizDate<=%dt2";
const char* const kPeriodMoveIn =
    "select m.Code, m.UserCode, cast(null as varchar(50)), '调入',"
    " Qty, Price, d.Fund, WareId, BizDate, 2, MastId, InId, -1, 0, BillTime, dlId"
    " from movedl d, move m"
    " where MastId=Id and m.InId=%h and d.WareId=%w and BizDate>=%dt1 and BizDate<=%dt2";
const char* const kPeriodMoveOut =
    "select m.Code, m.UserCode, cast(null as varchar(50)), '调出',"
    " -Qty, Price, d.Fund, WareId, BizDate, 2, MastId, OutId, -1, 0, BillTime, dlId"
    " from movedl d, move m"
    " where MastId=Id and m.OutId=%h and d.WareId=%w and BizDate>=%dt1 and BizDate<=%dt2";

QString branch(const char* text, const QString& condition)
{
    return QString::fromUtf8(text).replace(QLatin1String("%C"), condition);
}

// The costing union: take-out first, carry-forward last. `cond` gives a branch's condition from
// the names of its warehouse and ware columns; `billCond` is added to the six bill branches.
template <class Cond>
QString costingSql(Cond cond, const QString& billCond = QString())
{
    const QStringList parts{
        branch(kCostingTakeout, cond("takeout.HouseId", "takeoutdl.WareId") + billCond),
        branch(kCostingPutin, cond("putin.HouseId", "putindl.WareId") + billCond),
        branch(kCostingGain, cond("regulate.HouseId", "regulatedl.WareId") + billCond),
        branch(kCostingLoss, cond("regulate.HouseId", "regulatedl.WareId") + billCond),
        branch(kCostingMoveIn, cond("move.InId", "movedl.WareId") + billCond),
        branch(kCostingMoveOut, cond("move.OutId", "movedl.WareId") + billCond),
        branch(kCostingCarry, cond("HouseId", "WareId")),
    };
    return parts.join(QLatin1String(" union all ")) + kOrder;
}

quint64 pairKey(int houseId, int wareId)
{
    return (quint64(quint32(houseId)) << 32) | quint32(wareId);
}

// The conversions below give what the data set would store and hand back for the same value,
// so the compact rows equal those buildIndex makes from the loaded set.
double asDouble(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }
int asInt(const QVariant& v) { return v.isNull() ? 0 : int(v.toLongLong()); }

// year * 100 + month of a date column, 0 when it is null or no date.
int monthOf(const QVariant& v)
{
    if (v.isNull())
        return 0;
    const QDate d = DateOfValue(v);
    return d.isValid() ? d.year() * 100 + d.month() : 0;
}

} // namespace

TWareInoutSet::TWareInoutSet(TDatabase* database) : TQuerySet(database)
{
    BillCodeFld = AddField<TStringField>("BillCode", QStringLiteral("编号"), true, 30);
    UserCodeFld = AddField<TStringField>("UserCode", QStringLiteral("单号"), true, 30);
    DeptFld = AddField<TStringField>("Dept", QStringLiteral("部门"), true, 50);
    BriefFld = AddField<TStringField>("Brief", QStringLiteral("摘要"), true, 20);
    QtyFld = AddField<TFloatField>("Qty", QStringLiteral("数量"));
    PriceFld = AddField<TFloatField>("Price", QStringLiteral("单价"));
    FundFld = AddField<TFloatField>("Fund", QStringLiteral("金额"));
    WareIdFld = AddField<TIntegerField>("WareId", QString(), false);
    // a date without time on both engines
    BizDateFld = AddField<TDateField>("BizDate", QStringLiteral("日期"), false);
    BillTypeFld = AddField<TIntegerField>("BillType", QStringLiteral("BillType"));
    MastIdFld = AddField<TIntegerField>("MastId", QStringLiteral("MastId"));
    HouseIdFld = AddField<TIntegerField>("HouseId", QString(), false);
    IsSaleFld = AddField<TIntegerField>("IsSale", QString(), false);
    CostFld = AddField<TFloatField>("Cost", QStringLiteral("成本"));
}

int TWareInoutSet::open(const QString& sql, const TDBParameters& params)
{
    // a filter left by FilterHouseWare must not narrow the new result
    m_ds->Close();
    m_ds->SetFiltered(false);
    m_dataSetPending = false;
    m_indexed = false;
    m_loadedRows = 0;
    m_movements.clear();
    m_index.clear();
    const int count = OpenSql(sql, params);
    m_loadedRows = count;
    return count;
}

int TWareInoutSet::loadMovements(const QString& sql, const TDBParameters& params)
{
    m_ds->Close();
    m_ds->SetFiltered(false);
    m_dataSetPending = false;
    m_indexed = true;
    m_loadedRows = 0;
    m_movements.clear();
    m_index.clear();
    // kept for EnsureDataSet and SqlText, as OpenSql keeps them
    m_sql = sql;
    m_params = params;

    std::vector<TMovement> rows;
    std::vector<quint64> keys;
    try {
        QSqlQuery q = Database().Select(sql, params);
        const QSqlRecord rec = q.record();
        const int qty = rec.indexOf(QStringLiteral("Qty")), price = rec.indexOf(QStringLiteral("Price")),
                  ware = rec.indexOf(QStringLiteral("WareId")), date = rec.indexOf(QStringLiteral("BizDate")),
                  house = rec.indexOf(QStringLiteral("HouseId"));
        if (q.size() > 0) {
            rows.reserve(size_t(q.size()));
            keys.reserve(size_t(q.size()));
        }
        while (q.next()) {
            TMovement m;
            m.Qty = asDouble(q.value(qty));
            m.Price = asDouble(q.value(price));
            m.Month = monthOf(q.value(date));
            m.HouseId = asInt(q.value(house));
            keys.push_back(pairKey(m.HouseId, asInt(q.value(ware))));
            rows.push_back(m);
        }
    } catch (const EParameterError&) {
        throw;
    } catch (const EZnError& e) {
        // the same report and end of the action as a failing OpenSql
        QString message = e.Message();
        const QString tail = QStringLiteral("\r\n") + sql;
        if (message.endsWith(tail))
            message.chop(tail.size());
        ShowInfo(QStringLiteral("SQL语句错误,原文如下:\r\n") + sql + QStringLiteral("\r\n\r\n错误提示:\r\n") + message);
        Abort();
    }

    // group by warehouse and ware, keeping ledger order inside each, as buildIndex does
    const int n = int(rows.size());
    for (int r = 0; r < n; ++r)
        ++m_index[keys[size_t(r)]].Count;
    int start = 0;
    for (auto it = m_index.begin(); it != m_index.end(); ++it) {
        it->Start = start;
        start += it->Count;
        it->Count = 0;
    }
    m_movements.resize(size_t(n));
    for (int r = 0; r < n; ++r) {
        TRange& range = m_index[keys[size_t(r)]];
        m_movements[size_t(range.Start + range.Count++)] = rows[size_t(r)];
    }
    m_loadedRows = n;
    m_dataSetPending = true;
    return n;
}

void TWareInoutSet::EnsureDataSet()
{
    if (!m_dataSetPending)
        return;
    m_dataSetPending = false;
    // the compact rows and their index stay those of the load; only the data set is filled
    m_loadedRows = OpenSql(m_sql, m_params);
}

// The unary plus keeps a planner without statistics (SQLite) from reading the bills through the
// warehouse index, which holds a large share of all bills; the ware index holds only the ware's.
QString TWareInoutSet::houseWareSql() const
{
    const auto cond = [](const char* house, const char* ware) {
        return QStringLiteral(" and +%1=:HouseId and %2=:WareId").arg(QLatin1String(house), QLatin1String(ware));
    };
    return costingSql(cond);
}

QString TWareInoutSet::houseWaresSql(int houseId, const QList<int>& wareIds, TDBParameters* params) const
{
    QStringList names;
    *params = {MakeParam("HouseId", houseId)};
    for (int k = 0; k < wareIds.size(); ++k) {
        names << QStringLiteral(":W%1").arg(k);
        *params << MakeParam(QStringLiteral("W%1").arg(k), wareIds[k]);
    }
    const QString list = names.isEmpty() ? QStringLiteral("null") : names.join(u',');
    const auto cond = [&list](const char* house, const char* ware) {
        return QStringLiteral(" and +%1=:HouseId and %2 in (%3)").arg(QLatin1String(house), QLatin1String(ware), list);
    };
    return costingSql(cond);
}

QString TWareInoutSet::untilSql(const QDate& endDate) const
{
    const auto cond = [](const char*, const char*) { return QString(); };
    const QString billCond = endDate.isValid() ? QStringLiteral(" and BizDate<=") + Database().DateLiteral(endDate)
                                               : QString();
    return costingSql(cond, billCond);
}

int TWareInoutSet::OpenHouseWare(int houseId, int wareId)
{
    return open(houseWareSql(), {MakeParam("HouseId", houseId), MakeParam("WareId", wareId)});
}

int TWareInoutSet::OpenHouseWares(int houseId, const QList<int>& wareIds)
{
    TDBParameters params;
    const QString sql = houseWaresSql(houseId, wareIds, &params);
    return open(sql, params);
}

int TWareInoutSet::OpenUntil(const QDate& endDate)
{
    return open(untilSql(endDate), {});
}

int TWareInoutSet::LoadHouseWare(int houseId, int wareId)
{
    return loadMovements(houseWareSql(), {MakeParam("HouseId", houseId), MakeParam("WareId", wareId)});
}

int TWareInoutSet::LoadHouseWares(int houseId, const QList<int>& wareIds)
{
    TDBParameters params;
    const QString sql = houseWaresSql(houseId, wareIds, &params);
    return loadMovements(sql, params);
}

int TWareInoutSet::LoadUntil(const QDate& endDate)
{
    return loadMovements(untilSql(endDate), {});
}

int TWareInoutSet::OpenWarePeriod(int wareId, const QDate& begin, const QDate& end)
{
    const auto p = [](const char* text) { return QString::fromUtf8(text).replace(QLatin1String("%H"), QString()); };
    const QString sql = QStringList{p(kPeriodTakeout), p(kPeriodPutin), p(kPeriodGain), p(kPeriodLoss)}
                            .join(QLatin1String(" union all ")) + kOrder;
    TSqlMacros m;
    m.WareId = wareId;
    m.Dt1 = begin;
    m.Dt2 = end;
    return open(ExpandSqlMacros(Database(), sql, m), {});
}

int TWareInoutSet::OpenHouseWarePeriod(int houseId, int wareId, const QDate& begin, const QDate& end)
{
    const auto p = [](const char* text) {
        return QString::fromUtf8(text).replace(QLatin1String("%H"), QLatin1String("m.HouseId=%h and "));
    };
    const QString sql = QStringList{p(kPeriodTakeout), p(kPeriodPutin), p(kPeriodGain), p(kPeriodLoss),
                                    p(kPeriodMoveIn), p(kPeriodMoveOut)}
                            .join(QLatin1String(" union all ")) + kOrder;
    TSqlMacros m;
    m.HouseId = houseId;
    m.WareId = wareId;
    m.Dt1 = begin;
    m.Dt2 = end;
    return open(ExpandSqlMacros(Database(), sql, m), {});
}

void TWareInoutSet::FilterHouseWare(int houseId, int wareId)
{
    TField* house = HouseIdFld;
    TField* ware = WareIdFld;
    m_ds->SetFilter([house, ware, houseId, wareId](TDataSet&) {
        return house->AsInteger() == houseId && ware->AsInteger() == wareId;
    });
    m_ds->SetFiltered(true);
}

std::span<const TMovement> TWareInoutSet::Movements(int houseId, int wareId)
{
    if (!m_indexed)
        buildIndex();
    const auto it = m_index.constFind(pairKey(houseId, wareId));
    if (it == m_index.constEnd())
        return {};
    return {m_movements.data() + it->Start, size_t(it->Count)};
}

void TWareInoutSet::buildIndex()
{
    m_indexed = true;
    m_movements.clear();
    m_index.clear();
    if (!m_ds->Active() || m_loadedRows == 0)
        return;
    // Stored rows 0 .. m_loadedRows-1 are the query's rows in ledger order, whatever filter or
    // sort a caller has put on the set since. Group them by warehouse and ware, keeping order.
    const int n = m_loadedRows;
    std::vector<quint64> keys(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
        const quint64 key = pairKey(HouseIdFld->ValueAt(r).toInt(), WareIdFld->ValueAt(r).toInt());
        keys[size_t(r)] = key;
        ++m_index[key].Count;
    }
    int start = 0;
    for (auto it = m_index.begin(); it != m_index.end(); ++it) {
        it->Start = start;
        start += it->Count;
        it->Count = 0;   // counts again while placing
    }
    m_movements.resize(size_t(n));
    for (int r = 0; r < n; ++r) {
        TRange& range = m_index[keys[size_t(r)]];
        TMovement& m = m_movements[size_t(range.Start + range.Count++)];
        m.Qty = QtyFld->ValueAt(r).toDouble();
        m.Price = PriceFld->ValueAt(r).toDouble();
        const QDate d = BizDateFld->ValueAt(r).toDate();
        m.Month = d.isValid() ? d.year() * 100 + d.month() : 0;
        m.HouseId = int(keys[size_t(r)] >> 32);
    }
}
