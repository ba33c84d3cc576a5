#pragma once

#include "data/Prompt.h"

#include <QPointer>
#include <QWidget>

// The program's message boxes: modal QMessageBox with the captions, icons and button texts
// every window shares.
class TMessageBoxPrompter : public IPrompter {
public:
    bool Prompt(TPromptKind kind, const QString& text, TPromptButtons buttons) override;
    int Choose(const QString& text, const QStringList& choices) override;
    // The window that showed the last message (or the active one) puts the focus on the field.
    void FocusField(const QString& fieldName) override;

    static QString Caption(TPromptKind kind);

private:
    QPointer<QWidget> m_asker;   // the window active when the last box opened
};

// While it lives, the program's message boxes carry `caption` instead of their kind's: a window
// whose own messages are titled "提示" says so around them.
class TPromptCaption {
public:
    explicit TPromptCaption(const QString& caption);
    ~TPromptCaption();
    TPromptCaption(const TPromptCaption&) = delete;
    TPromptCaption& operator=(const TPromptCaption&) = delete;

    // The caption in force; empty when none.
    static QString Current();

private:
    QString m_previous;
};
