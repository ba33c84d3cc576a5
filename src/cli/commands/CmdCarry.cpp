/*
 * Runs the stock carry-forward command. It parses --to, --backup and --preview, then requires a
 * login, an open database and the carry-forward right. Through TValueChangeSet it lists each ware
 * whose balance amount the carry would change. With --preview it stops there; otherwise an
 * optional backup (sa only) runs first, then TStockCarrier::Carry, whose step and progress
 * callbacks write to stderr only when stderr is a terminal. A failed backup or carry is reported
 * through Refuse, and a finished carry prints one summary line built from the carrier's result.
 */
#include "Commands.h"
#include "Progress.h"

#include "data/Database.h"
#include "base/Errors.h"
#include "maintenance/Backup.h"
#include "services/Rights.h"
#include "stock/StockCarrier.h"
#include "stock/ValueChangeSet.h"

#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace cli {

namespace {

int CmdCarry(const TGlobal& g)
{
    // --to and --backup take values and --preview is a bare flag; NoPositional then rejects any
    // extra word.
    TArgs args(g.Rest, {QStringLiteral("to"), QStringLiteral("backup")}, {QStringLiteral("preview")});
    NoPositional(args);
    const QDate to = args.Date(QStringLiteral("to"));
    RequireLogin(g);
    Open(g);
    RequireRight(rtCarryForward);
    {
        // what the run will change, before anything is changed
        TValueChangeSet changes;
        // The change set is opened for the cut-off date and only read here, so the total and the
        // per-ware lines are printed before Carry changes any data.
        changes.Open(to);
        QTextStream out(stdout);
        if (changes.IsEmpty()) {
            out << QStringLiteral("结转至 %1 不改变任何货品的结存金额.").arg(to.toString(Qt::ISODate)) << Qt::endl;
        } else {
            out << QStringLiteral("结转至 %1 将改变 %2 项货品的结存金额, 差额合计 %3:")
                       .arg(to.toString(Qt::ISODate))
                       .arg(changes.DataSet()->RecordCount())
                       .arg(QString::number(changes.TotalDifference(), 'f', 2))
                << Qt::endl;
            // Walks the change set's dataset up to Eof. The field pointers on changes read the
            // current record, so each pass prints one ware's house, code, name, quantity, bill
            // amount, costed amount and difference.
            for (TDataSet& ds = *changes.DataSet(); !ds.Eof(); ds.Next())
                out << QStringLiteral("  仓库 %1 货号 %2 %3 结存 %4: 按单据金额 %5, 按成本计价 %6, 差额 %7")
                           .arg(changes.HouseNameFld->AsString(), changes.WareCodeFld->AsString(), changes.WareNameFld->AsString(),
                                QString::number(changes.QtyFld->AsFloat()), QString::number(changes.BillFundFld->AsFloat(), 'f', 2),
                                QString::number(changes.CarryFundFld->AsFloat(), 'f', 2),
                                QString::number(changes.DifferenceFld->AsFloat(), 'f', 2))
                    << Qt::endl;
        }
        // The listing sits in its own block, so the change set is destroyed before the backup and
        // the carry run. With --preview the command returns 0 here, after printing and with
        // nothing changed.
        if (args.Flag(QStringLiteral("preview")))
            return 0;
    }
    const QString backup = args.Value(QStringLiteral("backup"));
    // An empty --backup value skips the backup. A given value requires sa and is made an absolute
    // path before BackupDatabase writes to it.
    if (!backup.isEmpty()) {
        RequireSa();
        try {
            TBusyBar bar(QStringLiteral("正在备份数据"));
            BackupDatabase(Db(), QFileInfo(backup).absoluteFilePath());
        } catch (const EZnError& e) {
            // A backup failure is refused under the key backup, with a message saying no carry was
            // done; the exception text is folded to one line.
            Refuse(QStringLiteral("backup"), QStringLiteral("备份失败, 没有结转: %1").arg(OneLine(e.Message())));
        }
    }
    // Step and progress lines are written only when stderr is a terminal, so redirected runs
    // produce only the listing and the summary on stdout.
    const bool terminal = isatty(fileno(stderr));
    TStockCarrier carrier;
    carrier.OnStep = [terminal](const QString& step) {
        if (terminal)
            QTextStream(stderr) << step << Qt::endl;
    };
    // shown holds the last percentage drawn, so the bar is redrawn only when the whole percent
    // changes. It starts at -1, so the first call always draws.
    int shown = -1;
    carrier.CalcProgressEvent = [terminal, &shown](int count, int position) {
        // A zero count returns here, before the division by count below.
        if (!terminal || count == 0)
            return;
        // position counts the wares still to go, so done is count minus position. For example,
        // count 200 and position 50 give done 150, percent 75 and a bar of 22 '#' and 8 '.'. The
        // qint64 product keeps done*100 from overflowing int.
        const int done = count - position;
        const int percent = int(qint64(done) * 100 / count);
        // When position reaches 0 the line is drawn even if the percent is unchanged, and a
        // newline closes the carriage-return line.
        if (percent == shown && position != 0)
            return;
        shown = percent;
        const int bar = percent * 30 / 100;
        QTextStream(stderr) << QStringLiteral("\r[%1%2] %3% %4/%5 种货品")
                                   .arg(QString(bar, QLatin1Char('#')), QString(30 - bar, QLatin1Char('.')))
                                   .arg(percent, 3).arg(done).arg(count)
                            << (position == 0 ? "\n" : "") << Qt::flush;
    };
    // Carry failures arrive as EZnError, which has a message, or EAbort, which has none. Both are
    // refused under the key carry, with text saying the database was left as it was.
    try {
        carrier.Carry(to);
    } catch (const EZnError& e) {
        Refuse(QStringLiteral("carry"), QStringLiteral("结转失败, 数据库保持原样: %1")
                                            .arg(OneLine(e.Message())));
    } catch (const EAbort&) {
        Refuse(QStringLiteral("carry"), QStringLiteral("结转失败, 数据库保持原样"));
    }
    // The result is read only after Carry has returned without an exception. Its counts of wares,
    // balance rows, negative rows and deleted bills fill the summary.
    const TStockCarrier::TCarryResult& r = carrier.Result();
    QTextStream(stdout) << QStringLiteral("结转至 %1 完成: 货品 %2 种, 结存 %3 行 (负库存 %4 行), 删除单据 %5 张.")
                               .arg(to.toString(Qt::ISODate)).arg(r.Wares).arg(r.Balances).arg(r.Negative).arg(r.Bills)
                        << Qt::endl;
    return 0;
}

} // namespace

const TCliCommand& CarryCommand()
{
    // Built once, on the first call, as a function-local static and returned by reference. It
    // holds the name, the one-line summary, the usage, the full help text and the handler.
    static const TCliCommand command{
        QStringLiteral("carry"),
        QStringLiteral("库存结转: 截止日期前的单据转为期初结存并删除"),
        QStringLiteral("znck-cli --user ID --password-file FILE carry --to D [--preview] [--backup FILE]"),
        QStringLiteral("库存结转: 按每种商品的计价方法把截止日期 D (含当天) 前的全部单据结为期初结存, 然后删除这些单据.\n"
                       "结转前先列出结存金额将改变的货品 (仓库、货号、品名、结存数量、按单据金额、按成本计价、差额).\n"
                       "  --preview     只列出这些货品, 不结转\n"
                       "在一个事务中完成: 任何失败都不改动数据库. 在终端上时标准错误上显示进度, 完成后输出一行摘要.\n"
                       "  --backup FILE 结转前先把数据库备份到该文件 (只有 sa 可以备份)\n"
                       "需要登录 (--user), 并有库存结转权限.\n"),
        CmdCarry};
    return command;
}

} // namespace cli
