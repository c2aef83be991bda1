/*
 * Runs a two-seat game of Klabberjass from the deal to the score, and saves, restores and checks
 * it. StartHand deals and turns up a card, bids arrive through ApplyQueuedBid, and EndBidding then
 * opens the second round, throws the deal in, lets the trump seven be exchanged or goes on to
 * StartPlay. SetMaker has to come before play, since it fixes trumps and fills the hands. While
 * nobody has made trumps, maker equals kSeats and makeSuit is kSuitNone. A seat's tricks field
 * holds points here, not a number of tricks. The IsReachable methods test a state against this
 * same flow.
 */
#include "games/trick/Jass.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/GameTexts.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "framework/TextWindow.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <cstring>
#include <limits>
#include <new>

using namespace LwLibrary;

namespace {

constexpr UINT kMakerId = 11000;
constexpr UINT kInternalNameId = 11001;
constexpr UINT kDisplayNameId = 11002;
constexpr UINT kTextBella = 11003;        // " scored BELLA"
constexpr UINT kTextBete = 11004;         // " is 'bete'."
constexpr UINT kTextAccept = 11005;       // "I Accept Schmeiss"
constexpr UINT kTextChoose = 11006;       // "I Choose "
constexpr UINT kTextDeny = 11007;         // "I Deny Schmeiss"
constexpr UINT kTextPass = 11008;         // "I Pass"
constexpr UINT kTextSchmeiss = 11009;     // "Schmeiss"
constexpr UINT kTextTake = 11010;         // "I Take It"
constexpr UINT kTextExchanges = 11011;    // " exchanges the dix."
constexpr UINT kTextAskDix = 11012;       // "Do you want to exchange the dix?"
constexpr UINT kTextMaker = 11013;        // "Maker: "
constexpr UINT kTextCardsToThe = 11014;   // " cards to the "
constexpr UINT kTextHas = 11015;          // " has "
constexpr UINT kTextIn = 11016;           // " in "
constexpr UINT kBidDialog = 11050;
constexpr int kBidCombo = 11051;
constexpr int kRulesPage = 11099;
// Base of the rank names' resource ids: AnnounceSequence adds the printed rank of a run's top card
// to it.
constexpr UINT kRankNames = 20400;

// Six cards a seat serve for the bidding; SetMaker adds three more to reach kCardsAfterBidding.
// The sizes below depend on each other, so a change to one must be carried through all of them.
constexpr unsigned kCardsPerDeal = 6;
constexpr unsigned kDealsPerGame = 12;
constexpr unsigned kCardsAfterBidding = 9;
constexpr std::size_t kPackSize = 32;
// The stock once the first six cards each and the turned-up card are out,
// and once the maker's three each and the next face-up card are too.
constexpr std::size_t kStockWhileBidding = kPackSize - 2 * kCardsPerDeal - 1;
// 32 - 12 - 1 leaves 19 cards while bidding, and 19 - 6 - 1 leaves 12 here. Those twelve and the
// two face-up cards take no part in the tricks.
constexpr std::size_t kStockInPlay = kStockWhileBidding - 2 * 3 - 1;
constexpr std::int32_t kLastTrickBonus = 10;
constexpr std::int32_t kBellaPoints = 20;
constexpr std::uint32_t kRankSeven = 7;
constexpr std::uint32_t kRankNine = 9;
constexpr std::uint32_t kRankTen = 10;
constexpr std::uint32_t kRankJack = 11;
constexpr std::uint32_t kRankQueen = 12;
constexpr std::uint32_t kRankKing = 13;
// Every card point of a deal with the last trick, and the most its runs
// and bella can add to one seat (two runs of four and five, bella).
constexpr std::int32_t kDealCardPoints = 162;
// 282 in all. The card part is 62 in trumps (20 + 14 + 11 + 10 + 4 + 3), 30 in each of the other
// three suits and 10 for the last trick, so 162. It is an upper bound, as 14 cards stay out of
// play.
constexpr unsigned kMostPointsInDeal = 162 + 100 + 20;

constexpr int kTrumpMargin = 10;

// Goes by the printed suit and rank, so the result does not depend on whether SetPlayOrder has
// already changed card.rank. With kSuitNone as trumps every nine counts 0 and every jack 2.
std::int32_t PointsFor(const Card& card, std::uint32_t trumpSuit)
{
    const bool trump = card.baseSuit == trumpSuit;
    switch (card.baseRank) {
    case kRankNine:
        return trump ? 14 : 0;
    case kRankTen:
        return 10;
    case kRankJack:
        return trump ? 20 : 2;
    case kRankQueen:
        return 3;
    case kRankKing:
        return 4;
    case kRankAceHigh:
        return 11;
    default:
        return 0;
    }
}

// The order tricks go by: in trumps jack, nine, ace, ten, king, queen, 8,
// 7; in the other suits ace, ten, king, queen, jack, 9, 8, 7.
std::uint32_t PlayRankFor(const Card& card, std::uint32_t trumpSuit)
{
    // Without trumps the printed rank stands. Otherwise each suit's eight cards are mapped onto 7
    // to 14 without a gap or a duplicate, so ranks can be compared directly: the trump nine
    // becomes 13 and beats the trump ace at 12, while a side nine stays 9.
    if (trumpSuit > kSuitSpades)
        return card.baseRank;
    if (card.baseSuit == trumpSuit) {
        switch (card.baseRank) {
        case kRankJack:
            return 14;
        case kRankNine:
            return 13;
        case kRankAceHigh:
            return 12;
        case kRankTen:
            return 11;
        case kRankKing:
            return 10;
        case kRankQueen:
            return 9;
        default:
            return card.baseRank;
        }
    }
    switch (card.baseRank) {
    case kRankTen:
        return 13;
    case kRankKing:
        return 12;
    case kRankQueen:
        return 11;
    case kRankJack:
        return 10;
    default:
        return card.baseRank;
    }
}

// True for the bids that a seat can show, which are the ones BidName has a name for. The two
// answers about the dix are left out because ApplyQueuedBid handles them without storing them in
// the player.
bool IsBidCode(std::uint32_t bid)
{
    return bid <= kJassChooseSpades || (bid >= kJassPass && bid <= kJassDenySchmeiss);
}

} // namespace

Jass::Jass(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer_)
    : TrickGame(kInternalNameId, statusBar, kSeats, kCardsPerDeal, kDealsPerGame, mainWindow, kMakerId,
                kDisplayNameId, renderer_),
      makeSuit(kSuitNone), maker(kSeats), bidRound(kJassFirstRound)
{
    // The same numbering in every run and on every client of a table.
    Card::ResetSerialCounter();
    // Ace down to seven in four suits makes the 32 cards of kPackSize. The order of creation
    // matters along with the counter reset above, because together they give each card its number.
    for (std::uint32_t rank = kRankAceHigh; rank >= kRankSeven; --rank) {
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            deck->AddCard(rank, suit);
    }
    CreateTable();
    // seqTop holds the rank one above a run's top card, so 2 is below anything a real run can give
    // and stands for no run.
    seqTop.fill(2);
    seqSuit.fill(kSuitNone);
    // The stock is never shown nor clicked: the turned-up card is its face.
    deck->autoDeal = false;
    deck->clickCallback = nullptr;
    SetPosition(0);
}

Jass::~Jass() = default;

const wchar_t* Jass::GetName()
{
    return L"Klabberjass";
}

int Jass::GetIndex()
{
    return kIndex;
}

CardGame* Jass::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<Jass>(statusBar, mainWindow, renderer);
}

const wchar_t* Jass::GetDisplayName() const
{
    return L"Klabberjass";
}

int Jass::GetRulesResourceId() const
{
    return kRulesPage;
}

void Jass::SetPosition(unsigned seat)
{
    CardGame::SetPosition(seat);
    opponent = (POSITION + 1) % kSeats;
    LayoutTwoSeats(opponent);
    trumpHand->SetHorizontalLayout(kPlaceRight | kPlaceSpread, kTrumpMargin);
    trumpHand->SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[3]), seatHandOffset[3]);
    trumpHand->Relayout();
}

void Jass::LayoutTable(int toolbarHeight)
{
    LayoutTrickTable(toolbarHeight, true);
}

void Jass::ShowTable()
{
    CardGame::ShowTable();
    trumpHand->Show(true);
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        seats[seat]->Show(true);
        tableHands[seat]->Show(true);
    }
    // The turn text only: a restored game keeps the delay it was saved with.
    ShowTurnStatus(tracker.playedCount == 0, false);
}

// Gives every card of the pack its value for the given trumps, including those in hands or face up
// on the table. It must be called again whenever the trump suit changes, since PlayCard adds up
// the stored points.
void Jass::SetCardPoints(std::uint32_t trumpSuit)
{
    for (std::size_t i = 0; i < deck->StoredCount(); ++i) {
        // The deck owns every card, wherever it lies now.
        Card* card = const_cast<Card*>(deck->StoredCard(i));
        card->points = PointsFor(*card, trumpSuit);
    }
}

// Rewrites only the working rank. The printed one stays in baseRank, so the order can be set and
// undone any number of times, as StartHand does for each new deal.
void Jass::SetPlayOrder(std::uint32_t trumpSuit)
{
    for (std::size_t i = 0; i < deck->StoredCount(); ++i) {
        Card* card = const_cast<Card*>(deck->StoredCard(i));
        card->rank = PlayRankFor(*card, trumpSuit);
    }
}

void Jass::StartHand(bool newGame, bool fromNetwork)
{
    // The bidding goes by the printed ranks, and so does the deal's sort.
    SetPlayOrder(kSuitNone);
    TrickGame::StartHand(newGame, fromNetwork);
    tracker.SetTrump(kSuitNone);
    // The turned-up card goes in first and so stays trumpHand's first card. Later code reads the
    // turned suit through FirstCard, which is why anything added to this hand has to come after
    // it.
    if (Card* turned = deck->DealCard()) {
        turned->isUp = true;
        turned->raised = false;
        trumpHand->AddCard(turned);
    }
    maker = kSeats;
    bidRound = kJassFirstRound;
    makeSuit = kSuitNone;
    trickPoints = 0;
    schmeiss = false;
    lastBid = 0;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        seats[seat]->SetShowTricks(false);
        bella[seat] = 0;
        sequence[seat] = 0;
        seqTop[seat] = 2;
        seqSuit[seat] = kSuitNone;
    }
    seats[POSITION]->TurnAllFaceUp();
    // The deal cleared the hands' display modes.
    seats[opponent]->force = kForceBacks;
    seats[opponent]->Relayout();
    const Card* turned = trumpHand->FirstCard();
    // The turned suit is the likely trump suit, so the cards carry its values during the bidding.
    // SetMaker sets them anew if another suit is named.
    SetCardPoints(turned ? turned->suit : kSuitNone);
    STATUS = kStateBidding;
    ShowTable();
    SetTurn(TURN, false);
}

// ---- Bidding

std::wstring Jass::BidName(std::uint32_t bid) const
{
    // Suit bids use the suit's own number as their code. Every bid that goes through SetBidText
    // needs a name that is not empty, because an empty bid text is how ApplyQueuedBid and
    // KeptRecords tell that a seat has not bid.
    if (bid <= kJassChooseSpades)
        return GetSuitName(app, bid);
    switch (bid) {
    case kJassPass:
        return app.GetResString(kTextPass);
    case kJassSchmeiss:
        return app.GetResString(kTextSchmeiss);
    case kJassTake:
        return app.GetResString(kTextTake);
    case kJassAcceptSchmeiss:
        return app.GetResString(kTextAccept);
    case kJassDenySchmeiss:
        return app.GetResString(kTextDeny);
    default:
        return L"";
    }
}

// Returns the seat with the seven of trumps in hand, or kSeats when trumps are not made or the
// seven lies in the stock or face up. Callers must test for kSeats before using the result as an
// index.
unsigned Jass::DixHolder() const
{
    if (makeSuit > kSuitSpades)
        return kSeats;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        for (const HandEntry& entry : seats[seat]->Entries()) {
            if (entry.card->baseSuit == makeSuit && entry.card->baseRank == kRankSeven)
                return seat;
        }
    }
    return kSeats;
}

// The single rule for what may be bid, used for the local dialog, for queued records and for
// restored queues. Only the seat on turn may bid, and only while the state is kStateBidding.
bool Jass::IsAllowedBid(unsigned seat, std::uint32_t bid) const
{
    if (seat >= kSeats || seat != TURN || STATUS != kStateBidding)
        return false;
    switch (bidRound) {
    case kJassFirstRound:
        // An open Schmeiss allows nothing but its two answers, so the other seat cannot pass or
        // take the suit instead.
        if (schmeiss)
            return bid == kJassAcceptSchmeiss || bid == kJassDenySchmeiss;
        return bid == kJassPass || bid == kJassSchmeiss || bid == kJassTake;
    case kJassSecondRound:
        return bid <= kJassChooseSpades || bid == kJassPass;
    case kJassDixRound:
        return seat == DixHolder() && (bid == kJassExchangeDix || bid == kJassKeepDix);
    default:
        return false;
    }
}

// Asks the person at this program for a bid and submits it. The bidding itself does not change
// here; that happens in ApplyQueuedBid when the record is taken from the queue.
void Jass::LocalBid(unsigned seat)
{
    BusyGuard guard(busy);
    if (bidRound == kJassDixRound) {
        const bool exchange = AskYesNoById(kTextAskDix);
        SubmitBid(seat, exchange ? kJassExchangeDix : kJassKeepDix, true);
        return;
    }
    std::vector<BidChoice> choices;
    if (bidRound == kJassFirstRound && schmeiss) {
        choices = {{app.GetResString(kTextAccept), kJassAcceptSchmeiss},
                   {app.GetResString(kTextDeny), kJassDenySchmeiss}};
    } else if (bidRound == kJassFirstRound) {
        choices = {{app.GetResString(kTextPass), kJassPass},
                   {app.GetResString(kTextTake), kJassTake},
                   {app.GetResString(kTextSchmeiss), kJassSchmeiss}};
    } else {
        choices = {{app.GetResString(kTextPass), kJassPass}};
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            choices.push_back({std::wstring(app.GetResString(kTextChoose)) + GetSuitName(app, suit), suit});
    }
    // A dialog that cannot be shown gives what the list preselects.
    const std::uint32_t bid = ChooseBid(kBidDialog, kBidCombo, choices, kJassPass);
    // A bid that does not fit the current round is dropped. A plain pass, for instance, is refused
    // while a Schmeiss waits for its answer.
    if (IsAllowedBid(seat, bid))
        SubmitBid(seat, bid, true);
}

// Takes the seat's next queued bid, if it is allowed now, and moves the bidding on. Without such a
// bid nothing changes. In the first two rounds the record stays in the queue and KeptRecords
// counts it; ClearBids or EndBidding drops it later.
void Jass::ApplyQueuedBid(unsigned seat)
{
    std::uint32_t bid = 0;
    Player* player = TakeAllowedBid(seat, [this, seat](std::uint32_t b) { return IsAllowedBid(seat, b); }, bid);
    if (!player)
        return;
    if (bidRound == kJassDixRound) {
        // The answer about the dix is removed at once, since KeptRecords counts no records in this
        // round and nothing later would drop it.
        player->PopMove();
        if (bid == kJassExchangeDix)
            ExchangeDix(seat);
        StartPlay();
        return;
    }
    lastBid = bid;
    player->SetBid(bid, false);
    player->SetBidText(BidName(bid));
    const unsigned other = (seat + 1) % kSeats;
    const std::uint32_t turnedSuit = trumpHand->FirstCard() ? trumpHand->FirstCard()->suit : kSuitNone;
    if (bidRound == kJassFirstRound) {
        switch (bid) {
        case kJassSchmeiss:
            // The other seat's pass no longer stands: it must answer.
            if (KeptRecords(other) > 0)
                seats[other]->PopMove();
            // The record had to go first: KeptRecords finds it through the bid text, which is
            // cleared here. With the text gone, the test for all bids below fails and the turn
            // passes to this seat.
            seats[other]->ResetBid();
            schmeiss = true;
            break;
        case kJassTake:
            SetMaker(seat, turnedSuit);
            break;
        case kJassAcceptSchmeiss:
            // maker is still kSeats, and with the bidding marked as over EndBidding sees a deal
            // without a maker and throws it in.
            schmeiss = false;
            bidRound = kJassBiddingOver; // thrown in
            break;
        case kJassDenySchmeiss:
            schmeiss = false;
            // Denying makes the seat that called the Schmeiss the maker, not the seat that
            // answers, and in the turned suit.
            SetMaker(other, turnedSuit);
            break;
        default:
            break;
        }
    } else if (bid <= kJassChooseSpades) {
        SetMaker(seat, bid);
    }
    // Every seat's bid of this round applied; a record queued early (a
    // remote player already a step ahead) is no bid made.
    bool allBid = true;
    for (const auto& s : seats)
        allBid = allBid && !s->GetBidText().empty();
    if (allBid) {
        tracker.EndTrick();
        DELAY = kTrickPauseTicks;
        STATUS = kStateBidsMade;
    } else if (STATUS == kStateBidding) {
        // Reached only if no maker was set by this bid. When the first seat to bid takes the suit,
        // SetMaker has already left kStateBidding, and the other seat gets no turn.
        SetTurn(other, false);
    }
}

// Fixes trumps, gives each seat three more cards and turns up a second card. Trumps are known to
// the tracker and to the card points from here on, but the cards keep their printed ranks until
// StartPlay.
void Jass::SetMaker(unsigned seat, std::uint32_t suit)
{
    maker = seat;
    STATUS = kStateBidsMade;
    makeSuit = suit;
    tracker.SetTrump(suit);
    SetPane(2, app.GetResString(kTextMaker) + seats[seat]->GetName());
    SetCardPoints(suit);
    // Three cards at a time, starting with the seat after the dealer. Every program of a table
    // must deal in this order to end up with the same hands.
    for (unsigned i = 0; i < kSeats; ++i) {
        const unsigned s = (DEALER + 1 + i) % kSeats;
        for (int n = 0; n < 3; ++n) {
            Card* card = deck->DealCard();
            if (!card)
                break;
            card->isUp = s == POSITION;
            card->raised = false;
            seats[s]->AddCard(card);
        }
    }
    SortHands();
    // Goes on top of the turned-up card, which must remain the first in trumpHand because
    // ExchangeDix swaps that one.
    if (Card* next = deck->DealCard()) {
        next->isUp = true;
        next->raised = false;
        trumpHand->AddCard(next);
    }
    // Tells EndBidding not to open another round: it moves on from the first round only if this
    // has not been set.
    bidRound = kJassBiddingOver;
    tracker.EndTrick();
    DELAY = kTrickPauseTicks;
}

// The records go before the bids, because KeptRecords counts a seat's record only as long as its
// bid text is there.
void Jass::ClearBids()
{
    DropKeptRecords();
    for (auto& seat : seats)
        seat->ResetBid();
}

// Decides what follows once the bids are made. A first round still marked as such means both seats
// passed, so the second opens; a second one without a maker ends the bidding, and the deal is
// thrown in.
void Jass::EndBidding()
{
    if (bidRound == kJassFirstRound)
        bidRound = kJassSecondRound;
    else if (bidRound == kJassSecondRound)
        bidRound = kJassBiddingOver;
    if (bidRound != kJassBiddingOver) {
        // Nobody took the turned suit: any suit may now be named.
        ClearBids();
        schmeiss = false;
        STATUS = kStateBidding;
        SetTurn((DEALER + 1) % kSeats, false);
        return;
    }
    if (maker >= kSeats) {
        // Thrown in. Nothing of this bidding may count in the next deal,
        // which at an online table keeps what is queued.
        ClearBids();
        EndHand();
        return;
    }
    // Must come before the state or round changes: KeptRecords gives 0 in the dix round and counts
    // cards on the table during play, so the old bids would be left at the front of the queues.
    // The bids themselves stay on show.
    DropKeptRecords();
    // The exchange is offered only when the turned suit was taken outright, not after a denied
    // Schmeiss or a suit named in the second round. The holder may be either seat, not just the
    // maker.
    const unsigned holder = lastBid == kJassTake ? DixHolder() : kSeats;
    if (holder < kSeats) {
        // A computer player always exchanges. Its hand is the same on every program, so each can
        // do this by itself without a record.
        if (seats[holder]->isComputer) {
            ShowMessage((seats[holder]->GetName() + app.GetResString(kTextExchanges)).c_str());
            ExchangeDix(holder);
        } else {
            // A person's answer is a move of his program, sent to the table.
            bidRound = kJassDixRound;
            STATUS = kStateBidding;
            SetTurn(holder, false);
            return;
        }
    }
    StartPlay();
}

// Swaps the seven of trumps in the seat's hand for the turned-up card. Nothing is touched when
// either card is missing. The points need no update, as SetCardPoints has set them for the whole
// pack.
void Jass::ExchangeDix(unsigned seat)
{
    Player& holder = *seats[seat];
    Card* seven = nullptr;
    for (const HandEntry& entry : holder.Entries()) {
        if (entry.card->baseSuit == makeSuit && entry.card->baseRank == kRankSeven)
            seven = entry.card;
    }
    Card* turned = trumpHand->FirstCard();
    if (!seven || !turned)
        return;
    // The seven takes the turned card's place, under the stock's next card.
    trumpHand->RemoveCard(turned);
    // With the turned card gone, the one left is the second face-up card. It is lifted off so that
    // the seven can go in first, and is put back after it.
    Card* next = trumpHand->RemoveCard(nullptr);
    holder.RemoveCard(seven);
    seven->isUp = true;
    seven->raised = false;
    trumpHand->AddCard(seven);
    if (next)
        trumpHand->AddCard(next);
    turned->isUp = seat == POSITION;
    holder.AddCard(turned);
    SortSeatHand(seat);
    holder.Relayout();
    trumpHand->Relayout();
}

// The only way into play, from EndBidding directly or from ApplyQueuedBid after the dix answer.
void Jass::StartPlay()
{
    bidRound = kJassBiddingOver;
    // After the exchange, since the card taken up may complete a run, and before a card is played,
    // while both hands are whole.
    ScoreSequences();
    STATUS = kStatePlaying;
    tracker.SetTrump(makeSuit);
    // Has to precede the recount and the sorting below, which both go by card.rank.
    SetPlayOrder(makeSuit);
    // Each suit keeps its set of ranks; the trick memory counts by rank.
    tracker.RecountUnplayed({seats[0].get(), seats[1].get(), deck.get(), trumpHand.get()});
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        seats[seat]->SetShowTricks(true);
        SortSeatHand(seat);
        seats[seat]->Relayout();
    }
    RefreshTricksWindow();
    SetTurn((DEALER + 1) % kSeats, true);
}

// ---- Runs and bella

void Jass::EvaluateSequences(unsigned seat, bool announce)
{
    // Marks the held cards by printed suit and rank, so runs follow the printed order whatever the
    // play order is. Finds the seat's best run for the comparison and, with announce set, scores
    // each of its runs of three or more on the way.
    bool held[4][16] = {};
    for (const HandEntry& entry : seats[seat]->Entries()) {
        const Card& card = *entry.card;
        if (card.baseSuit <= kSuitSpades && card.baseRank <= kRankAceHigh)
            held[card.baseSuit][card.baseRank] = true;
    }
    unsigned bestLength = 0;
    std::uint32_t bestTop = 2;
    std::uint32_t bestSuit = kSuitNone;
    for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit) {
        unsigned length = 0;
        // Goes one rank past the ace so that a run ending there is closed too. With 8, 9 and 10
        // held, the run closes at rank 11 with length 3, and 11 is kept as its top.
        for (std::uint32_t rank = 0; rank <= kRankAceHigh + 1; ++rank) {
            if (rank <= kRankAceHigh && held[suit][rank]) {
                ++length;
                continue;
            }
            if (length == 0)
                continue;
            if (announce && length >= 3)
                AnnounceSequence(seat, length, rank - 1, suit);
            // Of equal runs, one to the ace (the later suit's) or the higher.
            if (length > bestLength || (length == bestLength && (rank - 1 == kRankAceHigh || rank > bestTop))) {
                bestLength = length;
                bestTop = rank;
                bestSuit = suit;
            }
            length = 0;
        }
    }
    // Runs of one or two cards are stored as well; ScoreSequences applies the minimum of three.
    sequence[seat] = bestLength;
    seqTop[seat] = bestTop;
    seqSuit[seat] = bestSuit;
}

// Both hands are first evaluated without scoring, and then only the seat with the better run
// scores, but for all its runs. The longer run wins, then the higher, then one in trumps, and if
// all are equal the seat after the dealer. A run of four thus beats three to the ace.
void Jass::ScoreSequences()
{
    EvaluateSequences(0, false);
    EvaluateSequences(1, false);
    const unsigned elder = (DEALER + 1) % kSeats;
    unsigned better = elder;
    if (sequence[0] != sequence[1]) {
        better = sequence[0] > sequence[1] ? 0 : 1;
    } else if (seqTop[0] != seqTop[1]) {
        better = seqTop[0] > seqTop[1] ? 0 : 1;
    } else {
        const bool trumps0 = seqSuit[0] == makeSuit;
        const bool trumps1 = seqSuit[1] == makeSuit;
        if (trumps0 != trumps1)
            better = trumps0 ? 0 : 1;
    }
    // With the better run shorter than three, neither seat has anything to score.
    if (sequence[better] >= 3)
        EvaluateSequences(better, true);
}

void Jass::AnnounceSequence(unsigned seat, unsigned length, std::uint32_t topRank, std::uint32_t suit)
{
    if (length < 3)
        return;
    Player& player = *seats[seat];
    // Three in a row bring 20 points and any longer run 50, so a run of five is worth no more than
    // one of four.
    player.tricks += length == 3 ? 20 : 50;
    player.RefreshLabel();
    RefreshTricksWindow();
    const std::wstring text = player.GetName() + app.GetResString(kTextHas) + std::to_wstring(length) +
                              app.GetResString(kTextCardsToThe) + app.GetResString(kRankNames + topRank) +
                              app.GetResString(kTextIn) + GetSuitName(app, suit);
    ShowMessage(text.c_str());
}

// ---- Play

bool Jass::IsLegalPlay(unsigned seat, const Card& card) const
{
    // The card must be the very object in the seat's hand, not just one with the same id. After
    // that the rules are to follow suit, to beat a led trump if possible, and to trump when the
    // led suit is missing.
    const Player* player = GetSeat(seat);
    if (!player || player->FindCardById(card.id) != &card)
        return false;
    const Card* lead = tracker.playedCount > 0 ? tracker.leadCard : nullptr;
    if (!lead || player->Count() == 1)
        return true;
    if (lead->suit == makeSuit) {
        if (player->CountSuit(makeSuit) == 0)
            return true;
        if (card.suit != makeSuit)
            return false;
        // Ranks are in play order here. If the trump ace (12) is led, a hand with the nine (13)
        // and the king (10) must play the nine; without the nine or the jack the king is allowed.
        if (card.rank > lead->rank)
            return true;
        // Under the led trump only without a higher one.
        for (const HandEntry& entry : player->Entries()) {
            if (entry.card->suit == makeSuit && entry.card->rank > lead->rank)
                return false;
        }
        return true;
    }
    // In a side suit any card of that suit will do, even when a higher one is held.
    if (card.suit == lead->suit)
        return true;
    if (player->CountSuit(lead->suit) > 0)
        return false;
    if (card.suit == makeSuit)
        return true;
    // With neither the led suit nor a trump in hand, any card may be thrown away.
    return player->CountSuit(makeSuit) == 0;
}

// Puts the card on the table and adds its points to the trick. No rule is checked here, so callers
// must have asked IsLegalPlay before.
void Jass::PlayCard(unsigned seat, Card* card)
{
    if (seat >= kSeats || !card)
        return;
    MoveCardToTable(seat, card);
    trickPoints += card->points;
    if (card->baseSuit == makeSuit && (card->baseRank == kRankKing || card->baseRank == kRankQueen)) {
        // Counts the trump king and queen as the seat plays them. The 20 points come with the
        // second one, and only if the same seat had both.
        if (++bella[seat] == 2) {
            Player& player = *seats[seat];
            player.tricks += kBellaPoints;
            player.RefreshLabel();
            RefreshTricksWindow();
            ShowMessage((player.GetName() + app.GetResString(kTextBella)).c_str());
        }
    }
    AfterCardPlayed();
}

// Gives the points of the trick to its winner, who then leads the next one unless the hand is
// over.
void Jass::EndTrick()
{
    const unsigned winner = tracker.winnerSeat % kSeats;
    ClearTable();
    Player& taker = *seats[winner];
    taker.tricks += static_cast<std::uint32_t>(trickPoints);
    // Both hands shrink together, so an empty hand at this seat means that the last trick has just
    // been taken.
    if (seats[POSITION]->Count() == 0)
        taker.tricks += kLastTrickBonus;
    trickPoints = 0;
    taker.RefreshLabel();
    LeadOrEndHand(winner);
}

// Books the deal's points and then lets the base class finish the hand. A deal that was thrown in
// has no maker and leaves the scores as they are.
void Jass::EndHand()
{
    BusyGuard guard(busy);
    if (maker < kSeats) {
        Player& made = *seats[maker];
        Player& other = *seats[(maker + 1) % kSeats];
        const std::int32_t own = static_cast<std::int32_t>(made.tricks);
        const std::int32_t theirs = static_cast<std::int32_t>(other.tricks);
        // The maker must have more than the other seat to score at all. With 90 to 72 each books
        // his own points; at 81 each the maker gets nothing and the other 81; with 70 to 92 the
        // other gets all 162.
        if (own > theirs) {
            made.score += own;
            other.score += theirs;
        } else if (own == theirs) {
            other.score += theirs;
        } else {
            other.score += own + theirs;
            ShowMessage((made.GetName() + app.GetResString(kTextBete)).c_str());
        }
    }
    RefreshScoresWindow();
    CardGame::EndHand();
}

// The number of records at the front of a seat's queue that have been applied but not yet dropped:
// one for a bid on show, one for a card on the table, none in the dix round or outside bidding and
// play. It depends on state, round and bid text, so records must be dropped before these change.
std::size_t Jass::KeptRecords(unsigned seat) const
{
    if (seat >= kSeats)
        return 0;
    const bool bidding = (STATUS == kStateBidding && bidRound != kJassDixRound) || STATUS == kStateBidsMade;
    if (bidding)
        return seats[seat]->GetBidText().empty() ? 0 : 1;
    if (STATUS == kStatePlaying || STATUS == kStateTrickComplete)
        return tableHands[seat]->Count();
    return 0;
}

// The face-up cards belong to no hand or stock, so they are listed here as a place of their own.
void Jass::CardPlaces(std::vector<const BaseHand*>& places) const
{
    TrickGame::CardPlaces(places);
    places.push_back(trumpHand.get());
}

// The limit is in points, because that is what the tricks field counts in this game.
unsigned Jass::MostTricks() const
{
    return kMostPointsInDeal;
}

// ---- Saved game

void Jass::SaveXml(LwXml& writer)
{
    // LoadXml applies each indexed value to the last INDEX it has read, so an index must be
    // written before the values that belong to it.
    writer.BeginElement(L"JASS");
    CardGame::SaveXml(writer);
    SaveTableHands(writer, [&](unsigned seat) {
        writer.WriteUInt(L"BELLA", bella[seat]);
        writer.WriteUInt(L"SEQUENCE", sequence[seat]);
        writer.WriteUInt(L"SEQTOP", seqTop[seat]);
        writer.WriteUInt(L"SEQSUIT", seqSuit[seat]);
    });
    SaveHand(writer, L"TRUMPCARD", *trumpHand);
    for (unsigned i = 0; i < handPoints.size(); ++i) {
        writer.WriteUInt(L"INDEX", i);
        writer.WriteInt(L"HANDPOINTS", handPoints[i]);
    }
    writer.WriteUInt(L"MAKESUIT", makeSuit);
    writer.WriteUInt(L"MAKER", maker);
    writer.WriteUInt(L"BID", lastBid);
    writer.WriteUInt(L"BIDROUND", bidRound);
    writer.WriteInt(L"TRICKPOINTS", trickPoints);
    writer.WriteBool(L"SCHMEISS", schmeiss);
    // The cards of the closed tricks, so that a restored deal holds every card.
    SaveTaken(writer);
    writer.EndElement();
}

// Reads elements in any order until the closing JASS tag and succeeds only there, once a CARDGAME
// has been read. Unknown names are skipped. Most values are stored as they are read, so after a
// false return old and new values are mixed.
bool Jass::LoadXml(LwXml& reader)
{
    constexpr std::uint32_t kAnyUInt = std::numeric_limits<std::uint32_t>::max();
    constexpr std::int32_t kAnyInt = std::numeric_limits<std::int32_t>::max();
    taken->Clear();
    trumpHand->Clear();
    for (auto& hand : tableHands)
        hand->Clear();
    // HAND elements look alike wherever they stand, so the enclosing section decides whether one
    // is a seat's card on the table or the face-up pile. Outside both it is ignored.
    enum class Section { None, Current, TrumpCard } section = Section::None;
    bool haveGame = false;
    std::uint32_t index = 0;
    std::uint32_t readMaker = kSeats;
    std::uint32_t readBid = 0;
    std::uint32_t readRound = kJassFirstRound;
    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"JASS")) {
            if (!end)
                continue;
            // Values no deal can reach would index past the seats later.
            if (!haveGame || readMaker > kSeats || readBid > kJassKeepDix || readRound < kJassFirstRound ||
                readRound > kJassDixRound)
                return false;
            // These three are held back until their ranges are checked. A maker of kSeats is
            // accepted, as it means that nobody has made trumps.
            maker = readMaker;
            lastBid = readBid;
            bidRound = readRound;
            return true;
        }
        if (StrEqualsIgnoreCase(name, L"CARDGAME")) {
            if (!end) {
                if (!CardGame::LoadXml(reader))
                    return false;
                haveGame = true;
                // Derived from the position that has just been loaded, and not stored in the saved
                // game itself.
                opponent = (POSITION + 1) % kSeats;
            }
            continue;
        }
        if (StrEqualsIgnoreCase(name, L"CURRENT")) {
            section = end ? Section::None : Section::Current;
            continue;
        }
        if (StrEqualsIgnoreCase(name, L"TRUMPCARD")) {
            section = end ? Section::None : Section::TrumpCard;
            continue;
        }
        if (StrEqualsIgnoreCase(name, L"TAKEN")) {
            if (!end && !LoadTaken(reader))
                return false;
            continue;
        }
        if (end)
            continue;
        const wchar_t* raw = nullptr;
        if (StrEqualsIgnoreCase(name, L"HAND")) {
            if (section == Section::Current) {
                if (index >= kSeats)
                    return false;
                tableHands[index]->Clear();
                if (!tableHands[index]->LoadXml(reader, *deck))
                    return false;
            } else if (section == Section::TrumpCard) {
                trumpHand->Clear();
                if (!trumpHand->LoadXml(reader, *deck))
                    return false;
            }
        } else if (StrEqualsIgnoreCase(name, L"INDEX")) {
            if ((raw = reader.ReadText(L"INDEX")) != nullptr)
                index = LwXml::ReadUIntClamped(raw, kAnyUInt, 0);
        } else if (StrEqualsIgnoreCase(name, L"BELLA")) {
            if ((raw = reader.ReadText(L"BELLA")) != nullptr && index < kSeats)
                bella[index] = LwXml::ReadUIntClamped(raw, kAnyUInt, 0);
        } else if (StrEqualsIgnoreCase(name, L"SEQUENCE")) {
            if ((raw = reader.ReadText(L"SEQUENCE")) != nullptr && index < kSeats)
                sequence[index] = LwXml::ReadUIntClamped(raw, kAnyUInt, 0);
        } else if (StrEqualsIgnoreCase(name, L"SEQTOP")) {
            if ((raw = reader.ReadText(L"SEQTOP")) != nullptr && index < kSeats)
                seqTop[index] = Card::ToRank(LwXml::ReadUIntClamped(raw, kAnyUInt, 0));
        } else if (StrEqualsIgnoreCase(name, L"SEQSUIT")) {
            if ((raw = reader.ReadText(L"SEQSUIT")) != nullptr && index < kSeats)
                seqSuit[index] = Card::ToSuit(LwXml::ReadUIntClamped(raw, kAnyUInt, 0));
        } else if (StrEqualsIgnoreCase(name, L"HANDPOINTS")) {
            if ((raw = reader.ReadText(L"HANDPOINTS")) != nullptr && index < handPoints.size())
                handPoints[index] = LwXml::ReadIntClamped(raw, kAnyInt, -kAnyInt);
        } else if (StrEqualsIgnoreCase(name, L"MAKESUIT")) {
            if ((raw = reader.ReadText(L"MAKESUIT")) != nullptr)
                makeSuit = Card::ToSuit(LwXml::ReadUIntClamped(raw, kAnyUInt, 0));
        } else if (StrEqualsIgnoreCase(name, L"MAKER")) {
            if ((raw = reader.ReadText(L"MAKER")) != nullptr)
                readMaker = LwXml::ReadUIntClamped(raw, kAnyUInt, 0);
        } else if (StrEqualsIgnoreCase(name, L"BID")) {
            if ((raw = reader.ReadText(L"BID")) != nullptr)
                readBid = LwXml::ReadUIntClamped(raw, kAnyUInt, 0);
        } else if (StrEqualsIgnoreCase(name, L"BIDROUND")) {
            if ((raw = reader.ReadText(L"BIDROUND")) != nullptr)
                readRound = LwXml::ReadUIntClamped(raw, kAnyUInt, 0);
        } else if (StrEqualsIgnoreCase(name, L"TRICKPOINTS")) {
            if ((raw = reader.ReadText(L"TRICKPOINTS")) != nullptr)
                trickPoints = LwXml::ReadIntClamped(raw, kAnyInt, -kAnyInt);
        } else if (StrEqualsIgnoreCase(name, L"SCHMEISS")) {
            if ((raw = reader.ReadText(L"SCHMEISS")) != nullptr)
                schmeiss = LwXml::ReadBool(raw);
        }
    }
    // The input ended before the closing tag.
    return false;
}

// Checks that a card's suit, points and rank are those that the present stage of the deal would
// have given it.
bool Jass::IsReachableFace(const Card& card) const
{
    if (card.suit != card.baseSuit)
        return false;
    // Card points go by the turned suit until a maker names trumps.
    const Card* turned = trumpHand->FirstCard();
    const std::uint32_t pointsSuit = maker < kSeats ? makeSuit : (turned ? turned->baseSuit : kSuitNone);
    if (card.points != PointsFor(card, pointsSuit))
        return false;
    // Play order applies only once StartPlay has run. With a maker named but play not begun, the
    // ranks are still the printed ones, as they are when the last deal of a game was thrown in.
    const bool ordered = maker < kSeats && (STATUS == kStatePlaying || STATUS == kStateTrickComplete ||
                                            STATUS == kStateHandOver || STATUS == kStateGameOver);
    return card.rank == PlayRankFor(card, ordered ? makeSuit : kSuitNone);
}

bool Jass::IsReachableQueue(unsigned seat) const
{
    if (!TrickGame::IsReachableQueue(seat))
        return false;
    const Player& player = *seats[seat];
    if (STATUS != kStateBidding && STATUS != kStateBidsMade)
        return true;
    // The first records up to this number repeat the bid the seat already shows. Any further one
    // has to be allowed at this moment, which also means that the seat must be on turn.
    const std::size_t kept = KeptRecords(seat);
    for (std::size_t i = 0; i < player.MoveCount(); ++i) {
        MoveRecord record;
        std::memcpy(&record, player.MoveAt(i), sizeof(record));
        if (record.kind != kMoveBid)
            return false;
        if (i < kept ? record.bid != player.bid : !IsAllowedBid(seat, record.bid))
            return false;
    }
    return true;
}

bool Jass::IsReachable() const
{
    if (!IsReachableDelay(true) || cardsPerDeal != kCardsPerDeal || (STATUS == kStateGameOver) != (GAME == 0))
        return false;
    // These ranges are tested before the rest because the later checks use maker as an index into
    // seats. Maker and trump suit must be set or unset together, and the tracker must agree with
    // them.
    if (maker > kSeats || makeSuit > kSuitNone || (maker < kSeats) != (makeSuit <= kSuitSpades) ||
        tracker.trumpSuit != (maker < kSeats ? makeSuit : kSuitNone) || lastBid > kJassKeepDix)
        return false;
    if (!TrickGame::IsReachable())
        return false;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const Player& player = *seats[seat];
        if (player.score < 0 || bella[seat] > 2 || sequence[seat] > kCardsAfterBidding || seqTop[seat] < 2 ||
            seqTop[seat] > kRankAceHigh + 1 || seqSuit[seat] > kSuitNone)
            return false;
        // A bid shows its name; a seat without one has none.
        const bool shown = !player.GetBidText().empty();
        if (shown ? (!IsBidCode(player.bid) || player.GetBidText() != BidName(player.bid)) : player.bid != 0)
            return false;
        // Nothing shows the other seat's cards: the user's face up, the other's down.
        if (player.force != (seat == POSITION ? kForceNone : kForceBacks))
            return false;
        for (const HandEntry& entry : player.Entries()) {
            if (entry.card->isUp != (seat == POSITION) || (seat != POSITION && entry.card->raised))
                return false;
        }
    }
    for (const HandEntry& entry : trumpHand->Entries()) {
        if (!entry.card->isUp || entry.card->raised)
            return false;
    }
    // A finished game can go either way: with a maker its last deal was played out, without one it
    // was thrown in and the cards still lie as in the bidding.
    const bool inPlay = STATUS == kStatePlaying || STATUS == kStateTrickComplete || STATUS == kStateHandOver ||
                        (STATUS == kStateGameOver && maker < kSeats);
    return inPlay ? IsReachablePlay() : IsReachableBidding();
}

bool Jass::IsReachableBidding() const
{
    const bool dealtMore = maker < kSeats;
    // Before a maker is named the stock has 19 cards, each hand 6 and the pile 1; afterwards they
    // are 12, 9 and 2. No card has been played in either case.
    const std::size_t stock = dealtMore ? kStockInPlay : kStockWhileBidding;
    const std::size_t inHand = dealtMore ? kCardsAfterBidding : kCardsPerDeal;
    if (deck->Count() != stock || trumpHand->Count() != (dealtMore ? 2u : 1u) || taken->Count() != 0 ||
        tracker.playedCount != 0 || tracker.leadCard || trickPoints != 0)
        return false;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const Player& player = *seats[seat];
        if (player.Count() != inHand || tableHands[seat]->Count() != 0 || player.tricks != 0 || bella[seat] != 0 ||
            player.ShowsTricks())
            return false;
    }
    const unsigned elder = (DEALER + 1) % kSeats;
    const Player& first = *seats[elder];
    const Player& second = *seats[(elder + 1) % kSeats];
    const bool firstBid = !first.GetBidText().empty();
    const bool secondBid = !second.GetBidText().empty();
    const Card* turned = trumpHand->FirstCard();
    if (STATUS == kStateGameOver) // a last deal thrown in
        return !dealtMore && bidRound == kJassBiddingOver && !schmeiss;
    // The flag is set only between the call and its answer, since both answers clear it.
    if (schmeiss && (STATUS != kStateBidding || bidRound != kJassFirstRound || lastBid != kJassSchmeiss))
        return false;
    if (STATUS == kStateBidding) {
        switch (bidRound) {
        case kJassFirstRound:
        case kJassSecondRound:
            if (dealtMore || !seats[TURN]->GetBidText().empty())
                return false;
            // The seat on turn is the one that has to answer, so the call must be the other seat's
            // bid.
            if (schmeiss)
                return seats[(TURN + 1) % kSeats]->bid == kJassSchmeiss;
            // The elder bids first; the younger once the elder has passed.
            return TURN == elder ? !secondBid : first.bid == kJassPass;
        case kJassDixRound:
            // A person holds the trump seven of the turned suit he was given.
            return dealtMore && lastBid == kJassTake && TURN == DixHolder() && !seats[TURN]->isComputer &&
                   turned && turned->baseSuit == makeSuit;
        default:
            return false;
        }
    }
    // All bids made.
    switch (bidRound) {
    case kJassFirstRound:
    case kJassSecondRound:
        // Both rounds can only be complete with two passes; any other bid that ends them moves the
        // round to kJassBiddingOver.
        return !dealtMore && first.bid == kJassPass && second.bid == kJassPass;
    case kJassBiddingOver:
        // Without a maker this can only be an accepted Schmeiss. Two passes in the second round
        // keep that round's code until EndBidding changes it and throws the deal in at once.
        if (!dealtMore)
            return lastBid == kJassAcceptSchmeiss && (firstBid || secondBid);
        // The turned suit, taken by the maker or made his by a denied Schmeiss.
        if (lastBid == kJassTake)
            return turned && turned->baseSuit == makeSuit && seats[maker]->bid == kJassTake;
        if (lastBid == kJassDenySchmeiss)
            return turned && turned->baseSuit == makeSuit && seats[maker]->bid == kJassSchmeiss;
        // A suit named in the second round.
        return lastBid <= kJassChooseSpades && lastBid == makeSuit && seats[maker]->bid == lastBid;
    default:
        return false;
    }
}

bool Jass::IsReachablePlay() const
{
    if (maker >= kSeats || bidRound != kJassBiddingOver || schmeiss || deck->Count() != kStockInPlay ||
        trumpHand->Count() != 2)
        return false;
    const bool dealOver = STATUS == kStateHandOver || STATUS == kStateGameOver;
    // Each closed trick put two cards into taken. A seat's cards in hand and on the table plus the
    // closed tricks make nine: after three tricks, a seat that has just played has 5 + 1 + 3.
    const std::size_t closed = taken->Count() / kSeats;
    if (taken->Count() % kSeats != 0 || closed > kCardsAfterBidding || (dealOver && closed != kCardsAfterBidding))
        return false;
    std::size_t onTable = 0;
    std::int32_t tablePoints = 0;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const Player& player = *seats[seat];
        const std::size_t here = tableHands[seat]->Count();
        if (here > 1 || player.Count() + here + closed != kCardsAfterBidding || !player.ShowsTricks())
            return false;
        onTable += here;
        if (const Card* card = tableHands[seat]->FirstCard()) {
            if (!card->isUp)
                return false;
            tablePoints += card->points;
        }
    }
    // A full table and the state of a completed trick go together, and a finished deal has nothing
    // left on the table.
    if (dealOver ? onTable != 0 : (STATUS == kStateTrickComplete) != (onTable == kSeats))
        return false;
    // EndTrick sets trickPoints back to zero, so it always equals the points of the cards now
    // lying there.
    if (trickPoints != tablePoints)
        return false;
    // The seats' points: the closed tricks' cards, the last trick's ten,
    // and runs and bella in steps of ten.
    std::int32_t takenPoints = 0;
    std::size_t bellaCards = 0;
    for (const HandEntry& entry : taken->Entries()) {
        takenPoints += entry.card->points;
        if (entry.card->baseSuit == makeSuit && (entry.card->baseRank == kRankKing || entry.card->baseRank == kRankQueen))
            ++bellaCards;
    }
    for (const auto& hand : tableHands) {
        if (const Card* card = hand->FirstCard()) {
            if (card->baseSuit == makeSuit && (card->baseRank == kRankKing || card->baseRank == kRankQueen))
                ++bellaCards;
        }
    }
    // Each trump king or queen played so far was counted once, for the seat that played it,
    // whether it has been taken or is still on the table.
    if (bella[0] + bella[1] != bellaCards)
        return false;
    // What the seats have beyond the cards taken and the last trick. With 60 and 45 points and 85
    // in taken cards it is 20, one run of three or a bella. The sum is made in 64 bits so that it
    // can go below zero instead of wrapping.
    const std::int64_t extra = static_cast<std::int64_t>(seats[0]->tricks) + seats[1]->tricks - takenPoints -
                               (dealOver ? kLastTrickBonus : 0);
    // The extra points cannot exceed 120: two runs of four and five at 50 each and 20 for bella.
    // All of these are multiples of ten.
    if (extra < 0 || extra % 10 != 0 || extra > 120 || takenPoints > kDealCardPoints)
        return false;

    // The trick on the table: one card a seat from the leader; the trick
    // memory holds the same cards in order.
    const unsigned leader = STATUS == kStateTrickComplete ? (TURN + 1) % kSeats
                                                          : (TURN + kSeats - static_cast<unsigned>(onTable)) % kSeats;
    // The seat after the dealer leads the first trick. The leader was found by stepping back from
    // TURN by the cards on the table: with seat 0 on turn and one card there, (0 + 2 - 1) % 2
    // gives seat 1.
    if (closed == 0 && !dealOver && leader != (DEALER + 1) % kSeats)
        return false;
    if (tracker.playedCount != onTable || tracker.waitingSuit != kSuitNone || tracker.badSuit != kSuitNone ||
        tracker.badRank != PlayTracker::kNoRank)
        return false;
    if (!IsReachableTableCards(leader, onTable))
        return false;
    if (!IsReachableLastTrick(closed, false))
        return false;
    // The cards still to be played, counted by face: the hands, the stock
    // and the face-up pile.
    return MatchesUnseen({deck.get(), trumpHand.get()});
}
