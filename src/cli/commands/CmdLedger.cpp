#include "Commands.h"

#include "masterdata/IdFlds.h"
#include "services/Rights.h"
#include "stock/StockSets.h"
#include "stock/Totals.h"

namespace cli {

namespace {

int CmdLedger(const TGlobal& g)
{
    TArgs args(g.Rest, QStringList{QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("house")} + OutputOptions, {});
    if (args.Positional().size() != 2)
        Usage(QStringLiteral("用法: ledger ware|house|dept ID --from D1 --to D2"));
    const QString kind = args.Positional()[0];
    bool ok = false;
    const int id = args.Positional()[1].toInt(&ok);
    if (kind != QLatin1String("ware") && kind != QLatin1String("house") && kind != QLatin1String("dept"))
        Usage(QStringLiteral("明细账应为 ware, house 或 dept: %1").arg(kind));
    if (!ok || id < 1)
        Usage(QStringLiteral("编号应为正整数: %1").arg(args.Positional()[1]));
    if (kind != QLatin1String("ware") && args.Has(QStringLiteral("house")))
        Usage(QStringLiteral("--house 只用于商品明细账"));
    const TPeriod period = PeriodOf(args);
    const int house = args.Has(QStringLiteral("house")) ? args.Id(QStringLiteral("house")) : -1;
    FormatOf(args);
    Open(g);
    RequireRight(rtDetailReports);
    TPeriodWhere where;
    FillPeriod(where, period);
    if (kind == QLatin1String("ware")) {
        if (!where.TakeWare(id))
            Refuse(QStringLiteral("not-found"), QStringLiteral("没有编号为 %1 的商品").arg(id));
        where.HouseId2Fld->SetValue(house);
        TWareDetailSetH set;
        set.Open(where);
        Output(*set.DataSet(), args);
    } else if (kind == QLatin1String("house")) {
        where.HouseIdFld->SetValue(id);
        THouseDetailSet set;
        set.Open(where);
        Output(*set.DataSet(), args);
    } else {
        where.DeptIdFld->SetValue(id);
        TDeptDetailSet set;
        set.Open(where);
        Output(*set.DataSet(), args);
    }
    return 0;
}

} // namespace

const TCliCommand& LedgerCommand()
{
    static const TCliCommand command{
        QStringLiteral("ledger"),
        QStringLiteral("商品、仓库或部门的明细账"),
        QStringLiteral("znck-cli ledger ware|house|dept ID --from D1 --to D2 [--house ID] [--format F] [--output FILE]"),
        QStringLiteral("明细账: 期初一行, 然后每笔收发和结存.\n"
                       "  ware ID   商品的数量金额明细账 (--house 只看一个仓库)\n"
                       "  house ID  仓库的金额明细账\n"
                       "  dept ID   部门的领用明细账\n"
                       "登录时需要明细报表权限.\n"),
        CmdLedger};
    return command;
}

} // namespace cli
