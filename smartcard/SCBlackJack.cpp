#include "smartcard/SCBlackJack.h"

#include "framework/Player.h"
#include "smartcard/SmartCardCommands.h"

#include <cstddef>

using namespace LwLibrary;

namespace {

// The game's string block.
constexpr UINT kTextMaker = 12100;
constexpr UINT kTextBet = 12103;
constexpr UINT kTextCardNotFound = 12104; // "Unable to find the dealt card."
constexpr UINT kTextDealFailed = 12105;   // "There was a problem dealing the cards."
constexpr UINT kTextDraw = 12106;
constexpr UINT kTextStandFailed = 12107;  // "There was a problem finishing the hand."
constexpr UINT kTextHold = 12108;
constexpr UINT kTextLost = 12109;         // "Too bad. Better luck next time."
constexpr UINT kTextNoCredit = 12110;     // "You do not have enough credit to place this bet."
constexpr UINT kTextNoCard = 12111;
constexpr UINT kTextNoReader = 12112;
constexpr UINT kTextUnits = 12113;
constexpr UINT kTextWon = 12114;
constexpr int kRulesPage = 12199;

// Even bets from 2 to 50.
std::vector<DWORD> Bets()
{
    std::vector<DWORD> bets;
    for (DWORD bet = 2; bet <= 50; bet += 2)
        bets.push_back(bet);
    return bets;
}

} // namespace

const wchar_t* SCBlackJack::GetName()
{
    return L"Smartcard Blackjack";
}

int SCBlackJack::GetIndex()
{
    return kIndex;
}

CardGame* SCBlackJack::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    try {
        return new SCBlackJack(statusBar, mainWindow, renderer);
    } catch (...) {
        return nullptr;
    }
}

SCBlackJack::SCBlackJack(LwStatusBar* statusBar_, HWND mainWindow, const CardRenderer* renderer_,
                         SmartCardReaderSource source)
    : SmartCardGame(kTextMaker, statusBar_, mainWindow, renderer_, std::move(source),
                    Texts{kTextBet, kTextDraw, kTextUnits, kTextWon, kTextNoCard, kTextNoReader}, Bets(), 2, 1),
      holdButton(nullptr, true, false, false)
{
    if (holdButton.Create(mainWindow, kSmartCardHoldId, 0, 0, 50, 20)) {
        holdButton.SetDefaultFont(FW_BOLD);
        holdButton.SetText(app.GetResString(kTextHold));
    }
    holdButton.Show(false);
}

SCBlackJack::~SCBlackJack() = default;

const wchar_t* SCBlackJack::GetDisplayName() const
{
    return GetName();
}

int SCBlackJack::GetRulesResourceId() const
{
    return kRulesPage;
}

void SCBlackJack::LayoutTable(int toolbarHeight)
{
    SmartCardGame::LayoutTable(toolbarHeight);
    const RECT table = TableArea(toolbarHeight);
    holdButton.Move(table.right - 100, table.bottom - CardHeightOnTable() + 10, 50, 20);
}

void SCBlackJack::ShowControls(bool show)
{
    SmartCardGame::ShowControls(show);
    holdButton.SetText(app.GetResString(kTextHold));
    holdButton.Show(show);
}

void SCBlackJack::SetState(GameState state)
{
    STATUS = state;
    if (state == SC_IN_HAND) {
        betList.Enable(false);
        holdButton.Enable(true);
    } else if (state == SC_BETWEEN_HANDS) {
        betList.Enable(true);
        holdButton.Enable(false);
    }
}

void SCBlackJack::OnCommand(int commandId)
{
    // One command at a time: a box of the game may be open.
    if (busy)
        return;
    BusyGuard guard(busy);
    if (commandId == kSmartCardDrawId) {
        // Nothing goes to the card before a start has connected it.
        if (STATUS == SC_BETWEEN_HANDS) {
            ClearSeat(POSITION);
            ClearSeat(DEALER);
            STATUS = SC_DEALING;
        }
        if (STATUS == SC_IN_HAND)
            Hit();
        else if (STATUS == SC_DEALING)
            Deal();
    } else if (commandId == kSmartCardHoldId) {
        // Hold is enabled only while a hand runs.
        if (STATUS == SC_IN_HAND)
            Stand();
    }
}

void SCBlackJack::Deal()
{
    SetPane(2, L"");
    const DWORD bet = SelectedBet();
    if (seats[POSITION]->score < static_cast<std::int32_t>(bet)) {
        // Still dealing: a lower bet can be chosen and dealt.
        ShowMessageById(kTextNoCredit);
        return;
    }
    if (!reader) {
        ShowMessageById(kTextNoReader);
        return;
    }
    SetState(SC_IN_HAND);
    const BlackjackDealReply reply = BlackjackDeal(*reader, static_cast<std::uint8_t>(bet));
    if (!reply.accepted) {
        SetState(SC_BETWEEN_HANDS);
        ShowMessageById(kTextDealFailed);
        return;
    }
    if (reply.HandOver())
        SetState(SC_BETWEEN_HANDS);

    ClearSeat(POSITION);
    ClearSeat(DEALER);
    AddStandIn(DEALER);
    if (!AddCode(POSITION, reply.cards[0]) || !AddCode(POSITION, reply.cards[1]) ||
        !AddCode(DEALER, reply.cards[2])) {
        SetState(SC_BETWEEN_HANDS);
        ShowMessageById(kTextCardNotFound);
        return;
    }
    ReadCredit(); // the bet has been taken
    if (STATUS == SC_IN_HAND)
        holdButton.Enable(true);
    else
        Stand(); // a natural decided the hand at the deal
}

void SCBlackJack::Hit()
{
    if (!reader) {
        ShowMessageById(kTextNoReader);
        return;
    }
    betList.Enable(false);
    const OneCardReply reply = BlackjackHit(*reader);
    if (!reply.accepted) {
        SetState(SC_BETWEEN_HANDS);
        ShowMessageById(kTextDealFailed);
        return;
    }
    if (reply.HandOver())
        SetState(SC_BETWEEN_HANDS);
    if (!AddCode(POSITION, reply.card)) {
        SetState(SC_BETWEEN_HANDS);
        ShowMessageById(kTextCardNotFound);
        return;
    }
    // Bust: the card took the stake at the deal, so the credit stands.
    if (STATUS != SC_IN_HAND)
        ShowMessageById(kTextLost);
}

void SCBlackJack::Stand()
{
    SetState(SC_BETWEEN_HANDS);
    if (!reader) {
        ShowMessageById(kTextNoReader);
        return;
    }
    const BlackjackStandReply reply = BlackjackStand(*reader);
    if (!reply.accepted) {
        ShowMessageById(kTextStandFailed);
        return;
    }
    // The face-up card stays out of the deck meanwhile: a hole card that
    // names it again is skipped like any card that cannot be shown.
    Player& dealer = *seats[DEALER];
    Card* faceUp = dealer.TopCard();
    if (faceUp && !IsStandIn(faceUp))
        dealer.RemoveCard(faceUp);
    else
        faceUp = nullptr;
    ClearSeat(DEALER);
    AddCode(DEALER, reply.dealer[0]);
    dealer.AddCard(faceUp);
    for (std::size_t i = 1; i < reply.dealer.size(); ++i) {
        if (reply.dealer[i] != 0)
            AddCode(DEALER, reply.dealer[i]);
    }
    ShowWinnings(reply.winnings, kTextLost);
}
