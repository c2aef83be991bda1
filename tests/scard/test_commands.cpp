// The command set over the fake reader: the transmit contract, card codes
// and the cards they add, what each command accepts and decodes, and random
// answers.
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/Player.h"
#include "game/HighCard.h"
#include "scard/CardBytes.h"
#include "scard/Hands.h"
#include "scard/TransmitCases.h"
#include "smartcard/SmartCardCommands.h"
#include "support/FakeSmartCard.h"
#include "support/GameHarness.h"
#include "support/GuiHarness.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>

using namespace ScardTest;
using TestSupport::FakeSmartCard;

namespace {

// Copies only the command bytes, in the order sent. Callers compare the whole list, so an extra
// exchange such as an unexpected GET RESPONSE fails the comparison as surely as a wrong byte does.
std::vector<Bytes> SentTo(const FakeSmartCard& reader)
{
    std::vector<Bytes> sent;
    for (const FakeSmartCard::Exchange& exchange : reader.Exchanges())
        sent.push_back(exchange.command);
    return sent;
}

// REQUIRE ends the test case when the connection fails, so what follows never runs against an
// unconnected reader.
void ConnectT0(LwLibrary::LwSmartCard& reader)
{
    const std::uint32_t protocol = LwLibrary::kProtocolT0;
    REQUIRE(reader.Connect(&protocol));
}

} // namespace

TEST_CASE("The fake reader keeps the transmit contract")
{
    for (const TransmitCase& c : TransmitCases()) {
        CAPTURE(std::string(c.name));
        // A new reader for each case keeps the exchange list down to what that case sends.
        FakeSmartCard reader;
        ConnectT0(reader);
        for (const CardSim::ScriptedAnswer& entry : c.script)
            reader.Program().Script(entry);
        // The sent commands are passed as a function because nothing has been sent at this point;
        // a list built here would be taken before the check does its work.
        CheckTransmitCase(c, reader, [&] { return SentTo(reader); });
    }

    SUBCASE("nothing is exchanged without a connected card or a header")
    {
        FakeSmartCard reader;
        const LwLibrary::CardCommandHeader header = Header(0xFF, 0x1A, 0, 0, 0, 4);
        // The buffer and the count start with values that a failed call must replace, so the
        // checks below can tell cleared output from output that was left alone.
        Bytes out(4, 0xCC);
        std::size_t copied = 7;
        // With no card connected the call returns 0, sets the count to 0 and still zeroes the four
        // bytes the header asks for.
        CHECK(reader.Transmit(&header, nullptr, out.data(), &copied) == 0);
        CHECK(copied == 0);
        CHECK(out == Bytes(4, 0));
        // Connected from here on, so the missing header is the only reason left for the next call
        // to return 0.
        ConnectT0(reader);
        CHECK(reader.Transmit(nullptr, nullptr, out.data(), &copied) == 0);
        // The header is valid again and the card is taken out after connecting, which leaves the
        // absent card as the only cause.
        reader.SetCardInserted(false);
        CHECK(reader.Transmit(&header, nullptr, out.data(), &copied) == 0);
        // Covers all three calls above: each must give up before anything reaches the card.
        CHECK(reader.Exchanges().empty());
    }
}

TEST_CASE("Card codes name the 52 cards and nothing else")
{
    // For a row that is not valid, the suit and rank are placeholders; the checks then expect the
    // starting value 77 instead.
    struct Named {
        std::uint8_t code;
        bool valid;
        std::uint32_t suit;
        std::uint32_t rank;
    };
    // The high four bits hold one suit bit and the low four the rank, with the ace sent as 1 and
    // decoded as 14. So 0x8D is suit bit 8 with rank 13, the king of spades. The refused rows
    // break one part or both: 0x1E has rank 14, 0x10 has rank 0, 0x91 and 0xC1 set two suit bits,
    // and 0x01 sets none.
    const Named named[] = {
        {0x11, true, kSuitClubs, 14},   {0x8D, true, kSuitSpades, 13}, {0x2A, true, kSuitDiamonds, 10},
        {0x4C, true, kSuitHearts, 12},  {0x12, true, kSuitClubs, 2},   {0x1E, false, 0, 0},
        {0x00, false, 0, 0},            {0x30, false, 0, 0},           {0xFF, false, 0, 0},
        {0x10, false, 0, 0},            {0x1F, false, 0, 0},           {0x91, false, 0, 0},
        {0x01, false, 0, 0},            {0xC1, false, 0, 0},
    };
    for (const Named& n : named) {
        CAPTURE(int(n.code));
        // 77 is neither a suit nor a rank, so it shows that a refused code leaves both outputs
        // untouched.
        std::uint32_t suit = 77, rank = 77;
        REQUIRE(DecodeCardCode(n.code, suit, rank) == n.valid);
        CHECK(suit == (n.valid ? n.suit : 77));
        CHECK(rank == (n.valid ? n.rank : 77));
    }

    TestSupport::GameTable table;
    HighCard game(table, 2);
    // Adding a card by code needs that card in the deck, so the deck is reset before the loop asks
    // for every face once.
    game.GetDeck()->Clear();
    std::set<std::pair<std::uint32_t, std::uint32_t>> faces;
    int valid = 0;
    for (int code = 0; code < 256; ++code) {
        CAPTURE(code);
        // The expected answer is worked out from the bits alone: four suits times thirteen ranks
        // give the 52 codes counted at the end.
        const bool suitOk = (code >> 4) == 1 || (code >> 4) == 2 || (code >> 4) == 4 || (code >> 4) == 8;
        const bool rankOk = (code & 0x0F) >= 1 && (code & 0x0F) <= 13;
        std::uint32_t suit = kSuitNone, rank = kRankNone;
        const bool decoded = DecodeCardCode(static_cast<std::uint8_t>(code), suit, rank);
        CHECK(decoded == (suitOk && rankOk));
        Player& hand = *game.GetSeat(0);
        // Emptied for each code, so a count of 1 can only come from the card added just now. The
        // removed card does not return to the deck, which does no harm here because no later code
        // names the same face.
        hand.Clear();
        // Adding must accept exactly the codes that decoding accepts; a refused code must also
        // leave the hand empty.
        CHECK(AddCardFromCardCode(game, hand, static_cast<std::uint8_t>(code)) == decoded);
        if (!decoded) {
            CHECK(hand.Count() == 0);
            continue;
        }
        ++valid;
        // The set drops duplicates. Together with the count of valid codes, a size of 52 shows
        // that no two codes give the same face.
        faces.insert({suit, rank});
        REQUIRE(hand.Count() == 1);
        CHECK(hand.CardAt(0)->suit == suit);
        CHECK(hand.CardAt(0)->rank == rank);
        CHECK(rank >= 2);
        CHECK(rank <= 14);
    }
    CHECK(valid == 52);
    CHECK(faces.size() == 52);
}

TEST_CASE("A card code adds the deck's own card once a round")
{
    TestSupport::GameTable table;
    HighCard game(table, 2);
    Player& mine = *game.GetSeat(0);
    Player& dealer = *game.GetSeat(1);
    Deck& deck = *game.GetDeck();
    deck.Clear();
    // Taken after Clear, which leaves undealt cards in the deck, so that the check below can see
    // exactly one card leave.
    const std::size_t deckCards = deck.Count();

    REQUIRE(AddCardFromCardCode(game, mine, 0x11));
    // The pointer is kept because clearing the hand later does not put the card back; the first
    // subcase returns it to the deck by hand.
    Card* ace = mine.CardAt(0);
    CHECK(ace->suit == kSuitClubs);
    CHECK(ace->rank == 14);
    // It leaves the deck's undealt cards, as a dealt card does: one place only.
    CHECK(deck.Count() == deckCards - 1);
    CHECK(deck.FindCard(kSuitClubs, 14) == nullptr);

    // doctest runs the test case again from its top for each subcase, so each one starts with the
    // ace of clubs in the first seat and out of the deck.
    SUBCASE("a code naming a card already on the table is refused")
    {
        CHECK_FALSE(AddCardFromCardCode(game, dealer, 0x11));
        CHECK_FALSE(AddCardFromCardCode(game, mine, 0x11));
        CHECK(dealer.Count() == 0);
        CHECK(mine.Count() == 1);
        // Clearing the hand only takes the card off the table. It is then in no hand and not in
        // the deck, so its code stays refused until AddCard puts it back.
        mine.Clear();
        CHECK_FALSE(AddCardFromCardCode(game, dealer, 0x11)); // nowhere now
        deck.AddCard(ace);                                     // back in the deck
        CHECK(AddCardFromCardCode(game, dealer, 0x11));
    }
    SUBCASE("a hand that is no seat is looked at too")
    {
        // This hand belongs to the game but sits at no seat. The ace is refused because the first
        // seat holds it, while 0x2A, the ten of diamonds, goes in once and is refused the second
        // time.
        Hand aside(&table.renderer, &table.app, &game);
        CHECK_FALSE(AddCardFromCardCode(game, aside, 0x11));
        CHECK(AddCardFromCardCode(game, aside, 0x2A));
        CHECK_FALSE(AddCardFromCardCode(game, aside, 0x2A));
        CHECK(aside.Count() == 1);
    }
    SUBCASE("a card the deck does not hold is refused")
    {
        // The dealt card is put in no hand, so the refusal below can only come from the deck no
        // longer holding it.
        Card* dealt = deck.DealCard();
        REQUIRE(dealt);
        // Indexed by the card's suit number, so the order of the bits must follow the order of the
        // suit constants.
        const std::uint8_t suitBits[] = {0x10, 0x20, 0x40, 0x80};
        // Decoding in reverse: the ace goes back from 14 to 1 and other ranks stay as they are, so
        // the queen of hearts becomes 0x40 | 12 = 0x4C.
        const std::uint8_t code =
            static_cast<std::uint8_t>(suitBits[dealt->suit] | (dealt->rank == 14 ? 1 : dealt->rank));
        CHECK_FALSE(AddCardFromCardCode(game, dealer, code));
        CHECK(dealer.Count() == 0);
    }
}

TEST_CASE("Each command sends its header and takes the status words it accepts")
{
    struct Case {
        const char* name;
        std::function<CardReply(LwLibrary::LwSmartCard&)> send;
        // The exact bytes expected on the wire, compared as a whole.
        Bytes command;
        std::uint16_t status;
        // How many data bytes the card sends before the status words. Several refused rows send
        // the full length, so only their status can be the cause of the refusal.
        std::size_t dataLength;
        bool accepted;
    };
    // The named return type turns each command's own reply into the common CardReply, which lets
    // one table hold all the commands.
    auto readCredit = [](LwLibrary::LwSmartCard& r) -> CardReply { return ReadCredit(r); };
    // The 12 must turn up as the third byte of the command.
    auto deal = [](LwLibrary::LwSmartCard& r) -> CardReply { return BlackjackDeal(r, 12); };
    auto hit = [](LwLibrary::LwSmartCard& r) -> CardReply { return BlackjackHit(r); };
    auto stand = [](LwLibrary::LwSmartCard& r) -> CardReply { return BlackjackStand(r); };
    auto pokerDeal = [](LwLibrary::LwSmartCard& r) -> CardReply { return PokerDeal(r, 5); };
    auto draw = [](LwLibrary::LwSmartCard& r) {
        return PokerDraw(r, {kDrawKeep, kDrawReplace, kDrawKeep, kDrawKeep, kDrawReplace});
    };
    auto result = [](LwLibrary::LwSmartCard& r) -> CardReply { return PokerResult(r); };
    auto accept = [](LwLibrary::LwSmartCard& r) -> CardReply { return DoubleUpAnswer(r, true); };
    auto decline = [](LwLibrary::LwSmartCard& r) -> CardReply { return DoubleUpAnswer(r, false); };
    auto pick = [](LwLibrary::LwSmartCard& r) { return DoubleUpPick(r, 2); };
    // Commands that read data end in the length they expect, here 4. The draw instead carries a
    // length of 5 and five data bytes, and the pick ends after its four header bytes because it
    // has no data either way.
    const Bytes readCreditBytes = {0xFF, 0x1A, 0, 0, 4};
    const Bytes dealBytes = {0xFF, 0x30, 12, 0, 3};
    const Bytes hitBytes = {0xFF, 0x32, 0, 0, 1};
    const Bytes standBytes = {0xFF, 0x34, 0, 0, 12};
    const Bytes pokerDealBytes = {0xFF, 0x10, 5, 0, 5};
    // One byte for each card, in hand order: 0x00 keeps it and 0xFF replaces it, matching the list
    // given to the draw above.
    const Bytes drawBytes = {0xFF, 0x12, 0, 0, 5, 0x00, 0xFF, 0x00, 0x00, 0xFF};
    const Bytes resultBytes = {0xFF, 0x14, 0, 0, 8};
    // Accepting and declining share one instruction and differ only in the third byte, 0xFF or
    // 0x00.
    const Bytes acceptBytes = {0xFF, 0x16, 0xFF, 0, 1};
    const Bytes declineBytes = {0xFF, 0x16, 0x00, 0, 1};
    const Bytes pickBytes = {0xFF, 0x18, 2, 0};
    // The accepted status words differ by command, so they can't be merged into one rule. 9F00
    // passes for a poker draw but fails for a blackjack hit, 9000 fails for a stand, which needs
    // 9002, and declining the double up counts as accepted even on 6D00.
    const Case cases[] = {
        {"ReadCredit 9000", readCredit, readCreditBytes, 0x9000, 4, true},
        {"ReadCredit 9F12", readCredit, readCreditBytes, 0x9F12, 4, true},
        {"ReadCredit 6A82", readCredit, readCreditBytes, 0x6A82, 4, false},
        {"BlackjackDeal 9000", deal, dealBytes, 0x9000, 3, true},
        {"BlackjackDeal 9002", deal, dealBytes, 0x9002, 3, true},
        {"BlackjackDeal 9001", deal, dealBytes, 0x9001, 3, false},
        {"BlackjackDeal 6985", deal, dealBytes, 0x6985, 0, false},
        {"BlackjackHit 9002", hit, hitBytes, 0x9002, 1, true},
        {"BlackjackHit 9F00", hit, hitBytes, 0x9F00, 1, false},
        {"BlackjackStand 9002", stand, standBytes, 0x9002, 12, true},
        {"BlackjackStand 9000", stand, standBytes, 0x9000, 12, false},
        {"PokerDeal 9002", pokerDeal, pokerDealBytes, 0x9002, 5, true},
        {"PokerDeal 9012", pokerDeal, pokerDealBytes, 0x9012, 5, false},
        {"PokerDraw 9000", draw, drawBytes, 0x9000, 0, true},
        {"PokerDraw 9F00", draw, drawBytes, 0x9F00, 0, true},
        {"PokerDraw 6700", draw, drawBytes, 0x6700, 0, false},
        {"PokerResult 9002", result, resultBytes, 0x9002, 8, true},
        {"PokerResult 6985", result, resultBytes, 0x6985, 0, false},
        {"DoubleUpAnswer accept 9000", accept, acceptBytes, 0x9000, 1, true},
        {"DoubleUpAnswer accept 6985", accept, acceptBytes, 0x6985, 0, false},
        {"DoubleUpAnswer decline, whatever the answer", decline, declineBytes, 0x6D00, 0, true},
        {"DoubleUpPick 9000", pick, pickBytes, 0x9000, 0, true},
        {"DoubleUpPick 6A86", pick, pickBytes, 0x6A86, 0, false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        FakeSmartCard reader;
        ConnectT0(reader);
        // The instruction -1 lets the script answer whichever command the row sends. 0x11 is a
        // valid card code, so the data itself gives no reason to refuse.
        reader.Program().ScriptAnswer(-1, Bytes(c.dataLength, 0x11), c.status);
        const CardReply reply = c.send(reader);
        // A refused reply still reports the card's own status; only the accepted flag tells the
        // two apart.
        CHECK(reply.status == c.status);
        CHECK(reply.accepted == c.accepted);
        CHECK(SentTo(reader) == std::vector<Bytes>{c.command});
    }
}

TEST_CASE("Answers are decoded field by field, and a short one is no answer")
{
    FakeSmartCard reader;
    ConnectT0(reader);
    CardSim::CardProgram& card = reader.Program();

    SUBCASE("the fields")
    {
        // Numbers arrive with the highest byte first, so these four bytes read in order as
        // 0x12345678.
        card.ScriptAnswer(kInsReadCredit, {0x12, 0x34, 0x56, 0x78}, 0x9000);
        CHECK(ReadCredit(reader).credit == 0x12345678u);
        card.ScriptAnswer(kInsBlackjackDeal, {0x11, 0x8D, 0x2A}, 0x9002);
        const BlackjackDealReply deal = BlackjackDeal(reader, 2);
        // The answer above ended in 9002, the status that marks the hand as finished.
        CHECK(deal.HandOver());
        CHECK(Bytes(deal.cards.begin(), deal.cards.end()) == Bytes{0x11, 0x8D, 0x2A});
        // Eight dealer bytes come first and four bytes of winnings after them. The 0x44 in the
        // eighth place and the distinct winnings bytes would expose a split made one byte too
        // early or too late.
        card.ScriptAnswer(kInsBlackjackStand, {0x2A, 0x13, 0, 0, 0, 0, 0, 0x44, 0x00, 0x01, 0x02, 0x03}, 0x9002);
        const BlackjackStandReply stand = BlackjackStand(reader);
        CHECK(Bytes(stand.dealer.begin(), stand.dealer.end()) == Bytes{0x2A, 0x13, 0, 0, 0, 0, 0, 0x44});
        CHECK(stand.winnings == 0x00010203u);
        // Five cards, then winnings in only three bytes: 00 01 F4 is 500.
        card.ScriptAnswer(kInsPokerResult, {0x11, 0x12, 0x13, 0x14, 0x15, 0x00, 0x01, 0xF4}, 0x9000);
        const PokerResultReply result = PokerResult(reader);
        CHECK(Bytes(result.cards.begin(), result.cards.end()) == Bytes{0x11, 0x12, 0x13, 0x14, 0x15});
        CHECK(result.winnings == 500);
        card.ScriptAnswer(kInsDoubleUpAnswer, {0x4C}, 0x9000);
        CHECK(DoubleUpAnswer(reader, true).card == 0x4C);
    }

    // The draw and the pick are left out of this table because they expect no data and so have no
    // short form.
    SUBCASE("one byte short fails every command that expects data")
    {
        struct Short {
            const char* name;
            std::uint8_t ins;
            // The full data length; the loop sends one byte less. For the hit and the double up
            // answer that leaves the status words alone.
            std::size_t length;
            std::function<CardReply()> send;
        };
        const Short cases[] = {
            {"ReadCredit", kInsReadCredit, 4, [&] { return CardReply(ReadCredit(reader)); }},
            {"BlackjackDeal", kInsBlackjackDeal, 3, [&] { return CardReply(BlackjackDeal(reader, 2)); }},
            {"BlackjackHit", kInsBlackjackHit, 1, [&] { return CardReply(BlackjackHit(reader)); }},
            {"BlackjackStand", kInsBlackjackStand, 12, [&] { return CardReply(BlackjackStand(reader)); }},
            {"PokerDeal", kInsPokerDeal, 5, [&] { return CardReply(PokerDeal(reader, 1)); }},
            {"PokerResult", kInsPokerResult, 8, [&] { return CardReply(PokerResult(reader)); }},
            {"DoubleUpAnswer", kInsDoubleUpAnswer, 1, [&] { return CardReply(DoubleUpAnswer(reader, true)); }},
        };
        for (const Short& c : cases) {
            CAPTURE(std::string(c.name));
            card.ScriptAnswer(c.ins, Bytes(c.length - 1, 0x11), 0x9002);
            const CardReply reply = c.send();
            // The card did send 9002, but an answer without all its data reports status 0, the
            // same as a failed exchange.
            CHECK(reply.status == 0);
            CHECK_FALSE(reply.accepted);
        }
    }
}

TEST_CASE("A hand of each game through the fake reader")
{
    FakeSmartCard reader;
    ConnectT0(reader);
    // The packs have to be in place before the first deal, as the hand played next expects known
    // cards.
    for (const Bytes& pack : BlackjackPacks())
        reader.Program().StackNextPack(pack);
    PlayBlackjackHand(reader);
    for (const Bytes& pack : PokerPacks())
        reader.Program().StackNextPack(pack);
    // Set between the two hands so that poker starts from a known credit, whatever the blackjack
    // hand won or lost.
    reader.Program().SetCredit(500);
    PlayPokerHandWithDoubleUp(reader);
}

namespace {

// Answers of 0 to 1024 bytes: mostly about the command's size, now and then
// anything up to the largest the readers take; status words usual, 61xx or
// anything; data bytes card codes, codes that name no card, or anything.
class RandomAnswers {
public:
    explicit RandomAnswers(std::uint32_t seed) : random_(seed) {}

    // Gives 0 to n - 1. n must not be 0, since it is used as a divisor.
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(random_() % n); }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(random_()); }

    Bytes Answer(std::size_t le)
    {
        // Nine times in ten the length is 0 to le + 4. A full answer is le + 2 bytes with its
        // status words, so for le 4 the lengths 0 to 8 cover too short, exact at 6, and up to two
        // bytes too long.
        const std::size_t length = Below(10) == 0 ? Below(1025) : Below(le + 5);
        Bytes answer(length);
        for (std::uint8_t& b : answer)
            b = CardByte();
        // Three in four answers with room for it get a chosen status word over their last two
        // bytes, high byte first. The others keep whatever bytes they drew, and answers under two
        // bytes have no status at all.
        if (length >= 2 && Below(4) != 0) {
            const std::uint16_t status = StatusWord();
            answer[length - 2] = static_cast<std::uint8_t>(status >> 8);
            answer[length - 1] = static_cast<std::uint8_t>(status);
        }
        return answer;
    }

private:
    std::uint8_t CardByte()
    {
        static const std::uint8_t odd[] = {0x00, 0x1E, 0x30, 0xFF, 0x10, 0x9F};
        switch (Below(3)) {
        // Always a valid code: the shift picks one of the four suit bits and the sum gives a rank
        // of 1 to 13. A shift of 2 with a draw of 11 gives 0x40 | 12 = 0x4C.
        case 0: return static_cast<std::uint8_t>((0x10 << Below(4)) | (1 + Below(13)));
        case 1: return odd[Below(sizeof odd)];
        default: return Byte();
        }
    }
    std::uint16_t StatusWord()
    {
        static const std::uint16_t usual[] = {0x9000, 0x9002, 0x6A86, 0x6D00, 0x6985, 0x9F00};
        switch (Below(4)) {
        case 0: return usual[Below(sizeof usual / sizeof usual[0])];
        // A 61xx status with any low byte, to send commands that expect data on to GET RESPONSE.
        case 1: return static_cast<std::uint16_t>(0x6100 | Below(256));
        // Taken for two of the four draws, so about half of these status words can be any 16-bit
        // value.
        default: return static_cast<std::uint16_t>(random_());
        }
    }

    std::mt19937 random_;
};

// Turns a decoded number back into the bytes the card should have sent, highest first. The value
// 500 in three bytes gives 00 01 F4; bits above the requested width are dropped.
Bytes BigEndian(std::uint32_t value, int bytes)
{
    Bytes out;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return out;
}

Bytes Join(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST_CASE("Random answers through every command never give bytes the card did not send")
{
    // A fixed seed, so a failure can be reproduced by running the test again.
    RandomAnswers answers(20240613);
    FakeSmartCard reader;
    ConnectT0(reader);
    CardSim::CardProgram& card = reader.Program();

    // Every command, decoded back to bytes: an accepted reply carries exactly
    // the bytes of the answer the card gave last (the GET RESPONSE one after
    // a 61xx); a refused one carries zeros.
    struct Command {
        // The number of data bytes the command expects. It shapes the random answers and also sets
        // how many bytes are compared with the fields, so it must agree with what send returns.
        std::size_t le;
        std::function<Bytes(CardReply& reply)> send;
    };
    // Each entry stores the common part of the reply in out and returns the decoded fields as
    // bytes in wire order. The winnings take four bytes after a stand but three after a poker
    // result.
    const Command commands[] = {
        {4, [&](CardReply& out) { auto r = ReadCredit(reader); out = r; return BigEndian(r.credit, 4); }},
        {3, [&](CardReply& out) { auto r = BlackjackDeal(reader, 2); out = r; return Bytes(r.cards.begin(), r.cards.end()); }},
        {1, [&](CardReply& out) { auto r = BlackjackHit(reader); out = r; return Bytes{r.card}; }},
        {12, [&](CardReply& out) { auto r = BlackjackStand(reader); out = r; return Join(Bytes(r.dealer.begin(), r.dealer.end()), BigEndian(r.winnings, 4)); }},
        {5, [&](CardReply& out) { auto r = PokerDeal(reader, 1); out = r; return Bytes(r.cards.begin(), r.cards.end()); }},
        {0, [&](CardReply& out) { out = PokerDraw(reader, {0, 0xFF, 0, 0xFF, 0}); return Bytes(); }},
        {8, [&](CardReply& out) { auto r = PokerResult(reader); out = r; return Join(Bytes(r.cards.begin(), r.cards.end()), BigEndian(r.winnings, 3)); }},
        {1, [&](CardReply& out) { auto r = DoubleUpAnswer(reader, true); out = r; return Bytes{r.card}; }},
        {0, [&](CardReply& out) { out = DoubleUpPick(reader, 1); return Bytes(); }},
    };

    int accepted = 0, failed = 0, fetched = 0, problems = 0;
    for (int i = 0; i < 100000 && problems < 5; ++i) {
        // The 9 has to match the number of rows above; a new command is not drawn until it is
        // raised.
        const Command& command = commands[answers.Below(9)];
        // Both are emptied each round. Otherwise an unused answer could serve the next command,
        // and the first and last exchange below could belong to an earlier one.
        card.ClearScript();
        reader.ClearExchanges();
        card.ScriptRaw(-1, answers.Answer(command.le));
        // The answer for GET RESPONSE, instruction 0xC0, used only when the first answer ends in
        // 61xx.
        card.ScriptRaw(0xC0, answers.Answer(command.le));
        CardReply reply;
        const Bytes fields = command.send(reply);

        const auto& exchanges = reader.Exchanges();
        const Bytes& first = exchanges.front().answer;
        const Bytes& last = exchanges.back().answer;
        // The size is tested first because an answer may have fewer than two bytes.
        const bool firstWas61 = first.size() >= 2 && first[first.size() - 2] == 0x61;
        fetched += exchanges.size() == 2;
        // A second exchange is right only after a 61xx, and only for a command that expects data.
        bool right = exchanges.size() == 1 || (exchanges.size() == 2 && firstWas61 && command.le != 0);
        // The reported status is 0 for a failure, the last answer's own status, or 9000 after a
        // 61xx; any other value was made up on the way.
        right = right && (reply.status == 0 || reply.status == StatusOf(last) || (firstWas61 && reply.status == 0x9000));
        if (reply.accepted && command.le != 0) {
            // The card may send more than was asked for, so only the first le bytes are compared.
            // A hit answered with 4C 11 must decode to 4C.
            const Bytes data = DataOf(last);
            right = right && reply.status != 0 && data.size() >= command.le &&
                    Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(command.le)) == fields;
        }
        // Bytes from a refused answer must not leak into the fields, even when the card did send
        // some.
        if (!reply.accepted)
            right = right && fields == Bytes(fields.size(), 0);
        accepted += reply.accepted;
        failed += reply.status == 0;
        if (!right) {
            // The loop stops at five problems, enough to show a pattern without flooding the
            // output. FAIL_CHECK records a failure and lets the run go on.
            ++problems;
            FAIL_CHECK("answer " << Hex(first) << " then " << Hex(last) << " gave status " << reply.status
                                 << (reply.accepted ? " accepted" : "") << " fields " << Hex(fields));
        }
    }
    CHECK(problems == 0);
    // The random answers reached every outcome.
    CHECK(accepted > 1000);
    // Without these minimums the loop could pass while hardly touching the failures or the GET
    // RESPONSE path.
    CHECK(failed > 1000);
    CHECK(fetched > 1000);
}

TEST_CASE("Random headers and answers keep Transmit inside the answer buffer")
{
    RandomAnswers answers(777);
    FakeSmartCard reader;
    ConnectT0(reader);
    CardSim::CardProgram& card = reader.Program();
    for (int i = 0; i < 20000; ++i) {
        // About a third of the headers draw a random length of data to send; the others send none.
        const auto header = Header(answers.Byte(), answers.Byte(), answers.Byte(), answers.Byte(),
                                   answers.Below(3) == 0 ? answers.Byte() : 0, answers.Byte());
        // Sized to the header's own length, so the data really holds as many bytes as the header
        // announces.
        Bytes dataIn(header.lc);
        for (std::uint8_t& b : dataIn)
            b = answers.Byte();
        card.ClearScript();
        reader.ClearExchanges();
        card.ScriptRaw(-1, answers.Answer(header.le));
        card.ScriptRaw(0xC0, answers.Answer(header.le));
        // Four bytes more than the card may fill. The part up to le starts as 0xCC to show whether
        // it gets cleared, and the last four become a 0xA5 guard against writes past the end.
        Bytes out(header.le + 4u, 0xCC);
        std::fill(out.end() - 4, out.end(), 0xA5);
        std::size_t copied = 0;
        // The returned status is ignored, as this test looks only at the count and the buffer.
        reader.Transmit(&header, dataIn.data(), out.data(), &copied);
        const Bytes data = DataOf(reader.Exchanges().back().answer);
        // The two limits on copied come first because && stops there, before std::equal could read
        // past the data. With le 8 and 5 bytes copied, bytes 0 to 4 must match the card, 5 to 7
        // must be zero and 8 to 11 must still be 0xA5.
        const bool right =
            copied <= header.le && copied <= data.size() &&
            std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(copied), data.begin()) &&
            std::all_of(out.begin() + static_cast<std::ptrdiff_t>(copied), out.begin() + header.le,
                        [](std::uint8_t b) { return b == 0; }) &&
            Bytes(out.end() - 4, out.end()) == Bytes(4, 0xA5);
        if (!right) {
            FAIL_CHECK("header le " << int(header.le) << " answer " << Hex(reader.Exchanges().back().answer));
            break;
        }
    }
}
