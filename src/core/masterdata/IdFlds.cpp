/*
 * Defines the id fields that bills and criteria use. Each stores a hidden key and lists, in
 * m_lookupDefs, the lookup fields that show a master set's columns. AddIdField adds the key to its
 * owner and then calls CreateLookups, which turns each definition into a text lookup field keyed
 * on that id. Derived constructors may rename inherited definitions before this happens. Pick and
 * TakeCurrent write through Store, which first puts the owner into edit state.
 */
#include "IdFlds.h"

#include "MasterData.h"
#include "data/WindowHost.h"
#include "services/Captions.h"

namespace {

// The arguments come in a different order from TLookupDef's members: the result column comes
// before the master key, which defaults to "Id". For example, lookup("ClientName", label, 50,
// clients, "Name") gives MasterKey "Id" and Result "Name".
TLookupDef lookup(const QString& name, const QString& label, int size, std::function<TDataSet*()> master,
                  const QString& result, const QString& key = QStringLiteral("Id"))
{
    return TLookupDef{name, label, size, std::move(master), key, result};
}

// The operator's choice (none: nothing), stored by `store`.
template <class Choice, class Keep>
bool keepChoice(const std::optional<Choice>& chosen, Keep store)
{
    if (!chosen)
        return false;
    store(*chosen);
    return true;
}

// These hand out the shared master sets' datasets only when called, so a definition holds a
// function and reaches the set only when CreateLookups runs.
TDataSet* clients() { return SharedClientSet().DataSet(); }
TDataSet* suppliers() { return SharedSupplierSet().DataSet(); }
TDataSet* depts() { return SharedDeptSet().DataSet(); }
TDataSet* employees() { return SharedEmployeeSet().DataSet(); }
TDataSet* houses() { return SharedHouseSet().DataSet(); }
TDataSet* putinTypes() { return SharedPutinType().DataSet(); }
TDataSet* takeoutTypes() { return SharedTakeoutType().DataSet(); }
TDataSet* putinSigns() { return SharedPutinSignSet().DataSet(); }
TDataSet* takeoutSigns() { return SharedTakeoutSignSet().DataSet(); }
TDataSet* wareClasses() { return SharedWareClassSet().DataSet(); }

} // namespace

// this-> is needed because KeyField is a dependent base, so its members are not found without it.
template <class KeyField>
TIdFieldBase<KeyField>::TIdFieldBase(const QString& name, const QString& label)
{
    this->FieldName = name;
    this->SetDisplayLabel(label);
    this->Visible = false;   // the stored id is never shown
}

template <class KeyField>
void TIdFieldBase<KeyField>::CreateLookups()
{
    // Nothing is added while the field has no owner set, nor when lookups already exist, so a
    // second call makes no duplicate fields.
    TDataSet* owner = this->DataSet();
    if (!owner || !m_lookups.isEmpty())
        return;
    for (const TLookupDef& def : m_lookupDefs) {
        auto f = std::make_unique<TStringField>();
        f->SetFieldKind(TFieldKind::Lookup);
        f->FieldName = def.FieldName;
        f->SetDisplayLabel(def.Label);
        // A size of -1, or 0, keeps the text field's default size.
        if (def.Size > 0)
            f->Size = def.Size;
        // Each lookup is keyed on this field's current name. Renaming the key, as THandmanIdFld
        // does, must therefore come before this runs.
        f->KeyFields = this->FieldName;
        // The master function is called here, once; the lookup field then keeps the returned
        // pointer.
        f->LookupDataSet = def.Master();
        f->LookupKeyFields = def.MasterKey;
        f->LookupResultField = def.Result;
        m_lookups << owner->AddField(std::move(f));
    }
}

template <class KeyField>
void TIdFieldBase<KeyField>::Store(const QVariant& value)
{
    // Edit comes before SetValue so the value goes into the row being edited. The field must
    // already belong to a set, because DataSet() is dereferenced.
    this->DataSet()->Edit();
    this->SetValue(value);
}

// The member bodies live in this file, so only these two key types can be used.
template class TIdFieldBase<TIntegerField>;
template class TIdFieldBase<TStringField>;

// ---------------------------------------------------------------- clients and suppliers

TClientIdFld::TClientIdFld() : TIntIdField(QStringLiteral("ClientId"), CaptionOf(CaptionKey::Client))
{
    m_lookupDefs = {lookup(QStringLiteral("ClientName"), CaptionOf(CaptionKey::ClientName), 50, clients, QStringLiteral("Name")),
                    lookup(QStringLiteral("ClientTel"), QStringLiteral("电话"), 50, clients, QStringLiteral("Tel")),
                    lookup(QStringLiteral("ClientAddr"), QStringLiteral("地址"), 50, clients, QStringLiteral("Addr"))};
}

bool TClientIdFld::Pick()
{
    // The stored id is passed in so the picker can open on the current client; the chosen int is
    // written through Store.
    return keepChoice(WindowHost().PickClient(Value()), [this](int id) { Store(id); });
}

TSupplierIdFld::TSupplierIdFld() : TIntIdField(QStringLiteral("SupplierId"), QStringLiteral("供货单位"))
{
    m_lookupDefs = {lookup(QStringLiteral("SupplierName"), QStringLiteral("单位名称"), 50, suppliers, QStringLiteral("Name"))};
}

bool TSupplierIdFld::Pick()
{
    return keepChoice(WindowHost().PickSupplier(Value()), [this](int id) { Store(id); });
}

// ---------------------------------------------------------------- departments and employees

TDeptIdFld::TDeptIdFld() : TIntIdField(QStringLiteral("DeptId"), QString())
{
    m_lookupDefs = {lookup(QStringLiteral("DeptName"), QStringLiteral("部门"), 50, depts, QStringLiteral("Name"))};
}

// Stores the Id of whatever row the shared department set is on at the time of the call.
void TDeptIdFld::TakeCurrent() { Store(SharedDeptSet().IdFld->Value()); }

TEmployeeIdFld::TEmployeeIdFld() : TIntIdField(QStringLiteral("EmployeeId"), QString())
{
    m_lookupDefs = {lookup(QStringLiteral("EmployeeName"), QStringLiteral("职员"), 50, employees, QStringLiteral("Name"))};
}

// The base constructor has already set EmployeeId and filled one lookup definition. This
// constructor renames the key and that first definition, and relies on that entry being there.
THandmanIdFld::THandmanIdFld()
{
    FieldName = QStringLiteral("HandmanId");
    SetDisplayLabel(QStringLiteral("经手人"));
    m_lookupDefs[0].FieldName = QStringLiteral("HandmanName");
    m_lookupDefs[0].Label = QStringLiteral("经手人");
}

// ---------------------------------------------------------------- warehouses

THouseIdFld::THouseIdFld() : TIntIdField(QStringLiteral("HouseId"), QStringLiteral("仓库"))
{
    m_lookupDefs = {lookup(QStringLiteral("HouseName"), QStringLiteral("仓库名称"), 30, houses, QStringLiteral("Name"))};
}

void THouseIdFld::TakeCurrent() { Store(SharedHouseSet().IdFld->Value()); }

// Only the names change; the label 仓库 and the lookup label come from THouseIdFld.
TInHouseIdFld::TInHouseIdFld()
{
    FieldName = QStringLiteral("InId");
    m_lookupDefs[0].FieldName = QStringLiteral("InName");
}

TOutHouseIdFld::TOutHouseIdFld()
{
    FieldName = QStringLiteral("OutId");
    m_lookupDefs[0].FieldName = QStringLiteral("OutName");
}

// m_houses is created in the initializer list before the body uses it. Open comes before
// AddAllRow, so the -1 row ends up first. The lambda captures a raw pointer, which stays valid
// while this field owns the set.
THouseId2Fld::THouseId2Fld()
    : TIntIdField(QStringLiteral("HouseId2"), QStringLiteral("仓库")), m_houses(std::make_unique<THouseSet>())
{
    m_houses->Open();
    m_houses->AddAllRow();
    THouseSet* own = m_houses.get();
    m_lookupDefs = {lookup(QStringLiteral("HouseName2"), QStringLiteral("仓库名称"), 30, [own] { return own->DataSet(); },
                           QStringLiteral("Name"))};
}

// The private set's dataset is closed here, before the unique_ptr destroys the set.
THouseId2Fld::~THouseId2Fld()
{
    m_houses->DataSet()->Close();
}

// Stores the Id of the private set's first row, which is the -1 row that the constructor put
// there.
void THouseId2Fld::SelectAll()
{
    m_houses->DataSet()->First();
    Store(m_houses->IdFld->Value());
}

// ---------------------------------------------------------------- in/out types and signs

TInTypeIdFld::TInTypeIdFld() : TIntIdField(QStringLiteral("TypeId"), QStringLiteral("类型"))
{
    // Both put-in and take-out type fields name their lookup TypeName with the default size. They
    // differ only in the master set and in the key's label.
    m_lookupDefs = {lookup(QStringLiteral("TypeName"), QStringLiteral("类型"), -1, putinTypes, QStringLiteral("Name"))};
}

TOutTypeIdFld::TOutTypeIdFld() : TIntIdField(QStringLiteral("TypeId"), QStringLiteral("类别"))
{
    m_lookupDefs = {lookup(QStringLiteral("TypeName"), QStringLiteral("类型"), -1, takeoutTypes, QStringLiteral("Name"))};
}

// The key's label is the field name itself. The lookup name PutinTypeName keeps it apart from
// TInTypeIdFld's TypeName.
TPutinTypeIdFld::TPutinTypeIdFld() : TIntIdField(QStringLiteral("TypeId"), QStringLiteral("TypeId"))
{
    m_lookupDefs = {lookup(QStringLiteral("PutinTypeName"), QStringLiteral("类型"), 30, putinTypes, QStringLiteral("Name"))};
}

TTakeoutTypeIdFld::TTakeoutTypeIdFld() : TIntIdField(QStringLiteral("TypeId"), QStringLiteral("TypeId"))
{
    m_lookupDefs = {
        lookup(QStringLiteral("TakeoutTypeName"), QStringLiteral("类型"), 30, takeoutTypes, QStringLiteral("Name"))};
}

TPutinSignIdFld::TPutinSignIdFld() : TIntIdField(QStringLiteral("SignId"), QStringLiteral("SignId"))
{
    m_lookupDefs = {lookup(QStringLiteral("PutinSignName"), QStringLiteral("方向"), 10, putinSigns, QStringLiteral("Name"))};
}

TTakeoutSignIdFld::TTakeoutSignIdFld() : TIntIdField(QStringLiteral("SignId"), QStringLiteral("SignId"))
{
    m_lookupDefs = {
        lookup(QStringLiteral("TakeoutSignName"), QStringLiteral("方向"), 10, takeoutSigns, QStringLiteral("Name"))};
}

// ---------------------------------------------------------------- ware classes

TClassCodeFld::TClassCodeFld(const QString& fieldName, const QString& label, const QString& namePrefix)
    : TCodeIdField(fieldName, label)
{
    // The stored value is a class code rather than an integer, so both lookups match the classes'
    // Code column instead of Id.
    Size = 50;
    m_lookupDefs = {
        lookup(namePrefix + QStringLiteral("Name"), QStringLiteral("货品类别"), -1, wareClasses, QStringLiteral("Name"),
               QStringLiteral("Code")),
        lookup(namePrefix + QStringLiteral("Path"), QStringLiteral("货品分类"), -1, wareClasses, QStringLiteral("Path"),
               QStringLiteral("Code"))};
}

// The picker opens on the stored code as text, and the chosen string is stored as the new code.
bool TClassCodeFld::Pick()
{
    return keepChoice(WindowHost().PickWareClass(AsString()), [this](const QString& code) { Store(code); });
}

// The prefix gives the lookup names WareClassName and WareClassPath.
TWareClassIdFld::TWareClassIdFld()
    : TClassCodeFld(QStringLiteral("ClassId"), QStringLiteral("货品类别编码"), QStringLiteral("WareClass"))
{
}

// The prefix gives the lookup names WclassName and WclassPath.
TWclassIdFld::TWclassIdFld() : TClassCodeFld(QStringLiteral("WclassId"), QStringLiteral("分类编码"), QStringLiteral("Wclass"))
{
}
