#include "games/trick/GermanWhist.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "framework/TextWindow.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <array>
#include <cstring>
#include <limits>
#include <new>

using namespace LwLibrary;

namespace {

constexpr UINT kMakerId = 10900;
constexpr UINT kInternalNameId = 10901;
constexpr UINT kDisplayNameId = 10902;
constexpr UINT kTextShowTop = 10903; // "Show top card in deck"
constexpr int kRulesPage = 10999;

constexpr unsigned kCardsPerDeal = 13;
constexpr unsigned kDealsPerGame = 8;
// The stock after the deal: what the first thirteen tricks draw.
constexpr std::size_t kStockCards = 26;
constexpr unsigned kDrawTricks = 13;
constexpr unsigned kTricksPerDeal = 26;

constexpr int kStockMargin = 10;

// Where the check box goes on the options dialog's game page.
constexpr CheckBoxPlace kShowTopPlace{kTextShowTop, 100, 80, 150, 20};

} // namespace

GermanWhist::GermanWhist(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer_)
    : TrickGame(kInternalNameId, statusBar, kSeats, kCardsPerDeal, kDealsPerGame, mainWindow, kMakerId,
                kDisplayNameId, renderer_),
      optionsPage(&app), duckSuit(kSuitNone), trumpSuit(kSuitNone)
{
    // The same numbering in every run and on every client of a table.
    Card::ResetSerialCounter();
    for (std::uint32_t rank = kRankAceHigh; rank >= 2; --rank) {
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            deck->AddCard(rank, suit);
    }
    CreateTable();
    // The stock: a pile with the trump card, its first card, half a card
    // apart; it is never clicked.
    deck->SetTooltipCallback(&CardGame::CardCountTooltipCallback);
    deck->spacing = 1;
    deck->gapAfterFirst = true;
    deck->autoDeal = false;
    deck->clickCallback = nullptr;
    SetPosition(0);
}

GermanWhist::~GermanWhist() = default;

const wchar_t* GermanWhist::GetName()
{
    return L"German Whist";
}

int GermanWhist::GetIndex()
{
    return kIndex;
}

CardGame* GermanWhist::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<GermanWhist>(statusBar, mainWindow, renderer);
}

const wchar_t* GermanWhist::GetDisplayName() const
{
    return L"German Whist";
}

int GermanWhist::GetRulesResourceId() const
{
    return kRulesPage;
}

void GermanWhist::SetPosition(unsigned seat)
{
    CardGame::SetPosition(seat);
    opponent = (POSITION + 1) % kSeats;
    LayoutTwoSeats(opponent);
    deck->SetHorizontalLayout(kPlaceLeft | kPlaceSpread, kStockMargin);
    deck->SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[3]), seatHandOffset[3]);
    deck->Relayout();
}

bool GermanWhist::CreateOptionsPage(HWND parent)
{
    return optionsPage.Create(parent, {kShowTopPlace}, {showTop});
}

void GermanWhist::ShowOptionsPage(bool show, bool editable)
{
    if (show)
        optionsPage.Show(editable);
    else
        optionsPage.Hide();
}

void GermanWhist::CommitOptionsPage()
{
    if (!optionsPage.Exists())
        return;
    const bool checked = optionsPage.IsChecked(0);
    if (BoolsEqual(checked, showTop))
        return;
    showTop = checked;
    SaveOptions();
    SendOptionsBlock();
}

void GermanWhist::SaveOptions() const
{
    LwXml writer;
    writer.BeginElement(L"GERMANWHISTOPTIONS");
    writer.WriteBool(L"SHOWTOP", showTop);
    writer.EndElement();
    WriteOptionsFile(writer); // a failed write leaves the new value for this run
}

void GermanWhist::LoadOptions()
{
    LwXml reader;
    if (!ReadOptionsFile(reader))
        return;
    bool inRoot = false;
    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"GERMANWHISTOPTIONS")) {
            if (end)
                break;
            inRoot = true;
        } else if (inRoot && !end && StrEqualsIgnoreCase(name, L"SHOWTOP")) {
            if (const wchar_t* raw = reader.ReadText(L"SHOWTOP"))
                showTop = LwXml::ReadBool(raw);
        }
    }
}

std::vector<std::uint8_t> GermanWhist::GetOptionsBlock() const
{
    return {static_cast<std::uint8_t>(showTop ? 1 : 0)};
}

CardGame::BlockUse GermanWhist::UseOptionsBlock(const std::uint8_t* block, std::size_t length)
{
    // Only a block this program could have sent: one byte, 0 or 1.
    if (!block || length != kOptionsBlockSize || block[0] > 1)
        return BlockUse::Refused;
    const bool value = block[0] != 0;
    const bool changed = !BoolsEqual(value, showTop);
    // The host's option holds for the table only; the file keeps ours. It
    // is taken before a deal, never during one, so the stock's faces stay.
    showTop = value;
    return changed ? BlockUse::Changed : BlockUse::Unchanged;
}

void GermanWhist::ResetGame()
{
    TrickGame::ResetGame();
    duckSuit = kSuitNone;
}

void GermanWhist::LayoutTable(int toolbarHeight)
{
    LayoutTrickTable(toolbarHeight, false);
}

void GermanWhist::ShowTable()
{
    // Not the trick games' part: there is no trump hand, the stock shows it.
    CardGame::ShowTable();
    deck->Show(true);
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        seats[seat]->Show(true);
        tableHands[seat]->Show(true);
    }
    // The turn text says "lead" to a seat whose card opens the trick.
    SetTurn(TURN, tracker.playedCount == 0);
}

Card* GermanWhist::CoveringTopCard() const
{
    return deck->Count() > 1 ? deck->PeekTopCard() : nullptr;
}

void GermanWhist::StartHand(bool newGame, bool fromNetwork)
{
    TrickGame::StartHand(newGame, fromNetwork);
    for (auto& seat : seats)
        seat->SetShowTricks(false);
    duckSuit = kSuitNone;

    // The stock's bottom card shows trumps.
    trumpSuit = kSuitNone;
    if (Card* bottom = deck->FirstCard()) {
        bottom->isUp = true;
        trumpSuit = bottom->suit;
    }
    tracker.SetTrump(trumpSuit);
    seats[POSITION]->TurnAllFaceUp();
    // The deal cleared the hands' display modes.
    seats[opponent]->force = kForceBacks;
    if (Card* top = CoveringTopCard())
        top->isUp = showTop;
    deck->Relayout();

    STATUS = kStatePlaying;
    TURN = (DEALER + 1) % kSeats;
    ShowTable();
}

void GermanWhist::PlayCard(unsigned seat, Card* card)
{
    if (seat >= kSeats || !card)
        return;
    MoveCardToTable(seat, card);
    AfterCardPlayed();
}

void GermanWhist::DrawAfterTrick(unsigned winner)
{
    for (unsigned seat : {winner, (winner + 1) % kSeats}) {
        Card* card = deck->DealCard();
        if (!card)
            break;
        card->isUp = false;
        seats[seat]->AddCard(card);
    }
    // Both hands in order again: the user's as he sorts it, the other's in
    // the order every program of a table shares, which also keeps the
    // place of a drawn card from showing which card it was.
    SortHands();
    seats[POSITION]->TurnAllFaceUp();
    if (Card* top = CoveringTopCard()) {
        if (showTop)
            top->isUp = true;
    }
    deck->Relayout();
}

void GermanWhist::EndTrick()
{
    const unsigned winner = tracker.winnerSeat % kSeats;
    const bool scoring = deck->Count() == 0;
    ClearTable();
    if (scoring) {
        // Only the tricks played once the stock is gone count, and each
        // label shows them from its seat's first one.
        Player& taker = *seats[winner];
        ++taker.tricks;
        taker.SetShowTricks(true);
    } else {
        DrawAfterTrick(winner);
    }
    if (IsDealOver()) {
        const Player& user = *seats[POSITION];
        Player& other = *seats[opponent];
        if (user.tricks > other.tricks)
            seats[POSITION]->score += static_cast<std::int32_t>(user.tricks - other.tricks);
        else
            other.score += static_cast<std::int32_t>(other.tricks - user.tricks);
    }
    LeadOrEndHand(winner);
}

void GermanWhist::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"GERMANWHIST");
    CardGame::SaveXml(writer);
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        writer.WriteUInt(L"INDEX", seat);
        SaveHand(writer, L"CURRENT", *tableHands[seat]);
    }
    writer.WriteUInt(L"SUIT", duckSuit);
    writer.WriteUInt(L"TRUMPSUIT", trumpSuit);
    writer.WriteBool(L"SHOWTOP", showTop);
    SaveTaken(writer);
    writer.EndElement();
}

bool GermanWhist::LoadXml(LwXml& reader)
{
    constexpr std::uint32_t kAnyUInt = std::numeric_limits<std::uint32_t>::max();
    const auto readOwn = [&](const wchar_t* name, unsigned) {
        if (StrEqualsIgnoreCase(name, L"SHOWTOP")) {
            if (const wchar_t* raw = reader.ReadText(L"SHOWTOP"))
                showTop = LwXml::ReadBool(raw);
        } else if (StrEqualsIgnoreCase(name, L"TRUMPSUIT")) {
            if (const wchar_t* raw = reader.ReadText(L"TRUMPSUIT"))
                trumpSuit = Card::ToSuit(LwXml::ReadUIntClamped(raw, kAnyUInt, 0));
        } else if (StrEqualsIgnoreCase(name, L"SUIT")) {
            if (const wchar_t* raw = reader.ReadText(L"SUIT"))
                duckSuit = Card::ToSuit(LwXml::ReadUIntClamped(raw, kAnyUInt, 0));
        }
        return true;
    };
    if (!LoadTrickElement(reader, L"GERMANWHIST", readOwn))
        return false;
    opponent = (POSITION + 1) % kSeats;
    return true;
}

bool GermanWhist::IsReachable() const
{
    // A trick being played or on view, the end of a deal or of the game,
    // each waiting no longer than its own pause.
    if (!IsReachableDelay(false) || cardsPerDeal != kCardsPerDeal || trumpHand->Count() != 0 ||
        !TrickGame::IsReachable())
        return false;
    const bool dealOver = STATUS == kStateHandOver || STATUS == kStateGameOver;
    if ((STATUS == kStateGameOver) != (GAME == 0))
        return false;

    // Two cards a closed trick; a card from the stock to each seat after
    // each of the first thirteen.
    const std::size_t closed = taken->Count() / kSeats;
    const std::size_t drawn = closed < kDrawTricks ? closed : kDrawTricks;
    const std::size_t counted = closed > kDrawTricks ? closed - kDrawTricks : 0;
    if (taken->Count() % kSeats != 0 || closed > kTricksPerDeal || (dealOver && closed != kTricksPerDeal) ||
        deck->Count() != kStockCards - kSeats * drawn)
        return false;
    // Not `opponent`: a restore checks the table before it is laid out.
    const Player& user = *seats[POSITION];
    const Player& other = *seats[(POSITION + 1) % kSeats];
    if (user.tricks + other.tricks != counted)
        return false;

    // The trump card shows at the bottom of the stock, the top card only
    // with the option, every other card of the stock face down.
    if (trumpSuit > kSuitSpades || tracker.trumpSuit != trumpSuit || duckSuit > kSuitNone)
        return false;
    for (std::size_t i = 0; i < deck->Count(); ++i) {
        const Card* card = deck->CardAt(i);
        const bool up = i == 0 || (i + 1 == deck->Count() && showTop);
        if (card->isUp != up || (i == 0 && card->suit != trumpSuit))
            return false;
    }

    std::size_t onTable = 0;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const Player& player = *seats[seat];
        const std::size_t here = tableHands[seat]->Count();
        if (here > 1 || player.Count() + here + counted != kCardsPerDeal)
            return false;
        onTable += here;
        if (player.bid != 0 || !player.GetBidText().empty())
            return false; // there is no bidding
        // A label shows tricks from its seat's first counted one.
        if (player.ShowsTricks() != (player.tricks > 0))
            return false;
        // Nothing shows the other seat's cards.
        if (player.force != (seat == POSITION ? kForceNone : kForceBacks))
            return false;
        // The user's own cards face up, the other's face down.
        for (const HandEntry& entry : player.Entries()) {
            if (entry.card->isUp != (seat == POSITION) || (seat != POSITION && entry.card->raised))
                return false;
        }
    }
    if (dealOver ? onTable != 0 : (STATUS == kStateTrickComplete) != (onTable == kSeats))
        return false;

    // Scores: each deal before this one gave one seat 1 to 13 points, and
    // an ended deal gave its winner the difference of the counted tricks.
    const std::int64_t thisDeal =
        dealOver ? (user.tricks > other.tricks ? user.tricks - other.tricks : other.tricks - user.tricks) : 0;
    const std::int64_t before = static_cast<std::int64_t>(user.score) + other.score - thisDeal;
    const std::int64_t deals = STATUS == kStateGameOver ? kDealsPerGame - 1 : GAME - 1;
    if (user.score < 0 || other.score < 0 || before < deals || before > 13 * deals)
        return false;

    // The trick on the table: one card a seat from the leader; the trick
    // memory holds the same cards in order.
    const unsigned leader = STATUS == kStateTrickComplete ? (TURN + 1) % kSeats
                                                          : (TURN + kSeats - static_cast<unsigned>(onTable)) % kSeats;
    if (closed == 0 && !dealOver && leader != (DEALER + 1) % kSeats)
        return false; // the seat after the dealer leads a deal
    if (tracker.playedCount != onTable || tracker.waitingSuit != kSuitNone || tracker.badSuit != kSuitNone ||
        tracker.badRank != PlayTracker::kNoRank || !tracker.trumpFirst)
        return false;
    if (!IsReachableTableCards(leader, onTable))
        return false;
    for (const auto& hand : tableHands) {
        if (const Card* card = hand->FirstCard(); card && !card->isUp)
            return false;
    }
    if (!IsReachableLastTrick(closed))
        return false;
    // The cards still to be played, counted by face: both hands and the stock.
    return MatchesUnseen({deck.get()});
}
