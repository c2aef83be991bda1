// War's options: the page in the options dialog, the options file and the
// block the host of an online table sends to the other program.
#include "games/table/War.h"

#include "lib/LwApp.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <algorithm>
#include <array>
#include <string>

using namespace LwLibrary;

namespace {

// The resource text is fetched by number when the page is created; the quoted words only show what
// it says.
constexpr UINT kTextOneRound = 11804;   // "Play one round only: "
constexpr UINT kTextWarCards = 11805;   // "Number of Cards Conceded in War: "
constexpr UINT kTextWarning = 11806;    // "Warning! Scores will NOT be kept ..."
// All four controls share this id. The page reaches them through its members and never looks one
// up by id.
constexpr int kControlId = 0;
constexpr int kNormalWeight = 400;

} // namespace

// ---- The page

WarOptionsPage::WarOptionsPage(LwAppWindows* app_)
    : app(app_), oneRoundBox(true, false), warCardsBox(true, false), warCardsLabel(L"", false, false, false),
      warningLabel(L"", false, false, false)
{
}

WarOptionsPage::~WarOptionsPage()
{
    Destroy();
}

bool WarOptionsPage::Create(HWND parent, std::uint32_t warCards, bool fullGame)
{
    // An earlier page goes first, so a second call cannot build new windows over controls that
    // still have theirs. This comes before the parent is checked, so a call that fails leaves no
    // page at all.
    Destroy();
    if (!parent)
        return false;
    // The chain stops at the first control that cannot be made, so some may have windows and
    // others none when it fails.
    const bool made = warCardsBox.Create(parent, kControlId, 217, 61, 50, 160) &&
                      warCardsLabel.Create(parent, kControlId, 40, 65, 170, 20) &&
                      oneRoundBox.Create(parent, kControlId, 110, 95, 119, 20) &&
                      warningLabel.Create(parent, kControlId, 240, 95, 200, 100);
    if (!made) {
        Destroy(); // no half page is left behind
        return false;
    }
    oneRoundBox.SetText(app ? app->GetResString(kTextOneRound) : L"");
    warCardsLabel.SetText(app ? app->GetResString(kTextWarCards) : L"");
    warningLabel.SetText(app ? app->GetResString(kTextWarning) : L"");
    for (LwWindow* control : Controls())
        control->SetDefaultFont(kNormalWeight);
    // Both ends count: with a maximum of 4 the list offers 0, 1, 2, 3 and 4. Each row carries its
    // number as data, which SelectedWarCards reads back.
    for (std::uint32_t n = 0; n <= War::kMaxWarCards; ++n)
        warCardsBox.InsertItem(std::to_wstring(n).c_str(), n, false);
    warCardsBox.Fill(warCards);
    // The box asks for one round while the game stores a full game, so the value is turned round
    // here and again in SelectedFullGame. A full game leaves the box unchecked.
    oneRoundBox.SetChecked(!fullGame);
    Hide();
    return true;
}

std::array<LwWindow*, 4> WarOptionsPage::Controls()
{
    return {&warCardsBox, &warCardsLabel, &oneRoundBox, &warningLabel};
}

void WarOptionsPage::Show(bool editable)
{
    for (LwWindow* control : Controls())
        control->Show(true);
    // Only the two controls that take input follow the flag; the labels are shown alike in both
    // cases.
    oneRoundBox.Enable(editable);
    warCardsBox.Enable(editable);
}

void WarOptionsPage::Hide()
{
    for (LwWindow* control : Controls())
        control->Show(false);
}

void WarOptionsPage::Destroy()
{
    for (LwWindow* control : Controls())
        control->Destroy();
}

bool WarOptionsPage::Exists() const
{
    return warCardsBox.GetHwnd() && oneRoundBox.GetHwnd();
}

std::uint32_t WarOptionsPage::SelectedWarCards() const
{
    // A larger value becomes 4, the limit that UseOptionsBlock puts on a block, so the other
    // program does not refuse this choice.
    return std::min<std::uint32_t>(warCardsBox.GetSelectedData(), War::kMaxWarCards);
}

bool WarOptionsPage::SelectedFullGame() const
{
    return !oneRoundBox.IsChecked();
}

// ---- The game's side

bool War::CreateOptionsPage(HWND parent)
{
    return optionsPage.Create(parent, warCards, fullGame);
}

void War::ShowOptionsPage(bool show, bool editable)
{
    if (show)
        optionsPage.Show(editable);
    else
        optionsPage.Hide();
}

void War::CommitOptionsPage()
{
    // Without the controls there is nothing to read, and the options in force stay.
    if (!optionsPage.Exists())
        return;
    const std::uint32_t newWarCards = optionsPage.SelectedWarCards();
    const bool newFullGame = optionsPage.SelectedFullGame();
    // An unchanged page neither writes the file nor sends a block.
    if (newWarCards == warCards && BoolsEqual(newFullGame, fullGame))
        return;
    warCards = newWarCards;
    fullGame = newFullGame;
    // The fields are set before this because WriteOptionValues takes its values from them, not
    // from the page.
    SaveOptions();
    SendOptionsBlock();
}

void War::SaveOptions() const
{
    WriteOptionElements(L"WAROPTIONS", [this](LwXml& writer) { WriteOptionValues(writer); });
}

void War::LoadOptions()
{
    ReadOptionElements(L"WAROPTIONS", [this](LwXml& reader, const wchar_t* name) { ReadOptionValue(reader, name); });
}

void War::WriteOptionValues(LwXml& writer) const
{
    writer.WriteUInt(L"WARCARDS", warCards);
    writer.WriteBool(L"FULLGAME", fullGame);
}

bool War::ReadOptionValue(LwXml& reader, const wchar_t* name)
{
    // A known name returns true even when its element has no text; the option then keeps the value
    // it had.
    if (StrEqualsIgnoreCase(name, L"WARCARDS")) {
        if (const wchar_t* raw = reader.ReadText(L"WARCARDS"))
            warCards = LwXml::ReadUIntClamped(raw, kMaxWarCards, 0);
        return true;
    }
    if (StrEqualsIgnoreCase(name, L"FULLGAME")) {
        if (const wchar_t* raw = reader.ReadText(L"FULLGAME"))
            fullGame = LwXml::ReadBool(raw);
        return true;
    }
    return false;
}

std::vector<std::uint8_t> War::GetOptionsBlock() const
{
    // Three cards and a full game give the bytes 3 and 1.
    return {static_cast<std::uint8_t>(warCards), static_cast<std::uint8_t>(fullGame ? 1 : 0)};
}

CardGame::BlockUse War::UseOptionsBlock(const std::uint8_t* block, std::size_t length)
{
    // Only a block this program could have sent: two bytes, and a number of
    // cards the options page offers.
    if (!block || length != kOptionsBlockSize || block[0] > kMaxWarCards)
        return BlockUse::Refused;
    const bool newFullGame = block[1] != 0;
    // This is worked out before the assignments below overwrite the values it compares with.
    const bool changed = block[0] != warCards || !BoolsEqual(newFullGame, fullGame);
    warCards = block[0];
    fullGame = newFullGame;
    // The host's options hold for the table only; the file keeps ours.
    return changed ? BlockUse::Changed : BlockUse::Unchanged;
}
