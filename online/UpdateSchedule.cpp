/*
 * Keeps the automatic update check's period and next due day in the registry. SetUpdateFrequency
 * works out the day with AddPeriod, packs it with EncodeDueDay and stores both values;
 * ReadDueState unpacks the day and compares it with today.
 */
#include "online/UpdateSchedule.h"

#include "lib/LwDate.h"
#include "lib/LwRegistry.h"

#include <algorithm>
#include <iterator>

namespace VantrelUpdate {

using LwLibrary::LwDate;
using LwLibrary::LwRegistry;

bool IsFrequency(UINT id)
{
    return std::find(std::begin(kFrequencies), std::end(kFrequencies), id) != std::end(kFrequencies);
}

std::uint32_t EncodeDueDay(std::uint32_t year, std::uint32_t month, std::uint32_t day)
{
    // 15 March 2024 becomes 0x0F0307E8. A day of at most 31 leaves the top bit clear, so the
    // number stays positive when read back as signed.
    return (day << 24) | (month << 16) | (year & 0xFFFF);
}

void AddPeriod(UINT frequency, LwDate& day)
{
    switch (frequency) {
    case 20706: day.AddDays(1); break;
    case 20700: day.AddDays(2); break;
    case 20714: day.AddDays(7); break;
    case 20702: day.AddDays(14); break;
    case 20709: day.AddMonths(1); break;
    case 20701: day.AddMonths(2); break;
    case 20703: day.AddMonths(6); break;
    case 20717: day.AddMonths(12); break;
    default:
        // The day is left as it was; January has 31 days, so it fits there.
        day.SetYear(kNeverYear);
        day.SetMonth(1);
        break;
    }
}

bool SetUpdateFrequency(const LwRegistry& registry, const wchar_t* subKey, UINT frequency, const LwDate& today)
{
    LwDate due;
    due.SetYear(today.GetYear());
    due.SetMonth(today.GetMonth());
    due.SetDay(today.GetDay());
    AddPeriod(frequency, due);
    // Kept in a variable so that the due day is written even when this write fails; success needs
    // both.
    const bool stored = registry.WriteNumber(subKey, kFrequencyValue, frequency);
    return registry.WriteNumber(subKey, kDueDayValue, EncodeDueDay(due.GetYear(), due.GetMonth(), due.GetDay())) &&
           stored;
}

UINT ReadFrequency(const LwRegistry& registry, const wchar_t* subKey)
{
    std::int32_t value = 0;
    // A stored number is returned as it is, whether or not it is one of the choices.
    return registry.ReadNumber(subKey, kFrequencyValue, value) ? static_cast<UINT>(value) : kOneWeek;
}

DueState ReadDueState(const LwRegistry& registry, const wchar_t* subKey, const LwDate& today)
{
    std::int32_t value = 0;
    if (!registry.ReadNumber(subKey, kDueDayValue, value))
        return DueState::NotStored;
    const auto bits = static_cast<std::uint32_t>(value);
    LwDate due;
    due.SetYear(bits & 0xFFFF);
    due.SetMonth((bits >> 16) & 0xFF);
    due.SetDay(bits >> 24);
    // The year alone marks "Never", so this is settled before any comparison of dates.
    if (due.GetYear() == kNeverYear)
        return DueState::NotDue;
    return LwDate::CompareDate(due, today) >= 0 ? DueState::Due : DueState::NotDue;
}

} // namespace VantrelUpdate
