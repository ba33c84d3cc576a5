#pragma once

#include "base/ADlgFrm.h"

#include "documents/RegulateBill.h"

class QCheckBox;
class QComboBox;
class TBillFrm;

// "生成盘点表": which wares of the bill's warehouse go on the count sheet.
class TCountOptionsDlg : public TADlgFrm {
    Q_OBJECT
public:
    explicit TCountOptionsDlg(QWidget* parent = nullptr);
    TCountOptions Options() const;

    QComboBox* cbClass;
    QCheckBox* chkOnlyWithStock;
};

// The commands the put-in and stocktake windows add to their tool bars.
// Put-in: labels of the bill's wares, one a line or one per unit of the line's quantity (asked).
void PrintBillLabels(TBillFrm& frm);
// Stocktake: fills the bill with the warehouse's wares and their book stock (options asked).
void GenerateCountSheet(TBillFrm& frm);
// Stocktake: prints the count sheet through the 盘点表 templates.
void PrintCountSheet(TBillFrm& frm);
