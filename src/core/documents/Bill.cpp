/*
 * Loads, edits, checks, deletes and saves bills made of one head row and its lines. TBillMaster
 * reads and writes the head, and each write is guarded by the row's random Stamp. TBillDetail
 * keeps the lines in a set whose filter hides rows with DeleId 0, and every statement it runs must
 * change exactly one row of this bill. TBill gives the pair a state and runs every write in a
 * transaction that locks the master table, keeps the stock balance in step and records the change
 * for the log. After a save the bill is reloaded, keeping the written image as its loaded one.
 */
#include "Bill.h"
#include "BillLog.h"

#include "data/ChangeWatch.h"
#include "data/Format.h"
#include "data/Prompt.h"
#include "data/WindowHost.h"
#include "base/TextUtils.h"
#include "masterdata/FundField.h"
#include "masterdata/IdFlds.h"
#include "masterdata/WareFlds.h"
#include "masterdata/WareSet.h"
#include "services/DisplayFormats.h"
#include "services/HouseRights.h"
#include "services/KeyValue.h"
#include "services/OpLog.h"
#include "services/Operator.h"
#include "services/Rights.h"
#include "services/StartValues.h"
#include "stock/CostCalc.h"
#include "stock/StockBal.h"
#include "stock/uWareStockSet.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <optional>

#include <cmath>
#include <limits>

namespace {

// A null variant that still carries its type, so the statement binds a NULL of that type rather
// than an untyped invalid value.
QVariant nullOf(QMetaType::Type type) { return QVariant(QMetaType(type)); }

// A write that found the bill no longer as it was loaded.
class EStaleBill : public EZnError {
public:
    // Save, CheckBill and Delete catch this before the general EZnError. They roll back and call
    // reportStale instead of showing an error message.
    EStaleBill() : EZnError(BillText::Stale) {}
};

// A column name as SQL text: Note is a reserved word on some engines.
QString columnSql(const QString& column)
{
    // Only the whole name matches, in any case: "note" becomes "[Note]", while "dlNote" stays as
    // it is.
    return column.compare(QLatin1String("Note"), Qt::CaseInsensitive) == 0 ? QStringLiteral("[Note]") : column;
}

QString insertSql(const QString& table, const QStringList& columns)
{
    QStringList names, params;
    for (const QString& c : columns) {
        names << columnSql(c);
        params << QLatin1Char(':') + c;
    }
    // The parameter names keep the bare column name. For table x and columns {Id, Note} this gives
    // "insert into x(Id,[Note])values(:Id,:Note)".
    return QStringLiteral("insert into %1(%2)values(%3)").arg(table, names.join(u','), params.join(u','));
}

QString assignSql(const QStringList& columns)
{
    QStringList sets;
    for (const QString& c : columns)
        sets << columnSql(c) + QStringLiteral("=:") + c;
    // For {Fund, Note} this gives "Fund=:Fund,[Note]=:Note", which goes into an update's set
    // clause.
    return sets.join(u',');
}

// A field's value as a statement parameter: dates as dates, empty ids and numbers as typed NULLs.
// The value `v` of `f` as a statement parameter: typed as the field, NULL kept typed, text as the
// field shows it (the field's own AsDate, AsLargeInt, AsFloat and AsString, on any row).
QVariant paramOf(const TField* f, const QVariant& v)
{
    // An invalid variant and a null one are both treated as no value.
    const bool null = !v.isValid() || v.isNull();
    switch (f->DataType()) {
    case TFieldType::Date:
    case TFieldType::DateTime: {
        const bool date = f->DataType() == TFieldType::Date;
        if (null)
            return nullOf(date ? QMetaType::QDate : QMetaType::QDateTime);
        // The field converts the value first. A date field given a date-time keeps only its date,
        // and a date-time field given a date takes the start of that day.
        const QVariant c = f->Convert(v);
        const bool none = !c.isValid() || c.isNull();
        const bool isTime = c.typeId() == QMetaType::QDateTime;
        if (date)
            return QVariant(none ? QDate() : isTime ? c.toDateTime().date() : c.toDate());
        return QVariant(none ? QDateTime() : isTime ? c.toDateTime() : c.toDate().startOfDay());
    }
    case TFieldType::Integer:
        // A double is rounded half away from zero: 2.5 is stored as 3 and -2.5 as -3.
        return null ? nullOf(QMetaType::Int)
                    : QVariant(v.typeId() == QMetaType::Double ? qint64(std::llround(v.toDouble())) : v.toLongLong());
    case TFieldType::Float: return null ? nullOf(QMetaType::Double) : QVariant(v.toDouble());
    // Booleans go out as the texts "True" or "False", and a missing boolean as an empty text.
    case TFieldType::Boolean: return null ? QString() : v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return null ? QString() : v.toString();
    }
}

// Reads the field's value on the set's current row.
QVariant paramOf(const TField* f) { return paramOf(f, f->Value()); }

// A line's value on `row` as a statement parameter: the note is stored as text even when empty.
QVariant lineParam(const TBillDetail& details, const TField* f, int row)
{
    const QVariant v = f->ValueAt(row);
    // The note field is recognised by pointer identity, and a missing note is written as an empty
    // text.
    if (f == details.dlNoteFld)
        return v.isValid() && !v.isNull() ? v.toString() : QString();
    return paramOf(f, v);
}

// The ware of the line on `row`, as the log names the line: code and name.
QString lineName(const TBillDetail& details, int row)
{
    // A missing code or name gives an empty part. A line with no code but the name "bolt" is
    // therefore labelled " bolt".
    const auto text = [row](const TField* f) {
        const QVariant v = f->ValueAt(row);
        return v.isValid() && !v.isNull() ? v.toString() : QString();
    };
    const QString code = text(details.Ware().WareCodeFld);
    const QString name = text(details.Ware().WareNameFld);
    // in one allocation: every line of a saved bill is named
    QString label;
    label.reserve(code.size() + 1 + name.size());
    label += code;
    label += u' ';
    label += name;
    return label;
}

// The bill's key, code and master columns into its image.
void takeHead(const TBillMaster& master, TBillImage& image)
{
    // Found marks the image as that of a real bill. Because the master values come through
    // WrittenValues, an empty UserCode appears as the same typed NULL the write stored.
    image.Found = true;
    image.Id = master.IdFld->AsInteger();
    image.Code = master.CodeFld->AsString();
    image.Master = master.WrittenValues();
}

// The key a line not yet stored has in a bill's image: below every stored one, in their order.
constexpr qint64 FirstUnstoredKey = std::numeric_limits<qint64>::min();

// The lines of `written` that were not stored before its save take the keys the save gave them,
// found by their ware (a bill holds each ware once). False when the loaded lines are not those.
bool takeStoredKeys(TBillDetail& details, qsizetype wareColumn, TBillImage& written)
{
    TDataSet& d = *details.DataSet();
    // Fails when the log columns hold no ware column, or when the reloaded lines differ in number
    // from the lines written.
    if (wareColumn < 0 || d.RecordCount() != written.Lines.size())
        return false;
    QHash<qint64, qint64> unstored;   // ware -> the line's key below every stored one
    // Lines is ordered by key, and the unstored lines use keys from FirstUnstoredKey upward, so
    // they come first. The loop stops at the first stored key, which is positive.
    for (auto line = written.Lines.cbegin(); line != written.Lines.cend() && line.key() < 0; ++line)
        unstored.insert(line->Values.value(wareColumn).toLongLong(), line.key());
    const TField* ware = details.Ware().WareIdFld;
    for (int k = 0; k < d.RecordCount(); ++k) {
        const int row = d.RowAt(k);
        // A line that was stored before the save keeps its image entry under its own dlId.
        const qint64 key = paramOf(details.dlIdFld, details.dlIdFld->ValueAt(row)).toLongLong();
        if (written.Lines.contains(key))
            continue;
        // A line that is new in the reload is matched by its ware. For example, the image
        // {FirstUnstoredKey: ware 7, 12: ware 3} and the rows dlId 12 (ware 3) and dlId 40 (ware
        // 7) leave the image with keys 12 and 40.
        const auto line = unstored.constFind(paramOf(ware, ware->ValueAt(row)).toLongLong());
        if (line == unstored.cend())
            return false;
        // The line's values move to the key the save gave it; its old placeholder entry is
        // removed.
        written.Lines.insert(key, written.Lines.take(*line));
        unstored.erase(line);
    }
    // Succeeds only when every unstored line found its row.
    return unstored.isEmpty();
}

// A new value for a bill's Stamp, other than `old`. Random rather than counted: a counter kept
// in the row would start again at the same value when a deleted bill's Id is handed out again.
qint64 newStamp(qint64 old)
{
    for (;;) {
        // The range 1 to INT_MAX-1 never yields 0, so InsertMaster's newStamp(0) can return any
        // value. The loop repeats only when it draws the old stamp again.
        const qint64 v = QRandomGenerator::global()->bounded(1, std::numeric_limits<int>::max());
        if (v != old)
            return v;
    }
}

} // namespace

// ---------------------------------------------------------------- master

TBillMaster::TBillMaster(const TBillKindInfo& kind, TDatabase* database) : TQuerySet(database), m_kind(kind) {}

void TBillMaster::AddHead()
{
    IdFld = AddField<TIntegerField>(QStringLiteral("Id"), QStringLiteral("Id"), false);
    CodeFld = AddField<TStringField>(QStringLiteral("Code"), QStringLiteral("编号"), true, 20);
    UserCodeFld = AddField<TStringField>(QStringLiteral("UserCode"), QStringLiteral("单号"), true, 30);
    BizDateFld = AddField<TDateField>(QStringLiteral("BizDate"), QStringLiteral("业务日期"));
    BizDateFld->DisplayFormat = QStringLiteral("yyyy-MM-dd");
}

void TBillMaster::AddHandman() { HandmanIdFld = AddIdField<THandmanIdFld>(DataSet()); }

void TBillMaster::AddFund(bool withCapitals)
{
    FundFld = AddField<TFloatField>(QStringLiteral("Fund"), QStringLiteral("金额"));
    if (!withCapitals)
        return;
    FundCnFld = AddField<TStringField>(QStringLiteral("FundCn"), QStringLiteral("金额(大写)"), false, 50);
    FundCnFld->SetFieldKind(TFieldKind::Calculated);
    // FundCn is a calculated field, so it is refilled from the same row's Fund whenever the set
    // calculates its fields.
    DataSet()->OnCalcFields = [this](TDataSet&) { FundCnFld->SetValue(AmountInCapitals(FundFld->AsFloat())); };
}

void TBillMaster::AddTail()
{
    BillmanFld = AddField<TStringField>(QStringLiteral("Billman"), QStringLiteral("制单人"), true, 20);
    BillTimeFld = AddField<TDateTimeField>(QStringLiteral("BillTime"), QStringLiteral("制单时间"));
    CheckmanFld = AddField<TStringField>(QStringLiteral("Checkman"), QStringLiteral("审核人"), true, 20);
    CheckTimeFld = AddField<TDateTimeField>(QStringLiteral("CheckTime"), QStringLiteral("审核时间"));
    NoteFld = AddField<TStringField>(QStringLiteral("Note"), QStringLiteral("备注"), true, 50);
    StampFld = AddField<TIntegerField>(QStringLiteral("Stamp"), QStringLiteral("版本"), false);
}

void TBillMaster::Open(int id)
{
    // openEmpty opens with Id 0 to get the fields of a set with no rows.
    OpenSql(QStringLiteral("select * from %1 where Id=:Id").arg(m_kind.MasterTable), {MakeParam(QStringLiteral("Id"), id)});
}

QVariant TBillMaster::writtenValue(const TField* f) const
{
    // the user's own number is optional: empty is stored as NULL, other texts as text
    return f == UserCodeFld && f->AsString().isEmpty() ? nullOf(QMetaType::QString) : paramOf(f);
}

TDBParameters TBillMaster::writeParams(const QStringList& columns) const
{
    TDBParameters params;
    for (const QString& c : columns)
        params << MakeParam(c, writtenValue(DataSet()->FieldByName(c)));
    return params;
}

void TBillMaster::prepareWrite()
{
    // the user's own number is optional: an empty one is stored as NULL
    TDataSet& ds = *DataSet();
    // Editing happens only when the text is empty but not yet NULL, so a head that already holds
    // NULL is not put into Edit.
    if (UserCodeFld->AsString().isEmpty() && !UserCodeFld->IsNull()) {
        ds.Edit();
        UserCodeFld->Clear();
    }
    // Pending edits are posted before any value is read for the statement.
    PostEdits();
    ds.CheckBrowseMode();
}

bool TBillMaster::InsertMaster()
{
    TDataSet& ds = *DataSet();
    prepareWrite();

    TDatabase& db = Database();
    // NextKey runs after Save has locked the master table, which keeps the Id and the bill code
    // unique between programs.
    const int id = int(db.NextKey(m_kind.MasterTable));
    const QString code = NewBillCode(db, m_kind.Prefix, m_kind.MasterTable);
    // The new row may take any stamp other than 0.
    const qint64 stamp = newStamp(0);
    TDBParameters params{MakeParam(QStringLiteral("Id"), id), MakeParam(QStringLiteral("Code"), code),
                         MakeParam(QStringLiteral("Stamp"), stamp)};
    params << writeParams(m_kind.MasterColumns);
    const int n = db.ExecSql(
        insertSql(m_kind.MasterTable, QStringList{QStringLiteral("Id"), QStringLiteral("Code"), QStringLiteral("Stamp")} + m_kind.MasterColumns),
        params);
    // Save turns a false result here into its SaveFailed message.
    if (n != 1)
        return false;
    // Load compares the reloaded row's Stamp with this value to tell whether the row is still the
    // one this save wrote.
    m_writtenStamp = stamp;
    // The new Id and Code are written into the set because SaveDetails and the reload read them
    // from there. A failed save's backToInput puts the earlier values back.
    ds.Edit();
    IdFld->SetValue(id);
    CodeFld->SetValue(code);
    ds.Post();
    return true;
}

bool TBillMaster::UpdateMaster()
{
    prepareWrite();
    // Only the bill as it was loaded is overwritten: not one that another program changed,
    // checked or deleted meanwhile, nor a new bill that took a deleted one's Id.
    const QString sql = QStringLiteral("update %1 set %2, Stamp=:NewStamp where Id=:Id and Stamp=:Stamp and (Checkman is null or Checkman='')")
                            .arg(m_kind.MasterTable, assignSql(m_kind.MasterColumns));
    TDBParameters params = writeParams(m_kind.MasterColumns);
    // The stamp changes on every update, so another program still holding the old stamp matches no
    // row.
    const qint64 stamp = newStamp(StampFld->AsLargeInt());
    params << MakeParam(QStringLiteral("NewStamp"), stamp) << MakeParam(QStringLiteral("Id"), IdFld->AsInteger())
           << MakeParam(QStringLiteral("Stamp"), StampFld->AsLargeInt());
    // Save takes zero rows changed to mean a stale bill.
    if (Database().ExecSql(sql, params) != 1)
        return false;
    m_writtenStamp = stamp;
    return true;
}

QVariantList TBillMaster::WrittenValues() const
{
    // The fields are looked up once and cached in MasterColumns order, the same order writeParams
    // uses.
    if (m_written.isEmpty())
        for (const QString& c : m_kind.MasterColumns)
            m_written << DataSet()->FieldByName(c);
    QVariantList values;
    values.reserve(m_written.size());
    for (const TField* f : m_written)
        values << writtenValue(f);
    return values;
}

int TBillMaster::LastId()
{
    // On an empty table max(Id) is NULL, which reads as 0; LoadLast then loads nothing.
    return Database().SelectValue(QStringLiteral("select max(Id) from %1").arg(m_kind.MasterTable)).toInt();
}

int TBillMaster::neighbour(const QString& aggregate, const QString& comparison)
{
    TDataSet& ds = *DataSet();
    // With no bill shown, both PriorId and NextId lead to the last bill.
    if (!ds.Active() || ds.IsEmpty())
        return LastId();
    const int current = IdFld->AsInteger();
    const int v = Database()
                      .SelectValue(QStringLiteral("select %1(Id) from %2 where Id%3:Id").arg(aggregate, m_kind.MasterTable, comparison),
                                   {MakeParam(QStringLiteral("Id"), current)})
                      .toInt();
    // When there is no neighbour the aggregate is NULL (read as 0) and the current bill stays.
    // With Ids 3, 5 and 9 and bill 9 shown, NextId gives 9 and PriorId gives 5.
    return v == 0 ? current : v;
}

int TBillMaster::PriorId() { return neighbour(QStringLiteral("max"), QStringLiteral("<")); }
int TBillMaster::NextId() { return neighbour(QStringLiteral("min"), QStringLiteral(">")); }

// ---------------------------------------------------------------- details

TBillDetail::TBillDetail(const TBillKindInfo& kind, TDatabase* database) : TQuerySet(database), m_kind(kind)
{
    // Only rows with DeleId above 0 are shown. Loaded rows carry their dlId there and new rows
    // carry 1, while MarkDeleted sets 0 to hide a row without removing it.
    DataSet()->SetFilter([this](TDataSet&) { return DeleIdFld->AsInteger() > 0; });
    DataSet()->SetFiltered(true);
}

TBillDetail::~TBillDetail() = default;

void TBillDetail::AddKeys()
{
    DeleIdFld = AddField<TIntegerField>(QStringLiteral("DeleId"), QString(), false);
    dlIdFld = AddField<TIntegerField>(QStringLiteral("dlId"), QStringLiteral("dlId"), false);
    MastIdFld = AddField<TIntegerField>(QStringLiteral("MastId"), QStringLiteral("MastId"), false);
    m_ware = std::make_unique<TWareFlds>(*this);
    // a row gone from the set other than by MarkDeleted must still leave the table on save
    DataSet()->BeforeDelete = [this](TDataSet&) {
        // Only a row that is both shown and stored is recorded. A hidden row keeps its place in
        // the set, and SaveDetails deletes it by its DeleId of 0.
        if (DeleIdFld->AsInteger() > 0 && dlIdFld->AsLargeInt() > 0)
            m_dropped << dlIdFld->AsLargeInt();
    };
}

void TBillDetail::AddPriceFund(bool thousands)
{
    PriceFld = AddField<TFloatField>(QStringLiteral("Price"), QStringLiteral("单价"));
    if (thousands) {
        // With thousands the Fund column is a TFundField; otherwise it is a plain float shown with
        // two decimals.
        FundFld = DataSet()->AddField(std::make_unique<TFundField>());
        FundFld->FieldName = QStringLiteral("Fund");
        FundFld->SetDisplayLabel(QStringLiteral("金额"));
    } else {
        FundFld = AddField<TFloatField>(QStringLiteral("Fund"), QStringLiteral("金额"));
        FundFld->DisplayFormat = QStringLiteral("0.00");
    }
}

void TBillDetail::AddNote() { dlNoteFld = AddField<TStringField>(QStringLiteral("dlNote"), QStringLiteral("备注"), true, 50); }

void TBillDetail::Open(int mastId)
{
    // The dropped keys belong to the previous bill, so they are cleared before another one opens.
    m_dropped.clear();
    // DeleId is a copy of dlId, so every loaded row passes the filter. The inner join reads only
    // lines whose ware row exists, and the lines come in key order.
    OpenSql(QStringLiteral("select d.dlId as DeleId, d.*, w.Code as WareCode, w.Name as WareName, w.PartNo as WarePartNo, "
                           "w.Brand as WareBrand, w.Package as WarePackage, w.Unit as WareUnit, w.Location as WareLocation, "
                           "w.InPrice as WareInPrice, w.OutPrice as WareOutPrice, w.CostId as WareCostId "
                           "from %1 d inner join ware w on d.WareId=w.Id where MastId=:MastId order by d.dlId")
                .arg(m_kind.DetailTable),
            {MakeParam(QStringLiteral("MastId"), mastId)});
}

bool TBillDetail::SaveDetails(int mastId, TBillImage* written)
{
    TDataSet& ds = *DataSet();
    // Pending edits are posted first, so the values the loop reads are the ones the operator
    // typed.
    PostEdits();
    ds.CheckBrowseMode();
    TDatabase& db = Database();
    const QString table = m_kind.DetailTable;
    // A row is written only while it still belongs to this bill; every statement must change
    // exactly one row, or the save is refused.
    const QString deleteSql = QStringLiteral("delete from %1 where dlId=:dlId and MastId=:MastId").arg(table);
    const QString updateSql = QStringLiteral("update %1 set %2 where dlId=:dlId and MastId=:MastId").arg(table, assignSql(m_kind.DetailColumns));
    const QString insert = insertSql(table, QStringList{QStringLiteral("dlId"), QStringLiteral("MastId")} + m_kind.DetailColumns);

    // The filter is lifted so hidden removed rows are visited as well. The guard restores the
    // filter and the display on every return and on a throw.
    ds.DisableControls();
    ds.SetFiltered(false);
    auto restore = qScopeGuard([&] {
        ds.SetFiltered(true);
        ds.EnableControls();
    });
    const auto drop = [&](qint64 dl) {
        return db.ExecSql(deleteSql, {MakeParam(QStringLiteral("dlId"), dl), MakeParam(QStringLiteral("MastId"), mastId)}) == 1;
    };
    // Rows removed outright go first, each delete required to hit exactly one row of this bill.
    for (qint64 dl : m_dropped)
        if (!drop(dl))
            return false;
    // the table stays locked until the commit: after the first new key the next ones follow it
    qint64 nextKey = 0;
    // New lines take keys counting up from FirstUnstoredKey in set order, the same scheme Image
    // uses, which is what takeStoredKeys relies on.
    qint64 unstored = FirstUnstoredKey;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // DeleId 0 marks a removed row; loaded rows hold their dlId and appended rows hold 1.
        const bool live = DeleIdFld->AsInteger() != 0;
        const qint64 dl = dlIdFld->AsLargeInt();
        if (!live) {
            // a removed row that was never stored has nothing to delete
            if (dl != 0 && !drop(dl))
                return false;
            continue;
        }
        TDBParameters params{MakeParam(QStringLiteral("MastId"), mastId)};
        const TBookmark row = ds.GetBookmark();
        // the image takes the values as they are written, instead of reading them again
        TBillImage::TLine* line = written ? &written->Lines[dl != 0 ? dl : unstored++] : nullptr;
        if (line) {
            line->Name = lineName(*this, row);
            line->Values.reserve(m_kind.DetailColumns.size());
        }
        for (const QString& c : m_kind.DetailColumns) {
            QVariant value = lineParam(*this, ds.FieldByName(c), row);
            if (line)
                line->Values << value;
            params << MakeParam(c, std::move(value));
        }
        // The update must still find the row under this bill; zero rows refuse the save.
        if (dl != 0) {
            params << MakeParam(QStringLiteral("dlId"), dl);
            if (db.ExecSql(updateSql, params) != 1)
                return false;
        } else {
            // The key is fetched once and then counted up locally. If NextKey returns 51, three
            // new lines get 51, 52 and 53. The keys are not put back into the set; the reload
            // after the commit reads them.
            if (nextKey == 0)
                nextKey = db.NextKey(table, QStringLiteral("dlId"));
            params << MakeParam(QStringLiteral("dlId"), nextKey++);
            if (db.ExecSql(insert, params) != 1)
                return false;
        }
    }
    return true;
}

void TBillDetail::MarkDeleted()
{
    TDataSet& ds = *DataSet();
    // An empty set has no current line to hide.
    if (ds.IsEmpty())
        return;
    PostEdits();
    ds.CheckBrowseMode();
    // The row stays in the set with DeleId 0: the filter hides it, and SaveDetails later deletes
    // its stored row.
    ds.Edit();
    DeleIdFld->SetValue(0);
    ds.Post();
}

void TBillDetail::ResetKeys()
{
    // Removed rows too: a removed row keeping its key would delete the original bill's row.
    TDataSet& ds = *DataSet();
    PostEdits();
    ds.CheckBrowseMode();
    // A copied bill must not delete rows of the bill it was copied from.
    m_dropped.clear();
    ds.DisableControls();
    ds.SetFiltered(false);
    auto restore = qScopeGuard([&] {
        ds.SetFiltered(true);
        ds.First();
        ds.EnableControls();
    });
    // Every row with a key goes back to dlId 0, so SaveDetails inserts the shown rows as new lines
    // and only skips the hidden ones.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (dlIdFld->AsLargeInt() == 0)
            continue;
        ds.Edit();
        dlIdFld->SetValue(0);
        ds.Post();
    }
}

// ---------------------------------------------------------------- bill

TBill::TBill(const TBillKindInfo& kind, std::unique_ptr<TBillMaster> master, std::unique_ptr<TBillDetail> details,
             TDatabase* database)
    : m_kind(kind), m_db(database ? database : &Db()), m_master(std::move(master)), m_details(std::move(details))
{
    TDataSet& m = *m_master->DataSet();
    TDataSet& d = *m_details->DataSet();
    // m_quiet keeps CheckBill's own edit of the head from turning a browsed bill into an edited
    // one. For the head only the Edit state counts, while for the lines any edit mode does,
    // including insertion.
    m.OnStateChange = [this](TDataSet& ds) {
        if (!m_quiet && m_state == bsBrowse && ds.State() == TDataSetState::Edit)
            SetState(bsEdit);
    };
    d.OnStateChange = [this](TDataSet& ds) {
        if (!m_quiet && m_state == bsBrowse && InEditMode(ds))
            SetState(bsEdit);
    };
    // Deleting a line of a browsed bill makes the bill edited.
    d.AfterDelete = [this](TDataSet&) {
        if (m_state == bsBrowse)
            SetState(bsEdit);
    };
    // A new line gets DeleId 1 so the filter shows it and SaveDetails treats it as live.
    d.AfterInsert = [this](TDataSet&) { m_details->DeleIdFld->SetValue(1); };
    // Every posted line is priced with the price option that is current when it is posted.
    d.BeforePost = [this](TDataSet&) {
        refreshPriceOption();
        PriceRow();
    };
    SetState(bsClosed);
    m_stock = std::make_unique<TuWareStockSet>(m_db);
    PriceEditType = PriceEditTypeOf(TKeyValue::GetInt(m_kind.PriceSetting, 0, *m_db));
    // The generation is noted so refreshPriceOption reads the setting again only after the
    // settings change.
    m_settingsGeneration = SettingsGeneration();
}

void TBill::refreshPriceOption()
{
    // The setting is read again only when the settings generation has moved since the last read.
    if (m_settingsGeneration == SettingsGeneration())
        return;
    m_settingsGeneration = SettingsGeneration();
    PriceEditType = PriceEditTypeOf(TKeyValue::GetInt(m_kind.PriceSetting, 0, *m_db));
}

TBill::~TBill() = default;

TBillShown& TBill::LogColumns() const
{
    // Built on first use from both sets, then kept.
    if (!m_shown)
        m_shown = std::make_unique<TBillShown>(*m_master->DataSet(), *m_details->DataSet(), m_kind);
    return *m_shown;
}

void TBill::SetState(TBillState state)
{
    m_state = state;
    m_stateLabel = BillStateLabel(state);
    if (OnStateChange)
        OnStateChange(*this);
}

void TBill::openEmpty()
{
    // Opening both sets with Id 0 gives their fields with no rows, ready for an append.
    m_loaded.reset();
    m_master->Open(0);
    m_details->Open(0);
}

bool TBill::Load(int id) { return load(id, nullptr); }

bool TBill::load(int id, TBillImage* written)
{
    m_master->Open(id);
    m_details->Open(id);
    // Exactly one head row means the bill exists; otherwise the bill is closed and false returned.
    if (m_master->DataSet()->RecordCount() == 1) {
        // what the bill was when loaded, for its log entry on the next save
        if (!OpLogRecording())
            m_loaded.reset();
        else if (written && m_master->StampFld->AsLargeInt() == m_master->WrittenStamp()
                 && takeStoredKeys(*m_details, LogColumns().WareColumn, *written))
            m_loaded = std::make_unique<TBillImage>(std::move(*written));
        else
            m_loaded = std::make_unique<TBillImage>(Image());
        // A bill with a checker opens as checked, which the save and delete paths refuse to
        // change.
        SetState(m_master->CheckmanFld->AsString().isEmpty() ? bsBrowse : bsChecked);
        return true;
    }
    CloseBill();
    return false;
}

bool TBill::LoadLast()
{
    // Gives 0 on an empty table, so nothing is loaded then.
    const int id = LastId();
    return id > 0 && Load(id);
}

void TBill::NewBill()
{
    CurrentOperator().CheckRight(m_kind.CreateRight);
    openEmpty();
    TDataSet& m = *m_master->DataSet();
    m.Append();
    m_master->BizDateFld->SetValue(QDate::currentDate());
    m_master->BillmanFld->SetValue(CurrentOperator().LoginId);
    m_master->BillTimeFld->SetValue(m_db->ServerNow());
    // The kind's defaults are set after the common head fields.
    for (const auto& [field, value] : m_kind.NewDefaults)
        m.FieldByName(field)->SetValue(value);
    SetState(bsNew);
}

void TBill::CopyBill()
{
    CurrentOperator().CheckRight(m_kind.CreateRight);
    TDataSet& m = *m_master->DataSet();
    m.Edit();
    // Clearing Id and Code lets Save insert the copy as a new bill with a new code. Clearing the
    // checker lets the copy be saved at all.
    m_master->IdFld->Clear();
    m_master->CodeFld->Clear();
    m_master->UserCodeFld->Clear();
    m_master->BillmanFld->SetValue(CurrentOperator().LoginId);
    m_master->BillTimeFld->SetValue(m_db->ServerNow());
    m_master->CheckmanFld->Clear();
    m_master->CheckTimeFld->Clear();
    // The lines' keys are reset too, so they are inserted for the copy and not moved from the
    // original.
    m_details->ResetKeys();
    SetState(bsNew);
}

void TBill::CancelEdit()
{
    // A new bill has nothing stored to return to, so it is closed.
    if (m_state == bsNew) {
        CloseBill();
    } else if (m_state == bsEdit) {
        const int id = m_master->IdFld->AsInteger();
        m_master->DataSet()->Cancel();
        m_details->DataSet()->Cancel();
        // Loading again from the database discards the edits in both sets.
        Load(id);   // closes the bill when it is gone
    }
}

TBillImage TBill::Image() const
{
    TBillImage image;
    TDataSet& m = *m_master->DataSet();
    // When no bill is shown the image is returned with Found left as its default.
    if (!m.Active() || m.IsEmpty())
        return image;
    takeHead(*m_master, image);

    TDataSet& d = *m_details->DataSet();
    if (!d.Active())
        return image;
    const QList<const TField*>& columns = LogColumns().LineFields;
    // the rows as the set shows them, read where they are stored: the cursor stays where it is
    qint64 unstored = FirstUnstoredKey;
    for (int k = 0; k < d.RecordCount(); ++k) {
        const int row = d.RowAt(k);
        // A line with a NULL dlId reads as 0 and is keyed as unstored.
        const qint64 stored = paramOf(m_details->dlIdFld, m_details->dlIdFld->ValueAt(row)).toLongLong();
        TBillImage::TLine& line = image.Lines[stored != 0 ? stored : unstored++];
        line.Values.reserve(columns.size());
        for (const TField* f : columns)
            line.Values << lineParam(*m_details, f, row);
        line.Name = lineName(*m_details, row);
    }
    return image;
}

void TBill::CloseBill()
{
    m_loaded.reset();
    m_master->DataSet()->Close();
    m_details->DataSet()->Close();
    SetState(bsClosed);
}

bool TBill::checkBeforeSave()
{
    TDataSet& m = *m_master->DataSet();
    TDataSet& d = *m_details->DataSet();
    for (const auto& req : m_kind.Required) {
        // The first empty required field stops the check. The message names the label of the field
        // given as LabelField.
        if (m.FieldByName(req.Field)->IsNull()) {
            ShowInfo(BillText::Required.arg(m.FieldByName(req.LabelField)->DisplayLabel()));
            RequestFocus(req.Field);
            return false;
        }
    }

    m_details->PostEdits();
    d.CheckBrowseMode();
    // The cursor goes back to the remembered line only when every check passes; a failing check
    // leaves it where the check moved it.
    const TBookmark mark = d.GetBookmark();
    d.DisableControls();
    bool ok = CheckDetailsNotEmpty(d) && (!m_kind.CheckQty || CheckPositive(m_details->QtyFld))
              && CheckUniqueWare(m_details->Ware().WareIdFld);
    if (ok && d.BookmarkValid(mark))
        d.GotoBookmark(mark);
    d.EnableControls();
    if (!ok)
        return false;

    const QString login = CurrentOperator().LoginId;
    // Only the operator who made the bill may save it, and a checked bill cannot be saved.
    if (m_master->BillmanFld->AsString() != login) {
        ShowInfo(BillText::NotMaker);
        return false;
    }
    if (!m_master->CheckmanFld->AsString().isEmpty()) {
        ShowInfo(BillText::AlreadyChecked);
        return false;
    }
    for (const QString& house : m_kind.HouseRightFields)
        if (!CheckHouseRight(login, m.FieldByName(house)->AsInteger(), *m_db))
            return false;
    return true;
}

bool TBill::Save()
{
    TDataSet& m = *m_master->DataSet();
    TDataSet& d = *m_details->DataSet();
    m_master->PostEdits();
    m.CheckBrowseMode();
    if (!checkBeforeSave() || !PrepareSave())
        return false;

    m.Edit();
    // The head's Fund is the sum of the lines' funds rounded to two decimals. For lines of 1.005
    // and 2.004 it is 3.01.
    m_master->FundFld->SetValue(RoundTo(m_details->SumField(m_details->FundFld), 2));
    m.Post();

    const TBookmark mark = d.GetBookmark();
    // The Id and Code are taken before InsertMaster writes new ones, so backToInput can restore
    // them.
    const QVariant triedId = m_master->IdFld->Value();
    const QVariant triedCode = m_master->CodeFld->Value();
    // A refused or failed save leaves the bill as the operator had it: no key or code of a
    // transaction that never happened.
    auto backToInput = [&] {
        if (d.BookmarkValid(mark))
            d.GotoBookmark(mark);
        if (m.Active() && !m.IsEmpty()) {
            m.Edit();
            m_master->IdFld->SetValue(triedId);
            m_master->CodeFld->SetValue(triedCode);
            m.Post();
        }
    };

    bool ok = false;
    bool shortage = false;
    bool stale = false;
    std::optional<TBillImage> written;   // for the log: the bill as this save writes it
    try {
        // begun inside the guard: a database busy for too long is a refused save like any other
        m_db->BeginTrans();
        // Writers of this kind wait here, so max + 1 and the code stay unique between programs.
        m_db->LockTable(m_kind.MasterTable);
        const bool isNew = m_state == bsNew;
        const int loadedId = m_master->IdFld->AsInteger();
        // the loaded image is what is stored while the stamp holds, which the update checks
        const TBillImage before = isNew || !OpLogRecording() ? TBillImage()
            : m_loaded && m_loaded->Id == loadedId ? *m_loaded
                                                   : ReadBillImage(*m_db, m_kind, loadedId);
        // the kept stock follows the bill: the lines it had go out here, the lines it has come in below
        if (!isNew)
            StockBalApplyBill(*m_db, m_kind.MasterTable, loadedId, -1);
        if (isNew) {
            // Insert failures show SaveFailed, while a failed update means the bill changed
            // meanwhile.
            if (!m_master->InsertMaster())
                throw EZnError(BillText::SaveFailed);
        } else if (!m_master->UpdateMaster()) {
            throw EStaleBill();
        }
        // the image is the log's cost too: not taken when nothing is recorded; the lines come
        // as they are written, and the reload after the commit keeps it as the bill loaded
        if (OpLogRecording())
            written.emplace();
        // The lines are written under the head's Id, which InsertMaster put into the set for a new
        // bill.
        ok = m_details->SaveDetails(m_master->IdFld->AsInteger(), written ? &*written : nullptr);
        if (!ok)
            throw EStaleBill();
        NoteChange(*m_db, m_kind.MasterTable, m_master->IdFld->Value());
        // The stock comes back in from the lines just written.
        StockBalApplyBill(*m_db, m_kind.MasterTable, m_master->IdFld->AsInteger(), 1);
        if (written) {
            takeHead(*m_master, *written);
            RecordBillSave(*this, isNew ? nullptr : &before, *written);
        }
        const int house = m.FieldByName(m_kind.StockHouseField)->AsInteger();
        // The stock check runs after every write, inside the transaction. Under the Warn policy a
        // shortage still commits; otherwise everything is rolled back and the bill returns to the
        // operator's input.
        if (m_stock->CheckStock(house, d)) {
            m_db->CommitTrans();
        } else {
            shortage = true;
            if (NegativeStockPolicy() == TNegativeStock::Warn) {
                m_db->CommitTrans();
            } else {
                m_db->RollbackTrans();
                ok = false;
                backToInput();
            }
        }
    } catch (const EStaleBill&) {
        // The stale case is caught before the general error, which it derives from, so it is
        // reported by reportStale rather than as a message.
        if (m_db->InTransaction())
            m_db->RollbackTrans();
        backToInput();
        stale = true;
        ok = false;
    } catch (const EZnError& e) {
        if (m_db->InTransaction())
            m_db->RollbackTrans();
        backToInput();
        ShowInfo(e.Message());
        ok = false;
    } catch (...) {
        // Any other exception still rolls back and restores the input before it is rethrown.
        if (m_db->InTransaction())
            m_db->RollbackTrans();
        backToInput();
        throw;
    }
    // The shortage window opens after the transaction ends, told whether the bill was saved.
    if (shortage)
        m_stock->ShowShortage(ok);
    if (ok)
        load(m_master->IdFld->AsInteger(), written ? &*written : nullptr);
    if (stale)
        reportStale();
    return ok;
}

void TBill::CheckBill(bool check)
{
    CurrentOperator().CheckRight(m_kind.CheckRight);
    const QString login = CurrentOperator().LoginId;
    if (!check && m_master->CheckmanFld->AsString() != login) {
        ShowInfo(BillText::NotChecker);
        return;
    }
    // Unchecking stores a typed NULL checker and time.
    const QVariant man = check ? QVariant(login) : nullOf(QMetaType::QString);
    const qint64 stamp = newStamp(m_master->StampFld->AsLargeInt());
    try {
        m_db->BeginTrans();
        // waits here, not in the middle, while another program saves a bill of this kind
        m_db->LockTable(m_kind.MasterTable);
        const QVariant time = check ? QVariant(m_db->ServerNow()) : nullOf(QMetaType::QDateTime);
        // only the bill as it was loaded: not one changed, checked or deleted meanwhile
        const int n = m_db->ExecSql(
            QStringLiteral("update %1 set Checkman=:Checkman, CheckTime=:CheckTime, Stamp=:NewStamp where Id=:Id and Stamp=:Stamp")
                .arg(m_kind.MasterTable),
            {MakeParam(QStringLiteral("Checkman"), man), MakeParam(QStringLiteral("CheckTime"), time),
             MakeParam(QStringLiteral("NewStamp"), stamp), MakeParam(QStringLiteral("Id"), m_master->IdFld->AsInteger()),
             MakeParam(QStringLiteral("Stamp"), m_master->StampFld->AsLargeInt())});
        // Zero rows means another program changed, checked or deleted the bill since it was
        // loaded.
        if (n != 1)
            throw EStaleBill();
        NoteChange(*m_db, m_kind.MasterTable, m_master->IdFld->Value());
        RecordBillCheck(*this, check, time);
        m_db->CommitTrans();
        TDataSet& m = *m_master->DataSet();
        // After the commit the set takes the new checker, time and stamp, so the bill's next write
        // matches the row. m_quiet keeps this edit from making the bill edited.
        const QScopedValueRollback quiet(m_quiet, true);
        m.Edit();
        m_master->CheckmanFld->SetValue(man);
        m_master->CheckTimeFld->SetValue(time);
        m_master->StampFld->SetValue(stamp);
        m.Post();
        // The loaded image follows the check, so the next save's log compares with the head as it
        // now stands.
        if (m_loaded)
            m_loaded->Master = m_master->WrittenValues();
        SetState(m_master->CheckmanFld->AsString().isEmpty() ? bsBrowse : bsChecked);
    } catch (const EStaleBill&) {
        if (m_db->InTransaction())
            m_db->RollbackTrans();
        reportStale();
    } catch (const EZnError& e) {
        if (m_db->InTransaction())
            m_db->RollbackTrans();
        ShowInfo(e.Message());
    }
}

void TBill::reportStale()
{
    if (OnStale)
        OnStale(*this);
    else
        ShowInfo(BillText::Stale);
}

bool TBill::Delete()
{
    // Only the bill's maker may delete it.
    if (m_master->BillmanFld->AsString() != CurrentOperator().LoginId) {
        ShowInfo(BillText::NotMakerDelete);
        return false;
    }
    if (!ConfirmDelete(BillText::DeleteItem))
        return false;
    const int id = m_master->IdFld->AsInteger();
    const TDBParameters key{MakeParam(QStringLiteral("Id"), id), MakeParam(QStringLiteral("Stamp"), m_master->StampFld->AsLargeInt())};
    const QString master = QStringLiteral(" from %1 where Id=:Id and Stamp=:Stamp").arg(m_kind.MasterTable);
    try {
        m_db->BeginTrans();
        m_db->LockTable(m_kind.MasterTable);
        // Only the bill as it was loaded; its row is locked before its lines go.
        if (m_db->ExecSql(QStringLiteral("update %1 set Stamp=Stamp where Id=:Id and Stamp=:Stamp").arg(m_kind.MasterTable), key) != 1)
            throw EStaleBill();
        // The stock goes out, and the image for the log is read, before the lines are deleted.
        StockBalApplyBill(*m_db, m_kind.MasterTable, id, -1);
        RecordBillDelete(*this, ReadBillImage(*m_db, m_kind, id));
        // Any number of lines is accepted here, including none.
        m_db->Execute(QStringLiteral("delete from %1 where MastId=:MastId").arg(m_kind.DetailTable), {MakeParam(QStringLiteral("MastId"), id)});
        if (m_db->ExecSql(QStringLiteral("delete") + master, key) != 1)
            throw EStaleBill();
        NoteChange(*m_db, m_kind.MasterTable, id);
        m_db->CommitTrans();
    } catch (const EStaleBill&) {
        if (m_db->InTransaction())
            m_db->RollbackTrans();
        reportStale();
        return false;
    } catch (const EDatabaseBusy& e) {
        if (m_db->InTransaction())
            m_db->RollbackTrans();
        ShowInfo(e.Message());
        return false;
    } catch (const EZnError& e) {
        if (m_db->InTransaction())
            m_db->RollbackTrans();
        ShowInfo(BillText::DeleteFailed + e.Message() + BillText::DeleteFailedTail);
        return false;
    }
    CloseBill();
    return true;
}

void TBill::Print()
{
    CurrentOperator().CheckRight(rtPrint);
    WindowHost().PrintBill(*this, m_kind.ReportGroup);
}

TBarcodeResult TBill::AddByBarcode(const QString& barcode)
{
    // A checked or closed bill takes no scanned wares.
    if (m_state != bsNew && m_state != bsEdit && m_state != bsBrowse)
        return TBarcodeResult::NotEditable;
    const QString code = barcode.trimmed();
    if (code.isEmpty())
        return TBarcodeResult::Unknown;
    TWareSet wares;
    wares.SetDatabase(m_db);
    wares.OpenScanned(code);
    TDataSet& w = *wares.DataSet();
    // A code that matches no ware is unknown; one that matches several is refused as ambiguous.
    if (w.IsEmpty())
        return TBarcodeResult::Unknown;
    if (w.RecordCount() > 1)
        return TBarcodeResult::Ambiguous;

    TBillDetail& dt = *m_details;
    TDataSet& d = *dt.DataSet();
    dt.PostEdits();
    d.CheckBrowseMode();   // the line being typed is finished first; a refused one stops here
    const QVariant wareId = wares.IdFld->Value();
    const bool found = d.Locate(dt.Ware().WareIdFld->FieldName, wareId);
    try {
        if (found) {
            d.Edit();
            // A quantity is raised here only when CountScanned(false) returns false.
            if (CountScanned(false)) {
            } else if (dt.QtyFld) {
                dt.QtyFld->SetValue(dt.QtyFld->AsFloat() + 1);
            } else if (dt.OutQtyFld->AsFloat() > 0) {
                // one more found than counted before: the loss shrinks
                dt.OutQtyFld->SetValue(dt.OutQtyFld->AsFloat() - 1);
            } else {
                // Without a plain quantity, a line with a loss shrinks its loss first. Once the
                // loss is 0 the found quantity grows.
                dt.InQtyFld->SetValue(dt.InQtyFld->AsFloat() + 1);
            }
        } else {
            d.Append();
            dt.Ware().AssignFromWareSet(wares);
            // A scanned line starts with an empty note rather than NULL.
            dt.dlNoteFld->SetValue(QString());
            if (!CountScanned(true))
                (dt.QtyFld ? dt.QtyFld : dt.InQtyFld)->SetValue(1);
        }
        d.Post();
    } catch (...) {
        // A refused post leaves no half-edited line behind: the edit is cancelled and the error
        // rethrown.
        if (InEditMode(d))
            d.Cancel();
        throw;
    }
    return found ? TBarcodeResult::Increased : TBarcodeResult::Added;
}

std::unique_ptr<TCostCalc> TBill::CostCalcForRow()
{
    // The cost is calculated for the head's stock house and the current line's ware.
    const int house = m_master->DataSet()->FieldByName(m_kind.StockHouseField)->AsInteger();
    const TWareFlds& w = m_details->Ware();
    const int ware = w.WareIdFld->AsInteger();
    auto calc = std::make_unique<TCostCalc>(m_db);
    calc->LoadHouseWare(house, ware);
    calc->Calc(house, ware, w.WareCostIdFld->AsInteger());
    return calc;
}

double TBill::OptionPrice(double qty)
{
    switch (PriceEditType) {
    case petWareOutPrice: return m_details->Ware().WareOutPriceFld->AsFloat();
    case petWareInPrice: return m_details->Ware().WareInPriceFld->AsFloat();
    // A zero quantity gives a price of 0 without any cost calculation.
    case petCostPrice: return qty != 0 ? CostCalcForRow()->OutCost(qty) : 0;
    case petNone:
    case petFundDivQty: break;
    }
    return 0;
}

void TBill::PriceRow()
{
    TBillDetail& dt = *m_details;
    // The quantity is rounded to the configured decimals before it prices the line.
    StoreEmptyAsZero(dt.QtyFld);
    double q = dt.QtyFld->AsFloat();
    if (q != 0) {
        q = RoundTo(q, QuantityDecimals());
        dt.QtyFld->SetValue(q);
    }
    double p = dt.PriceFld->AsFloat();
    // Only an empty price is filled from the price option.
    if (p == 0)
        p = OptionPrice(q);
    if (p != 0)
        p = RoundTo(p, PriceDecimals());
    // When the price follows the fund, the fund stays as typed and the price becomes fund divided
    // by quantity. With fund 10, quantity 3 and two price decimals, the price is 3.33. Otherwise
    // the fund follows the price: price 1.5 and quantity 3 give fund 4.5.
    if (PriceEditType == petFundDivQty) {
        if (q > 0)
            p = RoundTo(dt.FundFld->AsFloat() / q, PriceDecimals());
        dt.PriceFld->SetValue(p);
    } else {
        dt.PriceFld->SetValue(p);
        dt.FundFld->SetValue(RoundTo(p * q, 2));
    }
}

TBillKindInfo SignedBillKind(TBillKind kind, const QString& prefix, const QString& masterTable, int createRight,
                             int checkRight, int priceSetting, int reportGroup, const QString& partyColumn,
                             const QString& caption)
{
    // The lines' table is the master table's name with "dl" appended: "xs" gives "xsdl". New bills
    // start with SignId and TypeId both set to 1.
    return TBillKindInfo{
        kind, prefix, masterTable, masterTable + QStringLiteral("dl"),
        createRight, checkRight, priceSetting, reportGroup,
        QStringLiteral("HouseId"), {QStringLiteral("HouseId")},
        {QStringLiteral("UserCode"), QStringLiteral("BizDate"), QStringLiteral("HouseId"), QStringLiteral("SignId"),
         QStringLiteral("TypeId"), partyColumn, QStringLiteral("DeptId"), QStringLiteral("HandmanId"),
         QStringLiteral("BatchNo"), QStringLiteral("Fund"), QStringLiteral("Billman"), QStringLiteral("BillTime"),
         QStringLiteral("Note")},
        {QStringLiteral("WareId"), QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Fund"), QStringLiteral("dlNote")},
        {{QStringLiteral("BizDate"), QStringLiteral("BizDate")},
         {QStringLiteral("HouseId"), QStringLiteral("HouseName")},
         {QStringLiteral("SignId"), QStringLiteral("SignId")},
         {QStringLiteral("TypeId"), QStringLiteral("TypeName")},
         {QStringLiteral("HandmanId"), QStringLiteral("HandmanName")}},
        true,
        {{QStringLiteral("SignId"), 1}, {QStringLiteral("TypeId"), 1}},
        masterTable,
        caption,
    };
}
