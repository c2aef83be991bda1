// Zetema's computer player: it declares the first combination it holds, in
// a fixed order, and then discards the card that serves the fewest of the
// combinations it might still complete. It draws nothing from the
// generator, so every program at a table plays it alike.
#include "games/table/Zetema.h"

#include "framework/Card.h"
#include "framework/Player.h"

#include <algorithm>
#include <initializer_list>

namespace {

constexpr std::uint32_t kQueen = 12;
constexpr std::uint32_t kKing = 13;
// Enough cards of a rank or a suit to build on.
constexpr std::size_t kPromising = 3;

} // namespace

void Zetema::ComputerPlay(unsigned seat)
{
    if (STATUS != kStatePlaying || seat >= kSeats)
        return;
    // A declaration is applied before the discard is chosen, so that the
    // discard never names a card a marriage took; once it is applied the
    // tick asks again, and the second call discards.
    if (!haveBid) {
        // In this order: the first the hand holds is declared.
        for (std::uint32_t combination : {kFlushSequence, kSequence, kFlush, kAssembly, kMarriage}) {
            if (Declare(seat, combination, false))
                return;
        }
    }
    if (Card* card = ChooseDiscard(seat))
        SubmitPlay(seat, card, false);
}

Card* Zetema::ChooseDiscard(unsigned seat) const
{
    const Player* player = GetSeat(seat);
    if (!player || player->Count() == 0)
        return nullptr;
    std::vector<std::uint32_t> weights(player->Count(), 0);
    for (std::uint32_t goal : {kNone, kAssembly, kSequence, kFlush, kFlushSequence, kMarriage})
        WeighCards(seat, goal, weights);
    const std::uint32_t lowest = *std::min_element(weights.begin(), weights.end());

    // Of the lightest cards: one of a rank held more often, else not a
    // spade, else of the same suit the lower trick value.
    Card* choice = nullptr;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        Card* card = player->CardAt(i);
        if (weights[i] != lowest)
            continue;
        if (!choice) {
            choice = card;
            continue;
        }
        const std::size_t count = player->CountRank(card->rank);
        const std::size_t chosen = player->CountRank(choice->rank);
        if (count > chosen || (count == chosen && card->suit != kSuitSpades && choice->suit == kSuitSpades) ||
            (count == chosen && card->suit == choice->suit && TrickValue(*choice) > TrickValue(*card)))
            choice = card;
    }
    return choice;
}

void Zetema::WeighCards(unsigned seat, std::uint32_t goal, std::vector<std::uint32_t>& weights) const
{
    const Player* player = GetSeat(seat);
    if (!player)
        return;
    const std::size_t n = std::min(player->Count(), weights.size());
    auto add = [&](auto applies, std::uint32_t weight) {
        for (std::size_t i = 0; i < n; ++i) {
            if (applies(*player->CardAt(i)))
                weights[i] += weight;
        }
    };
    // Queens and kings may still marry in any hand; the other goals need a
    // full hand to build on.
    const bool marriage = goal != kNone && goal != kAssembly && goal != kSequence && goal != kFlush &&
                          goal != kFlushSequence;
    if (marriage) {
        add([](const Card& c) { return c.rank == kQueen || c.rank == kKing; }, 5);
        return;
    }
    if (player->Count() < kHandSize)
        return;

    switch (goal) {
    case kNone:
        add([](const Card& c) { return TrickValue(c) > 5; }, 1);
        break;
    case kAssembly:
        for (std::uint32_t rank = 0; rank <= 14; ++rank) {
            if (player->CountRank(rank) >= kPromising) {
                add([rank](const Card& c) { return c.rank == rank; }, 2);
                break;
            }
        }
        break;
    case kSequence: {
        // The most promising run: from the lowest rank held, as long as no
        // more than three ranks are missing, up to six ranks.
        std::uint32_t start = 0;
        unsigned absent = 0;
        for (std::uint32_t rank = 0; rank <= 14; ++rank) {
            const bool present = player->CountRank(rank) > 0;
            if (start == 0) {
                if (present) {
                    start = rank;
                    absent = 0;
                }
                continue;
            }
            if (!present) {
                if (++absent == 4)
                    start = 0;
                continue;
            }
            if (rank > start + 5)
                break;
        }
        if (start != 0)
            add([start](const Card& c) { return c.rank >= start && c.rank <= start + 5; }, start > 4 ? 4 : 3);
        break;
    }
    default: // the flush and the flush sequence alike
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit) {
            const std::size_t count = player->CountSuit(suit);
            if (count >= kPromising) {
                add([suit](const Card& c) { return c.suit == suit; }, static_cast<std::uint32_t>(count + 1));
                break;
            }
        }
        break;
    }
}
