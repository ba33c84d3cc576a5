/*
 * Implements the totals command: totals over a period, grouped by house, ware or ware class.
 * CmdTotals checks the --by choice and its clash with --house, reads the period, opens the
 * connection and checks the summary reports right. It then opens one of the total sets with a
 * period filter and prints it. For class totals, NameClassTotals rewrites the two special class
 * codes in the opened rows before output.
 */
#include "Commands.h"

#include "data/DataSet.h"
#include "data/Field.h"

#include "masterdata/IdFlds.h"
#include "services/Rights.h"
#include "stock/Totals.h"

#include <memory>
#include <utility>

namespace cli {

namespace {

// The set keys the row of every class together "all" and that of the wares without a class
// "null"; a reader sees them as the window names them.
void NameClassTotals(TDataSet& ds)
{
    TField* code = ds.FieldByName(QStringLiteral("WclassCode"));
    // ReadOnly is lifted for the edits and restored afterwards; std::exchange keeps the old value,
    // so a set that was writable stays writable.
    const bool readOnly = std::exchange(ds.ReadOnly, false);
    // Only rows whose code is exactly all or null are edited and posted in place; every other row
    // is left untouched.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const QString c = code->AsString();
        if (c == QLatin1String("all") || c == QLatin1String("null")) {
            ds.Edit();
            code->SetValue(c == QLatin1String("all") ? QStringLiteral("全部") : QStringLiteral("未分类"));
            ds.Post();
        }
    }
    ds.ReadOnly = readOnly;
    // Leaves the cursor on the first row so that output starts from the top.
    ds.First();
}

int CmdTotals(const TGlobal& g)
{
    TArgs args(g.Rest, QStringList{QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("by"), QStringLiteral("house")} + OutputOptions, {});
    NoPositional(args);
    // --by defaults to house, and any value other than the three listed ends in a usage error.
    const QString by = args.Has(QStringLiteral("by")) ? args.Value(QStringLiteral("by")) : QStringLiteral("house");
    if (by != QLatin1String("house") && by != QLatin1String("ware") && by != QLatin1String("class"))
        Usage(QStringLiteral("--by 应为 house, ware 或 class: %1").arg(by));
    // House totals already give a row for every house, so a house filter together with them is
    // refused.
    if (by == QLatin1String("house") && args.Has(QStringLiteral("house")))
        Usage(QStringLiteral("按仓库汇总时不能再指定 --house"));
    const TPeriod period = PeriodOf(args);
    FormatOf(args);
    Open(g);
    RequireRight(rtSummaryReports);
    // The set classes below switch to their H variants only when house is greater than zero.
    const int house = MasterIdOf(args, QStringLiteral("house"), QStringLiteral("houses"));
    TPeriodWhere where;
    FillPeriod(where, period);
    where.HouseId2Fld->SetValue(house);
    // The set is held through its base type so that all three branches share one Output call. Each
    // branch opens its own concrete type first.
    std::unique_ptr<TTotalSetBase> set;
    if (by == QLatin1String("house")) {
        auto s = std::make_unique<THouseTotalSet>();
        s->Open(where);
        set = std::move(s);
    } else if (by == QLatin1String("ware")) {
        // With one house the H variant is used; per the help text, only then do the move columns
        // appear.
        std::unique_ptr<TWareTotalSet> s = house > 0 ? std::make_unique<TWareTotalSetH>() : std::make_unique<TWareTotalSet>();
        s->Open(where);
        set = std::move(s);
    } else {
        std::unique_ptr<TWclassTotalSet> s = house > 0 ? std::make_unique<TWclassTotalSetH>() : std::make_unique<TWclassTotalSet>();
        s->Open(where);
        // Renaming runs after Open and before the set moves into the base pointer, while the
        // concrete set is still at hand.
        NameClassTotals(*s->DataSet());
        set = std::move(s);
    }
    Output(*set->DataSet(), args);
    return 0;
}

} // namespace

const TCliCommand& TotalsCommand()
{
    // Built once on the first call and returned by reference.
    static const TCliCommand command{
        QStringLiteral("totals"),
        QStringLiteral("期间汇总"),
        QStringLiteral("znck-cli totals --from D1 --to D2 [--by house|ware|class] [--house 仓库] [--format F] [--output FILE]"),
        QStringLiteral("期间汇总: 期初、入库、出库、调拨、盘点和期末.\n"
                       "  --by house   按仓库 (默认)\n"
                       "  --by ware    按商品\n"
                       "  --by class   按商品类别\n"
                       "  --house 仓库 按商品或类别汇总时只看一个仓库: Id 或名称\n"
                       "登录时需要汇总报表权限.\n")
            + KeysHelp()
            + QStringLiteral(
                "  --by house: HouseName 仓库名称, BeginFund 期初结存,\n"
                "    InFund0/InFund1/InFund9 本期入库的收货/退货/金额, OutFund0/OutFund1/OutFund9 本期出库的发货/退货/金额,\n"
                "    MoveFund0/MoveFund1/MoveFund9 本期调拨的调入/调出/金额, ReguFund0/ReguFund1/ReguFund9 本期盘点的盘盈/盘亏/金额,\n"
                "    EndFund 期末结存\n"
                "  --by ware: %1,\n"
                "    StockA/FundA 期初结存的数量/金额, InQty/InFund 本期入库, OutQty/OutFund 本期出库, ReguQty/ReguFund 本期盘点,\n"
                "    只看一个仓库时 MoveQty/MoveFund 本期调拨, MoveInQty/MoveInFund 本期拨入, MoveOutQty/MoveOutFund 本期拨出,\n"
                "    StockZ/FundZ 期末结存, balanceQty/balance 平衡的数量/金额\n"
                "  --by class: WclassCode 分类编码 (全部类别的一行为 \"全部\", 没有类别的商品为 \"未分类\"),\n"
                "    WclassName 分类名称, WclassName2 分类项目 (按级缩进), BeginFund, InFund0/1/9, OutFund0/1/9,\n"
                "    只看一个仓库时 MoveFund0/1/9, ReguFund0/1/9, EndFund (同按仓库), balance 平衡\n"
                "平衡 (balance) 是期末结存与期初结存加本期收发之差, 相等时为空.\n")
                  .arg(WareKeysHelp()),
        CmdTotals};
    return command;
}

} // namespace cli
