/*
 * Finds and starts the external calculator or text editor. The settings text is split into a
 * program and its arguments, and the program is turned into an executable path. When the setting
 * is blank, the defaults are tried in order. The start goes through a replaceable starter held in
 * a function-local static. An empty starter means QProcess::startDetached. Shipped text resources
 * are also written into the home folder so they can be opened as files.
 */
#include "DesktopPrograms.h"

#include "data/Prompt.h"
#include "services/KeyValue.h"
#include "base/Home.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

TProgramStarter& Starter()
{
    // Empty until SetProgramStarter stores one; StartDesktopProgram checks this before calling it.
    static TProgramStarter starter;
    return starter;
}

QString FindProgram(const QString& name)
{
    // A name holding "/" is taken as a path, relative ones from the current folder, and must be an
    // existing executable regular file. Any other name is looked up on PATH. Empty means not
    // found.
    if (name.contains(u'/'))
        return QFileInfo(name).isExecutable() && QFileInfo(name).isFile() ? QFileInfo(name).absoluteFilePath() : QString();
    return QStandardPaths::findExecutable(name);
}

} // namespace

QStringList DefaultProgramNames(TDesktopProgram program)
{
    if (program == TDesktopProgram::Calculator)
        return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("galculator"),
                QStringLiteral("xcalc")};
    return {QStringLiteral("gedit"), QStringLiteral("kate"), QStringLiteral("mousepad"), QStringLiteral("xed"),
            QStringLiteral("gnome-text-editor")};
}

TProgramCommand ResolveProgramCommand(const QString& setting, const QStringList& defaults)
{
    const QStringList parts = QProcess::splitCommand(setting.trimmed());
    // A non-blank setting is never replaced by the defaults, even when its program is missing.
    // Program is then empty and the caller reports the setting. "flatpak run org.gnome.Calculator"
    // gives flatpak's path with arguments ["run", "org.gnome.Calculator"].
    if (!parts.isEmpty())
        return {FindProgram(parts.first()), parts.mid(1)};
    for (const QString& name : defaults) {
        const QString path = FindProgram(name);
        if (!path.isEmpty())
            return {path, {}};
    }
    return {};
}

TProgramStarter SetProgramStarter(TProgramStarter starter) { return std::exchange(Starter(), std::move(starter)); }

bool StartDesktopProgram(TDesktopProgram program)
{
    const bool calc = program == TDesktopProgram::Calculator;
    const int key = calc ? CalculatorProgramKey : TextEditorProgramKey;
    const QString setting = TKeyValue::GetString(key, QString());
    const TProgramCommand command = ResolveProgramCommand(setting, DefaultProgramNames(program));
    const QString what = calc ? QStringLiteral("计算器") : QStringLiteral("文本编辑器");
    // as the settings window names them
    const QString label = calc ? QStringLiteral("计算器") : QStringLiteral("计事本");
    if (command.Program.isEmpty()) {
        // The message depends on the setting: a blank one lists the default program names joined
        // with "、", a set one is quoted back.
        if (setting.trimmed().isEmpty())
            ShowInfo(QStringLiteral("没有找到%1程序,请安装 %2 之一,或在\"系统设置\"的\"其他\"页中指定%3程序.")
                         .arg(what, DefaultProgramNames(program).join(QStringLiteral("、")), label));
        else
            ShowInfo(QStringLiteral("没有找到%1程序\"%2\",请在\"系统设置\"的\"其他\"页中检查%3程序.")
                         .arg(what, setting.trimmed(), label));
        return false;
    }
    const bool started = Starter() ? Starter()(command.Program, command.Arguments)
                                   : QProcess::startDetached(command.Program, command.Arguments);
    if (!started)
        ShowInfo(QStringLiteral("无法启动%1程序\"%2\".").arg(what, command.Program));
    return started;
}

QString ShippedDocumentPath(const QString& name)
{
    QFile shipped(QStringLiteral(":/docs/") + name);
    if (!shipped.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = shipped.readAll();
    const QString path = HomeFile(name);
    QFile home(path);
    // An identical home copy is left untouched. If the read open fails, the file is written below.
    if (home.open(QIODevice::ReadOnly) && home.readAll() == text)
        return path;
    home.close();
    // written, not copied: a copy of a resource would be read-only
    if (!home.open(QIODevice::WriteOnly | QIODevice::Truncate) || home.write(text) != text.size())
        return {};
    return path;
}
