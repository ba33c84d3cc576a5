/*
 * Prints a detail ledger for one ware, house or dept over a period. The kind word and the item are
 * positional, --from/--to give the period, and --house narrows a ware ledger to one house. After
 * the argument checks, the item is looked up by id, code or name. A TPeriodWhere is filled with
 * the period and the item's id, and the matching detail set is opened and written by Output in the
 * chosen format.
 */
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
        Usage(QStringLiteral("用法: ledger ware|house|dept 名称 --from D1 --to D2"));
    const QString kind = args.Positional()[0];
    if (kind != QLatin1String("ware") && kind != QLatin1String("house") && kind != QLatin1String("dept"))
        Usage(QStringLiteral("明细账应为 ware, house 或 dept: %1").arg(kind));
    // --house is refused for house and dept ledgers before the database is opened.
    if (kind != QLatin1String("ware") && args.Has(QStringLiteral("house")))
        Usage(QStringLiteral("--house 只用于商品明细账"));
    const TPeriod period = PeriodOf(args);
    // FormatOf is called only to check the format option early; its result is discarded, since
    // Output receives args itself.
    FormatOf(args);
    Open(g);
    RequireRight(rtDetailReports);
    // FindMasterArg resolves the second positional word within the kind's master list, and its Id
    // is converted to int for the where fields.
    const int id = FindMasterArg(MasterKindOf(kind), QStringLiteral("ledger ") + kind, args.Positional()[1]).Id.toInt();
    // The --house option is resolved through the houses list; the check above ensures it can be
    // given only for a ware ledger.
    const int house = MasterIdOf(args, QStringLiteral("house"), QStringLiteral("houses"));
    TPeriodWhere where;
    FillPeriod(where, period);
    if (kind == QLatin1String("ware")) {
        // TakeWare returns false when no ware has this id, which is refused as not-found.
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
        QStringLiteral("znck-cli ledger ware|house|dept 名称 --from D1 --to D2 [--house 仓库] [--format F] [--output FILE]"),
        QStringLiteral("明细账: 期初一行, 然后每笔收发和结存.\n"
                       "  ware 商品   商品的数量金额明细账 (--house 只看一个仓库)\n"
                       "  house 仓库  仓库的金额明细账\n"
                       "  dept 部门   部门的领用明细账\n"
                       "商品、仓库和部门可写 Id、代码 (商品的货号) 或名称.\n"
                       "登录时需要明细报表权限.\n")
            + KeysHelp()
            + QStringLiteral(
                "  ware: BizDate 日期, BillCode 编号, UserCode 单号, Dept 部门, Brief 摘要,\n"
                "    InQty/InPrice/InFund 收入的数量/单价/金额, OutQty/OutPrice/OutFund 发出的数量/单价/金额,\n"
                "    StockQty/StockPrice/StockFund 结存的数量/单价/金额\n"
                "  house 和 dept: BillCode 单号, BizDate 日期, Brief 摘要, %1,\n"
                "    Qty 数量, Price 单价, InFund 金额增加, OutFund 金额减少, Balance 金额结存, Company 对方单位,\n"
                "    Dept 部门 (仓库的明细账) 或 House 仓库 (部门的明细账), Handman 经手人, dlNote 备注\n")
                  .arg(WareKeysHelp()),
        CmdLedger};
    return command;
}

} // namespace cli
