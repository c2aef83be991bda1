// A whole hand of each game through the command set, on any reader whose
// card program has had these packs stacked (BlackjackPacks, PokerPacks) and
// starts with a credit of 500.
#pragma once

#include "scard/CardBytes.h"
#include "smartcard/SmartCardCommands.h"

#include <doctest/doctest.h>

#include <vector>

namespace ScardTest {

inline std::vector<Bytes> BlackjackPacks()
{
    // Player 10 6, dealer 10 up and 7 down; the hit brings a 4.
    return {{C(10), C(6), D(10), D(7), S(4)}};
}

inline std::vector<Bytes> PokerPacks()
{
    // Aces, two cards drawn; then the double-up: the player's ace against
    // the dealer's 2, 5, 9 and king.
    return {{C(1), D(1), S(3), H(7), C(8), S(9), S(10)}, {H(1), C(2), D(5), H(9), S(13)}};
}

inline std::uint32_t CreditOn(LwLibrary::LwSmartCard& reader)
{
    const CreditReply reply = ReadCredit(reader);
    CHECK(reply.accepted);
    return reply.credit;
}

inline void PlayBlackjackHand(LwLibrary::LwSmartCard& reader)
{
    CHECK(CreditOn(reader) == 500);
    const BlackjackDealReply deal = BlackjackDeal(reader, 10);
    REQUIRE(deal.accepted);
    CHECK_FALSE(deal.HandOver());
    CHECK(Bytes(deal.cards.begin(), deal.cards.end()) == Bytes{C(10), C(6), D(10)});
    CHECK(CreditOn(reader) == 490);
    const OneCardReply hit = BlackjackHit(reader);
    REQUIRE(hit.accepted);
    CHECK(hit.status == SW_OK);
    CHECK(hit.card == S(4));
    const BlackjackStandReply stand = BlackjackStand(reader);
    REQUIRE(stand.accepted);
    CHECK(Bytes(stand.dealer.begin(), stand.dealer.end()) == Bytes{D(7), 0, 0, 0, 0, 0, 0, 0});
    CHECK(stand.winnings == 20);
    CHECK(CreditOn(reader) == 510);
}

inline void PlayPokerHandWithDoubleUp(LwLibrary::LwSmartCard& reader)
{
    CHECK(CreditOn(reader) == 500);
    const PokerDealReply deal = PokerDeal(reader, 2);
    REQUIRE(deal.accepted);
    CHECK(Bytes(deal.cards.begin(), deal.cards.end()) == Bytes{C(1), D(1), S(3), H(7), C(8)});
    CHECK(CreditOn(reader) == 498);
    REQUIRE(PokerDraw(reader, {kDrawKeep, kDrawKeep, kDrawReplace, kDrawReplace, kDrawKeep}).accepted);
    const PokerResultReply result = PokerResult(reader);
    REQUIRE(result.accepted);
    CHECK(Bytes(result.cards.begin(), result.cards.end()) == Bytes{C(1), D(1), S(9), S(10), C(8)});
    CHECK(result.winnings == 2);
    CHECK(CreditOn(reader) == 500);

    const OneCardReply accept = DoubleUpAnswer(reader, true);
    REQUIRE(accept.accepted);
    CHECK(accept.card == H(1));
    CHECK(CreditOn(reader) == 498);
    // The user clicks the second card from the left.
    REQUIRE(DoubleUpPick(reader, 1).accepted);
    const PokerResultReply dealer = PokerResult(reader);
    REQUIRE(dealer.accepted);
    CHECK(Bytes(dealer.cards.begin(), dealer.cards.end()) == Bytes{S(13), H(9), D(5), C(2), 0});
    CHECK(dealer.cards[3 - 1] == D(5));
    CHECK(dealer.winnings == 4);
    CHECK(CreditOn(reader) == 502);
    CHECK(DoubleUpAnswer(reader, false).accepted);
    CHECK(CreditOn(reader) == 502);
}

} // namespace ScardTest
