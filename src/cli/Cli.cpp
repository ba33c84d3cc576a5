/*
 * Shared plumbing for the znck-cli commands: argument parsing, connecting and logging in, rights
 * checks and writing results. Every failure is thrown as ECliError, either through Usage (exit 2)
 * or through Refuse (exit 1), and nothing returns an error code. ParseGlobal splits the options
 * that come before the command from the command's Rest. A command then hands Rest to TArgs
 * together with the option names it accepts. Open connects, loads shared data and logs in, in that
 * order; RequireRight and RequireSa then read the operator that Login set. Write and Output check
 * the output options, key the columns as --headers asks and turn write errors into refusals keyed
 * "output".
 */
#include "Cli.h"

#include "data/Database.h"
#include "base/Errors.h"
#include "documents/Bill.h"
#include "services/Operator.h"
#include "shell/AppInit.h"
#include "shell/DBConfiger.h"
#include "base/Home.h"
#include "stock/Totals.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace cli {

// Exit code 2 marks a misuse of the command line, and its key is always "usage", so scripts can
// tell it apart from a refused request.
void Usage(const QString& message) { throw ECliError{2, QStringLiteral("usage"), message}; }
// Exit code 1 marks a well-formed request that could not be carried out; the key names the kind of
// failure, such as connect, login or no-right.
void Refuse(const QString& key, const QString& message) { throw ECliError{1, key, message}; }

void PrintErr(const QString& text)
{
    // A fresh stream is opened on stderr for each call; Qt::endl flushes it, so the text is out
    // before any later exit.
    QTextStream err(stderr);
    err << text << Qt::endl;
}

QString KeysHelp() { return QStringLiteral("csv、tsv 和 json 的列 (键不随版本改变; --headers zh 时改用中文标题):\n"); }

QString WareKeysHelp()
{
    return QStringLiteral("WareLookId 助查码, WareCode 货号, WareName 品名, WarePartNo 规格, WareBrand 品牌,\n"
                          "    WarePackage 封装, WareBarcode 条码, WareUnit 单位");
}

// Only CRLF pairs become a space here; a lone \r or \n is kept as it is.
QString OneLine(const QString& message)
{
    return QString(message).replace(QLatin1String("\r\n"), QLatin1String(" "));
}

// A token starting with "--" must be one of the given flag names or valued names. A valued option
// takes the next token as its value whatever that token looks like. Any other token, a single-dash
// one included, is positional. Example: args {"a", "--format", "csv", "--all"} with valued
// {format} and flags {all} give format=csv, the flag all and the positional "a".
TArgs::TArgs(const QStringList& args, const QStringList& valued, const QStringList& flags)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a.startsWith(QLatin1String("--"))) {
            const QString name = a.mid(2);
            if (flags.contains(name)) {
                m_flags << name;
            } else if (valued.contains(name)) {
                // A valued option given as the last token has no value to take.
                if (i + 1 >= args.size())
                    Usage(QStringLiteral("选项 %1 缺少值").arg(a));
                // A repeated valued option is a usage error rather than last-wins; a repeated flag
                // is simply appended again.
                if (m_values.contains(name))
                    Usage(QStringLiteral("选项 %1 重复").arg(a));
                // The pre-increment consumes the value, so the loop does not see it again as a
                // positional.
                m_values.insert(name, args[++i]);
            } else {
                Usage(QStringLiteral("未知选项 %1").arg(a));
            }
        } else {
            m_positional << a;
        }
    }
}

QString TArgs::Required(const QString& name) const
{
    if (!Has(name))
        Usage(QStringLiteral("缺少选项 --%1").arg(name));
    return Value(name);
}

// Required already refuses an absent option; Qt::ISODate parses only the YYYY-MM-DD form, and an
// impossible day such as month 13 gives an invalid QDate, which is refused.
QDate TArgs::Date(const QString& name) const
{
    const QString text = Required(name);
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid())
        Usage(QStringLiteral("--%1 的日期 \"%2\" 无效, 应写作 YYYY-MM-DD").arg(name, text));
    return d;
}

// Commands include these among their valued names for TArgs, so that FormatOf, Headed and Write
// can find them.
const QStringList OutputOptions = {QStringLiteral("format"), QStringLiteral("output"), QStringLiteral("headers")};

// Both the Password key and the Pwd key are looked up, and an empty value counts as no password.
bool HasPassword(const QString& connection)
{
    return !TDatabase::ConnectionValue(connection, QStringLiteral("Password")).isEmpty()
        || !TDatabase::ConnectionValue(connection, QStringLiteral("Pwd")).isEmpty();
}

// CheckConnectionValue runs first and may throw for a password the connection cannot hold; the
// value is stored under Password, with Pwd passed as an extra key to WithConnectionValue.
QString WithPassword(const QString& connection, const QString& password)
{
    TDBConfiger::CheckConnectionValue(QStringLiteral("密码"), password);
    return TDatabase::WithConnectionValue(connection, QStringLiteral("Password"), password, {QStringLiteral("Pwd")});
}

// The scan stops at the first token that does not start with '-': that token is the command, and
// everything after it goes unparsed into Rest. Options placed after the command are therefore
// never seen here. The help switches only set a bit, and the caller decides what to print. After
// the scan the combinations are checked: --home excludes --connect, --connect may carry no
// password, at most one password file may be standard input, and --user and --password-file come
// as a pair.
TGlobal ParseGlobal(const QStringList& args)
{
    TGlobal g;
    int i = 0;
    // The lambda captures i by reference and advances it past the value, so the loop resumes after
    // the value.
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
            // The command token ends the global options; Rest is every token after it.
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
    // Only one of the two password files may be standard input.
    if (g.ConnectPasswordFile == QLatin1String("-") && g.PasswordFile == QLatin1String("-"))
        Usage(QStringLiteral("--connect-password-file 和 --password-file 不能都从标准输入读取"));
    // Comparing the two emptiness tests refuses either option when it is given alone.
    if (g.User.isEmpty() != g.PasswordFile.isEmpty())
        Usage(QStringLiteral("--user 和 --password-file 要一起使用"));
    return g;
}

// Only the first line is read. Trailing \n and \r characters are chopped, so LF and CRLF files
// give the same password, while leading and inner spaces stay part of it. An empty file gives an
// empty password.
QString ReadPassword(const QString& fileName)
{
    QFile f;
    // For "-" the QFile wraps stdin; otherwise the comma expression sets the file name before
    // opening.
    const bool opened = fileName == QLatin1String("-") ? f.open(stdin, QIODevice::ReadOnly)
                                                       : (f.setFileName(fileName), f.open(QIODevice::ReadOnly));
    if (!opened)
        Refuse(QStringLiteral("password-file"), QStringLiteral("无法读取密码文件 %1: %2").arg(fileName, f.errorString()));
    QString line = QString::fromUtf8(f.readLine());
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

namespace {

// The connection the windows would use: --connect, else cfg.ini of the home folder.
QString ConnectionOf(const TGlobal& g)
{
    // --connect takes precedence over the config file. A refusal from ReadPassword passes through
    // unchanged, and only an EZnError from WithPassword is turned into a password-file refusal.
    if (!g.Connect.isEmpty()) {
        if (g.ConnectPasswordFile.isEmpty())
            return g.Connect;
        try {
            return WithPassword(g.Connect, ReadPassword(g.ConnectPasswordFile));
        } catch (const EZnError& e) {
            Refuse(QStringLiteral("password-file"), e.Message());
        }
    }
    // Without --connect the configuration file must exist; TDBConfiger is built only after this
    // check, and both its LoadError and an empty connection string are refused with the key
    // config.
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

} // namespace

// Refusals raised while finding the connection pass through unchanged; only an EZnError from
// Db().Open is wrapped under the key connect.
void Connect(const TGlobal& g, bool create)
{
    try {
        Db().Open(ConnectionOf(g), create);
    } catch (const EZnError& e) {
        Refuse(QStringLiteral("connect"), QStringLiteral("连接数据库失败: %1").arg(e.Message()));
    }
}

namespace {

// Without --user there is no login, and the command runs with an empty current operator, which
// RequireRight lets through.
void Login(const TGlobal& g)
{
    if (g.User.isEmpty())
        return;
    const QString password = ReadPassword(g.PasswordFile);
    if (!LoginOperator(g.User, password))
        Refuse(QStringLiteral("login"), QStringLiteral("操作员 %1 登录失败: 登录名或密码不对").arg(g.User));
}

} // namespace

// An empty operator passes every right check; only a logged-in operator who lacks the right is
// refused, and the right's number is shown in the message.
void RequireRight(int right)
{
    if (!CurrentOperator().IsEmpty() && !CurrentOperator().HasRight(right))
        Refuse(QStringLiteral("no-right"),
               QStringLiteral("对不起,您没有该功能的操作权限,请与管理员联系(%1).").arg(right));
}

// Text is the default format. xlsx needs a real file, because WriteCliTable refuses it for
// standard output. When --headers is given it must be en or zh; when it is absent its value reads
// as empty and passes.
TCliFormat FormatOf(const TArgs& args)
{
    TCliFormat format = TCliFormat::Text;
    if (args.Has(QStringLiteral("format")) && !ParseCliFormat(args.Value(QStringLiteral("format")), &format))
        Usage(QStringLiteral("未知的输出格式 %1 (text, csv, tsv, json, xlsx)").arg(args.Value(QStringLiteral("format"))));
    const QString file = args.Value(QStringLiteral("output"));
    if (format == TCliFormat::Xlsx && (file.isEmpty() || file == QLatin1String("-")))
        Usage(QStringLiteral("xlsx 格式需要用 --output 指定文件"));
    const QString headers = args.Value(QStringLiteral("headers"));
    if (args.Has(QStringLiteral("headers")) && headers != QLatin1String("en") && headers != QLatin1String("zh"))
        Usage(QStringLiteral("--headers 应为 en 或 zh: %1").arg(headers));
    return format;
}

// With zh, Names takes the display titles, and CSV headers and JSON keys are built from Names;
// Titles is unchanged, so the text table looks the same either way.
TCliTable Headed(TCliTable table, const TArgs& args)
{
    if (args.Value(QStringLiteral("headers")) == QLatin1String("zh"))
        table.Names = table.Titles;
    return table;
}

// FormatOf runs again here, so its checks hold even for a command that did not call it first.
void Write(TCliTable table, const TArgs& args)
{
    const TCliFormat format = FormatOf(args);
    try {
        WriteCliTable(Headed(std::move(table), args), format, args.Value(QStringLiteral("output")));
    } catch (const EZnError& e) {
        Refuse(QStringLiteral("output"), e.Message());
    }
}

void WriteOut(const QByteArray& bytes, const TArgs& args)
{
    try {
        WriteCliBytes(bytes, args.Value(QStringLiteral("output")));
    } catch (const EZnError& e) {
        Refuse(QStringLiteral("output"), e.Message());
    }
}

// FromDataSet walks every record of ds and leaves its cursor on the first one.
void Output(TDataSet& ds, const TArgs& args) { Write(TCliTable::FromDataSet(ds), args); }

QString MasterKindName(const QString& kind)
{
    static const QMap<QString, QString> names{
        {QStringLiteral("houses"), QStringLiteral("仓库")},     {QStringLiteral("wares"), QStringLiteral("商品")},
        {QStringLiteral("classes"), QStringLiteral("商品类别")}, {QStringLiteral("suppliers"), QStringLiteral("供货商")},
        {QStringLiteral("clients"), QStringLiteral("客户")},     {QStringLiteral("depts"), QStringLiteral("部门")},
        {QStringLiteral("employees"), QStringLiteral("职员")},   {QStringLiteral("types"), QStringLiteral("出入库类型")},
    };
    // A kind that is not in the map is shown as given.
    return names.value(kind, kind);
}

// FindMaster supplies every row that matches the text; a non-empty path then keeps only the rows
// with that Path. No match is refused with the key not-found. More than one match throws exit 2
// with the key ambiguous and lists each candidate. Exactly one match is returned.
TMasterRow FindMasterArg(const QString& kind, const QString& what, const QString& text, const QString& path)
{
    std::vector<TMasterRow> rows = FindMaster(Db(), kind, text);
    if (!path.isEmpty())
        std::erase_if(rows, [&](const TMasterRow& r) { return r.Path != path; });
    const QString name = MasterKindName(kind) + (path.isEmpty() ? QString() : QStringLiteral("(%1)").arg(path));
    if (rows.empty())
        Refuse(QStringLiteral("not-found"), QStringLiteral("%1: 没有 Id、代码或名称为 \"%2\" 的%3; znck-cli list %4 列出全部")
                                                .arg(what, text, name, kind));
    if (rows.size() > 1) {
        QStringList lines{QStringLiteral("%1: \"%2\" 对应 %3 个%4, 请改用 Id 或代码:").arg(what, text).arg(rows.size()).arg(name)};
        for (const TMasterRow& r : rows)
            lines << QStringLiteral("  ") + DescribeMasterRow(r);
        throw ECliError{2, QStringLiteral("ambiguous"), lines.join(u'\n')};
    }
    return rows.front();
}

int MasterIdOf(const TArgs& args, const QString& option, const QString& kind, const QString& path)
{
    if (!args.Has(option))
        return -1;
    // The lookup runs only when the option is present; -1 means the option was not given.
    return FindMasterArg(kind, QStringLiteral("--") + option, args.Value(option), path).Id.toInt();
}

void NoPositional(const TArgs& args)
{
    if (!args.Positional().isEmpty())
        Usage(QStringLiteral("多余的参数 %1").arg(args.Positional().first()));
}

// Login runs last, after the connection is open and InitializeProgram has loaded what it needs.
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

// This only checks that --user was given: ParseGlobal has already paired it with --password-file,
// and Login has already verified it.
void RequireLogin(const TGlobal& g)
{
    if (g.User.isEmpty())
        Usage(QStringLiteral("%1 需要登录: --user ID --password-file FILE").arg(g.Command));
}

void RequireSa()
{
    // The comparison ignores case, so "SA" passes as well.
    if (CurrentOperator().LoginId.compare(QLatin1String("sa"), Qt::CaseInsensitive) != 0)
        Refuse(QStringLiteral("no-right"), QStringLiteral("只有系统用户(sa)才能执行此操作."));
}

// Both dates are required, and equal dates give a one-day period.
TPeriod PeriodOf(const TArgs& args)
{
    const TPeriod p{args.Date(QStringLiteral("from")), args.Date(QStringLiteral("to"))};
    if (p.From > p.To)
        Usage(QStringLiteral("--from 不能晚于 --to"));
    return p;
}

// Reset clears any earlier criteria first; both bounds are then set to the start of their day.
void FillPeriod(TPeriodWhere& where, const TPeriod& p)
{
    where.Reset();
    where.BeginDateFld->SetValue(p.From.startOfDay());
    where.EndDateFld->SetValue(p.To.startOfDay());
}

// The name is matched exactly against BillKinds in their order; on no match, the names collected
// along the way are listed in the usage message, with the last one set apart.
TBillKind BillKindOf(const QString& name)
{
    QStringList names;
    for (const TBillKindInfo* k : BillKinds()) {
        if (k->Name == name)
            return k->Kind;
        names << k->Name;
    }
    const QString last = names.takeLast();
    Usage(QStringLiteral("单据种类应为 %1 或 %2: %3").arg(names.join(QStringLiteral(", ")), last, name));
}

} // namespace cli
