#include "Prompt.h"

#include <QDebug>

namespace {
class TLogPrompter : public IPrompter {
public:
    bool Prompt(TPromptKind, const QString& text, TPromptButtons) override
    {
        qWarning().noquote() << text.trimmed();
        return false;
    }
};
TLogPrompter g_logPrompter;
IPrompter* g_prompter = &g_logPrompter;
} // namespace

IPrompter& Prompter() { return *g_prompter; }

IPrompter* SetPrompter(IPrompter* p)
{
    IPrompter* previous = g_prompter;
    g_prompter = p ? p : &g_logPrompter;
    return previous;
}

void ShowInfo(const QString& text)
{
    Prompter().Prompt(TPromptKind::Info, QStringLiteral("\r\n") + text + QStringLiteral("\t"), TPromptButtons::Ok);
}

bool ConfirmDelete(const QString& item)
{
    const QString what = item.isEmpty() ? QStringLiteral("当前记录") : item;
    return Prompter().Prompt(TPromptKind::Warning, QStringLiteral("\r您确定要删除 %1 吗?\t\t").arg(what), TPromptButtons::OkCancel);
}

bool AskYesNo(const QString& text)
{
    return Prompter().Prompt(TPromptKind::Confirm, QStringLiteral("\r") + text, TPromptButtons::YesNo);
}

bool AskOkCancel(const QString& text)
{
    return Prompter().Prompt(TPromptKind::Confirm, QStringLiteral("\r") + text, TPromptButtons::OkCancel);
}

void RequestFocus(const QString& fieldName) { Prompter().FocusField(fieldName); }
