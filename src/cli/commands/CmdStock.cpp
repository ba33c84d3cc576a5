/*
 * Implements the stock command, which lists each ware's stock at the end of a given day. It reads
 * the command's options, opens the connection and checks the stock query right. It then fills a
 * filter record for the stock set and prints the set's rows in the chosen output format.
 * StockCommand holds the command's name, summary, usage, help text and handler in one entry.
 */
#include "Commands.h"

#include "masterdata/IdFlds.h"
#include "services/Rights.h"
#include "stock/StockSets.h"

namespace cli {

namespace {

int CmdStock(const TGlobal& g)
{
    // date, house and class take values, while hide-zero and warning are bare flags. All option
    // checks run before Open and RequireRight, so a usage error is found before the database is
    // opened.
    TArgs args(g.Rest, QStringList{QStringLiteral("date"), QStringLiteral("house"), QStringLiteral("class")} + OutputOptions,
               {QStringLiteral("hide-zero"), QStringLiteral("warning")});
    NoPositional(args);
    const QDate date = args.Date(QStringLiteral("date"));
    FormatOf(args);
    Open(g);
    RequireRight(rtStockQuery);
    const int house = MasterIdOf(args, QStringLiteral("house"), QStringLiteral("houses"));
    // Without --class the class filter stays an empty string. With it, the Code of the matching
    // class record is used rather than the text as given.
    const QString wclass = args.Has(QStringLiteral("class"))
        ? FindMasterArg(QStringLiteral("classes"), QStringLiteral("--class"), args.Value(QStringLiteral("class"))).Code
        : QString();
    // Reset runs before any field is set. The chosen date is passed as the start of that day.
    TWareStockSetHWhere where;
    where.Reset();
    where.EndDateFld->SetValue(date.startOfDay());
    where.HouseId2Fld->SetValue(house);
    where.ClassIdFld->SetValue(wclass);
    where.HideZeroFld->SetValue(args.Flag(QStringLiteral("hide-zero")));
    where.WarningFld->SetValue(args.Flag(QStringLiteral("warning")));
    TWareStockSetH set;
    set.Open(where);
    Output(*set.DataSet(), args);
    return 0;
}

} // namespace

const TCliCommand& StockCommand()
{
    // Built once on the first call and returned by reference, so every caller shares the same
    // entry.
    static const TCliCommand command{
        QStringLiteral("stock"),
        QStringLiteral("某日的库存列表"),
        QStringLiteral("znck-cli stock --date D [--house 仓库] [--class 类别] [--hide-zero] [--warning] [--format F] [--output FILE]"),
        QStringLiteral("某日 (D, 如 2008-02-01) 结束时每种商品的库存数量、金额和均价.\n"
                       "  --house 仓库 只看一个仓库 (默认全部仓库): Id 或名称\n"
                       "  --class 类别 只看一个商品类别 (含下级类别): 编码或名称\n"
                       "  --hide-zero  不列库存为零的商品\n"
                       "  --warning    只列低于库存下限的商品\n"
                       "登录时需要库存查询权限.\n")
            + KeysHelp()
            + QStringLiteral("  %1,\n"
                             "  WareMinQty 库存下限, WareMaxQty 库存上限, WareLocation 货位, Stock 数量, Fund 金额, Price 单价\n")
                  .arg(WareKeysHelp()),
        CmdStock};
    return command;
}

} // namespace cli
