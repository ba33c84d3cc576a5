#pragma once

#include "documents/BillCriteria.h"

#include "base/RecordFra.h"
#include "base/TblFrm.h"

#include <QList>
#include <QStringList>
#include <memory>

class QAction;
class QListWidget;
class QPushButton;
class QTimer;
class TDataSet;
class TLinePages;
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
    QList<TRecordItem> Items;
    QList<TBillReportEntry> Entries;   // summary, lines, bill list
};

// The query window of bill kind 0 (put-in), 1 (take-out) or 2 (move), with today's captions.
TBillReportKind BillReportKind(int kind);

// A query window: criteria over the window's own criteria record, a list of the three views
// (summary per ware, bill lines, bills), "查询" filling the chosen view, "功能▼" with the
// grid's menu, printing the view through the report templates, and the bill behind a line or
// bill row opened in its bill window (double click, Enter or "查看单据"). The line list shows its
// first page at once with the count and sums of every matching line, and reads the rest in the
// background under a progress bar that "取消" stops; printing, exporting or sorting it reads
// what is left first.
class TBillReportFrm : public TTblFrm {
    Q_OBJECT
public:
    TBillReportFrm(const TBillReportKind& kind, QWidget* parent = nullptr);
    ~TBillReportFrm() override;

    TBillCriteria& Criteria() const { return *m_criteria; }
    const TBillReportKind& Kind() const { return m_kind; }

    QListWidget* ReportList;
    TRecordFra* CriteriaFra;
    QPushButton* BtnQuery;
    QPushButton* BtnReset;
    QPushButton* BtnFunc;
    QPushButton* BtnStopReading;   // beside the progress bar while the line list is being read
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

    // The lines shown at once, and read at each step in the background.
    int PageRows = 500;
    int StepRows = 2000;
    // Reads the lines not read yet, with a progress the operator can cancel; false when cancelled
    // (the lines read so far stay). True at once for a complete list or another view.
    bool ReadAllLines();
    // Stops the background reading of the lines; what was read stays.
    void StopReading();
    bool Reading() const;
    // The reader of the line list; null before the first line query.
    TLinePages* LinePages() const { return m_pages.get(); }

private:
    void runQuery(bool refresh = false);
    void readStep();
    void readTotals();
    void startReading();
    void showLineState();
    bool showsLines() const;

    TBillReportKind m_kind;
    std::unique_ptr<TBillCriteria> m_criteria;
    QList<QAction*> m_added;
    int m_entry = -1;
    std::unique_ptr<TLinePages> m_pages;
    QTimer* m_reader;
    bool m_stopped = false;   // the operator stopped the reading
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
