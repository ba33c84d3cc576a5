/*
 * Runs the backup command. It needs exactly one positional FILE, then logs in, opens the database
 * and demands sa. It copies the database to FILE under a busy bar and finally prints the path, the
 * size of the written file and the elapsed seconds.
 */
#include "Commands.h"
#include "Progress.h"

#include "data/Database.h"
#include "base/Errors.h"
#include "maintenance/Backup.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

namespace cli {

namespace {

QString SizeText(qint64 bytes)
{
    // Sizes of 1 MiB and up are shown in MB, smaller ones in KB, each with one decimal. Example:
    // 1572864 bytes gives "1.5 MB" and 512 bytes gives "0.5 KB".
    return bytes >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1)
                                : QStringLiteral("%1 KB").arg(double(bytes) / 1024, 0, 'f', 1);
}

int CmdBackup(const TGlobal& g)
{
    TArgs args(g.Rest, {}, {});
    if (args.Positional().size() != 1)
        Usage(QStringLiteral("用法: backup FILE"));
    // The path is made absolute so the result line names the full location of the written file.
    const QString file = QFileInfo(args.Positional()[0]).absoluteFilePath();
    RequireLogin(g);
    Open(g);
    RequireSa();
    QElapsedTimer timer;
    timer.start();
    try {
        // The bar lives only inside the try, so its thread is stopped and its line erased before
        // either the refusal or the result is written.
        TBusyBar bar(QStringLiteral("正在备份数据"));
        BackupDatabase(Db(), file);
    } catch (const EZnError& e) {
        // Any EZnError from the backup becomes a refusal keyed "backup", with its message folded
        // to one line.
        Refuse(QStringLiteral("backup"), OneLine(e.Message()));
    }
    // The size is read from FILE after the backup has replaced it.
    QTextStream(stdout) << QStringLiteral("备份完成: %1 (%2, %3 秒)")
                               .arg(file, SizeText(QFileInfo(file).size()))
                               .arg(timer.elapsed() / 1000.0, 0, 'f', 1)
                        << Qt::endl;
    return 0;
}

} // namespace

const TCliCommand& BackupCommand()
{
    static const TCliCommand command{
        QStringLiteral("backup"),
        QStringLiteral("备份数据库 (sa)"),
        QStringLiteral("znck-cli --user sa --password-file FILE backup FILE"),
        QStringLiteral("把连接的数据库备份到 FILE: SQLite 为检查过的数据库副本, PostgreSQL 为 pg_dump 的文件.\n"
                       "已有的 FILE 只在新备份完整写好后才被替换. 只有 sa 可以备份.\n"
                       "在终端上时标准错误上显示进度, 完成时打印一行结果.\n"),
        CmdBackup};
    return command;
}

} // namespace cli
