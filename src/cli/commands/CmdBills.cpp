/*
 * Runs the bills command. The first argument picks the bill kind, and its criteria record decides
 * which condition options exist. Arguments are parsed and checked before the database is opened.
 * Every row-option lookup runs before any field is written. The dates and conditions are then
 * written into the criteria record, and one of three queries chosen by --list runs, with its
 * dataset sent to Output.
 */
#include "Commands.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "data/QuerySet.h"
#include "documents/Bill.h"
#include "documents/BillCriteria.h"
#include "services/Rights.h"

#include <QPair>
#include <memory>

namespace cli {

namespace {

// The record is put into edit mode only when it is not already there, so successive calls write
// into the same pending edit.
void SetCriterion(TField* field, const QVariant& value)
{
    TDataSet& ds = *field->DataSet();
    if (!InEditMode(ds))
        ds.Edit();
    field->SetValue(value);
}

// A criterion of the command line and the field of the criteria record it fills; a kind of bill
// takes those its criteria record has. A row option names the master data it is found in; the
// rows are looked up in this order.
struct TBillOption {
    QString Name;
    QString Field;
    QString Master;   // empty: a text criterion
};

// Master lookups in CmdBills follow this order, so a later row option is resolved after the
// earlier ones. The list is built once.
const QList<TBillOption>& BillOptions()
{
    static const QList<TBillOption> options{
        {QStringLiteral("user-code"), QStringLiteral("UserCode"), {}},
        {QStringLiteral("ware-code"), QStringLiteral("WareCode"), {}},
        {QStringLiteral("ware-name"), QStringLiteral("WareName"), {}},
        {QStringLiteral("ware-partno"), QStringLiteral("WarePartNo"), {}},
        {QStringLiteral("ware-lookid"), QStringLiteral("WareLookId"), {}},
        {QStringLiteral("code"), QStringLiteral("Code"), {}},
        {QStringLiteral("note"), QStringLiteral("Note"), {}},
        {QStringLiteral("line-note"), QStringLiteral("dlNote"), {}},
        {QStringLiteral("batch"), QStringLiteral("BatchNo"), {}},
        {QStringLiteral("handman"), QStringLiteral("HandmanId"), QStringLiteral("employees")},
        {QStringLiteral("house"), QStringLiteral("HouseId"), QStringLiteral("houses")},
        {QStringLiteral("dept"), QStringLiteral("DeptId"), QStringLiteral("depts")},
        {QStringLiteral("type"), QStringLiteral("TypeId"), QStringLiteral("types")},
        {QStringLiteral("supplier"), QStringLiteral("SupplierId"), QStringLiteral("suppliers")},
        {QStringLiteral("client"), QStringLiteral("ClientId"), QStringLiteral("clients")},
        {QStringLiteral("in"), QStringLiteral("InId"), QStringLiteral("houses")},
        {QStringLiteral("out"), QStringLiteral("OutId"), QStringLiteral("houses")},
    };
    return options;
}

int CmdBills(const TGlobal& g)
{
    const QString kindName = g.Rest.value(0);
    // The kind must be the first argument, so a leading option or no argument at all gets the
    // usage text.
    if (kindName.startsWith(QLatin1String("--")) || kindName.isEmpty())
        Usage(QStringLiteral("用法: bills putin|takeout|move|regulate --from D1 --to D2 [条件]"));
    const TBillKind kind = BillKindOf(kindName);
    const std::unique_ptr<TBillCriteria> criteria = CreateBillCriteria(int(kind));
    TDataSet& record = *criteria->Record().DataSet();
    QList<TBillOption> options;
    // Options that take a value are the fixed ones, the output options and each criterion whose
    // field the kind's record has.
    QStringList valued = QStringList{QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("list")} + OutputOptions;
    for (const TBillOption& o : BillOptions()) {
        // A criterion whose field the kind lacks, for example ClientId on a put-in record, is
        // neither added to the value-taking options nor looked up.
        if (record.FindField(o.Field)) {
            options << o;
            valued << o.Name;
        }
    }
    // The kind name is dropped before the options are parsed.
    TArgs args(g.Rest.mid(1), valued, {});
    NoPositional(args);
    const QString list = args.Has(QStringLiteral("list")) ? args.Value(QStringLiteral("list")) : QStringLiteral("bills");
    if (list != QLatin1String("bills") && list != QLatin1String("lines") && list != QLatin1String("wares"))
        Usage(QStringLiteral("--list 应为 bills, lines 或 wares: %1").arg(list));
    // A kind whose criteria offer no lines dataset allows only the bill list, since lines and
    // wares both read detail rows.
    if (!criteria->Lines() && list != QLatin1String("bills"))
        Usage(QStringLiteral("%1只有单据列表 (--list bills)").arg(BillKindInfo(kind).Caption));
    // The period and format are parsed before Open, so mistakes in them are reported without
    // touching the database.
    const TPeriod period = PeriodOf(args);
    FormatOf(args);
    Open(g);
    RequireRight(rtDetailReports);
    // a type is a put-in or a take-out type, as the bill is
    const QString typePath = kind == bkPutin ? QStringLiteral("入库") : QStringLiteral("出库");
    QList<QPair<TField*, QVariant>> values;
    // Values are collected first, so a refused or ambiguous master name stops the command before
    // the record is changed.
    for (const TBillOption& o : options) {
        if (!args.Has(o.Name))
            continue;
        const QVariant value = o.Master.isEmpty() ? QVariant(args.Value(o.Name))
                                                  : QVariant(MasterIdOf(args, o.Name, o.Master, o.Name == QLatin1String("type") ? typePath : QString()));
        values.append({record.FieldByName(o.Field), value});
    }

    // Both dates are written as the start of their day, and they go in before the other
    // conditions.
    SetCriterion(record.FieldByName(QStringLiteral("BeginDate")), period.From.startOfDay());
    SetCriterion(record.FieldByName(QStringLiteral("EndDate")), period.To.startOfDay());
    for (const auto& [field, value] : values)
        SetCriterion(field, value);
    // Each branch runs its own query and outputs the dataset that query fills.
    if (list == QLatin1String("bills")) {
        criteria->QueryBills();
        Output(*criteria->Bills().DataSet(), args);
    } else if (list == QLatin1String("lines")) {
        criteria->QueryLines();
        Output(*criteria->Lines(), args);
    } else {
        criteria->QueryWareSum();
        Output(*criteria->WareSum(), args);
    }
    return 0;
}

} // namespace

const TCliCommand& BillsCommand()
{
    // The help text joins the fixed part, the shared keys help and the column list of each --list
    // result.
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
