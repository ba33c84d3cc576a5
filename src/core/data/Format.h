#pragma once

#include <QDate>
#include <QString>

class QVariant;

// Rounds half away from zero at `decimals` places, as amounts and prices are rounded on bills
// (2.125 → 2.13). A relative nudge absorbs binary representation error (2.675 is 2.67499…).
double RoundTo(double value, int decimals);

// Formats a number with a display pattern: "#,0.00", "0.00", "#,0.###", "0.####", "0%" ...
// ',' anywhere turns on thousands grouping; '0' digits are always written, '#' only when needed;
// text before the first and after the last placeholder is copied. "pos;neg;zero" sections work
// as usual. An empty pattern writes the shortest exact form (up to 15 significant digits).
QString FormatFloat(const QString& pattern, double value);

// A date column's value as either engine hands it back: a date, a date-time, or text that
// starts "yyyy-MM-dd". Invalid when it is none of these.
QDate DateOfValue(const QVariant& value);
