/*
 * Builds and runs the stock report windows, where one class serves every report kind. Each window
 * has a criteria record held by a where-object (a period where for ledgers and summaries, a stock
 * where for stock queries), a criteria panel over it, one or two result sets each with its own
 * grid on a stack, and for summaries and the ware ledger a chart tab. The constructor picks the
 * criteria by kind; buildSlots creates the sets with their layouts, footer sums and menu commands;
 * buildGrid makes one grid per set; applySet picks the set from the warehouse criterion.
 * QueryClick stores the criteria and opens the current set. The free Open functions check rights,
 * build a window, preset its criteria and query at once.
 */
#include "StockReportFrm.h"

#include "StockChart.h"

#include "base/ActionGuard.h"
#include "base/LiveView.h"
#include "base/RecordFra.h"
#include "base/Title1Fra.h"
#include "base/znPopupMenu.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "data/Prompt.h"
#include "documents/BillFrm.h"
#include "grid/znDBGrid.h"
#include "masterdata/IdFlds.h"
#include "masterdata/WarePickerFrm.h"
#include "masterdata/WarePropFrm.h"
#include "reports/ReporterFrm.h"
#include "services/Captions.h"
#include "services/Operator.h"
#include "services/Rights.h"
#include "stock/StockSets.h"
#include "stock/Totals.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// A result set of the window with what the family needs of it, whatever its class.
struct TSetDef {
    // Grid layout id, also written to the grid's Tag.
    int Layout = 0;
    // Template group handed to PrintReport through TemplateGroup.
    int Group = 0;
    // Field names given a footer sum in the grid.
    QStringList Sums;
    QStringList Commands;   // "*" stands for the grid's own items
    // True gives the grid single selection, false extended selection.
    bool WholeRows = false;
};

// Rows whose stock, read as a whole number, is negative are drawn with red text, unless the cell
// is selected in the focused grid.
class TNegativeStockDelegate : public QStyledItemDelegate {
public:
    TNegativeStockDelegate(TznDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    // The row check skips index rows past the record count, and sets without a Stock field are
    // never colored.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        TDataSet* ds = m_grid->DataSet();
        TField* stock = ds ? ds->FindField(QStringLiteral("Stock")) : nullptr;
        if (!stock || index.row() >= ds->RecordCount())
            return;
        // A selected cell in the focused grid keeps the selection colors, so the red would not
        // fight the highlight.
        const bool selectedHere = (option->state & QStyle::State_Selected) && m_grid->View()->hasFocus();
        // std::trunc counts a fraction as zero: a stock of -0.5 truncates to -0, which is not
        // below zero, so only -1 or less turns red.
        if (!selectedHere && std::trunc(stock->ValueAt(ds->RowAt(index.row())).toDouble()) < 0)
            option->palette.setColor(QPalette::Text, Qt::red);
    }

private:
    TznDBGrid* m_grid;
};

// The four text criteria that find wares, shared by the WareTotal, WareStock and WareStockH kinds.
QList<TRecordItem> wareTexts()
{
    return {{QStringLiteral("货号"), QStringLiteral("WareCode"), TRecordItem::Text},
            {QStringLiteral("助查码"), QStringLiteral("WareLookId"), TRecordItem::Text},
            {CaptionOf(CaptionKey::WareName), QStringLiteral("WareName"), TRecordItem::Text},
            {CaptionOf(CaptionKey::WarePartNo), QStringLiteral("WarePartNo"), TRecordItem::Text}};
}

} // namespace

// One result set of the window. Owner keeps the typed set alive behind a type-erased pointer; Data
// is its data set; Open runs it against the criteria; Lost returns the time it took and is empty
// for sets that cannot report it; Added lists the separators and actions the window put into the
// grid's menu, which Command searches.
struct TStockReportFrm::TSlot {
    TSetDef Def;
    std::shared_ptr<void> Owner;
    TDataSet* Data = nullptr;
    std::function<void()> Open;
    std::function<double()> Lost;
    TznDBGrid* Grid = nullptr;
    QList<QAction*> Added;
};

// The right a kind requires before OpenStockReport builds it; ledger kinds give 0, which skips the
// check.
int StockReportRight(TStockReport kind)
{
    switch (kind) {
    case TStockReport::HouseTotal:
    case TStockReport::WareTotal:
    case TStockReport::WclassTotal: return rtSummaryReports;
    case TStockReport::WareStock:
    case TStockReport::WareStockH: return rtStockQuery;
    default: return 0;
    }
}

QString StockReportTitle(TStockReport kind)
{
    switch (kind) {
    case TStockReport::HouseTotal: return QStringLiteral("仓库汇总");
    case TStockReport::WareTotal: return QStringLiteral("存货汇总");
    case TStockReport::WclassTotal: return QStringLiteral("存货分类汇总");
    case TStockReport::WareDetail: return QStringLiteral("存货明细账");
    case TStockReport::HouseDetail: return QStringLiteral("仓库收发明细账");
    case TStockReport::DeptDetail: return QStringLiteral("部门收发明细账");
    case TStockReport::WareStock: return QStringLiteral("库存一览表");
    case TStockReport::WareStockH: return QStringLiteral("分仓库存");
    }
    return {};
}

// Everything except the first query happens here, so that a window built by the ledger openers can
// have its criteria preset and then query at once.
TStockReportFrm::TStockReportFrm(TStockReport kind, QWidget* parent) : TTblFrm(StockReportTitle(kind), parent), m_kind(kind)
{
    static const char* const names[] = {"HouseTotalReportFrm", "WareTotalReportFrm", "WclassTotalReportFrm",
                                        "WareDetailReportFrm", "HouseDetailReportFrm", "DeptDetailReportFrm",
                                        "WareStockReportFrm",  "WareStockReportHFrm"};
    // The names are read by the kind's numeric value, so their order must match the enum's order.
    setObjectName(QLatin1String(names[int(kind)]));
    // the window's own name, so that several open reports can be told apart in the task bar
    setWindowTitle(StockReportTitle(kind));
    setAttribute(Qt::WA_DeleteOnClose);
    SetHelpTopic(QStringLiteral("StockReport"));

    // the criteria record, reset as each window starts
    QList<TRecordItem> items;
    using I = TRecordItem;
    const I begin{QStringLiteral("本期"), QStringLiteral("BeginDate"), I::Date, false, true};
    const I end{QStringLiteral("至"), QStringLiteral("EndDate"), I::Date, false, true};
    const I house2{QStringLiteral("分仓"), QStringLiteral("HouseId2"), I::Lookup, false, true};
    if (kind == TStockReport::WareStock || kind == TStockReport::WareStockH) {
        // WareStock holds the all-house where-object behind a TWareStockSetHWhere pointer and
        // WareStockH the per-house one; the stockWhere cast in buildSlots and the cast in
        // DetailClick rely on both sharing that base.
        auto where = kind == TStockReport::WareStock ? std::unique_ptr<TWareStockSetHWhere>(std::make_unique<TWareStockSetAllWhere>())
                                                     : std::make_unique<TWareStockSetHWhere>();
        if (kind == TStockReport::WareStockH)
            items << I{QStringLiteral("仓库"), QStringLiteral("HouseId2"), I::Lookup, false, true};
        items << I{QStringLiteral("截止日期"), QStringLiteral("EndDate"), I::Date, false, true}
              << I{QStringLiteral("分类"), QStringLiteral("ClassId"), I::Class} << wareTexts()
              << I{QStringLiteral("不显示零库存"), QStringLiteral("HideZero"), I::Check}
              << I{QStringLiteral("不在安全库存内"), QStringLiteral("Warning"), I::Check};
        m_where = std::move(where);
    } else {
        // Every other kind uses a period where-object reset to the month; buildSlots,
        // PickWareClick, TakeTypedWare and the ledger openers cast m_where back to it.
        auto where = std::make_unique<TPeriodWhere>();
        where->ResetToMonth();
        switch (kind) {
        case TStockReport::HouseTotal:
            items << I{QStringLiteral("业务期间"), QStringLiteral("BeginDate"), I::Date, false, true} << end;
            break;
        case TStockReport::WareTotal:
            items << house2 << begin << end << I{QStringLiteral("分类"), QStringLiteral("WclassId"), I::Class} << wareTexts();
            break;
        case TStockReport::WclassTotal:
            items << house2 << begin << end;
            break;
        case TStockReport::WareDetail:
            items << house2 << begin << end << I{CaptionOf(CaptionKey::WareName), QStringLiteral("WareName"), I::Ware}
                  << I{QStringLiteral("货号"), QStringLiteral("WareCode"), I::Ware}
                  << I{CaptionOf(CaptionKey::WarePartNo), QStringLiteral("WarePartNo"), I::Ware}
                  << I{QStringLiteral("单位"), QStringLiteral("WareUnit"), I::Ware};
            break;
        case TStockReport::HouseDetail:
            // The house and department ledgers preset their field with TakeCurrent inside
            // RunAction before the panel is built on the record.
            RunAction([&] { where->HouseIdFld->TakeCurrent(); });
            items << I{QStringLiteral("分仓"), QStringLiteral("HouseId"), I::Lookup, false, true} << begin << end;
            break;
        case TStockReport::DeptDetail:
            RunAction([&] { where->DeptIdFld->TakeCurrent(); });
            items << I{QStringLiteral("部门"), QStringLiteral("DeptId"), I::Lookup, false, true} << begin << end;
            break;
        default: break;
        }
        m_where = std::move(where);
    }

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PnlCriteria"));
    // Four label and control pairs per row, writing straight into the where-object's record.
    CriteriaFra = new TRecordFra(*m_where->DataSet(), items, 4, panel);
    BtnQuery = new QPushButton(QStringLiteral("查询"), panel);
    BtnQuery->setObjectName(QStringLiteral("BtnQuery"));
    BtnReset = new QPushButton(QStringLiteral("重置"), panel);
    BtnReset->setObjectName(QStringLiteral("BtnReset"));
    // Reset is offered only to the per-house stock query.
    BtnReset->setVisible(kind == TStockReport::WareStockH);
    BtnFunc = new QPushButton(kind == TStockReport::WareDetail ? QStringLiteral("功能▼") : QStringLiteral("操作▼"), panel);
    BtnFunc->setObjectName(QStringLiteral("BtnFunc"));
    LblTime = new QLabel(panel);
    LblTime->setObjectName(QStringLiteral("LblTime"));
    LblTime->setVisible(kind == TStockReport::WareDetail || kind == TStockReport::WareStock || kind == TStockReport::WareStockH);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {BtnQuery, BtnReset, BtnFunc}) {
        // With auto-default off, Enter in a criteria control is not taken over by a button; the
        // criteria frame's Submitted signal runs the query instead.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addWidget(LblTime);
    buttons->addStretch();
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(CriteriaFra, 1);
    row->addLayout(buttons);

    GridStack = new QStackedWidget(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->addTab(GridStack, QStringLiteral("表格"));
    // The base window's vertical layout: the panel goes in at index 1, and the tab pages take the
    // base grid's place; replaceWidget hands back the old layout item, which is deleted, and the
    // base grid is hidden.
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->insertWidget(1, panel);
    delete box->replaceWidget(Grid, Pages);
    Grid->hide();
    box->setStretchFactor(Pages, 1);

    // Sets are built before their grids, because buildGrid binds each grid to its slot's Data.
    buildSlots();
    for (auto& slot : m_slots) {
        // nothing to print or open until the first query
        slot->Data->Close();
        buildGrid(*slot);
    }

    // Charts exist only for the three summaries and the ware ledger; elsewhere Chart stays null
    // and the chart code is skipped.
    if (kind == TStockReport::HouseTotal || kind == TStockReport::WareTotal || kind == TStockReport::WclassTotal ||
        kind == TStockReport::WareDetail) {
        Chart = new TStockChart(Pages);
        Pages->addTab(Chart, QStringLiteral("图表"));
    }

    connect(CriteriaFra, &TRecordFra::Submitted, this, [this] { QueryClick(); });
    connect(CriteriaFra, &TRecordFra::PickRequested, this, [this] { PickWareClick(); });
    connect(CriteriaFra, &TRecordFra::WareTyped, this, [this](const QString& text) { TakeTypedWare(text); });
    connect(CriteriaFra, &TRecordFra::Changed, this, [this](const QString& field) {
        // a two-set window switches its set with the warehouse; the old results go
        if (m_slots.size() > 1 && field.compare(QLatin1String("HouseId2"), Qt::CaseInsensitive) == 0)
            applySet();
    });
    connect(BtnQuery, &QPushButton::clicked, this, [this] { QueryClick(); });
    connect(BtnReset, &QPushButton::clicked, this, [this] { ResetClick(); });
    connect(BtnFunc, &QPushButton::clicked, this, [this] { DBGrid()->PopupButtonClick(BtnFunc); });
    // Starting at -1 makes the first applySet always switch, and the check for m_current >= 0
    // keeps it from closing sets that were just closed.
    m_current = -1;
    applySet();
    if (QWidget* first = CriteriaFra->Controls().value(0))
        first->setFocus();

    // others' bills show up in an open result as they are saved
    new TLiveView(this, TLiveView::BillTables(),
                  {nullptr, [this] { RefreshInPlace(); }, [this](const QString& text) { SetStatusText(text); }, nullptr});
}

// Reopens the current set while the grid keeps its place by the live view's row keys; it does
// nothing before the first query or after a warehouse switch closed the set.
void TStockReportFrm::RefreshInPlace()
{
    TSlot& slot = *m_slots[m_current];
    if (!slot.Data->Active())
        return;
    slot.Grid->ReloadInPlace([&] { slot.Open(); }, TLiveView::RowKeys());
    HideProgress();
    showTime();
    SetStatusText(QStringLiteral("共 %1 条记录").arg(slot.Data->RecordCount()));
}

// The chart and the grids are unbound here, before the member list of slots, and with it the sets,
// is destroyed.
TStockReportFrm::~TStockReportFrm()
{
    if (Chart)
        Chart->Bind(nullptr, {});
    for (auto& slot : m_slots)
        slot->Grid->SetDataSet(nullptr);
}

void TStockReportFrm::buildSlots()
{
    // Both casts rely on the constructor having given m_where the class that matches the kind.
    const auto period = [this] { return static_cast<TPeriodWhere*>(m_where.get()); };
    const auto stockWhere = [this] { return static_cast<TWareStockSetHWhere*>(m_where.get()); };
    // Generic in the set's class, so Open can call the typed Open. The unique_ptr is moved into a
    // shared_ptr of the set's own class before it is stored as shared_ptr<void>, so deletion still
    // goes through that class.
    const auto add = [this](auto set, const TSetDef& def, auto open) {
        auto slot = std::make_shared<TSlot>();
        slot->Def = def;
        slot->Data = set->DataSet();
        auto* raw = set.get();
        using TSet = std::remove_pointer_t<decltype(raw)>;
        // Progress hides when the position reaches the count: (100, 100) hides the bar, (40, 100)
        // shows 40 of 100.
        raw->CalcProgressEvent = [this](int count, int position) {
            if (count == position)
                HideProgress();
            else
                ShowProgress(position, count);
        };
        // Only sets derived from TZnClientDataSet can report their time; for the others Lost stays
        // empty and showTime leaves the label as it is.
        if constexpr (std::is_base_of_v<TZnClientDataSet, TSet>)
            slot->Lost = [raw] { return raw->LostTime(); };
        slot->Open = [raw, open] { open(*raw); };
        slot->Owner = std::shared_ptr<TSet>(std::move(set));
        m_slots << slot;
    };
    // Print and a separator before the grid's own items.
    const QStringList print{QStringLiteral("打印"), QStringLiteral("-"), QStringLiteral("*")};
    switch (m_kind) {
    case TStockReport::HouseTotal:
        add(std::make_unique<THouseTotalSet>(),
            TSetDef{311, 305,
                    {"InFund0", "InFund1", "OutFund0", "OutFund1", "MoveFund0", "MoveFund1", "ReguFund0", "ReguFund1"},
                    {"明细", "-", "打印", "-", "*"}, true},
            [period](THouseTotalSet& s) { s.Open(*period()); });
        break;
    case TStockReport::WareTotal:
        // For the two-set kinds, the first set is the one applySet uses for all warehouses.
        add(std::make_unique<TWareTotalSet>(),
            TSetDef{313, 307, {"InFund", "FundA", "FundZ", "OutFund", "ReguFund"}, {"明细", "-", "打印", "-", "*"}},
            [period](TWareTotalSet& s) { s.Open(*period()); });
        // The second set, chosen when HouseId2 names one warehouse.
        add(std::make_unique<TWareTotalSetH>(),
            TSetDef{314, 308, {"FundA", "FundZ", "InFund", "OutFund", "MoveFund", "ReguFund"}, {"-", "-", "*", "打印", "明细"}},
            [period](TWareTotalSetH& s) { s.Open(*period()); });
        break;
    case TStockReport::WclassTotal:
        add(std::make_unique<TWclassTotalSet>(), TSetDef{321, 315, {}, {"-", "*", "打印"}},
            [period](TWclassTotalSet& s) { s.Open(*period()); });
        add(std::make_unique<TWclassTotalSetH>(), TSetDef{322, 316, {}, {"打印", "-", "*"}},
            [period](TWclassTotalSetH& s) { s.Open(*period()); });
        break;
    case TStockReport::WareDetail:
        add(std::make_unique<TWareDetailSetH>(),
            TSetDef{107, 107, {"InQty", "InFund", "OutQty", "OutFund"}, {"打印...", "-", "查看单据", "-", "*"}},
            [period](TWareDetailSetH& s) { s.Open(*period()); });
        break;
    case TStockReport::HouseDetail:
        add(std::make_unique<THouseDetailSet>(), TSetDef{315, 309, {}, print}, [period](THouseDetailSet& s) { s.Open(*period()); });
        break;
    case TStockReport::DeptDetail:
        add(std::make_unique<TDeptDetailSet>(), TSetDef{319, 313, {}, print}, [period](TDeptDetailSet& s) { s.Open(*period()); });
        break;
    case TStockReport::WareStock:
        add(std::make_unique<TWareStockSetAll>(),
            TSetDef{128, 128, {"Stock", "Fund"}, {"打印", "-", "货品属性", "存货明细帐", "-", "*"}, true},
            [stockWhere](TWareStockSetAll& s) { s.Open(*stockWhere()); });
        break;
    case TStockReport::WareStockH:
        add(std::make_unique<TWareStockSetH>(),
            TSetDef{103, 103, {"Stock", "Fund"}, {"打印", "-", "货品属性", "存货明细帐", "-", "*"}, true},
            [stockWhere](TWareStockSetH& s) { s.Open(*stockWhere()); });
        break;
    }
}

// The first grid is named DBGrid and the second DBGridH, since the stack's count grows as grids
// are added.
void TStockReportFrm::buildGrid(TSlot& slot)
{
    auto* grid = new TznDBGrid(GridStack);
    grid->setObjectName(GridStack->count() == 0 ? QStringLiteral("DBGrid") : QStringLiteral("DBGridH"));
    slot.Grid = grid;
    grid->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->View()->setSelectionMode(slot.Def.WholeRows ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    grid->SetDataSet(slot.Data);
    grid->Tag = slot.Def.Layout;
    grid->SetLayoutId(slot.Def.Layout);
    grid->SetFooterVisible(true);
    for (const QString& sum : slot.Def.Sums)
        grid->SetFooterSum(sum);
    // Only the stock queries color negative stock in red.
    if (m_kind == TStockReport::WareStock || m_kind == TStockReport::WareStockH)
        grid->View()->setItemDelegate(new TNegativeStockDelegate(grid));

    // the window's commands around the grid's own items, in the order of the set
    TznPopupMenu* menu = grid->PopupMenuZn();
    // Items before "*" take positions 0, 1, 2 and so on from the top; items after it get -1,
    // placing them after the grid's own items. For example {"-", "*", "打印"} puts a separator at 0
    // and print after the grid's items.
    int position = 0;
    bool after = false;
    for (const QString& c : slot.Def.Commands) {
        if (c == QLatin1String("*")) {
            after = true;
            continue;
        }
        const int at = after ? -1 : position++;
        if (c == QLatin1String("-")) {
            slot.Added << menu->AddSeparatorItem(at);
            continue;
        }
        auto* action = new QAction(c, grid);
        action->setData(1);
        std::function<void()> run;
        // Prints match by prefix, so "打印..." also prints; the ledger's "明细" and the stock query's
        // "存货明细帐" both open a ledger through DetailClick.
        if (c.startsWith(QStringLiteral("打印")))
            run = [this] { PrintClick(); };
        else if (c == QStringLiteral("明细") || c == QStringLiteral("存货明细帐"))
            run = [this] { DetailClick(); };
        else if (c == QStringLiteral("查看单据"))
            run = [this] { ViewBillClick(); };
        else if (c == QStringLiteral("货品属性"))
            run = [this] { WarePropClick(); };
        connect(action, &QAction::triggered, this, [run] { RunAction(run); });
        menu->AddActionItem(action, at);
        slot.Added << action;
    }
    // A double-click opens the row's ledger in summaries and stock queries, or its bill in the
    // ware ledger; the other kinds ignore it.
    connect(grid->View(), &QAbstractItemView::doubleClicked, this, [this] {
        switch (m_kind) {
        case TStockReport::HouseTotal:
        case TStockReport::WareTotal:
        case TStockReport::WareStock:
        case TStockReport::WareStockH: RunAction([this] { DetailClick(); }); break;
        case TStockReport::WareDetail: RunAction([this] { ViewBillClick(); }); break;
        default: break;
        }
    });
    GridStack->addWidget(grid);
}

int TStockReportFrm::SetCount() const { return m_slots.size(); }
// An index below zero means the current set; the same rule holds for the three accessors below.
TznDBGrid* TStockReportFrm::DBGrid(int index) const { return m_slots[index < 0 ? m_current : index]->Grid; }
TDataSet* TStockReportFrm::ResultSet(int index) const { return m_slots[index < 0 ? m_current : index]->Data; }
int TStockReportFrm::LayoutId(int index) const { return m_slots[index < 0 ? m_current : index]->Def.Layout; }
int TStockReportFrm::TemplateGroup(int index) const { return m_slots[index < 0 ? m_current : index]->Def.Group; }

// Looks only at the current set's added items, by their exact caption.
QAction* TStockReportFrm::Command(const QString& caption) const
{
    for (QAction* a : m_slots[m_current]->Added)
        if (a->text() == caption)
            return a;
    return nullptr;
}

// With two sets, a null HouseId2 or -1 chooses set 0 and any other value set 1; one-set windows
// always use 0. A switch closes every set, so the old results go, shows the chosen grid and
// rebinds the chart with a spec chosen by kind.
void TStockReportFrm::applySet()
{
    int index = 0;
    if (m_slots.size() > 1) {
        // FindField is used unchecked: the two-set kinds, WareTotal and WclassTotal, both carry
        // HouseId2 among their criteria.
        const QVariant house = m_where->DataSet()->FindField(QStringLiteral("HouseId2"))->Value();
        index = house.isNull() || house.toInt() == -1 ? 0 : 1;
    }
    if (index == m_current)
        return;
    if (m_current >= 0)
        for (auto& slot : m_slots)
            slot->Data->Close();
    m_current = index;
    GridStack->setCurrentWidget(DBGrid());
    if (Chart) {
        TStockChart::TSpec spec;
        switch (m_kind) {
        case TStockReport::HouseTotal:
        case TStockReport::WclassTotal:
            spec.Kind = TStockChart::Bars;
            spec.Title = StockReportTitle(m_kind);
            spec.LabelField = m_kind == TStockReport::HouseTotal ? QStringLiteral("HouseName") : QStringLiteral("WclassName");
            spec.ValueFields = {QStringLiteral("BeginFund"), QStringLiteral("InFund9"), QStringLiteral("OutFund9"), QStringLiteral("EndFund")};
            spec.SeriesNames = {QStringLiteral("期初"), QStringLiteral("入库"), QStringLiteral("出库"), QStringLiteral("期末")};
            break;
        case TStockReport::WareTotal:
            spec.Kind = TStockChart::TopN;
            spec.Title = QStringLiteral("期末金额前 20 的货品");
            spec.LabelField = QStringLiteral("WareName");
            spec.ValueFields = {QStringLiteral("FundZ")};
            spec.SeriesNames = {QStringLiteral("期末金额")};
            break;
        // Only the ware ledger reaches this case: its balance quantity plotted by business date.
        default:
            spec.Kind = TStockChart::Line;
            spec.Title = QStringLiteral("结存数量");
            spec.ValueFields = {QStringLiteral("StockQty")};
            spec.SeriesNames = {QStringLiteral("结存数量")};
            spec.DateField = QStringLiteral("BizDate");
            break;
        }
        Chart->Bind(ResultSet(), spec);
    }
}

// Elapsed seconds with three decimals, so 1.23456 becomes "1.235"; sets without Lost leave the
// label untouched.
void TStockReportFrm::showTime()
{
    if (LblTime->isVisible() || LblTime->isVisibleTo(this))
        if (const auto& lost = m_slots[m_current]->Lost)
            LblTime->setText(QStringLiteral("用时 %1 秒").arg(lost(), 0, 'f', 3));
}

void TStockReportFrm::QueryClick()
{
    // a code typed but not yet taken (the query asked straight from the box) is taken first
    if (auto* box = qobject_cast<QLineEdit*>(CriteriaFra->Control(QStringLiteral("WareCode"))); box && box->isModified()) {
        box->setModified(false);
        if (!TakeTypedWare(box->text()))
            return;
    }
    // A criterion that fails to store stops the query before any set opens.
    if (!CriteriaFra->Store())
        return;
    // the set that applies as the warehouse stands at the click
    applySet();
    TSlot& slot = *m_slots[m_current];
    {
        ShowProgress(0, 0);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard restores the cursor and hides progress even if RunAction's call fails.
        const auto restore = qScopeGuard([this] {
            QApplication::restoreOverrideCursor();
            HideProgress();
        });
        RunAction([&] {
            m_where->PostEdits();
            slot.Open();
        });
    }
    showTime();
    TDataSet* ds = slot.Data;
    SetStatusText(ds->Active() ? QStringLiteral("共 %1 条记录").arg(ds->RecordCount()) : QString());
    // Goes to the first row and moves the focus to the grid, so the keyboard can step through the
    // results.
    if (ds->Active() && !ds->IsEmpty()) {
        ds->First();
        slot.Grid->View()->setFocus();
    }
}

void TStockReportFrm::ResetClick()
{
    // Reset can change the warehouse, so the set is chosen again before the focus returns to the
    // first control.
    RunAction([this] { m_where->Reset(); });
    applySet();
    if (QWidget* first = CriteriaFra->Controls().value(0))
        first->setFocus();
}

bool TStockReportFrm::requireOpen() const { return RequireOpen(ResultSet()); }

void TStockReportFrm::PrintClick()
{
    // The chart is only added when the grid has its data ready.
    if (!DBGrid()->CheckDataReady())
        return;
    // the chart of the grid's rows prints with the report, as the page after its list
    QList<QImage> pages;
    if (Chart) {
        Chart->Refresh();
        if (!Chart->Categories().isEmpty())
            pages << Chart->Image(QSize(1600, 1000));
    }
    // The criteria record prints with the results, and the grid's report columns set which columns
    // appear.
    PrintReport({ResultSet(), m_where->DataSet()}, TemplateGroup(), this, DBGrid()->ReportColumns(), pages);
}

// Returns 0 for a closed or empty set or one without a WareId field; callers act only on a value
// above 0.
int TStockReportFrm::wareIdOfRow() const
{
    TDataSet* ds = ResultSet();
    if (!ds->Active() || ds->IsEmpty())
        return 0;
    TField* ware = ds->FindField(QStringLiteral("WareId"));
    return ware ? ware->AsInteger() : 0;
}

void TStockReportFrm::DetailClick()
{
    if (!requireOpen())
        return;
    TDataSet* ds = ResultSet();
    if (ds->IsEmpty())
        return;
    // a ledger reached from a summary needs the right its menu entry asks for
    CurrentOperator().CheckRight(rtDetailReports);
    // Ledgers open under the main window when there is one, otherwise under this window's parent.
    QWidget* owner = MainWindow() ? MainWindow() : parentWidget();
    switch (m_kind) {
    case TStockReport::HouseTotal:
        if (const int house = ds->FieldByName(QStringLiteral("HouseId"))->AsInteger(); house > 0)
            OpenHouseLedger(house, owner);
        break;
    case TStockReport::WareTotal:
        if (const int ware = wareIdOfRow(); ware > 0)
            OpenWareLedger(static_cast<TPeriodWhere&>(*m_where).HouseId2(), ware, owner);
        break;
    case TStockReport::WareStock:
        if (const int ware = wareIdOfRow(); ware > 0)
            OpenWareLedger(-1, ware, owner);
        break;
    case TStockReport::WareStockH:
        if (const int ware = wareIdOfRow(); ware > 0)
            OpenWareLedger(static_cast<TWareStockSetHWhere&>(*m_where).HouseId2(), ware, owner);
        break;
    default: break;
    }
}

void TStockReportFrm::ViewBillClick()
{
    TDataSet* ds = ResultSet();
    if (!ds->Active() || ds->IsEmpty())
        return;
    // Only bill types 0 to 3 with a positive BillId open a window.
    const QVariant type = ds->FieldByName(QStringLiteral("TypeId"))->Value();
    const int billId = ds->FieldByName(QStringLiteral("BillId"))->AsInteger();
    // the opening row and carry-forward balances have no bill
    if (type.isNull() || type.toInt() < 0 || type.toInt() > 3 || billId <= 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // The new bill is raised and activated so that it shows in front of the report.
    TBillFrm* frm = OpenBillWindow(type.toInt(), MainWindow(), billId);
    frm->raise();
    frm->activateWindow();
}

void TStockReportFrm::WarePropClick()
{
    if (!requireOpen())
        return;
    if (const int ware = wareIdOfRow(); ware > 0)
        TWarePropFrm::ShowWare(ware, this);
}

void TStockReportFrm::PickWareClick()
{
    // Only the ware ledger has a ware picker. It is built once as a tool window attached to the
    // period criteria and shown again on later requests.
    if (m_kind != TStockReport::WareDetail)
        return;
    if (!m_picker) {
        m_picker = new TWarePickerFrm(this);
        m_picker->setWindowFlag(Qt::Tool);
        m_picker->Attach(static_cast<TPeriodWhere*>(m_where.get()));
    }
    m_picker->show();
    m_picker->raise();
    m_picker->activateWindow();
}

bool TStockReportFrm::TakeTypedWare(const QString& text)
{
    // If the take inside RunAction fails, the assignment after it never runs, so taken stays
    // false.
    bool taken = false;
    RunAction([&] {
        static_cast<TPeriodWhere*>(m_where.get())->TakeTypedWare(text);
        taken = true;
    });
    if (!taken)
        if (auto* box = qobject_cast<QLineEdit*>(CriteriaFra->Control(QStringLiteral("WareCode")))) {
            // The rejected text goes back into the code box marked as modified, so the next query
            // tries it again, and is selected for correction.
            box->setText(text);
            box->setModified(true);
            box->setFocus();
            box->selectAll();
        }
    return taken;
}

void TStockReportFrm::closeEvent(QCloseEvent* event)
{
    // The picker is a separate tool window, so it is closed together with the report.
    if (m_picker)
        m_picker->close();
    TTblFrm::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------

namespace {

TStockReportFrm* showNew(TStockReport kind, QWidget* owner)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    auto* frm = new TStockReportFrm(kind, owner);
    // a window of its own, not kept above the others: the bills it opens must show in front
    frm->setWindowFlag(Qt::Window);
    return frm;
}

} // namespace

// The right is checked before anything is built; ledger kinds skip the check.
TStockReportFrm* OpenStockReport(TStockReport kind, QWidget* owner)
{
    if (const int right = StockReportRight(kind))
        CurrentOperator().CheckRight(right);
    TStockReportFrm* frm = showNew(kind, owner);
    frm->showMaximized();
    return frm;
}

TStockReportFrm* OpenWareLedger(int houseScope, int wareId, QWidget* owner)
{
    TStockReportFrm* frm = showNew(TStockReport::WareDetail, owner);
    // The ledger's record is put into edit mode before its fields are set. A house scope of -1
    // means every warehouse, as DetailClick passes from the all-house stock query.
    auto& where = static_cast<TPeriodWhere&>(frm->Criteria());
    RunAction([&] {
        TDataSet& ds = *where.DataSet();
        if (!InEditMode(ds))
            ds.Edit();
        where.HouseId2Fld->SetValue(houseScope);
        where.TakeWare(wareId);
    });
    frm->showMaximized();
    frm->QueryClick();
    return frm;
}

TStockReportFrm* OpenHouseLedger(int houseId, QWidget* owner)
{
    TStockReportFrm* frm = showNew(TStockReport::HouseDetail, owner);
    auto& where = static_cast<TPeriodWhere&>(frm->Criteria());
    // A negative houseId keeps the current house the constructor took.
    if (houseId >= 0)
        RunAction([&] {
            TDataSet& ds = *where.DataSet();
            if (!InEditMode(ds))
                ds.Edit();
            where.HouseIdFld->SetValue(houseId);
        });
    frm->showMaximized();
    frm->QueryClick();
    return frm;
}

TStockReportFrm* OpenDeptLedger(int deptId, QWidget* owner)
{
    TStockReportFrm* frm = showNew(TStockReport::DeptDetail, owner);
    auto& where = static_cast<TPeriodWhere&>(frm->Criteria());
    RunAction([&] {
        TDataSet& ds = *where.DataSet();
        if (!InEditMode(ds))
            ds.Edit();
        // -1 takes the current department in place of a given one.
        if (deptId == -1)
            where.DeptIdFld->TakeCurrent();
        else
            where.DeptIdFld->SetValue(deptId);
    });
    frm->showMaximized();
    frm->QueryClick();
    return frm;
}
