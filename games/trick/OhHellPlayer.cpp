// The computer player of Oh! Hell: it bids what it expects to take and then
// plays to take exactly that. Every program of a table computes the
// computer seats' moves itself, so its draws from the game's generator are
// part of the game: each chooser draws where written, and nowhere else.
#include "games/trick/OhHell.h"

#include "framework/Card.h"
#include "framework/Player.h"

#include <algorithm>

std::uint32_t OhHell::ChooseBid(unsigned seat)
{
    Player& player = *seats[seat];
    const unsigned n = cardsPerDeal;
    // Few cards: honours with gaps above them count as winners too.
    const std::uint32_t gaps = n < 8 ? (8 - n) / 2 : 0;
    tracker.EvaluateHand(player, tracker.trumpSuit, gaps);
    // A long trump suit's bonus can put the estimate past the cards held:
    // no bid is more than the deal.
    std::uint32_t bid = static_cast<std::uint32_t>(std::clamp<std::int64_t>(player.trickEstimate, 0, n));
    if (bid == ForbiddenNumber())
        bid = bid == 0 ? 1 : bid - 1;
    return bid;
}

void OhHell::ComputerBid(unsigned seat)
{
    if (seat >= kSeats)
        return;
    SubmitBid(seat, ChooseBid(seat), false);
}

void OhHell::ComputerPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->Count() == 0)
        return;
    tracker.EvaluateHand(*player, tracker.trumpSuit, 0);
    if (Card* card = ChooseCard(seat))
        SubmitPlay(seat, card, false);
}

Card* OhHell::ChooseCard(unsigned seat)
{
    Player& hand = *seats[seat];
    const std::int64_t b = hand.bid;
    const std::int64_t t = hand.tricks;
    const std::int64_t e = hand.trickEstimate;
    const bool leading = tracker.playedCount == 0;
    // On the lead no card wins yet: the seat weighs its own bid.
    const Player& winner = leading ? hand : *seats[tracker.winnerSeat % kSeats];

    // More tricks in view than wanted while the winner has just what he
    // bid: let him keep the trick (and go over) rather than take it.
    if (t + e > b && winner.tricks == winner.bid) {
        if (leading)
            return tracker.ChooseCardDuck(hand, random);
        if (tracker.SomeLegalCardLoses(hand))
            return tracker.ChooseCardDuck(hand, random);
    }
    if (t < b) {
        if (e + t > b)
            return tracker.ChooseCardSafe(hand, random);
        return tracker.ChooseCardByPosition(hand, random, true);
    }
    return tracker.ChooseCardLow(hand, random);
}
