// Fantan's options: the page in the options dialog, the options file and
// the block the host of an online table sends to the other programs.
#include "games/table/Fantan.h"

#include "lib/LwApp.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <array>

using namespace LwLibrary;

namespace {

constexpr UINT kTextAcesLowButton = 10712;      // "Aces Low"
constexpr UINT kTextAcesHighButton = 10713;     // "Aces High"
constexpr UINT kTextAcesFirstButton = 10714;    // "Aces First Played"
constexpr UINT kTextLeadSevenBox = 10715;       // "Lead Seven of Spades"
constexpr int kControlId = 0;
constexpr int kNormalWeight = 400;

} // namespace

// ---- The page

FantanOptionsPage::FantanOptionsPage(LwAppWindows* app_)
    : app(app_), frame(L"", false, true, false), lowButton(false, true), highButton(false, true),
      variableButton(false, true), leadBox(false, false)
{
}

FantanOptionsPage::~FantanOptionsPage()
{
    Destroy();
}

bool FantanOptionsPage::Create(HWND parent, bool acesHigh, bool acesVariable, bool leadSpades)
{
    Destroy();
    if (!parent)
        return false;
    const bool made = frame.Create(parent, kControlId, 90, 70, 360, 40) &&
                      lowButton.Create(parent, kControlId, 100, 80, 90, 20) &&
                      highButton.Create(parent, kControlId, 200, 80, 90, 20) &&
                      variableButton.Create(parent, kControlId, 300, 80, 120, 20) &&
                      leadBox.Create(parent, kControlId, 100, 120, 200, 20);
    if (!made) {
        Destroy(); // no half page is left behind
        return false;
    }
    // The three ways of the aces are one group of their own, apart from
    // any other button of the dialog.
    SetWindowLongPtrW(lowButton.GetHwnd(), GWL_STYLE,
                      GetWindowLongPtrW(lowButton.GetHwnd(), GWL_STYLE) | WS_GROUP | WS_TABSTOP);
    SetWindowLongPtrW(leadBox.GetHwnd(), GWL_STYLE,
                      GetWindowLongPtrW(leadBox.GetHwnd(), GWL_STYLE) | WS_GROUP | WS_TABSTOP);
    lowButton.SetText(app ? app->GetResString(kTextAcesLowButton) : L"");
    highButton.SetText(app ? app->GetResString(kTextAcesHighButton) : L"");
    variableButton.SetText(app ? app->GetResString(kTextAcesFirstButton) : L"");
    leadBox.SetText(app ? app->GetResString(kTextLeadSevenBox) : L"");
    for (LwWindow* control : Buttons())
        control->SetDefaultFont(kNormalWeight);
    lowButton.SetChecked(!acesVariable && !acesHigh);
    highButton.SetChecked(!acesVariable && acesHigh);
    variableButton.SetChecked(acesVariable);
    leadBox.SetChecked(leadSpades);
    Hide();
    return true;
}

std::array<LwWindow*, 4> FantanOptionsPage::Buttons()
{
    return {&lowButton, &highButton, &variableButton, &leadBox};
}

void FantanOptionsPage::Show(bool editable)
{
    frame.Show(true);
    for (LwWindow* control : Buttons()) {
        control->Show(true);
        control->Enable(editable);
    }
}

void FantanOptionsPage::Hide()
{
    frame.Show(false);
    for (LwWindow* control : Buttons())
        control->Show(false);
}

void FantanOptionsPage::Destroy()
{
    for (LwWindow* control : Buttons())
        control->Destroy();
    frame.Destroy();
}

bool FantanOptionsPage::Exists() const
{
    return lowButton.GetHwnd() && highButton.GetHwnd() && variableButton.GetHwnd() && leadBox.GetHwnd();
}

// ---- The game's side

bool Fantan::CreateOptionsPage(HWND parent)
{
    return optionsPage.Create(parent, acesHigh, acesVariable, leadSpades);
}

void Fantan::ShowOptionsPage(bool show, bool editable)
{
    if (show)
        optionsPage.Show(editable);
    else
        optionsPage.Hide();
}

void Fantan::CommitOptionsPage()
{
    // During a game the page is shown read-only, and the rules of the hand
    // being played stay as they were dealt.
    if (!optionsPage.Exists() || IsGameInProgress())
        return;
    const bool high = optionsPage.HighChecked();
    const bool variable = optionsPage.VariableChecked();
    const bool lead = optionsPage.LeadChecked();
    // The options only: the way this hand's aces went is no option.
    if (!BoolsEqual(high, acesHigh) || !BoolsEqual(variable, acesVariable) || !BoolsEqual(lead, leadSpades)) {
        acesVariable = variable;
        leadSpades = lead;
        acesHigh = high;
        SaveOptions();
        SendOptionsBlock();
    }
    ShowAcesStatus();
}

void Fantan::SaveOptions() const
{
    WriteOptionElements(L"FANTANOPTIONS", [this](LwXml& writer) {
        writer.WriteBool(L"ACESHIGH", acesHigh);
        writer.WriteBool(L"ACESVARIABLE", acesVariable);
        writer.WriteBool(L"LEADSPADES", leadSpades);
    });
}

void Fantan::LoadOptions()
{
    ReadOptionElements(L"FANTANOPTIONS", [this](LwXml& reader, const wchar_t* name) {
        bool* field = StrEqualsIgnoreCase(name, L"ACESHIGH")       ? &acesHigh
                      : StrEqualsIgnoreCase(name, L"ACESVARIABLE") ? &acesVariable
                      : StrEqualsIgnoreCase(name, L"LEADSPADES")   ? &leadSpades
                                                                   : nullptr;
        if (!field)
            return;
        const wchar_t* raw = reader.ReadText(name);
        *field = raw && LwXml::ReadBool(raw);
    });
}

std::vector<std::uint8_t> Fantan::GetOptionsBlock() const
{
    return {static_cast<std::uint8_t>(acesHigh ? 1 : 0), static_cast<std::uint8_t>(acesVariable ? 1 : 0),
            static_cast<std::uint8_t>(leadSpades ? 1 : 0)};
}

CardGame::BlockUse Fantan::UseOptionsBlock(const std::uint8_t* block, std::size_t length)
{
    if (!block || length != kOptionsBlockSize)
        return BlockUse::Refused;
    const bool high = block[0] != 0;
    const bool variable = block[1] != 0;
    const bool lead = block[2] != 0;
    const bool changed =
        !BoolsEqual(high, acesHigh) || !BoolsEqual(variable, acesVariable) || !BoolsEqual(lead, leadSpades);
    acesHigh = high;
    acesVariable = variable;
    leadSpades = lead;
    // The host's options hold for the table only; the file keeps ours.
    return changed ? BlockUse::Changed : BlockUse::Unchanged;
}
