#include "base/znMemo.h"

#include "base/znEdit.h"

#include <QFocusEvent>

TznMemo::TznMemo(QWidget* parent) : QPlainTextEdit(parent) { PaintControlBackground(this, Qt::white); }

void TznMemo::focusInEvent(QFocusEvent* event)
{
    PaintControlBackground(this, isReadOnly() ? QColor(0xFF, 0xFF, 0x00) : QColor(0x00, 0xFF, 0xFF));
    QPlainTextEdit::focusInEvent(event);
}

void TznMemo::focusOutEvent(QFocusEvent* event)
{
    // the context menu taking the focus is still this memo
    if (event->reason() != Qt::PopupFocusReason)
        PaintControlBackground(this, Qt::white);
    QPlainTextEdit::focusOutEvent(event);
}
