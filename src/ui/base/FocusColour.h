#pragma once

#include <QColor>

class QWidget;

// The one rule for the colour of the field that has the focus, in every window of the program:
// a data field (edit box, list box, date box, note) is drawn in its focus colour while it has the
// focus and in its own colours otherwise, so that exactly one field looks focused, also after a
// message or a save moved the focus. The focus colour is aqua; a TznEdit's own ColorOnEnter; a
// read-only note yellow. Read-only edit boxes and the editors inside grids keep their colours.
// PrepareApplication installs it.
void InstallFocusColour();

// The colour `widget` is drawn in while it has the focus; invalid when the rule leaves it alone.
QColor FocusColourOf(const QWidget* widget);
