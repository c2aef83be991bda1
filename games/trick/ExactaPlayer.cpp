// Exacta's computer player: the card it lays as its bid, and the card it
// plays to make that bid exactly. Every program of a table works these out
// alike from the game state and the trick memory.
#include "games/trick/Exacta.h"

#include "framework/Card.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"

#include <cstdlib>

void Exacta::ComputerBid(unsigned seat)
{
    if (Card* card = ChooseBidCard(seat))
        SubmitPlay(seat, card, false);
}

// Tries each suit as trumps and takes the card whose bid value lies nearest the tricks estimated
// for that suit, since one card settles both the bid and the trump suit it offers. Equal gaps keep
// the card found first.
Card* Exacta::ChooseBidCard(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player)
        return nullptr;
    // One estimate above 2, or one sure winner under any of the four trump suits, rules out the
    // zero card.
    bool zero = true;
    Card* best = nullptr;
    std::int32_t bestGap = 0;
    for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit) {
        tracker.EvaluateHand(*player, suit, 0);
        const std::int32_t estimate = player->trickEstimate;
        if (estimate > 2)
            zero = false;
        Card* candidate = nullptr;
        std::int32_t gap = 0;
        for (const HandEntry& entry : player->Entries()) {
            Card* card = entry.card;
            if (IsZeroCard(card))
                continue;
            if (card->tag & PlayTracker::MarkSureWinner)
                zero = false;
            if (card->suit != suit)
                continue;
            // With an estimate of 4, a 3 has a gap of 1 and a 6 a gap of 2, so the 3 stands for
            // this suit.
            const std::int32_t here = std::abs(static_cast<std::int32_t>(BidValue(*card)) - estimate);
            if (!candidate || here < gap) {
                candidate = card;
                gap = here;
            }
        }
        if (candidate && (!best || gap < bestGap)) {
            best = candidate;
            bestGap = gap;
        }
    }
    // A weak hand bids nothing, whether the user may or not.
    return zero || !best ? zeroCards[seat] : best;
}

void Exacta::ComputerPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->Count() == 0)
        return;
    // ChooseComputerCard reads trickEstimate, so the hand is evaluated first and with the real
    // trump suit; ChooseBidCard leaves behind the estimate for spades, the last suit it tried.
    tracker.EvaluateHand(*player, tracker.trumpSuit, 0);
    if (Card* card = ChooseComputerCard(seat))
        SubmitPlay(seat, card, false);
}

Card* Exacta::ChooseComputerCard(unsigned seat)
{
    Player& hand = *seats[seat];
    const std::uint32_t b = hand.bid;
    const std::uint32_t t = hand.tricks;
    const std::int32_t e = hand.trickEstimate;
    const bool leading = tracker.playedCount == 0;
    if (b == 0)
        return leading ? tracker.ChooseCardDuck(hand, random) : tracker.ChooseCardLow(hand, random);
    if (leading)
        return t < b ? tracker.ChooseCardByPosition(hand, random, true) : tracker.ChooseCardDuck(hand, random);
    // The hand looks set to take too many: with a bid of 3, one trick taken and an estimate of 3,
    // the sum 4 exceeds the bid.
    if (e + static_cast<std::int32_t>(t) > static_cast<std::int32_t>(b)) {
        if (t >= b)
            return tracker.ChooseCardLow(hand, random);
        // The seat winning now needs no more: let it have the trick.
        const Player& winning = *seats[tracker.winnerSeat % kSeats];
        if (winning.tricks == winning.bid && tracker.SomeLegalCardLoses(hand))
            return tracker.ChooseCardDuck(hand, random);
        if (tracker.CanBeatWinner(hand))
            return tracker.ChooseCardByPosition(hand, random, true);
        // The sum of the four bids shows how contested the tricks are: a total of 7 leaves six of
        // the thirteen that no bid asks for.
        std::uint32_t bids = 0;
        for (const auto& s : seats)
            bids += s->bid;
        return bids < 8 ? tracker.ChooseCardLow(hand, random) : tracker.ChooseCardDuck(hand, random);
    }
    if (t >= b)
        return tracker.ChooseCardLow(hand, random);
    // Tricks are still wanted and the estimate promises no surplus, so a low card goes only when
    // the winning card cannot be beaten.
    return tracker.CanBeatWinner(hand) ? tracker.ChooseCardSafe(hand, random) : tracker.ChooseCardLow(hand, random);
}
