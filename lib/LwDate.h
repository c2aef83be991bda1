// A local calendar date with a time of day: the arithmetic the halls of fame
// and the update and hint checks need, and one text form.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>

namespace LwLibrary {

class LwApp;

class LwDate {
public:
    LwDate(); // now, names not loaded
    ~LwDate();
    LwDate(const LwDate&) = delete;
    LwDate& operator=(const LwDate&) = delete;

    void SetNow();
    // Month and day names, AM/PM and the date separator from the string table.
    void LoadNames(const LwApp& app);

    // 1 when a is earlier than b, -1 when later, 0 when equal.
    static int CompareDate(const LwDate& a, const LwDate& b); // year, month, day
    static int CompareTime(const LwDate& a, const LwDate& b); // hour, minute, second

    // Whole days of 24 hours; unchanged when the result would leave the
    // system's calendar (before 1601, say).
    void AddDays(std::int32_t count);
    // Calendar months; a day the new month lacks becomes its last day.
    void AddMonths(std::int32_t count);
    void SetMonth(std::uint32_t month); // clamped to 1..12, then the day to the month
    void SetDay(std::uint32_t day);     // clamped to 1..the month's length
    void SetYear(std::uint32_t year);
    void SetTime(std::uint32_t hour, std::uint32_t minute, std::uint32_t second);
    bool IsLeapYear() const;

    std::uint32_t GetYear() const;
    std::uint32_t GetMonth() const;
    std::uint32_t GetDay() const;
    std::uint32_t GetHour() const;
    std::uint32_t GetMinute() const;
    std::uint32_t GetSecond() const;

    // Date styles 1 to 7 and time styles 5 to 11; the program's values use
    // 3 and 5 (MM/DD/YYYY, no time).
    void SetStyles(int dateStyle, int timeStyle);
    void Format(std::wostream& out) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace LwLibrary
