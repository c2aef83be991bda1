// How often the update check runs by itself: the user's choice of nine
// periods ("AutoUpdate_Freq", the choice's string id) and the day of the next
// automatic check ("AutoUpdate_Date", (day << 24) | (month << 16) | year),
// both decimal text under the program's registry key.
#pragma once

#include <windows.h>

#include <cstdint>

namespace LwLibrary {
class LwDate;
class LwRegistry;
} // namespace LwLibrary

namespace VantrelUpdate {

// The choices in the order the update dialog lists them (their texts' ids).
constexpr UINT kFrequencies[] = {20706, 20700, 20714, 20702, 20709, 20701, 20703, 20717, 20710};
constexpr UINT kOneWeek = 20714; // the default
constexpr UINT kNever = 20710;   // year 9999: never due
constexpr std::uint32_t kNeverYear = 9999;

constexpr const wchar_t* kFrequencyValue = L"AutoUpdate_Freq";
constexpr const wchar_t* kDueDayValue = L"AutoUpdate_Date";

bool IsFrequency(UINT id);

std::uint32_t EncodeDueDay(std::uint32_t year, std::uint32_t month, std::uint32_t day);
// `today` moved on by the choice's period: days as calendar days, months
// keeping the day (clamped to the new month); any other id is "Never".
void AddPeriod(UINT frequency, LwLibrary::LwDate& day);

// Stores the choice and the due day today + its period.
bool SetUpdateFrequency(const LwLibrary::LwRegistry& registry, const wchar_t* subKey, UINT frequency,
                        const LwLibrary::LwDate& today);
// The stored choice; "1 Week" when none is stored.
UINT ReadFrequency(const LwLibrary::LwRegistry& registry, const wchar_t* subKey);

enum class DueState {
    NotStored, // no due day yet
    NotDue,    // later than today, or "Never"
    Due,       // today or earlier
};
DueState ReadDueState(const LwLibrary::LwRegistry& registry, const wchar_t* subKey, const LwLibrary::LwDate& today);

} // namespace VantrelUpdate
