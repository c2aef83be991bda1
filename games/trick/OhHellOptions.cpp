// Oh! Hell's options: the page in the options dialog, the options file and
// the block the host of an online table sends to the others.
#include "games/trick/OhHell.h"

#include "lib/LwApp.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <array>

using namespace LwLibrary;

namespace {

// The element names, in the order of OhHellFlag.
constexpr std::array<const wchar_t*, kOhHellFlagCount> kFlagNames = {L"ALLOWEXACT", L"HIGHLEAD", L"SHOWRECAP"};
constexpr const wchar_t* kOptionsElement = L"OHHELLOPTIONS";

// The boxes one below the other with their texts 11205 to 11207, wide
// enough for the longest in a wider font than the dialog's own.
constexpr int kBoxWidth = 240;

std::array<CheckBoxPlace, kOhHellFlagCount> BoxPlaces()
{
    std::array<CheckBoxPlace, kOhHellFlagCount> places{};
    for (std::size_t i = 0; i < kOhHellFlagCount; ++i)
        places[i] = {static_cast<UINT>(11205 + i), 100, 80 + 25 * static_cast<int>(i), kBoxWidth, 20};
    return places;
}

} // namespace

bool OhHell::CreateOptionsPage(HWND parent)
{
    return optionPage.Create(parent, BoxPlaces(), options);
}

void OhHell::ShowOptionsPage(bool show, bool editable)
{
    if (show)
        optionPage.Show(editable);
    else
        optionPage.Hide();
}

void OhHell::CommitOptionsPage()
{
    if (!optionPage.Exists())
        return;
    OhHellOptions selected{};
    for (std::size_t i = 0; i < kOhHellFlagCount; ++i)
        selected[i] = optionPage.IsChecked(i);
    if (selected == options)
        return;
    SetOptions(selected);
    SaveOptions();
    SendOptionsBlock();
}

void OhHell::SetOptions(const OhHellOptions& value)
{
    options = value;
}

void OhHell::SaveOptions() const
{
    WriteOptionElements(kOptionsElement, [this](LwXml& writer) { WriteOptionValues(writer); });
}

void OhHell::LoadOptions()
{
    OhHellOptions read = options;
    if (ReadOptionElements(kOptionsElement, [&](LwXml& reader, const wchar_t* name) { ReadOptionValue(reader, name, read); }))
        SetOptions(read);
}

void OhHell::WriteOptionValues(LwXml& writer) const
{
    for (std::size_t i = 0; i < kOhHellFlagCount; ++i)
        writer.WriteBool(kFlagNames[i], options[i]);
}

bool OhHell::ReadOptionValue(LwXml& reader, const wchar_t* name, OhHellOptions& into) const
{
    for (std::size_t i = 0; i < kOhHellFlagCount; ++i) {
        if (StrEqualsIgnoreCase(name, kFlagNames[i])) {
            if (const wchar_t* raw = reader.ReadText(kFlagNames[i]))
                into[i] = LwXml::ReadBool(raw);
            return true;
        }
    }
    return false;
}

std::vector<std::uint8_t> OhHell::GetOptionsBlock() const
{
    std::vector<std::uint8_t> block(kOptionsBlockSize, 0);
    for (std::size_t i = 0; i < kOhHellFlagCount; ++i)
        block[i] = options[i] ? 1 : 0;
    return block;
}

CardGame::BlockUse OhHell::UseOptionsBlock(const std::uint8_t* block, std::size_t length)
{
    // Only a block this program could have sent: three bytes, each 0 or 1.
    if (!block || length != kOptionsBlockSize)
        return BlockUse::Refused;
    OhHellOptions received{};
    for (std::size_t i = 0; i < kOhHellFlagCount; ++i) {
        if (block[i] > 1)
            return BlockUse::Refused;
        received[i] = block[i] == 1;
    }
    const bool changed = received != options;
    // The host's options hold for the table only; the file keeps ours.
    SetOptions(received);
    return changed ? BlockUse::Changed : BlockUse::Unchanged;
}
