// Canasta's computer player: the whole turn in one call (bonus cards, the
// pile or the stock, melds and lay-offs, the discard), through the same
// rule operations the user's moves take. Its random choices draw from the
// game's generator in a fixed order, so every program of a table that
// computes a computer seat makes the same choices.
#include "games/table/Canasta.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/GameTexts.h"
#include "framework/Player.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The loops over ranks count down from kRankAceHigh and stop here, so they start no meld of twos
// or threes.
constexpr std::uint32_t kLowestMeldRank = 4;

// The computer tries melds by raising and lowering cards, many times over in
// a turn; sent as they are, a seat's records would take hundreds of ticks
// that change nothing. Between two other records only the raised cards
// count (a meld takes them in card-id order): each card toggled an odd
// number of times is toggled once, at its first toggle.
std::vector<CanastaMove> WithoutCancelledToggles(const std::vector<CanastaMove>& moves)
{
    std::vector<CanastaMove> kept;
    std::vector<CanastaMove> toggles;
    // Settles one run of toggles, those between two other records. For cards A, B, A it keeps B
    // alone; for A, B, A, A it keeps A and then B, A standing at its first toggle.
    auto flush = [&] {
        for (std::size_t i = 0; i < toggles.size(); ++i) {
            bool first = true;
            std::size_t count = 0;
            for (std::size_t j = 0; j < toggles.size(); ++j) {
                if (toggles[j].value != toggles[i].value)
                    continue;
                // Turns false as soon as an earlier toggle of the same card is met, so a card
                // toggled three times is still kept once.
                first = first && j >= i;
                ++count;
            }
            if (first && count % 2 == 1)
                kept.push_back(toggles[i]);
        }
        // Each run is counted by itself, since a meld or discard between two toggles of one card
        // makes both of them matter.
        toggles.clear();
    };
    for (const CanastaMove& move : moves) {
        if (static_cast<CanastaMoveKind>(move.kind) == CanastaMoveKind::ToggleCard) {
            toggles.push_back(move);
            continue;
        }
        flush();
        kept.push_back(move);
    }
    // Toggles after the last other record have nothing behind them to trigger the flush in the
    // loop.
    flush();
    return kept;
}

} // namespace

// Takes one step for the seat whose turn it is: queue records for a person, answer a pending ask
// to go out, or play a whole computer turn.
void Canasta::ComputerPlay(unsigned seat)
{
    // Layouts stay held for the whole call, and the destructor releases them on every way out, the
    // early returns included.
    struct Held {
        Canasta& game;
        explicit Held(Canasta& g) : game(g) { game.HoldLayouts(true); }
        ~Held() { game.HoldLayouts(false); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
    } held(*this);
    // A person's seat played by the computer's choice at an online table:
    // move records, as his clicks would make them.
    if (!seats[seat]->isComputer && connection) {
        ComputeMovesFor(seat);
        return;
    }
    // The turn waits for the partner's answer; a partner who has become a
    // computer seat meanwhile answers now.
    if (askFinish == 7) {
        const unsigned partner = (seat + 2) % kSeats;
        // An empty queue is required so that no second answer is queued while the first still
        // waits to be applied. The answer goes under the asking seat, not the partner's.
        if (seats[partner]->isComputer && seats[seat]->MoveCount() == 0)
            SubmitMove(seat,
                       ComputerAgreesToGoOut(partner) ? CanastaMoveKind::AnswerYes : CanastaMoveKind::AnswerNo, 0,
                       false);
        return;
    }
    // A meld takes whatever is raised, so cards left raised from before would slip into the first
    // one.
    LowerAll(seat);
    const bool acted = ComputerTurn(seat);
    // Wherever ComputerTurn returns false, STATUS has already left kStatePlaying, so this covers a
    // turn that ended normally but left no cards.
    if (acted && seats[seat]->Count() == 0 && STATUS == kStatePlaying) {
        DELAY = kHandPauseTicks;
        SetPane(1, app.GetResString(kTextHandOver));
        STATUS = kStateHandOver;
    }
}

// Plays bonus cards, draw or pile, melds and discard in that order. True means the turn has passed
// on or waits for the partner's answer; false means the hand has ended, with STATUS already
// changed.
bool Canasta::ComputerTurn(unsigned seat)
{
    Player& hand = *seats[seat];
    const unsigned team = TeamOfSeat(seat);
    LayBonusCards(seat);
    bool meld = false;
    if (needDraw) {
        // Cleared before the choice is made, so a turn taken up again after the partner's answer
        // goes on to melding instead of drawing twice.
        needDraw = false;
        Card* top = discardPile->TopCard();
        if (top && discardPile->Count() > 0 && hand.Count() >= 2 && ShouldMeld(seat, top)) {
            bool take = true;
            const std::size_t stock = deck->Count();
            // With fewer than 8 cards in the stock, 4 to 6 sevens or aces, counting those in the
            // pile, keep the seat from taking it where such melds are allowed. Seven would fill a
            // canasta, and three or fewer do not count here.
            if (stock < 8) {
                auto special = [&](std::uint32_t rank) {
                    const std::size_t n = CountRankHeld(seat, rank, true);
                    return n > 3 && n < 7;
                };
                if ((allowSevens && special(7)) || (allowAces && special(kRankAceHigh)))
                    take = false;
            }
            // An ace on top is left lying unless hand and pile together hold five, the same number
            // TryInitialMeld asks for before it melds aces.
            if (take && allowAces && top->rank == kRankAceHigh && CountRankHeld(seat, kRankAceHigh, true) < 5)
                take = false;
            // An open partnership needs just two matching cards, which make three with the top
            // one. Raising them records their toggles, so the TakePile record follows them in the
            // queue.
            if (take && openingNeed[team] <= 0) {
                ShowCardCount(seat);
                std::size_t raised = 0;
                for (const HandEntry& entry : hand.Entries()) {
                    if (raised < 2 && entry.card->rank == top->rank) {
                        ComputerRaise(seat, entry.card);
                        ++raised;
                    }
                }
                meld = raised >= 2 && TakeDiscardPile(seat);
                if (meld)
                    Record(seat, CanastaMoveKind::TakePile, 0);
            } else if (take) {
                // Before the opening, the pile can be taken only if the rest of the hand covers
                // what the top card's meld leaves of the requirement. At most six matching cards
                // are set aside, since the top card makes seven.
                std::vector<Card*> collected;
                for (const HandEntry& entry : hand.Entries()) {
                    if (collected.size() < 6 && entry.card->rank == top->rank)
                        collected.push_back(entry.card);
                }
                if (collected.size() >= 2) {
                    // Points the top card's meld will bring. With 50 needed, a king on top and two
                    // kings in hand, 30 is subtracted and the other melds must bring 20.
                    std::int32_t subtracted = CardPoints(*top);
                    for (Card* card : collected) {
                        card->raised = false;
                        // Out of the hand, these cards cannot be used by TryInitialMeld for a meld
                        // of its own and so be counted twice.
                        hand.RemoveCard(card);
                        subtracted += CardPoints(*card);
                    }
                    openingNeed[team] -= subtracted;
                    const bool planned = TryInitialMeld(seat);
                    for (Card* card : collected)
                        hand.AddCard(card);
                    // TryInitialMeld has already returned its melds to the hand, but it sorted and
                    // counted while the collected cards were missing, so the count is shown again.
                    if (!planned) {
                        ShowCardCount(seat);
                        openingNeed[team] = MinimumInitialMeld(team);
                    } else {
                        for (Card* card : collected)
                            ComputerRaise(seat, card);
                        // The trial credit is taken back before the real take. In the example,
                        // other melds worth 25 leave 20 - 25 = -5, and adding 30 gives 25 still
                        // owed, which the kings must cover.
                        openingNeed[team] += subtracted;
                        if (TakeDiscardPile(seat)) {
                            Record(seat, CanastaMoveKind::TakePile, 0);
                            ShowCardCount(seat);
                            meld = true;
                        } else {
                            // The pile was refused after the opening melds were laid. The value
                            // kSlots, 8, stands for every meld of this turn, and the loops below
                            // do to the table what that record asks for.
                            Record(seat, CanastaMoveKind::TakeBack, static_cast<std::uint32_t>(kSlots));
                            for (auto& slot : meldSlots[team]) {
                                while (Card* card = slot->RemoveCard(nullptr)) {
                                    card->raised = false;
                                    // Cards going back into a hand lie face up just for the seat
                                    // shown at this table.
                                    card->isUp = seat == POSITION;
                                    hand.AddCard(card);
                                }
                                slot->Relayout();
                            }
                            for (auto& status : meldStatus[team])
                                status = 0;
                            SortSeat(seat);
                            ShowCardCount(seat);
                            openingNeed[team] = MinimumInitialMeld(team);
                        }
                    }
                }
            }
        }
        if (!meld) {
            // An empty stock ends the hand without any record. ComputeMovesFor adds moves of its
            // own when a person's computed turn stops here.
            if (deck->Count() == 0) {
                STATUS = kStateHandOver;
                return false;
            }
            Record(seat, CanastaMoveKind::Draw, 0);
            DrawCard(seat);
            // The drawn card may itself be a bonus card, which has to be laid and replaced before
            // melding starts.
            LayBonusCards(seat);
        }
    }
    if (STATUS != kStatePlaying)
        return false;
    // MeldStep can report work it merely tried, so the number of rounds is limited rather than
    // left to its result.
    for (int step = 0; step < kMeldSteps; ++step) {
        if (!MeldStep(seat) || STATUS != kStatePlaying)
            break;
        // Further rounds are for large hands, such as after taking the pile. With initialCards at
        // 11, a hand of 11 or fewer gets one step, while one of 20 goes on until it shrinks or the
        // slots are full.
        if (hand.Count() <= initialCards || FirstEmptySlot(seat) >= kSlots)
            break;
    }
    if (STATUS != kStatePlaying)
        return false;
    // A meld that would go out has asked the partner. The seat keeps the turn and does not discard
    // until the answer is applied.
    if (AskPending(seat))
        return true;
    // The last cards went into melds, so nothing is left to discard and the hand is over.
    if (hand.Count() == 0) {
        STATUS = kStateHandOver;
        return false;
    }
    // False here means that the last card has gone or that no card may be discarded; both end the
    // hand.
    if (!ComputerDiscard(seat)) {
        STATUS = kStateHandOver;
        return false;
    }
    // A lone wild card that would go out waits for the partner's answer.
    if (AskPending(seat))
        return true;
    if (STATUS == kStatePlaying)
        SetTurn((seat + 1) % kSeats, false);
    return true;
}

// Moves each bonus card to the partnership's pile and draws a replacement. The LayBonus record
// stands for both, so that draw gets no record of its own.
void Canasta::LayBonusCards(unsigned seat)
{
    Player& hand = *seats[seat];
    const unsigned team = TeamOfSeat(seat);
    for (bool found = true; found;) {
        found = false;
        for (const HandEntry& entry : hand.Entries()) {
            if (IsBonusCard(*entry.card)) {
                Card* card = entry.card;
                Record(seat, CanastaMoveKind::LayBonus, card->id);
                card->raised = false;
                hand.RemoveCard(card);
                card->isUp = true;
                bonusPiles[team]->AddCard(card);
                DrawCard(seat);
                found = true;
                // Removing and drawing change the entries being walked, so the scan starts over.
                // This also finds a replacement that is a bonus card.
                break;
            }
        }
    }
    bonusPiles[team]->Relayout();
}

// Rank 0 stands for wild cards of whatever rank, and a wild card inside a natural meld counts as
// well.
bool Canasta::TeamHasMeldOfRank(unsigned team, std::uint32_t rank) const
{
    for (const auto& slot : meldSlots[team]) {
        for (const HandEntry& entry : slot->Entries()) {
            if (rank == 0 ? IsWild(*entry.card) : entry.card->rank == rank)
                return true;
        }
    }
    return false;
}

// Rank 0 counts wild cards. With withPile the whole discard pile is counted, not just its top
// card.
std::size_t Canasta::CountRankHeld(unsigned seat, std::uint32_t rank, bool withPile) const
{
    auto count = [rank](const BaseHand& hand) {
        std::size_t n = 0;
        for (const HandEntry& entry : hand.Entries())
            n += (rank == 0 ? IsWild(*entry.card) : entry.card->rank == rank) ? 1 : 0;
        return n;
    };
    return count(*seats[seat]) + (withPile ? count(*discardPile) : 0);
}

// Tells whether a new meld of the rank is worth starting now. Sevens, aces and wild cards, where
// allowed as melds, need more cards in hand the nearer the hand is to its end.
bool Canasta::MayMeldRank(unsigned seat, std::uint32_t rank) const
{
    const unsigned team = TeamOfSeat(seat);
    const unsigned other = OtherTeamOfSeat(seat);
    // The bound keeps a value such as kWildMeld, 15, from reading past the 15 entries. A rank the
    // partnership has already closed is not started again.
    if (rank < kRanks && canastaRanks[team][rank])
        return false;
    const std::size_t stock = deck->Count();
    // Six cards of each canasta leave play, so the pile's count is the number of canastas. The
    // other side has enough of them to go out.
    const bool otherReady = canastaPiles[other]->Count() >= CanastasNeeded();
    if ((rank == 7 && allowSevens) || (rank == kRankAceHigh && allowAces)) {
        // One wild card in hand is enough to let aces pass, however many are held and however
        // short the stock is.
        if (rank == kRankAceHigh && CountRankHeld(seat, 0, false) > 0)
            return true;
        const std::size_t n = seats[seat]->CountRank(rank);
        // Five cards are enough with 20 or more in the stock, six with 12 to 19, and all seven
        // below 12 or once the other side could go out.
        if (stock < 12 || otherReady)
            return n >= 7;
        return stock < 20 ? n >= 6 : n >= 5;
    }
    if (rank == 0) {
        if (!allowWilds)
            return false;
        const std::size_t w = CountRankHeld(seat, 0, false);
        if (stock < 12 || otherReady)
            return w >= 7;
        // Four wild cards do with 25 or more in the stock and five with 12 to 24, and the hand
        // must hold more than six cards besides passing that test.
        return (stock < 25 ? w >= 5 : w >= 4) && seats[seat]->Count() > 6;
    }
    return true;
}

// Answers two questions: with a top card, whether to take the discard pile for it; with null,
// whether to meld from the hand. It only estimates, and the rule operations still decide.
bool Canasta::ShouldMeld(unsigned seat, const Card* top)
{
    const Player& hand = *seats[seat];
    const unsigned team = TeamOfSeat(seat);
    const unsigned other = OtherTeamOfSeat(seat);
    const bool opened = openingNeed[team] <= 0;
    if (top) {
        // The pile is taken with two cards from the hand that match its top card.
        if (hand.CountRank(top->rank) < 2)
            return false;
        if (top->rank == kRankJoker && !allowWilds)
            return false;
        if (IsBonusCard(*top))
            return false;
        if (canastaRanks[team][top->rank])
            return false;
        // A rank already on the table is not taken for a second meld. For a wild top card, any
        // meld holding a wild card is enough to refuse.
        if (TeamHasMeldOfRank(team, IsWild(*top) ? 0 : top->rank))
            return false;
    }
    // Estimates whether the hand could open. Every wild card's points count, a natural set counts
    // whole, and a pair counts if a spare wild card is left for it.
    if (!opened) {
        std::int32_t points = top ? CardPoints(*top) : 0;
        std::array<std::size_t, kRanks> naturals{};
        std::size_t spare = 0;
        for (const HandEntry& entry : hand.Entries()) {
            if (IsWild(*entry.card)) {
                points += CardPoints(*entry.card);
                ++spare;
            } else if (entry.card->rank < kRanks) {
                ++naturals[entry.card->rank];
            }
        }
        bool possible = false;
        for (std::uint32_t r = kRankAceHigh; r >= kLowestMeldRank; --r) {
            if (!MayMeldRank(seat, r))
                continue;
            const std::int32_t each = r == kRankAceHigh ? 20 : (r >= 8 ? 10 : 5);
            // At least one natural set is required, as in TryInitialMeld. Three kings, two sixes
            // and one wild card give 30 + 10 plus the wild card's own points, and the pair uses up
            // the wild card.
            if (naturals[r] >= 3) {
                possible = true;
                points += static_cast<std::int32_t>(naturals[r]) * each;
            } else if (naturals[r] == 2 && spare > 0) {
                --spare;
                points += 2 * each;
            }
        }
        if (!possible || points < openingNeed[team])
            return false;
    }
    const std::size_t stock = deck->Count();
    const std::size_t pile = discardPile->Count();
    if (top) {
        if (!MayMeldRank(seat, top->rank))
            return false;
        // The pile is taken when it is large, the stock is short, the partnership has yet to open,
        // or the other side has a canasta; otherwise the seat draws.
        return pile >= 8 || stock <= 12 || !opened || canastaPiles[other]->Count() != 0;
    }
    // These tests come before the random ones, so whether a number is drawn depends on them.
    // Reordering them would shift all later draws from the shared generator.
    if (hand.Count() > initialCards + 1 || stock <= 12 || canastaPiles[other]->Count() != 0)
        return true;
    if (need1ToScore && canastaPiles[team]->Count() >= CanastasNeeded())
        return true;
    // The larger the discard pile, the likelier the seat melds now.
    if (opened)
        return ChoiceRandom().Next(16) < pile;
    if (ChoiceRandom().Next(20) < pile)
        return true;
    // Holding back ends once the other side has opened.
    return openingNeed[other] <= 0;
}

// Lays melds until the opening requirement is met, or takes them all back and returns false. It
// returns true at once for a partnership that has opened, which lets MeldStep call it either way.
bool Canasta::TryInitialMeld(unsigned seat)
{
    Player& hand = *seats[seat];
    const unsigned team = TeamOfSeat(seat);
    for (int pass = 0; pass < kInitialMeldPasses; ++pass) {
        if (openingNeed[team] <= 0)
            return true;
        if (pass == 0) {
            // The first pass lays natural sets alone, five cards for aces or sevens where those
            // melds are special, three for the rest. Without a natural set the attempt is given
            // up.
            bool made = false;
            for (std::uint32_t r = kRankAceHigh; r >= kLowestMeldRank; --r) {
                const std::size_t need = (r == kRankAceHigh && allowAces) || (r == 7 && allowSevens) ? 5 : 3;
                if (hand.CountRank(r) >= need)
                    made = MeldRank(seat, r) || made;
            }
            if (!made)
                break;
            continue;
        }
        // Despite the false, this lays the wild cards when they are enough to meet the
        // requirement. If they are not, nothing changes and pairs are tried next.
        if (AddWildsToMelds(seat, false))
            continue;
        bool anyPair = false;
        for (std::uint32_t r = kRankAceHigh; r >= kLowestMeldRank; --r) {
            if (hand.CountRank(r) < 2)
                continue;
            anyPair = true;
            const std::size_t slot = FirstEmptySlot(seat);
            if (slot >= kSlots)
                continue;
            if (ComputerRaisePairWithWild(seat, r))
                ComputerMeld(seat, slot);
        }
        // With no pair left, a single wild card is offered to the slots in order until one takes
        // it.
        if (!anyPair) {
            for (const HandEntry& entry : hand.Entries()) {
                if (IsWild(*entry.card)) {
                    ComputerToggle(seat, entry.card);
                    break;
                }
            }
            for (std::size_t slot = 0; slot < kSlots; ++slot) {
                if (ComputerMeld(seat, slot))
                    break;
            }
        }
    }
    if (openingNeed[team] <= 0)
        return true;
    // The record is written just when there is something to take back.
    bool melded = false;
    for (const auto& slot : meldSlots[team])
        melded = melded || slot->Count() > 0;
    if (melded)
        Record(seat, CanastaMoveKind::TakeBack, static_cast<std::uint32_t>(kSlots));
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        SelectableHand& meld = *meldSlots[team][slot];
        while (Card* card = meld.RemoveCard(nullptr)) {
            card->raised = false;
            card->isUp = seat == POSITION;
            hand.AddCard(card);
        }
        meld.Relayout();
        meldStatus[team][slot] = 0;
    }
    SortSeat(seat);
    hand.Relayout();
    ShowCardCount(seat);
    // The melds had lowered the requirement as they were laid, so it is worked out afresh now that
    // they are gone.
    openingNeed[team] = MinimumInitialMeld(team);
    return false;
}

// Starts a meld from every card of the rank in hand. Cards are toggled, not raised, so they must
// lie lowered beforehand.
bool Canasta::MeldRank(unsigned seat, std::uint32_t rank)
{
    const std::size_t slot = FirstEmptySlot(seat);
    if (slot >= kSlots)
        return false;
    Player& hand = *seats[seat];
    for (const HandEntry& entry : hand.Entries()) {
        if (entry.card->rank == rank)
            ComputerToggle(seat, entry.card);
    }
    return ComputerMeld(seat, slot);
}

// Plans the hand's wild cards onto the existing melds, at most three on each. With doIt false it
// first adds up their points and, if these meet the requirement, calls itself to lay them.
bool Canasta::AddWildsToMelds(unsigned seat, bool doIt)
{
    Player& hand = *seats[seat];
    const unsigned team = TeamOfSeat(seat);
    std::array<std::size_t, kSlots> wilds{};
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        const SelectableHand& meld = *meldSlots[team][slot];
        // An empty slot is given seven wild cards so that the test for fewer than three passes it
        // over.
        wilds[slot] = meld.Count() == 0 ? kCanastaSize : WildCount(meld);
    }
    std::int32_t total = 0;
    for (std::size_t i = 0; i < hand.Count();) {
        Card* card = hand.CardAt(i);
        ++i;
        if (!IsWild(*card))
            continue;
        // The first meld is filled up before the next gets any: melds holding one and no wild
        // cards take four more as two and two.
        std::size_t slot = 0;
        while (slot < kSlots && wilds[slot] >= 3)
            ++slot;
        if (slot >= kSlots)
            continue;
        ++wilds[slot];
        total += CardPoints(*card);
        if (doIt) {
            ComputerRaise(seat, card);
            // A meld removes cards from the hand, so the index is no longer good and the walk
            // starts again.
            if (ComputerMeld(seat, slot))
                i = 0;
        }
    }
    if (total < openingNeed[team] || total == 0)
        return false;
    if (!doIt)
        AddWildsToMelds(seat, true);
    return true;
}

// Raises cards in hand order until the meld would have seven, then melds them. maxWilds limits the
// wild cards added to a natural meld; for rank 0 the room alone limits them.
bool Canasta::LayOffOnMeld(unsigned seat, std::uint32_t rank, std::size_t slot, int maxWilds)
{
    Player& hand = *seats[seat];
    const unsigned team = TeamOfSeat(seat);
    // The minimum keeps the unsigned subtraction from wrapping around should a slot hold more than
    // seven.
    std::size_t room = kCanastaSize - std::min(kCanastaSize, meldSlots[team][slot]->Count());
    for (std::size_t i = 0; i < hand.Count() && room > 0; ++i) {
        Card* card = hand.CardAt(i);
        if (rank == 0) {
            if (IsWild(*card)) {
                ComputerToggle(seat, card);
                --room;
            }
        } else if (card->rank == rank) {
            ComputerToggle(seat, card);
            --room;
        } else if (IsWild(*card) && maxWilds > 0) {
            ComputerToggle(seat, card);
            --maxWilds;
            --room;
        }
    }
    return ComputerMeld(seat, slot);
}

// One round of melding: cards that finish canastas first, then the opening or lay-offs, then at
// most one new meld. True says that something was tried, not that each meld was accepted.
bool Canasta::MeldStep(unsigned seat)
{
    const Player& hand = *seats[seat];
    const unsigned team = TeamOfSeat(seat);
    const unsigned other = OtherTeamOfSeat(seat);
    bool done = false;
    if (openingNeed[team] <= 0) {
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            const SelectableHand& meld = *meldSlots[team][slot];
            if (meld.Count() < 3)
                continue;
            const std::size_t n = meld.Count();
            const std::size_t w = WildCount(meld);
            const std::uint32_t r = MeldRankOf(meld);
            if (r == kWildMeld) {
                if (CountRankHeld(seat, 0, false) > 0) {
                    LayOffOnMeld(seat, 0, slot, static_cast<int>(kCanastaSize - n));
                    done = true;
                }
                continue;
            }
            const std::size_t c = hand.CountRank(r);
            // Natural cards are laid here if they complete seven. Special sevens and aces go down
            // at once, even singly.
            if (n + c >= kCanastaSize || (r == 7 && allowSevens && c != 0) || (r == kRankAceHigh && allowAces && c != 0)) {
                LayOffOnMeld(seat, r, slot, 0);
                done = true;
            }
            // The lay-off above may have closed the canasta and emptied the slot, so the count is
            // read again.
            if (w < 3 && meld.Count() > 0) {
                const std::size_t k = std::min<std::size_t>(CountRankHeld(seat, 0, false), 3 - w);
                // A meld of four, two matching cards and one wild card give 2 + 1 + 4 = 7, so the
                // wild card is spent. Short of seven it stays in the hand.
                if (hand.CountRank(r) + k + n >= kCanastaSize) {
                    LayOffOnMeld(seat, r, slot, static_cast<int>(k));
                    done = true;
                }
            }
        }
    }
    if (STATUS != kStatePlaying)
        return done;
    // ShouldMeld goes first because it decides whether cards are laid at all; TryInitialMeld would
    // put down melds straight away.
    if (!ShouldMeld(seat, nullptr) || !TryInitialMeld(seat))
        return done;
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        const SelectableHand& meld = *meldSlots[team][slot];
        const std::uint32_t r = MeldRankOf(meld);
        if (meld.Count() == 0 || r == kWildMeld)
            continue;
        const std::size_t n = meld.Count();
        const std::size_t w = WildCount(meld);
        // Past ShouldMeld, any matching natural card is laid off, even if it finishes nothing.
        if (hand.CountRank(r) > 0) {
            LayOffOnMeld(seat, r, slot, 0);
            done = true;
        } else if (w < 3 && (ChoiceRandom().Next(static_cast<std::uint32_t>(deck->Count())) < 8 ||
                             canastaPiles[other]->Count() != 0)) {
            const std::size_t k = std::min<std::size_t>(CountRankHeld(seat, 0, false), 3 - w);
            // No natural card of the rank is held here, so wild cards alone must finish the
            // canasta: a meld of five with one wild card takes two more, 0 + 2 + 5 = 7.
            if (hand.CountRank(r) + k + n >= kCanastaSize) {
                LayOffOnMeld(seat, r, slot, static_cast<int>(k));
                done = true;
            }
        }
        if (STATUS != kStatePlaying)
            return done;
    }
    // New melds wait while the hand is under five cards, the stock is above 12 and the partnership
    // lacks the canastas to go out.
    if (!(canastaPiles[team]->Count() >= CanastasNeeded() || deck->Count() <= 12 || hand.Count() >= 5))
        return done;
    for (std::uint32_t r = kRankAceHigh; r >= kLowestMeldRank; --r) {
        const std::size_t need = (r == kRankAceHigh && allowAces) || (r == 7 && allowSevens) ? 5 : 3;
        const std::size_t c = seats[seat]->CountRank(r);
        if (c >= need) {
            // One new meld ends the step; ComputerTurn calls again if the hand is still large.
            if (MeldRank(seat, r))
                return true;
        } else if (c == 2 && FirstEmptySlot(seat) < kSlots) {
            if (ComputerRaisePairWithWild(seat, r) && ComputerMeld(seat, FirstEmptySlot(seat)))
                return true;
        }
    }
    return done;
}

// Picks and makes the discard. True means cards remain or the partner has been asked; false makes
// the caller end the hand.
bool Canasta::ComputerDiscard(unsigned seat)
{
    Player& hand = *seats[seat];
    const unsigned team = TeamOfSeat(seat);
    const unsigned other = OtherTeamOfSeat(seat);
    // Refused melds can leave cards raised, and the lone wild card below must go up by itself.
    LowerAll(seat);
    if (hand.Count() == 1) {
        Card* card = hand.CardAt(0);
        if (IsWild(*card)) {
            // A lone wild card goes out on the first meld, through the rules
            // like any going out; refused, it is discarded.
            for (std::size_t slot = 0; slot < kSlots; ++slot) {
                if (meldSlots[team][slot]->Count() == 0)
                    continue;
                ComputerRaise(seat, card);
                if (ComputerMeld(seat, slot))
                    return false;
                if (AskPending(seat))
                    return true;
                // Lowers the refused card again, which cancels its toggle in the records too. No
                // other meld is tried.
                ComputerToggle(seat, card);
                break;
            }
        }
        ComputerDiscardCard(seat, card);
        return false;
    }
    // Starts at a random card and goes on from there, so equal cards get different chances. Each
    // call uses the generator.
    auto walkFirst = [&](std::uint32_t rank) -> Card* {
        CardIterator it(hand);
        for (Card* card = it.FirstAtRandom(ChoiceRandom()); card; card = it.Next()) {
            if (card->rank == rank)
                return card;
        }
        return nullptr;
    };
    // A third seven is discarded without any scoring. Aces get the same treatment below, but only
    // before the opening or when the other side has enough canastas.
    if (allowSevens && hand.CountRank(7) > 2) {
        if (Card* card = walkFirst(7)) {
            ComputerDiscardCard(seat, card);
            return true;
        }
    }
    if (allowAces && hand.CountRank(kRankAceHigh) > 2 &&
        (openingNeed[team] > 0 || canastaPiles[other]->Count() >= CanastasNeeded())) {
        if (Card* card = walkFirst(kRankAceHigh)) {
            ComputerDiscardCard(seat, card);
            return true;
        }
    }
    const std::size_t pile = discardPile->Count();
    Card* best = nullptr;
    int bestScore = 0;
    // The random start settles ties, because a later card replaces the best one just for a higher
    // score.
    CardIterator it(hand);
    for (Card* card = it.FirstAtRandom(ChoiceRandom()); card; card = it.Next()) {
        if (!WildDiscardAllowed(seat, card) || IsBonusCard(*card))
            continue;
        // Below 8 cards in the pile the hand's interest decides, from 8 to 15 both scores are
        // added, and above 15 safety alone counts. With 10 in the pile, a lone king scores 4 + 7 =
        // 11 and a lone six 5 + 8 = 13, so the six goes.
        int score;
        if (pile > 15)
            score = DiscardSafetyScore(seat, *card);
        else if (pile >= 8)
            score = DiscardSafetyScore(seat, *card) + DiscardHandScore(seat, *card);
        else
            score = DiscardHandScore(seat, *card);
        if (!best || score > bestScore) {
            best = card;
            bestScore = score;
        }
    }
    if (!best)
        return false;
    ComputerDiscardCard(seat, best);
    return true;
}

// Rates how little a discard is likely to help the other side; higher is better. The tests run
// from special cases to plain point values, so their order matters.
int Canasta::DiscardSafetyScore(unsigned seat, const Card& card) const
{
    const unsigned team = TeamOfSeat(seat);
    const unsigned other = OtherTeamOfSeat(seat);
    // The other side has closed a canasta of this rank, which makes the card the best discard of
    // all.
    for (const HandEntry& entry : canastaPiles[other]->Entries()) {
        if (entry.card->rank == card.rank)
            return 8;
    }
    if (card.rank == 3 && !allThrees && !IsBonusCard(card))
        return 7;
    if (card.rank == 7 && !allowSevens)
        return 5;
    if ((card.rank == 7 && allowSevens) || (card.rank == kRankAceHigh && allowAces))
        return seats[seat]->CountRank(card.rank) > 2 ? 6 : 3;
    if (card.rank == kRankAceHigh)
        return 3;
    if (IsWild(card))
        return openingNeed[team] <= 0 ? 2 : 1;
    const std::int32_t points = CardPoints(card);
    if (points == 10)
        return 4;
    if (points == 20)
        return 3;
    return 5;
}

// Rates how little the hand loses by the discard; higher is better. Wild cards come last, a set
// kept for the opening next, and a single low card is the first to go.
int Canasta::DiscardHandScore(unsigned seat, const Card& card) const
{
    const unsigned team = TeamOfSeat(seat);
    if (IsWild(card))
        return 1;
    const std::size_t n = seats[seat]->CountRank(card.rank);
    if (openingNeed[team] > 0 && n >= 3)
        return 2;
    if (n == 2)
        return 3;
    if ((card.rank == 7 && allowSevens) || (card.rank == kRankAceHigh && allowAces))
        return 4;
    // Sets held before the opening have already returned 2, so this concerns a partnership that
    // has opened.
    if (n > 2)
        return 5;
    const std::int32_t points = CardPoints(card);
    if (points == 10)
        return 7;
    if (points == 20)
        return 6;
    return 8;
}

// ---- The computer's choice as move records

void Canasta::Record(unsigned seat, CanastaMoveKind kind, std::uint32_t value)
{
    // Without a recording in progress nothing is written, so real computer seats run through the
    // same code and leave no records.
    if (!recording_ || seat != recordingSeat_)
        return;
    // The braces clear the filler bytes of the record.
    CanastaMove move{};
    move.value = value;
    move.seat = static_cast<std::uint8_t>(seat);
    move.kind = static_cast<std::uint8_t>(kind);
    recording_->push_back(move);
}

bool Canasta::ComputerRaisePairWithWild(unsigned seat, std::uint32_t rank)
{
    const Player& hand = *seats[seat];
    bool wild = false;
    for (const HandEntry& entry : hand.Entries()) {
        if (IsWild(*entry.card)) {
            ComputerToggle(seat, entry.card);
            wild = true;
            break;
        }
    }
    for (const HandEntry& entry : hand.Entries()) {
        if (entry.card->rank == rank)
            ComputerToggle(seat, entry.card);
    }
    return wild;
}

void Canasta::ComputerToggle(unsigned seat, Card* card)
{
    Record(seat, CanastaMoveKind::ToggleCard, card->id);
    seats[seat]->ToggleRaised(card);
}

// Leaves a raised card alone, since another toggle would lower it.
void Canasta::ComputerRaise(unsigned seat, Card* card)
{
    if (!card->raised)
        ComputerToggle(seat, card);
}

// Recorded after the rules accept it, so a refused meld leaves just its toggles behind.
bool Canasta::ComputerMeld(unsigned seat, std::size_t slot)
{
    if (!MeldIntoSlot(nullptr, seat, slot, true))
        return false;
    Record(seat, CanastaMoveKind::Meld, static_cast<std::uint32_t>(slot));
    return true;
}

void Canasta::ComputerDiscardCard(unsigned seat, Card* card)
{
    Record(seat, CanastaMoveKind::Discard, card->id);
    Discard(seat, card);
}

LwLibrary::LwRandom& Canasta::ChoiceRandom()
{
    return recording_ ? userChoice_ : random;
}

void Canasta::SortSeat(unsigned seat)
{
    if (recording_ && seat == recordingSeat_)
        seats[seat]->Sort(kSharedSortOrder);
    else
        SortSeatHand(seat);
}

// Plays the turn on the live table while recording it, puts everything back from a snapshot, and
// then queues the records. A field that a turn can change must be saved and restored here, or the
// computation leaves its mark on the game.
void Canasta::ComputeMovesFor(unsigned seat)
{
    // The table as it is: every card's place, order and marks, and the fields.
    struct Lying {
        Card* card;
        bool raised;
        bool isUp;
    };
    std::vector<const BaseHand*> places;
    CardPlaces(places);
    std::vector<std::vector<Lying>> lying;
    for (const BaseHand* place : places) {
        std::vector<Lying> cards;
        for (const HandEntry& entry : place->Entries())
            cards.push_back(Lying{entry.card, entry.card->raised, entry.card->isUp});
        lying.push_back(std::move(cards));
    }
    // Besides the cards, the computation alters recaps, melds, points, turn and state, so these
    // are copied too.
    const auto lists = canastaLists;
    const auto recaps = canastaRecaps;
    const auto status = meldStatus;
    const auto need = openingNeed;
    const auto bonus = bonusPoints;
    const auto melds = meldPoints;
    const auto ranks = canastaRanks;
    const auto hidden = concealed;
    const std::uint32_t keep = keepInfo;
    const std::uint8_t ask = askFinish;
    const bool draw = needDraw;
    const GameState state = STATUS;
    const unsigned turn = TURN;
    const unsigned delay = DELAY;
    std::array<std::int32_t, kSeats> scores{};
    std::array<std::size_t, kSeats> queued{};
    for (unsigned s = 0; s < kSeats; ++s) {
        scores[s] = seats[s]->score;
        // The length of each queue beforehand marks which moves were there before the computation
        // added its own.
        queued[s] = seats[s]->MoveCount();
    }

    std::vector<CanastaMove> moves;
    recording_ = &moves;
    recordingSeat_ = seat;
    // Worked out on the shared order of the hand, as on every program.
    seats[seat]->Sort(kSharedSortOrder);
    LowerAll(seat);
    ComputerTurn(seat);
    // Recording stops before anything is restored or submitted, so the steps below use the normal
    // paths again.
    recording_ = nullptr;
    recordingSeat_ = kSeats;
    // A turn that would not end as records (the hand ended in the
    // computation by a rule no record carries: an empty stock at the draw,
    // nothing the player chose to discard) ends with a draw and a discard of
    // a card the rules allow, so that the seat never stands still.
    bool ends = seats[seat]->Count() == 0;
    bool acquires = false;
    for (const CanastaMove& move : moves) {
        const auto kind = static_cast<CanastaMoveKind>(move.kind);
        ends = ends || kind == CanastaMoveKind::Discard;
        acquires = acquires || kind == CanastaMoveKind::Draw || kind == CanastaMoveKind::TakePile;
    }
    if (!ends) {
        // The draw is added just when the turn began without one and the records hold neither a
        // draw nor a taken pile.
        if (draw && !acquires)
            moves.push_back(CanastaMove{0, {}, static_cast<std::uint8_t>(seat),
                                        static_cast<std::uint8_t>(CanastaMoveKind::Draw), {}});
        // Takes the first card left in the computed hand that the rules let go. Without one, no
        // discard is added.
        const Card* choice = nullptr;
        for (const HandEntry& entry : seats[seat]->Entries()) {
            if (!IsBonusCard(*entry.card) && WildDiscardAllowed(seat, entry.card)) {
                choice = entry.card;
                break;
            }
        }
        if (choice)
            moves.push_back(CanastaMove{choice->id, {}, static_cast<std::uint8_t>(seat),
                                        static_cast<std::uint8_t>(CanastaMoveKind::Discard), {}});
    }

    moves = WithoutCancelledToggles(moves);

    // Every place is emptied before any is filled, because a card may have moved in the
    // computation and would otherwise lie in two places for a while.
    for (std::size_t i = 0; i < places.size(); ++i) {
        auto* place = const_cast<BaseHand*>(places[i]);
        place->BaseHand::Clear();
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
        auto* place = const_cast<BaseHand*>(places[i]);
        // Cards go back in their saved order, with the marks they had.
        for (const Lying& l : lying[i]) {
            l.card->raised = l.raised;
            l.card->isUp = l.isUp;
            place->AddCard(l.card);
        }
        place->Relayout();
    }
    canastaLists = lists;
    canastaRecaps = recaps;
    meldStatus = status;
    openingNeed = need;
    bonusPoints = bonus;
    meldPoints = melds;
    canastaRanks = ranks;
    concealed = hidden;
    keepInfo = keep;
    askFinish = ask;
    needDraw = draw;
    STATUS = state;
    TURN = turn;
    DELAY = delay;
    for (unsigned s = 0; s < kSeats; ++s) {
        seats[s]->score = scores[s];
        // Nothing the computation queued stays.
        std::vector<MoveBuffer> keepMoves;
        // Keeps the moves that were at the front before the computation; the queue is then emptied
        // and refilled with them in the same order.
        for (std::size_t m = 0; m < queued[s] && m < seats[s]->MoveCount(); ++m) {
            MoveBuffer buffer{};
            std::memcpy(buffer.data(), seats[s]->MoveAt(m), buffer.size());
            keepMoves.push_back(buffer);
        }
        while (seats[s]->MoveCount() > 0)
            seats[s]->PopMove();
        for (const MoveBuffer& buffer : keepMoves)
            seats[s]->QueueMove(buffer.data(), MoveRecordLength());
        ShowCardCount(s);
    }
    // The status text may still show the computed turn, so it is written again from the restored
    // state.
    ShowTurnStatus(false, false);
    // Queued last, since moves submitted before the queues were rebuilt would have been dropped
    // with the computation's own.
    for (const CanastaMove& move : moves)
        SubmitMove(seat, static_cast<CanastaMoveKind>(move.kind), move.value, false);
}
