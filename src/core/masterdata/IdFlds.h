#pragma once

#include "data/DataSet.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class THouseSet;

// One lookup field that an id field adds beside itself.
struct TLookupDef {
    QString FieldName;
    QString Label;
    int Size = -1;                         // -1: the text field's default
    std::function<TDataSet*()> Master;     // the set whose rows are shown
    QString MasterKey;                     // its key column
    QString Result;                        // the column shown
};

// A stored id (hidden) with lookup fields showing the matching master row's columns; an id with
// no master row shows empty texts. Create one with AddIdField.
template <class KeyField>
class TIdFieldBase : public KeyField {
public:
    // The lookup fields, in the order of their definitions.
    TField* LookupField(int k) const { return m_lookups.value(k); }
    // Adds the lookup fields to the key field's set; AddIdField calls it once the key is there.
    void CreateLookups();

protected:
    TIdFieldBase(const QString& name, const QString& label);
    // Puts the owning set into edit state and stores `value`.
    void Store(const QVariant& value);

    QList<TLookupDef> m_lookupDefs;   // derived constructors may rename them before CreateLookups

private:
    QList<TField*> m_lookups;
};

using TIntIdField = TIdFieldBase<TIntegerField>;
using TCodeIdField = TIdFieldBase<TStringField>;

// Adds an id field of class F, then its lookup fields, to `owner` (which must still be closed
// for the key field to join it).
template <class F, class... Args>
F* AddIdField(TDataSet* owner, Args&&... args)
{
    F* f = owner->AddField(std::make_unique<F>(std::forward<Args>(args)...));
    f->CreateLookups();
    return f;
}

// ClientId ("客户") with ClientName, ClientTel and ClientAddr of the shared client set.
class TClientIdFld : public TIntIdField {
public:
    TClientIdFld();
    TField* NameFld() const { return LookupField(0); }
    TField* ClientTelFld() const { return LookupField(1); }
    TField* ClientAddrFld() const { return LookupField(2); }
    // Opens the client picker on the stored id; stores the choice. Returns whether one was made.
    bool Pick();
};

// SupplierId ("供货单位") with SupplierName.
class TSupplierIdFld : public TIntIdField {
public:
    TSupplierIdFld();
    TField* NameFld() const { return LookupField(0); }
    bool Pick();
};

// DeptId with DeptName ("部门").
class TDeptIdFld : public TIntIdField {
public:
    TDeptIdFld();
    TField* NameFld() const { return LookupField(0); }
    // Stores the Id of the shared department set's current row.
    void TakeCurrent();
};

// EmployeeId with EmployeeName ("职员").
class TEmployeeIdFld : public TIntIdField {
public:
    TEmployeeIdFld();
    TField* NameFld() const { return LookupField(0); }
};

// HandmanId and HandmanName, both labelled "经手人".
class THandmanIdFld : public TEmployeeIdFld {
public:
    THandmanIdFld();
};

// HouseId ("仓库") with HouseName ("仓库名称").
class THouseIdFld : public TIntIdField {
public:
    THouseIdFld();
    TField* NameFld() const { return LookupField(0); }
    // Stores the Id of the shared warehouse set's current row.
    void TakeCurrent();
};

// InId / InName: the receiving warehouse of a move.
class TInHouseIdFld : public THouseIdFld {
public:
    TInHouseIdFld();
};

// OutId / OutName: the issuing warehouse of a move.
class TOutHouseIdFld : public THouseIdFld {
public:
    TOutHouseIdFld();
};

// HouseId2 / HouseName2 over a private warehouse set whose first row is -1 "(全部)", which
// criteria read as every warehouse.
class THouseId2Fld : public TIntIdField {
public:
    THouseId2Fld();
    ~THouseId2Fld() override;
    TField* NameFld() const { return LookupField(0); }
    THouseSet& Houses() const { return *m_houses; }
    // Stores -1, "(全部)".
    void SelectAll();

private:
    std::unique_ptr<THouseSet> m_houses;
};

// TypeId ("类型") with TypeName of the shared put-in types.
class TInTypeIdFld : public TIntIdField {
public:
    TInTypeIdFld();
    TField* NameFld() const { return LookupField(0); }
};

// TypeId ("类别") with TypeName of the shared take-out types.
class TOutTypeIdFld : public TIntIdField {
public:
    TOutTypeIdFld();
    TField* NameFld() const { return LookupField(0); }
};

// TypeId with PutinTypeName.
class TPutinTypeIdFld : public TIntIdField {
public:
    TPutinTypeIdFld();
    TField* NameFld() const { return LookupField(0); }
};

// TypeId with TakeoutTypeName.
class TTakeoutTypeIdFld : public TIntIdField {
public:
    TTakeoutTypeIdFld();
    TField* NameFld() const { return LookupField(0); }
};

// SignId with PutinSignName ("方向").
class TPutinSignIdFld : public TIntIdField {
public:
    TPutinSignIdFld();
    TField* NameFld() const { return LookupField(0); }
};

// SignId with TakeoutSignName ("方向").
class TTakeoutSignIdFld : public TIntIdField {
public:
    TTakeoutSignIdFld();
    TField* NameFld() const { return LookupField(0); }
};

// A ware class code (text 50) with the class's name and path from the shared classes.
class TClassCodeFld : public TCodeIdField {
public:
    TField* NameFld() const { return LookupField(0); }
    TField* PathFld() const { return LookupField(1); }
    // Opens the class picker on the stored code; stores the chosen code (perhaps a special one).
    bool Pick();

protected:
    TClassCodeFld(const QString& fieldName, const QString& label, const QString& namePrefix);
};

// ClassId ("货品类别编码") with WareClassName and WareClassPath.
class TWareClassIdFld : public TClassCodeFld {
public:
    TWareClassIdFld();
};

// WclassId ("分类编码") with WclassName and WclassPath.
class TWclassIdFld : public TClassCodeFld {
public:
    TWclassIdFld();
};
