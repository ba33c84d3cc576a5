#include "IoTypeSet.h"

#include "data/ChangeWatch.h"

TIoTypeSet::TIoTypeSet()
{
    IdFld = AddField<TIntegerField>(QStringLiteral("Id"), QString(), false);
    NameFld = AddField<TStringField>(QStringLiteral("Name"), QStringLiteral("类别"), true, 30);
    CorpFld = AddField<TBooleanField>(QStringLiteral("Corp"), QStringLiteral("必须填入对方单位"), false);
    DeptFld = AddField<TBooleanField>(QStringLiteral("Dept"), QStringLiteral("必须填入相关部门"), false);
}

void TIoTypeSet::save(const QString& table)
{
    if (!InEditMode(*m_ds))
        return;
    m_ds->UpdateRecord();
    TDatabase& db = Database();
    int id = IdFld->AsInteger();
    const auto params = [&] {
        return TDBParameters{MakeParam(QStringLiteral("Id"), id), MakeParam(QStringLiteral("Name"), NameFld->AsString()),
                             MakeParam(QStringLiteral("Corp"), CorpFld->AsBoolean()),
                             MakeParam(QStringLiteral("Dept"), DeptFld->AsBoolean())};
    };
    if (id != 0) {
        db.Execute(QStringLiteral("update %1 set Name=:Name,Corp=:Corp,Dept=:Dept where Id=:Id").arg(table), params());
    } else {
        InSaveTransaction(db, [&] {
            id = int(db.NextKey(table));
            db.Execute(QStringLiteral("insert into %1(Id,Name,Corp,Dept)values(:Id,:Name,:Corp,:Dept)").arg(table), params());
        });
    }
    NoteChange(db, table, id);
    IdFld->SetValue(id);
    m_ds->Post();
}

void TIoTypeSet::remove(const QString& table)
{
    if (!m_ds->Active() || m_ds->IsEmpty())
        return;
    if (m_ds->State() == TDataSetState::Insert) {
        m_ds->Cancel();
        return;
    }
    m_ds->Cancel();
    Database().Execute(QStringLiteral("delete from %1 where Id=:Id").arg(table), {MakeParam(QStringLiteral("Id"), IdFld->Value())});
    NoteChange(Database(), table, IdFld->Value());
    m_ds->Delete();
}

void TIoTypeSet::SavePutinType() { save(QStringLiteral("putintype")); }
void TIoTypeSet::DeletePutinType() { remove(QStringLiteral("putintype")); }
void TIoTypeSet::SaveTakeoutType() { save(QStringLiteral("takeoutype")); }
void TIoTypeSet::DeleteTakeoutType() { remove(QStringLiteral("takeoutype")); }

void TPutinType::Open() { OpenSql(QStringLiteral("select * from putintype order by Id")); }
void TTakeoutType::Open() { OpenSql(QStringLiteral("select * from takeoutype order by Id")); }
