#include "games/trick/KnockoutWhist.h"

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
#include <string>
#include <vector>

using namespace LwLibrary;

namespace {

constexpr int kIndex = 23;
constexpr UINT kMakerId = 12300;
constexpr UINT kInternalNameId = 12301;
constexpr UINT kDisplayNameId = 12302;
constexpr UINT kTrumpDialog = 12303;
constexpr int kTrumpList = 12304;
constexpr UINT kTextKnockedOut = 12309;
constexpr UINT kTextDogsLife = 12310;
constexpr UINT kTextPlayNow = 12311;
constexpr int kRulesPage = 12399;
constexpr UINT kTextFirstSuit = 20600;

constexpr unsigned kFirstDealCards = 7;
constexpr unsigned kDealsPerGame = 7;
// Points per card of a deal: for each knocked-out seat, and for each deal
// an early end leaves unplayed.
constexpr std::int32_t kKnockoutPoints = 10;
constexpr std::int32_t kUnplayedPoints = 30;

} // namespace

KnockoutWhist::KnockoutWhist(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer_)
    : TrickGame(kInternalNameId, statusBar, kSeats, kFirstDealCards, kDealsPerGame, mainWindow, kMakerId,
                kDisplayNameId, renderer_)
{
    // The same numbering in every run and on every client of a table.
    Card::ResetSerialCounter();
    for (std::uint32_t rank = kRankAceHigh; rank >= 2; --rank) {
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            deck->AddCard(rank, suit);
    }
    CreateTable();
    setAside = std::make_unique<Hand>(renderer, &app, this);
    deck->Clear();
    for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
        twos[suit] = deck->FindCard(suit, 2);
    out.fill(0);
    // A table laid out from the start, before the shell names the user's seat.
    SetPosition(0);
}

KnockoutWhist::~KnockoutWhist() = default;

const wchar_t* KnockoutWhist::GetName()
{
    return L"Knockout Whist";
}

int KnockoutWhist::GetIndex()
{
    return kIndex;
}

CardGame* KnockoutWhist::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<KnockoutWhist>(statusBar, mainWindow, renderer);
}

const wchar_t* KnockoutWhist::GetDisplayName() const
{
    return L"Knockout Whist";
}

int KnockoutWhist::GetRulesResourceId() const
{
    return kRulesPage;
}

void KnockoutWhist::SetPosition(unsigned seat)
{
    CardGame::SetPosition(seat);
    leftSeat = (POSITION + 1) % kSeats;
    acrossSeat = (POSITION + 2) % kSeats;
    rightSeat = (POSITION + 3) % kSeats;

    LayoutFourSeats();
}

void KnockoutWhist::LayoutTable(int toolbarHeight)
{
    LayoutFourSeatTable(toolbarHeight);
}

void KnockoutWhist::StartHand(bool newGame, bool fromNetwork)
{
    if (newGame) {
        out.fill(0);
        allowDog = true;
        dog1 = dog2 = kNoSeat;
        knockoutTotal = 0;
        cardsPerDeal = kFirstDealCards;
    }
    // TrickGame's hand start, with the cards of knocked-out seats and dogs
    // set aside in the order they were dealt, before any hand is sorted:
    // every program of a table keeps the same card for a dog. A trick cut
    // short by the deal leaves no record to count in the new hand.
    DropKeptRecords();
    passed.fill(false);
    taken->Clear();
    trumpHand->Clear();
    setAside->Clear();
    for (auto& hand : tableHands)
        hand->Clear();
    CardGame::StartHand(newGame, fromNetwork);
    SetAsideCards();
    SortHands();

    Player& local = *seats[POSITION];
    local.TurnAllFaceUp();
    local.Show(true);

    if (cardsPerDeal == kFirstDealCards) {
        if (Card* turned = deck->DealCard()) {
            turned->isUp = true;
            trumpHand->AddCard(turned);
            tracker.SetTrump(turned->suit);
        }
    }
    for (auto& seat : seats)
        seat->SetShowTricks(false);
    trickNumber = 1;
    if (cardsPerDeal == kFirstDealCards) {
        STATUS = kStateBidsMade;
    } else {
        STATUS = kStateBidding;
        SetTurn(bidder, false);
    }
    ShowTable();
}

void KnockoutWhist::ResetGame()
{
    TrickGame::ResetGame();
    passed.fill(false);
}

void KnockoutWhist::SetAsideCards()
{
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        Player& player = *seats[seat];
        const bool isOut = out[seat] > 0;
        if (!isOut && !IsDog(seat))
            continue;
        // A dog keeps its last card; a restored dog that has played it keeps nothing.
        const std::size_t keep = isOut ? 0 : 1;
        while (player.Count() > keep) {
            if (Card* card = player.RemoveCard(player.FirstCard()))
                setAside->AddCard(card);
            else
                break;
        }
    }
}

void KnockoutWhist::ShowTable()
{
    TrickGame::ShowTable();
    SetAsideCards();
    setAside->Show(false);
}

bool KnockoutWhist::IsSeatActive(unsigned seat) const
{
    return seat < kSeats && out[seat] == 0;
}

bool KnockoutWhist::IsDealOver() const
{
    const Player* player = GetSeat(bidder);
    return !player || player->Count() == 0;
}

bool KnockoutWhist::MayPass(unsigned seat) const
{
    const Player* player = GetSeat(seat);
    if (!player)
        return false;
    return out[seat] > 0 || player->Count() == 0 || (IsDog(seat) && cardsPerDeal > trickNumber);
}

void KnockoutWhist::ShowTrumpTwo(std::uint32_t suit)
{
    trumpHand->Clear();
    if (suit < twos.size() && twos[suit]) {
        twos[suit]->isUp = true;
        trumpHand->AddCard(twos[suit]);
    }
    tracker.SetTrump(suit);
}

std::uint32_t KnockoutWhist::AskTrump()
{
    std::vector<BidChoice> choices;
    for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
        choices.push_back({app.GetResString(kTextFirstSuit + suit), suit});
    return ChooseBid(kTrumpDialog, kTrumpList, choices, kSuitClubs);
}

void KnockoutWhist::ComputerBid(unsigned seat)
{
    if (STATUS != kStateBidding || seat != bidder)
        return;
    SubmitBid(seat, ChooseTrump(seat), false);
}

void KnockoutWhist::LocalBid(unsigned seat)
{
    if (STATUS != kStateBidding || seat != bidder)
        return;
    const std::uint32_t suit = AskTrump();
    SubmitBid(seat, suit <= kSuitSpades ? suit : kSuitClubs, true);
}

void KnockoutWhist::ApplyQueuedBid(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->MoveCount() == 0)
        return;
    MoveRecord record;
    std::memcpy(&record, player->FrontMove(), sizeof(record));
    if (STATUS != kStateBidding || seat != bidder || record.kind != kMoveBid || record.bid > kSuitSpades) {
        RefuseMove(seat);
        return;
    }
    // The record stays queued until the play starts.
    ShowTrumpTwo(record.bid);
    STATUS = kStateBidsMade;
}

void KnockoutWhist::EndBidding()
{
    tracker.EndTrick();
    STATUS = kStatePlaying;
    SetTurn((DEALER + 1) % kSeats, false);
    for (auto& seat : seats) {
        seat->SetShowTricks(true);
        seat->RefreshLabel();
        // Only the trump choice goes: at a table a card of the first trick
        // may already be queued behind it.
        MoveRecord record{};
        if (seat->MoveCount() > 0) {
            std::memcpy(&record, seat->FrontMove(), sizeof(record));
            if (record.kind == kMoveBid)
                seat->PopMove();
        }
    }
}

void KnockoutWhist::ComputerPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || STATUS != kStatePlaying)
        return;
    // Computer moves are made on every program of a table alike: none is sent.
    if (out[seat] > 0 || player->Count() == 0) {
        SubmitPlay(seat, nullptr, false);
        Pass(seat);
        return;
    }
    tracker.EvaluateHand(*player, tracker.trumpSuit, 0);
    Card* card = ChoosePlay(seat);
    SubmitPlay(seat, card, false);
    if (!card)
        Pass(seat);
}

void KnockoutWhist::LocalPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || STATUS != kStatePlaying)
        return;
    if (out[seat] > 0 || player->Count() == 0) {
        SubmitPlay(seat, nullptr, true);
        Pass(seat);
        return;
    }
    // A dog chooses its trick; on the last one it plays by a click.
    if (IsDog(seat) && cardsPerDeal > trickNumber) {
        if (AskYesNoById(kTextPlayNow)) {
            SubmitPlay(seat, player->FirstCard(), true);
        } else {
            SubmitPlay(seat, nullptr, true);
            Pass(seat);
        }
    }
}

void KnockoutWhist::ApplyQueuedPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->MoveCount() == 0)
        return;
    MoveRecord record;
    std::memcpy(&record, player->FrontMove(), sizeof(record));
    if (record.kind == kMovePlay && record.cardId == 0) {
        if (!MayPass(seat)) {
            RefuseMove(seat);
            return;
        }
        // Kept until the trick ends, as a card's record is.
        Pass(seat);
        return;
    }
    CardGame::ApplyQueuedPlay(seat);
}

void KnockoutWhist::PlayCard(unsigned seat, Card* card)
{
    if (seat >= kSeats || !card)
        return;
    MoveCardToTable(seat, card);
    AfterCardPlayed();
}

void KnockoutWhist::Pass(unsigned seat)
{
    if (seat < kSeats)
        passed[seat] = true;
    AfterCardPlayed();
}

bool KnockoutWhist::HasMovedInTrick(unsigned seat) const
{
    // A dog that waits has moved without a card on the table; a queued
    // record alone is no move (it may be one for the next trick).
    return seat < kSeats && (tableHands[seat]->Count() > 0 || passed[seat]);
}

std::size_t KnockoutWhist::KeptRecords(unsigned seat) const
{
    if (seat >= kSeats)
        return 0;
    return tableHands[seat]->Count() + (passed[seat] ? 1 : 0);
}

void KnockoutWhist::EndTrick()
{
    ++trickNumber;
    ClearTable();
    passed.fill(false);
    const unsigned winner = tracker.winnerSeat % kSeats;
    Player& taker = *seats[winner];
    ++taker.tricks;
    taker.RefreshLabel();
    LeadOrEndHand(winner);
}

void KnockoutWhist::EndHand()
{
    // The dogs have had their deal: no more dog's life in this game.
    if (allowDog && dog1 != kNoSeat) {
        allowDog = false;
        dog1 = dog2 = kNoSeat;
    }
    unsigned zeroTricks = 0;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        if (seats[seat]->tricks == 0)
            ++zeroTricks;
    }
    // One seat alone took tricks: the game ends with it the only survivor,
    // so no dog's life is given now.
    const bool gameOver = zeroTricks == kSeats - 1;

    std::uint32_t best = seats[0]->tricks;
    bidder = 0;
    std::vector<std::wstring> messages;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        Player& player = *seats[seat];
        if (player.tricks > 0) {
            if (player.tricks > best) {
                best = player.tricks;
                bidder = seat;
            }
            continue;
        }
        if (allowDog && !gameOver) {
            if (dog1 == kNoSeat)
                dog1 = seat;
            else
                dog2 = seat;
            messages.push_back(player.GetName() + app.GetResString(kTextDogsLife));
            continue;
        }
        if (!(allowDog && gameOver))
            knockoutTotal += kKnockoutPoints * static_cast<std::int32_t>(cardsPerDeal);
        if (out[seat] == 0) {
            out[seat] = 1;
            messages.push_back(player.GetName() + app.GetResString(kTextKnockedOut));
        }
    }
    for (const std::wstring& text : messages)
        ShowMessage(text.c_str());

    if (gameOver) {
        std::int32_t unplayed = 0;
        for (unsigned cards = 1; cards < cardsPerDeal; ++cards)
            unplayed += static_cast<std::int32_t>(cards);
        knockoutTotal += kUnplayedPoints * unplayed;
        SetPane(1, L"");
        STATUS = kStateGameOver;
        return;
    }
    --cardsPerDeal;
    CardGame::EndHand();
}

void KnockoutWhist::EndGame()
{
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        if (out[seat] == 0)
            seats[seat]->score += knockoutTotal;
    }
    RefreshScoresWindow();
    CardGame::EndGame();
}

void KnockoutWhist::CardPlaces(std::vector<const BaseHand*>& places) const
{
    TrickGame::CardPlaces(places);
    places.push_back(setAside.get());
    // The first deal's turned card left the deck for the trump hand; a
    // later deal's two lies where it was dealt.
    if (cardsPerDeal == kFirstDealCards)
        places.push_back(trumpHand.get());
}

void KnockoutWhist::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"KNOCKOUTWHIST");
    CardGame::SaveXml(writer);
    SaveTableHands(writer);
    SaveHand(writer, L"TRUMP", *trumpHand);
    writer.WriteUInt(L"BIDDER", bidder);
    writer.WriteBool(L"ALLOWDOG", allowDog);
    writer.WriteUInt(L"DOG1", dog1);
    writer.WriteUInt(L"DOG2", dog2);
    writer.WriteUInt(L"TRICKNUMBER", trickNumber);
    writer.WriteIntList(L"OUT", std::vector<std::int32_t>(out.begin(), out.end()));
    writer.WriteInt(L"KNOCKOUTTOTAL", knockoutTotal);
    SaveTaken(writer);
    SaveHand(writer, L"SETASIDE", *setAside);
    writer.EndElement();
}

bool KnockoutWhist::LoadXml(LwXml& reader)
{
    // Taken over only when the whole element has been read and fits.
    unsigned newBidder = 0;
    bool newAllowDog = true;
    std::uint32_t newDog1 = kNoSeat;
    std::uint32_t newDog2 = kNoSeat;
    std::uint32_t newTrick = 1;
    std::int32_t newTotal = 0;
    std::vector<std::int32_t> newOut(kSeats, 0);
    constexpr std::uint32_t kAny = std::numeric_limits<std::uint32_t>::max();
    const auto readOwn = [&](const wchar_t* name, unsigned) {
        if (StrEqualsIgnoreCase(name, L"BIDDER")) {
            if (const wchar_t* raw = reader.ReadText(L"BIDDER"))
                newBidder = LwXml::ReadUIntClamped(raw, kSeats - 1, 0);
        } else if (StrEqualsIgnoreCase(name, L"ALLOWDOG")) {
            if (const wchar_t* raw = reader.ReadText(L"ALLOWDOG"))
                newAllowDog = LwXml::ReadBool(raw);
        } else if (StrEqualsIgnoreCase(name, L"DOG1")) {
            if (const wchar_t* raw = reader.ReadText(L"DOG1"))
                newDog1 = LwXml::ReadUIntClamped(raw, kAny, 0);
        } else if (StrEqualsIgnoreCase(name, L"DOG2")) {
            if (const wchar_t* raw = reader.ReadText(L"DOG2"))
                newDog2 = LwXml::ReadUIntClamped(raw, kAny, 0);
        } else if (StrEqualsIgnoreCase(name, L"TRICKNUMBER")) {
            if (const wchar_t* raw = reader.ReadText(L"TRICKNUMBER"))
                newTrick = LwXml::ReadUIntClamped(raw, kAny, 0);
        } else if (StrEqualsIgnoreCase(name, L"KNOCKOUTTOTAL")) {
            if (const wchar_t* raw = reader.ReadText(L"KNOCKOUTTOTAL"))
                newTotal = LwXml::ReadIntClamped(raw, std::numeric_limits<std::int32_t>::max(),
                                                 -std::numeric_limits<std::int32_t>::max());
        } else if (StrEqualsIgnoreCase(name, L"OUT")) {
            if (wchar_t* raw = reader.ReadText(L"OUT"))
                LwXml::ReadIntList(raw, newOut);
            else
                newOut.clear();
        }
        return true;
    };
    if (!LoadTrickElement(reader, L"KNOCKOUTWHIST", readOwn, {{L"SETASIDE", setAside.get()}}))
        return false;
    // Every seat needs its entry; a dog is a seat or none; the
    // trick is one of the deal's, or the one after its last.
    if (newOut.size() != kSeats || newDog1 > kNoSeat || newDog2 > kNoSeat || newTrick < 1 ||
        newTrick > cardsPerDeal + 1)
        return false;
    std::copy(newOut.begin(), newOut.end(), out.begin());
    bidder = newBidder;
    allowDog = newAllowDog;
    dog1 = newDog1;
    dog2 = newDog2;
    trickNumber = newTrick;
    knockoutTotal = newTotal;
    // A pass in this trick is the front record of a seat without a
    // card on the table that is not the one to play.
    const bool inTrick = STATUS == kStatePlaying || STATUS == kStateTrickComplete;
    for (unsigned s = 0; s < kSeats; ++s) {
        const Player& player = *seats[s];
        MoveRecord record{};
        if (player.MoveCount() > 0)
            std::memcpy(&record, player.FrontMove(), sizeof(record));
        passed[s] = inTrick && player.MoveCount() > 0 && record.kind == kMovePlay && record.cardId == 0 &&
                    tableHands[s]->Count() == 0 && !(STATUS == kStatePlaying && s == TURN);
    }
    return true;
}

bool KnockoutWhist::IsReachableQueue(unsigned seat) const
{
    const Player* player = GetSeat(seat);
    if (!player)
        return false;
    const std::size_t count = player->MoveCount();
    for (std::size_t i = 0; i < count; ++i) {
        if (MoveRecordSeat(player->MoveAt(i)) != seat)
            return false;
    }
    if (count > 1)
        return false;
    const bool inTrick = STATUS == kStatePlaying || STATUS == kStateTrickComplete;
    // A card on the table or a pass keeps its record.
    if (count == 0)
        return !inTrick || KeptRecords(seat) == 0;
    MoveRecord record;
    std::memcpy(&record, player->MoveAt(0), sizeof(record));
    switch (STATUS) {
    case kStateBidding:
        // The bidder's choice, applied at the next tick.
        return seat == TURN && record.kind == kMoveBid && record.bid <= kSuitSpades;
    case kStateBidsMade:
        // The applied choice waits for the play to start.
        return cardsPerDeal < kFirstDealCards && seat == bidder && record.kind == kMoveBid &&
               record.bid == tracker.trumpSuit;
    case kStatePlaying:
    case kStateTrickComplete: {
        if (record.kind != kMovePlay)
            return false;
        if (const Card* onTable = tableHands[seat]->FirstCard())
            return record.cardId == onTable->id;
        if (record.cardId == 0) {
            // A pass is made and taken at once: the turn has moved on.
            return passed[seat] && MayPass(seat);
        }
        // A card chosen and not yet applied: the seat to play holds it.
        const Card* card = player->FindCardById(record.cardId);
        return STATUS == kStatePlaying && seat == TURN && card && IsLegalPlay(seat, *card);
    }
    default:
        return false;
    }
}

bool KnockoutWhist::IsReachable() const
{
    // Deal n has 8 - n cards; the game ends within its seventh deal.
    if (!IsReachableDelay(true, kComputerDelayTicks) || cardsPerDeal < 1 || cardsPerDeal > kFirstDealCards ||
        GAME != kDealsPerGame + 1 - cardsPerDeal || !CardGame::IsReachable())
        return false;
    const bool firstDeal = cardsPerDeal == kFirstDealCards;
    const bool dealOver = STATUS == kStateHandOver || STATUS == kStateGameOver;
    const bool beforePlay = STATUS == kStateBidding || STATUS == kStateBidsMade;
    if (firstDeal && STATUS == kStateBidding)
        return false; // the turned card gives the first deal's trumps
    if (deck->Count() != 52 - kSeats * cardsPerDeal - (firstDeal ? 1 : 0))
        return false;
    if (trickNumber < 1 || (dealOver ? trickNumber != cardsPerDeal + 1 : trickNumber > cardsPerDeal))
        return false;
    if (beforePlay && trickNumber != 1)
        return false;

    // Knocked-out seats and dogs: the dogs of this deal are seats still in,
    // given only while dog's life is; a game ends with at least one seat in.
    unsigned outCount = 0;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        if (out[seat] != 0 && out[seat] != 1)
            return false;
        outCount += out[seat] > 0 ? 1 : 0;
        if (seats[seat]->score != 0 || !seats[seat]->GetBidText().empty())
            return false; // the survivors score at the end of the game
    }
    if (outCount >= kSeats || out[bidder] > 0)
        return false;
    if (dog1 == kNoSeat ? dog2 != kNoSeat : dog1 == dog2 || out[dog1] > 0 || (dog2 != kNoSeat && out[dog2] > 0))
        return false;
    if (dog1 != kNoSeat && (!allowDog || firstDeal))
        return false;
    // Seats go out once dog's life has been given, or all but one at an early end.
    if (outCount > 0 && allowDog && STATUS != kStateGameOver)
        return false;
    if (!allowDog && firstDeal)
        return false;
    if (IsDog(bidder) && !firstDeal)
        return false;

    // The points: 10 a card for each knocked-out seat, 30 a card of the
    // deals an early end leaves out; none before a seat is out.
    std::int64_t most = 0;
    for (unsigned cards = cardsPerDeal; cards <= kFirstDealCards; ++cards)
        most += 3 * kKnockoutPoints * static_cast<std::int64_t>(cards);
    most += kUnplayedPoints * 21;
    if (knockoutTotal < 0 || knockoutTotal % kKnockoutPoints != 0 || knockoutTotal > most ||
        (outCount == 0 && knockoutTotal != 0))
        return false;

    // The hands: every seat still in has played one card a trick closed,
    // a dog its one card at most; knocked-out seats hold nothing.
    const unsigned closed = trickNumber - 1;
    std::uint32_t tricks = 0;
    std::size_t onTable = 0;
    std::size_t setAsideCount = 0;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const Player& player = *seats[seat];
        const std::size_t here = tableHands[seat]->Count();
        tricks += player.tricks;
        onTable += here;
        if (here > 1 || (out[seat] > 0 && (player.Count() != 0 || here != 0 || player.tricks != 0)))
            return false;
        if (out[seat] > 0) {
            setAsideCount += cardsPerDeal;
        } else if (IsDog(seat)) {
            setAsideCount += cardsPerDeal - 1;
            if (player.Count() + here > 1 || (beforePlay && player.Count() != 1) || player.tricks > 1)
                return false;
            // A dog that has not played is never asked to pass its last trick.
            if (dealOver && player.Count() != 0)
                return false;
        } else if (player.Count() + here + closed != cardsPerDeal) {
            return false;
        }
    }
    if (setAside->Count() != setAsideCount || tricks != closed)
        return false;
    if (dealOver ? onTable != 0 : beforePlay && onTable != 0)
        return false;
    if (STATUS == kStateGameOver) {
        // An early end: one seat alone took tricks, and it is the only one in.
        if (outCount != kSeats - 1 || seats[bidder]->tricks != cardsPerDeal)
            return false;
    }

    // The trump card: the first deal's turned card, later the two of the
    // chosen suit; none while the bidder chooses.
    const Card* trump = trumpHand->FirstCard();
    if (STATUS == kStateBidding) {
        if (trumpHand->Count() != 0 || TURN != bidder || tracker.trumpSuit != kSuitNone)
            return false;
    } else {
        if (trumpHand->Count() != 1 || !trump->isUp || trump->suit != tracker.trumpSuit)
            return false;
        if (!firstDeal && trump != twos[trump->suit])
            return false;
    }

    // The trick on the table: the seats that moved run from the leader to
    // the seat before the one to play (to the last one once it is over),
    // their cards in the trick memory in that order.
    if (tracker.playedCount != onTable || tracker.waitingSuit != kSuitNone || tracker.badSuit != kSuitNone ||
        tracker.badRank != PlayTracker::kNoRank || !tracker.trumpFirst)
        return false;
    if (STATUS == kStatePlaying || STATUS == kStateTrickComplete) {
        std::array<bool, kSeats> moved{};
        unsigned movedCount = 0;
        for (unsigned seat = 0; seat < kSeats; ++seat) {
            moved[seat] = tableHands[seat]->Count() > 0 || passed[seat];
            movedCount += moved[seat] ? 1 : 0;
        }
        const unsigned last = STATUS == kStateTrickComplete ? TURN : (TURN + kSeats - 1) % kSeats;
        unsigned run = 0;
        while (run < movedCount && moved[(last + kSeats - run) % kSeats])
            ++run;
        if (run != movedCount)
            return false;
        // Playing: some seat still in is yet to move. Over: every one has,
        // the last of them a seat still in.
        unsigned active = 0;
        unsigned activeMoved = 0;
        for (unsigned seat = 0; seat < kSeats; ++seat) {
            if (IsSeatActive(seat)) {
                ++active;
                activeMoved += moved[seat] ? 1 : 0;
            }
        }
        if (STATUS == kStatePlaying ? activeMoved >= active
                                    : activeMoved != active || !moved[TURN] || !IsSeatActive(TURN))
            return false;
        std::size_t i = 0;
        const Card* lead = nullptr;
        const Card* winner = nullptr;
        unsigned winnerSeat = 0;
        for (unsigned k = run; k > 0; --k) {
            const unsigned seat = (last + kSeats - (k - 1)) % kSeats;
            const Card* card = tableHands[seat]->FirstCard();
            if (!card)
                continue;
            if (i >= tracker.thisTrick.size() || tracker.thisTrick[i] != card)
                return false;
            ++i;
            if (!lead) {
                lead = winner = card;
                winnerSeat = seat;
                continue;
            }
            // Follow suit: another suit only from a seat without the led one.
            if (card->suit != lead->suit && seats[seat]->CountSuit(lead->suit) > 0)
                return false;
            const bool trumps = card->suit == tracker.trumpSuit;
            const bool winnerTrumps = winner->suit == tracker.trumpSuit;
            if ((trumps && (!winnerTrumps || card->rank > winner->rank)) ||
                (!trumps && !winnerTrumps && card->suit == lead->suit && card->rank > winner->rank)) {
                winner = card;
                winnerSeat = seat;
            }
        }
        if (tracker.leadCard != lead || tracker.winnerCard != winner || (lead && tracker.winnerSeat != winnerSeat))
            return false;
    }
    return true;
}
