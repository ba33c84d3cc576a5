/*
 * Reads a line list in pages, each keyed on the last row read rather than on an offset. Open runs
 * the first page straight into the caller's set. ReadMore builds a keyset statement from the last
 * stored row's BizDate, Code, Id and dlId, runs it into a page set made on first use, and appends
 * those rows to the main set. ReadTotals counts and sums the matching lines separately through
 * SumFrom. Open must come first, since ReadMore keys on rows already held.
 */
#include "LinePages.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "data/QuerySet.h"

#include <QScopeGuard>
#include <QSqlQuery>

QString TLineQuery::OrderBy() const
{
    // a bill without a code sorts first on both engines
    return QStringLiteral(" order by %1.BizDate, coalesce(%1.Code,''), %1.Id, %2.dlId").arg(Master, Detail);
}

QString TLineQuery::Sql() const { return QStringLiteral("select ") + Columns + QLatin1Char(' ') + From + OrderBy(); }

TLinePages::TLinePages(TSqlSetBase& set, TMakePage makePage) : m_set(set), m_makePage(std::move(makePage)) {}

TLinePages::~TLinePages() = default;

QString TLinePages::PageSql(bool after, int rows) const
{
    QString sql = QStringLiteral("select ") + m_query.Columns + QLatin1Char(' ') + m_query.From;
    // From ends in its where clause, so the keyset bounds are joined to it with "and"; the row
    // comparison follows the same column order as OrderBy.
    if (after)
        // the date alone as well, so that the engine can start in its index of dates
        sql += QStringLiteral(" and %1.BizDate>=:P0 and (%1.BizDate, coalesce(%1.Code,''), %1.Id, %2.dlId)>(:P1, :P2, :P3, :P4)")
                   .arg(m_query.Master, m_query.Detail);
    sql += m_query.OrderBy();
    if (rows > 0)
        sql += QStringLiteral(" limit %1").arg(rows);
    return sql;
}

void TLinePages::Open(const TLineQuery& query, int rows)
{
    m_query = query;
    m_read = m_total = 0;
    m_qty = m_fund = 0;
    m_totalsKnown = false;
    m_done = false;
    m_read = m_set.OpenSql(PageSql(false, rows), query.Params);
    // A short first page ends the list: asking for 100 rows and getting 40 means nothing is left,
    // and rows of 0 or less reads everything at once.
    m_done = rows <= 0 || m_read < rows;
}

void TLinePages::ReadTotals()
{
    QSqlQuery totals = m_set.Database().Select(
        QStringLiteral("select count(*), sum(%1), sum(%2) ").arg(m_query.QtySum, m_query.FundSum) + m_query.SumFrom,
        m_query.Params);
    totals.next();
    m_total = totals.value(0).toInt();
    m_qty = totals.value(1).toDouble();
    m_fund = totals.value(2).toDouble();
    m_totalsKnown = true;
}

int TLinePages::ReadMore(int rows)
{
    if (m_done)
        return 0;
    TDataSet& ds = *m_set.DataSet();
    // With no row read there is no key to continue from, so an empty first page means the list is
    // complete.
    if (m_read == 0) {
        m_done = true;
        return 0;
    }
    // the set's rows are stored in the order they were read: the last one read is the last stored
    const int last = m_read - 1;
    const auto key = [&](const char* name) { return ds.FieldByName(QLatin1String(name))->ValueAt(last); };
    const QVariant date = key("BizDate");
    const QVariant code = key("Code");
    TDBParameters params = m_query.Params;
    // A null code is passed as an empty string to match the coalesce in the ordering and bounds.
    params << MakeParam(QStringLiteral("P0"), date) << MakeParam(QStringLiteral("P1"), date)
           << MakeParam(QStringLiteral("P2"), code.isNull() ? QString(QLatin1String("")) : code.toString())
           << MakeParam(QStringLiteral("P3"), key("Id")) << MakeParam(QStringLiteral("P4"), key("dlId"));
    if (!m_page)
        m_page = m_makePage();
    const int added = m_page->OpenSql(PageSql(true, rows), params);
    append(*m_page->DataSet());
    // The page's rows now live in the main set; the page set is kept and reused for the next page.
    m_page->DataSet()->Close();
    m_read += added;
    m_done = rows <= 0 || added < rows;
    return added;
}

void TLinePages::append(TDataSet& page)
{
    if (page.IsEmpty())
        return;
    TDataSet& ds = *m_set.DataSet();
    std::vector<std::pair<TField*, TField*>> fields;   // (to, from) for every stored field
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (ds.Fields(i)->FieldKind() == TFieldKind::Data)
            fields.emplace_back(ds.Fields(i), page.FieldByName(ds.Fields(i)->FieldName));
    ds.CheckBrowseMode();
    const TBookmark current = ds.GetBookmark();
    // a sorted list places each new row in its order: cheaper to sort once at the end
    const QString sort = ds.Sort();
    const bool readOnly = ds.ReadOnly;
    ds.DisableControls();
    // The guard restores sort, read-only flag and cursor even if Append or Post throws partway,
    // falling back to the first row when the old bookmark no longer holds.
    const auto restore = qScopeGuard([&] {
        if (ds.State() == TDataSetState::Insert)
            ds.Cancel();
        ds.ReadOnly = readOnly;
        if (!sort.isEmpty())
            ds.SetSort(sort);
        if (current != NoBookmark && ds.BookmarkValid(current))
            ds.GotoBookmark(current);
        else
            ds.First();
        ds.EnableControls();
    });
    if (!sort.isEmpty())
        ds.SetSort(QString());
    // Appending needs a writable set, whatever the caller had set.
    ds.ReadOnly = false;
    for (int k = 0; k < page.RecordCount(); ++k) {
        const TBookmark row = page.RowAt(k);
        ds.Append();
        for (const auto& [to, from] : fields)
            to->SetValue(from->ValueAt(row));
        ds.Post();
    }
}
