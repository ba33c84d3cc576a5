#pragma once

#include "data/QuerySet.h"

#include <QString>
#include <functional>
#include <memory>

// One line-list statement cut into its parts, so that it can be read whole, a page at a time
// or summed. The bill table is known as `Master` and its line table as `Detail` in `From`.
struct TLineQuery {
    QString Columns;   // what follows "select "
    QString From;      // "from … where …": the joins and every criterion
    // The same lines for their count and sums, joined only as far as the criteria need.
    QString SumFrom;
    TDBParameters Params;
    QString Master, Detail;
    QString QtySum, FundSum;   // the expressions the footer sums

    // The order of the list; bill code and line make every row's place unique.
    QString OrderBy() const;
    // Every matching line, in order.
    QString Sql() const;
};

// A line list read a page at a time in its order: the first page opens the set, each further
// page starts after the last row read (by its date, code, bill and line, not by its position,
// so that no page is read twice and no row skipped), and the number of lines and their sums
// come from the database over the same criteria, on request (they cost a pass over every
// matching line, which the first page does not). The set's rows are the ones read so far; the
// set must have the fields BizDate, Code, Id and dlId.
class TLinePages {
public:
    // A further page is read into a set made by `makePage`, of the same fields as `set`, and
    // added from there: its values are exactly those a full read gives.
    using TMakePage = std::function<std::unique_ptr<TSqlSetBase>()>;
    TLinePages(TSqlSetBase& set, TMakePage makePage);
    // Pages read into another set of the class of `set`.
    template <class TSet>
    explicit TLinePages(TSet& set)
        : TLinePages(set, [&set] { return std::unique_ptr<TSqlSetBase>(std::make_unique<TSet>(&set.Database())); })
    {
    }
    ~TLinePages();

    // Opens the set on the first `rows` lines of `query`.
    void Open(const TLineQuery& query, int rows);
    // Counts and sums every matching line in the database.
    void ReadTotals();
    bool TotalsKnown() const { return m_totalsKnown; }
    // Reads up to `rows` more lines after the last one read; returns how many were read. The
    // cursor stays on its row, and views are told once.
    int ReadMore(int rows);
    // Reads every line not read yet.
    void ReadAll() { ReadMore(0); }

    // True once a page came back short: nothing is left to read.
    bool Complete() const { return m_done; }
    int Read() const { return m_read; }
    // Over every matching line, read or not, once the totals are known (a complete list
    // counts its rows without them).
    int Total() const { return m_totalsKnown || !m_done ? m_total : m_read; }
    double TotalQty() const { return m_qty; }
    double TotalFund() const { return m_fund; }

    // The statement of a page of `rows` lines (0: every line left): the first, or the one after
    // the last line read, whose date, code, bill and line are the parameters P0 (the date) to P4.
    QString PageSql(bool after, int rows) const;

private:
    void append(TDataSet& page);

    TSqlSetBase& m_set;
    TMakePage m_makePage;
    std::unique_ptr<TSqlSetBase> m_page;
    TLineQuery m_query;
    int m_read = 0;
    int m_total = 0;
    bool m_done = true;
    bool m_totalsKnown = false;
    double m_qty = 0, m_fund = 0;
};
