#include "games/table/Comet.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/GameTexts.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "framework/TextWindow.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

using namespace LwLibrary;

namespace {

// The game's string block.
constexpr UINT kTextMaker = 10300;
constexpr UINT kTextInternalName = 10301;
constexpr UINT kTextDisplayName = 10302;
constexpr int kRulesPage = 10399;

constexpr unsigned kCardsPerSeat = 12;
constexpr unsigned kDealsPerGame = 8;

constexpr std::uint32_t kRankAceLow = 1;
constexpr std::uint32_t kRankSeven = 7;
constexpr std::uint32_t kRankNine = 9;
constexpr std::uint32_t kRankKing = 13;
// No card of the suit: every card of it would be no higher.
constexpr std::uint32_t kNoneHeld = kRankKing;

constexpr std::int32_t kKingPoints = 1;
constexpr std::int32_t kCometPoints = 2;

// The rows of the three-row seat layout.
constexpr std::size_t kRowLocal = 0;
constexpr std::size_t kRowMiddle = 1;
constexpr std::size_t kRowAcross = 2;
// The side hands stand this far from the edge, their labels a card width further in.
constexpr std::int32_t kSideInset = 10;
constexpr std::int32_t kSideLabelInset = 30;

// The rank that continues a run after this one; 0 after a seven (there are
// no eights) or a king.
std::uint32_t NextRank(std::uint32_t rank)
{
    return rank == kRankSeven || rank >= kRankKing ? 0 : rank + 1;
}

} // namespace

// ---- Registry

const wchar_t* Comet::GetName()
{
    return L"Comet";
}

int Comet::GetIndex()
{
    return kIndex;
}

CardGame* Comet::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<Comet>(statusBar, mainWindow, renderer);
}

// ---- Construction

Comet::Comet(LwStatusBar* statusBar_, HWND mainWindow, const CardRenderer* renderer_)
    : CardGame(kTextInternalName, statusBar_, kSeats, kCardsPerSeat, kDealsPerGame, mainWindow, kTextMaker,
               kTextDisplayName, renderer_)
{
    // Every program at a table numbers the deck alike: the aces, then the
    // kings down to the twos without the eights, clubs to spades in a rank.
    Card::ResetSerialCounter();
    const std::uint32_t ranks[] = {kRankAceLow, 13, 12, 11, 10, 9, 7, 6, 5, 4, 3, 2};
    for (std::uint32_t rank : ranks) {
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            deck->AddCard(rank, suit);
    }
    currentPile = std::make_unique<Hand>(renderer, &app, this);
    currentPile->SetTooltipCallback(&CardGame::CardCountTooltipCallback);
    for (unsigned seat = 0; seat < kSeats; ++seat)
        MakeSeat(seat);
    // A table laid out from the start, before the shell names the user's seat.
    SetPosition(0);
}

Comet::~Comet() = default;

const wchar_t* Comet::GetDisplayName() const
{
    return L"Comet";
}

int Comet::GetRulesResourceId() const
{
    return kRulesPage;
}

// ---- Table

void Comet::SetPosition(unsigned seat)
{
    if (seat >= seatCount)
        return;
    POSITION = seat;
    leftSeat = (seat + 1) % kSeats;
    acrossSeat = (leftSeat + 1) % kSeats;
    rightSeat = (acrossSeat + 1) % kSeats;
    LayoutSeats(3);
    const std::int32_t w = renderer && *renderer ? (*renderer)->GetCardWidth() : 0;

    const std::uint32_t middle = static_cast<std::uint32_t>(seatAlign[kRowMiddle]);
    currentPile->SetHorizontalLayout(kPlaceCentre, 0);
    currentPile->SetVerticalLayout(middle, seatHandOffset[kRowMiddle]);

    auto place = [this](unsigned s, std::size_t row, std::uint32_t handX, std::int32_t handXOffset,
                        std::uint32_t handYExtra, std::uint32_t labelX, std::int32_t labelXOffset) {
        Player& player = *seats[s];
        player.SetHorizontalLayout(handX, handXOffset);
        player.SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[row]) | handYExtra, seatHandOffset[row]);
        TextWindow& label = player.GetLabel();
        label.xFlags = labelX;
        label.xOffset = labelXOffset;
        label.yFlags = static_cast<std::uint32_t>(seatAlign[row]);
        label.yOffset = seatLabelOffset[row];
        const bool local = s == POSITION;
        player.clickCallback = local ? &CardGame::HandClickCallback : nullptr;
        player.raiseMode = local ? kRaiseOne : kRaiseNone;
    };
    place(POSITION, kRowLocal, kPlaceCentre | kPlaceSpread, 0, 0, kPlaceCentre, 0);
    place(leftSeat, kRowMiddle, kPlaceLeft, kSideInset, kPlaceSpread, kPlaceLeft, w + kSideLabelInset);
    place(acrossSeat, kRowAcross, kPlaceCentre | kPlaceSpread, 0, 0, kPlaceCentre, 0);
    place(rightSeat, kRowMiddle, kPlaceRight, kSideInset, kPlaceSpread, kPlaceRight, w + kSideLabelInset);

    for (auto& player : seats)
        player->Relayout();
    currentPile->Relayout();
}

void Comet::SetColours(const COLORREF* text, const COLORREF* back)
{
    CardGame::SetColours(text, back);
    currentPile->SetColours(text, back);
}

void Comet::LayoutTable(int toolbarHeight)
{
    if (IsGameInProgress())
        SetPosition(POSITION);
    const RECT area = TableArea(toolbarHeight);
    LayoutHands(area);
    currentPile->Layout(area);
}

void Comet::ShowTable()
{
    CardGame::ShowTable();
    currentPile->Show(true);
    for (auto& player : seats)
        player->Show(true);
    RefreshTurnStatus();
}

void Comet::ResetGame()
{
    CardGame::ResetGame();
    currentPile->Show(false);
}

// ---- The deal

void Comet::StartHand(bool newGame, bool fromNetwork)
{
    CardGame::StartHand(newGame, fromNetwork);
    currentPile->Clear();
    cometHolder = 0;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        for (const HandEntry& entry : seats[seat]->Entries()) {
            if (entry.card->rank == kRankKing)
                kingList[entry.card->suit] = seat;
            if (IsComet(entry.card))
                cometHolder = seat;
        }
        UpdateLowestRanks(seat);
    }
    // The computer player walks its hand in order: every program of a table
    // must hold the other seats' cards in the same order.
    SortHands();
    seats[POSITION]->TurnAllFaceUp();
    STATUS = kStatePlaying;
    // Through SetTurn, so that a computer seat waits its delay before the
    // first card as before every other.
    SetTurn(TURN, false);
    ShowTable();
}

// ---- The rules

bool Comet::IsComet(const Card* card)
{
    return card && card->rank == kRankNine && card->suit == kSuitDiamonds;
}

Card* Comet::FindNextInRun(unsigned seat) const
{
    const Card* top = currentPile->TopCard();
    const Player* player = GetSeat(seat);
    if (!top || !player)
        return nullptr;
    const std::uint32_t next = NextRank(top->rank);
    return next == 0 ? nullptr : player->FindCard(top->suit, next);
}

bool Comet::CanPlayAfterStop(unsigned seat, const Card& card) const
{
    if (IsComet(&card))
        return true;
    return seat < kSeats && card.suit <= kSuitSpades && rankLists[seat][card.suit] >= card.rank;
}

void Comet::UpdateLowestRanks(unsigned seat)
{
    if (seat >= kSeats)
        return;
    RankList& lowest = rankLists[seat];
    for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
        lowest[suit] = kNoneHeld;
    for (const HandEntry& entry : seats[seat]->Entries()) {
        const Card& card = *entry.card;
        if (card.suit <= kSuitSpades && card.rank < lowest[card.suit])
            lowest[card.suit] = card.rank;
    }
}

bool Comet::IsLegalPlay(unsigned seat, const Card& card) const
{
    const Player* player = GetSeat(seat);
    if (!player || player->FindCardById(card.id) != &card)
        return false;
    // The next card of the run, when the seat has it, is the only play;
    // when another seat has it, that seat is the one to play.
    if (const Card* next = FindNextInRun(seat))
        return &card == next;
    if (NextTurn(seat) != seat)
        return false;
    return CanPlayAfterStop(seat, card);
}

unsigned Comet::NextTurn(unsigned player) const
{
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        if (FindNextInRun(seat))
            return seat;
    }
    return player;
}

// ---- The user's click

void Comet::OnCardClicked(Card* card)
{
    BusyGuard guard(busy);
    if (STATUS != kStatePlaying || !card)
        return;
    if (TURN != POSITION) {
        ShowTurnStatus(false, true);
        return;
    }
    Player& local = *seats[POSITION];
    // The card chosen before is still on its way: a second quick click
    // would otherwise become the seat's next play after a stop.
    if (local.MoveCount() > 0 || local.FindCardById(card->id) != card)
        return;
    if (!singleClickPlay && !card->raised) {
        local.ToggleRaised(card);
        return;
    }
    if (!IsLegalPlay(POSITION, *card)) {
        ShowMessageById(kTextCardNotAllowed);
        return;
    }
    SubmitPlay(POSITION, card, true);
}

// ---- Applying plays

void Comet::ApplyQueuedPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->MoveCount() == 0)
        return;
    // The framework checks the record against the rules and refuses it, or
    // plays its card; a play's record then goes at once, as the next play
    // after a stop is the same seat's.
    const std::size_t queued = player->MoveCount();
    CardGame::ApplyQueuedPlay(seat);
    if (player->MoveCount() == queued)
        player->PopMove();
}

void Comet::PlayCard(unsigned seat, Card* card)
{
    if (seat >= kSeats || !card)
        return;
    Player& hand = *seats[seat];
    if (hand.FindCardById(card->id) != card)
        return;
    if (card->rank == kRankKing && card->suit <= kSuitSpades) {
        hand.score += kKingPoints;
        kingList[card->suit] = seat;
    } else if (IsComet(card)) {
        cometHolder = kSeats;
        hand.score += kCometPoints;
    }
    card->raised = false;
    card->isUp = true;
    hand.RemoveCard(card);
    currentPile->AddCard(card);
    UpdateLowestRanks(seat);
    PlayCardSound();

    if (hand.Count() == 0) {
        for (unsigned step = 1; step < kSeats; ++step) {
            Player& other = *seats[(seat + step) % kSeats];
            hand.score += static_cast<std::int32_t>(other.Count());
            // An unplayed comet gives each of the others a point, its holder too.
            if (cometHolder < kSeats)
                other.score += 1;
        }
        DELAY = kHandPauseTicks;
        SetPane(1, app.GetResString(kTextHandOver));
        STATUS = kStateHandOver;
    } else {
        SetTurn(NextTurn(seat), false);
    }
    RefreshScoresWindow();
}

// ---- Saved state

void Comet::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"COMET");
    CardGame::SaveXml(writer);
    writer.BeginElement(L"KINGLIST");
    for (std::uint32_t seat : kingList)
        writer.WriteUInt(L"HAVEKING", seat);
    writer.EndElement();
    writer.BeginElement(L"CURRENT");
    currentPile->SaveXml(writer, *deck);
    writer.EndElement();
    for (const RankList& lowest : rankLists) {
        writer.BeginElement(L"RANKLIST");
        for (std::uint32_t rank : lowest)
            writer.WriteUInt(L"RANK", rank);
        writer.EndElement();
    }
    writer.WriteUInt(L"HASCOMET", cometHolder);
    writer.EndElement();
}

bool Comet::LoadXml(LwXml& reader)
{
    currentPile->Clear();
    bool sawCardGame = false;
    bool sawCurrent = false;
    bool inKingList = false;
    bool inCurrent = false;
    std::size_t kings = 0;
    std::size_t rankListsSeen = 0;
    std::size_t ranks = 0;

    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"COMET")) {
            if (!end)
                continue;
            // The common part and the pile are what the game is; the rest
            // follows from the cards.
            if (!sawCardGame || !sawCurrent)
                return false;
            RecomputeFromCards();
            return true;
        }
        if (StrEqualsIgnoreCase(name, L"KINGLIST")) {
            inKingList = !end;
            continue;
        }
        if (StrEqualsIgnoreCase(name, L"CURRENT")) {
            inCurrent = !end;
            continue;
        }
        if (end)
            continue;
        if (StrEqualsIgnoreCase(name, L"CARDGAME")) {
            if (!CardGame::LoadXml(reader))
                return false;
            sawCardGame = true;
        } else if (StrEqualsIgnoreCase(name, L"HAVEKING")) {
            if (!inKingList)
                continue;
            if (kings >= kingList.size())
                return false;
            kingList[kings++] = std::min<std::uint32_t>(ReadSavedNumber(reader, name), kSeats - 1);
        } else if (StrEqualsIgnoreCase(name, L"HAND")) {
            if (!inCurrent)
                continue;
            currentPile->Clear();
            if (!currentPile->LoadXml(reader, *deck))
                return false;
            sawCurrent = true;
        } else if (StrEqualsIgnoreCase(name, L"RANKLIST")) {
            if (rankListsSeen >= kSeats)
                return false;
            ++rankListsSeen;
            ranks = 0;
        } else if (StrEqualsIgnoreCase(name, L"RANK")) {
            // A rank with no list to go into is no file this game wrote.
            if (rankListsSeen == 0 || ranks >= rankLists[0].size())
                return false;
            rankLists[rankListsSeen - 1][ranks++] = Card::ToRank(ReadSavedNumber(reader, name));
        } else if (StrEqualsIgnoreCase(name, L"HASCOMET")) {
            cometHolder = std::min<std::uint32_t>(ReadSavedNumber(reader, name), kSeats);
        }
    }
    return false;
}

void Comet::RecomputeFromCards()
{
    // The lowest ranks decide what may be played and the comet's place how
    // a hand is scored: both are taken from the cards, not from the file.
    cometHolder = kSeats;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        for (const HandEntry& entry : seats[seat]->Entries()) {
            if (IsComet(entry.card))
                cometHolder = seat;
            // A king still held names its seat; a played one keeps the file's.
            if (entry.card->rank == kRankKing && entry.card->suit <= kSuitSpades)
                kingList[entry.card->suit] = seat;
        }
        UpdateLowestRanks(seat);
        rankLists[seat][kSuitNone] = 0;
    }
    kingList[kSuitNone] = 0;
}

void Comet::CardPlaces(std::vector<const BaseHand*>& places) const
{
    CardGame::CardPlaces(places);
    places.push_back(currentPile.get());
}

bool Comet::IsReachable() const
{
    // Saving is offered while a hand is played, during the pause after it
    // and once the eighth is over.
    const bool handOver = STATUS == kStateHandOver || STATUS == kStateGameOver;
    if (STATUS != kStatePlaying && !handOver)
        return false;
    if (!CardGame::IsReachable() || cardsPerDeal != kCardsPerSeat || deck->Count() != 0)
        return false;
    if (STATUS == kStateGameOver ? GAME != 0 : GAME < 1 || GAME > kDealsPerGame)
        return false;
    const unsigned longestDelay = STATUS == kStatePlaying   ? kComputerDelayTicks
                                  : STATUS == kStateHandOver ? kHandPauseTicks
                                                             : 0;
    if (DELAY > longestDelay)
        return false;

    // The pile face up, the other seats' cards face down; no empty hand
    // while a hand is played, and exactly one once it is over.
    unsigned emptyHands = 0;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const Player& player = *seats[seat];
        if (player.Count() == 0)
            ++emptyHands;
        if (player.score < 0)
            return false;
        if (seat != POSITION && std::any_of(player.Entries().begin(), player.Entries().end(),
                                            [](const HandEntry& entry) { return entry.card->isUp; }))
            return false;
    }
    const std::vector<HandEntry>& pile = currentPile->Entries();
    if (std::any_of(pile.begin(), pile.end(), [](const HandEntry& entry) { return !entry.card->isUp; }))
        return false;
    if (emptyHands != (handOver ? 1u : 0u))
        return false;

    // Whenever the next card of a run was in a hand, it was played next.
    for (std::size_t i = 0; i + 1 < pile.size(); ++i) {
        const Card& card = *pile[i].card;
        const std::uint32_t next = NextRank(card.rank);
        if (next == 0)
            continue;
        bool playedBefore = false;
        for (std::size_t j = 0; j < i && !playedBefore; ++j)
            playedBefore = pile[j].card->suit == card.suit && pile[j].card->rank == next;
        const Card& after = *pile[i + 1].card;
        if (!playedBefore && (after.suit != card.suit || after.rank != next))
            return false;
    }

    // A play on its way only from the seat to play, one, and one it may make.
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const Player& player = *seats[seat];
        if (player.MoveCount() == 0)
            continue;
        if (STATUS != kStatePlaying || seat != TURN || player.MoveCount() > 1)
            return false;
        const MoveRecord record = ReadMove<MoveRecord>(player.FrontMove());
        const Card* card = player.FindCardById(record.cardId);
        if (record.kind != kMovePlay || record.seat != seat || !card || !IsLegalPlay(seat, *card))
            return false;
    }

    if (STATUS == kStatePlaying) {
        // The first card is the seat's after the dealer; then the holder of
        // the next card plays, or the seat that played keeps the turn.
        if (pile.empty())
            return TURN == (DEALER + 1) % kSeats;
        for (unsigned seat = 0; seat < kSeats; ++seat) {
            if (FindNextInRun(seat))
                return TURN == seat;
        }
    }
    return true;
}
