/*
 * Shows one ware read-only, taken from the current row of the shared ware set, with its stock per
 * warehouse and, when allowed, the cost batches of the warehouse under the stock grid's cursor.
 * The constructor copies the ware's id, cost method and text fields, then opens the stock set.
 * When the batch panel is shown, it hooks the stock set's scroll so each move recomputes the
 * batches. ShowWare must position the shared set on the ware before it builds the dialog, because
 * the constructor reads whatever row is current. The destructor unhooks that callback and detaches
 * both grids before the owned sets are destroyed.
 */
#include "masterdata/WarePropFrm.h"

#include "base/ActionGuard.h"
#include "data/Prompt.h"
#include "grid/znDBGrid.h"
#include "masterdata/MasterData.h"
#include "services/Operator.h"
#include "services/Rights.h"
#include "stock/CostCalc.h"
#include "stock/StockSets.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Shows only the named fields' columns.
void showOnly(TznDBGrid* grid, const QStringList& names)
{
    // A column stays visible only if it has a field, that field is in the list (case-insensitive),
    // and the field's own Visible flag is set. A field already hidden stays hidden even when
    // named, and a column with no field is always hidden.
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        TField* f = grid->ColumnField(c);
        const bool wanted = f && names.contains(f->FieldName, Qt::CaseInsensitive) && f->Visible;
        grid->SetColumnVisible(c, wanted);
    }
}
} // namespace

TWarePropFrm::TWarePropFrm(QWidget* parent)
    : QDialog(parent), TFrmCommon(this), m_stock(std::make_unique<THouseStockSet>()),
      m_batches(std::make_unique<TCostCalc>())
{
    setObjectName(QStringLiteral("WarePropFrm"));
    setWindowTitle(QStringLiteral("货品属性"));
    TWareSet& wares = SharedWareSet();
    // Id and cost method are kept because the shared set's current row may change once the dialog
    // is built, for example when ShowWare restores its filter.
    m_wareId = wares.IdFld->AsInteger();
    m_costId = wares.CostIdFld->AsInteger();

    // Makes a read-only line edit owned by the dialog, holding a copy of the given text.
    auto field = [this](const QString& text) {
        auto* e = new QLineEdit(text, this);
        e->setReadOnly(true);
        return e;
    };
    edtName = field(wares.NameFld->AsString());
    edtPartNo = field(wares.PartNoFld->AsString());
    edtBrand = field(wares.BrandFld->AsString());
    edtPackage = field(wares.PackageFld->AsString());
    edtUnit = field(wares.UnitFld->AsString());
    edtCostName = field(wares.CostNameFld->AsString());
    auto* form = new QGridLayout;
    const QList<std::pair<QString, QLineEdit*>> rows{
        {wares.NameFld->DisplayLabel(), edtName},   {wares.PartNoFld->DisplayLabel(), edtPartNo},
        {wares.BrandFld->DisplayLabel(), edtBrand}, {wares.PackageFld->DisplayLabel(), edtPackage},
        {QStringLiteral("单位"), edtUnit},          {QStringLiteral("计价法"), edtCostName}};
    // Places two label and field pairs on each grid row: k / 2 is the row and (k % 2) * 2 is the
    // label's column. For example, k = 3 (package) goes on row 1, with its label in column 2 and
    // its edit in column 3. The buddy lets the label's mnemonic focus its field.
    for (int k = 0; k < rows.size(); ++k) {
        auto* l = new QLabel(rows[k].first, this);
        l->setBuddy(rows[k].second);
        form->addWidget(l, k / 2, (k % 2) * 2);
        form->addWidget(rows[k].second, k / 2, (k % 2) * 2 + 1);
    }

    // stock per warehouse
    m_stock->Open(m_wareId);
    StockGrid = new TznDBGrid(this);
    StockGrid->setObjectName(QStringLiteral("StockGrid"));
    // The Tag must be set before LoadLayout, which is given it as the key of the saved column
    // layout.
    StockGrid->Tag = 309;
    StockGrid->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StockGrid->SetDataSet(m_stock->DataSet());
    StockGrid->LoadLayout(StockGrid->Tag);
    // Runs after the layout is loaded and sets every column's visibility, so only these three
    // columns show, whatever the layout held.
    showOnly(StockGrid, {QStringLiteral("HouseName"), QStringLiteral("StockQty"), QStringLiteral("CostFund")});
    StockGrid->SetColumnWidth(StockGrid->FindColumn(QStringLiteral("HouseName")), 90);
    // Totals go only under columns whose field is visible; showOnly has already hidden a column
    // whose field is not.
    if (m_stock->StockQtyFld->Visible)
        StockGrid->SetFooterSum(QStringLiteral("StockQty"));
    if (m_stock->CostFundFld->Visible)
        StockGrid->SetFooterSum(QStringLiteral("CostFund"));
    auto* stockBox = new QVBoxLayout;
    stockBox->addWidget(new QLabel(QStringLiteral("库存分布"), this));
    stockBox->addWidget(StockGrid, 1);

    // cost batches of the chosen warehouse
    BatchPanel = new QGroupBox(QStringLiteral("批次成本:"), this);
    BatchPanel->setObjectName(QStringLiteral("BatchPanel"));
    BatchGrid = new TznDBGrid(BatchPanel);
    BatchGrid->setObjectName(QStringLiteral("BatchGrid"));
    BatchGrid->Tag = 308;
    BatchGrid->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BatchGrid->SetDataSet(m_batches->DataSet());
    BatchGrid->LoadLayout(BatchGrid->Tag);
    showOnly(BatchGrid, {m_batches->BriefFld->FieldName, m_batches->StockQtyFld->FieldName,
                         m_batches->CostFundFld->FieldName});
    BatchGrid->SetFooterSum(m_batches->StockQtyFld->FieldName);
    BatchGrid->SetFooterSum(m_batches->CostFundFld->FieldName);
    auto* batchLayout = new QVBoxLayout(BatchPanel);
    batchLayout->addWidget(BatchGrid);
    // Only these two cost methods keep batches. The panel also needs the operator's
    // rtSeeStockPrice right.
    const bool layered = m_costId == cmFifo || m_costId == cmLifo;
    BatchPanel->setVisible(layered && CurrentOperator().HasRight(rtSeeStockPrice));

    auto* grids = new QHBoxLayout;
    grids->addLayout(stockBox, 1);
    grids->addWidget(BatchPanel, 1);

    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnHelp = new QPushButton(QStringLiteral("帮助"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    buttons->addWidget(btnHelp);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(grids, 1);
    layout->addLayout(buttons);
    // isVisibleTo is used because the dialog is not shown yet, and plain isVisible would be false
    // here. The window is 720 wide with the panel beside the stock grid, and 480 without it.
    resize(BatchPanel->isVisibleTo(this) ? 720 : 480, 420);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelp(); });
    // The scroll hook and the first calculation exist only with a visible panel. The direct call
    // fills the batches for the row that is current after Open.
    if (BatchPanel->isVisibleTo(this)) {
        m_stock->DataSet()->AfterScroll = [this](TDataSet&) { RunAction([this] { calcBatches(); }); };
        calcBatches();
    }
}

TWarePropFrm::~TWarePropFrm()
{
    // The callback captures this, so it is cleared first. The grids are child widgets and outlive
    // the unique_ptr members, which are destroyed right after this body. Detaching the grids keeps
    // them from pointing at freed data sets.
    m_stock->DataSet()->AfterScroll = nullptr;
    StockGrid->SetDataSet(nullptr);
    BatchGrid->SetDataSet(nullptr);
}

void TWarePropFrm::calcBatches()
{
    TDataSet* ds = m_stock->DataSet();
    // When no warehouse holds the ware there is no row to read HouseIdFld from, so the batches are
    // only emptied.
    if (ds->IsEmpty()) {
        m_batches->DataSet()->EmptyDataSet();
        return;
    }
    const int houseId = m_stock->HouseIdFld->AsInteger();
    // Loads and then calculates for the warehouse under the stock cursor, with m_costId choosing
    // the method.
    m_batches->LoadHouseWare(houseId, m_wareId);
    m_batches->Calc(houseId, m_wareId, m_costId);
}

void TWarePropFrm::ShowWare(int wareId, QWidget* owner)
{
    TWareSet& wares = SharedWareSet();
    TDataSet* ds = wares.DataSet();
    // The filter is switched off so that Locate also finds wares the current filter hides. Every
    // path below restores the earlier state.
    const bool wasFiltered = ds->Filtered();
    ds->SetFiltered(false);
    // An inactive set skips the first Locate. Open then reloads it, and the search is tried a
    // second time.
    bool found = ds->Active() && ds->Locate(QStringLiteral("Id"), wareId);
    if (!found) {
        wares.Open();
        found = ds->Locate(QStringLiteral("Id"), wareId);
    }
    if (!found) {
        ds->SetFiltered(wasFiltered);
        return ShowInfo(QStringLiteral("没有找到该货物记录"));
    }
    // The dialog is built while the set is unfiltered and on the ware, since its constructor
    // copies that row. The filter comes back before exec, so other views keep their filter while
    // the dialog is open.
    TWarePropFrm frm(owner);
    ds->SetFiltered(wasFiltered);
    frm.exec();
}
