/*
 * Runs a two-seat game of Spite and Malice, from building the pack and laying out the piles to
 * judging moves, scoring, and saving or restoring the table. A click sets a selection, SubmitMove
 * packs it into a SpiteMoveRecord, and ApplyQueuedPlay takes that record from the seat's queue,
 * has IsLegalRecord judge it and changes the piles. A discard or a pass hands over through
 * SetTurn, which refills the next hand, while a centre play keeps the turn. LowerSelection must
 * run before ClearSelection, because it needs the stored selection to find the card's pile.
 * Shuffles draw from one shared generator, so the order of draws matters.
 */
#include "games/table/Spite.h"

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
constexpr UINT kTextMaker = 11600;
constexpr UINT kTextInternalName = 11601;
constexpr UINT kTextDisplayName = 11602;
constexpr UINT kTextNotNow = 11603;        // "That card is not allowed at this time."
constexpr UINT kTextNotOnPile = 11604;     // "That card is not allowed on this pile."
constexpr UINT kTextEmpty = 11605;         // "Empty"
constexpr UINT kTextEndTurn = 11606;       // "Would you like to end your turn now?"
constexpr UINT kTextNotYet = 11607;        // "You may not end your turn yet."
constexpr UINT kTextNotFromRed = 11608;    // "You may not discard from your red pile."
constexpr UINT kTextTopCard = 11609;       // "Top card: "
constexpr UINT kTextRankNames = 20400;     // + rank: "Ace", "Two", ...
constexpr int kRulesPage = 11699;

// Jokers have this rank and kSuitNone, so IsRed is false for them and the deal leaves them in the
// stock, never in a red pile.
constexpr std::uint32_t kJoker = 0;
constexpr std::uint32_t kAce = 1;
constexpr std::uint32_t kTwo = 2;
constexpr std::uint32_t kKing = 13;
// The ranks of the 52 red cards: two packs, two red suits.
constexpr std::int32_t kRedRanks = 4 * 91;

// The four rows of the table: the user's hand and red pile, his discard
// piles, the centre piles, the opponent's piles.
constexpr std::size_t kRowHand = 0;
constexpr std::size_t kRowDiscards = 1;
constexpr std::size_t kRowCenter = 2;
constexpr std::size_t kRowOpponent = 3;
constexpr std::int32_t kSideInset = 10;
// Rows that hold cards which can be raised, and the opponent's row, are shifted by this amount
// from the seat offsets worked out by LayoutSeats.
constexpr std::int32_t kRowLift = 15;

bool IsRed(const Card& card)
{
    return card.suit == kSuitDiamonds || card.suit == kSuitHearts;
}

} // namespace

// ---- Registry

const wchar_t* Spite::GetName()
{
    return L"Spite and Malice";
}

int Spite::GetIndex()
{
    return kIndex;
}

CardGame* Spite::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<Spite>(statusBar, mainWindow, renderer);
}

// ---- Construction

Spite::Spite(LwStatusBar* statusBar_, HWND mainWindow, const CardRenderer* renderer_)
    : CardGame(kTextInternalName, statusBar_, kSeats, kHandSize, 1, mainWindow, kTextMaker, kTextDisplayName,
               renderer_)
{
    // Every program at a table numbers the two packs alike: the jokers,
    // then the black cards, then the red, aces first and then down.
    Card::ResetSerialCounter();
    // The pack comes to 108 cards: these 4 jokers, then 2 colours of 13 ranks in 2 suits, two
    // copies of each. The order of these calls fixes the numbering, and move records name cards by
    // id, so a changed order would make programs mean different cards by the same record.
    for (int joker = 0; joker < 4; ++joker)
        deck->AddCard(kJoker, kSuitNone);
    const std::uint32_t colours[2][2] = {{kSuitClubs, kSuitSpades}, {kSuitDiamonds, kSuitHearts}};
    for (const auto& pair : colours) {
        for (std::uint32_t step = 0; step < kKing; ++step) {
            // Step 0 gives the ace, step 1 the king (13 + 1 - 1 = 13) and step 12 the two (13 + 1
            // - 12 = 2).
            const std::uint32_t rank = step == 0 ? kAce : kKing + 1 - step;
            for (std::uint32_t suit : pair) {
                deck->AddCard(rank, suit);
                // The second copy stands for the other pack. It has the same rank and suit, so
                // only the id tells the two apart.
                deck->AddCard(rank, suit);
            }
        }
    }
    recyclePile = std::make_unique<Hand>(renderer, &app, this);
    // The renderer pointer and what it points to may both be null; the width is then 0, and the
    // max below still keeps a spacing of at least 1.
    const int cardWidth = renderer && *renderer ? (*renderer)->GetCardWidth() : 0;
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        MakeSeat(seat);
        redPiles[seat] = std::make_unique<Hand>(renderer, &app, this);
        redPiles[seat]->SetTooltipCallback(&CardGame::CardCountTooltipCallback);
        for (auto& pile : discardPiles[seat]) {
            pile = std::make_unique<SelectableHand>(renderer, &app, this);
            pile->spacing = std::max(1, cardWidth / 8);
        }
    }
    for (auto& pile : centerPiles) {
        pile = std::make_unique<SelectableHand>(renderer, &app, this);
        pile->clickCallback = &Spite::CenterPileClickCallback;
        pile->SetTooltipCallback(&Spite::CenterPileTooltipCallback);
    }
    SpreadPiles();
    SetPosition(0);
}

Spite::~Spite()
{
    // The selection is a plain pointer to a card held elsewhere; it is dropped here, not deleted.
    selectedCard = nullptr;
}

const wchar_t* Spite::GetDisplayName() const
{
    return L"Spite and Malice";
}

int Spite::GetRulesResourceId() const
{
    return kRulesPage;
}

std::size_t Spite::MoveRecordLength() const
{
    return sizeof(SpiteMoveRecord);
}

std::size_t Spite::MoveRecordSeatOffset() const
{
    return offsetof(SpiteMoveRecord, seat);
}

unsigned Spite::MoveRecordSender(const std::uint8_t* record) const
{
    const SpiteMoveRecord move = ReadMove<SpiteMoveRecord>(record);
    // A seat number out of range comes back as seatCount, a value that is no valid seat, so a
    // caller can tell that the record names no sender.
    return move.seat < seatCount ? move.seat : seatCount;
}

// ---- Table

void Spite::SpreadPiles()
{
    // The spread depends on the card width, so this is run again from SetPosition and LayoutTable
    // as well as at construction.
    const int cardWidth = renderer && *renderer ? (*renderer)->GetCardWidth() : 0;
    for (auto& piles : discardPiles) {
        BaseHand* row[kDiscardPiles];
        for (std::size_t i = 0; i < kDiscardPiles; ++i)
            row[i] = piles[i].get();
        // The discard piles begin two card widths and the inset from the left, which leaves room
        // for the red pile that stands at the inset in the user's and the opponent's rows.
        SpreadHands(row, kDiscardPiles, kPlaceLeft | kPlaceSpread, 2 * cardWidth + kSideInset);
    }
    BaseHand* center[kCenterPiles];
    for (std::size_t i = 0; i < kCenterPiles; ++i)
        center[i] = centerPiles[i].get();
    SpreadHands(center, kCenterPiles, kPlaceLeft, 0);
}

void Spite::SetPosition(unsigned seat)
{
    // An unknown seat leaves the whole arrangement as it was.
    if (seat >= seatCount)
        return;
    POSITION = seat;
    // With two seats this is simply the other one: seat 0 faces 1, and seat 1 wraps round to 0.
    opponentSeat = (seat + 1) % seatCount;
    LayoutSeats(4);
    const int cardWidth = renderer && *renderer ? (*renderer)->GetCardWidth() : 0;
    const int cardHeight = renderer && *renderer ? (*renderer)->GetCardHeight() : 0;
    auto row = [this](std::size_t index) { return static_cast<std::uint32_t>(seatAlign[index]); };

    for (auto& pile : centerPiles) {
        pile->SetVerticalLayout(row(kRowCenter), seatHandOffset[kRowCenter]);
        pile->raiseMode = kRaiseNone;
    }

    Player& local = *seats[POSITION];
    Player& other = *seats[opponentSeat];
    // Both sides are set in full, callbacks and raise modes included, because a change of position
    // swaps them: the pile that was clickable before must lose its callback when it becomes the
    // opponent's.
    local.clickCallback = &CardGame::HandClickCallback;
    local.raiseMode = kRaiseOne;
    local.spacing = std::max(1, cardWidth / 4);
    local.SetHorizontalLayout(kPlaceCentre | kPlaceSpread, 0);
    local.SetVerticalLayout(row(kRowHand), seatHandOffset[kRowHand] - kRowLift);
    other.clickCallback = nullptr;
    other.raiseMode = kRaiseNone;

    Hand& localRed = *redPiles[POSITION];
    localRed.SetHorizontalLayout(kPlaceLeft, kSideInset);
    localRed.SetVerticalLayout(row(kRowHand), seatHandOffset[kRowHand]);
    localRed.raiseMode = kRaiseOne;
    // Stacked; a raised top card stands a quarter of the card width higher.
    localRed.spacing = std::max(1, cardWidth / 4);
    localRed.clickCallback = &Spite::RedPileClickCallback;
    Hand& otherRed = *redPiles[opponentSeat];
    otherRed.SetHorizontalLayout(kPlaceLeft, kSideInset);
    otherRed.SetVerticalLayout(row(kRowOpponent), seatHandOffset[kRowOpponent] - kRowLift);
    otherRed.raiseMode = kRaiseNone;
    otherRed.spacing = 1;
    otherRed.clickCallback = nullptr;

    // The user's discard piles have a row of their own, while the opponent's share a row with his
    // red pile.
    for (auto& pile : discardPiles[POSITION]) {
        pile->SetVerticalLayout(row(kRowDiscards), seatHandOffset[kRowDiscards] - kRowLift);
        pile->raiseMode = kRaiseOne;
        pile->clickCallback = &Spite::DiscardPileClickCallback;
    }
    for (auto& pile : discardPiles[opponentSeat]) {
        pile->SetVerticalLayout(row(kRowOpponent), seatHandOffset[kRowOpponent] - kRowLift);
        pile->raiseMode = kRaiseNone;
        pile->clickCallback = nullptr;
    }

    auto label = [&](Player& player, std::size_t index) {
        TextWindow& text = player.GetLabel();
        text.xFlags = kPlaceLeft;
        text.xOffset = cardWidth + 20;
        text.yFlags = row(index);
        text.yOffset = cardHeight / 2 + seatHandOffset[index] - kRowLift;
    };
    label(local, kRowHand);
    label(other, kRowOpponent);

    SpreadPiles();
    // The new alignments and offsets are set above for all piles first; Relayout then runs on each
    // of them.
    for (auto& player : seats)
        player->Relayout();
    for (auto& red : redPiles)
        red->Relayout();
    for (auto& piles : discardPiles) {
        for (auto& pile : piles)
            pile->Relayout();
    }
    for (auto& pile : centerPiles)
        pile->Relayout();
}

void Spite::LayoutTable(int toolbarHeight)
{
    // During a game the positions are worked out afresh, so that they are in place before the
    // areas are laid out below.
    if (IsGameInProgress())
        SetPosition(POSITION);
    const RECT area = TableArea(toolbarHeight);
    // An area without width, as a minimised window may give, leaves the last layout standing.
    if (area.right <= area.left)
        return;
    LayoutHands(area);
    SpreadPiles();
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        redPiles[seat]->Layout(area);
        for (auto& pile : discardPiles[seat])
            pile->Layout(area);
    }
    for (auto& pile : centerPiles)
        pile->Layout(area);
}

void Spite::ShowTable()
{
    CardGame::ShowTable();
    // The stock is kept out of sight on this table; cards drawn from it simply appear in the hand.
    deck->Show(false);
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        redPiles[seat]->Show(true);
        for (auto& pile : discardPiles[seat])
            pile->Show(true);
    }
    for (auto& pile : centerPiles)
        pile->Show(true);
    seats[POSITION]->Show(true);
    // The opponent's hand stays hidden, so of his cards the user sees the red pile and the discard
    // piles.
    seats[opponentSeat]->Show(false);
    ShowTurnStatus(false, false);
}

void Spite::ResetGame()
{
    CardGame::ResetGame();
    LowerSelection();
    ClearSelection();
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        redPiles[seat]->Show(false);
        for (auto& pile : discardPiles[seat])
            pile->Show(false);
    }
    for (auto& pile : centerPiles)
        pile->Show(false);
}

void Spite::SetColours(const COLORREF* text, const COLORREF* back)
{
    CardGame::SetColours(text, back);
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        redPiles[seat]->SetColours(text, back);
        for (auto& pile : discardPiles[seat])
            pile->SetColours(text, back);
    }
    for (auto& pile : centerPiles)
        pile->SetColours(text, back);
}

// ---- The deal and the turn

void Spite::StartHand(bool newGame, bool fromNetwork)
{
    // One hand a game: the other programs deal with this one whatever newGame says.
    if (!fromNetwork)
        SendStartHand(newGame);
    // The game is not in play while cards are moving about; LocalMayAct refuses clicks until the
    // status is set to playing again at the end of the deal.
    STATUS = kStateIdle;
    if (Player* old = GetSeat(DEALER))
        old->ClearDealer();
    // The deal passes to the other seat with each hand, and the seat after the dealer begins: a
    // dealer at 0 becomes 1, and seat 0 has the turn.
    DEALER = (DEALER + 1) % seatCount;
    seats[DEALER]->SetDealer();
    TURN = (DEALER + 1) % seatCount;
    if (newGame) {
        // The game number stays 1 from here on, and IsReachable refuses a saved table with any
        // other.
        GAME = 1;
        for (auto& seat : seats)
            seat->score = 0;
        RefreshScoresWindow();
    }
    RefreshTricksWindow();

    // At an online table the other player's first move may be here before
    // this program has dealt.
    for (auto& seat : seats) {
        std::vector<MoveBuffer> early;
        // Moves are kept only when there is a connection. Each is copied out before PopMove, since
        // the front of the queue is gone after it; without a connection the loop below throws
        // leftovers away.
        while (connection && seat->MoveCount() > 0) {
            MoveBuffer move{};
            std::memcpy(move.data(), seat->FrontMove(), move.size());
            early.push_back(move);
            seat->PopMove();
        }
        while (seat->MoveCount() > 0)
            seat->PopMove();
        seat->Clear();
        seat->ClearTricks();
        // The early moves go back in the order they came, so they are applied in the order they
        // were made.
        for (const MoveBuffer& move : early)
            seat->QueueMove(move.data(), MoveRecordLength());
    }
    for (auto& piles : discardPiles) {
        for (auto& pile : piles)
            pile->Clear();
    }
    for (auto& pile : centerPiles)
        pile->Clear();
    recyclePile->Clear();
    for (auto& red : redPiles)
        red->Clear();
    // Hands and piles are emptied before this, and the deal below takes the deck's entries as the
    // whole pack.
    deck->Clear();
    // The shuffle draws from the game's generator. The programs must reach this point with the
    // generator in the same state, or their deals would differ.
    ShuffleHandEntries(*deck, random);
    deck->TurnAllFaceUp();
    ClearSelection();
    isBlocked = false;
    // A game never depends on the one before: the computer's first turn
    // starts without the turn's own decision.
    wantToPlay = false;
    wantBlock = false;

    unsigned seat = (DEALER + 1) % seatCount;
    // The red cards are gathered first and moved afterwards, because RemoveCard changes the very
    // list this loop walks.
    std::vector<Card*> reds;
    for (const HandEntry& entry : deck->Entries()) {
        if (IsRed(*entry.card))
            reds.push_back(entry.card);
    }
    // The 52 red cards go out in turn, 26 to each seat, beginning with the one after the dealer.
    // As 52 is even, the seat is back at that player when the hands are dealt.
    for (Card* card : reds) {
        deck->RemoveCard(card);
        // The whole red pile is dealt face down; its top card is turned up once both piles are
        // complete.
        card->isUp = false;
        redPiles[seat]->AddCard(card);
        seat = (seat + 1) % seatCount;
    }
    // The hands come from what is left: 52 black cards and 4 jokers in shuffled order. No red card
    // reaches a hand from the stock at this stage.
    for (std::size_t dealt = 0; dealt < kHandSize * seatCount; ++dealt) {
        Card* card = deck->DealCard();
        if (!card)
            break;
        seats[seat]->AddCard(card);
        seat = (seat + 1) % seatCount;
    }
    SortHands();
    for (auto& red : redPiles) {
        if (Card* top = red->TopCard())
            top->isUp = true;
        red->Update();
    }
    // The status changes before the turn is set, so the first turn begins in a game that is in
    // play.
    STATUS = kStatePlaying;
    ShowTable();
    // The first turn draws nothing: only the turn's status and delay.
    CardGame::SetTurn(TURN, false);
}

void Spite::SetTurn(unsigned seat, bool isLead)
{
    CardGame::SetTurn(seat, isLead);
    // The hand is filled at the start of a turn, not after a discard. It must come before the
    // computer's decision, which has to judge the cards it will really hold; both also use the
    // generator, so their order is part of what programs share.
    FillHand(seat);
    // The look-ahead draws from the shared generator: only for a computer
    // seat, which every program plays alike.
    if (seat != POSITION && seats[seat]->isComputer) {
        wantBlock = false;
        wantToPlay = DecideWantToPlay(seat);
    }
}

void Spite::FillHand(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player)
        return;
    // Draws until the hand holds kHandSize cards. A hand that is already full takes nothing and
    // leaves the generator alone.
    while (player->Count() < kHandSize) {
        Card* card = deck->DealCard();
        // Only when the stock runs dry are the completed centre piles shuffled and put back as the
        // new stock. If they are empty too, the hand stays short and the game goes on.
        if (!card) {
            if (recyclePile->Count() == 0)
                break;
            ShuffleHandEntries(*recyclePile, random);
            while (Card* recycled = recyclePile->RemoveCard(nullptr)) {
                // A card may come back with its raised mark from an earlier life on the table, and
                // IsReachable refuses any raised card but the selected one.
                recycled->raised = false;
                deck->AddCard(recycled);
            }
            card = deck->DealCard();
            if (!card)
                break;
        }
        card->isUp = true;
        card->raised = false;
        player->AddCard(card);
    }
    SortSeatHand(seat);
}

bool Spite::NothingToDraw() const
{
    // True when FillHand could not add a single card, because neither the stock nor the completed
    // piles have one.
    return deck->Count() == 0 && recyclePile->Count() == 0;
}

// ---- Rules

bool Spite::CanPlayOnCenter(const Card& card, std::size_t pileSize)
{
    // The size of the pile tells which card is next, so jokers need no rank of their own. The ace
    // and the two must be real; from the third place a joker will do. A pile of 4 cards, for
    // example, takes a five or a joker, and a full pile takes nothing.
    if (pileSize == 0)
        return card.rank == kAce;
    if (pileSize == 1)
        return card.rank == kTwo;
    if (pileSize >= kFullPile)
        return false;
    return card.rank == kJoker || card.rank == pileSize + 1;
}

bool Spite::CanDiscardOnPile(unsigned seat, const Card& card, std::size_t pile) const
{
    // Discard piles are built level or downward. Jokers on top are counted until a real card is
    // found, and each one lets the next card lie one rank lower. On a nine covered by two jokers,
    // 9 - 2 - 1 = 6, so a six, seven, eight or nine may follow. On a bare nine only an eight or a
    // nine may.
    if (seat >= seatCount || pile >= kDiscardPiles)
        return false;
    const std::vector<HandEntry>& cards = discardPiles[seat][pile]->Entries();
    if (cards.empty() || card.rank == kJoker)
        return true;
    std::int32_t jokers = 0;
    for (auto it = cards.rbegin(); it != cards.rend(); ++it) {
        if (it->card->rank != kJoker) {
            const std::int32_t top = static_cast<std::int32_t>(it->card->rank);
            const std::int32_t rank = static_cast<std::int32_t>(card.rank);
            return rank >= top - jokers - 1 && rank <= top;
        }
        ++jokers;
    }
    return true; // only jokers
}

// An empty hand gives false as well, so a player with no cards left can still end his turn without
// discarding.
bool Spite::CanDiscardAny(unsigned seat) const
{
    const Player* player = GetSeat(seat);
    if (!player)
        return false;
    for (const HandEntry& entry : player->Entries()) {
        for (std::size_t pile = 0; pile < kDiscardPiles; ++pile) {
            if (CanDiscardOnPile(seat, *entry.card, pile))
                return true;
        }
    }
    return false;
}

bool Spite::MustPlayFirst(unsigned seat) const
{
    const Player* player = GetSeat(seat);
    if (!player)
        return false;
    // Aces and wanted twos hold up the end of a turn. The discard piles need no look for aces: an
    // ace in the hand already makes this true, and IsLegalRecord then refuses every discard, so no
    // ace gets onto one.
    const Card* red = redPiles[seat]->TopCard();
    if ((red && red->rank == kAce) || player->CountRank(kAce) > 0)
        return true;
    // A centre pile of exactly one card is a lone ace waiting for its two.
    const bool twoWanted = std::any_of(centerPiles.begin(), centerPiles.end(),
                                       [](const auto& pile) { return pile->Count() == 1; });
    if (!twoWanted)
        return false;
    if ((red && red->rank == kTwo) || player->CountRank(kTwo) > 0)
        return true;
    // Unlike an ace, a two can have been discarded while no pile wanted it, so the tops of the
    // discard piles count too. A two buried under other cards does not.
    return std::any_of(discardPiles[seat].begin(), discardPiles[seat].end(), [](const auto& pile) {
        const Card* top = pile->TopCard();
        return top && top->rank == kTwo;
    });
}

BaseHand* Spite::SourcePile(unsigned seat, std::uint8_t kind, std::uint32_t index) const
{
    // The seat, kind and index may come from a record or a saved file, so anything out of range
    // gives null instead of a pile. The index matters for discard piles alone; hand and red pile
    // ignore it.
    if (seat >= seatCount)
        return nullptr;
    switch (kind) {
    case SpitePileKind::kHand:
        return seats[seat].get();
    case SpitePileKind::kRed:
        return redPiles[seat].get();
    case SpitePileKind::kDiscard:
        return index < kDiscardPiles ? discardPiles[seat][index].get() : nullptr;
    default:
        return nullptr;
    }
}

Card* Spite::FindSource(unsigned seat, std::uint32_t cardId, std::uint8_t sourceKind, std::uint8_t sourceIndex) const
{
    // Id 0 is how a record says that it carries no card, so it must never match one.
    if (cardId == 0)
        return nullptr;
    const BaseHand* pile = SourcePile(seat, sourceKind, sourceIndex);
    if (!pile)
        return nullptr;
    if (sourceKind == SpitePileKind::kHand)
        return pile->FindCardById(cardId);
    // Only the top card of a red or discard pile moves.
    Card* top = pile->TopCard();
    return top && top->id == cardId ? top : nullptr;
}

bool Spite::IsLegalRecord(unsigned seat, const SpiteMoveRecord& record) const
{
    // ApplyQueuedPlay uses this to judge a record on the table as it stands at that moment, and
    // IsReachableQueue to judge a saved one. It changes nothing, so it may be called at any time.
    if (seat >= seatCount || record.seat != seat)
        return false;
    if (record.targetKind == SpitePileKind::kCenter) {
        // The source index is checked whatever the source is. SubmitMove passes on selectIndex,
        // which can still hold an old discard pile number for a card from the hand.
        if (record.targetIndex >= kCenterPiles || record.sourceIndex >= kDiscardPiles)
            return false;
        const Card* card = FindSource(seat, record.cardId, record.sourceKind, record.sourceIndex);
        return card && CanPlayOnCenter(*card, centerPiles[record.targetIndex]->Count());
    }
    if (record.targetKind != SpitePileKind::kDiscard || record.sourceIndex != 0 || MustPlayFirst(seat))
        return false;
    if (record.cardId == 0) {
        // The end of a turn in which no hand card can be discarded: the
        // user's (source 0) or the computer's (source 1).
        return record.sourceKind <= SpitePileKind::kHand && record.targetIndex == 0 && !CanDiscardAny(seat);
    }
    // A discard comes from the hand alone; red cards and the tops of discard piles can leave only
    // for the centre.
    if (record.sourceKind != SpitePileKind::kHand || record.targetIndex >= kDiscardPiles)
        return false;
    const Card* card = seats[seat]->FindCardById(record.cardId);
    return card && CanDiscardOnPile(seat, *card, record.targetIndex);
}

// ---- Records

void Spite::SubmitMove(unsigned seat, const Card* card, std::uint8_t sourceKind, std::uint8_t sourceIndex,
                       std::uint8_t targetKind, std::uint8_t targetIndex, bool send)
{
    SpiteMoveRecord record{};
    // A null card becomes id 0, which marks a turn ended without a discard.
    record.cardId = card ? card->id : 0;
    record.seat = seat;
    record.sourceKind = sourceKind;
    record.sourceIndex = sourceIndex;
    record.targetKind = targetKind;
    record.targetIndex = targetIndex;
    SubmitMoveRecord(ToMoveBuffer(record), send);
    // The selection is given up as soon as the record is submitted, whether or not the move is
    // accepted later.
    LowerSelection();
    ClearSelection();
}

void Spite::ApplyQueuedPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->MoveCount() == 0)
        return;
    // This is a copy, so it stays good after PopMove below has taken the original from the queue.
    const SpiteMoveRecord record = ReadMove<SpiteMoveRecord>(player->FrontMove());
    if (!IsLegalRecord(seat, record)) {
        // The turn goes on; from the other program the table is out of step.
        RefuseMove(seat);
        return;
    }
    player->PopMove();
    if (record.targetKind == SpitePileKind::kCenter) {
        // The same lookup has just succeeded in IsLegalRecord and nothing has moved since, so the
        // card is found again.
        Card* card = FindSource(seat, record.cardId, record.sourceKind, record.sourceIndex);
        PlayOnCenter(seat, record.targetIndex, card, record.sourceKind, record.sourceIndex);
        return;
    }
    // The old value is kept for the test further down, while a discard, which returns early,
    // leaves the block cleared.
    const bool wasBlocked = isBlocked;
    isBlocked = false;
    if (Card* card = record.cardId != 0 ? player->FindCardById(record.cardId) : nullptr) {
        card->raised = false;
        PlayCardSound();
        player->RemoveCard(card);
        discardPiles[seat][record.targetIndex]->AddCard(card);
        SetTurn((seat + 1) % seatCount, false);
        return;
    }
    // No hand card could be discarded, and the next turn would bring none either: the hand is
    // already full, or there is nothing to draw.
    const bool stuck = player->Count() == kHandSize || NothingToDraw();
    if (wasBlocked && stuck && !player->isComputer) {
        // Neither side can move: a person's end of turn after the other's
        // ends the game, on every program that applies it.
        ShowMessageById(kTextGameFinished);
        EndHand();
        return;
    }
    // Remembers for the other side that this turn ended stuck. If the computer passes after a
    // stuck person, the flag stays set and the game continues; the person's next stuck pass then
    // ends it.
    isBlocked = stuck;
    SetTurn((seat + 1) % seatCount, false);
}

void Spite::PlayOnCenter(unsigned seat, std::size_t pile, Card* card, std::uint8_t sourceKind,
                         std::uint8_t sourceIndex)
{
    if (!card || pile >= kCenterPiles)
        return;
    BaseHand* source = SourcePile(seat, sourceKind, sourceIndex);
    if (!source)
        return;
    // A card played to the centre changes the table, so any earlier block no longer counts.
    isBlocked = false;
    // With the mark cleared before the move, LowerSelection below will not try to toggle this card
    // in a pile it has left.
    card->raised = false;
    card->isUp = true;
    source->RemoveCard(card);
    SelectableHand& center = *centerPiles[pile];
    center.AddCard(card);
    PlayCardSound();
    bool redOut = false;
    if (sourceKind == SpitePileKind::kHand) {
        // A hand played out in mid-turn is refilled at once and the turn goes on. This happens
        // before a pile completed by the same card is cleared away, so that pile's cards cannot be
        // part of the refill; with nothing to draw, the hand stays empty.
        if (seats[seat]->Count() == 0)
            FillHand(seat);
    } else if (sourceKind == SpitePileKind::kRed) {
        // A red card scores its rank as it leaves the red pile: an ace 1, a king 13. Cards from
        // the hand or a discard pile score nothing.
        seats[seat]->score += static_cast<std::int32_t>(card->rank);
        RefreshScoresWindow();
        Hand& red = *redPiles[seat];
        if (Card* top = red.TopCard()) {
            top->isUp = true;
            red.Update();
        } else {
            // The end of the game waits until the piles and the selection are in order, so that
            // EndHand and a save made after it see a finished table.
            redOut = true;
        }
    }
    // A completed pile goes back for reuse straight away, so its place can take a new ace.
    // IsReachable relies on this: it accepts no full centre pile, and reads the recycle pile as
    // whole runs of kFullPile cards.
    if (center.Count() == kFullPile) {
        while (Card* done = center.RemoveCard(nullptr))
            recyclePile->AddCard(done);
        center.Clear();
    }
    LowerSelection();
    ClearSelection();
    if (redOut)
        EndHand();
}

// ---- The end of the game

void Spite::EndHand()
{
    STATUS = kStateGameOver;
    LowerSelection();
    ClearSelection();
    // The game can also end with both sides blocked. Then neither red pile is empty, the choice
    // here falls on the opponent, and the test below keeps him from getting a bonus.
    const unsigned winner = redPiles[POSITION]->Count() == 0 ? POSITION : opponentSeat;
    if (redPiles[winner]->Count() == 0) {
        // The winner gets a fixed bonus and the ranks left in the loser's red pile. If a king and
        // a five remain, that is kOutBonus + 18.
        std::int32_t bonus = kOutBonus;
        for (const HandEntry& entry : redPiles[(winner + 1) % seatCount]->Entries())
            bonus += static_cast<std::int32_t>(entry.card->rank);
        seats[winner]->score += bonus;
        RefreshScoresWindow();
    }
    ShowTurnStatus(false, false);
}

// ---- Selection

void Spite::LowerSelection()
{
    if (!selectedCard)
        return;
    // Kinds other than hand and red are looked up as a discard pile, with selectIndex telling
    // which.
    BaseHand* pile = SourcePile(POSITION, selectType == SpitePileKind::kHand || selectType == SpitePileKind::kRed
                                              ? selectType
                                              : SpitePileKind::kDiscard,
                                selectIndex);
    if (pile && selectedCard->raised)
        pile->ToggleRaised(selectedCard);
    // Clears the mark even when no pile was found. The pointer itself is kept on purpose: the
    // click handlers compare it with the clicked card after this call.
    selectedCard->raised = false;
}

void Spite::ClearSelection()
{
    // This forgets the card without lowering it, so a raised card has to be lowered first or it
    // would stay raised with nothing pointing to it.
    selectedCard = nullptr;
    selectIndex = 0;
    selectType = SpitePileKind::kNone;
}

bool Spite::LocalMayAct() const
{
    // One record at a time: the next click is judged on the table its
    // record will meet.
    return STATUS == kStatePlaying && TURN == POSITION && seats[POSITION]->MoveCount() == 0;
}

void Spite::OnCardClicked(Card* card)
{
    BusyGuard guard(busy);
    if (!IsUsersTurnAtClick())
        return;
    Player& local = *seats[POSITION];
    // The card must be in the user's own hand; a click reported for any other card is ignored.
    if (!LocalMayAct() || !card || !local.FindCardById(card->id))
        return;
    LowerSelection();
    // A second click on the selected card takes the selection back. Any other card replaces it,
    // the old one having just been lowered.
    if (card == selectedCard) {
        ClearSelection();
        return;
    }
    selectedCard = card;
    selectType = SpitePileKind::kHand;
    local.ToggleRaised(card);
}

void Spite::RedPileClickCallback(void* game, BaseHand*, Card*)
{
    if (game)
        static_cast<Spite*>(game)->OnRedPileClicked();
}

void Spite::OnRedPileClicked()
{
    BusyGuard guard(busy);
    if (!IsUsersTurnAtClick())
        return;
    Hand& red = *redPiles[POSITION];
    // Whatever part of the red pile is clicked, the top card is the one selected, since no other
    // may leave it.
    Card* top = red.TopCard();
    if (!LocalMayAct() || !top)
        return;
    LowerSelection();
    if (top == selectedCard) {
        ClearSelection();
        return;
    }
    selectedCard = top;
    selectType = SpitePileKind::kRed;
    red.ToggleRaised(top);
}

Spite* Spite::GameTakingPileClick(void* game)
{
    if (!game)
        return nullptr;
    Spite& self = *static_cast<Spite*>(game);
    // This guard ends with the function; the handler that is called next sets its own.
    BusyGuard guard(self.busy);
    return self.IsUsersTurnAtClick() ? &self : nullptr;
}

void Spite::DiscardPileClickCallback(void* game, BaseHand* pile, Card*)
{
    Spite* self = GameTakingPileClick(game);
    if (!self)
        return;
    // The callback gets just a pointer to the pile, so its number is found by comparing addresses.
    const auto& piles = self->discardPiles[self->TURN];
    for (std::size_t k = 0; k < kDiscardPiles; ++k) {
        if (piles[k].get() == pile) {
            self->OnDiscardPileClicked(self->TURN, k);
            return;
        }
    }
}

void Spite::OnDiscardPileClicked(unsigned seat, std::size_t k)
{
    BusyGuard guard(busy);
    if (seat != POSITION || k >= kDiscardPiles || !LocalMayAct())
        return;
    // A discard pile serves two ends. With a card from the hand or the red pile selected, the
    // click is a try at discarding it; otherwise it selects the pile's own top card for a play on
    // the centre.
    if (selectedCard && selectType != SpitePileKind::kDiscard) {
        // The first reason that applies is the one shown: a card that must be played, then the red
        // pile, then the pile's own rule. The selection stays, so the user can try another place.
        if (MustPlayFirst(seat)) {
            ShowMessageById(kTextNotYet);
            return;
        }
        if (selectType == SpitePileKind::kRed) {
            ShowMessageById(kTextNotFromRed);
            return;
        }
        if (!CanDiscardOnPile(seat, *selectedCard, k)) {
            ShowMessageById(kTextNotOnPile);
            return;
        }
        SubmitMove(seat, selectedCard, SpitePileKind::kHand, 0, SpitePileKind::kDiscard,
                   static_cast<std::uint8_t>(k), true);
        return;
    }
    SelectableHand& pile = *discardPiles[seat][k];
    Card* top = pile.TopCard();
    LowerSelection();
    // An empty pile gives a null top, which equals the selection when nothing is selected, so the
    // click just clears.
    if (top == selectedCard) {
        ClearSelection();
        return;
    }
    selectedCard = top;
    selectType = SpitePileKind::kDiscard;
    // The index must go with the card, as LowerSelection and the record both use it to find the
    // pile. If the pile is empty while another pile's top was selected, the kind and index are set
    // with no card; IsReachable allows for that.
    selectIndex = static_cast<std::uint32_t>(k);
    if (top)
        pile.ToggleRaised(top);
}

void Spite::CenterPileClickCallback(void* game, BaseHand* pile, Card*)
{
    Spite* self = GameTakingPileClick(game);
    if (!self)
        return;
    for (std::size_t i = 0; i < kCenterPiles; ++i) {
        if (self->centerPiles[i].get() == pile) {
            self->OnCenterPileClicked(i);
            return;
        }
    }
}

void Spite::OnCenterPileClicked(std::size_t pile)
{
    BusyGuard guard(busy);
    if (pile >= kCenterPiles || !LocalMayAct() || !selectedCard)
        return;
    if (!CanPlayOnCenter(*selectedCard, centerPiles[pile]->Count())) {
        // The card is put down before the message appears, so the user starts afresh after a
        // refused play.
        LowerSelection();
        ClearSelection();
        ShowMessageById(kTextNotNow);
        return;
    }
    SubmitMove(POSITION, selectedCard, selectType, static_cast<std::uint8_t>(selectIndex), SpitePileKind::kCenter,
               static_cast<std::uint8_t>(pile), true);
}

void Spite::OnRightClick()
{
    BusyGuard guard(busy);
    if (!LocalMayAct())
        return;
    // Silently: an ace or two to play, or a card that can be discarded.
    if (MustPlayFirst(POSITION) || CanDiscardAny(POSITION))
        return;
    if (!AskYesNoById(kTextEndTurn))
        return;
    // The game may have moved on while the question was open, so the right to act is checked once
    // more before the pass is sent.
    if (!LocalMayAct())
        return;
    SubmitMove(POSITION, nullptr, SpitePileKind::kNone, 0, SpitePileKind::kDiscard, 0, true);
}

// ---- Tooltips

void Spite::CenterPileTooltipCallback(void* game, wchar_t* text, BaseHand* pile)
{
    if (game && text)
        static_cast<const Spite*>(game)->GetCenterPileText(pile, text);
}

void Spite::GetCenterPileText(const BaseHand* pile, wchar_t* text) const
{
    if (!text)
        return;
    const std::size_t count = pile ? pile->Count() : 0;
    std::wstring out;
    // The number of cards names the top one, as each stands at the place of its rank. A joker in
    // fourth place therefore reads as a four. The rank texts follow kTextRankNames in order, so 4
    // is added to reach that name.
    if (count == 0)
        out = app.GetResString(kTextEmpty);
    else
        out = std::wstring(app.GetResString(kTextTopCard)) +
              app.GetResString(kTextRankNames + static_cast<UINT>(std::min(count, kFullPile)));
    StrCopyBounded(out.c_str(), text, kTooltipBufferChars);
}

// ---- Saved state

void Spite::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"SPITE");
    // The shared state is written first. On loading, the piles read their cards through the deck,
    // so the base class should have restored it by then.
    CardGame::SaveXml(writer);
    writer.WriteUInt(L"SELECTINDEX", selectIndex);
    writer.WriteByte(L"SELECTTYPE", selectType);
    writer.WriteBool(L"ISBLOCKED", isBlocked);
    writer.WriteBool(L"WANTTOPLAY", wantToPlay);
    writer.WriteBool(L"WANTBLOCK", wantBlock);
    writer.BeginElement(L"RECYCLE");
    recyclePile->SaveXml(writer, *deck);
    writer.EndElement();
    writer.BeginElement(L"SELECTED");
    deck->WriteCard(writer, selectedCard);
    writer.EndElement();
    writer.BeginElement(L"SPITECENTER");
    for (std::size_t i = 0; i < kCenterPiles; ++i) {
        // The number goes before its pile, because LoadXml keeps the last INDEX read and uses it
        // for the pile that follows.
        writer.WriteUInt(L"INDEX", static_cast<std::uint32_t>(i));
        centerPiles[i]->SaveXml(writer, *deck);
    }
    writer.EndElement();
    writer.BeginElement(L"REDCARDS");
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        writer.WriteUInt(L"INDEX", seat);
        redPiles[seat]->SaveXml(writer, *deck);
    }
    writer.EndElement();
    writer.BeginElement(L"DISCARDS");
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        writer.WriteUInt(L"INDEX", seat);
        for (std::size_t k = 0; k < kDiscardPiles; ++k) {
            // Discard piles need two numbers, INDEX for the seat and INDEX2 for the pile, both
            // read before the pile itself.
            writer.WriteUInt(L"INDEX2", static_cast<std::uint32_t>(k));
            discardPiles[seat][k]->SaveXml(writer, *deck);
        }
    }
    writer.EndElement();
    writer.EndElement();
}

bool Spite::LoadXml(LwXml& reader)
{
    // Several piles are saved under the same HAND or SELECTABLEHAND tag, so the enclosing element
    // has to be remembered to know which pile a tag belongs to.
    enum class Inside { None, Recycle, Red, Center, Discards, Selected };
    Inside inside = Inside::None;
    std::uint32_t index = 0;
    std::uint32_t index2 = 0;
    bool sawCardGame = false;
    // These marks serve twice: a place that turns up again is refused, and the closing SPITE tag
    // succeeds only if all were seen.
    bool sawRecycle = false;
    bool sawSelected = false;
    std::array<bool, kCenterPiles> sawCenter{};
    std::array<bool, kSeats> sawRed{};
    std::array<std::array<bool, kDiscardPiles>, kSeats> sawDiscard{};
    // The table is emptied before reading, so cards of the game before cannot mix with the loaded
    // ones. A load that fails later does not bring them back.
    for (auto& red : redPiles)
        red->Clear();
    for (auto& piles : discardPiles) {
        for (auto& pile : piles)
            pile->Clear();
    }
    for (auto& pile : centerPiles)
        pile->Clear();
    recyclePile->Clear();
    selectedCard = nullptr;

    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"SPITE")) {
            if (!end)
                continue;
            // Every place of the table, or the cards left out would be lost.
            bool all = sawCardGame && sawRecycle && sawSelected;
            for (bool seen : sawCenter)
                all = all && seen;
            for (bool seen : sawRed)
                all = all && seen;
            for (const auto& seat : sawDiscard) {
                for (bool seen : seat)
                    all = all && seen;
            }
            return all;
        }
        if (StrEqualsIgnoreCase(name, L"CARDGAME")) {
            if (end)
                continue;
            // A second CARDGAME element, or one the base class cannot read, ends the load at once.
            if (sawCardGame || !CardGame::LoadXml(reader))
                return false;
            sawCardGame = true;
        } else if (StrEqualsIgnoreCase(name, L"RECYCLE")) {
            inside = end ? Inside::None : Inside::Recycle;
        } else if (StrEqualsIgnoreCase(name, L"REDCARDS")) {
            inside = end ? Inside::None : Inside::Red;
        } else if (StrEqualsIgnoreCase(name, L"SPITECENTER")) {
            inside = end ? Inside::None : Inside::Center;
        } else if (StrEqualsIgnoreCase(name, L"DISCARDS")) {
            inside = end ? Inside::None : Inside::Discards;
        } else if (StrEqualsIgnoreCase(name, L"SELECTED")) {
            inside = end ? Inside::None : Inside::Selected;
        } else if (end) {
            continue;
        } else if (StrEqualsIgnoreCase(name, L"CARD")) {
            // Only the first card within SELECTED counts; cards elsewhere at this level are passed
            // over.
            if (inside != Inside::Selected || sawSelected)
                continue;
            selectedCard = deck->ReadCard(reader);
            sawSelected = true;
        } else if (StrEqualsIgnoreCase(name, L"HAND")) {
            if (inside == Inside::Recycle) {
                if (sawRecycle || !recyclePile->LoadXml(reader, *deck))
                    return false;
                sawRecycle = true;
            } else if (inside == Inside::Red) {
                // The range is tested first, as the number comes from the file and is used as an
                // index in the tests after it.
                if (index >= seatCount || sawRed[index] || !redPiles[index]->LoadXml(reader, *deck))
                    return false;
                sawRed[index] = true;
            }
        } else if (StrEqualsIgnoreCase(name, L"SELECTABLEHAND")) {
            if (inside == Inside::Center) {
                if (index >= kCenterPiles || sawCenter[index] || !centerPiles[index]->LoadXml(reader, *deck))
                    return false;
                sawCenter[index] = true;
            } else if (inside == Inside::Discards) {
                if (index >= seatCount || index2 >= kDiscardPiles || sawDiscard[index][index2] ||
                    !discardPiles[index][index2]->LoadXml(reader, *deck))
                    return false;
                sawDiscard[index][index2] = true;
            }
        } else if (StrEqualsIgnoreCase(name, L"INDEX")) {
            index = ReadSavedNumber(reader, name);
        } else if (StrEqualsIgnoreCase(name, L"INDEX2")) {
            index2 = ReadSavedNumber(reader, name);
        } else if (StrEqualsIgnoreCase(name, L"SELECTINDEX")) {
            // A number too large is brought down to the last discard pile, so the index can be
            // used without a further check.
            selectIndex = std::min<std::uint32_t>(ReadSavedNumber(reader, name), kDiscardPiles - 1);
        } else if (StrEqualsIgnoreCase(name, L"SELECTTYPE")) {
            // Only the low byte is kept, so 257 would load as 1. A kind that does not exist is
            // refused later by IsReachable.
            selectType = static_cast<std::uint8_t>(ReadSavedNumber(reader, name) & 0xFF);
        } else if (StrEqualsIgnoreCase(name, L"ISBLOCKED") || StrEqualsIgnoreCase(name, L"WANTTOPLAY") ||
                   StrEqualsIgnoreCase(name, L"WANTBLOCK")) {
            const wchar_t* raw = reader.ReadText(name);
            const bool value = raw && LwXml::ReadBool(raw);
            if (StrEqualsIgnoreCase(name, L"ISBLOCKED"))
                isBlocked = value;
            else if (StrEqualsIgnoreCase(name, L"WANTTOPLAY"))
                wantToPlay = value;
            else
                wantBlock = value;
        }
    }
    // The input ended before the closing SPITE tag, so the table is incomplete.
    return false;
}

void Spite::CardPlaces(std::vector<const BaseHand*>& places) const
{
    // Adds this game's piles to those of the base class. A new kind of pile has to be added here
    // too, or its cards would escape the check of raised cards in IsReachable.
    CardGame::CardPlaces(places);
    for (const auto& red : redPiles)
        places.push_back(red.get());
    for (const auto& piles : discardPiles) {
        for (const auto& pile : piles)
            places.push_back(pile.get());
    }
    for (const auto& pile : centerPiles)
        places.push_back(pile.get());
    places.push_back(recyclePile.get());
}

bool Spite::IsReachable() const
{
    // Tests whether play under these rules could have led to this table. It goes from the shared
    // state through the piles and the scores to the selection, and stops at the first thing that
    // does not fit.
    if (!CardGame::IsReachable())
        return false;
    if (cardsPerDeal != kHandSize || GAME != 1 || deck->StoredCount() != kPackSize)
        return false;
    if (STATUS != kStatePlaying && STATUS != kStateGameOver)
        return false;

    // A red pile holds red cards only and shows its top card alone; the
    // other red cards left it by being played, completed piles taking some
    // back into the stock.
    std::int32_t redLeft = 0;
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        const Hand& red = *redPiles[seat];
        // An empty red pile cannot occur during play, since PlayOnCenter ends the game in the same
        // step that takes its last card.
        if (red.Count() > kRedCards || (STATUS == kStatePlaying && red.Count() == 0))
            return false;
        for (std::size_t i = 0; i < red.Count(); ++i) {
            const Card& card = *red.CardAt(i);
            // The top card is the last one, at Count() - 1, and it alone must be face up.
            if (!IsRed(card) || card.isUp != (i + 1 == red.Count()))
                return false;
            redLeft += static_cast<std::int32_t>(card.rank);
        }
        if (seats[seat]->Count() > kHandSize || seats[seat]->score < 0)
            return false;
        for (const auto& pile : discardPiles[seat]) {
            // Built downward or level, as the rules let it grow.
            for (std::size_t i = 1; i < pile->Count(); ++i) {
                const Card& card = *pile->CardAt(i);
                if (card.rank == kJoker)
                    continue;
                // The same rule as in CanDiscardOnPile, applied to each card and those below it.
                // With a nine, a joker and then a seven, one joker is counted and 9 - 1 - 1 = 7,
                // so the seven passes and a six would not.
                std::int32_t jokers = 0;
                std::size_t below = i;
                while (below > 0 && pile->CardAt(below - 1)->rank == kJoker) {
                    ++jokers;
                    --below;
                }
                // Nothing but jokers lies below, and any card may follow those.
                if (below == 0)
                    continue;
                const std::int32_t top = static_cast<std::int32_t>(pile->CardAt(below - 1)->rank);
                const std::int32_t rank = static_cast<std::int32_t>(card.rank);
                if (rank < top - jokers - 1 || rank > top)
                    return false;
            }
        }
    }
    // A centre pile runs from its ace; a joker never starts one nor follows the ace.
    auto runsUp = [](const BaseHand& pile, std::size_t from, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const Card& card = *pile.CardAt(from + i);
            // Places count from 0, so the card at i = 4 must be a five or a joker, while the first
            // two must be a real ace and a real two.
            if (card.rank == kJoker ? i < 2 : card.rank != i + 1)
                return false;
        }
        return true;
    };
    for (const auto& pile : centerPiles) {
        // A full pile is never left standing on the table, so it is refused along with one whose
        // ranks do not run upward.
        if (pile->Count() >= kFullPile || !runsUp(*pile, 0, pile->Count()))
            return false;
    }
    // Completed piles arrive whole and leave together when the stock is refilled, so the count is
    // always a multiple of kFullPile.
    if (recyclePile->Count() % kFullPile != 0)
        return false;
    for (std::size_t from = 0; from < recyclePile->Count(); from += kFullPile) {
        if (!runsUp(*recyclePile, from, kFullPile))
            return false;
    }
    // The scores are the red cards played, and the bonus once a pile is out.
    const std::int32_t redPlayed = kRedRanks - redLeft;
    // The ranks 1 to 13 add up to 91, and four such sets make 364. Right after the deal all of
    // them are still in the red piles and both scores are 0; once a king and a five have been
    // played from them, 346 are left and the scores must add up to 18.
    const std::int32_t scored = seats[0]->score + seats[1]->score;
    // During play the sum must match exactly. After the end it may be higher by the bonus, but
    // never lower.
    if (STATUS == kStatePlaying ? scored != redPlayed : scored < redPlayed)
        return false;

    // The user's selection: a card of his own he may move, raised alone, on his turn.
    if (selectType != SpitePileKind::kNone && selectType != SpitePileKind::kHand &&
        selectType != SpitePileKind::kRed && selectType != SpitePileKind::kDiscard)
        return false;
    std::vector<const BaseHand*> places;
    CardPlaces(places);
    for (const BaseHand* place : places) {
        for (const HandEntry& entry : place->Entries()) {
            // Two raised cards could not come from clicking, because each handler lowers the old
            // selection first.
            if (entry.card->raised && entry.card != selectedCard)
                return false;
        }
    }
    if (selectedCard) {
        if (STATUS != kStatePlaying || TURN != POSITION || !selectedCard->raised)
            return false;
        const BaseHand* pile = SourcePile(POSITION, selectType, selectIndex);
        if (!pile)
            return false;
        // A card from the hand may lie anywhere in it, but one from a red or discard pile has to
        // be the top.
        const bool there = selectType == SpitePileKind::kHand ? pile->FindCardById(selectedCard->id) == selectedCard
                                                              : pile->TopCard() == selectedCard;
        if (!there)
            return false;
    } else if (selectType != SpitePileKind::kNone && selectType != SpitePileKind::kDiscard) {
        // Without a card, the hand and red kinds make no sense. The discard kind is let through,
        // since a click on an empty discard pile can leave it behind.
        return false;
    }
    return true;
}

bool Spite::IsReachableQueue(unsigned seat) const
{
    const Player* player = GetSeat(seat);
    if (!player)
        return false;
    const std::size_t count = player->MoveCount();
    if (count == 0)
        return true;
    // One record, made by the seat to move and waiting for the next tick.
    if (count > 1 || STATUS != kStatePlaying || seat != TURN)
        return false;
    // The waiting record must still be legal on the loaded table, by the same test it will meet
    // when it is applied.
    return IsLegalRecord(seat, ReadMove<SpiteMoveRecord>(player->FrontMove()));
}
