/*
 * Saves and deletes rows of the putintype and takeoutype tables for the two shared in/out type
 * sets. Each change is written to the operation log and raised as a change notice. save and remove
 * take the table name, so each public pair differs only in the table it passes, and the two
 * subclasses differ only in the list they open. Each write runs in InSaveTransaction: storedType
 * reads the stored values first, then the statement runs, then recordType logs the values before
 * and after.
 */
#include "IoTypeSet.h"

#include "data/ChangeWatch.h"
#include "services/OpLog.h"

#include <QSqlQuery>

namespace {

// The log's entry of a type row: its stored values before (`was`, empty for a new row) and after.
void recordType(TDatabase& db, const QString& action, const QString& table, int id, const QVariantList& was,
                const QVariantList& now)
{
    // Any table other than putintype is labelled as a take-out type.
    const QString side = table == QLatin1String("putintype") ? QStringLiteral("入库类型") : QStringLiteral("出库类型");
    TOpLogEntry entry(action, OpKind::IoType, QString::number(id),
                      side + QStringLiteral(" ") + (now.isEmpty() ? was : now).value(0).toString());
    const QString captions[] = {QStringLiteral("类别"), QStringLiteral("必须填入对方单位"), QStringLiteral("必须填入相关部门")};
    // The three captions line up with positions 0 to 2 of both lists (Name, Corp, Dept), as built
    // by storedType and by save.
    for (int i = 0; i < 3; ++i)
        entry.Change(captions[i], was.isEmpty() ? QString() : OpLogValue(was[i]), now.isEmpty() ? QString() : OpLogValue(now[i]));
    RecordOp(db, entry);
}

// Returns the stored Name, Corp and Dept of row `id`, in that order, or an empty list when no row
// has that Id. Callers read an empty list as "nothing before".
QVariantList storedType(TDatabase& db, const QString& table, int id)
{
    QSqlQuery q = db.Select(QStringLiteral("select Name,Corp,Dept from %1 where Id=:Id").arg(table), {MakeParam(QStringLiteral("Id"), id)});
    if (!q.next())
        return {};
    // Corp and Dept are turned into bools so they log the same way as the values save builds from
    // its fields.
    return {q.value(0).toString(), QVariant(q.value(1).toBool()), QVariant(q.value(2).toBool())};
}

} // namespace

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
    // UpdateRecord pushes the pending edits into the fields before they are read below.
    m_ds->UpdateRecord();
    TDatabase& db = Database();
    int id = IdFld->AsInteger();
    // A lambda, so `id` is read when params() is called; in the insert branch it has been set from
    // NextKey by then.
    const auto params = [&] {
        return TDBParameters{MakeParam(QStringLiteral("Id"), id), MakeParam(QStringLiteral("Name"), NameFld->AsString()),
                             MakeParam(QStringLiteral("Corp"), CorpFld->AsBoolean()),
                             MakeParam(QStringLiteral("Dept"), DeptFld->AsBoolean())};
    };
    const QVariantList now{NameFld->AsString(), QVariant(CorpFld->AsBoolean()), QVariant(DeptFld->AsBoolean())};
    // Id 0 marks a row that has never been stored.
    if (id != 0) {
        InSaveTransaction(db, [&] {
            // Read before the update so the log gets the previous values; if the row is already
            // gone, `was` is empty and logs as blank.
            const QVariantList was = storedType(db, table, id);
            db.Execute(QStringLiteral("update %1 set Name=:Name,Corp=:Corp,Dept=:Dept where Id=:Id").arg(table), params());
            recordType(db, OpAction::Change, table, id, was, now);
        });
    } else {
        InSaveTransaction(db, [&] {
            id = int(db.NextKey(table));
            db.Execute(QStringLiteral("insert into %1(Id,Name,Corp,Dept)values(:Id,:Name,:Corp,:Dept)").arg(table), params());
            recordType(db, OpAction::Add, table, id, {}, now);
        });
    }
    NoteChange(db, table, id);
    // The new Id is written into the row only after the transaction returns; a throw leaves the
    // row pending.
    IdFld->SetValue(id);
    m_ds->Post();
}

void TIoTypeSet::remove(const QString& table)
{
    if (!m_ds->Active() || m_ds->IsEmpty())
        return;
    // An inserted row that was never stored is only discarded.
    if (m_ds->State() == TDataSetState::Insert) {
        m_ds->Cancel();
        return;
    }
    // Cancel drops any pending edit, so IdFld reads the stored Id.
    m_ds->Cancel();
    TDatabase& db = Database();
    const int id = IdFld->AsInteger();
    InSaveTransaction(db, [&] {
        const QVariantList was = storedType(db, table, id);
        db.Execute(QStringLiteral("delete from %1 where Id=:Id").arg(table), {MakeParam(QStringLiteral("Id"), id)});
        // A row that is already gone is deleted without a log entry, though the change notice is
        // still raised.
        if (!was.isEmpty())
            recordType(db, OpAction::Delete, table, id, was, {});
        NoteChange(db, table, id);
    });
    // The row leaves the set only after the transaction returns; a throw keeps it.
    m_ds->Delete();
}

void TIoTypeSet::SavePutinType() { save(QStringLiteral("putintype")); }
void TIoTypeSet::DeletePutinType() { remove(QStringLiteral("putintype")); }
void TIoTypeSet::SaveTakeoutType() { save(QStringLiteral("takeoutype")); }
void TIoTypeSet::DeleteTakeoutType() { remove(QStringLiteral("takeoutype")); }

void TPutinType::Open() { OpenSql(QStringLiteral("select * from putintype order by Id")); }
void TTakeoutType::Open() { OpenSql(QStringLiteral("select * from takeoutype order by Id")); }
