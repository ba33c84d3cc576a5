/*
 * Keeps numbered settings in the keyvalue table through a record set whose five columns are bound
 * as fields in the constructor. Every getter and setter first calls LocateKey, which loads the
 * whole table on first use and creates a missing key's row. store updates the row and logs the
 * change in one write transaction, then edits the loaded row to match. Reset closes the loaded
 * rows so the next access reads them again.
 */
#include "KeyValue2.h"

#include "data/ChangeWatch.h"
#include "OpLog.h"

#include "base/Errors.h"

namespace {
const QString SelectAll = QStringLiteral("select * from keyvalue");
}

TKeyValue2::TKeyValue2(TDatabase* database) : TRecordSet(database)
{
    KeyId = AddField<TIntegerField>(QStringLiteral("KeyId"));
    Vint = AddField<TIntegerField>(QStringLiteral("Vint"));
    Vstr = AddField<TMemoField>(QStringLiteral("Vstr"));
    Vfloat = AddField<TFloatField>(QStringLiteral("Vfloat"));
    Vbool = AddField<TBooleanField>(QStringLiteral("Vbool"));
}

// The new row gets only KeyId, so its value columns read as 0 and false through the getters. The
// table is closed before the insert and reloaded after it so the new row is among the loaded ones.
// A second failed Locate throws EZnError.
void TKeyValue2::LocateKey(int key)
{
    if (!m_ds->Active())
        OpenSql(SelectAll);
    if (m_ds->Locate(QStringLiteral("KeyId"), key))
        return;
    m_ds->Close();
    Database().Execute(QStringLiteral("insert into keyvalue(KeyId) values (:KeyId)"),
                       {MakeParam(QStringLiteral("KeyId"), key)});
    OpenSql(SelectAll);
    if (!m_ds->Locate(QStringLiteral("KeyId"), key))
        throw EZnError(QStringLiteral("设置 %1 无法建立").arg(key));
}

int TKeyValue2::GetInt(int key)
{
    LocateKey(key);
    return Vint->IsNull() ? 0 : Vint->AsInteger();
}

bool TKeyValue2::GetBool(int key)
{
    LocateKey(key);
    return Vbool->IsNull() ? false : Vbool->AsBoolean();
}

void TKeyValue2::SetInt(int key, int value) { store(key, value, false); }

// The bool goes to Vbool with Vint set to 0, so SetBool(k, false) logs its new value as "0".
void TKeyValue2::SetBool(int key, bool value) { store(key, 0, value); }

void TKeyValue2::store(int key, int vint, bool vbool)
{
    LocateKey(key);
    const QString old = !Vbool->IsNull() && Vbool->AsBoolean() ? QStringLiteral("是")
                                                                : QString::number(Vint->IsNull() ? 0 : Vint->AsInteger());
    InWriteTransaction(Database(), [&] {
        Database().Execute(QStringLiteral("update keyvalue set Vstr=:Vstr, Vint=:Vint, Vfloat=:Vfloat, Vbool=:Vbool where KeyId=:KeyId"),
                           {MakeParam(QStringLiteral("Vstr"), QString(QLatin1String(""))),
                            MakeParam(QStringLiteral("Vint"), vint),
                            MakeParam(QStringLiteral("Vfloat"), 0.0),
                            MakeParam(QStringLiteral("Vbool"), vbool),
                            MakeParam(QStringLiteral("KeyId"), key)});
        RecordSettingChange(Database(), key, old, vbool ? QStringLiteral("是") : QString::number(vint));
        NoteChange(Database(), QStringLiteral("keyvalue"), key);
    });
    // keep the loaded row equal to the table without reading it again
    m_ds->Edit();
    Vstr->SetValue(QString(QLatin1String("")));
    Vint->SetValue(vint);
    Vfloat->SetValue(0.0);
    Vbool->SetValue(vbool);
    m_ds->Post();
}

void TKeyValue2::Reset() { m_ds->Close(); }

TKeyValue2& KeyValue2()
{
    static TKeyValue2 instance;
    return instance;
}
