#pragma once

#include <QString>

class QDialog;
class QGridLayout;
class QLabel;
class QWidget;
class TznEdit;
class TznMemo;

// Building blocks the master-data editors share: a two-column grid of labelled fields, laid out
// in the order they are added (which is also the order Enter and Tab walk), and the plain
// message box their OK test shows before it moves the focus to the field that is missing.
class TEditorForm {
public:
    explicit TEditorForm(QWidget* area, int columns = 1);

    // Adds `field` with `label` at the next place; returns the label.
    QLabel* Add(const QString& label, QWidget* field, bool fullRow = false);
    TznEdit* AddEdit(const char* name, const QString& label, int maxLength, bool fullRow = false);
    TznMemo* AddMemo(const char* name, const QString& label);

private:
    QWidget* m_area;
    QGridLayout* m_grid;
    int m_columns;
    int m_index = 0;
    int m_row = 0;
};

// Shows `message` as it is (no framing) and puts the focus on `field`; for OK tests that refuse.
void RefuseField(const QString& message, QWidget* field);
