#pragma once

#include "documents/BillCriteria.h"

#include "base/TblFrm.h"

#include <QList>
#include <QStringList>
#include <memory>

class QAction;
class QListWidget;
class QPushButton;
class TDataSet;
class TznDBGrid;

// One view of a query window: which answer of the criteria it shows, under which grid layout,
// printed with which templates, with which footer sums, and whether a row leads to its bill.
struct TBillReportEntry {
    enum TAnswer { WareSum, Lines, Bills };
    QString Title;
    TAnswer Answer = Bills;
    int LayoutId = 0;
    int TemplateGroup = 0;
    QStringList Sums;
    bool OpensBill = false;
};

// What tells the put-in, take-out and move query windows apart.
struct TBillReportKind {
    int Kind = 0;
    QString Name;
    QString Caption;
    QList<TCriteriaItem> Items;
    QList<TBillReportEntry> Entries;   // summary, lines, bill list
};

// The query window of bill kind 0 (put-in), 1 (take-out) or 2 (move), with today's captions.
TBillReportKind BillReportKind(int kind);

// A query window: criteria over the window's own criteria record, a list of the three views
// (summary per ware, bill lines, bills), "查询" filling the chosen view, "功能▼" with the
// grid's menu, printing the view through the report templates, and the bill behind a line or
// bill row opened in its bill window (double click, Enter or "查看单据").
class TBillReportFrm : public TTblFrm {
    Q_OBJECT
public:
    TBillReportFrm(const TBillReportKind& kind, QWidget* parent = nullptr);
    ~TBillReportFrm() override;

    TBillCriteria& Criteria() const { return *m_criteria; }
    const TBillReportKind& Kind() const { return m_kind; }

    QListWidget* ReportList;
    TBillCriteriaFra* CriteriaFra;
    QPushButton* BtnQuery;
    QPushButton* BtnReset;
    QPushButton* BtnFunc;
    TznDBGrid* DBGrid;
    // the commands of the current view in the grid's menu; null where the view has none
    QAction* ActionViewBill = nullptr;
    QAction* ActionPrint = nullptr;

    // Shows view `index` of the entries; its set keeps what it held.
    void ApplyEntry(int index);
    int Entry() const { return m_entry; }
    // The result set of the current view.
    TDataSet* EntrySet() const;

    void QueryClick();
    void ResetClick();
    void PrintClick();
    // Opens the bill of the current row; nothing on a closed or empty set or a summary.
    void ViewBillClick();
    // Queries the open view again with the criteria it was asked with, in place.
    void RefreshInPlace();

private:
    void runQuery();

    TBillReportKind m_kind;
    std::unique_ptr<TBillCriteria> m_criteria;
    QList<QAction*> m_added;
    int m_entry = -1;
};

class TPutinReportFrm : public TBillReportFrm {
    Q_OBJECT
public:
    explicit TPutinReportFrm(QWidget* parent = nullptr) : TBillReportFrm(BillReportKind(0), parent) {}
};
class TTakeoutReportFrm : public TBillReportFrm {
    Q_OBJECT
public:
    explicit TTakeoutReportFrm(QWidget* parent = nullptr) : TBillReportFrm(BillReportKind(1), parent) {}
};
class TMoveReportFrm : public TBillReportFrm {
    Q_OBJECT
public:
    explicit TMoveReportFrm(QWidget* parent = nullptr) : TBillReportFrm(BillReportKind(2), parent) {}
};

// Opens the query window of bill kind `kind` (0 put-in, 1 take-out, 2 move) on view `entry`
// (0 the summary, 1 the lines) after checking the right to detail reports (a refusal ends
// the action after its message).
TBillReportFrm* OpenBillReport(int kind, int entry, QWidget* owner);
