/*
 * Builds the query windows for put-in, take-out and move bills. Each window offers a ware summary,
 * a line list and a bill list, chosen in ReportList. BillReportKind sets per kind the criteria
 * items, titles, layout and template ids and footer sums. ApplyEntry binds the grid to the chosen
 * set and rebuilds its popup commands, and QueryClick stores the criteria and runs the query. A
 * line list opens with one page and then grows from a zero-interval timer through readStep, which
 * first fetches the totals. Printing, exporting and sorting first call ReadAllLines. A stop or a
 * cancelled full read sets m_stopped, so that refreshes do not start reading again.
 */
#include "BillReportFrm.h"
#include "BillFinderFrm.h"
#include "BillFrm.h"

#include "base/ActionGuard.h"
#include "base/FrmCommon.h"
#include "base/LiveView.h"
#include "base/Title1Fra.h"
#include "grid/GridTotals.h"
#include "grid/znDBGrid.h"
#include "reports/ReporterFrm.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "documents/Bill.h"
#include "documents/LinePages.h"
#include "services/Operator.h"
#include "services/Rights.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace {

// The grid of a query window: what goes over every row of the list (printing, exporting,
// sorting) asks first for the rows not read yet.
class TReportGrid : public TznDBGrid {
public:
    using TznDBGrid::TznDBGrid;
    // When ReadAll is unset the commands run as usual; when it returns false, because the read was
    // cancelled or failed, they do nothing.
    std::function<bool()> ReadAll;

    void SortClick() override { if (whole()) TznDBGrid::SortClick(); }
    void ExportClick() override { if (whole()) TznDBGrid::ExportClick(); }
    void ExportToExcel(TExcelTarget target) override { if (whole()) TznDBGrid::ExportToExcel(target); }
    void ExportToHtml(TTextEncoding encoding) override { if (whole()) TznDBGrid::ExportToHtml(encoding); }
    void PrintClick(const QList<TDataSet*>& more) override { if (whole()) TznDBGrid::PrintClick(more); }

private:
    bool whole() { return !ReadAll || ReadAll(); }
};

} // namespace

TBillReportKind BillReportKind(int kind)
{
    using E = TBillReportEntry;
    // Summary entries use these three sums. The line entries sum sQty and sFund, or Qty and dFund
    // for moves.
    const QStringList sumSums{QStringLiteral("tQty"), QStringLiteral("tFund"), QStringLiteral("tCnt")};
    TBillReportKind k;
    k.Kind = kind;
    // The criteria items come from the bill finder of the same kind, with only the labels changed
    // below.
    k.Items = BillFinderKind(kind).Items;
    // the notes go by their plain names here
    for (TRecordItem& item : k.Items) {
        if (item.Field == QLatin1String("Note"))
            item.Label = QStringLiteral("备注");
        else if (item.Field == QLatin1String("dlNote"))
            item.Label = QStringLiteral("明细备注");
    }
    switch (kind) {
    case 0:
        k.Name = QStringLiteral("PutinReportFrm");
        k.Caption = QStringLiteral("入库报表");
        k.Entries = {{QStringLiteral("入库汇总表"), E::WareSum, 130, 130, sumSums, false},
                     {QStringLiteral("入库明细表"), E::Lines, 200, 200, {QStringLiteral("sQty"), QStringLiteral("sFund")}, true},
                     {QStringLiteral("入库单列表"), E::Bills, 302, 302, {}, true}};
        break;
    case 1:
        k.Name = QStringLiteral("TakeoutReportFrm");
        k.Caption = QStringLiteral("出库报表");
        for (TRecordItem& item : k.Items) {
            if (item.Field == QLatin1String("BeginDate"))
                item.Label = QStringLiteral("时间段");
            else if (item.Field == QLatin1String("EndDate"))
                item.Label = QStringLiteral("至");
        }
        k.Entries = {{QStringLiteral("出库汇总表"), E::WareSum, 131, 131, sumSums, false},
                     {QStringLiteral("出库明细表"), E::Lines, 202, 202, {QStringLiteral("sQty"), QStringLiteral("sFund")}, true},
                     {QStringLiteral("出库单列表"), E::Bills, 304, 304, {}, true}};
        break;
    // Any kind other than 0 and 1 becomes a move report, and Kind is forced to 2 so that the
    // criteria and OpenBillWindow get the move kind too. Only the move entries give their two ids
    // different numbers.
    default:
        k.Kind = 2;
        k.Name = QStringLiteral("MoveReportFrm");
        k.Caption = QStringLiteral("调拨报表");
        k.Entries = {{QStringLiteral("调拨汇总表"), E::WareSum, 325, 317, sumSums, false},
                     {QStringLiteral("调拨明细表"), E::Lines, 324, 318, {QStringLiteral("Qty"), QStringLiteral("dFund")}, true},
                     {QStringLiteral("调拨单列表"), E::Bills, 323, 319, {}, true}};
        break;
    }
    return k;
}

TBillReportFrm::TBillReportFrm(const TBillReportKind& kind, QWidget* parent)
    : TTblFrm(kind.Caption, parent), m_kind(kind), m_criteria(CreateBillCriteria(kind.Kind))
{
    setObjectName(kind.Name);
    // the three query windows share one help page
    SetHelpTopic(QStringLiteral("BillReport"));
    Title1->LblTitle1->setText(QStringLiteral("请选择一个报表"));

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PnlCriteria"));
    ReportList = new QListWidget(panel);
    ReportList->setObjectName(QStringLiteral("ReportList"));
    for (const TBillReportEntry& e : m_kind.Entries)
        ReportList->addItem(e.Title);
    ReportList->setFixedWidth(110);
    ReportList->setMaximumHeight(90);
    CriteriaFra = new TRecordFra(*m_criteria->Record().DataSet(), m_kind.Items, 4, panel);
    BtnQuery = new QPushButton(QStringLiteral("查询"), panel);
    BtnQuery->setObjectName(QStringLiteral("BtnQuery"));
    BtnReset = new QPushButton(QStringLiteral("重置"), panel);
    BtnReset->setObjectName(QStringLiteral("BtnReset"));
    BtnFunc = new QPushButton(QStringLiteral("功能▼"), panel);
    BtnFunc->setObjectName(QStringLiteral("BtnFunc"));
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {BtnQuery, BtnReset, BtnFunc}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(ReportList, 0, Qt::AlignTop);
    row->addWidget(CriteriaFra, 1);
    row->addLayout(buttons);

    // the program's grid in place of the plain one, with a footer row for the sums
    auto* grid = new TReportGrid(this);
    grid->ReadAll = [this] { return ReadAllLines(); };
    DBGrid = grid;
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
    // a line query opens with the bill, then what the line moved: ware, quantity, price, amount
    DBGrid->DefaultLeadingFields = {QStringLiteral("Code"),     QStringLiteral("BizDate"),    QStringLiteral("WareCode"),
                                    QStringLiteral("WareName"), QStringLiteral("WarePartNo"), QStringLiteral("WareUnit"),
                                    QStringLiteral("sQty"),     QStringLiteral("Price"),      QStringLiteral("sFund")};
    // The static_cast relies on the inherited layout being a QVBoxLayout. The panel goes in at
    // index 1, and the layout item that replaceWidget returns for the old grid is deleted. The
    // plain Grid widget stays as a hidden child.
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->insertWidget(1, panel);
    delete box->replaceWidget(Grid, DBGrid);
    Grid->hide();
    box->setStretchFactor(DBGrid, 1);

    // the line list's reading goes on a step at a time between the operator's own events
    m_reader = new QTimer(this);
    // With interval 0 each step runs once pending events are handled, so the window stays usable
    // while lines arrive.
    m_reader->setInterval(0);
    connect(m_reader, &QTimer::timeout, this, [this] { readStep(); });
    BtnStopReading = new QPushButton(QStringLiteral("取消"), PnlStatus);
    BtnStopReading->setObjectName(QStringLiteral("BtnStopReading"));
    BtnStopReading->setToolTip(QStringLiteral("停止读取其余的明细"));
    BtnStopReading->setAutoDefault(false);
    BtnStopReading->setVisible(false);
    PnlStatus->layout()->addWidget(BtnStopReading);
    connect(BtnStopReading, &QPushButton::clicked, this, [this] {
        StopReading();
        // m_stopped keeps a later refresh from restarting the reading. readTotals then gives the
        // footer the database's sums even though the list stays partial.
        m_stopped = true;
        readTotals();
        showLineState();
    });

    // a title click sorts the rows there are (after the grid's own handling); reading in the
    // background keeps the order, a stopped list reads the rest first
    connect(DBGrid->View()->horizontalHeader(), &QHeaderView::sectionClicked, this, [this] {
        // Only a line list that is not reading and has a sort key set reads the rest here, so the
        // sort covers every line and not just the part already read.
        if (showsLines() && !Reading() && DBGrid->DataSet() && !DBGrid->DataSet()->Sort().isEmpty())
            ReadAllLines();
    });
    // Only Return and Enter are taken; other keys are left to the grid.
    DBGrid->OnKeyDown = [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            e->accept();
            ViewBillClick();
        }
    };
    connect(DBGrid->View(), &QAbstractItemView::doubleClicked, this, [this] { ViewBillClick(); });
    connect(CriteriaFra, &TRecordFra::Submitted, this, [this] { QueryClick(); });
    connect(BtnQuery, &QPushButton::clicked, this, [this] { QueryClick(); });
    connect(BtnReset, &QPushButton::clicked, this, [this] { ResetClick(); });
    connect(BtnFunc, &QPushButton::clicked, this, [this] { DBGrid->PopupButtonClick(BtnFunc); });
    connect(ReportList, &QListWidget::currentRowChanged, this, [this](int index) {
        // ApplyEntry sets m_entry before it calls setCurrentRow, so the signal it causes is
        // ignored here and nothing applies twice.
        if (index >= 0 && index != m_entry)
            ApplyEntry(index);
    });
    // Enter on a report shows it for the criteria as they are
    connect(ReportList, &QListWidget::itemActivated, this, [this] { QueryClick(); });
    // This window-wide Ctrl+P reaches printing wherever the focus is. The menu action's own Ctrl+P
    // is limited to its widget.
    auto* print = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    print->setContext(Qt::WindowShortcut);
    connect(print, &QShortcut::activated, this, [this] { PrintClick(); });
    // Selecting row 0 emits currentRowChanged, which applies the first entry unless it is already
    // current.
    ReportList->setCurrentRow(0);
    if (QWidget* first = CriteriaFra->Controls().value(0))
        first->setFocus();

    // When the bill tables change, the shown rows reload in place and status messages go to the
    // status text.
    new TLiveView(this, TLiveView::BillTables(),
                  {nullptr, [this] { RefreshInPlace(); }, [this](const QString& text) { SetStatusText(text); }, nullptr});
}

TBillReportFrm::~TBillReportFrm()
{
    // The timer stops before the grid lets go of its dataset, so no readStep runs during
    // destruction.
    m_reader->stop();
    DBGrid->SetDataSet(nullptr);
}

TDataSet* TBillReportFrm::EntrySet() const
{
    // Without an entry there is no set. The Bills answer, and any other value, falls through to
    // the bill list.
    if (m_entry < 0)
        return nullptr;
    switch (m_kind.Entries[m_entry].Answer) {
    case TBillReportEntry::WareSum: return m_criteria->WareSum();
    case TBillReportEntry::Lines: return m_criteria->Lines();
    case TBillReportEntry::Bills: break;
    }
    return m_criteria->Bills().DataSet();
}

void TBillReportFrm::ApplyEntry(int index)
{
    if (index < 0 || index >= m_kind.Entries.size())
        return;
    // the commands of the view before go; the sets keep what they hold
    qDeleteAll(m_added);
    m_added.clear();
    ActionViewBill = nullptr;
    ActionPrint = nullptr;
    DBGrid->SetFooterVisible(false);
    // Detaching first clears the grid before the new set, layout and footer sums are applied.
    DBGrid->SetDataSet(nullptr);

    m_entry = index;
    const TBillReportEntry& e = m_kind.Entries[index];
    DBGrid->SetDataSet(EntrySet());
    DBGrid->Tag = e.LayoutId;
    DBGrid->SetLayoutId(e.LayoutId);
    for (const QString& sum : e.Sums)
        DBGrid->SetFooterSum(sum);
    TznPopupMenu* menu = DBGrid->PopupMenuZn();
    if (e.OpensBill) {
        ActionViewBill = menu->AddMenuItem(QStringLiteral("查看单据"), [this] { ViewBillClick(); }, true);
        m_added << ActionViewBill;
    }
    m_added << menu->AddSeparatorItem();
    ActionPrint = menu->AddMenuItem(QStringLiteral("打印..."), [this] { PrintClick(); });
    ActionPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    ActionPrint->setShortcutContext(Qt::WidgetShortcut);
    m_added << ActionPrint;
    Title1->LblTitle1->setText(e.Title);
    // Syncs the list when an entry is applied from code, as OpenBillReport does.
    if (ReportList->currentRow() != index)
        ReportList->setCurrentRow(index);
    showLineState();
}

void TBillReportFrm::QueryClick()
{
    // A criteria value that cannot be stored leaves the shown rows as they were.
    if (m_entry < 0 || !CriteriaFra->Store())
        return;
    if (showsLines()) {
        // Any earlier background read stops, and m_stopped is cleared so that the new list reads
        // in the background.
        StopReading();
        m_stopped = false;
    }
    {
        // a single statement: the bar shows that it runs, not how far
        ShowProgress(0, 0);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard restores the cursor and hides the bar even if an error gets out of RunAction.
        const auto restore = qScopeGuard([this] {
            QApplication::restoreOverrideCursor();
            HideProgress();
        });
        RunAction([this] { runQuery(); });
    }
    // EntrySet is not null here because m_entry was checked. The focus moves to the grid only when
    // there are rows.
    TDataSet* ds = EntrySet();
    if (ds->Active() && !ds->IsEmpty()) {
        ds->First();
        DBGrid->View()->setFocus();
    }
    // This only starts the timer for an incomplete line list; other views just get their record
    // count.
    startReading();
}

void TBillReportFrm::runQuery(bool refresh)
{
    switch (m_kind.Entries[m_entry].Answer) {
    case TBillReportEntry::WareSum: m_criteria->QueryWareSum(); break;
    case TBillReportEntry::Lines: {
        // a refresh reads again as many lines as were there, so the operator stays where he was
        const int rows = refresh && m_pages ? std::max(PageRows, m_pages->Read()) : PageRows;
        // The page reader is made at the first line query and reused by every later one.
        if (!m_pages)
            m_pages = m_criteria->NewLinePages();
        m_pages->Open(m_criteria->LineQuery(), rows);
        break;
    }
    case TBillReportEntry::Bills: m_criteria->QueryBills(); break;
    }
}

void TBillReportFrm::RefreshInPlace()
{
    TDataSet* ds = EntrySet();
    // An entry never queried has nothing to refresh.
    if (!ds || !ds->Active())
        return;
    const bool lines = showsLines();
    if (lines)
        StopReading();
    // the criteria as they were stored for the query shown
    DBGrid->ReloadInPlace([this] { runQuery(true); }, TLiveView::RowKeys());
    // A list that was stopped gets its totals instead of resuming.
    if (lines && !m_stopped) {
        startReading();
    } else {
        if (lines)
            readTotals();
        showLineState();
    }
}

// The count and the sums of a line list not read to its end: one statement, and without them
// the footer stays blank.
void TBillReportFrm::readTotals()
{
    // Only an incomplete list whose totals are unknown asks the database; a failed read leaves
    // TotalsKnown false.
    if (m_pages && !m_pages->TotalsKnown() && !m_pages->Complete())
        RunAction([this] { m_pages->ReadTotals(); });
}

bool TBillReportFrm::showsLines() const
{
    return m_entry >= 0 && m_kind.Entries[m_entry].Answer == TBillReportEntry::Lines;
}

bool TBillReportFrm::Reading() const { return m_reader->isActive(); }

void TBillReportFrm::startReading()
{
    // A background read needs the line view, an incomplete list and no earlier stop.
    if (showsLines() && m_pages && !m_pages->Complete() && !m_stopped)
        m_reader->start();
    showLineState();
}

void TBillReportFrm::StopReading()
{
    m_reader->stop();
    showLineState();
}

void TBillReportFrm::readStep()
{
    TDataSet* lines = m_criteria->Lines();
    // The timer stops itself once the list is complete, the page reader is gone or the set was
    // closed.
    if (!m_pages || m_pages->Complete() || !lines->Active()) {
        StopReading();
        return;
    }
    // the first step after the first screen counts and sums every line
    if (!m_pages->TotalsKnown()) {
        readTotals();
        if (!m_pages->TotalsKnown())
            m_reader->stop();
        showLineState();
        return;
    }
    // failed turns false only when ReadMore returns normally inside RunAction, so an error stops
    // the timer below.
    bool failed = true;
    // a sorted list sorts again after each step: fewer, larger steps then
    const int rows = lines->Sort().isEmpty() ? StepRows : std::max(StepRows, m_pages->Read());
    const auto read = [&] {
        RunAction([&] {
            m_pages->ReadMore(rows);
            failed = false;
        });
    };
    // When the grid shows the lines, the reload keeps its current row; otherwise the set is read
    // directly.
    if (DBGrid->DataSet() == lines)
        DBGrid->ReloadInPlace(read, {});
    else
        read();
    if (failed || m_pages->Complete())
        m_reader->stop();
    showLineState();
}

bool TBillReportFrm::ReadAllLines()
{
    TDataSet* lines = m_criteria->Lines();
    // Nothing left to read, or a view that is not the line list, counts as complete.
    if (!showsLines() || !m_pages || m_pages->Complete() || !lines || !lines->Active())
        return true;
    m_reader->stop();
    readTotals();
    // The range covers the lines already read even when the known total is smaller.
    QProgressDialog progress(QStringLiteral("正在读取其余的明细..."), QStringLiteral("取消"), 0,
                             std::max(m_pages->Total(), m_pages->Read()), this);
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    // Short reads finish before the dialog appears, after 300 ms.
    progress.setMinimumDuration(300);
    bool failed = false;
    DBGrid->ReloadInPlace(
        [&] {
            // Controls stay off during the loop so the grid does not redraw after each batch; the
            // guard turns them on again even if the loop throws.
            lines->DisableControls();
            const auto enable = qScopeGuard([&] { lines->EnableControls(); });
            // Each batch is at least 5000 rows. The loop ends on completion, on a cancel or after
            // a failed batch.
            while (!m_pages->Complete() && !progress.wasCanceled() && !failed) {
                failed = true;
                RunAction([&] {
                    m_pages->ReadMore(std::max(StepRows, 5000));
                    failed = false;
                });
                progress.setValue(std::min(m_pages->Read(), progress.maximum()));
            }
        },
        {});
    const bool complete = m_pages->Complete();
    // An incomplete list is marked stopped so that no refresh resumes it. The false result makes
    // TReportGrid skip the command.
    if (!complete)
        m_stopped = true;
    showLineState();
    return complete;
}

// The count, the sums and the progress of the line list, or the count of another view.
void TBillReportFrm::showLineState()
{
    const TDataSet* ds = EntrySet();
    const bool reading = m_reader->isActive();
    // Views other than the line list show only their record count, or nothing when the set is
    // closed.
    if (!showsLines() || !m_pages || !ds || !ds->Active()) {
        SetStatusText(ds && ds->Active() ? QStringLiteral("共 %1 条记录").arg(ds->RecordCount()) : QString());
        BtnStopReading->setVisible(false);
        HideProgress();
        return;
    }
    // the database's sums until every line is there; a complete list sums its own rows
    const QStringList& sums = m_kind.Entries[m_entry].Sums;
    const bool known = m_pages->TotalsKnown();
    // Only the line entries have two sums. While their totals are unknown, NaN is passed in place
    // of each value.
    if (sums.size() == 2 && !m_pages->Complete()) {
        const double unknown = std::numeric_limits<double>::quiet_NaN();
        SetFooterTotals(*DBGrid, {{sums[0], known ? m_pages->TotalQty() : unknown},
                                  {sums[1], known ? m_pages->TotalFund() : unknown}});
    } else {
        SetFooterTotals(*DBGrid, {});
    }
    QString text;
    if (m_pages->Complete())
        text = QStringLiteral("共 %1 条记录").arg(ds->RecordCount());
    else if (known)
        text = QStringLiteral("共 %1 条记录, 已读入 %2 条").arg(m_pages->Total()).arg(ds->RecordCount());
    else
        text = QStringLiteral("已读入 %1 条, 正在统计合计").arg(ds->RecordCount());
    // The hint appears only while no reading goes on and lines are still missing.
    if (!m_pages->Complete() && !reading)
        text += QStringLiteral(", 其余的在打印、导出或排序前读入");
    SetStatusText(text);
    BtnStopReading->setVisible(reading);
    // The bar's range reaches at least the lines already read.
    if (reading)
        ShowProgress(m_pages->Read(), std::max(m_pages->Total(), m_pages->Read()));
    else
        HideProgress();
}

void TBillReportFrm::ResetClick()
{
    // Resetting only changes the criteria; the shown rows stay until the next query.
    RunAction([this] { m_criteria->Reset(); });
    if (QWidget* first = CriteriaFra->Controls().value(0))
        first->setFocus();
}

void TBillReportFrm::PrintClick()
{
    // Printing needs a chosen entry, data the grid counts as ready, and every line read. A
    // cancelled full read prints nothing.
    if (m_entry < 0 || !DBGrid->CheckDataReady() || !ReadAllLines())
        return;
    RunAction([this] {
        // The report gets the entry's rows and the criteria record.
        PrintReport({EntrySet(), m_criteria->Record().DataSet()}, m_kind.Entries[m_entry].TemplateGroup, this,
                    DBGrid->ReportColumns());
    });
}

void TBillReportFrm::ViewBillClick()
{
    if (m_entry < 0 || !m_kind.Entries[m_entry].OpensBill)
        return;
    TDataSet* ds = EntrySet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    const bool lines = m_kind.Entries[m_entry].Answer == TBillReportEntry::Lines;
    // The bill id comes from the current row: the line's bill id field for a line list, or the
    // bill list's id field.
    const int id = lines ? m_criteria->LineBillIdFld()->AsInteger() : m_criteria->Bills().IdFld->AsInteger();
    RunAction([&] {
        // the bill window belongs to the main window, so closing this one never takes an unsaved bill with it
        TBillFrm* frm = OpenBillWindow(m_kind.Kind, MainWindow(), id);
        frm->raise();
        frm->activateWindow();
    });
}

TBillReportFrm* OpenBillReport(int kind, int entry, QWidget* owner)
{
    CurrentOperator().CheckRight(rtDetailReports);
    // The guard restores the cursor even when the window's construction throws.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    TBillReportFrm* frm = nullptr;
    switch (kind) {
    case 0: frm = new TPutinReportFrm(owner); break;
    case 1: frm = new TTakeoutReportFrm(owner); break;
    // Like BillReportKind, any kind other than 0 and 1 opens the move report.
    default: frm = new TMoveReportFrm(owner); break;
    }
    // An entry index out of range is ignored, and the first entry chosen in the constructor stays.
    frm->ApplyEntry(entry);
    frm->show();
    return frm;
}
