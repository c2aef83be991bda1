/*
 * Runs a two-seat card game in which a played card takes table piles of its own count, and piles
 * may first be combined to reach that count. The user's clicks and the queued records are judged
 * by the same IsLegalRecord. ApplyQueuedPlay then changes the table, at once for the user's card,
 * or through playedCard and a later EndTrick for the opponent's. The selection marks on the piles
 * carry a move's choice into ApplyPlay or ApplyCombine, so they must survive that pause. ApplyPlay
 * ends in AdvanceTurn, which deals again when both hands are empty, or closes the hand when the
 * stock is empty too.
 */
#include "games/table/Tablanette.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/GameTexts.h"
#include "framework/Player.h"
#include "framework/TextWindow.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

using namespace LwLibrary;

namespace {

// The game's string block.
constexpr UINT kTextMaker = 11700;
constexpr UINT kTextInternalName = 11701;
constexpr UINT kTextDisplayName = 11702;
constexpr UINT kTextCombinationInProgress = 11703; // "Another combination is already in progress."
constexpr UINT kTextMayNotCombine = 11704;         // "You may not combine these cards."
constexpr UINT kTextSelectTwo = 11705;             // "You must select at least two piles to combine."
constexpr UINT kTextLastDeal = 11706;              // "Last Deal"
constexpr UINT kTextMayNotTake = 11708;            // "You may not take these cards."
constexpr UINT kTextTakeCombined = 11709;          // "You must take the combined pile."
constexpr int kRulesPage = 11799;

constexpr unsigned kHandsPerGame = 4;
constexpr std::uint32_t kJack = 11;
constexpr std::uint32_t kQueen = 12;
constexpr std::uint32_t kKing = 13;
constexpr std::uint32_t kAce = 14;
// A count, not a rank. A jack has the rank 11 but counts 0, so a pile worth 11 can be matched by
// count only with an ace.
constexpr std::int32_t kAceHighCount = 11;
// Cards laid face up before play. 52 less these 4 leaves 48, which is six deals of eight cards, so
// the stock runs out exactly at the end of a deal.
constexpr std::size_t kFirstDeal = 4;
constexpr std::size_t kPackSize = 52;
constexpr std::int32_t kMajorityPoints = 3;

// The rows of the three-row seat layout: the user's hand, the lower row of
// piles, the upper row with the opponent's name above it.
constexpr std::size_t kRowBottom = 0;
constexpr std::size_t kRowMiddle = 1;
constexpr std::size_t kRowTop = 2;
// SpreadPiles pairs pile i with pile i + 6 and SetPosition splits the piles at this index, so
// kPiles has to be twice this number.
constexpr std::size_t kPilesPerRow = 6;
constexpr std::int32_t kSideInset = 10;

bool IsAce(const Card& card)
{
    return card.rank == kAce;
}

} // namespace

// ---- Registry

const wchar_t* Tablanette::GetName()
{
    return L"Tablanette";
}

int Tablanette::GetIndex()
{
    return kIndex;
}

CardGame* Tablanette::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<Tablanette>(statusBar, mainWindow, renderer);
}

// ---- Construction

Tablanette::Tablanette(LwStatusBar* statusBar_, HWND mainWindow, const CardRenderer* renderer_)
    : CardGame(kTextInternalName, statusBar_, kSeats, kHandSize, kHandsPerGame, mainWindow, kTextMaker,
               kTextDisplayName, renderer_),
      piles(kPiles), taken(kSeats)
{
    // Every program at a table numbers the pack alike: aces first, then
    // down to the twos, clubs to spades within a rank.
    Card::ResetSerialCounter();
    // Records name a card by its id alone, so changing the order of these loops would make two
    // programs mean different cards by the same record.
    for (std::uint32_t rank = kRankAceHigh; rank >= 2; --rank) {
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            deck->AddCard(rank, suit);
    }
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        MakeSeat(seat);
        taken[seat] = std::make_unique<Hand>(renderer, &app, this);
    }
    playedCard = std::make_unique<Hand>(renderer, &app, this);
    overflow = std::make_unique<Hand>(renderer, &app, this);
    untaken = std::make_unique<Hand>(renderer, &app, this);
    // Without a renderer the height counts as 0 and the spacing falls back to its minimum of 2. A
    // height of 96 gives 96 / 6 = 16 between the cards of a pile.
    const int cardHeight = renderer && *renderer ? (*renderer)->GetCardHeight() : 0;
    for (auto& pile : piles) {
        pile = std::make_unique<SelectableHand>(renderer, &app, this);
        pile->clickCallback = &Tablanette::PileClickCallback;
        // A combined pile shows each of its cards.
        pile->spacing = std::max(2, cardHeight / 6);
    }
    SetPosition(0);
}

Tablanette::~Tablanette() = default;

const wchar_t* Tablanette::GetDisplayName() const
{
    return L"Tablanette";
}

int Tablanette::GetRulesResourceId() const
{
    return kRulesPage;
}

std::size_t Tablanette::MoveRecordLength() const
{
    return sizeof(TablanetteMove);
}

std::size_t Tablanette::MoveRecordSeatOffset() const
{
    return offsetof(TablanetteMove, seat);
}

// The trick counter of a seat counts single cards here, see CountTakenCard, so its upper limit is
// the whole pack and not the number of cards played from a hand.
unsigned Tablanette::MostTricks() const
{
    return static_cast<unsigned>(kPackSize);
}

// ---- Counts and points

std::int32_t Tablanette::CardValue(const Card& card)
{
    // The count decides what a card can take and what a sweep is worth; it differs from the rank
    // for the jack and the court cards above it. An ace is given as 1, and the places that let it
    // count 11 test for that themselves. A jack dealt to the table at the start adds 0 to a
    // combination.
    switch (card.rank) {
    case kJack:
        return 0;
    case kQueen:
        return 13;
    case kKing:
        return 14;
    case kAce:
        return 1;
    default:
        return static_cast<std::int32_t>(card.rank);
    }
}

// Ten, jack, queen, king and ace score 1 each, and the ten of diamonds and the jack of clubs score
// 2. A pack therefore holds 5 * 4 + 2 = 22 points, before the majority and the sweeps.
std::int32_t Tablanette::CardPoints(const Card& card)
{
    std::int32_t points = 0;
    if (card.rank >= 10)
        points = 1;
    if ((card.rank == 10 && card.suit == kSuitDiamonds) || (card.rank == kJack && card.suit == kSuitClubs))
        ++points;
    return points;
}

// ---- Table

void Tablanette::SetPosition(unsigned seat)
{
    // Arranges the table for the user sitting at the given seat. An unknown seat changes nothing.
    // The constructor calls this with 0 so that POSITION and opponentSeat are set before anything
    // reads them, and LayoutTable calls it again while a game runs.
    if (seat >= seatCount)
        return;
    POSITION = seat;
    opponentSeat = (seat + 1) % seatCount;
    LayoutSeats(3);

    for (std::size_t i = 0; i < kPiles; ++i) {
        const std::size_t row = i < kPilesPerRow ? kRowTop : kRowMiddle;
        piles[i]->SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[row]) | kPlaceSpread, seatHandOffset[row]);
    }
    playedCard->SetHorizontalLayout(kPlaceLeft, kSideInset);
    playedCard->SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[kRowBottom]), seatHandOffset[kRowBottom]);
    overflow->SetHorizontalLayout(kPlaceRight | kPlaceSpread, kSideInset);
    overflow->SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[kRowBottom]), seatHandOffset[kRowBottom]);

    Player& local = *seats[POSITION];
    Player& other = *seats[opponentSeat];
    // Both seats are set every time, because the seat that is now the opponent may have been the
    // user's before. Without the null callback below it would go on answering clicks.
    local.clickCallback = &CardGame::HandClickCallback;
    local.raiseMode = kRaiseOne;
    local.SetHorizontalLayout(kPlaceCentre | kPlaceSpread, 0);
    local.SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[kRowBottom]), seatHandOffset[kRowBottom]);
    other.clickCallback = nullptr;
    other.raiseMode = kRaiseNone;
    auto label = [this](Player& player, std::size_t row) {
        TextWindow& text = player.GetLabel();
        text.xFlags = kPlaceCentre;
        text.xOffset = 0;
        text.yFlags = static_cast<std::uint32_t>(seatAlign[row]);
        text.yOffset = seatLabelOffset[row];
    };
    label(local, kRowBottom);
    label(other, kRowTop);

    SpreadPiles();

    for (auto& player : seats)
        player->Relayout();
    for (auto& pile : piles)
        pile->Relayout();
    playedCard->Relayout();
    overflow->Relayout();
}

// Collects raw pointers for SpreadHands, piles 0 to 5 for the upper row and 6 to 11 for the lower
// one. The arrays live only for the call; the piles stay owned by the vector.
void Tablanette::SpreadPiles()
{
    BaseHand* upper[kPilesPerRow];
    BaseHand* lower[kPilesPerRow];
    for (std::size_t i = 0; i < kPilesPerRow; ++i) {
        upper[i] = piles[i].get();
        lower[i] = piles[i + kPilesPerRow].get();
    }
    SpreadHands(upper, kPilesPerRow, kPlaceLeft, 0);
    SpreadHands(lower, kPilesPerRow, kPlaceLeft, 0);
}

void Tablanette::LayoutTable(int toolbarHeight)
{
    if (IsGameInProgress())
        SetPosition(POSITION);
    const RECT area = TableArea(toolbarHeight);
    // An area without width, as a minimised window can give, leaves the last layout standing.
    if (area.right <= area.left)
        return;
    LayoutHands(area);
    playedCard->Layout(area);
    overflow->Layout(area);
    SpreadPiles();
    for (auto& pile : piles)
        pile->Layout(area);
}

void Tablanette::SetColours(const COLORREF* text, const COLORREF* back)
{
    CardGame::SetColours(text, back);
    for (auto& pile : piles)
        pile->SetColours(text, back);
    playedCard->SetColours(text, back);
    overflow->SetColours(text, back);
}

void Tablanette::ShowTable()
{
    CardGame::ShowTable();
    deck->TurnAllFaceUp();
    for (auto& pile : piles)
        pile->Show(true);
    playedCard->Show(true);
    overflow->Show(true);
    // The opponent's cards are never seen, only the one it plays.
    seats[POSITION]->Show(true);
    seats[opponentSeat]->Show(false);
    // A restored game keeps its delay and its selection: only the text.
    ShowTurnStatus(false, false);
}

void Tablanette::ResetGame()
{
    CardGame::ResetGame();
    for (auto& pile : piles)
        pile->Show(false);
    playedCard->Show(false);
    overflow->Show(false);
}

// Empties the places this game adds to the base ones and forgets who took last. A new place for
// cards must be cleared here too, or cards of an old game would still lie in it when StartHand or
// LoadXml begins.
void Tablanette::ClearTable()
{
    for (auto& pile : piles)
        pile->Clear();
    playedCard->Clear();
    overflow->Clear();
    for (auto& hand : taken)
        hand->Clear();
    untaken->Clear();
    lastCapturer = kNoSeat;
    combinedPile = kNoPile;
}

std::size_t Tablanette::NonEmptyPiles() const
{
    return static_cast<std::size_t>(
        std::count_if(piles.begin(), piles.end(), [](const auto& pile) { return pile->Count() > 0; }));
}

// ---- The deal and the turn

void Tablanette::StartHand(bool newGame, bool fromNetwork)
{
    // The table is emptied before the base class starts the hand, so that no pile still refers to
    // cards of the last one when the four table cards are dealt below.
    ClearTable();
    CardGame::StartHand(newGame, fromNetwork);
    for (std::size_t i = 0; i < kFirstDeal; ++i) {
        Card* card = deck->DealCard();
        if (!card)
            break;
        card->isUp = true;
        piles[i]->AddCard(card);
        // The pile's value is kept beside its cards because a combination may count an ace as 11,
        // which the cards alone do not tell. For a single card it is the plain count, as
        // IsReachable demands.
        piles[i]->value = CardValue(*card);
    }
    SortHands();
    STATUS = kStatePlaying;
    SetPane(2, L"");
    ShowTable();
    SetTurn(TURN, false);
}

// Each change of turn begins with no pile selected, so a choice one seat has made cannot slip into
// the move of the other.
void Tablanette::SetTurn(unsigned seat, bool isLead)
{
    CardGame::SetTurn(seat, isLead);
    DeselectAll();
}

// Called once at the end of each branch of ApplyPlay. A combination does not come here, since it
// leaves the turn with the same seat.
void Tablanette::AdvanceTurn(bool isLead)
{
    CardGame::AdvanceTurn(isLead);
    // Nothing combined outlives the turn: IsLegalRecord lets a seat with a combined pile play only
    // a card that takes it, or a jack that takes everything.
    combinedPile = kNoPile;
    DeselectAll();
    PlayCardSound();
    // A new deal waits until both hands are empty. The table is left alone, so piles and overflow
    // carry over from one deal to the next.
    if (seats[0]->Count() > 0 || seats[1]->Count() > 0)
        return;
    if (deck->Count() > 0) {
        DealRound();
        // The stock was not empty before this deal and is now, so the cards just dealt are the
        // last of the hand.
        if (deck->Count() == 0)
            SetPane(2, app.GetResString(kTextLastDeal));
        return;
    }
    EndOfHand();
}

void Tablanette::DealRound()
{
    // Two cards at a time, seat 0 first, twice.
    for (int round = 0; round < 2; ++round) {
        for (unsigned seat = 0; seat < seatCount; ++seat) {
            for (int i = 0; i < 2; ++i) {
                Card* card = deck->DealCard();
                if (!card)
                    return;
                card->isUp = true;
                seats[seat]->AddCard(card);
            }
        }
    }
    SortHands();
}

void Tablanette::EndOfHand()
{
    // What still lies on the table goes to the last seat that took something, without a sweep
    // bonus. This comes before the counts are read, because these cards count towards the
    // majority: with 24 and 24 taken and 4 left over, the last taker wins it by 28 to 24.
    TakeAllPiles(lastCapturer, false);
    const std::uint32_t first = seats[0]->tricks;
    const std::uint32_t second = seats[1]->tricks;
    // The majority goes to the seat that took more cards, judged alike on
    // every program; nobody scores it on equal counts.
    if (first != second)
        seats[first > second ? 0 : 1]->score += kMajorityPoints;
    RefreshScoresWindow();
    SetPane(1, app.GetResString(kTextHandOver));
    DELAY = kHandPauseTicks;
    STATUS = kStateHandOver;
}

void Tablanette::EndTrick()
{
    // Set before the play is applied. If this card ends the hand, ApplyPlay reaches EndOfHand, and
    // setting the status afterwards would overwrite kStateHandOver.
    STATUS = kStatePlaying;
    if (Card* card = playedCard->FirstCard())
        ApplyPlay(TURN, card);
    playedCard->Clear();
}

// ---- Captures, combinations and points

void Tablanette::ApplyPlay(unsigned seat, Card* card)
{
    // Expects a move that IsLegalRecord has passed and reads its piles from the selection marks.
    // It ends in one of four ways: a jack takes all, a card with nothing chosen goes to the
    // overflow, a card on an empty place is left there, and any other card takes the chosen piles.
    Player& hand = *seats[seat];
    // The opponent's card has already moved to playedCard, the user's is still in the hand. The
    // failed removal from the first place tells the two cases apart.
    if (!playedCard->RemoveCard(card))
        hand.RemoveCard(card);
    card->raised = false;
    card->isUp = true;

    // A jack ignores the selection. On an empty table it takes only itself, with a bonus of 0, and
    // lastCapturer stays as it was because no pile was taken.
    if (card->rank == kJack) {
        TakeAllPiles(seat, true);
        CountTakenCard(seat, card);
        AdvanceTurn(false);
        return;
    }
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < kPiles; ++i) {
        if (piles[i]->IsSelected())
            chosen.push_back(i);
    }
    if (chosen.empty()) {
        // Every place is taken: the card lies beyond them.
        overflow->AddCard(card);
        AdvanceTurn(false);
        return;
    }
    const std::int32_t v = CardValue(*card);
    if (chosen.size() == 1 && piles[chosen[0]]->Count() == 0) {
        SelectableHand& pile = *piles[chosen[0]];
        pile.AddCard(card);
        pile.value = v;
        pile.SetSelected(false);
        AdvanceTurn(false);
        return;
    }
    // A sweep means that nothing stays behind: no unselected pile with cards, and no card in the
    // overflow, which a counting card cannot take.
    bool clears = overflow->Count() == 0;
    for (std::size_t i = 0; i < kPiles && clears; ++i) {
        if (!piles[i]->IsSelected() && piles[i]->Count() > 0)
            clears = false;
    }
    if (clears) {
        // The bonus has to be added up while the cards still lie in the piles, so before TakePile.
        // A 5 that takes a single 5 and a combined 3 and 2 scores 5 + 3 + 2 for the table and 5
        // for itself, 15 in all, with the card points still to come.
        AddSweepBonus(seat);
        hand.score += v;
    }
    for (std::size_t i : chosen)
        TakePile(i, seat);
    CountTakenCard(seat, card);
    AdvanceTurn(false);
}

// Merges the selected piles into one and leaves the turn where it is. The first combination of a
// turn grows in the selected pile with the lowest index; a later one joins the pile named by
// combinedPile, which IsLegalRecord allows only for the same value.
void Tablanette::ApplyCombine(std::int32_t value)
{
    std::uint32_t target = combinedPile;
    for (std::size_t i = 0; i < kPiles; ++i) {
        SelectableHand& pile = *piles[i];
        if (!pile.IsSelected())
            continue;
        pile.SetSelected(false);
        if (target == kNoPile) {
            target = static_cast<std::uint32_t>(i);
            if (Card* first = pile.FirstCard())
                first->raised = false;
            continue;
        }
        // The target cannot be the pile being emptied: an earlier combined pile holds more than
        // one card, and IsLegalRecord refuses such a pile as part of a combination. Otherwise this
        // loop would move cards from a pile into itself without end.
        SelectableHand& into = *piles[target];
        while (pile.Count() > 0) {
            Card* card = pile.CardAt(0);
            pile.RemoveCard(card);
            card->raised = false;
            into.AddCard(card);
        }
        // An empty place must be worth nothing, or IsReachable would refuse the game after it was
        // saved.
        pile.value = 0;
    }
    if (target < kPiles) {
        // The value comes from the record and not from the cards, since an ace and a 3 may stand
        // for 4 or for 14.
        piles[target]->value = value;
        piles[target]->Update();
        combinedPile = target;
    }
}

void Tablanette::TakePile(std::size_t index, unsigned seat)
{
    SelectableHand& pile = *piles[index];
    lastCapturer = seat;
    while (Card* card = pile.RemoveCard(nullptr))
        CountTakenCard(seat, card);
    pile.Clear();
}

void Tablanette::TakeAllPiles(unsigned seat, bool sweepBonus)
{
    // kNoSeat arrives here from EndOfHand when no pile was taken in the whole hand. The cards then
    // go to untaken, where they score for neither seat but are still accounted for.
    if (seat >= seatCount) {
        // Nobody took a card in this hand: what is left belongs to nobody.
        for (auto& pile : piles) {
            while (Card* card = pile->RemoveCard(nullptr))
                untaken->AddCard(card);
            pile->Clear();
        }
        while (Card* card = overflow->RemoveCard(nullptr))
            untaken->AddCard(card);
        return;
    }
    // Counted before the piles are emptied below, since the bonus is read from the cards on the
    // table.
    if (sweepBonus)
        AddSweepBonus(seat);
    for (std::size_t i = 0; i < kPiles; ++i) {
        if (piles[i]->Count() > 0)
            TakePile(i, seat);
    }
    if (overflow->Count() > 0) {
        // The overflow is not a pile and does not pass through TakePile, so the last taker has to
        // be noted here as well.
        lastCapturer = seat;
        while (Card* card = overflow->RemoveCard(nullptr))
            CountTakenCard(seat, card);
    }
}

// The one way a card enters a taken heap during play. The heap, the trick counter and the score
// move together here; IsReachable later compares them, so a card added to taken by another path
// would make a saved game unacceptable.
void Tablanette::CountTakenCard(unsigned seat, Card* card)
{
    Player& player = *seats[seat];
    card->raised = false;
    taken[seat]->AddCard(card);
    ++player.tricks;
    if (player.ShowsTricks())
        player.RefreshLabel();
    RefreshTricksWindow();
    player.score += CardPoints(*card);
    RefreshScoresWindow();
}

// Adds up the cards and not the pile values, so an ace brings 1 even in a combination that counted
// it as 11. An ace and a 10 bring 11, a 5 and a jack bring 5.
void Tablanette::AddSweepBonus(unsigned seat)
{
    std::int32_t bonus = 0;
    for (const auto& pile : piles) {
        for (const HandEntry& entry : pile->Entries())
            bonus += CardValue(*entry.card);
    }
    for (const HandEntry& entry : overflow->Entries())
        bonus += CardValue(*entry.card);
    seats[seat]->score += bonus;
    RefreshScoresWindow();
}

// ---- The rules a record must meet

bool Tablanette::IsTableFull(unsigned seat) const
{
    // True only if each place is occupied, no combination is open and no card of the hand can take
    // anything. A full table alone is not enough: as long as one card can take, the player has to
    // make use of it, and a jack always can.
    const Player* player = GetSeat(seat);
    if (!player || combinedPile != kNoPile || NonEmptyPiles() != kPiles)
        return false;
    for (const HandEntry& entry : player->Entries()) {
        const Card& card = *entry.card;
        if (card.rank == kJack)
            return false;
        // The search starts from an empty assignment for each card, so that nothing found for one
        // card is carried over to the next.
        std::array<std::uint32_t, kPiles> assignment{};
        std::uint32_t last = 0;
        if (FindCaptures(CardValue(card), assignment, 1, last) > 0)
            return false;
        if (IsAce(card) && FindCaptures(kAceHighCount, assignment, 1, last) > 0)
            return false;
    }
    return true;
}

// The single test of a move, used for the user's clicks, for queued records and for a restored
// game. It changes nothing. The parameter shown is for a card that has already left the hand and
// lies in playedCard; when it is null the card is looked for in the hand.
bool Tablanette::IsLegalRecord(unsigned seat, const TablanetteMove& record, const Card* shown) const
{
    const Player* player = GetSeat(seat);
    if (!player || record.seat != seat)
        return false;
    std::vector<std::size_t> flagged;
    for (std::size_t i = 0; i < kPiles; ++i) {
        // The flags come from a record and are limited to 0 and 1 before any of them is used.
        if (record.piles[i] > 1)
            return false;
        if (record.piles[i] == 1)
            flagged.push_back(i);
    }

    if (record.kind == TablanetteMove::kPlay) {
        const Card* card = shown ? (shown->id == record.cardId ? shown : nullptr) : player->FindCardById(record.cardId);
        if (!card || record.value != 0)
            return false;
        if (card->rank == kJack)
            return true;
        if (flagged.empty())
            return !shown && IsTableFull(seat);
        // Once piles have been combined, the seat must take the result in the same turn. This also
        // rules out leaving a card on an empty place, since the combined pile would then not be
        // flagged.
        if (combinedPile < kPiles && !record.piles[combinedPile])
            return false;
        // Leaving a card is allowed even when the same card could take something. The place must
        // be the only one flagged, because an empty place among others is refused below.
        if (flagged.size() == 1 && piles[flagged[0]]->Count() == 0)
            return true; // a trail
        const std::int32_t v = CardValue(*card);
        for (std::size_t i : flagged) {
            const SelectableHand& pile = *piles[i];
            // Each flagged pile must match on its own; the values are not added up here. A 7 may
            // take a single 7 and a combined pile worth 7 together, and an ace may take piles
            // worth 1 and 11 in one play.
            if (pile.Count() == 0 || !(pile.value == v || (v == 1 && pile.value == kAceHighCount)))
                return false;
        }
        return true;
    }
    if (record.kind != TablanetteMove::kCombine || record.cardId != 0 || shown || flagged.size() < 2)
        return false;
    std::int32_t sum = 0;
    bool ace = false;
    for (std::size_t i : flagged) {
        const SelectableHand& pile = *piles[i];
        // Only piles of one card can be combined. An empty place is refused by this, and so is the
        // combined pile itself, which is joined through its value further down.
        if (pile.Count() != 1)
            return false;
        sum += pile.value;
        ace = ace || pile.value == 1;
    }
    const std::int32_t value = record.value;
    // At most one ace is raised from 1 to 11. An ace and a 3 make 4 or 14, two aces and a 2 make 4
    // or 14, but not 24.
    if (value != sum && !(ace && value == sum + 10))
        return false;
    if (combinedPile < kPiles && piles[combinedPile]->value != value)
        return false;
    // The card that is to take the pile.
    return std::any_of(player->Entries().begin(), player->Entries().end(), [value](const HandEntry& entry) {
        return CardValue(*entry.card) == value || (IsAce(*entry.card) && value == kAceHighCount);
    });
}

// ---- Records

Tablanette::PileFlags Tablanette::SelectedFlags() const
{
    PileFlags flags{};
    for (std::size_t i = 0; i < kPiles; ++i)
        flags[i] = piles[i]->IsSelected() ? 1 : 0;
    return flags;
}

// Makes the marks agree exactly with the flags: piles not named are deselected too. A pile already
// in the right state is not touched.
void Tablanette::SelectFlagged(const PileFlags& flags)
{
    for (std::size_t i = 0; i < kPiles; ++i) {
        const bool on = flags[i] != 0;
        if (piles[i]->IsSelected() != on)
            piles[i]->SetSelected(on);
    }
}

void Tablanette::DeselectAll()
{
    SelectFlagged(PileFlags{});
}

void Tablanette::SubmitPlay(unsigned seat, Card* card, bool send)
{
    SubmitPlayOf(seat, card, SelectedFlags(), send);
}

void Tablanette::SubmitPlayOf(unsigned seat, Card* card, const PileFlags& flags, bool send)
{
    // A zeroed record: no byte of an earlier frame goes out with it.
    TablanetteMove record{};
    // One byte for each pile, 1 for chosen. SelectedFlags and IsLegalRecord use the same form, so
    // flags and record can be copied into each other as they are.
    std::memcpy(record.piles, flags.data(), kPiles);
    record.cardId = card ? card->id : 0;
    record.seat = static_cast<std::uint8_t>(seat);
    record.kind = TablanetteMove::kPlay;
    SubmitMoveRecord(ToMoveBuffer(record), send);
}

void Tablanette::SubmitCombine(unsigned seat, std::uint16_t value, bool send)
{
    SubmitCombineOf(seat, value, SelectedFlags(), send);
}

void Tablanette::SubmitCombineOf(unsigned seat, std::uint16_t value, const PileFlags& flags, bool send)
{
    TablanetteMove record{};
    std::memcpy(record.piles, flags.data(), kPiles);
    record.value = value;
    record.seat = static_cast<std::uint8_t>(seat);
    record.kind = TablanetteMove::kCombine;
    SubmitMoveRecord(ToMoveBuffer(record), send);
}

void Tablanette::ApplyQueuedPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->MoveCount() == 0)
        return;
    // A copy, so it stays valid after PopMove has removed the record from the queue.
    const TablanetteMove record = ReadMove<TablanetteMove>(player->FrontMove());
    if (!IsLegalRecord(seat, record)) {
        // The turn stays; a refused record leaves no pile chosen.
        RefuseMove(seat);
        for (auto& pile : piles) {
            if (pile->Count() == 0 && pile->IsSelected())
                pile->SetSelected(false);
        }
        return;
    }
    PileFlags flags{};
    std::memcpy(flags.data(), record.piles, kPiles);
    // The record says which piles the move takes, whatever is selected here.
    SelectFlagged(flags);
    // The record leaves the queue before it is applied, since applying it may pass the turn or end
    // the hand. LocalMayAct also waits for the user's queue to be empty.
    player->PopMove();
    if (record.kind == TablanetteMove::kCombine) {
        // The turn stays with this seat. The next record, or the user's next click, goes on from
        // the changed piles.
        ApplyCombine(record.value);
        return;
    }
    Card* card = player->FindCardById(record.cardId);
    if (seat == opponentSeat) {
        // The opponent's card is shown for a while before it takes.
        player->RemoveCard(card);
        card->raised = false;
        card->isUp = true;
        playedCard->AddCard(card);
        // The play stops halfway here: the card is on view, the piles are marked but not yet
        // taken. EndTrick finishes it from these marks, so nothing may deselect the piles in
        // between.
        DELAY = kTrickPauseTicks;
        STATUS = kStateTrickComplete;
        return;
    }
    ApplyPlay(seat, card);
}

// ---- The user's actions

bool Tablanette::LocalMayAct() const
{
    // The empty queue matters as much as the turn: until the user's last record has been applied,
    // a second click would be judged against a table that is about to change.
    return STATUS == kStatePlaying && TURN == POSITION && seats[POSITION]->MoveCount() == 0;
}

// Builds the same record that SubmitPlay would send and asks the same rules, so that a wrong click
// gets a message here and is not refused later. On failure, selected piles with cards stay
// selected and the user can correct the choice.
bool Tablanette::CheckLocalPlay(Card* card)
{
    TablanetteMove record{};
    const PileFlags flags = SelectedFlags();
    std::memcpy(record.piles, flags.data(), kPiles);
    record.cardId = card->id;
    record.seat = static_cast<std::uint8_t>(POSITION);
    record.kind = TablanetteMove::kPlay;
    if (IsLegalRecord(POSITION, record))
        return true;
    // Nothing is left chosen that the next try would trip over.
    for (auto& pile : piles) {
        if (pile->Count() == 0 && pile->IsSelected())
            pile->SetSelected(false);
    }
    // Uses the flags read at the start, before the empty places were deselected, so the message
    // fits the attempt that was made.
    const bool missesCombined = combinedPile < kPiles && !flags[combinedPile];
    ShowMessageById(missesCombined ? kTextTakeCombined : kTextMayNotTake);
    return false;
}

void Tablanette::OnCardClicked(Card* card)
{
    BusyGuard guard(busy);
    if (TURN != POSITION) {
        ShowTurnStatus(false, true);
        return;
    }
    if (!LocalMayAct() || !card)
        return;
    Player& local = *seats[POSITION];
    // A click on the opponent's cards ends here, since the card must be in the user's own hand.
    if (!local.FindCardById(card->id))
        return;
    const PileFlags flags = SelectedFlags();
    const bool anySelected = std::any_of(flags.begin(), flags.end(), [](std::uint8_t f) { return f != 0; });
    // There are two ways to play. With piles already selected, a click on a card plays it at once,
    // which is how several piles are taken together. With none selected the card is only raised,
    // and OnPileClicked plays it. A jack goes the same way: any place will do for it.
    if (anySelected) {
        if (CheckLocalPlay(card))
            SubmitPlay(POSITION, card, true);
    } else if (IsTableFull(POSITION)) {
        SubmitPlay(POSITION, card, true);
    } else {
        local.ToggleRaised(card);
    }
}

void Tablanette::PileClickCallback(void* game, BaseHand* pile, Card*)
{
    // A static_cast from void pointer checks nothing, so the pointer handed to the callback must
    // be this kind of game.
    if (game)
        static_cast<Tablanette*>(game)->OnPileClicked(pile);
}

void Tablanette::OnPileClicked(const BaseHand* clicked)
{
    BusyGuard guard(busy);
    if (!LocalMayAct())
        return;
    // The click delivers a base pointer, so the pile is looked up by address, which also drops
    // clicks that come from any other hand.
    const auto found =
        std::find_if(piles.begin(), piles.end(), [clicked](const auto& pile) { return pile.get() == clicked; });
    if (found == piles.end())
        return;
    SelectableHand& pile = **found;
    if (pile.IsSelected()) {
        pile.SetSelected(false);
        return;
    }
    Player& local = *seats[POSITION];
    // With a card raised, one click on a pile is the whole move. The pile is marked first because
    // CheckLocalPlay and SubmitPlay read the choice from the marks; a refusal takes this mark
    // back.
    if (Card* raised = local.FirstRaisedCard()) {
        pile.SetSelected(true);
        if (CheckLocalPlay(raised))
            SubmitPlay(POSITION, raised, true);
        else
            pile.SetSelected(false); // the click that was refused leaves nothing behind
        return;
    }
    // An empty place can be selected only together with a raised card, as the spot to leave it on.
    // Selected alone it would spoil the next take or combination.
    if (pile.Count() > 0)
        pile.SetSelected(true);
}

void Tablanette::OnRightClick()
{
    BusyGuard guard(busy);
    if (!IsUsersTurnAtClick())
        return;
    if (seats[POSITION]->MoveCount() > 0)
        return;
    // Works out what the selected piles are to be worth. The first card in hand order that fits
    // decides: with an ace and a 3 selected, a 4 in the hand gives 4 and a king gives 3 + 1 + 10 =
    // 14.
    std::size_t count = 0;
    std::int32_t sum = 0;
    bool ace = false;
    for (const auto& pile : piles) {
        if (!pile->IsSelected())
            continue;
        if (pile->Count() != 1) {
            ShowMessageById(kTextMayNotCombine);
            return;
        }
        ++count;
        sum += pile->value;
        ace = ace || pile->value == 1;
    }
    if (count < 2) {
        ShowMessageById(kTextSelectTwo);
        return;
    }
    bool fits = false;
    for (const HandEntry& entry : seats[POSITION]->Entries()) {
        const std::int32_t v = CardValue(*entry.card);
        // A sum of 11 fits no card's plain count, so it needs its own test for an ace in the hand:
        // a 5 and a 6 can be taken by an ace.
        if (v == sum || (IsAce(*entry.card) && sum == kAceHighCount)) {
            fits = true;
            break;
        }
        if (ace && v == sum + 10) {
            // One ace of the table counts 11.
            sum += 10;
            fits = true;
            break;
        }
    }
    if (!fits) {
        ShowMessageById(kTextMayNotCombine);
        return;
    }
    // A turn may hold several combinations only if they are worth the same, because a single card
    // has to take them all. With 3 and 4 combined to 7, a 5 and a 2 may follow, but not a 5 and a
    // 3.
    if (combinedPile < kPiles && piles[combinedPile]->value != sum) {
        ShowMessageById(kTextCombinationInProgress);
        return;
    }
    SubmitCombine(POSITION, static_cast<std::uint16_t>(sum), true);
}

// ---- Saved state

void Tablanette::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"TABLANETTE");
    CardGame::SaveXml(writer);
    writer.BeginElement(L"PILES");
    for (std::size_t i = 0; i < kPiles; ++i) {
        // The index goes ahead of each pile, since the saved pile does not give its place. LoadXml
        // keeps the last index it has read and uses it for the next pile.
        writer.WriteUInt(L"INDEX", static_cast<std::uint32_t>(i));
        piles[i]->SaveXml(writer, *deck);
    }
    writer.EndElement();
    writer.BeginElement(L"COMPUTERPLAY");
    playedCard->SaveXml(writer, *deck);
    writer.EndElement();
    writer.WriteUInt(L"LASTWINNER", lastCapturer);
    writer.WriteUInt(L"FORCETAKE", combinedPile);
    writer.BeginElement(L"OVERFLOW");
    overflow->SaveXml(writer, *deck);
    writer.EndElement();
    writer.BeginElement(L"TAKEN");
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        writer.WriteUInt(L"INDEX", seat);
        taken[seat]->SaveXml(writer, *deck);
    }
    writer.EndElement();
    writer.BeginElement(L"UNTAKEN");
    untaken->SaveXml(writer, *deck);
    writer.EndElement();
    writer.EndElement();
}

// Reads one element after another and remembers in inPiles, inTaken and marked which part it is
// in, because the hands inside all carry the same name. It succeeds only at the closing tag with
// each place seen once. After a failure the table may be half filled.
bool Tablanette::LoadXml(LwXml& reader)
{
    ClearTable();
    bool sawCardGame = false;
    bool inPiles = false;
    bool inTaken = false;
    std::array<bool, kPiles> sawPile{};
    std::array<bool, kSeats> sawTaken{};
    std::size_t pileIndex = 0;
    unsigned takenIndex = 0;
    Hand* marked = nullptr;
    bool sawPlayed = false;
    bool sawOverflow = false;
    bool sawUntaken = false;

    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"TABLANETTE")) {
            if (!end)
                continue;
            // A partly written element, or one that leaves a place out, is
            // no game this program could have saved.
            auto all = [](const auto& seen) { return std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }); };
            return sawCardGame && all(sawPile) && all(sawTaken) && sawPlayed && sawOverflow && sawUntaken;
        }
        if (StrEqualsIgnoreCase(name, L"CARDGAME")) {
            if (end)
                continue;
            if (!CardGame::LoadXml(reader))
                return false;
            sawCardGame = true;
        } else if (StrEqualsIgnoreCase(name, L"PILES")) {
            inPiles = !end;
        } else if (StrEqualsIgnoreCase(name, L"TAKEN")) {
            inTaken = !end;
        } else if (StrEqualsIgnoreCase(name, L"COMPUTERPLAY")) {
            marked = end ? nullptr : playedCard.get();
        } else if (StrEqualsIgnoreCase(name, L"OVERFLOW")) {
            marked = end ? nullptr : overflow.get();
        } else if (StrEqualsIgnoreCase(name, L"UNTAKEN")) {
            marked = end ? nullptr : untaken.get();
        } else if (end) {
            // The names above need their closing tags to leave a section. For the rest a closing
            // tag means nothing, and without this step the end of a HAND would be read as a second
            // one.
            continue;
        } else if (StrEqualsIgnoreCase(name, L"SELECTABLEHAND")) {
            if (!inPiles)
                continue;
            // A second pile for the same place fails the load. This also catches indexes clamped
            // below: 15 becomes 11, and then collides with the true pile 11.
            if (sawPile[pileIndex] || !piles[pileIndex]->LoadXml(reader, *deck))
                return false;
            sawPile[pileIndex] = true;
        } else if (StrEqualsIgnoreCase(name, L"HAND")) {
            Hand* into = inTaken ? taken[takenIndex].get() : marked;
            if (!into)
                continue;
            bool& seen = inTaken                     ? sawTaken[takenIndex]
                         : into == playedCard.get() ? sawPlayed
                         : into == overflow.get()   ? sawOverflow
                                                    : sawUntaken;
            if (seen || !into->LoadXml(reader, *deck))
                return false;
            seen = true;
        } else if (StrEqualsIgnoreCase(name, L"INDEX")) {
            const std::uint32_t value = ReadSavedNumber(reader, name);
            if (inTaken)
                takenIndex = std::min<std::uint32_t>(value, seatCount - 1);
            else
                pileIndex = std::min<std::size_t>(value, kPiles - 1);
        } else if (StrEqualsIgnoreCase(name, L"LASTWINNER")) {
            // A number too large is taken as nobody; IsReachable then checks whether that fits the
            // rest of the game.
            lastCapturer = std::min<std::uint32_t>(ReadSavedNumber(reader, name), kNoSeat);
        } else if (StrEqualsIgnoreCase(name, L"FORCETAKE")) {
            // Past the twelve piles it would name a place that is not there.
            const std::uint32_t value = ReadSavedNumber(reader, name);
            if (value > kNoPile)
                return false;
            combinedPile = value;
        }
    }
    // The elements ran out before the closing tag, so the saved game was cut short.
    return false;
}

// Adds each place of this game to those of the base class. IsReachable looks for raised cards
// through this list, so a place left out here would go unchecked.
void Tablanette::CardPlaces(std::vector<const BaseHand*>& places) const
{
    CardGame::CardPlaces(places);
    for (const auto& pile : piles)
        places.push_back(pile.get());
    places.push_back(playedCard.get());
    places.push_back(overflow.get());
    for (const auto& hand : taken)
        places.push_back(hand.get());
    places.push_back(untaken.get());
}

bool Tablanette::IsReachable() const
{
    if (!CardGame::IsReachable())
        return false;
    if (cardsPerDeal != kHandSize)
        return false;
    const bool inHand = STATUS == kStatePlaying || STATUS == kStateTrickComplete;
    if (!inHand && STATUS != kStateHandOver && STATUS != kStateGameOver)
        return false;
    if (STATUS != kStateGameOver && (GAME < 1 || GAME > kHandsPerGame))
        return false;
    if (lastCapturer > kNoSeat || combinedPile > kNoPile)
        return false;
    // The stock shrinks by eight cards a deal.
    if (deck->Count() > kPackSize - kFirstDeal - 2 * kHandSize || deck->Count() % (2 * kHandSize) != 0)
        return false;

    // Only one card of the user's hand may be raised, nothing else.
    std::vector<const BaseHand*> places;
    CardPlaces(places);
    for (const BaseHand* place : places) {
        const std::size_t raised = static_cast<std::size_t>(std::count_if(
            place->Entries().begin(), place->Entries().end(), [](const HandEntry& e) { return e.card->raised; }));
        if (raised > (place == seats[POSITION].get() ? 1u : 0u))
            return false;
    }

    // A pile holds one card of its count, or it is the combination of this
    // turn; an empty place counts nothing.
    for (std::size_t i = 0; i < kPiles; ++i) {
        const SelectableHand& pile = *piles[i];
        if (pile.Count() == 0) {
            if (pile.value != 0)
                return false;
            continue;
        }
        if (i == combinedPile) {
            std::int32_t sum = 0;
            bool ace = false;
            for (const HandEntry& entry : pile.Entries()) {
                sum += CardValue(*entry.card);
                ace = ace || IsAce(*entry.card);
            }
            if (pile.Count() < 2 || (pile.value != sum && !(ace && pile.value == sum + 10)))
                return false;
        } else if (pile.Count() != 1 || pile.value != CardValue(*pile.FirstCard())) {
            return false;
        }
    }
    if (combinedPile < kPiles && (!inHand || piles[combinedPile]->Count() == 0))
        return false;

    // The cards taken are the tricks counted, and each seat scored at
    // least their points; the last taker took a pile and its card.
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        const Player& player = *seats[seat];
        std::int32_t points = 0;
        for (const HandEntry& entry : taken[seat]->Entries())
            points += CardPoints(*entry.card);
        // The score may be higher than the card points through sweeps, the majority and earlier
        // hands of the game, so only the lower bound can be tested.
        if (player.tricks != taken[seat]->Count() || player.score < points)
            return false;
    }
    if (lastCapturer < kSeats && taken[lastCapturer]->Count() < 2)
        return false;
    // Cards go to untaken only in EndOfHand and only when nobody took a pile, so they cannot be
    // there while a hand is still being played.
    if (untaken->Count() > 0 && (inHand || lastCapturer != kNoSeat))
        return false;

    const bool anySelected =
        std::any_of(piles.begin(), piles.end(), [](const auto& pile) { return pile->IsSelected(); });
    if (!inHand) {
        // Between hands every card has been taken or left.
        const bool cleared = NonEmptyPiles() == 0 && playedCard->Count() == 0 && overflow->Count() == 0 &&
                             seats[0]->Count() == 0 && seats[1]->Count() == 0 && deck->Count() == 0;
        return cleared && !anySelected && combinedPile == kNoPile;
    }

    // The seat to move has a card to play; the first player of a deal is
    // one card ahead of the other after its play.
    const unsigned other = (TURN + 1) % seatCount;
    std::size_t mover = seats[TURN]->Count();
    const std::size_t waiting = seats[other]->Count();
    if (STATUS == kStateTrickComplete) {
        // The opponent's card on its way, chosen against the selection.
        if (TURN != (POSITION + 1) % seatCount || playedCard->Count() != 1)
            return false;
        TablanetteMove record{};
        const PileFlags flags = SelectedFlags();
        std::memcpy(record.piles, flags.data(), kPiles);
        record.cardId = playedCard->FirstCard()->id;
        record.seat = static_cast<std::uint8_t>(TURN);
        if (!IsLegalRecord(TURN, record, playedCard->FirstCard()))
            return false;
        // The card on view has left the hand but its play is not finished. It is counted back so
        // that the comparison at the end holds in both states.
        ++mover;
    } else {
        if (playedCard->Count() != 0)
            return false;
        // Only the user selects, on his turn; an empty place only for the
        // trail he has just made.
        for (const auto& pile : piles) {
            if (pile->IsSelected() &&
                (TURN != POSITION || (pile->Count() == 0 && seats[POSITION]->MoveCount() == 0)))
                return false;
        }
    }
    const unsigned leader = (DEALER + 1) % seatCount;
    if (mover < 1 || mover > kHandSize || waiting > kHandSize)
        return false;
    // The seat after the dealer leads each deal. Before its play both hold the same number, such
    // as 4 and 4; after it the other seat is to move with 4 against 3. Equal hands with the second
    // seat to move are therefore impossible.
    return TURN == leader ? mover == waiting : mover == waiting + 1;
}

bool Tablanette::IsReachableQueue(unsigned seat) const
{
    const Player* player = GetSeat(seat);
    if (!player)
        return false;
    const std::size_t count = player->MoveCount();
    if (count == 0)
        return true;
    // Only the seat to move has records waiting: the user one, the
    // computer its combinations and then its play.
    if (STATUS != kStatePlaying || seat != TURN || (!player->isComputer && count > 1) || count > kPiles / 2 + 1)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const TablanetteMove record = ReadMove<TablanetteMove>(player->MoveAt(i));
        if (record.seat != seat || record.kind > TablanetteMove::kCombine)
            return false;
        // A play ends the turn, so nothing may stand behind it in the queue.
        if (record.kind == TablanetteMove::kPlay && i + 1 != count)
            return false;
    }
    // Only the first record can be judged against the table as it is. The later ones depend on
    // piles that the earlier ones will change, and ApplyQueuedPlay tests each when its turn comes.
    return IsLegalRecord(seat, ReadMove<TablanetteMove>(player->FrontMove()));
}
