/*
 * Plays Fantan: sevens open the suit piles, which grow up and down by rank, and a seat with
 * nothing to play buries a card at a cost in points. A click becomes a record queued on the seat;
 * ApplyQueuedPlay judges it, PlayCard lays down or buries the card, and then the turn passes or
 * ScoreHand closes the hand. The pile bounds, the memory of held cards and the ace flags repeat
 * what the cards show, so they must change together with them. Saving and loading carry that
 * state, and IsReachable checks it against the cards.
 */
#include "games/table/Fantan.h"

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
#include <string>

using namespace LwLibrary;

namespace {

// The game's string block.
constexpr UINT kTextMaker = 10700;
constexpr UINT kTextInternalName = 10701;
constexpr UINT kTextDisplayName = 10702;
constexpr UINT kTextAcesHigh = 10703;
constexpr UINT kTextAcesLow = 10704;
constexpr UINT kTextAcesUnknown = 10705;
constexpr UINT kTextAcesQuestion = 10706;
constexpr UINT kTextBuried = 10707;
constexpr UINT kTextBuriedHeading = 10708;
constexpr UINT kTextOneMove = 10709;
constexpr UINT kTextMovesTail = 10710;
constexpr UINT kTextMustBury = 10711;
constexpr UINT kTextMovesHead = 10716;
constexpr int kRulesPage = 10799;

constexpr unsigned kCardsPerSeat = 13;
constexpr unsigned kNoDealLimit = 0;

constexpr std::uint32_t kRankAce = 1;
constexpr std::uint32_t kRankTwo = 2;
constexpr std::uint32_t kRankSeven = 7;
constexpr std::uint32_t kRankKing = 13;
// Stands for the bounds of a pile not yet opened and for the last card of a seat that has played
// none.
constexpr std::uint32_t kNoRank = kRankNone;

// Added to the score of a seat that buried nothing, the larger bonus when its last card was a
// seven. Negative is good here, as the lowest score wins.
constexpr std::int32_t kCleanAfterSeven = -100;
constexpr std::int32_t kClean = -25;
constexpr std::int32_t kHighAcePoints = 15;
constexpr std::int32_t kLowAcePoints = 1;

// The rows of the three-row seat layout.
constexpr std::size_t kRowLocal = 0;
// The middle row is not used: the side seats share the local seat's row.
constexpr std::size_t kRowAcross = 2;
constexpr std::int32_t kSideInset = 10;

// An ace bears one of two ranks, as MakeAcesHigh moves the aces up in the middle of a hand. Rank
// tests for aces have to accept both.
bool IsAce(const Card& card)
{
    return card.rank == kRankAce || card.rank == kRankAceHigh;
}

} // namespace

// ---- Registry

const wchar_t* Fantan::GetName()
{
    return L"Fantan";
}

int Fantan::GetIndex()
{
    return kIndex;
}

CardGame* Fantan::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<Fantan>(statusBar, mainWindow, renderer);
}

// ---- Construction

Fantan::Fantan(LwStatusBar* statusBar_, HWND mainWindow, const CardRenderer* renderer_)
    : CardGame(kTextInternalName, statusBar_, kSeats, kCardsPerSeat, kNoDealLimit, mainWindow, kTextMaker,
               kTextDisplayName, renderer_),
      optionsPage(&app)
{
    pileBottoms.fill(kNoRank);
    pileTops.fill(kNoRank);
    lastPlayed.fill(kNoRank);
    // Every program at a table numbers the deck alike: the aces, then the
    // kings down to the twos, clubs to spades within a rank.
    Card::ResetSerialCounter();
    // Records name cards by serial id, so a different order here would make two programs read
    // different cards from the same record.
    const std::uint32_t ranks[] = {kRankAce, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    for (std::uint32_t rank : ranks) {
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            deck->AddCard(rank, suit);
    }
    for (unsigned seat = 0; seat < kSeats; ++seat)
        MakeSeat(seat);
    // Without a renderer the height is 0 and the spacing below still comes to 1. A card 96 high
    // gives 19.
    const int cardHeight = renderer && *renderer ? (*renderer)->GetCardHeight() : 0;
    for (auto& pile : suitPiles) {
        pile = std::make_unique<Hand>(renderer, &app, this);
        pile->SetTooltipCallback(&CardGame::CardCountTooltipCallback);
        // A pile shows every card's corner: a fifth of a card apart.
        pile->spacing = std::max(1, cardHeight / 5);
    }
    lowestWins = true;
    // Comes last because it sets up the seats and piles made above.
    SetPosition(0);
}

Fantan::~Fantan() = default;

const wchar_t* Fantan::GetDisplayName() const
{
    return L"Fantan";
}

int Fantan::GetRulesResourceId() const
{
    return kRulesPage;
}

// ---- Table

void Fantan::SetPosition(unsigned seat)
{
    if (seat >= seatCount)
        return;
    tricksHeading = app.GetResString(kTextBuriedHeading);
    POSITION = seat;
    // Seats are numbered round the table from the user's left: for seat 2 the left is 3, across is
    // 0 and the right is 1.
    leftSeat = (seat + 1) % kSeats;
    acrossSeat = (leftSeat + 1) % kSeats;
    rightSeat = (acrossSeat + 1) % kSeats;
    LayoutSeats(3);

    // The piles hang from the line of the seat across and spread downwards from there by their
    // spacing.
    for (auto& pile : suitPiles)
        pile->SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[kRowAcross]) | kPlaceSpread,
                                seatHandOffset[kRowAcross]);

    auto place = [this](unsigned s, std::size_t row, std::uint32_t x, std::int32_t xOffset) {
        Player& player = *seats[s];
        const bool local = s == POSITION;
        player.SetHorizontalLayout(local ? kPlaceCentre | kPlaceSpread : x, local ? 0 : xOffset);
        player.SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[row]), seatHandOffset[row]);
        TextWindow& label = player.GetLabel();
        label.xFlags = x;
        label.xOffset = xOffset;
        label.yFlags = static_cast<std::uint32_t>(seatAlign[row]);
        label.yOffset = seatLabelOffset[row];
        // Set for the other seats too, so that a hand which was the user's before a change of
        // position stops taking clicks and raising cards.
        player.clickCallback = local ? &CardGame::HandClickCallback : nullptr;
        player.raiseMode = local ? kRaiseOne : kRaiseNone;
    };
    // The side seats' names stand in the bottom corners: halfway down the
    // sides, a long pile of the outer columns would cover them.
    place(POSITION, kRowLocal, kPlaceCentre, 0);
    place(leftSeat, kRowLocal, kPlaceLeft, kSideInset);
    place(acrossSeat, kRowAcross, kPlaceCentre, 0);
    place(rightSeat, kRowLocal, kPlaceRight, kSideInset);
    for (auto& player : seats)
        player->Relayout();
    for (auto& pile : suitPiles)
        pile->Relayout();
}

void Fantan::SetColours(const COLORREF* text, const COLORREF* back)
{
    CardGame::SetColours(text, back);
    for (auto& pile : suitPiles)
        pile->SetColours(text, back);
}

void Fantan::LayoutTable(int toolbarHeight)
{
    if (IsGameInProgress())
        SetPosition(POSITION);
    // The four columns follow the window's width, also after a resize.
    BaseHand* columns[4] = {suitPiles[0].get(), suitPiles[1].get(), suitPiles[2].get(), suitPiles[3].get()};
    // The fifth pile gets no column; it is laid out below with the rest but stays hidden.
    SpreadHands(columns, 4, kPlaceLeft, 0);
    const RECT area = TableArea(toolbarHeight);
    LayoutHands(area);
    for (auto& pile : suitPiles)
        pile->Layout(area);
}

void Fantan::ShowTable()
{
    CardGame::ShowTable();
    deck->Show(false);
    // Pile 4 never holds a card and has no column.
    for (std::size_t k = 0; k < kPiles; ++k)
        suitPiles[k]->Show(k < 4);
    for (unsigned seat = 0; seat < kSeats; ++seat)
        seats[seat]->Show(seat == POSITION);
    // Not through SetTurn: a restored pause keeps its length.
    RefreshTurnStatus();
    ShowAcesStatus();
}

void Fantan::RefreshTurnStatus()
{
    ShowTurnStatus(false, false);
    ShowTurnText();
}

void Fantan::ResetGame()
{
    CardGame::ResetGame();
    for (auto& pile : suitPiles)
        pile->Show(false);
}

// ---- The deal

void Fantan::StartHand(bool newGame, bool fromNetwork)
{
    for (auto& pile : suitPiles)
        pile->Clear();
    CardGame::StartHand(newGame, fromNetwork);
    // With fixed aces the way is known from the start; with variable ones
    // the last hand's stays until the first ace is played.
    acesDecided = !acesVariable;
    if (acesDecided)
        highInHand = acesHigh;
    // Wiped first and filled again from the dealt hands below; a flag left over from the last hand
    // would disagree with the cards.
    for (Held& held : heldCards)
        for (auto& suit : held)
            suit.fill(false);
    acesStillLow = true;
    atStart = true;
    buriedInARow = 0;
    pileBottoms.fill(kNoRank);
    pileTops.fill(kNoRank);
    wantAcesHigh.fill(false);
    buriedAces.fill(0);
    buriedPoints.fill(0);
    lastPlayed.fill(kNoRank);
    ChooseAcePreference();
    // The computer player walks its hand in order: every program of a table
    // must hold the other seats' cards in the same order.
    SortHands();
    seats[POSITION]->TurnAllFaceUp();
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        for (const HandEntry& entry : seats[seat]->Entries()) {
            Card& card = *entry.card;
            // The last hand may have left the aces high. They go back to low before their rank
            // serves as an index into heldCards, in step with acesStillLow.
            if (card.rank == kRankAceHigh)
                card.rank = kRankAce;
            if (card.suit < kSuitNone && card.rank < 15)
                heldCards[seat][card.suit][card.rank] = true;
            // With this option the holder of the seven of spades opens, since CanPlay accepts no
            // other card at the start. Otherwise the turn stays as it was set.
            if (leadSpades && card.suit == kSuitSpades && card.rank == kRankSeven)
                TURN = seat;
        }
    }
    // Must be set before the two calls below: ShowTurnText writes nothing in any other state.
    STATUS = kStatePlaying;
    ShowTable();
    // Through SetTurn, so that a computer seat waits its delay before the
    // first card as before every other.
    SetTurn(TURN, false);
}

// Settles which way each seat would turn the aces if it lays the deciding one without an answer in
// its record. No ace means high, one is an even chance, and two or more mean low, where a buried
// ace costs 1 instead of 15. Both ranks are counted because StartHand calls this before it puts
// the aces back to low.
void Fantan::ChooseAcePreference()
{
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const Player& player = *seats[seat];
        const std::size_t aces = player.CountRank(kRankAce) + player.CountRank(kRankAceHigh);
        if (aces == 0)
            wantAcesHigh[seat] = true;
        else if (aces == 1)
            wantAcesHigh[seat] = random.Next(2) == 0;
        else
            wantAcesHigh[seat] = false;
    }
}

// ---- The rules

bool Fantan::CanPlay(const Card& card) const
{
    // The suit is also the index of the pile, so the check below must come before the bounds are
    // read.
    const std::uint32_t s = card.suit;
    if (s > kSuitSpades)
        return false;
    if (atStart && leadSpades && s != kSuitSpades)
        return false;
    if (pileTops[s] == kNoRank)
        return card.rank == kRankSeven;
    // Aces are tested before the plain rule. A low ace is one below a two, so that rule would let
    // it down there even in a hand whose aces are high. Until they are decided, an ace fits either
    // end.
    if (IsAce(card)) {
        const bool high = !acesDecided || highInHand;
        const bool low = !acesDecided || !highInHand;
        return (pileTops[s] == kRankKing && high) || (pileBottoms[s] == kRankTwo && low);
    }
    // A run from five to nine takes the four or the ten. One is added to the card's rank rather
    // than taken from the bound, so the unsigned values cannot wrap.
    return card.rank == pileTops[s] + 1 || card.rank + 1 == pileBottoms[s];
}

// Zero means that the seat has to bury a card. A seat that does not exist gives zero as well, so
// callers check the seat first where it matters.
unsigned Fantan::CountLegalMoves(unsigned seat) const
{
    const Player* player = GetSeat(seat);
    if (!player)
        return 0;
    unsigned n = 0;
    for (const HandEntry& entry : player->Entries()) {
        if (CanPlay(*entry.card))
            ++n;
    }
    return n;
}

// True only when the suit runs from two to king, so that the ace could go to either end. With one
// end open the end itself decides and nobody is asked.
bool Fantan::IsDecidingAce(const Card& card) const
{
    const std::uint32_t s = card.suit;
    return IsAce(card) && !acesDecided && s <= kSuitSpades && pileTops[s] == kRankKing &&
           pileBottoms[s] == kRankTwo && CanPlay(card);
}

// The card must be the very object in the seat's hand, not just one with the same id. With nothing
// to play, any card of the hand is legal, as a burial.
bool Fantan::IsLegalPlay(unsigned seat, const Card& card) const
{
    const Player* player = GetSeat(seat);
    if (!player || player->FindCardById(card.id) != &card)
        return false;
    return CanPlay(card) || CountLegalMoves(seat) == 0;
}

// ---- The user's click

void Fantan::OnCardClicked(Card* card)
{
    // Held until the function returns, so also while the question about the aces is open.
    BusyGuard guard(busy);
    if (STATUS != kStatePlaying || !card)
        return;
    if (TURN != POSITION) {
        ShowTurnStatus(true, true);
        return;
    }
    Player& local = *seats[POSITION];
    // The card chosen before is still on its way: a second quick click
    // would otherwise become the seat's next play.
    if (local.MoveCount() > 0 || local.FindCardById(card->id) != card)
        return;
    // Without single-click play the first click raises the card and a click on a raised card plays
    // it.
    if (!singleClickPlay && !card->raised) {
        local.ToggleRaised(card);
        return;
    }
    if (!CanPlay(*card) && CountLegalMoves(POSITION) != 0) {
        ShowMessageById(kTextCardNotAllowed);
        return;
    }
    // The user decides the aces here, before his record goes out, so that
    // every program reads the same answer from it.
    std::uint32_t answer = kAnswerNone;
    if (IsDecidingAce(*card))
        answer = AskYesNoById(kTextAcesQuestion) ? kAnswerHigh : kAnswerLow;
    SubmitAnswer(POSITION, card, answer);
}

// The answer about the aces travels in the record's bid field, which Judge checks and
// ApplyQueuedPlay hands on to PlayCard.
void Fantan::SubmitAnswer(unsigned seat, Card* card, std::uint32_t answer)
{
    MoveRecord record{};
    record.cardId = card->id;
    record.bid = answer;
    record.faceUp = card->isUp ? 1 : 0;
    record.seat = static_cast<std::uint8_t>(seat);
    record.kind = kMovePlay;
    SubmitMoveRecord(ToMoveBuffer(record), true);
}

// ---- Applying plays

Fantan::Verdict Fantan::Judge(unsigned seat, const MoveRecord& record, const Card*& card) const
{
    // Stays null when the seat or the record's form is wrong; a later refusal can leave it set, so
    // callers go by the verdict and not by the pointer.
    card = nullptr;
    const Player* player = GetSeat(seat);
    if (!player || record.kind != kMovePlay || record.seat != seat)
        return Verdict::Refuse;
    card = player->FindCardById(record.cardId);
    if (!card)
        return Verdict::Refuse;
    // An answer only where the aces are decided with both ends open.
    if (record.bid > kAnswerHigh || (record.bid != kAnswerNone && !IsDecidingAce(*card)))
        return Verdict::Refuse;
    // A deciding ace without an answer passes as well; PlayCard then falls back on the seat's own
    // wish.
    if (CanPlay(*card))
        return Verdict::Play;
    // A burial only for want of a play: a seat that can play and names
    // another card made no record a correct program makes.
    return CountLegalMoves(seat) == 0 ? Verdict::Bury : Verdict::Refuse;
}

void Fantan::ApplyQueuedPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->MoveCount() == 0)
        return;
    const MoveRecord record = ReadMove<MoveRecord>(player->FrontMove());
    const Card* judged = nullptr;
    // Judged while still at the front of the queue and popped only when accepted. Verdict Play or
    // Bury makes no difference here, since PlayCard tests the card again.
    if (Judge(seat, record, judged) == Verdict::Refuse) {
        RefuseMove(seat);
        return;
    }
    player->PopMove();
    // Valid for this one call: left set, it could settle the aces of a later play that brings no
    // answer.
    pendingAnswer = record.bid;
    PlayCard(seat, const_cast<Card*>(judged));
    pendingAnswer = kAnswerNone;
}

void Fantan::PlayCard(unsigned seat, Card* card)
{
    if (seat >= kSeats || !card)
        return;
    Player& hand = *seats[seat];
    if (hand.FindCardById(card->id) != card)
        return;
    card->raised = false;
    // An unplayable card is taken as a burial without asking whether the seat had a play. Judge
    // has settled that for queued moves, and other callers must do so themselves.
    if (!CanPlay(*card)) {
        BuryCard(seat, card);
    } else {
        const std::uint32_t s = card->suit;
        card->isUp = true;
        PlayCardSound();
        hand.RemoveCard(card);
        suitPiles[s]->AddCard(card);
        buriedInARow = 0;
        atStart = false;
        // Has to happen before MakeAcesHigh below, which copies low-ace flags to the high place:
        // the ace just played would otherwise still count as held.
        if (card->rank < 15)
            heldCards[seat][s][card->rank] = false;

        // CanPlay lets nothing but a seven onto an empty pile, so both bounds start there.
        if (pileTops[s] == kNoRank) {
            pileBottoms[s] = kRankSeven;
            pileTops[s] = kRankSeven;
        } else if (!IsAce(*card)) {
            if (card->rank + 1 == pileBottoms[s])
                pileBottoms[s] = card->rank;
            else if (card->rank == pileTops[s] + 1)
                pileTops[s] = card->rank;
        } else {
            if (!acesDecided) {
                acesDecided = true;
                // With both ends open the answer decides, or the seat's wish if there is none.
                // With one end open that end decides: on a run from four to king the ace goes
                // high, on one from two to nine low. The choice then binds the other three aces.
                if (pileTops[s] == kRankKing && pileBottoms[s] == kRankTwo) {
                    highInHand = pendingAnswer != kAnswerNone ? pendingAnswer == kAnswerHigh : wantAcesHigh[seat];
                } else {
                    highInHand = pileTops[s] == kRankKing;
                }
                ShowAcesStatus();
            }
            if (highInHand) {
                // The first high ace raises the rank of the aces throughout the pack; later ones
                // find that done. It comes before lastPlayed and the sort below, which read the
                // card's new rank.
                pileTops[s] = kRankAceHigh;
                if (acesStillLow)
                    MakeAcesHigh();
            } else {
                pileBottoms[s] = kRankAce;
            }
        }
        lastPlayed[seat] = card->rank;
        suitPiles[s]->Sort(kSortSuits);
        if (seat == POSITION)
            hand.Relayout();
    }

    // A full round of burials with no card laid between them means that no seat can play and none
    // ever will, so the cards left are buried too and the hand is scored.
    if (buriedInARow >= kSeats) {
        BuryAll();
        ScoreHand();
        return;
    }
    // The hand runs until the last card is gone and does not stop at the first empty hand. Seats
    // start with equal hands and each turn takes one card, so the turn does not reach an empty
    // hand while others hold cards.
    bool empty = true;
    for (const auto& player : seats)
        empty = empty && player->Count() == 0;
    if (empty)
        ScoreHand();
    else
        SetTurn((TURN + 1) % kSeats, false);
}

void Fantan::MakeAcesHigh()
{
    deck->SetRankValue(kRankAce, kRankAceHigh);
    acesStillLow = false;
    // What the seats remember of their aces follows the cards.
    for (Held& held : heldCards) {
        for (auto& suit : held) {
            // The low flag is merged into the high one and then cleared, so that heldCards still
            // matches the hands by the cards' new rank.
            suit[kRankAceHigh] = suit[kRankAceHigh] || suit[kRankAce];
            suit[kRankAce] = false;
        }
    }
    for (auto& pile : suitPiles)
        pile->Sort(kSortSuits);
    // Only the user's own hand is sorted again. The other hands keep their order, which has to be
    // the same on every program.
    seats[POSITION]->Sort(sortOrder);
}

void Fantan::BuryCard(unsigned seat, Card* card)
{
    Player& player = *seats[seat];
    SetPane(2, player.GetName() + app.GetResString(kTextBuried));
    if (card->suit < kSuitNone && card->rank < 15)
        heldCards[seat][card->suit][card->rank] = false;
    // The trick count serves as the number of cards the seat has buried; IsReachable compares the
    // sum with the cards in the deck.
    ++player.tricks;
    player.RefreshLabel();
    RefreshTricksWindow();
    ++buriedInARow;
    // Aces are counted apart because their price is not known until the hand has settled their
    // direction. Other cards cost their rank plus one: a two 3, a king 14.
    if (IsAce(*card))
        ++buriedAces[seat];
    else
        buriedPoints[seat] += static_cast<std::int32_t>(card->rank) + 1;
    // Out of the hand and out of sight: the deck keeps it, face down.
    player.RemoveCard(card);
    card->raised = false;
    card->isUp = false;
    deck->AddCard(card);
}

void Fantan::BuryAll()
{
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        // Ends because BuryCard takes the card out of the hand. It also drives buriedInARow past
        // the number of seats, which does no harm as scoring follows and the next deal resets it.
        while (Card* card = seats[seat]->FirstCard())
            BuryCard(seat, card);
    }
}

void Fantan::ScoreHand()
{
    STATUS = kStateHandOver;
    DELAY = kHandPauseTicks;
    SetPane(1, L"");
    SetPane(2, app.GetResString(kTextHandOver));
    bool over = false;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        Player& player = *seats[seat];
        // A seat that buried a king and two aces gets 14 + 30 = 44 with high aces and 14 + 2 = 16
        // with low ones. Both counters must be zero for the bonus, as aces add nothing to
        // buriedPoints.
        if (buriedPoints[seat] == 0 && buriedAces[seat] == 0)
            player.score += lastPlayed[seat] == kRankSeven ? kCleanAfterSeven : kClean;
        else
            player.score += buriedPoints[seat] + buriedAces[seat] * (highInHand ? kHighAcePoints : kLowAcePoints);
        over = over || player.score >= kGameTarget;
    }
    // One seat at the target ends the game for everybody, and this status replaces the one set
    // above. The pause set above still stands.
    if (over) {
        SetPane(2, app.GetResString(kTextGameFinished));
        STATUS = kStateGameOver;
    }
    RefreshScoresWindow();
}

// ---- Turns and status texts

void Fantan::SetTurn(unsigned seat, bool isLead)
{
    // The base class goes first, as the text below depends on the new TURN.
    CardGame::SetTurn(seat, isLead);
    ShowTurnText();
}

void Fantan::ShowTurnText()
{
    if (STATUS != kStatePlaying || TURN != POSITION)
        return;
    const unsigned n = CountLegalMoves(POSITION);
    if (n == 0)
        SetPane(1, app.GetResString(kTextMustBury));
    else if (n == 1)
        SetPane(1, app.GetResString(kTextOneMove));
    else
        SetPane(1, app.GetResString(kTextMovesHead) + std::to_wstring(n) + app.GetResString(kTextMovesTail));
}

void Fantan::ShowAcesStatus() const
{
    if (!acesDecided)
        SetPane(0, app.GetResString(kTextAcesUnknown));
    else
        SetPane(0, app.GetResString(highInHand ? kTextAcesHigh : kTextAcesLow));
}

// ---- Saved state

void Fantan::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"FANTAN");
    CardGame::SaveXml(writer);
    writer.BeginElement(L"CURRENT");
    for (std::size_t k = 0; k < kPiles; ++k) {
        // Written before the values it belongs to: the reader files what follows under the last
        // index it saw. The seats below reuse the same element name.
        writer.WriteUInt(L"INDEX", static_cast<std::uint32_t>(k));
        suitPiles[k]->SaveXml(writer, *deck);
        writer.WriteUInt(L"BOTTOMS", pileBottoms[k]);
        writer.WriteUInt(L"TOPS", pileTops[k]);
    }
    writer.EndElement();
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        writer.WriteUInt(L"INDEX", seat);
        writer.WriteUInt(L"LAST", lastPlayed[seat]);
        writer.WriteInt(L"BURYACES", buriedAces[seat]);
        writer.WriteInt(L"BURYCOUNT", buriedPoints[seat]);
        writer.WriteBool(L"WANTHIGH", wantAcesHigh[seat]);
        // Written as one flat run, suit by suit and rank by rank, with no position of its own. The
        // order must match the arithmetic in LoadXml.
        for (const auto& suit : heldCards[seat]) {
            for (bool held : suit)
                writer.WriteBool(L"RANK", held);
        }
    }
    writer.WriteUInt(L"NUMBURY", buriedInARow);
    writer.WriteBool(L"ACES", acesDecided);
    // The hand's direction; the option itself lives in the options file.
    writer.WriteBool(L"ACESHIGH", highInHand);
    writer.WriteBool(L"ACESVARIABLE", acesVariable);
    writer.WriteBool(L"LEADSPADES", leadSpades);
    writer.WriteBool(L"SORTLOW", acesStillLow);
    writer.WriteBool(L"START", atStart);
    writer.EndElement();
}

// Fills the game as it reads, so a false return leaves it partly loaded. Fields are not checked
// against one another here; that is the work of IsReachable.
bool Fantan::LoadXml(LwXml& reader)
{
    constexpr std::int32_t kAnyInt = std::numeric_limits<std::int32_t>::max();
    for (auto& pile : suitPiles)
        pile->Clear();
    bool sawCardGame = false;
    bool inCurrent = false;
    std::array<bool, kPiles> pileRead{};
    std::uint32_t index = 0;
    std::size_t rankEntry = 0;
    auto text = [&reader](const wchar_t* name) -> const wchar_t* { return reader.ReadText(name); };
    auto signedValue = [&](const wchar_t* name) {
        const wchar_t* raw = text(name);
        // A missing value reads as 0, and boolValue likewise gives false.
        return raw ? LwXml::ReadIntClamped(raw, kAnyInt, -kAnyInt) : 0;
    };
    auto boolValue = [&](const wchar_t* name) {
        const wchar_t* raw = text(name);
        return raw && LwXml::ReadBool(raw);
    };

    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"FANTAN")) {
            if (!end)
                continue;
            // The common part and every pile are what the game is.
            return sawCardGame && std::all_of(pileRead.begin(), pileRead.end(), [](bool read) { return read; });
        }
        if (StrEqualsIgnoreCase(name, L"CURRENT")) {
            inCurrent = !end;
            continue;
        }
        if (end)
            continue;
        if (StrEqualsIgnoreCase(name, L"CARDGAME")) {
            if (!CardGame::LoadXml(reader))
                return false;
            sawCardGame = true;
        } else if (StrEqualsIgnoreCase(name, L"INDEX")) {
            // A new index also starts the run of RANK flags again from its first entry.
            index = ReadSavedNumber(reader, name);
            rankEntry = 0;
        } else if (StrEqualsIgnoreCase(name, L"HAND")) {
            if (!inCurrent)
                continue;
            // A pile index out of range or a second hand for the same pile fails the load, whereas
            // a number or flag with a bad index is merely dropped.
            if (index >= kPiles || pileRead[index])
                return false;
            if (!suitPiles[index]->LoadXml(reader, *deck))
                return false;
            pileRead[index] = true;
        } else if (StrEqualsIgnoreCase(name, L"BOTTOMS")) {
            const std::uint32_t rank = Card::ToRank(ReadSavedNumber(reader, name));
            if (index < kPiles)
                pileBottoms[index] = rank;
        } else if (StrEqualsIgnoreCase(name, L"TOPS")) {
            const std::uint32_t rank = Card::ToRank(ReadSavedNumber(reader, name));
            if (index < kPiles)
                pileTops[index] = rank;
        } else if (StrEqualsIgnoreCase(name, L"LAST")) {
            const std::uint32_t rank = Card::ToRank(ReadSavedNumber(reader, name));
            if (index < kSeats)
                lastPlayed[index] = rank;
        } else if (StrEqualsIgnoreCase(name, L"BURYACES")) {
            const std::int32_t value = signedValue(name);
            if (index < kSeats)
                buriedAces[index] = value;
        } else if (StrEqualsIgnoreCase(name, L"BURYCOUNT")) {
            const std::int32_t value = signedValue(name);
            if (index < kSeats)
                buriedPoints[index] = value;
        } else if (StrEqualsIgnoreCase(name, L"WANTHIGH")) {
            const bool value = boolValue(name);
            if (index < kSeats)
                wantAcesHigh[index] = value;
        } else if (StrEqualsIgnoreCase(name, L"RANK")) {
            const bool value = boolValue(name);
            // Suit and rank come from the position in the run: entry 37 is suit 2, rank 7. Entries
            // past the 75th are ignored, which keeps the index inside the array.
            if (index < kSeats && rankEntry < 5 * 15) {
                heldCards[index][rankEntry / 15][rankEntry % 15] = value;
                ++rankEntry;
            }
        } else if (StrEqualsIgnoreCase(name, L"NUMBURY")) {
            buriedInARow = ReadSavedNumber(reader, name);
        } else if (StrEqualsIgnoreCase(name, L"ACES")) {
            acesDecided = boolValue(name);
        } else if (StrEqualsIgnoreCase(name, L"ACESHIGH")) {
            highInHand = boolValue(name);
        } else if (StrEqualsIgnoreCase(name, L"ACESVARIABLE")) {
            acesVariable = boolValue(name);
        } else if (StrEqualsIgnoreCase(name, L"LEADSPADES")) {
            leadSpades = boolValue(name);
        } else if (StrEqualsIgnoreCase(name, L"SORTLOW")) {
            acesStillLow = boolValue(name);
        } else if (StrEqualsIgnoreCase(name, L"START")) {
            atStart = boolValue(name);
        }
    }
    return false; // the text ended before the game did
}

void Fantan::CardPlaces(std::vector<const BaseHand*>& places) const
{
    CardGame::CardPlaces(places);
    for (const auto& pile : suitPiles)
        places.push_back(pile.get());
}

bool Fantan::IsReachableFace(const Card& card) const
{
    // An ace's rank may differ from the one it was made with, but it has to agree with
    // acesStillLow, because the aces change together.
    if (card.baseRank == kRankAce)
        return card.suit == card.baseSuit && card.rank == (acesStillLow ? kRankAce : kRankAceHigh);
    return CardGame::IsReachableFace(card);
}

// Builds from the cards what heldCards should contain, so that IsReachable can compare the two.
Fantan::Held Fantan::HeldFromHand(unsigned seat) const
{
    Held held{};
    for (const HandEntry& entry : seats[seat]->Entries()) {
        const Card& card = *entry.card;
        if (card.suit < kSuitNone && card.rank < 15)
            held[card.suit][card.rank] = true;
    }
    return held;
}

// Tells whether the present state could have come about by play. It recounts piles, deck and hands
// and compares the results with the stored bounds, counters and flags, and it changes nothing.
bool Fantan::IsReachable() const
{
    const bool playing = STATUS == kStatePlaying;
    const bool handOver = STATUS == kStateHandOver || STATUS == kStateGameOver;
    if (!playing && !handOver)
        return false;
    if (!CardGame::IsReachable() || cardsPerDeal != kCardsPerSeat || GAME < 1)
        return false;
    // The pause after a hand runs also after the last one.
    const unsigned longestDelay = playing ? kComputerDelayTicks : kHandPauseTicks;
    if (DELAY > longestDelay)
        return false;

    // A high ace anywhere means every ace is high, decided so in this hand.
    if (!acesStillLow && (!acesDecided || !highInHand))
        return false;

    // The piles: each its suit's run through the seven, bounds and all, the
    // aces at the end the hand decided.
    std::size_t pileCards = 0;
    bool aceOnPile = false;
    for (std::size_t k = 0; k < kPiles; ++k) {
        const std::vector<HandEntry>& pile = suitPiles[k]->Entries();
        pileCards += pile.size();
        const std::uint32_t bottom = pileBottoms[k];
        const std::uint32_t top = pileTops[k];
        if (pile.empty()) {
            if (bottom != kNoRank || top != kNoRank)
                return false;
            continue;
        }
        // The bounds must enclose the seven and span as many ranks as there are cards: five to
        // nine needs five. The seven is tested first, so top is not below bottom when they are
        // subtracted. The fifth pile has to be empty.
        if (k >= 4 || bottom > kRankSeven || top < kRankSeven || top == kNoRank || bottom == 0 ||
            top - bottom + 1 != pile.size())
            return false;
        for (std::size_t i = 0; i < pile.size(); ++i) {
            const Card& card = *pile[i].card;
            // The run must lie in ascending order, face up, in the pile of its suit; this is how
            // PlayCard's sort leaves it.
            if (card.suit != k || card.rank != bottom + i || !card.isUp)
                return false;
        }
        if (bottom == kRankAce || top == kRankAceHigh) {
            aceOnPile = true;
            if (!acesDecided || highInHand != (top == kRankAceHigh))
                return false;
        }
    }
    // PlayCard clears atStart with the first card laid down. A burial does not clear it.
    if (atStart != (pileCards == 0))
        return false;
    // Variable aces are decided by the first ace laid on a pile and by nothing else; a buried ace
    // decides nothing.
    if (acesVariable && acesDecided != aceOnPile)
        return false;
    if (!acesVariable && !acesDecided)
        return false;
    if (!acesStillLow && !aceOnPile)
        return false;

    // The buried cards lie face down in the deck; what each seat buried adds
    // up to them.
    std::size_t buried = 0;
    std::int32_t buriedAceCount = 0;
    std::int64_t buriedSum = 0;
    for (const HandEntry& entry : deck->Entries()) {
        if (entry.card->isUp)
            return false;
        if (IsAce(*entry.card))
            ++buriedAceCount;
        else
            buriedSum += entry.card->rank + 1;
        ++buried;
    }
    std::size_t tricks = 0;
    std::int32_t acesSum = 0;
    std::int64_t pointsSum = 0;
    std::size_t held = 0;
    bool over300 = false;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const Player& player = *seats[seat];
        tricks += player.tricks;
        held += player.Count();
        over300 = over300 || player.score >= kGameTarget;
        // What the seat buried besides aces. Each such card costs from 3 to 14 points, so three
        // burials with one ace among them must show between 6 and 28.
        const std::int32_t others = static_cast<std::int32_t>(player.tricks) - buriedAces[seat];
        if (buriedAces[seat] < 0 || others < 0 || buriedPoints[seat] < 3 * others || buriedPoints[seat] > 14 * others)
            return false;
        acesSum += buriedAces[seat];
        pointsSum += buriedPoints[seat];
        if (lastPlayed[seat] != kNoRank && pileCards == 0)
            return false;
        if (lastPlayed[seat] != kNoRank && lastPlayed[seat] > kRankAceHigh)
            return false;
        if (HeldFromHand(seat) != heldCards[seat])
            return false;
        for (const HandEntry& entry : player.Entries()) {
            if (entry.card->isUp != (seat == POSITION))
                return false;
        }
    }
    // Every card is on a pile, buried or in a hand, and the seats' own counts must agree with the
    // cards found in the deck.
    if (tricks != buried || acesSum != buriedAceCount || pointsSum != buriedSum || pileCards + buried + held != 52)
        return false;
    if (over300 != (STATUS == kStateGameOver))
        return false;
    // A finished hand has no cards left to hold, and the checks on turns below do not apply to it.
    if (handOver)
        return held == 0;
    if (held == 0 || buriedInARow >= kSeats || buriedInARow > buried)
        return false;
    // Every move takes one card from its seat's hand and the turn goes
    // round: from the seat to move on, no hand holds more than the one
    // before it, and none holds two fewer than another.
    std::size_t most = seats[TURN]->Count();
    for (unsigned k = 1; k < kSeats; ++k) {
        const std::size_t count = seats[(TURN + k) % kSeats]->Count();
        if (count > most || count + 1 < seats[TURN]->Count())
            return false;
        most = count;
    }
    // The seats that buried since the last card played had nothing to play,
    // and nothing they could play has been put down since.
    for (std::uint32_t k = 1; k <= buriedInARow; ++k) {
        // Goes back from the seat before TURN. Adding kSeats keeps the unsigned value from falling
        // below zero: with four seats, one step back from seat 0 gives 3.
        if (CountLegalMoves((TURN + kSeats - k) % kSeats) != 0)
            return false;
    }
    // At the start the seven of spades' holder leads when it must open.
    if (atStart && leadSpades) {
        // The holder of the seven of spades can play it at once, so no burial can come before the
        // first card.
        if (buried != 0)
            return false;
        for (unsigned seat = 0; seat < kSeats; ++seat) {
            if (seats[seat]->FindCard(kSuitSpades, kRankSeven) && TURN != seat)
                return false;
        }
    }
    return true;
}

// An empty queue is fine at any time. Otherwise a seat has one record at most, at its own turn,
// and it must pass the same Judge that will decide when it is applied.
bool Fantan::IsReachableQueue(unsigned seat) const
{
    const Player* player = GetSeat(seat);
    if (!player)
        return false;
    if (player->MoveCount() == 0)
        return true;
    if (STATUS != kStatePlaying || seat != TURN || player->MoveCount() > 1)
        return false;
    const Card* card = nullptr;
    return Judge(seat, ReadMove<MoveRecord>(player->FrontMove()), card) != Verdict::Refuse;
}
