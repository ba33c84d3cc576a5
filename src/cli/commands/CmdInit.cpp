/*
 * Creates the program's tables in the connected database, and with --demo also loads demo data. It
 * refuses under the key exists when the database already holds any table. Errors from
 * InitializeDatabase are refused under init, and success prints one line saying what was done.
 */
#include "Commands.h"

#include "data/Database.h"
#include "base/Errors.h"
#include "data/Schema.h"
#include "shell/Install.h"

#include <QTextStream>

namespace cli {

namespace {

int CmdInit(const TGlobal& g)
{
    TArgs args(g.Rest, {}, {QStringLiteral("demo")});
    NoPositional(args);
    Connect(g, true);
    const QStringList tables = DatabaseTables(Db());
    // Any existing table stops the run, not only one of the program's own; the message gives the
    // count and the first table's name.
    if (!tables.isEmpty())
        Refuse(QStringLiteral("exists"),
               QStringLiteral("数据库中已有数据表 (%1 个, 如 %2), 不能在其中建立程序的数据表")
                   .arg(tables.size()).arg(tables.first()));
    try {
        InitializeDatabase(Db(), args.Flag(QStringLiteral("demo")));
    } catch (const EZnError& e) {
        Refuse(QStringLiteral("init"), e.Message());
    }
    // The demo flag is read a second time only to choose which success line to print.
    QTextStream(stdout) << (args.Flag(QStringLiteral("demo")) ? QStringLiteral("已建立数据表并装入演示数据.")
                                                               : QStringLiteral("已建立数据表."))
                        << Qt::endl;
    return 0;
}

} // namespace

const TCliCommand& InitCommand()
{
    static const TCliCommand command{
        QStringLiteral("init"),
        QStringLiteral("建立程序的数据表 (--demo 同时装入演示数据)"),
        QStringLiteral("znck-cli init [--demo]"),
        QStringLiteral("在连接的数据库中建立程序的全部数据表和模板数据; --demo 同时装入演示数据.\n"
                       "数据库中已有任何数据表时拒绝 (exists). SQLite 文件不存在时新建.\n"),
        CmdInit};
    return command;
}

} // namespace cli
