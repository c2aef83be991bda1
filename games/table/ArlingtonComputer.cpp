// Arlington's computer player: one step of its turn per call, by
// computerState (draw, joker, melds, lay-offs, discard). It calls the game's
// operations directly and makes no records; every program of a table
// computes the same steps from the same generator.
#include "games/table/Arlington.h"

#include "framework/Deck.h"
#include "framework/GameTexts.h"
#include "framework/Player.h"

#include <array>

namespace {

// Joined directly to the seat's name in pane 2, hence the leading blank.
constexpr UINT kTextTakesJoker = 10020; // " takes the joker"

// Values of computerState, which keeps the place in the turn from one ComputerPlay call to the
// next. ComputerPlay has no case for kStepDiscard: its default branch takes that value.
enum ComputerStep : std::uint32_t { kStepDraw = 0, kStepJoker = 1, kStepMeld = 2, kStepLayOff = 3, kStepDiscard = 4 };

// The raised flags are the input of MeldIntoSlot and TakeDiscardPile, so a flag left over from an
// earlier try would add its card to the next meld. Only the flags change; nothing is laid out
// again.
void LowerAll(BaseHand& hand)
{
    for (const HandEntry& entry : hand.Entries())
        entry.card->raised = false;
}

} // namespace

// Does one step and returns, with computerState telling the next call where to go on. The meld and
// lay-off steps stay in their state as long as they succeed, so one turn can hold several melds,
// one for each call.
void Arlington::ComputerPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || STATUS != kStatePlaying)
        return;
    // The step before melded or laid off the last card. The hand ends here, before a draw or a
    // discard is tried with no cards.
    if (player->Count() == 0) {
        EndHandNow();
        return;
    }
    LowerAll(*player);
    switch (computerState) {
    case kStepDraw:
        // Taking the pile replaces the draw. A refused take can leave its chosen cards raised, so
        // they are lowered before the draw. With an empty stock no card comes, but needDraw is
        // still cleared and the turn goes on.
        if (discardPile->Count() == 0 || !ComputerTakeDiscardPile(seat)) {
            LowerAll(*player);
            if (Card* card = deck->DealCard()) {
                GiveToHand(seat, card);
                SortSeatHand(seat);
                RefreshTricksWindow();
            }
            needDraw = false;
        }
        computerState = kStepJoker;
        DELAY = computerDelay;
        break;
    case kStepJoker:
        // The exchange waits until both rank and suit of the joker are decided. Rank 15 or suit 4
        // means that there is no joker in a meld or that one half is still open.
        if (jokerCard.rank != kRankNone && jokerCard.suit != kSuitNone) {
            Card* match = nullptr;
            for (const HandEntry& entry : player->Entries()) {
                if (entry.card->rank == jokerCard.rank && entry.card->suit == jokerCard.suit) {
                    match = entry.card;
                    break;
                }
            }
            if (match) {
                ExchangeJoker(seat, match);
                SetPane(2, player->GetName() + app.GetResString(kTextTakesJoker));
                DELAY = computerDelay;
            }
        }
        computerState = kStepMeld;
        break;
    case kStepMeld:
        // After a meld the state stays at kStepMeld, so the next call looks for another one. The
        // first failure moves on to the lay-offs.
        if (ComputerMeld(seat))
            DELAY = computerDelay;
        else
            computerState = kStepLayOff;
        LowerAll(*player);
        break;
    case kStepLayOff:
        if (ComputerLayOff(seat))
            DELAY = computerDelay;
        else
            computerState = kStepDiscard;
        break;
    default:
        if (Card* card = ChooseDiscard(seat))
            Discard(seat, card);
        break;
    }
    // Melded or laid off its last card: the next step ends the hand.
}

// Picks the card whose rank is rarest in the hand, then the one of lowest CardValue. With two
// kings, a seven and a nine, the seven and the nine (one each) come before the kings (two), and
// CardValue decides between them. The first pass skips wild cards; the second allows them, for a
// hand with nothing else to discard.
Card* Arlington::ChooseDiscard(unsigned seat)
{
    Player& player = *seats[seat];
    for (int pass = 0; pass < 2; ++pass) {
        Card* best = nullptr;
        std::size_t bestCount = 0;
        std::int32_t bestValue = 0;
        CardIterator cards(player);
        // The walk starts at a random card and the comparison below is strict, so among equal
        // cards the first one met wins. The start comes from the shared generator: one draw more
        // or less on a single program would part it from the others.
        Card* card = cards.FirstAtRandom(random);
        for (std::size_t i = 0; card && i < player.Count(); ++i, card = cards.Next()) {
            if (!CanDiscard(seat, *card) || (pass == 0 && IsWild(*card)))
                continue;
            const std::size_t count = player.CountRank(card->rank);
            const std::int32_t value = CardValue(*card, false, kRankNone);
            if (!best || count < bestCount || (count == bestCount && value < bestValue)) {
                best = card;
                bestCount = count;
                bestValue = value;
            }
        }
        if (best)
            return best;
    }
    return nullptr;
}

// Raises the cards that would join the pile's top card and lets TakeDiscardPile judge and carry
// out the take. The first fitting choice is the only one tried. On a refusal the cards stay
// raised, and the caller lowers them.
bool Arlington::ComputerTakeDiscardPile(unsigned seat)
{
    Player& player = *seats[seat];
    if (discardPile->Count() == 0)
        return false;
    const Card& top = *discardPile->CardAt(discardPile->Count() - 1);
    // At most three cards are raised, because the pile's top card is the fourth and a meld holds
    // kMeldCards, four.
    auto raiseRank = [&](std::uint32_t rank) {
        std::size_t raised = 0;
        for (const HandEntry& entry : player.Entries()) {
            if (raised < 3 && entry.card->rank == rank) {
                entry.card->raised = true;
                ++raised;
            }
        }
    };
    if (!IsWild(top)) {
        if (player.CountRank(top.rank) >= 2) {
            raiseRank(top.rank);
            return TakeDiscardPile(seat, false);
        }
        // The rank is signed so that neighbours past either end can be asked for. Next to an ace
        // (14), t + 1 is 15 and gives null instead of a search.
        auto natural = [&](std::int32_t rank) -> Card* {
            if (rank < 1 || rank > static_cast<std::int32_t>(kRankAceHigh))
                return nullptr;
            for (const HandEntry& entry : player.Entries()) {
                if (!IsWild(*entry.card) && entry.card->suit == top.suit &&
                    entry.card->rank == static_cast<std::uint32_t>(rank))
                    return entry.card;
            }
            return nullptr;
        };
        const std::int32_t t = static_cast<std::int32_t>(top.rank);
        // For a seven on the pile these are eight and nine, six and five, then six and eight. Both
        // cards must be natural, so no wild card is spent on taking a natural top card.
        const std::array<std::array<std::int32_t, 2>, 3> pairs{{{t + 1, t + 2}, {t - 1, t - 2}, {t - 1, t + 1}}};
        for (const auto& pair : pairs) {
            Card* a = natural(pair[0]);
            Card* b = natural(pair[1]);
            if (a && b) {
                a->raised = true;
                b->raised = true;
                return TakeDiscardPile(seat, false);
            }
        }
        return false;
    }
    // A wild top card goes with a natural pair, the highest rank first. With deuces wild the
    // search ends at three, since a pair of twos would itself be wild.
    const std::uint32_t lowest = deucesWild ? 3 : 2;
    for (std::uint32_t rank = kRankAceHigh; rank >= lowest; --rank) {
        if (player.CountRank(rank) >= 2) {
            raiseRank(rank);
            return TakeDiscardPile(seat, false);
        }
    }
    return false;
}

// Makes at most one new meld, in the first empty slot, and returns false when the eight slots are
// taken. Sets from the hand alone come first, then pairs with a wild card, then sequences. A set's
// result is returned as it is, so no other meld is tried in this call after a refused set.
bool Arlington::ComputerMeld(unsigned seat)
{
    Player& player = *seats[seat];
    std::size_t slot = 0;
    while (slot < kSlots && Slot(seat, slot).Count() > 0)
        ++slot;
    if (slot == kSlots)
        return false;
    // Natural cards counted by suit and rank. Wild cards are counted apart, so they cannot pass
    // for a link of a sequence.
    std::array<std::array<std::size_t, 15>, 5> table{};
    std::size_t wild = 0;
    for (const HandEntry& entry : player.Entries()) {
        const Card& card = *entry.card;
        if (IsWild(card))
            ++wild;
        else if (card.suit < table.size() && card.rank < table[0].size())
            ++table[card.suit][card.rank];
    }
    for (std::uint32_t rank = kRankAceHigh; rank >= 2; --rank) {
        if (player.CountRank(rank) > 2)
            return MeldSetFromHand(seat, slot, rank, false);
    }
    if (wild > 0) {
        for (std::uint32_t rank = kRankAceHigh; rank >= 2; --rank) {
            if (player.CountRank(rank) == 2)
                return MeldSetFromHand(seat, slot, rank, true);
        }
    }
    for (std::uint32_t suit = 0; suit < table.size(); ++suit) {
        std::uint32_t rank = 0;
        while (rank < table[suit].size()) {
            if (table[suit][rank] == 0) {
                ++rank;
                continue;
            }
            const std::uint32_t start = rank;
            std::uint32_t i = start + 1;
            for (; i < table[suit].size() && table[suit][i] > 0; ++i) {
                // A failed try leaves no card raised for the next one.
                LowerAll(player);
                if (i > start + 2) {
                    if (MeldRunFromHand(start, seat, slot, suit, i))
                        return true;
                } else if (wild > 0 && MeldRunFromHand(start, seat, slot, suit, i + 1)) {
                    return true;
                }
            }
            // Goes on at the gap that ended the run, or at the table's end, so a card inside a run
            // does not start a shorter try of its own.
            rank = i;
        }
    }
    LowerAll(player);
    return false;
}

// Raises up to four cards of the rank and, with withWild, the first wild card of the hand.
// Clearing withWild after that one keeps further wild cards out of the set.
bool Arlington::MeldSetFromHand(unsigned seat, std::size_t slot, std::uint32_t rank, bool withWild)
{
    Player& player = *seats[seat];
    LowerAll(player);
    std::size_t raised = 0;
    for (const HandEntry& entry : player.Entries()) {
        if (raised >= kMeldCards)
            break;
        Card& card = *entry.card;
        if (IsWild(card)) {
            if (withWild) {
                card.raised = true;
                withWild = false;
                ++raised;
            }
        } else if (card.rank == rank) {
            card.raised = true;
            ++raised;
        }
    }
    return MeldIntoSlot(seat, slot, nullptr, false);
}

// Raises one card for each rank from start to end, both included: a natural card of the suit, or
// else a wild card not yet raised. From 5 to 7 with the five, the six and a joker, the joker takes
// the place of the seven. A rank that finds no card is skipped and MeldIntoSlot judges the rest.
// The caller must have lowered the hand first.
bool Arlington::MeldRunFromHand(std::uint32_t start, unsigned seat, std::size_t slot, std::uint32_t suit,
                                std::uint32_t end)
{
    Player& player = *seats[seat];
    for (std::uint32_t rank = start; rank <= end; ++rank) {
        Card* chosen = nullptr;
        for (const HandEntry& entry : player.Entries()) {
            if (!IsWild(*entry.card) && entry.card->suit == suit && entry.card->rank == rank) {
                chosen = entry.card;
                break;
            }
        }
        for (std::size_t i = 0; !chosen && i < player.Count(); ++i) {
            Card* card = player.CardAt(i);
            if (IsWild(*card) && !card->raised)
                chosen = card;
        }
        if (chosen)
            chosen->raised = true;
    }
    return MeldIntoSlot(seat, slot, nullptr, false);
}

// Lays off at most one card per call and returns at once, because a success changes the hand the
// loops are walking through.
bool Arlington::ComputerLayOff(unsigned seat)
{
    Player& player = *seats[seat];
    std::size_t melds = 0;
    for (std::size_t slot = 0; slot < kSlots; ++slot)
        melds += Slot(seat, slot).Count() > 0 ? 1 : 0;
    if (melds == 0)
        return false;
    const std::size_t cards = player.Count();
    // With three or more cards it lays off only if it has at least as many melds as cards: five
    // cards beside four melds stay in hand, three cards beside three melds may go.
    if (cards < 3 && cards > melds)
        return false;
    // Wild cards are laid off only when one or two cards are left in the hand.
    const bool wildAllowed = cards < 3;
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        if (Slot(seat, slot).Count() == 0)
            continue;
        for (std::size_t i = 0; i < player.Count(); ++i) {
            Card* card = player.CardAt(i);
            if (IsWild(*card) && !wildAllowed)
                continue;
            if (LayOff(seat, slot, card, false))
                return true;
        }
    }
    return false;
}
