// The computer player of German Whist. While the stock lasts it picks a suit
// in which it lets tricks go, keeps its trumps and high cards rather than
// winning with them, and, when the top card of the stock is shown, plays to
// win it when it is worth having. Once the stock is gone it plays every trick
// to win, and throws away from the suits the other player holds fewest of.
// Every draw from the game's generator is made in the same order on every
// program of a table.
#include "games/trick/GermanWhist.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/Player.h"

namespace {

// Ten and above are cards worth keeping while the stock lasts.
constexpr std::uint32_t kHighestCheapRank = 9;

} // namespace

void GermanWhist::ComputerPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player)
        return;
    tracker.EvaluateHand(*player, tracker.trumpSuit, 0);
    if (Card* card = ChooseComputerCard(seat))
        SubmitPlay(seat, card, false);
}

Card* GermanWhist::ChooseComputerCard(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->Count() == 0)
        return nullptr;
    const Player& hand = *player;
    const bool stock = deck->Count() > 0;
    Card* top = stock ? deck->PeekTopCard() : nullptr;
    if (stock)
        ChooseDuckSuit(seat);

    if (tracker.playedCount > 0) {
        if (stock && showTop) {
            if (Card* card = WinTopCard(seat, top))
                return card;
        }
        if (!tracker.CanBeatWinner(hand))
            return ChooseLosingCard(seat);
        if (stock && tracker.leadCard && tracker.leadCard->suit == duckSuit)
            return ChooseLosingCard(seat);
        Card* card = tracker.ChooseCardByPosition(hand, random, true);
        if (stock && card && (tracker.IsTrump(card) || card->rank > kHighestCheapRank))
            return ChooseLosingCard(seat);
        return card;
    }
    if (!stock)
        return tracker.ChooseCard(random, hand, kSuitNone);
    if (showTop) {
        if (Card* card = LeadForTopCard(seat, top))
            return card;
    }
    return tracker.ChooseCardDuck(hand, random);
}

void GermanWhist::ChooseDuckSuit(unsigned seat)
{
    const Player& hand = *seats[seat];
    const std::uint32_t t = trumpSuit;
    duckSuit = kSuitNone;
    if (t > kSuitSpades)
        return;
    const std::size_t heldTrumps = hand.CountSuit(t);
    const std::int64_t others = static_cast<std::int64_t>(tracker.CountUnseen(t)) - static_cast<std::int64_t>(heldTrumps);

    // Many trumps, but not the best of them: let trump tricks go.
    if (others > 0 && heldTrumps > 2) {
        const Card* best = LeadCardOfSuit(seat, t);
        if (best && tracker.CountUnseenAbove(best) > 4) {
            duckSuit = t;
            return;
        }
    }
    // A short side suit without a card that would win in it.
    std::uint32_t start = random.Next(4);
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t s = (start + k) % 4;
        if (s == t)
            continue;
        const std::size_t held = hand.CountSuit(s);
        if (held < 1 || held > 4)
            continue;
        const Card* best = LeadCardOfSuit(seat, s);
        if (best && tracker.CountUnseenAbove(best) > 3) {
            duckSuit = s;
            return;
        }
    }
    // Else the longest side suit, or trumps when there is no other.
    start = random.Next(4);
    std::size_t longest = 0;
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t s = (start + k) % 4;
        if (s == t)
            continue;
        const std::size_t held = hand.CountSuit(s);
        if (held > longest) {
            longest = held;
            duckSuit = s;
        }
    }
    if (longest == 0)
        duckSuit = t;
}

Card* GermanWhist::LeadCardOfSuit(unsigned seat, std::uint32_t suit)
{
    const Player& hand = *seats[seat];
    // From the hand's last card to its first: a sure winner, the card just
    // below the one before, or a card with many cards above it.
    std::uint32_t previous = 15;
    for (std::size_t i = hand.Count(); i-- > 0;) {
        Card* card = hand.CardAt(i);
        if (card->suit != suit)
            continue;
        const std::uint32_t above = tracker.CountUnseenAbove(card);
        if (above == 0 || above == previous + 1 || above > 4)
            return card;
        previous = above;
    }
    return tracker.ChooseCard(random, hand, suit);
}

Card* GermanWhist::ChooseLosingCard(unsigned seat)
{
    const Player& hand = *seats[seat];
    const Card* lead = tracker.leadCard;
    if (tracker.playedCount > 0 && lead && hand.CountSuit(lead->suit) == 0 && deck->Count() == 0) {
        // A discard from the suits the other player holds fewest of, the
        // lowest among them. Only the counts of his hand are used, so every
        // program of a table makes the same choice.
        const Player& other = *seats[(seat + 1) % kSeats];
        CardIterator walk(hand);
        Card* choice = walk.FirstAtRandom(random);
        for (Card* card = walk.Next(); card && choice; card = walk.Next()) {
            const std::size_t here = other.CountSuit(card->suit);
            const std::size_t there = other.CountSuit(choice->suit);
            if (here < there || (here == there && card->rank < choice->rank))
                choice = card;
        }
        return choice;
    }
    return tracker.ChooseCardDuck(hand, random);
}

Card* GermanWhist::WinTopCard(unsigned seat, const Card* top) const
{
    if (!top)
        return nullptr;
    const Player& hand = *seats[seat];
    // The first card that takes the trick and is worth less than the top card.
    for (const HandEntry& entry : hand.Entries()) {
        Card* card = entry.card;
        if (tracker.IsLegalPlay(card, hand) && tracker.BeatsWinner(card) && tracker.CompareCards(top, card))
            return card;
    }
    return nullptr;
}

Card* GermanWhist::LeadForTopCard(unsigned seat, const Card* top)
{
    if (!top)
        return nullptr;
    const Player& hand = *seats[seat];
    // A card of the top card's suit just below it, with no unplayed card between.
    auto justBelow = [this, &hand, top]() -> Card* {
        const std::int64_t topAbove = tracker.CountUnseenAbove(top);
        for (const HandEntry& entry : hand.Entries()) {
            Card* card = entry.card;
            if (card->suit == top->suit && card->rank < top->rank &&
                static_cast<std::int64_t>(tracker.CountUnseenAbove(card)) - topAbove < 2)
                return card;
        }
        return nullptr;
    };
    if (!tracker.IsTrump(top))
        return top->rank > 10 ? justBelow() : nullptr;

    // A trump to win: the best lead of the side suits, the more likely the
    // higher the trump.
    Card* best = nullptr;
    for (std::uint32_t s = kSuitClubs; s <= kSuitSpades; ++s) {
        if (s == top->suit)
            continue;
        Card* card = LeadCardOfSuit(seat, s);
        if (card && (!best || tracker.CompareCards(card, best)))
            best = card;
    }
    if (best && random.Next(11) < top->rank)
        return best;
    if (Card* card = justBelow())
        return card;
    if (random.Next(8) < top->rank)
        return best;
    return nullptr;
}
