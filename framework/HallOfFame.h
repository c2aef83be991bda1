// The best scores ever reached in one game on this computer, shared by every
// user: at most 15 entries, best first, in one enciphered file per game in
// the common data folder.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct HofEntry {
    std::wstring name;
    std::wstring date; // as it was written when the score was entered
    std::int32_t score = 0;
};

class HallOfFame {
public:
    static constexpr std::size_t kMaxEntries = 15;

    HallOfFame();
    ~HallOfFame();
    HallOfFame(const HallOfFame&) = delete;
    HallOfFame& operator=(const HallOfFame&) = delete;

    // out := folder + name + ".hof"
    static void MakeFileName(std::wstring& out, const wchar_t* folder, const wchar_t* name);

    // Names the file and appends its entries; an unreadable file adds
    // nothing. A list longer than the cap keeps its first (best) entries.
    void Load(const wchar_t* folder, const wchar_t* displayName);
    // Position from 1, or 0 when the entry did not make the list or the
    // changed list could not be written (the list is then as it was).
    unsigned Insert(const HofEntry& entry, bool lowestWins);
    // Replaces the file only once the whole new one is written.
    bool Save() const;
    void Clear();

    // Paints the list with the device context's font: cyan headings, white
    // lines. An empty list paints nothing.
    void FillList(HDC dc, const wchar_t* nameHeading, const wchar_t* scoreHeading,
                  const wchar_t* dateHeading) const;

    const std::wstring& GetFileName() const { return fileName_; }
    const std::vector<HofEntry>& Entries() const { return entries_; }

private:
    std::wstring fileName_;
    std::vector<HofEntry> entries_;
};
