/*
 * Holds a local date and time as six numbers, moves it by days or months, compares it and writes
 * it as text. A new object starts at the current time; LoadNames has to run before Format can show
 * month names or AM and PM, which are empty until then. AddDays converts to a FILETIME and back,
 * while AddMonths and the month and day setters change the fields directly and then cut the day to
 * the month's length.
 */
#include "lib/LwDate.h"

#include "lib/LwApp.h"
#include "lib/LwHelpers.h"

#include <windows.h>

#include <string>

namespace LwLibrary {

namespace {

constexpr std::uint32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::uint64_t kTicksPerDay = 864000000000ull; // 100 ns units

bool IsLeap(std::uint32_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A month outside 1..12 counts as 31 days, which keeps the table index in range. February gives 29
// for 2024 and 28 for 2023.
std::uint32_t DaysInMonth(std::uint32_t year, std::uint32_t month)
{
    if (month < 1 || month > 12)
        return 31;
    return month == 2 && IsLeap(year) ? 29 : kMonthDays[month - 1];
}

} // namespace

struct LwDate::Impl {
    std::uint32_t year = 0;
    std::uint32_t month = 1;
    std::uint32_t day = 1;
    std::uint32_t hour = 0;
    std::uint32_t minute = 0;
    std::uint32_t second = 0;
    int dateStyle = 3;
    int timeStyle = 5;
    std::wstring longMonths[12];
    std::wstring shortMonths[12];
    std::wstring am;
    std::wstring pm;
    std::wstring separator = L"-";

    void ClampDay()
    {
        const std::uint32_t length = DaysInMonth(year, month);
        if (day > length)
            day = length;
        if (day < 1)
            day = 1;
    }
};

LwDate::LwDate() : impl_(std::make_unique<Impl>())
{
    SetNow();
}

LwDate::~LwDate() = default;

void LwDate::SetNow()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    Impl& d = *impl_;
    d.year = now.wYear;
    d.month = now.wMonth;
    d.day = now.wDay;
    d.hour = now.wHour;
    d.minute = now.wMinute;
    d.second = now.wSecond;
}

void LwDate::LoadNames(const LwApp& app)
{
    Impl& d = *impl_;
    for (UINT i = 0; i < 12; ++i) {
        d.longMonths[i] = app.GetResString(20101 + i);
        d.shortMonths[i] = app.GetResString(40213 + i);
    }
    d.am = app.GetResString(20125);
    d.pm = app.GetResString(20126);
    // A module without the separator keeps the built-in one rather than
    // running the numbers together.
    const wchar_t* separator = app.GetResString(20100);
    if (*separator)
        d.separator = separator;
}

// The sign is the reverse of wcscmp's. The time of day is ignored, so two moments on one day
// compare equal.
int LwDate::CompareDate(const LwDate& a, const LwDate& b)
{
    const Impl& x = *a.impl_;
    const Impl& y = *b.impl_;
    if (x.year != y.year)
        return x.year < y.year ? 1 : -1;
    if (x.month != y.month)
        return x.month < y.month ? 1 : -1;
    if (x.day != y.day)
        return x.day < y.day ? 1 : -1;
    return 0;
}

// The date is ignored: 23:00 yesterday counts as later than 01:00 today and gives -1.
int LwDate::CompareTime(const LwDate& a, const LwDate& b)
{
    const Impl& x = *a.impl_;
    const Impl& y = *b.impl_;
    if (x.hour != y.hour)
        return x.hour < y.hour ? 1 : -1;
    if (x.minute != y.minute)
        return x.minute < y.minute ? 1 : -1;
    if (x.second != y.second)
        return x.second < y.second ? 1 : -1;
    return 0;
}

// Each failure returns before the fields are written, so the date is either moved completely or
// left as it was.
void LwDate::AddDays(std::int32_t count)
{
    Impl& d = *impl_;
    // Values beyond a SYSTEMTIME's fields would wrap into a valid date.
    if (d.year > 30827 || d.month > 12 || d.day > 31 || d.hour > 23 || d.minute > 59 || d.second > 59)
        return;
    SYSTEMTIME time = {};
    time.wYear = static_cast<WORD>(d.year);
    time.wMonth = static_cast<WORD>(d.month);
    time.wDay = static_cast<WORD>(d.day);
    time.wHour = static_cast<WORD>(d.hour);
    time.wMinute = static_cast<WORD>(d.minute);
    time.wSecond = static_cast<WORD>(d.second);
    FILETIME file;
    // Fails for a date that does not exist, such as 30 February, and for years before 1601.
    if (!SystemTimeToFileTime(&time, &file))
        return;
    ULARGE_INTEGER ticks;
    ticks.LowPart = file.dwLowDateTime;
    ticks.HighPart = file.dwHighDateTime;
    // Widened first, because the lowest 32-bit value has no positive counterpart in 32 bits.
    const std::int64_t days = count;
    const std::uint64_t magnitude = static_cast<std::uint64_t>(days < 0 ? -days : days);
    if (magnitude > 0x7FFFFFFFFFFFFFFFull / kTicksPerDay) // past any file time: would overflow
        return;
    // At most 10,675,199 days get here, so the product and its sum with a file time both fit in 64
    // bits.
    const std::uint64_t delta = kTicksPerDay * magnitude;
    if (count < 0) {
        if (ticks.QuadPart < delta)
            return;
        ticks.QuadPart -= delta;
    } else {
        ticks.QuadPart += delta;
    }
    file.dwLowDateTime = ticks.LowPart;
    file.dwHighDateTime = ticks.HighPart;
    SYSTEMTIME moved;
    if (!FileTimeToSystemTime(&file, &moved))
        return;
    d.year = moved.wYear;
    d.month = moved.wMonth;
    d.day = moved.wDay;
    d.hour = moved.wHour;
    d.minute = moved.wMinute;
    d.second = moved.wSecond;
}

// Splits the count into whole years and 0 to 11 months. 31 January 2024 plus 13 gives q = 1 and r
// = 1, so February 2025, and the day drops to 28.
void LwDate::AddMonths(std::int32_t count)
{
    Impl& d = *impl_;
    if (count >= 0) {
        const std::uint32_t q = static_cast<std::uint32_t>(count) / 12;
        const std::uint32_t r = static_cast<std::uint32_t>(count) % 12;
        d.year += q;
        // November plus 3: 11 + 3 - 1 is 13, past 11, so the year goes up and 13 % 12 + 1 gives
        // February.
        if (d.month + r - 1 > 11)
            ++d.year;
        d.month = (d.month + r - 1) % 12 + 1;
    } else {
        const std::uint32_t m = static_cast<std::uint32_t>(-static_cast<std::int64_t>(count));
        const std::uint32_t q = m / 12;
        const std::uint32_t r = m % 12;
        d.year = d.year > q ? d.year - q : 0;
        if (d.month > r) {
            d.month -= r;
        } else {
            if (d.year > 0)
                --d.year;
            // March minus 5: 3 - 5 wraps in unsigned arithmetic and adding 12 brings it to 10,
            // October of the year before. March minus 3 lands on December.
            d.month = d.month == r ? 12 : d.month - r + 12;
        }
    }
    d.ClampDay();
}

void LwDate::SetMonth(std::uint32_t month)
{
    Impl& d = *impl_;
    d.month = month < 1 ? 1 : month > 12 ? 12 : month;
    d.ClampDay();
}

// The limit comes from the year and month held now, so those are to be set first: 31 becomes 30
// while the month is April.
void LwDate::SetDay(std::uint32_t day)
{
    impl_->day = day;
    impl_->ClampDay();
}

void LwDate::SetYear(std::uint32_t year)
{
    impl_->year = year;
}

void LwDate::SetTime(std::uint32_t hour, std::uint32_t minute, std::uint32_t second)
{
    impl_->hour = hour > 23 ? 23 : hour;
    impl_->minute = minute > 59 ? 59 : minute;
    impl_->second = second > 59 ? 59 : second;
}

bool LwDate::IsLeapYear() const
{
    return IsLeap(impl_->year);
}

std::uint32_t LwDate::GetYear() const
{
    return impl_->year;
}

std::uint32_t LwDate::GetMonth() const
{
    return impl_->month;
}

std::uint32_t LwDate::GetDay() const
{
    return impl_->day;
}

std::uint32_t LwDate::GetHour() const
{
    return impl_->hour;
}

std::uint32_t LwDate::GetMinute() const
{
    return impl_->minute;
}

std::uint32_t LwDate::GetSecond() const
{
    return impl_->second;
}

void LwDate::SetStyles(int dateStyle, int timeStyle)
{
    impl_->dateStyle = dateStyle;
    impl_->timeStyle = timeStyle;
}

void LwDate::Format(std::wostream& out) const
{
    const Impl& d = *impl_;
    // A month outside 1..12 is shown with January's name instead of reading past the arrays.
    const std::size_t monthIndex = d.month >= 1 && d.month <= 12 ? d.month - 1 : 0;
    auto number = [&out](std::uint32_t value, int width) { AppendDecimalZeroFilled(out, value, width); };
    switch (d.dateStyle) {
    case 1:
        number(d.month, 2);
        out << d.separator;
        number(d.day, 2);
        out << d.separator;
        number(d.year % 100, 2);
        break;
    case 2:
    case 4:
        out << (d.dateStyle == 2 ? d.shortMonths : d.longMonths)[monthIndex];
        number(d.day, 2);
        out << L", ";
        number(d.year, 4);
        break;
    case 3:
        number(d.month, 2);
        out << d.separator;
        number(d.day, 2);
        out << d.separator;
        number(d.year, 4);
        break;
    case 5:
    case 6:
        number(d.day, 2);
        out << d.separator;
        number(d.month, 2);
        out << d.separator;
        number(d.dateStyle == 5 ? d.year % 100 : d.year, d.dateStyle == 5 ? 2 : 4);
        break;
    // Style 7 has fixed hyphens and ignores the loaded separator.
    case 7:
        number(d.year, 4);
        out << L'-';
        number(d.month, 2);
        out << L'-';
        number(d.day, 2);
        break;
    default:
        break;
    }
    if (d.timeStyle == 5)
        return;
    out << L' ';
    // Hours 0 and 12 both show as 12, and 13 shows as 1; noon counts as PM.
    const std::uint32_t clock12 = d.hour % 12 == 0 ? 12 : d.hour % 12;
    const std::wstring& half = d.hour < 12 ? d.am : d.pm;
    switch (d.timeStyle) {
    // Styles 6 and 7 add AM or PM, 7 and 9 add seconds.
    case 6:
    case 7:
    case 8:
    case 9:
        number(clock12, 2);
        out << L':';
        number(d.minute, 2);
        if (d.timeStyle == 7 || d.timeStyle == 9) {
            out << L':';
            number(d.second, 2);
        }
        if (d.timeStyle == 6 || d.timeStyle == 7)
            out << L' ' << half;
        break;
    // Styles 10 and 11 use the 24-hour clock; 11 adds seconds.
    case 10:
    case 11:
        number(d.hour, 2);
        out << L':';
        number(d.minute, 2);
        if (d.timeStyle == 11) {
            out << L':';
            number(d.second, 2);
        }
        break;
    default:
        break;
    }
}

} // namespace LwLibrary
