#include "MasterSet.h"

template <class Base>
void TIdMasterSet<Base>::Open()
{
    this->OpenSql(m_sql.List);
}

template <class Base>
bool TIdMasterSet<Base>::OpenById(int id)
{
    return this->OpenSql(m_sql.ById, {MakeParam(m_sql.IdParam, id)}) == 1;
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
    this->m_database->TranslateSql(sql, &names);
    TDBParameters params;
    for (const QString& name : names) {
        bool seen = false;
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
        if (InEditMode(ds))
            ds.UpdateRecord();
        int id = IdFld->AsInteger();
        if (id != 0) {
            db.Execute(m_sql.Update, Params(m_sql.Update, id));
        } else {
            InSaveTransaction(db, [&] {
                db.LockTable(m_sql.Table);
                id = NextId(db, m_sql.MaxId);
                db.Execute(m_sql.Insert, Params(m_sql.Insert, id));
            });
        }
        ds.Edit();
        IdFld->SetValue(id);
        ds.Post();
    } catch (...) {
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
    ds.Cancel();
    this->m_database->Execute(m_sql.Delete, {MakeParam(QStringLiteral("Id"), IdFld->Value())});
    ds.Delete();
}

template class TIdMasterSet<TQuerySet>;
template class TIdMasterSet<TRecordSet>;

void InSaveTransaction(TDatabase& db, const std::function<void()>& work)
{
    if (db.InTransaction())
        work();
    else
        InTransaction(db, work);
}

int NextId(TDatabase& db, const QString& maxIdSql)
{
    return db.SelectValue(maxIdSql).toInt() + 1;   // NULL of an empty table reads as 0
}

QString EscapeLike(const QString& text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}
