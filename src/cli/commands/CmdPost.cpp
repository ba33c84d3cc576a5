/*
 * Posts bills of one kind from a CSV file. After the login check, the file is read whole, the
 * database is opened and the kind's create right is checked. PostBillsCsv then saves every bill or
 * refuses them all. Messages it reports while posting go to stderr, and a refusal carries its own
 * key and says nothing was saved. Saved bills are listed one row each, followed by a summary of
 * bill and line counts.
 */
#include "Commands.h"
#include "Post.h"

#include "base/Errors.h"
#include "documents/Bill.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace cli {

namespace {

int CmdPost(const TGlobal& g)
{
    TArgs args(g.Rest, OutputOptions, {});
    if (args.Positional().size() != 2)
        Usage(QStringLiteral("用法: post putin|takeout|move|regulate FILE.csv"));
    const TBillKind kind = BillKindOf(args.Positional()[0]);
    const QString fileName = args.Positional()[1];
    const TCliFormat format = FormatOf(args);
    RequireLogin(g);
    QFile file(fileName);
    // The file is read before the database is opened, so an unreadable file is refused under
    // not-found before Open is reached.
    if (!file.open(QIODevice::ReadOnly))
        Refuse(QStringLiteral("not-found"), QStringLiteral("无法读取文件 %1: %2").arg(fileName, file.errorString()));
    const QByteArray csv = file.readAll();
    Open(g);
    const TBillKindInfo& info = BillKindInfo(kind);
    RequireRight(info.CreateRight);
    std::vector<TPostedBill> bills;
    try {
        bills = PostBillsCsv(kind, csv, [](const QString& text) { PrintErr(text); });
    } catch (const EPostRefused& e) {
        // The refusal key comes from the exception, so each cause of refusal keeps its own key.
        Refuse(e.Key, QStringLiteral("%1: %2; 没有保存任何单据").arg(QFileInfo(fileName).fileName(), e.Message));
    }
    TCliTable table;
    table.AddColumn(QStringLiteral("BillNo"), QStringLiteral("单号"), false);
    table.AddColumn(QStringLiteral("Code"), QStringLiteral("编号"), false);
    table.AddColumn(QStringLiteral("Id"), QStringLiteral("Id"), true);
    table.AddColumn(QStringLiteral("Lines"), QStringLiteral("行数"), true);
    table.AddColumn(QStringLiteral("Fund"), QStringLiteral("金额"), true);
    // lines sums every bill's line count for the summary; for example, bills of 3 and 5 lines give
    // 8.
    int lines = 0;
    for (const TPostedBill& b : bills) {
        table.AddRow({b.BillNo, b.Code, b.Id, b.Lines, b.Fund},
                     {b.BillNo, b.Code, QString::number(b.Id), QString::number(b.Lines), QString::number(b.Fund, 'f', 2)});
        lines += b.Lines;
    }
    Write(table, args);
    const QString summary = QStringLiteral("已保存 %1 张单据, %2 行明细.").arg(bills.size()).arg(lines);
    // The summary goes to stdout only for text output without --output. With any other format or
    // an output file it goes to stderr, so the written data holds only the table.
    if (format == TCliFormat::Text && args.Value(QStringLiteral("output")).isEmpty())
        QTextStream(stdout) << summary << Qt::endl;
    else
        PrintErr(summary);
    return 0;
}

} // namespace

const TCliCommand& PostCommand()
{
    static const TCliCommand command{
        QStringLiteral("post"),
        QStringLiteral("从 CSV 文件过账单据 (全部成功或全部不存)"),
        QStringLiteral("znck-cli --user ID --password-file FILE post putin|takeout|move|regulate FILE.csv [--format F] [--output FILE]"),
        QStringLiteral("从 CSV 文件保存单据, 与单据窗口的保存相同: 操作权限、仓库权限、必填项目、数量和库存检查.\n"
                       "文件为 UTF-8 (或 GBK), 第 1 行为列名 (不分大小写, 次序不限), 以后每行一条明细;\n"
                       "单号 (BillNo) 相同的各行组成一张单据, 单据的项目取自它的第一行, 以后各行可以空着或重复.\n"
                       "全部单据在一个事务中保存: 有一张被拒绝时什么也不保存, 并报告行号和原因 (退出码 1).\n"
                       "成功时列出每张单据的单号、编号、行数和金额\n"
                       "(csv、tsv 和 json 的键: BillNo 单号, Code 编号, Id, Lines 行数, Fund 金额; --headers zh 时为中文标题).\n"
                       "需要登录 (--user), 并有新增该种单据的权限.\n"
                       "\n") + PostColumnsHelp(),
        CmdPost};
    return command;
}

} // namespace cli
