// The computer player of Funny Game: as dealer it names a trump suit or No
// Trump with a strong or long hand while its positive contract is still to
// come, and otherwise the penalty its hand fears least; in play it tries to
// win tricks under a positive contract and to lose them, or to lose them
// cheaply, under a penalty one.
#include "games/trick/FunnyGame.h"

#include "framework/Card.h"
#include "framework/Player.h"

#include <array>

namespace {

constexpr std::uint32_t kJack = 11;
constexpr std::uint32_t kQueen = 12;
constexpr std::uint32_t kKing = 13;
constexpr std::uint32_t kAce = 14;

} // namespace

std::uint32_t FunnyGame::ComputerContract(unsigned seat)
{
    const Player* player = GetSeat(seat);
    if (!player || seat >= kSeats)
        return 0;
    const std::uint32_t allowed = BIDSALLOWED;
    const std::int32_t force = FORCE[seat];
    const bool mayPositive = (PLAYERBIDS[seat] & kFunnyPositive) == 0;

    std::array<unsigned, 15> ranks{};
    std::array<unsigned, 4> suits{};
    bool highHeart = false;
    for (const HandEntry& entry : player->Entries()) {
        const Card& card = *entry.card;
        if (card.rank < ranks.size())
            ++ranks[card.rank];
        if (card.suit < suits.size())
            ++suits[card.suit];
        if (card.suit == kSuitHearts && (card.rank == kKing || card.rank == kAce))
            highHeart = true;
    }
    const unsigned strength = ranks[kJack] + 2 * ranks[kQueen] + 3 * ranks[kKing] + 4 * ranks[kAce];

    // Longest, second longest and shortest suit; ties go to the earlier suit.
    std::uint32_t longest = kSuitClubs;
    std::uint32_t second = kSuitNone;
    std::uint32_t shortest = kSuitClubs;
    for (std::uint32_t suit = kSuitDiamonds; suit <= kSuitSpades; ++suit) {
        if (suits[suit] > suits[longest]) {
            second = longest;
            longest = suit;
        } else if (second == kSuitNone || suits[suit] > suits[second]) {
            second = suit;
        }
        if (suits[suit] < suits[shortest])
            shortest = suit;
    }
    const unsigned secondLength = second < suits.size() ? suits[second] : 0;

    auto penalty = [&]() -> std::uint32_t {
        const unsigned high = ranks[kAce] + ranks[kKing];
        if ((allowed & (kFunnyNoTricks1 | kFunnyNoTricks2)) && strength < 7)
            return (allowed & kFunnyNoTricks1) ? kFunnyNoTricks1 : kFunnyNoTricks2;
        if ((allowed & kFunnyNoHearts) && (suits[shortest] < 2 || (strength < 11 && suits[kSuitHearts] < 3)))
            return kFunnyNoHearts;
        if ((allowed & kFunnyNoKingsJacks) && high < 2)
            return kFunnyNoKingsJacks;
        if ((allowed & kFunnyNoQueens) && ranks[kQueen] + high < 3)
            return kFunnyNoQueens;
        if ((allowed & kFunnyNoKingOfHearts) && !highHeart)
            return kFunnyNoKingOfHearts;
        if (allowed & kFunnyNoLastTrick1)
            return kFunnyNoLastTrick1;
        if (allowed & kFunnyNoLastTrick2)
            return kFunnyNoLastTrick2;
        // A draw among the penalties left; a damaged game may have none,
        // and then the first contract the seat may name is taken.
        if ((allowed & kFunnyPenalty) == 0) {
            const std::vector<std::uint32_t> offer = OfferedContracts(allowed, force, PLAYERBIDS[seat]);
            return offer.empty() ? 0 : offer.front();
        }
        for (;;) {
            const std::uint32_t contract = kFunnyNoTricks1 << random.Next(8);
            if (allowed & contract)
                return contract;
        }
    };

    if (force != 0 && strength <= 15)
        return penalty();
    if (mayPositive) {
        if (suits[longest] > 4 && (allowed & ContractForSuit(longest)))
            return ContractForSuit(longest);
        if (secondLength > 4 && (allowed & ContractForSuit(second)))
            return ContractForSuit(second);
        if (suits[shortest] > 1 && suits[longest] < 6 && (allowed & kFunnyNoTrump))
            return kFunnyNoTrump;
    }
    if (force != 0)
        return penalty();
    // The positive contract is due.
    if (allowed & kFunnyNoTrump)
        return kFunnyNoTrump;
    if (allowed & ContractForSuit(longest))
        return ContractForSuit(longest);
    if (second != kSuitNone && (allowed & ContractForSuit(second)))
        return ContractForSuit(second);
    for (std::uint32_t bit = kFunnyClubs; bit <= kFunnySpades; bit <<= 1) {
        if (allowed & bit)
            return bit;
    }
    return kFunnyClubs;
}

Card* FunnyGame::ComputerPlayChoice(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->Count() == 0)
        return nullptr;
    Player& hand = *player;
    tracker.EvaluateHand(hand, tracker.trumpSuit, 0);
    if (CURBID & kFunnyPositive)
        return tracker.ChooseCardByPosition(hand, random, true);
    if (CURBID & (kFunnyNoLastTrick1 | kFunnyNoLastTrick2))
        return hand.Count() > 6 ? tracker.ChooseCardSafe(hand, random) : tracker.ChooseCardLow(hand, random);
    if (CURBID & (kFunnyNoTricks1 | kFunnyNoTricks2))
        return tracker.ChooseCardLow(hand, random);
    // A trick that already costs is lost if possible; else won while it costs nothing.
    return TRICKPOINTS < 0 ? tracker.ChooseCardLow(hand, random) : tracker.ChooseCardSafe(hand, random);
}
