/*
 * Presents the oplog table as a read-only, paged query set. Query checks the view right, builds
 * the filter through OpLogWhere and keeps the criteria and page count. LoadMore can then repeat
 * the query with one more page and return to the entry that was current, while HasMore reports
 * whether the last paged query found rows beyond its limit. The Fields column holds serialized
 * changes, which ParseOpLogFields turns back into a list both for display, through
 * OpLogFieldsSummary, and for CurrentFields. CurrentBill turns an entry's object kind caption back
 * into a bill kind and Id.
 */
#include "OpLogSet.h"

#include "Operator.h"
#include "Rights.h"

#include "documents/BillLog.h"

#include <QSqlQuery>

namespace {
const QString Columns = QStringLiteral("Id,LogTime,LoginId,Program,Computer,Action,ObjKind,ObjId,ObjName,Fields");
}

// An empty old value shows the new one alone, and an empty new value ends in the arrow: {名称, 螺丝,
// 螺钉} gives "名称: 螺丝→螺钉", {备注, "", 新} gives "备注: 新", and {备注, 旧, ""} gives "备注: 旧→".
QString OpLogFieldsSummary(const QList<TOpLogField>& fields)
{
    QStringList parts;
    for (const TOpLogField& f : fields)
        parts << (f.Old.isEmpty() ? QStringLiteral("%1: %2").arg(f.Caption, f.New)
                  : f.New.isEmpty() ? QStringLiteral("%1: %2→").arg(f.Caption, f.Old)
                                    : QStringLiteral("%1: %2→%3").arg(f.Caption, f.Old, f.New));
    return parts.join(QStringLiteral("; "));
}

TOpLogSet::TOpLogSet(TDatabase* database) : TQuerySet(database)
{
    IdFld = AddField<TIntegerField>(QStringLiteral("Id"), QStringLiteral("序号"));
    LogTimeFld = AddField<TDateTimeField>(QStringLiteral("LogTime"), QStringLiteral("时间"));
    LogTimeFld->DisplayFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    LoginIdFld = AddField<TStringField>(QStringLiteral("LoginId"), QStringLiteral("操作员"), true, 50);
    ActionFld = AddField<TStringField>(QStringLiteral("Action"), QStringLiteral("动作"), true, 20);
    ObjKindFld = AddField<TStringField>(QStringLiteral("ObjKind"), QStringLiteral("对象"), true, 20);
    ObjNameFld = AddField<TStringField>(QStringLiteral("ObjName"), QStringLiteral("编号或名称"), true, 200);
    FieldsFld = AddField<TMemoField>(QStringLiteral("Fields"), QStringLiteral("变更内容"));
    FieldsFld->DisplayWidth = 60;
    // The stored text is never shown raw: every display of the column goes through the summary.
    FieldsFld->OnGetText = [](const TField&, const QVariant& value, bool) {
        return OpLogFieldsSummary(ParseOpLogFields(value.toString()));
    };
    ObjIdFld = AddField<TStringField>(QStringLiteral("ObjId"), QStringLiteral("对象Id"), true, 40);
    ProgramFld = AddField<TStringField>(QStringLiteral("Program"), QStringLiteral("程序"), true, 20);
    ComputerFld = AddField<TStringField>(QStringLiteral("Computer"), QStringLiteral("计算机"), true, 100);
    // Every column is read-only, so the log can be browsed but not edited through this set.
    for (TField* f : {IdFld, LogTimeFld, LoginIdFld, ActionFld, ObjKindFld, ObjNameFld, FieldsFld, ObjIdFld, ProgramFld, ComputerFld})
        f->ReadOnly = true;
}

void TOpLogSet::Query(const TOpLogCriteria& criteria, int pages)
{
    CurrentOperator().CheckRight(rtViewOpLog);
    m_criteria = criteria;
    m_pages = pages;
    TDBParameters params;
    const QString where = OpLogWhere(criteria, &params);
    // Zero or a negative count loads every match in ascending Id order and never reports more.
    if (pages <= 0) {
        m_more = false;
        OpenSql(QStringLiteral("select %1 from oplog where %2 order by Id").arg(Columns, where), params);
        return;
    }
    // one row beyond the pages tells whether there is more; the index on Id gives the newest first
    const int limit = pages * PageSize;
    OpenSql(QStringLiteral("select %1 from oplog where %2 order by Id desc limit %3").arg(Columns, where).arg(limit + 1), params);
    TDataSet& ds = *DataSet();
    m_more = ds.RecordCount() > limit;
    if (m_more) {
        ds.Last();
        ds.Delete();
        // Back to the first row, which is the newest entry.
        ds.First();
    }
}

void TOpLogSet::LoadMore()
{
    if (!m_more)
        return;
    // The current entry's Id, or 0 when nothing is loaded; 0 skips relocating after the reload.
    const qint64 current = DataSet()->Active() && !DataSet()->IsEmpty() ? IdFld->AsLargeInt() : 0;
    // Reading again from the start with pages+1 keeps all rows in one descending order instead of
    // appending a separate page.
    Query(m_criteria, m_pages + 1);
    if (current > 0)
        DataSet()->Locate(QStringLiteral("Id"), QVariantList{current});
}

QList<TOpLogField> TOpLogSet::CurrentFields() const
{
    // An inactive or empty set yields an empty list rather than reading a field with no row.
    if (!DataSet()->Active() || DataSet()->IsEmpty())
        return {};
    return ParseOpLogFields(FieldsFld->AsString());
}

bool TOpLogSet::CurrentBill(int* kind, int* id)
{
    if (!DataSet()->Active() || DataSet()->IsEmpty())
        return false;
    // ObjKind stores the kind's caption, so each kind from bkPutin to bkRegulate is tried until
    // one caption matches; any other kind of object falls through to false.
    for (int k = bkPutin; k <= bkRegulate; ++k) {
        if (ObjKindFld->AsString() != BillKindCaption(TBillKind(k)))
            continue;
        // A non-numeric ObjId converts to 0.
        const int billId = ObjIdFld->AsString().toInt();
        // When BillStillStored does not confirm the bill by Id and logged name, the search ends
        // with false; kind and id are written only when true is returned.
        if (!BillStillStored(Database(), TBillKind(k), billId, ObjNameFld->AsString()))
            return false;
        *kind = k;
        *id = billId;
        return true;
    }
    return false;
}

QStringList TOpLogSet::Operators()
{
    QStringList ids;
    // the operators there are: a distinct over a long log would keep the window waiting
    for (QSqlQuery q = Database().Select(QStringLiteral("select LoginId from operator order by LoginId")); q.next();)
        ids << q.value(0).toString();
    return ids;
}
