#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <optional>
#include <type_traits>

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

// The year, month and day written as ASCII "yyyy-MM-dd" at the start of `text` (a QStringView or
// a QByteArrayView), read by position; nullopt when one of them is not all digits. Whether they
// make a date is the caller's question.
struct TIsoDateDigits {
    int Year, Month, Day;
};
template <class Text>
std::optional<TIsoDateDigits> IsoDateDigits(Text text)
{
    const auto unit = [&text](qsizetype k) -> char32_t {
        if constexpr (std::is_same_v<std::decay_t<decltype(text[k])>, QChar>)
            return text[k].unicode();
        else
            return static_cast<unsigned char>(text[k]);
    };
    if (text.size() < 10 || unit(4) != U'-' || unit(7) != U'-')
        return std::nullopt;
    const auto number = [&unit](qsizetype from, int count) {
        int v = 0;
        for (qsizetype k = from; k < from + count; ++k) {
            const char32_t c = unit(k);
            if (c < U'0' || c > U'9')
                return -1;
            v = v * 10 + int(c - U'0');
        }
        return v;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    return TIsoDateDigits{year, month, day};
}
