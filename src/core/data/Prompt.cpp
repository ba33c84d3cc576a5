#include "Prompt.h"

#include <QDebug>

namespace {

// Stands in until the UI installs its message boxes (and in tools that never do): the text still
// reaches the log, and every question is answered "no" so nothing destructive runs unasked.
class TLogPrompter final : public IPrompter {
public:
    bool Prompt(TPromptKind kind, const QString& text, TPromptButtons buttons) override
    {
        Q_UNUSED(kind);
        Q_UNUSED(buttons);
        qWarning().noquote() << text.trimmed();
        return false;
    }
};

TLogPrompter g_logPrompter;
IPrompter* g_prompter = nullptr;

} // namespace

IPrompter& Prompter()
{
    return g_prompter ? *g_prompter : g_logPrompter;
}

IPrompter* SetPrompter(IPrompter* p)
{
    IPrompter* previous = g_prompter;
    g_prompter = p;
    return previous;
}

// The frames below keep short texts off the edges of the box.
void ShowInfo(const QString& text)
{
    Prompter().Prompt(TPromptKind::Info, QStringLiteral("\r\n") + text + QStringLiteral("\t"),
                      TPromptButtons::Ok);
}

bool ConfirmDelete(const QString& item)
{
    const QString what = item.isEmpty() ? QStringLiteral("当前记录") : item;
    return Prompter().Prompt(TPromptKind::Warning,
                             QStringLiteral("\r您确定要删除%1吗?\t\t").arg(what),
                             TPromptButtons::OkCancel);
}

bool AskYesNo(const QString& text)
{
    return Prompter().Prompt(TPromptKind::Confirm, QStringLiteral("\r") + text, TPromptButtons::YesNo);
}

bool AskRetryCancel(const QString& text)
{
    return Prompter().Prompt(TPromptKind::Warning, QStringLiteral("\r") + text, TPromptButtons::RetryCancel);
}

int AskChoice(const QString& text, const QStringList& choices)
{
    return Prompter().Choose(QStringLiteral("\r") + text, choices);
}

bool AskOkCancel(const QString& text)
{
    return Prompter().Prompt(TPromptKind::Confirm, QStringLiteral("\r") + text,
                             TPromptButtons::OkCancel);
}

void RequestFocus(const QString& fieldName)
{
    Prompter().FocusField(fieldName);
}
