#pragma once

#include <QComboBox>

// The program's combo box: no automatic completion, Enter moves on (Shift+Enter back), aqua
// while focused and white otherwise.
class TznComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TznComboBox(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void DropCompleter();
};
