// War's computer player: it puts down what its seat owes, one card per turn,
// and takes the cards when its card is the higher one. It draws nothing from
// the generator, so every program at a table plays it alike.
#include "games/table/War.h"

#include "framework/Player.h"

void War::ComputerPlay(unsigned seat)
{
    // The tick asks for the opponent's seat; any seat is played the same way.
    if (STATUS != kStatePlaying || seat >= seatCount)
        return;
    const unsigned other = (seat + 1) % seatCount;
    if (needCards[seat] > 0) {
        // An empty hand waits for its won cards; never a play without a card.
        if (needCards[seat] > QueuedPlays(seat)) {
            if (Card* card = NextUnnamedCard(seat)) {
                SubmitPlay(seat, card, false);
                DELAY = computerDelay;
            }
        }
        return;
    }
    if (needCards[other] > 0)
        return; // the other side still owes cards
    if (Outranks(seat, other) && !HasQueuedTake(seat)) {
        SubmitPlay(seat, nullptr, false);
        DELAY = computerDelay;
    }
    // Otherwise the other side must take.
}
