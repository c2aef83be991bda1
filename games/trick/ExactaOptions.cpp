// Exacta's options: the page in the options dialog, the options file and
// the block the host of an online table sends to the others.
#include "games/trick/Exacta.h"

#include "lib/LwApp.h"

#include <array>

using namespace LwLibrary;

namespace {

constexpr UINT kTextAllowZero = 10603; // "Allow bid of 0"
constexpr UINT kTextHighLead = 10604;  // "High bidder leads to first trick"
// Wide enough for the texts in a wider font than the dialog's own.
constexpr int kBoxWidth = 220;

constexpr std::array<CheckBoxPlace, 2> kPlaces = {{
    {kTextAllowZero, 100, 80, kBoxWidth, 20},
    {kTextHighLead, 100, 105, kBoxWidth, 20},
}};

} // namespace

bool Exacta::CreateOptionsPage(HWND parent)
{
    return optionPage.Create(parent, kPlaces, {options.allowZero, options.highLead});
}

void Exacta::ShowOptionsPage(bool show, bool editable)
{
    if (show)
        optionPage.Show(editable);
    else
        optionPage.Hide();
}

void Exacta::CommitOptionsPage()
{
    if (!optionPage.Exists())
        return;
    ExactaOptions selected;
    selected.allowZero = optionPage.IsChecked(0);
    selected.highLead = optionPage.IsChecked(1);
    if (selected == options)
        return;
    options = selected;
    SaveOptions();
    SendOptionsBlock();
}

void Exacta::SaveOptions() const
{
    SaveOptionFlags(L"EXACTAOPTIONS", L"ALLOWZERO", options.allowZero, L"HIGHLEAD", options.highLead);
}

void Exacta::LoadOptions()
{
    LoadOptionFlags(L"EXACTAOPTIONS", {L"ALLOWZERO", &options.allowZero}, {L"HIGHLEAD", &options.highLead});
}

std::vector<std::uint8_t> Exacta::GetOptionsBlock() const
{
    return OptionFlagsBlock(options.allowZero, options.highLead);
}

CardGame::BlockUse Exacta::UseOptionsBlock(const std::uint8_t* block, std::size_t length)
{
    ExactaOptions received;
    if (!ReadOptionFlagsBlock(block, length, received.allowZero, received.highLead))
        return BlockUse::Refused;
    const bool changed = received != options;
    // The host's options hold for the table only; the file keeps ours.
    options = received;
    return changed ? BlockUse::Changed : BlockUse::Unchanged;
}
