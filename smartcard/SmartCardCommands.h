// The commands the smart-card games send to the casino program on the card,
// and the two helpers both games share. Each command builds its header,
// sends it, checks the status word against what that command accepts and
// decodes the answer; the games only look at `accepted` and the fields.
#pragma once

#include "smartcard/LwSmartCard.h"

#include <array>
#include <cstdint>

class BaseHand;
class CardGame;

constexpr std::uint32_t SW_OK = 0x9000;
constexpr std::uint32_t SW_HAND_OVER = 0x9002;

// Instruction bytes; every command has class 0xFF and P2 0.
constexpr std::uint8_t kCardClass = 0xFF;
constexpr std::uint8_t kInsPokerDeal = 0x10;
constexpr std::uint8_t kInsPokerDraw = 0x12;
constexpr std::uint8_t kInsPokerResult = 0x14;
constexpr std::uint8_t kInsDoubleUpAnswer = 0x16;
constexpr std::uint8_t kInsDoubleUpPick = 0x18;
constexpr std::uint8_t kInsReadCredit = 0x1A;
constexpr std::uint8_t kInsBlackjackDeal = 0x30;
constexpr std::uint8_t kInsBlackjackHit = 0x32;
constexpr std::uint8_t kInsBlackjackStand = 0x34;

// PokerDraw's data byte per card position.
constexpr std::uint8_t kDrawReplace = 0xFF;
constexpr std::uint8_t kDrawKeep = 0x00;

// All the bits of 0x9000 set (0x9002 included).
inline bool HasOkBits(std::uint32_t status)
{
    return (status & 0x9000) == 0x9000;
}

// A card code: high nibble the suit (0x10 clubs, 0x20 diamonds, 0x40 hearts,
// 0x80 spades), low nibble the rank (1 the ace, taken as 14; 2 to 13). False
// for every other byte; suit and rank are then left alone.
bool DecodeCardCode(std::uint8_t code, std::uint32_t& suit, std::uint32_t& rank);

// What came back. status is the card's status word, or 0 when nothing was
// exchanged or the card answered fewer bytes than the command expects.
struct CardReply {
    std::uint32_t status = 0;
    bool accepted = false;
    bool HandOver() const { return status == SW_HAND_OVER; }
};

struct CreditReply : CardReply {
    std::uint32_t credit = 0;
};

// Player's first and second card, then the dealer's face-up card.
struct BlackjackDealReply : CardReply {
    std::array<std::uint8_t, 3> cards{};
};

struct OneCardReply : CardReply {
    std::uint8_t card = 0;
};

// dealer[0] the face-down card, then the cards the dealer drew (0: none).
struct BlackjackStandReply : CardReply {
    std::array<std::uint8_t, 8> dealer{};
    std::uint32_t winnings = 0;
};

struct PokerDealReply : CardReply {
    std::array<std::uint8_t, 5> cards{};
};

// After a draw the player's final five cards; after a double-up pick bytes
// 0 to 3 are the dealer's four cards, shown in the order 3, 2, 1, 0.
struct PokerResultReply : CardReply {
    std::array<std::uint8_t, 5> cards{};
    std::uint32_t winnings = 0;
};

// Accepted: (SW & 0x9000) == 0x9000.
CreditReply ReadCredit(LwLibrary::LwSmartCard& reader);
// Accepted: SW_OK, or SW_HAND_OVER when the hand is decided at once.
BlackjackDealReply BlackjackDeal(LwLibrary::LwSmartCard& reader, std::uint8_t bet);
// Accepted: SW_OK, or SW_HAND_OVER when the hand is over (lost).
OneCardReply BlackjackHit(LwLibrary::LwSmartCard& reader);
// Accepted: SW_HAND_OVER only.
BlackjackStandReply BlackjackStand(LwLibrary::LwSmartCard& reader);
// Accepted: SW_OK or SW_HAND_OVER.
PokerDealReply PokerDeal(LwLibrary::LwSmartCard& reader, std::uint8_t bet);
// One byte per card position: kDrawReplace or kDrawKeep. Accepted: the 0x9000 bits.
CardReply PokerDraw(LwLibrary::LwSmartCard& reader, const std::array<std::uint8_t, 5>& replace);
// Accepted: the 0x9000 bits.
PokerResultReply PokerResult(LwLibrary::LwSmartCard& reader);
// Accept: the player's card, accepted with the 0x9000 bits. Decline: always
// accepted, whatever the card answers.
OneCardReply DoubleUpAnswer(LwLibrary::LwSmartCard& reader, bool accept);
// position: 0 to 3, the dealer's card chosen. Accepted: the 0x9000 bits.
CardReply DoubleUpPick(LwLibrary::LwSmartCard& reader, std::uint8_t position);

// Reads the card's credit into the local seat's score (a credit above the
// score's range is kept as its largest value); the scores window is repainted
// in every case, the score changed only when the card answered. No reader:
// only the repaint.
void ReadSmartCardCredit(CardGame& game, LwLibrary::LwSmartCard* reader);

// Moves the card the code names from the game's deck (its undealt cards) to
// the end of the hand. False, and nothing changed, for a code that names no
// card, a card the deck does not hold, or a card already shown in the hand
// or in a seat's hand.
bool AddCardFromCardCode(CardGame& game, BaseHand& hand, std::uint8_t code);
