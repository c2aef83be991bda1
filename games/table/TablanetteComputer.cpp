// Tablanette's computer player: it plays the card that takes the most
// cards, sweeps a crowded table with a jack, and otherwise lays its lowest
// card on the first empty place. It looks only at its hand and the table,
// and draws from the game's generator, so every program plays it alike.
#include "games/table/Tablanette.h"

#include "framework/Card.h"
#include "framework/Player.h"

#include <sstream>
#include <string>

namespace {

constexpr UINT kTextPlaysThe = 11707; // " plays the "
constexpr std::uint32_t kJack = 11;
constexpr std::uint32_t kAce = 14;
constexpr std::int32_t kAceHighCount = 11;
// More piles than this make a jack worth more than a capture that leaves some.
constexpr std::size_t kCrowdedTable = 2;

} // namespace

std::size_t Tablanette::FindCaptures(std::int32_t value, std::array<std::uint32_t, kPiles>& assignment,
                                     std::uint32_t firstGroup, std::uint32_t& lastGroup) const
{
    // Only single cards: a pile of several is this turn's combination,
    // which the computer never builds on.
    auto usable = [&](std::size_t i) { return assignment[i] == 0 && piles[i]->Count() == 1; };
    auto count = [this](std::size_t i) { return piles[i]->value; };
    std::uint32_t next = firstGroup;
    std::size_t cards = 0;
    for (std::size_t i = 0; i < kPiles; ++i) {
        if (!usable(i))
            continue;
        const std::int32_t ci = count(i);
        if (ci == value || (ci == 1 && value == kAceHighCount)) {
            assignment[i] = next++;
            cards += 1;
            continue;
        }
        bool grouped = false;
        for (std::size_t j = i + 1; j < kPiles && !grouped; ++j) {
            if (!usable(j))
                continue;
            const std::int32_t cj = count(j);
            const bool pairAce = ci == 1 || cj == 1;
            if (ci + cj == value || (pairAce && ci + cj + 10 == value)) {
                assignment[i] = assignment[j] = next++;
                cards += 2;
                grouped = true;
                break;
            }
            for (std::size_t k = j + 1; k < kPiles; ++k) {
                if (!usable(k))
                    continue;
                const std::int32_t ck = count(k);
                const std::int32_t sum = ci + cj + ck;
                if (sum == value || ((pairAce || ck == 1) && sum + 10 == value)) {
                    assignment[i] = assignment[j] = assignment[k] = next++;
                    cards += 3;
                    grouped = true;
                    break;
                }
            }
        }
    }
    lastGroup = next - 1;
    return cards;
}

void Tablanette::ComputerPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (STATUS != kStatePlaying || !player || player->Count() == 0)
        return;

    // A jack, looked for from a random card.
    Card* jack = nullptr;
    {
        CardIterator it(*player);
        for (Card* card = it.FirstAtRandom(random); card; card = it.Next()) {
            if (card->rank == kJack) {
                jack = card;
                break;
            }
        }
    }
    const std::size_t occupied = NonEmptyPiles();

    // The capture that takes the most cards; the first card scanned wins a tie.
    Card* best = nullptr;
    std::size_t bestCards = 0;
    std::uint32_t bestGroups = 0;
    std::uint32_t bestFirstGroups = 0; // the groups of an ace's own count
    std::array<std::uint32_t, kPiles> bestAssignment{};
    {
        CardIterator it(*player);
        for (Card* card = it.FirstAtRandom(random); card; card = it.Next()) {
            std::array<std::uint32_t, kPiles> assignment{};
            std::uint32_t last = 0;
            const std::size_t cards = FindCaptures(CardValue(*card), assignment, 1, last);
            if (cards > bestCards) {
                best = card;
                bestCards = cards;
                bestGroups = bestFirstGroups = last;
                bestAssignment = assignment;
            }
            if (card->rank != kAce)
                continue;
            // An ace again as 11, beside the piles it took as 1; its groups
            // are numbered after those.
            std::uint32_t second = last;
            const std::size_t more = FindCaptures(kAceHighCount, assignment, last + 1, second);
            if (more > bestCards) {
                best = card;
                bestCards = more;
                bestGroups = second;
                bestFirstGroups = last;
                bestAssignment = assignment;
            }
        }
    }

    Tablanette::PileFlags play{};
    Card* chosen = nullptr;
    if (best) {
        // A capture of the last group alone that leaves nothing clears the table.
        bool clears = true;
        for (std::size_t i = 0; i < kPiles && clears; ++i) {
            if (piles[i]->Count() > 0 && bestAssignment[i] != bestGroups)
                clears = false;
        }
        if (!clears && occupied > kCrowdedTable && jack) {
            chosen = jack; // it takes all, whatever the piles
        } else {
            chosen = best;
            // Groups of several piles are combined first, each into the
            // first combined pile of the turn; the play then names the
            // piles that still hold cards.
            std::uint32_t combined = kNoPile;
            for (std::uint32_t g = 1; g <= bestGroups; ++g) {
                Tablanette::PileFlags group{};
                std::size_t members = 0;
                std::size_t first = kPiles;
                for (std::size_t i = 0; i < kPiles; ++i) {
                    if (bestAssignment[i] == g) {
                        group[i] = 1;
                        if (members++ == 0)
                            first = i;
                    }
                }
                if (members == 0)
                    continue;
                if (members == 1) {
                    play[first] = 1;
                    continue;
                }
                const std::int32_t value =
                    best->rank == kAce && g > bestFirstGroups ? kAceHighCount : CardValue(*best);
                SubmitCombineOf(seat, static_cast<std::uint16_t>(value), group, false);
                if (combined == kNoPile) {
                    combined = static_cast<std::uint32_t>(first);
                    play[first] = 1;
                }
            }
        }
        SubmitPlayOf(seat, chosen, play, false);
    } else {
        // No capture: the lowest card on the first empty place, now and
        // then a higher one, or a jack for a crowded table.
        Card* candidate = player->FirstCard();
        std::uint32_t lowest = candidate->rank;
        CardIterator it(*player);
        for (Card* card = it.FirstAtRandom(random); card; card = it.Next()) {
            if (card->rank == kJack) {
                if (occupied > 0) {
                    candidate = card;
                    lowest = kJack;
                    if (occupied > kCrowdedTable)
                        break;
                }
            } else if (card->rank < lowest || random.Next(4) == 0) {
                candidate = card;
                lowest = card->rank;
            }
        }
        chosen = candidate;
        if (chosen->rank != kJack) {
            // Past the twelve places when none is free.
            for (std::size_t i = 0; i < kPiles; ++i) {
                if (piles[i]->Count() == 0) {
                    play[i] = 1;
                    break;
                }
            }
            SubmitPlayOf(seat, chosen, play, false);
            return;
        }
        SubmitPlayOf(seat, chosen, play, false);
    }
    std::wostringstream name;
    Card::GetName(app, *chosen, name);
    std::wstring cardName = name.str();
    // The card's name without the brackets it is written in elsewhere.
    if (cardName.size() >= 2 && cardName.front() == L'(' && cardName.back() == L')')
        cardName = cardName.substr(1, cardName.size() - 2);
    SetPane(1, player->GetName() + app.GetResString(kTextPlaysThe) + cardName);
}
