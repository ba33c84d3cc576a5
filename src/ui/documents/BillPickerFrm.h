#pragma once

#include "masterdata/WarePickerFrm.h"

#include "documents/BillRules.h"

class QCheckBox;
class TBill;
class TDetailGrid;

// The ware picker beside a bill window, owned by the window's line grid: class tree and search
// as in the ware picker; Enter or a double click appends a line for the chosen ware to the bound
// bill and puts the focus in that line's quantity. With "自动隐藏" it hides after each ware,
// otherwise it stays so that several wares can be taken one after the other.
class TBillPickerFrm : public TWarePickerFrm {
    Q_OBJECT
public:
    explicit TBillPickerFrm(TDetailGrid* grid);
    ~TBillPickerFrm() override;

    // The bill lines are added to; null unbinds.
    void Bind(TBill* bill) { m_bill = bill; }
    TBill* Bill() const { return m_bill; }

    // Appends the current ware as a line; nothing without a bill, for a checked bill or without
    // wares.
    void Choose() override;
    // Shows the picker for a new line with the focus in the search value (`searchValue`, as F3
    // in the picker does) or else in the search value when it is shown, else in the wares.
    void ShowForLine(bool searchValue);

    QCheckBox* chkAutoHide;

protected:
    bool Bound() const override { return m_bill != nullptr; }

private:
    TDetailGrid* m_grid;
    TBill* m_bill = nullptr;
};

class TPutinPickerFrm : public TBillPickerFrm {
    Q_OBJECT
public:
    explicit TPutinPickerFrm(TDetailGrid* grid);
};
class TTakeoutPickerFrm : public TBillPickerFrm {
    Q_OBJECT
public:
    explicit TTakeoutPickerFrm(TDetailGrid* grid);
};
class TMovePickerFrm : public TBillPickerFrm {
    Q_OBJECT
public:
    explicit TMovePickerFrm(TDetailGrid* grid);
};
class TRegulatePickerFrm : public TBillPickerFrm {
    Q_OBJECT
public:
    explicit TRegulatePickerFrm(TDetailGrid* grid);
};

// The picker of a bill kind.
TBillPickerFrm* CreateBillPicker(TBillKind kind, TDetailGrid* grid);
