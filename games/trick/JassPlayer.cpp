// The computer player of Klabberjass: it values each suit by the card
// points it holds there, takes or names a suit that is strong enough, and
// in play takes points when the trick holds some and saves them otherwise.
#include "games/trick/Jass.h"

#include "framework/Card.h"
#include "framework/Player.h"

namespace {

std::int32_t RunBonus(unsigned length)
{
    if (length == 3)
        return 10;
    return length > 3 ? 25 : 0;
}

} // namespace

void Jass::FillHandPoints(unsigned seat)
{
    handPoints.fill(0);
    for (const HandEntry& entry : seats[seat]->Entries()) {
        const Card& card = *entry.card;
        if (card.baseSuit <= kSuitNone)
            handPoints[card.baseSuit] += card.points;
    }
}

void Jass::ComputerBid(unsigned seat)
{
    if (seat >= kSeats || STATUS != kStateBidding)
        return;
    if (bidRound == kJassDixRound) {
        // Only the user's seat is asked (a computer seat exchanges at once):
        // the computer's answer is always to exchange.
        SubmitBid(seat, kJassExchangeDix, false);
        return;
    }
    if (bidRound != kJassFirstRound && bidRound != kJassSecondRound)
        return;
    // From the bidding seat's own cards, so that no program's seat changes
    // a computer's bid.
    FillHandPoints(seat);
    EvaluateSequences(seat, false);
    std::uint32_t bid = kJassPass;
    if (bidRound == kJassFirstRound && schmeiss) {
        const Card* turned = trumpHand->FirstCard();
        const std::int32_t value = (turned ? handPoints[turned->baseSuit] : 0) + RunBonus(sequence[seat]);
        bid = value >= 35 ? kJassDenySchmeiss : kJassAcceptSchmeiss;
    } else {
        bid = ComputerBidChoice(seat);
    }
    SubmitBid(seat, bid, false);
}

std::uint32_t Jass::ComputerBidChoice(unsigned seat)
{
    std::uint32_t best = kSuitClubs;
    for (std::uint32_t suit = kSuitDiamonds; suit <= kSuitSpades; ++suit) {
        if (handPoints[suit] > handPoints[best])
            best = suit;
    }
    std::int32_t bonus = RunBonus(sequence[seat]);
    for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit) {
        if (suit != best)
            bonus += 3 * handPoints[suit] / 4;
    }
    if (bidRound == kJassFirstRound) {
        const Card* turned = trumpHand->FirstCard();
        const std::uint32_t turnedSuit = turned ? turned->baseSuit : kSuitClubs;
        const std::int32_t t = handPoints[turnedSuit] + bonus;
        if (t < 30)
            return kJassPass;
        if (t > 40 && TakeCheck(seat, turnedSuit))
            return kJassTake;
        // A weak turned suit makes the bound wrap round to a large number,
        // and then Schmeiss follows almost always.
        const std::uint32_t bound = static_cast<std::uint32_t>(handPoints[turnedSuit] - bonus);
        return random.Next(bound) > 30 ? kJassSchmeiss : kJassPass;
    }
    const std::int32_t t = bonus + handPoints[best];
    if (t > 40 && TakeCheck(seat, best))
        return best;
    return kJassPass;
}

bool Jass::TakeCheck(unsigned seat, std::uint32_t suit) const
{
    int sum = 0;
    std::size_t count = 0;
    for (const HandEntry& entry : seats[seat]->Entries()) {
        const Card& card = *entry.card;
        if (card.baseSuit != suit)
            continue;
        ++count;
        switch (card.baseRank) {
        case 11:
            sum += 5;
            break;
        case 9:
            sum += 4;
            break;
        case 14:
            sum += 3;
            break;
        case 10:
            sum += 2;
            break;
        case 13:
            sum += 1;
            break;
        default:
            break;
        }
    }
    return sum >= 7 || count > 3;
}

void Jass::ComputerPlay(unsigned seat)
{
    if (Card* card = ChooseCard(seat))
        SubmitPlay(seat, card, false);
}

Card* Jass::ChooseCard(unsigned seat)
{
    if (seat >= kSeats)
        return nullptr;
    Player& hand = *seats[seat];
    tracker.EvaluateHand(hand, makeSuit, 0);
    if (tracker.playedCount == 0)
        return tracker.ChooseCardByPosition(hand, random, true);
    Card* choice = nullptr;
    for (const HandEntry& entry : hand.Entries()) {
        Card* c = entry.card;
        if (!IsLegalPlay(seat, *c))
            continue;
        if (!choice) {
            choice = c;
            continue;
        }
        const bool beats = tracker.BeatsWinner(c);
        const bool trump = c->suit == makeSuit;
        if ((beats && !trump &&
             ((trickPoints > 2 && c->points > choice->points) || (trickPoints < 3 && c->points < choice->points))) ||
            (beats && trump && c->points < choice->points) || (!beats && c->points < choice->points))
            choice = c;
    }
    return choice;
}
