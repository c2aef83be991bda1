// The simulated card program: its refusals, blackjack and poker as its
// header writes them down, the double-up, its seed and its script.
#include "scard/CardBytes.h"
#include "support/CardProgram.h"

#include <doctest/doctest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ScardTest;
using CardSim::CardProgram;
using Phase = CardSim::CardProgram::Phase;

namespace {

// Commands are laid out as class, instruction, P1, P2 and then the expected length. That length
// has to match the answer's data: 4 for the 32-bit credit, 1 for a hit's card, 12 for eight dealer
// cards and four bytes of winnings, 8 for five cards and three bytes of winnings.
const Bytes kReadCredit = {0xFF, 0x1A, 0, 0, 4};
const Bytes kHit = {0xFF, 0x32, 0, 0, 1};
const Bytes kStand = {0xFF, 0x34, 0, 0, 12};
const Bytes kResult = {0xFF, 0x14, 0, 0, 8};
Bytes BlackjackDeal(std::uint8_t bet) { return {0xFF, 0x30, bet, 0, 3}; }
Bytes PokerDeal(std::uint8_t bet) { return {0xFF, 0x10, bet, 0, 5}; }
// The fifth byte is the count of data bytes here, not an expected length. Each data byte speaks
// for one hand position: 0 keeps the card, 0xFF replaces it.
Bytes PokerDraw(const Bytes& replace)
{
    Bytes command = {0xFF, 0x12, 0, 0, static_cast<std::uint8_t>(replace.size())};
    command.insert(command.end(), replace.begin(), replace.end());
    return command;
}
const Bytes kKeepAll = {0, 0, 0, 0, 0};
// The answer travels in P1, 0xFF to accept and 0x00 to decline; one card byte comes back.
Bytes DoubleUp(std::uint8_t answer) { return {0xFF, 0x16, answer, 0, 1}; }
// Just the four header bytes, as a pick neither carries data nor gets any back.
Bytes Pick(std::uint8_t position) { return {0xFF, 0x18, position, 0}; }

// Reads a big-endian number, so {0, 0, 1, 0x2C} gives 300. The range from at must lie within the
// answer; it is not checked here.
std::uint32_t Winnings(const Bytes& answer, std::size_t at, std::size_t bytes)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        value = (value << 8) | answer[at + i];
    return value;
}

// A poker hand dealt from a stacked pack, kept whole and paid.
Bytes PlayPokerHand(CardProgram& card, const Bytes& five, std::uint8_t bet)
{
    // The pack has to be stacked before the deal that uses it. The deal and the draw are both
    // required to succeed, because the card refuses a result asked for before the draw.
    card.StackNextPack(five);
    REQUIRE(StatusOf(card.Exchange(PokerDeal(bet))) == 0x9000);
    REQUIRE(StatusOf(card.Exchange(PokerDraw(kKeepAll))) == 0x9000);
    return card.Exchange(kResult);
}

} // namespace

// Each row brings a new card into some phase, notes its credit and phase, sends one bad command
// and expects both unchanged.
TEST_CASE("A refused command answers its status word and changes nothing")
{
    struct Case {
        const char* name;
        std::function<void(CardProgram&)> setUp;
        Bytes command;
        std::uint16_t status;
    };
    auto idle = [](CardProgram&) {};
    auto blackjackOpen = [](CardProgram& card) {
        // 16 against 16 with no natural on either side, so the hand surely stays open after the
        // deal.
        card.StackNextPack({H(10), H(6), C(9), C(7)});
        REQUIRE(StatusOf(card.Exchange(BlackjackDeal(10))) == 0x9000);
    };
    auto pokerDealt = [](CardProgram& card) { REQUIRE(StatusOf(card.Exchange(PokerDeal(2))) == 0x9000); };
    auto pokerWon = [](CardProgram& card) {
        // A pair of aces at bet 2 wins 2, which leaves the card in the phase where a double-up may
        // be answered.
        REQUIRE(Winnings(PlayPokerHand(card, {C(1), D(1), S(5), H(7), C(9)}, 2), 5, 3) == 2);
    };
    auto naturalDealt = [](CardProgram& card) {
        // Ace and king settle the hand at the deal, hence 9002, but the stand is still to come;
        // only the hit is refused.
        card.StackNextPack({C(1), C(13), D(9), D(7)});
        REQUIRE(StatusOf(card.Exchange(BlackjackDeal(10))) == 0x9002);
    };
    // A credit of 3 makes a bet of 4 unaffordable while it is within the limits of both games, so
    // the refusal is 6A84 and not 6A86.
    auto lowCredit = [](CardProgram& card) { card.SetCredit(3); };
    // Where the phase matters, the set-up makes it right for the command, so that the fault under
    // test is the one answered: the hit with P1 set is sent into an open blackjack hand, the bad
    // draw byte after a poker deal. Bets of 51 and 6 are one above bets that other tests see
    // accepted.
    const Case cases[] = {
        {"class other than FF", idle, {0x00, 0x1A, 0, 0, 4}, 0x6E00},
        {"GET RESPONSE with nothing held", idle, {0x00, 0xC0, 0, 0, 4}, 0x6E00},
        {"unknown instruction", idle, {0xFF, 0x20, 0, 0, 4}, 0x6D00},
        {"P2 not 0", idle, {0xFF, 0x1A, 0, 1, 4}, 0x6B00},
        {"Le other than the command's", idle, {0xFF, 0x1A, 0, 0, 5}, 0x6700},
        {"no Le where one is expected", idle, {0xFF, 0x1A, 0, 0}, 0x6700},
        {"Lc where none is expected", idle, {0xFF, 0x1A, 0, 0, 1, 0, 4}, 0x6700},
        {"a length that fits no shape", blackjackOpen, {0xFF, 0x32, 0, 0, 3, 1}, 0x6700},
        {"shorter than a header", idle, {0xFF, 0x1A, 0}, 0x6700},
        {"draw data one byte short", pokerDealt, {0xFF, 0x12, 0, 0, 4, 0, 0, 0, 0}, 0x6700},
        {"hit with no hand open", idle, kHit, 0x6985},
        {"stand with no hand open", idle, kStand, 0x6985},
        {"result before the draw", pokerDealt, kResult, 0x6985},
        {"draw with no hand open", idle, PokerDraw(kKeepAll), 0x6985},
        {"double-up with no winnings", idle, DoubleUp(0xFF), 0x6985},
        {"pick before the double-up", pokerWon, Pick(0), 0x6985},
        {"hit after a natural", naturalDealt, kHit, 0x6985},
        {"poker command in a blackjack hand", blackjackOpen, PokerDraw(kKeepAll), 0x6985},
        {"blackjack bet 1", idle, BlackjackDeal(1), 0x6A86},
        {"blackjack bet 51", idle, BlackjackDeal(51), 0x6A86},
        {"poker bet 0", idle, PokerDeal(0), 0x6A86},
        {"poker bet 6", idle, PokerDeal(6), 0x6A86},
        {"credit read with P1", idle, {0xFF, 0x1A, 1, 0, 4}, 0x6A86},
        {"hit with P1", blackjackOpen, {0xFF, 0x32, 1, 0, 1}, 0x6A86},
        {"double-up answer neither yes nor no", pokerWon, DoubleUp(0x7F), 0x6A86},
        {"draw byte neither keep nor replace", pokerDealt, PokerDraw({0, 0xFF, 1, 0, 0}), 0x6A80},
        {"blackjack bet above the credit", lowCredit, BlackjackDeal(4), 0x6A84},
        {"poker bet above the credit", lowCredit, PokerDeal(4), 0x6A84},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        CardProgram card(500, 3);
        c.setUp(card);
        // Read after the set-up, which may already have taken a bet: an open blackjack hand starts
        // this comparison at 490, not 500.
        const std::uint32_t credit = card.Credit();
        const Phase phase = card.GetPhase();
        const Bytes answer = card.Exchange(c.command);
        // Compares the whole answer, so a refusal that also carried data would fail.
        CHECK(answer == Bytes{static_cast<std::uint8_t>(c.status >> 8), static_cast<std::uint8_t>(c.status)});
        CHECK(card.Credit() == credit);
        CHECK(card.GetPhase() == phase);
    }

    // The hand must first be won and the double-up accepted; only then is the position itself what
    // gets refused. Position 3 being taken afterwards shows that the refusal did not use up the
    // pick.
    SUBCASE("a pick above 3 leaves the double-up waiting for a good one")
    {
        CardProgram card;
        REQUIRE(Winnings(PlayPokerHand(card, {C(1), D(1), S(5), H(7), C(9)}, 2), 5, 3) == 2);
        REQUIRE(StatusOf(card.Exchange(DoubleUp(0xFF))) == 0x9000);
        CHECK(StatusOf(card.Exchange(Pick(4))) == 0x6A86);
        CHECK(StatusOf(card.Exchange(Pick(3))) == 0x9000);
    }
}

// Stacks a pack, deals at bet 10, takes the row's hits and stands, following the credit from 500
// to 490 and on to the payout.
TEST_CASE("Blackjack settles by its rules and credits the winnings")
{
    // The pack's top: player, player, dealer's face-up, dealer's face-down,
    // then the hits, then the dealer's draws.
    struct Case {
        const char* name;
        Bytes pack;
        int hits;
        // 9002 means the hand was decided by the deal, through a natural on either side; 9000
        // means it is still open.
        std::uint16_t dealStatus;
        // Compared with every hit of the row, and 0 where there is none.
        std::uint16_t lastHitStatus;
        Bytes dealerShown; // answer bytes 0-7: face-down card, then the draws
        // The amount paid back, with the stake in it: on a bet of 10 a push is 10, a win 20 and a
        // natural 25.
        std::uint32_t winnings;
    };
    // The soft hands fix how the dealer counts an ace: ace and 6 are 17, so the 5 stays in the
    // pack and 17 against 17 pushes, while ace and 5 are 16, so the 5 is drawn and 21 beats 20. In
    // the last row the dealer goes from 4 to 15 in seven draws and must stop there with the 3
    // undrawn, losing to 19.
    const Case cases[] = {
        {"player's natural pays 2½ times", {C(1), C(13), D(9), D(7)}, 0, 0x9002, 0, {D(7)}, 25},
        {"natural against natural returns the bet", {C(1), C(13), D(1), D(12)}, 0, 0x9002, 0, {D(12)}, 10},
        {"dealer's natural takes the bet", {C(10), C(9), D(1), D(13)}, 0, 0x9002, 0, {D(13)}, 0},
        {"higher total wins twice the bet", {C(10), C(9), D(10), D(7)}, 0, 0x9000, 0, {D(7)}, 20},
        {"equal totals push", {C(10), C(7), D(10), D(7)}, 0, 0x9000, 0, {D(7)}, 10},
        {"lower total loses", {C(10), C(6), D(10), D(8)}, 0, 0x9000, 0, {D(8)}, 0},
        {"dealer draws on 16 and stands on 17", {C(10), C(8), D(10), D(6), S(1)}, 0, 0x9000, 0, {D(6), S(1)}, 20},
        {"dealer stands on a soft 17", {C(10), C(7), D(1), D(6), S(5)}, 0, 0x9000, 0, {D(6)}, 10},
        {"dealer draws on a soft 16", {C(10), H(10), D(5), D(1), S(5)}, 0, 0x9000, 0, {D(1), S(5)}, 0},
        {"dealer busts", {C(10), C(2), D(10), D(6), S(10)}, 0, 0x9000, 0, {D(6), S(10)}, 20},
        {"hit to 21 then win", {C(5), C(6), D(10), D(8), S(10)}, 1, 0x9000, 0x9000, {D(8)}, 20},
        {"dealer stands after seven drawn cards, the most the answer holds",
         {C(10), C(9), D(2), H(2), S(2), C(2), C(3), C(1), D(1), H(1), S(1), D(3)},
         0,
         0x9000,
         0,
         {H(2), S(2), C(2), C(3), C(1), D(1), H(1), S(1)},
         20},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        CardProgram card(500, 11);
        card.StackNextPack(c.pack);
        const Bytes deal = card.Exchange(BlackjackDeal(10));
        REQUIRE(StatusOf(deal) == c.dealStatus);
        // The deal shows three cards only; the dealer's face-down card, pack[3], first appears in
        // the stand's answer.
        CHECK(DataOf(deal) == Bytes{c.pack[0], c.pack[1], c.pack[2]});
        CHECK(card.Credit() == 490);
        for (int i = 0; i < c.hits; ++i) {
            const Bytes hit = card.Exchange(kHit);
            // Four cards went out in the deal, so the first hit brings pack[4].
            CHECK(DataOf(hit) == Bytes{c.pack[4 + i]});
            CHECK(StatusOf(hit) == c.lastHitStatus);
        }
        const Bytes stand = card.Exchange(kStand);
        // Eight card bytes, four bytes of winnings and the status word. The stand is sent even
        // after a natural, since its answer is what carries the payout.
        REQUIRE(stand.size() == 14);
        CHECK(StatusOf(stand) == 0x9002);
        Bytes shown(c.dealerShown);
        // Places the dealer did not use come back as 0, so the expected cards are filled up to
        // eight the same way.
        shown.resize(8, 0);
        CHECK(Bytes(stand.begin(), stand.begin() + 8) == shown);
        CHECK(Winnings(stand, 8, 4) == c.winnings);
        CHECK(card.Credit() == 490 + c.winnings);
        CHECK(card.GetPhase() == Phase::Idle);
    }

    // 10, 6 and 10 make 26. Unlike a natural, a bust leaves nothing to stand on: the hit itself
    // answers 9002, the next stand is refused and the bet is gone.
    SUBCASE("a bust ends the hand lost at the hit")
    {
        CardProgram card(500, 11);
        card.StackNextPack({C(10), C(6), D(10), D(7), S(10)});
        REQUIRE(StatusOf(card.Exchange(BlackjackDeal(10))) == 0x9000);
        CHECK(card.Exchange(kHit) == Bytes{S(10), 0x90, 0x02});
        CHECK(StatusOf(card.Exchange(kStand)) == 0x6985);
        CHECK(card.Credit() == 490);
    }
}

// Plays each hand without drawing at bet 3, so the winnings must be three times the table's figure
// and the credit 497 plus that: 500 again for a pair of jacks, 1247 for a royal flush.
TEST_CASE("Poker pays every hand class by its table, times the bet")
{
    struct Case {
        const char* name;
        Bytes hand;
        std::uint32_t perUnit;
    };
    // The rows at the edges guard the rules most easily broken: an ace may end or begin a straight
    // but not sit inside one, and a pair pays from jacks up, aces included. Several hands are out
    // of order, so the evaluation cannot lean on the order of the cards.
    const Case cases[] = {
        {"royal flush", {H(12), H(10), H(1), H(13), H(11)}, 250},
        {"straight flush", {S(9), S(5), S(6), S(7), S(8)}, 50},
        {"straight flush ace low", {D(1), D(2), D(3), D(4), D(5)}, 50},
        {"four of a kind", {C(4), D(4), H(4), S(4), C(9)}, 25},
        {"full house", {C(3), D(3), H(3), S(12), C(12)}, 9},
        {"flush", {C(2), C(5), C(9), C(11), C(13)}, 6},
        {"straight", {C(10), D(11), H(12), S(13), C(1)}, 4},
        {"straight ace low", {C(1), D(2), H(3), S(4), C(5)}, 4},
        {"three of a kind", {C(7), D(7), H(7), S(2), C(9)}, 3},
        {"two pairs", {C(2), D(2), H(9), S(9), C(13)}, 2},
        {"jacks", {C(11), D(11), H(3), S(5), C(8)}, 1},
        {"aces", {C(1), D(1), H(3), S(5), C(8)}, 1},
        {"tens are not enough", {C(10), D(10), H(3), S(5), C(8)}, 0},
        {"no straight around the ace", {C(12), D(13), H(1), S(2), C(3)}, 0},
        {"nothing", {C(2), D(4), H(6), S(8), C(13)}, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        CardProgram card(500, 5);
        const Bytes result = PlayPokerHand(card, c.hand, 3);
        REQUIRE(result.size() == 10);
        CHECK(Bytes(result.begin(), result.begin() + 5) == c.hand);
        CHECK(Winnings(result, 5, 3) == 3 * c.perUnit);
        CHECK(card.Credit() == 497 + 3 * c.perUnit);
        // Only a paying hand leaves something to stake in a double-up; any other goes straight
        // back to idle.
        CHECK(card.GetPhase() == (c.perUnit ? Phase::PokerWon : Phase::Idle));
    }
}

TEST_CASE("Poker draws replace the raised positions from the rest of the pack")
{
    CardProgram card;
    // Five cards to deal, then the two replacements. Positions 1 and 4 are raised and filled from
    // left to right, so the king of hearts goes to position 1 and the king of spades to position
    // 4.
    card.StackNextPack({C(2), C(3), C(4), C(5), C(6), H(13), S(13)});
    REQUIRE(StatusOf(card.Exchange(PokerDeal(1))) == 0x9000);
    REQUIRE(StatusOf(card.Exchange(PokerDraw({0, 0xFF, 0, 0, 0xFF}))) == 0x9000);
    const Bytes result = card.Exchange(kResult);
    CHECK(Bytes(result.begin(), result.begin() + 5) == Bytes{C(2), H(13), C(4), C(5), S(13)});
}

TEST_CASE("The double-up stakes the last winnings against the card the user picks")
{
    // The dealer's four cards are counted left to right as the desktop shows
    // them; the chosen one comes back at byte 3 - position.
    struct Case {
        const char* name;
        std::uint8_t player;
        std::uint8_t position;
        std::uint32_t winnings;
    };
    const Bytes dealer = {S(5), H(9), D(1), C(2)};
    // One row of dealer cards serves every case, and the position decides what the 9 meets: a 5, a
    // 9 or an ace. The last row turns the ace over to the player, to show it is high on that side
    // too.
    const Case cases[] = {
        {"higher card pays twice the stake", C(9), 0, 8},
        {"equal rank returns the stake", C(9), 1, 4},
        {"lower card pays nothing", C(9), 2, 0},
        {"the ace is high", C(1), 3, 8},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        CardProgram card(500, 9);
        // A pair of aces at bet 4 wins 4, so the credit is back at 500 and the stake of the
        // double-up is 4.
        REQUIRE(Winnings(PlayPokerHand(card, {C(1), D(1), S(3), H(7), C(8)}, 4), 5, 3) == 4);
        REQUIRE(card.Credit() == 500);
        // The double-up deals from its own pack: the player's card first, then the dealer's four
        // from left to right.
        Bytes pack = {c.player};
        pack.insert(pack.end(), dealer.begin(), dealer.end());
        card.StackNextPack(pack);
        CHECK(card.Exchange(DoubleUp(0xFF)) == Bytes{c.player, 0x90, 0x00});
        // The stake leaves the credit on acceptance, before any card is picked.
        CHECK(card.Credit() == 496);
        REQUIRE(card.Exchange(Pick(c.position)) == Bytes{0x90, 0x00});
        const Bytes result = card.Exchange(kResult);
        REQUIRE(result.size() == 10);
        CHECK(result[3 - c.position] == dealer[c.position]);
        // The four cards come back reversed and the fifth byte is 0, which keeps the winnings at
        // byte 5 as in an ordinary poker result.
        CHECK(Bytes(result.begin(), result.begin() + 5) == Bytes{dealer[3], dealer[2], dealer[1], dealer[0], 0});
        CHECK(Winnings(result, 5, 3) == c.winnings);
        CHECK(card.Credit() == 496 + c.winnings);
        // Even a returned stake counts as winnings, so a tie can be doubled again; only a loss
        // ends the round.
        CHECK(card.GetPhase() == (c.winnings ? Phase::PokerWon : Phase::Idle));
    }

    // A declined offer answers 0 in place of a card. The second try is refused because the round
    // is over.
    SUBCASE("declining keeps the winnings and ends the round")
    {
        CardProgram card;
        REQUIRE(Winnings(PlayPokerHand(card, {C(1), D(1), S(3), H(7), C(8)}, 4), 5, 3) == 4);
        CHECK(card.Exchange(DoubleUp(0x00)) == Bytes{0x00, 0x90, 0x00});
        CHECK(card.Credit() == 500);
        CHECK(StatusOf(card.Exchange(DoubleUp(0xFF))) == 0x6985);
    }

    SUBCASE("a won double-up is offered again until the stake outgrows the winnings field")
    {
        CardProgram card;
        REQUIRE(Winnings(PlayPokerHand(card, {S(10), S(11), S(12), S(13), S(1)}, 5), 5, 3) == 1250);
        std::uint32_t stake = 1250;
        // Winnings come in three bytes, so a stake may be doubled only while twice its value fits
        // in 0xFFFFFF. From 1250, thirteen wins lead to 10240000, and one more would need
        // 20480000. The player's ace beats the four twos each time.
        while (stake <= 0xFFFFFF / 2) {
            card.StackNextPack({H(1), C(2), D(2), H(2), S(2)});
            REQUIRE(StatusOf(card.Exchange(DoubleUp(0xFF))) == 0x9000);
            REQUIRE(StatusOf(card.Exchange(Pick(0))) == 0x9000);
            const Bytes result = card.Exchange(kResult);
            stake *= 2;
            REQUIRE(Winnings(result, 5, 3) == stake);
        }
        CHECK(stake == 10240000);
        CHECK(StatusOf(card.Exchange(DoubleUp(0xFF))) == 0x6985);
        CHECK(card.Credit() == 495 + stake);
        // Declining stays possible at the limit, so the round can still be closed.
        CHECK(StatusOf(card.Exchange(DoubleUp(0x00))) == 0x9000);
    }
}

TEST_CASE("An abandoned hand never locks the card")
{
    SUBCASE("a deal forfeits the open hand")
    {
        CardProgram card;
        card.StackNextPack({C(10), C(6), D(10), D(7)});
        REQUIRE(StatusOf(card.Exchange(BlackjackDeal(10))) == 0x9000);
        // The poker deal is accepted although a blackjack hand is open. Both bets are gone after
        // it, 500 - 10 - 5 = 485, and the card follows the poker hand alone.
        REQUIRE(StatusOf(card.Exchange(PokerDeal(5))) == 0x9000);
        CHECK(StatusOf(card.Exchange(kHit)) == 0x6985);
        CHECK(card.Credit() == 485);
        CHECK(StatusOf(card.Exchange(PokerDraw(kKeepAll))) == 0x9000);
    }
    SUBCASE("a refused deal keeps it open")
    {
        CardProgram card;
        // No pack is stacked, so the deal may bring a natural and answer 9002 as well as 9000.
        // Either way the phase is not idle and a stand is accepted, which is all this case needs.
        REQUIRE(StatusOf(card.Exchange(BlackjackDeal(10))) != 0x6985);
        REQUIRE(card.GetPhase() != Phase::Idle);
        CHECK(StatusOf(card.Exchange(PokerDeal(9))) == 0x6A86);
        CHECK(StatusOf(card.Exchange(kStand)) == 0x9002);
    }
    SUBCASE("a power cycle forfeits it, the double-up stake with it")
    {
        CardProgram card;
        REQUIRE(Winnings(PlayPokerHand(card, {C(1), D(1), S(3), H(7), C(8)}, 4), 5, 3) == 4);
        REQUIRE(StatusOf(card.Exchange(DoubleUp(0xFF))) == 0x9000);
        // The reset comes between acceptance and pick, when the stake of 4 is out of the credit
        // and not yet won or lost. It is not given back, so the credit stays at 496.
        card.Reset();
        CHECK(StatusOf(card.Exchange(Pick(0))) == 0x6985);
        CHECK(card.Credit() == 496);
    }
}

TEST_CASE("The credit is a 32-bit number that saturates")
{
    // Sixteen below 2 to the power of 32. The bet takes 50 and the natural pays 125, which would
    // end 60 above the largest value; the credit must stop at 0xFFFFFFFF and not wrap round to a
    // small number.
    CardProgram card(0xFFFFFFF0u);
    CHECK(card.Exchange(kReadCredit) == Bytes{0xFF, 0xFF, 0xFF, 0xF0, 0x90, 0x00});
    card.StackNextPack({C(1), C(13), D(9), D(7)});
    REQUIRE(StatusOf(card.Exchange(BlackjackDeal(50))) == 0x9002);
    REQUIRE(Winnings(card.Exchange(kStand), 8, 4) == 125);
    CHECK(card.Credit() == 0xFFFFFFFFu);
}

TEST_CASE("The same seed deals the same cards")
{
    // A new card for each call, so nothing but the seed can make two runs alike. The hands are
    // never drawn, each deal forfeiting the one before, and four deals of five give the 20 cards.
    auto deals = [](std::uint32_t seed) {
        CardProgram card(500, seed);
        Bytes seen;
        for (int hand = 0; hand < 4; ++hand) {
            const Bytes deal = DataOf(card.Exchange(PokerDeal(1)));
            seen.insert(seen.end(), deal.begin(), deal.end());
        }
        return seen;
    };
    const Bytes first = deals(42);
    CHECK(first.size() == 20);
    CHECK(deals(42) == first);
    CHECK(deals(43) != first);
}

TEST_CASE("Scripted answers replace the program's own for their command")
{
    CardProgram card;
    // Entries are searched in order for the first that fits and removed once used. The deal passes
    // over the entry for 1A and takes the "any" one, which leaves the 1A entry for the credit read
    // that follows.
    card.ScriptAnswer(0x1A, {0, 0, 1, 0x2C}, 0x9002);
    card.ScriptAnswer(-1, {}, 0x6A00);
    card.ScriptAnswer(0x14, {1, 2, 3, 4, 5}, 0x6105);
    // Status 0 scripts a failed exchange: the card gives no answer at all, not even a status word.
    card.ScriptAnswer(0x32, {}, 0);

    // The first entry that fits: the "any" one takes the deal.
    CHECK(card.Exchange(BlackjackDeal(10)) == Bytes{0x6A, 0x00});
    // A scripted answer stands in for the program's own handling, so the deal opened no hand and
    // took no bet.
    CHECK(card.GetPhase() == Phase::Idle);
    CHECK(card.Credit() == 500);
    CHECK(card.Exchange(kReadCredit) == Bytes{0, 0, 1, 0x2C, 0x90, 0x02});
    CHECK(card.Exchange(kHit).empty());
    CHECK(card.Exchange(kResult) == Bytes{0x61, 0x05});
    // Only four of the five held bytes are asked for. That one fetch ends the holding, so the
    // fifth byte is lost and the next GET RESPONSE is refused.
    CHECK(card.Exchange({0x00, 0xC0, 0, 0, 4}) == Bytes{1, 2, 3, 4, 0x90, 0x00});
    CHECK(StatusOf(card.Exchange({0x00, 0xC0, 0, 0, 4})) == 0x6E00);
    CHECK(card.Scripted().empty());
    // With the script used up, the program answers with its real credit of 500, 0x01F4, not the
    // scripted 300.
    CHECK(card.Exchange(kReadCredit) == Bytes{0, 0, 1, 0xF4, 0x90, 0x00});

    SUBCASE("another command drops the held answer")
    {
        card.ScriptAnswer(0x14, {1, 2}, 0x6102);
        REQUIRE(card.Exchange(kResult) == Bytes{0x61, 0x02});
        REQUIRE(StatusOf(card.Exchange(kReadCredit)) == 0x9000);
        CHECK(StatusOf(card.Exchange({0x00, 0xC0, 0, 0, 2})) == 0x6E00);
    }
}

TEST_CASE("Script lines read back as they were written")
{
    struct Case {
        const char* line;
        bool valid;
        int instruction;
        Bytes answer;
        // Data under a 61xx status is kept here, apart from the answer, until GET RESPONSE asks
        // for it.
        Bytes held;
    };
    // A line is an instruction or * for any, a status and optional data; raw gives the answer's
    // bytes as they are. The refused lines include an instruction above one byte, a status above
    // 16 bits, an odd number of digits and a fourth field.
    const Case cases[] = {
        {"1A 9000 0000012C", true, 0x1A, {0, 0, 1, 0x2C, 0x90, 0x00}, {}},
        {"* 6A00", true, -1, {0x6A, 0x00}, {}},
        {"30 0", true, 0x30, {}, {}},
        {"14 6105 0102030405", true, 0x14, {0x61, 0x05}, {1, 2, 3, 4, 5}},
        {"raw 1A 90", true, 0x1A, {0x90}, {}},
        {"raw *", true, -1, {}, {}},
        {"1a 9002 1e00", true, 0x1A, {0x1E, 0x00, 0x90, 0x02}, {}},
        {"", false, 0, {}, {}},
        {"1A", false, 0, {}, {}},
        {"1G 9000", false, 0, {}, {}},
        {"100 9000", false, 0, {}, {}},
        {"1A 19000", false, 0, {}, {}},
        {"1A 9000 123", false, 0, {}, {}},
        {"1A 9000 12 34", false, 0, {}, {}},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.line));
        CardSim::ScriptedAnswer entry;
        REQUIRE(CardProgram::ParseScriptLine(c.line, entry) == c.valid);
        if (!c.valid)
            continue;
        CHECK(entry.instruction == c.instruction);
        CHECK(entry.answer == c.answer);
        CHECK(entry.held == c.held);
        // Compares the parsed entries and not the text, so a line in lower case passes whichever
        // case FormatScriptLine writes.
        CardSim::ScriptedAnswer again;
        REQUIRE(CardProgram::ParseScriptLine(CardProgram::FormatScriptLine(entry), again));
        CHECK(again.instruction == entry.instruction);
        CHECK(again.answer == entry.answer);
        CHECK(again.held == entry.held);
    }
}
