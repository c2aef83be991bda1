// Comet's computer player: the next card of the run when it has it (no
// choice, no draw); otherwise one walk round the hand from a random start
// (exactly one draw from the game's generator, so every program at a table
// chooses alike), keeping the lowest card of a suit whose king it was dealt,
// else the higher card, and playing the comet as soon as it meets it after
// another playable card.
#include "games/table/Comet.h"

#include "framework/Player.h"

void Comet::ComputerPlay(unsigned seat)
{
    if (STATUS != kStatePlaying)
        return;
    if (Card* card = ChoosePlay(seat))
        SubmitPlay(seat, card, false);
}

Card* Comet::ChoosePlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player)
        return nullptr;
    if (Card* next = FindNextInRun(seat))
        return next;

    auto hasKing = [this, seat](std::uint32_t suit) { return suit < kSuitNone && kingList[suit] == seat; };
    Card* candidate = nullptr;
    CardIterator walk(*player);
    for (Card* card = walk.FirstAtRandom(random); card; card = walk.Next()) {
        if (!CanPlayAfterStop(seat, *card))
            continue;
        if (!candidate) {
            candidate = card;
            continue;
        }
        if (IsComet(card))
            return card;
        // Equal ranks never replace: the random start breaks ties.
        const bool higher = card->rank > candidate->rank;
        if (hasKing(candidate->suit)) {
            if (higher && (card->suit == candidate->suit || hasKing(card->suit)))
                candidate = card;
        } else if (hasKing(card->suit) || higher) {
            candidate = card;
        }
    }
    return candidate;
}
