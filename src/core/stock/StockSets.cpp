/*
 * Builds the stock report datasets: stock at a date for one warehouse or all, a grid with a column
 * per warehouse, one ware across warehouses, one ware's ledger, and amount ledgers per warehouse
 * or department. The at-date sets first ask StockBalCovers whether the kept stock answers the end
 * date. If so they read the kept table; otherwise they get balances from TWareCalc. They then
 * stream one row per ware through ForEachListedWare, filtered by KeepStockRow. The ledgers start
 * from an opening balance and carry a running quantity or amount row by row; the amount ledgers
 * come from union-all SQL and are finished by WalkBalance.
 */
#include "StockSets.h"
#include "masterdata/WareColumn.h"

#include "StockBal.h"
#include "ReportOpen.h"
#include "WareColumns.h"

#include "base/Errors.h"
#include "data/Format.h"
#include "data/Prompt.h"
#include "data/RowReader.h"
#include "data/SetFill.h"
#include "masterdata/IdFlds.h"
#include "masterdata/WareSet.h"
#include "services/Captions.h"
#include "services/Operator.h"
#include "services/Rights.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace {

// Null or invalid variants count as 0, so an empty receipt or issue column adds nothing to a
// running total.
double num(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toDouble() : 0.0; }

// Warehouses ordered by Id; grid columns and field names follow this order.
QList<QPair<int, QString>> readHouses(TDatabase& db)
{
    QList<QPair<int, QString>> houses;
    QSqlQuery q = db.Select(QStringLiteral("select Id, Name from warehouse order by Id"));
    while (q.next())
        houses << qMakePair(q.value(0).toInt(), q.value(1).toString());
    return houses;
}

// The listed wares' ids where they narrow a read of history; none (every ware) where the kept
// stock answers, which is one read whatever the wares.
QList<int> listedIds(TDatabase& db, TWareStockSetHWhere& where, bool kept)
{
    QList<int> ids;
    if (kept)
        return ids;
    // Read with the same criteria the row pass later walks, so ids and rows cover the same wares.
    const std::vector<TWareListRow> wares = ListWares(db, where);
    ids.reserve(qsizetype(wares.size()));
    for (const TWareListRow& w : wares)
        ids << w.Id;
    return ids;
}

// A quantity or amount, empty when it is 0.
void putNonZero(TRowAppender& row, double v)
{
    // Exact comparison: only an exact zero is left blank.
    if (v == 0)
        row.Null();
    else
        row.Float(v);
}

// The price of an amount over its quantity, empty without a quantity.
void putPrice(TRowAppender& row, double qty, double amount, int decimals)
{
    // Example: quantity 4, amount 10, 2 decimals gives 2.5.
    if (qty == 0)
        row.Null();
    else
        row.Float(RoundTo(amount / qty, decimals));
}

// Each warehouse's quantity and amount of the wares that have any, found by ware id: a table
// over the ids where they are small (handed out as max + 1, they are), else a hash.
class TStockGrid {
public:
    // One warehouse's balance of one ware; zero until Set writes it.
    struct TCell { double Qty = 0, Fund = 0; };
    // houses is the column count; each ware's slot holds that many consecutive cells in m_cells.
    explicit TStockGrid(int houses) : m_houses(size_t(houses)) {}

    // house is a column index from 0 to houses-1, not a warehouse id. The first Set for a ware
    // allocates its whole row of zeroed cells.
    void Set(int wareId, int house, double qty, double fund)
    {
        TCell& c = m_cells[slot(wareId) * m_houses + size_t(house)];
        c.Qty = qty;
        c.Fund = fund;
    }
    // The ware's cells, one a warehouse; nullptr for a ware without any.
    const TCell* Find(int wareId) const
    {
        int s = -1;
        // The dense vector can be shorter than an id never set, which then has no slot.
        if (wareId >= 0 && wareId < kDense)
            s = size_t(wareId) < m_dense.size() ? m_dense[size_t(wareId)] : -1;
        else
            s = m_sparse.value(wareId, -1);
        // Slot s covers m_cells[s*houses] through m_cells[s*houses+houses-1]. The pointer is only
        // valid until a later Set grows m_cells.
        return s < 0 ? nullptr : &m_cells[size_t(s) * m_houses];
    }

private:
    // Ids from 0 up to 4194303 use the dense vector, one int per id up to the highest seen;
    // negative or larger ids use the hash.
    static constexpr int kDense = 1 << 22;
    size_t slot(int wareId)
    {
        int* s = nullptr;
        if (wareId >= 0 && wareId < kDense) {
            if (size_t(wareId) >= m_dense.size())
                m_dense.resize(std::max(size_t(wareId) + 1, 2 * m_dense.size()), -1);
            s = &m_dense[size_t(wareId)];
        } else {
            // Inserts -1 for a new id and keeps an existing slot; the reference points into the
            // hash.
            s = &m_sparse.insert(wareId, m_sparse.value(wareId, -1)).value();
        }
        if (*s < 0) {
            *s = int(m_cells.size() / std::max<size_t>(m_houses, 1));
            m_cells.resize(m_cells.size() + m_houses);
        }
        return size_t(*s);
    }

    size_t m_houses;
    std::vector<int> m_dense;
    QHash<int, int> m_sparse;
    std::vector<TCell> m_cells;
};

} // namespace

// ---------------------------------------------------------------- criteria

TWareStockSetHWhere::TWareStockSetHWhere(bool withHouse)
{
    // HouseId2Fld exists only when withHouse is true, so every reader checks it for null.
    TDataSet* ds = DataSet();
    EndDateFld = AddFieldDef<TDateTimeField>(QStringLiteral("EndDate"), QStringLiteral("截止日期"));
    if (withHouse)
        HouseId2Fld = AddIdField<THouseId2Fld>(ds);
    ClassIdFld = AddIdField<TWareClassIdFld>(ds);
    m_wareClassFld = ClassIdFld;
    WareCodeFld = AddWareColumn(*ds, TWareColumn::Code);
    WareLookIdFld = AddWareColumn(*ds, TWareColumn::LookId);
    WareNameFld = AddWareColumn(*ds, TWareColumn::Name);
    WarePartNoFld = AddWareColumn(*ds, TWareColumn::PartNo);
    HideZeroFld = AddFieldDef<TBooleanField>(QStringLiteral("HideZero"), QStringLiteral("不显示零库存"));
    WarningFld = AddFieldDef<TBooleanField>(QStringLiteral("Warning"), QStringLiteral("只显示库存报警"));
    // Reset writes into the fields, so it runs after CreateDataSet.
    CreateDataSet();
    Reset();
}

TWareStockSetHWhere::~TWareStockSetHWhere() = default;

void TWareStockSetHWhere::Reset()
{
    TCustomWhere::Reset();
    // -1 stands for every warehouse.
    if (HouseId2Fld)
        HouseId2Fld->SetValue(-1);
    // The end date defaults to now, time included.
    EndDateFld->SetValue(QDateTime::currentDateTime());
    HideZeroFld->SetValue(false);
    WarningFld->SetValue(false);
}

int TWareStockSetHWhere::HouseId2() const
{
    // Without the field, or with it empty, the answer is -1.
    return HouseId2Fld && !HouseId2Fld->IsNull() ? HouseId2Fld->AsInteger() : -1;
}

// hideZero is tested first, so a zero row is dropped even when it would warn. With warning on and
// qty 3, min 5, the row is kept for max 0 or 10 but dropped for max 2.
bool KeepStockRow(double qty, double minQty, double maxQty, bool hideZero, bool warning)
{
    if (qty == 0 && hideZero)
        return false;
    if (!warning)
        return true;
    // an upper limit of 0 is no upper limit: a ware short of its lower limit is short all the same
    return minQty > qty && (maxQty == 0 || maxQty >= qty);
}

// ---------------------------------------------------------------- stock at a date

TWareStockSetH::TWareStockSetH(TDatabase* database) : m_database(database ? database : &Db())
{
    // Ware columns come first, then Stock, Fund, Price, which is the order Open appends values in.
    AddWareColumns(*DataSet(), true);
    AddFieldDef<TFloatField>(QStringLiteral("Stock"), QStringLiteral("数量"))->DisplayFormat = QuantityFormat();
    AddFieldDef<TStockFundField>(QStringLiteral("Fund"), QStringLiteral("金额"));
    AddFieldDef<TFloatField>(QStringLiteral("Price"), QStringLiteral("单价"))->DisplayFormat = PriceFormat();
    CreateDataSet();
}

// A HouseId2 below 1 opens TWareCalc over all warehouses. Each listed ware then gets quantity,
// amount and price, in the order ForEachListedWare yields them.
void TWareStockSetH::Open(TWareStockSetHWhere& where)
{
    const TReportOpen open(*this, where);
    TDataSet& ds = *DataSet();

    // the bar goes once through the wares' balances, then once through their rows
    TWareCalc calc(m_database);
    calc.Rounding = Rounding;
    // When the kept stock covers the end date, the id list is empty.
    const QList<int> ids = listedIds(*m_database, where, StockBalCovers(*m_database, where.EndDate()));
    calc.Open(where.HouseId2() < 1 ? -1 : where.HouseId2(), where.EndDate(), ids);
    const bool hideZero = where.HideZero(), warning = where.Warning();
    TRowAppender row(ds);
    // n starts as the listed-id count. On the kept path that count is 0, so the first row takes n
    // from the reader's size hint instead, a negative hint counting as 0.
    int k = 0, n = int(ids.size());
    ForEachListedWare(*m_database, where, [&](TRowReader& w) {
        if (k == 0 && n == 0)
            n = std::max(w.SizeHint(), 0);
        const TWareCalc::TBalance b = calc.Balance(int(w.Int(wlId)));
        if (KeepStockRow(b.Qty, w.Float(wlMinQty), w.Float(wlMaxQty), hideZero, warning)) {
            AppendWareColumns(row, w, true);
            putNonZero(row, b.Qty);
            putNonZero(row, b.Fund);
            putPrice(row, b.Qty, b.Fund, Rounding.PriceDecimals);
            row.Post();
        }
        // Rows fill the second half of the bar, from n to 2n. With n 200, the 50th row reports
        // (400, 250); rows beyond n report nothing.
        if (++k <= n)
            Progress(2 * n, n + k);
    });
    // Ends the bar full using the rows actually walked, whatever n was.
    Progress(2 * k, 2 * k);
    SetLostTime(open.Seconds());
}

// Columns are fixed from the warehouses read here: Stock<id> and Fund<id> per warehouse, then the
// totals and the price. A warehouse added later gets no column in this instance.
TWareStockSetAll::TWareStockSetAll(TDatabase* database) : m_database(database ? database : &Db())
{
    AddWareColumns(*DataSet(), true);
    m_houses = readHouses(*m_database);
    for (const auto& [id, name] : m_houses) {
        AddFieldDef<TFloatField>(QStringLiteral("Stock%1").arg(id), QStringLiteral("%1|数量").arg(name))->DisplayFormat =
            QuantityFormat();
        AddFieldDef<TStockFundField>(QStringLiteral("Fund%1").arg(id), QStringLiteral("%1|金额").arg(name));
    }
    AddFieldDef<TFloatField>(QStringLiteral("Stock"), QStringLiteral("全部|数量"))->DisplayFormat = QuantityFormat();
    AddFieldDef<TStockFundField>(QStringLiteral("Fund"), QStringLiteral("全部|金额"));
    AddFieldDef<TFloatField>(QStringLiteral("Price"), QStringLiteral("单价"))->DisplayFormat = PriceFormat();
    CreateDataSet();
}

void TWareStockSetAll::Open(TWareStockSetHWhere& where)
{
    const TReportOpen open(*this, where);
    TDataSet& ds = *DataSet();

    // the bar goes once through every warehouse's balances, then once through the wares' rows
    const int h = int(m_houses.size());
    TStockGrid stock(h);
    // Maps a warehouse id to its column. Kept rows of a warehouse not in m_houses are dropped.
    QHash<int, int> columnOf;
    for (int j = 0; j < h; ++j)
        columnOf.insert(m_houses[j].first, j);
    const bool kept = StockBalCovers(*m_database, where.EndDate());
    const QList<int> ids = listedIds(*m_database, where, kept);
    // the kept stock of every warehouse in one read, rounded as a balance is; read while a server
    // already reads the wares behind it
    std::function<void()> readKept;
    // On the kept path nothing is read here: readKept goes to ForEachListedWare and fills the grid
    // by reference. The grid must be filled before the first row calls Find.
    if (kept) {
        readKept = [&] {
            ReadAllStockBal(*m_database, [&](int houseId, int wareId, const TStockBalance& b) {
                if (const int j = columnOf.value(houseId, -1); j >= 0)
                    stock.Set(wareId, j, RoundTo(b.Qty, Rounding.QtyDecimals), RoundTo(b.Fund, 2));
            });
        };
    } else {
        // Without kept stock, one TWareCalc pass runs per warehouse over the listed ids. The bar
        // has h + 1 steps, the last taken after the rows.
        TWareCalc calc(m_database);
        calc.Rounding = Rounding;
        for (int j = 0; j < h; ++j) {
            calc.Open(m_houses[j].first, where.EndDate(), ids);
            for (const int id : ids) {
                const TWareCalc::TBalance b = calc.Balance(id);
                stock.Set(id, j, b.Qty, b.Fund);
            }
            Progress(h + 1, j + 1);
        }
    }
    const bool hideZero = where.HideZero(), warning = where.Warning();
    TRowAppender row(ds);
    ForEachListedWare(*m_database, where, [&](TRowReader& w) {
        const TStockGrid::TCell* cells = stock.Find(int(w.Int(wlId)));
        double qty = 0, amount = 0;
        // A ware the grid never saw sums to 0 and prints every column blank.
        for (int j = 0; cells && j < h; ++j) {
            qty += cells[j].Qty;
            amount += cells[j].Fund;
        }
        // The filter sees the all-warehouse total, not any one column.
        if (!KeepStockRow(qty, w.Float(wlMinQty), w.Float(wlMaxQty), hideZero, warning))
            return;
        AppendWareColumns(row, w, true);
        for (int j = 0; j < h; ++j) {
            putNonZero(row, cells ? cells[j].Qty : 0);
            putNonZero(row, cells ? cells[j].Fund : 0);
        }
        putNonZero(row, qty);
        putNonZero(row, amount);
        putPrice(row, qty, amount, Rounding.PriceDecimals);
        row.Post();
    }, readKept);
    Progress(h + 1, h + 1);
    SetLostTime(open.Seconds());
}

// ---------------------------------------------------------------- one ware in every warehouse

THouseStockSet::THouseStockSet(TDatabase* database) : m_database(database ? database : &Db())
{
    // On the default database the shared cost calculator is reused. Any other database gets its
    // own, owned by m_ownCalc and freed with the set.
    if (m_database == &Db()) {
        m_calc = &SharedCostCalc();
    } else {
        m_ownCalc = std::make_unique<TCostCalc>(m_database);
        m_calc = m_ownCalc.get();
    }
    // Field order matches the AppendRecord values in Open: id, name, quantity, price, amount.
    HouseIdFld = AddFieldDef<TIntegerField>(QStringLiteral("HouseId"), QStringLiteral("HouseId"), false);
    HouseNameFld = AddFieldDef<TStringField>(QStringLiteral("HouseName"), QStringLiteral("仓库名称"), true, 50);
    StockQtyFld = AddFieldDef<TFloatField>(QStringLiteral("StockQty"), QStringLiteral("数量"));
    StockQtyFld->DisplayFormat = QuantityFormat();
    AvgPriceFld = AddFieldDef<TFloatField>(QStringLiteral("AvgPrice"), QStringLiteral("平均价"));
    AvgPriceFld->DisplayFormat = PriceFormat();
    CostFundFld = AddFieldDef<TFloatField>(QStringLiteral("CostFund"), QStringLiteral("金额"));
    CostFundFld->DisplayFormat = AmountFormat();
    CreateDataSet();
    ApplyRights();
}

THouseStockSet::~THouseStockSet() = default;

void THouseStockSet::ApplyRights()
{
    StockQtyFld->Visible = CurrentOperator().HasRight(rtSeeStockQty);
    AvgPriceFld->Visible = CurrentOperator().HasRight(rtSeeStockPrice);
    // Whoever may not see prices sees no amounts either. FieldsChanged then lets the dataset pick
    // up the new visibility.
    CostFundFld->Visible = AvgPriceFld->Visible;
    DataSet()->FieldsChanged();
}

void THouseStockSet::Open(int wareId)
{
    // Rights are reapplied on every open, so the visibility checked below reflects the current
    // operator.
    ApplyRights();
    TDataSet& ds = *DataSet();
    TSetFill fill(ds);
    const int costId = m_database->SelectValue(QStringLiteral("select CostId from ware where Id=:Id"),
                                               {MakeParam(QStringLiteral("Id"), wareId)})
                           .toInt();
    // the quantities are the kept stock; only an operator who sees the values costs the layers
    const QHash<int, TStockBalance> kept = ReadWareStockBal(*m_database, wareId);
    const bool valued = AvgPriceFld->Visible;
    for (const auto& [houseId, name] : readHouses(*m_database)) {
        // Every warehouse gets a row, whether or not the ware has a kept row there.
        const double qty = RoundTo(kept.value(houseId).Qty, m_calc->Rounding.QtyDecimals);
        if (!valued) {
            ds.AppendRecord({houseId, name, qty, QVariant(), QVariant()});
            continue;
        }
        // Loads before Calc for the same warehouse and ware. Price and amount come from that walk,
        // while the quantity shown stays the kept one.
        m_calc->LoadHouseWare(houseId, wareId);
        m_calc->Calc(houseId, wareId, costId);
        ds.AppendRecord({houseId, name, qty, m_calc->StockPrice(), m_calc->StockFund});
    }
}

// ---------------------------------------------------------------- ledger of one ware

TWareDetailSetH::TWareDetailSetH(TDatabase* database) : m_database(database ? database : &Db())
{
    // num adds a float field with a display format. Field order is the order of values in Open's
    // AppendRecord calls.
    const QString qty = QuantityFormat(), price = PriceFormat(), amount = AmountFormat();
    const auto num = [this](const char* name, const char* label, const QString& format) {
        AddFieldDef<TFloatField>(QLatin1String(name), QString::fromUtf8(label))->DisplayFormat = format;
    };
    AddFieldDef<TDateField>(QStringLiteral("BizDate"), QStringLiteral("日期"))->DisplayFormat = QStringLiteral("yyyy-MM-dd");
    AddFieldDef<TStringField>(QStringLiteral("BillCode"), QStringLiteral("编号"), true, 30);
    AddFieldDef<TStringField>(QStringLiteral("UserCode"), QStringLiteral("单号"), true, 30);
    AddFieldDef<TStringField>(QStringLiteral("Dept"), QStringLiteral("部门"), true, 50);
    AddFieldDef<TStringField>(QStringLiteral("Brief"), QStringLiteral("摘要"), true, 50);
    num("InQty", "收入|数量", qty);
    num("InPrice", "收入|单价", price);
    num("InFund", "收入|金额", amount);
    num("OutQty", "发出|数量", qty);
    num("OutPrice", "发出|单价", price);
    num("OutFund", "发出|金额", amount);
    num("StockQty", "结存|数量", qty);
    num("StockPrice", "结存|单价", price);
    num("StockFund", "结存|金额", amount);
    AddFieldDef<TIntegerField>(QStringLiteral("BillId"), QStringLiteral("BillId"), false);
    AddFieldDef<TIntegerField>(QStringLiteral("TypeId"), QStringLiteral("类型"), false);
    CreateDataSet();
}

void TWareDetailSetH::Open(TPeriodWhere& where)
{
    QElapsedTimer timer;
    timer.start();
    where.PostEdits();
    // a ledger of no ware would be a lone opening row that says nothing
    if (where.WareId() <= 0)
        throw EZnError(QStringLiteral("请先选择货品: 在货号框中输入货号或助查码, 或点\"...\"选择."));
    TDataSet& ds = *DataSet();
    TSetFill fill(ds);
    const int wareId = where.WareId(), house = where.HouseId2();
    const QDate begin = where.BeginDate(), end = where.EndDate();

    TWareCalc calc(m_database);
    calc.Rounding = Rounding;
    // One ware only, with all warehouses when house is below 1. The balance is taken at the day
    // before the period.
    calc.Open(house < 1 ? -1 : house, begin.addDays(-1), {wareId});
    const TWareCalc::TBalance opening = calc.Balance(wareId);
    double q = opening.Qty, f = opening.Fund;
    const auto price = [this](double fund, double qty) {
        // No price while the running quantity is zero or negative.
        return qty > 0 ? QVariant(RoundTo(fund / qty, Rounding.PriceDecimals)) : QVariant();
    };
    // The opening row is dated the day before begin; only the brief and the three balance columns
    // are filled.
    ds.AppendRecord({begin.addDays(-1), QVariant(), QVariant(), QVariant(), QStringLiteral("期初结存"), QVariant(), QVariant(),
                     QVariant(), QVariant(), QVariant(), QVariant(), q, price(f, q), f});

    TWareInoutSet inout(m_database);
    const int count = house < 1 ? inout.OpenWarePeriod(wareId, begin, end)
                                : inout.OpenHouseWarePeriod(house, wareId, begin, end);
    TDataSet& m = *inout.DataSet();
    int k = 0;
    for (m.First(); !m.Eof(); m.Next()) {
        const double qty = inout.QtyFld->AsFloat();
        QVariant inQ, inP, inF, outQ, outP, outF;
        // Example: a row of -3 fills OutQty with 3, plus the row's price and amount. A 0 quantity
        // lands on the issue side as 0.
        if (qty > 0) {
            inQ = qty;
            inP = inout.PriceFld->Value();
            inF = inout.FundFld->Value();
        } else {
            outQ = std::fabs(qty);
            outP = inout.PriceFld->Value();
            outF = inout.FundFld->Value();
        }
        // num makes the empty side 0. Opening 10, receipt 5 and issue 3 give 12.
        q += num(inQ) - num(outQ);
        f += num(inF) - num(outF);
        ds.AppendRecord({inout.BizDateFld->Value(), inout.BillCodeFld->Value(), inout.UserCodeFld->Value(),
                         inout.DeptFld->Value(), inout.BriefFld->Value(), inQ, inP, inF, outQ, outP, outF,
                         RoundTo(q, Rounding.QtyDecimals), price(f, q), RoundTo(f, 2), inout.MastIdFld->Value(),
                         inout.BillTypeFld->Value()});
        Progress(count, ++k);
    }
    SetLostTime(timer.elapsed() / 1000.0);
}

// ---------------------------------------------------------------- amount ledgers

namespace {

// Every branch selects these ware columns in the same order, so the union-all branches line up.
const char* const kLedgerWare =
    " d.WareId, w.Code as WareCode, w.Name as WareName, w.PartNo as WarePartNo, w.Brand as WareBrand,"
    " w.LookId as WareLookId, w.Package as WarePackage, w.Unit as WareUnit, w.BarCode as WareBarCode";

// One bill branch of the amount ledgers: master m, lines d, ware w.
QString ledgerBranch(const QString& master, const QString& detail, const QString& brief, const QString& company,
                     const QString& third, const QString& qty, const QString& fund, const QString& money,
                     const QString& condition)
{
    // Markers: %1 brief, %2 company, %3 the Dept or House column, %4 ware columns, %5 quantity, %6
    // fund, %7 money columns, %8 master, %9 lines. condition fills %10 in a second arg call, as
    // the lowest marker left. Dt1 and Dt2 bind the period.
    return QStringLiteral("select m.BizDate as BizDate, d.dlNote as dlNote, d.dlId as dlId, m.Id as BillId, m.Code as BillCode, %1 as Brief,"
                          " %2 as Company, %3, (select Name from employee where Id=m.HandmanId) as Handman,%4,"
                          " %5 as Qty, d.Price, %6 as Fund, %7"
                          " from %8 m, %9 d, ware w where m.Id=d.MastId and d.WareId=w.Id and %10"
                          " and m.BizDate>=:Dt1 and m.BizDate<=:Dt2")
        .arg(brief, company, third, QLatin1String(kLedgerWare), qty, fund, money, master, detail)
        .arg(condition);
}

// All three money columns start as the line fund; WalkBalance overwrites them afterwards.
const QLatin1String kTypedMoney(" d.Fund as InFund, d.Fund as OutFund, d.Fund as Balance");
// The same three columns left empty, for branches whose money comes only from the walk.
const QLatin1String kNullMoney(" null as InFund, null as OutFund, null as Balance");

QString putinBranch(const QString& third, const QString& condition, const QString& money)
{
    return ledgerBranch(QStringLiteral("putin"), QStringLiteral("putindl"),
                        QStringLiteral("(select Name from putintype where Id=m.TypeId)"),
                        QStringLiteral("(select Name from supplier where Id=m.SupplierId)"), third, QStringLiteral("d.Qty"),
                        QStringLiteral("m.SignId*d.Fund"), money, condition);
}

// Takeout negates the putin sign, so receipts are positive in Fund and issues negative.
QString takeoutBranch(const QString& third, const QString& condition)
{
    return ledgerBranch(QStringLiteral("takeout"), QStringLiteral("takeoutdl"),
                        QStringLiteral("(select Name from takeoutype where Id=m.TypeId)"),
                        QStringLiteral("(select Name from client where Id=m.ClientId)"), third, QStringLiteral("d.Qty"),
                        QStringLiteral("-1*m.SignId*d.Fund"), kNullMoney, condition);
}

} // namespace

TAmountLedgerSet::TAmountLedgerSet(TDatabase* database, bool houseColumn) : TQuerySet(database)
{
    AddField<TIntegerField>(QStringLiteral("BillId"), QStringLiteral("BillId"), false);
    AddField<TStringField>(QStringLiteral("BillCode"), QStringLiteral("单号"), true, 30);
    AddField<TDateField>(QStringLiteral("BizDate"), QStringLiteral("日期"))->DisplayFormat = QStringLiteral("yyyy-MM-dd");
    AddField<TStringField>(QStringLiteral("Brief"), QStringLiteral("摘要"), true, 30);
    AddWareColumns(*DataSet(), false);
    AddField<TFloatField>(QStringLiteral("Qty"), QStringLiteral("数量"))->DisplayFormat = QuantityFormat();
    AddField<TFloatField>(QStringLiteral("Price"), QStringLiteral("单价"))->DisplayFormat = PriceFormat();
    FundFld = DataSet()->AddField<TStockFundField>(QStringLiteral("Fund"), QStringLiteral("金额"), false);
    InFundFld = DataSet()->AddField<TStockFundField>(QStringLiteral("InFund"), QStringLiteral("金额|增加"));
    OutFundFld = DataSet()->AddField<TStockFundField>(QStringLiteral("OutFund"), QStringLiteral("金额|减少"));
    BalanceFld = DataSet()->AddField<TStockFundField>(QStringLiteral("Balance"), QStringLiteral("金额|结存"));
    AddField<TStringField>(QStringLiteral("Company"), QStringLiteral("对方单位"), true, 50);
    // Picks the third column to match the alias of the branches' third expression, House or Dept.
    if (houseColumn)
        AddField<TStringField>(QStringLiteral("House"), QStringLiteral("仓库"), true, 50);
    else
        AddField<TStringField>(QStringLiteral("Dept"), QStringLiteral("部门"), true, 50);
    AddField<TStringField>(QStringLiteral("Handman"), QStringLiteral("经手人"), true, 50);
    AddField<TStringField>(QStringLiteral("dlNote"), QStringLiteral("备注"), true, 250);
}

// Splits each row's signed Fund into InFund or OutFund and writes a running balance from opening,
// editing rows in place with controls disabled. The cursor ends on the first row. Example: opening
// 100 with funds +30 and -50 gives balances 130 and 80.
void TAmountLedgerSet::WalkBalance(double opening)
{
    TDataSet& ds = *DataSet();
    ds.DisableControls();
    const int count = ds.RecordCount();
    double b = opening;
    int k = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const double fund = FundFld->IsNull() ? 0.0 : FundFld->AsFloat();
        ds.Edit();
        InFundFld->Clear();
        OutFundFld->Clear();
        if (fund > 0)
            InFundFld->SetValue(fund);
        else if (fund < 0)
            OutFundFld->SetValue(-fund);
        // Equal to b + fund. A null or zero fund leaves both sides empty and the balance
        // unchanged.
        b = b + (fund > 0 ? fund : 0) - (fund < 0 ? -fund : 0);
        BalanceFld->SetValue(b);
        ds.Post();
        if (CalcProgressEvent)
            CalcProgressEvent(count, ++k);
    }
    ds.First();
    ds.EnableControls();
}

// Builds one warehouse's amount ledger: receipts, issues, moves in and out, count gains and
// losses, plus an opening row. Balances then walk from THouseCalc's amount for the warehouse at
// the day before the period.
void THouseDetailSet::Open(TPeriodWhere& where)
{
    where.PostEdits();
    const QDate begin = where.BeginDate(), end = where.EndDate();
    const QString dept = QStringLiteral("(select Name from department where Id=m.DeptId) as Dept");
    const QString none = QStringLiteral("null as Dept");
    // Move and count branches carry no company, no department and null money columns.
    const auto simple = [&](const char* master, const char* detail, const char* brief, const char* qty, const char* fund,
                            const char* condition) {
        return ledgerBranch(QLatin1String(master), QLatin1String(detail), QString::fromUtf8(brief), QStringLiteral("null"),
                            none, QLatin1String(qty), QLatin1String(fund), kNullMoney, QLatin1String(condition));
    };
    // The opening row stands on the day before the period, so it sorts first, and it is there
    // whatever bills the database holds: a warehouse stocked only by moves or balances has one too.
    const QString opening = QStringLiteral(
        "select :Dt0, null, null, null, null, '期初结存', null, null, null, null, null, null, null, null,"
        " null, null, null, null, null, null, null, null, null, null");
    const QStringList branches{
        putinBranch(dept, QStringLiteral("m.HouseId=:H"), kTypedMoney),
        takeoutBranch(dept, QStringLiteral("m.HouseId=:H")),
        simple("move", "movedl", "'调拨入库'", "d.Qty", "d.Fund", "m.InId=:H"),
        simple("move", "movedl", "'调拨出库'", "d.Qty", "-1*d.Fund", "m.OutId=:H"),
        simple("regulate", "regulatedl", "'盘盈'", "d.InQty", "d.Fund", "m.HouseId=:H and d.InQty>0"),
        simple("regulate", "regulatedl", "'盘亏'", "d.OutQty", "d.Fund", "m.HouseId=:H and d.OutQty>0"),
        opening,
    };
    // Sorting by BizDate puts the opening row, dated the day before the period, ahead of every
    // bill; lines of one bill stay in dlId order.
    const QString sql = branches.join(QLatin1String(" union all ")) + QStringLiteral(" order by BizDate,BillId,dlId");
    OpenSql(sql, {MakeParam(QStringLiteral("H"), where.HouseId()), MakeParam(QStringLiteral("Dt1"), begin),
                  MakeParam(QStringLiteral("Dt2"), end), MakeParam(QStringLiteral("Dt0"), begin.addDays(-1))});
    THouseCalc calc(&Database());
    calc.Open(begin.addDays(-1));
    WalkBalance(calc.Balance(where.HouseId()));
}

// A department ledger has only putin and takeout branches, with the warehouse as third column, and
// no opening row. Its balance walks from 0, so it is the net amount within the period.
void TDeptDetailSet::Open(TPeriodWhere& where)
{
    where.PostEdits();
    const QString house = QStringLiteral("(select Name from warehouse where Id=m.HouseId) as House");
    const QString sql = putinBranch(house, QStringLiteral("m.DeptId=:H"), kTypedMoney) + QStringLiteral(" union all ") +
                        takeoutBranch(house, QStringLiteral("m.DeptId=:H")) +
                        QStringLiteral(" order by BizDate,BillId,dlId");
    OpenSql(sql, {MakeParam(QStringLiteral("H"), where.DeptId()), MakeParam(QStringLiteral("Dt1"), where.BeginDate()),
                  MakeParam(QStringLiteral("Dt2"), where.EndDate())});
    WalkBalance(0);
}
