// Exacta's options: the page in the options dialog, the options file and
// the block the host of an online table sends to the others.
#include "games/trick/Exacta.h"

#include "lib/LwApp.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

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
    LwXml writer;
    writer.BeginElement(L"EXACTAOPTIONS");
    writer.WriteBool(L"ALLOWZERO", options.allowZero);
    writer.WriteBool(L"HIGHLEAD", options.highLead);
    writer.EndElement();
    WriteOptionsFile(writer); // a failed write leaves the new values for this run
}

void Exacta::LoadOptions()
{
    LwXml reader;
    if (!ReadOptionsFile(reader))
        return;
    ExactaOptions read = options;
    bool inRoot = false;
    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"EXACTAOPTIONS")) {
            if (end)
                break;
            inRoot = true;
        } else if (inRoot && !end && StrEqualsIgnoreCase(name, L"ALLOWZERO")) {
            if (const wchar_t* raw = reader.ReadText(L"ALLOWZERO"))
                read.allowZero = LwXml::ReadBool(raw);
        } else if (inRoot && !end && StrEqualsIgnoreCase(name, L"HIGHLEAD")) {
            if (const wchar_t* raw = reader.ReadText(L"HIGHLEAD"))
                read.highLead = LwXml::ReadBool(raw);
        }
    }
    if (inRoot)
        options = read;
}

std::vector<std::uint8_t> Exacta::GetOptionsBlock() const
{
    return {static_cast<std::uint8_t>(options.allowZero ? 1 : 0), static_cast<std::uint8_t>(options.highLead ? 1 : 0)};
}

CardGame::BlockUse Exacta::UseOptionsBlock(const std::uint8_t* block, std::size_t length)
{
    // Only a block this program could have sent: two bytes, each 0 or 1.
    if (!block || length != kOptionsBlockSize || block[0] > 1 || block[1] > 1)
        return BlockUse::Refused;
    ExactaOptions received;
    received.allowZero = block[0] == 1;
    received.highLead = block[1] == 1;
    const bool changed = received != options;
    // The host's options hold for the table only; the file keeps ours.
    options = received;
    return changed ? BlockUse::Changed : BlockUse::Unchanged;
}
