#pragma once

#include "documents/LinePages.h"

#include <memory>

class TBillMaster;
class TDataSet;
class TField;
class TZnClientDataSet;

// One criteria record of a bill kind with the answers it gives: the bill list always, the
// lines and the per-ware summary where the kind has them (every kind but the stocktake).
class TBillCriteria {
public:
    virtual ~TBillCriteria() = default;

    // 0 put-in, 1 take-out, 2 move, 3 stocktake
    virtual int Kind() const = 0;
    virtual TZnClientDataSet& Record() = 0;
    // Clears every criterion, dates included.
    virtual void Reset() = 0;

    virtual TBillMaster& Bills() = 0;
    virtual int QueryBills() = 0;
    // Null where the kind has no line list or summary.
    virtual TDataSet* Lines() { return nullptr; }
    virtual int QueryLines() { return 0; }
    virtual TDataSet* WareSum() { return nullptr; }
    virtual int QueryWareSum() { return 0; }
    // The field holding the bill's Id in the line list.
    virtual TField* LineBillIdFld() { return nullptr; }
    // The statement of the line list, and a reader of it a page at a time into Lines(); null
    // where the kind has no line list.
    virtual TLineQuery LineQuery() { return {}; }
    virtual std::unique_ptr<TLinePages> NewLinePages() { return nullptr; }

    // The walk of the bill window through the bills found last: the Id of the found bill
    // before or after the current one, 0 when the list is closed, empty or already at its end.
    int StepFound(bool next);
};

// The criteria of bill kind `kind`, with their result sets.
std::unique_ptr<TBillCriteria> CreateBillCriteria(int kind);
