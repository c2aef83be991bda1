#include "games/table/War.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/GameTexts.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

using namespace LwLibrary;

namespace {

// The game's string block.
constexpr UINT kTextMaker = 11800;
constexpr UINT kTextInternalName = 11801;
constexpr UINT kTextDisplayName = 11802;
constexpr UINT kTextMayNotTake = 11803;  // "You may not take the cards"
constexpr int kRulesPage = 11899;

constexpr unsigned kSeats = 2;
constexpr unsigned kCardsPerSeat = 26;
constexpr std::int32_t kPointsPerCard = 10;

// The rows of the four-row seat layout.
constexpr std::size_t kRowLocalHand = 0;
constexpr std::size_t kRowLocalCurrent = 1;
constexpr std::size_t kRowOpponentCurrent = 2;
constexpr std::size_t kRowOpponentHand = 3;
constexpr std::int32_t kDiscardsInset = 30;

} // namespace

// ---- Registry

const wchar_t* War::GetName()
{
    return L"War";
}

int War::GetIndex()
{
    return kIndex;
}

CardGame* War::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<War>(statusBar, mainWindow, renderer);
}

// ---- Construction

War::War(LwStatusBar* statusBar_, HWND mainWindow, const CardRenderer* renderer_)
    : CardGame(kTextInternalName, statusBar_, kSeats, kCardsPerSeat, 1, mainWindow, kTextMaker, kTextDisplayName,
               renderer_),
      optionsPage(&app), current(seatCount), discards(seatCount), needCards(seatCount, 1),
      warCards(kDefaultWarCards), opponent(0), fullGame(false)
{
    // Every program at a table numbers the pack alike: aces first, then
    // down to the twos, clubs to spades within a rank.
    Card::ResetSerialCounter();
    for (std::uint32_t rank = kRankAceHigh; rank >= 2; --rank) {
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            deck->AddCard(rank, suit);
    }
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        MakeSeat(seat);
        current[seat] = std::make_unique<Hand>(renderer, &app, this);
        discards[seat] = std::make_unique<Hand>(renderer, &app, this);
        discards[seat]->SetTooltipCallback(&CardGame::CardCountTooltipCallback);
    }
}

War::~War() = default;

const wchar_t* War::GetDisplayName() const
{
    return L"War";
}

int War::GetRulesResourceId() const
{
    return kRulesPage;
}

// ---- Table

void War::SetPosition(unsigned seat)
{
    if (seat >= seatCount)
        return;
    POSITION = seat;
    opponent = (seat + 1) % seatCount;
    LayoutSeats(4);

    auto row = [this](BaseHand& hand, std::size_t index, std::uint32_t xFlags, std::int32_t xOffset) {
        hand.SetHorizontalLayout(xFlags, xOffset);
        hand.SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[index]), seatHandOffset[index]);
    };
    auto label = [this](Player& player, std::size_t index) {
        TextWindow& text = player.GetLabel();
        text.xFlags = kPlaceCentre;
        text.xOffset = 0;
        text.yFlags = static_cast<std::uint32_t>(seatAlign[index]);
        text.yOffset = seatLabelOffset[index];
    };

    Player& local = *seats[POSITION];
    Player& other = *seats[opponent];
    local.clickCallback = &CardGame::HandClickCallback;
    other.clickCallback = nullptr;
    row(local, kRowLocalHand, kPlaceCentre, 0);
    row(other, kRowOpponentHand, kPlaceCentre, 0);
    label(local, kRowLocalHand);
    label(other, kRowOpponentHand);

    current[POSITION]->clickCallback = &War::TakeCardsClickCallback;
    current[opponent]->clickCallback = nullptr;
    row(*current[POSITION], kRowLocalCurrent, kPlaceCentre | kPlaceSpread, 0);
    row(*current[opponent], kRowOpponentCurrent, kPlaceCentre | kPlaceSpread, 0);

    discards[POSITION]->clickCallback = nullptr;
    discards[opponent]->clickCallback = nullptr;
    row(*discards[POSITION], kRowLocalHand, kPlaceRight, kDiscardsInset);
    row(*discards[opponent], kRowOpponentHand, kPlaceRight, kDiscardsInset);

    for (unsigned s = 0; s < seatCount; ++s) {
        seats[s]->Relayout();
        current[s]->Relayout();
        discards[s]->Relayout();
    }
}

void War::SetSortOrder(unsigned order)
{
    // A stack is played from the top in the order it was dealt: sorting it
    // would choose the user's cards, and at an online table the other
    // program would no longer know which card is on top.
    sortOrder = order;
}

void War::SetColours(const COLORREF* text, const COLORREF* back)
{
    CardGame::SetColours(text, back);
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        current[seat]->SetColours(text, back);
        discards[seat]->SetColours(text, back);
    }
}

void War::LayoutTable(int toolbarHeight)
{
    if (IsGameInProgress())
        SetPosition(POSITION);
    const RECT area = TableArea(toolbarHeight);
    LayoutHands(area);
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        current[seat]->Layout(area);
        discards[seat]->Layout(area);
    }
}

void War::ShowTable()
{
    CardGame::ShowTable();
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        current[seat]->Show(true);
        discards[seat]->Show(true);
        seats[seat]->Show(true);
    }
}

void War::ResetGame()
{
    CardGame::ResetGame();
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        current[seat]->Show(false);
        discards[seat]->Show(false);
    }
}

void War::ClearPiles()
{
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        current[seat]->Clear();
        discards[seat]->Clear();
        needCards[seat] = 1;
    }
}

// ---- The deal

void War::StartHand(bool newGame, bool fromNetwork)
{
    CardGame::StartHand(newGame, fromNetwork);
    // One deal is the whole game: whatever starts it (a next-hand frame
    // from the table too), no score outlives the won piles it counted.
    for (auto& seat : seats)
        seat->score = 0;
    ClearPiles();
    // Whatever is still queued belongs to the game before: nobody at the
    // table can have moved in this one yet, and what was left over need not
    // be the same in every program.
    for (auto& seat : seats) {
        while (seat->MoveCount() > 0)
            seat->PopMove();
    }
    STATUS = kStatePlaying;
    TURN = opponent;
    ShowTable();
}

// ---- The user's clicks

void War::OnCardClicked(Card*)
{
    BusyGuard guard(busy);
    if (STATUS != kStatePlaying)
        return;
    // The stack reports its top card, but earlier clicks may already have
    // named it: each click puts down the next card the seat still owes.
    if (needCards[POSITION] > QueuedPlays(POSITION)) {
        if (Card* card = NextUnnamedCard(POSITION)) {
            SubmitPlay(POSITION, card, true);
            TURN = POSITION;
            DELAY = computerDelay;
        }
        return;
    }
    if (needCards[POSITION] > 0)
        return; // everything owed is on its way
    // Only a card that fights is compared: a conceded card lies face down.
    if (needCards[opponent] == 0 && Outranks(opponent, POSITION))
        ShowMessageById(kTextNotYourTurn);
}

void War::TakeCardsClickCallback(void* game, BaseHand*, Card*)
{
    if (game)
        static_cast<War*>(game)->TryTakeCards();
}

void War::TryTakeCards()
{
    BusyGuard guard(busy);
    if (STATUS != kStatePlaying || needCards[POSITION] != 0)
        return;
    if (needCards[opponent] != 0 || !Outranks(POSITION, opponent)) {
        ShowMessageById(kTextMayNotTake);
        return;
    }
    if (HasQueuedTake(POSITION))
        return;
    SubmitPlay(POSITION, nullptr, true);
    DELAY = computerDelay;
    TURN = POSITION;
}

// ---- Applying moves

// Every record a correct program makes is applied or waits here: the clicks
// and the computer player put down only what is owed and take only a won
// battle, and both programs see each seat's records in the order it made
// them. Anything else is refused.
War::Verdict War::Judge(unsigned seat, const MoveRecord& record) const
{
    if (record.kind != kMovePlay || record.seat != seat || seat >= seatCount)
        return Verdict::Refuse;
    const unsigned other = (seat + 1) % seatCount;
    if (record.cardId == 0) {
        // A take: the seat has put down all it owed, and so has the other
        // seat (whose cards may still be on their way), and it has the
        // higher card.
        if (needCards[seat] > 0)
            return Verdict::Refuse;
        if (needCards[other] > 0)
            return Verdict::Wait;
        return Outranks(seat, other) ? Verdict::Apply : Verdict::Refuse;
    }
    if (needCards[seat] == 0) {
        // The seat moved on to the next battle before this program has seen
        // the other seat finish this one, or take it. A seat holding the
        // higher card must take first.
        if (needCards[other] == 0 && !Outranks(other, seat))
            return Verdict::Refuse;
        return Verdict::Wait;
    }
    const Player& hand = *seats[seat];
    if (hand.Count() == 0)
        return Verdict::Wait; // the won cards become the hand once the other seat is done
    const Card* top = hand.TopCard();
    return top && top->id == record.cardId ? Verdict::Apply : Verdict::Refuse;
}

void War::ApplyQueuedPlay(unsigned)
{
    // Both seats' queues, seat 0 first, until neither can go on: a record
    // that waits for the other seat is applied once that seat's records have
    // been.
    bool moved = true;
    while (moved && STATUS == kStatePlaying) {
        moved = false;
        for (unsigned seat = 0; seat < seatCount && STATUS == kStatePlaying; ++seat) {
            Player& player = *seats[seat];
            while (STATUS == kStatePlaying && player.MoveCount() > 0) {
                const MoveRecord record = ReadMove<MoveRecord>(player.FrontMove());
                const Verdict verdict = Judge(seat, record);
                if (verdict == Verdict::Wait)
                    break;
                moved = true;
                if (verdict == Verdict::Refuse) {
                    RefuseMove(seat);
                    continue;
                }
                player.PopMove();
                if (record.cardId == 0)
                    TakeCards(seat);
                else
                    PlayToCurrent(seat, player.FindCardById(record.cardId), needCards[seat] == 1);
            }
        }
    }
    TURN = opponent;
}

void War::PlayToCurrent(unsigned seat, Card* card, bool faceUp)
{
    Player& hand = *seats[seat];
    if (!card || !hand.RemoveCard(card))
        return;
    if (needCards[seat] > 0)
        --needCards[seat];
    current[seat]->AddCard(card);
    if (hand.Count() == 0 && !(fullGame && discards[seat]->Count() > 0)) {
        // The seat's last card stands for it, even in the middle of a war.
        needCards[seat] = 0;
        faceUp = true;
    }
    card->isUp = faceUp;
    current[seat]->Update();
    PlayCardSound();

    if (CheckGameEnd())
        return;
    RefillAtRest();
    StartWarIfTied();
}

void War::RefillAtRest()
{
    if (!fullGame)
        return;
    // The two seats' cards of one battle can come in either order, and a
    // refill shuffles with the game's generator: refills wait until both
    // seats are done, so that every program shuffles the same hands in the
    // same order.
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        if (needCards[seat] > 0 && seats[seat]->Count() > 0)
            return;
    }
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        if (seats[seat]->Count() == 0 && discards[seat]->Count() > 0)
            RefillHand(seat);
    }
}

void War::RefillHand(unsigned seat)
{
    Player& hand = *seats[seat];
    Hand& won = *discards[seat];
    while (Card* card = won.RemoveCard(nullptr)) {
        card->isUp = false;
        hand.AddCard(card);
    }
    ShuffleHandEntries(hand, random);
}

void War::StartWarIfTied()
{
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        if (needCards[seat] != 0 || seats[seat]->Count() == 0)
            return;
    }
    const Card* a = current[0]->TopCard();
    const Card* b = current[1]->TopCard();
    if (!a || !b || a->rank != b->rank)
        return;
    for (auto& need : needCards)
        need = warCards + 1;
}

void War::TakeCards(unsigned seat)
{
    // Seat 0's pile first, whichever seat is the local one: every program
    // at the table must stack the won cards alike, or their refills differ.
    Hand& won = *discards[seat];
    for (unsigned from = 0; from < seatCount; ++from) {
        while (Card* card = current[from]->RemoveCard(nullptr)) {
            card->isUp = false;
            won.AddCard(card);
            if (!fullGame)
                seats[seat]->score += kPointsPerCard;
        }
    }
    RefreshScoresWindow();
    if (!CheckGameEnd()) {
        for (auto& need : needCards)
            need = 1;
    }
}

bool War::CheckGameEnd()
{
    if (fullGame) {
        auto out = [this](unsigned seat) { return seats[seat]->Count() == 0 && discards[seat]->Count() == 0; };
        std::wstring text;
        if (out(POSITION))
            text = std::wstring(app.GetResString(kTextTooBad)) + seats[opponent]->GetName() +
                   app.GetResString(kTextWonTheGame);
        else if (out(opponent))
            text = std::wstring(app.GetResString(kTextCongratulations)) + seats[POSITION]->GetName() +
                   app.GetResString(kTextYouWon);
        else
            return false;
        DELAY = 0;
        STATUS = kStateFinished;
        ShowMessage(text.c_str());
        return true;
    }
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        if (seats[seat]->Count() > 0)
            return false;
    }
    const Card* a = current[0]->TopCard();
    const Card* b = current[1]->TopCard();
    const bool tableEmpty = !a && !b;
    const bool tied = a && b && a->rank == b->rank;
    if (!tableEmpty && !tied)
        return false; // the last battle is still to be taken
    DELAY = 0;
    STATUS = kStateGameOver;
    return true;
}

bool War::Outranks(unsigned seat, unsigned other) const
{
    const Card* mine = current[seat]->TopCard();
    const Card* theirs = current[other]->TopCard();
    return mine && theirs && mine->rank > theirs->rank;
}

std::size_t War::QueuedPlays(unsigned seat) const
{
    const Player& player = *seats[seat];
    std::size_t plays = 0;
    for (std::size_t i = 0; i < player.MoveCount(); ++i) {
        const MoveRecord record = ReadMove<MoveRecord>(player.MoveAt(i));
        if (record.kind == kMovePlay && record.cardId != 0)
            ++plays;
    }
    return plays;
}

bool War::HasQueuedTake(unsigned seat) const
{
    const Player& player = *seats[seat];
    for (std::size_t i = 0; i < player.MoveCount(); ++i) {
        const MoveRecord record = ReadMove<MoveRecord>(player.MoveAt(i));
        if (record.kind == kMovePlay && record.cardId == 0)
            return true;
    }
    return false;
}

Card* War::NextUnnamedCard(unsigned seat) const
{
    const Player& player = *seats[seat];
    for (std::size_t i = player.Count(); i-- > 0;) {
        Card* card = player.CardAt(i);
        bool named = false;
        for (std::size_t m = 0; m < player.MoveCount() && !named; ++m) {
            const MoveRecord record = ReadMove<MoveRecord>(player.MoveAt(m));
            named = record.kind == kMovePlay && record.cardId == card->id;
        }
        if (!named)
            return card;
    }
    return nullptr;
}

// ---- Saved state

void War::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"WAR");
    CardGame::SaveXml(writer);
    WriteOptionValues(writer);
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        writer.WriteUInt(L"INDEX", seat);
        writer.BeginElement(L"CURRENT");
        current[seat]->SaveXml(writer, *deck);
        writer.EndElement();
        writer.BeginElement(L"DISCARDS");
        discards[seat]->SaveXml(writer, *deck);
        writer.EndElement();
        writer.WriteUInt(L"NEEDCARDS", needCards[seat]);
    }
    writer.EndElement();
}

bool War::LoadXml(LwXml& reader)
{
    ClearPiles();
    bool sawCardGame = false;
    std::vector<bool> sawCurrent(seatCount, false);
    std::vector<bool> sawDiscards(seatCount, false);
    unsigned index = 0;
    Hand* marked = nullptr;
    std::vector<bool>* markedSeen = nullptr;

    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"WAR")) {
            if (!end)
                continue;
            // A partly written element, or one that leaves a pile out, is
            // no game this program could have saved.
            const bool allPiles = std::all_of(sawCurrent.begin(), sawCurrent.end(), [](bool b) { return b; }) &&
                                  std::all_of(sawDiscards.begin(), sawDiscards.end(), [](bool b) { return b; });
            return sawCardGame && allPiles;
        }
        if (StrEqualsIgnoreCase(name, L"CARDGAME")) {
            if (end)
                continue;
            if (!CardGame::LoadXml(reader))
                return false;
            sawCardGame = true;
        } else if (StrEqualsIgnoreCase(name, L"CURRENT")) {
            marked = end ? nullptr : current[index].get();
            markedSeen = end ? nullptr : &sawCurrent;
        } else if (StrEqualsIgnoreCase(name, L"DISCARDS")) {
            marked = end ? nullptr : discards[index].get();
            markedSeen = end ? nullptr : &sawDiscards;
        } else if (StrEqualsIgnoreCase(name, L"HAND")) {
            if (end || !marked)
                continue;
            if (!marked->LoadXml(reader, *deck))
                return false;
            (*markedSeen)[index] = true;
        } else if (end || ReadOptionValue(reader, name)) {
            continue;
        } else if (StrEqualsIgnoreCase(name, L"INDEX")) {
            if (const wchar_t* raw = reader.ReadText(L"INDEX"))
                index = LwXml::ReadUIntClamped(raw, seatCount - 1, 0);
        } else if (StrEqualsIgnoreCase(name, L"NEEDCARDS")) {
            if (const wchar_t* raw = reader.ReadText(L"NEEDCARDS"))
                needCards[index] = LwXml::ReadUIntClamped(raw, std::numeric_limits<std::uint32_t>::max(), 0);
        }
    }
    return false;
}

void War::CardPlaces(std::vector<const BaseHand*>& places) const
{
    CardGame::CardPlaces(places);
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        places.push_back(current[seat].get());
        places.push_back(discards[seat].get());
    }
}

bool War::IsReachable() const
{
    // Saving is offered only while a game is being played or is just over.
    if (STATUS != kStatePlaying && STATUS != kStateGameOver)
        return false;
    if (cardsPerDeal != kCardsPerSeat || deck->Count() != 0 || !CardGame::IsReachable())
        return false;
    // The tick looks at the opponent's seat, or at the user's while his
    // records wait to be applied: on his seat with nothing queued it would
    // wait for ever. (The seats are placed, and `opponent` set, only once
    // the restore is taken.)
    if (TURN != (POSITION + 1) % seatCount && !(TURN == POSITION && seats[POSITION]->MoveCount() > 0))
        return false;

    // Stacks and won cards face down.
    auto faceDown = [](const BaseHand& hand) {
        return std::none_of(hand.Entries().begin(), hand.Entries().end(),
                            [](const HandEntry& entry) { return entry.card->isUp; });
    };
    const std::uint32_t group = warCards + 1; // the cards a war asks of each seat
    // Per seat: whether its stack still gives cards (a full game refills it
    // from the won cards), and the wars of this battle its pile shows.
    std::vector<bool> playing(seatCount, false);
    std::vector<std::size_t> wars(seatCount, 0);
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        const Player& hand = *seats[seat];
        const Hand& pile = *current[seat];
        const std::uint32_t owed = needCards[seat];
        if (!faceDown(hand) || !faceDown(*discards[seat]) || owed > group)
            return false;
        // Ten points a won card in a round; a full game keeps no score.
        if (hand.score != (fullGame ? 0 : kPointsPerCard * static_cast<std::int32_t>(discards[seat]->Count())))
            return false;
        playing[seat] = hand.Count() > 0 || (fullGame && discards[seat]->Count() > 0);
        // A full game ends the moment a seat has no cards left to give.
        if (fullGame && !playing[seat])
            return false;
        // An empty stack owes nothing more: its last card stood for it.
        if (owed > 0 && !playing[seat])
            return false;
        // A seat that owes nothing has put down its fighting card.
        if (owed == 0 && pile.Count() == 0)
            return false;
        // The pile of a battle: its first card, then per war the conceded
        // cards face down and one more face up; a stack that ran out ends
        // it with its last card, face up.
        const std::size_t laid = pile.Count() + owed;
        if (playing[seat] && (laid - 1) % group != 0)
            return false;
        wars[seat] = (laid - 1) / group;
        for (std::size_t i = 0; i < pile.Count(); ++i) {
            const bool last = i + 1 == pile.Count() && !playing[seat];
            if (pile.CardAt(i)->isUp != (last || i % group == 0))
                return false;
        }
    }
    // Both seats fight the same wars, each started by equal cards.
    const std::size_t shared = std::min(wars[0], wars[1]);
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        if (playing[seat] && wars[seat] != std::max(wars[0], wars[1]))
            return false;
    }
    for (std::size_t war = 0; war < shared; ++war) {
        const std::size_t at = war * group;
        if (at >= current[0]->Count() || at >= current[1]->Count() ||
            current[0]->CardAt(at)->rank != current[1]->CardAt(at)->rank)
            return false;
    }
    // In a round both stacks give a card for every card of the other.
    if (!fullGame && seats[0]->Count() + current[0]->Count() != seats[1]->Count() + current[1]->Count())
        return false;

    const bool settled = std::all_of(needCards.begin(), needCards.end(), [](std::uint32_t n) { return n == 0; });
    if (settled && STATUS == kStatePlaying) {
        // Equal cards would have started a war, or ended the round.
        if (current[0]->TopCard()->rank == current[1]->TopCard()->rank)
            return false;
    }
    // A full game ends without the game-over step; a round ends with both
    // stacks used up and the last battle taken or tied.
    if (STATUS == kStateGameOver) {
        if (fullGame || seats[0]->Count() > 0 || seats[1]->Count() > 0)
            return false;
        const Card* a = current[0]->TopCard();
        const Card* b = current[1]->TopCard();
        if ((a || b) && !(a && b && a->rank == b->rank))
            return false;
    }
    return true;
}

bool War::IsReachableQueue(unsigned seat) const
{
    const Player& player = *seats[seat];
    const unsigned other = (seat + 1) % seatCount;
    std::size_t plays = 0;
    for (std::size_t i = 0; i < player.MoveCount(); ++i) {
        const MoveRecord record = ReadMove<MoveRecord>(player.MoveAt(i));
        if (record.kind != kMovePlay || record.seat != seat)
            return false;
        if (record.cardId == 0) {
            // A take is asked for alone, and only of a battle won.
            if (player.MoveCount() != 1 || needCards[seat] != 0 || needCards[other] != 0 || !Outranks(seat, other))
                return false;
            continue;
        }
        // The cards owed, named from the top of the stack down.
        if (plays >= needCards[seat] || plays >= player.Count() ||
            player.CardAt(player.Count() - 1 - plays)->id != record.cardId)
            return false;
        ++plays;
    }
    // The computer player queues one move at a time.
    return !player.isComputer || player.MoveCount() <= 1;
}
