#include "Commands.h"

#include "masterdata/IdFlds.h"
#include "services/Rights.h"
#include "stock/StockSets.h"

namespace cli {

namespace {

int CmdStock(const TGlobal& g)
{
    TArgs args(g.Rest, QStringList{QStringLiteral("date"), QStringLiteral("house"), QStringLiteral("class")} + OutputOptions,
               {QStringLiteral("hide-zero"), QStringLiteral("warning")});
    NoPositional(args);
    const QDate date = args.Date(QStringLiteral("date"));
    const int house = args.Has(QStringLiteral("house")) ? args.Id(QStringLiteral("house")) : -1;
    FormatOf(args);
    Open(g);
    RequireRight(rtStockQuery);
    TWareStockSetHWhere where;
    where.Reset();
    where.EndDateFld->SetValue(date.startOfDay());
    where.HouseId2Fld->SetValue(house);
    where.ClassIdFld->SetValue(args.Value(QStringLiteral("class")));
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
    static const TCliCommand command{
        QStringLiteral("stock"),
        QStringLiteral("某日的库存列表"),
        QStringLiteral("znck-cli stock --date D [--house ID] [--class CODE] [--hide-zero] [--warning] [--format F] [--output FILE]"),
        QStringLiteral("某日 (D, 如 2008-02-01) 结束时每种商品的库存数量、金额和均价.\n"
                       "  --house ID   只看一个仓库 (默认全部仓库)\n"
                       "  --class CODE 商品类别编码 (含下级类别)\n"
                       "  --hide-zero  不列库存为零的商品\n"
                       "  --warning    只列低于库存下限的商品\n"
                       "登录时需要库存查询权限.\n"),
        CmdStock};
    return command;
}

} // namespace cli
