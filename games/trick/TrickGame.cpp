/*
 * Runs the table side of a trick-taking card game: seat layout, clicks, bids, the course of a
 * trick, and saving and checking its state. A legal click is submitted as a move record; when a
 * play is carried out, the card goes from the seat's hand to its pile in tableHands, and the turn
 * passes on or the trick closes. Closed tricks move to taken, after which the winner leads or the
 * hand ends. STATUS, TURN, DELAY, the tracker, the piles and the queued records describe the same
 * moment, and the IsReachable methods test that a state's parts agree. CreateTable must come
 * before the layouts.
 */
#include "games/trick/TrickGame.h"

#include "framework/BaseHand.h"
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
#include <limits>
#include <utility>

using namespace LwLibrary;

namespace {

constexpr int kTrickGap = 20;      // between the cards of a trick
constexpr int kLabelMargin = 15;   // the side seats' hands and labels
constexpr int kTrumpMargin = 20;
constexpr int kTopLabelRoom = 25;  // the top seat's label above its card
constexpr int kCardGap = 10;
// The edge layout: played cards and side labels this far from the edge,
// the side names this far below their cards, the top name below the top.
constexpr int kEdgeMargin = 10;
constexpr int kEdgeLabelGap = 10;
constexpr int kEdgeTopLabel = 5;

// Lives on ChooseBid's stack while the modal dialog runs. The choices and extras are borrowed
// pointers, so both must outlast that call.
struct BidDialogContext {
    const std::vector<TrickGame::BidChoice>* choices;
    int comboId;
    // Carries the code to preselect on the way in and the player's choice on the way out; it
    // changes only when OK is pressed.
    std::uint32_t chosen;
    const TrickGame::BidDialogExtras* extras;
    LwComboBox combo{false, false};
};

INT_PTR HandleBidDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM, BidDialogContext* context)
{
    if (message == WM_INITDIALOG) {
        if (!context) {
            // With no context there is no list to fill and nowhere to store a result, so the
            // dialog ends with 0 instead of IDOK.
            EndDialog(dialog, 0);
            return TRUE;
        }
        CentreOnParent(dialog);
        if (!context->extras->caption.empty())
            SetWindowTextW(dialog, context->extras->caption.c_str());
        context->combo.Attach(GetDlgItem(dialog, context->comboId));
        for (const TrickGame::BidChoice& choice : *context->choices)
            context->combo.AddItem(choice.text, choice.code, false);
        context->combo.Fill(context->chosen);
        // The hook runs after the list is filled and its selection set, so it can adjust finished
        // controls.
        if (context->extras->init)
            context->extras->init(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND || !context)
        return FALSE;
    // There is no cancel: Escape and the close box leave the dialog open.
    if (LOWORD(wParam) == IDOK) {
        // The selection is stored first and then offered to onOk, whose return value replaces it.
        // Both need the dialog's controls, so they come before EndDialog.
        context->chosen = context->combo.GetSelectedData();
        if (context->extras->onOk)
            context->chosen = context->extras->onOk(dialog, context->chosen);
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    return LOWORD(wParam) == IDCANCEL;
}

INT_PTR CALLBACK BidDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return HandleDialogMessage(dialog, message, wParam, lParam, HandleBidDialog);
}

} // namespace

TrickGame::~TrickGame() = default;

// Call this once, with seatCount already set. It appends to tableHands, so a second call would
// leave more piles than seats, and other methods take the size of tableHands as the number of
// seats.
void TrickGame::CreateTable()
{
    trumpHand = std::make_unique<Hand>(renderer, &app, this);
    taken = std::make_unique<Hand>(renderer, &app, this);
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        tableHands.push_back(std::make_unique<Hand>(renderer, &app, this));
        MakeSeat(seat);
    }
}

// Rows count upward from the local side: 0 the local hand, 1 the local played card, 2 the
// opponent's played card, 3 the opponent's hand. LayoutSeats runs first because the rows and
// offsets below are read from the seat arrays.
void TrickGame::LayoutTwoSeats(unsigned opponent)
{
    LayoutSeats(4);
    auto row = [this](int k) { return static_cast<std::uint32_t>(seatAlign[k]); };

    Player& user = *seats[POSITION];
    user.SetHorizontalLayout(kPlaceCentre | kPlaceSpread, 0);
    user.SetVerticalLayout(row(0), seatHandOffset[0]);
    user.clickCallback = &CardGame::HandClickCallback;
    user.raiseMode = kRaiseOne;
    user.force = kForceNone;
    TextWindow& userLabel = user.GetLabel();
    userLabel.xFlags = kPlaceCentre;
    userLabel.xOffset = 0;
    userLabel.yFlags = row(0);
    userLabel.yOffset = seatLabelOffset[0];

    // The other seat's cards are never shown, whatever their faces say.
    Player& other = *seats[opponent];
    other.SetHorizontalLayout(kPlaceCentre | kPlaceSpread, 0);
    other.SetVerticalLayout(row(3), seatHandOffset[3]);
    other.clickCallback = nullptr;
    other.raiseMode = kRaiseNone;
    other.force = kForceBacks;
    TextWindow& otherLabel = other.GetLabel();
    otherLabel.xFlags = kPlaceCentre;
    otherLabel.xOffset = 0;
    otherLabel.yFlags = row(3);
    otherLabel.yOffset = seatLabelOffset[2];

    tableHands[POSITION]->SetHorizontalLayout(kPlaceCentre, 0);
    tableHands[POSITION]->SetVerticalLayout(row(1), seatHandOffset[1]);
    tableHands[opponent]->SetHorizontalLayout(kPlaceCentre, 0);
    tableHands[opponent]->SetVerticalLayout(row(2), seatHandOffset[2]);

    // Relayout waits until the flags and offsets of both seats and both piles are set.
    for (std::size_t s = 0; s < tableHands.size(); ++s) {
        seats[s]->Relayout();
        tableHands[s]->Relayout();
    }
}

// Seats are placed relative to the local one, counting on modulo 4. With POSITION 3, seat 0 sits
// on the left, seat 1 across and seat 2 on the right.
void TrickGame::LayoutFourSeats()
{
    const unsigned leftSeat = (POSITION + 1) % 4;
    const unsigned acrossSeat = (POSITION + 2) % 4;
    const unsigned rightSeat = (POSITION + 3) % 4;

    // Layout positions: 0 the local hand at the bottom, 1 just above it (the
    // local played card), 2 halfway down (the side seats), 3 at the top.
    LayoutSeats(5);
    // Without a renderer the width counts as 0, and the side cards are then offset by kTrickGap
    // alone.
    const int w = renderer && *renderer ? (*renderer)->GetCardWidth() : 0;
    auto place = [this](unsigned s, int handPos, std::uint32_t handX, int handXOffset, std::uint32_t labelX,
                        int labelXOffset) {
        Player& player = *seats[s];
        player.SetHorizontalLayout(handX, handXOffset);
        player.SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[handPos]), seatHandOffset[handPos]);
        TextWindow& label = player.GetLabel();
        label.xFlags = labelX;
        label.xOffset = labelXOffset;
        label.yFlags = static_cast<std::uint32_t>(seatAlign[handPos]);
        label.yOffset = seatLabelOffset[handPos];
    };
    place(POSITION, 0, kPlaceCentre | kPlaceSpread, 0, kPlaceCentre, 0);
    place(leftSeat, 2, kPlaceLeft, kLabelMargin, kPlaceLeft, kLabelMargin);
    place(acrossSeat, 3, kPlaceCentre | kPlaceSpread, 0, kPlaceCentre, 0);
    place(rightSeat, 2, kPlaceRight, kLabelMargin, kPlaceRight, kLabelMargin);

    // The trick: the local card above the local hand, the partner's as far
    // below the top, the side seats' cards between them on either side.
    const std::uint32_t middle = static_cast<std::uint32_t>(seatAlign[2]);
    tableHands[POSITION]->SetHorizontalLayout(kPlaceCentre, 0);
    tableHands[POSITION]->SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[1]), seatHandOffset[1]);
    tableHands[acrossSeat]->SetHorizontalLayout(kPlaceCentre, 0);
    // No table area is passed in here, so the fit uses the one the pile already has.
    // LayoutFourSeatTable repeats it with the current area.
    FitAcrossCard(tableHands[acrossSeat]->GetArea());
    // A full card width plus the gap on either side of the centre keeps the side cards clear of
    // the middle column: cards 70 wide give offsets of -90 and 90.
    tableHands[leftSeat]->SetHorizontalLayout(kPlaceCentre, -(w + kTrickGap));
    tableHands[leftSeat]->SetVerticalLayout(middle, seatHandOffset[2]);
    tableHands[rightSeat]->SetHorizontalLayout(kPlaceCentre, w + kTrickGap);
    tableHands[rightSeat]->SetVerticalLayout(middle, seatHandOffset[2]);

    trumpHand->SetHorizontalLayout(kPlaceLeft, kTrumpMargin);
    trumpHand->SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[3]), seatHandOffset[3]);

    // Only the user's own cards answer a click.
    for (unsigned s = 0; s < 4; ++s) {
        Player& player = *seats[s];
        const bool local = s == POSITION;
        player.clickCallback = local ? &CardGame::HandClickCallback : nullptr;
        player.raiseMode = local ? kRaiseOne : kRaiseNone;
        player.Relayout();
        tableHands[s]->Relayout();
    }
    trumpHand->Relayout();
}

// Only the local hand gets a place of its own; the other three seats are given a label and a spot
// for their played card. With withTrump false trumpHand is left alone, as LayoutTrickTable does
// for the same flag.
void TrickGame::LayoutEdgeSeats(bool withTrump)
{
    const unsigned leftSeat = (POSITION + 1) % 4;
    const unsigned acrossSeat = (POSITION + 2) % 4;
    const unsigned rightSeat = (POSITION + 3) % 4;

    // Layout positions: 0 the local hand at the bottom, 1 just above it (the
    // local played card), 2 halfway down (the side seats), 3 at the top.
    LayoutSeats(5);
    const int h = renderer && *renderer ? (*renderer)->GetCardHeight() : 0;
    const std::uint32_t middle = static_cast<std::uint32_t>(seatAlign[2]);

    Player& local = *seats[POSITION];
    local.SetHorizontalLayout(kPlaceCentre | kPlaceSpread, 0);
    local.SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[0]), seatHandOffset[0]);
    TextWindow& localLabel = local.GetLabel();
    localLabel.xFlags = kPlaceCentre;
    localLabel.xOffset = 0;
    localLabel.yFlags = static_cast<std::uint32_t>(seatAlign[0]);
    localLabel.yOffset = seatLabelOffset[0];
    tableHands[POSITION]->SetHorizontalLayout(kPlaceCentre, 0);
    tableHands[POSITION]->SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[1]), seatHandOffset[1]);

    for (auto [s, edge] : {std::pair<unsigned, std::uint32_t>{leftSeat, kPlaceLeft}, {rightSeat, kPlaceRight}}) {
        TextWindow& label = seats[s]->GetLabel();
        label.xFlags = edge;
        label.xOffset = kEdgeMargin;
        label.yFlags = kPlaceCentre;
        // Half a card height reaches from the middle to the card's lower edge, and the gap
        // follows: a card 96 high puts the name 58 from the middle.
        label.yOffset = h / 2 + kEdgeLabelGap;
        tableHands[s]->SetHorizontalLayout(edge, kEdgeMargin);
        tableHands[s]->SetVerticalLayout(middle, seatHandOffset[2]);
    }
    TextWindow& acrossLabel = seats[acrossSeat]->GetLabel();
    acrossLabel.xFlags = kPlaceCentre;
    acrossLabel.xOffset = 0;
    acrossLabel.yFlags = kPlaceTop;
    acrossLabel.yOffset = kEdgeTopLabel;
    tableHands[acrossSeat]->SetHorizontalLayout(kPlaceCentre, 0);
    tableHands[acrossSeat]->SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[3]), seatHandOffset[3]);

    for (unsigned s = 0; s < 4; ++s) {
        Player& player = *seats[s];
        const bool own = s == POSITION;
        player.clickCallback = own ? &CardGame::HandClickCallback : nullptr;
        player.raiseMode = own ? kRaiseOne : kRaiseNone;
        player.Relayout();
        tableHands[s]->Relayout();
    }
    if (withTrump) {
        trumpHand->SetHorizontalLayout(kPlaceRight, kEdgeMargin);
        trumpHand->SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[3]), seatHandOffset[3]);
        trumpHand->Relayout();
    }
}

// Mirrors the local card's distance from the bottom at the top, then shrinks it if the two cards
// would come too close. With cards 96 high and an offset of 130, a height of 500 keeps 130; at 400
// the local card starts at 174, so the limit is 174 - 10 - 96 = 68; at 340 the limit is 8 and
// kTopLabelRoom raises it to 25. It sets only the vertical layout, so a Layout or Relayout has to
// follow.
void TrickGame::FitAcrossCard(const RECT& area)
{
    const unsigned acrossSeat = (POSITION + 2) % 4;
    const int h = renderer && *renderer ? (*renderer)->GetCardHeight() : 0;
    const int height = area.bottom - area.top;
    const int ownTop = height - seatHandOffset[1] - h;
    int offset = seatHandOffset[1];
    // A height of 0 means there is no area to fit into, so the mirrored offset stands. The label's
    // room takes precedence over the gap between the cards.
    if (height > 0 && offset > ownTop - kCardGap - h)
        offset = std::max(kTopLabelRoom, ownTop - kCardGap - h);
    tableHands[acrossSeat]->SetVerticalLayout(kPlaceTop, offset);
}

// FitAcrossCard goes before the table piles are laid out, because it changes the offset their
// Layout works with. A resize that skipped it would keep the offset fitted to the old height.
void TrickGame::LayoutFourSeatTable(int toolbarHeight)
{
    if (IsGameInProgress())
        SetPosition(POSITION);
    const RECT area = TableArea(toolbarHeight);
    FitAcrossCard(area);
    LayoutHands(area);
    trumpHand->Layout(area);
    for (auto& hand : tableHands)
        hand->Layout(area);
}

// Unlike LayoutFourSeatTable, this leaves the across card's offset as the layout method set it.
void TrickGame::LayoutTrickTable(int toolbarHeight, bool withTrump)
{
    if (IsGameInProgress())
        SetPosition(POSITION);
    const RECT area = TableArea(toolbarHeight);
    LayoutHands(area);
    if (withTrump)
        trumpHand->Layout(area);
    for (auto& hand : tableHands)
        hand->Layout(area);
}

// Playing takes two clicks unless singleClickPlay is set: the first raises the card, the second on
// the same card plays it. The turn, the state, the card's owner and the queue are checked before
// anything is raised or submitted.
void TrickGame::OnCardClicked(Card* card)
{
    BusyGuard guard(busy);
    if (TURN != POSITION) {
        ShowTurnStatus(true, true);
        return;
    }
    if (STATUS != kStatePlaying)
        return;
    Player* local = GetSeat(POSITION);
    // Compares the card object and not just its id, so the click counts only for the very card the
    // local hand holds.
    if (!local || !card || local->FindCardById(card->id) != card)
        return;
    // The card chosen for this trick waits for the next tick; until the
    // trick is closed nothing more may be queued.
    if (local->MoveCount() > 0)
        return;
    // A card that is not the first raised one is merely toggled. Legality is tested further down,
    // so a card that may not be played can still be raised and is refused on the second click.
    if (!singleClickPlay && local->FirstRaisedCard() != card) {
        local->ToggleRaised(card);
        return;
    }
    if (IsLegalPlay(POSITION, *card))
        SubmitPlay(POSITION, card, true);
    else
        ShowMessageById(kTextCardNotAllowed);
}

// The order matters: records are dropped while the table piles still show which were carried out,
// the piles are emptied before the base class starts the hand, and sorting comes last, when the
// new cards are there.
void TrickGame::StartHand(bool newGame, bool fromNetwork)
{
    // A trick cut short by the deal (a new game from the host) must not
    // leave its records to count as moves of the new hand.
    DropKeptRecords();
    // The deck takes every card back: no pile may still hold one.
    taken->Clear();
    trumpHand->Clear();
    for (auto& hand : tableHands)
        hand->Clear();
    CardGame::StartHand(newGame, fromNetwork);
    SortHands();
}

// Hides the trump and table piles without emptying them; StartHand does the clearing.
void TrickGame::ResetGame()
{
    CardGame::ResetGame();
    trumpHand->Show(false);
    for (auto& hand : tableHands)
        hand->Show(false);
}

void TrickGame::ShowTable()
{
    CardGame::ShowTable();
    if (Player* local = GetSeat(POSITION))
        local->Show(true);
    trumpHand->Show(true);
    for (auto& hand : tableHands)
        hand->Show(true);
    ShowTurnStatus(true, false);
}

// Checks that DELAY does not exceed the longest wait its STATUS can start with. With bids false,
// both bidding states are refused outright; for kStateBidsMade the caller supplies the limit, so
// 20 accepts a delay of 20 and refuses 21. An unlisted status is refused.
bool TrickGame::IsReachableDelay(bool bids, unsigned bidsMade) const
{
    unsigned longestDelay = 0;
    switch (STATUS) {
    case kStateBidding:
        if (!bids)
            return false;
        longestDelay = kComputerDelayTicks;
        break;
    case kStatePlaying:
        longestDelay = kComputerDelayTicks;
        break;
    case kStateBidsMade:
        if (!bids)
            return false;
        longestDelay = bidsMade;
        break;
    case kStateTrickComplete:
        longestDelay = kTrickPauseTicks;
        break;
    case kStateHandOver:
        longestDelay = kHandPauseTicks;
        break;
    // The limit stays 0 here: a finished game waits for nothing.
    case kStateGameOver:
        break;
    default:
        return false;
    }
    return DELAY <= longestDelay;
}

// An empty seat has no legal play; otherwise the tracker decides from the card and the seat's
// whole hand.
bool TrickGame::IsLegalPlay(unsigned seat, const Card& card) const
{
    const Player* player = GetSeat(seat);
    return player && tracker.IsLegalPlay(&card, *player);
}

// Extends the base class's list with the table piles and the won cards. trumpHand is not added
// here.
void TrickGame::CardPlaces(std::vector<const BaseHand*>& places) const
{
    CardGame::CardPlaces(places);
    for (const auto& hand : tableHands)
        places.push_back(hand.get());
    places.push_back(taken.get());
}

std::uint32_t TrickGame::ChooseBid(UINT dialogId, int comboId, const std::vector<BidChoice>& choices,
                                   std::uint32_t preselected)
{
    // The temporary extras lives until the whole return expression is done, which outlasts the
    // dialog that holds a pointer to it.
    return ChooseBid(dialogId, comboId, choices, preselected, BidDialogExtras{});
}

// Adds a check box to the plain bid dialog. A null ticked means the box does not apply, and it is
// hidden.
std::uint32_t TrickGame::ChooseBid(UINT dialogId, int comboId, const std::vector<BidChoice>& choices,
                                   std::uint32_t preselected, int checkBoxId, bool* ticked)
{
    // Cleared up front, so the caller reads false if the dialog ends without reaching onOk.
    if (ticked)
        *ticked = false;
    BidDialogExtras extras;
    extras.init = [=](HWND dialog) {
        if (!ticked) {
            if (HWND box = GetDlgItem(dialog, checkBoxId))
                ShowWindow(box, SW_HIDE);
        }
    };
    // The box has to be read here, while the dialog still exists. The bid code passes through
    // unchanged.
    extras.onOk = [=](HWND dialog, std::uint32_t selected) {
        if (ticked)
            *ticked = IsDlgButtonChecked(dialog, checkBoxId) == BST_CHECKED;
        return selected;
    };
    return ChooseBid(dialogId, comboId, choices, preselected, extras);
}

std::uint32_t TrickGame::ChooseBid(UINT dialogId, int comboId, const std::vector<BidChoice>& choices,
                                   std::uint32_t preselected, const BidDialogExtras& extras)
{
    // What the list would select: the last choice carrying the code, else the first.
    std::uint32_t fallback = choices.empty() ? preselected : choices.front().code;
    // With codes 1, 2 and 3, a preselected 2 stays 2 while a preselected 5 falls back to 1. An
    // empty list gives back the preselected code itself.
    for (const BidChoice& choice : choices) {
        if (choice.code == preselected)
            fallback = preselected;
    }
    BusyGuard guard(busy);
    BidDialogContext context{&choices, comboId, fallback, &extras};
    // The address of a local can be passed because the modal call returns only when the dialog is
    // finished with it. A zero result yields the fallback.
    if (!app.RunModalDialog(dialogId, BidDialogProc, reinterpret_cast<LPARAM>(&context)))
        return fallback;
    return context.chosen;
}

// Carries out a play already accepted; legality is not tested again, and the card must come from
// this seat's hand. The card added to the pile is what makes HasMovedInTrick true and KeptRecords
// 1 for the seat.
void TrickGame::MoveCardToTable(unsigned seat, Card* card)
{
    Player* player = GetSeat(seat);
    if (!player || !card || seat >= tableHands.size())
        return;
    card->raised = false;
    card->isUp = true;
    // The tracker is told while the card is still in the player's hand.
    tracker.RecordPlay(card, seat);
    player->RemoveCard(card);
    tableHands[seat]->AddCard(card);
    PlayCardSound();
}

// A played card's record stays queued while the card lies on the table, so the pile's size is the
// number of records already carried out. StartHand and ClearTable therefore call DropKeptRecords
// before they empty the piles.
std::size_t TrickGame::KeptRecords(unsigned seat) const
{
    return seat < tableHands.size() ? tableHands[seat]->Count() : 0;
}

// Gives the seat that bids in place i, starting after the dealer and ending with the dealer. With
// four seats and DEALER 1 the order is 2, 3, 0, 1. The piles must exist, since the count is a
// divisor.
unsigned TrickGame::BidOrder(unsigned i) const
{
    const unsigned count = static_cast<unsigned>(tableHands.size());
    return (DEALER + 1 + i) % count;
}

unsigned TrickGame::BidsApplied() const
{
    const unsigned count = static_cast<unsigned>(tableHands.size());
    // During bidding, the distance from the first bidder to TURN is the number of bids made.
    // Adding count first keeps the unsigned subtraction from wrapping: with DEALER 1 and TURN 0 of
    // four seats, (0 + 4 - 2) % 4 = 2. In the other states the round counts as complete.
    if (STATUS == kStateBidding)
        return (TURN + count - BidOrder(0)) % count;
    return count;
}

// The bidding counterpart of KeptRecords: a bid's record is kept through the rest of the bidding,
// so a seat that has bid counts 1 and one still to bid counts 0. Once play begins, the cards on
// the table decide again.
std::size_t TrickGame::KeptBidRecords(unsigned seat) const
{
    if (seat >= tableHands.size())
        return 0;
    if (STATUS == kStateBidding) {
        const unsigned made = BidsApplied();
        for (unsigned i = 0; i < made; ++i) {
            if (BidOrder(i) == seat)
                return 1;
        }
        return 0;
    }
    if (STATUS == kStateBidsMade)
        return 1;
    return tableHands[seat]->Count();
}

// The seat must be a valid index. Outside the two bidding states, or with an empty queue, there is
// nothing to check; otherwise the first record must be a bid.
bool TrickGame::IsReachableBidQueue(unsigned seat, const std::function<bool(std::uint32_t bid)>& allowed) const
{
    // Every bid still queued: one this seat was allowed to make in turn.
    const Player& player = *seats[seat];
    if (STATUS != kStateBidding && STATUS != kStateBidsMade)
        return true;
    if (player.MoveCount() == 0)
        return true;
    MoveRecord record;
    // Records are stored as raw bytes, and copying them out avoids reading through a pointer that
    // may not be aligned for MoveRecord.
    std::memcpy(&record, player.MoveAt(0), sizeof(record));
    if (record.kind != kMoveBid)
        return false;
    // This bid has already been applied, so its record must match the seat's bid. One not yet
    // applied is tested against the rule in allowed instead.
    if (KeptBidRecords(seat) == 1)
        return record.bid == player.bid;
    return allowed(record.bid);
}

// Looks at the seat's front record and hands back its bid for the caller to apply. A null result
// covers both an empty queue and a refused record, and leaves bid unchanged.
Player* TrickGame::TakeAllowedBid(unsigned seat, const std::function<bool(std::uint32_t bid)>& allowed,
                                  std::uint32_t& bid)
{
    Player* player = GetSeat(seat);
    if (!player || player->MoveCount() == 0)
        return nullptr;
    MoveRecord record;
    std::memcpy(&record, player->FrontMove(), sizeof(record));
    // The kind is tested first, so allowed never sees a number taken from a record that is not a
    // bid.
    if (record.kind != kMoveBid || !allowed(record.bid)) {
        RefuseMove(seat);
        return nullptr;
    }
    bid = record.bid;
    return player;
}

// Bids are compared through the mask, so bits outside it have no effect. The strict comparison
// lets the earlier bidder keep a tie: with DEALER 3 and masked bids 2, 4, 4, 1 in seats 0 to 3,
// seat 1 is returned. If all are equal, the first bidder is.
unsigned TrickGame::HighestBidder(std::uint32_t mask) const
{
    const unsigned count = static_cast<unsigned>(tableHands.size());
    unsigned best = BidOrder(0);
    for (unsigned i = 1; i < count; ++i) {
        const unsigned s = BidOrder(i);
        if ((seats[s]->bid & mask) > (seats[best]->bid & mask))
            best = s;
    }
    return best;
}

// Adds up only the bids already made, so a value left in the bid field of a seat still to bid does
// not count.
std::pair<unsigned, std::uint32_t> TrickGame::CountBidsInTurn(std::uint32_t mask) const
{
    const unsigned made = BidsApplied();
    std::uint32_t sum = 0;
    for (unsigned i = 0; i < made; ++i)
        sum += seats[BidOrder(i)]->bid & mask;
    return {made, sum};
}

// Finds the bid that would make all bids add up to total, which matters only when a single seat
// has yet to bid. With a total of 8 and 5 bid so far, 3 is forbidden; with 8 bid, 0 is. If the sum
// already exceeds the total no bid can match, and the test also keeps the unsigned subtraction
// from wrapping.
std::uint32_t TrickGame::ForbiddenLastBid(std::uint32_t total, std::uint32_t mask, std::uint32_t none) const
{
    const auto [made, sum] = CountBidsInTurn(mask);
    if (made + 1 != tableHands.size() || sum > total)
        return none;
    return total - sum;
}

// Closes the trick once each active seat has a card on the table; inactive seats are not waited
// for. Otherwise the turn moves on, wrapping from the last seat to seat 0.
void TrickGame::AfterCardPlayed()
{
    bool complete = true;
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        if (IsSeatActive(seat) && !HasMovedInTrick(seat))
            complete = false;
    }
    if (complete) {
        SetPane(1, app.GetResString(kTextTrickOver));
        STATUS = kStateTrickComplete;
        // The pause keeps the finished trick in view. TURN stays put, because the next leader is
        // set in LeadOrEndHand.
        DELAY = kTrickPauseTicks;
    } else if (seatCount > 0) {
        SetTurn((TURN + 1) % seatCount, true);
    }
}

// The pile is the sole sign that a seat has played, so the table has to be cleared before the next
// trick begins.
bool TrickGame::HasMovedInTrick(unsigned seat) const
{
    return seat < tableHands.size() && tableHands[seat]->Count() > 0;
}

// The kept records go first, since KeptRecords counts them by the cards that the loop then takes
// away.
void TrickGame::ClearTable()
{
    DropKeptRecords();
    for (const auto& hand : tableHands) {
        // RemoveCard(nullptr) yields one card at a time and null once the pile is empty, which
        // ends the loop.
        while (Card* card = hand->RemoveCard(nullptr))
            taken->AddCard(card);
    }
}

// Looks at the active seats' hands alone; cards still on the table do not keep the deal open.
bool TrickGame::IsDealOver() const
{
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        const Player* player = GetSeat(seat);
        if (IsSeatActive(seat) && player && player->Count() > 0)
            return false;
    }
    return true;
}

// Used once a trick is settled. winner must be a seat number and matters only while cards remain,
// as a finished deal has no next lead.
void TrickGame::LeadOrEndHand(unsigned winner)
{
    RefreshScoresWindow();
    RefreshTricksWindow();
    tracker.EndTrick();
    if (IsDealOver()) {
        DELAY = kHandPauseTicks;
        SetPane(1, app.GetResString(kTextHandOver));
        STATUS = kStateHandOver;
    } else {
        // The state is set before SetTurn, so the turn starts with play already under way.
        STATUS = kStatePlaying;
        SetTurn(winner, true);
    }
}

void TrickGame::SaveTableHands(LwXml& writer, const std::function<void(unsigned seat)>& perSeat) const
{
    writer.BeginElement(L"CURRENT");
    for (unsigned seat = 0; seat < tableHands.size(); ++seat) {
        // INDEX has to precede the seat's cards: LoadTrickElement puts a HAND, and whatever
        // perSeat writes after it, down to the seat last named.
        writer.WriteUInt(L"INDEX", seat);
        tableHands[seat]->SaveXml(writer, *deck);
        if (perSeat)
            perSeat(seat);
    }
    writer.EndElement();
}

void TrickGame::SaveHand(LwXml& writer, const wchar_t* element, const BaseHand& hand) const
{
    writer.BeginElement(element);
    hand.SaveXml(writer, *deck);
    writer.EndElement();
}

void TrickGame::SaveTaken(LwXml& writer) const
{
    SaveHand(writer, L"TAKEN", *taken);
}

// Starts just inside the opening TAKEN tag and reads through the closing one. If the input ends
// earlier, or the cards do not load, the result is false.
bool TrickGame::LoadTaken(LwXml& reader)
{
    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"TAKEN")) {
            if (end)
                return true;
        } else if (!end && StrEqualsIgnoreCase(name, L"HAND")) {
            taken->Clear();
            if (!taken->LoadXml(reader, *deck))
                return false;
        }
    }
    return false;
}

// Succeeds only at the closing tag of element, and only if a CARDGAME part was loaded on the way.
// A failure rolls nothing back, so the piles may then be partly filled and the caller must not
// play on with them.
bool TrickGame::LoadTrickElement(LwXml& reader, const wchar_t* element, const OwnElementReader& readOwn,
                                 const std::vector<OwnHand>& ownHands)
{
    // All piles are emptied before reading, so one that the saved game leaves out ends up empty
    // and keeps no earlier cards.
    taken->Clear();
    trumpHand->Clear();
    for (auto& hand : tableHands)
        hand->Clear();
    for (const OwnHand& own : ownHands)
        own.hand->Clear();
    // The hand a HAND element fills: the seat's on the table inside
    // CURRENT, else the one of the element it stands in.
    bool current = false;
    Hand* scope = nullptr;
    unsigned seat = 0;
    bool haveGame = false;
    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, element)) {
            if (end)
                return haveGame; // no saved game without its common part
            continue;
        }
        if (StrEqualsIgnoreCase(name, L"CARDGAME")) {
            if (!end) {
                if (!CardGame::LoadXml(reader))
                    return false;
                haveGame = true;
            }
            continue;
        }
        if (StrEqualsIgnoreCase(name, L"CURRENT")) {
            current = !end;
            scope = nullptr;
            continue;
        }
        // The game's own hands are searched after TRUMP, so an own element of that name takes its
        // place.
        Hand* named = StrEqualsIgnoreCase(name, L"TRUMP") ? trumpHand.get() : nullptr;
        for (const OwnHand& own : ownHands) {
            if (StrEqualsIgnoreCase(name, own.element))
                named = own.hand;
        }
        if (named) {
            current = false;
            scope = end ? nullptr : named;
            continue;
        }
        // LoadTaken reads up to the closing tag, so the HAND inside never reaches this loop and
        // cannot land in another pile.
        if (StrEqualsIgnoreCase(name, L"TAKEN")) {
            if (!end && !LoadTaken(reader))
                return false;
            continue;
        }
        if (end)
            continue;
        if (StrEqualsIgnoreCase(name, L"HAND")) {
            // The seat starts at 0 and INDEX is clamped to the last one, so the lookup stays in
            // range. A HAND outside any known element has no scope and fills nothing.
            Hand* hand = current ? tableHands[seat].get() : scope;
            if (hand) {
                // A seat named twice keeps only its last hand.
                hand->Clear();
                if (!hand->LoadXml(reader, *deck))
                    return false;
            }
        } else if (StrEqualsIgnoreCase(name, L"INDEX")) {
            // Inside CURRENT or just before it, as the games write it.
            if (const wchar_t* raw = reader.ReadText(L"INDEX"))
                seat = LwXml::ReadUIntClamped(raw, static_cast<std::uint32_t>(tableHands.size() - 1), 0);
        } else if (readOwn && !readOwn(name, seat)) {
            return false;
        }
    }
    // The input ended before the closing tag, so the saved game is incomplete.
    return false;
}

bool TrickGame::IsReachableTrick(unsigned leader, std::size_t onTable, std::size_t closed,
                                 const BaseHand* alsoUnplayed) const
{
    std::vector<const BaseHand*> also;
    if (alsoUnplayed)
        also.push_back(alsoUnplayed);
    return IsReachableTrick(leader, onTable, closed, also);
}

// Tests whether the tracker, the piles and the hands could have come from real play, with onTable
// cards in the open trick and closed tricks behind it.
bool TrickGame::IsReachableTrick(unsigned leader, std::size_t onTable, std::size_t closed,
                                 const std::vector<const BaseHand*>& alsoUnplayed) const
{
    // These tests come first because the later ones divide by seatCount and index tableHands by
    // seat.
    if (seatCount == 0 || tracker.playedCount != onTable || tableHands.size() != seatCount)
        return false;
    if (!IsReachableTableCards(leader, onTable))
        return false;
    // No lead, no winner's seat but the first.
    if (onTable == 0 && tracker.winnerSeat != 0)
        return false;
    if (!IsReachableLastTrick(closed))
        return false;
    return IsReachableUnseen(alsoUnplayed);
}

// Recounts by suit and rank the cards no one has played: the seats' hands plus the extra hands
// given, null entries skipped. Each count must equal the tracker's, so two equal cards held in
// different hands need a 2 there.
bool TrickGame::MatchesUnseen(const std::vector<const BaseHand*>& alsoUnplayed) const
{
    std::uint32_t unseen[PlayTracker::kSuits][PlayTracker::kRanks] = {};
    auto count = [&unseen](const BaseHand& hand) {
        for (const HandEntry& entry : hand.Entries())
            ++unseen[entry.card->suit][entry.card->rank];
    };
    for (const auto& seat : seats)
        count(*seat);
    for (const BaseHand* hand : alsoUnplayed) {
        if (hand)
            count(*hand);
    }
    for (std::uint32_t suit = 0; suit < PlayTracker::kSuits; ++suit) {
        for (std::uint32_t rank = 0; rank < PlayTracker::kRanks; ++rank) {
            if (tracker.unseen[suit][rank] != unseen[suit][rank])
                return false;
        }
    }
    return true;
}

bool TrickGame::IsReachableLastTrick(std::size_t closed, bool filled) const
{
    for (const Card* card : tracker.lastTrick) {
        // With filled set, the slots must all be empty before the first closed trick and all be
        // taken after it; without it, empty slots are accepted. Any card present must be the same
        // object that lies in taken.
        if ((filled && (card != nullptr) != (closed > 0)) || (card && taken->FindCardById(card->id) != card))
            return false;
    }
    return true;
}

bool TrickGame::IsReachableUnseen(const std::vector<const BaseHand*>& alsoUnplayed) const
{
    if (!MatchesUnseen(alsoUnplayed))
        return false;
    std::uint32_t dealt[PlayTracker::kSuits] = {};
    for (std::size_t i = 0; i < deck->StoredCount(); ++i)
        ++dealt[deck->StoredCard(i)->suit];
    for (std::uint32_t suit = 0; suit < PlayTracker::kSuits; ++suit) {
        // From the deal's count, one fewer with every round led; no suit
        // at all is never led.
        const std::int32_t most = tracker.trumpSuit == kSuitNone && dealt[kSuitNone] == 0
                                      ? std::numeric_limits<std::int32_t>::max()
                                      : static_cast<std::int32_t>(dealt[suit] / seatCount) - 1;
        // Thirteen cards of a suit among four seats allow at most 13 / 4 - 1 = 2. The quotient
        // becomes signed before the subtraction, so a suit with no cards gives -1 and does not
        // wrap.
        const std::int32_t rounds = tracker.safeRounds[suit];
        // Cards of no suit are never led, so their value must still be the starting one. For the
        // other suits a range is enough, since its lower end allows for as many rounds led as a
        // deal has cards.
        if (suit == kSuitNone ? rounds != most
                              : rounds > most || rounds < -static_cast<std::int32_t>(cardsPerDeal))
            return false;
    }
    return true;
}

// Replays the open trick from the leader and compares each step with the tracker. With four seats,
// leader 2 and three cards down, seats 2, 3 and 0 must have played and next receives 1; if all
// have played, next receives seatCount. Seats that plays rejects are passed over.
bool TrickGame::IsReachableTableCards(unsigned leader, std::size_t onTable,
                                      const std::function<bool(unsigned seat)>& plays, unsigned* next) const
{
    const Card* lead = nullptr;
    const Card* winner = nullptr;
    unsigned winnerSeat = 0;
    std::size_t i = 0;
    unsigned after = seatCount;
    for (unsigned step = 0; step < seatCount; ++step) {
        const unsigned seat = (leader + step) % seatCount;
        if (plays && !plays(seat))
            continue;
        if (i >= onTable) {
            if (after == seatCount)
                after = seat;
            continue;
        }
        const Card* card = tableHands[seat]->FirstCard();
        if (!card || tracker.thisTrick[i] != card)
            return false;
        ++i;
        if (!lead) {
            lead = winner = card;
            winnerSeat = seat;
        } else {
            // Another suit only from a seat without the led one.
            if (card->suit != lead->suit && seats[seat]->CountSuit(lead->suit) > 0)
                return false;
            const bool trumps = card->suit == tracker.trumpSuit;
            const bool winnerTrumps = winner->suit == tracker.trumpSuit;
            // A trump beats any other suit, and a higher trump beats a lower one; without trumps
            // only a higher card of the led suit wins. With hearts led and spades trump, a low
            // spade takes the trick from a heart, and a higher heart after it changes nothing.
            // Equal ranks leave the earlier card winning.
            if ((trumps && (!winnerTrumps || card->rank > winner->rank)) ||
                (!trumps && !winnerTrumps && card->suit == lead->suit && card->rank > winner->rank)) {
                winner = card;
                winnerSeat = seat;
            }
        }
        MoveRecord record{};
        // The seat's first record must be the play of this very card, in line with KeptRecords
        // counting it as carried out but still queued.
        if (const std::uint8_t* kept = seats[seat]->MoveAt(0))
            std::memcpy(&record, kept, sizeof(record));
        if (record.kind != kMovePlay || record.cardId != card->id)
            return false;
    }
    if (next)
        *next = after;
    for (std::size_t k = onTable; !plays && k < seatCount; ++k) {
        if (tracker.thisTrick[k])
            return false;
    }
    // On an empty table both cards must be null. The winner's seat is compared only when there is
    // a lead.
    return tracker.leadCard == lead && tracker.winnerCard == winner && (!lead || tracker.winnerSeat == winnerSeat);
}

void TrickGame::SaveOptionFlags(const wchar_t* root, const wchar_t* first, bool a, const wchar_t* second,
                                bool b) const
{
    WriteOptionElements(root, [=](LwXml& writer) {
        writer.WriteBool(first, a);
        writer.WriteBool(second, b);
    });
}

void TrickGame::LoadOptionFlags(const wchar_t* root, OptionFlag first, OptionFlag second) const
{
    // Starting from the current values means an element the file lacks keeps its setting. Both
    // flags are written back together, and only if the root was found.
    bool read[2] = {*first.value, *second.value};
    const bool found = ReadOptionElements(root, [&](LwXml& reader, const wchar_t* name) {
        for (int i = 0; i < 2; ++i) {
            const wchar_t* element = i == 0 ? first.element : second.element;
            if (StrEqualsIgnoreCase(name, element)) {
                if (const wchar_t* raw = reader.ReadText(element))
                    read[i] = LwXml::ReadBool(raw);
                break;
            }
        }
    });
    if (found) {
        *first.value = read[0];
        *second.value = read[1];
    }
}

// The first byte holds a and the second b, the order ReadOptionFlagsBlock expects: true and false
// give 1, 0.
std::vector<std::uint8_t> TrickGame::OptionFlagsBlock(bool a, bool b)
{
    return {static_cast<std::uint8_t>(a ? 1 : 0), static_cast<std::uint8_t>(b ? 1 : 0)};
}

// On a false result a and b keep their values, so the caller's options survive a rejected block.
bool TrickGame::ReadOptionFlagsBlock(const std::uint8_t* block, std::size_t length, bool& a, bool& b)
{
    // Only a block this program could have sent: two bytes, each 0 or 1.
    if (!block || length != 2 || block[0] > 1 || block[1] > 1)
        return false;
    a = block[0] == 1;
    b = block[1] == 1;
    return true;
}
