/*
 * Turns each casino command into one exchange with the card and its answer into a typed reply. A
 * command function names its instruction byte, P1 and acceptance rule; Send does the exchange and
 * judges the status word, With carries that verdict into the command's own reply type, and the
 * data bytes are decoded only when the reply is accepted. No state is kept here, so the caller
 * must have connected the reader beforehand, as SmartCardGame::StartHand does. The last two
 * functions apply results to the game: the credit becomes the local seat's score, and a card code
 * moves a card from the deck into a hand.
 */
#include "smartcard/SmartCardCommands.h"

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/CardGame.h"
#include "framework/Deck.h"
#include "framework/Player.h"

#include <cstdint>
#include <limits>

using LwLibrary::CardCommandHeader;
using LwLibrary::LwSmartCard;

namespace {

// How a command takes the status word its answer carries.
enum class Accepts { OkOrHandOver, HandOverOnly, OkBits, Anything };

// 0x9002 passes every rule, 0x9000 all but HandOverOnly, and 0x9001 only OkBits and Anything.
bool IsAccepted(Accepts accepts, std::uint32_t status)
{
    switch (accepts) {
    case Accepts::OkOrHandOver:
        return status == SW_OK || status == SW_HAND_OVER;
    case Accepts::HandOverOnly:
        return status == SW_HAND_OVER;
    case Accepts::OkBits:
        return HasOkBits(status);
    case Accepts::Anything:
        return true;
    }
    return false;
}

// Sends one command; an answer that brings fewer data bytes than the command
// expects is no answer at all, so that no caller reads what never came.
template <std::size_t N>
CardReply Send(LwSmartCard& reader, std::uint8_t ins, std::uint8_t p1, Accepts accepts,
               std::array<std::uint8_t, N>* answer, const std::uint8_t* data = nullptr, std::uint8_t lc = 0)
{
    CardCommandHeader header;
    header.cla = kCardClass;
    header.ins = ins;
    header.p1 = p1;
    header.lc = lc;
    // Without an answer array this is 0, so the length test below cannot succeed and the null
    // answer is never filled.
    header.le = static_cast<std::uint8_t>(answer ? N : 0);
    std::size_t copied = 0;
    CardReply reply;
    reply.status = reader.Transmit(&header, data, answer ? answer->data() : nullptr, &copied);
    // A stand expects 12 bytes: 0x9002 with 11 copied becomes status 0 and is refused. A status
    // without the OK bits is kept as it came.
    if (HasOkBits(reply.status) && copied < header.le) {
        reply.status = 0;
        answer->fill(0);
    }
    // Anything accepts even status 0, when nothing was exchanged; the other rules refuse it.
    reply.accepted = accepts == Accepts::Anything || (reply.status != 0 && IsAccepted(accepts, reply.status));
    return reply;
}

// N is given as 0 explicitly, because it cannot be deduced from a null answer pointer.
CardReply SendNoAnswer(LwSmartCard& reader, std::uint8_t ins, std::uint8_t p1, Accepts accepts,
                       const std::uint8_t* data = nullptr, std::uint8_t lc = 0)
{
    return Send<0>(reader, ins, p1, accepts, nullptr, data, lc);
}

// The bytes 00 01 2C give 300. At most four bytes fit; a fifth would push the first out of the
// value.
std::uint32_t BigEndian(const std::uint8_t* bytes, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// Compares addresses, not suit and rank, so it finds this very Card object.
bool Holds(const BaseHand& hand, const Card* card)
{
    for (const HandEntry& entry : hand.Entries()) {
        if (entry.card == card)
            return true;
    }
    return false;
}

// Copies only status and accepted; the derived fields keep their defaults, so a refused command
// yields zero cards and zero amounts.
template <typename Reply>
Reply With(const CardReply& base)
{
    Reply reply;
    static_cast<CardReply&>(reply) = base;
    return reply;
}

} // namespace

bool DecodeCardCode(std::uint8_t code, std::uint32_t& suit, std::uint32_t& rank)
{
    // Held in a local until the rank has passed too: 0x1E has a valid suit but rank 14, and must
    // not change the caller's suit.
    std::uint32_t s;
    switch (code & 0xF0) {
    case 0x10: s = kSuitClubs; break;
    case 0x20: s = kSuitDiamonds; break;
    case 0x40: s = kSuitHearts; break;
    case 0x80: s = kSuitSpades; break;
    default: return false;
    }
    const std::uint32_t r = code & 0x0F;
    if (r < 1 || r > 13)
        return false;
    suit = s;
    // 0x41 becomes hearts, rank 14, matching the deck, whose ranks run from 2 to 14.
    rank = r == 1 ? kRankAceHigh : r;
    return true;
}

CreditReply ReadCredit(LwSmartCard& reader)
{
    std::array<std::uint8_t, 4> answer{};
    auto reply = With<CreditReply>(Send(reader, kInsReadCredit, 0, Accepts::OkBits, &answer));
    if (reply.accepted)
        reply.credit = BigEndian(answer.data(), 4);
    return reply;
}

// The bet travels in P1, so it must fit in one byte; no data bytes are sent.
BlackjackDealReply BlackjackDeal(LwSmartCard& reader, std::uint8_t bet)
{
    std::array<std::uint8_t, 3> answer{};
    auto reply = With<BlackjackDealReply>(Send(reader, kInsBlackjackDeal, bet, Accepts::OkOrHandOver, &answer));
    if (reply.accepted)
        reply.cards = answer;
    return reply;
}

OneCardReply BlackjackHit(LwSmartCard& reader)
{
    std::array<std::uint8_t, 1> answer{};
    auto reply = With<OneCardReply>(Send(reader, kInsBlackjackHit, 0, Accepts::OkOrHandOver, &answer));
    if (reply.accepted)
        reply.card = answer[0];
    return reply;
}

BlackjackStandReply BlackjackStand(LwSmartCard& reader)
{
    // Bytes 0 to 7 are the dealer's cards, bytes 8 to 11 the winnings, high byte first.
    std::array<std::uint8_t, 12> answer{};
    auto reply = With<BlackjackStandReply>(Send(reader, kInsBlackjackStand, 0, Accepts::HandOverOnly, &answer));
    if (reply.accepted) {
        for (std::size_t i = 0; i < reply.dealer.size(); ++i)
            reply.dealer[i] = answer[i];
        reply.winnings = BigEndian(&answer[8], 4);
    }
    return reply;
}

PokerDealReply PokerDeal(LwSmartCard& reader, std::uint8_t bet)
{
    std::array<std::uint8_t, 5> answer{};
    auto reply = With<PokerDealReply>(Send(reader, kInsPokerDeal, bet, Accepts::OkOrHandOver, &answer));
    if (reply.accepted)
        reply.cards = answer;
    return reply;
}

// The answer carries no cards; the new hand has to be fetched with PokerResult afterwards.
CardReply PokerDraw(LwSmartCard& reader, const std::array<std::uint8_t, 5>& replace)
{
    return SendNoAnswer(reader, kInsPokerDraw, 0, Accepts::OkBits, replace.data(),
                        static_cast<std::uint8_t>(replace.size()));
}

PokerResultReply PokerResult(LwSmartCard& reader)
{
    std::array<std::uint8_t, 8> answer{};
    auto reply = With<PokerResultReply>(Send(reader, kInsPokerResult, 0, Accepts::OkBits, &answer));
    if (reply.accepted) {
        for (std::size_t i = 0; i < reply.cards.size(); ++i)
            reply.cards[i] = answer[i];
        // Only three bytes here, unlike the stand's four, so poker winnings reach at most
        // 16,777,215.
        reply.winnings = BigEndian(&answer[5], 3);
    }
    return reply;
}

OneCardReply DoubleUpAnswer(LwSmartCard& reader, bool accept)
{
    std::array<std::uint8_t, 1> answer{};
    auto reply = With<OneCardReply>(Send(reader, kInsDoubleUpAnswer, accept ? 0xFF : 0x00,
                                         accept ? Accepts::OkBits : Accepts::Anything, &answer));
    // A decline still asks for one byte but ignores it, leaving card at 0.
    if (reply.accepted && accept)
        reply.card = answer[0];
    return reply;
}

// The position goes out as P1 unchecked; PickDealerCard rejects 4 and above before calling.
CardReply DoubleUpPick(LwSmartCard& reader, std::uint8_t position)
{
    return SendNoAnswer(reader, kInsDoubleUpPick, position, Accepts::OkBits);
}

void ReadSmartCardCredit(CardGame& game, LwSmartCard* reader)
{
    if (reader) {
        const CreditReply reply = ReadCredit(*reader);
        Player* local = game.GetSeat(game.GetPosition());
        // A refused read leaves the previous score standing.
        if (reply.accepted && local) {
            // The score is signed: a credit beyond it shows as its largest value.
            constexpr std::uint32_t largest = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
            local->score = static_cast<std::int32_t>(reply.credit > largest ? largest : reply.credit);
        }
    }
    game.RefreshScoresWindow();
}

bool AddCardFromCardCode(CardGame& game, BaseHand& hand, std::uint8_t code)
{
    std::uint32_t suit = kSuitNone;
    std::uint32_t rank = kRankNone;
    Deck* deck = game.GetDeck();
    if (!DecodeCardCode(code, suit, rank) || !deck)
        return false;
    // The lookup also finds a card that has already been dealt, hence the checks of the hands
    // below.
    Card* card = deck->FindCard(suit, rank);
    if (!card)
        return false;
    // The deck's store keeps every card; a card shown leaves its undealt
    // cards as a dealt one does, so that it lies in one place only. A hand
    // that already shows it would otherwise hold one Card object twice.
    if (Holds(hand, card))
        return false;
    for (unsigned seat = 0; seat < game.GetPlayerCount(); ++seat) {
        const Player* player = game.GetSeat(seat);
        if (player && Holds(*player, card))
            return false;
    }
    // Every refusal has returned by now, so a false result leaves deck and hand as they were.
    deck->RemoveCard(card);
    hand.AddCard(card);
    return true;
}
