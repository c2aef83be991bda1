// The computer player of Bezique. While the stock lasts it declares the best
// combination it holds, one a trick it won, and throws the card it least
// needs: low plain cards first, keeping what may still make a combination
// and a queen of spades or jack of diamonds while a bezique is possible.
// Once the stock is gone it plays the tricks with the trick memory's
// choosers. Every draw from the game's generator is made in the same order
// on every program of a table.
#include "games/trick/Bezique.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/Player.h"

namespace {

constexpr std::uint32_t kRankJack = 11;
constexpr std::uint32_t kRankQueen = 12;
constexpr std::uint32_t kRankKing = 13;
constexpr std::uint32_t kRankTen = 10;

// These weights feed DiscardValue, where one step of rank is worth 10 and every other term is a
// multiple of 10. At 5, the open-hand bonus can therefore only settle a tie between cards of equal
// value and can never outweigh a rank.
constexpr unsigned kOpenHandBonus = 5;
constexpr unsigned kBeatsLeadBonus = 20;
constexpr int kKeepPenalty = 30;
constexpr int kHonourPenalty = 10;

} // namespace

// Each call queues at most one thing: a declaration (one or two bid records) or a card. The
// tracker has to be evaluated first, because the choosers and DiscardValue read its current
// winner.
void Bezique::ComputerPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || seat >= kSeats)
        return;
    // Half a declaration applied: its suit record comes next, nothing is chosen.
    if (player->bid != 0)
        return;
    tracker.EvaluateHand(*player, tracker.trumpSuit, 0);
    if (deck->Count() == 0) {
        if (Card* card = ChooseLastPhaseCard(seat))
            SubmitPlay(seat, card, false);
        return;
    }
    // Only the seat allowed to declare tries. If nothing is queued, the same call goes on to
    // choose a card.
    if (whoCanDeclare == seat)
        ComputerDeclare(seat);
    // A declaration goes first: the card follows on a later tick.
    if (player->MoveCount() > 0)
        return;
    if (Card* card = ChooseDiscard(seat))
        SubmitPlay(seat, card, false);
    ClearMarks(seat);
}

// Returns the candidate codes and rebuilds computerKeep, which DiscardValue reads later. suitBits
// holds marriages in bits 0 to 3 and sequences in bits 5 to 8, so with hearts as suit 2 a marriage
// sets bit 2 and a sequence bit 7. Apart from the bezique, candidates come from plain counts that
// ignore the kind marks on laid cards, so a caller must confirm each with its Declare check.
std::uint32_t Bezique::FindPossibleDeclarations(unsigned seat, std::uint32_t& suitBits)
{
    suitBits = 0;
    computerKeep = {};
    // counts covers both hands, concealed only the cards not yet laid. A combination lying wholly
    // on the table has a concealed count of zero and is not offered again.
    std::uint32_t counts[5][15] = {};
    std::uint32_t concealed[5][15] = {};
    for (const HandEntry& entry : seats[seat]->Entries()) {
        ++counts[entry.card->baseSuit % 5][entry.card->baseRank % 15];
        ++concealed[entry.card->baseSuit % 5][entry.card->baseRank % 15];
    }
    for (const HandEntry& entry : openHands[seat]->Entries())
        ++counts[entry.card->baseSuit % 5][entry.card->baseRank % 15];
    computerKeep[kSuitSpades][kRankQueen] = true;
    computerKeep[kSuitDiamonds][kRankJack] = true;

    std::uint32_t result = 0;
    // Only grade 1 is tested, so all the bezique bits are set together; ComputerDeclare works out
    // the actual grade.
    if (DeclareBezique(seat, 1, true))
        result |= kBeziqueBits;
    const std::pair<std::uint32_t, std::uint32_t> fours[] = {
        {kRankAceHigh, kDeclareAces}, {kRankKing, kDeclareKings}, {kRankQueen, kDeclareQueens}, {kRankJack, kDeclareJacks}};
    for (const auto& [rank, code] : fours) {
        std::uint32_t held = 0;
        std::uint32_t hidden = 0;
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit) {
            held += counts[suit][rank];
            hidden += concealed[suit][rank];
        }
        // Suits don't matter and copies count: two kings of hearts with one of clubs and one of
        // spades make four. The keep flag then covers that rank in all four suits.
        if (hidden > 0 && held >= 4) {
            result |= code;
            for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
                computerKeep[suit][rank] = true;
        }
    }
    for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit) {
        if (counts[suit][kRankKing] > 0 && counts[suit][kRankQueen] > 0 &&
            concealed[suit][kRankKing] + concealed[suit][kRankQueen] > 0) {
            result |= kDeclareMarriage;
            suitBits |= 1u << suit;
            computerKeep[suit][kRankQueen] = true;
            computerKeep[suit][kRankKing] = true;
        }
    }
    for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit) {
        bool all = true;
        std::uint32_t hidden = 0;
        for (std::uint32_t rank = kRankTen; rank <= kRankAceHigh; ++rank) {
            all = all && counts[suit][rank] > 0;
            hidden += concealed[suit][rank];
        }
        // Needs ten, jack, queen, king and ace of one suit, at least one of them still concealed.
        // Such a suit also passes the marriage test above, so both of its bits are set.
        if (all && hidden > 0) {
            result |= kDeclareSequence;
            suitBits |= 1u << (suit + 5);
            for (std::uint32_t rank = kRankTen; rank <= kRankAceHigh; ++rank)
                computerKeep[suit][rank] = true;
        }
    }
    ClearMarks(seat);
    return result;
}

// Queues one declaration at most, trying bezique, then sequence suits, then fours, then marriages.
// Every candidate is tested again with checkOnly before it is submitted.
void Bezique::ComputerDeclare(unsigned seat)
{
    std::uint32_t suitBits = 0;
    const std::uint32_t possible = FindPossibleDeclarations(seat, suitBits);
    if (possible == 0)
        return;
    if (possible & kBeziqueBits) {
        // The highest grade wins. The code is the single bezique shifted by grade - 1: grade 3
        // gives 0x10 << 2 = 0x40, the triple.
        for (unsigned grade = 4; grade >= 1; --grade) {
            if (DeclareBezique(seat, grade, true)) {
                SubmitBid(seat, kDeclareBezique << (grade - 1), false);
                return;
            }
        }
    }
    const std::uint32_t trump = tracker.trumpSuit;
    // The kind must be queued before the suit: once it is applied, the suit record is what the
    // game expects next. Hearts, suit 2, is sent as 0x1000 << 2 = 0x4000.
    auto queueInSuit = [this, seat](std::uint32_t kind, std::uint32_t suit) {
        SubmitBid(seat, kind, false);
        SubmitBid(seat, kDeclareClubs << suit, false);
    };
    if (possible & kDeclareSequence) {
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit) {
            if (((suitBits >> (suit + 5)) & 1) == 0)
                continue;
            if (suit == trump && DeclareSequence(seat, suit, true)) {
                queueInSuit(kDeclareSequence, suit);
                return;
            }
            // Outside trumps the marriage goes before the sequence. The laid king and queen still
            // count in later searches, so the sequence remains a candidate while its ten, jack or
            // ace is concealed.
            if (DeclareMarriage(seat, suit, true)) {
                queueInSuit(kDeclareMarriage, suit);
                return;
            }
            if (DeclareSequence(seat, suit, true)) {
                queueInSuit(kDeclareSequence, suit);
                return;
            }
        }
    }
    const std::pair<std::uint32_t, std::uint32_t> fours[] = {
        {kRankAceHigh, kDeclareAces}, {kRankKing, kDeclareKings}, {kRankQueen, kDeclareQueens}, {kRankJack, kDeclareJacks}};
    for (const auto& [rank, code] : fours) {
        if ((possible & code) && DeclareFourOfAKind(seat, rank, code, true)) {
            SubmitBid(seat, code, false);
            return;
        }
    }
    if (possible & kDeclareMarriage) {
        // The range test comes first because trump may be no real suit, and it must not be used as
        // a shift count then.
        if (trump <= kSuitSpades && ((suitBits >> trump) & 1) && DeclareMarriage(seat, trump, true)) {
            queueInSuit(kDeclareMarriage, trump);
            return;
        }
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit) {
            if (((suitBits >> suit) & 1) && DeclareMarriage(seat, suit, true)) {
                queueInSuit(kDeclareMarriage, suit);
                return;
            }
        }
    }
}

Card* Bezique::ChooseDiscard(unsigned seat)
{
    std::uint32_t suitBits = 0;
    // Must run before any DiscardValue call, since it refreshes the keep flags for this seat.
    const bool hasDeclaration = FindPossibleDeclarations(seat, suitBits) != 0;
    Card* best = nullptr;
    unsigned bestValue = 0;
    const BaseHand* hands[2] = {openHands[seat].get(), seats[seat].get()};
    for (const BaseHand* hand : hands) {
        const bool open = hand == openHands[seat].get();
        CardIterator walk(*hand);
        for (Card* card = walk.FirstAtRandom(random); card; card = walk.Next()) {
            if (!IsLegalPlay(seat, *card))
                continue;
            const unsigned value = DiscardValue(seat, hasDeclaration, *card) + (open ? kOpenHandBonus : 0);
            // The highest value is thrown. Testing for no best card yet lets a card worth 0 be
            // chosen when nothing else is legal; the strict comparison leaves ties to the first
            // card met in the random walk.
            if (!best || value > bestValue) {
                best = card;
                bestValue = value;
            }
        }
    }
    return best;
}

// The tracker's table is indexed by trick rank, not printed rank, hence the conversion. A suit or
// rank outside the table counts as none unseen.
unsigned Bezique::UnseenOf(std::uint32_t baseRank, std::uint32_t suit) const
{
    const std::uint32_t rank = TrickRank(baseRank);
    if (suit >= PlayTracker::kSuits || rank >= PlayTracker::kRanks)
        return 0;
    return tracker.unseen[suit][rank];
}

unsigned Bezique::CountInOpenHand(unsigned seat, std::uint32_t baseRank, std::uint32_t suit) const
{
    unsigned n = 0;
    for (const HandEntry& entry : openHands[seat]->Entries()) {
        if (entry.card->baseRank == baseRank && entry.card->baseSuit == suit)
            ++n;
    }
    return n;
}

// Counts the other copies in both hands of the seat, leaving out the card itself: three queens of
// spades give 2 for each of them.
unsigned Bezique::CountDuplicates(unsigned seat, const Card& card) const
{
    unsigned n = 0;
    for (const BaseHand* hand : {static_cast<const BaseHand*>(seats[seat].get()),
                                 static_cast<const BaseHand*>(openHands[seat].get())}) {
        for (const HandEntry& entry : hand->Entries()) {
            if (entry.card != &card && entry.card->baseRank == card.baseRank && entry.card->baseSuit == card.baseSuit)
                ++n;
        }
    }
    return n;
}

unsigned Bezique::DiscardValue(unsigned seat, bool hasDeclaration, const Card& card) const
{
    // The other player: the same seat at every program of a table.
    const unsigned other = (seat + 1) % kSeats;
    const bool open = openHands[seat]->FindCardById(card.id) == &card;
    auto spare = [&](std::uint32_t partnerRank, std::uint32_t partnerSuit) {
        const int unseen = static_cast<int>(UnseenOf(partnerRank, partnerSuit));
        const int limit = unseen - static_cast<int>(CountInOpenHand(other, partnerRank, partnerSuit));
        const int n = static_cast<int>(CountDuplicates(seat, card));
        // Kind marks are read only on the table.
        return n > limit || (n == limit && open && (card.tag & kBeziqueBits) != 0);
    };
    if (card.baseRank == kRankQueen && card.baseSuit == kSuitSpades && spare(kRankJack, kSuitDiamonds))
        return 0;
    if (card.baseRank == kRankJack && card.baseSuit == kSuitDiamonds && spare(kRankQueen, kSuitSpades))
        return 0;
    // Low printed ranks score high: a ten gives 100, a jack 90 less the honour penalty, so 80, and
    // a king marked to be kept 70 - 30 - 10 = 30.
    int value = (20 - static_cast<int>(card.baseRank)) * 10;
    // Winning the trick brings the right to declare, so with something to declare a card that
    // beats the other player's gains two rank steps.
    if (hasDeclaration && tracker.winnerSeat == other && tracker.BeatsWinner(&card))
        value += static_cast<int>(kBeatsLeadBonus);
    if (card.baseSuit < 5 && card.baseRank < 15 && computerKeep[card.baseSuit][card.baseRank])
        value -= kKeepPenalty;
    if (card.baseRank >= kRankJack && card.baseRank <= kRankAceHigh)
        value -= kHonourPenalty;
    return value < 0 ? 0 : static_cast<unsigned>(value);
}

// Looks only at the concealed hand, since laid cards have been taken back by this phase. It ducks
// when the other player is winning and no card held can beat that; otherwise, leading included, it
// plays by position. Null means no legal card, and ComputerPlay then submits nothing.
Card* Bezique::ChooseLastPhaseCard(unsigned seat)
{
    const Player& hand = *seats[seat];
    const unsigned other = (seat + 1) % kSeats;
    Card* card = nullptr;
    if (tracker.winnerSeat == other && !tracker.CanBeatWinner(hand))
        card = tracker.ChooseCardDuck(hand, random);
    else
        card = tracker.ChooseCardByPosition(hand, random, true);
    if (card && IsLegalPlay(seat, *card))
        return card;
    // The choosers follow suit as the rules do; should one not, the first legal card.
    for (const HandEntry& entry : hand.Entries()) {
        if (IsLegalPlay(seat, *entry.card))
            return entry.card;
    }
    return nullptr;
}
