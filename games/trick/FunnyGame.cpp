/*
 * Runs a trick game in which the dealer names a contract that decides trumps, what cards and
 * tricks are worth, and when the deal ends. StartHand gives the dealer the turn, LocalBid or
 * ComputerBid submits his contract, and ApplyQueuedBid checks it again, books it and opens the
 * play. PlayCard builds the value of the trick in TRICKPOINTS, EndTrick pays it to the winner, and
 * IsDealOver stops the deal once the contract's points are spent. BIDSALLOWED, PLAYERBIDS and
 * FORCE carry the choice rules from deal to deal, and IsReachable holds a state against the same
 * bookkeeping.
 */
#include "games/trick/FunnyGame.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

using namespace LwLibrary;

namespace {

constexpr int kIndex = 8;
constexpr UINT kMakerId = 10800;
constexpr UINT kInternalNameId = 10801;
constexpr UINT kDisplayNameId = 10802;
constexpr UINT kTextNoContract = 10803;
// The names of the contracts, from clubs to the king of hearts; the two
// copies of No Tricks and of No Last Trick share one.
constexpr UINT kTextClubs = 10804;
constexpr UINT kTextNoTricks = 10809;
constexpr UINT kTextNoLastTrick = 10810;
// ContractName adds one to this id for each doubling of the contract bit above kFunnyNoHearts, so
// the texts must stay in the order of the bits.
constexpr UINT kTextNoHearts = 10811;
constexpr UINT kContractDialog = 10850;
constexpr int kContractList = 10851;
constexpr int kRulesPage = 10899;

constexpr unsigned kCardsPerDeal = 13;
// Each of the four seats deals three times and names one positive contract and two penalties,
// which uses up the eight penalties and leaves one of the five positive contracts unplayed.
constexpr unsigned kDealsPerGame = 12;
constexpr std::uint32_t kJack = 11;
constexpr std::uint32_t kQueen = 12;
constexpr std::uint32_t kKing = 13;

constexpr std::int32_t kTrickValue = 10;
constexpr std::int32_t kNoTrickValue = -5;
constexpr std::int32_t kLastTrickValue = -50;

// Each round clears the lowest set bit, so the loop runs once per set bit: 12 (1100) becomes 8,
// then 0, and gives 2.
unsigned CountBits(std::uint32_t bits)
{
    unsigned n = 0;
    for (; bits != 0; bits &= bits - 1)
        ++n;
    return n;
}

} // namespace

FunnyGame::FunnyGame(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer_)
    : TrickGame(kInternalNameId, statusBar, kSeats, kCardsPerDeal, kDealsPerGame, mainWindow, kMakerId,
                kDisplayNameId, renderer_)
{
    // The same numbering in every run and on every client of a table.
    Card::ResetSerialCounter();
    // Thirteen ranks in four suits give 52 cards, just what four hands of thirteen use up;
    // IsReachable counts on an empty deck after the deal.
    for (std::uint32_t rank = 2; rank <= kRankAceHigh; ++rank) {
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            deck->AddCard(rank, suit);
    }
    CreateTable();
    // FORCE counts the penalties a seat may still name before it must take a positive contract; at
    // 0 only positive ones are left to it. ApplyQueuedBid turns it negative once the positive
    // contract is named.
    FORCE.fill(2);
    PLAYERBIDS.fill(0);
    // A table laid out from the start, before the shell names the user's seat.
    SetPosition(0);
}

FunnyGame::~FunnyGame() = default;

const wchar_t* FunnyGame::GetName()
{
    return L"Funny Game";
}

int FunnyGame::GetIndex()
{
    return kIndex;
}

CardGame* FunnyGame::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<FunnyGame>(statusBar, mainWindow, renderer);
}

// ---- The contracts

bool FunnyGame::IsContract(std::uint32_t contract)
{
    // A contract is a single bit within kFunnyAll. The last test refuses combined bits: 6 & 5 is
    // 4, not 0.
    return contract != 0 && (contract & ~kFunnyAll) == 0 && (contract & (contract - 1)) == 0;
}

// The total a contract gives out in one deal, as a positive number even for penalties. It must
// agree with CardPoints: four kings at 20 and four jacks at 10 make the 120, thirteen hearts at 5
// make the 65. IsDealOver ends the deal on this sum.
std::int32_t FunnyGame::MaxPoints(std::uint32_t contract)
{
    if (!IsContract(contract))
        return 0;
    if (contract & kFunnyPositive)
        return 13 * kTrickValue;
    switch (contract) {
    case kFunnyNoTricks1:
    case kFunnyNoTricks2:
        return 13 * -kNoTrickValue;
    case kFunnyNoLastTrick1:
    case kFunnyNoLastTrick2:
        return -kLastTrickValue;
    case kFunnyNoHearts:
        return 65;
    case kFunnyNoQueens:
        return 60;
    case kFunnyNoKingsJacks:
        return 120;
    case kFunnyNoKingOfHearts:
        return 45;
    default:
        return 0;
    }
}

// Only contracts that charge for single cards give a value here, and it is negative. Contracts
// that pay or charge by the trick return 0 and get their value in ValueWith.
std::int32_t FunnyGame::CardPoints(std::uint32_t contract, std::uint32_t rank, std::uint32_t suit)
{
    switch (contract) {
    case kFunnyNoHearts:
        return suit == kSuitHearts ? -5 : 0;
    case kFunnyNoQueens:
        return rank == kQueen ? -15 : 0;
    case kFunnyNoKingsJacks:
        return rank == kKing ? -20 : rank == kJack ? -10 : 0;
    case kFunnyNoKingOfHearts:
        return rank == kKing && suit == kSuitHearts ? -45 : 0;
    default:
        return 0;
    }
}

std::uint32_t FunnyGame::TrumpOf(std::uint32_t contract)
{
    switch (contract) {
    case kFunnyClubs:
        return kSuitClubs;
    case kFunnyDiamonds:
        return kSuitDiamonds;
    case kFunnyHearts:
        return kSuitHearts;
    case kFunnySpades:
        return kSuitSpades;
    default:
        return kSuitNone;
    }
}

// The reverse of TrumpOf for the four suits; any other value, kSuitNone included, becomes no
// trump.
std::uint32_t FunnyGame::ContractForSuit(std::uint32_t suit)
{
    switch (suit) {
    case kSuitClubs:
        return kFunnyClubs;
    case kSuitDiamonds:
        return kFunnyDiamonds;
    case kSuitHearts:
        return kFunnyHearts;
    case kSuitSpades:
        return kFunnySpades;
    default:
        return kFunnyNoTrump;
    }
}

// Lists what MayChoose would accept, except that a pair of equal contracts appears once. The list
// is empty when a seat has its positive contract and a force of 0, or when nothing it may name is
// left in allowed.
std::vector<std::uint32_t> FunnyGame::OfferedContracts(std::uint32_t allowed, std::int32_t force,
                                                       std::uint32_t chosen)
{
    std::vector<std::uint32_t> offer;
    if ((chosen & kFunnyPositive) == 0) {
        for (std::uint32_t bit = kFunnyClubs; bit <= kFunnyNoTrump; bit <<= 1) {
            if (allowed & bit)
                offer.push_back(bit);
        }
    }
    if (force != 0) {
        // One line for the two copies: the first one left.
        for (std::uint32_t first : {kFunnyNoTricks1, kFunnyNoLastTrick1}) {
            // The second copy is the next higher bit. Once the first copy has been named, the
            // second takes its line, so the penalty can be played twice in a game.
            const std::uint32_t second = first << 1;
            if (allowed & first)
                offer.push_back(first);
            else if (allowed & second)
                offer.push_back(second);
        }
        for (std::uint32_t bit = kFunnyNoHearts; bit <= kFunnyNoKingOfHearts; bit <<= 1) {
            if (allowed & bit)
                offer.push_back(bit);
        }
    }
    return offer;
}

bool FunnyGame::MayChoose(std::uint32_t contract, std::uint32_t allowed, std::int32_t force, std::uint32_t chosen)
{
    if (!IsContract(contract) || (allowed & contract) == 0)
        return false;
    // A seat gets one positive contract in a game. Penalties depend on force alone, and a negative
    // force, reached after the positive contract, allows them as well.
    if (contract & kFunnyPositive)
        return (chosen & kFunnyPositive) == 0;
    return force != 0;
}

std::wstring FunnyGame::ContractName(std::uint32_t contract) const
{
    if (!IsContract(contract))
        return app.GetResString(kTextNoContract);
    if (contract & kFunnyPositive) {
        UINT id = kTextClubs;
        // Counts the steps from the lowest bit: clubs keeps kTextClubs, and the next contract up
        // takes the id after it.
        for (std::uint32_t bit = contract; bit > 1; bit >>= 1)
            ++id;
        return app.GetResString(id);
    }
    if (contract & (kFunnyNoTricks1 | kFunnyNoTricks2))
        return app.GetResString(kTextNoTricks);
    if (contract & (kFunnyNoLastTrick1 | kFunnyNoLastTrick2))
        return app.GetResString(kTextNoLastTrick);
    UINT id = kTextNoHearts;
    for (std::uint32_t bit = contract; bit > kFunnyNoHearts; bit >>= 1)
        ++id;
    return app.GetResString(id);
}

// ---- The table

const wchar_t* FunnyGame::GetDisplayName() const
{
    return L"Funny Game";
}

int FunnyGame::GetRulesResourceId() const
{
    return kRulesPage;
}

void FunnyGame::SetPosition(unsigned seat)
{
    CardGame::SetPosition(seat);
    // The neighbours are counted round the table from the user's seat, so for POSITION 3 they are
    // seats 0, 1 and 2. They are set before the seats are laid out.
    leftSeat = (POSITION + 1) % kSeats;
    acrossSeat = (POSITION + 2) % kSeats;
    rightSeat = (POSITION + 3) % kSeats;
    LayoutFourSeats();
}

void FunnyGame::LayoutTable(int toolbarHeight)
{
    LayoutFourSeatTable(toolbarHeight);
}

void FunnyGame::StartHand(bool newGame, bool fromNetwork)
{
    // The contract bookkeeping spans the whole game, so only a new game resets it; a later deal
    // keeps what has been named.
    if (newGame) {
        FORCE.fill(2);
        PLAYERBIDS.fill(0);
        BIDSALLOWED = kFunnyAll;
    }
    TrickGame::StartHand(newGame, fromNetwork);
    for (auto& seat : seats) {
        // Trick counts stay hidden until ApplyQueuedBid knows whether the contract goes by tricks.
        seat->SetShowTricks(false);
        seat->RefreshLabel();
    }
    seats[POSITION]->TurnAllFaceUp();
    // No contract is in force until the dealer names one, and IsReachable expects these values to
    // be zero during the bidding.
    CURRENTPOINTS = 0;
    MAXPONITS = 0;
    TRICKPOINTS = 0;
    CURBID = 0;
    tracker.SetTrump(kSuitNone);
    ShowTable();
    // The dealer names the contract.
    STATUS = kStateBidding;
    SetTurn(DEALER, false);
}

// ---- The contract

void FunnyGame::LocalBid(unsigned seat)
{
    // Only the dealer names the contract. The range check also protects the FORCE and PLAYERBIDS
    // lookups below.
    if (STATUS != kStateBidding || seat != DEALER || seat >= kSeats)
        return;
    BusyGuard guard(busy);
    std::vector<BidChoice> choices;
    for (std::uint32_t contract : OfferedContracts(BIDSALLOWED, FORCE[seat], PLAYERBIDS[seat]))
        choices.push_back({ContractName(contract), contract});
    if (choices.empty())
        return;
    // The list opens on its first line; a dialog that cannot be shown gives that line too.
    const std::uint32_t contract = ChooseBid(kContractDialog, kContractList, choices, choices.front().code);
    // The answer of the dialog is checked like any other choice; one the rules do not allow is
    // dropped and nothing is submitted.
    if (MayChoose(contract, BIDSALLOWED, FORCE[seat], PLAYERBIDS[seat]))
        SubmitBid(seat, contract, true);
}

void FunnyGame::ComputerBid(unsigned seat)
{
    if (STATUS != kStateBidding || seat != DEALER || seat >= kSeats)
        return;
    std::uint32_t contract = ComputerContract(seat);
    if (!MayChoose(contract, BIDSALLOWED, FORCE[seat], PLAYERBIDS[seat])) {
        // Only a damaged game leaves the choice nothing the rules allow.
        const std::vector<std::uint32_t> offer = OfferedContracts(BIDSALLOWED, FORCE[seat], PLAYERBIDS[seat]);
        if (offer.empty())
            return;
        contract = offer.front();
    }
    SubmitBid(seat, contract, false);
}

// Takes the contract at the front of the seat's queue and turns the bidding into play. The checks
// come before any state changes, so a refused record leaves the contract bookkeeping as it was.
void FunnyGame::ApplyQueuedBid(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->MoveCount() == 0)
        return;
    MoveRecord record;
    std::memcpy(&record, player->FrontMove(), sizeof(record));
    if (STATUS != kStateBidding || seat != DEALER || record.kind != kMoveBid ||
        !MayChoose(record.bid, BIDSALLOWED, FORCE[seat], PLAYERBIDS[seat])) {
        RefuseMove(seat);
        return;
    }
    player->PopMove();
    const std::uint32_t contract = record.bid;
    CURBID = contract;
    const bool positive = (contract & kFunnyPositive) != 0;
    if (positive) {
        // The decrement below brings this to -2. Later penalties lead to -3 and -4, never to 0, so
        // the seat stays free to name them.
        FORCE[seat] = -1;
        // Sets the bits of all positive contracts, not just the one named, which marks the seat's
        // positive choice as spent. The contract itself shows only in CURBID and in its bit
        // missing from BIDSALLOWED.
        PLAYERBIDS[seat] |= kFunnyPositive;
    }
    MAXPONITS = MaxPoints(contract);
    // Tricks are counted where each one is worth the same.
    const bool showTricks = positive || (contract & (kFunnyNoTricks1 | kFunnyNoTricks2)) != 0;

    tracker.SetTrump(TrumpOf(contract));
    // Every card is in a hand before the first trick.
    for (auto& s : seats) {
        // The values are written into the cards themselves and replace those of the deal before;
        // IsReachable adds them up again from the taken cards.
        for (const HandEntry& entry : s->Entries())
            entry.card->points = CardPoints(contract, entry.card->rank, entry.card->suit);
    }
    // The card the computer players keep back and the suit they lead last.
    switch (contract) {
    case kFunnyNoHearts:
        tracker.badRank = PlayTracker::kNoRank;
        tracker.badSuit = kSuitHearts;
        break;
    case kFunnyNoQueens:
        tracker.badRank = kQueen;
        tracker.badSuit = PlayTracker::kNoSuit;
        break;
    case kFunnyNoKingsJacks:
        tracker.badRank = kJack;
        tracker.badSuit = PlayTracker::kNoSuit;
        break;
    case kFunnyNoKingOfHearts:
        tracker.badRank = kKing;
        tracker.badSuit = kSuitHearts;
        break;
    default:
        tracker.badRank = PlayTracker::kNoRank;
        tracker.badSuit = PlayTracker::kNoSuit;
        break;
    }

    // The contract leaves the common stock, so no seat can name it again. Of a pair only the copy
    // named goes.
    BIDSALLOWED &= ~contract;
    PLAYERBIDS[seat] |= contract;
    FORCE[seat] -= 1;

    SetPane(2, ContractName(contract));
    for (auto& s : seats) {
        s->SetShowTricks(showTricks);
        s->RefreshLabel();
    }
    STATUS = kStatePlaying;
    tracker.EndTrick();
    DELAY = kTrickPauseTicks;
    // The seat after the dealer leads.
    SetTurn((DEALER + 1) % kSeats, true);
}

// ---- The play

std::int32_t FunnyGame::ValueWith(std::int32_t value, const Card& card, std::size_t held) const
{
    if (CURBID & kFunnyPositive)
        return value == 0 ? kTrickValue : value;
    if (CURBID & (kFunnyNoTricks1 | kFunnyNoTricks2))
        return value == 0 ? kNoTrickValue : value;
    // held still counts the card being played, so 1 means the hand's last card and with it the
    // last trick.
    if (CURBID & (kFunnyNoLastTrick1 | kFunnyNoLastTrick2))
        return value == 0 && held == 1 ? kLastTrickValue : value;
    return value + CardPoints(CURBID, card.rank, card.suit);
}

void FunnyGame::PlayCard(unsigned seat, Card* card)
{
    Player* player = GetSeat(seat);
    if (!player || !card)
        return;
    // This must come before MoveCardToTable, because ValueWith recognises the last trick by the
    // card still being counted in the hand.
    TRICKPOINTS = ValueWith(TRICKPOINTS, *card, player->Count());
    MoveCardToTable(seat, card);
    AfterCardPlayed();
}

void FunnyGame::ComputerPlay(unsigned seat)
{
    BusyGuard guard(busy);
    if (Card* card = ComputerPlayChoice(seat))
        SubmitPlay(seat, card, false);
}

// Play stops as soon as the contract has no points left to give: No King of Hearts ends with the
// trick that takes that king, even when cards remain. Contracts by the trick reach their full sum
// only with the thirteenth trick.
bool FunnyGame::IsDealOver() const
{
    return CURRENTPOINTS >= MAXPONITS || TrickGame::IsDealOver();
}

void FunnyGame::EndTrick()
{
    ClearTable();
    const unsigned winner = tracker.winnerSeat % kSeats;
    Player& taker = *seats[winner];
    ++taker.tricks;
    if (taker.ShowsTricks())
        taker.RefreshLabel();
    // The score takes the signed value, while CURRENTPOINTS takes its size, since MAXPONITS is
    // positive for penalties too. A trick worth -30 lowers the score by 30 and raises
    // CURRENTPOINTS by 30.
    taker.score += TRICKPOINTS;
    CURRENTPOINTS += std::abs(TRICKPOINTS);
    TRICKPOINTS = 0;
    LeadOrEndHand(winner);
    // The contract's values are cleared only after LeadOrEndHand has settled the state;
    // IsReachable accepts no contract outside the play.
    if (STATUS == kStateHandOver) {
        CURRENTPOINTS = 0;
        MAXPONITS = 0;
        CURBID = 0;
    }
}

// ---- The saved game

void FunnyGame::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"FUNNYGAME");
    CardGame::SaveXml(writer);
    SaveTableHands(writer, [&](unsigned seat) {
        // FORCE can be negative and is written as its unsigned bit pattern, -2 as 4294967294;
        // LoadXml turns it back.
        writer.WriteUInt(L"FORCE", static_cast<std::uint32_t>(FORCE[seat]));
        writer.WriteUInt(L"PLAYERBIDS", PLAYERBIDS[seat]);
    });
    writer.WriteUInt(L"BIDSALLOWED", BIDSALLOWED);
    writer.WriteUInt(L"CURBID", CURBID);
    writer.WriteInt(L"CURRENTPOINTS", CURRENTPOINTS);
    writer.WriteInt(L"MAXPONITS", MAXPONITS);
    writer.WriteInt(L"TRICKPOINTS", TRICKPOINTS);
    SaveTaken(writer);
    writer.EndElement();
}

bool FunnyGame::LoadXml(LwXml& reader)
{
    constexpr std::uint32_t kAnyUInt = std::numeric_limits<std::uint32_t>::max();
    // The lower bound is -2147483647, so a loaded TRICKPOINTS can be passed to std::abs in
    // EndTrick without overflow.
    constexpr std::int32_t kAnyInt = std::numeric_limits<std::int32_t>::max();
    auto readInt = [&reader](const wchar_t* name, std::int32_t& value) {
        if (const wchar_t* raw = reader.ReadText(name))
            value = LwXml::ReadIntClamped(raw, kAnyInt, -kAnyInt);
    };
    auto readUInt = [&reader](const wchar_t* name, std::uint32_t& value) {
        if (const wchar_t* raw = reader.ReadText(name))
            value = LwXml::ReadUIntClamped(raw, kAnyUInt, 0);
    };
    // Handles both the values of a seat and those of the whole game; seat matters only for FORCE
    // and PLAYERBIDS. Other names are passed over without failing the load.
    const auto readOwn = [&](const wchar_t* name, unsigned seat) {
        if (StrEqualsIgnoreCase(name, L"FORCE")) {
            // The signed value as its 32 bits.
            std::uint32_t raw = static_cast<std::uint32_t>(FORCE[seat]);
            readUInt(L"FORCE", raw);
            FORCE[seat] = static_cast<std::int32_t>(raw);
        } else if (StrEqualsIgnoreCase(name, L"PLAYERBIDS")) {
            readUInt(L"PLAYERBIDS", PLAYERBIDS[seat]);
        } else if (StrEqualsIgnoreCase(name, L"BIDSALLOWED")) {
            readUInt(L"BIDSALLOWED", BIDSALLOWED);
        } else if (StrEqualsIgnoreCase(name, L"CURBID")) {
            readUInt(L"CURBID", CURBID);
        } else if (StrEqualsIgnoreCase(name, L"CURRENTPOINTS")) {
            readInt(L"CURRENTPOINTS", CURRENTPOINTS);
        } else if (StrEqualsIgnoreCase(name, L"MAXPONITS")) {
            readInt(L"MAXPONITS", MAXPONITS);
        } else if (StrEqualsIgnoreCase(name, L"TRICKPOINTS")) {
            readInt(L"TRICKPOINTS", TRICKPOINTS);
        }
        return true;
    };
    if (!LoadTrickElement(reader, L"FUNNYGAME", readOwn))
        return false;
    // The pane is not saved, so it is rebuilt from CURBID and left empty when no contract is in
    // force.
    SetPane(2, IsContract(CURBID) ? ContractName(CURBID) : std::wstring());
    return true;
}

bool FunnyGame::IsReachableQueue(unsigned seat) const
{
    if (!TrickGame::IsReachableQueue(seat))
        return false;
    // A contract waiting in the queue: one the dealer may name.
    const Player& player = *seats[seat];
    if (STATUS != kStateBidding || player.MoveCount() == 0)
        return true;
    // Only the front record is held against the contract rules, the same one ApplyQueuedBid would
    // take next.
    MoveRecord record;
    std::memcpy(&record, player.MoveAt(0), sizeof(record));
    return seat == DEALER && MayChoose(record.bid, BIDSALLOWED, FORCE[seat], PLAYERBIDS[seat]);
}

// Works out again from the contracts named, the cards and the turn what the other fields must
// hold, and refuses the state at the first disagreement. The early checks matter to the later
// ones, which use DEALER, CURBID and the seat tables as given.
bool FunnyGame::IsReachable() const
{
    unsigned longestDelay = 0;
    switch (STATUS) {
    case kStateBidding:
    case kStatePlaying:
    case kStateTrickComplete:
        longestDelay = kTrickPauseTicks;
        break;
    case kStateHandOver:
        longestDelay = kHandPauseTicks;
        break;
    case kStateGameOver:
        break;
    default:
        return false;
    }
    if (DELAY > longestDelay || cardsPerDeal != kCardsPerDeal || deck->Count() != 0 || trumpHand->Count() != 0 ||
        !TrickGame::IsReachable())
        return false;
    if ((STATUS == kStateGameOver) != (GAME == 0))
        return false;
    const bool bidding = STATUS == kStateBidding;
    const bool dealOver = STATUS == kStateHandOver || STATUS == kStateGameOver;
    const bool playing = !bidding && !dealOver;
    const unsigned deal = STATUS == kStateGameOver ? kDealsPerGame : GAME;

    // The contracts named so far: one a deal, each once, each by the dealer
    // of its deal, within the seat's force.
    if ((BIDSALLOWED & ~kFunnyAll) != 0)
        return false;
    // Thirteen contracts less those still allowed. In the bidding of deal 5 four have been named,
    // so nine bits must remain; during its play five have been named.
    const unsigned named = 13 - CountBits(BIDSALLOWED);
    if (named != (bidding ? deal - 1 : deal))
        return false;
    if (playing ? !IsContract(CURBID) || (BIDSALLOWED & CURBID) || MAXPONITS != MaxPoints(CURBID)
                : CURBID != 0 || MAXPONITS != 0)
        return false;
    std::uint32_t penalties = 0;
    unsigned positives = 0;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const std::uint32_t chosen = PLAYERBIDS[seat];
        // Only penalties can be traced to the seat that named them, since a positive choice sets
        // the whole group of bits. No penalty may belong to two seats or still be on offer.
        const std::uint32_t own = chosen & kFunnyPenalty;
        const unsigned ownCount = CountBits(own);
        const bool hasPositive = (chosen & kFunnyPositive) != 0;
        if ((chosen & ~kFunnyAll) != 0 || (own & penalties) != 0 || (own & BIDSALLOWED) != 0)
            return false;
        // With a positive contract, -2 - FORCE is the number of penalties named after it, which
        // cannot exceed the seat's own. One penalty before and one after give 2, 1, -2, -3, so 1
        // against 2. Without a positive contract FORCE is 2 less the penalties named.
        if (hasPositive ? (chosen & kFunnyPositive) != kFunnyPositive || FORCE[seat] > -2 ||
                              -2 - FORCE[seat] > static_cast<std::int32_t>(ownCount)
                        : ownCount > 2 || FORCE[seat] != 2 - static_cast<std::int32_t>(ownCount))
            return false;
        penalties |= own;
        positives += hasPositive ? 1 : 0;
        // The seat deals every fourth deal, counted back from this one.
        unsigned dealt = 0;
        for (unsigned d = 1; d <= named; ++d) {
            // Steps back from the present dealer to the dealer of deal d; the added 48 is a
            // multiple of four and keeps the difference from going below zero. With dealer 1 in
            // deal 5, deal 2 gives 46 % 4, seat 2.
            if ((DEALER + kSeats * kDealsPerGame - (deal - d)) % kSeats == seat)
                ++dealt;
        }
        if (ownCount + (hasPositive ? 1 : 0) != dealt)
            return false;
        if (playing && seat == DEALER && (chosen & CURBID) == 0)
            return false;
    }
    // Each penalty gone from the stock must be found with a seat, and as many seats must have a
    // positive contract as positive contracts are gone.
    if (penalties != (~BIDSALLOWED & kFunnyPenalty) || positives != 5 - CountBits(BIDSALLOWED & kFunnyPositive))
        return false;

    // The tricks: four cards each, none beyond the contract's points.
    const std::size_t closed = taken->Count() / kSeats;
    if (taken->Count() % kSeats != 0 || closed > kCardsPerDeal || (bidding && closed != 0))
        return false;
    std::size_t onTable = 0;
    std::uint32_t tricks = 0;
    std::int64_t total = 0;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const Player& player = *seats[seat];
        const std::size_t here = tableHands[seat]->Count();
        // Each closed trick took one card from every hand, so hand, table and closed tricks
        // together make thirteen for each seat.
        if (here > 1 || player.Count() + here + closed != kCardsPerDeal)
            return false;
        if (player.bid != 0 || !player.GetBidText().empty())
            return false; // the contract is no seat's bid
        onTable += here;
        tricks += player.tricks;
        total += player.score;
    }
    if (tricks != closed || (!playing && onTable != 0))
        return false;

    // The points of the deals played, and what this deal gave so far.
    std::int64_t before = 0;
    // A finished deal has given out its contract's full sum, whoever took it. Clubs and No Queens
    // behind us make 130 - 60, so the four scores must add up to 70. The contract in play is left
    // out.
    for (std::uint32_t bit = 1; bit <= kFunnyNoKingOfHearts; bit <<= 1) {
        if ((BIDSALLOWED & bit) || bit == CURBID)
            continue;
        before += (bit & kFunnyPositive) ? MaxPoints(bit) : -MaxPoints(bit);
    }
    if (!playing && (total != before || CURRENTPOINTS != 0 || TRICKPOINTS != 0 || tracker.playedCount != 0))
        return false;
    if (bidding) {
        // The dealer is to name the contract; nothing is worth anything yet.
        if (TURN != DEALER || tracker.trumpSuit != kSuitNone)
            return false;
        for (std::size_t i = 0; i < deck->StoredCount(); ++i) {
            if (deck->StoredCard(i)->points != 0)
                return false;
        }
        for (const auto& seat : seats) {
            if (seat->ShowsTricks())
                return false;
        }
    }
    if (!playing)
        return true;

    // What the closed tricks should have added to CURRENTPOINTS. Card values are negative, so
    // subtracting them gives a positive sum: two queens taken make 30. Contracts by the trick
    // replace it with a count of tricks.
    std::int32_t taken_ = 0;
    std::int32_t onTablePoints = 0;
    for (const HandEntry& entry : taken->Entries())
        taken_ -= entry.card->points;
    if (CURBID & kFunnyPositive)
        taken_ = kTrickValue * static_cast<std::int32_t>(closed);
    else if (CURBID & (kFunnyNoTricks1 | kFunnyNoTricks2))
        taken_ = -kNoTrickValue * static_cast<std::int32_t>(closed);
    else if (CURBID & (kFunnyNoLastTrick1 | kFunnyNoLastTrick2))
        taken_ = 0; // the last trick ends the deal
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        if (const Card* card = tableHands[seat]->FirstCard())
            onTablePoints += card->points;
    }
    // The value PlayCard should have built up for the cards now on the table, by the same rules as
    // ValueWith.
    std::int32_t trickValue = onTablePoints;
    if (CURBID & kFunnyPositive)
        trickValue = onTable > 0 ? kTrickValue : 0;
    else if (CURBID & (kFunnyNoTricks1 | kFunnyNoTricks2))
        trickValue = onTable > 0 ? kNoTrickValue : 0;
    else if (CURBID & (kFunnyNoLastTrick1 | kFunnyNoLastTrick2))
        trickValue = onTable > 0 && closed + 1 == kCardsPerDeal ? kLastTrickValue : 0;
    // CURRENTPOINTS has no sign, so penalties are taken off the earlier total: 130 before and two
    // queens taken leave 100. A deal whose points are used up can no longer be in play.
    const std::int64_t sign = (CURBID & kFunnyPositive) ? 1 : -1;
    if (CURRENTPOINTS != taken_ || CURRENTPOINTS >= MAXPONITS || TRICKPOINTS != trickValue ||
        total != before + sign * CURRENTPOINTS)
        return false;

    // The contract's trumps, card values and the computer's bad card.
    for (std::size_t i = 0; i < deck->StoredCount(); ++i) {
        const Card* card = deck->StoredCard(i);
        if (card->points != CardPoints(CURBID, card->rank, card->suit))
            return false;
    }
    const bool showTricks = (CURBID & (kFunnyPositive | kFunnyNoTricks1 | kFunnyNoTricks2)) != 0;
    for (const auto& seat : seats) {
        if (seat->ShowsTricks() != showTricks)
            return false;
    }
    // These must match what ApplyQueuedBid sets for the contract, so a change to its switch has to
    // be made here too.
    std::uint32_t badRank = PlayTracker::kNoRank;
    std::uint32_t badSuit = PlayTracker::kNoSuit;
    if (CURBID == kFunnyNoHearts)
        badSuit = kSuitHearts;
    else if (CURBID == kFunnyNoQueens)
        badRank = kQueen;
    else if (CURBID == kFunnyNoKingsJacks)
        badRank = kJack;
    else if (CURBID == kFunnyNoKingOfHearts) {
        badRank = kKing;
        badSuit = kSuitHearts;
    }
    if (tracker.trumpSuit != TrumpOf(CURBID) || tracker.badRank != badRank || tracker.badSuit != badSuit ||
        tracker.waitingSuit != kSuitNone || !tracker.trumpFirst)
        return false;

    if ((STATUS == kStateTrickComplete) != (onTable == kSeats))
        return false;
    // With four cards down TURN is still the seat that played last, so the leader sits after it.
    // Otherwise TURN is next to play and the leader sits onTable seats before it: TURN 3 with two
    // cards down gives seat 1.
    const unsigned leader = STATUS == kStateTrickComplete ? (TURN + 1) % kSeats
                                                          : (TURN + kSeats - static_cast<unsigned>(onTable)) % kSeats;
    // Only the first trick has a fixed leader, the seat ApplyQueuedBid gives the turn to.
    if (closed == 0 && leader != (DEALER + 1) % kSeats)
        return false;
    return IsReachableTrick(leader, onTable, closed, nullptr);
}
