/*
 * TSqlSetBase owns an in-memory TDataSet and a connection pointer that defaults to Db(). OpenSql
 * loads rows through a TRowReader and remembers the statement and parameters, so Refresh can run
 * them again. Engine errors close the set and go to ReportSqlError; parameter errors reach the
 * caller unchanged. The derived sets add keyed refresh, sums, joins and deletion over the loaded
 * rows, and InTransaction wraps work in begin, commit and rollback.
 */
#include "QuerySet.h"
#include "SqlReport.h"

#include "base/Errors.h"
#include "Prompt.h"
#include "RowReader.h"

TSqlSetBase::TSqlSetBase(TDatabase* database)
    : m_ds(std::make_unique<TDataSet>()), m_database(database ? database : &Db())
{
}

TSqlSetBase::~TSqlSetBase() = default;

int TSqlSetBase::OpenSql(const QString& sql, const TDBParameters& params)
{
    // The set is closed before the run, so a failing statement never leaves the previous rows on
    // show.
    m_ds->Close();
    m_sql = sql;
    m_params = params;
    try {
        TRowReader rows(*m_database, sql, params);
        m_ds->LoadFromReader(rows);
    } catch (const EParameterError&) {
        // Parameter errors pass through without the SQL error box.
        throw;
    } catch (const EZnError& e) {
        // the set is closed: the action that asked for it cannot go on, and is told why
        m_ds->Close();
        ReportSqlError(e, sql);
    }
    return m_ds->RecordCount();
}

void ReportSqlError(const EZnError& error, const QString& sql)
{
    // the engine's message comes after the statement line; show the statement once
    QString message = error.Message();
    const QString tail = QStringLiteral("\r\n") + sql;
    // For a message "syntax error\r\nselect x" and sql "select x", the trailing copy is cut, so
    // the box shows the statement only once.
    if (message.endsWith(tail))
        message.chop(tail.size());
    ShowInfo(QStringLiteral("SQL语句错误,原文如下:\r\n") + sql + QStringLiteral("\r\n\r\n错误提示:\r\n") + message);
    Abort();
}

void TSqlSetBase::Refresh()
{
    // A set that was never opened has no statement to run again.
    if (!m_ds->Active())
        return;
    m_ds->DisableControls();
    try {
        OpenSql(m_sql, m_params);
    } catch (...) {
        // Controls are enabled again on both the failing and the normal path, so bound controls
        // never stay frozen.
        m_ds->EnableControls();
        throw;
    }
    m_ds->EnableControls();
}

void TSqlSetBase::PostEdits()
{
    if (InEditMode(*m_ds))
        m_ds->UpdateRecord();
}

void TQuerySet::Refresh(TField* keyField)
{
    if (!keyField) {
        Refresh();
        return;
    }
    // The key is read before the reload, since the field then shows the reloaded rows.
    const QVariant key = keyField->Value();
    Refresh();
    // With a null or invalid key, the cursor stays wherever Refresh left it.
    if (key.isValid() && !key.isNull())
        m_ds->Locate(keyField->FieldName, key);
}

double TQuerySet::SumField(TField* field)
{
    double sum = 0;
    if (!m_ds->Active())
        return sum;
    const TBookmark mark = m_ds->GetBookmark();
    m_ds->DisableControls();
    try {
        for (int k = 0; k < m_ds->RecordCount(); ++k)
            sum += field->ValueAt(m_ds->RowAt(k)).toDouble();
    } catch (...) {
        m_ds->EnableControls();
        throw;
    }
    // The saved position is restored only if the bookmark still points at a row.
    if (m_ds->BookmarkValid(mark))
        m_ds->GotoBookmark(mark);
    m_ds->EnableControls();
    return sum;
}

QString TRecordSet::JoinValues(TField* field, const QString& separator) const
{
    if (!m_ds->Active() || m_ds->IsEmpty())
        return {};
    QString out;
    for (int k = 0; k < m_ds->RecordCount(); ++k) {
        if (k > 0)
            out += separator;
        // The separator goes between values only: 1, 2 and 3 joined with ", " give "1, 2, 3".
        out += field->TextOf(field->ValueAt(m_ds->RowAt(k)), false);
    }
    return out;
}

void TRecordSet::DeleteCurrent()
{
    if (m_ds->Active() && !m_ds->IsEmpty())
        m_ds->Delete();
}

void TRecordSet::DeleteAll()
{
    if (!m_ds->Active())
        return;
    // This loop depends on each Delete removing one row.
    while (m_ds->RecordCount() > 0)
        m_ds->Delete();
}

TRecordSet& SharedRecordSet()
{
    // The set is built on first use and lives until the program exits.
    static TRecordSet set;
    return set;
}

TZnClientDataSet::TZnClientDataSet() : m_ds(std::make_unique<TDataSet>()) {}
TZnClientDataSet::~TZnClientDataSet() = default;

void TCustomWhere::Reset()
{
    // The in-memory set is created on first use, so Reset also works before any explicit
    // CreateDataSet.
    if (!m_ds->Active())
        m_ds->CreateDataSet();
    // Any pending edit is dropped first, so the new criteria record starts blank.
    m_ds->Cancel();
    m_ds->Append();
}

void TCustomWhere::PostEdits()
{
    if (InEditMode(*m_ds))
        m_ds->UpdateRecord();
}

void InTransaction(TDatabase& db, const std::function<void()>& work)
{
    // BeginTrans is called outside the try, so a failing begin is never followed by a rollback.
    db.BeginTrans();
    try {
        work();
        db.CommitTrans();
    } catch (...) {
        db.RollbackTrans();
        throw;
    }
}
