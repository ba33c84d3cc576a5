#include "TextUtils.h"

#include <cmath>

QString RepeatChar(QChar c, int length)
{
    return length > 0 ? QString(length, c) : QString();
}

namespace {

const QChar kDigitNames[] = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};
// Units inside a four-digit group, by position within it.
const QChar kSmallUnits[] = {QChar(), u'拾', u'佰', u'仟'};

// Round half to even explicitly rather than trust the floating-point environment's mode.
double RoundHalfEven(double x)
{
    double whole = std::floor(x);
    const double rest = x - whole;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    return whole;
}

// Yuan digits (no leading zeros, not all zero) in financial capitals, without the final "元".
// One "零" stands for each run of zeros followed by a non-zero digit, even across a 万/亿 boundary
// (101000 → 壹拾万零壹仟); a zero digit never carries 拾/佰/仟, and a trailing run is dropped.
QString YuanInCapitals(const QString& digits)
{
    const int count = digits.size();
    auto groupNonZero = [&](int group) {
        for (int p = group * 4; p < group * 4 + 4 && p < count; ++p)
            if (digits.at(count - 1 - p) != u'0')
                return true;
        return false;
    };

    QString out;
    bool pendingZero = false;
    for (int i = 0; i < count; ++i) {
        const int p = count - 1 - i;  // position counted from the 元 digit
        const int digit = digits.at(i).digitValue();
        if (digit == 0) {
            pendingZero = true;
        } else {
            if (pendingZero)
                out += kDigitNames[0];
            pendingZero = false;
            out += kDigitNames[digit];
            if (p % 4 != 0)
                out += kSmallUnits[p % 4];
        }
        const int group = p / 4;
        if (p % 4 != 0 || group == 0)
            continue;
        // Above the 12 positions of a bill's amount box the groups continue as 万亿, 亿亿, 万亿亿, …
        // (an even group's 亿 also closes a non-empty 万 group just above it).
        if (group % 2 == 1) {
            if (groupNonZero(group))
                out += u'万';
        } else if (groupNonZero(group) || groupNonZero(group + 1)) {
            out += QString(group / 2, u'亿');
        }
    }
    return out;
}

} // namespace

QString AmountInCapitals(double amount)
{
    // Infinity is no amount of money either; it reads like NaN.
    if (!(amount > 0) || !std::isfinite(amount))
        return QStringLiteral("零");

    const QString fen = QString::number(RoundHalfEven(amount * 100.0), 'f', 0);
    if (fen == QLatin1String("0"))
        return QStringLiteral("零");  // less than half a fen

    const int fenDigit = fen.right(1).toInt();
    const int jiaoDigit = fen.size() >= 2 ? fen.at(fen.size() - 2).digitValue() : 0;
    QString yuan = fen.left(qMax(0, fen.size() - 2));
    while (yuan.startsWith(u'0'))
        yuan.remove(0, 1);

    QString out;
    if (!yuan.isEmpty())
        out = YuanInCapitals(yuan) + u'元';
    if (jiaoDigit == 0 && fenDigit == 0)
        return out + u'整';
    if (jiaoDigit != 0)
        out += kDigitNames[jiaoDigit] + QStringLiteral("角");
    if (fenDigit != 0)
        out += kDigitNames[fenDigit] + QStringLiteral("分");
    return out;
}

// Changing the key makes every stored secret unreadable, so it stays fixed across builds.
// Each character's code ends in a non-zero digit, so every position is actually masked.
// Masks stay below 16, so a surrogate stays a surrogate and the text stays valid UTF-16.
static const char16_t kScrambleKey[] = u"Kw7%rT3#hB";
static constexpr int kScrambleKeyLength = 10;

QString ScrambleText(const QString& text)
{
    QString out = text;
    for (int i = 0; i < out.size(); ++i) {
        const char16_t mask = kScrambleKey[(i + 1) % kScrambleKeyLength] % 10;
        out[i] = QChar(char16_t(out.at(i).unicode() ^ mask));
    }
    return out;
}
