// Fantan's computer player: one walk round the hand from a random start
// (exactly one draw from the game's generator, so every program at a table
// chooses alike). It plays the card whose side of the seven holds the most
// value in its hand, and buries, when it must, the card that holds least.
#include "games/table/Fantan.h"

#include "framework/Player.h"

namespace {

// A card's weight: its rank, a high ace one above the king.
std::uint32_t Value(const Card& card)
{
    return card.rank == kRankAceHigh ? 15 : card.rank;
}

} // namespace

void Fantan::ComputerPlay(unsigned seat)
{
    if (STATUS != kStatePlaying)
        return;
    if (Card* card = ChoosePlay(seat))
        SubmitPlay(seat, card, false);
}

Card* Fantan::ChoosePlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player)
        return nullptr;
    const bool bury = CountLegalMoves(seat) == 0;
    Card* chosen = nullptr;
    std::uint32_t best = 0;
    CardIterator walk(*player);
    for (Card* card = walk.FirstAtRandom(random); card; card = walk.Next()) {
        if (!bury && !CanPlay(*card))
            continue;
        const std::uint32_t rating = RateCard(*card, seat, bury);
        // Burying: the first of the lowest; playing: the last of the highest.
        if (!chosen || (bury ? rating < best : rating >= best)) {
            chosen = card;
            best = rating;
        }
    }
    return chosen;
}

std::uint32_t Fantan::RateCard(const Card& card, unsigned seat, bool bury) const
{
    const Player* player = GetSeat(seat);
    std::uint32_t rating = Value(card);
    if (!player || card.suit >= kSuitNone)
        return rating;
    constexpr std::uint32_t kSeven = 7;
    for (const HandEntry& entry : player->Entries()) {
        const Card& other = *entry.card;
        if (other.suit != card.suit)
            continue;
        const bool sameSide = card.rank < kSeven ? other.rank <= kSeven
                              : card.rank > kSeven ? other.rank >= kSeven
                                                   : true;
        if (sameSide)
            rating += Value(other);
    }
    if (card.rank == 1 || card.rank == kRankAceHigh)
        return rating;
    // The card next to it, which this one keeps back when buried, or frees
    // when played.
    const bool below = card.rank < kSeven;
    const std::uint32_t next = bury == below ? card.rank - 1 : card.rank + 1;
    if (next < 15 && heldCards[seat][card.suit][next])
        rating += 5;
    return rating;
}
