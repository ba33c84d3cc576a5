/*
 * Builds the stock summaries of a period by warehouse, by ware and by ware class, together with
 * the period criteria and the ware-list readers they share. Each summary's Open reads the criteria
 * and gets opening balances at the end of the day before the begin date and closing balances at
 * the end date from a balance calculator (THouseCalc, TWareCalc or TWclassCalc). It then sums the
 * period's movements with one union statement and appends one row per warehouse, ware or class.
 * Statements run through selectOrReport or the row reader, so a database fault is reported
 * together with its SQL text. Ware and class rows end with a balance column that is empty when the
 * opening plus the movements equals the closing.
 */
#include "Totals.h"
#include "ReportOpen.h"
#include "masterdata/WareColumn.h"

#include "StockBal.h"
#include "WareColumns.h"

#include "base/Errors.h"
#include "data/Format.h"
#include "data/Prompt.h"
#include "data/RowReader.h"
#include "data/SetFill.h"
#include "data/SqlReport.h"
#include "masterdata/IdFlds.h"
#include "masterdata/WareSet.h"
#include "services/Captions.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A database NULL counts as 0, so a union part with no lines adds nothing to a sum.
double num(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }
// Zero becomes a null QVariant, so the cell shows blank instead of 0.
QVariant nonZero(double v) { return v == 0 ? QVariant() : QVariant(v); }
// Also treats an invalid QVariant as 0. The default QVariant() that the lookups below return for a
// missing sum is invalid, and it reads back as 0 here.
double fieldNum(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toDouble() : 0.0; }

// Balance statements: stock amount (and for wares quantity) at the end of the day :At.
const char* const kHouseBalance =
    "select HouseId, sum(SignId*d.Fund) from putin m, putindl d where m.Id=d.MastId and BizDate<=:At group by HouseId"
    " union all select HouseId, -1*sum(SignId*d.Fund) from takeout m, takeoutdl d where m.Id=d.MastId and BizDate<=:At group by HouseId"
    " union all select InId, sum(d.Fund) from move m, movedl d where m.Id=d.MastId and BizDate<=:At group by InId"
    " union all select OutId, -1*sum(d.Fund) from move m, movedl d where m.Id=d.MastId and BizDate<=:At group by OutId"
    " union all select HouseId, sum(d.Fund) from regulate m, regulatedl d where m.Id=d.MastId and BizDate<=:At group by HouseId"
    " union all select HouseId, sum(Fund) from carrydl group by HouseId";

// Moves cancel out over all warehouses, so the all-warehouse forms leave them out. The lines are
// read in the order they lie in the file and grouped in a sort: "cross join" keeps the line table
// outside, "+0" keeps the planner from walking the WareId index to spare the sort, a walk of
// random row look-ups many times slower over a long history.
const char* const kWareBalanceAll =
    "select d.WareId+0, sum(SignId*Qty), sum(SignId*d.Fund) from putindl d cross join putin m where m.Id=d.MastId and BizDate<=:At group by d.WareId+0"
    " union all select d.WareId+0, -1*sum(SignId*Qty), -1*sum(SignId*d.Fund) from takeoutdl d cross join takeout m where m.Id=d.MastId and BizDate<=:At group by d.WareId+0"
    " union all select d.WareId+0, sum(InQty), sum(d.Fund) from regulatedl d cross join regulate m where m.Id=d.MastId and BizDate<=:At and InQty>0 group by d.WareId+0"
    " union all select d.WareId+0, -sum(OutQty), sum(d.Fund) from regulatedl d cross join regulate m where m.Id=d.MastId and BizDate<=:At and OutQty>0 group by d.WareId+0"
    " union all select d.WareId+0, sum(Qty), sum(Fund) from carrydl d where 1=1 group by d.WareId+0";

// Same as kWareBalanceAll but for warehouse :H, so moves count in both directions: InId adds and
// OutId subtracts. The carry part filters by the carry master's HouseId and, like the
// all-warehouse form, has no date bound.
const char* const kWareBalanceHouse =
    "select WareId, sum(SignId*Qty), sum(SignId*d.Fund) from putin m, putindl d where m.Id=d.MastId and HouseId=:H and BizDate<=:At group by WareId"
    " union all select WareId, -1*sum(SignId*Qty), -1*sum(SignId*d.Fund) from takeout m, takeoutdl d where m.Id=d.MastId and HouseId=:H and BizDate<=:At group by WareId"
    " union all select WareId, sum(Qty), sum(d.Fund) from move m, movedl d where m.Id=d.MastId and InId=:H and BizDate<=:At group by WareId"
    " union all select WareId, -1*sum(Qty), -1*sum(d.Fund) from move m, movedl d where m.Id=d.MastId and OutId=:H and BizDate<=:At group by WareId"
    " union all select WareId, sum(InQty), sum(d.Fund) from regulate m, regulatedl d where m.Id=d.MastId and HouseId=:H and BizDate<=:At and InQty>0 group by WareId"
    " union all select WareId, -sum(OutQty), sum(d.Fund) from regulate m, regulatedl d where m.Id=d.MastId and HouseId=:H and BizDate<=:At and OutQty>0 group by WareId"
    " union all select WareId, sum(Qty), sum(Fund) from carry m, carrydl d where m.Id=d.MastId and HouseId=:H group by WareId";

// The balance by ware class, in amounts only. It joins ware to get ClassId; a ware with no class
// gives an empty class key, which TWclassCalc keeps apart.
const char* const kClassBalanceAll =
    "select ClassId, sum(SignId*d.Fund) from putin m, putindl d, ware w where m.Id=d.MastId and d.WareId=w.Id and BizDate<=:At group by ClassId"
    " union all select ClassId, -1*sum(SignId*d.Fund) from takeout m, takeoutdl d, ware w where m.Id=d.MastId and d.WareId=w.Id and BizDate<=:At group by ClassId"
    " union all select ClassId, sum(d.Fund) from regulate m, regulatedl d, ware w where m.Id=d.MastId and d.WareId=w.Id and BizDate<=:At group by ClassId"
    " union all select ClassId, sum(Fund) from carrydl, ware w where carrydl.WareId=w.Id group by ClassId";

// The class balance of warehouse :H; moves in and out count here, unlike in the all-warehouse
// form.
const char* const kClassBalanceHouse =
    "select ClassId, sum(SignId*d.Fund) from putin m, putindl d, ware w where m.HouseId=:H and m.Id=d.MastId and d.WareId=w.Id and BizDate<=:At group by ClassId"
    " union all select ClassId, -1*sum(SignId*d.Fund) from takeout m, takeoutdl d, ware w where m.HouseId=:H and m.Id=d.MastId and d.WareId=w.Id and BizDate<=:At group by ClassId"
    " union all select ClassId, sum(d.Fund) from move m, movedl d, ware w where m.InId=:H and m.Id=d.MastId and d.WareId=w.Id and BizDate<=:At group by ClassId"
    " union all select ClassId, -1*sum(d.Fund) from move m, movedl d, ware w where m.OutId=:H and m.Id=d.MastId and d.WareId=w.Id and BizDate<=:At group by ClassId"
    " union all select ClassId, sum(d.Fund) from regulate m, regulatedl d, ware w where m.HouseId=:H and m.Id=d.MastId and d.WareId=w.Id and BizDate<=:At group by ClassId"
    " union all select ClassId, sum(Fund) from carrydl, ware w where carrydl.HouseId=:H and carrydl.WareId=w.Id group by ClassId";

// Period statements, :Dt1 to :Dt2 inclusive.
const char* const kHousePeriod =
    "select 0 as BizId, HouseId, SignId, sum(d.Fund), count(*) from putin m, putindl d where m.Id=d.MastId and BizDate>=:Dt1 and BizDate<=:Dt2 group by HouseId, SignId"
    " union all select 1, HouseId, SignId, sum(d.Fund), count(*) from takeout m, takeoutdl d where m.Id=d.MastId and BizDate>=:Dt1 and BizDate<=:Dt2 group by HouseId, SignId"
    " union all select 2, InId, 1, sum(d.Fund), count(*) from move m, movedl d where m.Id=d.MastId and BizDate>=:Dt1 and BizDate<=:Dt2 group by InId"
    " union all select 3, OutId, -1, sum(d.Fund), count(*) from move m, movedl d where m.Id=d.MastId and BizDate>=:Dt1 and BizDate<=:Dt2 group by OutId"
    " union all select 4, HouseId, 1, sum(d.Fund), count(*) from regulate m, regulatedl d where m.Id=d.MastId and d.Fund>=0 and BizDate>=:Dt1 and BizDate<=:Dt2 group by HouseId"
    " union all select 5, HouseId, -1, -1*sum(d.Fund), count(*) from regulate m, regulatedl d where m.Id=d.MastId and d.Fund<0 and BizDate>=:Dt1 and BizDate<=:Dt2 group by HouseId";

// Period sums per ware, tagged by IoId: 1 receipts, 2 issues, 3 regulation. The regulation
// quantity is InQty minus OutQty, with missing values counted as 0. TWareTotalSet keys its sums by
// these tags.
const char* const kWarePeriodAll =
    "select WareId, 1 as IoId, sum(SignId*Qty), sum(SignId*d.Fund), count(*) from putin m, putindl d where m.Id=d.MastId and BizDate>=:Dt1 and BizDate<=:Dt2 group by WareId"
    " union all select WareId, 2, sum(SignId*Qty), sum(SignId*d.Fund), count(*) from takeout m, takeoutdl d where m.Id=d.MastId and BizDate>=:Dt1 and BizDate<=:Dt2 group by WareId"
    " union all select WareId, 3, sum(coalesce(InQty,0)-coalesce(OutQty,0)), sum(d.Fund), count(*) from regulate m, regulatedl d where m.Id=d.MastId and BizDate>=:Dt1 and BizDate<=:Dt2 group by WareId";

// Adds IoId 4 for moves into :H and 5 for moves out of it. Both quantities are summed unsigned;
// TWareTotalSet subtracts 5 from 4.
const char* const kWarePeriodHouse =
    "select WareId, 1 as IoId, sum(SignId*Qty), sum(SignId*d.Fund), count(*) from putin m, putindl d where m.Id=d.MastId and HouseId=:H and BizDate>=:Dt1 and BizDate<=:Dt2 group by WareId"
    " union all select WareId, 2, sum(SignId*Qty), sum(SignId*d.Fund), count(*) from takeout m, takeoutdl d where m.Id=d.MastId and HouseId=:H and BizDate>=:Dt1 and BizDate<=:Dt2 group by WareId"
    " union all select WareId, 4, sum(Qty), sum(d.Fund), count(*) from move m, movedl d where m.Id=d.MastId and InId=:H and BizDate>=:Dt1 and BizDate<=:Dt2 group by WareId"
    " union all select WareId, 5, sum(Qty), sum(d.Fund), count(*) from move m, movedl d where m.Id=d.MastId and OutId=:H and BizDate>=:Dt1 and BizDate<=:Dt2 group by WareId"
    " union all select WareId, 3, sum(coalesce(InQty,0)-coalesce(OutQty,0)), sum(d.Fund), count(*) from regulate m, regulatedl d where m.Id=d.MastId and HouseId=:H and BizDate>=:Dt1 and BizDate<=:Dt2 group by WareId";

// BizId 0 and 1 keep both signs apart; 4 and 5 split regulation amounts into gains and losses. The
// -1* turns losses positive, so every value is a size that the reader subtracts where needed.
const char* const kClassPeriodAll =
    "select 0 as BizId, ClassId, SignId, sum(d.Fund) from putin m, putindl d, ware w where m.Id=d.MastId and d.WareId=w.Id and BizDate>=:Dt1 and BizDate<=:Dt2 group by ClassId, SignId"
    " union all select 1, ClassId, SignId, sum(d.Fund) from takeout m, takeoutdl d, ware w where m.Id=d.MastId and d.WareId=w.Id and BizDate>=:Dt1 and BizDate<=:Dt2 group by ClassId, SignId"
    " union all select 4, ClassId, 1, sum(d.Fund) from regulate m, regulatedl d, ware w where m.Id=d.MastId and d.WareId=w.Id and d.Fund>=0 and BizDate>=:Dt1 and BizDate<=:Dt2 group by ClassId"
    " union all select 5, ClassId, -1, -1*sum(d.Fund) from regulate m, regulatedl d, ware w where m.Id=d.MastId and d.WareId=w.Id and d.Fund<0 and BizDate>=:Dt1 and BizDate<=:Dt2 group by ClassId";

// The warehouse form adds BizId 2 (moves in) and 3 (moves out). Both carry unsigned amounts, and
// TWclassCalc::slotOf maps every (BizId, sign) pair to its own slot.
const char* const kClassPeriodHouse =
    "select 0 as BizId, ClassId, SignId, sum(d.Fund) from putin m, putindl d, ware w where m.HouseId=:H and m.Id=d.MastId and d.WareId=w.Id and BizDate>=:Dt1 and BizDate<=:Dt2 group by ClassId, SignId"
    " union all select 1, ClassId, SignId, sum(d.Fund) from takeout m, takeoutdl d, ware w where m.HouseId=:H and m.Id=d.MastId and d.WareId=w.Id and BizDate>=:Dt1 and BizDate<=:Dt2 group by ClassId, SignId"
    " union all select 2, ClassId, 1, sum(d.Fund) from move m, movedl d, ware w where m.InId=:H and m.Id=d.MastId and d.WareId=w.Id and BizDate>=:Dt1 and BizDate<=:Dt2 group by ClassId"
    " union all select 3, ClassId, -1, sum(d.Fund) from move m, movedl d, ware w where m.OutId=:H and m.Id=d.MastId and d.WareId=w.Id and BizDate>=:Dt1 and BizDate<=:Dt2 group by ClassId"
    " union all select 4, ClassId, 1, sum(d.Fund) from regulate m, regulatedl d, ware w where m.HouseId=:H and m.Id=d.MastId and d.WareId=w.Id and d.Fund>=0 and BizDate>=:Dt1 and BizDate<=:Dt2 group by ClassId"
    " union all select 5, ClassId, -1, -1*sum(d.Fund) from regulate m, regulatedl d, ware w where m.HouseId=:H and m.Id=d.MastId and d.WareId=w.Id and d.Fund<0 and BizDate>=:Dt1 and BizDate<=:Dt2 group by ClassId";

// The statement texts hold only ASCII, so the UTF-8 decoding leaves them unchanged.
QString sqlOf(const char* text) { return QString::fromUtf8(text); }

// Runs a statement; a failure is reported as a failing OpenSql reports it and ends the action.
QSqlQuery selectOrReport(TDatabase& db, const QString& sql, const TDBParameters& params = {})
{
    // The function has no return after the catch, so it relies on ReportSqlError not returning, as
    // the comment above says.
    try {
        return db.Select(sql, params);
    } catch (const EParameterError&) {
        // Parameter errors pass on as they are, without the SQL text attached.
        throw;
    } catch (const EZnError& e) {
        ReportSqlError(e, sql);
    }
}

// A houseId of 0 or -1 means all warehouses, and then no :H parameter is bound; the all-warehouse
// statements have no :H placeholder.
TDBParameters atParams(const QDate& date, int houseId = -1)
{
    TDBParameters p{MakeParam(QStringLiteral("At"), date)};
    if (houseId >= 1)
        p << MakeParam(QStringLiteral("H"), houseId);
    return p;
}

// Binds :Dt1 and :Dt2 for the inclusive period; :H follows the same rule as in atParams.
TDBParameters periodParams(const QDate& begin, const QDate& end, int houseId = -1)
{
    TDBParameters p{MakeParam(QStringLiteral("Dt1"), begin), MakeParam(QStringLiteral("Dt2"), end)};
    if (houseId >= 1)
        p << MakeParam(QStringLiteral("H"), houseId);
    return p;
}

// Adds a numeric field of type F. The display format is set only when one is given, so an empty
// format keeps the field's own default.
template <class F>
F* addNum(TZnClientDataSet& set, const QString& name, const QString& label, const QString& format = QString())
{
    F* f = set.AddFieldDef<F>(name, label);
    if (!format.isEmpty())
        f->DisplayFormat = format;
    return f;
}

} // namespace

// Compares two amounts to four decimals. For example, 1.00004 and 1.00001 both round to 10000
// ten-thousandths and count as equal, while 1.0001 and 1.0002 do not.
bool SameAmount4(double a, double b) { return std::llround(a * 10000) == std::llround(b * 10000); }

// ---------------------------------------------------------------- criteria

TPeriodWhere::TPeriodWhere()
{
    // Every field must be added before CreateDataSet, and ResetToMonth has to come after it
    // because it writes values into the record.
    TDataSet* ds = DataSet();
    HouseIdFld = AddIdField<THouseIdFld>(ds);
    HouseId2Fld = AddIdField<THouseId2Fld>(ds);
    SupplierIdFld = AddIdField<TSupplierIdFld>(ds);
    ClientIdFld = AddIdField<TClientIdFld>(ds);
    DeptIdFld = AddIdField<TDeptIdFld>(ds);
    BeginDateFld = AddFieldDef<TDateTimeField>(QStringLiteral("BeginDate"), QStringLiteral("起始日期"));
    EndDateFld = AddFieldDef<TDateTimeField>(QStringLiteral("EndDate"), QStringLiteral("截止日期"));
    WareIdFld = AddWareColumn(*ds, TWareColumn::Id);
    WareLookIdFld = AddWareColumn(*ds, TWareColumn::LookId);
    WareBarCodeFld = AddWareColumn(*ds, TWareColumn::Barcode);
    WareCodeFld = AddWareColumn(*ds, TWareColumn::Code);
    WareNameFld = AddWareColumn(*ds, TWareColumn::Name);
    WarePartNoFld = AddWareColumn(*ds, TWareColumn::PartNo);
    WareBrandFld = AddWareColumn(*ds, TWareColumn::Brand);
    WarePackageFld = AddWareColumn(*ds, TWareColumn::Package);
    WareUnitFld = AddWareColumn(*ds, TWareColumn::Unit);
    WareLocationFld = AddWareColumn(*ds, TWareColumn::Location);
    WareMaxQtyFld = AddWareColumn(*ds, TWareColumn::MaxQty);
    WareMinQtyFld = AddWareColumn(*ds, TWareColumn::MinQty);
    // The class field is also stored as m_wareClassFld, which FillWareWhere reads as the class
    // criterion.
    WclassIdFld = AddIdField<TWclassIdFld>(ds);
    m_wareClassFld = WclassIdFld;
    CreateDataSet();
    ResetToMonth();
}

// Defined here, out of line, probably so that the field types declared in headers included by this
// file are complete when the destructor is built.
TPeriodWhere::~TPeriodWhere() = default;

// Gives a fresh record covering the whole month of `today`: day 1 to the day before the first of
// the next month, so months of 28 to 31 days all end correctly. HouseId2 -1 selects all
// warehouses.
void TPeriodWhere::ResetToMonth(const QDate& today)
{
    Reset();
    const QDate first(today.year(), today.month(), 1);
    BeginDateFld->SetValue(first.startOfDay());
    EndDateFld->SetValue(first.addMonths(1).addDays(-1).startOfDay());
    HouseId2Fld->SetValue(-1);
}

namespace {

// The ware's own fields of the criteria, in the order TakeWare reads them.
std::array<TField*, 11> wareFields(TPeriodWhere& w)
{
    // The order must match the columns of TakeWare's select, because values are copied by
    // position.
    return {w.WareLookIdFld, w.WareBarCodeFld, w.WareCodeFld, w.WareNameFld, w.WarePartNoFld, w.WareBrandFld,
            w.WarePackageFld, w.WareUnitFld, w.WareLocationFld, w.WareMaxQtyFld, w.WareMinQtyFld};
}

} // namespace

// Fills the criteria with the ware `wareId`. It returns false and changes nothing when no such
// ware exists. The record is put into edit mode only when it is not already editing.
bool TPeriodWhere::TakeWare(int wareId)
{
    QSqlQuery q = Db().Select(QStringLiteral("select LookId, Barcode, Code, Name, PartNo, Brand, Package, Unit, Location,"
                                             " MaxQty, MinQty from ware where Id=:Id"),
                              {MakeParam(QStringLiteral("Id"), wareId)});
    // An unknown id leaves the previous ware fields as they were.
    if (!q.next())
        return false;
    TDataSet& ds = *DataSet();
    if (!InEditMode(ds))
        ds.Edit();
    WareIdFld->SetValue(wareId);
    const auto fields = wareFields(*this);
    for (size_t k = 0; k < fields.size(); ++k)
        fields[k]->SetValue(q.value(int(k)));
    return true;
}

// Resolves text typed into the ware box: an empty entry clears the ware, an exact Code match wins,
// and otherwise LookId is compared without regard to case.
void TPeriodWhere::TakeTypedWare(const QString& text)
{
    const QString typed = text.trimmed();
    TDataSet& ds = *DataSet();
    // Clearing still needs edit mode, because the fields are written.
    if (typed.isEmpty()) {
        if (!InEditMode(ds))
            ds.Edit();
        WareIdFld->Clear();
        for (TField* f : wareFields(*this))
            f->Clear();
        return;
    }
    const auto ids = [&](const QString& sql) {
        QList<int> out;
        for (QSqlQuery q = Db().Select(sql, {MakeParam(QStringLiteral("T"), typed)}); q.next();)
            out << q.value(0).toInt();
        return out;
    };
    // A Code match is tried first. If two wares share the code, the size check below still rejects
    // the entry.
    QList<int> found = ids(QStringLiteral("select Id from ware where Code=:T"));
    if (found.isEmpty())
        found = ids(QStringLiteral("select Id from ware where upper(LookId)=upper(:T) order by Code"));
    if (found.isEmpty())
        throw EZnError(QStringLiteral("没有货号或助查码为\"%1\"的货品.").arg(typed));
    // An ambiguous entry fails with the match count instead of guessing; the message asks for the
    // code or a pick from the list.
    if (found.size() > 1)
        throw EZnError(QStringLiteral("助查码\"%1\"对应 %2 种货品, 请输入货号, 或点\"...\"选择.").arg(typed).arg(found.size()));
    TakeWare(found.first());
}

QDate TPeriodWhere::BeginDate() const { return BeginDateFld->AsDate(); }
QDate TPeriodWhere::EndDate() const { return EndDateFld->AsDate(); }
// A NULL warehouse gives 0, and atParams and periodParams treat any value below 1 as all
// warehouses.
int TPeriodWhere::HouseId() const { return HouseIdFld->IsNull() ? 0 : HouseIdFld->AsInteger(); }
// A NULL second warehouse gives -1, the same all-warehouse value that ResetToMonth writes.
int TPeriodWhere::HouseId2() const { return HouseId2Fld->IsNull() ? -1 : HouseId2Fld->AsInteger(); }
int TPeriodWhere::DeptId() const { return DeptIdFld->IsNull() ? 0 : DeptIdFld->AsInteger(); }
int TPeriodWhere::WareId() const { return WareIdFld->IsNull() ? 0 : WareIdFld->AsInteger(); }

// Copies the class and the four text criteria into a TWareWhere. Brand, barcode and the other ware
// fields of the criteria are not copied, so they do not narrow the list.
void TWareSearchWhere::FillWareWhere(TWareWhere& where) const
{
    where.ClassIdFld->SetValue(m_wareClassFld->AsString());
    where.LookIdFld->SetValue(WareLookIdFld->AsString());
    where.WareCodeFld->SetValue(WareCodeFld->AsString());
    where.WareNameFld->SetValue(WareNameFld->AsString());
    where.PartNoFld->SetValue(WarePartNoFld->AsString());
}

// The WHERE clause is added only when TWareSet builds a non-empty condition. The coalesce calls
// make wares with no class or code sort first, and Id breaks ties, so the order is stable from run
// to run.
QString ListWaresSql(TWareWhere& where, TDBParameters* params)
{
    const QString cond = TWareSet::WhereCondition(where, params);
    return QStringLiteral("select Id, LookId, Code, Name, PartNo, Brand, Package, Barcode, Unit, Location,"
                          " MinQty, MaxQty, ClassId from ware%1 order by coalesce(ClassId,''), coalesce(Code,''), Id")
        .arg(cond.isEmpty() ? QString() : QStringLiteral(" where ") + cond);
}

namespace {

// Reads the ware list row by row and calls `take` for each row. When `first` is given, it goes to
// TRowReader::SendBehind with the same statement and parameters before the reader is made.
void forEachListedWare(TDatabase& db, TWareWhere& where, const std::function<void(TRowReader&, int sizeHint)>& take,
                       const std::function<void()>& first = {})
{
    TDBParameters params;
    const QString sql = ListWaresSql(where, &params);
    if (first)
        TRowReader::SendBehind(db, sql, params, first);
    // a fault of the statement is shown with it; one of `take` is its own
    std::unique_ptr<TRowReader> q;
    // The reader is created inside try so that a fault of the statement itself is reported with
    // its SQL text; parameter errors are rethrown as they are.
    try {
        q = std::make_unique<TRowReader>(db, sql, params);
    } catch (const EParameterError&) {
        throw;
    } catch (const EZnError& e) {
        ReportSqlError(e, sql);
    }
    // The size hint is read once, before the first row, and passed unchanged to every call of
    // `take`.
    const int sizeHint = q->SizeHint();
    for (;;) {
        bool more = false;
        // Only Next is guarded; a fault thrown inside `take` leaves the loop unreported here.
        try {
            more = q->Next();
        } catch (const EZnError& e) {
            ReportSqlError(e, sql);
        }
        if (!more)
            break;
        take(*q, sizeHint);
    }
}

} // namespace

std::vector<TWareListRow> ListWares(TDatabase& db, TWareWhere& where)
{
    std::vector<TWareListRow> rows;
    forEachListedWare(db, where, [&rows](TRowReader& q, int sizeHint) {
        // The vector is reserved once, on the first row; a negative hint is clamped to 0 so the
        // size_t conversion cannot wrap.
        if (rows.empty())
            rows.reserve(size_t(std::max(sizeHint, 0)));
        TWareListRow w;
        w.Id = int(q.Int(wlId));
        w.LookId = q.Value(wlLookId);
        w.Code = q.Value(wlCode);
        w.Name = q.Value(wlName);
        w.PartNo = q.Value(wlPartNo);
        w.Brand = q.Value(wlBrand);
        w.Package = q.Value(wlPackage);
        w.Barcode = q.Value(wlBarcode);
        w.Unit = q.Value(wlUnit);
        w.Location = q.Value(wlLocation);
        w.MinQty = q.Value(wlMinQty);
        w.MaxQty = q.Value(wlMaxQty);
        w.ClassId = q.Value(wlClassId).toString();
        rows.push_back(std::move(w));
    });
    return rows;
}

// Converts the search criteria to a TWareWhere, then lists the wares in the order ListWaresSql
// gives.
std::vector<TWareListRow> ListWares(TDatabase& db, const TWareSearchWhere& criteria)
{
    TWareWhere where;
    criteria.FillWareWhere(where);
    return ListWares(db, where);
}

// The same scan, but the size hint is dropped for callers that do not use it.
void ForEachListedWare(TDatabase& db, const TWareSearchWhere& criteria, const std::function<void(TRowReader&)>& take,
                       const std::function<void()>& first)
{
    TWareWhere where;
    criteria.FillWareWhere(where);
    forEachListedWare(db, where, [&take](TRowReader& q, int) { take(q); }, first);
}

// ---------------------------------------------------------------- balance calculators

THouseCalc::THouseCalc(TDatabase* database) : TQuerySet(database) {}

// Several union parts give rows for the same warehouse, so amounts are added up per house id
// instead of assigned. The statement and parameters are kept in m_sql and m_params.
void THouseCalc::Open(const QDate& date)
{
    m_sums.clear();
    m_sql = sqlOf(kHouseBalance);
    m_params = atParams(date);
    QSqlQuery q = selectOrReport(Database(), m_sql, m_params);
    while (q.next())
        m_sums[q.value(0).toInt()] += num(q.value(1));
}

// A warehouse with no lines gets QHash's default 0. The result is rounded to 2 decimals.
double THouseCalc::Balance(int houseId) const { return RoundTo(m_sums.value(houseId), 2); }

TWareCalc::TWareCalc(TDatabase* database) : TQuerySet(database) {}

// Narrows the balance statement to some wares by putting " and d.WareId in (...)" before every "
// group by ", one for each union part. This is why the carry part of kWareBalanceAll has "where
// 1=1": the added "and" needs a WHERE clause to join.
QString TWareCalc::BalanceSql(bool oneHouse, const QStringList& wareParams)
{
    QString sql = sqlOf(oneHouse ? kWareBalanceHouse : kWareBalanceAll);
    if (!wareParams.isEmpty()) {
        const QString in = QStringLiteral(" and d.WareId in (%1) group by ").arg(wareParams.join(u','));
        sql.replace(QLatin1String(" group by "), in);
    }
    return sql;
}

// Balances of every ware in all warehouses; houseId -1 binds no :H.
void TWareCalc::Open(const QDate& date) { Open(-1, date); }

// Loads the quantity and amount balances per ware at the end of `date` for warehouse houseId, or
// for all warehouses when it is below 1.
void TWareCalc::Open(int houseId, const QDate& date, const QList<int>& wares)
{
    m_sums.clear();
    // one read of a chunk of wares; more than that, every ware is read
    const QList<int> some = wares.size() <= kStockBalChunk ? wares : QList<int>();
    // When the kept stock balances cover the date, they replace the statement entirely; the empty
    // `some` list then asks ReadStockBal for every ware.
    if (StockBalCovers(Database(), date)) {
        const QHash<int, TStockBalance> kept = ReadStockBal(Database(), houseId, some);
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            m_sums.insert(it.key(), {it->Qty, it->Fund});
        return;
    }
    m_params = atParams(date, houseId);
    QStringList names;
    // Each ware gets its own parameter: for wares 7 and 9 the names are :W0 and :W1, bound to 7
    // and 9. An empty `some` adds none, so BalanceSql leaves the statement whole.
    for (int k = 0; k < some.size(); ++k) {
        names << QStringLiteral(":W%1").arg(k);
        m_params << MakeParam(QStringLiteral("W%1").arg(k), some[k]);
    }
    m_sql = BalanceSql(houseId >= 1, names);
    QSqlQuery q = selectOrReport(Database(), m_sql, m_params);
    // Each ware can appear in up to one row per union part, so quantities and amounts are summed,
    // not assigned.
    while (q.next()) {
        auto& s = m_sums[q.value(0).toInt()];
        s.first += num(q.value(1));
        s.second += num(q.value(2));
    }
}

// A ware without any lines returns the default TBalance. Otherwise the quantity is rounded to
// Rounding.QtyDecimals and the amount to 2 decimals.
TWareCalc::TBalance TWareCalc::Balance(int wareId) const
{
    const auto it = m_sums.constFind(wareId);
    if (it == m_sums.constEnd())
        return {};
    return {RoundTo(it->first, Rounding.QtyDecimals), RoundTo(it->second, 2)};
}

TWclassCalc::TWclassCalc(TDatabase* database) : TQuerySet(database) {}

// Maps a (BizId, sign) pair of the period statements to a slot. BizId 0 gives slot 0 for sign +1
// and 1 for -1, BizId 1 gives 2 and 3, and BizIds 2 to 5 give 4 to 7. OpenBalance uses slot 0 for
// the balance; each calculator is opened one way only.
int TWclassCalc::slotOf(int bizId, int signId)
{
    switch (bizId) {
    case 0: return signId < 0 ? 1 : 0;
    case 1: return signId < 0 ? 3 : 2;
    default: return bizId + 2;   // 2..5 have one sign each
    }
}

// Resets both stores before reading, so reopening the same calculator does not add to old sums.
void TWclassCalc::OpenBalance(const QDate& date, int houseId)
{
    m_byClass.clear();
    m_nulled = {};
    m_sql = sqlOf(houseId >= 1 ? kClassBalanceHouse : kClassBalanceAll);
    m_params = atParams(date, houseId);
    QSqlQuery q = selectOrReport(Database(), m_sql, m_params);
    while (q.next()) {
        const QString cls = q.value(0).toString();
        // A ware with a NULL or empty class goes to m_nulled, which the pseudo code "null" reads.
        TSlots& s = cls.isEmpty() ? m_nulled : m_byClass[cls];
        s[0] += num(q.value(1));
    }
}

// Column 1 is the class here, because column 0 holds the BizId tag.
void TWclassCalc::OpenPeriod(const QDate& begin, const QDate& end, int houseId)
{
    m_byClass.clear();
    m_nulled = {};
    m_sql = sqlOf(houseId >= 1 ? kClassPeriodHouse : kClassPeriodAll);
    m_params = periodParams(begin, end, houseId);
    QSqlQuery q = selectOrReport(Database(), m_sql, m_params);
    while (q.next()) {
        const QString cls = q.value(1).toString();
        TSlots& s = cls.isEmpty() ? m_nulled : m_byClass[cls];
        s[size_t(slotOf(q.value(0).toInt(), q.value(2).toInt()))] += num(q.value(3));
    }
}

// Sums one slot over a class code. "null" reads only the wares with no class, "all" reads the
// unclassified wares plus every class, and any other code covers itself and every class code that
// begins with it.
double TWclassCalc::sum(const QString& classCode, int slot) const
{
    if (classCode == QLatin1String("null"))
        return m_nulled[size_t(slot)];
    double total = 0;
    if (classCode == QLatin1String("all")) {
        total = m_nulled[size_t(slot)];
        for (const auto& [cls, s] : m_byClass)
            total += s[size_t(slot)];
        return total;
    }
    // the codes that begin with the class's code sort together, right from the code itself
    for (auto it = m_byClass.lower_bound(classCode); it != m_byClass.end() && it->first.startsWith(classCode); ++it)
        total += it->second[size_t(slot)];
    return total;
}

// A zero sum becomes null so the cell shows blank; TWclassTotalSet counts such a null as 0 in its
// balance check.
QVariant TWclassCalc::Balance(const QString& classCode) const { return nonZero(RoundTo(sum(classCode, 0), 2)); }

QVariant TWclassCalc::PeriodSum(int bizId, int signId, const QString& classCode) const
{
    return nonZero(RoundTo(sum(classCode, slotOf(bizId, signId)), 2));
}

// ---------------------------------------------------------------- result sets

TTotalSetBase::TTotalSetBase(TDatabase* database) : m_database(database ? database : &Db()) {}

namespace {

// Title and sub-title of a two-level column.
QString two(const char* title, const char* sub) { return QString::fromUtf8(title) + u'|' + QString::fromUtf8(sub); }

// The column order here is the order in which the Open methods append values: received, returned
// and net amount for each of receipts, issues, optional moves and regulation.
void addHouseFundColumns(TZnClientDataSet& set, bool moves)
{
    set.AddFieldDef<TStockFundField>(QStringLiteral("InFund0"), two("本期入库", "收货"));
    set.AddFieldDef<TStockFundField>(QStringLiteral("InFund1"), two("本期入库", "退货"));
    set.AddFieldDef<TStockFundField>(QStringLiteral("InFund9"), two("本期入库", "金额"));
    set.AddFieldDef<TStockFundField>(QStringLiteral("OutFund0"), two("本期出库", "发货"));
    set.AddFieldDef<TStockFundField>(QStringLiteral("OutFund1"), two("本期出库", "退货"));
    set.AddFieldDef<TStockFundField>(QStringLiteral("OutFund9"), two("本期出库", "金额"));
    if (moves) {
        set.AddFieldDef<TStockFundField>(QStringLiteral("MoveFund0"), two("本期调拨", "调入"));
        set.AddFieldDef<TStockFundField>(QStringLiteral("MoveFund1"), two("本期调拨", "调出"));
        set.AddFieldDef<TStockFundField>(QStringLiteral("MoveFund9"), two("本期调拨", "金额"));
    }
    set.AddFieldDef<TStockFundField>(QStringLiteral("ReguFund0"), two("本期盘点", "盘盈"));
    set.AddFieldDef<TStockFundField>(QStringLiteral("ReguFund1"), two("本期盘点", "盘亏"));
    set.AddFieldDef<TStockFundField>(QStringLiteral("ReguFund9"), two("本期盘点", "金额"));
}

} // namespace

// HouseId is added with false, which here marks the one column that is not given a visible
// caption.
THouseTotalSet::THouseTotalSet(TDatabase* database) : TTotalSetBase(database)
{
    AddFieldDef<TIntegerField>(QStringLiteral("HouseId"), QStringLiteral("HouseId"), false);
    AddFieldDef<TStringField>(QStringLiteral("HouseName"), QStringLiteral("仓库名称"), true, 50);
    AddFieldDef<TStockFundField>(QStringLiteral("BeginFund"), QStringLiteral("期初结存"));
    addHouseFundColumns(*this, true);
    AddFieldDef<TStockFundField>(QStringLiteral("EndFund"), QStringLiteral("期末结存"));
    CreateDataSet();
}

// PostEdits makes sure any value still being typed into the criteria is saved before the dates are
// read.
void THouseTotalSet::Open(TPeriodWhere& where)
{
    where.PostEdits();
    const QDate begin = where.BeginDate(), end = where.EndDate();
    TDataSet& ds = *DataSet();
    TSetFill fill(ds);

    struct TRow {
        int Id;
        QVariant Name;
    };
    std::vector<TRow> houses;
    {
        // Warehouses are listed in Id order, and each one gets a row even when it has no stock or
        // lines.
        QSqlQuery q = selectOrReport(Database(), QStringLiteral("select Id, Name from warehouse order by Id"));
        while (q.next())
            houses.push_back({q.value(0).toInt(), q.value(1)});
    }
    // The opening balance is the closing balance at the end of the day before the period begins.
    THouseCalc opening(m_database), closing(m_database);
    opening.Open(begin.addDays(-1));
    closing.Open(end);

    // (BizId, warehouse, sign) → amount
    QHash<QString, double> period;
    {
        // Each row is keyed by "BizId;warehouse;sign", for example "0;3;-1" for the returns
        // received by warehouse 3.
        QSqlQuery q = selectOrReport(Database(), sqlOf(kHousePeriod), periodParams(begin, end));
        while (q.next())
            period[QStringLiteral("%1;%2;%3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt())] +=
                num(q.value(3));
    }
    for (const TRow& h : houses) {
        const auto find = [&](int bizId, int sign) -> QVariant {
            const auto it = period.constFind(QStringLiteral("%1;%2;%3").arg(bizId).arg(h.Id).arg(sign));
            return it == period.constEnd() ? QVariant() : QVariant(*it);
        };
        // A missing key gives an invalid QVariant, which shows blank.
        const QVariant in0 = find(0, 1), in1 = find(0, -1), out0 = find(1, 1), out1 = find(1, -1);
        const QVariant mv0 = find(2, 1), mv1 = find(3, -1), rg0 = find(4, 1), rg1 = find(5, -1);
        // Unlike the ware and class sets, the net column is always a number: when both sides are
        // missing it is 0.
        const auto diff = [](const QVariant& a, const QVariant& b) { return QVariant(fieldNum(a) - fieldNum(b)); };
        // The values follow the columns in order: id, name, opening, three receipt amounts, three
        // issue amounts, three move amounts, three regulation amounts and closing.
        ds.AppendFilled({h.Id, h.Name, opening.Balance(h.Id), in0, in1, diff(in0, in1), out0, out1, diff(out0, out1), mv0, mv1,
                         diff(mv0, mv1), rg0, rg1, diff(rg0, rg1), closing.Balance(h.Id)});
    }
}

// Called with house >= 1 rather than m_oneHouse, so the statement follows the warehouse that was
// actually chosen.
QString TWareTotalSet::PeriodSql(bool oneHouse) { return sqlOf(oneHouse ? kWarePeriodHouse : kWarePeriodAll); }

// `oneHouse` decides once whether the move columns exist; Open appends its values to match that
// layout.
TWareTotalSet::TWareTotalSet(bool oneHouse, TDatabase* database) : TTotalSetBase(database), m_oneHouse(oneHouse)
{
    AddWareColumns(*DataSet(), false);
    const QString qty = QuantityFormat();
    addNum<TFloatField>(*this, QStringLiteral("StockA"), two("期初结存", "数量"), qty);
    AddFieldDef<TStockFundField>(QStringLiteral("FundA"), two("期初结存", "金额"));
    addNum<TFloatField>(*this, QStringLiteral("InQty"), two("本期入库", "数量"), qty);
    AddFieldDef<TStockFundField>(QStringLiteral("InFund"), two("本期入库", "金额"));
    addNum<TFloatField>(*this, QStringLiteral("OutQty"), two("本期出库", "数量"), qty);
    AddFieldDef<TStockFundField>(QStringLiteral("OutFund"), two("本期出库", "金额"));
    addNum<TFloatField>(*this, QStringLiteral("ReguQty"), two("本期盘点", "数量"), qty);
    AddFieldDef<TStockFundField>(QStringLiteral("ReguFund"), two("本期盘点", "金额"));
    if (oneHouse) {
        addNum<TFloatField>(*this, QStringLiteral("MoveQty"), two("本期调拨", "数量"), qty);
        AddFieldDef<TStockFundField>(QStringLiteral("MoveFund"), two("本期调拨", "金额"));
        addNum<TFloatField>(*this, QStringLiteral("MoveInQty"), two("本期拨入", "数量"), qty);
        AddFieldDef<TStockFundField>(QStringLiteral("MoveInFund"), two("本期拨入", "金额"));
        addNum<TFloatField>(*this, QStringLiteral("MoveOutQty"), two("本期拨出", "数量"), qty);
        AddFieldDef<TStockFundField>(QStringLiteral("MoveOutFund"), two("本期拨出", "金额"));
    }
    addNum<TFloatField>(*this, QStringLiteral("StockZ"), two("期末结存", "数量"), qty);
    AddFieldDef<TStockFundField>(QStringLiteral("FundZ"), two("期末结存", "金额"));
    // a row whose opening and movements do not add up to its closing shows by how much
    addNum<TFloatField>(*this, QStringLiteral("PingHeingQty"), two("平衡", "数量"), qty);
    AddFieldDef<TStockFundField>(QStringLiteral("PingHeing"), two("平衡", "金额"));
    CreateDataSet();
}

void TWareTotalSet::Open(TPeriodWhere& where)
{
    // The TReportOpen object lives for the whole method; its Seconds() becomes the reported time.
    const TReportOpen open(*this, where);
    const QDate begin = where.BeginDate(), end = where.EndDate();
    // The all-warehouse layout always uses -1. The one-warehouse layout uses HouseId2, which may
    // also be -1, and then the all-warehouse statements run.
    const int house = m_oneHouse ? where.HouseId2() : -1;
    TDataSet& ds = *DataSet();

    const std::vector<TWareListRow> wares = ListWares(Database(), where);
    const int n = int(wares.size());
    // Progress runs over 4·n steps, a quarter each for listing, opening, closing and filling.
    // These loops step the bar through the quarters whose work is already done.
    for (int k = 0; k < n; ++k)
        Progress(4 * n, k + 1);

    TWareCalc opening(m_database), closing(m_database);
    // Both calculators share the set's rounding, so their quantities round to the same decimals as
    // the gap below.
    opening.Rounding = closing.Rounding = Rounding;
    opening.Open(house, begin.addDays(-1));
    for (int k = 0; k < n; ++k)
        Progress(4 * n, n + k + 1);
    closing.Open(house, end);
    for (int k = 0; k < n; ++k)
        Progress(4 * n, 2 * n + k + 1);

    // (ware, IoId) → quantity and amount sums
    struct TSum {
        double Qty = 0, Fund = 0;
    };
    QHash<qint64, TSum> period;
    {
        QSqlQuery q = selectOrReport(Database(), PeriodSql(house >= 1), periodParams(begin, end, house));
        while (q.next()) {
            // Each (ware, IoId) pair gets its own key, wareId·8 + IoId; IoId is at most 5, so keys
            // cannot collide. For example, ware 12 with regulation (3) gives 99.
            TSum& s = period[q.value(0).toLongLong() * 8 + q.value(1).toInt()];
            s.Qty += num(q.value(2));
            s.Fund += num(q.value(3));
        }
    }

    for (int k = 0; k < n; ++k) {
        const TWareListRow& w = wares[size_t(k)];
        QVariantList row = WareColumnValues(w, false);
        const TWareCalc::TBalance a = opening.Balance(w.Id), z = closing.Balance(w.Id);
        row << nonZero(a.Qty) << nonZero(a.Fund);
        // Fills the two values only when the period has lines of that kind, so a kind with no
        // lines leaves blank cells.
        const auto io = [&](int ioId, QVariant* qty, QVariant* fund) {
            const auto it = period.constFind(qint64(w.Id) * 8 + ioId);
            if (it != period.constEnd()) {
                *qty = it->Qty;
                *fund = it->Fund;
            }
        };
        QVariant inQ, inF, outQ, outF, rgQ, rgF, miQ, miF, moQ, moF;
        io(1, &inQ, &inF);
        io(2, &outQ, &outF);
        io(3, &rgQ, &rgF);
        row << inQ << inF << outQ << outF << rgQ << rgF;
        // The expected closing is the opening plus receipts, minus issues, plus regulation.
        // Regulation amounts already carry their sign.
        double computed = a.Fund + fieldNum(inF) - fieldNum(outF) + fieldNum(rgF);
        double computedQty = a.Qty + fieldNum(inQ) - fieldNum(outQ) + fieldNum(rgQ);
        if (m_oneHouse) {
            io(4, &miQ, &miF);
            io(5, &moQ, &moF);
            const double mvF = fieldNum(miF) - fieldNum(moF);
            // The net move column is moves in minus moves out, followed by the raw in and out
            // sums, in column order.
            row << nonZero(fieldNum(miQ) - fieldNum(moQ)) << nonZero(mvF) << miQ << miF << moQ << moF;
            computed += mvF;
            computedQty += fieldNum(miQ) - fieldNum(moQ);
        }
        row << nonZero(z.Qty) << nonZero(z.Fund);
        // The quantity gap is rounded to the quantity decimals and left blank when zero. For
        // example, opening 10, in 5 and out 3 give 12; a closing of 12 leaves it blank.
        const double qtyGap = RoundTo(z.Qty - computedQty, Rounding.QtyDecimals);
        row << (qtyGap == 0 ? QVariant() : QVariant(qtyGap));
        // The amount gap is left blank when the amounts match to four decimals; otherwise it holds
        // the closing minus the computed value.
        row << (SameAmount4(z.Fund, computed) ? QVariant() : QVariant(z.Fund - computed));
        ds.AppendFilled(row);
        Progress(4 * n, 3 * n + k + 1);
    }
    SetLostTime(open.Seconds());
}

// `oneHouse` adds the move columns and makes Open read the warehouse statements.
TWclassTotalSet::TWclassTotalSet(bool oneHouse, TDatabase* database) : TTotalSetBase(database), m_oneHouse(oneHouse)
{
    AddFieldDef<TStringField>(QStringLiteral("WclassCode"), QStringLiteral("分类编码"), true, 50);
    AddFieldDef<TStringField>(QStringLiteral("WclassName"), QStringLiteral("分类名称"), true, 50);
    AddFieldDef<TStringField>(QStringLiteral("WclassName2"), QStringLiteral("分类项目"), true, 50);
    AddFieldDef<TStockFundField>(QStringLiteral("BeginFund"), QStringLiteral("期初结存"));
    addHouseFundColumns(*this, oneHouse);
    AddFieldDef<TStockFundField>(QStringLiteral("EndFund"), QStringLiteral("期末结存"));
    AddFieldDef<TStockFundField>(QStringLiteral("PingHeing"), QStringLiteral("平衡"));
    CreateDataSet();
}

void TWclassTotalSet::Open(TPeriodWhere& where)
{
    const TReportOpen open(*this, where);
    const QDate begin = where.BeginDate(), end = where.EndDate();
    const int house = m_oneHouse ? where.HouseId2() : -1;
    TDataSet& ds = *DataSet();

    struct TClassRow {
        QString Code, Name, Name2;
    };
    std::vector<TClassRow> rows;
    // The list is bracketed by the pseudo codes "all" and "null", which TWclassCalc::sum treats
    // specially.
    const QString all = QStringLiteral("全部"), nulled = QStringLiteral("未分类");
    rows.push_back({QStringLiteral("all"), all, all});
    {
        QSqlQuery q = selectOrReport(Database(), QStringLiteral("select Code, Name from wareclass order by Code"));
        while (q.next()) {
            const QString code = q.value(0).toString();
            const QString name = QStringLiteral("    ") + q.value(1).toString();
            // Names are indented by code length: each character beyond two adds two spaces, so
            // 2-character codes get none, 4-character codes get 4 and 6-character codes get 8.
            rows.push_back({code, name, QString(std::max<int>(0, 2 * int(code.size()) - 4), u' ') + name});
        }
    }
    rows.push_back({QStringLiteral("null"), nulled, nulled});
    // n counts only the real classes; "all" and "null" are left out of the progress total.
    const int n = int(rows.size()) - 2;
    for (int k = 0; k < n; ++k)
        Progress(4 * n, k + 1);

    TWclassCalc period(m_database), opening(m_database), closing(m_database);
    period.OpenPeriod(begin, end, house);
    opening.OpenBalance(begin.addDays(-1), house);
    // The opening is taken at the end of the day before the period begins; the three calculators
    // are filled independently.
    closing.OpenBalance(end, house);

    int k = 0;
    for (const TClassRow& r : rows) {
        QVariantList row{r.Code, r.Name, r.Name2};
        const QVariant a = opening.Balance(r.Code), z = closing.Balance(r.Code);
        row << a;
        double computed = fieldNum(a);
        // Appends gross, reverse and net for one kind and adds the net to the expected closing
        // with `direction`, which is -1 for issues.
        const auto pair = [&](int biz0, int biz1, int sign1, int sign2, int direction) {
            const QVariant v0 = period.PeriodSum(biz0, sign1, r.Code), v1 = period.PeriodSum(biz1, sign2, r.Code);
            const double d = fieldNum(v0) - fieldNum(v1);
            row << v0 << v1 << nonZero(d);
            computed += direction * d;
        };
        // The order of these calls fixes the column order: receipts, issues, moves (for one
        // warehouse only) and regulation. Regulation losses arrive positive from BizId 5 and are
        // subtracted like returns.
        pair(0, 0, 1, -1, 1);
        pair(1, 1, 1, -1, -1);
        if (m_oneHouse)
            pair(2, 3, 1, -1, 1);
        pair(4, 5, 1, -1, 1);
        // The closing comes first, then the gap, which is blank when it matches opening plus net
        // movements to four decimals.
        row << z << (SameAmount4(fieldNum(z), computed) ? QVariant() : QVariant(fieldNum(z) - computed));
        ds.AppendFilled(row);
        // Only the real class rows, at positions 1 to n, advance the second quarter; "all" at 0
        // and "null" at n+1 do not.
        if (k >= 1 && k <= n)
            Progress(4 * n, n + k);
        ++k;
    }
    // The last two quarters have no work of their own and are stepped through here so the bar
    // reaches its end.
    for (int j = 0; j < n; ++j)
        Progress(4 * n, 2 * n + j + 1);
    for (int j = 0; j < n; ++j)
        Progress(4 * n, 3 * n + j + 1);
    SetLostTime(open.Seconds());
}
