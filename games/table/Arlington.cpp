/*
 * Runs a rummy-like game with two packs and one joker, in which a turn is a draw or a taken
 * discard pile, then melds, then a discard. Clicks do not change the table: they test the rule and
 * submit a move record, and ApplyQueuedPlay later judges the front record, carries it out and pops
 * it. MeldIntoSlot serves both sides through its check-only mode. The flag needDraw divides the
 * turn, tricks follows the number of cards in a hand, and jokerCard must agree with the one slot
 * whose hasJoker is set. IsReachable tests these rules on a table's state.
 */
#include "games/table/Arlington.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/GameTexts.h"
#include "framework/Player.h"
#include "framework/TextWindow.h"
#include "lib/LwComboBox.h"
#include "lib/LwHelpers.h"
#include "lib/LwWindowHelpers.h"
#include "lib/LwXml.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

using namespace LwLibrary;

namespace {

constexpr UINT kTextMaker = 10000;
constexpr UINT kTextInternalName = 10001;
constexpr UINT kTextDisplayName = 10002;
constexpr UINT kTextDeucesWild = 10003;
constexpr UINT kTextNotLegalDiscard = 10006; // "That is not a legal discard"
constexpr UINT kTextNotValidMeld = 10007;    // "That is not a valid meld."
constexpr UINT kTextCardsLeft = 10008;       // "CARDS LEFT"
constexpr UINT kTextHasBeenCleared = 10009;  // " has been cleared."
constexpr UINT kTextOneAtATime = 10011;      // "You may only discard one card at a time."
constexpr UINT kTextDrawBeforeMeld = 10012;
constexpr UINT kTextDrawBeforeJoker = 10013;
constexpr UINT kTextJokerHigh = 10014; // "Would you like the joker to be high?"
constexpr UINT kTextExactMatch = 10015;
constexpr UINT kTextUnknownCard = 10016; // "You may not meld with an unknown card."
constexpr UINT kTextSlot = 10017;        // "Slot "
constexpr UINT kTextSlotEmpty = 10018;   // "This slot is empty."
constexpr UINT kTextTakesPile = 10019;   // " takes the discard pile."
constexpr UINT kTextTakesJoker = 10020;  // " takes the joker"
constexpr UINT kTextSuitNames = 20600;   // + suit
constexpr int kRulesPage = 10099;

// The joker's suit dialog.
constexpr UINT kSuitDialog = 10004;
constexpr int kSuitList = 10005;

// With spades this rank makes the card that CardValue prices apart and CanDiscard holds back.
constexpr std::uint32_t kQueen = 12;
constexpr std::uint32_t kRankTwo = 2;

// The seat rows of the four-row layout.
constexpr std::size_t kRowHand = 0;
constexpr std::size_t kRowOwnSlots = 1;
constexpr std::size_t kRowMiddle = 2;
constexpr std::size_t kRowOpponent = 3;
constexpr std::int32_t kStockGap = 42;
constexpr std::int32_t kPileInset = 35;
constexpr std::int32_t kJokerInset = 10;
constexpr std::int32_t kOpponentLabelOffset = 5;

constexpr CheckBoxPlace kDeucesWildPlace{kTextDeucesWild, 100, 80, 100, 20};

// Carries the question into the dialog and the answer out. It lives on the stack of
// PlaceJokerInSet, so the pointer is good only while the modal dialog runs.
struct JokerSuitChoice {
    LwAppWindows* app;
    LwComboBox* list;
    std::uint32_t suit;
};

INT_PTR HandleSuitDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM, JokerSuitChoice* choice)
{
    if (message == WM_INITDIALOG) {
        // Without a list to fill, the dialog closes at once; suit is not written, so the caller's
        // starting value stands.
        if (!choice || !choice->app || !choice->list) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        CentreInWindowRect(dialog, GetParent(dialog));
        choice->list->Attach(GetDlgItem(dialog, kSuitList));
        // Each suit number goes in as the item's data, which is what GetSelectedData returns on
        // OK, so the order of the lines does not matter to the result.
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            choice->list->AddItem(choice->app->GetResString(kTextSuitNames + suit), suit, false);
        choice->list->Fill(kSuitClubs);
        return TRUE;
    }
    // Only OK closes it: a suit is always chosen.
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK && choice) {
        choice->suit = choice->list->GetSelectedData();
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK JokerSuitDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return HandleDialogMessage(dialog, message, wParam, lParam, HandleSuitDialog);
}

// The pack stores an ace only as the high rank, yet a sequence may start at rank 1. This lets the
// same ace fill rank 1 in A-2-3 and rank 14 in Q-K-A.
bool IsNaturalRank(const Card& card, std::uint32_t rank)
{
    return card.rank == rank || (rank == 1 && card.rank == kRankAceHigh);
}

} // namespace

// ---- MeldInfo

MeldInfo::MeldInfo(const CardRenderer* renderer, LwAppWindows* app, void* context)
    : SelectableHand(renderer, app, context)
{
}

MeldInfo::~MeldInfo() = default;

// These values mark an empty slot. IsReachable compares empty slots with exactly this pattern, so
// a change here must be made there too.
void MeldInfo::Clear()
{
    SelectableHand::Clear();
    bottom = kRankAceHigh;
    top = kRankNone;
    suit = kSuitNone;
    hasJoker = false;
    isSequence = false;
}

// Leaves hasJoker alone; RecordJoker sets it when the joker goes in. Callers therefore start from
// a cleared slot.
void MeldInfo::Set(std::uint32_t bottom_, std::uint32_t top_, std::uint32_t suit_, bool isSequence_)
{
    bottom = bottom_;
    top = top_;
    suit = suit_;
    isSequence = isSequence_;
}

void MeldInfo::SaveXml(LwXml& writer, const Deck& deck) const
{
    writer.BeginElement(L"MELDINFO");
    SelectableHand::SaveXml(writer, deck);
    writer.WriteUInt(L"BOTTOM", bottom);
    writer.WriteUInt(L"TOP", top);
    writer.WriteUInt(L"SUIT", suit);
    writer.WriteBool(L"HAVEJOKER", hasJoker);
    writer.WriteBool(L"ISSEQ", isSequence);
    writer.EndElement();
}

// Starts behind the opening tag and reads up to its own closing tag. Elements may come in another
// order than SaveXml wrote them, and one without text leaves its field as it was. Ranks and suits
// pass through Card::ToRank and Card::ToSuit; whether they fit together is left to IsReachable.
bool MeldInfo::LoadXml(LwXml& reader, Deck& deck)
{
    while (wchar_t* name = reader.NextElement()) {
        if (reader.IsEndTag()) {
            if (StrEqualsIgnoreCase(name, L"MELDINFO"))
                return true;
            continue;
        }
        if (StrEqualsIgnoreCase(name, L"SELECTABLEHAND")) {
            if (!SelectableHand::LoadXml(reader, deck))
                return false;
            continue;
        }
        const wchar_t* raw = reader.ReadText(name);
        if (!raw)
            continue;
        if (StrEqualsIgnoreCase(name, L"BOTTOM"))
            bottom = Card::ToRank(LwXml::ReadUIntClamped(raw, 0xFFFFFFFFu, 0));
        else if (StrEqualsIgnoreCase(name, L"TOP"))
            top = Card::ToRank(LwXml::ReadUIntClamped(raw, 0xFFFFFFFFu, 0));
        else if (StrEqualsIgnoreCase(name, L"SUIT"))
            suit = Card::ToSuit(LwXml::ReadUIntClamped(raw, 0xFFFFFFFFu, 0));
        else if (StrEqualsIgnoreCase(name, L"HAVEJOKER"))
            hasJoker = LwXml::ReadBool(raw);
        else if (StrEqualsIgnoreCase(name, L"ISSEQ"))
            isSequence = LwXml::ReadBool(raw);
    }
    return false;
}

// ---- Registry

const wchar_t* Arlington::GetName()
{
    return L"Arlington";
}

int Arlington::GetIndex()
{
    return kIndex;
}

CardGame* Arlington::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<Arlington>(statusBar, mainWindow, renderer);
}

// ---- Construction

Arlington::Arlington(LwStatusBar* statusBar_, HWND mainWindow, const CardRenderer* renderer_)
    : CardGame(kTextInternalName, statusBar_, kSeats, kHandSize, kDealsPerGame, mainWindow, kTextMaker,
               kTextDisplayName, renderer_),
      optionsPage(&app, true), jokerCard(kRankNone, kSuitNone), jokerFace(kRankJoker, kSuitNone)
{
    // Every program at a table numbers the pack alike: twice the ace down
    // to the two, clubs to spades within a rank; then the joker.
    Card::ResetSerialCounter();
    // Gives 2 x 13 x 4 = 104 cards, and the joker after them makes 105. Move records name cards by
    // id, so changing the order here would make two programs mean different cards by the same
    // number.
    for (int pack = 0; pack < 2; ++pack) {
        for (std::uint32_t rank = kRankAceHigh; rank >= 2; --rank) {
            for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
                deck->AddCard(rank, suit);
        }
    }
    deck->AddCard(kRankJoker, kSuitNone);
    // A click only tells the game; the draw is a move like any other.
    deck->autoDeal = false;
    deck->spacing = 1;
    deck->clickCallback = &Arlington::StockClickCallback;
    deck->SetTooltipCallback(&CardGame::CardCountTooltipCallback);

    discardPile = std::make_unique<SelectableHand>(renderer, &app, this);
    discardPile->force = kForceFaces;
    discardPile->clickCallback = &Arlington::DiscardPileClickCallback;
    discardPile->SetTooltipCallback(&CardGame::CardCountTooltipCallback);
    jokerHand = std::make_unique<Hand>(renderer, &app, this);
    jokerHand->force = kForceFaces;
    jokerHand->clickCallback = &Arlington::JokerClickCallback;
    cleared = std::make_unique<Hand>(renderer, &app, this);

    // Without a renderer the height is 0 and the spacing of the melds falls back to 2; a card
    // height of 96 gives 96 / 8 = 12.
    const int cardHeight = renderer && *renderer ? (*renderer)->GetCardHeight() : 0;
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        Player& player = MakeSeat(seat);
        player.force = kForceFaces;
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            auto meld = std::make_unique<MeldInfo>(renderer, &app, this);
            meld->force = kForceFaces;
            meld->spacing = std::max(2, cardHeight / 8);
            meld->clickCallback = &Arlington::MeldSlotClickCallback;
            meld->SetTooltipCallback(&CardGame::CardCountTooltipCallback);
            // The slots of all seats lie in one array. SlotIndex results are taken apart the same
            // way: index / kSlots is the seat and index % kSlots the slot.
            meldSlots[seat * kSlots + slot] = std::move(meld);
        }
    }
    // Comes last because it goes through the seats, the piles and every slot, which must all exist
    // by then.
    SetPosition(0);
}

Arlington::~Arlington() = default;

const wchar_t* Arlington::GetDisplayName() const
{
    return L"Arlington";
}

int Arlington::GetRulesResourceId() const
{
    return kRulesPage;
}

// ---- Table

void Arlington::SetPosition(unsigned seat)
{
    // Assigns the roles for the seat that sits at this program: rows, offsets, click handling and
    // labels. A seat out of range changes nothing. It can run again at any time, as LayoutTable
    // does, so it sets every property for both roles and never relies on what an earlier call
    // left.
    if (seat >= seatCount)
        return;
    POSITION = seat;
    opponent = (seat + 1) % seatCount;
    LayoutSeats(4);
    auto rowFlags = [this](std::size_t row) { return static_cast<std::uint32_t>(seatAlign[row]); };

    const int cardWidth = renderer && *renderer ? (*renderer)->GetCardWidth() : 0;
    deck->SetVerticalLayout(rowFlags(kRowMiddle), seatHandOffset[kRowMiddle]);
    // The stock's offset includes the card width so that it stays beside the discard pile: cards
    // 71 wide give 71 + 42 = 113 for the stock against 35 for the pile.
    deck->SetHorizontalLayout(kPlaceRight | kPlaceSpread, cardWidth + kStockGap);
    discardPile->SetVerticalLayout(rowFlags(kRowMiddle), seatHandOffset[kRowMiddle] - 1);
    discardPile->SetHorizontalLayout(kPlaceRight, kPileInset);
    jokerHand->SetVerticalLayout(rowFlags(kRowMiddle), seatHandOffset[kRowMiddle]);
    jokerHand->SetHorizontalLayout(kPlaceLeft, kJokerInset);

    Player& local = *seats[POSITION];
    // Several cards may be raised together because a meld and the taking of the pile are both
    // chosen by raising cards.
    local.raiseMode = kRaiseMany;
    local.clickCallback = &CardGame::HandClickCallback;
    local.SetHorizontalLayout(kPlaceCentre | kPlaceSpread, 0);
    local.SetVerticalLayout(rowFlags(kRowHand), seatHandOffset[kRowHand]);
    TextWindow& localLabel = local.GetLabel();
    localLabel.xFlags = kPlaceCentre;
    localLabel.xOffset = 0;
    localLabel.yFlags = rowFlags(kRowHand);
    localLabel.yOffset = seatLabelOffset[kRowHand];

    Player& other = *seats[opponent];
    // Undone explicitly: this seat may have been the local one before, with a callback and raising
    // switched on.
    other.raiseMode = kRaiseNone;
    other.clickCallback = nullptr;
    TextWindow& otherLabel = other.GetLabel();
    otherLabel.xFlags = kPlaceCentre;
    otherLabel.xOffset = 0;
    otherLabel.yFlags = rowFlags(kRowOpponent);
    otherLabel.yOffset = kOpponentLabelOffset;

    for (unsigned s = 0; s < seatCount; ++s) {
        const std::size_t row = s == POSITION ? kRowOwnSlots : kRowOpponent;
        BaseHand* row8[kSlots];
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            MeldInfo& meld = Slot(s, slot);
            meld.SetVerticalLayout(rowFlags(row) | kPlaceSpread, seatHandOffset[row]);
            row8[slot] = &meld;
        }
        SpreadHands(row8, kSlots, kPlaceLeft, 0);
    }

    for (auto& player : seats)
        player->Relayout();
    deck->Relayout();
    discardPile->Relayout();
    jokerHand->Relayout();
    for (auto& meld : meldSlots)
        meld->Relayout();
}

void Arlington::LayoutTable(int toolbarHeight)
{
    // Goes before the areas are handed out, since it resets the flags and offsets for the hands
    // placed below.
    if (IsGameInProgress())
        SetPosition(POSITION);
    const RECT area = TableArea(toolbarHeight);
    if (area.right <= area.left)
        return;
    LayoutHands(area);
    jokerHand->Layout(area);
    discardPile->Layout(area);
    for (unsigned s = 0; s < seatCount; ++s) {
        BaseHand* row8[kSlots];
        for (std::size_t slot = 0; slot < kSlots; ++slot)
            row8[slot] = &Slot(s, slot);
        SpreadHands(row8, kSlots, kPlaceLeft, 0);
        for (BaseHand* meld : row8)
            meld->Layout(area);
    }
}

void Arlington::SetColours(const COLORREF* text, const COLORREF* back)
{
    CardGame::SetColours(text, back);
    discardPile->SetColours(text, back);
    for (auto& meld : meldSlots)
        meld->SetColours(text, back);
}

void Arlington::ShowTable()
{
    CardGame::ShowTable();
    // Only the local hand gets a visible window; of the opponent the table shows the label and the
    // melds.
    for (unsigned seat = 0; seat < seatCount; ++seat)
        seats[seat]->Show(seat == POSITION);
    deck->Show(true);
    jokerHand->Show(true);
    discardPile->Show(true);
    for (auto& meld : meldSlots)
        meld->Show(true);
    // The framework's own: a restored turn keeps its step and its draw.
    CardGame::SetTurn(TURN, false);
}

void Arlington::ResetGame()
{
    CardGame::ResetGame();
    jokerHand->Show(false);
    discardPile->Show(false);
    for (auto& meld : meldSlots)
        meld->Show(false);
}

void Arlington::ClearTable()
{
    // Rank and suit both none mean that no joker lies in a meld. Only one of them none means that
    // it lies there and its owner has not answered yet, so the two are always reset as a pair.
    jokerCard.rank = jokerCard.baseRank = kRankNone;
    jokerCard.suit = jokerCard.baseSuit = kSuitNone;
    jokerHand->Clear();
    discardPile->Clear();
    cleared->Clear();
    for (auto& meld : meldSlots)
        meld->Clear();
    for (auto& counts : usedCounts)
        counts.fill(0);
}

// ---- The deal and the turn

void Arlington::StartHand(bool newGame, bool fromNetwork)
{
    // The base starts the hand first; ClearTable then empties this game's own piles and leaves the
    // seats' new cards alone.
    CardGame::StartHand(newGame, fromNetwork);
    ClearTable();
    SortHands();
    seats[POSITION]->TurnAllFaceUp();
    tricksHeading = app.GetResString(kTextCardsLeft);
    for (auto& player : seats) {
        // In this game tricks holds the number of cards left in the hand, under the matching
        // heading. TakeFromHand and GiveToHand keep it in step, and IsReachable refuses a table
        // where it differs from Count.
        player->tricks = static_cast<std::uint32_t>(player->Count());
        player->RefreshLabel();
    }
    RefreshTricksWindow();
    if (Card* first = deck->DealCard()) {
        first->isUp = true;
        discardPile->AddCard(first);
    }
    // A computer that ended the last hand in the middle of its turn starts
    // this one with a draw.
    computerState = 0;
    // Set here directly because ShowTable, called below, goes to the framework's SetTurn, which
    // bypasses the override that would reset these two.
    needDraw = true;
    STATUS = kStatePlaying;
    ShowTable();
}

void Arlington::SetTurn(unsigned seat, bool isLead)
{
    // Every real change of turn starts with a draw and with the computer at its first step. Both
    // are set before the base call so that whatever it does already sees the new turn.
    computerState = 0;
    needDraw = true;
    CardGame::SetTurn(seat, isLead);
}

// Only changes the state and sets the pause. The points are counted in EndHand.
void Arlington::EndHandNow()
{
    STATUS = kStateHandOver;
    DELAY = kHandPauseTicks;
    SetPane(1, app.GetResString(kTextHandOver));
}

// Catches a hand emptied by melding, where no discard follows. After a discard that already ended
// the hand, STATUS is no longer playing and the pause is not set a second time.
void Arlington::HandOverIfEmpty(unsigned seat)
{
    if (STATUS == kStatePlaying && seats[seat]->Count() == 0)
        EndHandNow();
}

void Arlington::TakeFromHand(unsigned seat, Card* card)
{
    Player& player = *seats[seat];
    card->raised = false;
    // A card that is not in this hand leaves the count and the label untouched, so tricks cannot
    // drift away from the real number.
    if (!player.RemoveCard(card))
        return;
    player.DecrementTricks();
    player.RefreshLabel();
    player.Relayout();
    RefreshTricksWindow();
}

// The caller takes the card out of its old place first, and afterwards sorts the hand and
// refreshes the tricks window. That way TakeDiscardPile does this work once for a whole pile and
// not for every card.
void Arlington::GiveToHand(unsigned seat, Card* card)
{
    Player& player = *seats[seat];
    card->raised = false;
    card->isUp = true;
    player.AddCard(card);
    ++player.tricks;
    player.RefreshLabel();
}

// Counts natural cards by suit and rank as they go into melds. PlaceJokerInSet reads the counts
// when a computer picks a suit. Wild cards are left out because they lie there for another card.
void Arlington::CountUsed(const Card& card)
{
    if (!IsWild(card) && card.suit < usedCounts.size() && card.rank < usedCounts[0].size())
        ++usedCounts[card.suit][card.rank];
}

// ---- Values

bool Arlington::IsWild(const Card& card) const
{
    return card.rank == kRankJoker || (deucesWild && card.rank == kRankTwo);
}

// The order of the tests matters: the joker and the queen of spades have their own prices whatever
// the option says. With deuces wild, a two or an ace costs 20 in the hand; in a meld it brings 5
// or 10 by the rank it represents, so a two among sevens brings 5 and among nines 10. Of the other
// cards, those from the eight up count 10 and the lower ones 5.
std::int32_t Arlington::CardValue(const Card& card, bool inMeld, std::uint32_t representedRank) const
{
    if (card.rank == kRankJoker)
        return inMeld ? 100 : 200;
    if (card.rank == kQueen && card.suit == kSuitSpades)
        return inMeld ? 50 : 100;
    if (card.rank == kRankTwo || card.rank == kRankAceHigh) {
        if (!deucesWild)
            return 5;
        if (!inMeld)
            return 20;
        return representedRank < 8 ? 5 : 10;
    }
    return card.rank >= 8 ? 10 : 5;
}

// Adds the meld's cards to its owner's score. With keepCards the cards stay where they are, which
// EndHand uses for the final count; otherwise the slot is emptied for a new meld. An empty slot
// adds nothing.
void Arlington::ScoreMeld(unsigned seat, std::size_t slot, bool keepCards)
{
    MeldInfo& meld = Slot(seat, slot);
    Player& owner = *seats[seat];
    std::uint32_t represented = meld.bottom;
    for (const HandEntry& entry : meld.Entries()) {
        // The represented rank matters only for twos and aces while deuces are wild. In a set it
        // stays at the set's rank for every card.
        owner.score += CardValue(*entry.card, true, represented);
        if (meld.isSequence)
            represented = represented >= kRankAceHigh ? 0 : represented + 1;
    }
    RefreshScoresWindow();
    if (keepCards)
        return;
    // The cards move to the cleared pile before the slot forgets them, so each still has a place
    // that CardPlaces and SaveXml can find.
    for (const HandEntry& entry : meld.Entries()) {
        entry.card->raised = false;
        cleared->AddCard(entry.card);
    }
    meld.Clear();
    meld.Relayout();
    meld.Update();
    SetPane(2, std::wstring(app.GetResString(kTextSlot)) + std::to_wstring(slot + 1) +
                   app.GetResString(kTextHasBeenCleared));
}

// ---- Melds

std::vector<Card*> Arlington::RaisedInSharedOrder(unsigned seat) const
{
    // Returns a separate list, so callers can take cards out of the hand while they walk through
    // it. The fixed order makes programs with the same raised cards go through them alike,
    // whatever order each user sorts the hand in.
    std::vector<Card*> raised;
    for (const HandEntry& entry : seats[seat]->Entries()) {
        if (entry.card->raised)
            raised.push_back(entry.card);
    }
    std::sort(raised.begin(), raised.end(),
              [](const Card* a, const Card* b) { return SortsBeforeInHand(*a, *b, kSharedSortOrder); });
    return raised;
}

std::size_t Arlington::CountRaisedCards(unsigned seat) const
{
    const Player* player = GetSeat(seat);
    if (!player)
        return 0;
    return static_cast<std::size_t>(std::count_if(player->Entries().begin(), player->Entries().end(),
                                                  [](const HandEntry& entry) { return entry.card->raised; }));
}

// Decides whether the raised cards, plus extraCard if given, form a new meld, and describes it in
// the out values. Natural cards are counted by rank: if no rank occurs twice it can only be a
// sequence, otherwise only a set. After false the out values may be half written and must not be
// used.
bool Arlington::CheckNewMeld(unsigned seat, Card* extraCard, std::uint32_t& bottom, std::uint32_t& top,
                             std::uint32_t& suit, bool& isSequence) const
{
    std::vector<Card*> cards;
    if (extraCard)
        cards.push_back(extraCard);
    for (Card* card : RaisedInSharedOrder(seat))
        cards.push_back(card);

    std::array<std::size_t, 15> counts{};
    std::size_t wild = 0;
    std::size_t natural = 0;
    std::size_t largest = 0;
    bool oneSuit = true;
    std::uint32_t firstSuit = kSuitNone;
    for (const Card* card : cards) {
        if (IsWild(*card)) {
            ++wild;
            continue;
        }
        if (card->rank >= counts.size())
            return false;
        ++natural;
        if (firstSuit == kSuitNone)
            firstSuit = card->suit;
        else if (card->suit != firstSuit)
            oneSuit = false;
        // An ace raises two counters but only one natural, so the sequence walk below can count
        // down the real cards.
        largest = std::max(largest, ++counts[card->rank]);
        // An ace counts high and low until the other ranks say which.
        if (card->rank == kRankAceHigh)
            largest = std::max(largest, ++counts[1]);
    }
    // A jack, queen or king makes the ace high, a three or four makes it low. For A-Q-K counter 1
    // is cleared and the walk starts at 12; for A-2-3 counter 14 is cleared and it starts at 1.
    if (counts[11] || counts[12] || counts[13])
        counts[1] = 0;
    else if (counts[3] || counts[4])
        counts[kRankAceHigh] = 0;
    const std::size_t total = cards.size();
    // At least two natural cards are needed, so a seven with two wild cards is refused, and the
    // whole meld has three or four cards.
    if (largest == 0 || natural < 2 || (total != 3 && total != 4))
        return false;

    if (largest == 1) {
        if (!oneSuit)
            return false;
        // Walks up from the lowest natural rank and spends a wild card on each gap. For 5, joker,
        // 7: bottom is 5, the joker covers 6, top becomes 7, and at 8 neither kind is left, so the
        // walk ends. For 5, 6, joker: top stays 6, because top marks the highest natural card, and
        // the joker's end is chosen later.
        std::size_t naturalLeft = natural;
        std::size_t wildLeft = wild;
        bool started = false;
        for (std::uint32_t rank = 0; rank < counts.size(); ++rank) {
            if (!started && counts[rank] == 0)
                continue;
            if (!started) {
                started = true;
                bottom = rank;
            }
            if (counts[rank] != 0) {
                if (naturalLeft == 0)
                    break;
                --naturalLeft;
                top = rank;
            } else if (wildLeft > 0) {
                --wildLeft;
            } else if (naturalLeft > 0) {
                // A natural card still waits beyond a gap that nothing can fill, as with 5, 6 and
                // 8 without a wild card.
                return false;
            } else {
                break;
            }
        }
        suit = firstSuit;
        isSequence = true;
        return true;
    }

    // An ace was counted twice above; without this a set of aces would look like two different
    // ranks and fail in the loop below.
    if (counts[kRankAceHigh] != 0)
        counts[1] = 0;
    std::uint32_t setRank = kRankNone;
    for (std::uint32_t rank = 0; rank < counts.size(); ++rank) {
        if (counts[rank] == 0)
            continue;
        // A second rank spoils the set: 7, 7, 8 ends here.
        if (setRank != kRankNone)
            return false;
        setRank = rank;
    }
    bottom = top = setRank;
    // Suits are not compared in a set, so two equal cards from the two packs may lie in it
    // together.
    suit = kSuitNone;
    isSequence = false;
    return true;
}

// Handles both ways of using a slot: an empty one takes a new meld from the raised cards, an
// occupied one takes a single raised card. With extraCard, the top of the discard pile, only an
// empty slot will do. With checkOnly nothing changes, which lets click handlers ask first and
// submit afterwards.
bool Arlington::MeldIntoSlot(unsigned seat, std::size_t slot, Card* extraCard, bool checkOnly)
{
    if (seat >= seatCount || slot >= kSlots)
        return false;
    MeldInfo& meld = Slot(seat, slot);
    if (meld.Count() > 0) {
        if (!extraCard && CountRaisedCards(seat) == 1)
            return LayOff(seat, slot, seats[seat]->FirstRaisedCard(), checkOnly);
        return false;
    }
    std::uint32_t bottom = 0;
    std::uint32_t top = 0;
    std::uint32_t suit = kSuitNone;
    bool isSequence = false;
    if (!CheckNewMeld(seat, extraCard, bottom, top, suit, isSequence))
        return false;
    if (checkOnly)
        return true;
    if (isSequence)
        MakeSequence(seat, slot, extraCard, bottom, top, suit);
    else
        MakeSet(seat, slot, extraCard, bottom);
    // A full meld without the joker has nothing left to wait for, so it is scored and its slot
    // freed. With the joker it stays on the table, because a player may still exchange the joker
    // for its card.
    if (meld.Count() == kMeldCards && !meld.hasJoker)
        ScoreMeld(seat, slot, false);
    meld.Relayout();
    seats[seat]->Relayout();
    PlayCardSound();
    return true;
}

// Lays the cards out rank by rank from bottom to top. It expects values that CheckNewMeld has just
// accepted for the same cards. The extra card is not in the hand, so it goes straight into the
// meld, and its caller counts it as used.
void Arlington::MakeSequence(unsigned seat, std::size_t slot, Card* extraCard, std::uint32_t bottom,
                             std::uint32_t top, std::uint32_t suit)
{
    MeldInfo& meld = Slot(seat, slot);
    meld.Set(bottom, top, suit, true);
    bool extraPlaced = !extraCard;
    // Asked afresh for every rank: TakeFromHand lowers the card and removes it, so a card already
    // placed cannot be found twice.
    auto raisedNow = [&] { return RaisedInSharedOrder(seat); };
    for (std::uint32_t rank = bottom; rank <= top; ++rank) {
        if (!extraPlaced && !IsWild(*extraCard) && IsNaturalRank(*extraCard, rank)) {
            meld.AddCard(extraCard);
            extraPlaced = true;
            continue;
        }
        // For bottom 5 and top 7 with 5, 7 and a wild card raised, ranks 5 and 7 find their
        // natural cards here, while rank 6 finds none and goes on to the search for a filler.
        Card* natural = nullptr;
        for (Card* card : raisedNow()) {
            if (!IsWild(*card) && IsNaturalRank(*card, rank)) {
                natural = card;
                break;
            }
        }
        if (natural) {
            CountUsed(*natural);
            TakeFromHand(seat, natural);
            meld.AddCard(natural);
            continue;
        }
        // A gap: a wild card fills it, the joker standing for this rank.
        Card* filler = nullptr;
        // A wild extra card is used before those in the hand, and only once.
        if (!extraPlaced && IsWild(*extraCard)) {
            filler = extraCard;
            extraPlaced = true;
        } else {
            for (Card* card : raisedNow()) {
                if (IsWild(*card)) {
                    filler = card;
                    break;
                }
            }
            if (filler)
                TakeFromHand(seat, filler);
        }
        if (!filler)
            continue;
        meld.AddCard(filler);
        // Inside a gap the rank is settled by the neighbours, so the joker is recorded without
        // asking anyone.
        if (filler->rank == kRankJoker)
            PlaceJokerInSequence(seat, slot, rank);
    }
    // Wild cards left over go to an end.
    if (!extraPlaced) {
        if (extraCard->rank == kRankJoker)
            PlaceJokerInSequence(seat, slot, kRankNone);
        meld.AddCard(extraCard);
    }
    for (Card* card : raisedNow()) {
        card->raised = false;
        if (!IsWild(*card))
            continue;
        TakeFromHand(seat, card);
        if (card->rank == kRankJoker)
            PlaceJokerInSequence(seat, slot, kRankNone);
        meld.AddCard(card);
    }
}

// The rank of a set is known, so only the joker's suit is open; passing kSuitNone makes
// PlaceJokerInSet find it out. The extra card is not counted as used here, since TakeDiscardPile
// does that.
void Arlington::MakeSet(unsigned seat, std::size_t slot, Card* extraCard, std::uint32_t rank)
{
    MeldInfo& meld = Slot(seat, slot);
    meld.Set(rank, rank, kSuitNone, false);
    if (extraCard) {
        meld.AddCard(extraCard);
        if (extraCard->rank == kRankJoker)
            PlaceJokerInSet(seat, slot, kSuitNone);
    }
    for (Card* card : RaisedInSharedOrder(seat)) {
        card->raised = false;
        if (card->rank == kRankJoker)
            PlaceJokerInSet(seat, slot, kSuitNone);
        else
            CountUsed(*card);
        TakeFromHand(seat, card);
        meld.AddCard(card);
    }
}

bool Arlington::LayOff(unsigned seat, std::size_t slot, Card* card, bool checkOnly)
{
    // The card must really be in this seat's hand, because it is added to the meld below before it
    // is taken out of the hand.
    if (seat >= seatCount || slot >= kSlots || !card || !seats[seat]->FindCardById(card->id))
        return false;
    MeldInfo& meld = Slot(seat, slot);
    if (meld.Count() == 0 || meld.Count() >= kMeldCards)
        return false;
    if (!IsWild(*card)) {
        // A natural card must continue the sequence at one end: for 5-6-7 only a 4 (4 + 1 = 5) or
        // an 8 (7 + 1 = 8) of the same suit passes. A wild card skips these tests and needs only a
        // free place.
        if (meld.isSequence) {
            if (card->suit != meld.suit || (card->rank + 1 != meld.bottom && card->rank != meld.top + 1))
                return false;
        } else if (card->rank != meld.bottom) {
            return false;
        }
    }
    if (checkOnly)
        return true;
    meld.AddCard(card);
    if (card->rank == kRankJoker) {
        if (meld.isSequence)
            PlaceJokerInSequence(seat, slot, kRankNone);
        else
            PlaceJokerInSet(seat, slot, kSuitNone);
    } else {
        CountUsed(*card);
    }
    TakeFromHand(seat, card);
    // Without the joker, the added card completes the meld, which is scored and cleared at once.
    // With the joker it waits at full size for an exchange.
    if (!meld.hasJoker)
        ScoreMeld(seat, slot, false);
    meld.Relayout();
    PlayCardSound();
    return true;
}

// Takes the whole pile, provided its top card and the raised cards make a new meld. Every test
// runs before the first change, so false means that nothing has moved.
bool Arlington::TakeDiscardPile(unsigned seat, bool checkOnly)
{
    if (seat >= seatCount)
        return false;
    // Nothing to take: the pile's top card is what a new meld needs.
    Card* topCard = discardPile->Count() > 0 ? discardPile->CardAt(discardPile->Count() - 1) : nullptr;
    if (!topCard)
        return false;
    // The lowest fitting slot is taken, and no slot number travels in the record. Programs with
    // the same cards raised therefore arrive at the same slot.
    std::size_t slot = 0;
    while (slot < kSlots && !MeldIntoSlot(seat, slot, topCard, true))
        ++slot;
    if (slot == kSlots)
        return false;
    if (checkOnly)
        return true;
    MeldIntoSlot(seat, slot, topCard, false);
    // The extra card passed by MakeSequence and MakeSet without being counted. It is also still in
    // the pile here and must leave it before the loop below, or it would go into the hand as well.
    CountUsed(*topCard);
    discardPile->RemoveCard(topCard);
    while (discardPile->Count() > 0) {
        Card* card = discardPile->CardAt(discardPile->Count() - 1);
        discardPile->RemoveCard(card);
        GiveToHand(seat, card);
    }
    // Taking the pile stands for the draw, and the player may now meld and discard.
    needDraw = false;
    discardPile->Relayout();
    RefreshTricksWindow();
    SortSeatHand(seat);
    SetPane(2, seats[seat]->GetName() + app.GetResString(kTextTakesPile));
    return true;
}

// ---- The joker

void Arlington::ShowJokerFace()
{
    // Shows the card that the joker stands for, or nothing while no meld holds it. The hand
    // displays jokerFace, a card kept apart from the pack, so it never affects where the real
    // cards lie.
    jokerHand->Clear();
    if (jokerCard.rank == kRankNone && jokerCard.suit == kSuitNone) {
        jokerHand->Relayout();
        return;
    }
    // Undecided: the joker itself until its owner's answer arrives.
    const bool undecided = jokerCard.rank == kRankNone || jokerCard.suit == kSuitNone;
    jokerFace.rank = jokerFace.baseRank = undecided ? kRankJoker : jokerCard.rank;
    jokerFace.suit = jokerFace.baseSuit = undecided ? kSuitNone : jokerCard.suit;
    jokerFace.isUp = true;
    jokerFace.raised = false;
    jokerHand->AddCard(&jokerFace);
    jokerHand->Relayout();
}

// Changes the slot's flag, the represented card and its picture together. A second call with the
// same answer does no harm, which matters because the asking program records at once and then
// applies its own record as well.
void Arlington::RecordJoker(std::size_t index, std::uint32_t rank, std::uint32_t suit)
{
    meldSlots[index]->hasJoker = true;
    jokerCard.rank = jokerCard.baseRank = rank;
    jokerCard.suit = jokerCard.baseSuit = suit;
    ShowJokerFace();
}

// Settles which rank the joker takes in a sequence. A given rank is recorded as it is; kRankNone
// asks for one of the two ends. Ends that cannot be used are ruled out first, so the user is asked
// only when both are open.
void Arlington::PlaceJokerInSequence(unsigned seat, std::size_t slot, std::uint32_t rank)
{
    const std::size_t index = seat * kSlots + slot;
    MeldInfo& meld = *meldSlots[index];
    if (rank != kRankNone) {
        RecordJoker(index, rank, meld.suit);
        return;
    }
    // Nothing lies above an ace, so Q-K-A gets the joker as 12 - 1 = 11, the jack.
    if (meld.top == kRankAceHigh) {
        RecordJoker(index, meld.bottom - 1, meld.suit);
        return;
    }
    // Nothing can lie below: a low ace, or a three with deuces wild.
    const std::uint32_t lowest = deucesWild ? 3 : 2;
    // With deuces wild, 3-4-5 makes the joker a 6 without a question, while 4-5-6 leaves both 3
    // and 7 open.
    if (meld.bottom <= lowest) {
        RecordJoker(index, meld.top + 1, meld.suit);
        return;
    }
    if (seat == POSITION) {
        const std::uint32_t chosen = AskYesNoById(kTextJokerHigh) ? meld.top + 1 : meld.bottom - 1;
        // The answer goes out as a record because the other program cannot know it. Here it is
        // recorded at once, and Judge later accepts the same answer a second time.
        SubmitJokerChoice(seat, slot, chosen, kSuitNone, ArlingtonMoveKind::JokerRank, 1);
        RecordJoker(index, chosen, meld.suit);
        return;
    }
    if (seats[seat]->isComputer) {
        RecordJoker(index, meld.top + 1, meld.suit);
        return;
    }
    // Another user's joker: the suit is known and the rank stays open until the JokerRank record
    // arrives.
    RecordJoker(index, kRankNone, meld.suit);
}

// Settles which suit the joker takes in a set, whose rank is fixed. A given suit is recorded
// directly; otherwise the local user is asked, a computer chooses, and another user's answer is
// awaited.
void Arlington::PlaceJokerInSet(unsigned seat, std::size_t slot, std::uint32_t suit)
{
    const std::size_t index = seat * kSlots + slot;
    MeldInfo& meld = *meldSlots[index];
    const std::uint32_t rank = meld.bottom;
    if (suit != kSuitNone) {
        RecordJoker(index, rank, suit);
        return;
    }
    if (seat == POSITION) {
        LwComboBox list(false, false);
        JokerSuitChoice choice{&app, &list, kSuitClubs};
        bool chosen = false;
        {
            BusyGuard guard(busy);
            chosen = app.RunModalDialog(kSuitDialog, JokerSuitDialogProc, reinterpret_cast<LPARAM>(&choice));
        }
        // The list object outlives the dialog, whose control is gone by now, so the tie between
        // them is cut here.
        list.Detach();
        // A dialog that fails or returns something that is no suit still has to give an answer,
        // and clubs is taken.
        const std::uint32_t taken = chosen && choice.suit <= kSuitSpades ? choice.suit : kSuitClubs;
        SubmitJokerChoice(seat, slot, rank, taken, ArlingtonMoveKind::JokerSuit, 1);
        RecordJoker(index, rank, taken);
        return;
    }
    if (seats[seat]->isComputer) {
        // A suit whose both cards lie in melds already: nobody can exchange it.
        const std::uint32_t start = random.Next(4) % 4;
        std::uint32_t taken = start;
        // Starts at a random suit and goes round once: a start of 2 tries 2, 3, 0, 1. If no suit
        // has both its cards melded, the random one stays.
        for (std::uint32_t i = 0; i < 4; ++i) {
            const std::uint32_t s = (start + i) % 4;
            if (rank < usedCounts[s].size() && usedCounts[s][rank] == 2) {
                taken = s;
                break;
            }
        }
        RecordJoker(index, rank, taken);
        return;
    }
    RecordJoker(index, rank, kSuitNone);
}

// Gives the joker to the player in return for the card it stands for. Judge has already compared
// rank and suit. The meld may belong to either seat.
void Arlington::ExchangeJoker(unsigned seat, Card* card)
{
    if (seat >= seatCount || !card)
        return;
    // The pack has a single joker, so the first slot with the flag is the only one.
    std::size_t index = 0;
    while (index < meldSlots.size() && !meldSlots[index]->hasJoker)
        ++index;
    if (index == meldSlots.size())
        return;
    MeldInfo& meld = *meldSlots[index];
    meld.hasJoker = false;
    jokerCard.rank = jokerCard.baseRank = kRankNone;
    jokerCard.suit = jokerCard.baseSuit = kSuitNone;
    ShowJokerFace();
    Card* joker = nullptr;
    for (const HandEntry& entry : meld.Entries()) {
        if (entry.card->rank == kRankJoker)
            joker = entry.card;
    }
    if (!joker)
        return;
    Player& player = *seats[seat];
    card->raised = false;
    // Uses the plain hand calls and not TakeFromHand and GiveToHand: one card leaves and one
    // comes, so tricks stays right without being touched.
    player.RemoveCard(card);
    meld.AddCard(card);
    meld.RemoveCard(joker);
    joker->isUp = true;
    joker->raised = false;
    player.AddCard(joker);
    SortSeatHand(seat);
    meld.Relayout();
    // A meld of full size was kept only because of its joker. Now it is complete and scores for
    // the owner of the slot, who need not be the player making the exchange.
    if (meld.Count() == kMeldCards)
        ScoreMeld(static_cast<unsigned>(index / kSlots), index % kSlots, false);
}

// ---- Discarding

bool Arlington::CanDiscard(unsigned seat, const Card& card) const
{
    // The queen of spades may go only when the hand holds nothing else: with one or both of them
    // left it is allowed, with any other card beside them it is not.
    if (card.rank != kQueen || card.suit != kSuitSpades)
        return true;
    const Player* player = GetSeat(seat);
    if (!player)
        return false;
    return std::all_of(player->Entries().begin(), player->Entries().end(), [](const HandEntry& entry) {
        return entry.card->rank == kQueen && entry.card->suit == kSuitSpades;
    });
}

// Ends a turn. The caller has checked the card with CanDiscard.
void Arlington::Discard(unsigned seat, Card* card)
{
    if (seat >= seatCount || !card)
        return;
    card->raised = false;
    PlayCardSound();
    TakeFromHand(seat, card);
    card->isUp = true;
    discardPile->AddCard(card);
    discardPile->Relayout();
    // The hand also ends when the stock has run out, because the next player would have nothing to
    // draw. In both cases the turn does not move on.
    if (seats[seat]->Count() == 0 || deck->Count() == 0) {
        EndHandNow();
        return;
    }
    SetTurn((TURN + 1) % seatCount, false);
}

// ---- The end of a hand

void Arlington::EndHand()
{
    const unsigned local = POSITION;
    // If the stock ran out while both still hold cards, nobody gets the bonus.
    if (seats[local]->Count() == 0)
        seats[local]->score += kGoingOutBonus;
    else if (seats[opponent]->Count() == 0)
        seats[opponent]->score += kGoingOutBonus;
    // Cards left in a hand count against their holder at the higher hand prices: a king and the
    // joker cost 10 + 200 = 210.
    for (auto& player : seats) {
        for (const HandEntry& entry : player->Entries())
            player->score -= CardValue(*entry.card, false, kRankNone);
    }
    // Only melds still on the table are added here; cleared ones were scored when they were
    // completed, and their slots are empty or hold a newer meld.
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        for (std::size_t slot = 0; slot < kSlots; ++slot)
            ScoreMeld(seat, slot, true);
    }
    RefreshScoresWindow();
    // An answer about a joker of this hand that is still queued (made
    // behind its discard) has nothing left to decide: every program drops it.
    for (auto& player : seats) {
        while (player->MoveCount() > 0) {
            const ArlingtonMove record = ReadMove<ArlingtonMove>(player->FrontMove());
            const auto kind = static_cast<ArlingtonMoveKind>(record.kind);
            if (kind != ArlingtonMoveKind::JokerRank && kind != ArlingtonMoveKind::JokerSuit)
                break;
            player->PopMove();
        }
    }
    CardGame::EndHand();
}

// ---- Options

bool Arlington::CreateOptionsPage(HWND parent)
{
    return optionsPage.Create(parent, {kDeucesWildPlace}, {deucesWild});
}

void Arlington::ShowOptionsPage(bool show, bool editable)
{
    if (show)
        optionsPage.Show(editable);
    else
        optionsPage.Hide();
}

void Arlington::CommitOptionsPage()
{
    if (!optionsPage.Exists())
        return;
    // The index is the box's place in the list given to optionsPage.Create.
    const bool checked = optionsPage.IsChecked(0);
    // An unchanged option is neither written to the file nor sent out.
    if (BoolsEqual(checked, deucesWild))
        return;
    deucesWild = checked;
    SaveOptions();
    SendOptionsBlock();
}

void Arlington::SaveOptions() const
{
    WriteOptionElements(L"ARLINGTONOPTIONS", [this](LwXml& writer) { writer.WriteBool(L"DEUCESWILD", deucesWild); });
}

void Arlington::LoadOptions()
{
    ReadOptionElements(L"ARLINGTONOPTIONS", [this](LwXml& reader, const wchar_t* name) {
        if (!StrEqualsIgnoreCase(name, L"DEUCESWILD"))
            return;
        if (const wchar_t* raw = reader.ReadText(L"DEUCESWILD"))
            deucesWild = LwXml::ReadBool(raw);
    });
}

std::vector<std::uint8_t> Arlington::GetOptionsBlock() const
{
    return {static_cast<std::uint8_t>(deucesWild ? 1 : 0)};
}

CardGame::BlockUse Arlington::UseOptionsBlock(const std::uint8_t* block, std::size_t length)
{
    // A block of the wrong length is refused before its byte is read; every value but 0 then
    // counts as on.
    if (!block || length != kOptionsBlockSize)
        return BlockUse::Refused;
    const bool value = block[0] != 0;
    const bool changed = !BoolsEqual(value, deucesWild);
    // The host's option holds at this table only; the file keeps ours.
    deucesWild = value;
    return changed ? BlockUse::Changed : BlockUse::Unchanged;
}

// ---- Saved state

void Arlington::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"ARLINGTON");
    CardGame::SaveXml(writer);
    writer.WriteBool(L"DEUCESWILD", deucesWild);
    writer.WriteBool(L"NEEDDRAW", needDraw);
    writer.WriteUInt(L"COMPUTERSTATE", computerState);
    writer.WriteUInt(L"JOKERRANK", jokerCard.rank);
    writer.WriteUInt(L"JOKERSUIT", jokerCard.suit);
    writer.BeginElement(L"DISCARDS");
    discardPile->SaveXml(writer, *deck);
    writer.EndElement();
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        // The seat and slot numbers are written ahead of each pile because MELDINFO does not
        // contain them. LoadXml remembers the last ones it read and uses them for the next pile,
        // so this order must stay.
        writer.WriteUInt(L"INDEX", seat);
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            writer.WriteUInt(L"PILENUM", static_cast<std::uint32_t>(slot));
            writer.BeginElement(L"PILE");
            Slot(seat, slot).SaveXml(writer, *deck);
            writer.EndElement();
        }
    }
    std::vector<std::int32_t> used;
    // The table is written suit after suit. With rows of 15 ranks, suit 2 and rank 7 land at 2 x
    // 15 + 7 = 37, and LoadXml divides by the row length to get back.
    for (const auto& counts : usedCounts)
        used.insert(used.end(), counts.begin(), counts.end());
    writer.WriteIntList(L"USED", used);
    // Out of play until the next deal, but part of the pack all the same.
    writer.BeginElement(L"CLEARED");
    cleared->SaveXml(writer, *deck);
    writer.EndElement();
    writer.EndElement();
}

bool Arlington::LoadXml(LwXml& reader)
{
    // Starts from an empty table, so whatever the file leaves out keeps its cleared value. The
    // game is accepted only at its own closing tag, after each required part was seen exactly
    // once; after false the table may be partly filled.
    ClearTable();
    bool sawCardGame = false;
    bool sawDiscards = false;
    bool sawCleared = false;
    // The same element names occur in several places. The enclosing element decides where a hand
    // belongs, and a hand outside its proper enclosure is passed over.
    enum class Inside { Nothing, Discards, Pile, Cleared } inside = Inside::Nothing;
    std::array<bool, kSeats * kSlots> sawPile{};
    std::uint32_t seat = 0;
    std::uint32_t slot = 0;
    std::uint32_t jokerRank = 0;
    std::uint32_t jokerSuit = 0;

    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"ARLINGTON")) {
            if (!end)
                continue;
            // Both halves were held back until here so that the picture is built once, from the
            // complete pair.
            jokerCard.rank = jokerCard.baseRank = jokerRank;
            jokerCard.suit = jokerCard.baseSuit = jokerSuit;
            ShowJokerFace();
            // A partly written element, or one that leaves a place out, is
            // no game this program could have saved.
            const bool allPiles = std::all_of(sawPile.begin(), sawPile.end(), [](bool b) { return b; });
            return sawCardGame && sawDiscards && allPiles && sawCleared;
        }
        if (StrEqualsIgnoreCase(name, L"CARDGAME")) {
            if (end)
                continue;
            if (!CardGame::LoadXml(reader))
                return false;
            sawCardGame = true;
        } else if (StrEqualsIgnoreCase(name, L"DISCARDS")) {
            inside = end ? Inside::Nothing : Inside::Discards;
        } else if (StrEqualsIgnoreCase(name, L"PILE")) {
            inside = end ? Inside::Nothing : Inside::Pile;
        } else if (StrEqualsIgnoreCase(name, L"CLEARED")) {
            inside = end ? Inside::Nothing : Inside::Cleared;
        } else if (end) {
            continue;
        } else if (StrEqualsIgnoreCase(name, L"SELECTABLEHAND")) {
            if (inside != Inside::Discards)
                continue;
            if (sawDiscards || !discardPile->LoadXml(reader, *deck))
                return false;
            sawDiscards = true;
        } else if (StrEqualsIgnoreCase(name, L"MELDINFO")) {
            if (inside != Inside::Pile)
                continue;
            // The index cannot leave the array, because seat and slot are clamped to their highest
            // values when they are read.
            const std::size_t index = seat * kSlots + slot;
            // A second entry for the same slot is refused, as it would load more cards on top of
            // the first.
            if (sawPile[index] || !meldSlots[index]->LoadXml(reader, *deck))
                return false;
            sawPile[index] = true;
        } else if (StrEqualsIgnoreCase(name, L"HAND")) {
            if (inside != Inside::Cleared)
                continue;
            if (sawCleared || !cleared->LoadXml(reader, *deck))
                return false;
            sawCleared = true;
        } else if (const wchar_t* raw = reader.ReadText(name)) {
            if (StrEqualsIgnoreCase(name, L"DEUCESWILD")) {
                deucesWild = LwXml::ReadBool(raw);
            } else if (StrEqualsIgnoreCase(name, L"NEEDDRAW")) {
                needDraw = LwXml::ReadBool(raw);
            } else if (StrEqualsIgnoreCase(name, L"COMPUTERSTATE")) {
                computerState = LwXml::ReadUIntClamped(raw, 0xFFFFFFFFu, 0);
            } else if (StrEqualsIgnoreCase(name, L"JOKERRANK")) {
                jokerRank = Card::ToRank(LwXml::ReadUIntClamped(raw, 0xFFFFFFFFu, 0));
            } else if (StrEqualsIgnoreCase(name, L"JOKERSUIT")) {
                jokerSuit = Card::ToSuit(LwXml::ReadUIntClamped(raw, 0xFFFFFFFFu, 0));
            } else if (StrEqualsIgnoreCase(name, L"PILENUM")) {
                slot = LwXml::ReadUIntClamped(raw, kSlots - 1, 0);
            } else if (StrEqualsIgnoreCase(name, L"INDEX")) {
                seat = LwXml::ReadUIntClamped(raw, seatCount - 1, 0);
            } else if (StrEqualsIgnoreCase(name, L"USED")) {
                std::vector<std::int32_t> used;
                // ReadIntList wants a text it may write to, and raw is constant, so it gets a
                // copy.
                std::wstring copy(raw);
                LwXml::ReadIntList(copy.data(), used);
                // A list of another length is ignored as a whole, and the counts stay at zero.
                if (used.size() == usedCounts.size() * usedCounts[0].size()) {
                    for (std::size_t i = 0; i < used.size(); ++i)
                        usedCounts[i / usedCounts[0].size()][i % usedCounts[0].size()] = used[i];
                }
            }
        }
    }
    return false;
}

void Arlington::CardPlaces(std::vector<const BaseHand*>& places) const
{
    // Adds this game's own places to those of the base. The joker's display is left out on
    // purpose: its card is only a picture and would appear as one card too many.
    CardGame::CardPlaces(places);
    places.push_back(discardPile.get());
    for (const auto& meld : meldSlots)
        places.push_back(meld.get());
    places.push_back(cleared.get());
}

unsigned Arlington::MostTricks() const
{
    // Taking the pile can give a hand nearly the whole pack.
    return static_cast<unsigned>(kPackSize);
}

bool Arlington::IsReachableQueue(unsigned seat) const
{
    const Player* player = GetSeat(seat);
    if (!player)
        return false;
    // Offline only the user queues records, each applied at the next tick
    // of his turn: a few clicks' worth at most.
    const std::size_t count = player->MoveCount();
    if (count == 0)
        return true;
    // Queued records are accepted only for the local seat, during its own turn and while the hand
    // is being played.
    if (seat != POSITION || seat != TURN || STATUS != kStatePlaying || count > kMeldCards)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const ArlingtonMove record = ReadMove<ArlingtonMove>(player->MoveAt(i));
        // Depends on the order of the enum: every kind numbered above ToggleCard is refused here,
        // so new kinds must be placed with this test in mind.
        if (record.seat != seat || record.kind > static_cast<std::uint8_t>(ArlingtonMoveKind::ToggleCard))
            return false;
    }
    return true;
}

bool Arlington::IsReachable() const
{
    if (!CardGame::IsReachable())
        return false;
    if (STATUS != kStatePlaying && STATUS != kStateHandOver && STATUS != kStateGameOver)
        return false;
    // Deal numbers run from 1 to kDealsPerGame while a game lasts, and 0 belongs to a finished
    // game alone.
    if (cardsPerDeal != kHandSize || (STATUS == kStateGameOver ? GAME != 0 : GAME < 1 || GAME > kDealsPerGame))
        return false;
    for (const auto& player : seats) {
        if (player->tricks != player->Count())
            return false;
    }
    // A computer gets past its first step only by drawing, so a later step together with an open
    // draw cannot happen.
    if (computerState > 4 || (computerState > 0 && needDraw))
        return false;
    std::size_t jokerSlots = 0;
    for (const auto& meld : meldSlots) {
        const std::size_t count = meld->Count();
        if (count > kMeldCards)
            return false;
        bool holdsJoker = false;
        for (const HandEntry& entry : meld->Entries())
            holdsJoker = holdsJoker || entry.card->rank == kRankJoker;
        // The flag has to match the cards: ExchangeJoker finds the slot by the flag alone and then
        // looks for the joker inside.
        if (holdsJoker != meld->hasJoker)
            return false;
        if (count == 0) {
            if (meld->isSequence || meld->bottom != kRankAceHigh || meld->top != kRankNone || meld->suit != kSuitNone)
                return false;
            continue;
        }
        // A meld is made of three cards or more; it stays at four only
        // while it holds the joker.
        if (count < 3 || (count == kMeldCards && !meld->hasJoker))
            return false;
        // A sequence has a real suit and ranks from 1, the low ace, up to the high ace. A set has
        // no suit and one rank, which begins at 2 because a set of aces is always recorded as
        // high.
        if (meld->isSequence ? meld->suit > kSuitSpades || meld->bottom < 1 || meld->bottom > meld->top ||
                                   meld->top > kRankAceHigh
                             : meld->suit != kSuitNone || meld->bottom != meld->top || meld->bottom < 2 ||
                                   meld->bottom > kRankAceHigh)
            return false;
        if (meld->hasJoker)
            ++jokerSlots;
    }
    const bool jokerSet = jokerCard.rank != kRankNone || jokerCard.suit != kSuitNone;
    const bool jokerDecided = jokerCard.rank <= kRankAceHigh && jokerCard.suit <= kSuitSpades;
    // The represented card is set exactly when one slot holds the joker, and both its rank and its
    // suit must be known. A table still waiting for an answer is therefore refused.
    if (jokerSlots > 1 || jokerSet != (jokerSlots == 1) || (jokerSet && !jokerDecided))
        return false;
    // The counts are of natural cards that went into melds this deal: no
    // more than lie there now (a card given for the joker is not counted).
    std::array<std::array<std::int32_t, 15>, 5> melded{};
    auto count = [&](const BaseHand& hand) {
        for (const HandEntry& entry : hand.Entries()) {
            const Card& card = *entry.card;
            if (!IsWild(card) && card.suit < melded.size() && card.rank < melded[0].size())
                ++melded[card.suit][card.rank];
        }
    };
    for (const auto& meld : meldSlots)
        count(*meld);
    count(*cleared);
    for (std::size_t suit = 0; suit < usedCounts.size(); ++suit) {
        for (std::size_t rank = 0; rank < usedCounts[suit].size(); ++rank) {
            if (usedCounts[suit][rank] < 0 || usedCounts[suit][rank] > melded[suit][rank])
                return false;
        }
    }
    return true;
}

// ---- The user's clicks

void Arlington::StockClickCallback(void* game, BaseHand*, Card* card)
{
    if (game)
        static_cast<Arlington*>(game)->OnStockClicked(card);
}

void Arlington::DiscardPileClickCallback(void* game, BaseHand*, Card*)
{
    // The context is the game object itself, which the constructor handed to this pile.
    if (game)
        static_cast<Arlington*>(game)->OnDiscardPileClicked();
}

void Arlington::JokerClickCallback(void* game, BaseHand*, Card*)
{
    if (game)
        static_cast<Arlington*>(game)->OnJokerClicked();
}

void Arlington::MeldSlotClickCallback(void* game, BaseHand* hand, Card*)
{
    if (game)
        static_cast<Arlington*>(game)->OnMeldSlotClicked(hand);
}

bool Arlington::LocalQueued(ArlingtonMoveKind kind) const
{
    const Player& local = *seats[POSITION];
    for (std::size_t i = 0; i < local.MoveCount(); ++i) {
        // Looks at the kind byte inside the raw buffer without unpacking the whole record.
        if (local.MoveAt(i)[offsetof(ArlingtonMove, kind)] == static_cast<std::uint8_t>(kind))
            return true;
    }
    return false;
}

bool Arlington::LocalMayAct() const
{
    // A discard on its way ends the turn: nothing more may follow it, or it
    // would be applied in the next turn as a move of this one.
    return STATUS == kStatePlaying && TURN == POSITION && !LocalQueued(ArlingtonMoveKind::Discard);
}

void Arlington::OnCardClicked(Card* card)
{
    BusyGuard guard(busy);
    if (!IsUsersTurnAtClick())
        return;
    // The click may name a card outside the user's own hand, and only cards in it can be raised.
    if (!LocalMayAct() || !card || !seats[POSITION]->FindCardById(card->id))
        return;
    // Raised when the record is applied, at the next tick.
    SubmitMove(POSITION, card->id, ArlingtonMoveKind::ToggleCard);
}

void Arlington::OnStockClicked(Card*)
{
    BusyGuard guard(busy);
    if (!IsUsersTurnAtClick())
        return;
    // needDraw stays true until the draw is applied, so a quick second click would ask for another
    // card. Looking through the queue prevents that, also when the pile has been requested.
    if (!needDraw || !LocalMayAct() || LocalQueued(ArlingtonMoveKind::Draw) ||
        LocalQueued(ArlingtonMoveKind::TakePile))
        return;
    Card* top = deck->PeekTopCard();
    if (!top)
        return;
    // Raised cards suggest that the user wants to meld with the card drawn, which is possible only
    // with the visible top of the discard pile.
    if (CountRaisedCards(POSITION) > 0) {
        ShowMessageById(kTextUnknownCard);
        return;
    }
    // The id of the top card goes along so that Judge can tell whether the stock on the applying
    // side has the same card on top.
    SubmitMove(POSITION, top->id, ArlingtonMoveKind::Draw);
}

void Arlington::OnDiscardPileClicked()
{
    BusyGuard guard(busy);
    if (!IsUsersTurnAtClick())
        return;
    const std::size_t raised = CountRaisedCards(POSITION);
    if (raised == 0 || !LocalMayAct())
        return;
    // The same click has two meanings. Before the draw it asks for the pile, to be melded with the
    // raised cards; after the draw it discards the single raised card.
    if (needDraw) {
        if (LocalQueued(ArlingtonMoveKind::Draw) || LocalQueued(ArlingtonMoveKind::TakePile))
            return;
        // The record carries no cards. The applying side works from the cards raised there, which
        // earlier ToggleCard records have set.
        if (TakeDiscardPile(POSITION, true))
            SubmitMove(POSITION, 0, ArlingtonMoveKind::TakePile);
        else
            ShowMessageById(kTextNotValidMeld);
        return;
    }
    if (raised > 1) {
        ShowMessageById(kTextOneAtATime);
        return;
    }
    Card* card = seats[POSITION]->FirstRaisedCard();
    if (card && CanDiscard(POSITION, *card))
        SubmitMove(POSITION, card->id, ArlingtonMoveKind::Discard);
    else
        ShowMessageById(kTextNotLegalDiscard);
}

void Arlington::OnJokerClicked()
{
    BusyGuard guard(busy);
    if (!IsUsersTurnAtClick())
        return;
    if (needDraw) {
        ShowMessageById(kTextDrawBeforeJoker);
        return;
    }
    if (!LocalMayAct() || LocalQueued(ArlingtonMoveKind::ExchangeJoker))
        return;
    Card* card = seats[POSITION]->FirstRaisedCard();
    // Both values lie above these limits while they are none, so this is false for no joker as
    // well as for an unanswered one.
    const bool decided = jokerCard.rank <= kRankAceHigh && jokerCard.suit <= kSuitSpades;
    // Only the first raised card is compared, and it must match in rank and suit; a wild card
    // cannot be offered for the joker.
    if (card && decided && card->rank == jokerCard.rank && card->suit == jokerCard.suit)
        SubmitMove(POSITION, card->id, ArlingtonMoveKind::ExchangeJoker);
    else
        ShowMessageById(kTextExactMatch);
}

std::size_t Arlington::SlotIndex(const BaseHand* hand) const
{
    for (std::size_t i = 0; i < meldSlots.size(); ++i) {
        if (meldSlots[i].get() == hand)
            return i;
    }
    return meldSlots.size();
}

void Arlington::OnMeldSlotClicked(BaseHand* slotHand)
{
    const std::size_t index = SlotIndex(slotHand);
    if (index >= meldSlots.size())
        return;
    const unsigned owner = static_cast<unsigned>(index / kSlots);
    const std::size_t slot = index % kSlots;
    // Looking into a slot needs no turn: the opponent's slots always show their cards, and one's
    // own do so while no card is raised.
    if (owner != POSITION) {
        ShowSlotCards(slot, owner);
        return;
    }
    if (CountRaisedCards(POSITION) == 0) {
        ShowSlotCards(slot, POSITION);
        return;
    }
    // Melding is part of the user's own turn, after the draw.
    if (!IsUsersTurnAtClick())
        return;
    if (needDraw) {
        ShowMessageById(kTextDrawBeforeMeld);
        return;
    }
    if (!LocalMayAct())
        return;
    // Tests against the cards as they are raised now. Clicks still in the queue are not included,
    // which is why ApplyQueuedPlay lets MeldIntoSlot test again.
    if (MeldIntoSlot(POSITION, slot, nullptr, true))
        SubmitMove(POSITION, static_cast<std::uint32_t>(slot), ArlingtonMoveKind::Meld);
    else
        ShowMessageById(kTextNotValidMeld);
}

void Arlington::ShowSlotCards(std::size_t slot, unsigned seat)
{
    if (seat >= seatCount || slot >= kSlots)
        return;
    const MeldInfo& meld = Slot(seat, slot);
    if (meld.Count() == 0) {
        ShowMessageById(kTextSlotEmpty);
        return;
    }
    std::wstring text;
    for (const HandEntry& entry : meld.Entries()) {
        std::wostringstream name;
        Card::GetName(app, *entry.card, name);
        std::wstring line = name.str();
        // Removes a pair of brackets around the whole name, so that (Seven of Hearts) is listed
        // without them; other names stay as they are.
        if (line.size() >= 2 && line.front() == L'(' && line.back() == L')')
            line = line.substr(1, line.size() - 2);
        text += line + L"\r\n";
    }
    ShowMessage(text.c_str());
}

void Arlington::SubmitMove(unsigned seat, std::uint32_t value, ArlingtonMoveKind kind)
{
    // Starts with every field zero, so fields that a kind does not use are the same in each
    // record. The meaning of value depends on the kind: a card id, a slot number, or nothing for
    // TakePile.
    ArlingtonMove record{};
    record.value = value;
    record.faceUp = 1;
    record.seat = static_cast<std::uint8_t>(seat);
    record.kind = static_cast<std::uint8_t>(kind);
    SubmitMoveRecord(ToMoveBuffer(record), true);
}

// Sends the answer about a joker. Rank and suit shrink to one byte each, so kSuitNone does not
// survive intact; this is harmless for JokerRank because neither Judge nor ApplyQueuedPlay reads
// the suit of that kind.
void Arlington::SubmitJokerChoice(unsigned seat, std::size_t slot, std::uint32_t rank, std::uint32_t suit,
                                  ArlingtonMoveKind kind, std::uint8_t jokerFlag)
{
    ArlingtonMove record{};
    record.seat = static_cast<std::uint8_t>(seat);
    record.kind = static_cast<std::uint8_t>(kind);
    record.slot = static_cast<std::uint8_t>(slot);
    record.rank = static_cast<std::uint8_t>(rank);
    record.suit = static_cast<std::uint8_t>(suit);
    record.jokerFlag = jokerFlag;
    SubmitMoveRecord(ToMoveBuffer(record), true);
}

// ---- Applying records

bool Arlington::Judge(unsigned seat, const ArlingtonMove& record, bool& late) const
{
    // Checks a record against the table as it is now, without changing anything. A false with late
    // set means an honest click that was overtaken, to be dropped quietly; a false without it
    // means a record that does not fit this game.
    late = false;
    const Player& player = *seats[seat];
    // Nobody may move for another seat, so the seat in the record must be the one whose queue it
    // came from.
    if (record.seat != seat)
        return false;
    const auto kind = static_cast<ArlingtonMoveKind>(record.kind);
    switch (kind) {
    case ArlingtonMoveKind::Draw: {
        const Card* top = deck->PeekTopCard();
        return needDraw && top && top->id == record.value;
    }
    case ArlingtonMoveKind::TakePile:
        return needDraw && discardPile->Count() > 0;
    case ArlingtonMoveKind::Meld:
        return !needDraw && record.value < kSlots;
    case ArlingtonMoveKind::Discard:
    case ArlingtonMoveKind::ExchangeJoker:
    case ArlingtonMoveKind::ToggleCard: {
        // Raising cards is allowed before the draw, because taking the pile needs the raised
        // cards.
        if (kind != ArlingtonMoveKind::ToggleCard && needDraw)
            return false;
        const Card* card = player.FindCardById(record.value);
        if (!card) {
            // Melded by a record queued before this one: the click came
            // before that record was applied.
            const Card* known = nullptr;
            // Searches the whole pack by id. A card that exists but has left the hand makes the
            // record late; an id that no card has does not.
            for (std::size_t i = 0; i < deck->StoredCount() && !known; ++i) {
                if (deck->StoredCard(i)->id == record.value)
                    known = deck->StoredCard(i);
            }
            late = known != nullptr;
            return false;
        }
        if (kind == ArlingtonMoveKind::Discard)
            return CanDiscard(seat, *card);
        if (kind == ArlingtonMoveKind::ExchangeJoker)
            return jokerCard.rank <= kRankAceHigh && jokerCard.suit <= kSuitSpades && card->rank == jokerCard.rank &&
                   card->suit == jokerCard.suit;
        return true;
    }
    case ArlingtonMoveKind::JokerRank:
    case ArlingtonMoveKind::JokerSuit: {
        if (record.slot >= kSlots)
            return false;
        const MeldInfo& meld = *meldSlots[seat * kSlots + record.slot];
        if (!meld.hasJoker)
            return false;
        if (kind == ArlingtonMoveKind::JokerRank) {
            // The joker's rank must touch one end: for 5-6-7 only 4 or 8 passes. The extra limits
            // stop an answer below a low ace or above a high one.
            const bool end = (meld.bottom > 1 && record.rank + 1u == meld.bottom) ||
                             (meld.top < kRankAceHigh && record.rank == meld.top + 1);
            // Undecided here, or decided already by this very answer (the
            // program that asked recorded it at once).
            return meld.isSequence && end && (jokerCard.rank == kRankNone || jokerCard.rank == record.rank);
        }
        return !meld.isSequence && record.suit <= kSuitSpades &&
               (jokerCard.suit == kSuitNone || jokerCard.suit == record.suit);
    }
    default:
        return false;
    }
}

// Handles at most one record, the front one, so each call sees the table as the record before it
// left it.
void Arlington::ApplyQueuedPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->MoveCount() == 0)
        return;
    const ArlingtonMove record = ReadMove<ArlingtonMove>(player->FrontMove());
    bool late = false;
    // A late record is simply dropped and play goes on; any other failure is passed to RefuseMove,
    // and the record is not applied.
    if (!Judge(seat, record, late)) {
        if (late)
            player->PopMove();
        else
            RefuseMove(seat);
        return;
    }
    // Applied first, popped after: an answer about the joker that the
    // move asks for is queued behind it.
    switch (static_cast<ArlingtonMoveKind>(record.kind)) {
    case ArlingtonMoveKind::Draw: {
        // Judge has just confirmed that this card exists and has the id in the record. It leaves
        // the stock before it enters the hand, so it is never in two places.
        Card* card = deck->PeekTopCard();
        deck->RemoveCard(card);
        GiveToHand(seat, card);
        needDraw = false;
        RefreshTricksWindow();
        SortSeatHand(seat);
        deck->Relayout();
        break;
    }
    case ArlingtonMoveKind::TakePile:
        // Raised cards changed since the click: the user draws instead.
        TakeDiscardPile(seat, false);
        break;
    case ArlingtonMoveKind::Discard:
        // Cannot be null, since Judge found the same id in this hand.
        Discard(seat, player->FindCardById(record.value));
        break;
    case ArlingtonMoveKind::ExchangeJoker:
        ExchangeJoker(seat, player->FindCardById(record.value));
        SetPane(2, player->GetName() + app.GetResString(kTextTakesJoker));
        break;
    case ArlingtonMoveKind::JokerRank:
        PlaceJokerInSequence(seat, record.slot, Card::ToRank(record.rank));
        break;
    case ArlingtonMoveKind::JokerSuit:
        PlaceJokerInSet(seat, record.slot, Card::ToSuit(record.suit));
        break;
    case ArlingtonMoveKind::Meld:
        // Tested again: a card clicked since may have changed the selection.
        MeldIntoSlot(seat, record.value, nullptr, false);
        break;
    case ArlingtonMoveKind::ToggleCard:
        if (Card* card = player->FindCardById(record.value)) {
            // A toggle and not a fixed state, so two queued clicks on one card cancel each other.
            card->raised = !card->raised;
            player->Relayout();
        }
        break;
    }
    player->PopMove();
    // Runs after every kind of move because a meld can also use up the last card.
    HandOverIfEmpty(seat);
}
