/*
 * Declares text helpers: repeated characters, amounts in financial capitals, and text scrambling.
 */
#pragma once

#include <QString>

QString RepeatChar(QChar c, int length);
QString AmountInCapitals(double amount);
QString ScrambleText(const QString& text);
