// Euchre's options: the page in the options dialog, the options file and
// the block the host of an online table sends to the others.
#include "games/trick/Euchre.h"

#include "lib/LwApp.h"

#include <array>

using namespace LwLibrary;

namespace {

constexpr UINT kTextDefendOption = 10503; // "Allow Player to Defend Alone"
constexpr UINT kTextMakeOption = 10504;   // "Allow Player to Make Alone"
// Wide enough for the texts in a wider font than the dialog's own.
constexpr int kBoxWidth = 220;

constexpr std::array<CheckBoxPlace, 2> kPlaces = {{
    {kTextDefendOption, 100, 80, kBoxWidth, 20},
    {kTextMakeOption, 100, 105, kBoxWidth, 20},
}};

} // namespace

bool Euchre::CreateOptionsPage(HWND parent)
{
    return optionPage.Create(parent, kPlaces, {options.defendAlone, options.makeAlone});
}

void Euchre::ShowOptionsPage(bool show, bool editable)
{
    if (show)
        optionPage.Show(editable);
    else
        optionPage.Hide();
}

void Euchre::CommitOptionsPage()
{
    if (!optionPage.Exists())
        return;
    EuchreOptions selected;
    selected.defendAlone = optionPage.IsChecked(0);
    selected.makeAlone = optionPage.IsChecked(1);
    if (selected == options)
        return;
    options = selected;
    SaveOptions();
    SendOptionsBlock();
}

void Euchre::SaveOptions() const
{
    SaveOptionFlags(L"EUCHREOPTIONS", L"DEFENDALONE", options.defendAlone, L"MAKEALONE", options.makeAlone);
}

void Euchre::LoadOptions()
{
    LoadOptionFlags(L"EUCHREOPTIONS", {L"DEFENDALONE", &options.defendAlone}, {L"MAKEALONE", &options.makeAlone});
}

std::vector<std::uint8_t> Euchre::GetOptionsBlock() const
{
    return OptionFlagsBlock(options.defendAlone, options.makeAlone);
}

CardGame::BlockUse Euchre::UseOptionsBlock(const std::uint8_t* block, std::size_t length)
{
    EuchreOptions received;
    if (!ReadOptionFlagsBlock(block, length, received.defendAlone, received.makeAlone))
        return BlockUse::Refused;
    const bool changed = received != options;
    // The host's options hold for the table only; the file keeps ours.
    options = received;
    return changed ? BlockUse::Changed : BlockUse::Unchanged;
}
