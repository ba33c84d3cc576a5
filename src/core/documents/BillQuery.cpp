/*
 * Builds the bill search's criteria records and result sets and turns the criteria into SQL. Each
 * criteria class, TIoBillReport for put-in and take-out, TMoveWhere and TRegulateFndr, is a
 * one-record client dataset the user fills in; every query first posts its pending edit.
 * Conditions are collected in TConditions lists whose parameter names come from one counter per
 * statement, so a list embedded in another keeps its names unique. Bill lists filter the master
 * table, with ware and line-note criteria as Id-in subqueries; line lists and ware sums filter the
 * joined master, detail and ware rows. The result-set constructors lay out the columns those
 * statements select.
 */
#include "BillQuery.h"
#include "masterdata/WareColumn.h"

#include "masterdata/FundField.h"
#include "masterdata/IdFlds.h"
#include "masterdata/MasterSet.h"
#include "services/Captions.h"
#include "services/DisplayFormats.h"

namespace {

// A list of " and <condition>" texts with their parameters. Typed text becomes a parameter
// whose like pattern escapes the wildcards, so "'", "%", "_", "!" and "\" find themselves.
class TConditions {
public:
    // The counter is shared, not owned: lists built with the same counter name their parameters
    // C1, C2, C3 and so on without clashes.
    explicit TConditions(int* counter) : m_counter(counter) {}

    // A substring test, case-insensitive on both engines.
    void Like(const QString& column, const QString& text)
    {
        if (text.isEmpty())
            return;
        const QString name = next();
        // Example: Like("UserCode", text) with the counter at 0 adds " and upper(UserCode) like
        // upper(:C1) escape '!'" and binds C1 to the escaped text between two % signs, so it
        // matches anywhere in the column.
        m_text += QStringLiteral(" and upper(%1) like upper(:%2) escape '!'").arg(column, name);
        m_params << MakeParam(name, QStringLiteral("%") + EscapeLike(text) + QStringLiteral("%"));
    }
    void Id(const QString& column, const TField* field)
    {
        // A null field and any Id of 0 or below set no criterion.
        const int id = field->IsNull() ? 0 : field->AsInteger();
        if (id <= 0)
            return;
        const QString name = next();
        m_text += QStringLiteral(" and %1=:%2").arg(column, name);
        m_params << MakeParam(name, id);
    }
    void Date(const QString& comparison, const TField* field)
    {
        const QDate d = field->AsDate();
        // An empty or invalid date sets no bound, so either end of the range can stay open.
        if (!d.isValid())
            return;
        const QString name = next();
        // The comparison sits between BizDate and the parameter, giving for instance " and
        // BizDate>=:C2".
        m_text += QStringLiteral(" and BizDate%1:%2").arg(comparison, name);
        m_params << MakeParam(name, d);
    }
    void Dates(const TField* begin, const TField* end)
    {
        Date(QStringLiteral(">="), begin);
        Date(QStringLiteral("<="), end);
    }
    // A condition of another list, e.g. the subquery over the ware conditions.
    void Raw(const QString& condition, const TDBParameters& params)
    {
        m_text += QStringLiteral(" and ") + condition;
        m_params << params;
    }

    bool IsEmpty() const { return m_text.isEmpty(); }
    QString Text() const { return m_text; }
    // Without its leading " and ", for use after "where".
    QString Bare() const { return m_text.mid(5); }
    QString Where() const { return IsEmpty() ? QString() : QStringLiteral(" where ") + Bare(); }
    const TDBParameters& Params() const { return m_params; }

private:
    // Pre-increments, so the first name is C1.
    QString next() { return QStringLiteral("C%1").arg(++*m_counter); }

    int* m_counter;
    QString m_text;
    TDBParameters m_params;
};

// The ware columns every line and summary statement selects.
const QLatin1String kWareColumns(
    " w.Code as WareCode, w.Name as WareName, w.PartNo as WarePartNo, w.Brand as WareBrand,"
    " w.Package as WarePackage, w.Unit as WareUnit, w.Location as WareLocation");

// The summary's grouping; wares without a class sort first on both engines.
const QLatin1String kSumTail(
    " group by WareId, w.ClassId, w.Code, w.Name, w.PartNo, w.Brand, w.Package, w.Unit, w.Location"
    " order by coalesce(w.ClassId,''), w.Code, w.Name, w.PartNo, w.Brand, WareId");

// Bills with at least one line of a matching ware, and with at least one line whose note matches.
void addLineSubqueries(TConditions& list, const QString& detailTable, const TConditions& wares, const TField* dlNote,
                       int* counter)
{
    // The ware list's conditions go inside the subquery's where without their leading " and ", and
    // its parameters travel with it; it must have been built on the same counter as list.
    if (!wares.IsEmpty())
        list.Raw(QStringLiteral("Id in (select MastId from %1 where WareId in (select Id from ware where %2))")
                     .arg(detailTable, wares.Bare()),
                 wares.Params());
    // The note list takes the same counter, so its parameter follows the names already given.
    TConditions note(counter);
    note.Like(QStringLiteral("[dlNote]"), dlNote->AsString());
    if (!note.IsEmpty())
        list.Raw(QStringLiteral("Id in (select MastId from %1 where %2)").arg(detailTable, note.Bare()), note.Params());
}

// The ware criteria on the columns of `ware` (prefix "w." in the line statements).
void addWareConditions(TConditions& list, const QString& prefix, const TField* lookId, const TField* code,
                       const TField* name, const TField* partNo)
{
    list.Like(prefix + QStringLiteral("LookId"), lookId->AsString());
    list.Like(prefix + QStringLiteral("Code"), code->AsString());
    list.Like(prefix + QStringLiteral("Name"), name->AsString());
    list.Like(prefix + QStringLiteral("PartNo"), partNo->AsString());
}

// Whether any ware criterion is set: only then do the lines need the ware to be selected.
bool wareCriteria(const TField* lookId, const TField* code, const TField* name, const TField* partNo)
{
    return !lookId->AsString().isEmpty() || !code->AsString().isEmpty() || !name->AsString().isEmpty() ||
           !partNo->AsString().isEmpty();
}

template <class F>
F* addText(TZnClientDataSet& set, const QString& name, const QString& label, int size)
{
    return set.AddFieldDef<F>(name, label, true, size);
}

// Posts the pending edit of a one-record criteria set, keeping it the one record.
void postCriteria(TDataSet& ds)
{
    // Nothing is posted unless InEditMode reports a pending edit; UpdateRecord runs before Post so
    // the record is stored with the pending values.
    if (InEditMode(ds)) {
        ds.UpdateRecord();
        ds.Post();
    }
}

// Every criterion cleared, dates included: the one record, empty.
void clearCriteria(TDataSet& ds)
{
    // Whatever state it starts in, the set ends with exactly one empty, posted, current record: it
    // is created if inactive, any edit is cancelled, every record is deleted and a blank one
    // appended.
    if (!ds.Active())
        ds.CreateDataSet();
    ds.Cancel();
    while (!ds.IsEmpty()) {
        ds.First();
        ds.Delete();
    }
    ds.Append();
    ds.Post();
    ds.First();
}

} // namespace

// ---------------------------------------------------------------- result sets

namespace {

// The line's ware columns (LineWareColumns); the WareId field.
TField* addLineWare(TSqlSetBase& set)
{
    // id stays null if LineWareColumns holds no Id column.
    TField* id = nullptr;
    for (TWareColumn c : LineWareColumns) {
        TField* f = AddWareColumn(*set.DataSet(), c);
        if (c == TWareColumn::Id)
            id = f;
    }
    return id;
}

void addBillHead(TSqlSetBase& set, int kindId, TField** typeId, TField** billId)
{
    *typeId = set.AddField<TIntegerField>(QStringLiteral("KindId"), QStringLiteral("KindId"), false);
    Q_UNUSED(kindId);
    *billId = set.AddField<TIntegerField>(QStringLiteral("Id"), QStringLiteral("Id"), false);
    set.AddField<TStringField>(QStringLiteral("Code"), QStringLiteral("编号"), true, 20);
    set.AddField<TStringField>(QStringLiteral("UserCode"), QStringLiteral("单号"), true, 30);
    TField* date = set.AddField<TDateField>(QStringLiteral("BizDate"), QStringLiteral("日期"));
    date->DisplayFormat = QStringLiteral("yyyy-MM-dd");
}

void addBillTail(TSqlSetBase& set)
{
    set.AddField<TStringField>(QStringLiteral("Billman"), QStringLiteral("制单人"), true, 20);
    set.AddField<TDateTimeField>(QStringLiteral("BillTime"), QStringLiteral("制单时间"));
    set.AddField<TStringField>(QStringLiteral("Checkman"), QStringLiteral("审核人"), true, 20);
    set.AddField<TDateTimeField>(QStringLiteral("CheckTime"), QStringLiteral("审核时间"));
    set.AddField<TStringField>(QStringLiteral("Note"), QStringLiteral("备注"), true, 50);
}

void addLineTail(TSqlSetBase& set, const QString& qty, const QString& fund, TField** qtyFld, TField** fundFld)
{
    *qtyFld = set.AddField<TFloatField>(qty, QStringLiteral("数量"));
    (*qtyFld)->DisplayFormat = QuantityFormat();
    TField* price = set.AddField<TFloatField>(QStringLiteral("Price"), QStringLiteral("单价"));
    price->DisplayFormat = PriceFormat();
    *fundFld = set.AddField<TFloatField>(fund, QStringLiteral("金额"));
    (*fundFld)->DisplayFormat = QStringLiteral("#,0.00");
    set.AddField<TStringField>(QStringLiteral("dlNote"), QStringLiteral("明细备注"), true, 50);
    // the line's own number: where the next page of a line list starts
    set.AddField<TIntegerField>(QStringLiteral("dlId"), QStringLiteral("dlId"), false);
}

} // namespace

// Lays out a put-in or take-out line list: bill head, warehouse, handler and department Ids, the
// kind's sign, type and party Ids, batch number, bill tail, ware columns and line tail, with
// quantity and amount under the sQty and sFund names the line statement gives them.
template <class Sign, class Type, class Party>
void TIoRecordSet::AddColumns()
{
    addBillHead(*this, 0, &TypeIdFld, &BillIdFld);
    TDataSet* ds = DataSet();
    AddIdField<THouseIdFld>(ds);
    AddIdField<THandmanIdFld>(ds);
    AddIdField<TDeptIdFld>(ds);
    AddIdField<Sign>(ds);
    AddIdField<Type>(ds);
    AddIdField<Party>(ds);
    AddField<TStringField>(QStringLiteral("BatchNo"), CaptionOf(CaptionKey::BatchNo), true, 30);
    addBillTail(*this);
    WareIdFld = addLineWare(*this);
    addLineTail(*this, QStringLiteral("sQty"), QStringLiteral("sFund"), &QtyFld, &FundFld);
}

TPutinRecordSet::TPutinRecordSet(TDatabase* database)
{
    SetDatabase(database);
    AddColumns<TPutinSignIdFld, TPutinTypeIdFld, TSupplierIdFld>();
}

TTakeoutRecordSet::TTakeoutRecordSet(TDatabase* database)
{
    SetDatabase(database);
    AddColumns<TTakeoutSignIdFld, TTakeoutTypeIdFld, TClientIdFld>();
}

// Move lines show two warehouses, so both Id fields and their looked-up names get their own
// captions; the amount is dFund, as TMoveWhere's statement aliases it.
TMoveWareQrySet::TMoveWareQrySet(TDatabase* database) : TRecordSet(database)
{
    addBillHead(*this, 2, &TypeIdFld, &BillIdFld);
    TDataSet* ds = DataSet();
    TInHouseIdFld* in = AddIdField<TInHouseIdFld>(ds);
    in->SetDisplayLabel(QStringLiteral("调入仓"));
    in->LookupField(0)->SetDisplayLabel(QStringLiteral("调入仓库"));
    in->LookupField(0)->Size = 30;
    TOutHouseIdFld* out = AddIdField<TOutHouseIdFld>(ds);
    out->SetDisplayLabel(QStringLiteral("调出仓"));
    out->LookupField(0)->SetDisplayLabel(QStringLiteral("调出仓库"));
    out->LookupField(0)->Size = 30;
    AddIdField<THandmanIdFld>(ds);
    addBillTail(*this);
    WareIdFld = addLineWare(*this);
    addLineTail(*this, QStringLiteral("Qty"), QStringLiteral("dFund"), &QtyFld, &FundFld);
}

TWareSumSet::TWareSumSet(TDatabase* database) : TRecordSet(database)
{
    WareIdFld = addLineWare(*this);
    // The summary's fields take the tQty, tFund and tCnt names that both summary statements alias.
    QtyFld = AddField<TFloatField>(QStringLiteral("tQty"), QStringLiteral("数量"));
    QtyFld->DisplayFormat = QuantityFormat();
    FundFld = DataSet()->AddField<TFundField>(QStringLiteral("tFund"), QStringLiteral("金额"));
    CntFld = AddField<TIntegerField>(QStringLiteral("tCnt"), QStringLiteral("笔数"));
}

// ---------------------------------------------------------------- put-in and take-out criteria

TIoBillReport::TIoBillReport(const TBillKindInfo& kind, const QString& partyColumn, std::unique_ptr<TBillMaster> bills,
                             std::unique_ptr<TIoRecordSet> lines, std::unique_ptr<TWareSumSet> sum)
    : m_kind(kind), m_party(partyColumn), m_bills(std::move(bills)), m_lines(std::move(lines)), m_sum(std::move(sum))
{
}

TIoBillReport::~TIoBillReport() = default;

// Party and Type pick the kind's party and type Id field classes. The constructor reads PartyIdFld
// and TypeIdFld after this has run; the set ends created and cleared to one empty record.
template <class Party, class Type>
void TIoBillReport::AddCriteria()
{
    BeginDateFld = AddFieldDef<TDateTimeField>(QStringLiteral("BeginDate"), QStringLiteral("开始日期"));
    EndDateFld = AddFieldDef<TDateTimeField>(QStringLiteral("EndDate"), QStringLiteral("截止日期"));
    CodeFld = addText<TStringField>(*this, QStringLiteral("Code"), QStringLiteral("编号"), 30);
    UserCodeFld = addText<TStringField>(*this, QStringLiteral("UserCode"), QStringLiteral("单号"), 30);
    BatchNoFld = addText<TStringField>(*this, QStringLiteral("BatchNo"), CaptionOf(CaptionKey::BatchNo), 30);
    NoteFld = addText<TStringField>(*this, QStringLiteral("Note"), QStringLiteral("备注(主)"), 50);
    dlNoteFld = addText<TStringField>(*this, QStringLiteral("dlNote"), QStringLiteral("备注(细)"), 50);
    WareLookIdFld = addText<TStringField>(*this, QStringLiteral("WareLookId"), QStringLiteral("助查码"), 20);
    WareCodeFld = addText<TStringField>(*this, QStringLiteral("WareCode"), QStringLiteral("货号"), 50);
    WareNameFld = addText<TStringField>(*this, QStringLiteral("WareName"), CaptionOf(CaptionKey::WareName), 50);
    WarePartNoFld = addText<TStringField>(*this, QStringLiteral("WarePartNo"), CaptionOf(CaptionKey::WarePartNo), 200);
    TDataSet* ds = DataSet();
    PartyIdFld = AddIdField<Party>(ds);
    DeptIdFld = AddIdField<TDeptIdFld>(ds);
    HouseIdFld = AddIdField<THouseIdFld>(ds);
    TypeIdFld = AddIdField<Type>(ds);
    HandmanIdFld = AddIdField<THandmanIdFld>(ds);
    CreateDataSet();
    Reset();
}

void TIoBillReport::PostEdits() { postCriteria(*DataSet()); }

void TIoBillReport::Reset() { clearCriteria(*DataSet()); }

int TIoBillReport::QueryBills()
{
    // Example: with only Code 12 and HouseId 3 set, the statement is "select * from <master> where
    // upper(<master>.Code) like upper(:C1) escape '!' and HouseId=:C2 order by BizDate, Code, Id";
    // with no criterion Where() is empty and every bill is selected.
    PostEdits();
    const QString& master = m_kind.MasterTable;
    int counter = 0;
    TConditions list(&counter);
    list.Dates(BeginDateFld, EndDateFld);
    list.Like(master + QStringLiteral(".Code"), CodeFld->AsString());
    list.Like(QStringLiteral("UserCode"), UserCodeFld->AsString());
    list.Like(QStringLiteral("BatchNo"), BatchNoFld->AsString());
    list.Like(master + QStringLiteral(".[Note]"), NoteFld->AsString());
    list.Id(m_party, PartyIdFld);
    list.Id(QStringLiteral("DeptId"), DeptIdFld);
    list.Id(QStringLiteral("HouseId"), HouseIdFld);
    list.Id(QStringLiteral("HandmanId"), HandmanIdFld);
    list.Id(QStringLiteral("TypeId"), TypeIdFld);
    TConditions wares(&counter);
    addWareConditions(wares, QString(), WareLookIdFld, WareCodeFld, WareNameFld, WarePartNoFld);
    addLineSubqueries(list, m_kind.DetailTable, wares, dlNoteFld, &counter);
    return m_bills->OpenSql(QStringLiteral("select * from %1%2 order by BizDate, Code, Id").arg(master, list.Where()),
                            list.Params());
}

namespace {

// The line and summary conditions of a put-in or take-out statement.
TConditions ioLineConditions(TIoBillReport& r, const QString& master, const QString& party, int* counter)
{
    // Unlike the bill list, the line note and ware criteria filter the joined rows themselves, so
    // only matching lines come back, not every line of a matching bill.
    TConditions list(counter);
    list.Dates(r.BeginDateFld, r.EndDateFld);
    list.Like(master + QStringLiteral(".Code"), r.CodeFld->AsString());
    list.Like(QStringLiteral("UserCode"), r.UserCodeFld->AsString());
    list.Like(QStringLiteral("BatchNo"), r.BatchNoFld->AsString());
    list.Like(master + QStringLiteral(".[Note]"), r.NoteFld->AsString());
    list.Like(QStringLiteral("[dlNote]"), r.dlNoteFld->AsString());
    list.Id(party, r.PartyIdFld);
    list.Id(QStringLiteral("DeptId"), r.DeptIdFld);
    list.Id(QStringLiteral("HouseId"), r.HouseIdFld);
    list.Id(QStringLiteral("HandmanId"), r.HandmanIdFld);
    list.Id(QStringLiteral("TypeId"), r.TypeIdFld);
    addWareConditions(list, QStringLiteral("w."), r.WareLookIdFld, r.WareCodeFld, r.WareNameFld, r.WarePartNoFld);
    return list;
}

} // namespace

TLineQuery TIoBillReport::LineQuery()
{
    PostEdits();
    const QString& m = m_kind.MasterTable;
    const QString& d = m_kind.DetailTable;
    int counter = 0;
    const TConditions list = ioLineConditions(*this, m, m_party, &counter);
    TLineQuery q;
    // Placeholders: %1 master table, %2 kind number, %3 detail table, %4 party column, %5 ware
    // columns. Quantity and amount are multiplied by the line's SignId, so the list shows signed
    // values.
    q.Columns = QStringLiteral("%2 as KindId, %1.Id, %1.Code, UserCode, BizDate, HouseId, HandmanId, DeptId, SignId, TypeId,"
                               " %4, BatchNo, Billman, BillTime, Checkman, CheckTime, %1.[Note], WareId,%5,"
                               " SignId*Qty as sQty, Price, SignId*%3.Fund as sFund, dlNote, %3.dlId")
                    .arg(m)
                    .arg(int(m_kind.Kind))
                    .arg(d, m_party, kWareColumns);
    // the bills lead: a list in date order then starts at its first bills, not after a sort of every line
    q.From = QStringLiteral("from %1 cross join %2 cross join ware w where %1.Id=MastId and %2.WareId=w.Id %3")
                 .arg(m, d, list.Text());
    // every line's ware exists (the database keeps to it): the sums join it only to select by it
    q.SumFrom = wareCriteria(WareLookIdFld, WareCodeFld, WareNameFld, WarePartNoFld)
        ? QStringLiteral("from %2, %1, ware w where %1.Id=MastId and %2.WareId=w.Id %3").arg(m, d, list.Text())
        : QStringLiteral("from %2, %1 where %1.Id=MastId %3").arg(m, d, list.Text());
    q.Params = list.Params();
    q.Master = m;
    q.Detail = d;
    // QtySum and FundSum are the same signed expressions as the sQty and sFund columns, for totals
    // over the line statement.
    q.QtySum = QStringLiteral("SignId*Qty");
    q.FundSum = QStringLiteral("SignId*%1.Fund").arg(d);
    return q;
}

int TIoBillReport::QueryLines()
{
    const TLineQuery q = LineQuery();
    // The statement and its parameters come from LineQuery, which has already posted the pending
    // edit.
    return m_lines->OpenSql(q.Sql(), q.Params);
}

int TIoBillReport::QueryWareSum()
{
    PostEdits();
    const QString& m = m_kind.MasterTable;
    const QString& d = m_kind.DetailTable;
    int counter = 0;
    const TConditions list = ioLineConditions(*this, m, m_party, &counter);
    // Groups the same filtered rows as the line list by ware: tQty and tFund are signed sums, tCnt
    // the number of lines per ware.
    const QString sql = QStringLiteral("select WareId,%3, sum(SignId*Qty) as tQty, sum(SignId*%2.Fund) as tFund,"
                                       " count(*) as tCnt from %1, %2, ware w where %1.Id=%2.MastId and WareId=w.Id %4")
                            .arg(m, d, kWareColumns, list.Text()) + kSumTail;
    return m_sum->OpenSql(sql, list.Params());
}

TPutinReport::TPutinReport(TDatabase* database)
    : TIoBillReport(PutinKind(), QStringLiteral("SupplierId"), std::make_unique<TPutinMaster>(database),
                    std::make_unique<TPutinRecordSet>(database), std::make_unique<TPutinWareSumSet>(database))
{
    AddCriteria<TSupplierIdFld, TPutinTypeIdFld>();
    // These casts hold because the base was given exactly these types in the initializer list
    // above; AddCriteria must run first to set PartyIdFld and TypeIdFld.
    SupplierIdFld = static_cast<TSupplierIdFld*>(PartyIdFld);
    PutinTypeIdFld = static_cast<TPutinTypeIdFld*>(TypeIdFld);
    BillSet = static_cast<TPutinMaster*>(&BillList());
    WareSumSet = static_cast<TPutinWareSumSet*>(&SumSet());
    WareBizrecordSet = static_cast<TPutinRecordSet*>(&LineSet());
}

TTakeoutReport::TTakeoutReport(TDatabase* database)
    : TIoBillReport(TakeoutKind(), QStringLiteral("ClientId"), std::make_unique<TTakeoutMaster>(database),
                    std::make_unique<TTakeoutRecordSet>(database), std::make_unique<TTakeoutWareSumSet>(database))
{
    AddCriteria<TClientIdFld, TTakeoutTypeIdFld>();
    ClientIdFld = static_cast<TClientIdFld*>(PartyIdFld);
    TakeoutTypeIdFld = static_cast<TTakeoutTypeIdFld*>(TypeIdFld);
    BillSet = static_cast<TTakeoutMaster*>(&BillList());
    WareSumSet = static_cast<TTakeoutWareSumSet*>(&SumSet());
    WareBizrecordSet = static_cast<TTakeoutRecordSet*>(&LineSet());
}

// ---------------------------------------------------------------- move criteria

TMoveWhere::TMoveWhere()
{
    BeginDateFld = AddFieldDef<TDateTimeField>(QStringLiteral("BeginDate"), QStringLiteral("起始日期"));
    EndDateFld = AddFieldDef<TDateTimeField>(QStringLiteral("EndDate"), QStringLiteral("截止日期"));
    CodeFld = addText<TStringField>(*this, QStringLiteral("Code"), QStringLiteral("编号"), 20);
    UserCodeFld = addText<TStringField>(*this, QStringLiteral("UserCode"), QStringLiteral("单号"), 30);
    WareCodeFld = addText<TStringField>(*this, QStringLiteral("WareCode"), QStringLiteral("货号"), 50);
    WareLookIdFld = addText<TStringField>(*this, QStringLiteral("WareLookId"), QStringLiteral("货品助查码"), 20);
    WareNameFld = addText<TStringField>(*this, QStringLiteral("WareName"), CaptionOf(CaptionKey::WareName), 50);
    WarePartNoFld = addText<TStringField>(*this, QStringLiteral("WarePartNo"), CaptionOf(CaptionKey::WarePartNo), 200);
    TDataSet* ds = DataSet();
    InIdFld = AddIdField<TInHouseIdFld>(ds);
    OutIdFld = AddIdField<TOutHouseIdFld>(ds);
    HandmanIdFld = AddIdField<THandmanIdFld>(ds);
    NoteFld = addText<TStringField>(*this, QStringLiteral("Note"), QStringLiteral("备注(主)"), 50);
    dlNoteFld = addText<TStringField>(*this, QStringLiteral("dlNote"), QStringLiteral("备注(细)"), 50);
    CreateDataSet();
    Reset();
}

TMoveWhere::~TMoveWhere() = default;

int TMoveWhere::QueryBills(TBillMaster& bills)
{
    PostEdits();
    int counter = 0;
    TConditions list(&counter);
    // Only the move table is in this statement's from, so its columns need no prefix.
    list.Like(QStringLiteral("Code"), CodeFld->AsString());
    // the user's number and the notes select bills here too, as they do in the line list
    list.Like(QStringLiteral("UserCode"), UserCodeFld->AsString());
    list.Like(QStringLiteral("[Note]"), NoteFld->AsString());
    list.Id(QStringLiteral("InId"), InIdFld);
    list.Id(QStringLiteral("OutId"), OutIdFld);
    list.Id(QStringLiteral("HandmanId"), HandmanIdFld);
    list.Dates(BeginDateFld, EndDateFld);
    TConditions wares(&counter);
    addWareConditions(wares, QString(), WareLookIdFld, WareCodeFld, WareNameFld, WarePartNoFld);
    addLineSubqueries(list, QStringLiteral("movedl"), wares, dlNoteFld, &counter);
    return bills.OpenSql(QStringLiteral("select * from move%1 order by BizDate, Code, Id").arg(list.Where()), list.Params());
}

namespace {

TConditions moveLineConditions(TMoveWhere& r, int* counter)
{
    TConditions list(counter);
    list.Dates(r.BeginDateFld, r.EndDateFld);
    list.Like(QStringLiteral("m.Code"), r.CodeFld->AsString());
    list.Like(QStringLiteral("UserCode"), r.UserCodeFld->AsString());
    list.Like(QStringLiteral("m.[Note]"), r.NoteFld->AsString());
    list.Like(QStringLiteral("[dlNote]"), r.dlNoteFld->AsString());
    list.Id(QStringLiteral("InId"), r.InIdFld);
    list.Id(QStringLiteral("OutId"), r.OutIdFld);
    list.Id(QStringLiteral("HandmanId"), r.HandmanIdFld);
    addWareConditions(list, QStringLiteral("w."), r.WareLookIdFld, r.WareCodeFld, r.WareNameFld, r.WarePartNoFld);
    return list;
}

} // namespace

TLineQuery TMoveWhere::LineQuery()
{
    PostEdits();
    int counter = 0;
    const TConditions list = moveLineConditions(*this, &counter);
    TLineQuery q;
    // Move lines carry no sign: quantity and amount come unscaled, and the amount is aliased dFund
    // to fit TMoveWareQrySet.
    q.Columns = QStringLiteral("2 as KindId, m.Id, m.Code, UserCode, BizDate, InId, OutId, HandmanId,"
                               " Billman, BillTime, Checkman, CheckTime, m.[Note], WareId,%1,"
                               " d.Qty, d.Price, d.Fund as dFund, dlNote, d.dlId")
                    .arg(kWareColumns);
    q.From = QStringLiteral("from move m cross join movedl d cross join ware w where m.Id=MastId and w.Id=WareId %1")
                 .arg(list.Text());
    // As for put-in and take-out, the sums join the ware table only when a ware criterion needs
    // its columns.
    q.SumFrom = wareCriteria(WareLookIdFld, WareCodeFld, WareNameFld, WarePartNoFld)
        ? QStringLiteral("from movedl d, move m, ware w where m.Id=MastId and w.Id=WareId %1").arg(list.Text())
        : QStringLiteral("from movedl d, move m where m.Id=MastId %1").arg(list.Text());
    q.Params = list.Params();
    q.Master = QStringLiteral("m");
    q.Detail = QStringLiteral("d");
    q.QtySum = QStringLiteral("d.Qty");
    q.FundSum = QStringLiteral("d.Fund");
    return q;
}

int TMoveWhere::QueryLines(TMoveWareQrySet& lines)
{
    const TLineQuery q = LineQuery();
    return lines.OpenSql(q.Sql(), q.Params);
}

int TMoveWhere::QueryWareSum(TMoveWareSumSet& sum)
{
    PostEdits();
    int counter = 0;
    const TConditions list = moveLineConditions(*this, &counter);
    // The ware columns are selected here, so the ware table is joined whatever the criteria.
    const QString sql = QStringLiteral("select WareId,%1, sum(d.Qty) as tQty, sum(d.Fund) as tFund, count(*) as tCnt"
                                       " from move m, movedl d, ware w where m.Id=d.MastId and d.WareId=w.Id %2")
                            .arg(kWareColumns, list.Text()) + kSumTail;
    return sum.OpenSql(sql, list.Params());
}

// ---------------------------------------------------------------- stocktake criteria

TRegulateFndr::TRegulateFndr(TDatabase* database) : m_result(std::make_unique<TRegulateMaster>(database))
{
    // Stocktake criteria have no code, note or line-note fields, so its bill list filters only by
    // user number, warehouse, handler, dates and ware.
    BeginDateFld = AddFieldDef<TDateTimeField>(QStringLiteral("BeginDate"), QStringLiteral("起始日期"));
    EndDateFld = AddFieldDef<TDateTimeField>(QStringLiteral("EndDate"), QStringLiteral("截止日期"));
    UserCodeFld = addText<TStringField>(*this, QStringLiteral("UserCode"), QStringLiteral("单号"), 20);
    WareCodeFld = addText<TStringField>(*this, QStringLiteral("WareCode"), QStringLiteral("货号"), 50);
    WareLookIdFld = addText<TStringField>(*this, QStringLiteral("WareLookId"), QStringLiteral("货品助查码"), 20);
    WareNameFld = addText<TStringField>(*this, QStringLiteral("WareName"), CaptionOf(CaptionKey::WareName), 50);
    WarePartNoFld = addText<TStringField>(*this, QStringLiteral("WarePartNo"), CaptionOf(CaptionKey::WarePartNo), 200);
    TDataSet* ds = DataSet();
    HouseIdFld = AddIdField<THouseIdFld>(ds);
    HandmanIdFld = AddIdField<THandmanIdFld>(ds);
    // ResultSet is a plain pointer into m_result, which this object owns for its whole lifetime.
    ResultSet = m_result.get();
    CreateDataSet();
    Reset();
}

TRegulateFndr::~TRegulateFndr() = default;

void TRegulateFndr::PostEdits() { postCriteria(*DataSet()); }

void TRegulateFndr::Reset() { clearCriteria(*DataSet()); }

int TRegulateFndr::QueryBills()
{
    PostEdits();
    int counter = 0;
    TConditions list(&counter);
    list.Like(QStringLiteral("UserCode"), UserCodeFld->AsString());
    list.Id(QStringLiteral("HouseId"), HouseIdFld);
    list.Id(QStringLiteral("HandmanId"), HandmanIdFld);
    list.Dates(BeginDateFld, EndDateFld);
    TConditions wares(&counter);
    addWareConditions(wares, QString(), WareLookIdFld, WareCodeFld, WareNameFld, WarePartNoFld);
    // The ware conditions become an Id-in subquery over regulatedl, as addLineSubqueries does for
    // the other kinds.
    if (!wares.IsEmpty())
        list.Raw(QStringLiteral("Id in (select MastId from regulatedl where WareId in (select Id from ware where %1))")
                     .arg(wares.Bare()),
                 wares.Params());
    return m_result->OpenSql(QStringLiteral("select * from regulate%1 order by BizDate, Code, Id").arg(list.Where()),
                             list.Params());
}
