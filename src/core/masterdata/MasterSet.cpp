/*
 * Implements the generic master set keyed by an integer Id: it opens the list or one row, writes
 * the current row back, deletes it, and bulk-inserts rows. A snapshot of a row's values, taken in
 * m_loaded before its first edit, is compared by checkLoaded with the stored row under a row lock
 * before Save or Delete writes; any difference throws EStaleRow. Statement parameters are found by
 * name in the SQL and filled by ParamValue. Save and Delete log their change and raise a notice
 * inside the same transaction as the write.
 */
#include "MasterSet.h"

#include "data/ChangeWatch.h"
#include "services/OpLog.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace {

// Equal as stored: an empty text is stored for a null one, numbers may come back as another type.
bool sameStored(const TField* f, const QVariant& a, const QVariant& b)
{
    // An invalid variant and a null one both count as null.
    const bool nullA = !a.isValid() || a.isNull(), nullB = !b.isValid() || b.isNull();
    switch (f->DataType()) {
    case TFieldType::String:
    case TFieldType::Memo:
        // For text, null and "" compare equal, because ParamValue stores "" for a null text.
        return (nullA ? QString() : a.toString()) == (nullB ? QString() : b.toString());
    default: break;
    }
    // For every other type, null equals only null.
    if (nullA || nullB)
        return nullA == nullB;
    switch (f->DataType()) {
    // Compared as 64-bit integers, so an int and a qlonglong from the driver still match.
    case TFieldType::Integer: return a.toLongLong() == b.toLongLong();
    case TFieldType::Float: {
        const double x = a.toDouble(), y = b.toDouble();
        // Relative tolerance with a floor of 1. For example, 1000.0 against 1000.0000005 differ by
        // 5e-7, which is within 1e-6, so they count as equal; near zero the limit is 1e-9.
        return std::abs(x - y) <= 1e-9 * std::max(1.0, std::max(std::abs(x), std::abs(y)));
    }
    case TFieldType::Boolean: return a.toBool() == b.toBool();
    default: return a == b;
    }
}

// The log's name for the rows of a master table.
QString logKind(const QString& table)
{
    static const QHash<QString, QString> kinds{
        {QStringLiteral("ware"), OpKind::Ware},           {QStringLiteral("warehouse"), OpKind::House},
        {QStringLiteral("supplier"), OpKind::Supplier},   {QStringLiteral("client"), OpKind::Client},
        {QStringLiteral("department"), OpKind::Dept},     {QStringLiteral("employee"), OpKind::Employee},
    };
    // The table name is lowercased before the lookup; a table not in the map is logged under its
    // own name.
    return kinds.value(table.toLower(), table);
}

} // namespace

template <class Base>
void TIdMasterSet<Base>::recordOp(const QString& action, int id, const QVariantList* was, const QVariantList* now)
{
    const TDataSet& ds = *this->m_ds;
    QString code, name;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        // Values come from `now` when there is one, else from `was` (a delete); indices follow the
        // field positions that rowValues uses.
        const QString value = OpLogValue((now ? now : was)->value(i));
        if (ds.Fields(i)->FieldName.compare(QLatin1String("Code"), Qt::CaseInsensitive) == 0)
            code = value;
        else if (ds.Fields(i)->FieldName.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
            name = value;
    }
    // "code name", trimmed, so a set without a Code field is described by its name alone.
    TOpLogEntry entry(action, logKind(m_sql.Table), QString::number(id), (code + u' ' + name).trimmed());
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField* f = ds.Fields(i);
        // Only data fields other than the Id are logged.
        if (f->FieldKind() != TFieldKind::Data || f == IdFld)
            continue;
        entry.Change(f->DisplayLabel(), was ? OpLogValue(was->value(i)) : QString(), now ? OpLogValue(now->value(i)) : QString());
    }
    RecordOp(*this->m_database, entry);
}

template <class Base>
void TIdMasterSet<Base>::Open()
{
    // Reloading discards the snapshots, since the reloaded rows may differ from them.
    m_loaded.clear();
    this->OpenSql(m_sql.List);
}

template <class Base>
bool TIdMasterSet<Base>::OpenById(int id)
{
    m_loaded.clear();
    return this->OpenSql(m_sql.ById, {MakeParam(m_sql.IdParam, id)}) == 1;
}

template <class Base>
QVariantList TIdMasterSet<Base>::rowValues() const
{
    QVariantList values;
    const TDataSet& ds = *this->m_ds;
    for (int i = 0; i < ds.FieldCount(); ++i)
        values << (ds.Fields(i)->FieldKind() == TFieldKind::Data ? ds.Fields(i)->Value() : QVariant());
    return values;
}

template <class Base>
void TIdMasterSet<Base>::checkLoaded(int id, const QVariantList& loaded)
{
    TDatabase& db = *this->m_database;
    // the lock: no other program changes the row between the comparison and the write
    if (db.ExecSql(QStringLiteral("update %1 set Id=Id where Id=:Id").arg(m_sql.Table), {MakeParam(QStringLiteral("Id"), id)}) != 1)
        throw EStaleRow();
    QSqlQuery q = db.Select(m_sql.ById, {MakeParam(m_sql.IdParam, id)});
    if (!q.next())
        throw EStaleRow();
    const QSqlRecord rec = q.record();
    const TDataSet& ds = *this->m_ds;
    // Only positions the snapshot covers are compared; fields missing from the ById result are
    // skipped.
    for (int i = 0; i < ds.FieldCount() && i < loaded.size(); ++i) {
        const TField* f = ds.Fields(i);
        const int col = rec.indexOf(f->FieldName);
        if (f->FieldKind() != TFieldKind::Data || col < 0)
            continue;
        QVariant stored;
        try {
            // The stored value is converted to the field's type before comparing; a value that
            // cannot be converted counts as changed.
            stored = f->Convert(q.value(col));
        } catch (const EZnError&) {
            throw EStaleRow();
        }
        if (!sameStored(f, loaded[i], stored))
            throw EStaleRow();
    }
}

template <class Base>
QVariant TIdMasterSet<Base>::ParamValue(const QString& name, int id) const
{
    if (name.compare(QStringLiteral("Id"), Qt::CaseInsensitive) == 0)
        return id;
    const TField* f = this->m_ds->FieldByName(name);
    if (f->DataType() == TFieldType::String || f->DataType() == TFieldType::Memo) {
        // the drivers bind a null QString as NULL; an empty text is stored as one
        const QString text = f->AsString();
        return text.isNull() ? QStringLiteral("") : text;
    }
    return f->Value();
}

template <class Base>
TDBParameters TIdMasterSet<Base>::Params(const QString& sql, int id) const
{
    QStringList names;
    // TranslateSql is used here only for the parameter names it reports, in the order they appear.
    this->m_database->TranslateSql(sql, &names);
    TDBParameters params;
    for (const QString& name : names) {
        bool seen = false;
        // Names are compared case-insensitively, so ":Name" and ":name" in one statement bind a
        // single parameter.
        for (const auto& p : params)
            seen = seen || p.Name.compare(name, Qt::CaseInsensitive) == 0;
        if (!seen)
            params << MakeParam(name, ParamValue(name, id));
    }
    return params;
}

template <class Base>
void TIdMasterSet<Base>::Save()
{
    TDataSet& ds = *this->m_ds;
    TDatabase& db = *this->m_database;
    try {
        // A row in browse mode is saved as it stands.
        if (InEditMode(ds))
            ds.UpdateRecord();
        int id = IdFld->AsInteger();
        if (id != 0) {
            InSaveTransaction(db, [&] {
                const auto loaded = m_loaded.constFind(id);
                // A row that was never edited has no snapshot and is written without the check.
                if (loaded != m_loaded.cend())
                    checkLoaded(id, *loaded);
                // An update that touches no row, for example because the row was deleted
                // meanwhile, counts as stale.
                if (db.ExecSql(m_sql.Update, Params(m_sql.Update, id)) != 1)
                    throw EStaleRow();
                NoteChange(db, m_sql.Table, id);
                const QVariantList now = rowValues();
                // Without a snapshot, `now` also serves as the old values, so the entry shows no
                // field as changed.
                recordOp(OpAction::Change, id, loaded != m_loaded.cend() ? &*loaded : &now, &now);
            });
            // The snapshot is dropped only after a successful write; after a failure it stays, so
            // a retry is still checked against the values first loaded.
            m_loaded.remove(id);
        } else {
            InSaveTransaction(db, [&] {
                // Set inside the lambda so Params below binds the new Id.
                id = int(db.NextKey(m_sql.Table));
                db.Execute(m_sql.Insert, Params(m_sql.Insert, id));
                NoteChange(db, m_sql.Table, id);
                const QVariantList now = rowValues();
                recordOp(OpAction::Add, id, nullptr, &now);
            });
        }
        // Writes the Id into the row; on an update it is the same Id.
        ds.Edit();
        IdFld->SetValue(id);
        ds.Post();
    } catch (...) {
        // Any failure drops the pending edits and passes the error on.
        ds.Cancel();
        throw;
    }
}

template <class Base>
void TIdMasterSet<Base>::Delete()
{
    TDataSet& ds = *this->m_ds;
    if (!ds.Active())
        return;
    if (ds.State() == TDataSetState::Insert) {
        ds.Cancel();   // never stored
        return;
    }
    if (ds.IsEmpty())
        return;
    // Cancel first, so IdFld and rowValues read the stored values, not pending edits.
    ds.Cancel();
    TDatabase& db = *this->m_database;
    const int id = IdFld->AsInteger();
    InSaveTransaction(db, [&] {
        const auto loaded = m_loaded.constFind(id);
        // Without a snapshot, the values of the row just cancelled are the reference.
        const QVariantList was = loaded != m_loaded.cend() ? *loaded : rowValues();
        checkLoaded(id, was);
        if (db.ExecSql(m_sql.Delete, {MakeParam(QStringLiteral("Id"), id)}) != 1)
            throw EStaleRow();
        NoteChange(db, m_sql.Table, id);
        recordOp(OpAction::Delete, id, &was, nullptr);
    });
    m_loaded.remove(id);
    ds.Delete();
}

template <class Base>
void TIdMasterSet<Base>::InsertRows(const QList<int>& bookmarks, const std::function<void(int)>& done)
{
    TDataSet& ds = *this->m_ds;
    TDatabase& db = *this->m_database;
    // All inserted rows have to commit or roll back together with the caller's work.
    if (!db.InTransaction())
        throw EZnError(QStringLiteral("InsertRows(%1) outside a transaction").arg(m_sql.Table));
    ds.CheckBrowseMode();
    QStringList names;
    // Translated and prepared once; values are then bound by position in the order of `names`.
    const QString text = db.TranslateSql(m_sql.Insert, &names);
    QSqlQuery q(db.Handle());
    if (!q.prepare(text))
        throw EZnError(q.lastError().text() + QStringLiteral("\r\n") + m_sql.Insert);
    // Only the first Id is read; the rest count up, so a first Id of 41 and three rows give 41, 42
    // and 43.
    int id = int(db.NextKey(m_sql.Table));
    int count = 0;
    // one notice for the whole import
    NoteChange(db, m_sql.Table);
    for (int mark : bookmarks) {
        ds.GotoBookmark(mark);
        // The hook is given the insert text once per row.
        if (db.BeforeStatement)
            db.BeforeStatement(m_sql.Insert);
        for (int i = 0; i < names.size(); ++i)
            q.bindValue(i, db.ToDbValue(ParamValue(names[i], id)));
        if (!q.exec())
            throw EZnError(q.lastError().text() + QStringLiteral("\r\n") + m_sql.Insert);
        // The set's row receives its Id only after the database row is stored; imported rows get
        // no log entries.
        ds.Edit();
        IdFld->SetValue(id);
        ds.Post();
        ++id;
        if (done)
            done(++count);
    }
}

// Explicit instantiations, since the template's members are defined only in this file.
template class TIdMasterSet<TQuerySet>;
template class TIdMasterSet<TRecordSet>;

void InSaveTransaction(TDatabase& db, const std::function<void()>& work)
{
    // Nested work joins the open transaction, and an exception goes to the caller who opened it.
    if (db.InTransaction())
        work();
    else
        InTransaction(db, work);
}

QString EscapeLike(const QString& text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (QChar c : text) {
        // Example: "50%_a!" becomes "50!%!_a!!".
        if (c == u'!' || c == u'%' || c == u'_')
            out += u'!';
        out += c;
    }
    return out;
}
