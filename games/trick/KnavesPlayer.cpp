// The computer player of Knaves: it keeps away from tricks that hold a jack,
// sheds its own jacks on tricks it cannot win, and holds back the high cards
// that could still be made to take a jack.
#include "games/trick/Knaves.h"

#include "framework/Card.h"
#include "framework/Player.h"

namespace {

constexpr std::uint32_t kJack = 11;

// Every scan starts at a random card (one draw) and walks the hand round,
// legal cards only: the first is the choice until `better` prefers a later
// one; `atOnce` ends the scan with its card.
template <typename AtOnce, typename Better>
Card* ScanHand(const PlayTracker& tracker, const BaseHand& hand, LwLibrary::LwRandom& random, AtOnce atOnce,
               Better better)
{
    CardIterator cards(hand);
    Card* best = nullptr;
    for (Card* card = cards.FirstAtRandom(random); card; card = cards.Next()) {
        if (!tracker.IsLegalPlay(card, hand))
            continue;
        if (atOnce(card))
            return card;
        if (!best || better(card, best))
            best = card;
    }
    return best;
}

} // namespace

Card* Knaves::ChoosePlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->Count() == 0)
        return nullptr;
    tracker.EvaluateHand(*player, tracker.trumpSuit, 0);
    switch (tracker.playedCount) {
    case 0:
        return ChooseLead(*player);
    case 1:
        return ChooseSecond(*player);
    default:
        return ChooseLater(*player);
    }
}

Card* Knaves::ChooseLead(const Player& hand)
{
    Card* choice = tracker.ChooseCardByPosition(hand, random, true);
    if (choice && !IsDangerous(choice))
        return choice;
    // Lead a suit whose jack is gone; within a kind, a safe card high, a
    // dangerous one low.
    auto jackGone = [this](const Card* card) { return !IsJackOut(card->suit); };
    return ScanHand(
        tracker, hand, random, [](const Card*) { return false; },
        [&](const Card* c, const Card* b) {
            if (jackGone(c) != jackGone(b))
                return jackGone(c);
            if (!IsDangerous(b))
                return !IsDangerous(c) && c->rank > b->rank;
            return !IsDangerous(c) || c->rank < b->rank;
        });
}

Card* Knaves::ChooseSecond(const Player& hand)
{
    Card* choice = tracker.ChooseCardByPosition(hand, random, true);
    if (choice && !IsDangerous(choice))
        return choice;
    if (Card* jack = FindJackToShed(hand))
        return jack;

    const std::uint32_t led = tracker.leadCard ? tracker.leadCard->suit : kSuitNone;
    bool ledJackHeld = false;
    for (const HandEntry& entry : hand.Entries())
        ledJackHeld = ledJackHeld || (entry.card->rank == kJack && entry.card->suit == led);
    // No jack in the trick yet, and none of the led suit can come to it.
    const bool noJackToCome = trickPoints == 0 && (!IsJackOut(led) || ledJackHeld);
    return ScanHand(
        tracker, hand, random,
        [this](const Card* card) { return card->rank == kJack && !tracker.BeatsWinner(card); },
        [&](const Card* c, const Card* b) {
            const bool cWins = tracker.BeatsWinner(c);
            const bool bWins = tracker.BeatsWinner(b);
            const bool cDanger = IsDangerous(c);
            const bool bDanger = IsDangerous(b);
            if (noJackToCome) {
                if (!bWins)
                    return cWins ? !cDanger : c->rank < b->rank;
                if (!cWins)
                    return bDanger;
                return cDanger == bDanger && c->rank < b->rank;
            }
            if (cDanger != bDanger)
                return !cDanger;
            return c->rank > b->rank;
        });
}

Card* Knaves::ChooseLater(const Player& hand)
{
    if (trickPoints == 0) {
        if (Card* jack = FindJackToShed(hand))
            return jack;
        if (!tracker.CanBeatWinner(hand))
            return tracker.ChooseCardDuck(hand, random);
        return tracker.ChooseCardByPosition(hand, random, true);
    }
    // A jack is in the trick: lose it if any legal card can.
    if (tracker.SomeLegalCardLoses(hand))
        return tracker.ChooseCardDuck(hand, random);
    return tracker.ChooseCardByPosition(hand, random, true);
}

Card* Knaves::FindJackToShed(const Player& hand)
{
    CardIterator cards(hand);
    Card* best = nullptr;
    for (Card* card = cards.FirstAtRandom(random); card; card = cards.Next()) {
        if (card->points >= 0 || !tracker.IsLegalPlay(card, hand) || tracker.BeatsWinner(card))
            continue;
        if (!best || card->points < best->points)
            best = card;
    }
    return best;
}
