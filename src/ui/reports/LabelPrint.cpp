/*
 * Checks the label total, asks for confirmation above 2000 labels, builds a label set from the
 * ware and copy pairs, and hands its data set to the print window of the ware label group.
 */
#include "reports/LabelPrint.h"

#include "data/Prompt.h"
#include "masterdata/WareLabelSet.h"
#include "reports/ReporterFrm.h"
#include "services/ReportGroups.h"

void PrintWareLabels(const QList<QPair<int, int>>& wareCopies, QWidget* parent)
{
    const int total = LabelTotal(wareCopies);
    if (total <= 0) {
        ShowInfo(QStringLiteral("没有要打印标签的货品."));
        return;
    }
    if (total > 2000 && !AskYesNo(QStringLiteral("将要打印 %1 张标签, 确定继续吗?").arg(total)))
        return;
    TWareLabelSet labels;
    labels.AddWares(wareCopies);
    // Wares deleted since they were chosen give no rows, which can leave the set empty.
    if (labels.Count() == 0) {
        ShowInfo(QStringLiteral("这些货品已被删除, 没有可打印的标签."));
        return;
    }
    PrintReport({labels.DataSet()}, ReportGroup::WareLabel, parent);
}
