// znck-cli: the program's data for scripts and cron jobs, on the same core as the windows and
// without a display. Exit codes: 0 success, 1 a finding or a refused operation, 2 wrong usage.
// Each command lives in cli/commands with its help text; Commands.cpp lists them.
#include "Commands.h"
#include "base/LocalTime.h"

#include "base/Errors.h"
#include "data/PrivateFiles.h"
#include "data/Prompt.h"
#include "data/WindowHost.h"
#include "services/OpLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTextStream>

using namespace cli;

namespace {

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

// The program's --help: the options, then one line for each command of the table.
QString ProgramHelp()
{
    QString text = QStringLiteral(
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
        "命令:\n");
    for (const TCliCommand* c : CliCommands())
        if (!c->Summary.isEmpty())
            text += QStringLiteral("  %1%2\n").arg(c->Name.leftJustified(9), c->Summary);
    text += QStringLiteral(
        "\n"
        "输出: --format text|csv|tsv|json|xlsx, --output FILE (文本格式默认为标准输出)\n"
        "  csv、tsv 和 json 的列以英文键命名, 键不随版本改变, 每个命令的 --help 列出它的键;\n"
        "  --headers zh 改用中文标题 (与文本表格相同), --headers en 为默认.\n"
        "选项中的仓库、商品、类别、部门、职员、供货商和客户可以写 Id、代码或名称 (见 list).\n"
        "退出码: 0 成功, 1 发现问题或操作被拒绝, 2 用法错误. 错误写在标准错误上:\n"
        "  错误[关键字]: 说明\n"
        "每个命令的说明: znck-cli COMMAND --help\n");
    return text;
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
    QStringList help = ProgramHelp().split(QLatin1Char('\n'));
    const QString synopsis = help.takeFirst().section(QStringLiteral(": "), 1);
    while (!help.isEmpty() && help.last().isEmpty())
        help.removeLast();
    QString out = QStringLiteral(".TH ZNCK\\-CLI 1 \"\" \"znck\" \"User Commands\"\n"
                                 ".SH NAME\nznck\\-cli \\- 仓库管理系统的命令行程序\n"
                                 ".SH SYNOPSIS\n.nf\n%1\n.fi\n"
                                 ".SH DESCRIPTION\n.nf\n%2\n.fi\n.SH COMMANDS\n")
                      .arg(Roff(synopsis), Roff(help.join(QLatin1Char('\n')).trimmed()));
    for (const TCliCommand* c : CliCommands())
        out += QStringLiteral(".SS %1\n.nf\n%2\n\n%3\n.fi\n").arg(c->Name, Roff(c->Usage), Roff(c->Text.trimmed()));
    out += QStringLiteral(".SH FILES\n.nf\n%1\n.fi\n")
               .arg(Roff(QStringLiteral("$ZNCK_HOME/cfg.ini 或 ~/.local/share/znck/cfg.ini  连接设置")));
    return out;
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
            QTextStream(stdout) << ProgramHelp();
            return 0;
        }
        Usage(QStringLiteral("缺少命令; znck-cli --help 列出全部命令"));
    }
    const TCliCommand* command = FindCliCommand(g.Command);
    if (!command)
        Usage(QStringLiteral("未知命令 %1; znck-cli --help 列出全部命令").arg(g.Command));
    if (g.Help || g.Rest.contains(QLatin1String("--help")) || g.Rest.contains(QLatin1String("-h"))) {
        QTextStream(stdout) << QStringLiteral("用法: ") << command->Usage << "\n\n" << command->Text;
        return 0;
    }
    if (!g.Home.isEmpty())
        qputenv("ZNCK_HOME", QFile::encodeName(g.Home));
    return command->Run(g);
}

} // namespace

int main(int argc, char** argv)
{
    KeepLocalTimeZone();
    // backups, exports and copies hold every record: the owner's alone, as the windows make them
    UsePrivateFileModes();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("znck"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    TStderrPrompter prompter;
    SetPrompter(&prompter);
    THeadlessHost headless;
    SetWindowHost(&headless);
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
    SetWindowHost(nullptr);
    SetPrompter(nullptr);
    return code;
}
