// The trick memory of a trick-taking game: the cards not yet played this
// hand, the trump, the current and the previous trick, who is winning, how
// long each suit is safe to lead and which suits each seat may still hold.
// It answers the follow-suit questions of every trick game, chooses the
// computer players' cards, and is saved with every game as PLAYTRACKER.
//
// The game calls, for every hand:
//   Reset, then NoteDeck with the whole deck (CardGame::StartHand does both);
//   SetTrump (4 for no trump), and badRank / badSuit if the game uses them;
//   after changing cards' effective ranks or suits (bowers, jacks as trumps,
//   a game's own card order): RecountUnplayed;
//   RecordPlay for every card, before it leaves the seat's hand;
//   after the last card of a trick: read winnerSeat, then EndTrick.
#pragma once

#include <cstdint>
#include <vector>

namespace LwLibrary {
class LwRandom;
class LwXml;
} // namespace LwLibrary

class BaseHand;
class Card;
class Deck;

class PlayTracker {
public:
    // The computer players' marks, written into a card's tag word by
    // EvaluateHand (and saved with the card).
    enum Mark : std::uint32_t {
        MarkSequence = 0x1,   // follows another card of the hand in its suit
        MarkSureWinner = 0x2, // in the suit's top run
        MarkSecondBest = 0x4, // one card above it is held elsewhere
        MarkRuff = 0x8,       // the trump chosen to ruff with
        MarkOneGap = 0x10,    // an honour with one missing card above it
        MarkTwoGaps = 0x20,   // ... two
        MarkLongGap = 0x40,   // ... three or more
        MarkGuard = 0x80,     // a low card kept back to protect an honour
        MarkSafeSuit = 0x100, // the card's suit is still safe to lead
    };

    static constexpr std::uint32_t kNoSuit = 4;
    static constexpr std::uint32_t kNoRank = 15;
    static constexpr std::uint32_t kSuits = 5; // clubs, diamonds, hearts, spades, none
    static constexpr std::uint32_t kRanks = 15; // joker 0 .. high ace 14

    explicit PlayTracker(std::uint32_t seatCount);
    ~PlayTracker();
    PlayTracker(const PlayTracker&) = delete;
    PlayTracker& operator=(const PlayTracker&) = delete;

    // Start of a hand: ends the trick, takes over the two options, clears
    // the counters and the tricks, and lets every seat hold every suit.
    void Reset();
    // Counts every card of `deck` (a hand holding the whole deck) as unplayed
    // and clears the bad card.
    void NoteDeck(const BaseHand& deck);
    // Clears the counters and counts the cards of the given hands as the
    // unplayed ones, by their current effective rank and suit; then works out
    // the safe rounds again as SetTrump does. The bad card is kept. Games that
    // give cards another rank or suit after NoteDeck (bowers, jacks made
    // trumps, a game's own card order) call it once the cards are changed,
    // with every hand that holds a card not yet played this hand: the seats,
    // the deck (its undealt cards), a turned-up card, a skat; never a hand of
    // played cards.
    void RecountUnplayed(const std::vector<const BaseHand*>& holders);
    // Trump 4 is no trump, unless cards of suit 4 are in play: then those
    // are the trumps (jacks at Grand) and the safe rounds are counted.
    void SetTrump(std::uint32_t suit);

    // Adds a card to the current trick; true when it now wins the trick.
    // A full trick takes no more cards (false) until EndTrick.
    bool RecordPlay(Card* card, std::uint32_t seat);
    // The current trick becomes the last one.
    void EndTrick();

    // May the card be played from this hand now (follow suit, the waiting
    // suit, trump first).
    bool IsLegalPlay(const Card* card, const BaseHand& hand) const;
    // Would the card take the trick from the winning card. An equal card
    // does not: the earlier keeps the trick.
    bool BeatsWinner(const Card* card) const;
    // True when no card is in the trick, or a legal card of the hand beats
    // the winner.
    bool CanBeatWinner(const BaseHand& hand) const;
    // Whether a legal card of the hand leaves the trick to the winner.
    bool SomeLegalCardLoses(const BaseHand& hand) const;
    // a ranks above b: a trump above a non-trump, else the higher rank.
    bool CompareCards(const Card* a, const Card* b) const;
    bool HasNonTrump(const BaseHand& hand) const;
    bool IsTrump(const Card* card) const;
    // A suit is safe while more rounds of it can be led before a seat may be void.
    bool IsSafeSuit(std::uint32_t suit) const;

    std::uint32_t CountUnseen(std::uint32_t suit) const;
    std::uint32_t CountUnseenAbove(const Card* card) const;
    std::uint32_t CountUnseenBelow(const Card* card) const;
    std::int32_t SumTrickPoints() const;
    // +1 when a lies below badRank and b does not, -1 the other way round,
    // else 0 (always 0 without a bad rank).
    int CompareBadRank(const Card* a, const Card* b) const;
    std::uint32_t CountSeatsHoldingSuit(std::uint32_t suit) const;

    // The PLAYTRACKER element; the deck writes and finds the cards.
    void SaveXml(LwLibrary::LwXml& writer, const Deck& deck) const;
    // Reads the rest of a PLAYTRACKER element (its start tag already read)
    // up to its end tag. False when a trick holds more cards than there are
    // seats, a card is not the deck's, a list is too long or the text ends.
    bool LoadXml(LwLibrary::LwXml& reader, Deck& deck);

    // Computer card choice. EvaluateHand rewrites the marks of the hand's
    // cards and its trickEstimate, controlTrump and longSuit; the choosers
    // change nothing but the generator, and return a legal card of the hand
    // (null for a hand without one). Every scan of the hand draws exactly one
    // number from the generator (none for an empty hand), ChooseCard one more
    // per suit choice it makes: every client of an online table makes the
    // same draws, so no change may add, drop or reorder one.
    void EvaluateHand(BaseHand& hand, std::uint32_t trump, std::uint32_t gapsAllowed) const;
    void EvaluateHand(BaseHand& hand, std::uint32_t gapsAllowed) const;
    std::uint32_t CountStoppedSuits(const BaseHand& hand, std::uint32_t excludedSuit) const;

    // Lose the trick if any legal card can, shedding.
    Card* ChooseCardLow(const BaseHand& hand, LwLibrary::LwRandom& random) const;
    // Lose with the lowest losing card; win only when forced.
    Card* ChooseCardDuck(const BaseHand& hand, LwLibrary::LwRandom& random) const;
    // Win unless only cards of negative points would win.
    Card* ChooseCardSafe(const BaseHand& hand, LwLibrary::LwRandom& random) const;
    // Try to win, by the seat's place in the trick.
    Card* ChooseCardByPosition(const BaseHand& hand, LwLibrary::LwRandom& random, bool flag) const;
    // The lead; preferredSuit 4 lets it choose the suit.
    Card* ChooseCard(LwLibrary::LwRandom& random, const BaseHand& hand, std::uint32_t preferredSuit) const;

    Card* ChooseShedCard(const BaseHand& hand, LwLibrary::LwRandom& random) const;
    Card* ChooseLowLead(const BaseHand& hand, LwLibrary::LwRandom& random) const;
    Card* ChooseDuckCard(const BaseHand& hand, LwLibrary::LwRandom& random) const;
    Card* ChooseWinEarly(const BaseHand& hand, LwLibrary::LwRandom& random) const;
    Card* ChooseWinSecondLast(const BaseHand& hand, LwLibrary::LwRandom& random) const;
    Card* ChooseWinLastHigh(const BaseHand& hand, LwLibrary::LwRandom& random) const;
    Card* ChooseWinCheap(const BaseHand& hand, LwLibrary::LwRandom& random, bool flag) const;
    Card* ChooseWinLast(const BaseHand& hand, LwLibrary::LwRandom& random) const;

    // The memory. Games set badRank and badSuit after the hand start, and
    // waitingSuitOption and trumpFirstOption before it; the rest they read.
    std::uint32_t badRank = kNoRank;  // a rank the choosers keep back
    std::uint32_t badSuit = kNoSuit;  // a suit the lead avoids
    std::uint32_t trumpSuit = kNoSuit;
    std::uint32_t waitingSuit = kNoSuit; // may not be led until a card of it is played
    std::uint32_t waitingSuitOption = kNoSuit;
    std::uint32_t unseen[kSuits][kRanks] = {}; // cards not yet played, by suit and rank
    std::int32_t safeRounds[kSuits] = {};      // rounds the suit can still be led safely
    std::vector<Card*> lastTrick;              // per seat, in play order; null = empty
    std::vector<Card*> thisTrick;              // entry 0 is the lead
    Card* leadCard = nullptr;
    Card* winnerCard = nullptr;
    std::vector<std::uint32_t> suitMask; // per seat: bit 1 << suit while it may hold the suit
    const std::uint32_t seatCount;
    std::uint32_t playedCount = 0; // cards in the current trick, 0 .. seatCount
    std::uint32_t winnerSeat = 0;  // meaningful while playedCount > 0
    bool trumpFirstOption = true;  // false: no trumping in a hand's first trick while holding a non-trump
    bool trumpFirst = true;        // the restriction is lifted now

private:
    void ComputeSafeRounds(const std::uint32_t totals[kSuits]);
    std::uint32_t LedSuit() const;
    bool IsLastSeat() const;
    bool IsSecondLastSeat() const;
    bool HasLegalCard(const BaseHand& hand) const;
    bool SomeLegalCardWinsWithoutPenalty(const BaseHand& hand) const;
    bool CanPassOn(const Card* card, const BaseHand& hand) const;
    Card* ChooseByPlace(const BaseHand& hand, LwLibrary::LwRandom& random) const;
};
