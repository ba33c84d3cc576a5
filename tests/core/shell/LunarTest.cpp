#include "shell/Lunar.h"

#include <gtest/gtest.h>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>
#include <ostream>
#include <vector>

void PrintTo(const LunarDate& d, std::ostream* os)
{
    *os << d.Year << "-" << (d.Leap ? "leap " : "") << d.Month << "-" << d.Day;
}

namespace {

QDate D(const char* iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// ICU's Chinese calendar, read day by day on UTC midnights so that its days are our days.
class IcuChinese {
public:
    IcuChinese()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_cal.reset(icu::Calendar::createInstance(icu::TimeZone::createTimeZone("GMT"),
                                                  icu::Locale("zh_CN@calendar=chinese"), status));
        if (U_FAILURE(status))
            m_cal.reset();
    }
    bool Ok() const { return m_cal != nullptr; }

    LunarDate At(const QDate& date)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_cal->setTime(static_cast<UDate>(QDate(1970, 1, 1).daysTo(date)) * U_MILLIS_PER_DAY, status);
        LunarDate d;
        // ICU counts extended years from 2637 BC.
        d.Year = m_cal->get(UCAL_EXTENDED_YEAR, status) - 2637;
        d.Month = m_cal->get(UCAL_MONTH, status) + 1;
        d.Day = m_cal->get(UCAL_DATE, status);
        d.Leap = m_cal->get(UCAL_IS_LEAP_MONTH, status) != 0;
        return U_SUCCESS(status) ? d : LunarDate{};
    }

private:
    std::unique_ptr<icu::Calendar> m_cal;
};

// Months where ICU's approximate astronomy parts from the published calendar: a new moon
// within minutes of midnight, a major solar term on a new moon's day that decides the leap
// month, and before 1929 ICU's Beijing local mean time instead of UTC+8. Our tables follow
// the published calendar there; Published is the lunar date of First.
struct IcuDeparture {
    const char* First;
    const char* Last;
    LunarDate Published;
};

const IcuDeparture kIcuDepartures[] = {
    {"1914-11-17", "1914-12-16", {1914, 9, 30, false}},   // 十月初一 is 18 November
    {"1916-02-03", "1916-03-03", {1915, 12, 30, false}},  // new year on 4 February
    {"1917-03-23", "1917-05-20", {1917, 2, 1, true}},     // 1917 leaps the 2nd month, not the 3rd
    {"1920-11-10", "1920-12-09", {1920, 9, 30, false}},
    {"1922-06-25", "1922-08-22", {1922, 5, 1, true}},     // 1922 leaps the 5th month, not the 6th
    {"1954-02-03", "1954-03-04", {1954, 1, 1, false}},    // new year on 3 February
    {"1955-02-22", "1955-03-23", {1955, 2, 1, false}},
    {"1987-07-26", "1987-09-22", {1987, 6, 1, true}},     // 1987 leaps the 6th month, not the 7th
    {"1999-01-17", "1999-02-15", {1998, 12, 1, false}},
    {"2012-08-17", "2012-09-15", {2012, 7, 1, false}},
    {"2018-11-07", "2018-12-06", {2018, 9, 30, false}},   // 十月初一 is 8 November
    {"2027-02-06", "2027-03-07", {2027, 1, 1, false}},    // new year on 6 February
    {"2030-02-02", "2030-03-03", {2029, 12, 30, false}},  // new year on 3 February
};

const IcuDeparture* DepartureOf(const QDate& date)
{
    for (const IcuDeparture& d : kIcuDepartures)
        if (date >= D(d.First) && date <= D(d.Last))
            return &d;
    return nullptr;
}

QString Text(const LunarDate& d)
{
    return QStringLiteral("%1-%2%3-%4").arg(d.Year).arg(d.Leap ? "闰" : "").arg(d.Month).arg(d.Day);
}

TEST(LunarCalendar, AgreesWithIcuOnEveryDayOutsideItsKnownDepartures)
{
    IcuChinese icu;
    ASSERT_TRUE(icu.Ok());
    std::vector<QString> mismatches;
    for (QDate date(LunarFirstYear, 1, 1); date <= QDate(LunarLastYear, 12, 31); date = date.addDays(1)) {
        const std::optional<LunarDate> ours = ToLunar(date);
        if (!ours) {
            mismatches.push_back(date.toString(Qt::ISODate) + QStringLiteral(": no lunar date"));
            continue;
        }
        const LunarDate theirs = icu.At(date);
        const IcuDeparture* departure = DepartureOf(date);
        const bool agree = *ours == theirs;
        if (departure ? agree : !agree)
            mismatches.push_back(QStringLiteral("%1: ours %2, ICU %3")
                                     .arg(date.toString(Qt::ISODate), Text(*ours), Text(theirs)));
    }
    for (size_t i = 0; i < mismatches.size() && i < 20; ++i)
        ADD_FAILURE() << mismatches[i].toStdString();
    EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " days differ";
}

TEST(LunarCalendar, FollowsThePublishedCalendarWhereIcuDeparts)
{
    for (const IcuDeparture& d : kIcuDepartures)
        EXPECT_EQ(ToLunar(D(d.First)), d.Published) << d.First;
}

struct LunarCase {
    const char* Date;
    LunarDate Lunar;
};

void PrintTo(const LunarCase& c, std::ostream* os)
{
    *os << c.Date;
}

class LunarDates : public testing::TestWithParam<LunarCase> {};

TEST_P(LunarDates, MatchThePublishedCalendar)
{
    EXPECT_EQ(ToLunar(D(GetParam().Date)), GetParam().Lunar);
}

INSTANTIATE_TEST_SUITE_P(Landmarks, LunarDates, testing::Values(
    // January and February 1901 still belong to lunar 1900.
    LunarCase{"1901-01-01", {1900, 11, 11, false}},
    LunarCase{"1901-01-19", {1900, 11, 29, false}},
    LunarCase{"1901-01-20", {1900, 12, 1, false}},
    LunarCase{"1901-02-18", {1900, 12, 30, false}},
    LunarCase{"1901-02-19", {1901, 1, 1, false}},
    // New year's eve and day; the lunar year is behind the Gregorian one in January.
    LunarCase{"2008-01-01", {2007, 11, 23, false}},
    LunarCase{"2008-02-06", {2007, 12, 30, false}},
    LunarCase{"2008-02-07", {2008, 1, 1, false}},
    // Leap months: first and last days, and the ordinary month after them.
    LunarCase{"2020-05-22", {2020, 4, 30, false}},
    LunarCase{"2020-05-23", {2020, 4, 1, true}},
    LunarCase{"2020-06-20", {2020, 4, 29, true}},
    LunarCase{"2020-06-21", {2020, 5, 1, false}},
    LunarCase{"2017-07-23", {2017, 6, 1, true}},
    LunarCase{"2023-03-22", {2023, 2, 1, true}},
    LunarCase{"1984-11-23", {1984, 10, 1, true}},
    LunarCase{"2033-12-22", {2033, 11, 1, true}},
    // The last years of the tables.
    LunarCase{"2050-01-23", {2050, 1, 1, false}},
    LunarCase{"2050-12-31", {2050, 11, 18, false}}));

TEST(LunarCalendar, HasNoDateOutsideItsTables)
{
    EXPECT_FALSE(ToLunar(QDate(1900, 12, 31)));
    EXPECT_FALSE(ToLunar(QDate(2051, 1, 1)));
    EXPECT_FALSE(ToLunar(QDate(1, 1, 1)));
    EXPECT_FALSE(ToLunar(QDate()));
    EXPECT_EQ(SolarTerm(QDate(1900, 12, 22)), 0);
    EXPECT_EQ(SolarTerm(QDate(2051, 1, 5)), 0);
    EXPECT_EQ(SolarTerm(QDate()), 0);
}

struct TermCase {
    const char* Date;
    int Term;
};

void PrintTo(const TermCase& c, std::ostream* os)
{
    *os << c.Date;
}

class SolarTerms : public testing::TestWithParam<TermCase> {};

TEST_P(SolarTerms, FallOnThePublishedDays)
{
    const QDate date = D(GetParam().Date);
    EXPECT_EQ(SolarTerm(date), GetParam().Term);
    EXPECT_EQ(SolarTerm(date.addDays(-1)), 0);
    EXPECT_EQ(SolarTerm(date.addDays(1)), 0);
}

INSTANTIATE_TEST_SUITE_P(Year2008, SolarTerms, testing::Values(
    TermCase{"2008-01-06", 1}, TermCase{"2008-01-21", 2}, TermCase{"2008-02-04", 3},
    TermCase{"2008-02-19", 4}, TermCase{"2008-03-05", 5}, TermCase{"2008-03-20", 6},
    TermCase{"2008-04-04", 7}, TermCase{"2008-04-20", 8}, TermCase{"2008-05-05", 9},
    TermCase{"2008-05-21", 10}, TermCase{"2008-06-05", 11}, TermCase{"2008-06-21", 12},
    TermCase{"2008-07-07", 13}, TermCase{"2008-07-22", 14}, TermCase{"2008-08-07", 15},
    TermCase{"2008-08-23", 16}, TermCase{"2008-09-07", 17}, TermCase{"2008-09-22", 18},
    TermCase{"2008-10-08", 19}, TermCase{"2008-10-23", 20}, TermCase{"2008-11-07", 21},
    TermCase{"2008-11-22", 22}, TermCase{"2008-12-07", 23}, TermCase{"2008-12-21", 24}));

INSTANTIATE_TEST_SUITE_P(OtherYears, SolarTerms, testing::Values(
    TermCase{"1901-02-04", 3},
    TermCase{"2017-02-03", 3},
    TermCase{"2021-02-03", 3},
    TermCase{"2021-12-21", 24},   // 23:59 Beijing time
    TermCase{"2023-04-05", 7},
    TermCase{"2023-12-22", 24},
    TermCase{"2024-12-21", 24},
    TermCase{"2025-02-03", 3},
    TermCase{"2050-12-22", 24}));

// The calendar's own rules tie the two tables together: a leap month holds no major solar
// term (大寒, 雨水, …, 冬至, the second term of each Gregorian month), and the 11th month
// holds the winter solstice.
TEST(SolarTerms, AgreeWithTheLunarMonthsInEveryYear)
{
    for (int year = LunarFirstYear; year <= LunarLastYear; ++year) {
        bool solsticeInMonth11 = false;
        for (QDate date(year, 1, 1); date.year() == year; date = date.addDays(1)) {
            const int term = SolarTerm(date);
            if (term == 0 || term % 2 != 0)
                continue;
            const LunarDate lunar = *ToLunar(date);
            EXPECT_FALSE(lunar.Leap) << date.toString(Qt::ISODate).toStdString();
            if (term == 24)
                solsticeInMonth11 = lunar.Month == 11;
        }
        EXPECT_TRUE(solsticeInMonth11) << year;
    }
}

TEST(SolarTerms, HaveTheHeaderNames)
{
    EXPECT_EQ(SolarTermName(1), QStringLiteral("小 寒"));
    EXPECT_EQ(SolarTermName(3), QStringLiteral("立 春"));
    EXPECT_EQ(SolarTermName(24), QStringLiteral("冬 至"));
    EXPECT_EQ(SolarTermName(0), QString());
    EXPECT_EQ(SolarTermName(25), QString());
}

TEST(LunarNames, YearTextComesFromTheGregorianYear)
{
    EXPECT_EQ(LunarYearText(2008), QStringLiteral("戊子 鼠年"));
    EXPECT_EQ(LunarYearText(1984), QStringLiteral("甲子 鼠年"));
    EXPECT_EQ(LunarYearText(1901), QStringLiteral("辛丑 牛年"));
    EXPECT_EQ(LunarYearText(2011), QStringLiteral("辛卯 兔年"));
    EXPECT_EQ(LunarYearText(2043), QStringLiteral("癸亥 猪年"));
    // Years before the cycle's origin still land in the cycle.
    EXPECT_EQ(LunarYearText(3), QStringLiteral("癸亥 猪年"));
}

TEST(LunarNames, MonthNames)
{
    EXPECT_EQ(LunarMonthName(1), QStringLiteral("正月"));
    EXPECT_EQ(LunarMonthName(2), QStringLiteral("二月"));
    EXPECT_EQ(LunarMonthName(10), QStringLiteral("十月"));
    EXPECT_EQ(LunarMonthName(11), QStringLiteral("十一月"));
    EXPECT_EQ(LunarMonthName(12), QStringLiteral("十二月"));
    EXPECT_EQ(LunarMonthName(0), QString());
    EXPECT_EQ(LunarMonthName(13), QString());
}

TEST(LunarNames, DayNames)
{
    const std::pair<int, const char*> cases[] = {
        {1, "初一"}, {9, "初九"}, {10, "初十"}, {11, "十一"}, {19, "十九"}, {20, "二十"},
        {21, "廿一"}, {29, "廿九"}, {30, "三十"}, {0, ""}, {31, ""}};
    for (const auto& [day, name] : cases)
        EXPECT_EQ(LunarDayName(day), QString::fromUtf8(name)) << day;
}

struct HeaderCase {
    const char* Date;
    const char* Gregorian;
    const char* Lunar;
};

void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.Date;
}

class HeaderTexts : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTexts, ShowTheGregorianAndTheLunarDate)
{
    const QDate date = D(GetParam().Date);
    EXPECT_EQ(GregorianHeaderText(date), QString::fromUtf8(GetParam().Gregorian));
    EXPECT_EQ(LunarDateText(date), QString::fromUtf8(GetParam().Lunar));
}

INSTANTIATE_TEST_SUITE_P(Days, HeaderTexts, testing::Values(
    // Already 戊子 鼠年 although lunar 2007 is still running.
    HeaderCase{"2008-01-01", "2008年01月01日 星期二", "戊子 鼠年 十一月廿三"},
    HeaderCase{"2008-02-01", "2008年02月01日 星期五", "戊子 鼠年 十二月廿五"},
    HeaderCase{"2008-02-02", "2008年02月02日 星期六", "戊子 鼠年 十二月廿六"},
    HeaderCase{"2008-02-03", "2008年02月03日 星期日", "戊子 鼠年 十二月廿七"},
    HeaderCase{"2008-02-06", "2008年02月06日 星期三", "戊子 鼠年 十二月三十"},
    HeaderCase{"2008-02-07", "2008年02月07日 星期四", "戊子 鼠年 正月初一"},
    HeaderCase{"2008-02-26", "2008年02月26日 星期二", "戊子 鼠年 正月二十"},
    // Solar-term days show the term instead of the lunar day, also on a month's first day.
    HeaderCase{"2008-02-04", "2008年02月04日 星期一", "戊子 鼠年 立 春"},
    HeaderCase{"2008-04-04", "2008年04月04日 星期五", "戊子 鼠年 清 明"},
    HeaderCase{"2008-12-21", "2008年12月21日 星期日", "戊子 鼠年 冬 至"},
    HeaderCase{"2020-06-21", "2020年06月21日 星期日", "庚子 鼠年 夏 至"},
    // A leap month is named like the ordinary one.
    HeaderCase{"2020-05-23", "2020年05月23日 星期六", "庚子 鼠年 四月初一"},
    HeaderCase{"2033-12-31", "2033年12月31日 星期六", "癸丑 牛年 十一月初十"},
    // The first and last days of the tables.
    HeaderCase{"1901-01-01", "1901年01月01日 星期二", "辛丑 牛年 十一月十一"},
    HeaderCase{"2050-12-31", "2050年12月31日 星期六", "庚午 马年 十一月十八"},
    // Outside the tables the year text alone.
    HeaderCase{"1900-12-31", "1900年12月31日 星期一", "庚子 鼠年"},
    HeaderCase{"2051-01-01", "2051年01月01日 星期日", "辛未 羊年"},
    HeaderCase{"0999-06-01", "0999年06月01日 星期六", "己亥 猪年"}));

TEST(HeaderTexts, AreEmptyForAnInvalidDate)
{
    EXPECT_EQ(GregorianHeaderText(QDate()), QString());
    EXPECT_EQ(LunarDateText(QDate()), QString());
    EXPECT_EQ(LunarDayText(QDate()), QString());
}

}  // namespace
