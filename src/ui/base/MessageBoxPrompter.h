#pragma once

#include "data/Prompt.h"

class QWidget;

// The program's message boxes: modal QMessageBox with the captions, icons and button texts
// every window shares.
class TMessageBoxPrompter : public IPrompter {
public:
    bool Prompt(TPromptKind kind, const QString& text, TPromptButtons buttons) override;
    // Focus follows the window that asked; this base leaves it where it is.
    void FocusField(const QString& fieldName) override;

    static QString Caption(TPromptKind kind);
};
