#pragma once

#include "services/SettingKeys.h"

#include <QString>
#include <QStringList>
#include <functional>

// The desktop's own calculator and text editor, which the tools menu starts. Settings key 41
// names the calculator and key 42 the text editor: a program name found on PATH or a full
// path, optionally followed by arguments ("flatpak run org.gnome.Calculator"). When the setting
// is empty the first installed program of the defaults is used.
inline constexpr int CalculatorProgramKey = SettingKey::CalculatorProgram;
inline constexpr int TextEditorProgramKey = SettingKey::TextEditorProgram;

enum class TDesktopProgram { Calculator, TextEditor };

QStringList DefaultProgramNames(TDesktopProgram program);

struct TProgramCommand {
    QString Program;   // full path; empty when nothing was found
    QStringList Arguments;
};

// The command to run for a setting text (empty: the defaults, in order).
TProgramCommand ResolveProgramCommand(const QString& setting, const QStringList& defaults);

// Starts the program of `program` detached, with an argument list and no shell. Shows a message
// and returns false when no program is installed or it cannot be started.
bool StartDesktopProgram(TDesktopProgram program);

// Tests replace the starter (default: QProcess::startDetached). Returns the previous one;
// an empty starter restores the default.
using TProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
TProgramStarter SetProgramStarter(TProgramStarter starter);

// A text file shipped with the program ("readme.txt", "whatsnew.txt"): written into the home
// folder when it is missing there or differs from the shipped text, so the desktop can open it.
// Returns the file's path; empty when the program ships no such file or it cannot be written.
QString ShippedDocumentPath(const QString& name);
