/*
 * Runs a three-seat trick game in which only jacks carry a value, from the deal and the table
 * layout to saving and checking a game. StartHand writes each dealt card's value onto the card,
 * sets trumps and raises one flag per suit. PlayCard then adds the card's value to trickPoints and
 * drops the flag of a jack that appears, and EndTrick pays the sum to the winner. The computer's
 * ChoosePlay reads the same flags and sum. IsReachable works them out again from the cards, so a
 * change to how they are kept must be made there too.
 */
#include "games/trick/Knaves.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/Player.h"
#include "framework/TextWindow.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <limits>
#include <new>

using namespace LwLibrary;

namespace {

constexpr int kIndex = 11;
constexpr UINT kMakerId = 11100;
constexpr UINT kInternalNameId = 11101;
constexpr UINT kDisplayNameId = 11102;
constexpr int kRulesPage = 11199;

// Three hands of 17 use 51 of the 52 cards, which leaves exactly one to turn up.
constexpr unsigned kCardsPerDeal = 17;
constexpr unsigned kDealsPerGame = 8;
constexpr std::uint32_t kJack = 11;
// Seventeen tricks less the four jacks; a turned-up jack is never played.
constexpr std::int64_t kPointsPerDeal = 7;
// Reached when the jack of hearts is turned up and its 4 never counts: 17 - (3 + 2 + 1) = 11.
constexpr std::int64_t kMostPerDeal = 11;

// Table layout, in pixels: the side cards of a trick this far from the
// middle column, the side labels this far from the edge.
constexpr int kTrickGap = 20;
constexpr int kLabelMargin = 15;

} // namespace

Knaves::Knaves(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer_)
    : TrickGame(kInternalNameId, statusBar, kSeats, kCardsPerDeal, kDealsPerGame, mainWindow, kMakerId,
                kDisplayNameId, renderer_)
{
    // Restarted before any card is made, so that the cards get the same numbers each time a game
    // is built.
    Card::ResetSerialCounter();
    for (std::uint32_t rank = kRankAceHigh; rank >= 2; --rank) {
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            deck->AddCard(rank, suit);
    }
    // Has to come before SetPosition, which dereferences the seats, the table hands and the trump
    // hand.
    CreateTable();
    dangerous.fill(true);
    SetPosition(0);
}

Knaves::~Knaves() = default;

const wchar_t* Knaves::GetName()
{
    return L"Knaves";
}

int Knaves::GetIndex()
{
    return kIndex;
}

CardGame* Knaves::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<Knaves>(statusBar, mainWindow, renderer);
}

std::int32_t Knaves::CardValue(std::uint32_t rank, std::uint32_t suit)
{
    if (rank != kJack)
        return 0;
    switch (suit) {
    case kSuitHearts:
        return -4;
    case kSuitDiamonds:
        return -3;
    case kSuitSpades:
        return -2;
    case kSuitClubs:
        return -1;
    default:
        return 0;
    }
}

// The flag doesn't tell who holds the jack, so a player's own jack counts as dangerous too. With
// the jack of spades turned up, the queen of spades stays dangerous for the whole deal.
bool Knaves::IsDangerous(const Card* card) const
{
    return card && card->rank >= kJack && IsJackOut(card->suit);
}

const wchar_t* Knaves::GetDisplayName() const
{
    return L"Knaves";
}

int Knaves::GetRulesResourceId() const
{
    return kRulesPage;
}

void Knaves::SetPosition(unsigned seat)
{
    CardGame::SetPosition(seat);
    // Seats wrap round: for a local seat 2, the left one is 0 and the right one 1.
    leftSeat = (POSITION + 1) % kSeats;
    rightSeat = (POSITION + 2) % kSeats;

    // Layout positions: 0 the local hand at the bottom, 1 just above it (the
    // local played card), 2 halfway down (the side seats), 3 at the top (the
    // turned-up card).
    LayoutSeats(5);
    // Without a renderer the width counts as 0, and the side cards lie just kTrickGap from the
    // middle. With cards 70 pixels wide the offsets are -90 and 90.
    const int w = renderer && *renderer ? (*renderer)->GetCardWidth() : 0;
    auto place = [this](unsigned s, int handPos, std::uint32_t x, int xOffset) {
        Player& player = *seats[s];
        player.SetShowTricks(true);
        player.SetHorizontalLayout(x, xOffset);
        player.SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[handPos]), seatHandOffset[handPos]);
        TextWindow& label = player.GetLabel();
        // The label takes the hand's alignment but not its spread flag.
        label.xFlags = x & ~kPlaceSpread;
        label.xOffset = xOffset;
        label.yFlags = static_cast<std::uint32_t>(seatAlign[handPos]);
        label.yOffset = seatLabelOffset[handPos];
    };
    place(POSITION, 0, kPlaceCentre | kPlaceSpread, 0);
    place(leftSeat, 2, kPlaceLeft, kLabelMargin);
    place(rightSeat, 2, kPlaceRight, kLabelMargin);

    const std::uint32_t middle = static_cast<std::uint32_t>(seatAlign[2]);
    tableHands[POSITION]->SetHorizontalLayout(kPlaceCentre, 0);
    tableHands[POSITION]->SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[1]), seatHandOffset[1]);
    tableHands[leftSeat]->SetHorizontalLayout(kPlaceCentre, -(w + kTrickGap));
    tableHands[leftSeat]->SetVerticalLayout(middle, seatHandOffset[2]);
    tableHands[rightSeat]->SetHorizontalLayout(kPlaceCentre, w + kTrickGap);
    tableHands[rightSeat]->SetVerticalLayout(middle, seatHandOffset[2]);
    trumpHand->SetHorizontalLayout(kPlaceCentre, 0);
    trumpHand->SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[3]), seatHandOffset[3]);

    // Runs over all seats, not just the local one, so that a seat that was local before a change
    // of position loses its click handler and raise mode.
    for (unsigned s = 0; s < kSeats; ++s) {
        Player& player = *seats[s];
        const bool local = s == POSITION;
        player.clickCallback = local ? &CardGame::HandClickCallback : nullptr;
        player.raiseMode = local ? kRaiseOne : kRaiseNone;
        player.Relayout();
        tableHands[s]->Relayout();
    }
    trumpHand->Relayout();
}

void Knaves::StartHand(bool newGame, bool fromNetwork)
{
    TrickGame::StartHand(newGame, fromNetwork);

    // The one card left over is turned up: its suit is trumps, unless it is
    // a jack.
    std::uint32_t trumpSuit = kSuitNone;
    // With no card to turn up, the deal goes on without trumps.
    if (Card* turned = deck->DealCard()) {
        turned->isUp = true;
        trumpHand->AddCard(turned);
        if (turned->rank != kJack)
            trumpSuit = turned->suit;
    }
    tracker.SetTrump(trumpSuit);
    trickPoints = 0;
    dangerous.fill(true);
    for (auto& player : seats) {
        player->SetShowTricks(true);
        player->RefreshLabel();
        // PlayCard and FindJackToShed read the value from the card, so it must be set before the
        // first play. The turned-up card is in no seat's hand and is not valued here, even when it
        // is a jack.
        for (const HandEntry& entry : player->Entries()) {
            entry.card->isUp = true;
            entry.card->points = CardValue(entry.card->rank, entry.card->suit);
        }
    }
    tracker.badRank = kJack;
    tracker.badSuit = kSuitNone;

    STATUS = kStatePlaying;
    SetTurn(TURN, true);
    ShowTable();
}

void Knaves::LayoutTable(int toolbarHeight)
{
    LayoutTrickTable(toolbarHeight, true);
}

void Knaves::CardPlaces(std::vector<const BaseHand*>& places) const
{
    TrickGame::CardPlaces(places);
    places.push_back(trumpHand.get());
}

// Both fields are reset first, so a saved game without these elements gets the values of a fresh
// deal. Fewer than five flags leave the remaining ones up; a sixth makes the read fail.
bool Knaves::LoadXml(LwXml& reader)
{
    trickPoints = 0;
    dangerous.fill(true);
    std::size_t flags = 0;
    const auto readOwn = [&](const wchar_t* name, unsigned) {
        if (StrEqualsIgnoreCase(name, L"DANGEROUS")) {
            // One flag per suit index, in order; there are five.
            if (flags >= dangerous.size())
                return false;
            const wchar_t* raw = reader.ReadText(L"DANGEROUS");
            dangerous[flags++] = raw && StrEqualsIgnoreCase(raw, L"1");
        } else if (StrEqualsIgnoreCase(name, L"TRICKPOINTS")) {
            if (const wchar_t* raw = reader.ReadText(L"TRICKPOINTS"))
                trickPoints = LwXml::ReadIntClamped(raw, std::numeric_limits<std::int32_t>::max(),
                                                    -std::numeric_limits<std::int32_t>::max());
        }
        return true;
    };
    return LoadTrickElement(reader, L"KNAVES", readOwn);
}

void Knaves::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"KNAVES");
    CardGame::SaveXml(writer);
    SaveTableHands(writer);
    // The flags are written without an index, and LoadXml assigns them by order of arrival, so
    // this order is part of the saved format.
    for (bool flag : dangerous)
        writer.WriteUInt(L"DANGEROUS", flag ? 1 : 0);
    SaveHand(writer, L"TRUMP", *trumpHand);
    writer.WriteInt(L"TRICKPOINTS", trickPoints);
    SaveTaken(writer);
    writer.EndElement();
}

bool Knaves::IsReachable() const
{
    // After the deal the deck is empty and one card lies turned up. Checking that count here
    // guarantees that FirstCard below has a card to return.
    if (!IsReachableDelay(false) || cardsPerDeal != kCardsPerDeal || deck->Count() != 0 || trumpHand->Count() != 1 ||
        !TrickGame::IsReachable())
        return false;
    const bool dealOver = STATUS == kStateHandOver || STATUS == kStateGameOver;
    if ((STATUS == kStateGameOver) != (GAME == 0))
        return false;

    // The turned-up card: face up, no value of its own, trumps unless a jack.
    const Card* turned = trumpHand->FirstCard();
    const std::uint32_t trumpSuit = turned->rank == kJack ? kSuitNone : turned->suit;
    if (!turned->isUp || turned->points != 0 || tracker.trumpSuit != trumpSuit)
        return false;
    if (tracker.waitingSuit != kSuitNone || tracker.badSuit != kSuitNone || tracker.badRank != kJack ||
        !tracker.trumpFirst)
        return false;
    // Every card is face up from the deal on; the dealt ones carry their value.
    for (std::size_t i = 0; i < deck->StoredCount(); ++i) {
        const Card* card = deck->StoredCard(i);
        // The turned-up card is exempt from the value check because a turned-up jack keeps 0
        // points instead of its cost.
        if (!card->isUp || (card != turned && card->points != CardValue(card->rank, card->suit)))
            return false;
    }
    // A suit's flag stays up until its jack has been played.
    auto isJack = [](const Card* card, std::uint32_t suit) {
        return card && card->rank == kJack && card->suit == suit;
    };
    for (std::uint32_t suit = 0; suit < dangerous.size(); ++suit) {
        bool played = false;
        for (const HandEntry& entry : taken->Entries())
            played = played || isJack(entry.card, suit);
        for (const auto& hand : tableHands)
            played = played || isJack(hand->FirstCard(), suit);
        // Flag and played must be opposites. An index for which no jack exists must therefore
        // still have its flag up.
        if (dangerous[suit] == played)
            return false;
    }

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
        // Each closed trick took one card from every seat: after 5 tricks, a seat with a card on
        // the table holds 11 more, 11 + 1 + 5 = 17.
        if (here > 1 || player.Count() + here + closed != kCardsPerDeal || !player.ShowsTricks())
            return false;
        if (player.bid != 0 || !player.GetBidText().empty())
            return false; // no bidding
        onTable += here;
        if (const Card* card = tableHands[seat]->FirstCard())
            onTablePoints += card->points;
        tricks += player.tricks;
        total += player.score;
    }
    if (tricks != closed || trickPoints != onTablePoints)
        return false;
    // What this deal gave so far, and 7 to 11 for every deal before it.
    std::int64_t thisDeal = static_cast<std::int64_t>(closed);
    for (const HandEntry& entry : taken->Entries())
        thisDeal += entry.card->points;
    // GAME is 0 once the game is over, so the seven earlier deals are counted from the constant.
    // In deal 3 there are two earlier deals, which must have given 14 to 22 points together.
    const std::int64_t deals = STATUS == kStateGameOver ? kDealsPerGame - 1 : GAME - 1;
    const std::int64_t before = total - thisDeal;
    if (before < kPointsPerDeal * deals || before > kMostPerDeal * deals)
        return false;

    if (dealOver ? onTable != 0 : (STATUS == kStateTrickComplete) != (onTable == kSeats))
        return false;
    // While a trick is being played, TURN is the next seat to play: with TURN 0 and two cards
    // down, seat 1 led. In a complete trick TURN is still the last player, so the leader sits one
    // seat on. Adding kSeats first keeps the unsigned subtraction from wrapping.
    const unsigned leader = STATUS == kStateTrickComplete ? (TURN + 1) % kSeats
                                                          : (TURN + kSeats - static_cast<unsigned>(onTable)) % kSeats;
    // Only the first trick has a fixed leader, the seat after the dealer; later ones are led by
    // the previous winner.
    if (closed == 0 && !dealOver && leader != (DEALER + 1) % kSeats)
        return false;
    return IsReachableTrick(leader, onTable, closed, trumpHand.get());
}

// A seat's move record stays queued while its card lies on the table, so this is 0 or 1.
std::size_t Knaves::KeptRecords(unsigned seat) const
{
    return seat < kSeats ? tableHands[seat]->Count() : 0;
}

void Knaves::ComputerPlay(unsigned seat)
{
    if (Card* card = ChoosePlay(seat))
        SubmitPlay(seat, card, false);
}

void Knaves::PlayCard(unsigned seat, Card* card)
{
    if (seat >= kSeats || !card)
        return;
    MoveCardToTable(seat, card);
    // The sum and the flag are brought up to date before AfterCardPlayed, so that whatever it sets
    // off already sees this card counted.
    trickPoints += card->points;
    if (card->rank == kJack && card->suit < dangerous.size())
        dangerous[card->suit] = false;
    AfterCardPlayed();
}

void Knaves::EndTrick()
{
    ClearTable();
    const unsigned winner = tracker.winnerSeat % kSeats;
    Player& taker = *seats[winner];
    // The trick itself is worth 1 and trickPoints is zero or negative: with the jacks of hearts
    // and clubs in it, the winner gets -5 + 1 = -4. The sum is cleared before the next lead
    // because PlayCard only adds to it.
    taker.score += trickPoints + 1;
    trickPoints = 0;
    ++taker.tricks;
    if (taker.ShowsTricks())
        taker.RefreshLabel();
    LeadOrEndHand(winner);
}
