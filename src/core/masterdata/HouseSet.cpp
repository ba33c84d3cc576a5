/*
 * Builds the warehouse set over TRecordSet from fixed statements and fields. AddAllRow then adds a
 * row with Id -1 and the name "(全部)", for lists in which choosing it means every warehouse.
 */
#include "HouseSet.h"

namespace {
TMasterSql houseSql()
{
    TMasterSql s;
    s.Table = QStringLiteral("warehouse");
    s.List = QStringLiteral("select * from warehouse");
    s.ById = QStringLiteral("select * from warehouse where Id=:Id");
    s.Insert = QStringLiteral("insert into warehouse(Id,Name,Mgr,Tel,[Note])values(:Id,:Name,:Mgr,:Tel,:Note)");
    s.Update = QStringLiteral("update warehouse set Name=:Name,Mgr=:Mgr,Tel=:Tel,[Note]=:Note where Id=:Id");
    s.Delete = QStringLiteral("delete from warehouse where Id=:Id");
    return s;
}
} // namespace

THouseSet::THouseSet() : TIdMasterSet(houseSql())
{
    IdFld = AddField<TIntegerField>(QStringLiteral("Id"), QStringLiteral("编码"), false);
    NameFld = AddField<TStringField>(QStringLiteral("Name"), QStringLiteral("名称"), true, 20);
    MgrFld = AddField<TStringField>(QStringLiteral("Mgr"), QStringLiteral("负责人"), true, 30);
    TelFld = AddField<TStringField>(QStringLiteral("Tel"), QStringLiteral("电话"), true, 50);
    NoteFld = AddField<TStringField>(QStringLiteral("Note"), QStringLiteral("备注"), true, 50);
}

// First comes before Insert so the new row goes in at the top. Only Id and Name are set, so Mgr,
// Tel and Note stay empty. Each call adds another such row; THouseId2Fld calls it once, after
// Open.
void THouseSet::AddAllRow()
{
    m_ds->First();
    m_ds->Insert();
    IdFld->SetValue(-1);
    NameFld->SetValue(QStringLiteral("(全部)"));
    m_ds->Post();
}
