/*
 * Plays Euchre for four seats in fixed partnerships, from the deal through several bidding rounds
 * to the scoring of the tricks. StartHand deals and turns up a card. Queued bids then pass through
 * ApplyQueuedBid, which records the answer and either moves the turn on or ends the round with a
 * pause. EndBidding picks the next round or starts the play, and there SetTurn, PlayCard,
 * CloseTrick and EndTrick carry each trick round the seats that play. The fields bidRound, maker,
 * defender, playAlone and makeSuit are the state these steps share, and STATUS has to be set
 * before SetTurn because SetTurn branches on it. The last part writes and reads a saved game and
 * checks that its state is one the steps above could have produced.
 */
#include "games/trick/Euchre.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/GameTexts.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "framework/TextWindow.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>

using namespace LwLibrary;

namespace {

constexpr int kIndex = 5;
constexpr UINT kMakerId = 10500;
constexpr UINT kInternalNameId = 10501;
constexpr UINT kDisplayNameId = 10502;
constexpr UINT kBidDialog = 10505;
constexpr int kBidCombo = 10506;
constexpr UINT kTextDefendAlone = 10507;   // "Defend Alone"
constexpr int kAloneBox = 10508;
constexpr UINT kTextAlone = 10509;         // " Alone"
constexpr UINT kTextAskTurnUp = 10510;     // "Will you accept the turn-up card?"
constexpr UINT kTextAskDefend = 10511;     // "Will you defend alone?"
constexpr UINT kTextConsidersTurnUp = 10512;
constexpr UINT kTextConsidersDefend = 10513;
constexpr UINT kTextExchange = 10514;      // "Exchange a card with the Turn-Up."
constexpr UINT kTextMaker = 10515;         // "Maker: "
constexpr UINT kTextPassedOut = 10516;     // "This hand is passed out."
constexpr UINT kTextAcceptBase = 10519;    // + 5, 6, 7: the first round's makes
constexpr UINT kTextPass = 10523;          // "I pass"
constexpr int kRulesPage = 10599;

constexpr unsigned kCardsPerDeal = 5;
constexpr unsigned kDealsPerGame = 16;
// Ranks run from this one up to the high ace, 8 ranks in 4 suits, which gives the 32 cards that
// kUndealt starts from: 32 - 20 - 1 = 11.
constexpr std::uint32_t kLowRank = 7;
constexpr std::uint32_t kJack = 11;
// The deck's cards left after the deal and the turn-up.
constexpr std::size_t kUndealt = 32 - 4 * kCardsPerDeal - 1;

// Tells the placeholder play of a seat that sits out from a real card: a play record with card id
// 0. An empty queue's null pointer gives false, so callers can pass FrontMove directly.
bool IsEmptyPlay(const std::uint8_t* bytes)
{
    if (!bytes)
        return false;
    // The queue hands out plain bytes, so they are copied into a record instead of being read
    // through a cast pointer.
    MoveRecord record;
    std::memcpy(&record, bytes, sizeof(record));
    return record.kind == kMovePlay && record.cardId == 0;
}

} // namespace

// Pairs the two suits of one colour; TrumpFace uses it to find the jack that joins the trumps.
// Anything outside the four suits falls back to clubs, so callers test for a missing trump first.
std::uint32_t SameColourSuit(std::uint32_t suit)
{
    switch (suit) {
    case kSuitClubs:
        return kSuitSpades;
    case kSuitSpades:
        return kSuitClubs;
    case kSuitDiamonds:
        return kSuitHearts;
    case kSuitHearts:
        return kSuitDiamonds;
    default:
        return kSuitClubs;
    }
}

Euchre::Euchre(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer_)
    : TrickGame(kInternalNameId, statusBar, kSeats, kCardsPerDeal, kDealsPerGame, mainWindow, kMakerId,
                kDisplayNameId, renderer_),
      optionPage(&app)
{
    // The same numbering in every run and on every client of a table.
    Card::ResetSerialCounter();
    // The unsigned rank counts down but stops at 7, well above zero, so the comparison cannot
    // wrap. Changing this order changes the serial numbers the cards get.
    for (std::uint32_t rank = kRankAceHigh; rank >= kLowRank; --rank) {
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            deck->AddCard(rank, suit);
    }
    CreateTable();
    partnerships = true;
    // A table laid out from the start, before the shell names the user's seat.
    SetPosition(0);
}

Euchre::~Euchre()
{
    optionPage.Destroy();
}

const wchar_t* Euchre::GetName()
{
    return L"Euchre";
}

int Euchre::GetIndex()
{
    return kIndex;
}

CardGame* Euchre::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<Euchre>(statusBar, mainWindow, renderer);
}

const wchar_t* Euchre::GetDisplayName() const
{
    return L"Euchre";
}

int Euchre::GetRulesResourceId() const
{
    return kRulesPage;
}

// Works out the other three seats relative to the local one, going round modulo 4. With the local
// seat at 3, left is 0, across is 1 and right is 2. ScoringSeat depends on leftSeat, so this must
// have run before tricks are counted.
void Euchre::SetPosition(unsigned seat)
{
    CardGame::SetPosition(seat);
    leftSeat = (POSITION + 1) % kSeats;
    acrossSeat = (POSITION + 2) % kSeats;
    rightSeat = (POSITION + 3) % kSeats;

    // Tricks are counted on the local and the left seat, one per partnership.
    seats[POSITION]->SetShowTricks(true);
    // The left seat stands for the opponents here because ScoringSeat books their tricks on it.
    seats[leftSeat]->SetShowTricks(true);
    seats[acrossSeat]->SetShowTricks(false);
    seats[rightSeat]->SetShowTricks(false);
    LayoutEdgeSeats(true);
}

void Euchre::LayoutTable(int toolbarHeight)
{
    LayoutTrickTable(toolbarHeight, true);
}

// ---- The rules

bool Euchre::IsSeatPlaying(unsigned seat) const
{
    // Without a maker nobody sits out: no seat is the partner of "no seat".
    if (seat >= kSeats || maker >= kSeats)
        return seat < kSeats;
    // Tested before the partner rules, so the maker and a lone defender count as playing whatever
    // the two tests below say.
    if (seat == maker || seat == defender)
        return true;
    // A lone maker's partner sits out: with maker 1 that is seat (1 + 2) % 4 = 3.
    if (playAlone && seat == (maker + 2) % kSeats)
        return false;
    // A lone defender sends his partner out too. With maker 1 alone and defender 2, seats 3 and 0
    // sit out and the trick is between two seats.
    if (defender < kSeats && seat == (defender + 2) % kSeats)
        return false;
    return true;
}

// Maps a seat to the one that holds its partnership's trick count, by comparing odd and even. With
// the local seat at 2 and the left seat at 3, seats 0 and 2 map to 2, and seats 1 and 3 map to 3.
unsigned Euchre::ScoringSeat(unsigned seat) const
{
    return seat % 2 == POSITION % 2 ? POSITION : leftSeat;
}

// The same decision has a different code depending on where the seat is from the dealer. With
// dealer 3, seat 3 takes the card up, its partner seat 1 assists, and seats 0 and 2 order it up.
std::uint32_t Euchre::AcceptCode(unsigned seat) const
{
    if (seat == DEALER)
        return kEuchreDealerTakes;
    if ((seat + 2) % kSeats == DEALER)
        return kEuchreAssist;
    return kEuchreOrderUp;
}

// The one test of whether a record fits the current round. ApplyQueuedBid uses it on queued
// records, LocalBid before queuing, and IsReachableQueue on a restored queue, so a rule changed
// here changes in all three places. The seat must be the one on turn and must match the seat
// inside the record.
bool Euchre::IsAllowedBid(unsigned seat, const MoveRecord& record) const
{
    if (STATUS != kStateBidding || seat != TURN || seat >= kSeats || record.seat != seat)
        return false;
    const std::uint32_t code = record.bid;
    const bool bid = record.kind == kMoveBid;
    // The make and the "alone" flag share one number; the flag is masked off so the make can be
    // compared by itself.
    const std::uint32_t base = code & ~kEuchreAlone;
    const bool aloneOk = (code & kEuchreAlone) == 0 || options.makeAlone;
    switch (bidRound) {
    case kRoundTurnUp:
        // A make in the first round must carry the code that belongs to this seat's place. The
        // dealer's partner, for instance, may assist but not order up.
        return bid && (code == kEuchrePass || (base == AcceptCode(seat) && aloneOk));
    case kRoundName:
        return bid && (code == kEuchrePass || (base <= kSuitSpades && aloneOk));
    case kRoundDefend:
        // Only the maker's opponents may defend, which the odd or even seat number decides.
        return bid && maker < kSeats && seat % 2 != maker % 2 &&
               (code == kEuchreDefendAlone || code == kEuchrePass);
    case kRoundDealer:
        return bid && seat == DEALER && (code == kEuchreTakeTurnUp || code == kEuchrePass);
    case kRoundDiscard: {
        const Player* player = GetSeat(seat);
        // The exchange comes as a play record and not as a bid. Card id 0 is refused since it
        // marks an empty play, and the card has to be in the dealer's own hand.
        return record.kind == kMovePlay && seat == DEALER && player && record.cardId != 0 &&
               player->FindCardById(record.cardId) != nullptr;
    }
    default:
        return false;
    }
}

// Suit codes from the second round take the suit's name; the first round's codes pick a string by
// offset, so code 5 reads resource 10519 + 5 = 10524. The code must be a make, not a pass.
std::wstring Euchre::MakeText(std::uint32_t code) const
{
    const std::uint32_t base = code & ~kEuchreAlone;
    std::wstring text = base <= kSuitSpades ? GetSuitName(app, base) : app.GetResString(kTextAcceptBase + base);
    if (code & kEuchreAlone)
        text += app.GetResString(kTextAlone);
    return text;
}

// Points for one side of a finished deal, with toMakers saying which. Makers get 1 for three or
// four tricks, 2 for all five, or 4 for all five alone. Below three tricks the defenders get 2, or
// 4 if one of them defended alone; so 2 tricks against a lone defender give 4 points to the
// defenders.
std::uint32_t Euchre::DealPoints(std::uint32_t makerTricks, bool alone, bool defendedAlone, bool& toMakers)
{
    toMakers = makerTricks >= 3;
    if (makerTricks >= 5)
        return alone ? 4 : 2;
    if (makerTricks >= 3)
        return 1;
    return defendedAlone ? 4 : 2;
}

// Translates a printed face into the one used in play. It starts from the printed values, so
// running it again with another trump leaves nothing of the earlier one behind.
void Euchre::TrumpFace(std::uint32_t printedRank, std::uint32_t printedSuit, std::uint32_t trump,
                       std::uint32_t& rank, std::uint32_t& suit)
{
    rank = printedRank;
    suit = printedSuit;
    // Without a trump suit the printed face stands.
    if (trump > kSuitSpades)
        return;
    if (printedRank == kJack && printedSuit == trump) {
        rank = 14;
    } else if (printedRank == kJack && printedSuit == SameColourSuit(trump)) {
        // The other jack of the trump colour changes suit as well as rank. With spades as trump,
        // the jack of clubs becomes the 13 of spades, just under the jack of spades at 14.
        rank = 13;
        suit = trump;
    } else if (printedSuit == trump) {
        // Ace 12, king 11, queen 10, 10 down to 7 as 8 down to 5: below the bowers.
        rank = printedRank - 2;
    }
}

// Returns the turned-up card only while no seat, table hand or taken pile holds it too, and null
// otherwise. ExchangeTurnUp leaves the card in trumpHand after the dealer takes it, so a filled
// trumpHand alone doesn't tell whether the card is still undealt.
const Card* Euchre::LoneTurnUp() const
{
    const Card* card = trumpHand->FirstCard();
    if (!card || taken->FindCardById(card->id) == card)
        return nullptr;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        if (seats[seat]->FindCardById(card->id) == card || tableHands[seat]->FindCardById(card->id) == card)
            return nullptr;
    }
    return card;
}

void Euchre::CardPlaces(std::vector<const BaseHand*>& places) const
{
    TrickGame::CardPlaces(places);
    // Once the dealer has taken it, the turned-up card only shows a card of his.
    if (LoneTurnUp())
        places.push_back(trumpHand.get());
}

void Euchre::RankTrumps()
{
    for (std::size_t i = 0; i < deck->StoredCount(); ++i) {
        // The deck owns every card, wherever it lies now.
        Card* card = const_cast<Card*>(deck->StoredCard(i));
        // Computed from the base face and written to the effective one, so the printed rank and
        // suit stay available for the next deal and for the checks on a restored game.
        TrumpFace(card->baseRank, card->baseSuit, makeSuit, card->rank, card->suit);
    }
    tracker.SetTrump(makeSuit);
    // The counters go by effective suit and rank: the cards still to be
    // played, and the turned-up card once.
    std::vector<const BaseHand*> holders;
    // Seat hands still hold all their cards when this runs at the end of the bidding, so nothing
    // played is missed. The turn-up is added only if the dealer did not take it, or it would be
    // counted twice.
    for (const auto& seat : seats)
        holders.push_back(seat.get());
    if (LoneTurnUp())
        holders.push_back(trumpHand.get());
    tracker.RecountUnplayed(holders);
}

// A card should show its trump face once the play has begun and its printed face before that. In
// the bidding the jacks are therefore still ordinary jacks, even when a maker is already known.
bool Euchre::IsReachableFace(const Card& card) const
{
    const bool ranked = maker < kSeats && (STATUS == kStatePlaying || STATUS == kStateTrickComplete ||
                                           STATUS == kStateHandOver || STATUS == kStateGameOver);
    std::uint32_t rank = card.baseRank;
    std::uint32_t suit = card.baseSuit;
    if (ranked)
        TrumpFace(card.baseRank, card.baseSuit, makeSuit, rank, suit);
    return card.rank == rank && card.suit == suit;
}

// ---- A deal

void Euchre::StartHand(bool newGame, bool fromNetwork)
{
    // The base class deals first; the card drawn next is the turn-up, which leaves 11 cards in the
    // deck.
    TrickGame::StartHand(newGame, fromNetwork);
    if (Card* card = deck->DealCard()) {
        card->isUp = true;
        trumpHand->AddCard(card);
        // The tracker already works with the turned-up suit during the first round, while makeSuit
        // stays empty until a seat makes it.
        tracker.SetTrump(card->suit);
    }
    playAlone = false;
    bidRound = kRoundTurnUp;
    makeSuit = kSuitNone;
    maker = kNoSeat;
    defender = kNoSeat;
    for (unsigned seat = 0; seat < kSeats; ++seat)
        seats[seat]->ResetBid();
    seats[POSITION]->TurnAllFaceUp();
    seats[POSITION]->Relayout();
    SetPane(2, L"");
    // Set before the two calls below, since ShowTable and SetTurn both look at STATUS to decide
    // what to do.
    STATUS = kStateBidding;
    ShowTable();
    SetTurn(TURN, false);
}

void Euchre::ShowTable()
{
    TrickGame::ShowTable();
    // The first two rounds have no prompt of their own in ShowRoundPrompt, so only the later ones
    // need it put back after the table is redrawn.
    if (STATUS == kStateBidding && bidRound >= kRoundDefend)
        ShowRoundPrompt();
}

void Euchre::ShowRoundPrompt()
{
    const Player* player = GetSeat(TURN);
    if (!player)
        return;
    // The local user is asked a direct question, while for another seat the pane says that this
    // player is considering it.
    const bool own = TURN == POSITION;
    switch (bidRound) {
    case kRoundDefend:
        SetPane(1, own ? std::wstring(app.GetResString(kTextAskDefend))
                       : player->GetName() + app.GetResString(kTextConsidersDefend));
        break;
    case kRoundDealer:
        SetPane(1, own ? std::wstring(app.GetResString(kTextAskTurnUp))
                       : player->GetName() + app.GetResString(kTextConsidersTurnUp));
        break;
    case kRoundDiscard:
        SetPane(1, app.GetResString(kTextExchange));
        break;
    default:
        break;
    }
}

// Passes the turn and, during play, steps over seats that sit out. Each such seat gets an empty
// play as its move. With maker 1 alone, a turn passed from 2 to 3 leaves an empty play at 3 and
// goes on to 0.
void Euchre::SetTurn(unsigned seat, bool isLead)
{
    CardGame::SetTurn(seat, isLead);
    if (STATUS == kStateBidding) {
        ShowRoundPrompt();
        return;
    }
    if (STATUS != kStatePlaying)
        return;
    // At most one step per seat, so the loop ends even if no seat could be found to play.
    for (unsigned passed = 0; passed < kSeats && !IsSeatPlaying(TURN); ++passed) {
        Player& out = *seats[TURN];
        // A seat that sits out never moves: a record for it is none a
        // correct program makes.
        while (out.MoveCount() > 0 && !IsEmptyPlay(out.FrontMove()))
            RefuseMove(TURN);
        // An empty play already in the queue is kept, which avoids giving the seat a second one
        // for the same trick.
        if (out.MoveCount() == 0)
            SubmitPlay(TURN, nullptr, false);
        if (IsTrickComplete()) {
            CloseTrick();
            return;
        }
        // Calls the base version by name; the override would run this same loop again from inside
        // itself.
        CardGame::SetTurn((TURN + 1) % kSeats, isLead);
    }
}

// Counts only seats in play, so a trick is full at four, three or two cards depending on who is
// alone.
bool Euchre::IsTrickComplete() const
{
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        if (IsSeatPlaying(seat) && tableHands[seat]->Count() == 0)
            return false;
    }
    return true;
}

void Euchre::CloseTrick()
{
    // Every seat that sits out holds its empty play until the trick ends,
    // however the turn came round.
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        if (!IsSeatPlaying(seat) && seats[seat]->MoveCount() == 0)
            SubmitPlay(seat, nullptr, false);
    }
    // From here only the status and the pause are set. The cards stay on the table until EndTrick
    // clears them.
    SetPane(1, app.GetResString(kTextTrickOver));
    STATUS = kStateTrickComplete;
    DELAY = kTrickPauseTicks;
}

// Puts the card on the table first, because IsTrickComplete looks at the table hands. If the trick
// goes on, SetTurn finds the next seat that really plays.
void Euchre::PlayCard(unsigned seat, Card* card)
{
    if (seat >= kSeats || !card)
        return;
    MoveCardToTable(seat, card);
    if (IsTrickComplete())
        CloseTrick();
    else
        SetTurn((TURN + 1) % kSeats, true);
}

// The maker's hand is the one to look at because the maker never sits out; a partner who does
// still holds five cards at the end. Without a maker the deal has nothing to play and counts as
// over.
bool Euchre::IsDealOver() const
{
    return maker >= kSeats || seats[maker]->Count() == 0;
}

void Euchre::EndTrick()
{
    // The winner is read before ClearTable, while the trick is still in place, and the remainder
    // keeps the index within the seats.
    const unsigned winner = tracker.winnerSeat % kSeats;
    ClearTable();
    Player& taker = *seats[ScoringSeat(winner)];
    ++taker.tricks;
    if (taker.ShowsTricks())
        taker.RefreshLabel();
    // Either gives the winner the lead or ends the deal, and the status it leaves decides whether
    // there is anything to score yet.
    LeadOrEndHand(winner);
    if (STATUS != kStateHandOver || maker >= kSeats)
        return;
    bool toMakers = true;
    // Both the makers' tricks and the defence are judged from the maker's side. Four tricks give
    // the makers 1 point; two give the other side 2, or 4 if a lone defender is set.
    const std::uint32_t points =
        DealPoints(seats[ScoringSeat(maker)]->tricks, playAlone, defender < kSeats, toMakers);
    // Gives 0 or 1, the lower seat of the side that scores, with side + 2 as its partner. If maker
    // 3 fails, side is (3 + 1) % 2 = 0 and seats 0 and 2 get the points.
    const unsigned side = toMakers ? maker % 2 : (maker + 1) % 2;
    // Partners score together.
    seats[side]->score += static_cast<std::int32_t>(points);
    seats[side + 2]->score += static_cast<std::int32_t>(points);
    RefreshScoresWindow();
}

void Euchre::EndGame()
{
    const unsigned us = POSITION;
    // Partners are brought to equal scores before the base class closes the game, taking the local
    // and the left seat as the ones that count.
    seats[(us + 2) % kSeats]->score = seats[us]->score;
    seats[(leftSeat + 2) % kSeats]->score = seats[leftSeat]->score;
    CardGame::EndGame();
}

// ---- Bidding

std::vector<unsigned> Euchre::AskedSeats() const
{
    // Lists the seats the current round asks, in order. The last entry tells ApplyQueuedBid when a
    // round is used up, and IsReachableBidding takes the entries before the turn as seats that
    // have already passed. With dealer 3 the first two rounds ask 0, 1, 2, 3.
    std::vector<unsigned> asked;
    switch (bidRound) {
    case kRoundTurnUp:
    case kRoundName:
        for (unsigned i = 1; i <= kSeats; ++i)
            asked.push_back((DEALER + i) % kSeats);
        break;
    case kRoundDefend:
        if (maker < kSeats) {
            // The two opponents, starting on the maker's left: maker 2 gives 3 and then 1.
            asked.push_back((maker + 1) % kSeats);
            asked.push_back((maker + 3) % kSeats);
        }
        break;
    case kRoundDealer:
    case kRoundDiscard:
    case kRoundOver:
        asked.push_back(DEALER);
        break;
    default:
        break;
    }
    return asked;
}

// Clears the answers of the round just finished. It resets every seat first and then writes the
// lone players' texts again, without a bid value behind them.
void Euchre::ClearBids()
{
    for (auto& seat : seats)
        seat->ResetBid();
    // Who plays alone stays on view for the rest of the deal.
    if (maker < kSeats && playAlone)
        seats[maker]->SetBidText(GetSuitName(app, makeSuit) + std::wstring(app.GetResString(kTextAlone)));
    if (defender < kSeats)
        seats[defender]->SetBidText(app.GetResString(kTextDefendAlone));
}

// Closes a round without changing bidRound, because EndBidding reads it to choose what follows.
// TURN also stays on the seat that answered last.
void Euchre::EndPhase()
{
    STATUS = kStateBidsMade;
    DELAY = kTrickPauseTicks;
}

void Euchre::Pass(unsigned seat, bool last)
{
    Player& player = *seats[seat];
    player.SetBid(kEuchrePass, false);
    player.SetBidText(app.GetResString(kTextPass));
    if (last) {
        EndPhase();
        return;
    }
    const std::vector<unsigned> asked = AskedSeats();
    const auto at = std::find(asked.begin(), asked.end(), seat);
    // The next seat comes from the round's own list, not simply from the next number. In the
    // defend round with maker 0, a pass by seat 1 goes to seat 3 and skips the maker's partner.
    // The fallback covers a seat that is not on the list.
    SetTurn(at != asked.end() && at + 1 != asked.end() ? *(at + 1) : (TURN + 1) % kSeats, false);
}

// Takes one record from the seat's queue and carries it out for the current round. A record that
// breaks the rules goes to RefuseMove and changes nothing else here.
void Euchre::ApplyQueuedBid(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->MoveCount() == 0)
        return;
    MoveRecord record;
    std::memcpy(&record, player->FrontMove(), sizeof(record));
    if (!IsAllowedBid(seat, record)) {
        RefuseMove(seat);
        return;
    }
    // The record was copied above, so removing it from the queue before acting on it loses
    // nothing.
    player->PopMove();
    const std::uint32_t code = record.bid;
    const std::vector<unsigned> asked = AskedSeats();
    // Worked out before the switch, as the list depends on bidRound and maker, which the cases
    // below may change.
    const bool last = !asked.empty() && asked.back() == seat;
    switch (bidRound) {
    case kRoundTurnUp:
    case kRoundName: {
        if (code == kEuchrePass) {
            Pass(seat, last);
            return;
        }
        maker = seat;
        playAlone = (code & kEuchreAlone) != 0;
        const Card* turnUp = trumpHand->FirstCard();
        // In the first round the suit is that of the turned-up card; in the second it is the code
        // itself without the "alone" flag.
        makeSuit = bidRound == kRoundTurnUp ? (turnUp ? turnUp->suit : kSuitNone) : (code & ~kEuchreAlone);
        player->SetBid(code, false);
        player->SetBidText(MakeText(code));
        std::wstring pane = app.GetResString(kTextMaker) + player->GetName();
        if (playAlone)
            pane += app.GetResString(kTextAlone);
        SetPane(2, pane);
        // The first make ends the round at once, even if seats further on have not been asked.
        EndPhase();
        return;
    }
    case kRoundDefend:
        if (code == kEuchreDefendAlone) {
            defender = seat;
            player->SetBid(code, false);
            player->SetBidText(app.GetResString(kTextDefendAlone));
            // One lone defender is enough, so the second opponent is not asked after a yes.
            EndPhase();
        } else {
            Pass(seat, last);
        }
        return;
    case kRoundDealer:
        if (code != kEuchreTakeTurnUp) {
            // IsAllowedBid lets only a yes or a pass through here, so this is the pass: the
            // turn-up stays where it is and the dealer keeps his hand.
            EndPhase();
        } else if (!player->isComputer) {
            // The person picks the card to give up by clicking it.
            bidRound = kRoundDiscard;
            ClearBids();
            SetTurn(DEALER, false);
        } else {
            // A computer dealer gives up a card in the same step, so kRoundDiscard is reached only
            // with a person dealing.
            ComputerTakeTurnUp(seat);
            EndPhase();
        }
        return;
    case kRoundDiscard:
        ExchangeTurnUp(seat, player->FindCardById(record.cardId));
        bidRound = kRoundOver;
        EndPhase();
        return;
    default:
        return;
    }
}

// Swaps a card from the dealer's hand for the turn-up. The hand stays at five cards and the deck
// grows from 11 to 12. If either card is missing, or the given one is not in the dealer's hand,
// nothing moves.
void Euchre::ExchangeTurnUp(unsigned dealer, Card* given)
{
    Player& player = *seats[dealer];
    Card* turnUp = trumpHand->FirstCard();
    if (!given || !turnUp || player.FindCardById(given->id) != given)
        return;
    player.RemoveCard(given);
    given->raised = false;
    given->isUp = false;
    // The card given up goes out of the deal, face down with the others.
    deck->AddCard(given);
    // The turned-up card stays on view in its place as well.
    player.AddCard(turnUp);
    SortSeatHand(dealer);
    player.Relayout();
}

// Decides what follows a finished round: a second naming round, the question to the defenders, the
// question to the dealer, or the play. Branches that open another round set STATUS back to
// bidding, pass the turn and return; those that break fall through to the end of the bidding.
void Euchre::EndBidding()
{
    ClearBids();
    const bool made = maker < kSeats;
    switch (bidRound) {
    case kRoundTurnUp:
    case kRoundName:
        if (!made && bidRound == kRoundTurnUp) {
            // The card is turned down: out of the deal, its suit still open.
            if (Card* card = trumpHand->RemoveCard(nullptr)) {
                card->isUp = false;
                // Returning the card brings the deck to 12 and leaves trumpHand empty, which is
                // how later code sees that the turn-up is out.
                deck->AddCard(card);
            }
            trumpHand->Relayout();
            bidRound = kRoundName;
            STATUS = kStateBidding;
            // The dealer was asked last and still has the turn, so one step on is the seat at his
            // left, the first to name a suit.
            SetTurn((TURN + 1) % kSeats, false);
            return;
        }
        if (!made) {
            SetPane(2, app.GetResString(kTextPassedOut));
            bidRound = kRoundOver;
        } else if (playAlone && options.defendAlone) {
            bidRound = kRoundDefend;
            STATUS = kStateBidding;
            // Asked before the dealer may exchange, and starting at the maker's left, the same
            // order AskedSeats gives.
            SetTurn((maker + 1) % kSeats, false);
            return;
        } else if (bidRound == kRoundTurnUp && IsSeatPlaying(DEALER)) {
            // The dealer is asked only if the turn-up made the trumps and he is in the deal. If
            // his partner plays alone he sits out, and the card stays unclaimed.
            bidRound = kRoundDealer;
            STATUS = kStateBidding;
            SetTurn(DEALER, false);
            return;
        } else {
            bidRound = kRoundOver;
        }
        break;
    case kRoundDefend:
        // A suit named in the second round leaves no turn-up, so this fails and the play begins.
        // After a first-round make the dealer now gets his question, unless a lone partner keeps
        // him out.
        if (LoneTurnUp() && IsSeatPlaying(DEALER)) {
            bidRound = kRoundDealer;
            STATUS = kStateBidding;
            SetTurn(DEALER, false);
            return;
        }
        bidRound = kRoundOver;
        break;
    case kRoundDiscard:
        // The dealer still has a card to give up.
        STATUS = kStateBidding;
        SetTurn(DEALER, false);
        return;
    default:
        bidRound = kRoundOver;
        break;
    }
    if (!made) {
        // A passed-out deal counts as one of the game's deals.
        EndHand();
        return;
    }
    // Ranking gives the jacks their new suit and rank, so it comes before the hands are sorted and
    // laid out.
    RankTrumps();
    SortHands();
    for (auto& seat : seats)
        seat->Relayout();
    // SetTurn skips seats that sit out only in this status, so setting it afterwards could leave
    // the lead with a seat that has no part in the deal.
    STATUS = kStatePlaying;
    SetTurn((DEALER + 1) % kSeats, true);
}

// Builds the list for the bid dialog with the pass first. The first round adds a single make, the
// code AcceptCode gives this seat, and any other round adds the four suits.
std::vector<TrickGame::BidChoice> Euchre::BidChoices(std::uint32_t round, unsigned seat) const
{
    std::vector<BidChoice> choices;
    choices.push_back({app.GetResString(kTextPass), kEuchrePass});
    if (round == kRoundTurnUp) {
        const std::uint32_t code = AcceptCode(seat);
        choices.push_back({app.GetResString(kTextAcceptBase + code), code});
    } else {
        // Every suit, the one turned down included.
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            choices.push_back({GetSuitName(app, suit), suit});
    }
    return choices;
}

// Without permission to play alone the dialog gets no pointer, so the flag stays false and cannot
// end up in the code.
std::uint32_t Euchre::RunBidDialog(std::uint32_t round, unsigned seat, bool allowAlone)
{
    bool alone = false;
    const std::uint32_t code =
        ChooseBid(kBidDialog, kBidCombo, BidChoices(round, seat), kEuchrePass, kAloneBox, allowAlone ? &alone : nullptr);
    // "Alone" goes with a make only.
    return code != kEuchrePass && alone ? code | kEuchreAlone : code;
}

// Asks the local user and turns the answer into a bid for the queue. It does not change the
// bidding itself; that happens when ApplyQueuedBid reads the record.
void Euchre::LocalBid(unsigned seat)
{
    std::uint32_t code = kEuchrePass;
    switch (bidRound) {
    case kRoundTurnUp:
    case kRoundName:
        code = RunBidDialog(bidRound, seat, options.makeAlone);
        break;
    case kRoundDefend:
        // The maker's own side is not asked and gets a pass, which IsAllowedBid then turns down,
        // so nothing is queued for it.
        code = maker < kSeats && seat % 2 == maker % 2 ? kEuchrePass
               : AskYesNoById(kTextAskDefend)           ? kEuchreDefendAlone
                                                         : kEuchrePass;
        break;
    case kRoundDealer:
        code = seat == DEALER && AskYesNoById(kTextAskTurnUp) ? kEuchreTakeTurnUp : kEuchrePass;
        break;
    default:
        // The dealer answers the exchange by clicking a card.
        return;
    }
    // Built only so that the answer can be put through IsAllowedBid; SubmitBid is given the seat
    // and code directly.
    MoveRecord record{};
    record.bid = code;
    record.seat = static_cast<std::uint8_t>(seat);
    record.kind = kMoveBid;
    // What the rules refuse is never queued.
    if (IsAllowedBid(seat, record))
        SubmitBid(seat, code, true);
}

// Clicks during play go to the base class. In the bidding a click matters only when the local user
// is the dealer giving up a card.
void Euchre::OnCardClicked(Card* card)
{
    BusyGuard guard(busy);
    if (STATUS == kStatePlaying) {
        TrickGame::OnCardClicked(card);
        return;
    }
    if (TURN != POSITION) {
        ShowTurnStatus(true, true);
        return;
    }
    if (STATUS != kStateBidding || bidRound != kRoundDiscard || POSITION != DEALER)
        return;
    Player* local = GetSeat(POSITION);
    // Only a card in the local hand counts; a click on the turn-up or another seat's card does
    // nothing.
    if (!local || !card || local->FindCardById(card->id) != card)
        return;
    // The card given up waits for the next tick; nothing more meanwhile.
    if (local->MoveCount() > 0)
        return;
    // Without single-click play the first click only raises a card, and a second click on the
    // raised card gives it up.
    if (!singleClickPlay && local->FirstRaisedCard() != card) {
        local->ToggleRaised(card);
        return;
    }
    // Sent as a play although the game is still bidding; ApplyQueuedBid picks it up in the discard
    // round by its card id.
    SubmitPlay(POSITION, card, true);
}

// ---- Saved game

void Euchre::RestoreGame()
{
    RestoreGameKeeping(options, [this](const EuchreOptions& own) { options = own; });
}

// The element names written here are the ones LoadXml looks for, so a name changed in one must be
// changed in the other. The options are stored too, because the checks on a restored game ask
// whether playing or defending alone was permitted.
void Euchre::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"EUCHRE");
    CardGame::SaveXml(writer);
    SaveTableHands(writer);
    SaveHand(writer, L"TRUMP", *trumpHand);
    writer.WriteUInt(L"MAKESUIT", makeSuit);
    writer.WriteUInt(L"BIDROUND", bidRound);
    writer.WriteUInt(L"DEFENDER", defender);
    writer.WriteUInt(L"MAKER", maker);
    writer.WriteBool(L"DEFENDALONE", options.defendAlone);
    writer.WriteBool(L"MAKEALONE", options.makeAlone);
    writer.WriteBool(L"PLAYALONE", playAlone);
    SaveTaken(writer);
    writer.EndElement();
}

bool Euchre::LoadXml(LwXml& reader)
{
    // Options are read into a copy that starts from the current values. It replaces them only
    // after the whole element has loaded, and an option absent from the file keeps its value.
    EuchreOptions read = options;
    constexpr std::uint32_t kAny = std::numeric_limits<std::uint32_t>::max();
    // Numbers the game never holds make the file unreadable.
    bool inRange = true;
    // A number outside its range is not stored but marks the load as failed. Reading goes on to
    // the end of the element, and the mark is tested after it. A missing text leaves the field as
    // it was.
    auto readNumber = [&](const wchar_t* name, std::uint32_t low, std::uint32_t high, std::uint32_t& into) {
        if (const wchar_t* raw = reader.ReadText(name)) {
            const std::uint32_t value = LwXml::ReadUIntClamped(raw, kAny, 0);
            if (value < low || value > high)
                inRange = false;
            else
                into = value;
        }
    };
    const auto readOwn = [&](const wchar_t* name, unsigned) {
        if (StrEqualsIgnoreCase(name, L"MAKESUIT")) {
            if (const wchar_t* raw = reader.ReadText(L"MAKESUIT")) {
                const std::uint32_t value = LwXml::ReadUIntClamped(raw, kAny, 0);
                // Unlike the other numbers, a value past the last suit is no error: it stands for
                // "no trump made yet", as it is before a make.
                makeSuit = value <= kSuitSpades ? value : kSuitNone;
            }
        } else if (StrEqualsIgnoreCase(name, L"BIDROUND")) {
            readNumber(L"BIDROUND", kRoundTurnUp, kRoundOver, bidRound);
        } else if (StrEqualsIgnoreCase(name, L"DEFENDER")) {
            readNumber(L"DEFENDER", 0, kNoSeat, defender);
        } else if (StrEqualsIgnoreCase(name, L"MAKER")) {
            // The upper limit is kNoSeat and not the last seat, so a deal saved before anyone made
            // trumps can be read back.
            readNumber(L"MAKER", 0, kNoSeat, maker);
        } else if (StrEqualsIgnoreCase(name, L"DEFENDALONE")) {
            if (const wchar_t* raw = reader.ReadText(L"DEFENDALONE"))
                read.defendAlone = LwXml::ReadBool(raw);
        } else if (StrEqualsIgnoreCase(name, L"MAKEALONE")) {
            if (const wchar_t* raw = reader.ReadText(L"MAKEALONE"))
                read.makeAlone = LwXml::ReadBool(raw);
        } else if (StrEqualsIgnoreCase(name, L"PLAYALONE")) {
            if (const wchar_t* raw = reader.ReadText(L"PLAYALONE"))
                playAlone = LwXml::ReadBool(raw);
        }
        // Names not matched above also return true, so they do not stop the load.
        return true;
    };
    if (!LoadTrickElement(reader, L"EUCHRE", readOwn))
        return false;
    if (!inRange)
        return false;
    options = read;
    return true;
}

// ---- What a restore may hold

std::size_t Euchre::KeptRecords(unsigned seat) const
{
    // Outside the play no record is kept, and the count is zero.
    if (seat >= kSeats || (STATUS != kStatePlaying && STATUS != kStateTrickComplete))
        return 0;
    // A bid is taken off its queue when it is applied; in play a seat's
    // card keeps its record until the trick ends, and so does the empty
    // play of a seat that sits out.
    if (IsSeatPlaying(seat))
        return tableHands[seat]->Count();
    // A seat that sits out has no card on the table to count, so its empty play is recognised in
    // the queue itself.
    return IsEmptyPlay(seats[seat]->FrontMove()) ? 1 : 0;
}

// Checks the moves waiting for one seat in a restored game. In the bidding there may be one at
// most, it must name its own seat, and it must pass the same test a new bid would. Other states
// use the base class check.
bool Euchre::IsReachableQueue(unsigned seat) const
{
    const Player* player = GetSeat(seat);
    if (!player)
        return false;
    if (STATUS != kStateBidding)
        return TrickGame::IsReachableQueue(seat);
    // In the bidding a record waits only for the seat to act, and only one
    // the rules allow there (the dealer's exchange is a card).
    for (std::size_t i = 0; i < player->MoveCount(); ++i) {
        if (MoveRecordSeat(player->MoveAt(i)) != seat)
            return false;
    }
    if (player->MoveCount() == 0)
        return true;
    MoveRecord record;
    std::memcpy(&record, player->FrontMove(), sizeof(record));
    return player->MoveCount() == 1 && IsAllowedBid(seat, record);
}

// Checks a restored game that is still in the bidding. It rebuilds, from the round, the turn and
// the maker, what each seat should show and how many cards the deck should hold, then compares
// this with what was loaded.
bool Euchre::IsReachableBidding() const
{
    const Card* turnUp = trumpHand->FirstCard();
    const Card* lone = LoneTurnUp();
    const bool turnUpShown = turnUp != nullptr;
    const bool phaseOver = STATUS == kStateBidsMade;
    // Nothing played yet.
    if (taken->Count() != 0 || tracker.playedCount != 0 || tracker.leadCard)
        return false;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        if (tableHands[seat]->Count() != 0 || seats[seat]->tricks != 0)
            return false;
    }
    // Every card unplayed, by its printed face.
    std::uint32_t unseen[PlayTracker::kSuits][PlayTracker::kRanks] = {};
    for (std::size_t i = 0; i < deck->StoredCount(); ++i) {
        const Card* card = deck->StoredCard(i);
        // Every card of the deck is counted once, wherever it lies, because nothing has been
        // played yet. The tracker has to agree for each suit and rank.
        ++unseen[card->baseSuit][card->baseRank];
    }
    for (std::uint32_t suit = 0; suit < PlayTracker::kSuits; ++suit) {
        for (std::uint32_t rank = 0; rank < PlayTracker::kRanks; ++rank) {
            if (tracker.unseen[suit][rank] != unseen[suit][rank])
                return false;
        }
        if (tracker.safeRounds[suit] != (suit == kSuitNone ? -1 : 1))
            return false;
    }
    // With a turn-up on view the tracker's trump is that card's suit; after it is turned down any
    // of the four suits is accepted.
    if (tracker.trumpSuit > kSuitSpades || (turnUp && tracker.trumpSuit != turnUp->suit))
        return false;
    if (turnUp && !turnUp->isUp)
        return false;

    // Each round: who has been asked, what they said, where the turned-up card is.
    std::vector<unsigned> asked = AskedSeats();
    const auto at = std::find(asked.begin(), asked.end(), TURN);
    if (at == asked.end())
        return false;
    // A make or a lone defence would have ended the round, so the seats asked before the one on
    // turn can only have passed. With dealer 3 and the turn at 2, seats 0 and 1 must show a pass.
    const std::size_t before = static_cast<std::size_t>(at - asked.begin());
    std::array<std::wstring, kSeats> texts;
    std::array<std::uint32_t, kSeats> bids{};
    const std::wstring pass = app.GetResString(kTextPass);
    for (std::size_t i = 0; i < before; ++i) {
        texts[asked[i]] = pass;
        bids[asked[i]] = kEuchrePass;
    }
    // What the bids of the rounds gone leave on view.
    if (bidRound >= kRoundDefend && maker < kSeats && playAlone)
        texts[maker] = GetSuitName(app, makeSuit) + std::wstring(app.GetResString(kTextAlone));
    if (bidRound >= kRoundDealer && defender < kSeats)
        texts[defender] = app.GetResString(kTextDefendAlone);

    const bool made = maker < kSeats;
    const std::size_t deckCards = deck->Count();
    switch (bidRound) {
    case kRoundTurnUp:
    case kRoundName: {
        // The first round always has its turn-up and 11 cards in the deck; the second has none and
        // 12 cards. The first two rounds come before any defender.
        if (defender != kNoSeat || (bidRound == kRoundTurnUp) != turnUpShown || (turnUpShown && !lone) ||
            deckCards != (turnUpShown ? kUndealt : kUndealt + 1))
            return false;
        if (!phaseOver) {
            if (made || makeSuit != kSuitNone || playAlone)
                return false;
            break;
        }
        // The round is over: at the first make, or when the dealer passed too.
        if (!made) {
            // A round without a make ends only after the dealer's pass, as he is asked last.
            if (TURN != DEALER || makeSuit != kSuitNone || playAlone)
                return false;
            texts[TURN] = pass;
            bids[TURN] = kEuchrePass;
            break;
        }
        // EndPhase does not move the turn, so it still rests on the seat that made.
        if (maker != TURN || (playAlone && !options.makeAlone))
            return false;
        // Puts the maker's code together again the way it was bid, place code or suit plus the
        // "alone" flag, so the text and the bid can both be compared.
        const std::uint32_t code =
            (bidRound == kRoundTurnUp ? AcceptCode(maker) : makeSuit) | (playAlone ? kEuchreAlone : 0);
        if (makeSuit > kSuitSpades || (bidRound == kRoundTurnUp && makeSuit != turnUp->suit))
            return false;
        texts[maker] = MakeText(code);
        bids[maker] = code;
        break;
    }
    case kRoundDefend:
        // This round follows a lone make from either of the first two rounds, so the turn-up may
        // be there or not, but the deck count has to match.
        if (!made || !playAlone || !options.defendAlone || !options.makeAlone || makeSuit > kSuitSpades ||
            (turnUpShown && (!lone || makeSuit != turnUp->suit)) ||
            deckCards != (turnUpShown ? kUndealt : kUndealt + 1))
            return false;
        if (!phaseOver) {
            if (defender != kNoSeat)
                return false;
        } else if (defender == TURN) {
            texts[TURN] = app.GetResString(kTextDefendAlone);
            bids[TURN] = kEuchreDefendAlone;
        } else if (defender != kNoSeat || TURN != asked.back()) {
            return false;
        } else {
            texts[TURN] = pass;
            bids[TURN] = kEuchrePass;
        }
        break;
    case kRoundDealer:
    case kRoundDiscard:
    case kRoundOver: {
        // Trumps came from the turned-up card, and the dealer plays.
        if (!made || !turnUp || makeSuit != turnUp->suit || !IsSeatPlaying(DEALER) ||
            (defender != kNoSeat && (!playAlone || !options.defendAlone)) || (playAlone && !options.makeAlone))
            return false;
        if (defender != kNoSeat && defender % 2 == maker % 2)
            return false;
        const bool taken = !lone;
        if (taken && seats[DEALER]->FindCardById(turnUp->id) != turnUp)
            return false;
        // Taking the card sends another one to the deck, so 11 becomes 12.
        if (deckCards != (taken ? kUndealt + 1 : kUndealt))
            return false;
        const bool person = !seats[DEALER]->isComputer;
        if (bidRound == kRoundDealer) {
            // Asked, or answered: a person's yes leads to the exchange.
            if (!phaseOver ? taken : (taken && person))
                return false;
        } else if (bidRound == kRoundDiscard) {
            // The dealer is still choosing: the round has not ended and the turn-up has not moved.
            if (phaseOver || taken || !person)
                return false;
        } else if (!phaseOver || !taken || !person) {
            return false; // the exchange just made
        }
        break;
    }
    default:
        return false;
    }
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const Player& player = *seats[seat];
        if (player.Count() != kCardsPerDeal || player.GetBidText() != texts[seat])
            return false;
        // A seat with no text must have no bid. An expected bid of 0 is not compared, which lets
        // the text of a lone player from an earlier round stand without its bid value.
        if (texts[seat].empty() ? player.bid != 0 : (bids[seat] != 0 && player.bid != bids[seat]))
            return false;
    }
    return true;
}

// Checks a restored game from the first lead to the end of the deal: the make and the turn-up
// first, then the counts of tricks and cards, then the trick on the table and the tracker's
// memory.
bool Euchre::IsReachablePlay() const
{
    const bool dealOver = STATUS == kStateHandOver || STATUS == kStateGameOver;
    if (maker >= kSeats || makeSuit > kSuitSpades || bidRound != kRoundOver || tracker.trumpSuit != makeSuit)
        return false;
    if ((playAlone && !options.makeAlone) || (defender != kNoSeat && (!playAlone || !options.defendAlone ||
                                                                      defender % 2 == maker % 2)))
        return false;
    const Card* turnUp = trumpHand->FirstCard();
    const Card* lone = LoneTurnUp();
    if (turnUp && (!turnUp->isUp || turnUp->baseSuit != makeSuit))
        return false;
    // The dealer's card from the turn-up: in his hand, played by him, or taken.
    if (turnUp && !lone && seats[DEALER]->FindCardById(turnUp->id) != turnUp &&
        tableHands[DEALER]->FindCardById(turnUp->id) != turnUp && taken->FindCardById(turnUp->id) != turnUp)
        return false;
    // The deck holds 11 cards if the turn-up still lies alone, and 12 if it was exchanged or
    // turned down.
    if (deck->Count() != (lone ? kUndealt : kUndealt + 1))
        return false;
    unsigned playing = 0;
    for (unsigned seat = 0; seat < kSeats; ++seat)
        playing += IsSeatPlaying(seat) ? 1 : 0;

    // Tricks on the two scoring seats, as many cards a trick as seats play.
    const unsigned us = POSITION;
    const unsigned them = leftSeat;
    // Closed tricks are the sum over both sides. With three seats playing and 2 tricks closed, the
    // taken pile must hold 2 * 3 = 6 cards, and a finished deal needs all 5 tricks.
    const std::size_t closed = seats[us]->tricks + seats[them]->tricks;
    if (seats[acrossSeat]->tricks != 0 || seats[rightSeat]->tricks != 0 || closed > kCardsPerDeal ||
        taken->Count() != closed * playing || (dealOver && closed != kCardsPerDeal) ||
        (!dealOver && closed == kCardsPerDeal))
        return false;

    // Bid texts: only a lone maker and a lone defender say so.
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const Player& player = *seats[seat];
        std::wstring text;
        if (seat == maker && playAlone)
            text = GetSuitName(app, makeSuit) + std::wstring(app.GetResString(kTextAlone));
        else if (seat == defender)
            text = app.GetResString(kTextDefendAlone);
        if (player.GetBidText() != text || player.bid != 0)
            return false;
    }

    // The trick on the table: one card a playing seat from the leader round,
    // the trick memory holding the same cards in order.
    std::size_t onTable = 0;
    unsigned leader = kNoSeat;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const std::size_t here = tableHands[seat]->Count();
        const std::size_t played = IsSeatPlaying(seat) ? closed : 0;
        // Hand, table and cards already played add up to five: after 2 tricks, with a card on the
        // table, 2 + 1 + 2. A seat that sits out has played none, so it must still hold all five.
        if (here > 1 || (!IsSeatPlaying(seat) && here != 0) || seats[seat]->Count() + here + played != kCardsPerDeal)
            return false;
        onTable += here;
        // The leader is the seat whose table card is the first one in the tracker's current trick.
        if (here == 1 && tracker.playedCount > 0 && tableHands[seat]->FirstCard() == tracker.thisTrick[0])
            leader = seat;
    }
    if (tracker.playedCount != onTable || (STATUS == kStateTrickComplete) != (onTable == playing) ||
        (dealOver && onTable != 0))
        return false;
    if (tracker.badSuit != kSuitNone || tracker.badRank != PlayTracker::kNoRank || tracker.waitingSuit != kSuitNone ||
        !tracker.trumpFirst)
        return false;
    if (onTable == 0) {
        if (tracker.leadCard || (STATUS == kStatePlaying && !IsSeatPlaying(TURN)))
            return false;
        if (STATUS == kStatePlaying && closed == 0) {
            // The opening lead belongs to the first seat after the dealer that plays. The search
            // ends because the maker is always among them.
            unsigned first = (DEALER + 1) % kSeats;
            while (!IsSeatPlaying(first))
                first = (first + 1) % kSeats;
            if (TURN != first)
                return false;
        }
    } else {
        if (leader == kNoSeat)
            return false;
        // The seats after the trick hold nothing: every card on the table is in it.
        unsigned next = kNoSeat;
        if (!IsReachableTableCards(leader, onTable, [this](unsigned seat) { return IsSeatPlaying(seat); }, &next))
            return false;
        // IsReachableTableCards follows the trick over the playing seats and gives the seat that
        // is due, which must have the turn unless the trick is full.
        if (STATUS == kStatePlaying && TURN != next)
            return false;
        // A seat that sits out holds its empty play once the turn passed it.
        for (unsigned seat = 0; seat < kSeats; ++seat) {
            if (IsSeatPlaying(seat))
                continue;
            bool passed = STATUS == kStateTrickComplete;
            for (unsigned s = leader; s != TURN && !passed; s = (s + 1) % kSeats)
                passed = s == seat;
            if ((seats[seat]->MoveCount() == 1 && IsEmptyPlay(seats[seat]->FrontMove())) != passed ||
                seats[seat]->MoveCount() > 1)
                return false;
        }
    }
    if (onTable == 0) {
        for (unsigned seat = 0; seat < kSeats; ++seat) {
            if (!IsSeatPlaying(seat) && seats[seat]->MoveCount() != 0)
                return false;
        }
    }
    if (!IsReachableLastTrick(closed, false))
        return false;
    // The last trick's memory holds cards exactly when at least one trick has been closed.
    if ((closed > 0) != std::any_of(tracker.lastTrick.begin(), tracker.lastTrick.end(), [](const Card* c) { return c; }))
        return false;

    // The cards still to be played and a turned-up card nobody took, by
    // their effective faces; the safe rounds no more than the deal gave.
    return IsReachableUnseen({lone ? trumpHand.get() : nullptr});
}

// Entry point for judging a restored game. General limits and the base class checks come first, so
// the detailed checks for bidding or play run only on a state that passed them.
bool Euchre::IsReachable() const
{
    if (!IsReachableDelay(true) || cardsPerDeal != kCardsPerDeal || trumpHand->Count() > 1 || !TrickGame::IsReachable())
        return false;
    if ((STATUS == kStateGameOver) != (GAME == 0))
        return false;
    // Each deal gave one side 1, 2 or 4 points, or nothing.
    const std::int32_t usScore = seats[POSITION]->score;
    const std::int32_t themScore = seats[leftSeat]->score;
    // GAME includes the deal in progress, which has not scored yet. At GAME 5 during play four
    // deals are done, so both scores together can be at most 4 * 4 = 16; at the end of the game
    // the limit is 4 * 16 = 64.
    const std::int64_t deals = STATUS == kStateGameOver ? kDealsPerGame : GAME - (STATUS == kStateHandOver ? 0 : 1);
    if (usScore < 0 || themScore < 0 || static_cast<std::int64_t>(usScore) + themScore > 4 * deals)
        return false;
    if (STATUS == kStateBidding || STATUS == kStateBidsMade)
        return IsReachableBidding();
    // Without a maker the general play checks would fail at once, so a game that ended on a
    // passed-out deal is checked here. The turn-up went back, leaving 12 cards in the deck and all
    // hands full.
    if (STATUS == kStateGameOver && maker == kNoSeat) {
        // The last deal was passed out.
        if (bidRound != kRoundOver || defender != kNoSeat || playAlone || trumpHand->Count() != 0 ||
            taken->Count() != 0 || deck->Count() != kUndealt + 1)
            return false;
        for (unsigned seat = 0; seat < kSeats; ++seat) {
            if (seats[seat]->Count() != kCardsPerDeal || seats[seat]->tricks != 0 || tableHands[seat]->Count() != 0)
                return false;
        }
        return true;
    }
    return IsReachablePlay();
}
