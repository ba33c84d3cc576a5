#pragma once

#include <QSize>

class QWidget;

// `wanted`, or less where the screen of `window` (with room for the window manager's frame) is
// smaller: the size a large window opens with, and what CenterOn shrinks a window to.
QSize FitOnScreen(const QWidget* window, const QSize& wanted);
