/*
 * Runs a four-handed trick game in which each seat bids by laying one card of its hand face down,
 * the card's rank being the number of tricks it promises. StartHand deals and opens the bidding,
 * ApplyQueuedBid lays the bids one by one, and EndBidding turns them into numbers, takes trumps
 * from the highest and gives the cards back for play. PlayCard and EndTrick then run the tricks
 * until EndHand scores each seat. Four extra zero cards, one tied to each seat through zeroCards,
 * stand for a bid of nothing and must be out of play before the first lead. IsReachable checks a
 * restored game against these same rules.
 */
#include "games/trick/Exacta.h"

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
#include <cstdlib>
#include <limits>
#include <new>

using namespace LwLibrary;

namespace {

constexpr int kIndex = 6;
constexpr UINT kMakerId = 10600;
constexpr UINT kInternalNameId = 10601;
constexpr UINT kDisplayNameId = 10602;
constexpr int kRulesPage = 10699;

// Four hands of 13 take all 52 ranked cards, so once a deal is set up only zero cards are left in
// the deck. IsReachable relies on this.
constexpr unsigned kCardsPerDeal = 13;
constexpr unsigned kDealsPerGame = 8;

} // namespace

Exacta::Exacta(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer_)
    : TrickGame(kInternalNameId, statusBar, kSeats, kCardsPerDeal, kDealsPerGame, mainWindow, kMakerId,
                kDisplayNameId, renderer_),
      optionPage(&app)
{
    // The same numbering in every run and on every client of a table: the
    // 52 cards, then the four zero cards after them, so that no zero card
    // ever shares a deck card's id.
    Card::ResetSerialCounter();
    // Thirteen ranks in four suits. The unsigned rank stops at 2, well before it could wrap below
    // zero.
    for (std::uint32_t rank = kRankAceHigh; rank >= 2; --rank) {
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            deck->AddCard(rank, suit);
    }
    for (unsigned seat = 0; seat < kSeats; ++seat)
        deck->AddCard(kRankJoker, kSuitNone);
    // Finds the zero cards again in the order they were stored and ties the first to seat 0, the
    // next to seat 1 and so on. The index cannot pass the array, as exactly kSeats such cards were
    // added. The pointers are kept for the life of the game, and the other methods compare against
    // them.
    for (std::size_t i = 0, seat = 0; i < deck->StoredCount(); ++i) {
        const Card* card = deck->StoredCard(i);
        if (card->baseRank == kRankJoker)
            zeroCards[seat++] = const_cast<Card*>(card);
    }
    CreateTable();
    SetPosition(0);
}

Exacta::~Exacta()
{
    optionPage.Destroy();
}

const wchar_t* Exacta::GetName()
{
    return L"Exacta";
}

int Exacta::GetIndex()
{
    return kIndex;
}

CardGame* Exacta::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<Exacta>(statusBar, mainWindow, renderer);
}

const wchar_t* Exacta::GetDisplayName() const
{
    return L"Exacta";
}

int Exacta::GetRulesResourceId() const
{
    return kRulesPage;
}

// The neighbours are counted round the table from the user's seat: at position 3 the left is 0,
// across is 1 and the right is 2.
void Exacta::SetPosition(unsigned seat)
{
    CardGame::SetPosition(seat);
    leftSeat = (POSITION + 1) % kSeats;
    acrossSeat = (POSITION + 2) % kSeats;
    rightSeat = (POSITION + 3) % kSeats;
    LayoutEdgeSeats(true);
}

void Exacta::SetSortOrder(unsigned order)
{
    CardGame::SetSortOrder(order);
    Player& local = *seats[POSITION];
    // Sorting may move the zero card among the others; taking it out and adding it again puts it
    // back at the end. Nothing is done when the hand does not hold it, as after the bidding.
    if (Card* zero = local.FindCardById(zeroCards[POSITION]->id)) {
        local.RemoveCard(zero);
        local.AddCard(zero);
        local.Relayout();
    }
}

void Exacta::LayoutTable(int toolbarHeight)
{
    LayoutTrickTable(toolbarHeight, true);
}

// ---- The rules

std::uint32_t Exacta::BidValue(const Card& card)
{
    // The ace bids 1 although it is the highest card in play, so the ranked cards cover 1 to 13
    // with the king on top, and the zero card adds 0.
    if (card.baseRank == kRankJoker)
        return 0;
    return card.baseRank == kRankAceHigh ? 1 : card.baseRank;
}

// Only the exact number pays. A bid of 4 gives 40 for four tricks and -10 for either two or six; a
// bid of 0 gives 50 for no trick but -60 for three. Both numbers are made signed first, so that t
// - b can go below zero.
std::int32_t Exacta::ScoreHand(std::uint32_t bid, std::uint32_t tricks)
{
    const std::int32_t b = static_cast<std::int32_t>(bid);
    const std::int32_t t = static_cast<std::int32_t>(tricks);
    if (b == 0)
        return t == 0 ? 50 : -20 * t;
    return t == b ? 10 * b : -5 * std::abs(t - b);
}

// Compares pointers, not ranks, so it holds for this game's own four cards only; null gives false.
bool Exacta::IsZeroCard(const Card* card) const
{
    return card && std::find(zeroCards.begin(), zeroCards.end(), card) != zeroCards.end();
}

// Turns the id of a move record into the card this seat may bid, or null. The seat's own zero card
// is found without looking in the hand, because a computer's stays in the deck until it is bid.
Card* Exacta::BidCard(unsigned seat, std::uint32_t cardId) const
{
    const Player* player = GetSeat(seat);
    if (!player || cardId == 0)
        return nullptr;
    if (zeroCards[seat]->id == cardId)
        return zeroCards[seat];
    Card* card = player->FindCardById(cardId);
    // Another seat's zero card is none of this seat's.
    return IsZeroCard(card) ? nullptr : card;
}

// Counts seats with something on the table, which are the bids only while STATUS is in one of the
// two bidding states; later the same hands hold the trick.
unsigned Exacta::BidsLaid() const
{
    unsigned laid = 0;
    for (const auto& hand : tableHands)
        laid += hand->Count() > 0 ? 1 : 0;
    return laid;
}

// Looks in every hand and every table place, so it works wherever a zero card has ended up, and
// also when it was in none of them. The deck is asked first, so that no card is added to it twice.
void Exacta::PutZeroCardsAway()
{
    for (Card* zero : zeroCards) {
        for (unsigned seat = 0; seat < kSeats; ++seat) {
            seats[seat]->RemoveCard(zero);
            tableHands[seat]->RemoveCard(zero);
        }
        if (!deck->FindCardById(zero->id)) {
            zero->raised = false;
            zero->isUp = false;
            deck->AddCard(zero);
        }
    }
}

// ---- A deal

void Exacta::StartHand(bool newGame, bool fromNetwork)
{
    // The shared deal draws from all 56 cards, so zero cards can land in hands.
    TrickGame::StartHand(newGame, fromNetwork);
    // The zero cards are never dealt: one a seat was given changes places
    // with a card left in the deck.
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        Player& player = *seats[seat];
        for (Card* zero : zeroCards) {
            // There is a ranked card for every exchange: with 52 of the 56 cards dealt, two zero
            // cards in the hands mean two ranked cards left in the deck.
            if (player.FindCardById(zero->id) != zero)
                continue;
            Card* real = nullptr;
            for (const HandEntry& entry : deck->Entries()) {
                if (!IsZeroCard(entry.card)) {
                    // The search ends before the deck is changed, so its entries are not altered
                    // while the loop walks them.
                    real = entry.card;
                    break;
                }
            }
            if (!real)
                break;
            deck->RemoveCard(real);
            player.RemoveCard(zero);
            player.AddCard(real);
            deck->AddCard(zero);
        }
    }
    SortHands();
    // The trick memory knows the dealt cards only.
    std::vector<const BaseHand*> holders;
    for (const auto& seat : seats)
        holders.push_back(seat.get());
    // Must come before the zero cards are handed out below, else they would be counted among the
    // cards still to be played.
    tracker.RecountUnplayed(holders);
    tracker.SetTrump(kSuitNone);
    Player& local = *seats[POSITION];
    local.TurnAllFaceUp();
    // A person's zero card stands last in his hand; at an online table every
    // program holds each person's alike.
    for (unsigned seat = 0; seat < kSeats && options.allowZero; ++seat) {
        // A computer's zero card stays in the deck, where BidCard and ApplyQueuedBid find it.
        if (seats[seat]->isComputer)
            continue;
        Card* zero = zeroCards[seat];
        deck->RemoveCard(zero);
        zero->isUp = seat == POSITION;
        seats[seat]->AddCard(zero);
    }
    local.Relayout();
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        // Keeps the bids hidden while they are laid one after another; the trick counts stay off
        // until EndBidding, as there is no bid to set them against.
        tableHands[seat]->force = kForceBacks;
        seats[seat]->SetShowTricks(false);
    }
    STATUS = kStateBidding;
    ShowTable();
    SetTurn(TURN, false);
}

void Exacta::OnCardClicked(Card* card)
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
    if (STATUS != kStateBidding)
        return;
    Player* local = GetSeat(POSITION);
    // A move already waiting in the queue means the user has bid, so a further click must not
    // submit a second card.
    if (!local || !card || local->FindCardById(card->id) != card || local->MoveCount() > 0)
        return;
    // Without single-click play the first click only raises the card, and a second click on the
    // same card confirms it.
    if (!singleClickPlay && local->FirstRaisedCard() != card) {
        local->ToggleRaised(card);
        return;
    }
    // Any card of the hand is a bid, the zero card too.
    if (BidCard(POSITION, card->id) == card)
        SubmitPlay(POSITION, card, true);
}

// Checks the front record before anything moves: it must be a play, from the seat whose turn it
// is, with nothing laid yet and a card BidCard accepts. Otherwise the move is refused and hands
// and table stay as they are.
void Exacta::ApplyQueuedBid(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->MoveCount() == 0)
        return;
    MoveRecord record;
    // Works on a copy, as the record is popped from the queue further down.
    std::memcpy(&record, player->FrontMove(), sizeof(record));
    Card* card = record.kind == kMovePlay && seat == TURN && tableHands[seat]->Count() == 0
                     ? BidCard(seat, record.cardId)
                     : nullptr;
    if (!card) {
        RefuseMove(seat);
        return;
    }
    player->PopMove();
    // The bid card lies face down on the table until all have bid.
    if (Card* owner = player->FindCardById(card->id)) {
        owner->raised = false;
        player->RemoveCard(owner);
    } else {
        deck->RemoveCard(card);
    }
    tableHands[seat]->AddCard(card);
    player->Relayout();
    // With the fourth bid all are shown together and a pause begins; the turn is not passed on,
    // since EndBidding decides who leads.
    if (BidsLaid() == kSeats) {
        for (auto& hand : tableHands) {
            hand->force = kForceFaces;
            hand->TurnAllFaceUp();
            hand->Relayout();
        }
        STATUS = kStateBidsMade;
        DELAY = kTrickPauseTicks;
    } else {
        SetTurn((TURN + 1) % kSeats, false);
    }
}

// Turns the four laid cards into bids, trumps and the first lead. The bids must be read while the
// cards still lie on the table, and the highest bidder found only after all are set.
void Exacta::EndBidding()
{
    tracker.EndTrick();
    for (unsigned i = 0; i < kSeats; ++i) {
        const unsigned s = BidOrder(i);
        const Card* card = tableHands[s]->FirstCard();
        seats[s]->SetBid(card ? BidValue(*card) : 0, true);
        // Here i is used directly as a seat, not as a place in the bidding order; over the four
        // rounds every seat gets both its bid and its trick display.
        seats[i]->SetShowTricks(true);
    }
    const unsigned highest = HighestBidder();
    Card* trump = tableHands[highest]->FirstCard();
    trumpHand->Clear();
    // A zero card can be the highest bid only when every seat has bid zero, and the deal is then
    // played without trumps. With bids of 5, king, ace and zero the king's 13 is highest and its
    // suit becomes trumps.
    if (!trump || IsZeroCard(trump)) {
        tracker.SetTrump(kSuitNone);
    } else {
        tracker.SetTrump(trump->suit);
        trump->isUp = true;
        // The trump card stays its owner's and is played like any other.
        trumpHand->AddCard(trump);
    }
    // The bid cards go back to their hands; the zero cards out of play.
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        // Taking cards with null empties the place one card at a time until none is left. A zero
        // card met here is for the moment in no hand at all; PutZeroCardsAway below returns it to
        // the deck.
        while (Card* card = tableHands[seat]->RemoveCard(nullptr)) {
            if (IsZeroCard(card))
                continue;
            card->isUp = seat == POSITION;
            seats[seat]->AddCard(card);
        }
        tableHands[seat]->force = kForceNone;
    }
    // Also collects the zero cards of persons who bid another card and still hold theirs, so that
    // none can be played to a trick.
    PutZeroCardsAway();
    SortHands();
    seats[POSITION]->TurnAllFaceUp();
    for (auto& seat : seats) {
        seat->RefreshLabel();
        seat->Relayout();
    }
    trumpHand->Relayout();
    STATUS = kStatePlaying;
    // The option gives the first lead to the highest bidder; otherwise the seat that bid first
    // leads.
    SetTurn(options.highLead ? highest : BidOrder(0), true);
}

void Exacta::PlayCard(unsigned seat, Card* card)
{
    if (seat >= kSeats || !card)
        return;
    MoveCardToTable(seat, card);
    AfterCardPlayed();
}

void Exacta::EndTrick()
{
    // Read before the table is cleared, while the trick memory still describes this trick; the
    // remainder keeps the index within the four seats.
    const unsigned winner = tracker.winnerSeat % kSeats;
    ClearTable();
    Player& taker = *seats[winner];
    ++taker.tricks;
    if (taker.ShowsTricks())
        taker.RefreshLabel();
    LeadOrEndHand(winner);
}

// The scores are added before the shared end of the hand runs, so that it works with this deal's
// points included. As 13 tricks are shared out, bids that do not add up to 13 leave at least one
// seat off its number.
void Exacta::EndHand()
{
    for (auto& seat : seats)
        seat->score += ScoreHand(seat->bid, seat->tricks);
    RefreshScoresWindow();
    TrickGame::EndHand();
}

// ---- Saved game

void Exacta::RestoreGame()
{
    // The lambda puts the user's own options back, as LoadXml overwrites them with those of the
    // saved game.
    RestoreGameKeeping(options, [this](const ExactaOptions& own) { options = own; });
}

// The element names must match those LoadXml asks for. The two options are saved because they
// change how a running deal is bid and led.
void Exacta::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"EXACTA");
    CardGame::SaveXml(writer);
    SaveTableHands(writer);
    SaveHand(writer, L"TRUMP", *trumpHand);
    writer.WriteBool(L"ALLOWZERO", options.allowZero);
    writer.WriteBool(L"HIGHLEAD", options.highLead);
    SaveTaken(writer);
    writer.EndElement();
}

bool Exacta::LoadXml(LwXml& reader)
{
    // Starts from the options in force, so an element that is absent or without text keeps its
    // present value. They are taken over only once the whole element has loaded; a failed load
    // leaves them alone.
    ExactaOptions read = options;
    const auto readOwn = [&](const wchar_t* name, unsigned) {
        if (StrEqualsIgnoreCase(name, L"ALLOWZERO")) {
            if (const wchar_t* raw = reader.ReadText(L"ALLOWZERO"))
                read.allowZero = LwXml::ReadBool(raw);
        } else if (StrEqualsIgnoreCase(name, L"HIGHLEAD")) {
            if (const wchar_t* raw = reader.ReadText(L"HIGHLEAD"))
                read.highLead = LwXml::ReadBool(raw);
        }
        // Names this game does not know are accepted too, and simply change nothing here.
        return true;
    };
    if (!LoadTrickElement(reader, L"EXACTA", readOwn))
        return false;
    options = read;
    // A bid laid face down shows its back until all have bid.
    for (auto& hand : tableHands)
        hand->force = STATUS == kStateBidding ? kForceBacks : STATUS == kStateBidsMade ? kForceFaces : kForceNone;
    return true;
}

// ---- What a restore may hold

bool Exacta::IsReachableQueue(unsigned seat) const
{
    const Player* player = GetSeat(seat);
    if (!player)
        return false;
    // In play the queues follow the shared rules; only while bidding does a record name a card as
    // a bid.
    if (STATUS != kStateBidding && STATUS != kStateBidsMade)
        return TrickGame::IsReachableQueue(seat);
    // A bid is taken off its queue when it is laid: at most the seat to
    // bid holds one, naming a card it may bid.
    if (player->MoveCount() == 0)
        return true;
    MoveRecord record;
    std::memcpy(&record, player->FrontMove(), sizeof(record));
    // The same conditions as in ApplyQueuedBid, so a restored bid is one that would be applied and
    // not refused.
    return STATUS == kStateBidding && player->MoveCount() == 1 && seat == TURN && record.seat == seat &&
           record.kind == kMovePlay && tableHands[seat]->Count() == 0 && BidCard(seat, record.cardId) != nullptr;
}

// Tests the state piece by piece and gives false at the first contradiction: the frame of the
// game, the place of every zero card, the card counts, then the bidding or the play, and last the
// trick memory.
bool Exacta::IsReachable() const
{
    if (!IsReachableDelay(true) || cardsPerDeal != kCardsPerDeal || trumpHand->Count() > 1 || !TrickGame::IsReachable())
        return false;
    if ((STATUS == kStateGameOver) != (GAME == 0))
        return false;
    const bool bidding = STATUS == kStateBidding || STATUS == kStateBidsMade;
    const bool dealOver = STATUS == kStateHandOver || STATUS == kStateGameOver;
    // The cards taken show how many tricks are closed: 20 cards make 5, and the seats' own counts
    // must add up to the same.
    const std::size_t closed = taken->Count() / kSeats;
    std::size_t tricks = 0;
    for (const auto& seat : seats)
        tricks += seat->tricks;
    // All 13 tricks are closed exactly when the deal is over, and none while bidding.
    if (taken->Count() % kSeats != 0 || closed != tricks || closed > kCardsPerDeal ||
        (dealOver && closed != kCardsPerDeal) || (!dealOver && closed == kCardsPerDeal) || (bidding && closed != 0))
        return false;
    // The zero cards: out of play in the deck, but the user's in his hand
    // and any seat's laid as its bid while bidding.
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const Card* zero = zeroCards[seat];
        const bool person = !seats[seat]->isComputer;
        const bool laid = tableHands[seat]->FindCardById(zero->id) == zero;
        const bool held = seats[seat]->FindCardById(zero->id) == zero;
        const bool inDeck = deck->FindCardById(zero->id) == zero;
        // Once play has begun every zero card must be back in the deck, where PutZeroCardsAway
        // left it.
        if (!bidding && !inDeck)
            return false;
        if (bidding && (held ? !person || laid || !options.allowZero || STATUS != kStateBidding : !laid && !inDeck))
            return false;
        // While bids are still being laid, a person who has not laid his zero card holds it
        // exactly when the option allows zero bids.
        if (bidding && person && STATUS == kStateBidding && !laid && held != options.allowZero)
            return false;
    }
    // Every ranked card is in a hand, on the table or taken, so one in the deck would be missing
    // from the deal.
    for (const HandEntry& entry : deck->Entries()) {
        if (!IsZeroCard(entry.card))
            return false;
    }
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        for (const HandEntry& entry : seats[seat]->Entries()) {
            if (IsZeroCard(entry.card) && entry.card != zeroCards[seat])
                return false;
        }
    }

    std::size_t onTable = 0;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const Player& player = *seats[seat];
        const std::size_t here = tableHands[seat]->Count();
        // The zero card is an extra beyond the 13 and is left out of the sum.
        std::size_t held = player.Count();
        if (player.FindCardById(zeroCards[seat]->id))
            --held;
        const Card* laid = tableHands[seat]->FirstCard();
        const bool laidZero = laid && IsZeroCard(laid);
        // Every seat accounts for 13 ranked cards. With five tricks closed and one card played to
        // the sixth, 7 held + 1 laid + 5 make 13; a seat that has bid its zero card still holds
        // all 13.
        if (here > 1 || held + (laidZero ? 0 : here) + closed != kCardsPerDeal)
            return false;
        onTable += here;
        if (player.ShowsTricks() == bidding)
            return false;
    }
    if (bidding) {
        // Bids laid from the dealer's left up to the seat to bid, face down
        // until all are there; nothing of the play yet.
        const unsigned laid = BidsLaid();
        for (unsigned i = 0; i < kSeats; ++i) {
            const unsigned s = BidOrder(i);
            // The laid bids must be the first ones in bidding order, without a gap: with two laid,
            // the first and second bidders have a card out and the other two none. Bids and their
            // texts stay empty until EndBidding.
            if ((tableHands[s]->Count() == 1) != (i < laid) || seats[s]->bid != 0 || !seats[s]->GetBidText().empty())
                return false;
            if (tableHands[s]->force != (STATUS == kStateBidding ? kForceBacks : kForceFaces))
                return false;
        }
        // The first half already rejects four bids in the bidding state, so BidOrder is asked only
        // for a place from 0 to 3.
        if ((STATUS == kStateBidsMade) != (laid == kSeats) || (STATUS == kStateBidding && TURN != BidOrder(laid)))
            return false;
        if (trumpHand->Count() != 0 || tracker.playedCount != 0 || tracker.leadCard || tracker.trumpSuit != kSuitNone)
            return false;
    } else {
        for (const auto& seat : seats) {
            // The label's text must agree with the number, as both are set by the same call in
            // EndBidding.
            if (seat->bid > kCardsPerDeal || seat->GetBidText() != std::to_wstring(seat->bid))
                return false;
        }
        // The trump card: the highest bid's, of the trump suit, its owner's.
        const Card* trump = trumpHand->FirstCard();
        if ((trump ? trump->suit : kSuitNone) != tracker.trumpSuit)
            return false;
        if (trump) {
            // The trump card's value must be the highest bid. No trump card is possible only if
            // that bid is zero.
            if (BidValue(*trump) != seats[HighestBidder()]->bid)
                return false;
        } else if (seats[HighestBidder()]->bid != 0) {
            return false;
        }
        if ((STATUS == kStateTrickComplete) != (onTable == kSeats) || (dealOver && onTable != 0))
            return false;
        // Works back to who led. In a complete trick the turn is still with the last to play, so
        // the next seat led: turn 2 gives 3. Otherwise the turn is with the next to play: turn 1
        // with two cards out gives (1 + 4 - 2) % 4 = 3. Adding kSeats keeps the difference from
        // going below zero.
        const unsigned leader = STATUS == kStateTrickComplete
                                    ? (TURN + 1) % kSeats
                                    : (TURN + kSeats - static_cast<unsigned>(onTable)) % kSeats;
        if (tracker.playedCount != onTable || tracker.badSuit != kSuitNone ||
            tracker.badRank != PlayTracker::kNoRank || tracker.waitingSuit != kSuitNone || !tracker.trumpFirst)
            return false;
        if (!IsReachableTableCards(leader, onTable))
            return false;
        if (!IsReachableLastTrick(closed))
            return false;
    }
    // The cards still to be played, counted by face: the hands and the bids laid.
    std::uint32_t unseen[PlayTracker::kSuits][PlayTracker::kRanks] = {};
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        for (const HandEntry& entry : seats[seat]->Entries()) {
            if (!IsZeroCard(entry.card))
                ++unseen[entry.card->suit][entry.card->rank];
        }
        // A laid bid goes back to its hand and is still to be played, so it counts; a card played
        // to a trick does not.
        if (bidding) {
            for (const HandEntry& entry : tableHands[seat]->Entries()) {
                if (!IsZeroCard(entry.card))
                    ++unseen[entry.card->suit][entry.card->rank];
            }
        }
    }
    for (std::uint32_t suit = 0; suit < PlayTracker::kSuits; ++suit) {
        for (std::uint32_t rank = 0; rank < PlayTracker::kRanks; ++rank) {
            if (tracker.unseen[suit][rank] != unseen[suit][rank])
                return false;
        }
        const std::int32_t rounds = tracker.safeRounds[suit];
        // Without trumps every entry must hold the largest 32-bit value. With trumps a suit may
        // stand from -13 to 2, and the entry for kSuitNone must be -1.
        if (tracker.trumpSuit == kSuitNone) {
            if (rounds != std::numeric_limits<std::int32_t>::max())
                return false;
        } else if (suit == kSuitNone ? rounds != -1 : rounds > 2 || rounds < -static_cast<std::int32_t>(kCardsPerDeal)) {
            return false;
        }
    }
    return true;
}
