#include "smartcard/SmartCardGame.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/Player.h"
#include "framework/TextWindow.h"
#include "lib/LwHelpers.h"
#include "smartcard/SmartCardCommands.h"

#include <algorithm>
#include <map>
#include <string>

using namespace LwLibrary;

namespace {

constexpr unsigned kSeats = 2;

// Offsets from the table's edges.
constexpr std::int32_t kHandInset = 30;
constexpr std::int32_t kLabelInset = 10;
// The label's window ends 105 pixels from the right edge, clear of the bet
// list; it reaches 15 pixels past its text.
constexpr std::int32_t kBetLabelRight = 105 + 15;
constexpr std::int32_t kBetLabelAboveCard = 25;
// The controls start 100 pixels from the table's right edge and, being 50 wide, end 50 pixels from
// it.
constexpr int kControlsRight = 100;
constexpr int kControlWidth = 50;
constexpr int kButtonHeight = 20;
constexpr int kBetListDropHeight = 140;

} // namespace

// The base also gets makerId + 1 and makerId + 2, so a game's string block must hold those two
// entries as well.
SmartCardGame::SmartCardGame(UINT makerId, LwStatusBar* statusBar_, HWND mainWindow, const CardRenderer* renderer_,
                             SmartCardReaderSource source, const Texts& texts_, const std::vector<DWORD>& bets,
                             DWORD firstBet, std::size_t standInCount)
    : CardGame(makerId + 1, statusBar_, kSeats, 0, 1, mainWindow, makerId, makerId + 2, renderer_),
      readerSource(std::move(source)), texts(texts_), betList(false, false),
      drawButton(nullptr, true, false, false), betLabel(std::make_unique<TextWindow>())
{
    Card::ResetSerialCounter();
    for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit) {
        // The ace is entered as 14 because DecodeCardCode reports it so; entered as 1, it would
        // not be found when the card deals it.
        for (std::uint32_t rank = 2; rank <= kRankAceHigh; ++rank)
            deck->AddCard(rank, suit);
    }
    // Numbered after the deck, so that no stand-in shares a card's id.
    standIns = std::make_unique<Hand>(renderer, &app, this);
    for (std::size_t i = 0; i < standInCount; ++i) {
        // standInCards owns the cards for the game's lifetime, while standIns and the seats only
        // hold pointers to them.
        standInCards.push_back(std::make_unique<Card>());
        standIns->AddCard(standInCards.back().get());
    }
    for (unsigned seat = 0; seat < seatCount; ++seat)
        seats[seat] = std::make_unique<Player>(renderer, &app, this);

    // A missing reader is no failure here; StartHand asks the source again.
    if (readerSource)
        reader = readerSource();

    if (betList.Create(mainWindow, kSmartCardBetListId, 0, 0, kControlWidth, kBetListDropHeight)) {
        // Each bet is both the item's text and its data, so SelectedBet gets the number without
        // parsing.
        for (DWORD bet : bets)
            betList.AddItem(std::to_wstring(bet), bet, false);
        betList.Fill(firstBet);
    }
    if (drawButton.Create(mainWindow, kSmartCardDrawId, 0, 0, kControlWidth, kButtonHeight)) {
        drawButton.SetDefaultFont(FW_BOLD);
        drawButton.SetText(app.GetResString(texts.draw));
    }
    betLabel->Create(app);
    betLabel->SetText(app.GetResString(texts.betLabel));
    betLabel->xFlags = kPlaceRight;
    betLabel->xOffset = kBetLabelRight;
    betLabel->yFlags = kPlaceBottom;
    betLabel->yOffset = CardHeightOnTable() + kBetLabelAboveCard;
    // The controls stay hidden until StartHand has found a card.
    betList.Show(false);
    drawButton.Show(false);
}

SmartCardGame::~SmartCardGame()
{
    // The seats must not outlive the stand-ins they may still show.
    for (auto& seat : seats) {
        if (seat)
            seat->Clear();
    }
}

bool SmartCardGame::IsStandIn(const Card* card) const
{
    return std::any_of(standInCards.begin(), standInCards.end(),
                       [card](const std::unique_ptr<Card>& own) { return own.get() == card; });
}

// ---- Table

void SmartCardGame::SetColours(const COLORREF* text, const COLORREF* back)
{
    CardGame::SetColours(text, back);
    // The bet label belongs to this class, so the base call does not colour it.
    betLabel->SetColours(text, back);
}

// Puts the local seat at the bottom and the dealer at the top; a seat number of 2 or more changes
// nothing. SCPoker's override calls this first and then adds its own spacing and click callbacks.
void SmartCardGame::SetPosition(unsigned seat)
{
    if (seat >= seatCount)
        return;
    POSITION = seat;
    DEALER = GetDealerSeat();
    Player& local = *seats[POSITION];
    Player& dealer = *seats[DEALER];
    local.ClearDealer();
    local.SetTooltipCallback(&SmartCardGame::UnitsTooltipCallback);
    // Cleared explicitly, since this seat may have been given the units tooltip when it was the
    // local one.
    dealer.SetTooltipCallback(nullptr);

    // Cards and name share an edge: the name starts 10 pixels from it and the cards 30.
    auto place = [](Player& player, std::uint32_t edge) {
        player.SetHorizontalLayout(kPlaceCentre | kPlaceSpread, 0);
        player.SetVerticalLayout(edge, kHandInset);
        TextWindow& label = player.GetLabel();
        label.xFlags = kPlaceCentre;
        label.xOffset = 0;
        label.yFlags = edge;
        label.yOffset = kLabelInset;
    };
    place(local, kPlaceBottom);
    place(dealer, kPlaceTop);
    // A name's window reaches a few pixels into its cards' row: beneath the
    // hands and clipped by them, it never covers a card's edge.
    for (Player* player : {&local, &dealer}) {
        if (const HWND label = player->GetLabel().GetWindow()) {
            // The clipping bit is added to the existing style so that the label's other style bits
            // survive.
            SetWindowLongPtrW(label, GWL_STYLE, GetWindowLongPtrW(label, GWL_STYLE) | WS_CLIPSIBLINGS);
            ::SetWindowPos(label, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }
    local.Relayout();
    dealer.Relayout();
}

int SmartCardGame::CardHeightOnTable() const
{
    // The stock's hand is made early in the constructor, so the height can be asked for before any
    // seat is laid out.
    return standIns->CardHeight();
}

void SmartCardGame::LayoutTable(int toolbarHeight)
{
    // Runs the derived game's override too, which renews spacing that depends on the card width,
    // before the hands are laid out.
    if (IsGameInProgress())
        SetPosition(POSITION);
    const RECT table = TableArea(toolbarHeight);
    LayoutHands(table);
    const int cardHeight = CardHeightOnTable();
    betLabel->yOffset = cardHeight + kBetLabelAboveCard;
    betLabel->Place(table);
    // With a table ending at 800 by 600 and cards 96 high, the list goes to (700, 454) and the
    // button to (700, 484), whose lower edge at 504 is level with the top of a card lying on the
    // table's bottom edge.
    const int left = table.right - kControlsRight;
    betList.Move(left, table.bottom - cardHeight - 50, kControlWidth, kBetListDropHeight);
    drawButton.Move(left, table.bottom - cardHeight - 20, kControlWidth, kButtonHeight);
}

void SmartCardGame::ShowControls(bool show)
{
    // A double-up disables Draw, so it is enabled again here whenever the controls come back.
    if (show)
        drawButton.Enable(true);
    betList.Show(show);
    drawButton.Show(show);
    betLabel->Show(show);
}

void SmartCardGame::UnitsTooltipCallback(void* game, wchar_t* text, BaseHand*)
{
    if (!game || !text)
        return;
    // The cast back from void* holds because the constructor hands each seat this object as a
    // SmartCardGame pointer.
    auto* self = static_cast<SmartCardGame*>(game);
    const Player* local = self->GetSeat(self->POSITION);
    const std::wstring tip = std::to_wstring(local ? local->score : 0) + self->app.GetResString(self->texts.units);
    // The caller's buffer must have room for kTooltipBufferChars characters; a longer tip is cut.
    StrCopyTruncated(tip.c_str(), text, kTooltipBufferChars);
}

// ---- Cards on the table

void SmartCardGame::ClearSeat(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player)
        return;
    // The pointers are copied first, because Clear empties the entries they come from.
    std::vector<Card*> shown;
    for (const HandEntry& entry : player->Entries())
        shown.push_back(entry.card);
    player->Clear();
    for (Card* card : shown) {
        // Lowered here, or the card would still be marked raised when next dealt and count as one
        // to replace in a poker draw.
        card->raised = false;
        if (IsStandIn(card))
            standIns->AddCard(card);
        else
            deck->AddCard(card);
    }
}

void SmartCardGame::ClearTable()
{
    // Whatever the seats held (a half-read saved game included), afterwards
    // the deck holds its cards once each and the stock every stand-in.
    for (auto& seat : seats)
        seat->Clear();
    while (standIns->RemoveCard(nullptr)) {
    }
    for (const auto& card : standInCards) {
        card->raised = false;
        card->isUp = false;
        standIns->AddCard(card.get());
    }
    deck->Clear();
    // AddCardFromCardCode does not turn cards over, so they must lie face up in the deck before
    // they are dealt.
    deck->TurnAllFaceUp();
}

void SmartCardGame::AddStandIn(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || standIns->Count() == 0)
        return;
    Card* card = standIns->RemoveCard(nullptr);
    card->isUp = false;
    card->raised = false;
    player->AddCard(card);
}

bool SmartCardGame::AddCode(unsigned seat, std::uint8_t code)
{
    Player* player = GetSeat(seat);
    return player && AddCardFromCardCode(*this, *player, code);
}

void SmartCardGame::ReadCredit()
{
    ReadSmartCardCredit(*this, reader.get());
}

void SmartCardGame::ShowWinnings(std::uint32_t winnings, UINT lostText)
{
    // A loss reads no credit, so the score must already have been read after the stake was taken,
    // as SCPoker does in Deal and OfferDoubleUp.
    if (winnings == 0) {
        SetPane(2, app.GetResString(lostText));
        return;
    }
    ReadCredit();
    SetPane(2, std::wstring(app.GetResString(texts.won)) + std::to_wstring(winnings) +
                   app.GetResString(texts.units));
}

DWORD SmartCardGame::SelectedBet() const
{
    // SCPoker narrows this to a byte for the deal command, so bets in the list must not exceed
    // 255.
    return betList.GetSelectedData();
}

// ---- A game on the card

void SmartCardGame::StartHand(bool newGame, bool fromNetwork)
{
    // Held for the whole start, including the message boxes, during which a click or command could
    // otherwise get in.
    BusyGuard guard(busy);
    if (!reader && readerSource)
        reader = readerSource();
    if (!reader) {
        SetState(kStateIdle);
        ShowMessageById(texts.noReader);
        return;
    }
    const std::uint32_t protocol = kProtocolT0;
    // Failure at either step leaves the table as it was and keeps the reader object, so the next
    // start can try to connect again.
    if (!reader->Connect(&protocol) || !reader->IsCardPresent()) {
        SetState(kStateIdle);
        ShowMessageById(texts.noCard);
        return;
    }

    // The stand-ins go back to their stock before the base empties the seats.
    ClearTable();
    CardGame::StartHand(newGame, fromNetwork);
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        seats[seat]->Show(true);
        seats[seat]->GetLabel().Show(true);
        // Both seats lose the dealer mark before one gets it, so two seats never carry it.
        seats[seat]->ClearDealer();
    }
    DEALER = GetDealerSeat();
    seats[DEALER]->SetDealer();
    deck->TurnAllFaceUp();

    betLabel->SetText(app.GetResString(texts.betLabel));
    drawButton.SetText(app.GetResString(texts.draw));
    ShowControls(true);
    // Comes after ShowControls, which enables Draw unconditionally, so that the state decides last
    // which controls are usable.
    SetState(SC_BETWEEN_HANDS);
    // The first bet is checked against the score, so the credit has to be in it before Draw can be
    // pressed.
    ReadCredit();
}

void SmartCardGame::ResetGame()
{
    CardGame::ResetGame();
    SetState(kStateIdle);
    // Only the connection is dropped; the reader object stays for the next StartHand to connect.
    if (reader)
        reader->Disconnect();
    ClearTable();
    ShowControls(false);
}

void SmartCardGame::CardPlaces(std::vector<const BaseHand*>& places) const
{
    CardGame::CardPlaces(places);
    places.push_back(standIns.get());
}

// ---- Saved games

bool SmartCardGame::LoadXml(LwXml& xml)
{
    if (!CardGame::LoadXml(xml))
        return false;
    // Only a table this program writes: the deck's cards, each once, in the
    // deck or a seat (the stand-ins are never written).
    std::map<const Card*, unsigned> found;
    for (const HandEntry& entry : deck->Entries())
        ++found[entry.card];
    for (const auto& seat : seats) {
        for (const HandEntry& entry : seat->Entries())
            ++found[entry.card];
    }
    // Size and count are both needed: with 52 stored cards, a doubled card in place of a missing
    // one gives 51 distinct entries, and a foreign card in its place gives 52 but fails the lookup
    // below.
    bool whole = found.size() == deck->StoredCount();
    for (std::size_t i = 0; whole && i < deck->StoredCount(); ++i) {
        const auto at = found.find(deck->StoredCard(i));
        whole = at != found.end() && at->second == 1;
    }
    // Done for a whole table and a faulty one alike: no loaded hand is resumed, and the scores
    // stay 0 until StartHand reads the credit.
    ClearTable();
    for (auto& seat : seats)
        seat->score = 0;
    STATUS = kStateIdle;
    return whole;
}

bool SmartCardGame::IsReachable() const
{
    // What LoadXml leaves: the whole deck, empty seats, every stand-in in
    // its stock, no hand under way.
    return STATUS == kStateIdle && deck->Count() == deck->StoredCount() &&
           std::all_of(seats.begin(), seats.end(), [](const auto& seat) { return seat->Count() == 0; }) &&
           standIns->Count() == standInCards.size();
}

void SmartCardGame::SaveXml(LwXml& writer)
{
    // The stand-ins are none of the deck's cards, which is all a saved game
    // can name: they leave the seats for the writing and come back after.
    std::vector<std::vector<Card*>> shown(seatCount);
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        Player& player = *seats[seat];
        // The full order is recorded before anything is removed, since RemoveCard changes the
        // entries being walked.
        for (const HandEntry& entry : player.Entries())
            shown[seat].push_back(entry.card);
        for (Card* card : shown[seat]) {
            if (IsStandIn(card))
                player.RemoveCard(card);
        }
    }
    CardGame::SaveXml(writer);
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        Player& player = *seats[seat];
        if (player.Count() == shown[seat].size())
            continue;
        while (player.RemoveCard(nullptr)) {
        }
        for (Card* card : shown[seat])
            player.AddCard(card);
    }
}
