/*
 * Plays a four-seat game of nine tricks a deal in which a trick is worth more for the high trumps
 * in it. StartHand takes the trump suit from the dealer's last card and stamps the dealt cards
 * with their values, PlayCard adds the stamped value to trickPoints as a card reaches the table,
 * and EndTrick pays that sum and one more to the winner. Between moves trickPoints therefore
 * equals the points lying on the table. SaveXml and LoadXml carry it across a save, and
 * IsReachable tests it along with card counts, scores and the turn.
 */
#include "games/trick/Scotch.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/Player.h"
#include "framework/TextWindow.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <algorithm>
#include <limits>
#include <new>

using namespace LwLibrary;

namespace {

constexpr int kIndex = 13;
constexpr UINT kMakerId = 11300;
constexpr UINT kInternalNameId = 11301;
constexpr UINT kDisplayNameId = 11302;
constexpr int kRulesPage = 11399;

constexpr unsigned kCardsPerDeal = 9;
constexpr unsigned kDealsPerGame = 8;
constexpr std::uint32_t kLowestRank = 6;
// Nine tricks and the five valued trumps.
constexpr std::int64_t kPointsPerDeal = 39;

// Table layout, in pixels, as Whist's: side cards of a trick this far from
// the middle column, side labels this far from the edge, the trump card
// this far from the left edge; room for the top label and between the two
// middle cards in a low window.

} // namespace

Scotch::Scotch(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer_)
    : TrickGame(kInternalNameId, statusBar, kSeats, kCardsPerDeal, kDealsPerGame, mainWindow, kMakerId,
                kDisplayNameId, renderer_)
{
    // Nine ranks in four suits give 36 cards, just enough for four hands of nine. IsReachable
    // counts on the deal leaving the deck empty.
    Card::ResetSerialCounter();
    for (std::uint32_t rank = kRankAceHigh; rank >= kLowestRank; --rank) {
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            deck->AddCard(rank, suit);
    }
    CreateTable();
    SetPosition(0);
}

Scotch::~Scotch() = default;

const wchar_t* Scotch::GetName()
{
    return L"Scotch Whist";
}

int Scotch::GetIndex()
{
    return kIndex;
}

CardGame* Scotch::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<Scotch>(statusBar, mainWindow, renderer);
}

std::int32_t Scotch::CardValue(std::uint32_t rank, std::uint32_t suit, std::uint32_t trumpSuit)
{
    // With no trump suit every card is worth 0. The jack of trumps gives 11, a jack of another
    // suit 0.
    if (suit != trumpSuit || trumpSuit >= kSuitNone)
        return 0;
    // The five values add up to 30 and nine tricks add 9, which makes the 39 of kPointsPerDeal. A
    // change to one value must change that constant too, or IsReachable refuses honest games.
    switch (rank) {
    case 11:
        return 11;
    case 10:
        return 10;
    case kRankAceHigh:
        return 4;
    case 13:
        return 3;
    case 12:
        return 2;
    default:
        return 0;
    }
}

const wchar_t* Scotch::GetDisplayName() const
{
    return L"Scotch Whist";
}

int Scotch::GetRulesResourceId() const
{
    return kRulesPage;
}

void Scotch::SetPosition(unsigned seat)
{
    CardGame::SetPosition(seat);
    // The neighbours are counted from POSITION, so the base class has to take the new seat first.
    // With POSITION 2 they are 3, 0 and 1.
    leftSeat = (POSITION + 1) % kSeats;
    acrossSeat = (POSITION + 2) % kSeats;
    rightSeat = (POSITION + 3) % kSeats;
    // Each plays for himself: the Tricks window counts them, no label does.
    for (auto& player : seats)
        player->SetShowTricks(false);

    LayoutFourSeats();
}

void Scotch::StartHand(bool newGame, bool fromNetwork)
{
    TrickGame::StartHand(newGame, fromNetwork);

    // The dealer's last card shows trumps; it stays in his hand as well.
    std::uint32_t trumpSuit = kSuitNone;
    // Without a top card the suit stays kSuitNone, and CardValue then makes all cards worth 0.
    if (Card* trump = deck->TopCard()) {
        trump->isUp = true;
        trumpHand->AddCard(trump);
        trumpSuit = trump->suit;
    }
    trickPoints = 0;
    tracker.SetTrump(trumpSuit);
    for (auto& player : seats) {
        // The value depends on this deal's trumps, so it is stamped anew each deal; PlayCard and
        // IsReachable read it from the card.
        for (const HandEntry& entry : player->Entries()) {
            entry.card->isUp = true;
            entry.card->points = CardValue(entry.card->rank, entry.card->suit, trumpSuit);
        }
    }

    STATUS = kStatePlaying;
    SetTurn(TURN, true);
    ShowTable();
}

void Scotch::LayoutTable(int toolbarHeight)
{
    LayoutFourSeatTable(toolbarHeight);
}

bool Scotch::LoadXml(LwXml& reader)
{
    // Cleared first, so that a file without the element does not keep the sum of the hand played
    // before.
    trickPoints = 0;
    const auto readOwn = [&](const wchar_t* name, unsigned) {
        if (StrEqualsIgnoreCase(name, L"TRICKPOINTS")) {
            if (const wchar_t* raw = reader.ReadText(L"TRICKPOINTS"))
                trickPoints = LwXml::ReadIntClamped(raw, std::numeric_limits<std::int32_t>::max(),
                                                    -std::numeric_limits<std::int32_t>::max());
        }
        return true;
    };
    return LoadTrickElement(reader, L"SCOTCH", readOwn);
}

void Scotch::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"SCOTCH");
    CardGame::SaveXml(writer);
    SaveTableHands(writer);
    SaveHand(writer, L"TRUMP", *trumpHand);
    // Needed for a game saved in the middle of a trick, whose cards have already been counted.
    writer.WriteInt(L"TRICKPOINTS", trickPoints);
    SaveTaken(writer);
    writer.EndElement();
}

bool Scotch::IsReachable() const
{
    // The test for exactly one trump card comes first because the pointer taken from trumpHand
    // below is used without a null check.
    if (!IsReachableDelay(false) || cardsPerDeal != kCardsPerDeal || deck->Count() != 0 || trumpHand->Count() != 1 ||
        !TrickGame::IsReachable())
        return false;
    const bool dealOver = STATUS == kStateHandOver || STATUS == kStateGameOver;
    if ((STATUS == kStateGameOver) != (GAME == 0))
        return false;

    const Card* trump = trumpHand->FirstCard();
    if (!trump->isUp || trump->suit != tracker.trumpSuit || trump->suit >= kSuitNone)
        return false;
    // The dealer's last card: in his hand, played by him, or taken.
    if (seats[DEALER]->FindCardById(trump->id) != trump && tableHands[DEALER]->FindCardById(trump->id) != trump &&
        taken->FindCardById(trump->id) != trump)
        return false;
    // Every card is face up from the deal on, and carries its value in
    // this hand's trumps.
    for (std::size_t i = 0; i < deck->StoredCount(); ++i) {
        const Card* card = deck->StoredCard(i);
        if (!card->isUp || card->points != CardValue(card->rank, card->suit, trump->suit))
            return false;
    }

    // Four cards make a closed trick: 12 cards taken mean three tricks, and a remainder means a
    // broken state.
    const std::size_t closed = taken->Count() / kSeats;
    if (taken->Count() % kSeats != 0 || closed > kCardsPerDeal || (dealOver && closed != kCardsPerDeal))
        return false;
    std::size_t tricks = 0;
    std::int64_t total = 0;
    std::size_t onTable = 0;
    std::int32_t onTablePoints = 0;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const Player& player = *seats[seat];
        const std::size_t here = tableHands[seat]->Count();
        // Hand, table and closed tricks share out the nine cards. After three tricks, a seat that
        // has played to the fourth holds 5 + 1 + 3.
        if (here > 1 || player.Count() + here + closed != kCardsPerDeal || player.ShowsTricks())
            return false;
        if (player.bid != 0 || !player.GetBidText().empty())
            return false; // no bidding
        // Every trick won scores at least its one point.
        if (player.score < static_cast<std::int32_t>(player.tricks))
            return false;
        onTable += here;
        if (const Card* card = tableHands[seat]->FirstCard())
            onTablePoints += card->points;
        tricks += player.tricks;
        total += player.score;
    }
    if (tricks != closed || trickPoints != onTablePoints)
        return false;
    // What this deal gave so far, and 39 for every deal before it.
    std::int64_t thisDeal = static_cast<std::int64_t>(closed);
    for (const HandEntry& entry : taken->Entries())
        thisDeal += entry.card->points;
    // GAME is the number of the running deal and 0 once the game is over. In the third deal the
    // scores less this deal's points must be 78; at the end, seven earlier deals make 273.
    const std::int64_t deals = STATUS == kStateGameOver ? kDealsPerGame - 1 : GAME - 1;
    if (total - thisDeal != kPointsPerDeal * deals)
        return false;

    if (dealOver ? onTable != 0 : (STATUS == kStateTrickComplete) != (onTable == kSeats))
        return false;
    // During a trick TURN has moved one seat on for each card, so the leader is found by going
    // back: TURN 1 with two cards down gives seat 3. With the trick full, TURN still names the
    // last to play, and the seat after him led.
    const unsigned leader = STATUS == kStateTrickComplete ? (TURN + 1) % kSeats
                                                          : (TURN + kSeats - static_cast<unsigned>(onTable)) % kSeats;
    if (closed == 0 && !dealOver && leader != (DEALER + 1) % kSeats)
        return false;
    if (tracker.waitingSuit != kSuitNone || tracker.badSuit != kSuitNone || tracker.badRank != PlayTracker::kNoRank ||
        !tracker.trumpFirst)
        return false;
    return IsReachableTrick(leader, onTable, closed, nullptr);
}

std::size_t Scotch::KeptRecords(unsigned seat) const
{
    return seat < kSeats ? tableHands[seat]->Count() : 0;
}

void Scotch::ComputerPlay(unsigned seat)
{
    if (Card* card = ChoosePlay(seat))
        SubmitPlay(seat, card, false);
}

void Scotch::PlayCard(unsigned seat, Card* card)
{
    if (seat >= kSeats || !card)
        return;
    MoveCardToTable(seat, card);
    // Counted before AfterCardPlayed, so that the sum is complete when the fourth card closes the
    // trick.
    trickPoints += card->points;
    AfterCardPlayed();
}

void Scotch::EndTrick()
{
    ClearTable();
    const unsigned winner = tracker.winnerSeat % kSeats;
    Player& taker = *seats[winner];
    // A trick with the jack and king of trumps scores 11 + 3 + 1 = 15; one without valued trumps
    // scores 1. The sum is then cleared before the next lead.
    taker.score += trickPoints + 1;
    trickPoints = 0;
    ++taker.tricks;
    if (taker.ShowsTricks())
        taker.RefreshLabel();
    LeadOrEndHand(winner);
}
