#include "StockSets.h"
#include "masterdata/WareColumn.h"

#include "StockBal.h"
#include "ReportOpen.h"
#include "WareColumns.h"

#include "base/Errors.h"
#include "data/Format.h"
#include "data/Prompt.h"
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

QVariant nonZero(double v) { return v == 0 ? QVariant() : QVariant(v); }
double num(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toDouble() : 0.0; }

QList<QPair<int, QString>> readHouses(TDatabase& db)
{
    QList<QPair<int, QString>> houses;
    QSqlQuery q = db.Select(QStringLiteral("select Id, Name from warehouse order by Id"));
    while (q.next())
        houses << qMakePair(q.value(0).toInt(), q.value(1).toString());
    return houses;
}

QList<int> wareIds(const std::vector<TWareListRow>& wares)
{
    QList<int> ids;
    ids.reserve(qsizetype(wares.size()));
    for (const TWareListRow& w : wares)
        ids << w.Id;
    return ids;
}

} // namespace

// ---------------------------------------------------------------- criteria

TWareStockSetHWhere::TWareStockSetHWhere(bool withHouse)
{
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
    CreateDataSet();
    Reset();
}

TWareStockSetHWhere::~TWareStockSetHWhere() = default;

void TWareStockSetHWhere::Reset()
{
    TCustomWhere::Reset();
    if (HouseId2Fld)
        HouseId2Fld->SetValue(-1);
    EndDateFld->SetValue(QDateTime::currentDateTime());
    HideZeroFld->SetValue(false);
    WarningFld->SetValue(false);
}

int TWareStockSetHWhere::HouseId2() const
{
    return HouseId2Fld && !HouseId2Fld->IsNull() ? HouseId2Fld->AsInteger() : -1;
}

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
    AddWareColumns(*DataSet(), true);
    AddFieldDef<TFloatField>(QStringLiteral("Stock"), QStringLiteral("数量"))->DisplayFormat = QuantityFormat();
    AddFieldDef<TStockFundField>(QStringLiteral("Fund"), QStringLiteral("金额"));
    AddFieldDef<TFloatField>(QStringLiteral("Price"), QStringLiteral("单价"))->DisplayFormat = PriceFormat();
    CreateDataSet();
}

void TWareStockSetH::Open(TWareStockSetHWhere& where)
{
    const TReportOpen open(*this, where);
    TDataSet& ds = *DataSet();

    const std::vector<TWareListRow> wares = ListWares(*m_database, where);
    const int n = int(wares.size());
    for (int k = 0; k < n; ++k)
        Progress(2 * n, k + 1);

    TWareCalc calc(m_database);
    calc.Rounding = Rounding;
    calc.Open(where.HouseId2() < 1 ? -1 : where.HouseId2(), where.EndDate(), wareIds(wares));
    const bool hideZero = where.HideZero(), warning = where.Warning();
    for (int k = 0; k < n; ++k) {
        const TWareListRow& w = wares[size_t(k)];
        const TWareCalc::TBalance b = calc.Balance(w.Id);
        if (KeepStockRow(b.Qty, num(w.MinQty), num(w.MaxQty), hideZero, warning)) {
            QVariantList row = WareColumnValues(w, true);
            row << nonZero(b.Qty) << nonZero(b.Fund)
                << (b.Qty != 0 ? QVariant(RoundTo(b.Fund / b.Qty, Rounding.PriceDecimals)) : QVariant());
            ds.AppendFilled(row);
        }
        Progress(2 * n, n + k + 1);
    }
    SetLostTime(open.Seconds());
}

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

    const std::vector<TWareListRow> wares = ListWares(*m_database, where);
    const int n = int(wares.size());
    // the bar goes once through the wares, then once through every warehouse's
    const int h = int(m_houses.size());
    const int steps = n * (h + 1);
    for (int k = 0; k < n; ++k)
        Progress(steps, k + 1);

    // per ware: each warehouse's quantity and amount, then the totals
    std::vector<double> qty(size_t(n) * size_t(h)), fund(size_t(n) * size_t(h));
    if (StockBalCovers(*m_database, where.EndDate())) {
        // the kept stock of every warehouse in one read, rounded as a balance is; wares are
        // found by a table over their ids (handed out as max + 1, so few are unused)
        int maxId = 0;
        for (const TWareListRow& w : wares)
            maxId = std::max(maxId, w.Id);
        const bool dense = maxId <= std::max(4 * n, 1 << 20);
        std::vector<int> rowById(dense ? size_t(maxId) + 1 : 0, -1);
        QHash<int, int> rowOf, columnOf;
        for (int k = 0; k < n; ++k) {
            if (dense && wares[size_t(k)].Id >= 0)
                rowById[size_t(wares[size_t(k)].Id)] = k;
            else
                rowOf.insert(wares[size_t(k)].Id, k);
        }
        for (int j = 0; j < h; ++j)
            columnOf.insert(m_houses[j].first, j);
        ReadAllStockBal(*m_database, [&](int houseId, int wareId, const TStockBalance& b) {
            const int k = dense && wareId >= 0 && wareId <= maxId ? rowById[size_t(wareId)] : rowOf.value(wareId, -1);
            const int j = columnOf.value(houseId, -1);
            if (k < 0 || j < 0)
                return;
            const size_t at = size_t(k) * size_t(h) + size_t(j);
            qty[at] = RoundTo(b.Qty, Rounding.QtyDecimals);
            fund[at] = RoundTo(b.Fund, 2);
        });
        Progress(steps, steps);
    } else {
        TWareCalc calc(m_database);
        calc.Rounding = Rounding;
        const QList<int> ids = wareIds(wares);
        for (int j = 0; j < h; ++j) {
            calc.Open(m_houses[j].first, where.EndDate(), ids);
            for (int k = 0; k < n; ++k) {
                const TWareCalc::TBalance b = calc.Balance(wares[size_t(k)].Id);
                qty[size_t(k) * size_t(h) + size_t(j)] = b.Qty;
                fund[size_t(k) * size_t(h) + size_t(j)] = b.Fund;
                Progress(steps, n * (j + 1) + k + 1);
            }
        }
    }
    const bool hideZero = where.HideZero(), warning = where.Warning();
    for (int k = 0; k < n; ++k) {
        const TWareListRow& w = wares[size_t(k)];
        double stock = 0, amount = 0;
        QVariantList row = WareColumnValues(w, true);
        for (int j = 0; j < h; ++j) {
            const double q = qty[size_t(k) * size_t(h) + size_t(j)], f = fund[size_t(k) * size_t(h) + size_t(j)];
            row << nonZero(q) << nonZero(f);
            stock += q;
            amount += f;
        }
        if (!KeepStockRow(stock, num(w.MinQty), num(w.MaxQty), hideZero, warning))
            continue;
        row << nonZero(stock) << nonZero(amount)
            << (stock != 0 ? QVariant(RoundTo(amount / stock, Rounding.PriceDecimals)) : QVariant());
        ds.AppendFilled(row);
    }
    SetLostTime(open.Seconds());
}

// ---------------------------------------------------------------- one ware in every warehouse

THouseStockSet::THouseStockSet(TDatabase* database) : m_database(database ? database : &Db())
{
    if (m_database == &Db()) {
        m_calc = &SharedCostCalc();
    } else {
        m_ownCalc = std::make_unique<TCostCalc>(m_database);
        m_calc = m_ownCalc.get();
    }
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
    CostFundFld->Visible = AvgPriceFld->Visible;
    DataSet()->FieldsChanged();
}

void THouseStockSet::Open(int wareId)
{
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
        const double qty = RoundTo(kept.value(houseId).Qty, m_calc->Rounding.QtyDecimals);
        if (!valued) {
            ds.AppendRecord({houseId, name, qty, QVariant(), QVariant()});
            continue;
        }
        m_calc->LoadHouseWare(houseId, wareId);
        m_calc->Calc(houseId, wareId, costId);
        ds.AppendRecord({houseId, name, qty, m_calc->StockPrice(), m_calc->StockFund});
    }
}

// ---------------------------------------------------------------- ledger of one ware

TWareDetailSetH::TWareDetailSetH(TDatabase* database) : m_database(database ? database : &Db())
{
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
    calc.Open(house < 1 ? -1 : house, begin.addDays(-1), {wareId});
    const TWareCalc::TBalance opening = calc.Balance(wareId);
    double q = opening.Qty, f = opening.Fund;
    const auto price = [this](double fund, double qty) {
        return qty > 0 ? QVariant(RoundTo(fund / qty, Rounding.PriceDecimals)) : QVariant();
    };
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
        if (qty > 0) {
            inQ = qty;
            inP = inout.PriceFld->Value();
            inF = inout.FundFld->Value();
        } else {
            outQ = std::fabs(qty);
            outP = inout.PriceFld->Value();
            outF = inout.FundFld->Value();
        }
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

const char* const kLedgerWare =
    " d.WareId, w.Code as WareCode, w.Name as WareName, w.PartNo as WarePartNo, w.Brand as WareBrand,"
    " w.LookId as WareLookId, w.Package as WarePackage, w.Unit as WareUnit, w.BarCode as WareBarCode";

// One bill branch of the amount ledgers: master m, lines d, ware w.
QString ledgerBranch(const QString& master, const QString& detail, const QString& brief, const QString& company,
                     const QString& third, const QString& qty, const QString& fund, const QString& money,
                     const QString& condition)
{
    return QStringLiteral("select m.BizDate as BizDate, d.dlNote as dlNote, d.dlId as dlId, m.Id as BillId, m.Code as BillCode, %1 as Brief,"
                          " %2 as Company, %3, (select Name from employee where Id=m.HandmanId) as Handman,%4,"
                          " %5 as Qty, d.Price, %6 as Fund, %7"
                          " from %8 m, %9 d, ware w where m.Id=d.MastId and d.WareId=w.Id and %10"
                          " and m.BizDate>=:Dt1 and m.BizDate<=:Dt2")
        .arg(brief, company, third, QLatin1String(kLedgerWare), qty, fund, money, master, detail)
        .arg(condition);
}

const QLatin1String kTypedMoney(" d.Fund as InFund, d.Fund as OutFund, d.Fund as Balance");
const QLatin1String kNullMoney(" null as InFund, null as OutFund, null as Balance");

QString putinBranch(const QString& third, const QString& condition, const QString& money)
{
    return ledgerBranch(QStringLiteral("putin"), QStringLiteral("putindl"),
                        QStringLiteral("(select Name from putintype where Id=m.TypeId)"),
                        QStringLiteral("(select Name from supplier where Id=m.SupplierId)"), third, QStringLiteral("d.Qty"),
                        QStringLiteral("m.SignId*d.Fund"), money, condition);
}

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
    if (houseColumn)
        AddField<TStringField>(QStringLiteral("House"), QStringLiteral("仓库"), true, 50);
    else
        AddField<TStringField>(QStringLiteral("Dept"), QStringLiteral("部门"), true, 50);
    AddField<TStringField>(QStringLiteral("Handman"), QStringLiteral("经手人"), true, 50);
    AddField<TStringField>(QStringLiteral("dlNote"), QStringLiteral("备注"), true, 250);
}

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
        b = b + (fund > 0 ? fund : 0) - (fund < 0 ? -fund : 0);
        BalanceFld->SetValue(b);
        ds.Post();
        if (CalcProgressEvent)
            CalcProgressEvent(count, ++k);
    }
    ds.First();
    ds.EnableControls();
}

void THouseDetailSet::Open(TPeriodWhere& where)
{
    where.PostEdits();
    const QDate begin = where.BeginDate(), end = where.EndDate();
    const QString dept = QStringLiteral("(select Name from department where Id=m.DeptId) as Dept");
    const QString none = QStringLiteral("null as Dept");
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
    const QString sql = branches.join(QLatin1String(" union all ")) + QStringLiteral(" order by BizDate,BillId,dlId");
    OpenSql(sql, {MakeParam(QStringLiteral("H"), where.HouseId()), MakeParam(QStringLiteral("Dt1"), begin),
                  MakeParam(QStringLiteral("Dt2"), end), MakeParam(QStringLiteral("Dt0"), begin.addDays(-1))});
    THouseCalc calc(&Database());
    calc.Open(begin.addDays(-1));
    WalkBalance(calc.Balance(where.HouseId()));
}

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
