/*
 * Builds the ware picker that feeds a bill window's line grid. The constructor adds the auto-hide
 * box and restores its setting, and the destructor stores the setting back. Choose appends a line
 * for the current ware to the bound bill through the bill's detail set, cancels the half-made row
 * if filling it throws, and then hands the focus to the grid's quantity cell. ShowForLine brings
 * the picker up with the focus in the search value or in the wares. CreateBillPicker picks the
 * subclass by bill kind.
 */
#include "documents/BillPickerFrm.h"

#include "base/ActionGuard.h"
#include "documents/BillFrm.h"
#include "masterdata/WareGrid.h"

#include "data/DataSet.h"
#include "documents/Bill.h"
#include "masterdata/WareFlds.h"
#include "masterdata/WareSet.h"
#include "services/KeyValue2.h"
#include "services/SettingKeys.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

TBillPickerFrm::TBillPickerFrm(TDetailGrid* grid) : TWarePickerFrm(grid), m_grid(grid)
{
    SetHelpTopic(QStringLiteral("BillPicker"));
    chkAutoHide = new QCheckBox(QStringLiteral("自动隐藏"), this);
    chkAutoHide->setObjectName(QStringLiteral("chkAutoHide"));
    // Index 2 puts the box into the source row after that row's first two widgets.
    SourceRow->insertWidget(2, chkAutoHide);
    // autoHide starts false, so the box stays unchecked when the setting read does not complete.
    bool autoHide = false;
    RunAction([&] { autoHide = KeyValue2().GetBool(SettingKey::PickerAutoHide); });
    chkAutoHide->setChecked(autoHide);
}

TBillPickerFrm::~TBillPickerFrm()
{
    RunAction([this] { KeyValue2().SetBool(SettingKey::PickerAutoHide, chkAutoHide->isChecked()); });
}

void TBillPickerFrm::Choose()
{
    TDataSet* wares = Grid->WareSet()->DataSet();
    // Only the first radio button's mode appends. A closed bill is refused as well as a checked
    // one, and so is an inactive or empty ware list; in each of these cases the bill is left
    // untouched.
    if (!m_bill || m_bill->State() == bsChecked || m_bill->State() == bsClosed || !RadioButton1->isChecked()
        || !wares->Active() || wares->IsEmpty())
        return;
    TBillDetail& dt = m_bill->DetailSet();
    TDataSet& d = *dt.DataSet();
    if (!d.Active())
        return;
    // the line being typed is finished before the new one starts; a refused one stops here
    m_grid->View()->CommitEditor();
    dt.PostEdits();
    d.CheckBrowseMode();
    d.Append();
    try {
        dt.Ware().AssignFromWareSet(*Grid->WareSet());
        dt.dlNoteFld->SetValue(QString());
        d.Post();   // fills the price the bill's option gives
    } catch (...) {
        // A failure while filling the line cancels the appended row if it is still in edit mode,
        // so the bill keeps no blank line; the error still reaches the caller.
        if (InEditMode(d))
            d.Cancel();
        throw;
    }
    // The picker hides before the focus moves, so the quantity cell in the bill window gets the
    // focus and not the picker.
    if (chkAutoHide->isChecked())
        hide();
    m_grid->FocusQuantity();
}

void TBillPickerFrm::ShowForLine(bool searchValue)
{
    show();
    raise();
    activateWindow();
    // searchValue only switches the search value on. The focus then follows the box, so an already
    // shown search value gets the focus even without searchValue.
    if (searchValue && !CheckBox1->isChecked())
        CheckBox1->setChecked(true);
    if (CheckBox1->isChecked()) {
        edtValue1->setFocus();
        edtValue1->selectAll();
    } else {
        Grid->View()->setFocus();
    }
}

TPutinPickerFrm::TPutinPickerFrm(TDetailGrid* grid) : TBillPickerFrm(grid) { setObjectName(QStringLiteral("PutinPickerFrm")); }
TTakeoutPickerFrm::TTakeoutPickerFrm(TDetailGrid* grid) : TBillPickerFrm(grid) { setObjectName(QStringLiteral("TakeoutPickerFrm")); }
TMovePickerFrm::TMovePickerFrm(TDetailGrid* grid) : TBillPickerFrm(grid) { setObjectName(QStringLiteral("MovePickerFrm")); }
TRegulatePickerFrm::TRegulatePickerFrm(TDetailGrid* grid) : TBillPickerFrm(grid) { setObjectName(QStringLiteral("RegulatePickerFrm")); }

TBillPickerFrm* CreateBillPicker(TBillKind kind, TDetailGrid* grid)
{
    switch (kind) {
    case bkPutin: return new TPutinPickerFrm(grid);
    case bkTakeout: return new TTakeoutPickerFrm(grid);
    case bkMove: return new TMovePickerFrm(grid);
    // bkRegulate, and any value outside the four cases, falls through to the stocktake picker
    // below.
    case bkRegulate: break;
    }
    return new TRegulatePickerFrm(grid);
}
