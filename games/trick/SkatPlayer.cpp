// The computer player of Rauber Skat. Every program of a table computes the
// computer seats' moves itself, so its draws from the game's generator, in
// number and order, are part of the game: each one below is made in the
// order written, and only where written.
#include "games/trick/Skat.h"

#include "framework/Card.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsJack(const Card& card)
{
    return card.baseRank == 11;
}

} // namespace

// Marks the ranks held as a jack of any suit or as a card of the trump suit, then counts down from
// the king. Trump ace, king and queen with a jack but no ten give a run of 3 and a result of 4.
// Without both ace and king the result is 1, as it is for kSuitNone, where jacks alone are marked.
unsigned Skat::CountTopRun(const BaseHand& hand, std::uint32_t trump)
{
    bool marked[15] = {};
    for (const HandEntry& entry : hand.Entries()) {
        const Card& card = *entry.card;
        if (IsJack(card) || card.baseSuit == trump)
            marked[card.baseRank] = true;
    }
    if (!marked[14] || !marked[13])
        return 1;
    unsigned run = 0;
    for (std::uint32_t rank = 13; rank >= 2 && marked[rank]; --rank)
        ++run;
    return 1 + run;
}

// Both results are cleared first, so a person's seat keeps 0 in each; ComputerSkatDecision reads
// that 0 as no wanted game.
void Skat::AnalyzeHand(unsigned seat)
{
    ANALYZE[seat] = 0;
    BIDWANT[seat] = 0;
    const Player& player = *seats[seat];
    if (player.isComputer)
        EvaluateCards(player, random, ANALYZE[seat], BIDWANT[seat]);
}

// Tries Null, then Grand, then the longest suit, and stops at the first that fits. When none does,
// both outputs stay 0 and the seat passes. Outside Null the limit is the levels times the base
// value of the game.
void Skat::EvaluateCards(const BaseHand& player, LwLibrary::LwRandom& random, std::uint32_t& analyze,
                         std::uint32_t& wanted)
{
    analyze = 0;
    wanted = 0;
    unsigned length[4] = {};
    unsigned withJack[4] = {};
    bool held[4][15] = {};
    unsigned J = 0, A = 0, T = 0, K = 0, O = 0;
    bool clubJack = false;
    for (const HandEntry& entry : player.Entries()) {
        const Card& card = *entry.card;
        const std::uint32_t suit = card.baseSuit % 4;
        held[suit][card.baseRank] = true;
        ++withJack[suit];
        if (IsJack(card)) {
            ++J;
            clubJack = clubJack || suit == kSuitClubs;
        } else {
            ++length[suit];
        }
        if (card.baseRank == 14)
            ++A;
    }
    // A second walk, because the cover tests need finished suit counts: a ten counts with at least
    // one more card of its suit, a king with at least two.
    for (const HandEntry& entry : player.Entries()) {
        const Card& card = *entry.card;
        const std::uint32_t suit = card.baseSuit % 4;
        if (card.baseRank == 10 && withJack[suit] >= 2)
            ++T;
        if (card.baseRank == 13 && withJack[suit] >= 3)
            ++K;
        if (card.baseRank == 7 || card.baseRank == 8 || card.baseRank == 9 || card.baseRank == 12)
            ++O;
    }

    // Null: few gaps that an opponent's low card could slip through.
    unsigned gaps = 0;
    for (unsigned suit = 0; suit < 4; ++suit) {
        unsigned met = 0;
        unsigned counted = 0;
        unsigned upToHighest = 0;
        // A missing rank counts when the rank below it is missing too, and only if a higher card
        // of the suit is held. Holding 7 and 10 gives one gap, 7, 9 and jack give none, and a lone
        // ace gives six.
        for (std::uint32_t rank = 7; rank <= 14; ++rank) {
            if (held[suit][rank]) {
                ++met;
                upToHighest = counted;
            } else if (rank > 7 && !held[suit][rank - 1] && met < 4) {
                ++counted;
            }
        }
        gaps += upToHighest;
    }
    if (gaps < 3 && A + J < 3) {
        if (gaps == 0) {
            analyze = 48;
            wanted = kSkatNull | kSkatOpen | kSkatHand;
        } else {
            analyze = 23;
            wanted = kSkatNull | kSkatHand;
        }
        return;
    }

    // A Null hand has returned by now without this draw. The draw turns the order in which suits
    // are compared; as the comparisons are strict, clubs keeps a tie, and equal lengths among the
    // other suits go to the first one met.
    const std::uint32_t r = random.Next(4);
    std::uint32_t longest = kSuitClubs;
    std::uint32_t shortest = kSuitClubs;
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t s = (r + k) % 4;
        if (length[s] > length[longest])
            longest = s;
        if (length[s] < length[shortest])
            shortest = s;
    }
    const unsigned L = length[longest];

    if (L < 4 && (length[shortest] > 0 || J == 4) && J > 2) {
        std::uint32_t want = kSkatGrand;
        unsigned levels = CountTopRun(player, kSuitNone) + 1;
        if (J == 4 && (A > 2 || (A == 2 && T > 1))) {
            ++levels;
            want |= kSkatOpen;
        }
        // Ten here means the whole hand is jacks, aces and covered tens. With four jacks and four
        // aces the levels go from 2 to 3 for open, to 5 here and to 6 for the hand game.
        if (T + A + J == 10 && clubJack) {
            want |= kSkatOpen | kSkatSchneider | kSkatSchwarz;
            levels += 2;
        } else if ((A + J > 6 || (A + J == 6 && T > 1)) && T > 0) {
            want |= kSkatSchneider;
            ++levels;
        }
        if (T + K + A + J > 8) {
            want |= kSkatHand;
            ++levels;
        }
        wanted = want;
        analyze = SuitBaseValue(kSuitNone) * levels;
        return;
    }

    // L + J is the trump length. Clubs ace, king, ten, nine and eight with two jacks, the heart
    // ace and two low cards have a run result of 2, so 3 levels, and a trump length of 7 makes it
    // 4. Nine and eight already bring O to 2, so the hand mark is not added.
    if ((L + J > 4 && (A > 1 || T + A > 2)) || A + J > 4 || T + A + J > 5) {
        std::uint32_t want = longest == kSuitSpades   ? kSkatSpades
                             : longest == kSuitHearts ? kSkatHearts
                             : longest == kSuitClubs  ? kSkatClubs
                                                      : kSkatDiamonds;
        unsigned levels = CountTopRun(player, longest) + 1;
        if (L + J > 6 || A + J > 5) {
            want |= kSkatOpen;
            ++levels;
        }
        if (O < 2) {
            want |= kSkatHand;
            ++levels;
        }
        if (O == 0 && J > 2 && A == 4 && clubJack) {
            want |= kSkatSchneider | kSkatSchwarz;
            levels += 2;
        } else if (L > 2 && J > 1 && A > 2 && T > 2) {
            want |= kSkatSchneider;
            ++levels;
        }
        wanted = want;
        analyze = SuitBaseValue(longest) * levels;
    }
}

void Skat::ComputerBid(unsigned seat)
{
    switch (BIDROUND) {
    case kSkatBidding:
        if (seat == RESPONDER) {
            // The limit is exclusive: a seat with 23 would hold at 22 but passes at 23.
            SubmitBid(seat, LASTBID < ANALYZE[seat] ? kSkatHold : 0, false);
        } else {
            std::uint32_t value = 0;
            // A jump of four table places is tried before the next value. NextBidValue gives
            // LASTBID back when the table has no more, hence the first test. If neither value
            // fits, 0 goes out as a pass.
            for (unsigned steps : {4u, 1u}) {
                const std::uint32_t next = NextBidValue(steps);
                if (next > LASTBID && next < ANALYZE[seat]) {
                    value = next;
                    break;
                }
            }
            SubmitBid(seat, value, false);
        }
        break;
    case kSkatDecision:
        ComputerSkatDecision(TURN);
        break;
    case kSkatGameChoice:
        // A wanted game the rules no longer offer (a Null after the skat was
        // taken) is no move; the seat then plays its trump suit's game.
        if (IsOfferedGame(BIDWANT[SOLOIST]))
            SubmitBid(seat, BIDWANT[SOLOIST], false);
        else
            SubmitBid(seat, IsOfferedGame(0) ? 0u : static_cast<std::uint32_t>(kSkatClubs), false);
        break;
    default:
        break;
    }
}

// Ends the deal when a computer seat without a game has a jack, sends 0 to leave the skat alone,
// or sends two cards to lay away. A seat with no rank 11 settles on Reject, whose hand mark leads
// to the second way.
void Skat::ComputerSkatDecision(unsigned seat)
{
    Player& player = *seats[seat];
    if (ALLOWREJECT && BIDWANT[seat] == 0) {
        if (player.CountRank(11) == 0) {
            BIDWANT[seat] = kSkatReject | kSkatHand;
        } else if (!player.isComputer) {
            // The choice made for a person goes by his moves, which the
            // other programs of a table see: no skat, then "I Pass".
            SubmitBid(seat, 0, false);
            return;
        } else {
            SetPane(2, app.GetResString(11432));
            BIDROUND = kSkatPassedOut;
            DELAY = kTrickPauseTicks;
            STATUS = kStateBidsMade;
            return;
        }
    }
    if (BIDWANT[seat] & kSkatHand) {
        SubmitBid(seat, 0, false);
        return;
    }
    // A game wanted without the hand mark: the skat comes in and two cards go.
    const std::uint32_t trump = TrumpOf(GAMEBID);
    Card* picked[2] = {nullptr, nullptr};
    // The choice moves off a jack, then off trump, and after that changes only for a lower card of
    // its own suit, so the random start affects which suit gives up a card. The second pass skips
    // the card already picked.
    for (int pass = 0; pass < 2; ++pass) {
        CardIterator it(player);
        Card* choice = nullptr;
        for (Card* c = it.FirstAtRandom(random); c; c = it.Next()) {
            if (c == picked[0])
                continue;
            if (!choice) {
                choice = c;
                continue;
            }
            if (IsJack(*choice)) {
                if (!IsJack(*c))
                    choice = c;
            } else if (choice->baseSuit == trump) {
                if (c->baseSuit != trump)
                    choice = c;
            } else if (c->baseSuit == choice->baseSuit && c->baseRank < choice->baseRank) {
                choice = c;
            }
        }
        picked[pass] = choice;
    }
    if (!picked[0] || !picked[1])
        return;
    // This move carries two card ids, the first of them in the bid field, so the record is built
    // here instead of by SubmitBid.
    MoveRecord record{};
    record.bid = picked[0]->id;
    record.cardId = picked[1]->id;
    record.seat = static_cast<std::uint8_t>(seat);
    record.kind = kMoveBid;
    MoveBuffer buffer{};
    std::memcpy(buffer.data(), &record, sizeof(record));
    SubmitMoveRecord(buffer, false);
}

void Skat::ComputerPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->Count() == 0)
        return;
    tracker.EvaluateHand(*player, tracker.trumpSuit, 0);
    if (Card* card = ChooseComputerCard(seat))
        SubmitPlay(seat, card, false);
}

// Compares the suits and ranks set for the declared game, not the printed ones, and gives null for
// a suit the hand lacks.
Card* Skat::HighestOfSuit(const BaseHand& hand, std::uint32_t suit)
{
    Card* best = nullptr;
    for (const HandEntry& entry : hand.Entries()) {
        if (entry.card->suit == suit && (!best || entry.card->rank > best->rank))
            best = entry.card;
    }
    return best;
}

Card* Skat::LowestOfSuit(const BaseHand& hand, std::uint32_t suit)
{
    Card* best = nullptr;
    for (const HandEntry& entry : hand.Entries()) {
        if (entry.card->suit == suit && (!best || entry.card->rank < best->rank))
            best = entry.card;
    }
    return best;
}

// Looks for a suit where the soloist's lowest card is above this seat's lowest, such as a 9
// against a 7, so that following suit takes the trick from this lead. The first shared suit is
// kept in any case until a later one fits. SOLOIST must name a seat.
Card* Skat::OpenNullLead(unsigned seat)
{
    const Player& own = *seats[seat];
    const Player& soloist = *seats[SOLOIST];
    const std::uint32_t r = random.Next(4);
    Card* best = nullptr;
    Card* fallback = nullptr;
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t s = (r + k) % 4;
        // ChooseCard is given the generator, so it runs for each held suit even when best is
        // returned in the end; skipping a call could shift later draws.
        if (own.CountSuit(s) > 0)
            fallback = tracker.ChooseCard(random, own, s);
        if (own.CountSuit(s) > 0 && soloist.CountSuit(s) > 0) {
            Card* a = LowestOfSuit(soloist, s);
            Card* b = LowestOfSuit(own, s);
            if (!best || a->rank > b->rank)
                best = b;
        }
    }
    return best ? best : fallback;
}

// The counterpart of OpenNullLead with the highest cards: it prefers a suit where this seat's top
// card is above the soloist's, such as an ace against a king.
Card* Skat::OpenSuitLead(unsigned seat)
{
    const Player& own = *seats[seat];
    const Player& soloist = *seats[SOLOIST];
    const std::uint32_t r = random.Next(4);
    Card* best = nullptr;
    Card* fallback = nullptr;
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t s = (r + k) % 4;
        if (own.CountSuit(s) > 0)
            fallback = tracker.ChooseCard(random, own, s);
        if (own.CountSuit(s) > 0 && soloist.CountSuit(s) > 0) {
            Card* a = HighestOfSuit(soloist, s);
            Card* b = HighestOfSuit(own, s);
            if (!best || a->rank < b->rank)
                best = b;
        }
    }
    return best ? best : fallback;
}

// Gives the partner's trick the legal card worth the most points; of equals, the first one met
// from a random start stays. Null when no card is legal.
Card* Skat::PartnerWinningCard(const BaseHand& hand)
{
    CardIterator it(hand);
    Card* choice = nullptr;
    for (Card* c = it.FirstAtRandom(random); c; c = it.Next()) {
        if (!tracker.IsLegalPlay(c, hand))
            continue;
        if (!choice || CardPoints(*c) > CardPoints(*choice))
            choice = c;
    }
    return choice;
}

Card* Skat::ChooseComputerCard(unsigned seat)
{
    Player& hand = *seats[seat];
    const bool leading = tracker.playedCount == 0;
    const bool soloist = seat == SOLOIST;
    const bool openAgainst = (GAMEBID & kSkatOpen) && !soloist;
    if (GAMEBID & (kSkatReject | kSkatNull)) {
        if (leading)
            return openAgainst ? OpenNullLead(seat) : tracker.ChooseCardDuck(hand, random);
        if ((GAMEBID & kSkatReject) || tracker.winnerSeat == SOLOIST || soloist)
            return tracker.ChooseCardLow(hand, random);
        // The partner wins the trick: against a soloist who led, stay safe.
        return LEADER == SOLOIST ? tracker.ChooseCardSafe(hand, random) : tracker.ChooseCardLow(hand, random);
    }
    if (leading)
        return openAgainst ? OpenSuitLead(seat) : tracker.ChooseCardByPosition(hand, random, true);
    if (tracker.CanBeatWinner(hand))
        return tracker.ChooseCardByPosition(hand, random, true);
    // Third to play with the partner winning: no card follows, so the points added now stay with
    // the defenders.
    if (!soloist && tracker.playedCount == 2 && tracker.winnerSeat != SOLOIST)
        return PartnerWinningCard(hand);
    return tracker.ChooseCardDuck(hand, random);
}
