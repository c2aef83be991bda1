// Euchre's computer player: whether to make trumps in each round, to play
// or defend alone, whether the dealer takes the turned-up card and what he
// gives up for it, and which card to play. Every program of a table works
// these out alike from the game state and the trick memory.
#include "games/trick/Euchre.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/GameTexts.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"

using namespace LwLibrary;

namespace {

constexpr UINT kTextDeclines = 10517; // " declines the turn-up"
constexpr UINT kTextTakes = 10518;    // " takes the turn-up"
constexpr std::uint32_t kJack = 11;

// The trumps' values and count, and the other cards' values, of a hand.
struct Tally {
    // Each card of a hand is counted on one side only: both bowers add to trumps and trumpValue
    // and leave otherValue alone.
    std::uint32_t trumps = 0;
    std::uint32_t trumpValue = 0;
    std::uint32_t otherValue = 0;
};

// Lower for the dealer's exchange: a plain card below a trump, else the
// lower printed rank.
bool IsLower(const Card& a, const Card& b, std::uint32_t trump)
{
    // The effective suit decides what is a trump, the printed rank the rest: a plain ace is below
    // the seven of trumps, and of two trumps the nine is below the ten. Equal ranks give false.
    const bool aTrump = a.suit == trump;
    const bool bTrump = b.suit == trump;
    if (aTrump != bTrump)
        return bTrump;
    return a.baseRank < b.baseRank;
}

} // namespace

// Reads the printed faces, so a suit can be tried before any trump is made. With hearts tried, the
// jack of diamonds counts as a trump as well.
bool Euchre::IsTrumpFor(const Card& card, std::uint32_t suit) const
{
    return card.baseSuit == suit || (card.baseRank == kJack && card.baseSuit == SameColourSuit(suit));
}

// Trumps and plain cards have separate scales, so a value means little without knowing its side: a
// plain ace is worth 100, the ace of trumps only 33, as both bowers beat it.
std::uint32_t Euchre::CardValue(const Card& card, std::uint32_t trump)
{
    const std::uint32_t rank = card.baseRank;
    const std::uint32_t suit = card.baseSuit;
    if (rank == kJack && suit == trump)
        return 100;
    if (rank == kJack && suit == SameColourSuit(trump))
        return 66;
    if (suit == trump) {
        switch (rank) {
        case 14:
            return 33;
        case 13:
            return 16;
        case 12:
            return 8;
        case 10:
            return 4;
        case 9:
            return 2;
        default:
            return 1;
        }
    }
    // Plain cards; the low ones count double in the suit of the trump's colour.
    const std::uint32_t twice = suit == SameColourSuit(trump) ? 2 : 1;
    // That suit has lost its jack to the trumps, and doubling lifts each low card to the value of
    // the next rank up: its ten gives 16 like a jack elsewhere, its nine 8 like a ten. The jack
    // case is reached only by the two jacks of the other colour.
    switch (rank) {
    case 14:
        return 100;
    case 13:
        return 66;
    case 12:
        return 33;
    case kJack:
        return 16;
    case 10:
        return 8 * twice;
    case 9:
        return 4 * twice;
    case 8:
        return 2 * twice;
    default:
        return 1 * twice;
    }
}

// Tallies the hand as if the suit were trumps, then asks for less strength the more trumps there
// are; fewer than two never call.
bool Euchre::ShouldCallTrump(unsigned seat, std::uint32_t suit) const
{
    const Player* player = GetSeat(seat);
    if (!player)
        return false;
    Tally tally;
    auto count = [&](const Card& card) {
        if (IsTrumpFor(card, suit)) {
            ++tally.trumps;
            tally.trumpValue += CardValue(card, suit);
        } else {
            tally.otherValue += CardValue(card, suit);
        }
    };
    // The dealer counts the turned-up card he would take.
    if (seat == DEALER) {
        // Nothing is taken off for the card he would give up, so a dealer with five cards weighs
        // six.
        if (const Card* turnUp = trumpHand->FirstCard())
            count(*turnUp);
    }
    for (const HandEntry& entry : player->Entries())
        count(*entry.card);
    if (tally.trumps >= 4)
        return true;
    // Ace, king and seven of trumps come to 33 + 16 + 1 = 50 and just miss; with the nine for the
    // seven they make 51 and call. Failing that, a single plain ace is not enough, as 100 is not
    // above 100.
    if (tally.trumps == 3)
        return tally.trumpValue > 50 || tally.otherValue > 100;
    // Only the two bowers together, 100 + 66, pass 150; the jack and ace of trumps stop at 133.
    // Two plain aces and any third plain card pass 200.
    if (tally.trumps == 2)
        return tally.trumpValue > 150 || tally.otherValue > 200;
    return false;
}

// Weighs only the cards held: unlike ShouldCallTrump it leaves out the turned-up card, even for
// the dealer. ComputerBid asks it for a maker and also, with makeSuit, for a lone defender.
bool Euchre::ShouldPlayAlone(unsigned seat, std::uint32_t suit) const
{
    const Player* player = GetSeat(seat);
    if (!player)
        return false;
    Tally tally;
    for (const HandEntry& entry : player->Entries()) {
        if (IsTrumpFor(*entry.card, suit)) {
            ++tally.trumps;
            tally.trumpValue += CardValue(*entry.card, suit);
        } else {
            tally.otherValue += CardValue(*entry.card, suit);
        }
    }
    if (tally.trumps >= 4)
        return true;
    // Both sides must be strong here. Jack, ace and seven of trumps give 134, which still needs a
    // plain ace or the like beside it; a plain king alone, 66, falls short.
    if (tally.trumps == 3)
        return tally.trumpValue > 120 && tally.otherValue > 75;
    if (tally.trumps == 2)
        return tally.otherValue > 200;
    return false;
}

// Gives null for an empty hand. The seat must be a valid index, as it is used on seats directly.
Card* Euchre::LowestCard(unsigned seat, std::uint32_t trump) const
{
    // In hand order, the first of equal cards.
    Card* lowest = nullptr;
    for (const HandEntry& entry : seats[seat]->Entries()) {
        if (!lowest || IsLower(*entry.card, *lowest, trump))
            lowest = entry.card;
    }
    return lowest;
}

void Euchre::ComputerTakeTurnUp(unsigned dealer)
{
    Card* turnUp = trumpHand->FirstCard();
    Player* player = GetSeat(dealer);
    if (!turnUp || !player)
        return;
    tracker.SetTrump(turnUp->suit);
    Card* lowest = LowestCard(dealer, turnUp->suit);
    // The turned-up card is a trump, so any plain card goes for it. A hand of trumps alone changes
    // only for a higher printed rank: with the nine turned up, the eight is given up, but a hand
    // with nothing below the ten declines.
    if (lowest && IsLower(*lowest, *turnUp, turnUp->suit)) {
        ExchangeTurnUp(dealer, lowest);
        SetPane(2, player->GetName() + app.GetResString(kTextTakes));
    } else {
        SetPane(2, player->GetName() + app.GetResString(kTextDeclines));
    }
}

// Each call submits one answer, a bid or, in the discard phase, a card. Whatever no branch covers
// goes out as kEuchreNoBid.
void Euchre::ComputerBid(unsigned seat)
{
    std::uint32_t code = kEuchreNoBid;
    const Card* turnUp = trumpHand->FirstCard();
    if (!IsSeatPlaying(seat)) {
        code = kEuchreNoBid;
    } else if (bidRound == kRoundTurnUp) {
        const std::uint32_t suit = turnUp ? turnUp->suit : kSuitNone;
        code = kEuchrePass;
        if (ShouldCallTrump(seat, suit)) {
            code = AcceptCode(seat);
            // The flag is laid over the make's own code: ordering up alone is 6 | 0x20 = 38.
            if (options.makeAlone && ShouldPlayAlone(seat, suit))
                code |= kEuchreAlone;
        }
    } else if (bidRound == kRoundName) {
        code = kEuchrePass;
        // The first suit in number order that is good enough is named, even if a later one is
        // stronger. The suit's number is itself the bid code.
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit) {
            if (ShouldCallTrump(seat, suit)) {
                code = suit;
                if (options.makeAlone && ShouldPlayAlone(seat, suit))
                    code |= kEuchreAlone;
                break;
            }
        }
    } else if (bidRound == kRoundDefend) {
        // The maker's partner has nothing to defend: for maker 3 that is seat (3 + 2) % 4 = 1.
        if (maker < kSeats && seat == (maker + 2) % kSeats)
            code = kEuchreNoBid;
        else
            code = ShouldPlayAlone(seat, makeSuit) ? kEuchreDefendAlone : kEuchrePass;
    } else if (bidRound == kRoundDealer) {
        // The code is the same whatever the dealer holds; ComputerTakeTurnUp weighs whether the
        // exchange pays.
        code = seat == DEALER ? kEuchreTakeTurnUp : kEuchreNoBid;
    } else if (bidRound == kRoundDiscard && seat == DEALER && turnUp) {
        // Only a person's dealer is asked this; played for him by the
        // computer's choice, he gives up his lowest card.
        if (Card* lowest = LowestCard(seat, turnUp->suit)) {
            // The discard goes out as a play, so the method must return before the SubmitBid
            // below. Only an empty hand falls through to it.
            SubmitPlay(seat, lowest, false);
            return;
        }
    }
    SubmitBid(seat, code, false);
}

void Euchre::ComputerPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->Count() == 0)
        return;
    tracker.EvaluateHand(*player, tracker.trumpSuit, 0);
    const unsigned partner = (seat + 2) % kSeats;
    // With no card on the table there is no winner of this trick yet, so winnerSeat must not be
    // read as one.
    const bool partnerWins = tracker.playedCount > 0 && tracker.winnerSeat == partner;
    Card* card = nullptr;
    switch (tracker.playedCount) {
    case 0:
        card = tracker.ChooseCardByPosition(*player, random, true);
        break;
    case 1:
        card = tracker.CanBeatWinner(*player) ? tracker.ChooseCardByPosition(*player, random, true)
                                              : tracker.ChooseCardDuck(*player, random);
        break;
    case 2:
        // Third to play: a winning partner is overtaken only if his card is of the led suit and
        // more than two unseen cards rank above it. With two or fewer, or when he has trumped in,
        // the seat ducks.
        if (!tracker.CanBeatWinner(*player)) {
            card = tracker.ChooseCardDuck(*player, random);
        } else if (!partnerWins) {
            card = tracker.ChooseCardByPosition(*player, random, true);
        } else if (tracker.winnerCard && tracker.leadCard && tracker.winnerCard->suit == tracker.leadCard->suit &&
                   tracker.CountUnseenAbove(tracker.winnerCard) > 2) {
            card = tracker.ChooseCardByPosition(*player, random, true);
        } else {
            card = tracker.ChooseCardDuck(*player, random);
        }
        break;
    default:
        // Nobody plays after this seat, so a trick the partner is winning is already his.
        if (partnerWins)
            card = tracker.ChooseCardDuck(*player, random);
        else
            card = tracker.CanBeatWinner(*player) ? tracker.ChooseCardByPosition(*player, random, true)
                                                  : tracker.ChooseCardDuck(*player, random);
        break;
    }
    if (card)
        SubmitPlay(seat, card, false);
}
