// The computer player of Spite and Malice: aces and twos first; whether it
// then goes on playing to the centre is decided once a turn by a look-ahead
// over the centre piles and a draw; once it has played a card it goes on
// while any card fits, and it ends its turn with the best scored discard.
#include "games/table/Spite.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/Player.h"

#include <vector>

namespace {

// No centre pile ever needs rank 0, because the look-ahead's needs start at 1, so a joker never
// matches by plain rank comparison and has to be let in explicitly.
constexpr std::uint32_t kJoker = 0;
constexpr std::uint32_t kAce = 1;
constexpr std::uint32_t kTwo = 2;
// A backstop for the look-ahead. Each pass that goes on has used up a card, except the one that
// lets jokers in, so a pack of 108 runs out long before this.
constexpr unsigned kMostPasses = 256;

} // namespace

// A card queued for the centre sets the delay; a discard, or no move at all, returns false and
// leaves it alone.
void Spite::ComputerPlay(unsigned seat)
{
    if (ComputerChooseMove(seat))
        DELAY = computerDelay;
}

// Tries the red pile's top before the hand. An ace on a discard pile is left to the wider search
// in ComputerChooseMove.
bool Spite::ComputerPlayAce(unsigned seat)
{
    // The value kCenterPiles means none found, and the loop stops as soon as it changes.
    std::size_t empty = kCenterPiles;
    for (std::size_t p = 0; p < kCenterPiles && empty == kCenterPiles; ++p) {
        if (centerPiles[p]->Count() == 0)
            empty = p;
    }
    if (empty == kCenterPiles)
        return false;
    const auto pile = static_cast<std::uint8_t>(empty);
    const Card* red = redPiles[seat]->TopCard();
    if (red && red->rank == kAce) {
        SubmitMove(seat, red, SpitePileKind::kRed, 0, SpitePileKind::kCenter, pile, false);
        return true;
    }
    for (const HandEntry& entry : seats[seat]->Entries()) {
        if (entry.card->rank == kAce) {
            SubmitMove(seat, entry.card, SpitePileKind::kHand, 0, SpitePileKind::kCenter, pile, false);
            return true;
        }
    }
    return false;
}

// Like ComputerPlayAce, but for a pile of one card, and it looks at the discard tops last. Jokers
// are passed over since their rank is not two.
bool Spite::ComputerPlayTwo(unsigned seat)
{
    std::size_t single = kCenterPiles;
    for (std::size_t p = 0; p < kCenterPiles && single == kCenterPiles; ++p) {
        if (centerPiles[p]->Count() == 1)
            single = p;
    }
    if (single == kCenterPiles)
        return false;
    const auto pile = static_cast<std::uint8_t>(single);
    const Card* red = redPiles[seat]->TopCard();
    if (red && red->rank == kTwo) {
        SubmitMove(seat, red, SpitePileKind::kRed, 0, SpitePileKind::kCenter, pile, false);
        return true;
    }
    for (const HandEntry& entry : seats[seat]->Entries()) {
        if (entry.card->rank == kTwo) {
            SubmitMove(seat, entry.card, SpitePileKind::kHand, 0, SpitePileKind::kCenter, pile, false);
            return true;
        }
    }
    for (std::size_t k = 0; k < kDiscardPiles; ++k) {
        const Card* top = discardPiles[seat][k]->TopCard();
        if (top && top->rank == kTwo) {
            SubmitMove(seat, top, SpitePileKind::kDiscard, static_cast<std::uint8_t>(k), SpitePileKind::kCenter,
                       pile, false);
            return true;
        }
    }
    return false;
}

// Queues at most one record per call. True means a card went to the centre; false covers both a
// discard and a seat that cannot act. An ace or two returns before the flags are read, so it
// leaves the turn's decision as it was.
bool Spite::ComputerChooseMove(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || STATUS != kStatePlaying)
        return false;
    if (ComputerPlayAce(seat) || ComputerPlayTwo(seat))
        return true;
    // A person's seat played by this choice (tests, the benchmark) has no
    // turn's decision, which would draw from the shared generator: it goes on
    // while a card fits.
    if (!wantToPlay && !wantBlock && player->isComputer) {
        ComputerDiscard(seat);
        return false;
    }
    // NoteComputerPlay sets this again once a card is queued, so it stays false only when the
    // search below finds nothing and the turn ends in a discard.
    wantToPlay = false;

    auto play = [&](const Card* card, std::uint8_t kind, std::uint8_t index, std::size_t pile) {
        SubmitMove(seat, card, kind, index, SpitePileKind::kCenter, static_cast<std::uint8_t>(pile), false);
        NoteComputerPlay(*card);
        return true;
    };
    // The first pile that takes the card, by the rules or by its exact rank.
    auto pileFor = [this](const Card& card, bool exact) {
        for (std::size_t p = 0; p < kCenterPiles; ++p) {
            const std::size_t count = centerPiles[p]->Count();
            // The exact test wants the rank one above the count: a pile of four cards takes a
            // five, never a joker.
            if (exact ? card.rank != kJoker && card.rank == count + 1 : CanPlayOnCenter(card, count))
                return p;
        }
        return kCenterPiles;
    };

    if (const Card* red = redPiles[seat]->TopCard()) {
        const std::size_t p = pileFor(*red, false);
        if (p < kCenterPiles)
            return play(red, SpitePileKind::kRed, 0, p);
    }
    // The exact round covers the hand and all discard tops before the second round starts, so a
    // joker is spent only when no card fits by its own rank.
    for (bool exact : {true, false}) {
        for (const HandEntry& entry : player->Entries()) {
            const std::size_t p = pileFor(*entry.card, exact);
            if (p < kCenterPiles)
                return play(entry.card, SpitePileKind::kHand, 0, p);
        }
        for (std::size_t k = 0; k < kDiscardPiles; ++k) {
            const Card* top = discardPiles[seat][k]->TopCard();
            const std::size_t p = top ? pileFor(*top, exact) : kCenterPiles;
            if (p < kCenterPiles)
                return play(top, SpitePileKind::kDiscard, static_cast<std::uint8_t>(k), p);
        }
    }
    ComputerDiscard(seat);
    return false;
}

// Keeps the computer playing after a centre play, and drops the wish to block once a card of the
// user's red top rank has been played.
void Spite::NoteComputerPlay(const Card& card)
{
    wantToPlay = true;
    const Card* userTop = redPiles[POSITION]->TopCard();
    if (wantBlock && userTop && card.rank == userTop->rank)
        wantBlock = false;
}

// Scores each legal pairing of hand card and pile. The bands do not overlap for ranks 1 to 13:
// same rank 53 to 65, stepping down at most 52, an empty pile 27 to 39, a joker 2, a card onto a
// joker 1. A nine scores 61 on a nine, 51 on a queen and 35 on an empty pile.
void Spite::ComputerDiscard(unsigned seat)
{
    const Card* best = nullptr;
    std::size_t bestPile = 0;
    std::int32_t bestScore = -1;
    for (const HandEntry& entry : seats[seat]->Entries()) {
        const Card& card = *entry.card;
        const std::int32_t rank = static_cast<std::int32_t>(card.rank);
        for (std::size_t k = 0; k < kDiscardPiles; ++k) {
            if (!CanDiscardOnPile(seat, card, k))
                continue;
            const Card* top = discardPiles[seat][k]->TopCard();
            std::int32_t score = 0;
            if (card.rank == kJoker)
                score = 2;
            else if (!top)
                score = rank + 26;
            else if (top->rank == kJoker)
                score = 1;
            else if (top->rank == card.rank)
                score = rank + 52;
            else
                score = static_cast<std::int32_t>(top->rank) + 39;
            // Strictly greater, so on a tie the earlier hand card and the lower pile number win.
            if (score > bestScore) {
                bestScore = score;
                best = &card;
                bestPile = k;
            }
        }
    }
    // With no legal discard a null card is sent, the record that ends a turn without one.
    if (best)
        SubmitMove(seat, best, SpitePileKind::kHand, 0, SpitePileKind::kDiscard, static_cast<std::uint8_t>(bestPile),
                   false);
    else
        SubmitMove(seat, nullptr, SpitePileKind::kHand, 0, SpitePileKind::kDiscard, 0, false);
}

// Plays the hand and discard piles out on counters only, moving no real card. True when the seat's
// red top would come to fit. It may also set wantBlock, which lets ComputerChooseMove go on even
// if the answer is false.
bool Spite::DecideWantToPlay(unsigned seat)
{
    std::uint32_t need[kCenterPiles];
    for (std::size_t p = 0; p < kCenterPiles; ++p)
        need[p] = static_cast<std::uint32_t>(centerPiles[p]->Count()) + 1;
    // Cards not yet used in each pile; the current top is at left[k] - 1, so taking one uncovers
    // the card beneath.
    std::size_t left[kDiscardPiles];
    unsigned occupied = 0;
    for (std::size_t k = 0; k < kDiscardPiles; ++k) {
        left[k] = discardPiles[seat][k]->Count();
        if (left[k] > 0)
            ++occupied;
    }
    const Player& player = *seats[seat];
    std::vector<bool> used(player.Count(), false);
    const Card* ownTop = redPiles[seat]->TopCard();
    const Card* userTop = redPiles[POSITION]->TopCard();
    bool useJokers = false;
    bool completes = false;

    // Whether the card goes on pile p in the look-ahead; the flags follow.
    auto tryPile = [&](const Card& card, std::size_t p) {
        const bool fits = need[p] == card.rank || (useJokers && card.rank == kJoker);
        if (!fits)
            return false;
        if (userTop && need[p] == userTop->rank)
            wantBlock = true;
        if (need[p] == 13)
            completes = true;
        ++need[p];
        return true;
    };

    for (unsigned pass = 0; pass < kMostPasses; ++pass) {
        for (std::size_t p = 0; p < kCenterPiles; ++p) {
            // Checked before each pass, so what one pass builds counts at the start of the next.
            if (ownTop && need[p] == ownTop->rank)
                return true;
        }
        bool progress = false;
        for (std::size_t i = 0; i < player.Count(); ++i) {
            if (used[i])
                continue;
            const Card& card = *player.CardAt(i);
            for (std::size_t p = 0; p < kCenterPiles; ++p) {
                if (tryPile(card, p)) {
                    progress = true;
                    used[i] = true;
                    break;
                }
            }
        }
        for (std::size_t k = 0; k < kDiscardPiles; ++k) {
            const SelectableHand& pile = *discardPiles[seat][k];
            // No break after a match: the newly uncovered card is tried on the following centre
            // piles, and on the earlier ones in the next pass.
            for (std::size_t p = 0; p < kCenterPiles && left[k] > 0; ++p) {
                if (tryPile(*pile.CardAt(left[k] - 1), p)) {
                    progress = true;
                    --left[k];
                }
            }
        }
        // The first stalled pass lets jokers in, the second ends the look-ahead.
        if (!progress) {
            if (useJokers)
                break;
            useJokers = true;
        }
    }

    // The smaller range raises the odds when a pile could be completed: with two occupied discard
    // piles, 10 in 100 becomes 10 in 40.
    const std::uint32_t range = completes ? 40 : 100;
    // The fuller the discard piles, the likelier the play. Only one to three occupied piles draw a
    // random number; none or four decide without one.
    switch (occupied) {
    case 0:
        return false;
    case 1:
        return random.Next(range) == 0;
    case 2:
        return random.Next(range) < 10;
    case 3:
        return random.Next(range) < 25;
    default:
        return true;
    }
}
