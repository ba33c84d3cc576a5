/*
 * Replaces the connected database's data with the contents of a backup file. It requires exactly
 * one file argument, --yes, a login, an existing file and the sa user. It then runs
 * RestoreDatabase under a busy bar and prints the elapsed seconds.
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

int CmdRestore(const TGlobal& g)
{
    TArgs args(g.Rest, {}, {QStringLiteral("yes")});
    if (args.Positional().size() != 1)
        Usage(QStringLiteral("用法: restore FILE --yes"));
    // Without --yes the command stops with a usage message before any login or file check.
    if (!args.Flag(QStringLiteral("yes")))
        Usage(QStringLiteral("恢复后当前的数据将被备份文件中的数据替换; 请确认其他用户都已退出程序, 然后加 --yes"));
    // The path is made absolute first, so the existence check, the restore and the final message
    // all use the full path.
    const QString file = QFileInfo(args.Positional()[0]).absoluteFilePath();
    RequireLogin(g);
    // The existence check comes before Open, so a missing file is refused before the database is
    // opened.
    if (!QFileInfo::exists(file))
        Refuse(QStringLiteral("not-found"), QStringLiteral("备份文件 %1 不存在").arg(file));
    Open(g);
    RequireSa();
    QElapsedTimer timer;
    timer.start();
    try {
        TBusyBar bar(QStringLiteral("正在恢复数据"));
        RestoreDatabase(Db(), file);
    } catch (const EZnError& e) {
        Refuse(QStringLiteral("restore"), OneLine(e.Message()));
    }
    // elapsed() is in milliseconds; dividing by 1000.0 and formatting to one decimal place turns
    // 12345 ms into 12.3.
    QTextStream(stdout) << QStringLiteral("恢复完成: 数据库已换为 %1 中的数据 (%2 秒)").arg(file).arg(timer.elapsed() / 1000.0, 0, 'f', 1)
                        << Qt::endl;
    return 0;
}

} // namespace

const TCliCommand& RestoreCommand()
{
    static const TCliCommand command{
        QStringLiteral("restore"),
        QStringLiteral("从备份恢复数据库 (sa)"),
        QStringLiteral("znck-cli --user sa --password-file FILE restore FILE --yes"),
        QStringLiteral("用备份文件 FILE 中的数据替换连接的数据库中的全部数据. 只有 sa 可以恢复.\n"
                       "恢复前请确认其他用户都已退出程序; --yes 表示确认.\n"
                       "文件先经过检查; SQLite 数据库的当前文件先存一份安全副本到备份目录,\n"
                       "PostgreSQL 在一个事务中恢复: 失败时当前数据不变.\n"),
        CmdRestore};
    return command;
}

} // namespace cli
