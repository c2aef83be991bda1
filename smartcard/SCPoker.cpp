#include "smartcard/SCPoker.h"

#include "framework/Player.h"
#include "smartcard/SmartCardCommands.h"

#include <array>
#include <cstddef>

using namespace LwLibrary;

namespace {

// The game's string block.
constexpr UINT kTextMaker = 12200;
constexpr UINT kTextDoubleUp = 12203;     // "Do you want to double up?"
constexpr UINT kTextBet = 12204;
constexpr UINT kTextCardNotFound = 12205; // "Unable to find the dealt card."
constexpr UINT kTextDealFailed = 12206;   // "There was a problem dealing the cards."
constexpr UINT kTextDraw = 12207;
constexpr UINT kTextLost = 12208;         // "Too bad. Better luck next time."
constexpr UINT kTextNoCredit = 12210;     // "You do not have enough credit to place this bet."
constexpr UINT kTextNoCard = 12211;
constexpr UINT kTextNoReader = 12212;
constexpr UINT kTextUnits = 12213;
constexpr UINT kTextWon = 12214;
constexpr int kRulesPage = 12299;

constexpr std::size_t kHandSize = 5;
constexpr std::size_t kDealerCards = 4;
constexpr int kDealerCardGap = 10;

} // namespace

const wchar_t* SCPoker::GetName()
{
    return L"Smartcard Poker";
}

int SCPoker::GetIndex()
{
    return kIndex;
}

CardGame* SCPoker::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    try {
        return new SCPoker(statusBar, mainWindow, renderer);
    } catch (...) {
        return nullptr;
    }
}

SCPoker::SCPoker(LwStatusBar* statusBar_, HWND mainWindow, const CardRenderer* renderer_,
                 SmartCardReaderSource source)
    : SmartCardGame(kTextMaker, statusBar_, mainWindow, renderer_, std::move(source),
                    Texts{kTextBet, kTextDraw, kTextUnits, kTextWon, kTextNoCard, kTextNoReader}, {1, 2, 3, 4, 5},
                    1, kDealerCards)
{
}

SCPoker::~SCPoker() = default;

const wchar_t* SCPoker::GetDisplayName() const
{
    return GetName();
}

int SCPoker::GetRulesResourceId() const
{
    return kRulesPage;
}

void SCPoker::SetPosition(unsigned seat)
{
    SmartCardGame::SetPosition(seat);
    if (seat >= seatCount)
        return;
    Player& local = *seats[POSITION];
    local.raiseMode = kRaiseMany;
    local.clickCallback = &CardGame::HandClickCallback;
    // Side by side, so that each face-down card can be picked. Nothing
    // raises them: a raise mode would only shift them down.
    Player& dealer = *seats[DEALER];
    dealer.raiseMode = kRaiseNone;
    dealer.clickCallback = &SCPoker::PickDealerCardCallback;
    dealer.spacing = dealer.CardWidth() + kDealerCardGap;
    local.Relayout();
    dealer.Relayout();
}

void SCPoker::SetState(GameState state)
{
    STATUS = state;
    switch (state) {
    case kStateIdle:
    case SC_BETWEEN_HANDS:
        betList.Enable(true);
        drawButton.Enable(true);
        break;
    case SC_IN_HAND:
        betList.Enable(false);
        drawButton.Enable(true);
        break;
    case SC_DOUBLE_UP:
        drawButton.Enable(false);
        break;
    default:
        break;
    }
}

void SCPoker::OnCommand(int commandId)
{
    // One command at a time: a box of the game may be open.
    if (busy || commandId != kSmartCardDrawId)
        return;
    BusyGuard guard(busy);
    if (STATUS == SC_BETWEEN_HANDS) {
        ClearSeat(POSITION);
        ClearSeat(DEALER);
        STATUS = SC_IN_HAND;
        Deal();
    } else if (STATUS == SC_IN_HAND) {
        Draw();
    }
}

void SCPoker::OnCardClicked(Card* card)
{
    if (busy)
        return;
    BusyGuard guard(busy);
    Player& local = *seats[POSITION];
    if (STATUS != SC_IN_HAND || !card)
        return;
    for (const HandEntry& entry : local.Entries()) {
        if (entry.card == card) {
            local.ToggleRaised(card);
            return;
        }
    }
}

void SCPoker::Deal()
{
    SetPane(2, L"");
    const DWORD bet = SelectedBet();
    if (seats[POSITION]->score < static_cast<std::int32_t>(bet)) {
        // Between hands still: a lower bet can be chosen and dealt.
        SetState(SC_BETWEEN_HANDS);
        ShowMessageById(kTextNoCredit);
        return;
    }
    if (!reader) {
        STATUS = SC_DEALING;
        ShowMessageById(kTextNoReader);
        return;
    }
    SetState(SC_IN_HAND);
    const PokerDealReply reply = PokerDeal(*reader, static_cast<std::uint8_t>(bet));
    if (!reply.accepted) {
        SetState(SC_BETWEEN_HANDS);
        ShowMessageById(kTextDealFailed);
        return;
    }
    if (reply.HandOver())
        SetState(SC_BETWEEN_HANDS);
    ClearSeat(POSITION);
    ClearSeat(DEALER);
    for (std::uint8_t code : reply.cards) {
        if (!AddCode(POSITION, code)) {
            SetState(SC_BETWEEN_HANDS);
            ShowMessageById(kTextCardNotFound);
            return;
        }
    }
    ReadCredit(); // the bet has been taken
}

void SCPoker::Draw()
{
    if (!reader) {
        STATUS = SC_DEALING;
        ShowMessageById(kTextNoReader);
        return;
    }
    Player& local = *seats[POSITION];
    std::array<std::uint8_t, kHandSize> replace{};
    for (std::size_t i = 0; i < replace.size(); ++i) {
        Card* card = local.CardAt(i);
        replace[i] = card && card->raised ? kDrawReplace : kDrawKeep;
        if (card)
            card->raised = false;
    }
    local.Relayout();
    if (!PokerDraw(*reader, replace).accepted) {
        STATUS = SC_DEALING;
        ShowMessageById(kTextDealFailed);
        return;
    }
    ShowResult(POSITION);
}

void SCPoker::ShowResult(unsigned seat)
{
    if (!reader) {
        STATUS = SC_DEALING;
        ShowMessageById(kTextNoReader);
        return;
    }
    const PokerResultReply reply = PokerResult(*reader);
    if (!reply.accepted) {
        STATUS = SC_DEALING;
        ShowMessageById(kTextDealFailed);
        return;
    }
    ClearSeat(seat);
    // The dealer's four cards come in the order 3, 2, 1, 0.
    static constexpr std::array<std::size_t, kDealerCards> dealerOrder{3, 2, 1, 0};
    static constexpr std::array<std::size_t, kHandSize> localOrder{0, 1, 2, 3, 4};
    const std::size_t* order = seat == POSITION ? localOrder.data() : dealerOrder.data();
    const std::size_t count = seat == POSITION ? localOrder.size() : dealerOrder.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!AddCode(seat, reply.cards[order[i]])) {
            STATUS = SC_DEALING;
            ShowMessageById(kTextCardNotFound);
            return;
        }
    }
    // A double-up just played is over: only a new accept below keeps the
    // state, else a lost pick would leave Draw disabled for good.
    if (STATUS == SC_DOUBLE_UP)
        STATUS = SC_DEALING;
    if (reply.winnings != 0) {
        ShowWinnings(reply.winnings, kTextLost);
        OfferDoubleUp();
    } else {
        ShowWinnings(0, kTextLost);
    }
    if (STATUS != SC_DOUBLE_UP)
        SetState(SC_BETWEEN_HANDS);
}

void SCPoker::OfferDoubleUp()
{
    if (!reader) {
        SetState(kStateIdle);
        ShowMessageById(kTextNoReader);
        return;
    }
    if (!AskYesNoById(kTextDoubleUp)) {
        DoubleUpAnswer(*reader, false);
        ReadCredit();
        STATUS = SC_DEALING; // ShowResult ends the round
        return;
    }
    SetState(SC_DOUBLE_UP);
    const OneCardReply reply = DoubleUpAnswer(*reader, true);
    if (!reply.accepted) {
        SetState(SC_BETWEEN_HANDS);
        ShowMessageById(kTextDealFailed);
        return;
    }
    // The winnings are at stake again: they have left the credit, and a
    // lost pick reads no credit afterwards.
    ReadCredit();
    ClearSeat(POSITION);
    if (!AddCode(POSITION, reply.card)) {
        SetState(SC_BETWEEN_HANDS);
        ShowMessageById(kTextCardNotFound);
    }
    ClearSeat(DEALER);
    for (std::size_t i = 0; i < kDealerCards; ++i)
        AddStandIn(DEALER);
}

void SCPoker::PickDealerCardCallback(void* game, BaseHand*, Card* card)
{
    // The hands' context is the game as SmartCardGame made them.
    if (game)
        static_cast<SCPoker*>(static_cast<SmartCardGame*>(game))->PickDealerCard(card);
}

void SCPoker::PickDealerCard(Card* card)
{
    // Only a face-down card of an accepted double-up is a pick.
    if (busy || STATUS != SC_DOUBLE_UP || !card || !IsStandIn(card))
        return;
    BusyGuard guard(busy);
    if (!reader) {
        SetState(kStateIdle);
        ShowMessageById(kTextNoReader);
        return;
    }
    const Player& dealer = *seats[DEALER];
    std::size_t position = dealer.Count();
    for (std::size_t i = 0; i < dealer.Count(); ++i) {
        if (dealer.CardAt(i) == card)
            position = i;
    }
    if (position >= kDealerCards)
        return;
    // Refused: nothing shown, nothing changed; another card may be picked.
    if (DoubleUpPick(*reader, static_cast<std::uint8_t>(position)).accepted)
        ShowResult(DEALER);
}
