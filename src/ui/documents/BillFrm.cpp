/*
 * Implements the entry window for stock bills of four kinds and its line grid. A single TBillFrm
 * class serves all four. A TBillFrmKind record supplies the header controls, the grid layout tag,
 * the footer sums, the header fields a new line needs and any extra toolbar actions. The TBill it
 * creates does the loading, saving, checking and barcode handling. Toolbar actions call the bill
 * and show its EZnError messages, and the bill reports state changes back through OnStateChange.
 * stateChanged then decides what may be edited or run, a watch on the master set keeps the status
 * strip current, and a live view reloads the bill when its table changes.
 */
#include "BillFrm.h"
#include "BillFinderFrm.h"

#include "base/ActionGuard.h"
#include "base/ActionKeys.h"
#include "base/znComboBox.h"
#include "base/znEdit.h"
#include "base/LiveView.h"
#include "documents/BillPickerFrm.h"
#include "documents/CountSheetFrm.h"
#include "masterdata/WarePropFrm.h"

#include "data/DataSet.h"
#include "data/DataSetWatch.h"
#include "base/Errors.h"
#include "data/Field.h"
#include "data/Prompt.h"
#include "documents/Bill.h"
#include "documents/MoveBill.h"
#include "documents/PutinBill.h"
#include "documents/RegulateBill.h"
#include "documents/TakeoutBill.h"
#include "masterdata/IdFlds.h"
#include "masterdata/WareFlds.h"
#include "masterdata/WareSet.h"
#include "services/Captions.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The grid's background for an editable bill; a locked bill uses TznBillGrid::Cream instead.
const QColor WindowWhite = Qt::white;

} // namespace

// ---------------------------------------------------------------- detail grid

TDetailGrid::TDetailGrid(QWidget* parent) : TznBillGrid(parent)
{
    // The window's stateChanged enables and disables adding and deleting lines. A new-line request
    // from the grid checks ActionAdd, so a locked bill gets no new line that way.
    ActionAdd = new QAction(QStringLiteral("添加明细"), this);
    ActionDelete = new QAction(QStringLiteral("删除明细"), this);
    ActionWareProp = new QAction(QStringLiteral("存货信息"), this);
    connect(ActionAdd, &QAction::triggered, this, [this] { AddLine(); });
    connect(ActionDelete, &QAction::triggered, this, [this] { DeleteLine(); });
    connect(ActionWareProp, &QAction::triggered, this, [this] { WareProp(); });
    connect(this, &TznBillGrid::NewLineRequested, this, [this] {
        if (ActionAdd->isEnabled())
            AddLine();
    });
}

// Binds the grid to the bill's detail set and loads the column layout stored under `tag`. Every
// column whose field name starts with Ware is locked. Price and Fund are locked oppositely, so
// exactly one of the two takes typing: with priceReadOnly true, Price is locked and Fund is
// editable.
void TDetailGrid::SetBill(TBill* bill, int tag, const QStringList& sums, bool priceReadOnly)
{
    m_bill = bill;
    TBillDetail& d = bill->DetailSet();
    SetDataSet(d.DataSet());
    Tag = tag;
    LoadLayout(tag);
    for (int i = 0; i < d.DataSet()->FieldCount(); ++i)
        if (const TField* f = d.DataSet()->Fields(i); f->FieldName.startsWith(QLatin1String("Ware")))
            SetColumnReadOnly(f->FieldName, true);
    SetColumnReadOnly(QStringLiteral("Price"), priceReadOnly);
    SetColumnReadOnly(QStringLiteral("Fund"), !priceReadOnly);
    SetFooterVisible(true);
    for (const QString& s : sums)
        SetFooterSum(s);
    // The items are appended to the grid's popup menu, which the window also shows from its
    // settings and related buttons; a second SetBill call would append them again.
    TznPopupMenu* menu = PopupMenuZn();
    menu->addSeparator();
    menu->addAction(ActionWareProp);
    menu->addSeparator();
    menu->addAction(ActionDelete);
    menu->addAction(ActionAdd);
}

// Stops without a bill, and when CanAddLine says no; the window's check then names the missing
// header field. The open editor is committed and pending line edits are posted first. An EZnError
// is shown and an EAbort just stops, and in both cases no picker opens. With searchValue set, the
// picker opens with the focus in its search value.
void TDetailGrid::AddLine(bool searchValue)
{
    if (!m_bill || (CanAddLine && !CanAddLine()))
        return;
    // the line being typed is finished before the new one starts
    View()->CommitEditor();
    try {
        m_bill->DetailSet().PostEdits();
        m_bill->DetailSet().DataSet()->CheckBrowseMode();
    } catch (const EZnError& e) {
        ShowInfo(e.Message());
        return;
    } catch (const EAbort&) {
        return;
    }
    TBillPickerFrm* picker = Picker();
    picker->Bind(m_bill);
    picker->ShowForLine(searchValue);
}

// Created on first use, with this grid as parent, and reused afterwards. Its kind comes from the
// bound bill and falls back to put-in when no bill is bound yet.
TBillPickerFrm* TDetailGrid::Picker()
{
    if (!m_picker)
        m_picker = CreateBillPicker(m_bill ? m_bill->Kind().Kind : bkPutin, this);
    return m_picker;
}

void TDetailGrid::FocusQuantity()
{
    if (!m_bill)
        return;
    const TBillDetail& dt = m_bill->DetailSet();
    // QtyFld is used when the detail set has one, InQtyFld otherwise.
    const TField* qty = dt.QtyFld ? dt.QtyFld : dt.InQtyFld;
    // a counted stocktake line is typed in its counted column
    if (const TField* book = DataSet()->FindField(QStringLiteral("BookQty")); book && !book->IsNull())
        qty = DataSet()->FindField(QStringLiteral("CountQty"));
    const int column = FindColumn(qty->FieldName);
    window()->raise();
    window()->activateWindow();
    View()->setFocus();
    // RecNo is 1-based and grid rows are 0-based, so the third line, RecNo 3, goes to row 2. With
    // no current record (RecNo 0) the grid only takes the focus.
    if (column >= 0 && DataSet()->RecNo() > 0)
        MoveToCell(DataSet()->RecNo() - 1, column);
}

void TDetailGrid::DeleteLine()
{
    if (!m_bill)
        return;
    TDataSet& d = *m_bill->DetailSet().DataSet();
    // Does nothing on a closed set, or on an empty one with no line being typed.
    if (!d.Active() || (d.IsEmpty() && !InEditMode(d)))
        return;
    // A line still being inserted was never posted, so it is cancelled; a posted line goes through
    // MarkDeleted on the detail set.
    if (d.State() == TDataSetState::Insert) {
        d.Cancel();
        return;
    }
    m_bill->DetailSet().MarkDeleted();
}

void TDetailGrid::WareProp()
{
    // Needs a current line, and shows the ware on that line.
    if (!m_bill || !DataSet() || !DataSet()->Active() || DataSet()->IsEmpty())
        return;
    TWarePropFrm::ShowWare(m_bill->DetailSet().Ware().WareIdFld->AsInteger(), window());
}

// ---------------------------------------------------------------- window

TBillFrm::TBillFrm(const TBillFrmKind& kind, QWidget* parent)
    : TaFrm(parent, Qt::Window), m_kind(kind), m_bill(kind.CreateBill())
{
    // The window frees itself on close; OpenBillWindow hands it over by releasing its unique
    // pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Adds a toolbar action with its shortcut and runs the slot so that an EZnError becomes an
    // information message; other exceptions are not caught here.
    auto action = [this, bar](const QString& text, const QKeySequence& key, auto slot) {
        QAction* a = bar->addAction(text);
        SetActionKeys(a, {key});
        connect(a, &QAction::triggered, this, [this, slot] {
            try {
                slot();
            } catch (const EZnError& e) {
                ShowInfo(e.Message());
            }
        });
        return a;
    };
    // The grid is created before the toolbar's settings button, because that button shows the
    // grid's popup menu.
    m_grid = new TDetailGrid(this);
    ActionHelp = action(QStringLiteral("帮助"), QKeySequence(), [this] { ShowHelp(); });
    auto* settings = new QToolButton(bar);
    settings->setText(QStringLiteral("设置"));
    settings->setPopupMode(QToolButton::InstantPopup);
    settings->setMenu(m_grid->PopupMenuZn());
    bar->addWidget(settings);
    bar->addSeparator();
    ActionDelete = action(QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete), [this] { m_bill->Delete(); });
    ActionCopy = action(QStringLiteral("复制"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), [this] { m_bill->CopyBill(); });
    ActionNew = action(QStringLiteral("新建"), QKeySequence(Qt::CTRL | Qt::Key_N), [this] {
        m_bill->NewBill();
        focusFirstField();
    });
    bar->addSeparator();
    ActionCancel = action(QStringLiteral("取消"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { cancelClick(); });
    // The cell being typed is committed before the header is stored, and a header date the frame
    // refuses stops the save.
    ActionSave = action(QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] {
        m_grid->View()->CommitEditor();
        if (m_form->Store())
            m_bill->Save();
    });
    // The same action checks and unchecks: a checked bill is passed false and any other state
    // true. stateChanged sets the label to match.
    ActionCheck = action(QStringLiteral("审核"), QKeySequence(Qt::Key_F9), [this] { m_bill->CheckBill(m_bill->State() != bsChecked); });
    ActionPrint = action(QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { m_bill->Print(); });
    // ExtraActions is filled in the order of m_kind.Extras, and stateChanged pairs the two lists
    // by index.
    for (const TBillFrmKind::TExtra& extra : m_kind.Extras) {
        QAction* a = action(extra.Text, QKeySequence(), [this, run = extra.Run] { run(*this); });
        a->setObjectName(extra.Name);
        ExtraActions << a;
    }
    bar->addSeparator();
    ActionFind = action(QStringLiteral("查找"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { findClick(); });
    ActionPrior = action(QStringLiteral("上一单"), QKeySequence(Qt::Key_PageUp | Qt::CTRL), [this] { walk(false); });
    ActionNext = action(QStringLiteral("下一单"), QKeySequence(Qt::Key_PageDown | Qt::CTRL), [this] { walk(true); });
    bar->addSeparator();
    ActionClose = action(QStringLiteral("退出"), QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); });
    layout->addWidget(bar);

    m_header = new QGroupBox(this);
    // The barcode box must exist before buildHeader, which puts it in the tab order after the last
    // header control.
    edtBarcode = new QLineEdit(this);
    edtBarcode->setObjectName(QStringLiteral("edtBarcode"));
    edtBarcode->installEventFilter(this);
    buildHeader(m_header);
    layout->addWidget(m_header);

    auto* scanRow = new QHBoxLayout;
    auto* lblBarcode = new QLabel(QStringLiteral("条码"), this);
    lblBarcode->setBuddy(edtBarcode);
    lblBarcodeHint = new QLabel(this);
    lblBarcodeHint->setObjectName(QStringLiteral("lblBarcodeHint"));
    lblBarcodeHint->setStyleSheet(QStringLiteral("color: #c00000"));
    edtBarcode->setMaximumWidth(220);
    scanRow->addWidget(lblBarcode);
    scanRow->addWidget(edtBarcode);
    scanRow->addWidget(lblBarcodeHint, 1);
    layout->addLayout(scanRow);

    auto* middle = new QHBoxLayout;
    middle->addWidget(m_grid, 1);
    auto* side = new QVBoxLayout;
    auto* btnAdd = new QPushButton(QStringLiteral("增加明细"), this);
    auto* btnDel = new QPushButton(QStringLiteral("删除该行"), this);
    auto* btnMore = new QPushButton(QStringLiteral("相关▼"), this);
    // The side buttons take no focus, so a click leaves the focus in the grid's cell.
    for (QPushButton* b : {btnAdd, btnDel, btnMore}) {
        b->setFocusPolicy(Qt::NoFocus);
        side->addWidget(b);
    }
    side->addStretch();
    connect(btnAdd, &QPushButton::clicked, m_grid->ActionAdd, &QAction::trigger);
    connect(btnDel, &QPushButton::clicked, m_grid->ActionDelete, &QAction::trigger);
    connect(btnMore, &QPushButton::clicked, this, [this, btnMore] { m_grid->PopupButtonClick(btnMore); });
    // The buttons copy the actions' enabled state on each changed signal, which fires when
    // stateChanged toggles them.
    connect(m_grid->ActionAdd, &QAction::changed, btnAdd, [this, btnAdd] { btnAdd->setEnabled(m_grid->ActionAdd->isEnabled()); });
    connect(m_grid->ActionDelete, &QAction::changed, btnDel, [this, btnDel] { btnDel->setEnabled(m_grid->ActionDelete->isEnabled()); });
    middle->addLayout(side);
    layout->addLayout(middle, 1);

    auto* strip = new QHBoxLayout;
    // Each status pair is a caption label and an empty value label that showValues fills.
    auto status = [this, strip](const QString& caption) {
        strip->addWidget(new QLabel(caption, this));
        auto* l = new QLabel(this);
        l->setMinimumWidth(90);
        strip->addWidget(l);
        return l;
    };
    lblBillman = status(QStringLiteral("制单人:"));
    lblBillTime = status(QStringLiteral("制单时间:"));
    lblCheckman = status(QStringLiteral("审核人:"));
    lblCheckTime = status(QStringLiteral("审核时间:"));
    strip->addStretch();
    layout->addLayout(strip);

    // The kind may give its own rule for locking the price. Otherwise Price is locked when the
    // bill's PriceEditType is petFundDivQty. stateChanged computes the same value, so the two must
    // stay alike.
    const bool priceRo = m_kind.PriceReadOnly ? m_kind.PriceReadOnly(*m_bill) : m_bill->PriceEditType == petFundDivQty;
    m_grid->SetBill(m_bill.get(), m_kind.GridTag, m_kind.Sums, priceRo);
    // Checks the kind's needed header fields in order and stops at the first empty one. For
    // example, on a move bill with no out warehouse, the out-warehouse message shows, the focus
    // goes to that control and no line is added.
    m_grid->CanAddLine = [this] {
        TDataSet& m = *m_bill->MasterSet().DataSet();
        for (const auto& need : m_kind.AddLineNeeds) {
            if (m.FieldByName(need.Field)->IsNull()) {
                ShowInfo(need.Message);
                if (QWidget* c = Control(need.Field))
                    c->setFocus();
                return false;
            }
        }
        return true;
    };
    // Any change to the master set refreshes the status strip, a reload or a cancel included.
    m_watch = std::make_unique<TDataSetWatch>(m_bill->MasterSet().DataSet(), [this] { showValues(); });
    m_bill->OnStateChange = [this](TBill&) { stateChanged(); };
    m_bill->OnStale = [this](TBill&) { offerReload(); };
    // F3 on the line opens the ware picker with the focus in its search value. Not a window
    // shortcut: the picker is a tool window of this one and has its own F3.
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    // WidgetWithChildrenShortcut makes F3 fire only while the focus is inside this window.
    f3->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f3, &QShortcut::activated, this, [this] {
        if (m_grid->ActionAdd->isEnabled())
            RunAction([this] { m_grid->AddLine(true); });
    });
    setObjectName(m_kind.Name);
    // Sets actions, editability and title for the bill's current state before the window is shown.
    stateChanged();
    showValues();

    // the bill shown follows what others do to it; a bill being entered or changed is never
    // read over: the window says so and reads it again once it is saved or given up
    const auto editing = [this] {
        // A bill counts as being edited when its state is new or edit, or when either data set is
        // inserting or editing.
        return m_bill->State() == bsNew || m_bill->State() == bsEdit || InEditMode(*m_bill->MasterSet().DataSet())
            || InEditMode(*m_bill->DetailSet().DataSet());
    };
    new TLiveView(this, {m_bill->Kind().MasterTable},
                  {editing,
                   [this] {
                       // A closed bill, or one without a positive Id, has nothing to read again.
                       const int id = m_bill->MasterSet().IdFld->AsInteger();
                       if (m_bill->State() == bsClosed || id <= 0)
                           return;
                       // The reload is keyed on the dlId field. A bill that can no longer be
                       // loaded is closed.
                       m_grid->ReloadInPlace([&] {
                           if (!m_bill->Load(id))
                               m_bill->CloseBill();
                       }, {QStringLiteral("dlId")});
                   },
                   nullptr,
                   [this] {
                       // Pending edits in either set are dropped before the bill's own edit is
                       // cancelled.
                       for (TDataSet* ds : {m_bill->MasterSet().DataSet(), m_bill->DetailSet().DataSet()})
                           if (ds->Active() && InEditMode(*ds))
                               ds->Cancel();
                       m_bill->CancelEdit();
                   }});

    if (QWidget* main = MainWindow())
        move(main->pos() + QPoint(20, 50));
    resize(860, 560);
}

// The bill's callbacks and the master watch call into this window, so they are cleared in the
// destructor body, before any member is destroyed.
TBillFrm::~TBillFrm()
{
    m_bill->OnStateChange = nullptr;
    m_finder.reset();
    m_bill->OnStale = nullptr;
    m_watch.reset();
}

void TBillFrm::buildHeader(QGroupBox* box)
{
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    // The header controls edit the master set, in three columns.
    m_form = new TRecordFra(*m_bill->MasterSet().DataSet(), m_kind.Header, 3, box);
    m_form->setObjectName(QStringLiteral("HeaderFra"));
    grid->addWidget(m_form);
    // The last header control that takes focus is followed in the tab order by the barcode box and
    // then the grid, so Tab goes from the header to scanning and then to the lines.
    QWidget* last = nullptr;
    for (QWidget* c : m_form->Controls())
        if (c->focusPolicy() != Qt::NoFocus)
            last = c;
    if (last)
        setTabOrder(last, edtBarcode);
    setTabOrder(edtBarcode, m_grid->View());
}

// Walks the focus chain from the window until it comes back round. Controls outside the header,
// and disabled or hidden ones, are skipped.
void TBillFrm::focusFirstField()
{
    // the first header field in tab order that takes typing
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (m_header->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}

QWidget* TBillFrm::Control(const QString& fieldName) const
{
    return m_form->Control(fieldName);
}

void TBillFrm::showValues()
{
    TDataSet& m = *m_bill->MasterSet().DataSet();
    // With no master row, as for a closed bill, the four labels are emptied.
    const bool has = m.Active() && !m.IsEmpty();
    const TBillMaster& master = m_bill->MasterSet();
    lblBillman->setText(has ? master.BillmanFld->DisplayText() : QString());
    lblBillTime->setText(has ? master.BillTimeFld->DisplayText() : QString());
    lblCheckman->setText(has ? master.CheckmanFld->DisplayText() : QString());
    lblCheckTime->setText(has ? master.CheckTimeFld->DisplayText() : QString());
}

// For example, a checked bill enables copy, print, uncheck (labelled 反审), new, find, prior and
// next. Save, cancel and delete are off, and the header, lines and barcode box are locked.
void TBillFrm::stateChanged()
{
    const TBillState s = m_bill->State();
    auto in = [s](std::initializer_list<TBillState> states) { return std::find(states.begin(), states.end(), s) != states.end(); };
    ActionSave->setEnabled(in({bsNew, bsEdit}));
    ActionCancel->setEnabled(in({bsNew, bsEdit}));
    ActionCopy->setEnabled(in({bsBrowse, bsChecked}));
    ActionPrint->setEnabled(in({bsBrowse, bsChecked}));
    ActionDelete->setEnabled(in({bsBrowse}));
    ActionCheck->setEnabled(in({bsBrowse, bsChecked}));
    ActionCheck->setText(s == bsChecked ? QStringLiteral("反审") : QStringLiteral("审核"));
    for (QAction* a : {ActionNew, ActionFind, ActionPrior, ActionNext})
        a->setEnabled(in({bsBrowse, bsClosed, bsChecked}));
    // Each extra action is enabled only in the states the kind lists for it.
    for (int k = 0; k < ExtraActions.size(); ++k)
        ExtraActions[k]->setEnabled(m_kind.Extras[k].States.contains(s));
    const bool editable = in({bsNew, bsEdit, bsBrowse});
    m_grid->ActionAdd->setEnabled(editable);
    m_grid->ActionDelete->setEnabled(editable);
    m_header->setEnabled(editable);
    m_form->SetEditable(editable, TznBillGrid::Cream);
    edtBarcode->setEnabled(editable);
    if (!editable)
        lblBarcodeHint->clear();
    TDataSet& lines = *m_bill->DetailSet().DataSet();
    // Columns other than the Ware fields, Price and Fund are locked when the bill is not editable
    // or their field is read-only; SetBill has already locked the Ware columns.
    for (int i = 0; i < lines.FieldCount(); ++i)
        if (const TField* f = lines.Fields(i); !f->FieldName.startsWith(QLatin1String("Ware")) && f->FieldName != QLatin1String("Price")
            && f->FieldName != QLatin1String("Fund"))
            m_grid->SetColumnReadOnly(f->FieldName, !editable || f->ReadOnly);
    if (!editable) {
        m_grid->SetColumnReadOnly(QStringLiteral("Price"), true);
        m_grid->SetColumnReadOnly(QStringLiteral("Fund"), true);
    } else {
        // Uses the same rule as the constructor, so an editable bill has exactly one of Price and
        // Fund open.
        const bool priceRo = m_kind.PriceReadOnly ? m_kind.PriceReadOnly(*m_bill) : m_bill->PriceEditType == petFundDivQty;
        m_grid->SetColumnReadOnly(QStringLiteral("Price"), priceRo);
        m_grid->SetColumnReadOnly(QStringLiteral("Fund"), !priceRo);
    }
    {
        // the lines' area below the last line: the cells paint their own colours
        QPalette p = m_grid->View()->palette();
        p.setColor(QPalette::Base, editable ? WindowWhite : TznBillGrid::Cream);
        m_grid->View()->setPalette(p);
    }
    // The title is the kind's caption, a dash, and the bill's state label.
    setWindowTitle(QStringLiteral("%1 - %2").arg(m_kind.Caption, m_bill->StateLabel()));
    showValues();
}

// A failed load closes the bill and names the missing Id.
bool TBillFrm::OpenBill(int id)
{
    if (m_bill->Load(id))
        return true;
    m_bill->CloseBill();
    ShowInfo(QStringLiteral("对不起,找不到单据(%1),请刷新检查.").arg(id));
    return false;
}

// Prefers an enabled header control; otherwise moves to that column on the current line. Returns
// false when the column does not exist or the lines are not open.
bool TBillFrm::FocusField(const QString& fieldName)
{
    if (QWidget* c = Control(fieldName); c && c->isEnabled()) {
        c->setFocus(Qt::OtherFocusReason);
        return true;
    }
    TDataSet* lines = m_grid->DataSet();
    const int column = m_grid->FindColumn(fieldName);
    if (column < 0 || !lines || !lines->Active())
        return false;
    m_grid->View()->setFocus(Qt::OtherFocusReason);
    if (lines->RecNo() > 0)
        m_grid->MoveToCell(lines->RecNo() - 1, column);
    return true;
}

TBarcodeResult TBillFrm::ScanBarcode(const QString& code)
{
    // The cell being typed is committed first, so the scanned line comes after it.
    m_grid->View()->CommitEditor();
    TBarcodeResult result = TBarcodeResult::NotEditable;
    // Any error from AddByBarcode reaches the caller as NotEditable, without the beep.
    try {
        result = m_bill->AddByBarcode(code);
    } catch (const EZnError& e) {
        ShowInfo(e.Message());
        return TBarcodeResult::NotEditable;
    } catch (const EAbort&) {
        return TBarcodeResult::NotEditable;   // the line being typed was refused and said why
    }
    // Added or Increased clears the hint and the box for the next scan. Each other result leaves
    // the code in the box, shows why, and beeps.
    switch (result) {
    case TBarcodeResult::Added:
    case TBarcodeResult::Increased:
        lblBarcodeHint->clear();
        edtBarcode->clear();
        return result;
    case TBarcodeResult::Unknown:
        lblBarcodeHint->setText(QStringLiteral("没有条码为%1的货品.").arg(code.trimmed()));
        break;
    case TBarcodeResult::Ambiguous:
        lblBarcodeHint->setText(QStringLiteral("条码%1对应多个货品,请用增加明细选择.").arg(code.trimmed()));
        break;
    case TBarcodeResult::NotEditable:
        lblBarcodeHint->setText(QStringLiteral("该单据不能修改."));
        break;
    }
    QApplication::beep();
    // the next scan replaces the code
    edtBarcode->selectAll();
    return result;
}

bool TBillFrm::eventFilter(QObject* watched, QEvent* event)
{
    // Only Enter with a non-blank code is consumed. The code is passed on untrimmed, and the
    // trimmed text is used only in the hints.
    if (watched == edtBarcode && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // an empty box lets Enter move on to the lines
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !edtBarcode->text().trimmed().isEmpty()) {
            ScanBarcode(edtBarcode->text());
            return true;
        }
    }
    return TaFrm::eventFilter(watched, event);
}

// Asks first. On yes, pending edits in both sets are dropped and the bill is read again by its
// current Id; OpenBill closes it if that Id is gone.
void TBillFrm::offerReload()
{
    if (!AskYesNo(StaleQuestion))
        return;
    const int id = m_bill->MasterSet().IdFld->AsInteger();
    for (TDataSet* ds : {m_bill->MasterSet().DataSet(), m_bill->DetailSet().DataSet()})
        if (ds->Active() && InEditMode(*ds))
            ds->Cancel();
    OpenBill(id);
}

void TBillFrm::cancelClick()
{
    // The bill's edit is cancelled only when the operator confirms.
    if (Prompter().Prompt(TPromptKind::Confirm, QStringLiteral("\r\n确定要取消所做的修改吗?\t\t"), TPromptButtons::OkCancel))
        m_bill->CancelEdit();
}

void TBillFrm::findClick()
{
    // The criteria are created once per window and kept, so each search starts from the last
    // criteria and results, and walk can step through them.
    if (!m_finder)
        m_finder = CreateBillCriteria(int(m_bill->Kind().Kind));
    if (const int id = FindBill(*m_finder, this); id > 0)
        OpenBill(id);
}

// For example, with the walk at the last found bill, StepFound(true) gives 0 and NextId takes
// over. When that also gives 0, the bill is closed.
void TBillFrm::walk(bool next)
{
    // the bills found last are walked first, in their order; past either end the walk goes on by Id
    int id = m_finder ? m_finder->StepFound(next) : 0;
    if (id <= 0)
        id = next ? m_bill->NextId() : m_bill->PriorId();
    if (id <= 0)
        m_bill->CloseBill();
    else
        OpenBill(id);
}

void TBillFrm::closeEvent(QCloseEvent* event)
{
    // ActionSave is enabled exactly in the new and edit states, so here it means there are unsaved
    // changes.
    if (ActionSave->isEnabled()) {
        QMessageBox box(QMessageBox::Question, windowTitle(), QStringLiteral("\r\n单据已修改,是否保存?\t\t"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
        box.setButtonText(QMessageBox::Yes, QStringLiteral("是"));
        box.setButtonText(QMessageBox::No, QStringLiteral("否"));
        box.setButtonText(QMessageBox::Cancel, QStringLiteral("取消"));
        switch (box.exec()) {
        case QMessageBox::Yes:
            ActionSave->trigger();
            // If the save left the bill in the new or edit state, because it failed or the header
            // was refused, the window stays open.
            if (m_bill->State() == bsNew || m_bill->State() == bsEdit) {
                event->ignore();
                return;
            }
            break;
        // No closes without saving. Cancel, or closing the box, keeps the window open.
        case QMessageBox::No:
            break;
        default:
            event->ignore();
            return;
        }
    }
    TaFrm::closeEvent(event);
}

// ---------------------------------------------------------------- the four kinds

namespace {

using H = TRecordItem;

} // namespace

// Built once on first call and shared by every put-in window. The party control sits at Header[4],
// which TakeoutBillFrmKind replaces by index, so it must stay in that position.
const TBillFrmKind& PutinBillFrmKind()
{
    static const TBillFrmKind kind = [] {
        TBillFrmKind k;
        k.Caption = BillKindInfo(bkPutin).Caption;
        k.Name = QStringLiteral("PutinBillFrm");
        k.CreateBill = [] { return std::make_unique<TPutinBill>(); };
        k.Header = {{QStringLiteral("NO."), QStringLiteral("Code"), H::ReadOnly},
                    {QStringLiteral("日期"), QStringLiteral("BizDate"), H::Date, false, true},
                    {QStringLiteral("仓库"), QStringLiteral("HouseId"), H::Lookup},
                    {QStringLiteral("类型"), QStringLiteral("TypeId"), H::Lookup},
                    {QStringLiteral("单位"), QStringLiteral("SupplierId"), H::Lookup, true},
                    {QStringLiteral("部门"), QStringLiteral("DeptId"), H::Lookup},
                    {QStringLiteral("方向"), QStringLiteral("SignId"), H::Lookup},
                    {QStringLiteral("单号"), QStringLiteral("UserCode"), H::Text},
                    {CaptionOf(CaptionKey::BatchNo), QStringLiteral("BatchNo"), H::Text},
                    {QStringLiteral("经手"), QStringLiteral("HandmanId"), H::Lookup},
                    {QStringLiteral("备注"), QStringLiteral("Note"), H::Text}};
        k.GridTag = 4;
        k.Sums = {QStringLiteral("Fund"), QStringLiteral("Qty")};
        k.AddLineNeeds = {{QStringLiteral("HouseId"), QStringLiteral("请先选择仓库.")}};
        // Label printing is open only for bills being browsed or already checked.
        k.Extras = {{QStringLiteral("打印标签"), QStringLiteral("ActionLabels"), {bsBrowse, bsChecked}, PrintBillLabels}};
        return k;
    }();
    return kind;
}

const TBillFrmKind& TakeoutBillFrmKind()
{
    static const TBillFrmKind kind = [] {
        // Starts from the put-in kind, so the header, the sums and the needed warehouse carry
        // over. Only the caption, name, bill, extras, party and grid tag change.
        TBillFrmKind k = PutinBillFrmKind();
        k.Caption = BillKindInfo(bkTakeout).Caption;
        k.Name = QStringLiteral("TakeoutBillFrm");
        k.CreateBill = [] { return std::make_unique<TTakeoutBill>(); };
        k.Extras.clear();
        k.Header[4] = {CaptionOf(CaptionKey::Client), QStringLiteral("ClientId"), H::Lookup, true};
        k.GridTag = 5;
        return k;
    }();
    return kind;
}

const TBillFrmKind& MoveBillFrmKind()
{
    static const TBillFrmKind kind = [] {
        TBillFrmKind k;
        k.Caption = BillKindInfo(bkMove).Caption;
        k.Name = QStringLiteral("MoveBillFrm");
        k.CreateBill = [] { return std::make_unique<TMoveBill>(); };
        k.Header = {{QStringLiteral("NO."), QStringLiteral("Code"), H::ReadOnly},
                    {QStringLiteral("日期"), QStringLiteral("BizDate"), H::Date, false, true},
                    {QStringLiteral("调出"), QStringLiteral("OutId"), H::Lookup},
                    {QStringLiteral("调入"), QStringLiteral("InId"), H::Lookup},
                    {QStringLiteral("经手"), QStringLiteral("HandmanId"), H::Lookup},
                    {QStringLiteral("单号"), QStringLiteral("UserCode"), H::Text},
                    {QStringLiteral("备注"), QStringLiteral("Note"), H::Text}};
        k.GridTag = 4;
        k.Sums = {QStringLiteral("Fund"), QStringLiteral("Qty")};
        // A move line needs both warehouses; an empty out warehouse is reported before the in
        // warehouse.
        k.AddLineNeeds = {{QStringLiteral("OutId"), QStringLiteral("请选择调出仓库.")},
                          {QStringLiteral("InId"), QStringLiteral("请选择调入仓库.")}};
        return k;
    }();
    return kind;
}

const TBillFrmKind& RegulateBillFrmKind()
{
    static const TBillFrmKind kind = [] {
        TBillFrmKind k;
        k.Caption = BillKindInfo(bkRegulate).Caption;
        k.Name = QStringLiteral("RegulateBillFrm");
        k.CreateBill = [] { return std::make_unique<TRegulateBill>(); };
        k.Header = {{QStringLiteral("NO."), QStringLiteral("Code"), H::ReadOnly},
                    {QStringLiteral("日期"), QStringLiteral("BizDate"), H::Date, false, true},
                    {QStringLiteral("仓库"), QStringLiteral("HouseId"), H::Lookup},
                    {QStringLiteral("经手人"), QStringLiteral("HandmanId"), H::Lookup},
                    {QStringLiteral("单号"), QStringLiteral("UserCode"), H::Text},
                    {QStringLiteral("备注"), QStringLiteral("Note"), H::Text}};
        k.GridTag = 15;
        // A stocktake sums InQty and OutQty instead of a single Qty.
        k.Sums = {QStringLiteral("Fund"), QStringLiteral("InQty"), QStringLiteral("OutQty")};
        k.AddLineNeeds = {{QStringLiteral("HouseId"), QStringLiteral("请先选择仓库.")}};
        // Generating a count sheet needs an editable bill, while printing one is allowed in every
        // state but closed.
        k.Extras = {{QStringLiteral("生成盘点表"), QStringLiteral("ActionGenerateCount"), {bsNew, bsEdit, bsBrowse}, GenerateCountSheet},
                    {QStringLiteral("打印盘点表"), QStringLiteral("ActionCountSheet"), {bsNew, bsEdit, bsBrowse, bsChecked},
                     PrintCountSheet}};
        return k;
    }();
    return kind;
}

TBillFrm* OpenBillWindow(int kind, QWidget* owner, int id)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    std::unique_ptr<TBillFrm> frm;
    // Any kind other than 0, 1 or 2 opens a stocktake window.
    switch (kind) {
    case 0: frm = std::make_unique<TPutinBillFrm>(owner); break;
    case 1: frm = std::make_unique<TTakeoutBillFrm>(owner); break;
    case 2: frm = std::make_unique<TMoveBillFrm>(owner); break;
    default: frm = std::make_unique<TRegulateBillFrm>(owner); break;
    }
    // An id of 0 or more opens that bill, with a message when it is missing. A negative id loads
    // the last bill, or closes the bill when there is none. The returned window owns itself and is
    // freed on close.
    if (id >= 0) {
        // the message about a missing bill is read with the normal cursor
        QApplication::restoreOverrideCursor();
        // Dismissing the guard prevents a second restore, which would pop a cursor pushed
        // elsewhere.
        restore.dismiss();
        frm->OpenBill(id);
    } else if (!frm->Bill().LoadLast()) {
        frm->Bill().CloseBill();
    }
    frm->show();
    return frm.release();
}
