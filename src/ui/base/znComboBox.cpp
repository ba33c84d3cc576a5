/*
 * A combo box that drops Qt's completer and turns Enter into focus movement. For lookup lists, it
 * gathers printable keys typed close together into one search text. That text is matched against
 * the lookup list's look-up code, code and name columns, and the first hit is chosen as a click
 * would choose it.
 */
#include "base/znComboBox.h"

#include "base/znEdit.h"
#include "data/DataSet.h"
#include "data/Field.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

TznComboBox::TznComboBox(QWidget* parent) : QComboBox(parent)
{
    // NoInsert keeps typed text from being added to the list as a new entry.
    setInsertPolicy(QComboBox::NoInsert);
    PaintControlBackground(this, Qt::white);
}

void TznComboBox::DropCompleter()
{
    // an editable box gets a completer whenever it is made editable; typed text stays as typed
    if (lineEdit() && completer())
        setCompleter(nullptr);
}

void TznComboBox::showEvent(QShowEvent* event)
{
    DropCompleter();
    QComboBox::showEvent(event);
}

void TznComboBox::focusInEvent(QFocusEvent* event)
{
    DropCompleter();
    QComboBox::focusInEvent(event);
}

int TznComboBox::FindTyped(const QString& typed) const
{
    const TDataSet* list = m_lookup ? m_lookup->LookupDataSet : nullptr;
    // Empty text, no lookup field, or a list that is not active finds nothing.
    if (typed.isEmpty() || !list || !list->Active())
        return -1;
    const TField* name = list->FindField(m_lookup->LookupResultField);
    if (!name)
        return -1;
    // 助查码 first, then the code, then the name itself
    for (const QString& fieldName : {QStringLiteral("LookId"), QStringLiteral("Code"), m_lookup->LookupResultField}) {
        const TField* f = list->FindField(fieldName);
        if (!f)
            continue;
        for (int row = 0; row < list->RecordCount(); ++row) {
            // Each row is read through its stored index. A row counts only when its name is also
            // an entry of this box; otherwise the search goes on to later rows and then to the
            // next column.
            const int stored = list->RowAt(row);
            if (f->DisplayTextAt(stored).startsWith(typed, Qt::CaseInsensitive))
                if (const int i = findText(name->DisplayTextAt(stored)); i >= 0)
                    return i;
        }
    }
    return -1;
}

void TznComboBox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // A combo box that is itself a window keeps Qt's own Enter handling.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !isWindow()) {
        focusNextPrevChild(!(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    const QString text = event->text();
    if (m_lookup && !isEditable() && !text.isEmpty() && text.at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // what was typed in a row makes one search text, as in any list
        if (!m_lastKey.isValid() || m_lastKey.elapsed() > 1000)
            m_typed.clear();
        // Keys more than 1000 ms apart start a new search text. For example, "a" then "b" 300 ms
        // later searches "ab", while "b" two seconds later searches "b" alone.
        m_lastKey.start();
        m_typed += text;
        // Only a different entry is chosen and announced, so a key that still matches the current
        // entry emits nothing.
        if (const int i = FindTyped(m_typed); i >= 0 && i != currentIndex()) {
            setCurrentIndex(i);
            emit activated(i);
        }
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}
