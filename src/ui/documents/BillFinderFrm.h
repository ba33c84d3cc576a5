#pragma once

#include "documents/BillCriteria.h"

#include "base/FrmCommon.h"
#include "base/RecordFra.h"

#include <QDialog>

class QPushButton;
class TznDBGrid;

// What tells the four finders apart.
struct TBillFinderKind {
    QString Name;      // object name, which gives the help topic
    QString Caption;   // "入库查找"
    int LayoutId = 0;  // of the bill list
    QList<TRecordItem> Items;
    int Columns = 3;
};

// The finder of bill kind `kind` (0 put-in, 1 take-out, 2 move, 3 stocktake), with the captions
// the settings give today.
TBillFinderKind BillFinderKind(int kind);

// The finder of a bill window: criteria over the bill window's criteria record, "查询" lists
// the matching bills, "打开" (Enter or a double click on a row) closes with the chosen bill
// current in the list, "取消" (Esc) without one. The criteria and the list stay with the
// bill window, so the next search starts from them.
class TBillFinderFrm : public QDialog, public TFrmCommon {
    Q_OBJECT
public:
    TBillFinderFrm(TBillCriteria& criteria, QWidget* parent = nullptr);
    ~TBillFinderFrm() override;

    TRecordFra* Criteria;
    TznDBGrid* Grid;
    QPushButton* BtnQuery;
    QPushButton* BtnReset;
    QPushButton* BtnOpen;
    QPushButton* BtnCancel;

    void QueryClick();
    void ResetClick();
    // Closes with OK only when the list has a row.
    void OpenClick();
    // The Id of the chosen bill; 0 when the list shows none.
    int ChosenId() const;

private:
    TBillCriteria& m_criteria;
};

// The put-in, take-out, move and stocktake finders.
class TPutinFinderFrm : public TBillFinderFrm {
    Q_OBJECT
public:
    using TBillFinderFrm::TBillFinderFrm;
};
class TTakeoutFinderFrm : public TBillFinderFrm {
    Q_OBJECT
public:
    using TBillFinderFrm::TBillFinderFrm;
};
class TMoveFinderFrm : public TBillFinderFrm {
    Q_OBJECT
public:
    using TBillFinderFrm::TBillFinderFrm;
};
class TRegulateFinderFrm : public TBillFinderFrm {
    Q_OBJECT
public:
    using TBillFinderFrm::TBillFinderFrm;
};

// Runs the finder of the criteria's kind modally; the Id of the chosen bill, 0 when cancelled.
int FindBill(TBillCriteria& criteria, QWidget* parent);
