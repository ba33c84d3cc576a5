/*
 * Puts every bill kind's search behind the TBillCriteria interface, so the bill window can query
 * and walk bills, lines and ware sums without knowing the kind. Put-in and take-out wrap a report
 * object that owns its criteria record and all three result sets. Move keeps a criteria record
 * beside result sets it holds itself and passes them into each query. Stocktake answers only the
 * bill list and keeps the base class's null line and sum answers. CreateBillCriteria picks the
 * class by kind number.
 */
#include "BillCriteria.h"

#include "data/DataSet.h"
#include "data/QuerySet.h"
#include "documents/BillQuery.h"

// Moves the bill list's own cursor one record and returns the Id there. RecNo counts from 1: with
// 5 records, next at RecNo 5 or prior at RecNo 1 returns 0 and leaves the cursor in place.
int TBillCriteria::StepFound(bool next)
{
    TDataSet& list = *Bills().DataSet();
    if (!list.Active() || list.IsEmpty())
        return 0;
    if (next ? list.RecNo() >= list.RecordCount() : list.RecNo() <= 1)
        return 0;
    next ? list.Next() : list.Prior();
    return Bills().IdFld->AsInteger();
}

namespace {

// Put-in and take-out: the criteria record owns all three answers.
template <class Report>
class TIoCriteria : public TBillCriteria {
public:
    // The kind is stored rather than fixed because one template serves both kind 0 and kind 1.
    explicit TIoCriteria(int kind) : m_kind(kind) {}
    int Kind() const override { return m_kind; }
    TZnClientDataSet& Record() override { return m_report; }
    void Reset() override { m_report.Reset(); }
    TBillMaster& Bills() override { return *m_report.BillSet; }
    int QueryBills() override { return m_report.QueryBills(); }
    TDataSet* Lines() override { return m_report.WareBizrecordSet->DataSet(); }
    int QueryLines() override { return m_report.QueryLines(); }
    TDataSet* WareSum() override { return m_report.WareSumSet->DataSet(); }
    int QueryWareSum() override { return m_report.QueryWareSum(); }
    TField* LineBillIdFld() override { return m_report.WareBizrecordSet->BillIdFld; }
    TLineQuery LineQuery() override { return m_report.LineQuery(); }
    std::unique_ptr<TLinePages> NewLinePages() override { return std::make_unique<TLinePages>(*m_report.WareBizrecordSet); }

private:
    int m_kind;
    Report m_report;
};

// Move: the criteria record with result sets of its own.
class TMoveCriteria : public TBillCriteria {
public:
    int Kind() const override { return 2; }
    TZnClientDataSet& Record() override { return m_where; }
    void Reset() override { m_where.Reset(); }
    TBillMaster& Bills() override { return m_bills; }
    // TMoveWhere runs each statement into the set passed to it, so these members are the only
    // copies of the move results.
    int QueryBills() override { return m_where.QueryBills(m_bills); }
    TDataSet* Lines() override { return m_lines.DataSet(); }
    int QueryLines() override { return m_where.QueryLines(m_lines); }
    TDataSet* WareSum() override { return m_sum.DataSet(); }
    int QueryWareSum() override { return m_where.QueryWareSum(m_sum); }
    TField* LineBillIdFld() override { return m_lines.BillIdFld; }
    TLineQuery LineQuery() override { return m_where.LineQuery(); }
    std::unique_ptr<TLinePages> NewLinePages() override { return std::make_unique<TLinePages>(m_lines); }

private:
    TMoveWhere m_where;
    TMoveMaster m_bills;
    TMoveWareQrySet m_lines;
    TMoveWareSumSet m_sum;
};

// Stocktake: a bill list only.
class TRegulateCriteria : public TBillCriteria {
public:
    int Kind() const override { return 3; }
    TZnClientDataSet& Record() override { return m_fndr; }
    void Reset() override { m_fndr.Reset(); }
    TBillMaster& Bills() override { return *m_fndr.ResultSet; }
    int QueryBills() override { return m_fndr.QueryBills(); }

private:
    TRegulateFndr m_fndr;
};

} // namespace

std::unique_ptr<TBillCriteria> CreateBillCriteria(int kind)
{
    switch (kind) {
    case 0: return std::make_unique<TIoCriteria<TPutinReport>>(0);
    case 1: return std::make_unique<TIoCriteria<TTakeoutReport>>(1);
    case 2: return std::make_unique<TMoveCriteria>();
    // Any kind other than 0, 1 or 2 gets the stocktake criteria, 3 and out-of-range numbers alike.
    default: return std::make_unique<TRegulateCriteria>();
    }
}
