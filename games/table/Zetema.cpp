/*
 * Plays a four-seat game with a 65-card pack in which each turn ends with one card laid on the
 * pile of its rank, and the fifth card on a pile scores and clears it. Before that discard a
 * player may declare one combination for points. Clicks do not change the table: they queue a
 * record, and ApplyQueuedPlay checks the front record against the seat's hand before it applies or
 * refuses it. A discard leads to SetTurn, which passes over empty seats and draws the next hand up
 * to six, while a declaration keeps the turn unless it used up the hand. Cards that leave play
 * stay in two hidden hands until the next deal, so saving and the state check still account for
 * the whole pack.
 */
#include "games/table/Zetema.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/GameTexts.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "framework/TextWindow.h"
#include "lib/LwComboBox.h"
#include "lib/LwHelpers.h"
#include "lib/LwWindowHelpers.h"
#include "lib/LwXml.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace LwLibrary;

namespace {

// The game's string block.
constexpr UINT kTextMaker = 12000;
constexpr UINT kTextInternalName = 12001;
constexpr UINT kTextDisplayName = 12002;
constexpr UINT kTextDeclaresAssembly = 12003; // " declares an assembly of: "
constexpr UINT kTextAlreadyDeclared = 12004;  // "You have already scored a combination this turn."
// Used for marriages alone, where the count and one of the two endings below follow it, as in "
// declares 2 marriages."
constexpr UINT kTextDeclares = 12005;         // " declares "
constexpr UINT kTextDeclaresFlush = 12007;
constexpr UINT kTextDeclaresFlushSequence = 12008;
constexpr UINT kTextMarriage = 12010;   // " marriage."
constexpr UINT kTextMarriages = 12011;  // " marriages."
constexpr UINT kTextNoAssembly = 12012;
constexpr UINT kTextNoFlush = 12013;
constexpr UINT kTextNoFlushSequence = 12014;
constexpr UINT kTextNoMarriage = 12015;
constexpr UINT kTextNoSequence = 12016;
constexpr UINT kTextDeclaresSequence = 12017;
constexpr UINT kTextRankNames = 20400; // + rank
constexpr int kRulesPage = 12099;

constexpr unsigned kDealsPerGame = 8;
constexpr std::uint32_t kQueen = 12;
constexpr std::uint32_t kKing = 13;
// Added once for each spade pair. With two sets of spades in the pack, one declaration can earn it
// twice.
constexpr std::int32_t kSpadeMarriageBonus = 10;

// The declaration dialog.
constexpr UINT kDeclareDialog = 12070;
constexpr int kDeclareList = 12071;

// The rows of the three-row seat layout.
constexpr std::size_t kRowBottom = 0;
constexpr std::size_t kRowMiddle = 1;
constexpr std::size_t kRowTop = 2;
// Aces to sevens lie in the upper row, eights to kings in the middle one.
constexpr std::uint32_t kUpperPiles = 7;
// The side seats' names stand under the middle row's outer piles, below
// the tallest pile of four cards (a label window reaches 15 pixels past its
// text).
constexpr std::int32_t kSideLabelInset = 15;
constexpr std::int32_t kSideLabelGap = 20;
// A fifth card clears its pile, so at most four lie there: one full card and three more steps of
// the pile's spacing.
constexpr int kCardsBelowTopCard = 3;
constexpr std::int32_t kDeckInset = 10;

// Both pointers are borrowed from OnRightClick, whose locals outlive the modal dialog.
struct DeclareDialogData {
    LwAppWindows* app;
    LwComboBox* list;
    std::uint32_t choice; // 0 until OK
};

void InitDeclareDialog(DeclareDialogData& data, HWND dialog)
{
    CentreInWindowRect(dialog, GetParent(dialog));
    data.list->Attach(GetDlgItem(dialog, kDeclareList));
    // The combination numbers run without a gap from kNone to kMarriage and are also the ids of
    // their texts. Each row stores its number as data, so the choice read back can be compared
    // with the constants directly. A new combination has to keep both properties.
    for (std::uint32_t id = Zetema::kNone; id <= Zetema::kMarriage; ++id)
        data.list->AddItem(data.app->GetResString(id), id, false);
    data.list->Fill(Zetema::kNone);
}

INT_PTR HandleDeclareDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM, DeclareDialogData* data)
{
    if (message == WM_INITDIALOG) {
        // Without its data the dialog could offer no list, so it closes at once with 0 instead of
        // IDOK.
        if (data && data->app && data->list)
            InitDeclareDialog(*data, dialog);
        else
            EndDialog(dialog, 0);
        // TRUE lets Windows give the keyboard focus to the dialog's first control.
        return TRUE;
    }
    // Only OK closes it: a choice, "None" included, is always made.
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK && data) {
        // The choice is read while the list's window still exists, before the dialog is ended.
        data->choice = data->list->GetSelectedData();
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    // FALSE leaves the message to the dialog manager's default handling.
    return FALSE;
}

INT_PTR CALLBACK DeclareDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return HandleDialogMessage(dialog, message, wParam, lParam, HandleDeclareDialog);
}

// Ranks present in these cards, by rank.
std::array<std::size_t, 15> RankCounts(const std::vector<const Card*>& cards)
{
    // Ranks index the array directly, so 1 to 13 are used and the entries 0 and 14 stay zero.
    std::array<std::size_t, 15> counts{};
    for (const Card* card : cards) {
        if (card->rank < counts.size())
            ++counts[card->rank];
    }
    return counts;
}

// The first run of present ranks from the ace up is exactly six long.
bool IsSequence(const std::vector<const Card*>& cards)
{
    const auto counts = RankCounts(cards);
    // The ace is low only. The ranks 4 to 9 start at 4 and give a run of six. An ace with 9 to
    // king stops after the ace with a run of one and is no sequence. A repeated rank also fails,
    // since six cards then cover at most five ranks.
    std::uint32_t rank = 1;
    while (rank <= 13 && counts[rank] == 0)
        ++rank;
    std::size_t run = 0;
    while (rank <= 13 && counts[rank] > 0) {
        ++run;
        ++rank;
    }
    return run == Zetema::kHandSize;
}

std::vector<const Card*> CardsOf(const BaseHand& hand)
{
    std::vector<const Card*> cards;
    for (const HandEntry& entry : hand.Entries())
        cards.push_back(entry.card);
    return cards;
}

std::vector<const Card*> SuitOf(const BaseHand& hand, std::uint32_t suit)
{
    std::vector<const Card*> cards;
    for (const HandEntry& entry : hand.Entries()) {
        if (entry.card->suit == suit)
            cards.push_back(entry.card);
    }
    return cards;
}

bool IsZero(const std::uint8_t* bytes, std::size_t n)
{
    return std::all_of(bytes, bytes + n, [](std::uint8_t b) { return b == 0; });
}

} // namespace

// ---- Registry

const wchar_t* Zetema::GetName()
{
    return L"Zetema";
}

int Zetema::GetIndex()
{
    return kIndex;
}

CardGame* Zetema::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<Zetema>(statusBar, mainWindow, renderer);
}

// ---- Construction

Zetema::Zetema(LwStatusBar* statusBar_, HWND mainWindow, const CardRenderer* renderer_)
    : CardGame(kTextInternalName, statusBar_, kSeats, kHandSize, kDealsPerGame, mainWindow, kTextMaker,
               kTextDisplayName, renderer_),
      rankPiles(15)
{
    // Every program at a table numbers the pack alike: the ace, then the
    // king down to the two, clubs to spades within a rank; then the second
    // set of spades in the same order.
    static constexpr std::uint32_t kRankOrder[13] = {1, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    // Records name cards by id. Without the restart, a second game made in the same program would
    // go on counting, and its ids would no longer match those of the other programs.
    Card::ResetSerialCounter();
    for (std::uint32_t rank : kRankOrder) {
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            deck->AddCard(rank, suit);
    }
    // This brings the pack from 52 to 65 cards: five of each rank, two of them spades, which
    // cannot be told apart except by id.
    for (std::uint32_t rank : kRankOrder)
        deck->AddCard(rank, kSuitSpades);

    for (unsigned seat = 0; seat < seatCount; ++seat)
        MakeSeat(seat);
    deck->SetTooltipCallback(&CardGame::CardCountTooltipCallback);
    deck->spacing = 1;
    const int cardHeight = renderer && *renderer ? (*renderer)->GetCardHeight() : 0;
    // Entries 0 and 14 stay null, which is why each loop over the piles runs from 1 to 13 and a
    // rank is checked before it is used as an index.
    for (std::uint32_t rank = 1; rank <= 13; ++rank) {
        rankPiles[rank] = std::make_unique<SelectableHand>(renderer, &app, this);
        // A card 96 pixels high gives steps of 12 pixels. The floor of 2 keeps the cards apart
        // when there is no renderer and the height is 0.
        rankPiles[rank]->spacing = std::max(2, cardHeight / 8);
    }
    // Never shown: the cards out of play until the next deal.
    claimed = std::make_unique<Hand>(renderer, &app, this);
    married = std::make_unique<Hand>(renderer, &app, this);
    // This comes last because it places the piles and reads the spacing of the first one, so they
    // must exist by now.
    SetPosition(0);
}

Zetema::~Zetema() = default;

const wchar_t* Zetema::GetDisplayName() const
{
    return L"Zetema";
}

int Zetema::GetRulesResourceId() const
{
    return kRulesPage;
}

// ---- Points

std::int32_t Zetema::TrickValue(const Card& card)
{
    switch (card.rank) {
    case 1:
    case 5:
        return 15;
    case 11:
        return 20;
    case kQueen:
    case kKing:
        return 50;
    default:
        return 5;
    }
}

std::int32_t Zetema::AssemblyPoints(std::uint32_t rank)
{
    switch (rank) {
    case kQueen:
    case kKing:
        return 130;
    case 11:
        return 120;
    case 1:
    case 5:
        return 110;
    default:
        return 100;
    }
}

std::int32_t Zetema::MarriagePoints(std::size_t count)
{
    static constexpr std::int32_t kPoints[] = {0, 10, 30, 60, 100, 150};
    return count < std::size(kPoints) ? kPoints[count] : 0;
}

// ---- Table

void Zetema::SetPosition(unsigned seat)
{
    if (seat >= seatCount)
        return;
    POSITION = seat;
    // Seats follow each other round the table from the local one: for seat 2 the left is 3, across
    // is 0 and the right is 1.
    leftSeat = (seat + 1) % kSeats;
    acrossSeat = (leftSeat + 1) % kSeats;
    rightSeat = (acrossSeat + 1) % kSeats;
    LayoutSeats(3);

    for (std::uint32_t rank = 1; rank <= 13; ++rank) {
        const std::size_t row = rank <= kUpperPiles ? kRowTop : kRowMiddle;
        rankPiles[rank]->SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[row]) | kPlaceSpread,
                                           seatHandOffset[row]);
    }
    deck->SetHorizontalLayout(kPlaceLeft | kPlaceSpread, kDeckInset);
    deck->SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[kRowBottom]), seatHandOffset[kRowBottom]);

    auto label = [this](unsigned s, std::uint32_t xFlags, std::int32_t xOffset, std::size_t row,
                        std::int32_t yOffset) {
        TextWindow& text = seats[s]->GetLabel();
        text.xFlags = xFlags;
        text.xOffset = xOffset;
        text.yFlags = static_cast<std::uint32_t>(seatAlign[row]);
        text.yOffset = yOffset;
    };
    for (unsigned s = 0; s < kSeats; ++s) {
        Player& player = *seats[s];
        const bool local = s == POSITION;
        // Only the local hand reacts to clicks and can raise a card. Both settings are written for
        // each seat, so a seat that was local before loses them when the position changes.
        player.clickCallback = local ? &CardGame::HandClickCallback : nullptr;
        player.raiseMode = local ? kRaiseOne : kRaiseNone;
    }
    Player& local = *seats[POSITION];
    local.SetHorizontalLayout(kPlaceCentre | kPlaceSpread, 0);
    local.SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[kRowBottom]), seatHandOffset[kRowBottom]);
    label(POSITION, kPlaceCentre, 0, kRowBottom, seatLabelOffset[kRowBottom]);
    const int cardHeight = renderer && *renderer ? (*renderer)->GetCardHeight() : 0;
    // Half the height of the tallest pile, plus the gap. With cards 96 pixels high and a spacing
    // of 12 that is (96 + 36) / 2 + 20 = 86.
    const std::int32_t belowMiddle = (cardHeight + kCardsBelowTopCard * rankPiles[1]->spacing) / 2 + kSideLabelGap;
    label(leftSeat, kPlaceLeft, kSideLabelInset, kRowMiddle, belowMiddle);
    label(acrossSeat, kPlaceCentre, 0, kRowTop, seatLabelOffset[kRowTop]);
    label(rightSeat, kPlaceRight, kSideLabelInset, kRowMiddle, belowMiddle);

    // The arrays collect the piles by row in rank order, so each row can be spread as a group:
    // rank 7 is the last of the upper seven, and rank 8 becomes entry 0 of the middle six.
    BaseHand* upper[kUpperPiles];
    BaseHand* middle[13 - kUpperPiles];
    for (std::uint32_t rank = 1; rank <= 13; ++rank) {
        if (rank <= kUpperPiles)
            upper[rank - 1] = rankPiles[rank].get();
        else
            middle[rank - 1 - kUpperPiles] = rankPiles[rank].get();
    }
    SpreadHands(upper, std::size(upper), kPlaceLeft, 0);
    SpreadHands(middle, std::size(middle), kPlaceLeft, 0);

    for (auto& player : seats)
        player->Relayout();
    deck->Relayout();
    for (std::uint32_t rank = 1; rank <= 13; ++rank)
        rankPiles[rank]->Relayout();
}

void Zetema::LayoutTable(int toolbarHeight)
{
    // Placement is worked out anew before the hands are laid out in the area.
    if (IsGameInProgress())
        SetPosition(POSITION);
    const RECT area = TableArea(toolbarHeight);
    if (area.right <= area.left)
        return;
    LayoutHands(area);
    for (std::uint32_t rank = 1; rank <= 13; ++rank)
        rankPiles[rank]->Layout(area);
}

void Zetema::SetColours(const COLORREF* text, const COLORREF* back)
{
    CardGame::SetColours(text, back);
    for (std::uint32_t rank = 1; rank <= 13; ++rank)
        rankPiles[rank]->SetColours(text, back);
}

void Zetema::ShowTable()
{
    CardGame::ShowTable();
    for (std::uint32_t rank = 1; rank <= 13; ++rank)
        rankPiles[rank]->Show(true);
    // Only the user's cards are seen; the others show their names.
    for (unsigned seat = 0; seat < kSeats; ++seat)
        seats[seat]->Show(seat == POSITION);
    // The stock is shown as well, although its cards lie face down.
    deck->Show(true);
    ShowTurnStatus(false, false);
}

void Zetema::ResetGame()
{
    CardGame::ResetGame();
    deck->Show(false);
    // The piles are hidden here, not emptied; StartHand and LoadXml do that through ClearPiles
    // before they are used again.
    for (std::uint32_t rank = 1; rank <= 13; ++rank)
        rankPiles[rank]->Show(false);
    haveBid = false;
}

void Zetema::ClearPiles()
{
    for (std::uint32_t rank = 1; rank <= 13; ++rank)
        rankPiles[rank]->Clear();
    claimed->Clear();
    married->Clear();
    // A mark holds for one deal only. Left standing, it would bar the same rank from scoring as an
    // assembly in the next deal.
    assemblyUsed.fill(false);
    haveBid = false;
}

// ---- The deal and the turn

void Zetema::StartHand(bool newGame, bool fromNetwork)
{
    CardGame::StartHand(newGame, fromNetwork);
    // The piles and marks of the last deal must be gone before SetTurn below starts the first
    // turn.
    ClearPiles();
    SortHands();
    seats[POSITION]->TurnAllFaceUp();
    STATUS = kStatePlaying;
    // The first player holds six cards already: nothing is drawn.
    SetTurn(TURN, false);
    ShowTable();
}

void Zetema::SetTurn(unsigned seat, bool isLead)
{
    // Checked first, because the search below needs at least one seat that still holds cards. When
    // the deal is over the turn does not move.
    if (CheckHandOver())
        return;
    // A seat without cards once the stock is gone can only pass: every
    // program passes it here, so no record need say so.
    unsigned next = seat % kSeats;
    // While the stock lasts nobody is passed, since an empty hand can draw. With the stock gone
    // and seats 1 and 2 empty, a turn meant for seat 1 goes to seat 3.
    for (unsigned i = 0; i < kSeats && deck->Count() == 0 && seats[next]->Count() == 0; ++i)
        next = (next + 1) % kSeats;
    haveBid = false;
    // A hand is filled at the start of its own turn, not after its discard, so a seat waits with
    // five cards and moves with six while the stock lasts.
    DrawToSix(next);
    SortSeatHand(next);
    CardGame::SetTurn(next, isLead);
}

bool Zetema::CheckHandOver()
{
    for (const auto& seat : seats) {
        if (seat->Count() > 0)
            return false;
    }
    STATUS = kStateHandOver;
    DELAY = kHandPauseTicks;
    SetPane(1, app.GetResString(kTextHandOver));
    return true;
}

// Fills the hand from the stock and stops early when that runs out, so near the end of a deal a
// hand may stay short or even empty. It draws nothing for a hand that is already full.
void Zetema::DrawToSix(unsigned seat)
{
    Player& player = *seats[seat];
    while (player.Count() < kHandSize) {
        Card* card = deck->DealCard();
        if (!card)
            break;
        // Only the local user's cards are turned up; IsReachable insists on the same.
        card->isUp = seat == POSITION;
        player.AddCard(card);
    }
}

// ---- The user's clicks

bool Zetema::LocalMayAct() const
{
    // A record already on its way ends what the user may do in this turn
    // until it is applied: a second click must not become the next turn's
    // discard.
    return STATUS == kStatePlaying && TURN == POSITION && seats[POSITION]->MoveCount() == 0;
}

void Zetema::OnCardClicked(Card* card)
{
    BusyGuard guard(busy);
    if (TURN != POSITION) {
        ShowTurnStatus(true, true);
        return;
    }
    if (!LocalMayAct() || !card)
        return;
    Player& local = *seats[POSITION];
    // Only a card of the user's own hand can be played; a click on another card does nothing.
    if (!local.FindCardById(card->id))
        return;
    // With single-click play off, the first click raises a card and a second click on the same
    // card plays it. Clicking a different card does not play the one already raised.
    if (singleClickPlay || local.FirstRaisedCard() == card)
        SubmitPlay(POSITION, card, true);
    else
        local.ToggleRaised(card);
}

void Zetema::OnRightClick()
{
    BusyGuard guard(busy);
    if (!IsUsersTurnAtClick())
        return;
    if (!LocalMayAct())
        return;
    // One declaration is allowed in a turn, so the dialog is not even opened for a second.
    if (haveBid) {
        ShowMessageById(kTextAlreadyDeclared);
        return;
    }
    LwComboBox list(false, false);
    DeclareDialogData data{&app, &list, 0};
    const bool chosen = app.RunModalDialog(kDeclareDialog, DeclareDialogProc, reinterpret_cast<LPARAM>(&data));
    // The list was attached to a control of the dialog, which is gone by now. It lets go of that
    // window before it is itself destroyed.
    list.Detach();
    if (!chosen)
        return;
    bool declared = true;
    UINT refusal = 0;
    switch (data.choice) {
    case kSequence:
        declared = Declare(POSITION, kSequence, true);
        // The refusal text is set either way, but it is shown only when Declare found that the
        // hand lacks the combination.
        refusal = kTextNoSequence;
        break;
    case kFlush:
        declared = Declare(POSITION, kFlush, true);
        refusal = kTextNoFlush;
        break;
    case kFlushSequence:
        declared = Declare(POSITION, kFlushSequence, true);
        refusal = kTextNoFlushSequence;
        break;
    case kAssembly:
        declared = Declare(POSITION, kAssembly, true);
        refusal = kTextNoAssembly;
        break;
    case kMarriage:
        declared = Declare(POSITION, kMarriage, true);
        refusal = kTextNoMarriage;
        break;
    default:
        break; // "None"
    }
    if (!declared)
        ShowMessageById(refusal);
}

// ---- Combinations

bool Zetema::Holds(unsigned seat, std::uint32_t combination, std::uint8_t& value) const
{
    // Combinations without a number of their own report 0, and ApplyDeclaration then expects
    // exactly 0 in the record.
    value = 0;
    const Player* player = GetSeat(seat);
    if (!player)
        return false;
    switch (combination) {
    case kSequence:
        return IsSequence(CardsOf(*player));
    case kFlush:
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit) {
            // Both sets of spades count as one suit, so six spades are a flush even with a rank
            // held twice.
            if (player->CountSuit(suit) == kHandSize)
                return true;
        }
        return false;
    case kFlushSequence:
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit) {
            const auto cards = SuitOf(*player, suit);
            // The cards of one suit must fill the whole hand, so this is a flush whose ranks also
            // run on without a gap.
            if (cards.size() == kHandSize && IsSequence(cards))
                return true;
        }
        return false;
    case kAssembly:
        for (std::uint32_t rank = 1; rank <= 13; ++rank) {
            // All five cards of the rank must be in the hand itself; cards on the pile do not
            // help. Six cards have room for only one such rank, so the first one found is the only
            // one.
            if (player->CountRank(rank) == kCardsOfRank && !assemblyUsed[rank]) {
                value = static_cast<std::uint8_t>(rank);
                return true;
            }
        }
        return false;
    case kMarriage: {
        // The count includes pairs whose other half lies on a pile, and it is the number the
        // record carries.
        const std::size_t count = FindMarriages(seat).size();
        value = static_cast<std::uint8_t>(count);
        return count > 0;
    }
    default:
        return false;
    }
}

// Pairs each king or queen in the hand with a free partner of its suit, looking on the partner's
// pile first and then in the hand. At least one card of a pair comes from the hand. Nothing is
// moved here, so Holds can ask the same question that ApplyMarriages later acts on.
std::vector<std::pair<Card*, Card*>> Zetema::FindMarriages(unsigned seat) const
{
    std::vector<std::pair<Card*, Card*>> found;
    const Player* player = GetSeat(seat);
    if (!player)
        return found;
    std::vector<Card*> hand;
    for (const HandEntry& entry : player->Entries())
        hand.push_back(entry.card);
    // Going by id makes the pairs independent of how the hand is sorted on screen, which may
    // differ between programs.
    std::sort(hand.begin(), hand.end(), [](const Card* a, const Card* b) { return a->id < b->id; });
    std::vector<const Card*> used;
    auto free = [&used](const Card* card) { return std::find(used.begin(), used.end(), card) == used.end(); };

    for (Card* card : hand) {
        // A card already taken as a partner is skipped, or a king and queen both in the hand would
        // count as two marriages.
        if ((card->rank != kQueen && card->rank != kKing) || !free(card))
            continue;
        const std::uint32_t partnerRank = card->rank == kQueen ? kKing : kQueen;
        // The check for free cards matters most in spades, where two kings and two queens can be
        // about: each may be used only once.
        auto fits = [&](const Card* other) {
            return other != card && other->rank == partnerRank && other->suit == card->suit && free(other);
        };
        Card* partner = nullptr;
        for (const HandEntry& entry : rankPiles[partnerRank]->Entries()) {
            if (fits(entry.card)) {
                partner = entry.card;
                break;
            }
        }
        for (std::size_t i = 0; !partner && i < hand.size(); ++i) {
            if (fits(hand[i]))
                partner = hand[i];
        }
        if (!partner)
            continue;
        used.push_back(card);
        used.push_back(partner);
        found.emplace_back(card, partner);
    }
    return found;
}

void Zetema::SubmitDeclaration(unsigned seat, std::uint32_t combination, std::uint8_t value, bool send)
{
    Player* player = GetSeat(seat);
    if (!player)
        return;
    // The record starts as zeros because ApplyDeclaration refuses one whose unused or reserved
    // bytes are anything else.
    ZetemaMove record{};
    record.combination = combination;
    record.seat = static_cast<std::uint8_t>(seat);
    record.value = value;
    SubmitMoveRecord(ToMoveBuffer(record), send);
}

// True means that the declaration was queued, not that it has scored. Holds is asked again when
// the record is applied, since a record may also come from another program.
bool Zetema::Declare(unsigned seat, std::uint32_t combination, bool send)
{
    std::uint8_t value = 0;
    if (!Holds(seat, combination, value))
        return false;
    SubmitDeclaration(seat, combination, value, send);
    return true;
}

// ---- Applying records

void Zetema::ApplyQueuedPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->MoveCount() == 0)
        return;
    const MoveRecord discard = ReadMove<MoveRecord>(player->FrontMove());
    // A card id of zero marks a declaration, so the same front record is read again in that form.
    if (discard.cardId == 0) {
        const ZetemaMove declaration = ReadMove<ZetemaMove>(player->FrontMove());
        ApplyDeclaration(seat, declaration);
        return;
    }
    Card* card = nullptr;
    // The card stays null unless the record is a plain play by this very seat and names a card in
    // its hand. The null then leads to the refusal below.
    if (discard.kind == kMovePlay && discard.seat == seat && discard.bid == 0)
        card = player->FindCardById(discard.cardId);
    if (!card || card->rank < 1 || card->rank > 13) {
        RefuseMove(seat);
        return;
    }
    // The record leaves the queue before the turn moves on, so it cannot be applied a second time
    // and does not keep LocalMayAct false.
    player->PopMove();
    ApplyDiscard(seat, card);
}

// Moves the card from the hand to its pile, scores a completed pile and ends the turn. The caller
// has already checked that the seat holds the card and that its rank has a pile.
void Zetema::ApplyDiscard(unsigned seat, Card* card)
{
    Player& player = *seats[seat];
    player.RemoveCard(card);
    card->raised = false;
    card->isUp = true;
    SelectableHand& pile = *rankPiles[card->rank];
    pile.AddCard(card);
    if (pile.Count() >= kCardsOfRank) {
        // The fifth card claims the pile: its cards leave play for this deal.
        player.score += TrickValue(*card);
        // Called with null, RemoveCard gives up one card at a time until the pile is empty. The
        // cards go to the claimed hand and not to the stock, so they cannot be drawn again in this
        // deal.
        while (Card* taken = pile.RemoveCard(nullptr))
            claimed->AddCard(taken);
        RefreshScoresWindow();
    }
    pile.Update();
    PlayCardSound();
    // The turn moves on last, because this may end the deal and the points for the pile have to be
    // counted by then.
    SetTurn((seat + 1) % kSeats, false);
}

// Checks the whole record before anything changes: one declaration a turn, a known combination,
// the right seat, zeros where nothing is stored, and a value equal to what the hand gives here. A
// claim of three marriages is refused when this program finds two.
void Zetema::ApplyDeclaration(unsigned seat, const ZetemaMove& record)
{
    Player& player = *seats[seat];
    std::uint8_t held = 0;
    const bool known = record.combination >= kSequence && record.combination <= kMarriage;
    if (haveBid || !known || record.seat != seat || record.unused != 0 ||
        !IsZero(record.reserved, sizeof(record.reserved)) || !Holds(seat, record.combination, held) ||
        held != record.value) {
        RefuseMove(seat);
        return;
    }
    player.PopMove();
    std::wstring text = player.GetName();
    switch (record.combination) {
    case kSequence:
        // A sequence scores 20 and a flush 30, while a hand that is both scores 50 when declared
        // as a flush sequence. Only the combination named in the record is scored.
        player.score += 20;
        text += app.GetResString(kTextDeclaresSequence);
        break;
    case kFlush:
        player.score += 30;
        text += app.GetResString(kTextDeclaresFlush);
        break;
    case kFlushSequence:
        player.score += 50;
        text += app.GetResString(kTextDeclaresFlushSequence);
        break;
    case kAssembly:
        // The cards stay in the hand: the mark keeps them from scoring again.
        assemblyUsed[record.value] = true;
        // Five queens score 130 here. As they stay in the hand, laying the last of them on the
        // pile can still earn its 50 points.
        player.score += AssemblyPoints(record.value);
        text += std::wstring(app.GetResString(kTextDeclaresAssembly)) + app.GetResString(kTextRankNames + record.value);
        break;
    default:
        // Only marriages are left, as the range was checked above. Nothing has changed since Holds
        // counted the pairs, so the same ones are found and the number in the message is right.
        player.score += ApplyMarriages(seat);
        text += app.GetResString(kTextDeclares) + std::to_wstring(record.value) +
                app.GetResString(record.value == 1 ? kTextMarriage : kTextMarriages);
        break;
    }
    // This must come before SetTurn below, which clears the flag when it hands the turn on. Set
    // afterwards, it would bar the next seat from declaring.
    haveBid = true;
    RefreshScoresWindow();
    SetPane(2, text);
    // Marriages may have taken the last cards when the stock is gone.
    if (player.Count() == 0)
        SetTurn((seat + 1) % kSeats, false);
}

std::int32_t Zetema::ApplyMarriages(unsigned seat)
{
    Player& player = *seats[seat];
    // The pairs are found before a card moves, because removing the first pair would change what
    // the search sees.
    const auto marriages = FindMarriages(seat);
    // The count sets the base, and each spade pair adds 10: three marriages with one in spades
    // give 60 + 10 = 70. The pack has only five kings and five queens, so the table's last entry,
    // 150 for five, is the most that can be needed.
    std::int32_t points = MarriagePoints(marriages.size());
    for (const auto& marriage : marriages) {
        for (Card* card : {marriage.first, marriage.second}) {
            // A card of the pair lies either in the hand or on its pile. When the hand does not
            // have it, it is taken from the pile.
            if (!player.RemoveCard(card))
                rankPiles[card->rank]->RemoveCard(card);
            card->raised = false;
            married->AddCard(card);
        }
        if (marriage.first->suit == kSuitSpades)
            points += kSpadeMarriageBonus;
    }
    rankPiles[kQueen]->Update();
    rankPiles[kKing]->Update();
    // The hand is filled again at once, since the same player still has to discard in this turn.
    DrawToSix(seat);
    SortSeatHand(seat);
    return points;
}

// ---- Saved state

void Zetema::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"ZETEMA");
    CardGame::SaveXml(writer);
    writer.BeginElement(L"DISCARDS");
    for (std::uint32_t rank = 1; rank <= 13; ++rank) {
        // The rank goes before its pile and its mark, because LoadXml applies both to the last
        // rank it has read.
        writer.WriteUInt(L"INDEX", rank);
        rankPiles[rank]->SaveXml(writer, *deck);
        writer.WriteBool(L"ASSEMBLYUSED", assemblyUsed[rank]);
    }
    writer.EndElement();
    writer.WriteBool(L"HAVEBID", haveBid);
    // Out of play until the next deal, but part of the pack all the same.
    writer.BeginElement(L"CLAIMED");
    claimed->SaveXml(writer, *deck);
    writer.EndElement();
    writer.BeginElement(L"MARRIED");
    married->SaveXml(writer, *deck);
    writer.EndElement();
    writer.EndElement();
}

bool Zetema::LoadXml(LwXml& reader)
{
    // Cards and marks of the game on the table must go first, or they would mix with the loaded
    // ones.
    ClearPiles();
    bool sawCardGame = false;
    bool inDiscards = false;
    std::array<bool, 15> sawPile{};
    std::uint32_t rank = 1;
    Hand* outOfPlay = nullptr;
    bool sawClaimed = false;
    bool sawMarried = false;

    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"ZETEMA")) {
            if (!end)
                continue;
            // A partly written element, or one that leaves a pile out, is
            // no game this program could have saved.
            const bool allPiles = std::all_of(sawPile.begin() + 1, sawPile.begin() + 14, [](bool b) { return b; });
            // Success is reported only at the closing tag, and only when the common part, all
            // thirteen piles and both hidden hands were read.
            return sawCardGame && allPiles && sawClaimed && sawMarried;
        }
        if (StrEqualsIgnoreCase(name, L"CARDGAME")) {
            if (end)
                continue;
            if (!CardGame::LoadXml(reader))
                return false;
            sawCardGame = true;
        } else if (StrEqualsIgnoreCase(name, L"DISCARDS")) {
            // The enclosing element decides where a hand belongs, so its opening sets the target
            // and its end tag clears it. Hands met outside such an element are passed over.
            inDiscards = !end;
        } else if (StrEqualsIgnoreCase(name, L"CLAIMED")) {
            outOfPlay = end ? nullptr : claimed.get();
        } else if (StrEqualsIgnoreCase(name, L"MARRIED")) {
            outOfPlay = end ? nullptr : married.get();
        } else if (end) {
            continue;
        } else if (StrEqualsIgnoreCase(name, L"SELECTABLEHAND")) {
            if (!inDiscards)
                continue;
            // A second pile under the same rank is refused, which also catches a missing index,
            // since the last rank then still stands.
            if (sawPile[rank] || !rankPiles[rank]->LoadXml(reader, *deck))
                return false;
            sawPile[rank] = true;
        } else if (StrEqualsIgnoreCase(name, L"HAND")) {
            if (!outOfPlay)
                continue;
            if (!outOfPlay->LoadXml(reader, *deck))
                return false;
            (outOfPlay == claimed.get() ? sawClaimed : sawMarried) = true;
        } else if (StrEqualsIgnoreCase(name, L"INDEX")) {
            if (const wchar_t* raw = reader.ReadText(L"INDEX"))
                rank = LwXml::ReadUIntClamped(raw, 13, 1);
        } else if (StrEqualsIgnoreCase(name, L"ASSEMBLYUSED")) {
            if (const wchar_t* raw = reader.ReadText(L"ASSEMBLYUSED"))
                assemblyUsed[rank] = std::wstring(raw) == L"1";
        } else if (StrEqualsIgnoreCase(name, L"HAVEBID")) {
            if (const wchar_t* raw = reader.ReadText(L"HAVEBID"))
                haveBid = std::wstring(raw) == L"1";
        }
    }
    // The input ended before the closing tag, so the game is incomplete.
    return false;
}

// Lists the piles and both hidden hands after the common places. Left out, their cards would seem
// to be missing from the pack.
void Zetema::CardPlaces(std::vector<const BaseHand*>& places) const
{
    CardGame::CardPlaces(places);
    for (std::uint32_t rank = 1; rank <= 13; ++rank)
        places.push_back(rankPiles[rank].get());
    places.push_back(claimed.get());
    places.push_back(married.get());
}

bool Zetema::IsReachable() const
{
    if (!CardGame::IsReachable())
        return false;
    // Saving is offered only while a game is in progress.
    if (STATUS != kStatePlaying && STATUS != kStateHandOver && STATUS != kStateGameOver)
        return false;
    // A finished game has the deal number 0; in the other two states it must lie between 1 and 8.
    if (cardsPerDeal != kHandSize || (STATUS == kStateGameOver ? GAME != 0 : GAME < 1 || GAME > kDealsPerGame))
        return false;

    // Every card shows its own face, and lies as its place has it: the
    // stock and the others' hands face down, the user's hand and the piles
    // face up; only one card of the user's hand may be raised.
    std::vector<const BaseHand*> places;
    CardPlaces(places);
    for (const BaseHand* place : places) {
        for (const HandEntry& entry : place->Entries()) {
            if (entry.card->rank != entry.card->baseRank || entry.card->suit != entry.card->baseSuit)
                return false;
        }
    }
    auto lies = [](const BaseHand& hand, bool up) {
        return std::all_of(hand.Entries().begin(), hand.Entries().end(),
                           [up](const HandEntry& entry) { return entry.card->isUp == up; });
    };
    auto raised = [](const BaseHand& hand) {
        return std::count_if(hand.Entries().begin(), hand.Entries().end(),
                             [](const HandEntry& entry) { return entry.card->raised; });
    };
    if (!lies(*deck, false) || raised(*deck) > 0)
        return false;
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        const Player& player = *seats[seat];
        // One card may be raised in the local hand, where a first click leaves it waiting for the
        // second; elsewhere none can be.
        if (!lies(player, seat == POSITION) || raised(player) > (seat == POSITION ? 1 : 0))
            return false;
    }

    // A pile holds up to four cards of its rank; a claimed rank went out whole.
    for (std::uint32_t rank = 1; rank <= 13; ++rank) {
        const SelectableHand& pile = *rankPiles[rank];
        // Four is the limit because ApplyDiscard empties a pile as soon as the fifth card lands on
        // it.
        if (pile.Count() >= kCardsOfRank || pile.CountRank(rank) != pile.Count() || !lies(pile, true) ||
            raised(pile) > 0)
            return false;
        const std::size_t out = claimed->CountRank(rank);
        if (out != 0 && out != kCardsOfRank)
            return false;
    }
    // Marriages go out in pairs of a king and a queen of one suit.
    if (married->CountRank(kQueen) + married->CountRank(kKing) != married->Count())
        return false;
    for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit) {
        std::size_t queens = 0;
        std::size_t kings = 0;
        for (const HandEntry& entry : married->Entries()) {
            if (entry.card->suit == suit)
                ++(entry.card->rank == kQueen ? queens : kings);
        }
        // Equal counts suffice, because cards of one suit and rank are interchangeable: spades may
        // show two of each, the other suits at most one.
        if (queens != kings)
            return false;
    }

    std::size_t held = 0;
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        const Player& player = *seats[seat];
        // Points are only ever added in play, so a score below zero cannot have come from it.
        if (player.Count() > kHandSize || player.score < 0)
            return false;
        // While the stock lasts every seat holds five cards or six, the
        // seat to move six.
        if (deck->Count() > 0 && (player.Count() + 1 < kHandSize || (seat == TURN && player.Count() != kHandSize)))
            return false;
        held += player.Count();
    }
    if (STATUS == kStatePlaying)
        return held > 0 && seats[TURN]->Count() > 0;
    // Between deals and at the end every card has been played.
    return held == 0 && deck->Count() == 0 && !haveBid;
}
