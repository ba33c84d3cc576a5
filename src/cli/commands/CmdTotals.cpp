#include "Commands.h"

#include "masterdata/IdFlds.h"
#include "services/Rights.h"
#include "stock/Totals.h"

#include <memory>

namespace cli {

namespace {

int CmdTotals(const TGlobal& g)
{
    TArgs args(g.Rest, QStringList{QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("by"), QStringLiteral("house")} + OutputOptions, {});
    NoPositional(args);
    const QString by = args.Has(QStringLiteral("by")) ? args.Value(QStringLiteral("by")) : QStringLiteral("house");
    if (by != QLatin1String("house") && by != QLatin1String("ware") && by != QLatin1String("class"))
        Usage(QStringLiteral("--by 应为 house, ware 或 class: %1").arg(by));
    const int house = args.Has(QStringLiteral("house")) ? args.Id(QStringLiteral("house")) : -1;
    if (by == QLatin1String("house") && house > 0)
        Usage(QStringLiteral("按仓库汇总时不能再指定 --house"));
    const TPeriod period = PeriodOf(args);
    FormatOf(args);
    Open(g);
    RequireRight(rtSummaryReports);
    TPeriodWhere where;
    FillPeriod(where, period);
    where.HouseId2Fld->SetValue(house);
    std::unique_ptr<TTotalSetBase> set;
    if (by == QLatin1String("house")) {
        auto s = std::make_unique<THouseTotalSet>();
        s->Open(where);
        set = std::move(s);
    } else if (by == QLatin1String("ware")) {
        std::unique_ptr<TWareTotalSet> s = house > 0 ? std::make_unique<TWareTotalSetH>() : std::make_unique<TWareTotalSet>();
        s->Open(where);
        set = std::move(s);
    } else {
        std::unique_ptr<TWclassTotalSet> s = house > 0 ? std::make_unique<TWclassTotalSetH>() : std::make_unique<TWclassTotalSet>();
        s->Open(where);
        set = std::move(s);
    }
    Output(*set->DataSet(), args);
    return 0;
}

} // namespace

const TCliCommand& TotalsCommand()
{
    static const TCliCommand command{
        QStringLiteral("totals"),
        QStringLiteral("期间汇总"),
        QStringLiteral("znck-cli totals --from D1 --to D2 [--by house|ware|class] [--house ID] [--format F] [--output FILE]"),
        QStringLiteral("期间汇总: 期初、入库、出库、调拨、盘点和期末.\n"
                       "  --by house   按仓库 (默认)\n"
                       "  --by ware    按商品\n"
                       "  --by class   按商品类别\n"
                       "  --house ID   按商品或类别汇总时只看一个仓库\n"
                       "登录时需要汇总报表权限.\n"),
        CmdTotals};
    return command;
}

} // namespace cli
