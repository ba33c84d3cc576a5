/*
 * Carries out the core's window requests on the desktop. Each method opens its window or picker
 * modally over whichever window is active, and the pickers turn a cancelled choice into an empty
 * optional.
 */
#include "DesktopHost.h"

#include "documents/Bill.h"
#include "masterdata/ClassWareDlgFrm.h"
#include "masterdata/PickerFrm.h"
#include "reports/PreviewFrm.h"
#include "reports/Rep.h"
#include "reports/ReportDesignerFrm.h"
#include "reports/ReporterFrm.h"
#include "stock/StockNotEnoughDlgFrm.h"
#include "stock/uWareStockSet.h"

#include <QApplication>

void TDesktopHost::PrintBill(TBill& bill, int reportGroup)
{
    // Both the master and the detail data set go to the report, so a bill prints together with its
    // lines.
    PrintReport({bill.MasterSet().DataSet(), bill.DetailSet().DataSet()}, reportGroup, QApplication::activeWindow());
}

void TDesktopHost::PreviewReport(TRep& report)
{
    TPreviewFrm window(report, QApplication::activeWindow());
    window.exec();
}

void TDesktopHost::DesignReport(TRep& report)
{
    TReportDesignerFrm window(report, QApplication::activeWindow());
    window.exec();
}

void TDesktopHost::ShowShortage(TuWareStockSet& stock)
{
    TStockNotEnoughDlgFrm window(QApplication::activeWindow());
    window.SetDataSet(stock.DataSet());
    window.SetStored(stock.Stored());
    window.exec();
}

std::optional<int> TDesktopHost::PickClient(const QVariant& currentId) { return ::PickClient(currentId); }

std::optional<int> TDesktopHost::PickSupplier(const QVariant& currentId) { return ::PickSupplier(currentId); }

std::optional<QString> TDesktopHost::PickWareClass(const QString& currentCode)
{
    QString chosen = currentCode;
    // The picker edits chosen in place and returns false when cancelled; only then is nothing
    // returned.
    if (!::PickWareClass(chosen, QApplication::activeWindow()))
        return std::nullopt;
    return chosen;
}
