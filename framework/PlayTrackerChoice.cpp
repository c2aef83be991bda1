// The computer players' card play: the hand evaluation that marks each card
// and estimates the tricks, and the choosers. Every client of an online table
// computes the computer seats' cards itself, so each scan draws exactly one
// number from the game's generator (its random start), and nothing else here
// draws but ChooseCard's two suit choices.
#include "framework/PlayTracker.h"

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "lib/LwRandom.h"

#include <algorithm>
#include <cstdint>
#include <limits>

using namespace LwLibrary;

namespace {

constexpr std::uint32_t kSlots = 15;
constexpr std::uint32_t kPlainSuits = 4;

enum class Verdict { Keep, Replace, TakeNow };

bool Has(const Card* card, std::uint32_t mark)
{
    return (card->tag & mark) != 0;
}

// The scan every chooser makes: a random start (one draw), then hand order,
// wrapping. A legal card that passes `takeAtOnce` ends the scan; otherwise
// the first legal card is the choice and the rule decides for each later
// one, so ties go to the card met first.
template <typename Take, typename Rule>
Card* ScanTaking(const PlayTracker& tracker, const BaseHand& hand, LwRandom& random, Take takeAtOnce, Rule rule)
{
    CardIterator cards(hand);
    Card* best = nullptr;
    for (Card* card = cards.FirstAtRandom(random); card; card = cards.Next()) {
        if (!tracker.IsLegalPlay(card, hand))
            continue;
        if (takeAtOnce(card))
            return card;
        if (!best) {
            best = card;
            continue;
        }
        switch (rule(card, best)) {
        case Verdict::Replace:
            best = card;
            break;
        case Verdict::TakeNow:
            return card;
        case Verdict::Keep:
            break;
        }
    }
    return best;
}

template <typename Rule>
Card* Scan(const PlayTracker& tracker, const BaseHand& hand, LwRandom& random, Rule rule)
{
    return ScanTaking(tracker, hand, random, [](const Card*) { return false; }, rule);
}

Verdict ReplaceIf(bool condition)
{
    return condition ? Verdict::Replace : Verdict::Keep;
}

} // namespace

bool PlayTracker::IsLastSeat() const
{
    return seatCount > 0 && playedCount == seatCount - 1;
}

bool PlayTracker::IsSecondLastSeat() const
{
    return seatCount > 1 && playedCount == seatCount - 2;
}

bool PlayTracker::HasLegalCard(const BaseHand& hand) const
{
    for (const HandEntry& entry : hand.Entries()) {
        if (IsLegalPlay(entry.card, hand))
            return true;
    }
    return false;
}

bool PlayTracker::SomeLegalCardLoses(const BaseHand& hand) const
{
    for (const HandEntry& entry : hand.Entries()) {
        if (IsLegalPlay(entry.card, hand) && !BeatsWinner(entry.card))
            return true;
    }
    return false;
}

bool PlayTracker::SomeLegalCardWinsWithoutPenalty(const BaseHand& hand) const
{
    for (const HandEntry& entry : hand.Entries()) {
        if (IsLegalPlay(entry.card, hand) && BeatsWinner(entry.card) && entry.card->points >= 0)
            return true;
    }
    return false;
}

// Some other seat can still be made to take the card: a higher card is out,
// few lower cards can duck under it, and other seats hold the suit.
bool PlayTracker::CanPassOn(const Card* card, const BaseHand& hand) const
{
    const std::int64_t below = CountUnseenBelow(card);
    return below < static_cast<std::int64_t>(seatCount) - 1 && CountUnseenAbove(card) > 0 &&
           CountUnseen(card->suit) > hand.CountSuit(card->suit);
}

std::uint32_t PlayTracker::CountStoppedSuits(const BaseHand& hand, std::uint32_t excludedSuit) const
{
    std::uint32_t count = 0;
    for (std::uint32_t suit = 0; suit < kPlainSuits; ++suit) {
        if (suit == excludedSuit)
            continue;
        const std::size_t held = hand.CountSuit(suit);
        for (const HandEntry& entry : hand.Entries()) {
            if (entry.card->suit == suit && std::min<std::uint32_t>(CountUnseenAbove(entry.card), 14) <= held) {
                ++count;
                break;
            }
        }
    }
    return count;
}

void PlayTracker::EvaluateHand(BaseHand& hand, std::uint32_t gapsAllowed) const
{
    EvaluateHand(hand, trumpSuit, gapsAllowed);
}

void PlayTracker::EvaluateHand(BaseHand& hand, std::uint32_t trump, std::uint32_t gapsAllowed) const
{
    trump = Card::ToSuit(trump);
    // Cards of no suit still unplayed are trumps (jacks at Grand).
    const bool hasTrump = trump != kNoSuit || CountUnseen(kNoSuit) > 0;
    const std::uint64_t gaps = gapsAllowed;

    std::uint32_t held[kSuits] = {};
    for (const HandEntry& entry : hand.Entries()) {
        if (entry.card->suit < kSuits)
            ++held[entry.card->suit];
    }

    // 1. The suit the other seats hold fewest of.
    std::uint32_t longSuit = kNoSuit;
    std::int64_t fewest = 0;
    for (std::uint32_t suit = 0; suit < kPlainSuits; ++suit) {
        if (held[suit] == 0)
            continue;
        const std::int64_t others = static_cast<std::int64_t>(CountUnseen(suit)) - held[suit];
        if (longSuit == kNoSuit || others < fewest) {
            longSuit = suit;
            fewest = others;
        }
    }

    // 2. Does the hand hold more trumps than any other seat can.
    bool controlTrump = false;
    double estimate = 0.0;
    if (hasTrump) {
        const std::uint32_t trumps = held[trump];
        // Voids are kept for the four suits only: every seat may hold a jack.
        const std::uint32_t seats = trump == kNoSuit ? seatCount : CountSeatsHoldingSuit(trump);
        if (trumps > 0 && seats > 1) {
            const std::uint32_t out = CountUnseen(trump);
            const std::uint32_t others = out > trumps ? out - trumps : 0;
            controlTrump = others / (seats - 1) + 1 < trumps;
        }
    }

    // 3. The grid: per suit, slot 0 for the highest unplayed card. With two
    // packs two identical cards have the same number of unplayed cards above
    // them; the two of them stand for two neighbouring unplayed cards, so the
    // second copy takes the next slot (the one its twin would leave empty).
    // Where no slot is left up to the last one, the card stays off the grid:
    // it is among the lowest of its suit and gets no mark but the safe suit.
    Card* grid[kSuits][kSlots] = {};
    for (const HandEntry& entry : hand.Entries()) {
        Card* card = entry.card;
        card->tag = 0;
        if (card->suit < kSuits) {
            std::uint32_t slot = std::min<std::uint32_t>(CountUnseenAbove(card), kSlots - 1);
            while (slot < kSlots && grid[card->suit][slot])
                ++slot;
            if (slot < kSlots)
                grid[card->suit][slot] = card;
        }
        if (IsSafeSuit(card->suit))
            card->tag |= MarkSafeSuit;
    }

    // 4. Long-suit bonus.
    const bool bonus = hasTrump ? controlTrump : CountStoppedSuits(hand, longSuit) > 1;
    if (bonus && longSuit != kNoSuit) {
        const std::uint32_t seats = CountSeatsHoldingSuit(longSuit);
        if (seats != 0) {
            const std::uint32_t share = CountUnseen(longSuit) / seats;
            const std::uint32_t mine = held[longSuit];
            if (mine > share)
                estimate = static_cast<double>(mine - share) - 0.5;
        }
    }

    // 5. Each suit's winners, honours and guards.
    bool shortSuit = false;
    for (std::uint32_t suit = 0; suit < kSuits; ++suit) {
        Card* const* slots = grid[suit];
        const std::uint32_t rounds = seatCount ? CountUnseen(suit) / seatCount : CountUnseen(suit);
        const bool limited = suit != trump;

        // A short side suit to ruff (the empty fifth suit counts too). The
        // hand's own cards are counted: with two packs a card can be off the grid.
        if (hasTrump && suit != trump && held[suit] < 2)
            shortSuit = true;

        // A. The top run (gapsAllowed empty slots may lie in it).
        std::uint64_t empty = 0;
        std::uint32_t marked = 0;
        for (std::uint32_t slot = 0; slot < kSlots; ++slot) {
            if (limited && marked >= rounds)
                continue;
            if (!slots[slot]) {
                if (++empty > gaps)
                    break;
            } else {
                slots[slot]->tag |= MarkSureWinner;
                ++marked;
            }
        }

        // B. Honours by the number of missing cards above them.
        empty = 0;
        std::uint32_t met = 0;
        std::uint32_t level = 0;
        for (std::uint32_t slot = 0; slot < kSlots; ++slot) {
            if (empty >= gaps + 4)
                break;
            if (limited && met >= rounds)
                continue;
            Card* card = slots[slot];
            if (!card) {
                ++empty;
                continue;
            }
            ++met;
            if (Has(card, MarkSureWinner))
                continue;
            if (empty == 1) {
                card->tag |= MarkOneGap;
                level = 1;
            } else if (empty == 2) {
                card->tag |= MarkTwoGaps;
                level = 2;
            } else {
                card->tag |= MarkLongGap;
                level = 3;
            }
        }

        // C. Second best: exactly one missing card above.
        empty = 0;
        met = 0;
        for (std::uint32_t slot = 0; slot < kSlots; ++slot) {
            if (empty >= 2)
                break;
            if (limited && met >= rounds)
                continue;
            Card* card = slots[slot];
            if (!card) {
                ++empty;
                continue;
            }
            ++met;
            if (!Has(card, MarkSureWinner) && empty == 1)
                card->tag |= MarkSecondBest;
        }

        // D. Sequences.
        for (std::uint32_t slot = 1; slot < kSlots; ++slot) {
            Card* card = slots[slot];
            if (card && slots[slot - 1] && (card->tag & ~MarkSafeSuit) == 0)
                card->tag |= MarkSequence;
        }

        // E. Guards for the last honour.
        std::uint32_t guards = 0;
        for (std::uint32_t slot = 0; slot < kSlots && level > 0; ++slot) {
            Card* card = slots[slot];
            if (card && (card->tag & ~(MarkSafeSuit | MarkSequence)) == 0) {
                card->tag |= MarkGuard;
                --level;
                ++guards;
            }
        }

        // F. Points, in slot order.
        for (std::uint32_t slot = 0; slot < kSlots; ++slot) {
            const Card* card = slots[slot];
            if (!card)
                continue;
            if (Has(card, MarkSureWinner))
                estimate += 1.0;
            else if (Has(card, MarkSecondBest | MarkOneGap))
                estimate += 0.5;
            else if (Has(card, MarkTwoGaps))
                estimate += 0.33;
            else if (Has(card, MarkLongGap))
                estimate += 0.25;
            else if (Has(card, MarkSequence) && std::min<std::uint32_t>(CountUnseenAbove(card), 14) < 6)
                estimate += 0.1;
        }

        // G. Honours without enough guards lose their mark; the points stay.
        for (std::uint32_t slot = 0; slot < kSlots; ++slot) {
            Card* card = slots[slot];
            if (!card)
                continue;
            if (guards < 1)
                card->tag &= ~MarkOneGap;
            if (guards < 2)
                card->tag &= ~MarkTwoGaps;
            if (guards < 3)
                card->tag &= ~MarkLongGap;
        }
    }

    // 6. A trump to ruff a short suit with: the lowest of those with the most
    // points among the trumps that carry no mark but sure-winner and guard.
    if (shortSuit) {
        Card* ruff = nullptr;
        for (std::uint32_t slot = kSlots; slot-- > 0;) {
            Card* card = grid[trump][slot];
            if (!card || (card->tag & ~(MarkSureWinner | MarkGuard)) != 0)
                continue;
            if (!ruff || card->points > ruff->points)
                ruff = card;
        }
        if (ruff) {
            ruff->tag |= MarkRuff;
            estimate += 1.0;
        }
    }

    hand.longSuit = longSuit;
    hand.controlTrump = controlTrump;
    hand.trickEstimate = static_cast<std::int32_t>(estimate);
}

Card* PlayTracker::ChooseCardLow(const BaseHand& hand, LwRandom& random) const
{
    if (!HasLegalCard(hand))
        return nullptr;
    if (playedCount == 0)
        return ChooseLowLead(hand, random);
    if (SomeLegalCardLoses(hand))
        return ChooseShedCard(hand, random);
    if (IsLastSeat())
        return ChooseWinLastHigh(hand, random);
    return ChooseCardByPosition(hand, random, false);
}

Card* PlayTracker::ChooseCardDuck(const BaseHand& hand, LwRandom& random) const
{
    if (!HasLegalCard(hand))
        return nullptr;
    if (playedCount == 0)
        return ChooseLowLead(hand, random);
    if (SomeLegalCardLoses(hand))
        return ChooseDuckCard(hand, random);
    return ChooseCardByPosition(hand, random, false);
}

Card* PlayTracker::ChooseByPlace(const BaseHand& hand, LwRandom& random) const
{
    if (IsLastSeat())
        return ChooseWinLastHigh(hand, random);
    if (IsSecondLastSeat())
        return ChooseWinSecondLast(hand, random);
    return ChooseWinEarly(hand, random);
}

Card* PlayTracker::ChooseCardSafe(const BaseHand& hand, LwRandom& random) const
{
    if (!HasLegalCard(hand))
        return nullptr;
    if (playedCount == 0)
        return ChooseCard(random, hand, kNoSuit);
    if (!CanBeatWinner(hand))
        return ChooseCardLow(hand, random);
    if (SomeLegalCardWinsWithoutPenalty(hand))
        return ChooseByPlace(hand, random);
    if (SomeLegalCardLoses(hand))
        return ChooseCardLow(hand, random);
    return ChooseByPlace(hand, random);
}

Card* PlayTracker::ChooseCardByPosition(const BaseHand& hand, LwRandom& random, bool flag) const
{
    if (!HasLegalCard(hand))
        return nullptr;
    if (playedCount == 0)
        return ChooseCard(random, hand, kNoSuit);
    if (!CanBeatWinner(hand))
        return ChooseCardDuck(hand, random);
    if (IsLastSeat())
        return ChooseWinLast(hand, random);
    if (IsSecondLastSeat())
        return flag ? ChooseWinSecondLast(hand, random) : ChooseWinCheap(hand, random, false);
    return ChooseWinCheap(hand, random, flag);
}

Card* PlayTracker::ChooseShedCard(const BaseHand& hand, LwRandom& random) const
{
    return Scan(*this, hand, random, [this](const Card* c, const Card* b) {
        if (BeatsWinner(c))
            return Verdict::Keep;
        if (BeatsWinner(b))
            return Verdict::Replace;
        if (c->points != b->points)
            return ReplaceIf(c->points < b->points);
        const bool cSafe = Has(c, MarkSafeSuit);
        const bool bSafe = Has(b, MarkSafeSuit);
        if (cSafe != bSafe)
            return ReplaceIf(bSafe);
        return ReplaceIf(CountUnseenAbove(c) < CountUnseenAbove(b));
    });
}

Card* PlayTracker::ChooseDuckCard(const BaseHand& hand, LwRandom& random) const
{
    return Scan(*this, hand, random, [this](const Card* c, const Card* b) {
        if (BeatsWinner(c))
            return Verdict::Keep;
        if (BeatsWinner(b))
            return Verdict::Replace;
        if (c->points != b->points)
            return ReplaceIf(c->points < b->points);
        const bool cSafe = Has(c, MarkSafeSuit);
        const bool bSafe = Has(b, MarkSafeSuit);
        if (!cSafe && bSafe)
            return Verdict::Replace;
        if (cSafe == bSafe && CountUnseenAbove(c) > CountUnseenAbove(b))
            return Verdict::Replace;
        return ReplaceIf(!IsTrump(c) && IsTrump(b));
    });
}

Card* PlayTracker::ChooseLowLead(const BaseHand& hand, LwRandom& random) const
{
    // A bad card that another seat must take is led as soon as it is met,
    // before any comparison (so also as the first legal card).
    auto shedNow = [this, &hand](const Card* c) { return c->points < 0 && CanPassOn(c, hand); };
    return ScanTaking(*this, hand, random, shedNow, [this](const Card* c, const Card* b) {
        const int bad = CompareBadRank(c, b);
        if (bad != 0)
            return ReplaceIf(bad > 0);
        const bool cSafe = Has(c, MarkSafeSuit);
        const bool bSafe = Has(b, MarkSafeSuit);
        if (cSafe != bSafe)
            return ReplaceIf(cSafe);
        return ReplaceIf(CountUnseenAbove(c) > CountUnseenAbove(b));
    });
}

Card* PlayTracker::ChooseWinEarly(const BaseHand& hand, LwRandom& random) const
{
    return Scan(*this, hand, random, [this](const Card* c, const Card* b) {
        const bool cWins = BeatsWinner(c);
        if (!BeatsWinner(b))
            return ReplaceIf(cWins && CompareBadRank(c, b) != -1);
        if (!cWins)
            return Verdict::Keep;
        const int bad = CompareBadRank(c, b);
        if (bad != 0)
            return ReplaceIf(bad > 0);
        if (!IsTrump(winnerCard) && c->points >= 0 && Has(c, MarkRuff))
            return Verdict::TakeNow;
        if (Has(c, MarkSureWinner) && c->points >= 0 && c->suit == LedSuit())
            return Verdict::TakeNow;
        const bool cSeq = Has(c, MarkSequence);
        const bool bSeq = Has(b, MarkSequence);
        if (cSeq != bSeq)
            return ReplaceIf(cSeq);
        return ReplaceIf(CountUnseenAbove(c) < CountUnseenAbove(b));
    });
}

Card* PlayTracker::ChooseWinSecondLast(const BaseHand& hand, LwRandom& random) const
{
    return Scan(*this, hand, random, [this](const Card* c, const Card* b) {
        const bool cWins = BeatsWinner(c);
        if (!BeatsWinner(b))
            return ReplaceIf(cWins);
        if (!cWins)
            return Verdict::Keep;
        const int bad = CompareBadRank(c, b);
        if (bad != 0)
            return ReplaceIf(bad > 0);
        const std::uint32_t led = LedSuit();
        if (Has(c, MarkSecondBest) && c->suit == led && c->suit < kSuits && safeRounds[c->suit] > 1)
            return Verdict::TakeNow;
        if (!IsTrump(winnerCard) && Has(c, MarkRuff))
            return Verdict::TakeNow;
        if (Has(c, MarkSureWinner) && c->suit == led)
            return Verdict::TakeNow;
        const bool cSeq = Has(c, MarkSequence);
        const bool bSeq = Has(b, MarkSequence);
        if (cSeq != bSeq)
            return ReplaceIf(cSeq);
        if (c->points != b->points)
            return ReplaceIf(c->points > b->points);
        return ReplaceIf(CountUnseenAbove(c) < CountUnseenAbove(b));
    });
}

Card* PlayTracker::ChooseWinCheap(const BaseHand& hand, LwRandom& random, bool flag) const
{
    return Scan(*this, hand, random, [this, flag](const Card* c, const Card* b) {
        const bool cWins = BeatsWinner(c);
        if (!BeatsWinner(b))
            return ReplaceIf(cWins);
        if (!cWins)
            return Verdict::Keep;
        if (flag) {
            const Card* lead = leadCard ? leadCard : winnerCard;
            if (!IsTrump(lead) && c->points >= 0 && Has(c, MarkRuff))
                return Verdict::TakeNow;
            if (Has(c, MarkSureWinner) && c->points >= 0 && c->suit == LedSuit())
                return Verdict::TakeNow;
        }
        const int bad = CompareBadRank(c, b);
        if (bad != 0)
            return ReplaceIf(bad > 0);
        const bool cSeq = Has(c, MarkSequence);
        const bool bSeq = Has(b, MarkSequence);
        if (cSeq != bSeq)
            return ReplaceIf(cSeq);
        return ReplaceIf(CountUnseenAbove(c) > CountUnseenAbove(b));
    });
}

Card* PlayTracker::ChooseWinLast(const BaseHand& hand, LwRandom& random) const
{
    return Scan(*this, hand, random, [this](const Card* c, const Card* b) {
        const bool cWins = BeatsWinner(c);
        if (!BeatsWinner(b))
            return ReplaceIf(cWins);
        if (!cWins)
            return Verdict::Keep;
        if (c->points > b->points) {
            // A sure trump is not spent on a trick worth nothing.
            const bool spareTrump = IsTrump(c) && Has(c, MarkSureWinner) && SumTrickPoints() <= 0;
            return ReplaceIf(c->points >= 0 && !spareTrump);
        }
        if (c->points < b->points)
            return Verdict::Keep;
        return ReplaceIf(CountUnseenAbove(c) > CountUnseenAbove(b));
    });
}

Card* PlayTracker::ChooseWinLastHigh(const BaseHand& hand, LwRandom& random) const
{
    return Scan(*this, hand, random, [this](const Card* c, const Card* b) {
        const bool cWins = BeatsWinner(c);
        if (!BeatsWinner(b))
            return ReplaceIf(cWins);
        if (!cWins)
            return Verdict::Keep;
        if (c->points > b->points) {
            const bool spareTrump = IsTrump(c) && Has(c, MarkSureWinner) && SumTrickPoints() <= 0;
            return ReplaceIf(c->points > 0 && !spareTrump);
        }
        if (c->points < b->points)
            return Verdict::Keep;
        return ReplaceIf(CountUnseenAbove(c) < CountUnseenAbove(b));
    });
}

Card* PlayTracker::ChooseCard(LwRandom& random, const BaseHand& hand, std::uint32_t preferredSuit) const
{
    if (!HasLegalCard(hand))
        return nullptr;
    std::uint32_t suit = Card::ToSuit(preferredSuit);

    // 1.
    std::uint32_t held[kSuits] = {};
    bool anyRuff = false;
    for (const HandEntry& entry : hand.Entries()) {
        if (entry.card->suit < kSuits)
            ++held[entry.card->suit];
        if (Has(entry.card, MarkRuff))
            anyRuff = true;
    }

    // 2. Choose the suit.
    const bool hasTrump = trumpSuit != kNoSuit;
    if (suit == kNoSuit && hasTrump && held[trumpSuit] > 0) {
        const std::uint32_t trumps = held[trumpSuit];
        const std::uint32_t out = CountUnseen(trumpSuit);
        if (trumps >= out) {
            // Every trump is ours: lead the longest side suit.
            const std::uint32_t start = random.Next(kPlainSuits);
            std::uint32_t most = 0;
            for (std::uint32_t i = 0; i < kPlainSuits; ++i) {
                const std::uint32_t s = (start + i) % kPlainSuits;
                if (s != trumpSuit && held[s] > most) {
                    most = held[s];
                    suit = s;
                }
            }
        } else if (seatCount > 1) {
            const std::uint32_t others = out - trumps;
            const std::uint32_t share = (others + seatCount - 2) / (seatCount - 1) + 1;
            if (trumps > share)
                suit = trumpSuit;
        }
    }
    if (suit == kNoSuit && hasTrump && anyRuff) {
        // Shorten the shortest side suit, to ruff it later.
        const std::uint32_t start = random.Next(kPlainSuits);
        std::uint32_t fewest = std::numeric_limits<std::uint32_t>::max();
        for (std::uint32_t i = 0; i < kPlainSuits; ++i) {
            const std::uint32_t s = (start + i) % kPlainSuits;
            if (s != trumpSuit && held[s] > 0 && held[s] < fewest) {
                fewest = held[s];
                suit = s;
            }
        }
    }
    if (suit == kNoSuit) {
        std::int64_t fewestOut = 0;
        for (std::uint32_t s = 0; s < kPlainSuits; ++s) {
            if (held[s] == 0)
                continue;
            const std::int64_t others = static_cast<std::int64_t>(CountUnseen(s)) - held[s];
            if (suit == kNoSuit || others < fewestOut) {
                suit = s;
                fewestOut = others;
            }
        }
    }

    // 3. The bad suit is led only with a card some other seat must take.
    if (badSuit != kNoSuit && suit == badSuit) {
        Card* low = ChooseLowLead(hand, random);
        if (low && CanPassOn(low, hand))
            return low;
        suit = kNoSuit;
    }

    // 4. With a bad card about, only a safe suit is led on purpose.
    if (suit != kNoSuit && (badRank != kNoRank || badSuit != kNoSuit) && !IsSafeSuit(suit))
        suit = kNoSuit;

    // 5.
    const std::uint32_t seats = seatCount;
    return Scan(*this, hand, random, [this, &hand, suit, seats](const Card* c, const Card* b) {
        if (suit != kNoSuit && c->suit != suit)
            return Verdict::Keep;
        if (b->points < 0 && c->points == 0)
            return Verdict::Replace;
        if (badSuit != kNoSuit) {
            const bool cBad = c->suit == badSuit;
            const bool bBad = b->suit == badSuit;
            if (cBad != bBad)
                return ReplaceIf(bBad);
        }
        const bool cSafe = IsSafeSuit(c->suit);
        const bool bSafe = IsSafeSuit(b->suit);
        if (cSafe != bSafe)
            return ReplaceIf(cSafe);
        const int bad = CompareBadRank(c, b);
        if (bad != 0)
            return ReplaceIf(bad > 0);
        const bool cSure = Has(c, MarkSureWinner);
        const bool bSure = Has(b, MarkSureWinner);
        if (cSure && !bSure)
            return ReplaceIf(c->points >= 0);
        if (cSure && bSure)
            return ReplaceIf(c->points > b->points);
        if (bSure)
            return Verdict::Keep;
        if (c->points > b->points) {
            // Worth more only when b cannot be passed to another seat.
            const bool stuck = CountUnseenBelow(b) > seats || CountUnseenAbove(b) == 0 ||
                               CountUnseen(b->suit) == hand.CountSuit(b->suit);
            return ReplaceIf(stuck);
        }
        if (c->points < b->points)
            return Verdict::Keep;
        const bool cSeq = Has(c, MarkSequence);
        const bool bSeq = Has(b, MarkSequence);
        if (cSeq && !bSeq)
            return Verdict::Replace;
        if (bSeq)
            return Verdict::Keep;
        return ReplaceIf((c->tag & ~MarkGuard) == 0 && (b->tag & ~MarkGuard) != 0);
    });
}
