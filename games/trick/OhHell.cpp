#include "games/trick/OhHell.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "framework/TextWindow.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <limits>
#include <new>
#include <string>

using namespace LwLibrary;

namespace {

constexpr int kIndex = 12;
constexpr UINT kMakerId = 11200;
constexpr UINT kInternalNameId = 11201;
constexpr UINT kDisplayNameId = 11202;
constexpr UINT kBidDialog = 11203;
constexpr int kBidCombo = 11204;
constexpr UINT kTextTotal = 11208; // "Total"
constexpr int kRulesPage = 11299;

constexpr unsigned kDeckSize = 52;
// Each name of the recap's first line is padded to a multiple of this.
constexpr std::size_t kRecapColumn = 16;

} // namespace

OhHell::OhHell(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer_)
    : TrickGame(kInternalNameId, statusBar, kSeats, 1, kDeals, mainWindow, kMakerId, kDisplayNameId, renderer_),
      optionPage(&app)
{
    // The same numbering in every run and on every client of a table.
    Card::ResetSerialCounter();
    for (std::uint32_t rank = kRankAceHigh; rank >= 2; --rank) {
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            deck->AddCard(rank, suit);
    }
    CreateTable();
    // A table laid out from the start, before the shell names the user's seat.
    SetPosition(0);
}

OhHell::~OhHell()
{
    optionPage.Destroy();
}

const wchar_t* OhHell::GetName()
{
    return L"Oh! Hell";
}

int OhHell::GetIndex()
{
    return kIndex;
}

CardGame* OhHell::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<OhHell>(statusBar, mainWindow, renderer);
}

const wchar_t* OhHell::GetDisplayName() const
{
    return L"Oh! Hell";
}

int OhHell::GetRulesResourceId() const
{
    return kRulesPage;
}

void OhHell::SetPosition(unsigned seat)
{
    CardGame::SetPosition(seat);
    LayoutEdgeSeats(true);
}

void OhHell::LayoutTable(int toolbarHeight)
{
    LayoutTrickTable(toolbarHeight, true);
}

void OhHell::CardPlaces(std::vector<const BaseHand*>& places) const
{
    TrickGame::CardPlaces(places);
    places.push_back(trumpHand.get());
}

// ---- Bidding

std::pair<unsigned, std::uint32_t> OhHell::CountBidsMade() const
{
    return CountBidsInTurn(0xFFFFFFFFu);
}

std::uint32_t OhHell::ForbiddenNumber() const
{
    if (options[kOhHellAllowExact])
        return kOhHellNoForbidden;
    return ForbiddenLastBid(cardsPerDeal, 0xFFFFFFFFu, kOhHellNoForbidden);
}

bool OhHell::IsAllowedBid(unsigned seat, std::uint32_t bid) const
{
    return seat < kSeats && bid <= cardsPerDeal && bid != ForbiddenNumber();
}

std::vector<TrickGame::BidChoice> OhHell::BidChoices(std::uint32_t most, std::uint32_t forbidden)
{
    std::vector<BidChoice> choices;
    for (std::uint32_t n = 0; n <= most; ++n) {
        if (n != forbidden)
            choices.push_back({std::to_wstring(n), n});
    }
    return choices;
}

void OhHell::LocalBid(unsigned seat)
{
    BusyGuard guard(busy);
    // The list opens on 0, else on its first line; a dialog that cannot be
    // shown gives that line too, never a number the list leaves out.
    const std::uint32_t bid = TrickGame::ChooseBid(kBidDialog, kBidCombo, BidChoices(cardsPerDeal, ForbiddenNumber()), 0);
    if (IsAllowedBid(seat, bid))
        SubmitBid(seat, bid, true);
}

void OhHell::ApplyQueuedBid(unsigned seat)
{
    std::uint32_t bid = 0;
    Player* player = TakeAllowedBid(seat, [this, seat](std::uint32_t b) { return IsAllowedBid(seat, b); }, bid);
    if (!player)
        return;
    player->SetBid(bid, true);
    // The dealer bids last.
    if (seat == DEALER) {
        STATUS = kStateBidsMade;
        DELAY = kTrickPauseTicks;
    } else {
        SetTurn((TURN + 1) % kSeats, false);
    }
}

void OhHell::EndBidding()
{
    tracker.EndTrick();
    STATUS = kStatePlaying;
    // The highest bid leads, the earliest after the dealer of equals.
    const unsigned leader = options[kOhHellHighLead] ? HighestBidder() : BidOrder(0);
    for (auto& seat : seats) {
        seat->PopMove();
        seat->SetShowTricks(true);
        seat->RefreshLabel();
    }
    SetTurn(leader, true);
}

// ---- Play

void OhHell::StartHand(bool newGame, bool fromNetwork)
{
    if (newGame)
        cardsPerDeal = 1;
    TrickGame::StartHand(newGame, fromNetwork);
    Player& local = *seats[POSITION];
    local.TurnAllFaceUp();

    // The next card shows trumps; the last deal leaves none.
    std::uint32_t trumpSuit = kSuitNone;
    if (Card* up = deck->DealCard()) {
        up->isUp = true;
        trumpHand->AddCard(up);
        trumpSuit = up->suit;
    }
    tracker.SetTrump(trumpSuit);

    if (newGame) {
        std::array<std::wstring, kSeats> names;
        for (unsigned seat = 0; seat < kSeats; ++seat)
            names[seat] = seats[seat]->GetName();
        recap = RecapHeader(names);
    }
    for (auto& seat : seats)
        seat->SetShowTricks(false);
    STATUS = kStateBidding;
    ShowTable();
    SetTurn(TURN, false);
}

void OhHell::PlayCard(unsigned seat, Card* card)
{
    if (seat >= kSeats || !card)
        return;
    MoveCardToTable(seat, card);
    AfterCardPlayed();
}

void OhHell::EndTrick()
{
    const unsigned winner = tracker.winnerSeat % kSeats;
    ClearTable();
    Player& taker = *seats[winner];
    ++taker.tricks;
    if (taker.ShowsTricks())
        taker.RefreshLabel();
    LeadOrEndHand(winner);
}

std::int32_t OhHell::ScoreDeal(std::uint32_t bid, std::uint32_t tricks, unsigned deal)
{
    if (bid != tricks)
        return 0;
    return bid == 0 ? 5 + static_cast<std::int32_t>(deal) : 10 + static_cast<std::int32_t>(tricks);
}

void OhHell::EndHand()
{
    std::array<std::uint32_t, kSeats> bids{};
    std::array<std::int32_t, kSeats> points{};
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        Player& player = *seats[seat];
        bids[seat] = player.bid;
        points[seat] = ScoreDeal(player.bid, player.tricks, cardsPerDeal);
        player.score += points[seat];
    }
    recap += RecapLine(cardsPerDeal, bids, points);
    RefreshScoresWindow();
    ++cardsPerDeal;
    CardGame::EndHand();
}

void OhHell::EndGame()
{
    if (options[kOhHellShowRecap])
        ShowMessage(RecapMessage().c_str());
    CardGame::EndGame();
}

// ---- The recap

std::wstring OhHell::RecapHeader(const std::array<std::wstring, kSeats>& names)
{
    // Each name runs on to the next column unless it reaches past it; a
    // long one pushes the later names along.
    std::wstring text = L"\t";
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        text += names[seat];
        if (text.size() < kRecapColumn * (seat + 1))
            text.append(kRecapColumn * (seat + 1) - text.size(), L'-');
        text += L'\t';
    }
    text += L'\n';
    return text;
}

std::wstring OhHell::RecapLine(unsigned deal, const std::array<std::uint32_t, kSeats>& bids,
                               const std::array<std::int32_t, kSeats>& points)
{
    std::wstring line = std::to_wstring(deal) + L")\t";
    for (unsigned seat = 0; seat < kSeats; ++seat)
        line += std::to_wstring(bids[seat]) + L" (" + std::to_wstring(points[seat]) + L")\t\t";
    line += L'\n';
    return line;
}

std::wstring OhHell::RecapMessage() const
{
    std::wstring text = recap + app.GetResString(kTextTotal) + L"     \t";
    for (const auto& seat : seats)
        text += std::to_wstring(seat->score) + L"\t\t";
    return text;
}

// ---- Saved game

void OhHell::RestoreGame()
{
    RestoreGameKeeping(options, [this](const OhHellOptions& own) { SetOptions(own); });
}

void OhHell::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"OHHELL");
    CardGame::SaveXml(writer);
    SaveTableHands(writer);
    SaveHand(writer, L"TRUMP", *trumpHand);
    writer.WriteText(L"OSS", recap.c_str());
    WriteOptionValues(writer);
    SaveTaken(writer);
    writer.EndElement();
}

bool OhHell::LoadXml(LwXml& reader)
{
    recap.clear();
    OhHellOptions read = options;
    const auto readOwn = [&](const wchar_t* name, unsigned) {
        if (StrEqualsIgnoreCase(name, L"OSS")) {
            if (const wchar_t* raw = reader.ReadText(L"OSS"))
                LwXml::Unescape(recap, raw);
        } else {
            ReadOptionValue(reader, name, read);
        }
        return true;
    };
    if (!LoadTrickElement(reader, L"OHHELL", readOwn))
        return false;
    // The game goes on under the options it was saved with.
    SetOptions(read);
    return true;
}

std::size_t OhHell::KeptRecords(unsigned seat) const
{
    return KeptBidRecords(seat);
}

bool OhHell::IsReachableQueue(unsigned seat) const
{
    return TrickGame::IsReachableQueue(seat) &&
           IsReachableBidQueue(seat, [this, seat](std::uint32_t bid) { return IsAllowedBid(seat, bid); });
}

namespace {

// Reads a decimal number of at most a few digits at `at`, moving past it.
bool ReadNumber(const std::wstring& text, std::size_t& at, std::uint32_t& value)
{
    const std::size_t from = at;
    value = 0;
    while (at < text.size() && at - from < 4 && text[at] >= L'0' && text[at] <= L'9')
        value = value * 10 + static_cast<std::uint32_t>(text[at++] - L'0');
    return at > from;
}

} // namespace

bool OhHell::IsReachableRecap() const
{
    // The names' line: a tab, the names padded to their columns with a tab
    // after each, so at least four columns long. The names are those of the
    // game's start, whatever the seats are called now.
    const std::size_t headerEnd = recap.find(L'\n');
    if (headerEnd == std::wstring::npos || recap[0] != L'\t' || recap[headerEnd - 1] != L'\t' ||
        headerEnd < kRecapColumn * kSeats + 1)
        return false;
    std::size_t at = headerEnd + 1;

    // One line a deal played, in the form the end of a deal writes, its
    // points those of a bid made or missed; together they are the scores.
    const unsigned played = GAME == 0 ? kDeals : GAME - 1;
    std::array<std::int64_t, kSeats> totals{};
    for (unsigned deal = 1; deal <= played; ++deal) {
        const std::size_t end = recap.find(L'\n', at);
        if (end == std::wstring::npos)
            return false;
        std::uint32_t number = 0;
        std::size_t pos = at;
        if (!ReadNumber(recap, pos, number) || number != deal || recap.compare(pos, 2, L")\t") != 0)
            return false;
        pos += 2;
        std::array<std::uint32_t, kSeats> bids{};
        std::array<std::int32_t, kSeats> points{};
        std::uint32_t madeSum = 0;
        unsigned madeCount = 0;
        for (unsigned seat = 0; seat < kSeats; ++seat) {
            std::uint32_t p = 0;
            if (!ReadNumber(recap, pos, bids[seat]) || recap.compare(pos, 2, L" (") != 0)
                return false;
            pos += 2;
            if (!ReadNumber(recap, pos, p) || recap.compare(pos, 3, L")\t\t") != 0)
                return false;
            pos += 3;
            points[seat] = static_cast<std::int32_t>(p);
            if (bids[seat] > deal)
                return false;
            const std::int32_t made = ScoreDeal(bids[seat], bids[seat], deal);
            if (points[seat] != 0 && points[seat] != made)
                return false;
            if (points[seat] != 0) {
                madeSum += bids[seat];
                ++madeCount;
            }
            totals[seat] += points[seat];
        }
        // The exact bids share the deal's tricks: never more, and all of
        // them when every seat made its bid.
        if (madeSum > deal || (madeCount == kSeats && madeSum != deal))
            return false;
        if (pos != end || RecapLine(deal, bids, points) != recap.substr(at, end + 1 - at))
            return false;
        at = end + 1;
    }
    if (at != recap.size())
        return false;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        if (totals[seat] != seats[seat]->score)
            return false;
    }
    return true;
}

bool OhHell::IsReachable() const
{
    if (!IsReachableDelay(true))
        return false;
    // Deal n gives n cards; the end of the last one leaves the count at 14.
    const bool gameOver = STATUS == kStateGameOver;
    if (gameOver != (GAME == 0) || (gameOver ? cardsPerDeal != kDeals + 1 : cardsPerDeal != GAME))
        return false;
    const unsigned n = gameOver ? kDeals : GAME;
    const std::size_t turned = n < kDeals ? 1 : 0;
    if (deck->Count() != kDeckSize - kSeats * n - turned || trumpHand->Count() != turned ||
        !TrickGame::IsReachable())
        return false;

    // The turned-up card gives the trumps; the last deal has none.
    const Card* up = trumpHand->FirstCard();
    if (up ? !up->isUp || tracker.trumpSuit != up->suit : tracker.trumpSuit != kSuitNone)
        return false;
    if (tracker.waitingSuit != kSuitNone || tracker.badSuit != kSuitNone || tracker.badRank != PlayTracker::kNoRank ||
        !tracker.trumpFirst)
        return false;

    const bool bidding = STATUS == kStateBidding || STATUS == kStateBidsMade;
    const bool dealOver = STATUS == kStateHandOver || gameOver;
    // Four cards a closed trick, each taken by one seat.
    const std::size_t closed = taken->Count() / kSeats;
    std::size_t tricks = 0;
    for (const auto& seat : seats)
        tricks += seat->tricks;
    if (taken->Count() % kSeats != 0 || closed != tricks || closed > n || (dealOver && closed != n) ||
        (bidding && closed != 0))
        return false;
    std::size_t onTable = 0;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const Player& player = *seats[seat];
        const std::size_t here = tableHands[seat]->Count();
        if (here > 1 || player.Count() + here + closed != n || player.ShowsTricks() == bidding)
            return false;
        onTable += here;
    }
    if (bidding || dealOver ? onTable != 0 : (STATUS == kStateTrickComplete) != (onTable == kSeats))
        return false;

    // The bids: each seat that has bid holds a number it was allowed and
    // shows it; the others none yet.
    const unsigned made = bidding ? BidsApplied() : kSeats;
    if (STATUS == kStateBidding && TURN != BidOrder(made))
        return false;
    std::uint32_t sum = 0;
    for (unsigned i = 0; i < kSeats; ++i) {
        const Player& player = *seats[BidOrder(i)];
        if (i < made) {
            if (player.bid > n || player.GetBidText() != std::to_wstring(player.bid))
                return false;
            sum += player.bid;
        } else if (player.bid != 0 || !player.GetBidText().empty()) {
            return false;
        }
    }
    if (made == kSeats && !options[kOhHellAllowExact] && sum == n)
        return false;

    // The trick on the table, from its leader round; the first trick's
    // leader is the one the bids give.
    unsigned leader = BidOrder(0);
    if (!bidding && !dealOver) {
        leader = STATUS == kStateTrickComplete ? (TURN + 1) % kSeats
                                               : (TURN + kSeats - static_cast<unsigned>(onTable)) % kSeats;
        if (closed == 0) {
            if (leader != (options[kOhHellHighLead] ? HighestBidder() : BidOrder(0)))
                return false;
        }
    } else if (tracker.playedCount != 0 || tracker.leadCard) {
        return false;
    }
    if (!IsReachableTrick(leader, onTable, closed, {deck.get(), trumpHand.get()}))
        return false;
    return IsReachableRecap();
}
