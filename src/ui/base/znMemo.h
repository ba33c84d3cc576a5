#pragma once

#include <QPlainTextEdit>

// The program's memo: white, and while focused (by the program's focus colour rule) yellow when
// read-only, aqua when editable.
class TznMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TznMemo(QWidget* parent = nullptr);
};
