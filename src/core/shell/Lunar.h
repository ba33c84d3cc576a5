#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The Chinese lunar calendar and the date texts of the main window's header. The lunar
// calendar and the solar terms come from the program's own tables, which cover the
// Gregorian dates 1901-01-01 to 2050-12-31 (Beijing time, UTC+8).

inline constexpr int LunarFirstYear = 1901;
inline constexpr int LunarLastYear = 2050;

struct LunarDate {
    int Year = 0;       // lunar year number: the Gregorian year in which it began
    int Month = 0;      // 1 to 12
    int Day = 0;        // 1 to 30
    bool Leap = false;  // the leap month that follows the ordinary month of the same number

    friend bool operator==(const LunarDate&, const LunarDate&) = default;
};

// The lunar date of a Gregorian date in the tables' range; nothing outside it or for an
// invalid date. January and February 1901 lie in the 11th and 12th months of lunar 1900.
std::optional<LunarDate> ToLunar(const QDate& date);

// The solar term falling on the date, 1 ("小 寒") to 24 ("冬 至"); 0 when none falls on it
// or the date is outside the tables.
int SolarTerm(const QDate& date);
// The name of term 1 to 24, e.g. "立 春"; empty for any other number.
QString SolarTermName(int term);

// "戊子 鼠年": stem and branch, a space, the animal and 年, reckoned from the Gregorian
// year number alone (so 1 January 2008 already shows 2008's text).
QString LunarYearText(int year);
// "正月" … "十月", "十一月", "十二月"; empty outside 1 to 12. A leap month has the same name.
QString LunarMonthName(int month);
// "初一" … "初十", "十一" … "十九", "二十", "廿一" … "廿九", "三十"; empty outside 1 to 30.
QString LunarDayName(int day);

// The day part of the header: the solar term's name on a term day, otherwise the lunar
// month and day names ("正月初一"). Empty outside the tables.
QString LunarDayText(const QDate& date);
// The header's lunar date: year text, a space and the day text ("戊子 鼠年 正月初一").
// Outside the tables only the year text, which needs no table; empty for an invalid date.
QString LunarDateText(const QDate& date);
// The header's Gregorian date: "2008年02月01日 星期五"; empty for an invalid date.
QString GregorianHeaderText(const QDate& date);
