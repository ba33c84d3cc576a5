/*
 * Lays out editor fields on a QGridLayout in which each logical column takes two grid columns, the
 * label and then its field. m_index counts the slots filled so far and m_row is the grid row being
 * filled. The file also holds the refusal helper that OK tests call.
 */
#include "masterdata/EditorForm.h"

#include "base/znEdit.h"
#include "base/znMemo.h"
#include "data/Prompt.h"

#include <QGridLayout>
#include <QLabel>

TEditorForm::TEditorForm(QWidget* area, int columns) : m_area(area), m_grid(new QGridLayout(area)), m_columns(columns)
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(8);
    // Only the field columns, which have odd grid indices, stretch, so labels keep their natural
    // width.
    for (int c = 0; c < columns; ++c)
        m_grid->setColumnStretch(2 * c + 1, 1);
}

QLabel* TEditorForm::Add(const QString& label, QWidget* field, bool fullRow)
{
    auto* l = new QLabel(label, m_area);
    l->setBuddy(field);
    // A full-row field that would start mid-row first skips the rest of that row. With two columns
    // and m_index 3, m_index becomes 4 and m_row advances.
    if (fullRow && m_index % m_columns != 0) {
        m_index += m_columns - m_index % m_columns;
        ++m_row;
    }
    const int column = fullRow ? 0 : m_index % m_columns;
    m_grid->addWidget(l, m_row, 2 * column, fullRow ? Qt::AlignTop | Qt::AlignLeft : Qt::AlignVCenter | Qt::AlignLeft);
    // A full-row field spans every grid column after its label, which is 2 * columns - 1. With two
    // columns that is 3.
    m_grid->addWidget(field, m_row, 2 * column + 1, 1, fullRow ? 2 * m_columns - 1 : 1);
    m_index += fullRow ? m_columns : 1;
    if (m_index % m_columns == 0)
        ++m_row;
    return l;
}

TznEdit* TEditorForm::AddEdit(const char* name, const QString& label, int maxLength, bool fullRow)
{
    auto* e = new TznEdit(m_area);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    Add(label, e, fullRow);
    return e;
}

TznMemo* TEditorForm::AddMemo(const char* name, const QString& label)
{
    auto* m = new TznMemo(m_area);
    m->setObjectName(QString::fromLatin1(name));
    m->setTabChangesFocus(true);
    m->setMinimumHeight(60);
    Add(label, m, true);
    return m;
}

void RefuseField(const QString& message, QWidget* field)
{
    Prompter().Prompt(TPromptKind::Info, message, TPromptButtons::Ok);
    if (field)
        field->setFocus(Qt::OtherFocusReason);
}
