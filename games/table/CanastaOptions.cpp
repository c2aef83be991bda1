// Canasta's options: the page in the options dialog, the options file and
// the 16-byte block the host of an online table sends to the others.
#include "games/table/Canasta.h"

#include "lib/LwApp.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <cstring>
#include <string>

using namespace LwLibrary;

namespace {

// The labels, in the order of the page's table.
constexpr UINT kTextLabelFirst = 10203;
// All the page's controls share this id, so code reaches them through the class's members and not
// by id.
constexpr int kControlId = 0;
constexpr int kNormalWeight = 400;

// A control's position and size, in the order Create passes them on. The two tables below are
// indexed like the arrays checks and labels, so an entry moved in one has to move in the other.
struct Place {
    int x, y, width, height;
};

// Check boxes in CheckIndex order, and the label of each.
constexpr Place kCheckPlaces[] = {{80, 55, 20, 20},  {270, 55, 20, 20}, {80, 80, 20, 20},  {80, 105, 20, 20},
                                  {80, 130, 20, 20}, {80, 155, 20, 20}, {80, 180, 20, 20}};
// Labels in the page's order: threes, start discards, sevens, aces, wilds,
// show picked, play for score, go out, score, initial cards.
constexpr Place kLabelPlaces[] = {{105, 58, 140, 20},  {295, 55, 150, 20},  {105, 83, 140, 20}, {105, 108, 140, 20},
                                  {105, 133, 140, 20}, {105, 158, 200, 20}, {105, 183, 200, 20}, {130, 208, 200, 20},
                                  {130, 233, 200, 20}, {130, 255, 200, 20}};

} // namespace

// ---- The page

CanastaOptionsPage::CanastaOptionsPage(LwAppWindows* app_)
    : app(app_), goOutBox(true, false), scoreBox(true, false), initialBox(true, false)
{
    // The control objects live as long as the page; only their windows come and go with Create and
    // Destroy. That is why Controls can hand out pointers before any window exists.
    for (auto& check : checks)
        check = std::make_unique<LwCheckBox>(true, false);
    for (auto& label : labels)
        label = std::make_unique<LwLabel>(L"", false, false, false);
}

CanastaOptionsPage::~CanastaOptionsPage()
{
    Destroy();
}

// Builds the whole page or nothing: on success each control has its window, holds the given values
// and is hidden until Show. On failure the windows already made are destroyed again.
bool CanastaOptionsPage::Create(HWND parent, const Values& values)
{
    // A page left from an earlier call goes first, even when the parent turns out to be null.
    Destroy();
    if (!parent)
        return false;
    auto check = [&](std::size_t i) {
        const Place& p = kCheckPlaces[i];
        return checks[i]->Create(parent, kControlId, p.x, p.y, p.width, p.height);
    };
    auto label = [&](std::size_t i) {
        const Place& p = kLabelPlaces[i];
        return labels[i]->Create(parent, kControlId, p.x, p.y, p.width, p.height);
    };
    // The order the controls are made in is their tab order.
    const bool made = check(kThrees) && check(kStartDiscards) && check(kSevens) && check(kAces) && check(kWilds) &&
                      label(0) && label(2) && label(3) && label(4) && check(kShowPicked) && label(5) &&
                      check(kPlayForScore) && label(6) && goOutBox.Create(parent, kControlId, 80, 205, 40, 120) &&
                      label(7) && scoreBox.Create(parent, kControlId, 80, 230, 40, 120) && label(8) && label(9) &&
                      initialBox.Create(parent, kControlId, 80, 255, 40, 120) && label(1);
    // The chain of && stops at the first control that fails, so the ones before it may already
    // have windows.
    if (!made) {
        Destroy();
        return false;
    }
    // The text ids run on from kTextLabelFirst in label order: label 0 takes 10203 and label 9,
    // the initial cards, takes 10212. Without an app the labels stay blank.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        labels[i]->SetText(app ? app->GetResString(kTextLabelFirst + static_cast<UINT>(i)) : L"");
        labels[i]->SetDefaultFont(kNormalWeight);
    }
    goOutBox.SetDefaultFont(kNormalWeight);
    scoreBox.SetDefaultFont(kNormalWeight);
    initialBox.SetDefaultFont(kNormalWeight);
    // The number after each text is the item's data. Selected compares that number, not the text,
    // so the two places have to agree. The items must be in before Fill picks one of them.
    goOutBox.AddItem(L"1", 1, false);
    goOutBox.AddItem(L"2", 2, false);
    scoreBox.AddItem(L"0", 0, false);
    scoreBox.AddItem(L"1", 1, false);
    initialBox.AddItem(L"11", 11, false);
    initialBox.AddItem(L"13", 13, false);
    goOutBox.Fill(values.need2ToEnd ? 2 : 1);
    scoreBox.Fill(values.need1ToScore ? 1 : 0);
    // A file's 12 is no item: the first one shows.
    initialBox.Fill(values.initialCards);
    checks[kThrees]->SetChecked(values.allThrees);
    checks[kStartDiscards]->SetChecked(values.startDiscards);
    checks[kSevens]->SetChecked(values.allowSevens);
    checks[kAces]->SetChecked(values.allowAces);
    checks[kWilds]->SetChecked(values.allowWilds);
    checks[kShowPicked]->SetChecked(values.showPicked);
    checks[kPlayForScore]->SetChecked(values.playForScore);
    Hide();
    return true;
}

// Gathers every control for Show, Hide and Destroy, so a control added to the page has to be added
// here too. The pointers are borrowed; the page keeps ownership.
std::vector<LwWindow*> CanastaOptionsPage::Controls()
{
    std::vector<LwWindow*> controls;
    for (auto& check : checks)
        controls.push_back(check.get());
    for (auto& label : labels)
        controls.push_back(label.get());
    controls.push_back(&goOutBox);
    controls.push_back(&scoreBox);
    controls.push_back(&initialBox);
    return controls;
}

// With editable false the controls are visible but disabled, so the options can be read and not
// altered.
void CanastaOptionsPage::Show(bool editable)
{
    for (LwWindow* control : Controls()) {
        control->Show(true);
        control->Enable(editable);
    }
}

void CanastaOptionsPage::Hide()
{
    for (LwWindow* control : Controls())
        control->Show(false);
}

void CanastaOptionsPage::Destroy()
{
    for (LwWindow* control : Controls())
        control->Destroy();
}

// Create leaves either all windows or none, so two handles are enough to tell: the check box made
// first and the last of the boxes.
bool CanastaOptionsPage::Exists() const
{
    return initialBox.GetHwnd() && checks[kThrees]->GetHwnd();
}

// Reads the controls back into a Values, the reverse of what Create put in. It changes nothing in
// the game; CommitOptionsPage does that.
CanastaOptionsPage::Values CanastaOptionsPage::Selected() const
{
    Values v{};
    const DWORD cards = initialBox.GetSelectedData();
    // Anything but 13 counts as 11, so the page yields only the two numbers it offers.
    v.initialCards = cards == 13 ? 13 : 11;
    v.allThrees = checks[kThrees]->IsChecked();
    v.startDiscards = checks[kStartDiscards]->IsChecked();
    v.allowSevens = checks[kSevens]->IsChecked();
    v.allowAces = checks[kAces]->IsChecked();
    v.allowWilds = checks[kWilds]->IsChecked();
    v.showPicked = checks[kShowPicked]->IsChecked();
    v.playForScore = checks[kPlayForScore]->IsChecked();
    v.need1ToScore = scoreBox.GetSelectedData() == 1;
    v.need2ToEnd = goOutBox.GetSelectedData() == 2;
    return v;
}

// ---- The game's side

CanastaOptionsPage::Values Canasta::OptionValues() const
{
    // The values are matched by position, so this order must follow the members of Values. Two
    // swapped flags would still compile.
    return CanastaOptionsPage::Values{initialCards, allowAces,  allowSevens, allowWilds,   allThrees,
                                      need1ToScore, need2ToEnd, showPicked,  playForScore, startDiscards};
}

bool Canasta::CreateOptionsPage(HWND parent)
{
    return optionsPage.Create(parent, OptionValues());
}

void Canasta::ShowOptionsPage(bool show, bool editable)
{
    if (show)
        optionsPage.Show(editable);
    else
        optionsPage.Hide();
}

// Takes the page's choices into the game. Without a page, or when nothing differs, it returns
// early and neither writes the file nor sends a block.
void Canasta::CommitOptionsPage()
{
    if (!optionsPage.Exists())
        return;
    const CanastaOptionsPage::Values v = optionsPage.Selected();
    const CanastaOptionsPage::Values old = OptionValues();
    if (v.initialCards == old.initialCards && v.allowAces == old.allowAces && v.allowSevens == old.allowSevens &&
        v.allowWilds == old.allowWilds && v.allThrees == old.allThrees && v.need1ToScore == old.need1ToScore &&
        v.need2ToEnd == old.need2ToEnd && v.showPicked == old.showPicked && v.playForScore == old.playForScore &&
        v.startDiscards == old.startDiscards)
        return;
    initialCards = v.initialCards;
    allowAces = v.allowAces;
    allowSevens = v.allowSevens;
    allowWilds = v.allowWilds;
    allThrees = v.allThrees;
    need1ToScore = v.need1ToScore;
    need2ToEnd = v.need2ToEnd;
    showPicked = v.showPicked;
    playForScore = v.playForScore;
    startDiscards = v.startDiscards;
    // The number of cards and of deals hold from the next deal on.
    if (!IsGameInProgress())
        ApplyDealSettings();
    // Saving reads the game's own fields, so it has to come after the assignments above.
    SaveOptions();
    SendOptionsBlock();
}

void Canasta::SaveOptions() const
{
    WriteOptionElements(L"CANASTAOPTIONS", [this](LwXml& writer) { WriteOptionValues(writer); });
}

void Canasta::LoadOptions()
{
    ReadOptionElements(L"CANASTAOPTIONS",
                       [this](LwXml& reader, const wchar_t* name) { ReadOptionValue(reader, name); });
    // Applied once after the whole file is read, so the order of its elements doesn't matter.
    ApplyDealSettings();
}

// The tags must match those in ReadOptionValue, or a saved option would not be read back.
void Canasta::WriteOptionValues(LwXml& writer) const
{
    writer.WriteUInt(L"INITIALCARDS", initialCards);
    writer.WriteBool(L"ALLOWACES", allowAces);
    writer.WriteBool(L"ALLOWSEVENS", allowSevens);
    writer.WriteBool(L"ALLOWWILDS", allowWilds);
    writer.WriteBool(L"ALLTHREES", allThrees);
    writer.WriteBool(L"NEED1TOSCORE", need1ToScore);
    writer.WriteBool(L"NEED2TOEND", need2ToEnd);
    writer.WriteBool(L"SHOWPICKED", showPicked);
    writer.WriteBool(L"PLAYFORSCORE", playForScore);
    writer.WriteBool(L"STARTDISCARDS", startDiscards);
}

// Returns true when the name is one of this game's options, even if the element has no text; the
// field then keeps its value.
bool Canasta::ReadOptionValue(LwXml& reader, const wchar_t* name)
{
    if (StrEqualsIgnoreCase(name, L"INITIALCARDS")) {
        if (const wchar_t* raw = reader.ReadText(L"INITIALCARDS"))
            initialCards = LwXml::ReadUIntClamped(raw, 13, 11);
        return true;
    }
    struct Flag {
        const wchar_t* tag;
        bool* field;
    };
    const Flag flags[] = {{L"ALLOWACES", &allowAces},       {L"ALLOWSEVENS", &allowSevens},
                          {L"ALLOWWILDS", &allowWilds},     {L"ALLTHREES", &allThrees},
                          {L"NEED1TOSCORE", &need1ToScore}, {L"NEED2TOEND", &need2ToEnd},
                          {L"SHOWPICKED", &showPicked},     {L"PLAYFORSCORE", &playForScore},
                          {L"STARTDISCARDS", &startDiscards}};
    for (const Flag& flag : flags) {
        if (StrEqualsIgnoreCase(name, flag.tag)) {
            if (const wchar_t* raw = reader.ReadText(flag.tag))
                *flag.field = LwXml::ReadBool(raw);
            return true;
        }
    }
    return false;
}

// Layout: the card count in bytes 0 to 3, then one byte per flag from byte 4, the rest zero. With
// showPicked, flag 6, set, byte 10 is 1; startDiscards, flag 8, is byte 12. UseOptionsBlock lists
// its fields in the same order, and both lists must change together.
std::vector<std::uint8_t> Canasta::GetOptionsBlock() const
{
    std::vector<std::uint8_t> block(kOptionsBlockSize, 0);
    std::memcpy(block.data(), &initialCards, sizeof(initialCards));
    const bool bools[] = {allowAces,  allowSevens, allowWilds,   allThrees,    need1ToScore,
                          need2ToEnd, showPicked,  playForScore, startDiscards};
    for (std::size_t i = 0; i < 9; ++i)
        block[4 + i] = bools[i] ? 1 : 0;
    return block;
}

// Checks length and card count before touching any field, so a refused block leaves the options as
// they were.
CardGame::BlockUse Canasta::UseOptionsBlock(const std::uint8_t* block, std::size_t length)
{
    // Only a block a program of this game could have sent.
    if (!block || length != kOptionsBlockSize)
        return BlockUse::Refused;
    std::uint32_t cards = 0;
    std::memcpy(&cards, block, sizeof(cards));
    if (cards < 11 || cards > 13)
        return BlockUse::Refused;
    bool* fields[] = {&allowAces,  &allowSevens, &allowWilds,   &allThrees,    &need1ToScore,
                      &need2ToEnd, &showPicked,  &playForScore, &startDiscards};
    // Compared before initialCards is overwritten below; afterwards the difference would be lost.
    bool changed = cards != initialCards;
    for (std::size_t i = 0; i < 9; ++i) {
        const bool value = block[4 + i] != 0;
        // The drawn card's mark is each user's own choice.
        if (fields[i] == &showPicked)
            continue;
        // The old value has to be compared before the next line replaces it. Once true, changed
        // stays true.
        changed = changed || value != *fields[i];
        *fields[i] = value;
    }
    initialCards = cards;
    ApplyDealSettings();
    return changed ? BlockUse::Changed : BlockUse::Unchanged;
}
