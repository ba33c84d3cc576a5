#include "base/znComboBox.h"

#include "base/znEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

TznComboBox::TznComboBox(QWidget* parent) : QComboBox(parent)
{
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
    PaintControlBackground(this, QColor(0x00, 0xFF, 0xFF));
    QComboBox::focusInEvent(event);
}

void TznComboBox::focusOutEvent(QFocusEvent* event)
{
    // the drop-down list taking the focus is still this box
    if (event->reason() != Qt::PopupFocusReason)
        PaintControlBackground(this, Qt::white);
    QComboBox::focusOutEvent(event);
}

void TznComboBox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !isWindow()) {
        focusNextPrevChild(!(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}
