#include "games/trick/Whist.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "framework/TextWindow.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

using namespace LwLibrary;

namespace {

constexpr int kIndex = 19;
constexpr UINT kMakerId = 11900;
constexpr UINT kInternalNameId = 11901;
constexpr UINT kDisplayNameId = 11902;
constexpr int kRulesPage = 11999;

constexpr unsigned kCardsPerDeal = 13;
constexpr unsigned kDealsPerGame = 8;
// Seven tricks score the first point.
constexpr std::uint32_t kBook = 6;

// Table layout, in pixels: the side cards of a trick stand this far from
// the middle column, the side labels' texts this far from the edge (a label
// window reaches 15 pixels past its text), the trump card this far from the
// left edge.
// Room for the partner's label above his played card, and between his card
// and the user's in a low window.

} // namespace

Whist::Whist(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer_)
    : TrickGame(kInternalNameId, statusBar, kSeats, kCardsPerDeal, kDealsPerGame, mainWindow, kMakerId,
                kDisplayNameId, renderer_)
{
    // The same numbering in every run and on every client of a table.
    Card::ResetSerialCounter();
    for (std::uint32_t rank = kRankAceHigh; rank >= 2; --rank) {
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            deck->AddCard(rank, suit);
    }
    CreateTable();
    firstSuit.fill(kSuitNone);
    haveTrump.fill(1);
    partnerships = true;
    // A table laid out from the start, before the shell names the user's seat.
    SetPosition(0);
}

Whist::~Whist() = default;

const wchar_t* Whist::GetName()
{
    return L"Whist";
}

int Whist::GetIndex()
{
    return kIndex;
}

CardGame* Whist::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<Whist>(statusBar, mainWindow, renderer);
}

const wchar_t* Whist::GetDisplayName() const
{
    return L"Whist";
}

int Whist::GetRulesResourceId() const
{
    return kRulesPage;
}

void Whist::SetPosition(unsigned seat)
{
    CardGame::SetPosition(seat);
    leftSeat = (POSITION + 1) % kSeats;
    acrossSeat = (POSITION + 2) % kSeats;
    rightSeat = (POSITION + 3) % kSeats;

    // Tricks are counted on the local and the left seat, one per partnership.
    seats[POSITION]->SetShowTricks(true);
    seats[leftSeat]->SetShowTricks(true);
    seats[acrossSeat]->SetShowTricks(false);
    seats[rightSeat]->SetShowTricks(false);

    LayoutFourSeats();
}

void Whist::StartHand(bool newGame, bool fromNetwork)
{
    TrickGame::StartHand(newGame, fromNetwork);

    // The dealer's last card shows trumps; it stays in his hand as well.
    if (Card* trump = deck->TopCard()) {
        trump->isUp = true;
        trumpHand->AddCard(trump);
        tracker.SetTrump(trump->suit);
    }
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        haveTrump[seat] = 1;
        firstSuit[seat] = kSuitNone;
    }
    seats[POSITION]->TurnAllFaceUp();

    STATUS = kStatePlaying;
    SetTurn(TURN, true);
    ShowTable();
}

void Whist::LayoutTable(int toolbarHeight)
{
    LayoutFourSeatTable(toolbarHeight);
}

bool Whist::LoadXml(LwXml& reader)
{
    const auto readOwn = [&](const wchar_t* name, unsigned seat) {
        if (StrEqualsIgnoreCase(name, L"FIRSTSUIT")) {
            if (const wchar_t* raw = reader.ReadText(L"FIRSTSUIT"))
                firstSuit[seat] = Card::ToSuit(LwXml::ReadUIntClamped(raw, std::numeric_limits<std::uint32_t>::max(), 0));
        } else if (StrEqualsIgnoreCase(name, L"HAVETRUMP")) {
            if (const wchar_t* raw = reader.ReadText(L"HAVETRUMP"))
                haveTrump[seat] = LwXml::ReadIntClamped(raw, std::numeric_limits<std::int32_t>::max(),
                                                        -std::numeric_limits<std::int32_t>::max());
        }
        return true;
    };
    return LoadTrickElement(reader, L"WHIST", readOwn);
}

bool Whist::IsReachable() const
{
    // A trick being played or on view, the end of a deal or of the game,
    // each waiting no longer than its own pause.
    if (!IsReachableDelay(false) || cardsPerDeal != kCardsPerDeal || deck->Count() != 0 || trumpHand->Count() != 1 ||
        !TrickGame::IsReachable())
        return false;
    const bool dealOver = STATUS == kStateHandOver || STATUS == kStateGameOver;
    if ((STATUS == kStateGameOver) != (GAME == 0))
        return false;

    // Four cards a closed trick, one point a trick above six.
    const std::size_t closed = taken->Count() / kSeats;
    const unsigned us = POSITION;
    const unsigned them = (POSITION + 1) % kSeats;
    if (taken->Count() % kSeats != 0 || closed > kCardsPerDeal || (dealOver && closed != kCardsPerDeal) ||
        seats[us]->tricks + seats[them]->tricks != closed || seats[(us + 2) % kSeats]->tricks != 0 ||
        seats[(them + 2) % kSeats]->tricks != 0)
        return false;
    auto points = [this](unsigned seat) {
        const std::int32_t tricks = static_cast<std::int32_t>(seats[seat]->tricks);
        return tricks > static_cast<std::int32_t>(kBook) ? tricks - static_cast<std::int32_t>(kBook) : 0;
    };
    // Each deal before this one gave one side 1 to 7 points.
    const std::int64_t before =
        static_cast<std::int64_t>(seats[us]->score) - points(us) + seats[them]->score - points(them);
    const std::int64_t deals = STATUS == kStateGameOver ? kDealsPerGame - 1 : GAME - 1;
    if (seats[us]->score < points(us) || seats[them]->score < points(them) || before < deals || before > 7 * deals)
        return false;

    // The trick on the table: one card a seat, from the leader round to
    // the seat to play; the trick memory holds the same cards in order.
    std::size_t onTable = 0;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const std::size_t here = tableHands[seat]->Count();
        if (here > 1 || seats[seat]->Count() + here + closed != kCardsPerDeal)
            return false;
        onTable += here;
        if (seats[seat]->bid != 0 || !seats[seat]->GetBidText().empty())
            return false; // Whist has no bidding
        if (firstSuit[seat] > kSuitNone || (haveTrump[seat] != 0 && haveTrump[seat] != 1))
            return false;
    }
    if (dealOver ? onTable != 0 : (STATUS == kStateTrickComplete) != (onTable == kSeats))
        return false;
    // In a trick being played TURN is the next seat to play; once it is
    // complete, the last one that played.
    const unsigned leader = STATUS == kStateTrickComplete ? (TURN + 1) % kSeats
                                                          : (TURN + kSeats - static_cast<unsigned>(onTable)) % kSeats;
    if (closed == 0 && !dealOver && leader != (DEALER + 1) % kSeats)
        return false; // the seat after the dealer leads a deal
    const Card* trump = trumpHand->FirstCard();
    if (!trump->isUp || trump->suit != tracker.trumpSuit)
        return false;
    // The dealer's last card: in his hand, played by him, or taken.
    if (seats[DEALER]->FindCardById(trump->id) != trump && tableHands[DEALER]->FindCardById(trump->id) != trump &&
        taken->FindCardById(trump->id) != trump)
        return false;

    if (tracker.playedCount != onTable || tracker.waitingSuit != kSuitNone || tracker.badSuit != kSuitNone ||
        tracker.badRank != PlayTracker::kNoRank || !tracker.trumpFirst)
        return false;
    if (!IsReachableTableCards(leader, onTable) || (onTable == 0 && tracker.winnerSeat != 0))
        return false;
    // The leader remembers the first suit it led in this deal.
    if (const Card* lead = onTable > 0 ? tableHands[leader]->FirstCard() : nullptr;
        lead && (firstSuit[leader] == kSuitNone || (closed == 0 && firstSuit[leader] != lead->suit)))
        return false;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        // Nobody has led before the first trick but its leader.
        const bool ledNow = onTable > 0 && seat == leader;
        if (closed == 0 && !ledNow && firstSuit[seat] != kSuitNone)
            return false;
        // A seat that could not follow a trump lead holds no trump.
        if (haveTrump[seat] == 0 &&
            (seats[seat]->CountSuit(trump->suit) > 0 || tableHands[seat]->CountSuit(trump->suit) > 0))
            return false;
    }
    // The last closed trick's cards, or none before the first one.
    if (!IsReachableLastTrick(closed))
        return false;
    // The cards still to be played, counted by face, are the seats' hands.
    if (!MatchesUnseen({}))
        return false;
    for (std::uint32_t suit = 0; suit < PlayTracker::kSuits; ++suit) {
        // Two safe rounds from the deal, fewer with every round led; none
        // of no suit at all.
        const std::int32_t rounds = tracker.safeRounds[suit];
        if (suit == kSuitNone ? rounds != -1 : rounds > 2 || rounds < -static_cast<std::int32_t>(kCardsPerDeal))
            return false;
    }
    return true;
}

void Whist::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"WHIST");
    CardGame::SaveXml(writer);
    SaveTableHands(writer, [&](unsigned seat) {
        writer.WriteUInt(L"FIRSTSUIT", firstSuit[seat]);
        writer.WriteInt(L"HAVETRUMP", haveTrump[seat]);
    });
    SaveHand(writer, L"TRUMP", *trumpHand);
    SaveTaken(writer);
    writer.EndElement();
}

void Whist::ComputerPlay(unsigned seat)
{
    if (Card* card = ChoosePlay(seat))
        SubmitPlay(seat, card, false);
}

void Whist::PlayCard(unsigned seat, Card* card)
{
    if (seat >= kSeats || !card)
        return;
    if (tracker.playedCount == 0) {
        if (firstSuit[seat] == kSuitNone)
            firstSuit[seat] = card->suit;
    } else if (tracker.leadCard && tracker.leadCard->suit == tracker.trumpSuit && card->suit != tracker.trumpSuit) {
        haveTrump[seat] = 0;
    }
    MoveCardToTable(seat, card);
    AfterCardPlayed();
}

void Whist::EndTrick()
{
    ClearTable();
    const unsigned winner = tracker.winnerSeat % kSeats;
    // One seat of each partnership keeps its tricks: the user's, or the left one's.
    const unsigned credited = winner == POSITION || winner == acrossSeat ? POSITION : leftSeat;
    Player& taker = *seats[credited];
    ++taker.tricks;
    if (taker.ShowsTricks())
        taker.RefreshLabel();
    if (taker.tricks > kBook) {
        taker.score += 1;
        seats[(credited + 2) % kSeats]->score += 1;
    }
    LeadOrEndHand(winner);
}
