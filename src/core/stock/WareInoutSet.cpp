#include "WareInoutSet.h"

#include "base/Errors.h"
#include "data/Prompt.h"
#include "data/Format.h"
#include "data/RowReader.h"
#include "data/SqlReport.h"

#include <QStringList>

#include <algorithm>
#include <limits>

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

// The costing loads read only what a walk needs and its sort keys, in no order: the rows are
// ordered per warehouse and ware in memory (BizDate, BillTime, dlId, as kOrder), which spares the
// database a sort of every movement. Same branches, joins and conditions as the full texts; the
// line table is kept outside ("cross join"), so the whole history is read in file order and not
// through the masters' BizDate index, one random look-up per line.
const char* const kLoadTakeout =
    "select -1*SignId*Qty, Price, WareId, BizDate, HouseId, BillTime, dlId"
    " from takeoutdl cross join takeout cross join takeoutype where MastId=takeout.Id and TypeId=takeoutype.Id%C";
const char* const kLoadPutin =
    "select SignId*Qty, Price, WareId, BizDate, HouseId, BillTime, dlId"
    " from putindl cross join putin cross join putintype where MastId=putin.Id and TypeId=putintype.Id%C";
const char* const kLoadGain =
    "select InQty, Price, WareId, BizDate, HouseId, BillTime, dlId"
    " from regulatedl cross join regulate where MastId=regulate.Id and InQty>0%C";
const char* const kLoadLoss =
    "select -OutQty, Price, WareId, BizDate, HouseId, BillTime, dlId"
    " from regulatedl cross join regulate where MastId=regulate.Id and OutQty>0%C";
const char* const kLoadMoveIn =
    "select Qty, Price, WareId, BizDate, InId, BillTime, dlId from movedl cross join move where MastId=move.Id%C";
const char* const kLoadMoveOut =
    "select -Qty, Price, WareId, BizDate, OutId, BillTime, dlId from movedl cross join move where MastId=move.Id%C";
const char* const kLoadCarry =
    "select Qty, Price, WareId, EndDate, HouseId, EndDate, dlId from carrydl, carry where carrydl.MastId=carry.Id%C";

struct TBranchTexts {
    const char* Takeout;
    const char* Putin;
    const char* Gain;
    const char* Loss;
    const char* MoveIn;
    const char* MoveOut;
    const char* Carry;
};
const TBranchTexts kCostingTexts{kCostingTakeout, kCostingPutin, kCostingGain, kCostingLoss,
                                 kCostingMoveIn, kCostingMoveOut, kCostingCarry};
const TBranchTexts kLoadTexts{kLoadTakeout, kLoadPutin, kLoadGain, kLoadLoss, kLoadMoveIn, kLoadMoveOut, kLoadCarry};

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
// `texts` are the full branches (ordered by the database) or the load's (unordered).
template <class Cond>
QString costingSql(Cond cond, const QString& billCond = QString(), const TBranchTexts& texts = kCostingTexts)
{
    const QStringList parts{
        branch(texts.Takeout, cond("takeout.HouseId", "takeoutdl.WareId") + billCond),
        branch(texts.Putin, cond("putin.HouseId", "putindl.WareId") + billCond),
        branch(texts.Gain, cond("regulate.HouseId", "regulatedl.WareId") + billCond),
        branch(texts.Loss, cond("regulate.HouseId", "regulatedl.WareId") + billCond),
        branch(texts.MoveIn, cond("move.InId", "movedl.WareId") + billCond),
        branch(texts.MoveOut, cond("move.OutId", "movedl.WareId") + billCond),
        branch(texts.Carry, cond("HouseId", "WareId")),
    };
    const QString sql = parts.join(QLatin1String(" union all "));
    return &texts == &kCostingTexts ? sql + kOrder : sql;
}

quint64 pairKey(int houseId, int wareId)
{
    return (quint64(quint32(houseId)) << 32) | quint32(wareId);
}

// Bounds of the direct tables: ids beyond them, and tables beyond 32 million cells in all, go
// to the hash.
constexpr int kDenseHouses = 4096;
constexpr int kDenseWares = 1 << 22;
constexpr qint64 kDenseCells = qint64(1) << 25;

// Sort keys of the in-memory ledger order. They order the rows as the database orders them for
// kOrder: SQLite compares the stored texts ("yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss.zzz"), so a bare
// date (a balance's EndDate) comes before every time of its day; PostgreSQL compares dates and
// times, and puts nulls last where SQLite puts them first.
struct TOrderKeys {
    qint64 Null;   // the key of a null column

    // Reads `count` digits at `from`; -1 when one is not a digit.
    static qint64 digits(QByteArrayView s, qsizetype from, int count)
    {
        qint64 v = 0;
        for (int k = 0; k < count; ++k) {
            const char c = s[from + k];
            if (c < '0' || c > '9')
                return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    }
    static qint64 ofDate(const QDate& d) { return d.isValid() ? qint64(d.year()) * 10000 + d.month() * 100 + d.day() : 0; }
    static qint64 ofTime(const QTime& t)
    {
        return t.isValid() ? qint64(t.hour()) * 10000000 + t.minute() * 100000 + t.second() * 1000 + t.msec() : 0;
    }
    // A stored text read by position: ASCII only, so that its bytes are its characters.
    static std::optional<QByteArrayView> asciiText(const TRowReader& rows, int column)
    {
        const QByteArrayView s = rows.Utf8(column);
        if (s.isEmpty())
            return std::nullopt;   // not a text (or an empty one, which holds no date either)
        for (char c : s)
            if (static_cast<unsigned char>(c) >= 0x80)
                return std::nullopt;
        return s;
    }
    static std::optional<qint64> dayOf(QByteArrayView s)
    {
        if (const std::optional<TIsoDateDigits> d = IsoDateDigits(s))
            return qint64(d->Year) * 10000 + d->Month * 100 + d->Day;
        return std::nullopt;
    }
    static qint64 dayOf(const TRowReader& rows, int column, const std::optional<QByteArrayView>& text)
    {
        if (text)
            if (const auto day = dayOf(*text))
                return *day;
        const std::optional<qint64> julian = rows.JulianDay(column);
        return julian ? ofDate(QDate::fromJulianDay(*julian)) : 0;
    }

    // yyyymmdd
    qint64 Day(const TRowReader& rows, int column) const
    {
        if (rows.IsNull(column))
            return Null;
        return dayOf(rows, column, asciiText(rows, column));
    }

    // yyyymmddHHMMSSzzz * 2, plus 1 when the value has a time of day
    qint64 Time(const TRowReader& rows, int column) const
    {
        if (rows.IsNull(column))
            return Null;
        const std::optional<QByteArrayView> text = asciiText(rows, column);
        if (!text) {
            const QVariant v = rows.Value(column);
            switch (v.typeId()) {
            case QMetaType::QDateTime: {
                const QDateTime t = v.toDateTime();
                return (ofDate(t.date()) * 1000000000 + ofTime(t.time())) * 2 + 1;
            }
            case QMetaType::QDate:
                return ofDate(v.toDate()) * 1000000000 * 2;
            default:
                break;
            }
        }
        const qint64 day = dayOf(rows, column, text);
        if (!text || text->size() <= 10)
            return day * 1000000000 * 2;
    // "HH:mm:ss" after a space or a T, then ".z", ".zz" or ".zzz"
        const QByteArrayView s = *text;
        qint64 time = 0;
        if (s.size() >= 19 && s[13] == ':' && s[16] == ':') {
            const qint64 h = digits(s, 11, 2), m = digits(s, 14, 2), sec = digits(s, 17, 2);
            if (h >= 0 && m >= 0 && sec >= 0)
                time = h * 10000000 + m * 100000 + sec * 1000;
            if (s.size() >= 21 && s[19] == '.') {
                qint64 ms = 0;
                int n = 0;
                for (qsizetype k = 20; k < s.size() && n < 3 && s[k] >= '0' && s[k] <= '9'; ++k, ++n)
                    ms = ms * 10 + (s[k] - '0');
                for (; n < 3; ++n)
                    ms *= 10;
                time += ms;
            }
        }
        return (day * 1000000000 + time) * 2 + 1;
    }
};

} // namespace

int* TWareInoutSet::TPairGroups::denseSlot(int houseId, int wareId, bool grow)
{
    if (houseId < 0 || houseId >= kDenseHouses || wareId < 0 || wareId >= kDenseWares)
        return nullptr;
    if (size_t(houseId) >= m_dense.size()) {
        if (!grow)
            return nullptr;
        m_dense.resize(size_t(houseId) + 1);
    }
    std::vector<int>& wares = m_dense[size_t(houseId)];
    if (size_t(wareId) >= wares.size()) {
        const size_t want = std::max(size_t(wareId) + 1, std::min(size_t(kDenseWares), 2 * wares.size()));
        if (!grow || m_denseCells + qint64(want - wares.size()) > kDenseCells)
            return nullptr;
        m_denseCells += qint64(want - wares.size());
        wares.resize(want, 0);
    }
    return &wares[size_t(wareId)];
}

int TWareInoutSet::TPairGroups::Find(int houseId, int wareId) const
{
    if (houseId >= 0 && size_t(houseId) < m_dense.size() && wareId >= 0 && size_t(wareId) < m_dense[size_t(houseId)].size()) {
        const int v = m_dense[size_t(houseId)][size_t(wareId)];
        if (v > 0)
            return v - 1;
    }
    if (m_other.isEmpty())
        return -1;
    return m_other.value(pairKey(houseId, wareId), -1);
}

int TWareInoutSet::TPairGroups::FindOrAdd(int houseId, int wareId, int next)
{
    if (int* slot = denseSlot(houseId, wareId, true)) {
        if (*slot == 0)
            *slot = next + 1;
        return *slot - 1;
    }
    const quint64 key = pairKey(houseId, wareId);
    const auto it = m_other.constFind(key);
    if (it != m_other.constEnd())
        return *it;
    m_other.insert(key, next);
    return next;
}

void TWareInoutSet::TPairGroups::Clear()
{
    m_dense.clear();
    m_denseCells = 0;
    m_other.clear();
}

void TWareInoutSet::clearIndex()
{
    m_movements.clear();
    m_movements.shrink_to_fit();
    m_groups.Clear();
    m_ranges.clear();
}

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
    clearIndex();
    const int count = OpenSql(sql, params);
    m_loadedRows = count;
    return count;
}

int TWareInoutSet::loadMovements(const QString& sql, const QString& loadSql, const TDBParameters& params)
{
    m_ds->Close();
    m_ds->SetFiltered(false);
    m_dataSetPending = false;
    m_indexed = true;
    m_loadedRows = 0;
    clearIndex();
    // kept for EnsureDataSet and SqlText, as OpenSql keeps them
    m_sql = sql;
    m_params = params;

    // The rows come in no order: each one is read with its sort keys and the number of its
    // warehouse-and-ware pair, into blocks that never move (the count is not known ahead).
    struct TLoadRow {
        qint64 Time;
        qint64 DlId;
        qint32 Day;
        qint32 Group;
        TMovement M;
    };
    constexpr int kBlockBits = 16;
    constexpr int kBlockRows = 1 << kBlockBits;
    std::vector<std::unique_ptr<TLoadRow[]>> blocks;
    const auto rowAt = [&blocks](int r) -> TLoadRow& { return blocks[size_t(r >> kBlockBits)][size_t(r & (kBlockRows - 1))]; };
    std::vector<int> groupSize;
    int n = 0;
    try {
        const TOrderKeys keys{Database().Dialect().NullsFirst() ? -1 : std::numeric_limits<qint64>::max()};
        TRowReader q(Database(), loadSql, params);
        int lastHouse = 0, lastWare = 0, lastGroup = -1;
        // the rows are grouped on a thread of their own while they are read
        q.ConsumeAlongside([&](TRowReader& rows) {
            while (rows.Next()) {
                if ((n & (kBlockRows - 1)) == 0)
                    blocks.push_back(std::make_unique_for_overwrite<TLoadRow[]>(size_t(kBlockRows)));
                TLoadRow& r = rowAt(n);
                // what the data set would store and hand back for the same values, so the compact
                // rows equal those buildIndex makes from the loaded set
                r.M.Qty = rows.Float(0);
                r.M.Price = rows.Float(1);
                const int ware = int(rows.Int(2));
                const qint64 day = keys.Day(rows, 3);
                r.Day = day == keys.Null ? (keys.Null < 0 ? -1 : std::numeric_limits<qint32>::max()) : qint32(day);
                r.M.Month = r.Day > 0 && day != keys.Null ? r.Day / 100 : 0;
                r.M.HouseId = int(rows.Int(4));
                r.Time = keys.Time(rows, 5);
                r.DlId = rows.Int(6);
                // the lines of a bill often share warehouse and ware with the row before
                if (lastGroup < 0 || r.M.HouseId != lastHouse || ware != lastWare) {
                    lastGroup = m_groups.FindOrAdd(r.M.HouseId, ware, int(groupSize.size()));
                    if (lastGroup == int(groupSize.size()))
                        groupSize.push_back(0);
                    lastHouse = r.M.HouseId;
                    lastWare = ware;
                }
                r.Group = lastGroup;
                ++groupSize[size_t(lastGroup)];
                ++n;
            }
        });
    } catch (const EParameterError&) {
        throw;
    } catch (const EZnError& e) {
        // the same report and end of the action as a failing OpenSql
        ReportSqlError(e, loadSql);
    }

    // Group by pair (read in order, written to their group's place), then put each group in
    // ledger order; rows equal in all three keys keep the order they were read in, the order of
    // the branches.
    const size_t groupCount = groupSize.size();
    m_ranges.resize(groupCount);
    int start = 0;
    for (size_t g = 0; g < groupCount; ++g) {
        m_ranges[g] = TRange{start, 0};
        start += groupSize[g];
    }
    std::unique_ptr<TLoadRow[]> grouped = std::make_unique_for_overwrite<TLoadRow[]>(size_t(std::max(n, 1)));
    for (int r = 0; r < n; ++r) {
        const TLoadRow& row = rowAt(r);
        TRange& range = m_ranges[size_t(row.Group)];
        grouped[size_t(range.Start + range.Count++)] = row;
        if ((r & (kBlockRows - 1)) == kBlockRows - 1)
            blocks[size_t(r >> kBlockBits)].reset();   // read through
    }
    blocks.clear();
    const auto before = [](const TLoadRow& x, const TLoadRow& y) {
        if (x.Day != y.Day)
            return x.Day < y.Day;
        if (x.Time != y.Time)
            return x.Time < y.Time;
        return x.DlId < y.DlId;
    };
    m_movements.resize(size_t(n));
    for (const TRange& range : m_ranges) {
        TLoadRow* first = grouped.get() + range.Start;
        TLoadRow* last = first + range.Count;
        if (range.Count > 1 && !std::is_sorted(first, last, before))
            std::stable_sort(first, last, before);
        for (int k = range.Start; k < range.Start + range.Count; ++k)
            m_movements[size_t(k)] = grouped[size_t(k)].M;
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
QString TWareInoutSet::houseWareSql(bool load) const
{
    const auto cond = [](const char* house, const char* ware) {
        return QStringLiteral(" and +%1=:HouseId and %2=:WareId").arg(QLatin1String(house), QLatin1String(ware));
    };
    return costingSql(cond, QString(), load ? kLoadTexts : kCostingTexts);
}

QString TWareInoutSet::houseWaresSql(int houseId, const QList<int>& wareIds, TDBParameters* params, bool load) const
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
    return costingSql(cond, QString(), load ? kLoadTexts : kCostingTexts);
}

QString TWareInoutSet::untilSql(const QDate& endDate, bool load) const
{
    const auto cond = [](const char*, const char*) { return QString(); };
    const QString billCond = endDate.isValid() ? QStringLiteral(" and BizDate<=") + Database().DateLiteral(endDate)
                                               : QString();
    return costingSql(cond, billCond, load ? kLoadTexts : kCostingTexts);
}

QString TWareInoutSet::LoadUntilSql(const QDate& endDate) const { return untilSql(endDate, true); }

int TWareInoutSet::OpenHouseWare(int houseId, int wareId)
{
    return open(houseWareSql(false), {MakeParam("HouseId", houseId), MakeParam("WareId", wareId)});
}

int TWareInoutSet::OpenHouseWares(int houseId, const QList<int>& wareIds)
{
    TDBParameters params;
    const QString sql = houseWaresSql(houseId, wareIds, &params, false);
    return open(sql, params);
}

int TWareInoutSet::OpenUntil(const QDate& endDate)
{
    return open(untilSql(endDate, false), {});
}

int TWareInoutSet::LoadHouseWare(int houseId, int wareId)
{
    return loadMovements(houseWareSql(false), houseWareSql(true), {MakeParam("HouseId", houseId), MakeParam("WareId", wareId)});
}

int TWareInoutSet::LoadHouseWares(int houseId, const QList<int>& wareIds)
{
    TDBParameters params;
    const QString sql = houseWaresSql(houseId, wareIds, &params, false);
    const QString load = houseWaresSql(houseId, wareIds, &params, true);
    return loadMovements(sql, load, params);
}

int TWareInoutSet::LoadUntil(const QDate& endDate)
{
    return loadMovements(untilSql(endDate, false), untilSql(endDate, true), {});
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
    const int g = m_groups.Find(houseId, wareId);
    if (g < 0)
        return {};
    const TRange& range = m_ranges[size_t(g)];
    return {m_movements.data() + range.Start, size_t(range.Count)};
}

void TWareInoutSet::buildIndex()
{
    m_indexed = true;
    clearIndex();
    if (!m_ds->Active() || m_loadedRows == 0)
        return;
    // Stored rows 0 .. m_loadedRows-1 are the query's rows in ledger order, whatever filter or
    // sort a caller has put on the set since. Group them by warehouse and ware, keeping order.
    const int n = m_loadedRows;
    std::vector<int> groupOf(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
        const int g = m_groups.FindOrAdd(HouseIdFld->ValueAt(r).toInt(), WareIdFld->ValueAt(r).toInt(), int(m_ranges.size()));
        if (g == int(m_ranges.size()))
            m_ranges.push_back({});
        groupOf[size_t(r)] = g;
        ++m_ranges[size_t(g)].Count;
    }
    int start = 0;
    for (TRange& range : m_ranges) {
        range.Start = start;
        start += range.Count;
        range.Count = 0;   // counts again while placing
    }
    m_movements.resize(size_t(n));
    for (int r = 0; r < n; ++r) {
        TRange& range = m_ranges[size_t(groupOf[size_t(r)])];
        TMovement& m = m_movements[size_t(range.Start + range.Count++)];
        m.Qty = QtyFld->ValueAt(r).toDouble();
        m.Price = PriceFld->ValueAt(r).toDouble();
        const QDate d = BizDateFld->ValueAt(r).toDate();
        m.Month = d.isValid() ? d.year() * 100 + d.month() : 0;
        m.HouseId = HouseIdFld->ValueAt(r).toInt();
    }
}
