// The computer player of Durok. It decides by raising cards of its hand and
// queues its moves without sending them: every program of a table computes
// the computer seat's moves itself, from the one shared generator.
#include "games/table/Durok.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/Player.h"

#include <array>

void Durok::ComputerPlay(unsigned seat)
{
    if (seat >= seatCount || STATUS != kStatePlaying)
        return;
    if (isSend)
        ComputerSend(seat);
    else
        ComputerCover(seat);
}

// The raised flags carry the choice from step to step: the pair finders raise four cards or two,
// one odd card is added, and SubmitSend takes whatever is raised. That makes a send of five, three
// or one.
void Durok::ComputerSend(unsigned seat)
{
    Player& hand = *seats[seat];
    const Player& other = *seats[(seat + 1) % kSeats];
    // Only what is chosen below is sent.
    for (const HandEntry& entry : hand.Entries())
        entry.card->raised = false;

    bool twoPairs = false;
    // Five cards go out only when both hands hold at least five, three only when both hold more
    // than two. A failed RaiseTwoPairs has lowered its cards again, so RaiseOnePair starts afresh.
    if (hand.Count() >= kHandSize && other.Count() >= kHandSize)
        twoPairs = RaiseTwoPairs(seat);
    if (!twoPairs && hand.Count() > 2 && other.Count() > 2)
        RaiseOnePair(seat);

    // The odd card: no trump while another will do, the lowest trump, else
    // a card of the longest suit, else the lowest.
    Card* candidate = nullptr;
    for (const HandEntry& entry : hand.Entries()) {
        Card* card = entry.card;
        if (card->raised)
            continue;
        if (!candidate) {
            candidate = card;
            continue;
        }
        if (!trumpCard)
            continue;
        const bool candidateTrump = IsTrump(candidate);
        const bool cardTrump = IsTrump(card);
        bool replace = false;
        if (candidateTrump && !cardTrump)
            replace = true;
        else if (candidateTrump && cardTrump)
            replace = card->rank < candidate->rank;
        else if (!candidateTrump && !cardTrump)
            replace = hand.CountSuit(card->suit) > hand.CountSuit(candidate->suit) || card->rank < candidate->rank;
        if (replace)
            candidate = card;
    }
    // Reached only with an empty hand: a raised pair needs three cards in hand and two pairs need
    // five, so one is left over.
    if (!candidate)
        return;
    candidate->raised = true;
    SubmitSend(seat, false);
}

bool Durok::RaisePairs(unsigned seat, std::uint32_t limit, int wanted)
{
    Player& hand = *seats[seat];
    // One slot per rank holds a card waiting for its partner. Walking 9, 4, 9, king, 4 closes a
    // pair at the third card and another at the fifth. The slot is emptied after a pair, so four
    // of a rank give two pairs.
    std::array<Card*, 15> bucket{};
    int pairs = 0;
    CardIterator walk(hand);
    for (Card* card = walk.FirstAtRandom(random); card; card = walk.Next()) {
        // With trumps known, plain cards of whatever rank qualify and trumps only below the limit.
        const bool qualifies = (trumpCard && !IsTrump(card)) || card->rank < limit;
        if (!qualifies || card->rank >= bucket.size())
            continue;
        Card*& held = bucket[card->rank];
        if (!held) {
            held = card;
            continue;
        }
        held->raised = true;
        card->raised = true;
        held = nullptr;
        if (++pairs == wanted)
            return true;
    }
    // Too few pairs: one found on the way must not stay raised, or it would go out with the odd
    // card.
    for (const HandEntry& entry : hand.Entries())
        entry.card->raised = false;
    return false;
}

bool Durok::RaiseTwoPairs(unsigned seat)
{
    // Early on no high trump goes into a pair; late, trumps below a high
    // trump card may.
    std::uint32_t limit = 2;
    // With six or more cards in stock trumps up to nine may pair. Later, a king as trump card lets
    // trumps up to the queen in, while an eight leaves the limit at 2 and keeps trumps out.
    if (trumpCard && StockCount() > 5)
        limit = 10;
    else if (trumpCard && StockCount() <= 5 && trumpCard->rank > 10)
        limit = trumpCard->rank;
    return RaisePairs(seat, limit, 2);
}

bool Durok::RaiseOnePair(unsigned seat)
{
    std::uint32_t limit = 10;
    if (trumpCard && StockCount() <= 3 && trumpCard->rank > 10)
        limit = trumpCard->rank;
    return RaisePairs(seat, limit, 1);
}

void Durok::ComputerCover(unsigned seat)
{
    // The sent trumps first, then the rest; a card raised for one pile is
    // not offered for another.
    if (trumpCard) {
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t k = 0; k < kPiles; ++k) {
                const Card* sent = sentPiles[k]->TopCard();
                if (!sent || IsTrump(sent) != (pass == 0) || coverPiles[k]->Count() > 0 || notCovered[k])
                    continue;
                if (!ComputerCanBeat(seat, sent))
                    continue;
                if (Card* card = FindCoverCard(seat, sent)) {
                    card->raised = true;
                    SubmitCover(seat, card, static_cast<unsigned>(k), false);
                }
            }
        }
    }
    // Queued last and in every case, also when nothing could be covered, since it is what ends the
    // cover.
    SubmitCover(seat, nullptr, 0, false);
}

bool Durok::ComputerCanBeat(unsigned seat, const Card* card) const
{
    if (!card || seat >= seatCount)
        return false;
    for (const HandEntry& entry : seats[seat]->Entries()) {
        const Card* mine = entry.card;
        if ((trumpCard && IsTrump(mine) && !IsTrump(card)) || (mine->suit == card->suit && mine->rank > card->rank))
            return true;
    }
    return false;
}

Card* Durok::FindCoverCard(unsigned seat, const Card* sentCard)
{
    if (!sentCard || seat >= seatCount)
        return nullptr;
    const std::size_t stock = StockCount();
    // Fewer than five cards in stock: whatever covers will do. Otherwise trumps from eight up are
    // held back, and a sent trump of six or more is not covered while the stock has eight or more.
    const bool anyCard = stock < 5;
    const bool lowTrumps = stock < 8 || (trumpCard && !IsTrump(sentCard)) ||
                           (trumpCard && IsTrump(sentCard) && sentCard->rank < 6);
    auto candidate = [&](const Card* card) {
        if (card->raised || !CanCover(card, sentCard))
            return false;
        if (anyCard)
            return true;
        if (lowTrumps)
            return trumpCard && (!IsTrump(card) || card->rank < 8);
        return trumpCard && !IsTrump(card);
    };
    Card* kept = nullptr;
    CardIterator walk(*seats[seat]);
    for (Card* card = walk.FirstAtRandom(random); card; card = walk.Next()) {
        if (!candidate(card))
            continue;
        // A plain card displaces a trump, and a lower card a higher one of its suit. With spades
        // as trumps, a nine of hearts met by the three of spades, queen and ten of hearts gets the
        // ten, wherever the walk began.
        if (!kept || (trumpCard && IsTrump(kept) && !IsTrump(card)) ||
            (card->suit == kept->suit && card->rank < kept->rank))
            kept = card;
    }
    return kept;
}
