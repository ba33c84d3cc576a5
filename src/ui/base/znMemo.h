#pragma once

#include <QPlainTextEdit>

// The program's memo: yellow while focused and read-only, aqua while focused and editable,
// white otherwise.
class TznMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TznMemo(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
