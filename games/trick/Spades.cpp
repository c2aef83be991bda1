/*
 * Runs a four-seat Spades deal from bidding to scoring, and saves, loads and checks its state.
 * StartHand ranks the spades and opens the bidding; LocalBid asks the user and queues a bid word,
 * and ApplyQueuedBid applies the queued words until the dealer has bid. EndBidding then names the
 * leader, tricks are played, and after the last one ScoreHand turns bid and tricks into points.
 * The steps share the bid word, STATUS, TURN and the tracker, and IsReachable tests whether a
 * whole state could have come out of them.
 */
#include "games/trick/Spades.h"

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

using namespace LwLibrary;

namespace {

constexpr int kIndex = 15;
constexpr UINT kMakerId = 11500;
constexpr UINT kInternalNameId = 11501;
constexpr UINT kDisplayNameId = 11502;
constexpr UINT kBidDialog = 11503;
constexpr int kBidCombo = 11504;
constexpr UINT kTextBlind = 11505;    // "Blind "
constexpr UINT kTextNil = 11506;      // "Nil"
constexpr UINT kTextAskBlind = 11517; // "Would you like to bid blind?"
constexpr UINT kTextAskBlindNil = 11518;
constexpr int kRulesPage = 11599;

constexpr unsigned kCardsPerDeal = 13;
constexpr unsigned kDealsPerGame = 8;
constexpr std::uint32_t kMaxBid = 13;
constexpr std::uint32_t kBagsPerPenalty = 10;
constexpr std::int32_t kBagPenalty = 100;

} // namespace

// A high two takes the ace's rank and the other spades move down one: ace to 13, king to 12, three
// to 2. The ranks stay distinct, and since they are worked out from the printed rank, repeated
// calls do not add up.
void SetSpadeRanks(Deck& deck, bool twoHigh)
{
    for (std::size_t i = 0; i < deck.StoredCount(); ++i) {
        // The deck owns every card, wherever it lies now.
        Card* card = const_cast<Card*>(deck.StoredCard(i));
        if (!card || card->baseSuit != kSuitSpades)
            continue;
        if (!twoHigh)
            card->rank = card->baseRank;
        else
            card->rank = card->baseRank == 2 ? kRankAceHigh : card->baseRank - 1;
    }
}

Spades::Spades(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer_)
    : TrickGame(kInternalNameId, statusBar, kSeats, kCardsPerDeal, kDealsPerGame, mainWindow, kMakerId,
                kDisplayNameId, renderer_),
      optionPage(&app)
{
    // The same numbering in every run and on every client of a table.
    Card::ResetSerialCounter();
    // The order of creation decides the numbering, so changing these loops would change which card
    // a number means.
    for (std::uint32_t rank = kRankAceHigh; rank >= 2; --rank) {
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            deck->AddCard(rank, suit);
    }
    CreateTable();
    ApplyOptions();
    // A table laid out from the start, before the shell names the user's seat.
    SetPosition(0);
}

Spades::~Spades()
{
    optionPage.Destroy();
}

const wchar_t* Spades::GetName()
{
    return L"Spades";
}

int Spades::GetIndex()
{
    return kIndex;
}

CardGame* Spades::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<Spades>(statusBar, mainWindow, renderer);
}

const wchar_t* Spades::GetDisplayName() const
{
    return L"Spades";
}

int Spades::GetRulesResourceId() const
{
    return kRulesPage;
}

void Spades::SetPosition(unsigned seat)
{
    CardGame::SetPosition(seat);
    LayoutEdgeSeats();
}

void Spades::LayoutTable(int toolbarHeight)
{
    LayoutTrickTable(toolbarHeight, false);
}

// ---- Bidding

std::int32_t Spades::ScoreDeficit(unsigned seat) const
{
    // Finds the largest lead another seat has over this one: 250 against 120 gives 130. The seat
    // is compared with itself too, which gives the leader 0. The differences are taken in 64 bits,
    // where two 32-bit scores cannot overflow.
    const Player* own = GetSeat(seat);
    if (!own)
        return 0;
    std::int64_t most = 0;
    for (const auto& other : seats)
        most = std::max<std::int64_t>(most, static_cast<std::int64_t>(other->score) - own->score);
    return static_cast<std::int32_t>(std::min<std::int64_t>(most, std::numeric_limits<std::int32_t>::max()));
}

bool Spades::CanBidBlind(unsigned seat) const
{
    // A deficit option of 0 drops the condition. Otherwise the seat must be behind by more than
    // the option: 100 points are not enough when it says 100.
    return options.flags[kAllowBlind] && (options.deficit == 0 || ScoreDeficit(seat) > options.deficit);
}

bool Spades::CanBidBlindNil(unsigned seat) const
{
    return options.flags[kAllowBlindNil] && (options.deficit == 0 || ScoreDeficit(seat) > options.deficit);
}

std::pair<unsigned, std::uint32_t> Spades::CountBidsMade() const
{
    return CountBidsInTurn(kSpadesBidNumber);
}

std::uint32_t Spades::ForbiddenNumber() const
{
    if (options.flags[kAllowExact])
        return kNoForbiddenBid;
    return ForbiddenLastBid(kMaxBid, kSpadesBidNumber, kNoForbiddenBid);
}

// Refuses unknown bits, a number above 13, and nil together with a number, such as nil plus 3. A
// blind number is then bound by the blind rule alone, while an open one must also respect the zero
// option and the forbidden number.
bool Spades::IsAllowedBid(unsigned seat, std::uint32_t bid) const
{
    if ((bid & ~kSpadesBidBlindNil & ~kSpadesBidNumber) != 0)
        return false;
    const std::uint32_t number = bid & kSpadesBidNumber;
    if (number > kMaxBid)
        return false;
    const bool blind = (bid & kSpadesBidBlind) != 0;
    if ((bid & kSpadesBidNil) != 0)
        return number == 0 && (!blind || CanBidBlindNil(seat));
    if (blind)
        return CanBidBlind(seat);
    if (number == 0 && !options.flags[kAllowZero])
        return false;
    return number != ForbiddenNumber();
}

// IsReachable compares a seat's shown text with this result, so a change here must suit both uses.
std::wstring Spades::BidText(std::uint32_t bid) const
{
    std::wstring text;
    if (bid & kSpadesBidBlind)
        text = app.GetResString(kTextBlind);
    if (bid & kSpadesBidNil)
        text += app.GetResString(kTextNil);
    else
        text += std::to_wstring(bid & kSpadesBidNumber);
    return text;
}

// A forbidden 4 leaves 1 to 3 and 5 to 13. For a complete list, the caller's value for no
// forbidden bid has to lie outside 0 to 13.
std::vector<TrickGame::BidChoice> Spades::BidChoices(const std::wstring& nilText, bool allowZero, bool allowNil,
                                                     std::uint32_t forbidden)
{
    std::vector<BidChoice> choices;
    if (allowNil)
        choices.push_back({nilText, kSpadesBidNil});
    if (allowZero && forbidden != 0)
        choices.push_back({L"0", 0});
    for (std::uint32_t n = 1; n <= kMaxBid; ++n) {
        if (n != forbidden)
            choices.push_back({std::to_wstring(n), n});
    }
    return choices;
}

std::uint32_t Spades::RunBidDialog(bool allowZero, bool allowNil, std::uint32_t forbidden)
{
    // The list opens on 0, else on its first line; a dialog that cannot be
    // shown gives that line too, never a bid the list leaves out.
    return TrickGame::ChooseBid(kBidDialog, kBidCombo, BidChoices(app.GetResString(kTextNil), allowZero, allowNil, forbidden), 0);
}

void Spades::ShowFaces(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->force == kForceFaces)
        return;
    player->force = kForceFaces;
    player->Relayout();
}

// The blind questions come before the faces are shown. Where a blind number is open, blind nil is
// reached through the list, so the separate blind nil question comes up only where a blind number
// is not allowed.
void Spades::LocalBid(unsigned seat)
{
    BusyGuard guard(busy);
    bool blind = false;
    if (CanBidBlind(seat)) {
        blind = AskYesNoById(kTextAskBlind);
    } else if (CanBidBlindNil(seat) && AskYesNoById(kTextAskBlindNil)) {
        ShowFaces(seat);
        SubmitBid(seat, kSpadesBidBlindNil, true);
        return;
    }
    if (!blind)
        ShowFaces(seat);
    const bool allowNil = !blind || options.flags[kAllowBlindNil];
    std::uint32_t bid = RunBidDialog(options.flags[kAllowZero], allowNil, ForbiddenNumber());
    // The mark is added to the chosen word, so 5 becomes blind 5 and nil becomes blind nil. The
    // faces turn up after the choice, or the bid would not have been blind.
    if (blind) {
        bid |= kSpadesBidBlind;
        ShowFaces(seat);
    }
    // The list offers only what the rules allow; anything else is never queued.
    if (IsAllowedBid(seat, bid))
        SubmitBid(seat, bid, true);
}

// Puts the queued bid through the same rule as LocalBid, whichever way it reached the queue.
// Without an allowed bid nothing is shown and the turn is not passed on here.
void Spades::ApplyQueuedBid(unsigned seat)
{
    std::uint32_t bid = 0;
    Player* player = TakeAllowedBid(seat, [this, seat](std::uint32_t b) { return IsAllowedBid(seat, b); }, bid);
    if (!player)
        return;
    player->SetBid(bid, false);
    player->SetBidText(BidText(bid));
    // Whoever bid for the user, his cards are his to see from now on.
    if (seat == POSITION)
        ShowFaces(seat);
    // The dealer bids last.
    if (seat == DEALER) {
        STATUS = kStateBidsMade;
        DELAY = kTrickPauseTicks;
    } else {
        SetTurn((TURN + 1) % kSeats, false);
    }
}

void Spades::EndBidding()
{
    tracker.EndTrick();
    // The first trick is played under the option, whatever closing the
    // bidding's empty trick did.
    tracker.trumpFirst = tracker.trumpFirstOption;
    STATUS = kStatePlaying;
    // The highest number leads, the earliest after the dealer of equals; nil counts as 0.
    const unsigned leader = options.flags[kLeadHigh] ? HighestBidder(kSpadesBidNumber) : BidOrder(0);
    // Trick counts belong to play: IsReachable refuses a bidding seat that shows them and a
    // playing seat that does not.
    for (auto& seat : seats) {
        seat->PopMove();
        seat->SetShowTricks(true);
        seat->RefreshLabel();
    }
    SetTurn(leader, true);
}

// ---- Play

void Spades::StartHand(bool newGame, bool fromNetwork)
{
    // The base class goes first, because the rest works on the dealt hands. The ranks come before
    // the counters and the sorting, which both depend on them.
    TrickGame::StartHand(newGame, fromNetwork);
    SetSpadeRanks(*deck, options.flags[kSpadeTwoHigh]);
    tracker.SetTrump(kSuitSpades);
    // The spades keep their set of ranks, but the counters go by rank.
    std::vector<const BaseHand*> holders;
    for (const auto& seat : seats)
        holders.push_back(seat.get());
    holders.push_back(deck.get());
    tracker.RecountUnplayed(holders);
    // The hands again: a two ranking high sorts as the top spade.
    SortHands();
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        Player& player = *seats[seat];
        player.force = kForceFaces;
        player.SetShowTricks(false);
        if (newGame)
            bags[seat] = 0;
    }
    Player& local = *seats[POSITION];
    // Face down until the user has decided whether to bid blind.
    if (CanBidBlind(POSITION) || CanBidBlindNil(POSITION))
        local.force = kForceBacks;
    local.Relayout();
    STATUS = kStateBidding;
    ShowTable();
    SetTurn(TURN, false);
}

void Spades::PlayCard(unsigned seat, Card* card)
{
    if (seat >= kSeats || !card)
        return;
    MoveCardToTable(seat, card);
    AfterCardPlayed();
}

// Bid 4 with 6 tricks gives 40 plus 2; with 9 bags before, the 2 extra tricks make 11, which costs
// 100 and leaves 1 bag, so the hand scores -58. Blind doubles the bid's part but not the extra
// tricks: blind 5 with 6 tricks gives 101. A number bid of 0 scores one point a trick.
std::int32_t Spades::ScoreHand(std::uint32_t bid, std::uint32_t tricks, bool useSandbag, std::uint32_t& bags)
{
    const std::int32_t n = static_cast<std::int32_t>(bid & kSpadesBidNumber);
    const std::int32_t t = static_cast<std::int32_t>(tricks);
    const bool blind = (bid & kSpadesBidBlind) != 0;
    std::int32_t points = 0;
    if (bid & kSpadesBidNil)
        points = (t == 0 ? 100 : -100) * (blind ? 2 : 1);
    else if (n == 0)
        points = t;
    else if (t < n)
        points = -10 * n * (blind ? 2 : 1);
    else
        points = 10 * n * (blind ? 2 : 1) + (t - n);
    // Nil has the number 0, so a failed nil with 3 tricks loses 100 and also adds 3 bags. The loop
    // matters for large gains: 9 bags and 13 more make 22, two penalties and 2 bags left.
    if (useSandbag && t > n) {
        bags += static_cast<std::uint32_t>(t - n);
        while (bags >= kBagsPerPenalty) {
            bags -= kBagsPerPenalty;
            points -= kBagPenalty;
        }
    }
    return points;
}

void Spades::EndTrick()
{
    // The winner is kept before the table is cleared, and the remainder holds the index within the
    // seats.
    const unsigned winner = tracker.winnerSeat % kSeats;
    ClearTable();
    Player& taker = *seats[winner];
    ++taker.tricks;
    if (taker.ShowsTricks())
        taker.RefreshLabel();
    LeadOrEndHand(winner);
    // Scores are added once a hand, after its last trick. The bags go in by reference, so what is
    // left over carries into the next deal.
    if (STATUS != kStateHandOver)
        return;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        Player& player = *seats[seat];
        player.score += ScoreHand(player.bid, player.tricks, options.flags[kUseSandbag], bags[seat]);
    }
    RefreshScoresWindow();
}

// ---- Saved game

void Spades::RestoreGame()
{
    // The current options are handed along because LoadXml puts those of the saved game in their
    // place.
    RestoreGameKeeping(options, [this](const SpadesOptions& own) { SetOptions(own); });
}

void Spades::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"Spades");
    CardGame::SaveXml(writer);
    SaveTableHands(writer, [&](unsigned seat) {
        writer.WriteUInt(L"BAGS", bags[seat]);
    });
    WriteOptionValues(writer);
    SaveTaken(writer);
    writer.EndElement();
}

// Succeeds only at the closing tag of the game, with its common part read before it; running out
// of elements is a failure. Options are read into a copy and take effect at that closing tag, so a
// failed load leaves them alone, though hands and bags may have changed already.
bool Spades::LoadXml(LwXml& reader)
{
    taken->Clear();
    for (auto& hand : tableHands)
        hand->Clear();
    bool inCurrent = false;
    bool haveGame = false;
    unsigned seat = 0;
    SpadesOptions read = options;
    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"Spades")) {
            if (!end)
                continue;
            if (!haveGame)
                return false; // no saved game without its common part
            // The game goes on under the options it was saved with.
            options = read;
            ApplyOptions();
            return true;
        }
        if (StrEqualsIgnoreCase(name, L"CARDGAME")) {
            if (!end) {
                if (!CardGame::LoadXml(reader))
                    return false;
                haveGame = true;
            }
            continue;
        }
        if (StrEqualsIgnoreCase(name, L"CURRENT")) {
            inCurrent = !end;
            continue;
        }
        if (StrEqualsIgnoreCase(name, L"TAKEN")) {
            if (!end && !LoadTaken(reader))
                return false;
            continue;
        }
        if (end)
            continue;
        // INDEX chooses the seat for the HAND and BAGS after it, so it has to come first; until
        // one is read, the seat is 0.
        if (inCurrent && StrEqualsIgnoreCase(name, L"HAND")) {
            // A seat named twice keeps only its last hand.
            tableHands[seat]->Clear();
            if (!tableHands[seat]->LoadXml(reader, *deck))
                return false;
        } else if (inCurrent && StrEqualsIgnoreCase(name, L"INDEX")) {
            if (const wchar_t* raw = reader.ReadText(L"INDEX"))
                seat = LwXml::ReadUIntClamped(raw, kSeats - 1, 0);
        } else if (inCurrent && StrEqualsIgnoreCase(name, L"BAGS")) {
            if (const wchar_t* raw = reader.ReadText(L"BAGS"))
                bags[seat] = LwXml::ReadUIntClamped(raw, std::numeric_limits<std::uint32_t>::max(), 0);
        } else {
            ReadOptionValue(reader, name, read);
        }
    }
    return false;
}

std::size_t Spades::KeptRecords(unsigned seat) const
{
    return KeptBidRecords(seat);
}

bool Spades::IsReachableQueue(unsigned seat) const
{
    return TrickGame::IsReachableQueue(seat) &&
           IsReachableBidQueue(seat, [this, seat](std::uint32_t bid) { return IsAllowedBid(seat, bid); });
}

bool Spades::IsReachableFace(const Card& card) const
{
    // The counterpart of SetSpadeRanks, and the two must change together: with the two high, a
    // spade king has to stand at 12.
    if (card.suit != card.baseSuit)
        return false;
    if (card.baseSuit != kSuitSpades || !options.flags[kSpadeTwoHigh])
        return card.rank == card.baseRank;
    return card.rank == (card.baseRank == 2 ? kRankAceHigh : card.baseRank - 1);
}

// Compares the parts of a state with each other and stops at the first mismatch. The number of
// closed tricks is settled early, because the tests of hands, first trick and last trick build on
// it.
bool Spades::IsReachable() const
{
    if (!IsReachableDelay(true) || cardsPerDeal != kCardsPerDeal || deck->Count() != 0 || trumpHand->Count() != 0 ||
        !TrickGame::IsReachable())
        return false;
    if ((STATUS == kStateGameOver) != (GAME == 0))
        return false;
    if (options.deficit != 0 && options.deficit != 100 && options.deficit != 200)
        return false;
    const bool bidding = STATUS == kStateBidding || STATUS == kStateBidsMade;
    const bool dealOver = STATUS == kStateHandOver || STATUS == kStateGameOver;

    // Four cards a closed trick, each taken by one seat.
    const std::size_t closed = taken->Count() / kSeats;
    std::size_t tricks = 0;
    for (const auto& seat : seats)
        tricks += seat->tricks;
    // Twenty taken cards are five closed tricks, and the seats' own counts must add up to the same
    // five.
    if (taken->Count() % kSeats != 0 || closed != tricks || closed > kCardsPerDeal ||
        (dealOver && closed != kCardsPerDeal) || (bidding && closed != 0))
        return false;

    std::size_t onTable = 0;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const Player& player = *seats[seat];
        const std::size_t here = tableHands[seat]->Count();
        // A closed trick costs a seat one card. After five of them, a seat that has played to the
        // sixth has 7 in hand and 1 on the table, and 7 + 1 + 5 is 13.
        if (here > 1 || player.Count() + here + closed != kCardsPerDeal)
            return false;
        onTable += here;
        // Bags past nine have always been paid for.
        if (bags[seat] >= kBagsPerPenalty)
            return false;
        // Backs are accepted in one case, the user's own hand while bidding is open.
        if (player.force != kForceFaces && !(seat == POSITION && STATUS == kStateBidding && player.force == kForceBacks))
            return false;
        if (player.ShowsTricks() == bidding)
            return false;
    }
    if (bidding ? onTable != 0 : dealOver ? onTable != 0 : (STATUS == kStateTrickComplete) != (onTable == kSeats))
        return false;

    // The bids: each seat that has bid holds an allowed bid word and shows
    // it; the others none yet.
    const unsigned made = bidding ? BidsApplied() : kSeats;
    if (STATUS == kStateBidding && TURN != BidOrder(made))
        return false;
    for (unsigned i = 0; i < kSeats; ++i) {
        const Player& player = *seats[BidOrder(i)];
        if (i < made) {
            // Tests the form of the word instead of calling IsAllowedBid, whose answer depends on
            // scores and on the bids made so far, and both may have moved on since.
            if ((player.bid & ~kSpadesBidBlindNil & ~kSpadesBidNumber) != 0 ||
                (player.bid & kSpadesBidNumber) > kMaxBid ||
                ((player.bid & kSpadesBidNil) && (player.bid & kSpadesBidNumber) != 0) ||
                player.GetBidText() != BidText(player.bid))
                return false;
        } else if (player.bid != 0 || !player.GetBidText().empty()) {
            return false;
        }
    }
    // During play TURN gives the leader: with three cards down and TURN 1 the trick began at seat
    // 2, as (1 + 4 - 3) % 4 is 2; adding kSeats keeps the unsigned subtraction from wrapping. A
    // complete trick leaves TURN on its last player, so the next seat round is the leader.
    if (bidding) {
        if (tracker.playedCount != 0 || tracker.leadCard)
            return false;
    } else {
        // The trick on the table: one card a seat, from the leader round
        // to the seat to play; the trick memory holds the same cards.
        const unsigned leader = STATUS == kStateTrickComplete
                                    ? (TURN + 1) % kSeats
                                    : (TURN + kSeats - static_cast<unsigned>(onTable)) % kSeats;
        if (tracker.playedCount != onTable || tracker.trumpSuit != kSuitSpades || tracker.badSuit != kSuitNone ||
            tracker.badRank != PlayTracker::kNoRank)
            return false;
        // A false trumpFirst fits the first trick alone, and only when the option does not allow
        // trump there.
        if (!tracker.trumpFirst && (closed != 0 || options.flags[kAllowTrumpFirst]))
            return false;
        if (!IsReachableTableCards(leader, onTable))
            return false;
        if (!IsReachableLastTrick(closed, false))
            return false;
        // Spades are broken by the first one played in the hand.
        const bool broken = taken->CountSuit(kSuitSpades) > 0 || (onTable > 0 && std::any_of(tableHands.begin(), tableHands.end(), [](const auto& hand) {
                                                                     return hand->CountSuit(kSuitSpades) > 0;
                                                                 }));
        // Spades are the waiting suit until one has been played, unless kAllowSpadeLead lifts the
        // wait from the start.
        if (tracker.waitingSuit != (broken || options.flags[kAllowSpadeLead] ? kSuitNone : kSuitSpades))
            return false;
    }
    // The cards still to be played, counted by face, are the seats' hands.
    return MatchesUnseen({});
}
