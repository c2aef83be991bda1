/*
 * Runs a two-seat hand of covering and sending, from deal to score, and saves and restores it. The
 * seat in turn queues a move record; ApplyQueuedPlay has Judge test the front one against the
 * table, then ApplySend, ApplyCover or ApplyEndOfCover moves the cards. isSend says which half of
 * an exchange is on, and a cover's end leaves the turn where it is until EndTrick closes the
 * exchange. Each change of turn goes through SetTurn, which also draws both hands up, so a test
 * for an empty hand has to come before it. IsReachable and IsReachableQueue restate these rules
 * for a restored game and must change along with them.
 */
#include "games/table/Durok.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/GameTexts.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "lib/LwHelpers.h"
#include "lib/LwStatusBar.h"
#include "lib/LwXml.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

using namespace LwLibrary;

namespace {

// The game's string block.
constexpr UINT kTextMaker = 10400;
constexpr UINT kTextInternalName = 10401;
constexpr UINT kTextDisplayName = 10402;
constexpr UINT kTextTheirCover = 10403; // "'s turn to cover"
constexpr UINT kTextTheirSend = 10404;  // "'s turn to send"
constexpr UINT kTextYourCover = 10405;  // "Your turn to cover"
constexpr UINT kTextYourSend = 10406;   // "Your turn to send"
constexpr int kRulesPage = 10499;

// The rows of the three-row seat layout.
constexpr std::size_t kRowBottom = 0;
constexpr std::size_t kRowMiddle = 1;
constexpr std::size_t kRowTop = 2;
constexpr std::int32_t kEdgeInset = 10;
constexpr std::int32_t kPileGap = 20;
// The covering card stands this far left of and above the sent card.
constexpr std::int32_t kCoverShift = 10;

} // namespace

// ---- Registry

const wchar_t* Durok::GetName()
{
    return L"Durok";
}

int Durok::GetIndex()
{
    return kIndex;
}

CardGame* Durok::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<Durok>(statusBar, mainWindow, renderer);
}

// ---- Construction

Durok::Durok(LwStatusBar* statusBar_, HWND mainWindow, const CardRenderer* renderer_)
    : CardGame(kTextInternalName, statusBar_, kSeats, kHandSize, 1, mainWindow, kTextMaker, kTextDisplayName,
               renderer_),
      notCoveredMarker(kRankJoker, kSuitNone)
{
    // The marker takes no id of the pack, whatever game numbered cards
    // before: a saved marker then never reads back as a card.
    notCoveredMarker.id = kMarkerId;

    // Every program at a table numbers the pack alike: aces first, then
    // down to the twos, clubs to spades within a rank.
    Card::ResetSerialCounter();
    // The rank is unsigned, so the loop must stop at two: counting down past zero would wrap round
    // and not end.
    for (std::uint32_t rank = kRankAceHigh; rank >= 2; --rank) {
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            deck->AddCard(rank, suit);
    }
    for (unsigned seat = 0; seat < seatCount; ++seat)
        MakeSeat(seat);
    trumpLabel.Create(app);
    trumpLabel.SetText(app.GetResString(kTextTrump));
    deck->SetTooltipCallback(&CardGame::CardCountTooltipCallback);
    deck->spacing = 1;
    deck->gapAfterFirst = true;
    // The cover piles' windows after the sent piles', so that a covering
    // card lies over the card it covers.
    for (std::size_t k = 0; k < kPiles; ++k) {
        sentPiles.push_back(std::make_unique<Hand>(renderer, &app, this));
        // Clicks on the sent piles choose what to cover; the cover piles below get no callback.
        sentPiles.back()->clickCallback = &Durok::SentPileClickCallback;
    }
    for (std::size_t k = 0; k < kPiles; ++k)
        coverPiles.push_back(std::make_unique<Hand>(renderer, &app, this));
    outOfPlay = std::make_unique<Hand>(renderer, &app, this);
    // Last, because it places the seats, the deck, the label and both sets of piles, all of which
    // must exist by now.
    SetPosition(0);
}

Durok::~Durok()
{
    trumpLabel.Destroy();
}

const wchar_t* Durok::GetDisplayName() const
{
    return L"Durok";
}

int Durok::GetRulesResourceId() const
{
    return kRulesPage;
}

// ---- Rules

bool Durok::IsTrump(const Card* card) const
{
    // Without a trump card no card is a trump, so CardPoints and CanCover then go by rank and suit
    // alone.
    return trumpCard && card && card->suit == trumpCard->suit;
}

// The rank, and five more for a trump: a nine counts 9, or 14 in trumps. CheckHandEnd scores with
// it and IsReachable adds up the same way.
std::int32_t Durok::CardPoints(const Card& card) const
{
    return static_cast<std::int32_t>(card.rank) + (IsTrump(&card) ? 5 : 0);
}

// The same suit needs a strictly higher rank, trumps included; across suits only a trump covers.
// The suit test comes first, so a low trump does not cover a higher one. A null card on either
// side gives false.
bool Durok::CanCover(const Card* coverCard, const Card* sentCard) const
{
    if (!coverCard || !sentCard)
        return false;
    if (coverCard->suit == sentCard->suit)
        return coverCard->rank > sentCard->rank;
    return IsTrump(coverCard);
}

// Returns the number of cards when they form a legal send, else 0, which is also the answer for no
// cards. One card is legal, three need a pair and five need two pairs. 7 7 4 gives one pair and so
// 3; 7 7 7 also gives one pair; 7 7 7 7 4 gives two pairs and so 5.
int Durok::SendPattern(const std::vector<const Card*>& cards, std::size_t otherCount)
{
    // A first card of a rank marks it, a second makes a pair and clears the
    // mark, a third marks it again.
    std::array<bool, 16> marked{};
    int pairs = 0;
    for (const Card* card : cards) {
        // Held to the array's bounds: a null card counts in slot 0 and any rank above 15 in slot
        // 15.
        const std::size_t rank = std::min<std::size_t>(card ? card->rank : 0, marked.size() - 1);
        if (marked[rank])
            ++pairs;
        marked[rank] = !marked[rank];
    }
    const std::size_t count = cards.size();
    // A send may not hold more cards than the other hand has to cover them with.
    if (count > otherCount)
        return 0;
    if (count == 1)
        return 1;
    if (count == 3 && pairs == 1)
        return 3;
    if (count == 5 && pairs == 2)
        return 5;
    return 0;
}

// Judges the cards the user has raised now, against the size of the other hand. 0 means they
// cannot be sent, which includes nothing raised.
int Durok::ValidateSend() const
{
    std::vector<const Card*> raised;
    for (const HandEntry& entry : seats[POSITION]->Entries()) {
        if (entry.card->raised)
            raised.push_back(entry.card);
    }
    return SendPattern(raised, seats[opponentSeat]->Count());
}

// The trump card at the bottom counts as stock, so the hand cannot end until it too has been
// drawn.
std::size_t Durok::StockCount() const
{
    return deck->Count();
}

// ---- Table

void Durok::SetPosition(unsigned seat)
{
    // A seat out of range changes nothing.
    if (seat >= seatCount)
        return;
    POSITION = seat;
    opponentSeat = (seat + 1) % kSeats;
    LayoutSeats(3);

    trumpLabel.xFlags = kPlaceLeft;
    trumpLabel.xOffset = kEdgeInset;
    trumpLabel.yFlags = kPlaceTop;
    trumpLabel.yOffset = seatLabelOffset[kRowTop];
    deck->SetHorizontalLayout(kPlaceLeft | kPlaceSpread, kEdgeInset);
    deck->SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[kRowTop]), seatHandOffset[kRowTop]);

    // Without a renderer the width is 0 and the piles stand only the gap apart.
    const int width = renderer && *renderer ? (*renderer)->GetCardWidth() : 0;
    const std::int32_t step = width + kPileGap;
    // From the centre outwards, left before right, so a send of one, three or five stays centred.
    // With cards 80 wide the step is 100 and the piles stand at 0, -100, 100, -200 and 200.
    const std::int32_t offsets[kPiles] = {0, -step, step, -2 * step, 2 * step};
    for (std::size_t k = 0; k < kPiles; ++k) {
        const auto row = static_cast<std::uint32_t>(seatAlign[kRowMiddle]);
        sentPiles[k]->SetHorizontalLayout(kPlaceCentre, offsets[k]);
        sentPiles[k]->SetVerticalLayout(row, seatHandOffset[kRowMiddle]);
        coverPiles[k]->SetHorizontalLayout(kPlaceCentre, offsets[k] - kCoverShift);
        coverPiles[k]->SetVerticalLayout(row, seatHandOffset[kRowMiddle] - kCoverShift);
    }

    auto place = [this](Player& player, std::size_t row) {
        player.SetHorizontalLayout(kPlaceCentre | kPlaceSpread, 0);
        player.SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[row]), seatHandOffset[row]);
        TextWindow& label = player.GetLabel();
        label.xFlags = kPlaceCentre;
        label.xOffset = 0;
        label.yFlags = static_cast<std::uint32_t>(seatAlign[row]);
        label.yOffset = seatLabelOffset[row];
    };
    Player& local = *seats[POSITION];
    Player& other = *seats[opponentSeat];
    place(local, kRowBottom);
    place(other, kRowTop);
    // Both seats are set each time, since the position may have changed: the seat that was the
    // user's must lose its click callback and its raising.
    local.clickCallback = &CardGame::HandClickCallback;
    local.raiseMode = kRaiseMany;
    other.clickCallback = nullptr;
    other.raiseMode = kRaiseNone;

    // Only after all the flags and offsets above are set, so that each place is laid out from its
    // new ones.
    for (auto& player : seats)
        player->Relayout();
    deck->Relayout();
    for (std::size_t k = 0; k < kPiles; ++k) {
        sentPiles[k]->Relayout();
        coverPiles[k]->Relayout();
    }
}

void Durok::LayoutTable(int toolbarHeight)
{
    // Before anything is placed, so that the layout below works from offsets computed anew.
    if (IsGameInProgress())
        SetPosition(POSITION);
    const RECT area = TableArea(toolbarHeight);
    // An area without width places nothing.
    if (area.right <= area.left)
        return;
    LayoutHands(area);
    trumpLabel.Place(area);
    for (std::size_t k = 0; k < kPiles; ++k) {
        sentPiles[k]->Layout(area);
        coverPiles[k]->Layout(area);
    }
}

void Durok::SetColours(const COLORREF* text, const COLORREF* back)
{
    CardGame::SetColours(text, back);
    deck->SetColours(text, back);
    for (std::size_t k = 0; k < kPiles; ++k) {
        sentPiles[k]->SetColours(text, back);
        coverPiles[k]->SetColours(text, back);
    }
    trumpLabel.SetColours(text, back);
}

void Durok::ShowTable()
{
    CardGame::ShowTable();
    trumpLabel.Show(true);
    deck->Show(true);
    for (std::size_t k = 0; k < kPiles; ++k)
        sentPiles[k]->Show(true);
    for (std::size_t k = 0; k < kPiles; ++k)
        coverPiles[k]->Show(true);
    for (auto& player : seats)
        player->Show(true);
    // The hands were drawn up when the turn last passed: a restore in the
    // middle of a cover must not draw the coverer a card.
    if (STATUS == kStatePlaying)
        CardGame::SetTurn(TURN, false);
    // The call above names the base class and so passes by this class's SetTurn, which would have
    // written the text.
    ShowTurnText();
}

void Durok::ResetGame()
{
    CardGame::ResetGame();
    trumpLabel.Show(false);
    for (std::size_t k = 0; k < kPiles; ++k) {
        sentPiles[k]->Show(false);
        coverPiles[k]->Show(false);
    }
}

void Durok::ClearPiles()
{
    // Empties the table and drops the marks together; a mark left behind would make Judge refuse a
    // cover on that pile in the next hand. StartHand and LoadXml both begin from this state.
    for (std::size_t k = 0; k < kPiles; ++k) {
        sentPiles[k]->Clear();
        coverPiles[k]->Clear();
    }
    outOfPlay->Clear();
    notCovered.fill(false);
}

// ---- The deal and the turn

void Durok::StartHand(bool newGame, bool fromNetwork)
{
    // The deal comes first: the sorting, the trump card and the turning up below all read what it
    // leaves in the hands and the stock.
    CardGame::StartHand(newGame, fromNetwork);
    SortHands();
    isSend = true;
    // The bottom card of the shuffled stock, the one dealt last.
    trumpCard = deck->CardAt(0);
    // The trump card lies face up while it is still in the stock, and IsReachable insists on that.
    if (trumpCard)
        trumpCard->isUp = true;
    ClearPiles();
    seats[POSITION]->TurnAllFaceUp();
    // Before ShowTable, which sets the turn and writes the turn text only in a state of play.
    STATUS = kStatePlaying;
    ShowTable();
}

void Durok::SetTurn(unsigned seat, bool)
{
    // Passing the turn is also what refills the hands, both of them, so a sender draws as soon as
    // its send is on the table. Callers set isSend first, because the turn text depends on it.
    CardGame::SetTurn(seat % kSeats, false);
    DrawUp();
    ShowTurnText();
}

void Durok::DrawUp()
{
    // In seat order, not the user's hand first: programs that sit at different positions must give
    // the same stock cards to the same seats. With too few cards for both, seat 0 fills up first.
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        Player& player = *seats[seat];
        bool drew = false;
        // A hand already at or above full size, as after picking up uncovered cards, draws
        // nothing. An empty stock ends the drawing without an error.
        while (player.Count() < kHandSize) {
            Card* card = deck->DealCard();
            if (!card)
                break;
            // The trump card, drawn last, is turned down in the other hand.
            card->isUp = seat == POSITION;
            card->raised = false;
            player.AddCard(card);
            drew = true;
        }
        if (drew)
            SortSeatHand(seat);
    }
}

void Durok::RefreshTurnStatus()
{
    ShowTurnText();
}

void Durok::ShowTurnText()
{
    // During the pause after a cover isSend is still false, so the text goes on naming the cover.
    if (STATUS != kStatePlaying && STATUS != kStateTrickComplete)
        return;
    if (TURN == POSITION) {
        SetPane(1, app.GetResString(isSend ? kTextYourSend : kTextYourCover));
        return;
    }
    SetPane(1, seats[opponentSeat]->GetName() + app.GetResString(isSend ? kTextTheirSend : kTextTheirCover));
}

// ---- Applying moves

bool Durok::Judge(unsigned seat, const DurokMove& record, std::array<bool, kPiles>& taken,
                  std::vector<std::uint32_t>& used, bool& ended) const
{
    // Judges one record against the table and against the records before it, without touching the
    // table. taken, used and ended carry what those earlier records claim: ApplyQueuedPlay starts
    // them empty for its one record, IsReachableQueue hands them from record to record. After a
    // refusal used may already hold some of the record's ids, so a caller stops there.
    if (seat >= seatCount || record.seat != seat || STATUS != kStatePlaying || ended)
        return false;
    const Player& player = *seats[seat];
    auto unused = [&used](std::uint32_t id) { return std::find(used.begin(), used.end(), id) == used.end(); };

    if (record.isSend == 1) {
        // A send must be the only move in its queue, so an earlier cover's card in used refuses
        // it.
        if (!isSend || record.pile != 0 || !used.empty())
            return false;
        const std::size_t count = record.count;
        // Tested before the loop, which relies on it to tell named slots from empty ones.
        if (count != 1 && count != 3 && count != 5)
            return false;
        std::vector<const Card*> cards;
        for (std::size_t i = 0; i < kPiles; ++i) {
            const std::uint32_t id = record.cardIds[i];
            // Slots past the count must be zero: a send of three leaves the last two empty, and a
            // stray id there refuses the record.
            if (i >= count) {
                if (id != 0)
                    return false;
                continue;
            }
            // Zero stands for no card and is not looked up. An id the hand lacks, or one named
            // twice, refuses the record.
            const Card* card = id != 0 ? player.FindCardById(id) : nullptr;
            if (!card || !unused(id))
                return false;
            used.push_back(id);
            cards.push_back(card);
        }
        // The same pattern rule the user's send met in ValidateSend, now on the cards named in the
        // record rather than on the raised ones.
        if (SendPattern(cards, seats[(seat + 1) % kSeats]->Count()) != static_cast<int>(count))
            return false;
        ended = true; // nothing follows a send in the seat's turn
        return true;
    }
    // Any value other than 0 or 1 is refused here, as is a cover while a send is due.
    if (record.isSend != 0 || isSend)
        return false;
    // No card means the end of the cover; all but the seat must then be zero. Nothing may follow
    // it in the queue.
    if (record.count == 0) {
        if (record.pile != 0 || std::any_of(std::begin(record.cardIds), std::end(record.cardIds),
                                            [](std::uint32_t id) { return id != 0; }))
            return false;
        ended = true;
        return true;
    }
    const std::size_t k = record.pile;
    // A cover names one card for a pile that holds a sent card and is neither covered, marked nor
    // claimed by an earlier record. The range test on k stands before the tests that index with
    // it.
    if (record.count != 1 || k >= kPiles || sentPiles[k]->Count() == 0 || coverPiles[k]->Count() != 0 ||
        notCovered[k] || taken[k])
        return false;
    // The id sits in the slot of its own pile, so a cover of pile 2 has its card in cardIds[2] and
    // zeros elsewhere.
    for (std::size_t i = 0; i < kPiles; ++i) {
        if (i != k && record.cardIds[i] != 0)
            return false;
    }
    const std::uint32_t id = record.cardIds[k];
    const Card* card = id != 0 ? player.FindCardById(id) : nullptr;
    if (!card || !unused(id) || !CanCover(card, sentPiles[k]->TopCard()))
        return false;
    taken[k] = true;
    used.push_back(id);
    return true;
}

void Durok::ApplyQueuedPlay(unsigned seat)
{
    // Applies only the front record; further covers in the queue wait for later calls. Each is
    // judged again at that point, since the table has changed under it.
    Player* player = GetSeat(seat);
    if (!player || player->MoveCount() == 0)
        return;
    const DurokMove record = ReadMove<DurokMove>(player->FrontMove());
    std::array<bool, kPiles> taken{};
    std::vector<std::uint32_t> used;
    bool ended = false;
    if (!Judge(seat, record, taken, used, ended)) {
        RefuseMove(seat);
        return;
    }
    // The record was read into a local, so it is still good after the queue lets go of its own.
    player->PopMove();
    if (record.isSend)
        ApplySend(seat, record);
    else if (record.count == 0)
        ApplyEndOfCover(seat);
    else
        ApplyCover(seat, record);
}

void Durok::ApplySend(unsigned seat, const DurokMove& record)
{
    Player& player = *seats[seat];
    // Exactly the cards the record names, in its order: whatever else is
    // raised now (the user may raise cards at any time) stays in the hand,
    // and pile k is the same card on every program.
    for (const HandEntry& entry : player.Entries())
        entry.card->raised = false;
    for (std::size_t i = 0; i < record.count && i < kPiles; ++i) {
        Card* card = player.FindCardById(record.cardIds[i]);
        if (!card)
            continue;
        player.RemoveCard(card);
        card->isUp = true;
        sentPiles[i]->AddCard(card);
    }
    player.Relayout();
    // Before SetTurn, whose text for the other seat must already speak of covering.
    isSend = false;
    // Before SetTurn draws cards: a hand emptied with the stock gone has won, while one emptied
    // with stock left plays on and is refilled. On a win the turn stays with the sender, where
    // IsReachable looks for the winner.
    if (player.Count() == 0 && CheckHandEnd())
        return;
    SetTurn((seat + 1) % kSeats, false);
    PlayCardSound();
}

void Durok::ApplyCover(unsigned seat, const DurokMove& record)
{
    // Neither the turn nor isSend changes, so the seat may cover further piles until it ends its
    // cover. Even a hand emptied here is not the end yet; CloseExchange tests for that.
    Player& player = *seats[seat];
    const std::size_t k = record.pile;
    Card* card = player.FindCardById(record.cardIds[k]);
    if (!card)
        return;
    player.RemoveCard(card);
    card->raised = false;
    card->isUp = true;
    coverPiles[k]->AddCard(card);
    player.Relayout();
}

void Durok::ApplyEndOfCover(unsigned seat)
{
    // Only marks what was left uncovered; the cards stay on the table until CloseExchange moves
    // them. With three sent and piles 0 and 2 covered, only pile 1 is marked.
    for (std::size_t k = 0; k < kPiles; ++k) {
        if (sentPiles[k]->Count() > 0 && coverPiles[k]->Count() == 0)
            notCovered[k] = true;
    }
    // The user sees what the computer leaves before it is picked up.
    if (seat != POSITION)
        DELAY = kTrickPauseTicks;
    STATUS = kStateTrickComplete;
}

void Durok::EndTrick()
{
    // The turn is still the coverer's, as ApplyEndOfCover does not pass it on.
    CloseExchange(TURN);
}

void Durok::CloseExchange(unsigned seat)
{
    // Settles the table for the coverer's seat: covered pairs leave play and the other sent cards
    // go into its hand. With three sent and two covered, four cards go out of play, one is picked
    // up, and the other seat sends again.
    if (seat >= seatCount)
        return;
    Player& player = *seats[seat];
    bool allCovered = true;
    for (std::size_t k = 0; k < kPiles; ++k) {
        Hand& sent = *sentPiles[k];
        Hand& cover = *coverPiles[k];
        if (Card* covering = cover.RemoveCard(nullptr)) {
            // The sent card and its cover leave play for the rest of the hand.
            while (Card* card = sent.RemoveCard(nullptr))
                outOfPlay->AddCard(card);
            // Sent card and cover go out together, which keeps the count out of play even, as
            // IsReachable requires.
            outOfPlay->AddCard(covering);
        }
        notCovered[k] = false;
        // A covered pile is already empty here, so any card found was not covered: the seat takes
        // it and loses the right to send next.
        while (Card* card = sent.RemoveCard(nullptr)) {
            allCovered = false;
            card->isUp = seat == POSITION;
            player.AddCard(card);
        }
    }
    // The hand can be empty only when everything was covered. It must be tested before SetTurn
    // draws cards; on a win isSend stays false and the turn stays here, both of which IsReachable
    // expects of a finished hand.
    if (player.Count() == 0 && CheckHandEnd())
        return;
    SortSeatHand(seat);
    isSend = true;
    STATUS = kStatePlaying;
    // A seat that covered everything sends next; otherwise the seat that sent does so again.
    // isSend and STATUS are set above because the turn text reads both.
    SetTurn(allCovered ? seat : (seat + 1) % kSeats, false);
    PlayCardSound();
}

bool Durok::CheckHandEnd()
{
    // Callers come here only with an empty hand, for the choice of winner below takes the other
    // seat whenever the user still holds cards. While stock is left the hand goes on and nothing
    // is changed.
    if (StockCount() > 0)
        return false;
    Player& local = *seats[POSITION];
    Player& other = *seats[opponentSeat];
    Player& winner = local.Count() == 0 ? local : other;
    std::int32_t points = 0;
    // The winner's own hand is empty and adds nothing. A loser with a plain ten and a trump six,
    // facing a sent four, gives 10 + 11 + 4 = 25.
    for (const Player* hand : {&other, &local}) {
        for (const HandEntry& entry : hand->Entries())
            points += CardPoints(*entry.card);
    }
    // When a send ended the hand its cards are still on the table and count too; after a close
    // these piles are empty.
    for (const auto& sent : sentPiles) {
        if (const Card* card = sent->TopCard())
            points += CardPoints(*card);
    }
    winner.score += points;
    RefreshScoresWindow();
    DELAY = kTrickPauseTicks;
    STATUS = kStateHandOver;
    return true;
}

// ---- Saved state

void Durok::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"DUROK");
    CardGame::SaveXml(writer);
    for (std::size_t k = 0; k < kPiles; ++k) {
        // The index precedes the pile's two hands because LoadXml files each hand under the last
        // index it has read.
        writer.WriteUInt(L"INDEX", static_cast<std::uint32_t>(k));
        writer.BeginElement(L"COVER");
        if (notCovered[k]) {
            // The marker as a card of its own id, which no card of the pack has.
            writer.BeginElement(L"HAND");
            writer.BeginElement(L"CARDS");
            deck->WriteCard(writer, &notCoveredMarker);
            writer.EndElement();
            writer.WriteBool(L"VISIBLE", coverPiles[k]->visible);
            writer.WriteUInt(L"FORCE", coverPiles[k]->force);
            writer.EndElement();
        } else {
            coverPiles[k]->SaveXml(writer, *deck);
        }
        writer.EndElement();
        writer.BeginElement(L"SENT");
        sentPiles[k]->SaveXml(writer, *deck);
        writer.EndElement();
    }
    writer.BeginElement(L"TRUMPCARD");
    // A second mention of a card that also lies in the stock, a hand or a pile, so it is written
    // apart from the places that hold cards.
    deck->WriteCard(writer, trumpCard);
    writer.EndElement();
    writer.WriteBool(L"ISSEND", isSend);
    // Out of play, but cards of the pack all the same.
    writer.BeginElement(L"DISCARDS");
    outOfPlay->SaveXml(writer, *deck);
    writer.EndElement();
    writer.EndElement();
}

bool Durok::ReadCoverHand(LwXml& reader, std::size_t k)
{
    // Starts just inside the HAND element and returns true at its closing tag. An empty pile reads
    // as neither card nor mark; elements other than the cards are passed over.
    Hand& pile = *coverPiles[k];
    bool inCards = false;
    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"HAND")) {
            if (end)
                return true;
        } else if (StrEqualsIgnoreCase(name, L"CARDS")) {
            inCards = !end;
        } else if (StrEqualsIgnoreCase(name, L"CARD") && inCards && !end) {
            // Every element's text is read: a damaged one ends the restore.
            Deck::SavedCard saved;
            if (!Deck::ReadSavedCard(reader, saved, true))
                return false;
            // One card a pile: the marker, or the card that covers.
            if (notCovered[k] || pile.Count() > 0)
                return false;
            if (saved.hasId && saved.id == kMarkerId) {
                // The marker's id alone is not enough: rank and suit must be the marker's too.
                if (saved.rank != notCoveredMarker.rank || saved.suit != notCoveredMarker.suit)
                    return false;
                notCovered[k] = true;
                continue;
            }
            // Any other card is one of the pack, taken as the deck reads it.
            Card* found = deck->TakeSavedCard(saved);
            if (!found)
                return false;
            pile.AddCard(found);
        }
    }
    // The input ran out before the hand was closed.
    return false;
}

bool Durok::LoadXml(LwXml& reader)
{
    // Starts from an empty table and fills it as the elements arrive. A false return leaves what
    // was read so far in place.
    ClearPiles();
    trumpCard = nullptr;
    isSend = false;
    bool sawCardGame = false;
    std::array<bool, kPiles> sawCover{};
    std::array<bool, kPiles> sawSent{};
    bool sawDiscards = false;
    std::uint32_t index = 0;
    // Which element the reader is in: HAND appears under several parents, and only this tells
    // where its cards belong.
    enum class Inside { None, Cover, Sent, Trump, Discards } inside = Inside::None;

    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"DUROK")) {
            if (!end)
                continue;
            // A partly written element, or one that leaves a pile out, is
            // no game this program could have saved.
            const auto all = [](const std::array<bool, kPiles>& seen) {
                return std::all_of(seen.begin(), seen.end(), [](bool b) { return b; });
            };
            // Success comes only at the closing tag, and only when the base section, a cover and a
            // sent hand for each pile, the trump card and the discards have been read.
            return sawCardGame && all(sawCover) && all(sawSent) && trumpCard && sawDiscards;
        }
        if (StrEqualsIgnoreCase(name, L"CARDGAME")) {
            if (end)
                continue;
            if (!CardGame::LoadXml(reader))
                return false;
            sawCardGame = true;
        } else if (StrEqualsIgnoreCase(name, L"COVER")) {
            inside = end ? Inside::None : Inside::Cover;
        } else if (StrEqualsIgnoreCase(name, L"SENT")) {
            inside = end ? Inside::None : Inside::Sent;
        } else if (StrEqualsIgnoreCase(name, L"TRUMPCARD")) {
            inside = end ? Inside::None : Inside::Trump;
        } else if (StrEqualsIgnoreCase(name, L"DISCARDS")) {
            inside = end ? Inside::None : Inside::Discards;
        } else if (end) {
            continue;
        } else if (StrEqualsIgnoreCase(name, L"INDEX")) {
            index = ReadSavedNumber(reader, L"INDEX");
        } else if (StrEqualsIgnoreCase(name, L"HAND")) {
            if (inside == Inside::Cover || inside == Inside::Sent) {
                // The index comes from the file, so it is tested before it selects a pile.
                if (index >= kPiles)
                    return false;
                auto& seen = inside == Inside::Cover ? sawCover : sawSent;
                // A second hand for the same pile is refused rather than added to the first.
                if (seen[index])
                    return false;
                const bool read = inside == Inside::Cover ? ReadCoverHand(reader, index)
                                                          : sentPiles[index]->LoadXml(reader, *deck);
                if (!read)
                    return false;
                seen[index] = true;
            } else if (inside == Inside::Discards) {
                if (sawDiscards || !outOfPlay->LoadXml(reader, *deck))
                    return false;
                sawDiscards = true;
            }
        } else if (StrEqualsIgnoreCase(name, L"CARD")) {
            if (inside == Inside::Trump) {
                trumpCard = deck->ReadCard(reader);
                if (!trumpCard)
                    return false;
            }
        } else if (StrEqualsIgnoreCase(name, L"ISSEND")) {
            const wchar_t* raw = reader.ReadText(L"ISSEND");
            isSend = raw && LwXml::ReadBool(raw);
        }
    }
    return false;
}

void Durok::CardPlaces(std::vector<const BaseHand*>& places) const
{
    // The places that hold cards besides those the base class lists. The trump card is only a
    // pointer to a card in one of them, and a not-covered mark is a flag, so neither has an entry.
    CardGame::CardPlaces(places);
    for (std::size_t k = 0; k < kPiles; ++k) {
        places.push_back(coverPiles[k].get());
        places.push_back(sentPiles[k].get());
    }
    places.push_back(outOfPlay.get());
}

bool Durok::IsReachable() const
{
    // Asks whether play could have led to the restored state. The common tests come first: status,
    // card faces, then the shape of the piles. After that a finished hand, a send due and a cover
    // under way each have their own rules.
    if (!CardGame::IsReachable())
        return false;
    // Saving is offered only while a game is in progress.
    const bool playing = STATUS == kStatePlaying || STATUS == kStateTrickComplete;
    const bool over = STATUS == kStateHandOver || STATUS == kStateGameOver;
    if (!playing && !over)
        return false;
    if (cardsPerDeal != kHandSize || seatCount != kSeats || (STATUS == kStateGameOver ? GAME != 0 : GAME != 1))
        return false;
    // The seats are placed only once the restore is taken.
    const unsigned local = POSITION;
    const unsigned other = (POSITION + 1) % kSeats;
    const Player& mine = *seats[local];
    const Player& theirs = *seats[other];
    if (!trumpCard || TURN >= kSeats)
        return false;

    // True when all cards of the place face the given way and, unless mayRaise is set, none is
    // raised. An empty place passes.
    auto all = [](const BaseHand& hand, bool up, bool mayRaise) {
        return std::all_of(hand.Entries().begin(), hand.Entries().end(), [&](const HandEntry& entry) {
            return entry.card->isUp == up && (mayRaise || !entry.card->raised);
        });
    };
    // The stock face down but for the trump card at its bottom.
    for (std::size_t i = 0; i < deck->Count(); ++i) {
        // Once the trump card has been drawn, every card left here must be face down; while it is
        // in the stock it must be card 0.
        const Card* card = deck->CardAt(i);
        if (card->raised || card->isUp != (card == trumpCard) || (card == trumpCard && i != 0))
            return false;
    }
    // The user's cards face up, any of them raised; the other hand face
    // down, raised only as its queued records name them (IsReachableQueue).
    if (!all(mine, true, true) || !all(theirs, false, true) || !all(*outOfPlay, true, false))
        return false;
    if (outOfPlay->Count() % 2 != 0)
        return false;

    // Counts the sent cards and so is also the next pile that may hold one. Cards on piles 0 and 2
    // with pile 1 empty fail at k = 2, where the count is still 1.
    std::size_t sent = 0;
    std::size_t covers = 0;
    std::vector<const Card*> sentCards;
    for (std::size_t k = 0; k < kPiles; ++k) {
        const Hand& s = *sentPiles[k];
        const Hand& c = *coverPiles[k];
        if (s.Count() > 1 || c.Count() > 1 || !all(s, true, false) || !all(c, true, false))
            return false;
        // A send fills the piles from the first.
        if (s.Count() == 1 && sent != k)
            return false;
        if (s.Count() == 1) {
            ++sent;
            sentCards.push_back(s.TopCard());
        } else if (c.Count() > 0 || notCovered[k]) {
            return false;
        }
        if (c.Count() > 0) {
            // A covered pile carries no mark, and its cover must be one that CanCover would have
            // allowed.
            if (notCovered[k] || !CanCover(c.TopCard(), s.TopCard()))
                return false;
            ++covers;
        }
        // Marks only between the end of a cover and the close, on every
        // pile left uncovered.
        if (notCovered[k] != (STATUS == kStateTrickComplete && s.Count() == 1 && c.Count() == 0))
            return false;
    }

    // Both ways a hand ends return before the turn passes, so TURN names the winner.
    if (over) {
        // The first hand out of cards once the stock is gone wins what is
        // left: the other hand and the sent cards.
        if (StockCount() > 0 || isSend || covers > 0)
            return false;
        const Player& winner = *seats[TURN];
        const Player& loser = *seats[(TURN + 1) % kSeats];
        if (winner.Count() != 0 || loser.Count() == 0 || loser.score != 0)
            return false;
        // A send of the last cards ends it, or a close with all covered.
        if (sent != 0 && SendPattern(sentCards, loser.Count()) != static_cast<int>(sent))
            return false;
        // The sum CheckHandEnd made, taken again: the winner's score must equal it exactly.
        std::int32_t points = 0;
        for (const HandEntry& entry : loser.Entries())
            points += CardPoints(*entry.card);
        for (const Card* card : sentCards)
            points += CardPoints(*card);
        return winner.score == points;
    }

    // Points are given only at the end of the hand, so until then both scores are 0.
    if (mine.score != 0 || theirs.score != 0)
        return false;
    const Player& mover = *seats[TURN];
    const Player& waiting = *seats[(TURN + 1) % kSeats];
    if (isSend) {
        // Both hands drawn up; nothing on the table.
        if (STATUS != kStatePlaying || sent != 0 || mover.Count() == 0 || waiting.Count() == 0)
            return false;
        // While stock is left both hands are at least full; they may be larger after picking up
        // cards.
        return StockCount() == 0 || (mover.Count() >= kHandSize && waiting.Count() >= kHandSize);
    }
    // A send of one, three or five the coverer could take, the sender drawn
    // up after it.
    if (sent == 0 || SendPattern(sentCards, mover.Count() + covers) != static_cast<int>(sent) ||
        waiting.Count() == 0)
        return false;
    // Full hands are measured the same way: the coverer had its covers in hand when the hands were
    // last drawn up.
    return StockCount() == 0 || (waiting.Count() >= kHandSize && mover.Count() + covers >= kHandSize);
}

bool Durok::IsReachableQueue(unsigned seat) const
{
    // Tests a restored queue by judging its records in order, as if each earlier one had been
    // accepted. Two covers of one pile, or two with the same card, fail although each would pass
    // alone.
    const Player* player = GetSeat(seat);
    if (!player)
        return false;
    const bool computer = seat != POSITION;
    std::vector<std::uint32_t> used;
    if (player->MoveCount() > 0) {
        // Moves are made only by the seat to act, and applied in its turn.
        if (STATUS != kStatePlaying || seat != TURN)
            return false;
        std::array<bool, kPiles> taken{};
        bool ended = false;
        for (std::size_t i = 0; i < player->MoveCount(); ++i) {
            if (!Judge(seat, ReadMove<DurokMove>(player->MoveAt(i)), taken, used, ended))
                return false;
        }
    }
    // The user may raise cards at any time, so their state says nothing about the queue.
    if (!computer)
        return true;
    // The computer raises exactly the cards it names, until they are applied.
    for (const HandEntry& entry : player->Entries()) {
        // With an empty queue no id is in used, so no card of the computer's may be raised.
        const bool named = std::find(used.begin(), used.end(), entry.card->id) != used.end();
        if (entry.card->raised != named)
            return false;
    }
    return true;
}

std::size_t Durok::MoveRecordLength() const
{
    // Taken from the struct, as is the offset of the seat below, so that a change to DurokMove
    // carries over to both.
    return sizeof(DurokMove);
}

std::size_t Durok::MoveRecordSeatOffset() const
{
    return offsetof(DurokMove, seat);
}

// ---- The user's actions

void Durok::OnCardClicked(Card* card)
{
    BusyGuard guard(busy);
    if (STATUS != kStatePlaying) {
        DELAY = 0; // a click ends a pause
        return;
    }
    Player& local = *seats[POSITION];
    // Only cards of the user's own hand can be raised; a click on any other card does nothing. No
    // record is made here.
    if (!card || !local.FindCardById(card->id))
        return;
    // Whoever's turn it is: the raised cards are only a choice.
    local.ToggleRaised(card);
    local.Relayout();
}

void Durok::OnRightClick()
{
    // The right click completes the user's choice: it sends the raised cards, or ends the cover
    // when the user is covering.
    BusyGuard guard(busy);
    DELAY = 0;
    if (!IsUsersTurnAtClick())
        return;
    if (seats[POSITION]->MoveCount() > 0)
        return; // the move waits for the tick
    if (isSend) {
        if (ValidateSend() == 0)
            ShowMessageById(kTextNotLegal);
        else
            SubmitSend(POSITION, true);
        return;
    }
    // Without a card the record means the end of the cover, whatever cards are still raised.
    SubmitCover(POSITION, nullptr, 0, true);
}

void Durok::SentPileClickCallback(void* game, BaseHand*, Card* card)
{
    if (game)
        static_cast<Durok*>(game)->OnSentCardClicked(card);
}

void Durok::QueuedNames(unsigned seat, std::array<bool, kPiles>& piles, std::vector<std::uint32_t>& cards,
                        bool& sendOrEnd) const
{
    // Collects the piles and card ids the seat's waiting records claim, without judging them. A
    // queued cover of pile 2 with card 17 sets piles[2] and adds 17. The caller must pass a valid
    // seat.
    piles.fill(false);
    cards.clear();
    sendOrEnd = false;
    const Player& player = *seats[seat];
    for (std::size_t i = 0; i < player.MoveCount(); ++i) {
        const DurokMove record = ReadMove<DurokMove>(player.MoveAt(i));
        if (record.isSend || record.count == 0) {
            sendOrEnd = true;
        } else if (record.pile < kPiles) {
            piles[record.pile] = true;
            cards.push_back(record.cardIds[record.pile]);
        }
    }
}

void Durok::OnSentCardClicked(Card* card)
{
    BusyGuard guard(busy);
    if (STATUS != kStatePlaying) {
        DELAY = 0;
        return;
    }
    // A click on a sent card counts only while the user is the one covering.
    if (TURN != POSITION || isSend || !card)
        return;
    // What is already on its way decides: nothing after a send or an end
    // of the cover, no pile twice, no card twice.
    std::array<bool, kPiles> named{};
    std::vector<std::uint32_t> namedCards;
    bool sendOrEnd = false;
    QueuedNames(POSITION, named, namedCards, sendOrEnd);
    if (sendOrEnd)
        return;
    std::size_t k = 0;
    // Finds the pile from the clicked card's id; a card in none of the piles leaves k at kPiles,
    // and the click is dropped.
    while (k < kPiles && !sentPiles[k]->FindCardById(card->id))
        ++k;
    if (k == kPiles || named[k] || coverPiles[k]->Count() > 0 || notCovered[k])
        return;
    Card* raised = nullptr;
    for (const HandEntry& entry : seats[POSITION]->Entries()) {
        // A card already queued as a cover stays raised in the hand until it is applied, so it is
        // passed over here. With several free cards raised, the first in hand order is taken.
        if (entry.card->raised &&
            std::find(namedCards.begin(), namedCards.end(), entry.card->id) == namedCards.end()) {
            raised = entry.card;
            break;
        }
    }
    if (!raised)
        return;
    if (CanCover(raised, card))
        SubmitCover(POSITION, raised, static_cast<unsigned>(k), true);
    else
        ShowMessageById(kTextNotLegal);
}

void Durok::SubmitSend(unsigned seat, bool send)
{
    const Player* player = GetSeat(seat);
    if (!player)
        return;
    // Starts all zero, and Judge depends on it: in a send the pile and the slots past the count
    // must be zero.
    DurokMove record{};
    record.isSend = 1;
    record.seat = static_cast<std::uint8_t>(seat);
    for (const HandEntry& entry : player->Entries()) {
        // Card i of the record goes to pile i, in hand order. The limit only guards the array:
        // OnRightClick calls ValidateSend first, which refuses more than five cards.
        if (entry.card->raised && record.count < kPiles)
            record.cardIds[record.count++] = entry.card->id;
    }
    SubmitMoveRecord(ToMoveBuffer(record), send);
}

void Durok::SubmitCover(unsigned seat, Card* card, unsigned pile, bool send)
{
    // A null card leaves count, pile and ids at zero, which Judge reads as the end of the cover.
    // The pile is range-tested even then.
    if (!GetSeat(seat) || pile >= kPiles)
        return;
    DurokMove record{};
    record.seat = static_cast<std::uint8_t>(seat);
    if (card) {
        record.count = 1;
        record.pile = static_cast<std::uint8_t>(pile);
        // In the pile's own slot, not the first one, since that is where Judge and ApplyCover look
        // for it.
        record.cardIds[pile] = card->id;
    }
    SubmitMoveRecord(ToMoveBuffer(record), send);
}
