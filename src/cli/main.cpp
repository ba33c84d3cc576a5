// znck-cli: the program's data for scripts and cron jobs, on the same core as the windows and
// without a display. Exit codes: 0 success, 1 a finding or a refused operation, 2 wrong usage.
#include "Output.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "data/Prompt.h"
#include "data/Schema.h"
#include "masterdata/IdFlds.h"
#include "services/Operator.h"
#include "services/Rights.h"
#include "shell/AppInit.h"
#include "shell/DBConfiger.h"
#include "shell/Home.h"
#include "shell/Install.h"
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
#include <cstdio>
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
    "用法: znck-cli [--home DIR | --connect \"Provider=...;...\"] [--user ID --password-file FILE] COMMAND ...\n"
    "\n"
    "仓库管理系统的命令行程序, 不需要显示器, 供脚本和定时任务使用.\n"
    "\n"
    "连接:\n"
    "  --home DIR           使用该文件夹中的 cfg.ini (默认: $ZNCK_HOME 或用户数据文件夹)\n"
    "  --connect TEXT       直接使用连接字符串, 如 \"Provider=QSQLITE;Data Source=/path/znck.db\"\n"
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
                        "列出发现的问题 (关键字: stock-mismatch, orphan-line, empty-bill, duplicate-code, old-carry);\n"
                        "有任何发现时退出码为 1. 登录时需要库存查询权限.\n")},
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
    QString User;
    QString PasswordFile;
    QString Command;
    QStringList Rest;
    bool Help = false;
};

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
        else if (a == QLatin1String("--home"))
            g.Home = value(a);
        else if (a == QLatin1String("--connect"))
            g.Connect = value(a);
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
    if (!g.Connect.isEmpty())
        return g.Connect;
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
        CreateDatabase(Db());
        if (args.Flag(QStringLiteral("demo")))
            LoadDemoData(Db());
    } catch (const EZnError& e) {
        Refuse(QStringLiteral("init"), QStringLiteral("建立数据表失败: %1").arg(e.Message()));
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

int Run(const QStringList& arguments)
{
    const TGlobal g = ParseGlobal(arguments);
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
