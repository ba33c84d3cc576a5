/*
 * Builds and runs the modal bill finders. BillFinderKind gives each bill kind its object name,
 * caption, bill-list layout id and criteria controls. The dialog binds a TRecordFra to the
 * caller's criteria record and a grid to that criteria's bill list, and both outlive the dialog.
 * Querying stores the controls into the record and then runs QueryBills. Opening accepts only when
 * the list has a current row, and FindBill reads that row's Id after exec returns.
 */
#include "BillFinderFrm.h"

#include "base/ActionGuard.h"
#include "grid/znDBGrid.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "documents/Bill.h"
#include "services/Captions.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

using C = TRecordItem;

// The criteria shared by the put-in and take-out finders: the party lookup passed in comes first,
// then fourteen fixed items, fifteen in all. Master notes (Note) and line notes (dlNote) are
// matched through separate controls.
QList<TRecordItem> ioItems(const TRecordItem& party)
{
    return {party,
            {QStringLiteral("仓库"), QStringLiteral("HouseId"), C::Lookup},
            {QStringLiteral("日期(始)"), QStringLiteral("BeginDate"), C::Date},
            {QStringLiteral("日期(止)"), QStringLiteral("EndDate"), C::Date},
            {QStringLiteral("货号"), QStringLiteral("WareCode"), C::Text},
            {QStringLiteral("助查码"), QStringLiteral("WareLookId"), C::Text},
            {CaptionOf(CaptionKey::WareName), QStringLiteral("WareName"), C::Text},
            {QStringLiteral("单号"), QStringLiteral("UserCode"), C::Text},
            {QStringLiteral("部门"), QStringLiteral("DeptId"), C::Lookup},
            {QStringLiteral("类型"), QStringLiteral("TypeId"), C::Lookup},
            {QStringLiteral("经手人"), QStringLiteral("HandmanId"), C::Lookup},
            {CaptionOf(CaptionKey::BatchNo), QStringLiteral("BatchNo"), C::Text},
            {QStringLiteral("编号"), QStringLiteral("Code"), C::Text},
            {QStringLiteral("备注(主)"), QStringLiteral("Note"), C::Text},
            {QStringLiteral("备注(细)"), QStringLiteral("dlNote"), C::Text}};
}

} // namespace

TBillFinderKind BillFinderKind(int kind)
{
    // Kinds 0 and 1 differ only in their first, party item. Any value other than 0, 1 or 2 gets
    // the stocktake finder, as in FindBill's default. Columns keeps the struct's 3 for every kind.
    switch (kind) {
    case 0:
        return {QStringLiteral("PutinFinderFrm"), QStringLiteral("入库查找"), 302,
                ioItems({QStringLiteral("供货商"), QStringLiteral("SupplierId"), C::Lookup, true})};
    case 1:
        return {QStringLiteral("TakeoutFinderFrm"), QStringLiteral("出库查找"), 304,
                ioItems({CaptionOf(CaptionKey::Client), QStringLiteral("ClientId"), C::Lookup, true})};
    // The move finder has no party, department or type; it picks an out and an in warehouse
    // instead of one house.
    case 2:
        // here "单号" searches the bill's own code
        return {QStringLiteral("MoveFinderFrm"), QStringLiteral("调拨查找"), 303,
                {{QStringLiteral("调出仓"), QStringLiteral("OutId"), C::Lookup},
                 {QStringLiteral("调入仓"), QStringLiteral("InId"), C::Lookup},
                 {QStringLiteral("时间段"), QStringLiteral("BeginDate"), C::Date},
                 {QStringLiteral("至"), QStringLiteral("EndDate"), C::Date},
                 {QStringLiteral("货号"), QStringLiteral("WareCode"), C::Text},
                 {QStringLiteral("助查码"), QStringLiteral("WareLookId"), C::Text},
                 {CaptionOf(CaptionKey::WareName), QStringLiteral("WareName"), C::Text},
                 {QStringLiteral("单号"), QStringLiteral("Code"), C::Text},
                 {QStringLiteral("经手人"), QStringLiteral("HandmanId"), C::Lookup}}};
    // Stocktake criteria: one warehouse, a date range, the ware fields, the user number and the
    // handler; no party, department, type or notes.
    default:
        return {QStringLiteral("RegulateFinderFrm"), QStringLiteral("盘点查找"), 305,
                {{QStringLiteral("仓库"), QStringLiteral("HouseId"), C::Lookup},
                 {QStringLiteral("时间段"), QStringLiteral("BeginDate"), C::Date},
                 {QStringLiteral("至"), QStringLiteral("EndDate"), C::Date},
                 {QStringLiteral("货号"), QStringLiteral("WareCode"), C::Text},
                 {QStringLiteral("助查码"), QStringLiteral("WareLookId"), C::Text},
                 {CaptionOf(CaptionKey::WareName), QStringLiteral("WareName"), C::Text},
                 {QStringLiteral("单号"), QStringLiteral("UserCode"), C::Text},
                 {QStringLiteral("经手人"), QStringLiteral("HandmanId"), C::Lookup}}};
    }
}

// Everything is built over the caller's criteria: the controls edit criteria.Record()'s data set
// and the grid shows criteria.Bills()' data set, so a finder opened again shows the last criteria
// and results. Enter on a row, a double click and the open button all go through OpenClick. The
// frame's Submitted signal runs the query.
TBillFinderFrm::TBillFinderFrm(TBillCriteria& criteria, QWidget* parent)
    : QDialog(parent), TFrmCommon(this), m_criteria(criteria)
{
    const TBillFinderKind kind = BillFinderKind(criteria.Kind());
    setObjectName(kind.Name);
    setWindowTitle(kind.Caption);
    // all four finders share one help page
    SetHelpTopic(QStringLiteral("BillFinder"));

    Criteria = new TRecordFra(*criteria.Record().DataSet(), kind.Items, kind.Columns, this);
    BtnQuery = new QPushButton(QStringLiteral("查询"), this);
    BtnQuery->setObjectName(QStringLiteral("BtnQuery"));
    BtnReset = new QPushButton(QStringLiteral("重置"), this);
    BtnReset->setObjectName(QStringLiteral("BtnReset"));
    BtnOpen = new QPushButton(QStringLiteral("打开"), this);
    BtnOpen->setObjectName(QStringLiteral("BtnOpen"));
    BtnCancel = new QPushButton(QStringLiteral("取消"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    // Enter belongs to the fields and the list, never to a default button
    for (QPushButton* b : {BtnQuery, BtnReset, BtnOpen, BtnCancel})
        b->setAutoDefault(false);

    Grid = new TznDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    // Tag and layout id both take the kind's LayoutId. The grid is read-only and selects whole
    // rows.
    Grid->Tag = kind.LayoutId;
    Grid->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->SetDataSet(criteria.Bills().DataSet());
    Grid->SetLayoutId(kind.LayoutId);
    Grid->OnKeyDown = [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            e->accept();
            OpenClick();
        }
    };
    connect(Grid->View(), &QAbstractItemView::doubleClicked, this, [this] { OpenClick(); });

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {BtnQuery, BtnReset, BtnOpen, BtnCancel})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(Criteria, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Grid, 1);
    resize(820, 560);

    connect(Criteria, &TRecordFra::Submitted, this, [this] { QueryClick(); });
    connect(BtnQuery, &QPushButton::clicked, this, [this] { QueryClick(); });
    connect(BtnReset, &QPushButton::clicked, this, [this] { ResetClick(); });
    connect(BtnOpen, &QPushButton::clicked, this, [this] { OpenClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Focus starts in the first criteria control, when the frame has any.
    if (QWidget* first = Criteria->Controls().value(0))
        first->setFocus();
}

TBillFinderFrm::~TBillFinderFrm()
{
    // the list lives on in the bill window; this grid goes
    Grid->SetDataSet(nullptr);
}

void TBillFinderFrm::QueryClick()
{
    // When the frame refuses a date, the query is not run and the last results stay as they were.
    if (!Criteria->Store())
        return;
    {
        // The scope guard restores the wait cursor when the block ends, even when RunAction lets
        // an exception out.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        RunAction([this] { m_criteria.QueryBills(); });
    }
    // the operator goes on in the list when it found something
    TDataSet* list = m_criteria.Bills().DataSet();
    // For example, a query that finds three bills moves to the first of them and gives the grid
    // the focus, so Enter opens it at once. An empty or closed list leaves the focus in the
    // criteria.
    if (list->Active() && !list->IsEmpty()) {
        list->First();
        Grid->View()->setFocus();
    }
}

void TBillFinderFrm::ResetClick()
{
    // Reset clears every criterion, dates included; only the focus is set here.
    RunAction([this] { m_criteria.Reset(); });
    if (QWidget* first = Criteria->Controls().value(0))
        first->setFocus();
}

int TBillFinderFrm::ChosenId() const
{
    // Reads the Id of the list's current row.
    const TDataSet* list = m_criteria.Bills().DataSet();
    if (!list->Active() || list->IsEmpty())
        return 0;
    return m_criteria.Bills().IdFld->AsInteger();
}

void TBillFinderFrm::OpenClick()
{
    // A row whose Id is 0 or less counts as no choice and leaves the dialog open.
    if (ChosenId() > 0)
        accept();
}

int FindBill(TBillCriteria& criteria, QWidget* parent)
{
    // Each subclass inherits the base constructor unchanged, so the kind's settings come from
    // BillFinderKind in every case.
    std::unique_ptr<TBillFinderFrm> frm;
    switch (criteria.Kind()) {
    case 0: frm = std::make_unique<TPutinFinderFrm>(criteria, parent); break;
    case 1: frm = std::make_unique<TTakeoutFinderFrm>(criteria, parent); break;
    case 2: frm = std::make_unique<TMoveFinderFrm>(criteria, parent); break;
    default: frm = std::make_unique<TRegulateFinderFrm>(criteria, parent); break;
    }
    // ChosenId is read after exec while the dialog still exists, so the result is the list's
    // current row when the dialog closed. Cancel or Esc gives 0.
    return frm->exec() == QDialog::Accepted ? frm->ChosenId() : 0;
}
