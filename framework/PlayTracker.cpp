/*
 * Tracks one trick-taking hand as it is played. RecordPlay is the centre: each card lowers the
 * unseen counters, may strike a suit from its seat's mask, uses up safe rounds and may replace the
 * winning card. IsLegalPlay, BeatsWinner and the counting methods only read that state, so their
 * answers hold for the moment between two recorded cards. Reset has to come before NoteDeck, which
 * adds to the counters without clearing them, and winnerSeat has to be read before EndTrick sets
 * it to 0. SaveXml and LoadXml carry the state through a PLAYTRACKER element, with the cards
 * themselves written and found by the deck.
 */
#include "framework/PlayTracker.h"

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <algorithm>
#include <limits>

using namespace LwLibrary;

namespace {

// Large enough that the one round taken off per full trick never brings it near zero; only a card
// off the led suit ends it, by setting the suit's rounds to 0.
constexpr std::int32_t kAlwaysSafe = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t kAllSuits = 0xF; // clubs, diamonds, hearts, spades

// A card's counter, or null for a card whose rank or suit lies outside the
// table (a damaged game must not write past it).
std::uint32_t* CounterOf(std::uint32_t (&unseen)[PlayTracker::kSuits][PlayTracker::kRanks], const Card* card)
{
    // Both indexes are checked before the table is touched. Callers treat null as "not counted",
    // so such a card can still be played but leaves the counters alone.
    if (!card || card->suit >= PlayTracker::kSuits || card->rank >= PlayTracker::kRanks)
        return nullptr;
    return &unseen[card->suit][card->rank];
}

std::uint32_t ReadUnsigned(const wchar_t* raw)
{
    return LwXml::ReadUIntClamped(raw, std::numeric_limits<std::uint32_t>::max(), 0);
}

} // namespace

// The vectors are sized from the parameter, not from seatCount: members are initialised in the
// order of their declaration, and seatCount is declared after all three vectors.
PlayTracker::PlayTracker(std::uint32_t seats)
    : lastTrick(seats, nullptr), thisTrick(seats, nullptr), suitMask(seats, 0), seatCount(seats)
{
    Reset();
}

PlayTracker::~PlayTracker() = default;

void PlayTracker::Reset()
{
    // Must come before the two options are taken over, because EndTrick sets trumpFirst to true
    // and would otherwise undo a trumpFirstOption of false.
    EndTrick();
    trumpFirst = trumpFirstOption;
    waitingSuit = waitingSuitOption;
    trumpSuit = kNoSuit;
    for (std::uint32_t s = 0; s < kSuits; ++s) {
        safeRounds[s] = 0;
        for (std::uint32_t r = 0; r < kRanks; ++r)
            unseen[s][r] = 0;
    }
    // EndTrick has just moved any unfinished trick into lastTrick; without this the new hand would
    // begin with cards of the previous one.
    std::fill(lastTrick.begin(), lastTrick.end(), nullptr);
    std::fill(thisTrick.begin(), thisTrick.end(), nullptr);
    std::fill(suitMask.begin(), suitMask.end(), kAllSuits);
}

// A suit's safe rounds are its cards divided by the seats, rounded down, less one. With 13 cards
// and 4 seats that is 3 - 1 = 2: two full tricks in which everyone follows bring it to 0, and the
// suit is no longer safe. A suit with fewer cards than seats starts at -1.
void PlayTracker::ComputeSafeRounds(const std::uint32_t totals[kSuits])
{
    // Guards the division below; the safe rounds then stay as they were.
    if (seatCount == 0)
        return;
    // Trump "none" with cards of no suit in play (jacks made trumps of no
    // suit, as at Grand) is a trump game all the same.
    const bool noTrumps = trumpSuit == kNoSuit && totals[kNoSuit] == 0;
    for (std::uint32_t s = 0; s < kSuits; ++s) {
        if (noTrumps)
            safeRounds[s] = kAlwaysSafe;
        else
            safeRounds[s] = static_cast<std::int32_t>(totals[s] / seatCount) - 1;
    }
}

void PlayTracker::NoteDeck(const BaseHand& deck)
{
    badSuit = kNoSuit;
    badRank = kNoRank;
    std::uint32_t totals[kSuits] = {};
    for (const HandEntry& entry : deck.Entries()) {
        // The totals grow only with the counters, so a card outside the table cannot make a suit
        // look longer than the unseen table says it is.
        if (std::uint32_t* counter = CounterOf(unseen, entry.card)) {
            ++*counter;
            ++totals[entry.card->suit];
        }
    }
    ComputeSafeRounds(totals);
}

void PlayTracker::RecountUnplayed(const std::vector<const BaseHand*>& holders)
{
    for (auto& suit : unseen)
        std::fill(std::begin(suit), std::end(suit), 0u);
    for (const BaseHand* hand : holders) {
        if (!hand)
            continue;
        for (const HandEntry& entry : hand->Entries()) {
            if (std::uint32_t* counter = CounterOf(unseen, entry.card))
                ++*counter;
        }
    }
    // Passing the present trump back in leaves the choice of trump to the caller and serves to
    // work out the safe rounds from the fresh counters.
    SetTrump(trumpSuit);
}

// The totals come from the cards still unseen, not from the whole deck, so a call in mid-hand
// replaces the rounds counted down so far with a new estimate from what is left.
void PlayTracker::SetTrump(std::uint32_t suit)
{
    trumpSuit = Card::ToSuit(suit);
    std::uint32_t totals[kSuits] = {};
    for (std::uint32_t s = 0; s < kSuits; ++s)
        totals[s] = CountUnseen(s);
    ComputeSafeRounds(totals);
}

// Falls back on the winning card so that BeatsWinner still has a suit to compare with; kNoSuit
// when the trick has neither card.
std::uint32_t PlayTracker::LedSuit() const
{
    // A damaged saved game may leave a winner without a lead.
    const Card* lead = leadCard ? leadCard : winnerCard;
    return lead ? lead->suit : kNoSuit;
}

// Returns false both for a refused card and for one that does not take the lead in the trick; a
// refused card changes nothing. The card is counted under the suit and rank it has now, so any
// change to them must already be reflected in the counters.
bool PlayTracker::RecordPlay(Card* card, std::uint32_t seat)
{
    if (!card || playedCount >= seatCount)
        return false;
    // Cards are stored in the order of play, not by seat number; the seat is kept only for the
    // winner.
    thisTrick[playedCount] = card;
    // The waiting suit is released by any card of it, a discard as well as a lead, and stays
    // released until Reset sets it again.
    if (waitingSuit != kNoSuit && card->suit == waitingSuit)
        waitingSuit = kNoSuit;
    // Never below zero: a card the counters do not know must not wrap them.
    if (std::uint32_t* counter = CounterOf(unseen, card)) {
        if (*counter > 0)
            --*counter;
    }
    // The first card leads and wins at once. The second condition covers a trick that has cards
    // counted but no lead, where the next card takes that role so that leadCard can be read below.
    if (playedCount == 0 || !leadCard) {
        leadCard = winnerCard = card;
        winnerSeat = seat;
        playedCount += 1;
        return true;
    }
    playedCount += 1;
    const std::uint32_t led = leadCard->suit;
    if (card->suit != led) {
        // Failing to follow proves the seat void in the led suit, so its bit goes. The bounds keep
        // the index inside the vector and the shift below the width of the mask.
        if (seat < seatCount && led < 32)
            suitMask[seat] &= ~(1u << led);
        // Once one seat is void, leading the suit again can be ruffed, so it stops being safe at
        // once, whatever rounds were left.
        if (led < kSuits)
            safeRounds[led] = 0;
    }
    // A round is used up only when the trick is full. If the last card was itself off suit, the
    // rounds were just set to 0 and now become -1. The lower limit is checked because going below
    // it would overflow a signed number.
    if (playedCount == seatCount && led < kSuits && safeRounds[led] > std::numeric_limits<std::int32_t>::min())
        safeRounds[led] -= 1;
    // Asked while winnerCard is still the earlier winner; assigning first would compare the card
    // with itself.
    if (BeatsWinner(card)) {
        winnerCard = card;
        winnerSeat = seat;
        return true;
    }
    return false;
}

void PlayTracker::EndTrick()
{
    for (std::size_t i = 0; i < thisTrick.size() && i < lastTrick.size(); ++i) {
        lastTrick[i] = thisTrick[i];
        thisTrick[i] = nullptr;
    }
    leadCard = winnerCard = nullptr;
    // Any finished trick lifts the limit on trumping, so it can hold only during a hand's first
    // trick.
    trumpFirst = true;
    winnerSeat = 0;
    playedCount = 0;
}

bool PlayTracker::IsTrump(const Card* card) const
{
    return card && card->suit == trumpSuit;
}

bool PlayTracker::IsSafeSuit(std::uint32_t suit) const
{
    return suit < kSuits && safeRounds[suit] > 0;
}

bool PlayTracker::HasNonTrump(const BaseHand& hand) const
{
    for (const HandEntry& entry : hand.Entries()) {
        if (entry.card->suit != trumpSuit)
            return true;
    }
    return false;
}

// On a lead only the waiting suit matters. After that the hand must follow the led suit if it can;
// a void hand may throw any non-trump, and may trump if trumpFirst is set or it holds nothing but
// trumps. The limit on trumping does not apply to leading a trump.
bool PlayTracker::IsLegalPlay(const Card* card, const BaseHand& hand) const
{
    if (!card)
        return false;
    if (playedCount == 0 || !leadCard) {
        if (waitingSuit == kNoSuit || card->suit != waitingSuit)
            return true;
        // Only a hand holding nothing but the waiting suit may lead it.
        return hand.CountSuit(waitingSuit) == hand.Count();
    }
    const std::uint32_t led = leadCard->suit;
    if (card->suit == led)
        return true;
    if (hand.CountSuit(led) > 0)
        return false;
    if (!IsTrump(card))
        return true;
    return trumpFirst || !HasNonTrump(hand);
}

// A trump beats any non-trump, and a higher trump beats a lower one. Otherwise the card must be of
// the led suit and rank higher: with hearts led and a heart of rank 9 winning, a heart of rank 11
// wins, but a non-trump spade of rank 14 does not.
bool PlayTracker::BeatsWinner(const Card* card) const
{
    if (!card)
        return false;
    if (!winnerCard)
        return true;
    if (IsTrump(card))
        return !IsTrump(winnerCard) || card->rank > winnerCard->rank;
    if (IsTrump(winnerCard) || card->suit != LedSuit())
        return false;
    return card->rank > winnerCard->rank;
}

bool PlayTracker::CanBeatWinner(const BaseHand& hand) const
{
    if (playedCount == 0)
        return true;
    for (const HandEntry& entry : hand.Entries()) {
        // Both tests are needed: a trump may beat the winner and yet be barred because the hand
        // can still follow suit.
        if (IsLegalPlay(entry.card, hand) && BeatsWinner(entry.card))
            return true;
    }
    return false;
}

bool PlayTracker::CompareCards(const Card* a, const Card* b) const
{
    // A card ranks above no card; two nulls give false, as equal cards do, so neither is placed
    // above the other.
    if (!a || !b)
        return a != nullptr;
    const bool aTrump = IsTrump(a);
    const bool bTrump = IsTrump(b);
    if (aTrump != bTrump)
        return aTrump;
    // Suits are not compared here: two non-trumps of different suits are ordered by rank alone.
    return a->rank > b->rank;
}

std::uint32_t PlayTracker::CountUnseen(std::uint32_t suit) const
{
    if (suit >= kSuits)
        return 0;
    std::uint32_t total = 0;
    for (std::uint32_t r = 0; r < kRanks; ++r)
        total += unseen[suit][r];
    return total;
}

std::uint32_t PlayTracker::CountUnseenAbove(const Card* card) const
{
    if (!card || card->suit >= kSuits)
        return 0;
    std::uint32_t total = 0;
    // The second condition matters for a rank at the very top of the unsigned range, where adding
    // one wraps to 0 and the loop would count the whole suit.
    for (std::uint32_t r = card->rank + 1; r < kRanks && card->rank < kRanks; ++r)
        total += unseen[card->suit][r];
    return total;
}

std::uint32_t PlayTracker::CountUnseenBelow(const Card* card) const
{
    if (!card || card->suit >= kSuits)
        return 0;
    std::uint32_t total = 0;
    for (std::uint32_t r = 0; r < card->rank && r < kRanks; ++r)
        total += unseen[card->suit][r];
    return total;
}

std::int32_t PlayTracker::SumTrickPoints() const
{
    // Summed in 64 bits because points may be negative or large in a damaged game; the total is
    // cut to the 32-bit range only at the end.
    std::int64_t total = 0;
    for (const Card* card : thisTrick) {
        if (card)
            total += card->points;
    }
    total = std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max());
    total = std::max<std::int64_t>(total, std::numeric_limits<std::int32_t>::min());
    return static_cast<std::int32_t>(total);
}

// With a badRank of 12, ranks 10 and 12 give 1, ranks 13 and 11 give -1, and ranks 12 and 14 give
// 0, since the bad rank counts with the higher side.
int PlayTracker::CompareBadRank(const Card* a, const Card* b) const
{
    if (badRank == kNoRank || !a || !b)
        return 0;
    if (a->rank < badRank && badRank <= b->rank)
        return 1;
    if (b->rank < badRank && badRank <= a->rank)
        return -1;
    return 0;
}

// An upper bound: a seat counts until it has failed to follow the suit, even if it is in fact
// already void.
std::uint32_t PlayTracker::CountSeatsHoldingSuit(std::uint32_t suit) const
{
    if (suit >= 32)
        return 0;
    std::uint32_t count = 0;
    for (std::uint32_t mask : suitMask) {
        if (mask & (1u << suit))
            ++count;
    }
    return count;
}

void PlayTracker::SaveXml(LwXml& writer, const Deck& deck) const
{
    writer.BeginElement(L"PLAYTRACKER");
    writer.WriteUInt(L"TRUMPSUIT", trumpSuit);
    writer.WriteUInt(L"WAITING", waitingSuit);
    writer.BeginElement(L"COUNTS");
    // Written suit by suit, with all ranks of one suit together; LoadXml finds each counter by its
    // position alone, so the order and the two table sizes are part of the saved format.
    for (std::uint32_t s = 0; s < kSuits; ++s) {
        for (std::uint32_t r = 0; r < kRanks; ++r)
            writer.WriteUInt(L"COUNT", unseen[s][r]);
    }
    writer.EndElement();
    writer.BeginElement(L"SAFELIST");
    for (std::int32_t rounds : safeRounds)
        writer.WriteInt(L"COUNT", rounds);
    writer.EndElement();
    writer.BeginElement(L"LASTTRICK");
    for (const Card* card : lastTrick) {
        if (card)
            deck.WriteCard(writer, card);
    }
    writer.EndElement();
    writer.BeginElement(L"THISTRICK");
    for (const Card* card : thisTrick) {
        if (card)
            deck.WriteCard(writer, card);
    }
    writer.EndElement();
    if (leadCard) {
        writer.BeginElement(L"LEAD");
        deck.WriteCard(writer, leadCard);
        writer.EndElement();
    }
    if (winnerCard) {
        writer.BeginElement(L"WINNERCARD");
        deck.WriteCard(writer, winnerCard);
        writer.EndElement();
    }
    writer.WriteUInt(L"BADRANK", badRank);
    writer.WriteUInt(L"BADSUIT", badSuit);
    writer.WriteUInt(L"SEAT", playedCount);
    writer.WriteUInt(L"WINNERWHO", winnerSeat);
    writer.WriteBool(L"TRUMPFIRST", trumpFirst);
    writer.EndElement();
}

// Values go straight into the members as they are read: an element that is absent leaves its
// member as it was, and a false return leaves whatever was read before the failure in place.
bool PlayTracker::LoadXml(LwXml& reader, Deck& deck)
{
    enum class Section { None, LastTrick, ThisTrick, Counts, SafeList, Lead, Winner };
    Section section = Section::None;
    std::uint32_t index = 0;
    // Avoids wrapping below zero when there are no seats.
    const std::uint32_t lastSeat = seatCount > 0 ? seatCount - 1 : 0;

    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"PLAYTRACKER")) {
            if (end)
                return true;
            continue;
        }
        Section named = Section::None;
        if (StrEqualsIgnoreCase(name, L"LASTTRICK"))
            named = Section::LastTrick;
        else if (StrEqualsIgnoreCase(name, L"THISTRICK"))
            named = Section::ThisTrick;
        else if (StrEqualsIgnoreCase(name, L"COUNTS"))
            named = Section::Counts;
        else if (StrEqualsIgnoreCase(name, L"SAFELIST"))
            named = Section::SafeList;
        else if (StrEqualsIgnoreCase(name, L"LEAD"))
            named = Section::Lead;
        else if (StrEqualsIgnoreCase(name, L"WINNERCARD"))
            named = Section::Winner;
        // A section's start tag selects where the following CARD and COUNT elements go, and its
        // end tag deselects it. The index restarts each time, as the sections share it.
        if (named != Section::None) {
            section = end ? Section::None : named;
            index = 0;
            continue;
        }
        if (end)
            continue;

        if (StrEqualsIgnoreCase(name, L"CARD")) {
            if (section == Section::LastTrick || section == Section::ThisTrick) {
                // The trick vectors hold exactly seatCount entries, so this check must come before
                // the write.
                if (index >= seatCount)
                    return false;
                Card* card = deck.ReadCard(reader);
                if (!card)
                    return false;
                (section == Section::LastTrick ? lastTrick : thisTrick)[index++] = card;
            } else if (section == Section::Lead || section == Section::Winner) {
                Card* card = deck.ReadCard(reader);
                if (!card)
                    return false;
                (section == Section::Lead ? leadCard : winnerCard) = card;
            }
            // Elsewhere a CARD is passed over; its children are skipped below.
        } else if (StrEqualsIgnoreCase(name, L"COUNT")) {
            const wchar_t* raw = reader.ReadText(L"COUNT");
            if (section == Section::Counts) {
                if (index >= kSuits * kRanks)
                    return false;
                // Position splits into suit and rank: the 32nd count has index 31, which is suit
                // 2, rank 1. A count without text keeps the old value but still takes its place,
                // so later counts do not shift.
                if (raw)
                    unseen[index / kRanks][index % kRanks] = ReadUnsigned(raw);
                ++index;
            } else if (section == Section::SafeList) {
                if (index >= kSuits)
                    return false;
                if (raw)
                    safeRounds[index] = LwXml::ReadIntClamped(raw, std::numeric_limits<std::int32_t>::max(),
                                                              -std::numeric_limits<std::int32_t>::max());
                ++index;
            }
        } else if (StrEqualsIgnoreCase(name, L"TRUMPSUIT")) {
            if (const wchar_t* raw = reader.ReadText(L"TRUMPSUIT"))
                trumpSuit = Card::ToSuit(ReadUnsigned(raw));
        } else if (StrEqualsIgnoreCase(name, L"WAITING")) {
            if (const wchar_t* raw = reader.ReadText(L"WAITING"))
                waitingSuit = Card::ToSuit(ReadUnsigned(raw));
        } else if (StrEqualsIgnoreCase(name, L"BADSUIT")) {
            if (const wchar_t* raw = reader.ReadText(L"BADSUIT"))
                badSuit = Card::ToSuit(ReadUnsigned(raw));
        } else if (StrEqualsIgnoreCase(name, L"BADRANK")) {
            if (const wchar_t* raw = reader.ReadText(L"BADRANK"))
                badRank = Card::ToRank(ReadUnsigned(raw));
        } else if (StrEqualsIgnoreCase(name, L"SEAT")) {
            // The cards in the current trick: a full trick is seatCount.
            if (const wchar_t* raw = reader.ReadText(L"SEAT"))
                playedCount = std::min(ReadUnsigned(raw), seatCount);
        } else if (StrEqualsIgnoreCase(name, L"WINNERWHO")) {
            if (const wchar_t* raw = reader.ReadText(L"WINNERWHO"))
                winnerSeat = std::min(ReadUnsigned(raw), lastSeat);
        } else if (StrEqualsIgnoreCase(name, L"TRUMPFIRST")) {
            if (const wchar_t* raw = reader.ReadText(L"TRUMPFIRST"))
                trumpFirst = LwXml::ReadBool(raw);
        }
    }
    return false;
}
