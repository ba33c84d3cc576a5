#include "Commands.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "documents/BillQuery.h"
#include "documents/MoveBill.h"
#include "masterdata/IdFlds.h"
#include "services/Rights.h"

#include <QMap>
#include <memory>

namespace cli {

namespace {

void SetCriterion(TField* field, const QVariant& value)
{
    TDataSet& ds = *field->DataSet();
    if (!InEditMode(ds))
        ds.Edit();
    field->SetValue(value);
}

int CmdBills(const TGlobal& g)
{
    const QStringList text{QStringLiteral("user-code"), QStringLiteral("ware-code"), QStringLiteral("ware-name"),
                           QStringLiteral("ware-partno"), QStringLiteral("ware-lookid")};
    const QStringList ids{QStringLiteral("handman")};
    QStringList valued = QStringList{QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("list")} + text + ids + OutputOptions;
    const QString kindName = g.Rest.value(0);
    if (kindName.startsWith(QLatin1String("--")) || kindName.isEmpty())
        Usage(QStringLiteral("用法: bills putin|takeout|move|regulate --from D1 --to D2 [条件]"));
    const TBillKind kind = BillKindOf(kindName);
    QStringList kindText, kindIds;
    if (kind != bkRegulate)
        kindText << QStringLiteral("code") << QStringLiteral("note") << QStringLiteral("line-note");
    if (kind == bkPutin || kind == bkTakeout) {
        kindText << QStringLiteral("batch");
        kindIds << QStringLiteral("house") << QStringLiteral("dept") << QStringLiteral("type")
                << (kind == bkPutin ? QStringLiteral("supplier") : QStringLiteral("client"));
    } else if (kind == bkMove) {
        kindIds << QStringLiteral("in") << QStringLiteral("out");
    } else {
        kindIds << QStringLiteral("house");
    }
    TArgs args(g.Rest.mid(1), valued + kindText + kindIds, {});
    NoPositional(args);
    const QString list = args.Has(QStringLiteral("list")) ? args.Value(QStringLiteral("list")) : QStringLiteral("bills");
    if (list != QLatin1String("bills") && list != QLatin1String("lines") && list != QLatin1String("wares"))
        Usage(QStringLiteral("--list 应为 bills, lines 或 wares: %1").arg(list));
    if (kind == bkRegulate && list != QLatin1String("bills"))
        Usage(QStringLiteral("盘点单只有单据列表 (--list bills)"));
    const TPeriod period = PeriodOf(args);
    FormatOf(args);
    Open(g);
    RequireRight(rtDetailReports);
    // the master data each option names; a type is a put-in or a take-out type, as the bill is
    const QMap<QString, QString> kindOf{
        {QStringLiteral("handman"), QStringLiteral("employees")}, {QStringLiteral("house"), QStringLiteral("houses")},
        {QStringLiteral("in"), QStringLiteral("houses")},         {QStringLiteral("out"), QStringLiteral("houses")},
        {QStringLiteral("dept"), QStringLiteral("depts")},        {QStringLiteral("type"), QStringLiteral("types")},
        {QStringLiteral("supplier"), QStringLiteral("suppliers")}, {QStringLiteral("client"), QStringLiteral("clients")},
    };
    const QString typePath = kind == bkPutin ? QStringLiteral("入库") : QStringLiteral("出库");
    QMap<QString, int> idValues;
    for (const QString& name : ids + kindIds)
        if (args.Has(name))
            idValues.insert(name, MasterIdOf(args, name, kindOf.value(name), name == QLatin1String("type") ? typePath : QString()));

    const auto setText = [&](TField* field, const QString& option) {
        if (args.Has(option))
            SetCriterion(field, args.Value(option));
    };
    const auto setId = [&](TField* field, const QString& option) {
        if (idValues.contains(option))
            SetCriterion(field, idValues.value(option));
    };
    const auto setCommon = [&](auto& w) {
        SetCriterion(w.BeginDateFld, period.From.startOfDay());
        SetCriterion(w.EndDateFld, period.To.startOfDay());
        setText(w.UserCodeFld, QStringLiteral("user-code"));
        setText(w.WareCodeFld, QStringLiteral("ware-code"));
        setText(w.WareNameFld, QStringLiteral("ware-name"));
        setText(w.WarePartNoFld, QStringLiteral("ware-partno"));
        setText(w.WareLookIdFld, QStringLiteral("ware-lookid"));
        setId(w.HandmanIdFld, QStringLiteral("handman"));
    };
    const auto setNotes = [&](auto& w) {
        setText(w.CodeFld, QStringLiteral("code"));
        setText(w.NoteFld, QStringLiteral("note"));
        setText(w.dlNoteFld, QStringLiteral("line-note"));
    };

    if (kind == bkPutin || kind == bkTakeout) {
        std::unique_ptr<TIoBillReport> r;
        if (kind == bkPutin)
            r = std::make_unique<TPutinReport>();
        else
            r = std::make_unique<TTakeoutReport>();
        setCommon(*r);
        setNotes(*r);
        setText(r->BatchNoFld, QStringLiteral("batch"));
        setId(r->HouseIdFld, QStringLiteral("house"));
        setId(r->DeptIdFld, QStringLiteral("dept"));
        setId(r->TypeIdFld, QStringLiteral("type"));
        setId(r->PartyIdFld, kind == bkPutin ? QStringLiteral("supplier") : QStringLiteral("client"));
        if (list == QLatin1String("bills")) {
            r->QueryBills();
            Output(*r->BillList().DataSet(), args);
        } else if (list == QLatin1String("lines")) {
            r->QueryLines();
            Output(*r->LineSet().DataSet(), args);
        } else {
            r->QueryWareSum();
            Output(*r->SumSet().DataSet(), args);
        }
    } else if (kind == bkMove) {
        TMoveWhere w;
        setCommon(w);
        setNotes(w);
        setId(w.InIdFld, QStringLiteral("in"));
        setId(w.OutIdFld, QStringLiteral("out"));
        if (list == QLatin1String("bills")) {
            TMoveMaster bills;
            w.QueryBills(bills);
            Output(*bills.DataSet(), args);
        } else if (list == QLatin1String("lines")) {
            TMoveWareQrySet lines;
            w.QueryLines(lines);
            Output(*lines.DataSet(), args);
        } else {
            TMoveWareSumSet sum;
            w.QueryWareSum(sum);
            Output(*sum.DataSet(), args);
        }
    } else {
        TRegulateFndr f;
        setCommon(f);
        setId(f.HouseIdFld, QStringLiteral("house"));
        f.QueryBills();
        Output(*f.ResultSet->DataSet(), args);
    }
    return 0;
}

} // namespace

const TCliCommand& BillsCommand()
{
    static const TCliCommand command{
        QStringLiteral("bills"),
        QStringLiteral("查询入库、出库、调拨或盘点单据"),
        QStringLiteral("znck-cli bills putin|takeout|move|regulate --from D1 --to D2 [--list bills|lines|wares] [条件] [--format F] [--output FILE]"),
        QStringLiteral("业务日期在 D1 到 D2 之间的单据:\n"
                       "  --list bills  单据列表 (默认)\n"
                       "  --list lines  单据明细, 每行一条明细\n"
                       "  --list wares  按商品汇总明细 (数量、金额、笔数)\n"
                       "入库和出库单的数量与金额带方向, 退货为负. 盘点单只有单据列表.\n"
                       "条件 (文字条件包含即可, 不分大小写):\n"
                       "  --code TEXT        编号 (盘点单无)\n"
                       "  --user-code TEXT   单号\n"
                       "  --note TEXT        单据备注 (盘点单无)\n"
                       "  --line-note TEXT   明细备注 (盘点单无)\n"
                       "  --ware-code TEXT   货号\n"
                       "  --ware-name TEXT   品名\n"
                       "  --ware-partno TEXT 规格\n"
                       "  --ware-lookid TEXT 助查码\n"
                       "  --handman 职员     经手人\n"
                       "  --house 仓库       仓库 (入库、出库、盘点单)\n"
                       "  --batch TEXT       批号 (入库、出库单)\n"
                       "  --dept 部门        部门 (入库、出库单)\n"
                       "  --type 类型        出入库类型 (入库、出库单)\n"
                       "  --supplier 供货商  供货商 (入库单)\n"
                       "  --client 客户      客户 (出库单)\n"
                       "  --in 仓库, --out 仓库  调入、调出仓库 (调拨单)\n"
                       "仓库、职员、部门、类型、供货商和客户可写 Id、代码 (供货商和客户的助查码) 或名称;\n"
                       "一个名称对应多个时拒绝 (退出码 2) 并列出它们.\n"
                       "登录时需要明细报表权限.\n")
            + KeysHelp()
            + QStringLiteral(
                       "  单据 (--list bills): Code 编号, UserCode 单号, BizDate 业务日期, HouseName 仓库名称, HandmanName 经手人,\n"
                       "    DeptName 部门, PutinSignName/TakeoutSignName 方向, TypeName 类型, SupplierName/ClientName 单位名称,\n"
                       "    ClientTel 电话, ClientAddr 地址, InName/OutName 调入/调出仓库, BatchNo 批号, Fund 金额,\n"
                       "    Billman 制单人, BillTime 制单时间, Checkman 审核人, CheckTime 审核时间, Note 备注\n"
                       "  明细 (--list lines): 单据的各列 (类型为 PutinTypeName/TakeoutTypeName, 没有 Fund), 然后\n"
                       "    WareCode 货号, WareName 品名, WarePartNo 规格, WareBrand 品牌, WarePackage 封装, WareUnit 单位,\n"
                       "    WareLocation 货位, sQty 数量 (调拨单为 Qty), Price 单价, sFund 金额 (调拨单为 dFund), dlNote 明细备注\n"
                       "  按商品 (--list wares): WareCode ... WareLocation 同上, tQty 数量, tFund 金额, tCnt 笔数\n"),
        CmdBills};
    return command;
}

} // namespace cli
