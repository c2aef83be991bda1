// The computer player of Spades. Every program of a table computes the
// computer seats' moves itself, so its draws from the game's generator, in
// number and order, are part of the game: each one below is made in the
// order written, and only where written.
#include "games/trick/Spades.h"

#include "framework/Card.h"
#include "framework/Player.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kMaxBid = 13;

} // namespace

std::uint32_t Spades::ChooseBid(unsigned seat)
{
    Player& player = *seats[seat];
    const std::int32_t d = ScoreDeficit(seat);
    const auto [c, s] = CountBidsMade();
    // A draw below n that comes out under the threshold.
    auto below = [this](std::uint32_t n, std::int64_t threshold) {
        return static_cast<std::int64_t>(random.Next(n)) < threshold;
    };

    if (CanBidBlindNil(seat)) {
        if (c == 0) {
            if (below(4000, d))
                return kSpadesBidBlindNil;
        } else {
            const std::uint32_t x = 30 + random.Next(100);
            if (x < 10 * s && below(2000, d))
                return kSpadesBidBlindNil;
        }
    }
    if (CanBidBlind(seat)) {
        if (c == 3 && s < 3) {
            if (below(100, 80)) {
                const std::uint32_t first = random.Next(3);
                return kSpadesBidBlind | (4 + first + random.Next(3));
            }
        } else if (c == 3 && s < 6) {
            if (below(100, 60))
                return kSpadesBidBlind | (3 + random.Next(4));
        } else if (c == 3 && s > 8) {
            if (below(100, 40))
                return CanBidBlindNil(seat) ? kSpadesBidBlindNil : kSpadesBidBlind;
        } else if (c == 2 && s < 2) {
            if (below(100, 75))
                return kSpadesBidBlind | (3 + random.Next(4));
        } else if (c == 2 && s > 7) {
            if (below(100, 50))
                return kSpadesBidBlind;
        }
    }
    tracker.EvaluateHand(player, kSuitSpades, 0);
    const std::int32_t e = player.trickEstimate;
    // An estimate past 13 is no bid: 14 and 15 cannot be made, and 16 or
    // more would run into the nil bit.
    if (e > 0)
        return static_cast<std::uint32_t>(std::min<std::int32_t>(e, kMaxBid));
    if (options.flags[kAllowZero])
        return below(200, d) ? kSpadesBidNil : 0;
    return kSpadesBidNil;
}

void Spades::ComputerBid(unsigned seat)
{
    std::uint32_t bid = ChooseBid(seat);
    // Only a plain number can complete thirteen; a blind word never does.
    const std::uint32_t forbidden = ForbiddenNumber();
    if ((bid & kSpadesBidBlindNil) == 0 && bid == forbidden) {
        bid = bid == 0 ? 1 : bid - 1;
        // Without a zero bid one more is the nearest allowed.
        if (bid == 0 && !options.flags[kAllowZero])
            bid = forbidden + 1;
    }
    SubmitBid(seat, bid, false);
}

void Spades::ComputerPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->Count() == 0)
        return;
    tracker.EvaluateHand(*player, kSuitSpades, 0);
    if (Card* card = ChooseCard(seat))
        SubmitPlay(seat, card, false);
}

Card* Spades::ChooseCard(unsigned seat)
{
    Player& hand = *seats[seat];
    const std::uint32_t b = hand.bid;
    const std::uint32_t t = hand.tricks;
    const std::int64_t e = hand.trickEstimate;
    // A blind bidder counts as short of his bid: the blind bit makes the
    // word larger than any number of tricks.
    const bool shortOfBid = t < b;

    if ((b & kSpadesBidNumber) == 0)
        return tracker.ChooseCardLow(hand, random);
    if (tracker.playedCount == 0) {
        const bool someoneBidZero = std::any_of(seats.begin(), seats.end(), [](const auto& other) {
            return (other->bid & kSpadesBidNumber) == 0;
        });
        if (someoneBidZero && hand.Count() > 8)
            return tracker.ChooseCardDuck(hand, random);
        if (shortOfBid)
            return tracker.ChooseCardByPosition(hand, random, true);
        return tracker.ChooseCardLow(hand, random);
    }
    const Player& winner = *seats[tracker.winnerSeat % kSeats];
    if (e + t >= b && winner.bid == 0 && winner.tricks == 0) {
        if (tracker.SomeLegalCardLoses(hand))
            return tracker.ChooseCardDuck(hand, random);
    }
    if (shortOfBid || !options.flags[kUseSandbag])
        return tracker.ChooseCardByPosition(hand, random, true);
    return tracker.ChooseCardLow(hand, random);
}
