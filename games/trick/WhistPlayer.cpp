// The computer player of Whist: it returns the suit its partner first led,
// keeps its high cards when the partner already has the trick, and otherwise
// plays by its place in the trick.
#include "games/trick/Whist.h"

#include "framework/Card.h"
#include "framework/Player.h"

Card* Whist::ChoosePlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->Count() == 0)
        return nullptr;
    Player& hand = *player;
    const unsigned partner = (seat + 2) % kSeats;
    tracker.EvaluateHand(hand, tracker.trumpSuit, 0);

    switch (tracker.playedCount) {
    case 0: {
        const std::uint32_t suit = firstSuit[partner];
        if (suit != kSuitNone && hand.CountSuit(suit) > 0) {
            // Trumps go back to the partner only while an opponent may
            // still follow them.
            const std::int32_t opponents = haveTrump[(seat + kSeats - 1) % kSeats] + haveTrump[(seat + 1) % kSeats];
            if (suit != tracker.trumpSuit || opponents > 0)
                return tracker.ChooseCard(random, hand, suit);
        }
        return tracker.ChooseCardByPosition(hand, random, true);
    }
    case 1:
        return tracker.ChooseCardByPosition(hand, random, true);
    case 2: {
        if (!tracker.CanBeatWinner(hand))
            return tracker.ChooseCardDuck(hand, random);
        if (tracker.winnerSeat != partner)
            return tracker.ChooseCardByPosition(hand, random, true);
        const Card* winning = tracker.winnerCard;
        const Card* lead = tracker.leadCard;
        // The partner wins with a trump, or with a card few can beat.
        if (winning && lead && winning->suit != lead->suit)
            return tracker.ChooseCardDuck(hand, random);
        if (winning && tracker.CountUnseenAbove(winning) <= 2)
            return tracker.ChooseCardDuck(hand, random);
        return tracker.ChooseCardByPosition(hand, random, true);
    }
    default:
        if (tracker.winnerSeat == partner)
            return tracker.ChooseCardDuck(hand, random);
        if (tracker.CanBeatWinner(hand))
            return tracker.ChooseCardByPosition(hand, random, true);
        return tracker.ChooseCardDuck(hand, random);
    }
}
