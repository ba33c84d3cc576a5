/*
 * Provides the master-data list windows. A shared base puts a toolbar, an optional search bar and
 * a data grid over a shared dataset, and derived windows cover warehouses, departments, employees,
 * suppliers, clients and in/out types. Most derived constructors open their shared set, register
 * the reopen callback used by import and refresh, follow database changes to their table, and then
 * bind the grid. Warehouse, department and employee windows run their editors through runEditor
 * and RunEditorFlow. Suppliers and clients hand add, change and remove to action lists, and in/out
 * types ask for a single name in an input box.
 */
#include "masterdata/MasterListFrm.h"

#include "base/ActionGuard.h"
#include "base/ActionKeys.h"
#include "base/LiveView.h"
#include "base/Errors.h"
#include "data/Prompt.h"
#include "grid/znDBGrid.h"
#include "masterdata/ActionLists.h"
#include "masterdata/DataImporterFrm.h"
#include "masterdata/DeptEditorFrm.h"
#include "masterdata/EditorFlow.h"
#include "masterdata/EmployeeEditorFrm.h"
#include "masterdata/HouseEditorFrm.h"
#include "masterdata/MasterData.h"
#include "masterdata/WareGrid.h"
#include "services/Captions.h"
#include "services/Operator.h"
#include "services/Rights.h"
#include "services/StartValues.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A row can be edited or deleted only when the dataset exists, is open and holds at least one row.
// A null pointer gives false.
bool hasRow(TDataSet* ds) { return ds && ds->Active() && !ds->IsEmpty(); }
} // namespace

// Window-wide keys go through SetActionKeys and addAction, so Insert, F2, F5 and Escape work
// wherever the focus is in the window. A null action is skipped, which lets a caller pass only the
// commands it has.
void InstallListKeys(QWidget* window, QAbstractItemView* list, QAction* add, QAction* edit, QAction* del,
                     QAction* refresh, QAction* quit)
{
    auto windowKey = [window](QAction* a, const QList<QKeySequence>& keys) {
        if (!a)
            return;
        SetActionKeys(a, keys);
        window->addAction(a);
    };
    windowKey(add, {QKeySequence(Qt::Key_Insert)});
    windowKey(edit, {QKeySequence(Qt::Key_F2)});
    windowKey(refresh, {QKeySequence(Qt::Key_F5)});
    windowKey(quit, {QKeySequence(Qt::Key_Escape)});
    // Enter and Delete belong to the list: in a search box they still edit the text
    auto listKey = [list](QAction* a, const QList<QKeySequence>& keys) {
        if (!a)
            return;
        for (const QKeySequence& k : keys) {
            auto* s = new QShortcut(k, list);
            s->setContext(Qt::WidgetShortcut);
            // The shortcut triggers the action only while the action is enabled, so a disabled
            // command ignores Enter and Delete.
            QObject::connect(s, &QShortcut::activated, a, [a] {
                if (a->isEnabled())
                    a->trigger();
            });
        }
    };
    listKey(edit, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    listKey(del, {QKeySequence(Qt::Key_Delete)});
    // The tooltip names the Delete key in the platform's native notation next to the command's
    // text.
    if (del)
        del->setToolTip(QStringLiteral("%1 (%2)").arg(del->text(), QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText)));
}

TMasterListFrm::TMasterListFrm(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry,
                               int tag)
    : TaFrm(parent, Qt::Window)
{
    setObjectName(name);
    setWindowTitle(caption);
    // The window deletes itself when closed. The destructor therefore runs on close and resets the
    // search state there.
    setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(geometry);

    Grid = new TznDBGrid(this);
    Grid->setObjectName(QStringLiteral("DBGrid1"));
    // Tag is the key under which Bind later loads the grid's saved layout.
    Grid->Tag = tag;
    // Rows change only through the editors, so the grid allows no in-place editing and selects
    // whole rows.
    Grid->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->View()->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto action = [this](const char* objectName, const QString& text, std::function<void()> run) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(objectName));
        connect(a, &QAction::triggered, this, [run = std::move(run)] { RunAction(run); });
        return a;
    };
    Action1 = action("Action1", QStringLiteral("添加"), [this] { AddClick(); });
    Action2 = action("Action2", QStringLiteral("修改"), [this] { EditClick(); });
    Action3 = action("Action3", QStringLiteral("删除"), [this] { DeleteClick(); });
    Action4 = action("Action4", QStringLiteral("退出"), [this] { close(); });
    // each list names its kind of import (EnableImport); the in/out type list has none
    Action5 = action("Action5", QStringLiteral("导入"), [this] {
        // Import runs only after EnableImport has set a kind. The set is reopened only when the
        // wizard reports stored rows and a reopen callback exists.
        if (m_importKind && TDataImporterFrm::Execute(*m_importKind, this) && m_reopen)
            m_reopen();
    });
    // Export and sort are the grid's own actions, added to the toolbar without being wrapped.
    Action6 = Grid->ActionExport();
    Action7 = Grid->ActionSort();
    Action8 = action("Action8", QStringLiteral("打印"), [this] { Grid->PrintClick(); });
    Action9 = action("Action9", QStringLiteral("刷新"), [this] {
        if (m_reopen)
            m_reopen();
    });

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar1->addAction(Action1);
    ToolBar1->addAction(Action2);
    ToolBar1->addAction(Action3);
    ToolBar1->addSeparator();
    ToolBar1->addAction(Action5);
    ToolBar1->addAction(Action6);
    ToolBar1->addSeparator();
    ToolBar1->addAction(Action7);
    ToolBar1->addAction(Action8);
    ToolBar1->addSeparator();
    ToolButton4 = new QToolButton(ToolBar1);
    ToolButton4->setObjectName(QStringLiteral("ToolButton4"));
    ToolButton4->setText(QStringLiteral(" 设置 "));
    ToolButton4->setPopupMode(QToolButton::InstantPopup);
    // The settings button pops up the grid's own menu, which the lines below extend with the add,
    // edit and delete commands.
    ToolButton4->setMenu(Grid->PopupMenuZn());
    ToolBar1->addWidget(ToolButton4);
    ToolBar1->addSeparator();
    ToolBar1->addAction(Action4);

    // the window's commands head the grid's menu
    TznPopupMenu* menu = Grid->PopupMenuZn();
    // On an empty menu value(0) gives null, and inserting before null appends, so the commands
    // still reach the menu.
    QAction* first = menu->actions().value(0);
    menu->insertAction(first, Action1);
    menu->insertAction(first, Action2);
    menu->insertAction(first, Action3);
    menu->insertSeparator(first);
    // A double click triggers Action2 and takes the same path as the Edit button; the in/out
    // window removes this link.
    connect(Grid->View(), &QAbstractItemView::doubleClicked, this, [this] { Action2->trigger(); });
    // Refresh (Action9) gets F5 here but has no toolbar button.
    InstallListKeys(this, Grid->View(), Action1, Action2, Action3, Action9, Action4);

    // m_top is the column above the grid that AddSearchBar and the in/out window append their bars
    // to, so it must exist before either of them runs.
    m_top = new QWidget(this);
    auto* top = new QVBoxLayout(m_top);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(ToolBar1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_top);
    // Stretch factor 1 gives the grid all the spare height.
    layout->addWidget(Grid, 1);
}

TMasterListFrm::~TMasterListFrm()
{
    // The chosen search field is handed back before teardown so the next window can open on it.
    if (ComboBox1 && m_rememberSearch)
        m_rememberSearch(ComboBox1->currentIndex());
    // lookups elsewhere see every row again
    if (ComboBox1 && m_ds && m_ds->Active())
        ApplyTextSearch(m_ds, QString(), QString());
    // Unbinds the grid from the shared dataset, which other code keeps using after this window
    // closes.
    Grid->SetDataSet(nullptr);
}

// Binding also restores the grid's saved layout under its Tag. The in/out window calls this again
// each time the type switches.
void TMasterListFrm::Bind(TDataSet* ds)
{
    m_ds = ds;
    Grid->SetDataSet(ds);
    Grid->LoadLayout(Grid->Tag);
}

// Without this call Action5 does nothing. The reopen callback is also what Refresh runs.
void TMasterListFrm::EnableImport(TImportKind kind, std::function<void()> reopen)
{
    m_importKind = kind;
    m_reopen = std::move(reopen);
}

// The live view is parented to the window, so it ends with it. A reload goes through
// Grid->ReloadInPlace with the Id field passed along.
void TMasterListFrm::FollowChanges(const QStringList& tables, std::function<void()> reopen)
{
    // an editor open over the list is a modal dialog: the list waits until it closes
    new TLiveView(this, tables,
                  {[this] { return m_ds && InEditMode(*m_ds); },
                   [this, reopen = std::move(reopen)] { Grid->ReloadInPlace(reopen, {QStringLiteral("Id")}); }, nullptr,
                   [this] { m_ds->Cancel(); }});
}

// Bind must have run first, because each field name is looked up on m_ds for its display label.
// The raw name is stored as the item data that ApplyTextSearch receives.
void TMasterListFrm::AddSearchBar(const QStringList& fields, int chosen, std::function<void(int)> remember)
{
    m_rememberSearch = std::move(remember);
    auto* bar = new QWidget(m_top);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 2, 6, 2);
    ComboBox1 = new QComboBox(bar);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    for (const QString& name : fields)
        ComboBox1->addItem(m_ds->FieldByName(name)->DisplayLabel(), name);
    Edit1 = new QLineEdit(bar);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    row->addWidget(new QLabel(QStringLiteral("搜索"), bar));
    row->addWidget(ComboBox1);
    row->addWidget(new QLabel(QStringLiteral("值为"), bar));
    row->addWidget(Edit1, 1);
    static_cast<QVBoxLayout*>(m_top->layout())->addWidget(bar);

    // A remembered choice outside the list falls back to the first field. For example, 7 with four
    // fields picks 0.
    ComboBox1->setCurrentIndex(chosen >= 0 && chosen < ComboBox1->count() ? chosen : 0);
    // Both typing and changing the field rerun the search, so picking another field while text is
    // typed filters again at once.
    const auto search = [this] {
        RunAction([this] { ApplyTextSearch(m_ds, ComboBox1->currentData().toString(), Edit1->text()); });
    };
    connect(Edit1, &QLineEdit::textChanged, this, search);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, search);
    // closing the list moves on to the value
    connect(ComboBox1, &QComboBox::activated, this, [this] { Edit1->setFocus(); });
    setTabOrder(ComboBox1, Edit1);
}

void TMasterListFrm::showEvent(QShowEvent* event)
{
    TaFrm::showEvent(event);
    // With a search bar the value box gets the focus, so typing filters straight away; otherwise
    // the grid gets it.
    if (Edit1) {
        Edit1->setFocus();
    } else {
        Grid->View()->setFocus();
    }
}

// ---- the windows that run their editors themselves

namespace {
// Add (with `repeat`) or change through `editor`, copying with `store` and saving with `save`.
template <class Editor>
void runEditor(QWidget* owner, int right, TDataSet* ds, bool adding, bool repeat, const QString& caption,
               const std::function<void(Editor&)>& load, const std::function<void(Editor&)>& store,
               const std::function<void()>& save)
{
    // The right is checked before anything is shown. An edit with no current row then ends without
    // a dialog.
    CurrentOperator().CheckRight(right);
    if (!adding && !hasRow(ds))
        return;
    Editor e(owner);
    e.setWindowTitle(caption);
    // Clear runs for edits too, so the editor starts from a known state before load fills it.
    e.Clear();
    if (!adding)
        load(e);
    RunEditorFlow(
        e, ds,
        [&] {
            // The row enters append or edit state inside store. That lets RunEditorFlow cancel it
            // when the copy or the save throws an EZnError.
            adding ? ds->Append() : ds->Edit();
            store(e);
            save();
        },
        repeat, [&] { e.Clear(); });
}

void deleteRow(int right, TDataSet* ds, TField* name, const std::function<void()>& remove)
{
    CurrentOperator().CheckRight(right);
    if (!hasRow(ds))
        return;
    // The confirmation shows the current row's name, so name must be a field of ds. remove runs
    // only after a yes.
    if (!ConfirmDelete(name->AsString()))
        return;
    DeleteMasterRow(remove);
}
} // namespace

THouseListFrm::THouseListFrm(QWidget* parent)
    : TMasterListFrm(parent, QStringLiteral("HouseListFrm"), QStringLiteral("仓库"), QRect(30, 50, 660, 460), 201)
{
    // The set is opened before FollowChanges and Bind take its dataset.
    SharedHouseSet().Open();
    // Import, refresh and live changes all reopen the same shared set.
    EnableImport(TImportKind::House, [] { SharedHouseSet().Open(); });
    FollowChanges({QStringLiteral("warehouse")}, [] { SharedHouseSet().Open(); });
    Bind(SharedHouseSet().DataSet());
}

namespace {
// Reads the shared set's current row, which is the row the grid shows because the grid is bound to
// that set's dataset.
void loadHouse(THouseEditorFrm& e)
{
    THouseSet& s = SharedHouseSet();
    e.SetHouseName(s.NameFld->AsString());
    e.SetMgr(s.MgrFld->AsString());
    e.SetTel(s.TelFld->AsString());
    e.SetNote(s.NoteFld->AsString());
}
// Called after Append or Edit inside RunEditorFlow, so the fields can take values.
void storeHouse(THouseEditorFrm& e)
{
    THouseSet& s = SharedHouseSet();
    s.NameFld->SetAsString(e.HouseName());
    s.MgrFld->SetAsString(e.Mgr());
    s.TelFld->SetAsString(e.Tel());
    s.NoteFld->SetAsString(e.Note());
}
} // namespace

void THouseListFrm::AddClick()
{
    runEditor<THouseEditorFrm>(this, rtHouses, DataSet(), true, false, QStringLiteral("添加新仓库"), loadHouse,
                               storeHouse, [] { SharedHouseSet().Save(); });
}
void THouseListFrm::EditClick()
{
    runEditor<THouseEditorFrm>(this, rtHouses, DataSet(), false, false, QStringLiteral("修改仓库信息"), loadHouse,
                               storeHouse, [] { SharedHouseSet().Save(); });
}
void THouseListFrm::DeleteClick()
{
    deleteRow(rtHouses, DataSet(), SharedHouseSet().NameFld, [] { SharedHouseSet().Delete(); });
}

TDeptListFrm::TDeptListFrm(QWidget* parent)
    : TMasterListFrm(parent, QStringLiteral("DeptListFrm"), QStringLiteral("部门或外加工户"), QRect(30, 50, 660, 460),
                     116)
{
    SharedDeptSet().Open();
    EnableImport(TImportKind::Dept, [] { SharedDeptSet().Open(); });
    FollowChanges({QStringLiteral("department")}, [] { SharedDeptSet().Open(); });
    Bind(SharedDeptSet().DataSet());
}

TDeptListFrm::~TDeptListFrm()
{
    // Clears any text filter left on the shared department set while it is open, whether or not a
    // search bar exists.
    if (DataSet() && DataSet()->Active())
        ApplyTextSearch(DataSet(), QString(), QString());
}

namespace {
void loadDept(TDeptEditorFrm& e)
{
    TDeptSet& s = SharedDeptSet();
    e.SetDeptName(s.NameFld->AsString());
    e.SetManager(s.ManagerFld->AsString());
    e.SetTel(s.TelFld->AsString());
    e.SetFax(s.FaxFld->AsString());
    e.SetAddress(s.AddressFld->AsString());
    e.SetDescribe(s.DescribeFld->AsString());
}
void storeDept(TDeptEditorFrm& e)
{
    TDeptSet& s = SharedDeptSet();
    s.NameFld->SetAsString(e.DeptName());
    s.ManagerFld->SetAsString(e.Manager());
    s.TelFld->SetAsString(e.Tel());
    s.FaxFld->SetAsString(e.Fax());
    s.AddressFld->SetAsString(e.Address());
    s.DescribeFld->SetAsString(e.Describe());
}
} // namespace

void TDeptListFrm::AddClick()
{
    runEditor<TDeptEditorFrm>(this, rtDepts, DataSet(), true, false, QStringLiteral("添加部门"), loadDept, storeDept,
                              [] { SharedDeptSet().Save(); });
}
void TDeptListFrm::EditClick()
{
    runEditor<TDeptEditorFrm>(this, rtDepts, DataSet(), false, false, QStringLiteral("修改部门信息"), loadDept,
                              storeDept, [] { SharedDeptSet().Save(); });
}
void TDeptListFrm::DeleteClick()
{
    deleteRow(rtDepts, DataSet(), SharedDeptSet().NameFld, [] { SharedDeptSet().Delete(); });
}

TEmployeeListFrm::TEmployeeListFrm(QWidget* parent)
    : TMasterListFrm(parent, QStringLiteral("EmployeeListFrm"), QStringLiteral("员工"), QRect(30, 50, 660, 460), 99)
{
    SharedEmployeeSet().Open();
    EnableImport(TImportKind::Employee, [] { SharedEmployeeSet().Open(); });
    FollowChanges({QStringLiteral("employee")}, [] { SharedEmployeeSet().Open(); });
    Bind(SharedEmployeeSet().DataSet());
}

namespace {
void loadEmployee(TEmployeeEditorFrm& e)
{
    TEmployeeSet& s = SharedEmployeeSet();
    e.SetEmpName(s.NameFld->AsString());
    e.SetSex(s.SexFld->AsString());
    e.SetTel(s.TelFld->AsString());
    e.SetAddr(s.AddrFld->AsString());
    e.SetNote(s.NoteFld->AsString());
}
void storeEmployee(TEmployeeEditorFrm& e)
{
    TEmployeeSet& s = SharedEmployeeSet();
    s.NameFld->SetAsString(e.EmpName());
    s.SexFld->SetAsString(e.Sex());
    s.TelFld->SetAsString(e.Tel());
    s.AddrFld->SetAsString(e.Addr());
    s.NoteFld->SetAsString(e.Note());
}
} // namespace

void TEmployeeListFrm::AddClick()
{
    // Only the employee add repeats. After each save the editor clears and comes back until
    // Cancel.
    runEditor<TEmployeeEditorFrm>(this, rtEmployees, DataSet(), true, true, QStringLiteral("添加新职员"),
                                  loadEmployee, storeEmployee, [] { SharedEmployeeSet().Save(); });
}
void TEmployeeListFrm::EditClick()
{
    runEditor<TEmployeeEditorFrm>(this, rtEmployees, DataSet(), false, false, QStringLiteral("修改职员信息"),
                                  loadEmployee, storeEmployee, [] { SharedEmployeeSet().Save(); });
}
void TEmployeeListFrm::DeleteClick()
{
    deleteRow(rtEmployees, DataSet(), SharedEmployeeSet().NameFld, [] { SharedEmployeeSet().Delete(); });
}

// ---- suppliers and clients: the action lists do the work

TSupplierListFrm::TSupplierListFrm(QWidget* parent)
    : TMasterListFrm(parent, QStringLiteral("SupplierListFrm"), QStringLiteral("供货商"), QRect(30, 50, 760, 560), 117)
{
    SharedSupplierSet().Open();
    EnableImport(TImportKind::Supplier, [] { SharedSupplierSet().Open(); });
    FollowChanges({QStringLiteral("supplier")}, [] { SharedSupplierSet().Open(); });
    Bind(SharedSupplierSet().DataSet());
    // The action list is parented to the window and takes over its add, change and remove.
    Actions = new TSupplierActionList(&SharedSupplierSet(), this, this);
    // LookId, Name, Tel and Linkman must be fields of the supplier set, since AddSearchBar looks
    // each of them up.
    AddSearchBar({QStringLiteral("LookId"), QStringLiteral("Name"), QStringLiteral("Tel"), QStringLiteral("Linkman")},
                 SupplierSearchField(), SetSupplierSearchField);
}
void TSupplierListFrm::AddClick() { Actions->Add(); }
void TSupplierListFrm::EditClick() { Actions->Change(); }
void TSupplierListFrm::DeleteClick() { Actions->Remove(); }

TClientListFrm::TClientListFrm(QWidget* parent)
    : TMasterListFrm(parent, QStringLiteral("ClientListFrm"), CaptionOf(CaptionKey::Client), QRect(30, 50, 760, 560),
                     115)
{
    SharedClientSet().Open();
    EnableImport(TImportKind::Client, [] { SharedClientSet().Open(); });
    FollowChanges({QStringLiteral("client")}, [] { SharedClientSet().Open(); });
    Bind(SharedClientSet().DataSet());
    Actions = new TClientActionList(&SharedClientSet(), this, this);
    AddSearchBar({QStringLiteral("LookId"), QStringLiteral("Name"), QStringLiteral("Tel"), QStringLiteral("Linkman")},
                 ClientSearchField(), SetClientSearchField);
}
void TClientListFrm::AddClick() { Actions->Add(); }
void TClientListFrm::EditClick() { Actions->Change(); }
void TClientListFrm::DeleteClick() { Actions->Remove(); }

// ---- in/out types

TIotypeListFrm::TIotypeListFrm(QWidget* parent)
    : TMasterListFrm(parent, QStringLiteral("IotypeListFrm"), QStringLiteral("出入库类型"), QRect(30, 50, 660, 460), 98)
{
    // The in/out window has no import. Its button leaves the toolbar and Action5 is set to null.
    ToolBar1->removeAction(Action5);
    Action5 = nullptr;
    // Both type sets are opened here, so switching the radio button only rebinds the grid.
    SharedPutinType().Open();
    SharedTakeoutType().Open();
    RadioButton1 = new QRadioButton(QStringLiteral("入库类型"), m_top);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("出库类型"), m_top);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    auto* bar = new QWidget(m_top);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(RadioButton1);
    row->addWidget(RadioButton2);
    row->addStretch();
    static_cast<QVBoxLayout*>(m_top->layout())->addWidget(bar);
    // a type is changed through its own command, not by a double click
    disconnect(Grid->View(), &QAbstractItemView::doubleClicked, this, nullptr);
    // The first button is checked before the toggle is connected, so the first bind comes from the
    // direct choose call and not from a signal.
    RadioButton1->setChecked(true);
    choose();
    // Only RadioButton1 is connected. Its toggled signal fires both when it is checked and when it
    // is unchecked, which covers a click on either of the two exclusive buttons.
    connect(RadioButton1, &QRadioButton::toggled, this, [this] { RunAction([this] { choose(); }); });
}

void TIotypeListFrm::choose()
{
    // Either set is taken through its TIoTypeSet base, so both kinds share one binding path.
    TIoTypeSet& set = RadioButton1->isChecked() ? static_cast<TIoTypeSet&>(SharedPutinType())
                                                : static_cast<TIoTypeSet&>(SharedTakeoutType());
    Bind(set.DataSet());
}

// Loops until OK with a non-blank name or until Cancel. The text is trimmed, so spaces alone count
// as empty, and the box comes back showing what was typed.
bool TIotypeListFrm::askName(const QString& title, QString& name)
{
    QInputDialog box(this);
    box.setObjectName(QStringLiteral("InputBox"));
    box.setWindowTitle(title);
    box.setLabelText(QStringLiteral("类型名称\t"));
    box.setTextValue(name);
    box.setOkButtonText(QStringLiteral("确定"));
    box.setCancelButtonText(QStringLiteral("取消"));
    for (;;) {
        if (box.exec() != QDialog::Accepted)
            return false;
        name = box.textValue().trimmed();
        if (!name.isEmpty())
            return true;
        ShowInfo(QStringLiteral("类型名称不能为空."));
    }
}

// On an EZnError any half-made row is cancelled and the error is rethrown to the click handler.
void TIotypeListFrm::save(const std::function<void()>& change)
{
    TIoTypeSet& set = RadioButton1->isChecked() ? static_cast<TIoTypeSet&>(SharedPutinType())
                                                : static_cast<TIoTypeSet&>(SharedTakeoutType());
    try {
        change();
        // The save method follows the radio button, because the bound dataset belongs to the putin
        // set while RadioButton1 is checked.
        RadioButton1->isChecked() ? set.SavePutinType() : set.SaveTakeoutType();
    } catch (const EZnError&) {
        // nothing stays half-entered in the shared list
        if (set.DataSet()->State() != TDataSetState::Browse)
            set.DataSet()->Cancel();
        throw;
    }
}

void TIotypeListFrm::AddClick()
{
    CurrentOperator().CheckRight(rtIoTypes);
    QString name;
    if (!askName(QStringLiteral("新增"), name))
        return;
    save([&] {
        DataSet()->Append();
        DataSet()->FieldByName(QStringLiteral("Name"))->SetAsString(name);
    });
}

void TIotypeListFrm::EditClick()
{
    CurrentOperator().CheckRight(rtIoTypes);
    if (!hasRow(DataSet()))
        return;
    // The current name fills the box so it can be edited instead of typed again.
    QString name = DataSet()->FieldByName(QStringLiteral("Name"))->AsString();
    if (!askName(QStringLiteral("修改"), name))
        return;
    save([&] {
        DataSet()->Edit();
        DataSet()->FieldByName(QStringLiteral("Name"))->SetAsString(name);
    });
}

void TIotypeListFrm::DeleteClick()
{
    CurrentOperator().CheckRight(rtIoTypes);
    if (!hasRow(DataSet()))
        return;
    if (!ConfirmDelete(DataSet()->FieldByName(QStringLiteral("Name"))->AsString()))
        return;
    // The kind is captured by value, so the callback deletes from the set that was bound when the
    // delete was confirmed.
    const bool putin = RadioButton1->isChecked();
    DeleteMasterRow([putin] { putin ? SharedPutinType().DeletePutinType() : SharedTakeoutType().DeleteTakeoutType(); });
}
