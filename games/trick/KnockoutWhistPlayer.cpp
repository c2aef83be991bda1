// The computer player of Knockout Whist: trumps in its longest suit; a dog
// keeps its one card for a trick it can win, and every other seat plays by
// its place in the trick.
#include "games/trick/KnockoutWhist.h"

#include "framework/Card.h"
#include "framework/Player.h"

std::uint32_t KnockoutWhist::ChooseTrump(unsigned seat) const
{
    const Player* player = GetSeat(seat);
    if (!player)
        return kSuitClubs;
    std::uint32_t best = kSuitClubs;
    std::size_t most = player->CountSuit(kSuitClubs);
    for (std::uint32_t suit = kSuitDiamonds; suit <= kSuitSpades; ++suit) {
        // Ties go to the lower suit.
        if (player->CountSuit(suit) > most) {
            most = player->CountSuit(suit);
            best = suit;
        }
    }
    return best;
}

Card* KnockoutWhist::ChoosePlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->Count() == 0)
        return nullptr;
    if (IsDog(seat) && player->Count() == 1 && cardsPerDeal > trickNumber) {
        Card* card = player->FirstCard();
        const bool wins = tracker.BeatsWinner(card);
        switch (tracker.playedCount) {
        case 0:
            return nullptr; // the next seat leads
        case 1: {
            const bool honour = card->rank >= 12; // queen, king, ace
            const Card* lead = tracker.leadCard;
            const bool trumpsLead =
                card->suit == tracker.trumpSuit && lead && lead->suit != tracker.trumpSuit;
            return (wins && honour) || trumpsLead ? card : nullptr;
        }
        default:
            return wins ? card : nullptr;
        }
    }
    return tracker.ChooseCardByPosition(*player, random, true);
}
