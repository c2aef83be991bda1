// Spades' options: the page in the options dialog, the options file and
// the block the host of an online table sends to the others.
#include "games/trick/Spades.h"

#include "lib/LwApp.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <array>
#include <string>

using namespace LwLibrary;

namespace {

constexpr UINT kTextDeficit = 11516; // "Score Deficit for Blind Bid"
constexpr int kControlId = 0;
constexpr int kNormalWeight = 400;

// The element names, in the order of SpadesFlag.
constexpr std::array<const wchar_t*, kSpadesFlagCount> kFlagNames = {
    L"ALLOWBLIND", L"ALLOWBLINDNIL", L"ALLOWEXACT", L"ALLOWSPADELEAD", L"ALLOWTRUMPFIRST",
    L"ALLOWZERO",  L"LEADHIGH",      L"SPADETWOHIGH", L"USESANDBAG",
};

// The boxes, one below the other, with their texts 11507 to 11515; wide
// enough for the longest text in a wider font than the dialog's own.
constexpr int kBoxWidth = 280;

std::array<CheckBoxPlace, kSpadesFlagCount> BoxPlaces()
{
    std::array<CheckBoxPlace, kSpadesFlagCount> places{};
    for (std::size_t i = 0; i < kSpadesFlagCount; ++i)
        places[i] = {static_cast<UINT>(11507 + i), 100, 55 + 25 * static_cast<int>(i), kBoxWidth, 20};
    return places;
}

// The deficits the page offers; any other, from a file or a block, is taken
// as the first, which is what the page would show for it.
constexpr std::array<std::int32_t, 3> kDeficits = {0, 100, 200};

std::int32_t OfferedDeficit(std::int64_t value)
{
    for (std::int32_t offered : kDeficits) {
        if (value == offered)
            return offered;
    }
    return kDeficits[0];
}

} // namespace

// ---- The page

SpadesOptionPage::SpadesOptionPage(LwAppWindows* app_)
    : app(app_), boxes(app_), deficitBox(false, false), deficitLabel(L"", false, false, false)
{
}

SpadesOptionPage::~SpadesOptionPage()
{
    Destroy();
}

bool SpadesOptionPage::Create(HWND parent, const SpadesOptions& options)
{
    Destroy();
    if (!parent)
        return false;
    const bool made = boxes.Create(parent, BoxPlaces(), options.flags) &&
                      deficitBox.Create(parent, kControlId, 100, 280, 50, 100) &&
                      deficitLabel.Create(parent, kControlId, 160, 283, 150, 20);
    if (!made) {
        Destroy(); // no half page is left behind
        return false;
    }
    deficitLabel.SetText(app ? app->GetResString(kTextDeficit) : L"");
    deficitBox.SetDefaultFont(kNormalWeight);
    deficitLabel.SetDefaultFont(kNormalWeight);
    for (std::int32_t deficit : kDeficits)
        deficitBox.InsertItem(std::to_wstring(deficit).c_str(), static_cast<DWORD>(deficit), false);
    deficitBox.Fill(static_cast<DWORD>(OfferedDeficit(options.deficit)));
    Hide();
    return true;
}

void SpadesOptionPage::Show(bool editable)
{
    boxes.Show(editable);
    deficitBox.Show(true);
    deficitBox.Enable(editable);
    deficitLabel.Show(true);
}

void SpadesOptionPage::Hide()
{
    boxes.Hide();
    deficitBox.Show(false);
    deficitLabel.Show(false);
}

void SpadesOptionPage::Destroy()
{
    boxes.Destroy();
    deficitBox.Destroy();
    deficitLabel.Destroy();
}

bool SpadesOptionPage::Exists() const
{
    return boxes.Exists() && deficitBox.GetHwnd();
}

SpadesOptions SpadesOptionPage::Selected() const
{
    SpadesOptions selected;
    for (std::size_t i = 0; i < kSpadesFlagCount; ++i)
        selected.flags[i] = boxes.IsChecked(i);
    selected.deficit = OfferedDeficit(static_cast<std::int32_t>(deficitBox.GetSelectedData()));
    return selected;
}

// ---- The game's side

bool Spades::CreateOptionsPage(HWND parent)
{
    return optionPage.Create(parent, options);
}

void Spades::ShowOptionsPage(bool show, bool editable)
{
    if (show)
        optionPage.Show(editable);
    else
        optionPage.Hide();
}

void Spades::CommitOptionsPage()
{
    if (!optionPage.Exists())
        return;
    const SpadesOptions selected = optionPage.Selected();
    if (selected == options)
        return;
    SetOptions(selected);
    SaveOptions();
    SendOptionsBlock();
}

void Spades::SetOptions(const SpadesOptions& value)
{
    options = value;
    options.deficit = OfferedDeficit(value.deficit);
    ApplyOptions();
}

void Spades::ApplyOptions()
{
    tracker.waitingSuitOption = options.flags[kAllowSpadeLead] ? kSuitNone : kSuitSpades;
    tracker.trumpFirstOption = options.flags[kAllowTrumpFirst];
    // A hand in progress keeps the ranks it was dealt with; the next deal
    // ranks them anew.
    if (!IsGameInProgress())
        SetSpadeRanks(*deck, options.flags[kSpadeTwoHigh]);
}

void Spades::SaveOptions() const
{
    WriteOptionElements(L"SpadesOPTIONS", [this](LwXml& writer) { WriteOptionValues(writer); });
}

void Spades::LoadOptions()
{
    SpadesOptions read = options;
    if (ReadOptionElements(L"SpadesOPTIONS", [&](LwXml& reader, const wchar_t* name) { ReadOptionValue(reader, name, read); }))
        SetOptions(read);
}

void Spades::WriteOptionValues(LwXml& writer) const
{
    writer.WriteInt(L"DEFICIT", options.deficit);
    for (std::size_t i = 0; i < kSpadesFlagCount; ++i)
        writer.WriteBool(kFlagNames[i], options.flags[i]);
}

bool Spades::ReadOptionValue(LwXml& reader, const wchar_t* name, SpadesOptions& into) const
{
    if (StrEqualsIgnoreCase(name, L"DEFICIT")) {
        if (const wchar_t* raw = reader.ReadText(L"DEFICIT"))
            into.deficit = OfferedDeficit(LwXml::ReadIntClamped(raw, 2147483647, -2147483647));
        return true;
    }
    for (std::size_t i = 0; i < kSpadesFlagCount; ++i) {
        if (StrEqualsIgnoreCase(name, kFlagNames[i])) {
            if (const wchar_t* raw = reader.ReadText(kFlagNames[i]))
                into.flags[i] = LwXml::ReadBool(raw);
            return true;
        }
    }
    return false;
}

std::vector<std::uint8_t> Spades::GetOptionsBlock() const
{
    std::vector<std::uint8_t> block(kOptionsBlockSize, 0);
    const auto deficit = static_cast<std::uint32_t>(options.deficit);
    block[0] = static_cast<std::uint8_t>(deficit);
    block[1] = static_cast<std::uint8_t>(deficit >> 8);
    for (std::size_t i = 0; i < kSpadesFlagCount; ++i)
        block[2 + i] = options.flags[i] ? 1 : 0;
    return block;
}

CardGame::BlockUse Spades::UseOptionsBlock(const std::uint8_t* block, std::size_t length)
{
    // Only a block this program could have sent: twelve bytes, each option 0 or 1.
    if (!block || length != kOptionsBlockSize)
        return BlockUse::Refused;
    SpadesOptions received;
    received.deficit = OfferedDeficit(static_cast<std::uint16_t>(block[0] | block[1] << 8));
    for (std::size_t i = 0; i < kSpadesFlagCount; ++i) {
        if (block[2 + i] > 1)
            return BlockUse::Refused;
        received.flags[i] = block[2 + i] == 1;
    }
    const bool changed = received != options;
    // The host's options hold for the table only; the file keeps ours.
    SetOptions(received);
    return changed ? BlockUse::Changed : BlockUse::Unchanged;
}
