// Euchre's options: the page in the options dialog, the options file and
// the block the host of an online table sends to the others.
#include "games/trick/Euchre.h"

#include "lib/LwApp.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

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
    LwXml writer;
    writer.BeginElement(L"EUCHREOPTIONS");
    writer.WriteBool(L"DEFENDALONE", options.defendAlone);
    writer.WriteBool(L"MAKEALONE", options.makeAlone);
    writer.EndElement();
    WriteOptionsFile(writer); // a failed write leaves the new values for this run
}

void Euchre::LoadOptions()
{
    LwXml reader;
    if (!ReadOptionsFile(reader))
        return;
    EuchreOptions read = options;
    bool inRoot = false;
    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"EUCHREOPTIONS")) {
            if (end)
                break;
            inRoot = true;
        } else if (inRoot && !end && StrEqualsIgnoreCase(name, L"DEFENDALONE")) {
            if (const wchar_t* raw = reader.ReadText(L"DEFENDALONE"))
                read.defendAlone = LwXml::ReadBool(raw);
        } else if (inRoot && !end && StrEqualsIgnoreCase(name, L"MAKEALONE")) {
            if (const wchar_t* raw = reader.ReadText(L"MAKEALONE"))
                read.makeAlone = LwXml::ReadBool(raw);
        }
    }
    if (inRoot)
        options = read;
}

std::vector<std::uint8_t> Euchre::GetOptionsBlock() const
{
    return {static_cast<std::uint8_t>(options.defendAlone ? 1 : 0), static_cast<std::uint8_t>(options.makeAlone ? 1 : 0)};
}

CardGame::BlockUse Euchre::UseOptionsBlock(const std::uint8_t* block, std::size_t length)
{
    // Only a block this program could have sent: two bytes, each 0 or 1.
    if (!block || length != kOptionsBlockSize || block[0] > 1 || block[1] > 1)
        return BlockUse::Refused;
    EuchreOptions received;
    received.defendAlone = block[0] == 1;
    received.makeAlone = block[1] == 1;
    const bool changed = received != options;
    // The host's options hold for the table only; the file keeps ours.
    options = received;
    return changed ? BlockUse::Changed : BlockUse::Unchanged;
}
