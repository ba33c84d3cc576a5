/*
 * Turns numbers into display text and date-column values into QDate. RoundTo rounds half away from
 * zero, and FormatFloat builds on it: it picks a pattern section by the value's sign, and
 * formatSection splits that section into prefix, digit body and suffix. It then rounds the
 * absolute value to the body's fraction places and pads, trims and groups the digits. DateOfValue
 * takes dates and date-times as they are, and tries the position-based ISO reader before the
 * general QDate parser.
 */
#include "Format.h"

#include <QStringList>

#include <QVariant>

#include <algorithm>
#include <optional>
#include <cmath>

double RoundTo(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    // powers of ten that a double holds exactly, as pow gives them, without its cost on hot walks
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Negative decimals round to tens and hundreds: RoundTo(1234, -2) takes scale 0.01, scaled
    // 12.34, floor gives 12, and 12 / 0.01 is 1200.
    const double scale = decimals >= 0 && decimals <= 22 ? kPowers[decimals] : std::pow(10.0, decimals);
    const double scaled = value * scale;
    // The nudge grows with the magnitude: 2.675 at two places scales to 267.49999999999997, and a
    // nudge of about 1.27e-9 lifts 267.99999999999997 past 268, giving 2.68.
    const double nudge = std::fabs(scaled) * 1e-12 + 1e-9;
    // Negatives are mirrored, so -2.125 rounds to -2.13, away from zero, rather than to the floor
    // of -212.5 + 0.5, which is -212.
    const double r = scaled >= 0 ? std::floor(scaled + 0.5 + nudge) : -std::floor(-scaled + 0.5 + nudge);
    return r / scale + 0.0; // + 0.0 turns -0 into 0
}

namespace {

bool isPlaceholder(QChar c) { return c == u'0' || c == u'#'; }

QString formatSection(const QString& pattern, double value)
{
    // first is the first placeholder; last is the last placeholder or '.'. A ',' or '.' only
    // counts once a placeholder has been seen, so punctuation in leading text stays in the prefix.
    int first = -1, last = -1;
    for (int i = 0; i < pattern.size(); ++i)
        if (isPlaceholder(pattern[i]) || ((pattern[i] == u'.' || pattern[i] == u',') && first >= 0)) {
            if (first < 0 && isPlaceholder(pattern[i]))
                first = i;
            // A ',' never moves last, so a comma after the last digit is copied as part of the
            // suffix.
            if (isPlaceholder(pattern[i]) || pattern[i] == u'.')
                last = i;
        }
    if (first < 0) // no digits at all: literal text
        return pattern;
    // a '.' right before the first placeholder belongs to the number (".00")
    if (first > 0 && pattern[first - 1] == u'.')
        --first;
    const QString prefix = pattern.left(first);
    const QString suffix = pattern.mid(last + 1);
    const QString body = pattern.mid(first, last - first + 1);

    double v = value;
    // A '%' after the number scales by 100: "0%" with 0.256 gives v 25.6, which rounds to 26 and
    // is written "26%".
    if (suffix.contains(u'%'))
        v *= 100.0;

    // Grouping looks only at the body, and the ',' may stand anywhere in it, so "#,0.00" and
    // "0,0.00" both group by threes.
    const bool grouping = body.contains(u',');
    const int dot = body.indexOf(u'.');
    const QString intPart = dot < 0 ? body : body.left(dot);
    const QString fracPart = dot < 0 ? QString() : body.mid(dot + 1);
    // Only '0' sets a minimum width; a '#' in the integer part adds nothing, so "#,0" gives minInt
    // 1.
    int minInt = 0;
    for (QChar c : intPart)
        if (c == u'0') ++minInt;
    int minFrac = 0, maxFrac = 0;
    for (QChar c : fracPart) {
        if (c == u'0') { ++minFrac; ++maxFrac; }
        else if (c == u'#') ++maxFrac;
    }

    // The value is rounded here, half away from zero, so QString::number only pads. For example,
    // 1234.5 with "#,0.##" gives maxFrac 2 and digits "1234.50"; the fraction is trimmed to "5"
    // and the result is grouped to "1,234.5".
    const double rounded = RoundTo(std::fabs(v), maxFrac);
    QString digits = QString::number(rounded, 'f', maxFrac);
    QString ip = digits, fp;
    if (const int d = digits.indexOf(u'.'); d >= 0) {
        ip = digits.left(d);
        fp = digits.mid(d + 1);
    }
    while (fp.size() > minFrac && fp.endsWith(u'0'))
        fp.chop(1);
    // With no '0' before the point, 0.5 under "#.00" writes ".50". When the fraction is empty as
    // well, the empty result falls back to "0" below.
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(u'0');
    if (grouping && ip.size() > 3) {
        QString g;
        const int n = ip.size();
        for (int i = 0; i < n; ++i) {
            // A comma goes before each digit that has a multiple of three digits to its right: for
            // n = 7 that is at i = 1 and i = 4, giving "1,234,567".
            if (i > 0 && (n - i) % 3 == 0)
                g += u',';
            g += ip[i];
        }
        ip = g;
    }
    QString out = ip;
    if (!fp.isEmpty())
        out += u'.' + fp;
    if (out.isEmpty())
        out = QStringLiteral("0");
    return prefix + out + suffix;
}

} // namespace

QString FormatFloat(const QString& pattern, double value)
{
    // NaN is answered before any section is chosen, whatever the pattern.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (pattern.isEmpty()) {
        QString s = QString::number(value, 'g', 15);
        // The 'g' form keeps the sign of negative zero; dropping it makes 0 and -0 show alike.
        return s == QLatin1String("-0") ? QStringLiteral("0") : s;
    }
    const QStringList sections = pattern.split(u';');
    // The third section wins for exactly zero (-0.0 included) and the second for negatives; an
    // empty or missing section falls back to the first. formatSection writes the absolute value,
    // so "0.00;(0.00)" writes -3 as "(3.00)" with no minus.
    if (sections.size() >= 3 && value == 0.0 && !sections[2].isEmpty())
        return formatSection(sections[2], value);
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return formatSection(sections[1], value);
    const QString s = formatSection(sections[0], value);
    // a negative value that rounds to zero is written without its sign
    const bool nonzero = std::any_of(s.begin(), s.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    return (value < 0 && nonzero) ? u'-' + s : s;
}

namespace {
// A valid date written as ASCII "yyyy-MM-dd" at the start of `s`; anything else is left to
// QDate::fromString, whose format parser costs about a microsecond per value.
std::optional<QDate> plainIsoDate(QStringView s)
{
    const std::optional<TIsoDateDigits> digits = IsoDateDigits(s);
    if (!digits)
        return std::nullopt;
    const QDate d(digits->Year, digits->Month, digits->Day);
    if (digits->Year < 1 || !d.isValid())
        return std::nullopt;
    return d;
}

} // namespace

QDate DateOfValue(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    const QString s = v.toString();
    if (const std::optional<QDate> d = plainIsoDate(s))
        return *d;
    // Only the first ten characters go to the parser, so a time or other text after the date does
    // not make the parse fail.
    return QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
}

