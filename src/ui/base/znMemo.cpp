/*
 * At construction, paints only the memo's base white, with text that reads on it.
 */
#include "base/znMemo.h"

#include "base/znEdit.h"

TznMemo::TznMemo(QWidget* parent) : QPlainTextEdit(parent) { PaintControlBackground(this, Qt::white); }
