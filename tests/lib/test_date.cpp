/*
 * Checks date arithmetic, clamping, comparison and formatting, mostly with tables of a start
 * value, a change and the expected result. Each date starts as the current time and is then
 * overwritten field by field, so the outcome does not depend on the day the tests run. Formatting
 * goes through a string stream, and the month names must first be loaded from an app's string
 * table. The comparison functions return 1 when the first value is the earlier one, the reverse of
 * the usual convention.
 */
#include <doctest/doctest.h>

#include "lib/LwApp.h"
#include "lib/LwDate.h"

#include <windows.h>

#include <sstream>
#include <string>

using namespace LwLibrary;

namespace {

struct Ymd {
    std::uint32_t year, month, day;
};

// Year, then month, then day: the day is clamped to the month in force when it is set. Setting day
// 31 while the month is still April would store 30, and February 29 needs the leap year in place.
void Set(LwDate& date, Ymd ymd)
{
    date.SetYear(ymd.year);
    date.SetMonth(ymd.month);
    date.SetDay(ymd.day);
}

// Compares the date only; the time of day is left out.
bool Is(const LwDate& date, Ymd ymd)
{
    return date.GetYear() == ymd.year && date.GetMonth() == ymd.month && date.GetDay() == ymd.day;
}

std::string Show(const LwDate& date)
{
    return std::to_string(date.GetYear()) + "-" + std::to_string(date.GetMonth()) + "-" +
           std::to_string(date.GetDay()) + " " + std::to_string(date.GetHour()) + ":" +
           std::to_string(date.GetMinute()) + ":" + std::to_string(date.GetSecond());
}

std::wstring Text(const LwDate& date)
{
    std::wostringstream out;
    date.Format(out);
    return out.str();
}

} // namespace

TEST_CASE("AddMonths keeps the day or takes the month's last")
{
    struct Case {
        Ymd from;
        std::int32_t months;
        Ymd to;
    };
    const Case cases[] = {
        {{2012, 1, 31}, 1, {2012, 2, 29}},   // leap year
        {{2011, 1, 31}, 1, {2011, 2, 28}},
        {{2000, 1, 31}, 1, {2000, 2, 29}},   // divisible by 400
        {{1900, 1, 31}, 1, {1900, 2, 28}},   // by 100 only
        {{2010, 1, 15}, -1, {2009, 12, 15}},
        {{2010, 1, 15}, -12, {2009, 1, 15}},
        {{2010, 12, 31}, 12, {2011, 12, 31}},
        {{2010, 11, 30}, 3, {2011, 2, 28}},
        {{2011, 12, 31}, 2, {2012, 2, 29}},  // into a leap February across the year
        {{2012, 2, 29}, 12, {2013, 2, 28}},
        {{2012, 2, 29}, 48, {2016, 2, 29}},
        {{2012, 3, 31}, -1, {2012, 2, 29}},
        {{2013, 3, 31}, -13, {2012, 2, 29}},
        {{2010, 5, 31}, -5, {2009, 12, 31}}, // month equal to the count: December
        {{2010, 3, 10}, -5, {2009, 10, 10}},
        {{2010, 6, 30}, 25, {2012, 7, 30}},
        {{2010, 6, 15}, 0, {2010, 6, 15}},
        {{1, 1, 10}, -24, {0, 1, 10}},        // not below year 0
    };
    for (const Case& c : cases) {
        LwDate date;
        Set(date, c.from);
        // From 2011-12-31, two months lead to February 2012 and day 31 is cut to 29. From
        // 2010-05-31, five months back is December 2009, not a month 0. From year 1, going back 24
        // months would give year -1, so the year stops at 0 and month and day stay.
        date.AddMonths(c.months);
        CAPTURE(c.months);
        INFO(Show(date));
        CHECK(Is(date, c.to));
    }
}

TEST_CASE("AddDays moves by whole days and keeps the time")
{
    struct Case {
        Ymd from;
        std::int32_t days;
        Ymd to;
    };
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an
    // int. A move that would leave the system's calendar leaves the whole date unchanged instead
    // of stopping at the limit.
    const Case cases[] = {
        {{2000, 3, 1}, -1, {2000, 2, 29}},
        {{1900, 3, 1}, -1, {1900, 2, 28}},
        {{2010, 12, 31}, 1, {2011, 1, 1}},
        {{2012, 2, 28}, 1, {2012, 2, 29}},
        {{2012, 1, 1}, 366, {2013, 1, 1}},
        {{2013, 1, 1}, -366, {2012, 1, 1}},
        {{2010, 6, 15}, 0, {2010, 6, 15}},
        {{1601, 1, 1}, -1, {1601, 1, 1}},          // before the system's calendar: unchanged
        {{2010, 6, 15}, 2147483647, {2010, 6, 15}}, // far past its end: unchanged
        {{2010, 6, 15}, -2147483647 - 1, {2010, 6, 15}},
    };
    for (const Case& c : cases) {
        LwDate date;
        Set(date, c.from);
        // A time late in the day, with three different numbers, would show both a lost time and
        // swapped fields.
        date.SetTime(13, 45, 59);
        date.AddDays(c.days);
        CAPTURE(c.days);
        INFO(Show(date));
        CHECK(Is(date, c.to));
        CHECK(date.GetHour() == 13);
        CHECK(date.GetMinute() == 45);
        CHECK(date.GetSecond() == 59);
    }
    // Here the start itself lies before 1601, so even a step forward has no effect.
    LwDate yearZero;
    Set(yearZero, {0, 5, 5});
    yearZero.AddDays(1);
    CHECK(Is(yearZero, {0, 5, 5}));
}

TEST_CASE("Setting month and day clamps them")
{
    LwDate date;
    Set(date, {2011, 3, 31});
    date.SetMonth(13);
    CHECK(date.GetMonth() == 12);
    date.SetMonth(0);
    CHECK(date.GetMonth() == 1);
    // Both December and January have 31 days, so the day survived the two changes of month.
    CHECK(date.GetDay() == 31);
    // Moving from a 31-day month to April pulls the day down to 30 without a call to SetDay.
    date.SetMonth(4);
    CHECK(date.GetDay() == 30);
    date.SetDay(0);
    CHECK(date.GetDay() == 1);
    date.SetDay(40);
    CHECK(date.GetDay() == 30);

    struct Leap {
        std::uint32_t year;
        bool leap;
    };
    // Century years are leap years only when divisible by 400, hence 2000 but not 1900 or 2100.
    for (Leap l : {Leap{1900, false}, Leap{2000, true}, Leap{2012, true}, Leap{2011, false}, Leap{2100, false}}) {
        date.SetYear(l.year);
        CAPTURE(l.year);
        CHECK(date.IsLeapYear() == l.leap);
    }
}

TEST_CASE("CompareDate gives 1 when the first date is earlier")
{
    LwDate a;
    LwDate b;
    Set(a, {2010, 5, 2});
    Set(b, {2010, 5, 1});
    CHECK(LwDate::CompareDate(a, b) == -1);
    CHECK(LwDate::CompareDate(b, a) == 1);
    b.SetDay(2);
    a.SetTime(23, 0, 0);
    b.SetTime(1, 0, 0);
    CHECK(LwDate::CompareDate(a, b) == 0); // the time does not count
    // December 31 has the larger month and day but lies in the earlier year, so a comparison that
    // began with the day would get this wrong.
    Set(b, {2009, 12, 31});
    CHECK(LwDate::CompareDate(b, a) == 1); // the year decides first
    // Likewise the month goes before the day: April 30 is earlier than May 2.
    Set(b, {2010, 4, 30});
    CHECK(LwDate::CompareDate(b, a) == 1);

    a.SetTime(10, 30, 15);
    b.SetTime(10, 30, 16);
    CHECK(LwDate::CompareTime(a, b) == 1);
    CHECK(LwDate::CompareTime(b, a) == -1);
    b.SetTime(10, 30, 15);
    CHECK(LwDate::CompareTime(a, b) == 0);
    // Minutes and seconds are larger than in 10:30:15, yet the hour makes this the earlier time.
    b.SetTime(9, 59, 59);
    CHECK(LwDate::CompareTime(a, b) == -1);
}

TEST_CASE("Every format style")
{
    LwAppConsole app(2001, 2000, 2002);
    LwDate date;
    Set(date, {2010, 1, 5});
    date.SetTime(0, 7, 9);

    CHECK(Text(date) == L"01-05-2010"); // styles 3 and 5 before the names are loaded
    date.LoadNames(app);
    CHECK(Text(date) == L"01/05/2010"); // the program's form, no trailing blank

    struct DateCase {
        int style;
        const wchar_t* text;
    };
    // Styles 0 and 8 lie outside the known range of 1 to 7 and produce no date at all.
    const DateCase dates[] = {
        {1, L"01/05/10"},         {2, L"Jan 05, 2010"}, {3, L"01/05/2010"}, {4, L"January 05, 2010"},
        {5, L"05/01/10"},         {6, L"05/01/2010"},   {7, L"2010-01-05"}, {0, L""},
        {8, L""},
    };
    for (const DateCase& c : dates) {
        CAPTURE(c.style);
        // Time style 5 adds nothing after the date, not even a blank, so the text is the date
        // alone.
        date.SetStyles(c.style, 5);
        CHECK(Text(date) == c.text);
    }

    struct TimeCase {
        std::uint32_t hour;
        int style;
        const wchar_t* text;
    };
    // On the 12-hour clock hour 0 reads as 12 and 13 as 01. Styles 8 and 9 use that clock without
    // AM or PM, so 23:07 becomes 11:07. The unknown time styles 4 and 12 still leave the blank
    // that follows the date.
    const TimeCase times[] = {
        {0, 6, L"2010-01-05 12:07 AM"},     {0, 7, L"2010-01-05 12:07:09 AM"}, {0, 8, L"2010-01-05 12:07"},
        {0, 9, L"2010-01-05 12:07:09"},     {0, 10, L"2010-01-05 00:07"},      {0, 11, L"2010-01-05 00:07:09"},
        {11, 6, L"2010-01-05 11:07 AM"},    {12, 6, L"2010-01-05 12:07 PM"},   {13, 7, L"2010-01-05 01:07:09 PM"},
        {23, 10, L"2010-01-05 23:07"},      {23, 8, L"2010-01-05 11:07"},      {12, 4, L"2010-01-05 "},
        {12, 12, L"2010-01-05 "},
    };
    for (const TimeCase& c : times) {
        CAPTURE(c.hour);
        CAPTURE(c.style);
        date.SetTime(c.hour, 7, 9);
        date.SetStyles(7, c.style);
        CHECK(Text(date) == c.text);
    }

    // Names for every month, and the two-digit year of another century.
    const wchar_t* const longNames[] = {L"January ", L"February ", L"March ",     L"April ",
                                        L"May ",     L"June ",     L"July ",      L"August ",
                                        L"September ", L"October ", L"November ", L"December "};
    date.SetYear(1999);
    for (std::uint32_t month = 1; month <= 12; ++month) {
        date.SetMonth(month);
        // Day 28 exists in every month, so no clamping disturbs the loop.
        date.SetDay(28);
        date.SetStyles(4, 5);
        // The stored long names end in a blank, so the day follows directly.
        CHECK(Text(date) == std::wstring(longNames[month - 1]) + L"28, 1999");
        date.SetStyles(2, 5);
        // The short form is the first three letters, with the blank added here: "September " gives
        // "Sep 28, 1999".
        CHECK(Text(date) == std::wstring(longNames[month - 1]).substr(0, 3) + L" 28, 1999");
    }
    date.SetStyles(1, 5);
    // The month is still December from the loop's last pass, and 1999 is shown by its last two
    // digits.
    CHECK(Text(date) == L"12/28/99");
}

TEST_CASE("A new value is now")
{
    SYSTEMTIME before;
    GetLocalTime(&before);
    // Built between two clock readings, so its year must lie between theirs.
    LwDate date;
    SYSTEMTIME after;
    GetLocalTime(&after);
    CHECK(date.GetYear() >= before.wYear);
    CHECK(date.GetYear() <= after.wYear);
    CHECK(date.GetMonth() >= 1);
    CHECK(date.GetMonth() <= 12);
    // If midnight passes between the readings, either day would be right, so the check is skipped.
    if (before.wDay == after.wDay)
        CHECK(date.GetDay() == before.wDay);
}
