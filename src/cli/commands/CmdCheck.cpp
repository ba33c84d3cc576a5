/*
 * Runs the stock self-check. After the stock-query right is checked, an optional --repair (sa
 * only) first rebuilds the kept stock table from the bills. CheckStock, CheckValues and
 * ForeignSchemaObjects then each add findings to one list, and both check callbacks record how
 * many houses and wares were looked at. The findings become a Key/Text table written as text, csv
 * or tsv, or as a JSON object with a checked header. The exit code is 1 when anything was found
 * and 0 otherwise.
 */
#include "Commands.h"

#include "data/Database.h"
#include "base/Errors.h"
#include "data/SchemaShape.h"
#include "services/Rights.h"
#include "stock/StockBal.h"
#include "stock/StockCheck.h"
#include "stock/ValueChangeSet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace cli {

namespace {

// The key words of what the check looks at, each the key of the problems it finds.
QStringList CheckKeys()
{
    // Used only for the checks array of the JSON output, so text, csv and tsv output never show
    // this list.
    return {QStringLiteral("stock-mismatch"), QStringLiteral("stockbal-mismatch"), QStringLiteral("orphan-line"),
            QStringLiteral("empty-bill"),     QStringLiteral("duplicate-code"),    QStringLiteral("old-carry"),
            QStringLiteral("value-differs"),  QStringLiteral("oplog-chain"),       QStringLiteral("foreign-schema")};
}

int CmdCheck(const TGlobal& g)
{
    // --at and the output options take values and --repair is a flag; without --at the check uses
    // today's date.
    TArgs args(g.Rest, QStringList{QStringLiteral("at")} + OutputOptions, {QStringLiteral("repair")});
    NoPositional(args);
    const QDate at = args.Has(QStringLiteral("at")) ? args.Date(QStringLiteral("at")) : QDate::currentDate();
    const TCliFormat format = FormatOf(args);
    // xlsx is refused as a usage error before the database is opened.
    if (format == TCliFormat::Xlsx)
        Usage(QStringLiteral("check 不能输出 xlsx"));
    Open(g);
    RequireRight(rtStockQuery);
    if (args.Flag(QStringLiteral("repair"))) {
        // the kept stock is made again from the bills before the check looks at anything
        RequireSa();
        // The repair runs before both checks, so they look at the rebuilt stock table; the JSON
        // repaired field records that it ran.
        RepairStockBal(Db());
        PrintErr(QStringLiteral("库存表已按单据重新计算."));
    }
    const bool terminal = isatty(fileno(stderr));
    int houses = 0, wares = 0;
    // The callback gets done and total houses and stores total on every call. Afterwards houses
    // holds the last total reported, and it stays 0 if the callback never ran.
    std::vector<TStockFinding> findings = CheckStock(Db(), [terminal, &houses](int done, int total) {
        houses = total;
        if (terminal)
            QTextStream(stderr) << QStringLiteral("\r正在检查仓库 %1/%2").arg(done).arg(total) << (done == total ? "\n" : "") << Qt::flush;
    });
    // Value findings for date at are moved onto the end of the stock findings, so stock problems
    // come first in the output; wares takes its total the same way houses does.
    for (TStockFinding& f : CheckValues(Db(), at, [terminal, &wares](int done, int total) {
             wares = total;
             if (terminal)
                 QTextStream(stderr) << QStringLiteral("\r正在核对结存金额 %1/%2 种货品").arg(done).arg(total)
                                     << (done == total ? "\n" : "") << Qt::flush;
         }))
        findings.push_back(std::move(f));
    // a trigger or view another program left would act on the data behind the program's back
    for (const QString& object : ForeignSchemaObjects(Db()))
        findings.push_back({QStringLiteral("foreign-schema"), QStringLiteral("数据库中有不属于本程序的内容: %1").arg(object)});
    TCliTable table;
    table.AddColumn(QStringLiteral("Key"), QStringLiteral("关键字"), false);
    table.AddColumn(QStringLiteral("Text"), QStringLiteral("发现"), false);
    for (const TStockFinding& f : findings)
        table.AddRow({f.Key, f.Text}, {f.Key, f.Text});
    // Only plain text prints a success line for an empty list. csv and tsv write an empty table,
    // and JSON writes an object with an empty problems array.
    if (findings.empty() && format == TCliFormat::Text) {
        QTextStream(stdout) << QStringLiteral("库存自检完成, 没有发现问题.") << Qt::endl;
        return 0;
    }
    if (format == TCliFormat::Json) {
        const QJsonObject checked{
            {QStringLiteral("at"), at.toString(Qt::ISODate)},
            {QStringLiteral("houses"), houses},
            {QStringLiteral("wares"), wares},
            {QStringLiteral("repaired"), args.Flag(QStringLiteral("repair"))},
            {QStringLiteral("checks"), QJsonArray::fromStringList(CheckKeys())},
        };
        const QJsonObject result{{QStringLiteral("checked"), checked},
                                 {QStringLiteral("problems"), JsonRows(Headed(table, args))}};
        WriteOut(QJsonDocument(result).toJson(QJsonDocument::Indented), args);
    } else {
        Write(table, args);
    }
    // The problem count goes to stderr in every format, so stdout holds only the report.
    if (!findings.empty())
        PrintErr(QStringLiteral("错误[check]: 库存自检发现 %1 个问题").arg(int(findings.size())));
    return findings.empty() ? 0 : 1;
}

} // namespace

const TCliCommand& CheckCommand()
{
    static const TCliCommand command{
        QStringLiteral("check"),
        QStringLiteral("库存自检, 有发现时退出码为 1"),
        QStringLiteral("znck-cli check [--at D] [--repair] [--format F] [--output FILE]"),
        QStringLiteral("库存自检, 只读不写: 每个仓库每种商品按明细账计算的结存等于汇总的结存;\n"
                       "库存表 (每个仓库每种商品的现存数量和金额) 等于按单据的合计;\n"
                       "每张单据都有明细, 每行明细都有主单; 单号和货号不重复; 较早的结转没有留下结存;\n"
                       "到日期 D (默认今天) 为止, 每种商品按单据金额统计的结存金额等于按成本计价的金额\n"
                       "(不等时结转会改变它, 例如手工输入的出库单价、月末一次加权平均法的月中出库).\n"
                       "操作日志的校验链完整: 在程序之外修改、删除或插入的日志报出第一条的位置.\n"
                       "数据库中只有本程序的数据表、列和索引: 其他程序加入的触发器、视图、函数、多余的表或列\n"
                       "和缺少的表或列逐一报出.\n"
                       "列出发现的问题 (关键字: stock-mismatch, stockbal-mismatch, orphan-line, empty-bill, duplicate-code,\n"
                       "old-carry, value-differs, oplog-chain, foreign-schema); 有任何发现时退出码为 1. 登录时需要库存查询权限.\n"
                       "--repair 先按单据重新计算库存表, 再检查 (需要系统管理员).\n"
                       "csv 和 tsv 的列: Key 关键字, Text 发现 (--headers zh 时为中文标题). json 是一个对象:\n"
                       "  {\"checked\": {\"at\": 日期, \"houses\": 仓库数, \"wares\": 货品数, \"repaired\": 是否先重算,\n"
                       "               \"checks\": [检查的关键字]},\n"
                       "   \"problems\": [{\"Key\": 关键字, \"Text\": 发现}, ...]}\n"),
        CmdCheck};
    return command;
}

} // namespace cli
