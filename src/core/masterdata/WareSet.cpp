/*
 * Defines the ware master set and the one-row criteria that select from it. wareSql gives the
 * statements the base set uses to list, read, insert, update and delete wares, and ParamValue
 * binds an empty class as NULL. OpenWhere reloads the set through the parameterised condition of
 * WhereCondition, while ApplyWhere filters the rows already loaded with the same tests done in
 * memory. The opening paths shown open the costing set first, so the CostName lookup has names to
 * show. MoveToClass and ClearClass write the class straight to the table and report it through
 * NoteChange.
 */
#include "WareSet.h"
#include "WareColumn.h"

#include "data/ChangeWatch.h"
#include "services/OpLog.h"

#include "IdFlds.h"
#include "WareClassSet.h"
#include "services/Captions.h"

namespace {

// The named parameters of these statements are filled through ParamValue; ClassId is handled below
// and every other name goes to the base set.
TMasterSql wareSql()
{
    TMasterSql s;
    s.Table = QStringLiteral("ware");
    s.List = QStringLiteral("select * from Ware");
    s.ById = QStringLiteral("select * from ware where Id=:Id");
    s.Insert = QStringLiteral(
        "insert into Ware(Id,ClassId,Code,Name,PartNo,Brand,Package,Barcode,LookId,Unit,InPrice,OutPrice,MinQty,MaxQty,"
        "Location,[Note],CostId)values(:Id,:ClassId,:Code,:Name,:PartNo,:Brand,:Package,:Barcode,:LookId,:Unit,:InPrice,"
        ":OutPrice,:MinQty,:MaxQty,:Location,:Note,:CostId)");
    s.Update = QStringLiteral(
        "update Ware set ClassId=:ClassId,Code=:Code,Name=:Name,PartNo=:PartNo,Brand=:Brand,Package=:Package,"
        "Barcode=:Barcode,LookId=:LookId,Unit=:Unit,InPrice=:InPrice,OutPrice=:OutPrice,MinQty=:MinQty,MaxQty=:MaxQty,"
        "Location=:Location,[Note]=:Note,CostId=:CostId where Id=:Id");
    s.Delete = QStringLiteral("delete from Ware where Id=:Id");
    return s;
}


// The criteria as typed, read once.
struct TWareCriteria {
    // Every criterion is read as text; an empty one sets no condition.
    QString ClassId, LookId, Code, Name, PartNo, Barcode;

    explicit TWareCriteria(TWareWhere& w)
        : ClassId(w.ClassIdFld->AsString()), LookId(w.LookIdFld->AsString()), Code(w.WareCodeFld->AsString()),
          Name(w.WareNameFld->AsString()), PartNo(w.PartNoFld->AsString()), Barcode(w.BarCodeFld->AsString())
    {
    }
    // The "sys-all" code is not real and matches none of the other cases below, so it sets no
    // condition.
    bool ClassIsReal() const { return !ClassId.isEmpty() && !IsSpecialClassCode(ClassId); }
};

} // namespace

// ClassId and LookId are plain fields; the other four come from AddWareColumn, so their names
// carry the "Ware" prefix.
TWareWhere::TWareWhere()
{
    ClassIdFld = AddFieldDef<TStringField>(QStringLiteral("ClassId"), QString(), true, 50);
    LookIdFld = AddFieldDef<TStringField>(QStringLiteral("LookId"), QStringLiteral("助查码"), true, 50);
    TDataSet& ds = *DataSet();
    WareCodeFld = AddWareColumn(ds, TWareColumn::Code);
    WareNameFld = AddWareColumn(ds, TWareColumn::Name);
    PartNoFld = AddWareColumn(ds, TWareColumn::PartNo);
    BarCodeFld = AddWareColumn(ds, TWareColumn::Barcode);
    Reset();
}

// m_costings is created in the initializer list because the body points the CostName lookup at its
// data set.
TWareSet::TWareSet() : TIdMasterSet(wareSql()), m_costings(std::make_unique<TCostingSet>())
{
    TDataSet* ds = m_ds.get();
    IdFld = AddField<TIntegerField>(QStringLiteral("Id"), QStringLiteral("电脑编号"), false);
    ClassIdFld = AddIdField<TWareClassIdFld>(ds);
    LookIdFld = AddField<TStringField>(QStringLiteral("LookId"), QStringLiteral("助查码"), true, 20);
    CodeFld = AddField<TStringField>(QStringLiteral("Code"), QStringLiteral("货号"), true, 30);
    NameFld = AddField<TStringField>(QStringLiteral("Name"), CaptionOf(CaptionKey::WareName), true, 30);
    PartNoFld = AddField<TStringField>(QStringLiteral("PartNo"), CaptionOf(CaptionKey::WarePartNo), true, 200);
    BrandFld = AddField<TStringField>(QStringLiteral("Brand"), CaptionOf(CaptionKey::WareBrand), true, 30);
    PackageFld = AddField<TStringField>(QStringLiteral("Package"), CaptionOf(CaptionKey::WarePackage), true, 20);
    BarcodeFld = AddField<TStringField>(QStringLiteral("Barcode"), CaptionOf(CaptionKey::WareBarcode), true, 20);
    UnitFld = AddField<TStringField>(QStringLiteral("Unit"), QStringLiteral("单位"), true, 10);
    InPriceFld = AddField<TFloatField>(QStringLiteral("InPrice"), QStringLiteral("入库价"));
    OutPriceFld = AddField<TFloatField>(QStringLiteral("OutPrice"), QStringLiteral("出库价"));
    MinQtyFld = AddField<TFloatField>(QStringLiteral("MinQty"), QStringLiteral("库存下限"));
    MaxQtyFld = AddField<TFloatField>(QStringLiteral("MaxQty"), QStringLiteral("库存上限"));
    CostIdFld = AddField<TIntegerField>(QStringLiteral("CostId"), QStringLiteral("成本法代码"), false);

    // A lookup field: it shows the costing method's name for this row's CostId and is not one of
    // the columns in the insert or update statements.
    auto cost = std::make_unique<TStringField>();
    cost->SetFieldKind(TFieldKind::Lookup);
    cost->FieldName = QStringLiteral("CostName");
    cost->SetDisplayLabel(QStringLiteral("成本核算法"));
    cost->KeyFields = QStringLiteral("CostId");
    cost->LookupDataSet = m_costings->DataSet();
    cost->LookupKeyFields = m_costings->IdFld->FieldName;
    cost->LookupResultField = m_costings->NameFld->FieldName;
    CostNameFld = ds->AddField(std::move(cost));

    LocationFld = AddField<TStringField>(QStringLiteral("Location"), CaptionOf(CaptionKey::WareLocation), true, 50);
    NoteFld = AddField<TStringField>(QStringLiteral("Note"), QStringLiteral("备注"), true, 50);
}

TWareSet::~TWareSet() = default;

void TWareSet::Open(bool ordered)
{
    // the costing methods are what CostName shows
    if (!m_costings->DataSet()->Active())
        m_costings->Open();
    // Without `ordered` the rows come in whatever order the database returns them.
    OpenSql(ordered ? m_sql.List + QStringLiteral(" order by ClassId,Code,LookId,Name,PartNo,Brand,Package,Unit") : m_sql.List);
}

QVariant TWareSet::ParamValue(const QString& name, int id) const
{
    // a ware without a class is stored with NULL, never an empty code
    if (name.compare(QStringLiteral("ClassId"), Qt::CaseInsensitive) == 0) {
        const QString code = ClassIdFld->AsString();
        // A null of string type, so the parameter binds as NULL rather than as an empty string.
        return code.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(code);
    }
    return TIdMasterSet::ParamValue(name, id);
}

QString TWareSet::WhereCondition(TWareWhere& where, TDBParameters* params)
{
    where.PostEdits();
    // Edits still pending in the criteria row are posted first, so a value just typed takes part.
    const TWareCriteria c(where);
    // typed text reaches the statement only as parameters; like patterns escape their wildcards
    QString cond;
    // "sys-nulled" gives "is null" and "sys-classed" gives "is not null". A real code such as "03"
    // is used as a prefix ("03%") and so also matches its sub-classes "0300" and "030012".
    if (c.ClassId == SysNulledClass)
        cond += QStringLiteral(" and ClassId is null");
    else if (c.ClassId == SysClassedClass)
        cond += QStringLiteral(" and ClassId is not null");
    else if (c.ClassIsReal()) {
        cond += QStringLiteral(" and ClassId like :ClassId escape '!'");
        *params << MakeParam(QStringLiteral("ClassId"), EscapeLike(c.ClassId) + QStringLiteral("%"));
    }
    // contains-tests, case-insensitive on both engines
    const auto contains = [&](const QString& column, const QString& param, const QString& value) {
        if (value.isEmpty())
            return;
        // A Name of "bolt" adds "upper(Name) like upper(:WareName) escape '!'" with the value
        // "%bolt%".
        cond += QStringLiteral(" and upper(%1) like upper(:%2) escape '!'").arg(column, param);
        *params << MakeParam(param, QStringLiteral("%") + EscapeLike(value) + QStringLiteral("%"));
    };
    contains(QStringLiteral("LookId"), QStringLiteral("LookId"), c.LookId);
    contains(QStringLiteral("Code"), QStringLiteral("WareCode"), c.Code);
    contains(QStringLiteral("Name"), QStringLiteral("WareName"), c.Name);
    contains(QStringLiteral("PartNo"), QStringLiteral("PartNo"), c.PartNo);
    contains(QStringLiteral("BarCode"), QStringLiteral("Barcode"), c.Barcode);
    // Drops the " and " in front of the first condition; with only a name asked, the result starts
    // with "upper(Name)".
    if (cond.startsWith(QStringLiteral(" and ")))
        cond.remove(0, 5);
    return cond;
}

void TWareSet::OpenWhere(TWareWhere& where)
{
    TDBParameters params;
    const QString cond = WhereCondition(where, &params);
    // The costing set is opened here as well, since this path reloads without going through Open.
    if (!m_costings->DataSet()->Active())
        m_costings->Open();
    OpenSql(cond.isEmpty() ? m_sql.List : m_sql.List + QStringLiteral(" where ") + cond, params);
}

void TWareSet::OpenBarcode(const QString& barcode)
{
    OpenSql(m_sql.List + QStringLiteral(" where Barcode=:Barcode order by Id"), {MakeParam(QStringLiteral("Barcode"), barcode)});
}

void TWareSet::OpenScanned(const QString& code)
{
    OpenBarcode(code);
    // The code is tried only when no ware has that exact bar code, so a bar code match wins over a
    // code match.
    if (DataSet()->IsEmpty())
        OpenSql(m_sql.List + QStringLiteral(" where Code=:Code order by Id"), {MakeParam(QStringLiteral("Code"), code)});
}

void TWareSet::ApplyWhere(TWareWhere& where)
{
    where.PostEdits();
    where.DataSet()->CheckBrowseMode();
    const TWareCriteria c(where);

    // Each test reads its field when the filter runs, so it judges the row being filtered; a row
    // passes only when every test holds.
    std::vector<std::function<bool()>> tests;
    TField* classId = ClassIdFld;
    if (c.ClassId == SysNulledClass)
        tests.push_back([classId] { return classId->AsString().isEmpty(); });
    else if (c.ClassId == SysClassedClass)
        tests.push_back([classId] { return !classId->AsString().isEmpty(); });
    else if (c.ClassIsReal())
        tests.push_back([classId, code = c.ClassId] { return classId->AsString().startsWith(code); });
    // the typed text is matched as it stands: no character of it is a wildcard
    const auto contains = [&](TField* field, const QString& value) {
        // A literal, case-insensitive substring test: "%" or "_" typed here is only a character.
        if (!value.isEmpty())
            tests.push_back([field, value] { return field->AsString().contains(value, Qt::CaseInsensitive); });
    };
    contains(LookIdFld, c.LookId);
    contains(CodeFld, c.Code);
    contains(NameFld, c.Name);
    contains(PartNoFld, c.PartNo);
    contains(BarcodeFld, c.Barcode);

    // With no criteria the filter is cleared and switched off, so every loaded row shows again.
    if (tests.empty()) {
        m_ds->SetFiltered(false);
        m_ds->SetFilter({});
        return;
    }
    // The filter owns the tests and stops at the first one that fails.
    m_ds->SetFilter([tests = std::move(tests)](TDataSet&) {
        for (const auto& t : tests)
            if (!t())
                return false;
        return true;
    });
    m_ds->SetFiltered(true);
}

bool TWareSet::MoveToClass(const QString& classCode)
{
    if (!m_ds->Active() || m_ds->IsEmpty())
        return false;
    m_ds->CheckBrowseMode();
    // An empty class code is stored as NULL, the same rule ParamValue keeps.
    const QVariant code = classCode.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(classCode);
    int changed = 0;
    InSaveTransaction(Database(), [&] {
        changed = Database().ExecSql(QStringLiteral("update ware set ClassId=:ClassId where Id=:Id"),
                                     {MakeParam(QStringLiteral("ClassId"), code), MakeParam(QStringLiteral("Id"), IdFld->Value())});
        // The log entry is written only when the update hit exactly one row; 0 rows, as for a ware
        // no longer in the table, logs nothing.
        if (changed != 1)
            return;
        TOpLogEntry entry(OpAction::Change, OpKind::Ware, IdFld->AsString(), (CodeFld->AsString() + u' ' + NameFld->AsString()).trimmed());
        // The old class is read from ClassIdFld before the loaded row is changed below.
        entry.Change(ClassIdFld->DisplayLabel(), ClassIdFld->AsString(), classCode);
        RecordOp(Database(), entry);
    });
    if (changed != 1)
        return false;
    NoteChange(Database(), QStringLiteral("ware"), IdFld->Value());
    // The loaded row takes the new class only after the table has changed.
    m_ds->Edit();
    ClassIdFld->SetValue(code);
    m_ds->Post();
    return true;
}

void TWareSet::ClearClass(const QString& classCode)
{
    // an empty code would un-classify every ware
    if (classCode.isEmpty() || IsSpecialClassCode(classCode))
        return;
    // A prefix match, so clearing "03" also clears wares in "0300" and "030012".
    Db().Execute(QStringLiteral("update ware set ClassId=null where ClassId like :ClassId escape '!'"),
                 {MakeParam(QStringLiteral("ClassId"), EscapeLike(classCode) + QStringLiteral("%"))});
    NoteChange(Db(), QStringLiteral("ware"));
}
