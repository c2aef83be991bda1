#include "framework/HallOfFame.h"

#include "framework/Player.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include "VantrelKeys.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

using namespace LwLibrary;

namespace {

constexpr std::int32_t kScoreLimit = std::numeric_limits<std::int32_t>::max();
// The date is written as MM/DD/YYYY; the longest of the date's other forms,
// with a time, is shorter than this.
constexpr std::size_t kMaxDate = 32;

// The score as it is written: a "-" and decimal digits. Any other unit ends
// it, and more digits than the range holds give its limit.
std::int32_t ReadScore(const wchar_t* raw)
{
    const bool negative = *raw == L'-';
    if (negative)
        ++raw;
    std::int64_t value = 0;
    for (; IsDigitUnit(*raw); ++raw) {
        value = value * 10 + (*raw - L'0');
        if (value > kScoreLimit) {
            value = kScoreLimit;
            break;
        }
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

// The program writes its lists best first; a list in another order (a
// damaged or edited file) is put in the order most of its neighbours
// already have, ties counting as highest first.
bool LooksLowestFirst(const std::vector<HofEntry>& entries)
{
    std::size_t rising = 0;
    std::size_t falling = 0;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].score > entries[i - 1].score)
            ++rising;
        else if (entries[i].score < entries[i - 1].score)
            ++falling;
    }
    return rising > falling;
}

void SortBestFirst(std::vector<HofEntry>& entries, bool lowestWins)
{
    // Stable: among equal scores the file's order (newest first) stays.
    std::stable_sort(entries.begin(), entries.end(), [lowestWins](const HofEntry& a, const HofEntry& b) {
        return lowestWins ? a.score < b.score : a.score > b.score;
    });
}

void DrawAt(HDC dc, int x, int y, const std::wstring& text)
{
    TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

// At least five digits, leading zeros: "00120".
std::wstring ScoreDigits(std::int32_t score)
{
    const long long magnitude = std::llabs(static_cast<long long>(score));
    std::wstring digits = std::to_wstring(magnitude);
    if (digits.size() < 5)
        digits.insert(0, 5 - digits.size(), L'0');
    return digits;
}

} // namespace

HallOfFame::HallOfFame() = default;
HallOfFame::~HallOfFame() = default;

void HallOfFame::MakeFileName(std::wstring& out, const wchar_t* folder, const wchar_t* name)
{
    out = folder ? folder : L"";
    out += name ? name : L"";
    out += L".hof";
}

void HallOfFame::Load(const wchar_t* folder, const wchar_t* displayName)
{
    MakeFileName(fileName_, folder, displayName);
    LwXml reader;
    if (!reader.LoadFile(fileName_.c_str()))
        return;
    reader.DecipherText(VantrelKeys::HallOfFame());

    HofEntry entry;
    bool inEntry = false;
    bool haveName = false;
    bool haveDate = false;
    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"HOFLIST")) {
            if (end)
                break;
            continue;
        }
        if (StrEqualsIgnoreCase(name, L"HOF")) {
            if (end && inEntry && haveName && haveDate)
                entries_.push_back(entry);
            entry = HofEntry();
            haveName = haveDate = false;
            inEntry = !end;
            continue;
        }
        if (end || !inEntry)
            continue;
        // The file lies where every user may write: each text is cut to what
        // the program itself enters (a seat's name, a date), so that no entry
        // takes seconds to paint.
        if (StrEqualsIgnoreCase(name, L"NAME")) {
            if (const wchar_t* raw = reader.ReadText(L"NAME")) {
                LwXml::Unescape(entry.name, raw, kMaxPlayerName);
                haveName = true;
            }
        } else if (StrEqualsIgnoreCase(name, L"DATE")) {
            if (const wchar_t* raw = reader.ReadText(L"DATE")) {
                LwXml::Unescape(entry.date, raw, kMaxDate);
                haveDate = true;
            }
        } else if (StrEqualsIgnoreCase(name, L"SCORE")) {
            if (const wchar_t* raw = reader.ReadText(L"SCORE"))
                entry.score = ReadScore(raw);
        }
    }
    SortBestFirst(entries_, LooksLowestFirst(entries_));
    if (entries_.size() > kMaxEntries)
        entries_.resize(kMaxEntries);
}

unsigned HallOfFame::Insert(const HofEntry& entry, bool lowestWins)
{
    const std::vector<HofEntry> before = entries_;
    // The game knows which way its list runs; the file alone did not tell.
    SortBestFirst(entries_, lowestWins);
    std::size_t place = entries_.size();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::int32_t listed = entries_[i].score;
        // An equal score goes above the older ones.
        if (lowestWins ? listed >= entry.score : listed <= entry.score) {
            place = i;
            break;
        }
    }
    if (place >= kMaxEntries)
        return 0; // below a full list: nothing changes, nothing is written
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(place), entry);
    if (entries_.size() > kMaxEntries)
        entries_.resize(kMaxEntries);
    if (!Save()) {
        // Congratulating on a place that was never stored would be a lie.
        entries_ = before;
        return 0;
    }
    return static_cast<unsigned>(place + 1);
}

bool HallOfFame::Save() const
{
    if (fileName_.empty())
        return false;
    LwXml writer;
    writer.BeginElement(L"HOFLIST");
    for (const HofEntry& entry : entries_) {
        writer.BeginElement(L"HOF");
        writer.WriteText(L"NAME", entry.name.c_str());
        writer.WriteText(L"DATE", entry.date.c_str());
        writer.WriteInt(L"SCORE", entry.score);
        writer.EndElement();
    }
    writer.EndElement();
    return writer.SaveFileEnciphered(fileName_.c_str(), VantrelKeys::HallOfFame());
}

void HallOfFame::Clear()
{
    fileName_.clear();
    entries_.clear();
}

void HallOfFame::FillList(HDC dc, const wchar_t* nameHeading, const wchar_t* scoreHeading,
                          const wchar_t* dateHeading) const
{
    if (!dc || entries_.empty())
        return;
    TEXTMETRICW metrics{};
    if (!GetTextMetricsW(dc, &metrics))
        return;
    const int line = metrics.tmHeight + metrics.tmExternalLeading;
    const int c = metrics.tmAveCharWidth;

    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, RGB(0, 255, 255));
    DrawAt(dc, 5 * c, line, nameHeading ? nameHeading : L"");
    DrawAt(dc, 23 * c, line, scoreHeading ? scoreHeading : L"");
    DrawAt(dc, 31 * c, line, dateHeading ? dateHeading : L"");

    SetTextColor(dc, RGB(255, 255, 255));
    int y = 2 * line;
    unsigned position = 1;
    for (const HofEntry& entry : entries_) {
        DrawAt(dc, c, y, L" " + std::to_wstring(position) + L")");
        // A long name ends in "..." before the score's sign instead of
        // running into the score.
        RECT nameBox{5 * c, y, 22 * c - c / 2, y + line};
        DrawTextW(dc, entry.name.c_str(), static_cast<int>(entry.name.size()), &nameBox,
                  DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        if (entry.score < 0)
            DrawAt(dc, 22 * c, y, L"-");
        DrawAt(dc, 23 * c, y, ScoreDigits(entry.score));
        DrawAt(dc, 31 * c, y, entry.date);
        y += line;
        ++position;
    }
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
}
