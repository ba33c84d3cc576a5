/*
 * Holds the commands that the put-in and stocktake bill windows add to their tool bars, plus the
 * options dialog used when a count sheet is generated. PrintBillLabels hands the bill's detail
 * lines to the label printer, with one label per line or one per unit as the operator picks.
 * GenerateCountSheet asks for the options and lets the stocktake bill add the lines. It then
 * either says nothing was added or puts focus on the quantity column. PrintCountSheet builds a
 * count-sheet set from the bill and prints it together with the bill's master set.
 */
#include "documents/CountSheetFrm.h"

#include "data/Prompt.h"
#include "documents/BillFrm.h"
#include "masterdata/MasterData.h"
#include "masterdata/WareLabelSet.h"
#include "reports/LabelPrint.h"
#include "reports/ReporterFrm.h"
#include "services/ReportGroups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

TCountOptionsDlg::TCountOptionsDlg(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("CountOptionsDlg"));
    setWindowTitle(QStringLiteral("生成盘点表"));
    auto* form = new QFormLayout(ClientArea);
    cbClass = new QComboBox(ClientArea);
    cbClass->setObjectName(QStringLiteral("cbClass"));
    // The all-wares entry carries SysAllClass as its data, and the loop skips that code so it is
    // listed only once.
    cbClass->addItem(QStringLiteral("全部货品"), SysAllClass);
    const TWareClassSet& classes = SharedWareClassSet();
    TDataSet& ds = *classes.DataSet();
    // When the class set is not active the loop does not run, and only the all-wares entry is
    // offered.
    for (int k = 0; ds.Active() && k < ds.RecordCount(); ++k) {
        const int row = ds.RowAt(k);
        const QString code = classes.CodeFld->ValueAt(row).toString();
        if (code == SysAllClass)
            continue;
        const QString name = classes.NameFld->ValueAt(row).toString();
        // sub-classes indented under their parent
        const int depth = IsSpecialClassCode(code) ? 0 : qMax(0, int(code.size()) / 2 - 1);
        cbClass->addItem(QString(depth * 2, u' ') + name, code);
    }
    chkOnlyWithStock = new QCheckBox(QStringLiteral("只列账面有库存的货品"), ClientArea);
    chkOnlyWithStock->setObjectName(QStringLiteral("chkOnlyWithStock"));
    chkOnlyWithStock->setChecked(true);
    form->addRow(QStringLiteral("货品类别"), cbClass);
    form->addRow(QString(), chkOnlyWithStock);
    form->addRow(new QLabel(QStringLiteral("按单据的仓库和日期列出账面数; 单据上已有的货品不再重复列出."), ClientArea));
}

TCountOptions TCountOptionsDlg::Options() const
{
    return {cbClass->currentData().toString(), chkOnlyWithStock->isChecked()};
}

void PrintBillLabels(TBillFrm& frm)
{
    TBill& bill = frm.Bill();
    TDataSet& lines = *bill.DetailSet().DataSet();
    if (!lines.Active() || lines.IsEmpty()) {
        ShowInfo(QStringLiteral("单据没有明细, 没有要打印标签的货品."));
        return;
    }
    const int choice = AskChoice(QStringLiteral("按入库数量每件打印一张标签, 还是每行明细打印一张?"),
                                 {QStringLiteral("每件一张"), QStringLiteral("每行一张")});
    // A negative choice means the question was dismissed; choice 0 is the per-unit answer.
    if (choice < 0)
        return;
    PrintWareLabels(LabelsOfLines(lines, choice == 0), &frm);
}

void GenerateCountSheet(TBillFrm& frm)
{
    auto& bill = static_cast<TRegulateBill&>(frm.Bill());
    TCountOptionsDlg dlg(&frm);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const int added = bill.GenerateCountLines(dlg.Options());
    // The message is shown only for an open bill that has a warehouse set; on a closed bill or an
    // empty HouseId nothing is shown here.
    if (added == 0 && bill.State() != bsClosed && !bill.MasterSet().DataSet()->FieldByName(QStringLiteral("HouseId"))->IsNull())
        ShowInfo(QStringLiteral("没有需要加入盘点表的货品."));
    else if (added > 0)
        frm.Grid()->FocusQuantity();
}

void PrintCountSheet(TBillFrm& frm)
{
    auto& bill = static_cast<TRegulateBill&>(frm.Bill());
    // Commits a pending cell edit so the quantity being typed is in the bill before the sheet is
    // filled.
    frm.Grid()->View()->CommitEditor();
    TCountSheetSet sheet;
    sheet.Fill(bill);
    if (sheet.DataSet()->IsEmpty()) {
        ShowInfo(QStringLiteral("盘点单没有明细, 请先“生成盘点表”."));
        return;
    }
    PrintReport({bill.MasterSet().DataSet(), sheet.DataSet()}, ReportGroup::CountSheet, &frm);
}
