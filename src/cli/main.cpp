// znck-cli: the program's data for scripts and cron jobs, on the same core as the windows and
// without a display. Exit codes: 0 success, 1 a finding or a refused operation, 2 wrong usage.
#include "Output.h"
#include "Post.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "data/Prompt.h"
#include "data/Schema.h"
#include "documents/BillQuery.h"
#include "maintenance/Backup.h"
#include "data/PgErrors.h"
#include "maintenance/Migration.h"
#include "masterdata/IdFlds.h"
#include "masterdata/import/Importers.h"
#include "services/OpLogSet.h"
#include "services/Operator.h"
#include "services/Rights.h"
#include "shell/AppInit.h"
#include "shell/DBConfiger.h"
#include "shell/Home.h"
#include "shell/Install.h"
#include "stock/StockCarrier.h"
#include "stock/StockCheck.h"
#include "stock/StockSets.h"
#include "stock/Totals.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QTextStream>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

// A failure the program reports as "错误[key]: message" and ends with `code`.
struct ECliError {
    int Code;
    QString Key;
    QString Message;
};

[[noreturn]] void Usage(const QString& message) { throw ECliError{2, QStringLiteral("usage"), message}; }
[[noreturn]] void Refuse(const QString& key, const QString& message) { throw ECliError{1, key, message}; }

void PrintErr(const QString& text)
{
    QTextStream err(stderr);
    err << text << Qt::endl;
}

// Core code reports through the prompter: here every message goes to standard error and every
// question is answered "no", so nothing is done that nobody confirmed.
class TStderrPrompter : public IPrompter {
public:
    bool Prompt(TPromptKind kind, const QString& text, TPromptButtons) override
    {
        QString t = text;
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        PrintErr(kind == TPromptKind::Info ? t : QStringLiteral("提示: ") + t);
        return false;
    }
};

struct TCommandHelp {
    QString Name;
    QString Usage;
    QString Text;
};

const QString ProgramHelp = QStringLiteral(
    "用法: znck-cli [--home DIR | --connect \"Provider=...;...\" [--connect-password-file FILE]] [--user ID --password-file FILE] COMMAND ...\n"
    "\n"
    "仓库管理系统的命令行程序, 不需要显示器, 供脚本和定时任务使用.\n"
    "\n"
    "连接:\n"
    "  --home DIR           使用该文件夹中的 cfg.ini (默认: $ZNCK_HOME 或用户数据文件夹)\n"
    "  --connect TEXT       直接使用连接字符串, 如 \"Provider=QSQLITE;Data Source=/path/znck.db\"\n"
    "                       或 \"Provider=QPSQL;Data Source=HOST;Port=5432;Initial Catalog=DB;User ID=U\";\n"
    "                       密码不能写在其中 (会出现在进程列表里)\n"
    "  --connect-password-file FILE\n"
    "                       从文件第一行读取服务器的密码 (\"-\" 为标准输入);\n"
    "                       没有给出时使用 PGPASSWORD 或 ~/.pgpass\n"
    "登录:\n"
    "  --user ID            操作员登录名\n"
    "  --password-file FILE 从文件第一行读取密码 (\"-\" 为标准输入); 密码从不写在命令行上\n"
    "\n"
    "命令:\n"
    "  init     建立程序的数据表 (--demo 同时装入演示数据)\n"
    "  stock    某日的库存列表\n"
    "  totals   期间汇总\n"
    "  ledger   商品、仓库或部门的明细账\n"
    "  check    库存自检, 有发现时退出码为 1\n"
    "  bills    查询入库、出库、调拨或盘点单据\n"
    "  post     从 CSV 文件过账单据 (全部成功或全部不存)\n"
    "  backup   备份数据库 (sa)\n"
    "  restore  从备份恢复数据库 (sa)\n"
    "  carry    库存结转: 截止日期前的单据转为期初结存并删除\n"
    "  migrate  把单机版数据库迁移到 PostgreSQL 服务器上空的数据库\n"
    "  log      操作日志: 谁在什么时候改了什么\n"
    "\n"
    "输出: --format text|csv|tsv|json|xlsx, --output FILE (文本格式默认为标准输出)\n"
    "退出码: 0 成功, 1 发现问题或操作被拒绝, 2 用法错误. 错误写在标准错误上:\n"
    "  错误[关键字]: 说明\n"
    "每个命令的说明: znck-cli COMMAND --help\n");

const QList<TCommandHelp>& Commands()
{
    static const QList<TCommandHelp> list = {
        {QStringLiteral("init"), QStringLiteral("znck-cli init [--demo]"),
         QStringLiteral("在连接的数据库中建立程序的全部数据表和模板数据; --demo 同时装入演示数据.\n"
                        "数据库中已有任何数据表时拒绝 (exists). SQLite 文件不存在时新建.\n")},
        {QStringLiteral("stock"),
         QStringLiteral("znck-cli stock --date D [--house ID] [--class CODE] [--hide-zero] [--warning] [--format F] [--output FILE]"),
         QStringLiteral("某日 (D, 如 2008-02-01) 结束时每种商品的库存数量、金额和均价.\n"
                        "  --house ID   只看一个仓库 (默认全部仓库)\n"
                        "  --class CODE 商品类别编码 (含下级类别)\n"
                        "  --hide-zero  不列库存为零的商品\n"
                        "  --warning    只列低于库存下限的商品\n"
                        "登录时需要库存查询权限.\n")},
        {QStringLiteral("totals"),
         QStringLiteral("znck-cli totals --from D1 --to D2 [--by house|ware|class] [--house ID] [--format F] [--output FILE]"),
         QStringLiteral("期间汇总: 期初、入库、出库、调拨、盘点和期末.\n"
                        "  --by house   按仓库 (默认)\n"
                        "  --by ware    按商品\n"
                        "  --by class   按商品类别\n"
                        "  --house ID   按商品或类别汇总时只看一个仓库\n"
                        "登录时需要汇总报表权限.\n")},
        {QStringLiteral("ledger"),
         QStringLiteral("znck-cli ledger ware|house|dept ID --from D1 --to D2 [--house ID] [--format F] [--output FILE]"),
         QStringLiteral("明细账: 期初一行, 然后每笔收发和结存.\n"
                        "  ware ID   商品的数量金额明细账 (--house 只看一个仓库)\n"
                        "  house ID  仓库的金额明细账\n"
                        "  dept ID   部门的领用明细账\n"
                        "登录时需要明细报表权限.\n")},
        {QStringLiteral("check"), QStringLiteral("znck-cli check [--format F] [--output FILE]"),
         QStringLiteral("库存自检, 只读不写: 每个仓库每种商品按明细账计算的结存等于汇总的结存;\n"
                        "每张单据都有明细, 每行明细都有主单; 单号和货号不重复; 较早的结转没有留下结存.\n"
                        "操作日志的校验链完整: 在程序之外修改、删除或插入的日志报出第一条的位置.\n"
                        "列出发现的问题 (关键字: stock-mismatch, orphan-line, empty-bill, duplicate-code, old-carry, oplog-chain);\n"
                        "有任何发现时退出码为 1. 登录时需要库存查询权限.\n")},
        {QStringLiteral("log"),
         QStringLiteral("znck-cli log --from D1 --to D2 [--user ID] [--action A] [--format F] [--output FILE]"),
         QStringLiteral("操作日期在 D1 到 D2 之间的操作日志, 从早到晚: 时间、操作员、动作、对象和改动的字段 (原值→新值).\n"
                        "  --user ID    只看一个操作员\n"
                        "  --action A   只看一种动作 (新增, 修改, 删除, 审核, 取消审核, 登录, 登录失败, 导入, 结转, ...)\n"
                        "登录时需要查看操作日志权限. 日志的校验链由 check 检查.\n")},
        {QStringLiteral("bills"),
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
                        "  --handman ID       经手人\n"
                        "  --house ID         仓库 (入库、出库、盘点单)\n"
                        "  --batch TEXT       批号 (入库、出库单)\n"
                        "  --dept ID          部门 (入库、出库单)\n"
                        "  --type ID          出入库类型 (入库、出库单)\n"
                        "  --supplier ID      供货商 (入库单)\n"
                        "  --client ID        客户 (出库单)\n"
                        "  --in ID, --out ID  调入、调出仓库 (调拨单)\n"
                        "登录时需要明细报表权限.\n")},
        {QStringLiteral("post"), QStringLiteral("znck-cli --user ID --password-file FILE post putin|takeout|move|regulate FILE.csv [--format F] [--output FILE]"),
         QStringLiteral("从 CSV 文件保存单据, 与单据窗口的保存相同: 操作权限、仓库权限、必填项目、数量和库存检查.\n"
                        "文件为 UTF-8 (或 GBK), 第 1 行为列名 (不分大小写, 次序不限), 以后每行一条明细;\n"
                        "单号 (BillNo) 相同的各行组成一张单据, 单据的项目取自它的第一行, 以后各行可以空着或重复.\n"
                        "全部单据在一个事务中保存: 有一张被拒绝时什么也不保存, 并报告行号和原因 (退出码 1).\n"
                        "成功时列出每张单据的单号、编号、行数和金额.\n"
                        "需要登录 (--user), 并有新增该种单据的权限.\n"
                        "\n") + PostColumnsHelp()},
        {QStringLiteral("import"),
         QStringLiteral("znck-cli --user ID --password-file FILE import ware|supplier|client|house|employee|dept FILE [--sheet NAME]"),
         QStringLiteral("从电子表格导入基础资料, 与资料窗口的“导入”相同: 货品、供应商、客户、仓库、员工或部门.\n"
                        "FILE 可以是 .xlsx、.xls 或 .csv/.txt (UTF-8 或 GBK; 逗号、分号或制表符分隔).\n"
                        "第 1 行为列标题; 标题与资料项目名称 (如 品名、规格、单位名称) 完全相同的列被导入, 其余列不用.\n"
                        "  --sheet NAME  工作表的名称或序号 (从 1 起; 默认第一个)\n"
                        "全部行在一个事务中保存: 有名称为空、数字或类别不对的行时什么也不保存, 并列出行号 (退出码 1).\n"
                        "在终端上时标准错误上显示进度, 完成时打印一行结果.\n"
                        "需要登录 (--user), 并有添加该种资料的权限.\n")},
        {QStringLiteral("backup"), QStringLiteral("znck-cli --user sa --password-file FILE backup FILE"),
         QStringLiteral("把连接的数据库备份到 FILE: SQLite 为检查过的数据库副本, PostgreSQL 为 pg_dump 的文件.\n"
                        "已有的 FILE 只在新备份完整写好后才被替换. 只有 sa 可以备份.\n"
                        "在终端上时标准错误上显示进度, 完成时打印一行结果.\n")},
        {QStringLiteral("restore"), QStringLiteral("znck-cli --user sa --password-file FILE restore FILE --yes"),
         QStringLiteral("用备份文件 FILE 中的数据替换连接的数据库中的全部数据. 只有 sa 可以恢复.\n"
                        "恢复前请确认其他用户都已退出程序; --yes 表示确认.\n"
                        "文件先经过检查; SQLite 数据库的当前文件先存一份安全副本到备份目录,\n"
                        "PostgreSQL 在一个事务中恢复: 失败时当前数据不变.\n")},
        {QStringLiteral("carry"), QStringLiteral("znck-cli --user ID --password-file FILE carry --to D [--backup FILE]"),
         QStringLiteral("库存结转: 按每种商品的计价方法把截止日期 D (含当天) 前的全部单据结为期初结存, 然后删除这些单据.\n"
                        "在一个事务中完成: 任何失败都不改动数据库. 在终端上时标准错误上显示进度, 完成后输出一行摘要.\n"
                        "  --backup FILE 结转前先把数据库备份到该文件 (只有 sa 可以备份)\n"
                        "需要登录 (--user), 并有库存结转权限.\n")},
        {QStringLiteral("migrate"), QStringLiteral("znck-cli migrate --to \"Provider=QPSQL;Data Source=HOST;Port=5432;Initial Catalog=DB;User ID=U\" [--to-password-file FILE]"),
         QStringLiteral("把当前的单机版 (SQLite) 数据库的全部数据表复制到服务器上一个空的数据库中, 在一个事务里完成:\n"
                        "每个数据表的行数和校验和在两边核对一致后才提交; 任何失败都不会在服务器上留下数据,\n"
                        "当前数据库只被读取. 服务器的密码从文件第一行读取 (--to-password-file, \"-\" 为标准输入),\n"
                        "不能写在 --to 中; 没有给出时使用 PGPASSWORD 或 ~/.pgpass.\n"
                        "成功后列出每个数据表的行数和校验和. 数据库不是空的时拒绝 (migrate).\n")},
    };
    return list;
}

const TCommandHelp* FindCommand(const QString& name)
{
    for (const TCommandHelp& c : Commands())
        if (c.Name == name)
            return &c;
    return nullptr;
}

// The arguments after the command: "--name value" options, "--flag" switches and positionals.
class TArgs {
public:
    TArgs(const QStringList& args, const QStringList& valued, const QStringList& flags)
    {
        for (int i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            if (a.startsWith(QLatin1String("--"))) {
                const QString name = a.mid(2);
                if (flags.contains(name)) {
                    m_flags << name;
                } else if (valued.contains(name)) {
                    if (i + 1 >= args.size())
                        Usage(QStringLiteral("选项 %1 缺少值").arg(a));
                    if (m_values.contains(name))
                        Usage(QStringLiteral("选项 %1 重复").arg(a));
                    m_values.insert(name, args[++i]);
                } else {
                    Usage(QStringLiteral("未知选项 %1").arg(a));
                }
            } else {
                m_positional << a;
            }
        }
    }
    bool Flag(const QString& name) const { return m_flags.contains(name); }
    bool Has(const QString& name) const { return m_values.contains(name); }
    QString Value(const QString& name) const { return m_values.value(name); }
    QString Required(const QString& name) const
    {
        if (!Has(name))
            Usage(QStringLiteral("缺少选项 --%1").arg(name));
        return Value(name);
    }
    QDate Date(const QString& name) const
    {
        const QString text = Required(name);
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (!d.isValid())
            Usage(QStringLiteral("--%1 的日期 \"%2\" 无效, 应写作 YYYY-MM-DD").arg(name, text));
        return d;
    }
    int Id(const QString& name) const
    {
        bool ok = false;
        const int v = Required(name).toInt(&ok);
        if (!ok || v < 1)
            Usage(QStringLiteral("--%1 应为正整数: %2").arg(name, Value(name)));
        return v;
    }
    const QStringList& Positional() const { return m_positional; }

private:
    QMap<QString, QString> m_values;
    QStringList m_flags;
    QStringList m_positional;
};

const QStringList OutputOptions = {QStringLiteral("format"), QStringLiteral("output")};

struct TGlobal {
    QString Home;
    QString Connect;
    QString ConnectPasswordFile;
    QString User;
    QString PasswordFile;
    QString Command;
    QStringList Rest;
    bool Help = false;
    bool Manual = false;
};

// Any command line is visible to every user of the machine, so a connection given there must not
// carry a password; "Pwd" is refused too, as a user may well write it.
bool HasPassword(const QString& connection)
{
    return !TDatabase::ConnectionValue(connection, QStringLiteral("Password")).isEmpty()
        || !TDatabase::ConnectionValue(connection, QStringLiteral("Pwd")).isEmpty();
}

// The connection with the password read from a file in place of any (empty) one it names.
QString WithPassword(const QString& connection, const QString& password)
{
    TDBConfiger::CheckConnectionValue(QStringLiteral("密码"), password);
    QStringList items = connection.split(u';', Qt::SkipEmptyParts);
    items.removeIf([](const QString& item) {
        const QString key = item.section(u'=', 0, 0).trimmed();
        return item.contains(u'=') && (key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0
                                       || key.compare(QLatin1String("Pwd"), Qt::CaseInsensitive) == 0);
    });
    items << QStringLiteral("Password=%1").arg(password);
    return items.join(u';') + u';';
}

TGlobal ParseGlobal(const QStringList& args)
{
    TGlobal g;
    int i = 0;
    auto value = [&](const QString& opt) {
        if (i + 1 >= args.size())
            Usage(QStringLiteral("选项 %1 缺少值").arg(opt));
        return args[++i];
    };
    for (; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            g.Help = true;
        else if (a == QLatin1String("--help-man"))
            g.Manual = true;
        else if (a == QLatin1String("--home"))
            g.Home = value(a);
        else if (a == QLatin1String("--connect"))
            g.Connect = value(a);
        else if (a == QLatin1String("--connect-password-file"))
            g.ConnectPasswordFile = value(a);
        else if (a == QLatin1String("--user"))
            g.User = value(a);
        else if (a == QLatin1String("--password-file"))
            g.PasswordFile = value(a);
        else if (a == QLatin1String("--password"))
            Usage(QStringLiteral("密码不能写在命令行上, 请用 --password-file FILE"));
        else if (a.startsWith(QLatin1String("-")))
            Usage(QStringLiteral("未知选项 %1").arg(a));
        else {
            g.Command = a;
            g.Rest = args.mid(i + 1);
            break;
        }
    }
    if (!g.Home.isEmpty() && !g.Connect.isEmpty())
        Usage(QStringLiteral("--home 和 --connect 只能用一个"));
    if (HasPassword(g.Connect))
        Usage(QStringLiteral("密码不能写在 --connect 中 (会出现在进程列表里), 请用 --connect-password-file FILE"));
    if (!g.ConnectPasswordFile.isEmpty() && g.Connect.isEmpty())
        Usage(QStringLiteral("--connect-password-file 要和 --connect 一起使用"));
    if (g.ConnectPasswordFile == QLatin1String("-") && g.PasswordFile == QLatin1String("-"))
        Usage(QStringLiteral("--connect-password-file 和 --password-file 不能都从标准输入读取"));
    if (g.User.isEmpty() != g.PasswordFile.isEmpty())
        Usage(QStringLiteral("--user 和 --password-file 要一起使用"));
    return g;
}

QString ReadPassword(const QString& fileName)
{
    QFile f;
    const bool opened = fileName == QLatin1String("-") ? f.open(stdin, QIODevice::ReadOnly)
                                                       : (f.setFileName(fileName), f.open(QIODevice::ReadOnly));
    if (!opened)
        Refuse(QStringLiteral("password-file"), QStringLiteral("无法读取密码文件 %1: %2").arg(fileName, f.errorString()));
    QString line = QString::fromUtf8(f.readLine());
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

// The connection the windows would use: --connect, else cfg.ini of the home folder.
QString ConnectionOf(const TGlobal& g)
{
    if (!g.Connect.isEmpty()) {
        if (g.ConnectPasswordFile.isEmpty())
            return g.Connect;
        try {
            return WithPassword(g.Connect, ReadPassword(g.ConnectPasswordFile));
        } catch (const EZnError& e) {
            Refuse(QStringLiteral("password-file"), e.Message());
        }
    }
    if (!QFileInfo::exists(ConfigFilePath()))
        Refuse(QStringLiteral("no-config"),
               QStringLiteral("没有找到连接设置 %1, 请用 --connect 指定数据库").arg(ConfigFilePath()));
    TDBConfiger config;
    if (!config.LoadError.isEmpty())
        Refuse(QStringLiteral("config"), config.LoadError);
    const QString conn = config.ConnectionString();
    if (conn.isEmpty())
        Refuse(QStringLiteral("config"), QStringLiteral("%1 中没有可用的连接设置").arg(ConfigFilePath()));
    return conn;
}

void Connect(const TGlobal& g, bool create)
{
    try {
        Db().Open(ConnectionOf(g), create);
    } catch (const EZnError& e) {
        Refuse(QStringLiteral("connect"), QStringLiteral("连接数据库失败: %1").arg(e.Message()));
    }
}

void Login(const TGlobal& g)
{
    if (g.User.isEmpty())
        return;
    const QString password = ReadPassword(g.PasswordFile);
    if (!LoginOperator(g.User, password))
        Refuse(QStringLiteral("login"), QStringLiteral("操作员 %1 登录失败: 登录名或密码不对").arg(g.User));
}

// A logged-in operator needs the right the window of the same list needs.
void RequireRight(int right)
{
    if (!CurrentOperator().IsEmpty() && !CurrentOperator().HasRight(right))
        Refuse(QStringLiteral("no-right"),
               QStringLiteral("对不起,您没有该功能的操作权限,请与管理员联系(%1).").arg(right));
}

// The output options, checked before anything is read.
TCliFormat FormatOf(const TArgs& args)
{
    TCliFormat format = TCliFormat::Text;
    if (args.Has(QStringLiteral("format")) && !ParseCliFormat(args.Value(QStringLiteral("format")), &format))
        Usage(QStringLiteral("未知的输出格式 %1 (text, csv, tsv, json, xlsx)").arg(args.Value(QStringLiteral("format"))));
    const QString file = args.Value(QStringLiteral("output"));
    if (format == TCliFormat::Xlsx && (file.isEmpty() || file == QLatin1String("-")))
        Usage(QStringLiteral("xlsx 格式需要用 --output 指定文件"));
    return format;
}

void Output(TDataSet& ds, const TArgs& args)
{
    const TCliFormat format = FormatOf(args);
    const QString file = args.Value(QStringLiteral("output"));
    try {
        WriteCliTable(TCliTable::FromDataSet(ds), format, file);
    } catch (const EZnError& e) {
        Refuse(QStringLiteral("output"), e.Message());
    }
}

void NoPositional(const TArgs& args)
{
    if (!args.Positional().isEmpty())
        Usage(QStringLiteral("多余的参数 %1").arg(args.Positional().first()));
}

int CmdInit(const TGlobal& g)
{
    TArgs args(g.Rest, {}, {QStringLiteral("demo")});
    NoPositional(args);
    Connect(g, true);
    const QStringList tables = DatabaseTables(Db());
    if (!tables.isEmpty())
        Refuse(QStringLiteral("exists"),
               QStringLiteral("数据库中已有数据表 (%1 个, 如 %2), 不能在其中建立程序的数据表")
                   .arg(tables.size()).arg(tables.first()));
    try {
        InitializeDatabase(Db(), args.Flag(QStringLiteral("demo")));
    } catch (const EZnError& e) {
        Refuse(QStringLiteral("init"), e.Message());
    }
    QTextStream(stdout) << (args.Flag(QStringLiteral("demo")) ? QStringLiteral("已建立数据表并装入演示数据.")
                                                               : QStringLiteral("已建立数据表."))
                        << Qt::endl;
    return 0;
}

// Connects, loads what every list needs and logs in.
void Open(const TGlobal& g)
{
    Connect(g, false);
    try {
        InitializeProgram();
    } catch (const EZnError& e) {
        Refuse(QStringLiteral("database"), QStringLiteral("无法使用该数据库: %1").arg(e.Message()));
    }
    Login(g);
}

int CmdStock(const TGlobal& g)
{
    TArgs args(g.Rest, QStringList{QStringLiteral("date"), QStringLiteral("house"), QStringLiteral("class")} + OutputOptions,
               {QStringLiteral("hide-zero"), QStringLiteral("warning")});
    NoPositional(args);
    const QDate date = args.Date(QStringLiteral("date"));
    const int house = args.Has(QStringLiteral("house")) ? args.Id(QStringLiteral("house")) : -1;
    FormatOf(args);
    Open(g);
    RequireRight(rtStockQuery);
    TWareStockSetHWhere where;
    where.Reset();
    where.EndDateFld->SetValue(date.startOfDay());
    where.HouseId2Fld->SetValue(house);
    where.ClassIdFld->SetValue(args.Value(QStringLiteral("class")));
    where.HideZeroFld->SetValue(args.Flag(QStringLiteral("hide-zero")));
    where.WarningFld->SetValue(args.Flag(QStringLiteral("warning")));
    TWareStockSetH set;
    set.Open(where);
    Output(*set.DataSet(), args);
    return 0;
}

struct TPeriod {
    QDate From, To;
};

TPeriod PeriodOf(const TArgs& args)
{
    const TPeriod p{args.Date(QStringLiteral("from")), args.Date(QStringLiteral("to"))};
    if (p.From > p.To)
        Usage(QStringLiteral("--from 不能晚于 --to"));
    return p;
}

// The criteria look their names up in the shared master sets: made only once connected.
void FillPeriod(TPeriodWhere& where, const TPeriod& p)
{
    where.Reset();
    where.BeginDateFld->SetValue(p.From.startOfDay());
    where.EndDateFld->SetValue(p.To.startOfDay());
}

int CmdTotals(const TGlobal& g)
{
    TArgs args(g.Rest, QStringList{QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("by"), QStringLiteral("house")} + OutputOptions, {});
    NoPositional(args);
    const QString by = args.Has(QStringLiteral("by")) ? args.Value(QStringLiteral("by")) : QStringLiteral("house");
    if (by != QLatin1String("house") && by != QLatin1String("ware") && by != QLatin1String("class"))
        Usage(QStringLiteral("--by 应为 house, ware 或 class: %1").arg(by));
    const int house = args.Has(QStringLiteral("house")) ? args.Id(QStringLiteral("house")) : -1;
    if (by == QLatin1String("house") && house > 0)
        Usage(QStringLiteral("按仓库汇总时不能再指定 --house"));
    const TPeriod period = PeriodOf(args);
    FormatOf(args);
    Open(g);
    RequireRight(rtSummaryReports);
    TPeriodWhere where;
    FillPeriod(where, period);
    where.HouseId2Fld->SetValue(house);
    std::unique_ptr<TTotalSetBase> set;
    if (by == QLatin1String("house")) {
        auto s = std::make_unique<THouseTotalSet>();
        s->Open(where);
        set = std::move(s);
    } else if (by == QLatin1String("ware")) {
        std::unique_ptr<TWareTotalSet> s = house > 0 ? std::make_unique<TWareTotalSetH>() : std::make_unique<TWareTotalSet>();
        s->Open(where);
        set = std::move(s);
    } else {
        std::unique_ptr<TWclassTotalSet> s = house > 0 ? std::make_unique<TWclassTotalSetH>() : std::make_unique<TWclassTotalSet>();
        s->Open(where);
        set = std::move(s);
    }
    Output(*set->DataSet(), args);
    return 0;
}

int CmdLedger(const TGlobal& g)
{
    TArgs args(g.Rest, QStringList{QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("house")} + OutputOptions, {});
    if (args.Positional().size() != 2)
        Usage(QStringLiteral("用法: ledger ware|house|dept ID --from D1 --to D2"));
    const QString kind = args.Positional()[0];
    bool ok = false;
    const int id = args.Positional()[1].toInt(&ok);
    if (kind != QLatin1String("ware") && kind != QLatin1String("house") && kind != QLatin1String("dept"))
        Usage(QStringLiteral("明细账应为 ware, house 或 dept: %1").arg(kind));
    if (!ok || id < 1)
        Usage(QStringLiteral("编号应为正整数: %1").arg(args.Positional()[1]));
    if (kind != QLatin1String("ware") && args.Has(QStringLiteral("house")))
        Usage(QStringLiteral("--house 只用于商品明细账"));
    const TPeriod period = PeriodOf(args);
    const int house = args.Has(QStringLiteral("house")) ? args.Id(QStringLiteral("house")) : -1;
    FormatOf(args);
    Open(g);
    RequireRight(rtDetailReports);
    TPeriodWhere where;
    FillPeriod(where, period);
    if (kind == QLatin1String("ware")) {
        if (!where.TakeWare(id))
            Refuse(QStringLiteral("not-found"), QStringLiteral("没有编号为 %1 的商品").arg(id));
        where.HouseId2Fld->SetValue(house);
        TWareDetailSetH set;
        set.Open(where);
        Output(*set.DataSet(), args);
    } else if (kind == QLatin1String("house")) {
        where.HouseIdFld->SetValue(id);
        THouseDetailSet set;
        set.Open(where);
        Output(*set.DataSet(), args);
    } else {
        where.DeptIdFld->SetValue(id);
        TDeptDetailSet set;
        set.Open(where);
        Output(*set.DataSet(), args);
    }
    return 0;
}

int CmdCheck(const TGlobal& g)
{
    TArgs args(g.Rest, OutputOptions, {});
    NoPositional(args);
    const TCliFormat format = FormatOf(args);
    if (format == TCliFormat::Xlsx)
        Usage(QStringLiteral("check 不能输出 xlsx"));
    Open(g);
    RequireRight(rtStockQuery);
    const bool terminal = isatty(fileno(stderr));
    const std::vector<TStockFinding> findings = CheckStock(Db(), [terminal](int done, int total) {
        if (terminal)
            QTextStream(stderr) << QStringLiteral("\r正在检查仓库 %1/%2").arg(done).arg(total) << (done == total ? "\n" : "") << Qt::flush;
    });
    TCliTable table;
    table.AddColumn(QStringLiteral("Key"), QStringLiteral("关键字"), false);
    table.AddColumn(QStringLiteral("Text"), QStringLiteral("发现"), false);
    for (const TStockFinding& f : findings)
        table.AddRow({f.Key, f.Text}, {f.Key, f.Text});
    if (findings.empty() && format == TCliFormat::Text) {
        QTextStream(stdout) << QStringLiteral("库存自检完成, 没有发现问题.") << Qt::endl;
        return 0;
    }
    try {
        WriteCliTable(table, format, args.Value(QStringLiteral("output")));
    } catch (const EZnError& e) {
        Refuse(QStringLiteral("output"), e.Message());
    }
    if (!findings.empty())
        PrintErr(QStringLiteral("错误[check]: 库存自检发现 %1 个问题").arg(int(findings.size())));
    return findings.empty() ? 0 : 1;
}

int CmdLog(const TGlobal& g)
{
    TArgs args(g.Rest, QStringList{QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("user"), QStringLiteral("action")} + OutputOptions, {});
    NoPositional(args);
    const TPeriod p = PeriodOf(args);
    FormatOf(args);
    TOpLogCriteria criteria;
    criteria.From = p.From;
    criteria.To = p.To;
    criteria.LoginId = args.Value(QStringLiteral("user"));
    criteria.Action = args.Value(QStringLiteral("action"));
    if (!criteria.Action.isEmpty() && !OpAction::All().contains(criteria.Action))
        Usage(QStringLiteral("未知的动作 %1 (%2)").arg(criteria.Action, OpAction::All().join(QStringLiteral(", "))));
    Open(g);
    RequireRight(rtViewOpLog);
    TOpLogSet set;
    set.Query(criteria, 0);
    Output(*set.DataSet(), args);
    return 0;
}

struct TBillKindArg {
    QString Name;
    TBillKind Kind;
};

TBillKind BillKindOf(const QString& name)
{
    static const QList<TBillKindArg> kinds{{QStringLiteral("putin"), bkPutin},
                                           {QStringLiteral("takeout"), bkTakeout},
                                           {QStringLiteral("move"), bkMove},
                                           {QStringLiteral("regulate"), bkRegulate}};
    for (const TBillKindArg& k : kinds)
        if (k.Name == name)
            return k.Kind;
    Usage(QStringLiteral("单据种类应为 putin, takeout, move 或 regulate: %1").arg(name));
}

// Puts a criterion into the one record of a criteria set.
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
    QMap<QString, int> idValues;
    for (const QString& name : ids + kindIds)
        if (args.Has(name))
            idValues.insert(name, args.Id(name));
    const TPeriod period = PeriodOf(args);
    FormatOf(args);
    Open(g);
    RequireRight(rtDetailReports);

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

// Commands that write need an operator, as the windows do.
void RequireLogin(const TGlobal& g)
{
    if (g.User.isEmpty())
        Usage(QStringLiteral("%1 需要登录: --user ID --password-file FILE").arg(g.Command));
}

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
    if (!file.open(QIODevice::ReadOnly))
        Refuse(QStringLiteral("not-found"), QStringLiteral("无法读取文件 %1: %2").arg(fileName, file.errorString()));
    const QByteArray csv = file.readAll();
    Open(g);
    const TBillKindInfo& info = kind == bkPutin ? PutinKind() : kind == bkTakeout ? TakeoutKind() : kind == bkMove ? MoveKind() : RegulateKind();
    RequireRight(info.CreateRight);
    std::vector<TPostedBill> bills;
    try {
        bills = PostBillsCsv(kind, csv, [](const QString& text) { PrintErr(text); });
    } catch (const EPostRefused& e) {
        Refuse(e.Key, QStringLiteral("%1: %2; 没有保存任何单据").arg(QFileInfo(fileName).fileName(), e.Message));
    }
    TCliTable table;
    table.AddColumn(QStringLiteral("BillNo"), QStringLiteral("单号"), false);
    table.AddColumn(QStringLiteral("Code"), QStringLiteral("编号"), false);
    table.AddColumn(QStringLiteral("Id"), QStringLiteral("Id"), true);
    table.AddColumn(QStringLiteral("Lines"), QStringLiteral("行数"), true);
    table.AddColumn(QStringLiteral("Fund"), QStringLiteral("金额"), true);
    int lines = 0;
    for (const TPostedBill& b : bills) {
        table.AddRow({b.BillNo, b.Code, b.Id, b.Lines, b.Fund},
                     {b.BillNo, b.Code, QString::number(b.Id), QString::number(b.Lines), QString::number(b.Fund, 'f', 2)});
        lines += b.Lines;
    }
    try {
        WriteCliTable(table, format, args.Value(QStringLiteral("output")));
    } catch (const EZnError& e) {
        Refuse(QStringLiteral("output"), e.Message());
    }
    const QString summary = QStringLiteral("已保存 %1 张单据, %2 行明细.").arg(bills.size()).arg(lines);
    if (format == TCliFormat::Text && args.Value(QStringLiteral("output")).isEmpty())
        QTextStream(stdout) << summary << Qt::endl;
    else
        PrintErr(summary);
    return 0;
}

// Rows counted on standard error while an import reads and saves them, only on a terminal.
class TCountBar {
public:
    explicit TCountBar(const QString& title) : m_title(title.toUtf8()), m_tty(isatty(fileno(stderr))) {}
    ~TCountBar()
    {
        if (m_shown) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
        }
    }
    void Step(int position, int count)
    {
        const int percent = count > 0 ? int(qint64(position) * 100 / count) : 100;
        if (!m_tty || percent == m_percent)
            return;
        m_percent = percent;
        m_shown = true;
        const int width = 30;
        const std::string bar(size_t(percent * width / 100), '=');
        std::fprintf(stderr, "\r%s [%-30s] %3d%% %d/%d", m_title.constData(), bar.c_str(), percent, position, count);
        std::fflush(stderr);
    }

private:
    QByteArray m_title;
    bool m_tty;
    bool m_shown = false;
    int m_percent = -1;
};

int CmdImport(const TGlobal& g)
{
    TArgs args(g.Rest, {QStringLiteral("sheet")}, {});
    if (args.Positional().size() != 2)
        Usage(QStringLiteral("用法: import %1 FILE").arg(TDataImporter::KindNames().join(u'|')));
    TImportKind kind;
    if (!TDataImporter::KindFromName(args.Positional()[0], &kind))
        Usage(QStringLiteral("未知的资料种类 %1, 应为 %2").arg(args.Positional()[0], TDataImporter::KindNames().join(u'|')));
    const QString fileName = args.Positional()[1];
    RequireLogin(g);
    Open(g);
    auto importer = TDataImporter::Create(kind);
    RequireRight(importer->Right());

    TSheetData sheet;
    try {
        auto book = TSpreadsheet::Open(fileName);
        int index = 0;
        if (args.Has(QStringLiteral("sheet"))) {
            const QString wanted = args.Value(QStringLiteral("sheet"));
            bool number = false;
            const int n = wanted.toInt(&number);
            index = number ? n - 1 : int(book->SheetNames().indexOf(wanted));
            if (index < 0 || index >= book->SheetNames().size())
                Refuse(QStringLiteral("sheet"), QStringLiteral("文件中没有工作表 %1; 工作表有: %2").arg(wanted, book->SheetNames().join(QStringLiteral(", "))));
        }
        TCountBar bar(QStringLiteral("正在读取"));
        sheet = book->ReadSheet(index);
    } catch (const ESpreadsheetError& e) {
        Refuse(QStringLiteral("file"), QStringLiteral("%1: %2").arg(QFileInfo(fileName).fileName(), e.Message()));
    }
    if (sheet.Rows.isEmpty())
        Refuse(QStringLiteral("empty"), QStringLiteral("工作表 %1 中没有可导入的数据").arg(sheet.Name));
    const QList<TImportMapping> mapping = importer->BuildMapping(sheet.Titles);
    QStringList used;
    for (const TImportMapping& m : mapping)
        if (m.Column >= 0)
            used << m.Label;
    if (used.isEmpty()) {
        QStringList labels;
        for (const TImportMapping& m : mapping)
            labels << m.Label;
        Refuse(QStringLiteral("mapping"), QStringLiteral("没有一列的标题与%1资料的项目名称相同; 项目名称为: %2")
                                              .arg(importer->Caption(), labels.join(QStringLiteral(", "))));
    }
    const auto oneLine = [](QString t) { return t.replace(QLatin1String("\r\n"), QLatin1String(" ")); };
    try {
        TCountBar bar(QStringLiteral("正在检查"));
        importer->BuildPreview(sheet, mapping, [&](int p, int c) { bar.Step(p, c); });
    } catch (const EZnError& e) {
        Refuse(QStringLiteral("data"), oneLine(e.Message()));
    }
    try {
        TCountBar bar(QStringLiteral("正在保存"));
        importer->SourceFile = QFileInfo(fileName).absoluteFilePath();
        importer->SaveRows([&](int p, int c) { bar.Step(p, c); });
    } catch (const EZnError& e) {
        Refuse(QStringLiteral("refused"), oneLine(e.Message()));
    }
    QTextStream(stdout) << QStringLiteral("已导入 %1 条%2资料 (%3, 工作表 %4; 导入的列: %5)")
                               .arg(importer->DataSet()->RecordCount())
                               .arg(importer->Caption(), QFileInfo(fileName).fileName(), sheet.Name, used.join(QStringLiteral(", ")))
                        << Qt::endl;
    return 0;
}

// While slow work runs without steps to count: a moving bar and the seconds on standard error,
// only when it is a terminal.
class TBusyBar {
public:
    explicit TBusyBar(const QString& title) : m_title(title.toUtf8())
    {
        if (!isatty(fileno(stderr)))
            return;
        m_thread = std::thread([this] {
            int tick = 0;
            const auto start = std::chrono::steady_clock::now();
            while (!m_stop.load()) {
                const int width = 24;
                const int pos = tick % (2 * (width - 4));
                const int at = pos < width - 4 ? pos : 2 * (width - 4) - pos;
                std::string bar(width, ' ');
                for (int k = 0; k < 4; ++k)
                    bar[at + k] = '=';
                const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                std::fprintf(stderr, "\r%s [%s] %.0f s", m_title.constData(), bar.c_str(), s);
                std::fflush(stderr);
                ++tick;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
        });
    }
    ~TBusyBar()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    QByteArray m_title;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Backup and restore are sa's, as in the windows.
void RequireSa()
{
    if (CurrentOperator().LoginId.compare(QLatin1String("sa"), Qt::CaseInsensitive) != 0)
        Refuse(QStringLiteral("no-right"), QStringLiteral("只有系统用户(sa)才能执行此操作."));
}

QString SizeText(qint64 bytes)
{
    return bytes >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1)
                                : QStringLiteral("%1 KB").arg(double(bytes) / 1024, 0, 'f', 1);
}

int CmdBackup(const TGlobal& g)
{
    TArgs args(g.Rest, {}, {});
    if (args.Positional().size() != 1)
        Usage(QStringLiteral("用法: backup FILE"));
    const QString file = QFileInfo(args.Positional()[0]).absoluteFilePath();
    RequireLogin(g);
    Open(g);
    RequireSa();
    QElapsedTimer timer;
    timer.start();
    try {
        TBusyBar bar(QStringLiteral("正在备份数据"));
        BackupDatabase(Db(), file);
    } catch (const EZnError& e) {
        Refuse(QStringLiteral("backup"), QString(e.Message()).replace(QLatin1String("\r\n"), QLatin1String(" ")));
    }
    QTextStream(stdout) << QStringLiteral("备份完成: %1 (%2, %3 秒)")
                               .arg(file, SizeText(QFileInfo(file).size()))
                               .arg(timer.elapsed() / 1000.0, 0, 'f', 1)
                        << Qt::endl;
    return 0;
}

int CmdRestore(const TGlobal& g)
{
    TArgs args(g.Rest, {}, {QStringLiteral("yes")});
    if (args.Positional().size() != 1)
        Usage(QStringLiteral("用法: restore FILE --yes"));
    if (!args.Flag(QStringLiteral("yes")))
        Usage(QStringLiteral("恢复后当前的数据将被备份文件中的数据替换; 请确认其他用户都已退出程序, 然后加 --yes"));
    const QString file = QFileInfo(args.Positional()[0]).absoluteFilePath();
    RequireLogin(g);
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
        Refuse(QStringLiteral("restore"), QString(e.Message()).replace(QLatin1String("\r\n"), QLatin1String(" ")));
    }
    QTextStream(stdout) << QStringLiteral("恢复完成: 数据库已换为 %1 中的数据 (%2 秒)").arg(file).arg(timer.elapsed() / 1000.0, 0, 'f', 1)
                        << Qt::endl;
    return 0;
}

// Text as roff shows it literally: backslashes, minus signs and a leading dot or quote escaped.
QString Roff(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines) {
        l.replace(QLatin1Char('\\'), QLatin1String("\\e")).replace(QLatin1Char('-'), QLatin1String("\\-"));
        if (l.startsWith(QLatin1Char('.')) || l.startsWith(QLatin1Char('\'')))
            l.prepend(QLatin1String("\\&"));
    }
    return lines.join(QLatin1Char('\n'));
}

// The manual page, made from the same texts as --help (the build installs it as znck-cli.1).
QString ManualPage()
{
    QStringList help = ProgramHelp.split(QLatin1Char('\n'));
    const QString synopsis = help.takeFirst().section(QStringLiteral(": "), 1);
    while (!help.isEmpty() && help.last().isEmpty())
        help.removeLast();
    QString out = QStringLiteral(".TH ZNCK\\-CLI 1 \"\" \"znck\" \"User Commands\"\n"
                                 ".SH NAME\nznck\\-cli \\- 仓库管理系统的命令行程序\n"
                                 ".SH SYNOPSIS\n.nf\n%1\n.fi\n"
                                 ".SH DESCRIPTION\n.nf\n%2\n.fi\n.SH COMMANDS\n")
                      .arg(Roff(synopsis), Roff(help.join(QLatin1Char('\n')).trimmed()));
    for (const TCommandHelp& c : Commands())
        out += QStringLiteral(".SS %1\n.nf\n%2\n\n%3\n.fi\n").arg(c.Name, Roff(c.Usage), Roff(c.Text.trimmed()));
    out += QStringLiteral(".SH FILES\n.nf\n%1\n.fi\n")
               .arg(Roff(QStringLiteral("$ZNCK_HOME/cfg.ini 或 ~/.local/share/znck/cfg.ini  连接设置")));
    return out;
}

int CmdCarry(const TGlobal& g)
{
    TArgs args(g.Rest, {QStringLiteral("to"), QStringLiteral("backup")}, {});
    NoPositional(args);
    const QDate to = args.Date(QStringLiteral("to"));
    RequireLogin(g);
    Open(g);
    RequireRight(rtCarryForward);
    const QString backup = args.Value(QStringLiteral("backup"));
    if (!backup.isEmpty()) {
        RequireSa();
        try {
            TBusyBar bar(QStringLiteral("正在备份数据"));
            BackupDatabase(Db(), QFileInfo(backup).absoluteFilePath());
        } catch (const EZnError& e) {
            Refuse(QStringLiteral("backup"), QStringLiteral("备份失败, 没有结转: %1").arg(QString(e.Message()).replace(QLatin1String("\r\n"), QLatin1String(" "))));
        }
    }
    const bool terminal = isatty(fileno(stderr));
    TStockCarrier carrier;
    carrier.OnStep = [terminal](const QString& step) {
        if (terminal)
            QTextStream(stderr) << step << Qt::endl;
    };
    int shown = -1;
    carrier.CalcProgressEvent = [terminal, &shown](int count, int position) {
        if (!terminal || count == 0)
            return;
        const int done = count - position;
        const int percent = int(qint64(done) * 100 / count);
        if (percent == shown && position != 0)
            return;
        shown = percent;
        const int bar = percent * 30 / 100;
        QTextStream(stderr) << QStringLiteral("\r[%1%2] %3% %4/%5 种货品")
                                   .arg(QString(bar, QLatin1Char('#')), QString(30 - bar, QLatin1Char('.')))
                                   .arg(percent, 3).arg(done).arg(count)
                            << (position == 0 ? "\n" : "") << Qt::flush;
    };
    try {
        carrier.Carry(to);
    } catch (const EZnError& e) {
        Refuse(QStringLiteral("carry"), QStringLiteral("结转失败, 数据库保持原样: %1")
                                            .arg(QString(e.Message()).replace(QLatin1String("\r\n"), QLatin1String(" "))));
    } catch (const EAbort&) {
        Refuse(QStringLiteral("carry"), QStringLiteral("结转失败, 数据库保持原样"));
    }
    const TStockCarrier::TCarryResult& r = carrier.Result();
    QTextStream(stdout) << QStringLiteral("结转至 %1 完成: 货品 %2 种, 结存 %3 行 (负库存 %4 行), 删除单据 %5 张.")
                               .arg(to.toString(Qt::ISODate)).arg(r.Wares).arg(r.Balances).arg(r.Negative).arg(r.Bills)
                        << Qt::endl;
    return 0;
}

int CmdMigrate(const TGlobal& g)
{
    TArgs args(g.Rest, {QStringLiteral("to"), QStringLiteral("to-password-file")}, {});
    NoPositional(args);
    QString target = args.Required(QStringLiteral("to"));
    if (HasPassword(target))
        Usage(QStringLiteral("密码不能写在 --to 中 (会出现在进程列表里), 请用 --to-password-file FILE"));
    if (TDatabase::ConnectionValue(target, QStringLiteral("Provider")).compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) != 0)
        Usage(QStringLiteral("--to 应为 PostgreSQL 的连接, 如 \"Provider=QPSQL;Data Source=HOST;Port=5432;Initial Catalog=DB;User ID=U\""));
    if (args.Has(QStringLiteral("to-password-file")))
        target = WithPassword(target, ReadPassword(args.Value(QStringLiteral("to-password-file"))));
    Connect(g, false);
    if (Db().IsSqlServer())
        Refuse(QStringLiteral("migrate"), QStringLiteral("当前连接的已经是数据库服务器, 只有 SQLite 数据库可以迁移"));
    TMigration migration(Db(), target);
    const bool terminal = isatty(fileno(stderr));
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
        Refuse(QStringLiteral("migrate"), QStringLiteral("迁移没有成功, 服务器上的数据库没有改变: %1").arg(QString(e.Message()).replace(QLatin1String("\r\n"), QLatin1String("\n"))));
    }
    TCliTable table;
    table.AddColumn(QStringLiteral("Table"), QStringLiteral("数据表"), false);
    table.AddColumn(QStringLiteral("Rows"), QStringLiteral("行数"), true);
    table.AddColumn(QStringLiteral("Checksum"), QStringLiteral("校验和"), true);
    for (const TMigratedTable& t : tables)
        table.AddRow({t.Name, t.TargetRows, t.TargetChecksum}, {t.Name, QString::number(t.TargetRows), t.TargetChecksum});
    WriteCliTable(table, TCliFormat::Text, QString());
    QTextStream(stdout) << QStringLiteral("迁移完成: %1").arg(PgDescribe(target)) << Qt::endl;
    return 0;
}

int Run(const QStringList& arguments)
{
    const TGlobal g = ParseGlobal(arguments);
    if (g.Manual) {
        QTextStream(stdout) << ManualPage();
        return 0;
    }
    if (g.Command.isEmpty()) {
        if (g.Help) {
            QTextStream(stdout) << ProgramHelp;
            return 0;
        }
        Usage(QStringLiteral("缺少命令; znck-cli --help 列出全部命令"));
    }
    const TCommandHelp* help = FindCommand(g.Command);
    if (!help)
        Usage(QStringLiteral("未知命令 %1; znck-cli --help 列出全部命令").arg(g.Command));
    if (g.Help || g.Rest.contains(QLatin1String("--help")) || g.Rest.contains(QLatin1String("-h"))) {
        QTextStream(stdout) << QStringLiteral("用法: ") << help->Usage << "\n\n" << help->Text;
        return 0;
    }
    if (!g.Home.isEmpty())
        qputenv("ZNCK_HOME", QFile::encodeName(g.Home));
    if (g.Command == QLatin1String("init"))
        return CmdInit(g);
    if (g.Command == QLatin1String("stock"))
        return CmdStock(g);
    if (g.Command == QLatin1String("totals"))
        return CmdTotals(g);
    if (g.Command == QLatin1String("check"))
        return CmdCheck(g);
    if (g.Command == QLatin1String("bills"))
        return CmdBills(g);
    if (g.Command == QLatin1String("post"))
        return CmdPost(g);
    if (g.Command == QLatin1String("import"))
        return CmdImport(g);
    if (g.Command == QLatin1String("backup"))
        return CmdBackup(g);
    if (g.Command == QLatin1String("restore"))
        return CmdRestore(g);
    if (g.Command == QLatin1String("carry"))
        return CmdCarry(g);
    if (g.Command == QLatin1String("migrate"))
        return CmdMigrate(g);
    if (g.Command == QLatin1String("log"))
        return CmdLog(g);
    return CmdLedger(g);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("znck"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    TStderrPrompter prompter;
    SetPrompter(&prompter);
    SetOpLogProgram(QStringLiteral("znck-cli"));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    int code = 0;
    try {
        code = Run(arguments);
    } catch (const ECliError& e) {
        PrintErr(QStringLiteral("错误[%1]: %2").arg(e.Key, e.Message));
        code = e.Code;
    } catch (const EZnError& e) {
        PrintErr(QStringLiteral("错误[failed]: %1").arg(QString(e.Message()).replace(QLatin1String("\r\n"), QLatin1String("\n"))));
        code = 1;
    } catch (const EAbort&) {
        code = 1;
    } catch (const std::exception& e) {
        PrintErr(QStringLiteral("错误[failed]: %1").arg(QString::fromUtf8(e.what())));
        code = 1;
    }
    SetPrompter(nullptr);
    return code;
}
