#pragma once

#include <QString>
#include <QStringList>

// How core code talks to the person at the screen. The UI installs a message-box implementation;
// tests install a script that records every text and answers from a queue.
enum class TPromptKind { Info, Warning, Confirm, Error };
enum class TPromptButtons { Ok, OkCancel, YesNo, RetryCancel };

class IPrompter {
public:
    virtual ~IPrompter() = default;
    // Shows a modal box; returns true for OK or Yes.
    virtual bool Prompt(TPromptKind kind, const QString& text, TPromptButtons buttons) = 0;
    // Asks to pick one of `choices` (button captions) or cancel: the index picked, -1 for
    // "取消". A prompter without such boxes asks OK/Cancel for the first choice.
    virtual int Choose(const QString& text, const QStringList& choices)
    {
        Q_UNUSED(choices);
        return Prompt(TPromptKind::Confirm, text, TPromptButtons::OkCancel) ? 0 : -1;
    }
    // Asks the window that owns `fieldName` to put the focus there (after a validation message).
    virtual void FocusField(const QString& fieldName) { Q_UNUSED(fieldName); }
};

// The installed prompter; never null (a default one writes to the log and answers "no").
IPrompter& Prompter();
// Installs `p` (not owned); nullptr restores the default. Returns the previous one.
IPrompter* SetPrompter(IPrompter* p);

class TDataSet;

void ShowInfo(const QString& text);
bool ConfirmDelete(const QString& item);
bool AskYesNo(const QString& text);
bool AskOkCancel(const QString& text);
// "重试" answers true, "取消" false.
bool AskRetryCancel(const QString& text);
// One of `choices` (button captions) or "取消": the index picked, -1 for cancel.
int AskChoice(const QString& text, const QStringList& choices);
bool RequireOpen(const TDataSet* dataSet);
void RequestFocus(const QString& fieldName);
