/*
 * Builds the operation log window around a TOpLogSet: a criteria panel above a splitter, with the
 * set's grid on top and the current entry's fields below. QueryClick reads the criteria into a
 * TOpLogCriteria and runs the query. MoreClick fetches the next page, and both then refresh the
 * status count and the detail table. The set's AfterScroll callback keeps the detail table in step
 * with the grid's current row. The destructor unhooks that callback and the grid before the set is
 * freed, and OpenOpLog checks the right, shows the window and runs the first query.
 */
#include "OpLogFrm.h"

#include "base/ActionGuard.h"
#include "base/FrmCommon.h"
#include "base/Title1Fra.h"
#include "documents/BillFrm.h"
#include "grid/znDBGrid.h"
#include "reports/ReporterFrm.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "data/Prompt.h"
#include "services/OpLogSet.h"
#include "services/Operator.h"
#include "services/ReportGroups.h"
#include "services/Rights.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The object kinds offered in the 对象 list. The first four are bill kinds, whose names end in "单";
// ViewBillClick uses that ending to decide whether a missing object gets a message.
const QStringList ObjectKinds = {QStringLiteral("入库单"), QStringLiteral("出库单"), QStringLiteral("调拨单"), QStringLiteral("盘点单"),
                                 OpKind::Ware,  OpKind::WareClass, OpKind::House,   OpKind::Supplier,
                                 OpKind::Client, OpKind::Dept,     OpKind::Employee, OpKind::IoType,
                                 OpKind::Operator, OpKind::Setting, OpKind::Company, OpKind::Report,
                                 OpKind::Database, OpKind::Log};

// Every list starts with "(全部)", which carries an empty string as its data, so QueryClick sends an
// empty criterion for it. Each other entry carries its own text as data.
QComboBox* choices(const QStringList& items, QWidget* parent, const QString& name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItem(QStringLiteral("(全部)"), QString());
    for (const QString& item : items)
        box->addItem(item, item);
    return box;
}

} // namespace

TOpLogFrm::TOpLogFrm(QWidget* parent) : TTblFrm(QStringLiteral("操作日志"), parent), m_set(std::make_unique<TOpLogSet>())
{
    setObjectName(QStringLiteral("OpLogFrm"));
    SetHelpTopic(QStringLiteral("OpLog"));
    Title1->LblTitle1->setText(QStringLiteral("操作日志"));

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PnlCriteria"));
    // The default range runs from thirty days back up to today.
    const QDate today = QDate::currentDate();
    DtFrom = new QDateEdit(today.addDays(-30), panel);
    DtTo = new QDateEdit(today, panel);
    for (QDateEdit* d : {DtFrom, DtTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    DtFrom->setObjectName(QStringLiteral("DtFrom"));
    DtTo->setObjectName(QStringLiteral("DtTo"));
    CmbOperator = choices({}, panel, QStringLiteral("CmbOperator"));
    // The operator ids come from the set and are appended after "(全部)". The call runs inside
    // RunAction, like every other call on the set in this window.
    RunAction([this] {
        for (const QString& id : m_set->Operators())
            CmbOperator->addItem(id, id);
    });
    CmbAction = choices(OpAction::All(), panel, QStringLiteral("CmbAction"));
    CmbKind = choices(ObjectKinds, panel, QStringLiteral("CmbKind"));
    EdtText = new QLineEdit(panel);
    EdtText->setObjectName(QStringLiteral("EdtText"));
    EdtText->setPlaceholderText(QStringLiteral("编号、名称或值中的文字"));
    BtnQuery = new QPushButton(QStringLiteral("查询(&Q)"), panel);
    BtnQuery->setObjectName(QStringLiteral("BtnQuery"));
    BtnMore = new QPushButton(QStringLiteral("更多(&M)"), panel);
    BtnMore->setObjectName(QStringLiteral("BtnMore"));
    BtnMore->setEnabled(false);
    BtnFunc = new QPushButton(QStringLiteral("功能▼"), panel);
    BtnFunc->setObjectName(QStringLiteral("BtnFunc"));

    auto* form = new QGridLayout;
    // Each criterion takes two grid columns, label then edit. For example, column 2 on row 0 puts
    // the 对象 label at grid column 4 and CmbKind at grid column 5.
    auto label = [&](const QString& text, QWidget* buddy, int row, int column) {
        auto* l = new QLabel(text, panel);
        l->setBuddy(buddy);
        form->addWidget(l, row, column * 2);
        // only the text box takes the width to spare; a list keeps the width of its entries
        form->addWidget(buddy, row, column * 2 + 1, buddy == EdtText ? Qt::Alignment() : Qt::AlignLeft);
    };
    label(QStringLiteral("日期(&D)"), DtFrom, 0, 0);
    label(QStringLiteral("至"), DtTo, 1, 0);
    label(QStringLiteral("操作员(&O)"), CmbOperator, 0, 1);
    label(QStringLiteral("动作(&A)"), CmbAction, 1, 1);
    label(QStringLiteral("对象(&K)"), CmbKind, 0, 2);
    label(QStringLiteral("文字(&T)"), EdtText, 1, 2);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {BtnQuery, BtnMore, BtnFunc}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    row->addLayout(form, 1);
    row->addLayout(buttons);

    DBGrid = new TznDBGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->SetDataSet(m_set->DataSet());
    DBGrid->Tag = ReportGroup::OpLog;
    DBGrid->SetLayoutId(ReportGroup::OpLog);

    Detail = new QTableWidget(0, 3, this);
    Detail->setObjectName(QStringLiteral("Detail"));
    Detail->setHorizontalHeaderLabels({QStringLiteral("字段"), QStringLiteral("原值"), QStringLiteral("新值")});
    Detail->horizontalHeader()->setStretchLastSection(true);
    Detail->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    TznDBGrid::UseGridRows(Detail);
    Detail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Detail->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(DBGrid);
    split->addWidget(Detail);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    // The cast takes the layout TTblFrm set up to be a QVBoxLayout. The panel goes in at index 1.
    // replaceWidget hands back the layout item that held Grid, and that item is deleted, while
    // Grid itself stays a child of the form and is only hidden.
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->insertWidget(1, panel);
    delete box->replaceWidget(Grid, split);
    Grid->hide();
    box->setStretchFactor(split, 1);

    TznPopupMenu* menu = DBGrid->PopupMenuZn();
    menu->AddMenuItem(QStringLiteral("查看单据"), [this] { ViewBillClick(); }, true);
    menu->AddSeparatorItem();
    QAction* print = menu->AddMenuItem(QStringLiteral("打印..."), [this] { PrintClick(); });
    // This shortcut works only while the grid has focus; the window-wide QShortcut below covers
    // Ctrl+P everywhere else in the window.
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    print->setShortcutContext(Qt::WidgetShortcut);

    // Every move of the current record rebuilds the detail table, so the table always shows the
    // fields of the grid's current row.
    m_set->DataSet()->AfterScroll = [this](TDataSet&) { showDetail(); };
    DBGrid->OnKeyDown = [this](QKeyEvent* e) {
        // The event is accepted so the grid does not also act on Enter after the bill is opened.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            e->accept();
            ViewBillClick();
        }
    };
    connect(DBGrid->View(), &QAbstractItemView::doubleClicked, this, [this] { ViewBillClick(); });
    connect(BtnQuery, &QPushButton::clicked, this, [this] { QueryClick(); });
    connect(BtnMore, &QPushButton::clicked, this, [this] { MoreClick(); });
    connect(BtnFunc, &QPushButton::clicked, this, [this] { DBGrid->PopupButtonClick(BtnFunc); });
    connect(EdtText, &QLineEdit::returnPressed, this, [this] { QueryClick(); });
    auto* printKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    printKey->setContext(Qt::WindowShortcut);
    connect(printKey, &QShortcut::activated, this, [this] { PrintClick(); });
    DtFrom->setFocus();
}

// The callback captures this, and the grid outlives m_set: the destructor body runs first, then
// m_set is destroyed, and only later does the QWidget base delete the child grid. Clearing both
// here keeps the grid from reaching a freed dataset, and keeps a scroll during teardown from
// calling into a half-destroyed form.
TOpLogFrm::~TOpLogFrm()
{
    m_set->DataSet()->AfterScroll = nullptr;
    DBGrid->SetDataSet(nullptr);
}

void TOpLogFrm::QueryClick()
{
    // Equal dates are allowed and query a single day. Only a start date after the end date is
    // refused, before anything is queried.
    if (DtFrom->date() > DtTo->date()) {
        ShowInfo(QStringLiteral("开始日期不能晚于结束日期."));
        DtFrom->setFocus();
        return;
    }
    TOpLogCriteria c;
    c.From = DtFrom->date();
    c.To = DtTo->date();
    c.LoginId = CmbOperator->currentData().toString();
    c.Action = CmbAction->currentData().toString();
    c.ObjKind = CmbKind->currentData().toString();
    c.Text = EdtText->text().trimmed();
    {
        // The scope guard restores the cursor and hides the progress when this block ends, even if
        // the query throws. This happens before the count and the detail are refreshed.
        ShowProgress(0, 0);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([this] {
            QApplication::restoreOverrideCursor();
            HideProgress();
        });
        RunAction([&] { m_set->Query(c); });
    }
    showCount();
    showDetail();
    // Focus moves to the grid only when it has rows to move through; otherwise focus stays on the
    // criteria.
    if (m_set->DataSet()->Active() && !m_set->DataSet()->IsEmpty())
        DBGrid->View()->setFocus();
}

void TOpLogFrm::MoreClick()
{
    // The set appends the next page. The count and the 更多 button are refreshed afterwards because
    // HasMore may have turned false.
    RunAction([this] { m_set->LoadMore(); });
    showCount();
    showDetail();
}

// There are three cases. With no active dataset the status text is cleared. While more pages wait,
// the text says these are the latest N records and that 更多 shows older ones. Otherwise it gives
// the total N. 更多 is enabled exactly when HasMore is true.
void TOpLogFrm::showCount()
{
    const TDataSet* ds = m_set->DataSet();
    BtnMore->setEnabled(m_set->HasMore());
    if (!ds->Active())
        SetStatusText(QString());
    else if (m_set->HasMore())
        SetStatusText(QStringLiteral("最近的 %1 条记录, 按\"更多\"看更早的").arg(ds->RecordCount()));
    else
        SetStatusText(QStringLiteral("共 %1 条记录").arg(ds->RecordCount()));
}

// The table is rebuilt from the current entry's fields on every call. setRowCount drops rows left
// over from a longer entry, and an entry with no fields leaves the table empty. The table owns the
// new items and deletes the ones they replace.
void TOpLogFrm::showDetail()
{
    const QList<TOpLogField> fields = m_set->CurrentFields();
    Detail->setRowCount(int(fields.size()));
    for (int r = 0; r < fields.size(); ++r) {
        Detail->setItem(r, 0, new QTableWidgetItem(fields[r].Caption));
        Detail->setItem(r, 1, new QTableWidgetItem(fields[r].Old));
        Detail->setItem(r, 2, new QTableWidgetItem(fields[r].New));
    }
    Detail->resizeColumnToContents(0);
}

void TOpLogFrm::PrintClick()
{
    // Nothing is printed unless the grid's CheckDataReady passes. The report is given the grid's
    // own columns.
    if (!DBGrid->CheckDataReady())
        return;
    RunAction([this] { PrintReport({m_set->DataSet()}, ReportGroup::OpLog, this, DBGrid->ReportColumns()); });
}

void TOpLogFrm::ViewBillClick()
{
    const TDataSet* ds = m_set->DataSet();
    // An inactive or empty result has no current entry, so nothing is opened.
    if (!ds->Active() || ds->IsEmpty())
        return;
    RunAction([this] {
        int kind = 0, id = 0;
        // When the entry has no stored bill, only a bill kind (one ending in "单") gets the
        // message. Entries for other objects, such as wares or settings, do nothing.
        if (!m_set->CurrentBill(&kind, &id)) {
            if (m_set->ObjKindFld->AsString().endsWith(QStringLiteral("单")))
                ShowInfo(QStringLiteral("该单据已不存在."));
            return;
        }
        // the bill window belongs to the main window, so closing the log never takes an unsaved bill with it
        TBillFrm* frm = OpenBillWindow(kind, MainWindow(), id);
        frm->raise();
        frm->activateWindow();
    });
}

TOpLogFrm* OpenOpLog(QWidget* owner)
{
    // The right is checked before the window is built, so a refusal leaves no window behind. show
    // comes before the first query so that the progress and wait cursor appear over a visible
    // window.
    CurrentOperator().CheckRight(rtViewOpLog);
    auto* frm = new TOpLogFrm(owner);
    frm->show();
    frm->QueryClick();
    return frm;
}
