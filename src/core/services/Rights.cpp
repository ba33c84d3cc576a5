/*
 * Keeps the fixed table of rights in the operator editor's order, with helpers that split it into
 * business and system rights, look up captions and build or search the comma-enclosed texts stored
 * for operators. Every lookup walks AllRights, so the table's order decides both the editor's rows
 * and the order of a built rights text.
 */
#include "Rights.h"

const QList<TRightInfo>& AllRights()
{
    // Built once on first use and shared by every caller; the business rights come first, the
    // system rights after them.
    static const QList<TRightInfo> rights = {
        {rtHouses, QStringLiteral("仓库设置"), false},
        {rtWares, QStringLiteral("货品资料设置"), false},
        {rtSuppliers, QStringLiteral("供货单位资料设置"), false},
        {rtClients, QStringLiteral("收货单位资料设置"), false},
        {rtEmployees, QStringLiteral("职员资料设置"), false},
        {rtDepts, QStringLiteral("部门或外加工户设置"), false},
        {rtIoTypes, QStringLiteral("出入库类型设置"), false},
        {rtOptions, QStringLiteral("选项与系统设置"), false},
        {rtHouseLimits, QStringLiteral("操作员与仓库权限"), false},
        {rtNewPutin, QStringLiteral("入库开单"), false},
        {rtCheckPutin, QStringLiteral("入库审核"), false},
        {rtNewTakeout, QStringLiteral("出库开单"), false},
        {rtCheckTakeout, QStringLiteral("出库审核"), false},
        {rtNewMove, QStringLiteral("调拨开单"), false},
        {rtCheckMove, QStringLiteral("调拨审核"), false},
        {rtNewRegulate, QStringLiteral("盘点开单"), false},
        {rtCheckRegulate, QStringLiteral("盘点审核"), false},
        {rtCarryForward, QStringLiteral("库存结转"), false},
        {rtStockQuery, QStringLiteral("库存查询"), false},
        {rtDetailReports, QStringLiteral("明细报表"), false},
        {rtSummaryReports, QStringLiteral("汇总报表"), false},
        {rtSeeStockQty, QStringLiteral("允许查看库存数量"), false},
        {rtSeeStockPrice, QStringLiteral("允许查看库存价格"), false},
        {rtCompany, QStringLiteral("公司信息设置"), true},
        {rtOperators, QStringLiteral("操作员及权限管理"), true},
        {rtPrint, QStringLiteral("打印"), true},
        {rtPrintDesign, QStringLiteral("打印设计"), true},
        {rtExport, QStringLiteral("数据导出"), true},
        {rtChooseColumns, QStringLiteral("列选择"), true},
        {rtSaveColumns, QStringLiteral("列样式保存"), true},
        {rtBackupSettings, QStringLiteral("备份设置"), true},
        {rtToolsMenu, QStringLiteral("工具菜单设置"), true},
        {rtViewOpLog, QStringLiteral("查看操作日志"), true},
    };
    return rights;
}

// Copies the matching entries in table order, so each half keeps the editor's order.
static QList<TRightInfo> rightsWhere(bool system)
{
    QList<TRightInfo> out;
    for (const TRightInfo& r : AllRights())
        if (r.System == system)
            out.append(r);
    return out;
}

QList<TRightInfo> BusinessRights() { return rightsWhere(false); }
QList<TRightInfo> SystemRights() { return rightsWhere(true); }

// A linear search: the first entry with the number wins, and an unknown number gives the empty
// string.
QString RightCaption(int number)
{
    for (const TRightInfo& r : AllRights())
        if (r.Number == number)
            return r.Caption;
    return QString();
}

QString CommaItem(int number)
{
    return QStringLiteral(",%1,").arg(number);
}

// Example: ",1,3,7," holds 3, but ",13,,14," does not hold 1, because ",1," appears nowhere in it.
bool CommaListHas(const QString& list, int number)
{
    return list.contains(CommaItem(number));
}

// Example: {13, 14} gives ",13,,14,"; an empty list gives an empty text, and a repeated number
// appears twice.
QString BuildRightsText(const QList<int>& numbers)
{
    QString text;
    for (int n : numbers)
        text += CommaItem(n);
    return text;
}
