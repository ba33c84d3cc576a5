/*
 * Copies the current file database into an empty PostgreSQL database named by --to. The target
 * string must not contain a password and must name the QPSQL provider; a password read from
 * --to-password-file is added afterwards. After Connect, the source must be a file database.
 * TMigration then copies the tables, showing progress on stderr when it is a terminal. The
 * per-table row counts and checksums are printed as a text table, followed by a description of the
 * target.
 */
#include "Commands.h"

#include "data/Database.h"
#include "base/Errors.h"
#include "data/PgErrors.h"
#include "maintenance/Migration.h"

#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace cli {

namespace {

int CmdMigrate(const TGlobal& g)
{
    TArgs args(g.Rest, {QStringLiteral("to"), QStringLiteral("to-password-file")}, {});
    NoPositional(args);
    QString target = args.Required(QStringLiteral("to"));
    // The password check runs on the string as given, before any password from the file is added,
    // so only a password typed into --to is refused.
    if (HasPassword(target))
        Usage(QStringLiteral("密码不能写在 --to 中 (会出现在进程列表里), 请用 --to-password-file FILE"));
    // The provider comparison ignores case, so qpsql is accepted too.
    if (TDatabase::ConnectionValue(target, QStringLiteral("Provider")).compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) != 0)
        Usage(QStringLiteral("--to 应为 PostgreSQL 的连接, 如 \"Provider=QPSQL;Data Source=HOST;Port=5432;Initial Catalog=DB;User ID=U\""));
    if (args.Has(QStringLiteral("to-password-file")))
        target = WithPassword(target, ReadPassword(args.Value(QStringLiteral("to-password-file"))));
    Connect(g, false);
    try {
        // RequireFileSource raises EZnError when the connected database cannot be a migration
        // source; its message is refused under migrate.
        TMigration::RequireFileSource(Db());
    } catch (const EZnError& e) {
        Refuse(QStringLiteral("migrate"), e.Message());
    }
    TMigration migration(Db(), target);
    const bool terminal = isatty(fileno(stderr));
    // The callback redraws a carriage-return line and closes it with a newline once p.Table is
    // empty; it returns true on every call.
    migration.Progress = [terminal](const TMigrationProgress& p) {
        if (terminal)
            QTextStream(stderr) << QStringLiteral("\r正在复制 %1/%2 行 (数据表 %3/%4)   ").arg(p.Done).arg(p.Total).arg(p.TableNo).arg(p.Tables)
                                << (p.Table.isEmpty() ? "\n" : "") << Qt::flush;
        return true;
    };
    QList<TMigratedTable> tables;
    try {
        tables = migration.Run();
    } catch (const EZnError& e) {
        // CR LF pairs in the error message are turned into LF before the message is refused.
        Refuse(QStringLiteral("migrate"), QStringLiteral("迁移没有成功, 服务器上的数据库没有改变: %1").arg(QString(e.Message()).replace(QLatin1String("\r\n"), QLatin1String("\n"))));
    }
    TCliTable table;
    table.AddColumn(QStringLiteral("Table"), QStringLiteral("数据表"), false);
    table.AddColumn(QStringLiteral("Rows"), QStringLiteral("行数"), true);
    table.AddColumn(QStringLiteral("Checksum"), QStringLiteral("校验和"), true);
    for (const TMigratedTable& t : tables)
        table.AddRow({t.Name, t.TargetRows, t.TargetChecksum}, {t.Name, QString::number(t.TargetRows), t.TargetChecksum});
    // The table is always written as text with an empty output name, since migrate accepts no
    // --format or --output.
    WriteCliTable(table, TCliFormat::Text, QString());
    QTextStream(stdout) << QStringLiteral("迁移完成: %1").arg(PgDescribe(target)) << Qt::endl;
    return 0;
}

} // namespace

const TCliCommand& MigrateCommand()
{
    static const TCliCommand command{
        QStringLiteral("migrate"),
        QStringLiteral("把单机版数据库迁移到 PostgreSQL 服务器上空的数据库"),
        QStringLiteral("znck-cli migrate --to \"Provider=QPSQL;Data Source=HOST;Port=5432;Initial Catalog=DB;User ID=U\" [--to-password-file FILE]"),
        QStringLiteral("把当前的单机版 (SQLite) 数据库的全部数据表复制到服务器上一个空的数据库中, 在一个事务里完成:\n"
                       "每个数据表的行数和校验和在两边核对一致后才提交; 任何失败都不会在服务器上留下数据,\n"
                       "当前数据库只被读取. 服务器的密码从文件第一行读取 (--to-password-file, \"-\" 为标准输入),\n"
                       "不能写在 --to 中; 没有给出时使用 PGPASSWORD 或 ~/.pgpass.\n"
                       "成功后列出每个数据表的行数和校验和. 数据库不是空的时拒绝 (migrate).\n"),
        CmdMigrate};
    return command;
}

} // namespace cli
