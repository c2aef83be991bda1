// The update's schedule in the registry: the due day each choice stores and
// when the automatic check is due. A sub-key of the tests' own keeps the
// program's values untouched.
#include "online/UpdateSchedule.h"

#include "lib/LwDate.h"
#include "lib/LwRegistry.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <string>

using namespace VantrelUpdate;
using namespace LwLibrary;

namespace {

const wchar_t* const kSubKey = L"VantrelScheduleTest";

struct Registry {
    Registry() { Clear(); }
    ~Registry() { Clear(); }
    static void Clear() { RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Brindlemoor\\VantrelScheduleTest"); }
    std::wstring Text(const wchar_t* name) const
    {
        std::wstring out;
        return values.ReadString(kSubKey, name, out) ? out : L"(none)";
    }
    LwRegistry values{L"Brindlemoor"};
};

void SetDay(LwDate& date, std::uint32_t year, std::uint32_t month, std::uint32_t day)
{
    date.SetYear(year);
    date.SetMonth(month);
    date.SetDay(day);
}

std::wstring Encoded(std::uint32_t year, std::uint32_t month, std::uint32_t day)
{
    return std::to_wstring(EncodeDueDay(year, month, day));
}

} // namespace

TEST_CASE("each choice stores itself and today moved on by its period")
{
    CHECK(EncodeDueDay(2031, 3, 17) == 285411311u);
    struct Case {
        UINT frequency;
        std::uint32_t year, month, day;  // today
        std::uint32_t dueYear, dueMonth, dueDay;
    };
    const Case cases[] = {
        {20706, 2031, 3, 16, 2031, 3, 17},   // 1 Day: 17 March 2031 is 285411311
        {20706, 2030, 12, 31, 2031, 1, 1},
        {20700, 2031, 2, 27, 2031, 3, 1},    // 2 Days over the end of February
        {20714, 2031, 3, 10, 2031, 3, 17},   // 1 Week
        {20702, 2031, 3, 10, 2031, 3, 24},   // 2 Weeks: 14 days, not 7
        {20709, 2031, 1, 31, 2031, 2, 28},   // 1 Month on 31 January
        {20709, 2032, 1, 31, 2032, 2, 29},   // ... in a leap year
        {20709, 2031, 12, 15, 2032, 1, 15},
        {20701, 2031, 12, 31, 2032, 2, 29},  // 2 Months
        {20703, 2031, 8, 31, 2032, 2, 29},   // 6 Months
        {20717, 2032, 2, 29, 2033, 2, 28},   // 1 Year from a leap day
        {20710, 2031, 3, 17, 9999, 1, 17},   // Never
        {12345, 2031, 3, 17, 9999, 1, 17},   // not a choice: like Never
    };
    Registry registry;
    for (const Case& c : cases) {
        CAPTURE(c.frequency);
        CAPTURE(c.year * 10000 + c.month * 100 + c.day);
        LwDate today;
        SetDay(today, c.year, c.month, c.day);
        REQUIRE(SetUpdateFrequency(registry.values, kSubKey, c.frequency, today));
        CHECK(registry.Text(kFrequencyValue) == std::to_wstring(c.frequency));
        CHECK(registry.Text(kDueDayValue) == Encoded(c.dueYear, c.dueMonth, c.dueDay));
        // Today itself is left as it was.
        CHECK(today.GetDay() == c.day);
    }
}

TEST_CASE("the check is due on its day and after it, never in year 9999, and not before a day is stored")
{
    Registry registry;
    LwDate today;
    SetDay(today, 2031, 3, 17);
    CHECK(ReadDueState(registry.values, kSubKey, today) == DueState::NotStored);
    CHECK(ReadFrequency(registry.values, kSubKey) == kOneWeek);

    struct Case {
        const wchar_t* stored;
        DueState state;
    };
    const std::wstring yesterday = Encoded(2031, 3, 16), sameDay = Encoded(2031, 3, 17),
                       tomorrow = Encoded(2031, 3, 18), lastYear = Encoded(2030, 12, 31),
                       nextMonth = Encoded(2031, 4, 1), never = Encoded(9999, 1, 1),
                       neverLate = Encoded(9999, 12, 31);
    const std::wstring badMonth = Encoded(2031, 40, 1); // clamped to December: later
    const std::wstring badDay = Encoded(2031, 3, 99);   // clamped to the 31st: later
    const Case cases[] = {
        {yesterday.c_str(), DueState::Due},
        {sameDay.c_str(), DueState::Due},
        {lastYear.c_str(), DueState::Due},
        {tomorrow.c_str(), DueState::NotDue},
        {nextMonth.c_str(), DueState::NotDue},
        {never.c_str(), DueState::NotDue},
        {neverLate.c_str(), DueState::NotDue},
        {badMonth.c_str(), DueState::NotDue},
        {badDay.c_str(), DueState::NotDue},
        {L"", DueState::Due},     // damaged: due, so that the user is asked and a good day is stored
        {L"junk", DueState::Due},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.stored, c.stored + wcslen(c.stored)));
        REQUIRE(registry.values.WriteString(kSubKey, kDueDayValue, c.stored));
        CHECK(ReadDueState(registry.values, kSubKey, today) == c.state);
    }
    REQUIRE(registry.values.WriteString(kSubKey, kFrequencyValue, L"20703"));
    CHECK(ReadFrequency(registry.values, kSubKey) == 20703u);
}
