#pragma once

#include <QPixmap>

// Small pictures the windows draw themselves, so the program ships no image files for them.
// Stacked boxes: the program's own sign, used in title strips and the about window.
QPixmap BoxesPicture(int size);
// A light bulb for the tip of the day.
QPixmap BulbPicture(int size);
