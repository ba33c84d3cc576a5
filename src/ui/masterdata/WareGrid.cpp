/*
 * Shows a private ware set in a read-only grid that selects whole rows. The set is opened in the
 * constructor and also backs a TWareActionList. The commands reopen the set, run the import
 * wizard, show a ware's properties and assign wares to a class. Assigning to every selected ware
 * walks dataset bookmarks taken from the view's selected rows. Narrow resets a shared TWareWhere,
 * fills in a class and an optional search, and applies it to the set. TWarePickGrid adds the
 * picker's layout tag, its leading columns and the ware commands in its menu.
 */
#include "masterdata/WareGrid.h"

#include "base/ActionGuard.h"
#include "data/Prompt.h"
#include "masterdata/ActionLists.h"
#include "masterdata/ClassWareDlgFrm.h"
#include "masterdata/DataImporterFrm.h"
#include "masterdata/MasterData.h"
#include "masterdata/WarePropFrm.h"

#include <QItemSelectionModel>
#include <set>

TWareGrid::TWareGrid(QWidget* parent) : TznDBGrid(parent), m_wares(std::make_unique<TWareSet>())
{
    // The set is opened before it is bound, so the grid attaches to an open dataset.
    m_wares->Open(true);
    View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    View()->setSelectionBehavior(QAbstractItemView::SelectRows);
    SetDataSet(m_wares->DataSet());
    m_actions = new TWareActionList(m_wares.get(), parent, this);
}

TWareGrid::~TWareGrid()
{
    // m_wares is destroyed after this body and before the base grid's destructor. Detaching first
    // keeps the base from holding a pointer to a dataset that is already gone.
    SetDataSet(nullptr);
}

void TWareGrid::ImportClick()
{
    // Dialogs are owned by OwnerForm when one is set, otherwise by the grid's top-level window.
    if (TDataImporterFrm::Execute(TImportKind::Ware, OwnerForm ? OwnerForm : window()))
        m_wares->Open(true);
}

void TWareGrid::ReopenClick() { m_wares->Open(true); }

void TWareGrid::PropClick()
{
    // With no rows there is no current Id to read.
    if (m_wares->DataSet()->IsEmpty())
        return;
    TWarePropFrm::ShowWare(m_wares->IdFld->AsInteger(), OwnerForm ? OwnerForm : window());
}

void TWareGrid::MoveCurrentClick()
{
    if (m_wares->DataSet()->IsEmpty())
        return;
    // The picker starts from no class, unlike the editor, which starts from the ware's own class.
    QString code;
    if (!PickClassForWare(code, OwnerForm ? OwnerForm : window()))
        return;
    m_wares->MoveToClass(code);
}

QList<int> TWareGrid::SelectedBookmarks() const
{
    QList<int> marks;
    TDataSet* ds = m_wares->DataSet();
    if (!View()->selectionModel())
        return marks;
    // The std::set removes duplicate rows and sorts them, so bookmarks come out in ascending view
    // row order. Rows outside RecordCount are dropped.
    std::set<int> rows;
    for (const QModelIndex& i : View()->selectionModel()->selectedRows())
        rows.insert(i.row());
    for (int row : rows)
        if (row >= 0 && row < ds->RecordCount())
            marks << ds->RowAt(row);
    return marks;
}

QList<int> TWareGrid::SelectedWareIds() const
{
    QList<int> ids;
    TDataSet* ds = m_wares->DataSet();
    if (!ds->Active() || ds->IsEmpty())
        return ids;
    for (int mark : SelectedBookmarks())
        ids << m_wares->IdFld->ValueAt(mark).toInt();
    // With no selection, the list falls back to the current ware, so a non-empty set never yields
    // an empty list.
    if (ids.isEmpty())
        ids << m_wares->IdFld->AsInteger();
    return ids;
}

void TWareGrid::MoveSelectedClick()
{
    TDataSet* ds = m_wares->DataSet();
    const QList<int> marks = SelectedBookmarks();
    if (marks.isEmpty())
        return;
    QString code;
    if (!PickClassForWare(code, OwnerForm ? OwnerForm : window()))
        return;
    const TBookmark current = ds->GetBookmark();
    const bool filtered = ds->Filtered();
    ds->DisableControls();
    // the walk sees every row; the filter and the position come back also after an error
    struct TRestore {
        TDataSet* Ds;
        TBookmark Current;
        bool Filtered;
        ~TRestore()
        {
            Ds->SetFiltered(Filtered);
            if (Ds->BookmarkValid(Current) && Ds->ViewRowOf(Current) >= 0)
                Ds->GotoBookmark(Current);
            Ds->EnableControls();
        }
    } restore{ds, current, filtered};
    ds->SetFiltered(false);
    for (int mark : marks) {
        if (!ds->BookmarkValid(mark))
            continue;
        ds->GotoBookmark(mark);
        m_wares->MoveToClass(code);
    }
}

void TWareGrid::AddWareMenu(bool moveSelected)
{
    TznPopupMenu* menu = PopupMenuZn();
    // Each command is inserted before the menu's first existing action, so the items keep this
    // order above the grid's own items. On an empty menu `before` is null and insertAction
    // appends.
    QAction* before = menu->actions().value(0);
    auto item = [&](QAction* a) { menu->insertAction(before, a); };
    auto command = [&](const QString& text, std::function<void()> run) {
        auto* a = new QAction(text, this);
        connect(a, &QAction::triggered, this, [run = std::move(run)] { RunAction(run); });
        item(a);
    };
    auto separator = [&] {
        auto* a = new QAction(this);
        a->setSeparator(true);
        item(a);
    };
    item(m_actions->ActionAdd);
    separator();
    item(m_actions->ActionEdit);
    // `moveSelected` is captured by value. The list window passes true to move every selected row,
    // and the picker passes false to move only the current one.
    command(QStringLiteral("归类"), [this, moveSelected] { moveSelected ? MoveSelectedClick() : MoveCurrentClick(); });
    command(QStringLiteral("删除..."), [this] { m_actions->Remove(); });
    separator();
    command(QStringLiteral("属性"), [this] { PropClick(); });
    separator();
}

TWarePickGrid::TWarePickGrid(QWidget* parent) : TWareGrid(parent)
{
    // The tag and the default leading fields must be set before LoadLayout, which reads the layout
    // stored under that tag.
    Tag = 102;
    // what tells one ware from another when picking: code, name, spec and unit
    DefaultLeadingFields = {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("PartNo"), QStringLiteral("Unit")};
    LoadLayout(Tag);
    AddWareMenu(false);
}

void TWareGrid::Narrow(TWareWhere& where, const QString& classCode, const QString& field, const QString& text)
{
    where.Reset();
    // where.Reset() runs first so each call states the whole filter. An empty class or an empty
    // field or text leaves that criterion cleared.
    if (!classCode.isEmpty())
        where.ClassIdFld->SetAsString(classCode);
    if (!field.isEmpty() && !text.isEmpty())
        where.DataSet()->FieldByName(field)->SetAsString(text);
    m_wares->ApplyWhere(where);
}
