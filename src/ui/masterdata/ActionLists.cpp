/*
 * Builds the add, change and delete actions for company lists (suppliers and clients) and for
 * wares, and runs each one through a right check, an editor dialog and the list's data set.
 * TCorpActionList holds the shared flow and copies values between the current row's fields and a
 * TCorpEditorFrm. The supplier and client subclasses only supply the editor, the save, the delete
 * and optional captions. TWareActionList does the same for wares by itself, and when adding it
 * also picks a starting class and checks for duplicates. Every triggered action runs through
 * RunAction.
 */
#include "masterdata/ActionLists.h"

#include "base/ActionGuard.h"
#include "data/Prompt.h"
#include "masterdata/ClientEditorFrm.h"
#include "masterdata/EditorFlow.h"
#include "masterdata/MasterData.h"
#include "masterdata/SupplierEditorFrm.h"
#include "masterdata/WareEditorFrm.h"
#include "services/Captions.h"
#include "services/Operator.h"
#include "services/Rights.h"

#include <QAction>

namespace {
// Creates an action owned by parent whose trigger runs the moved-in callback through RunAction;
// parent is the connection's context, so the connection ends when parent is destroyed.
QAction* makeAction(QObject* parent, const QString& text, std::function<void()> run)
{
    auto* a = new QAction(text, parent);
    QObject::connect(a, &QAction::triggered, parent, [run = std::move(run)] { RunAction(run); });
    return a;
}

// True only for a non-null, active data set with at least one record; the change and delete
// actions return quietly in every other case.
bool hasRow(TDataSet* ds) { return ds && ds->Active() && !ds->IsEmpty(); }
} // namespace

// ---- suppliers and clients

TCorpActionList::TCorpActionList(QObject* parent, int right, TDataSet* dataSet, TCorpFields* fields)
    : QObject(parent), m_right(right), m_ds(dataSet), m_fields(fields)
{
    ActionAdd = makeAction(this, QStringLiteral("添加"), [this] { Add(); });
    ActionEdit = makeAction(this, QStringLiteral("修改"), [this] { Change(); });
    ActionDelete = makeAction(this, QStringLiteral("删除"), [this] { Remove(); });
}

// Loads the editor from the current row; for a supplier editor SetLawman does nothing, because
// that editor has no legal person field.
void TCorpActionList::copyIn(TCorpEditorFrm& e) const
{
    const TCorpFields& f = *m_fields;
    e.SetCorpName(f.NameFld->AsString());
    e.SetLookId(f.LookIdFld->AsString());
    e.SetTel(f.TelFld->AsString());
    e.SetFax(f.FaxFld->AsString());
    e.SetLinkman(f.LinkmanFld->AsString());
    e.SetAddr(f.AddrFld->AsString());
    e.SetZip(f.ZipFld->AsString());
    e.SetBank(f.BankFld->AsString());
    e.SetBankId(f.BankIdFld->AsString());
    e.SetTaxId(f.TaxIdFld->AsString());
    e.SetUrl(f.UrlFld->AsString());
    e.SetEmail(f.EmailFld->AsString());
    e.SetNote(f.NoteFld->AsString());
    e.SetLawman(f.LawManFld->AsString());
}

// Writes every editor value into the current row, so callers must Append or Edit first for the
// writes to land in the intended row.
void TCorpActionList::copyOut(TCorpEditorFrm& e)
{
    TCorpFields& f = *m_fields;
    f.NameFld->SetAsString(e.CorpName());
    f.LookIdFld->SetAsString(e.LookId());
    f.TelFld->SetAsString(e.Tel());
    f.FaxFld->SetAsString(e.Fax());
    f.LinkmanFld->SetAsString(e.Linkman());
    f.AddrFld->SetAsString(e.Addr());
    f.ZipFld->SetAsString(e.Zip());
    f.BankFld->SetAsString(e.Bank());
    f.BankIdFld->SetAsString(e.BankId());
    f.TaxIdFld->SetAsString(e.TaxId());
    f.UrlFld->SetAsString(e.Url());
    f.EmailFld->SetAsString(e.Email());
    f.NoteFld->SetAsString(e.Note());
    // the supplier editor has no legal person: a changed supplier keeps the stored one
    if (e.edtLawman1)
        f.LawManFld->SetAsString(e.Lawman());
}

void TCorpActionList::Add()
{
    // The right is checked before any editor is built.
    CurrentOperator().CheckRight(m_right);
    // makeEditor parents the editor to PopForm; the unique_ptr deletes it when this scope ends.
    std::unique_ptr<TCorpEditorFrm> e(makeEditor());
    // An empty caption keeps the title set by the editor's constructor; suppliers use the empty
    // default and clients override it.
    if (!addCaption().isEmpty())
        e->setWindowTitle(addCaption());
    e->Clear();
    // The first lambda appends a row, fills it and saves; true is passed where the ware list
    // passes Continuous, and the second lambda clears the editor between entries.
    RunEditorFlow(
        *e, m_ds,
        [&] {
            m_ds->Append();
            copyOut(*e);
            save();
        },
        true, [&] { e->Clear(); });
}

void TCorpActionList::Change()
{
    CurrentOperator().CheckRight(m_right);
    if (!hasRow(m_ds))
        return;
    std::unique_ptr<TCorpEditorFrm> e(makeEditor());
    if (!editCaption().isEmpty())
        e->setWindowTitle(editCaption());
    // Unlike Add, the editor starts from the current row instead of being cleared.
    copyIn(*e);
    RunEditorFlow(*e, m_ds, [&] {
        // Edit comes before copyOut so the values overwrite the current row instead of going into
        // a new one.
        m_ds->Edit();
        copyOut(*e);
        save();
    });
}

void TCorpActionList::Remove()
{
    CurrentOperator().CheckRight(m_right);
    if (!hasRow(m_ds))
        return;
    // The confirmation shows the row's name; declining leaves the row in place.
    if (!ConfirmDelete(m_fields->NameFld->AsString()))
        return;
    // DeleteMasterRow is given the subclass's remove, so the delete itself goes to the supplier or
    // client set.
    DeleteMasterRow([this] { remove(); });
}

// The same set supplies the data set and serves as the TCorpFields that the shared flow reads and
// writes.
TSupplierActionList::TSupplierActionList(TSupplierSet* set, QWidget* popForm, QObject* parent)
    : TCorpActionList(parent, rtSuppliers, set->DataSet(), set), ListSet(set)
{
    // makeEditor reads PopForm, and it is set here before any action can run.
    PopForm = popForm;
}
TCorpEditorFrm* TSupplierActionList::makeEditor() { return new TSupplierEditorFrm(PopForm); }
void TSupplierActionList::save() { ListSet->Save(); }
void TSupplierActionList::remove() { ListSet->Delete(); }

TClientActionList::TClientActionList(TClientSet* set, QWidget* popForm, QObject* parent)
    : TCorpActionList(parent, rtClients, set->DataSet(), set), ListSet(set)
{
    PopForm = popForm;
}
TCorpEditorFrm* TClientActionList::makeEditor() { return new TClientEditorFrm(PopForm); }
void TClientActionList::save() { ListSet->Save(); }
void TClientActionList::remove() { ListSet->Delete(); }
// Client editors get these titles for add and edit; supplier editors keep the title set in their
// constructor.
QString TClientActionList::addCaption() const { return QStringLiteral("添加"); }
QString TClientActionList::editCaption() const { return QStringLiteral("修改"); }

// ---- wares

TWareActionList::TWareActionList(TWareSet* set, QWidget* ownerFrm, QObject* parent)
    : QObject(parent), ListSet(set), OwnerFrm(ownerFrm)
{
    ActionAdd = makeAction(this, QStringLiteral("添加"), [this] { Add(); });
    ActionEdit = makeAction(this, QStringLiteral("修改"), [this] { Change(); });
    ActionDelete = makeAction(this, QStringLiteral("删除"), [this] { Remove(); });
}

// Copies the editor into the current row and saves it; an empty class code clears the class field
// instead of storing an empty string. Callers must Append or Edit first.
void TWareActionList::store(TWareEditorFrm& e)
{
    TWareSet& w = *ListSet;
    if (e.ClassCode().isEmpty())
        w.ClassIdFld->Clear();
    else
        w.ClassIdFld->SetAsString(e.ClassCode());
    w.CostIdFld->SetAsInteger(e.CostIndex());
    w.CodeFld->SetAsString(e.Code());
    w.NameFld->SetAsString(e.WareName());
    w.PartNoFld->SetAsString(e.PartNo());
    w.LookIdFld->SetAsString(e.LookId());
    w.BrandFld->SetAsString(e.Brand());
    w.PackageFld->SetAsString(e.Package());
    w.BarcodeFld->SetAsString(e.Barcode());
    w.UnitFld->SetAsString(e.Unit());
    w.InPriceFld->SetAsFloat(e.InPrice());
    w.OutPriceFld->SetAsFloat(e.OutPrice());
    w.MinQtyFld->SetAsFloat(e.MinQty());
    w.MaxQtyFld->SetAsFloat(e.MaxQty());
    w.LocationFld->SetAsString(e.Location());
    w.NoteFld->SetAsString(e.Note());
    w.Save();
}

void TWareActionList::Add()
{
    CurrentOperator().CheckRight(rtWares);
    TDataSet* ds = ListSet->DataSet();
    TWareEditorFrm e(OwnerFrm);
    e.setWindowTitle(QStringLiteral("添加新货品"));
    e.Clear();
    // the class chosen in the tree, else the class of the ware the list stands on
    QString classCode = ChosenClass ? ChosenClass() : QString();
    // Nodes that name no class (empty, SysAllClass, SysClassedClass) fall back to the current
    // ware's class, or to none when the list is empty; for example, the tree on SysAllClass with
    // the list on a ware of class X gives X.
    if (classCode.isEmpty() || classCode == SysAllClass || classCode == SysClassedClass)
        classCode = hasRow(ds) ? ListSet->ClassIdFld->AsString() : QString();
    // Any special code still left, for example one taken from the current row, starts the new ware
    // with no class.
    e.SetClassCode(IsSpecialClassCode(classCode) ? QString() : classCode);
    // Scans every record for one with the same name and part number and stops at the first match;
    // with no match it returns true, otherwise the user's OK or Cancel decides.
    const auto notDuplicate = [&] {
        // an empty specification matches one never entered
        bool found = false;
        for (int k = 0; k < ds->RecordCount() && !found; ++k) {
            const int row = ds->RowAt(k);
            found = ListSet->NameFld->ValueAt(row).toString() == e.WareName()
                    && ListSet->PartNoFld->ValueAt(row).toString() == e.PartNo();
        }
        if (!found)
            return true;
        return AskOkCancel(QStringLiteral("已经存货相同%1与%2的货品,要继续保存吗?")
                               .arg(CaptionOf(CaptionKey::WareName), CaptionOf(CaptionKey::WarePartNo)));
    };
    // Unlike the company lists, the ware flow gets Continuous instead of a fixed true, and also
    // receives the duplicate check as its last argument.
    RunEditorFlow(
        e, ds,
        [&] {
            ds->Append();
            store(e);
        },
        Continuous, [&] { e.Clear(); }, notDuplicate);
}

void TWareActionList::Change()
{
    CurrentOperator().CheckRight(rtWares);
    TDataSet* ds = ListSet->DataSet();
    if (!hasRow(ds))
        return;
    TWareSet& w = *ListSet;
    TWareEditorFrm e(OwnerFrm);
    e.setWindowTitle(QStringLiteral("修改货品信息"));
    e.SetClassCode(w.ClassIdFld->AsString());
    // A null cost id becomes index -1 in the editor; store later writes CostIndex back with
    // SetAsInteger.
    e.SetCostIndex(w.CostIdFld->Value().isNull() ? -1 : w.CostIdFld->AsInteger());
    e.SetCode(w.CodeFld->AsString());
    e.SetWareName(w.NameFld->AsString());
    e.SetPartNo(w.PartNoFld->AsString());
    e.SetLookId(w.LookIdFld->AsString());
    e.SetBrand(w.BrandFld->AsString());
    e.SetPackage(w.PackageFld->AsString());
    e.SetBarcode(w.BarcodeFld->AsString());
    e.SetUnit(w.UnitFld->AsString());
    e.SetInPrice(w.InPriceFld->AsFloat());
    e.SetOutPrice(w.OutPriceFld->AsFloat());
    e.SetMinQty(w.MinQtyFld->AsFloat());
    e.SetMaxQty(w.MaxQtyFld->AsFloat());
    e.SetLocation(w.LocationFld->AsString());
    e.SetNote(w.NoteFld->AsString());
    RunEditorFlow(e, ds, [&] {
        ds->Edit();
        store(e);
    });
}

void TWareActionList::Remove()
{
    CurrentOperator().CheckRight(rtWares);
    TDataSet* ds = ListSet->DataSet();
    if (!hasRow(ds))
        return;
    if (!ConfirmDelete(ListSet->NameFld->AsString()))
        return;
    // Deletes through the ware set directly, with no subclass step.
    DeleteMasterRow([this] { ListSet->Delete(); });
}
