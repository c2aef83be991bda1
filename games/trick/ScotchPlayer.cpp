// The computer player of Scotch Whist: it plays for itself, by its place in
// the trick, whatever the seat.
#include "games/trick/Scotch.h"

#include "framework/Player.h"

Card* Scotch::ChoosePlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->Count() == 0)
        return nullptr;
    tracker.EvaluateHand(*player, tracker.trumpSuit, 0);
    return tracker.ChooseCardByPosition(*player, random, true);
}
