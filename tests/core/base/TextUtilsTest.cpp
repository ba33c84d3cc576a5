#include "base/TextUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct AmountCase {
    double Amount;
    const char* Capitals;
};

void PrintTo(const AmountCase& c, std::ostream* os)
{
    *os << std::fixed << c.Amount;
}

class AmountInCapitalsTest : public testing::TestWithParam<AmountCase> {};

TEST_P(AmountInCapitalsTest, WritesTheFinancialCapitals)
{
    EXPECT_EQ(AmountInCapitals(GetParam().Amount), QString::fromUtf8(GetParam().Capitals));
}

INSTANTIATE_TEST_SUITE_P(Amounts, AmountInCapitalsTest, testing::Values(
    // Every digit non-zero: digit and unit for each position.
    AmountCase{1234567.89, "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分"},
    AmountCase{123456789.12, "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元壹角贰分"},
    // Fractions: 整 only when both are zero; a zero jiao or fen is left out.
    AmountCase{1, "壹元整"},
    AmountCase{1.5, "壹元伍角"},
    AmountCase{1.05, "壹元伍分"},
    AmountCase{20.07, "贰拾元柒分"},
    AmountCase{0.01, "壹分"},
    AmountCase{0.1, "壹角"},
    AmountCase{0.5, "伍角"},
    // Half a fen goes to the even neighbour.
    AmountCase{0.125, "壹角贰分"},
    AmountCase{0.375, "叁角捌分"},
    // Zero digits in the integer part.
    AmountCase{100, "壹佰元整"},
    AmountCase{101, "壹佰零壹元整"},
    AmountCase{110, "壹佰壹拾元整"},
    AmountCase{1001, "壹仟零壹元整"},
    AmountCase{10001, "壹万零壹元整"},
    AmountCase{10100, "壹万零壹佰元整"},
    AmountCase{100000, "壹拾万元整"},
    AmountCase{101000, "壹拾万零壹仟元整"},
    AmountCase{1000000, "壹佰万元整"},
    AmountCase{100000000, "壹亿元整"},
    AmountCase{100010000, "壹亿零壹万元整"},
    AmountCase{1000000001, "壹拾亿零壹元整"},
    AmountCase{100.5, "壹佰元伍角"},
    AmountCase{999999999999.99, "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
    // Beyond the amount box the groups go on as 万亿.
    AmountCase{1e12, "壹万亿元整"},
    AmountCase{1234500000000, "壹万贰仟叁佰肆拾伍亿元整"},
    AmountCase{1000100000000, "壹万零壹亿元整"},
    // Nothing to write.
    AmountCase{0, "零"},
    AmountCase{-3, "零"},
    AmountCase{0.004, "零"},
    AmountCase{std::numeric_limits<double>::quiet_NaN(), "零"},
    AmountCase{std::numeric_limits<double>::infinity(), "零"}));

TEST(RepeatCharTest, RepeatsToTheLength)
{
    EXPECT_EQ(RepeatChar(u'0', 3), QStringLiteral("000"));
    EXPECT_EQ(RepeatChar(u'=', 41).size(), 41);
    EXPECT_EQ(RepeatChar(u'中', 2), QStringLiteral("中中"));
}

TEST(RepeatCharTest, NoLengthGivesEmptyText)
{
    EXPECT_TRUE(RepeatChar(u'0', 0).isEmpty());
    EXPECT_TRUE(RepeatChar(u'0', -5).isEmpty());
}

TEST(ScrambleTextTest, TwiceGivesTheInputBack)
{
    const QString texts[] = {
        QString(),
        QStringLiteral("a"),
        QStringLiteral("sa"),
        QStringLiteral("p@ssw0rd with spaces; and = signs"),
        QStringLiteral("仓库管理密码"),
        QStringLiteral("混合 Mixed 123 文字！"),
        QString::fromUtf8("\xF0\x9F\x93\xA6 box"),  // a character outside the BMP
    };
    for (const QString& text : texts) {
        const QString once = ScrambleText(text);
        EXPECT_EQ(once.size(), text.size()) << text.toStdString();
        EXPECT_EQ(ScrambleText(once), text) << text.toStdString();
    }
}

TEST(ScrambleTextTest, HidesTheTextAndDependsOnPosition)
{
    const QString text = QStringLiteral("aaaaaaaaaaaa");
    const QString once = ScrambleText(text);
    EXPECT_NE(once, text);
    for (const QChar c : once)
        EXPECT_NE(c, u'a');
    // Same input character, different mask by position.
    EXPECT_NE(once.at(0), once.at(1));
    // The key repeats after ten characters.
    EXPECT_EQ(once.at(0), once.at(10));
}

TEST(ScrambleTextTest, KeepsUtf16Valid)
{
    const QString text = QString::fromUtf8("\xF0\x9F\x93\xA6\xF0\x9F\x98\x80");
    const QString once = ScrambleText(text);
    EXPECT_TRUE(once.at(0).isHighSurrogate());
    EXPECT_TRUE(once.at(1).isLowSurrogate());
    EXPECT_TRUE(once.at(2).isHighSurrogate());
    EXPECT_TRUE(once.at(3).isLowSurrogate());
}

} // namespace
