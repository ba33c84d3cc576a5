#pragma once

#include <QComboBox>
#include <QElapsedTimer>

class TField;

// The program's combo box: no automatic completion, Enter moves on (Shift+Enter back), white
// (aqua while focused, by the program's focus colour rule).
class TznComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TznComboBox(QWidget* parent = nullptr);

    // A list box of a lookup field's names: typing finds an entry by its 助查码 and its code as
    // well as by its name (the first row of the lookup's list whose look-up code, code or name
    // starts with what was typed), and chooses it as a click would (activated).
    void SetLookupField(const TField* lookup) { m_lookup = lookup; }
    // The entry typing `typed` finds; -1 for none.
    int FindTyped(const QString& typed) const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void DropCompleter();

    const TField* m_lookup = nullptr;
    QString m_typed;
    QElapsedTimer m_lastKey;
};
