#pragma once

#include "LinePages.h"
#include "MoveBill.h"
#include "PutinBill.h"
#include "RegulateBill.h"
#include "TakeoutBill.h"

#include "data/QuerySet.h"

#include <memory>

class TSupplierIdFld;
class TClientIdFld;
class TDeptIdFld;
class THouseIdFld;
class TInHouseIdFld;
class TOutHouseIdFld;
class THandmanIdFld;
class TPutinTypeIdFld;
class TTakeoutTypeIdFld;
class TPutinSignIdFld;
class TTakeoutSignIdFld;
class TFundField;

// ---------------------------------------------------------------- result sets

// The matching lines of put-in or take-out bills, one row per bill line; quantities and amounts
// carry the bill's direction sign, so returns count negative.
class TIoRecordSet : public TRecordSet {
public:
    TField* TypeIdFld;   // KindId: 0 put-in, 1 take-out
    TField* BillIdFld;
    TField* WareIdFld;
    TField* QtyFld;
    TField* FundFld;

protected:
    // `addSign`, `addType` and `addParty` add the kind's own id fields with their names.
    template <class Sign, class Type, class Party>
    void AddColumns();
};

class TPutinRecordSet : public TIoRecordSet {
public:
    explicit TPutinRecordSet(TDatabase* database = nullptr);
};

class TTakeoutRecordSet : public TIoRecordSet {
public:
    explicit TTakeoutRecordSet(TDatabase* database = nullptr);
};

// The matching lines of move bills; quantities and amounts unsigned.
class TMoveWareQrySet : public TRecordSet {
public:
    explicit TMoveWareQrySet(TDatabase* database = nullptr);
    TField* TypeIdFld;
    TField* BillIdFld;
    TField* WareIdFld;
    TField* QtyFld;
    TField* FundFld;
};

// One row per ware of the matching lines: quantity, amount and number of lines.
class TWareSumSet : public TRecordSet {
public:
    explicit TWareSumSet(TDatabase* database = nullptr);
    TField* WareIdFld;
    TField* QtyFld;
    TField* FundFld;
    TField* CntFld;
};
class TPutinWareSumSet : public TWareSumSet {
public:
    using TWareSumSet::TWareSumSet;
};
class TTakeoutWareSumSet : public TWareSumSet {
public:
    using TWareSumSet::TWareSumSet;
};
class TMoveWareSumSet : public TWareSumSet {
public:
    using TWareSumSet::TWareSumSet;
};

// ---------------------------------------------------------------- criteria records

// Criteria of put-in or take-out bills and the three answers to them: the bills, their lines
// and a per-ware summary of the lines. Text criteria match anywhere in the column, whatever the
// characters typed; an id criterion applies above 0; a date criterion when set.
class TIoBillReport : public TZnClientDataSet {
public:
    ~TIoBillReport() override;

    TField* BeginDateFld;
    TField* EndDateFld;
    TField* CodeFld;
    TField* UserCodeFld;
    TField* BatchNoFld;
    TField* NoteFld;
    TField* dlNoteFld;
    TField* WareLookIdFld;
    TField* WareCodeFld;
    TField* WareNameFld;
    TField* WarePartNoFld;
    TField* PartyIdFld;   // SupplierId or ClientId
    TDeptIdFld* DeptIdFld;
    THouseIdFld* HouseIdFld;
    TField* TypeIdFld;
    THandmanIdFld* HandmanIdFld;

    // Writes what bound editors still hold into the criteria record.
    void PostEdits();
    // Clears every criterion, dates included.
    void Reset();

    // The matching bills, by date and then code, into the bill list.
    int QueryBills();
    // Every matching line, by date, code and line; no line is left out.
    int QueryLines();
    // The statement of QueryLines, for reading it a page at a time.
    TLineQuery LineQuery();
    // The matching lines summed per ware.
    int QueryWareSum();

    TBillMaster& BillList() const { return *m_bills; }
    TIoRecordSet& LineSet() const { return *m_lines; }
    TWareSumSet& SumSet() const { return *m_sum; }

protected:
    TIoBillReport(const TBillKindInfo& kind, const QString& partyColumn, std::unique_ptr<TBillMaster> bills,
                  std::unique_ptr<TIoRecordSet> lines, std::unique_ptr<TWareSumSet> sum);
    // The kind's own fields, in the published order, then CreateDataSet and Reset.
    template <class Party, class Type>
    void AddCriteria();

private:
    const TBillKindInfo& m_kind;
    QString m_party;
    std::unique_ptr<TBillMaster> m_bills;
    std::unique_ptr<TIoRecordSet> m_lines;
    std::unique_ptr<TWareSumSet> m_sum;
};

class TPutinReport : public TIoBillReport {
public:
    explicit TPutinReport(TDatabase* database = nullptr);
    TSupplierIdFld* SupplierIdFld;
    TPutinTypeIdFld* PutinTypeIdFld;
    TPutinMaster* BillSet;
    TPutinWareSumSet* WareSumSet;
    TPutinRecordSet* WareBizrecordSet;
};

class TTakeoutReport : public TIoBillReport {
public:
    explicit TTakeoutReport(TDatabase* database = nullptr);
    TClientIdFld* ClientIdFld;
    TTakeoutTypeIdFld* TakeoutTypeIdFld;
    TTakeoutMaster* BillSet;
    TTakeoutWareSumSet* WareSumSet;
    TTakeoutRecordSet* WareBizrecordSet;
};

// Criteria of move bills; the result sets belong to the windows that use them.
class TMoveWhere : public TCustomWhere {
public:
    TMoveWhere();
    ~TMoveWhere() override;

    TField* BeginDateFld;
    TField* EndDateFld;
    TField* CodeFld;
    TField* UserCodeFld;
    TField* WareCodeFld;
    TField* WareLookIdFld;
    TField* WareNameFld;
    TField* WarePartNoFld;
    TInHouseIdFld* InIdFld;
    TOutHouseIdFld* OutIdFld;
    THandmanIdFld* HandmanIdFld;
    TField* NoteFld;
    TField* dlNoteFld;

    int QueryBills(TBillMaster& bills);
    int QueryLines(TMoveWareQrySet& lines);
    // The statement of QueryLines, for reading it a page at a time.
    TLineQuery LineQuery();
    int QueryWareSum(TMoveWareSumSet& sum);
};

// Criteria of stocktake bills, answered with a bill list.
class TRegulateFndr : public TZnClientDataSet {
public:
    explicit TRegulateFndr(TDatabase* database = nullptr);
    ~TRegulateFndr() override;

    TField* BeginDateFld;
    TField* EndDateFld;
    TField* UserCodeFld;
    TField* WareCodeFld;
    TField* WareLookIdFld;
    TField* WareNameFld;
    TField* WarePartNoFld;
    THouseIdFld* HouseIdFld;
    THandmanIdFld* HandmanIdFld;
    TRegulateMaster* ResultSet;

    void PostEdits();
    void Reset();
    int QueryBills();

private:
    std::unique_ptr<TRegulateMaster> m_result;
};
