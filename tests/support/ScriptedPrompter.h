#pragma once

#include "data/Prompt.h"
#include "QtPrinters.h"

#include <QList>
#include <QStringList>

// Replaces the message boxes in tests: records every text and answers from a queue
// (true when the queue is empty). Installs itself for its lifetime.
class TScriptedPrompter : public IPrompter {
public:
    struct Entry {
        TPromptKind Kind;
        QString Text;
        TPromptButtons Buttons;
    };

    TScriptedPrompter() { m_previous = SetPrompter(this); }
    ~TScriptedPrompter() override { SetPrompter(m_previous); }

    bool Prompt(TPromptKind kind, const QString& text, TPromptButtons buttons) override
    {
        Entries.append({kind, text, buttons});
        return Answers.isEmpty() ? true : Answers.takeFirst();
    }
    // Recorded as a question with OK/Cancel; answered from Choices (the first choice when empty).
    int Choose(const QString& text, const QStringList& choices) override
    {
        Entries.append({TPromptKind::Confirm, text, TPromptButtons::OkCancel});
        ChoiceLists.append(choices);
        return Choices.isEmpty() ? 0 : Choices.takeFirst();
    }
    void FocusField(const QString& fieldName) override { Focused.append(fieldName); }

    QStringList Texts() const
    {
        QStringList out;
        for (const auto& e : Entries) out << e.Text;
        return out;
    }
    QString Last() const { return Entries.isEmpty() ? QString() : Entries.last().Text; }

    QList<Entry> Entries;
    QList<bool> Answers;
    QList<int> Choices;                 // answers to Choose: an index, -1 for cancel
    QList<QStringList> ChoiceLists;     // the choices each Choose offered
    QStringList Focused;

private:
    IPrompter* m_previous = nullptr;
};
