// The casino program of a smart card, simulated for the tests: the program
// the smart-card games talk to, behind a fake reader in process, behind the
// test winscard.dll, and (being plain C++ with no Windows header) behind any
// other simulated reader.
//
// Commands arrive as CLA INS P1 P2 [Lc data] [Le]: five bytes carry Le; more
// carry Lc and its data, then Le when one byte is left. Answers are the data,
// then SW1 SW2.
//
// Its rules, checked in this order:
//   - CLA other than 0xFF: 6E00 (GET RESPONSE, 00 C0 00 00 Le, is answered
//     only while an answer is held after a 61xx; it gives the first Le held
//     bytes and 9000).
//   - Unknown INS: 6D00. P2 not 0: 6B00. Lc or Le other than the command's,
//     or a length that fits neither: 6700.
//   - A command out of its sequence: 6985. ReadCredit is always in sequence.
//   - A bet out of range (blackjack 2 to 50, poker 1 to 5), P1 not 0 where
//     the command takes none, a DoubleUpAnswer P1 other than 00 or FF, a
//     DoubleUpPick position above 3: 6A86. A PokerDraw byte other than 00
//     (keep) or FF (replace): 6A80. A bet above the credit: 6A84.
//   - A refused command changes nothing. A deal of either game while a hand
//     is still open forfeits that hand (its stake is lost), so an abandoned
//     hand never locks the card; so does a power cycle (Reset).
//
// Credit: unsigned 32 bits, 500 unless configured; credits saturate. The bet
// is taken at the deal; winnings are the amount credited back, stake
// included (a push returns the bet).
//
// Blackjack (bets 2 to 50, even in the games' list): one shuffled pack per
// hand, dealt from the top: player, player, dealer's face-up card, dealer's
// face-down card, then the hits and the dealer's draws.
//   - BlackjackDeal (30, P1 bet, Le 3): the player's two cards and the dealer's
//     face-up card; 9002 when either side holds a natural (only
//     BlackjackStand may follow, and settles), else 9000.
//   - BlackjackHit (32, Le 1): the new card; 9000, or 9002 when the player
//     busts (the hand is lost, nothing more may follow).
//   - BlackjackStand (34, Le 12): the dealer draws to 16 and stands on every
//     17 (soft ones too) and after seven drawn cards, the most the answer
//     holds; nothing is drawn when a natural decided the hand. Bytes 0-7:
//     the face-down card, then the drawn cards (0: none); bytes 8-11 the
//     winnings, big-endian; always 9002. A natural pays 2½ times the bet
//     (rounded down for an odd bet; natural against natural: the bet), a win
//     twice the bet, a push the bet.
//
// Poker (bets 1 to 5): jacks-or-better five-card draw.
//   - PokerDeal (10, P1 bet, Le 5): five cards from a shuffled pack; 9000.
//   - PokerDraw (12, Lc 5): one byte per position, FF replaces the card from
//     the rest of the pack in position order; 9000.
//   - PokerResult (14, Le 8) after the draw: the five cards, byte 5-7 the
//     winnings (24 bits, big-endian): the bet times royal flush 250, straight
//     flush 50, four of a kind 25, full house 9, flush 6, straight 4 (ace low
//     or high), three of a kind 3, two pairs 2, a pair of jacks or better 1.
//     The winnings are credited here; 9000.
//   - Double-up, offered after every result with winnings, until the next
//     deal: DoubleUpAnswer (16, Le 1) with P1 FF takes the last winnings back
//     as the stake and answers the player's card from a fresh pack; the
//     dealer holds the next four, counted left to right as the desktop shows
//     them. Accepting is refused (6985) when twice the stake would not fit
//     the 24-bit winnings. P1 00 declines and keeps the winnings (answer 00).
//   - DoubleUpPick (18, P1 position 0-3 left to right): the user's choice;
//     9000. Then PokerResult answers the dealer's four cards with the chosen
//     one at byte 3 - position (the desktop shows bytes 3, 2, 1, 0, so it
//     appears where the user clicked) and byte 4 zero: a higher player card
//     (ace high) pays twice the stake, an equal rank returns it, a lower one
//     pays nothing.
//
// Script: answers queued for a given instruction (or for any) replace what
// the program would answer and change nothing else, so that a test can make
// the card answer anything: wrong card codes, odd status words, short data,
// a failed exchange. A 61xx answer holds its data for one GET RESPONSE; any
// other command drops it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace CardSim {

constexpr std::uint32_t kDefaultCredit = 500;

// Card codes: suit bit (0x10 clubs, 0x20 diamonds, 0x40 hearts, 0x80 spades)
// with rank 1 (ace) to 13.
constexpr std::uint8_t MakeCardCode(std::uint8_t suitBit, std::uint8_t rank)
{
    return static_cast<std::uint8_t>(suitBit | rank);
}

struct ScriptedAnswer {
    int instruction = -1;             // -1: the next command, whatever it is
    std::vector<std::uint8_t> answer; // as sent: data, SW1 SW2; empty: the exchange fails
    std::vector<std::uint8_t> held;   // after a 61xx: what GET RESPONSE gives
};

// Poker hand classes, lowest first.
enum class PokerHand {
    Nothing,
    JacksOrBetter,
    TwoPairs,
    ThreeOfAKind,
    Straight,
    Flush,
    FullHouse,
    FourOfAKind,
    StraightFlush,
    RoyalFlush
};
PokerHand ClassifyPokerHand(const std::uint8_t cards[5]);
// Per unit bet; 0 for nothing.
std::uint32_t PokerPayout(PokerHand hand);

class CardProgram {
public:
    explicit CardProgram(std::uint32_t credit = kDefaultCredit, std::uint32_t seed = 1);

    // One command in, the answer out (empty: the exchange failed).
    std::vector<std::uint8_t> Exchange(const std::uint8_t* command, std::size_t length);
    std::vector<std::uint8_t> Exchange(const std::vector<std::uint8_t>& command)
    {
        return Exchange(command.data(), command.size());
    }

    // A power cycle: an open hand is forfeited, a held answer dropped.
    void Reset();

    std::uint32_t Credit() const { return credit_; }
    void SetCredit(std::uint32_t credit) { credit_ = credit; }
    std::uint32_t GetSeed() const { return seed_; }
    void Seed(std::uint32_t seed);
    // The next pack not yet stacked starts with these codes in this order;
    // the rest of it follows shuffled.
    void StackNextPack(const std::vector<std::uint8_t>& top) { stacked_.push_back(top); }

    // Status 0: the exchange fails. 61xx: SW1 SW2 alone, the data held for GET
    // RESPONSE. Anything else: the data, then the status word.
    void ScriptAnswer(int instruction, const std::vector<std::uint8_t>& data, std::uint16_t status);
    // The answer exactly as given (any length, any bytes).
    void ScriptRaw(int instruction, const std::vector<std::uint8_t>& answer);
    void Script(const ScriptedAnswer& entry) { script_.push_back(entry); }
    void ClearScript() { script_.clear(); }
    const std::deque<ScriptedAnswer>& Scripted() const { return script_; }

    // One script entry as a line of text, for files: "<ins or *> <status>
    // [<data>]" or "raw <ins or *> [<answer>]", every number in hexadecimal,
    // data as a run of hex digit pairs. False for a line that is not one.
    static bool ParseScriptLine(const std::string& line, ScriptedAnswer& entry);
    static std::string FormatScriptLine(const ScriptedAnswer& entry);

    // Which commands may come next.
    enum class Phase {
        Idle,            // no hand open: deals and ReadCredit
        BlackjackPlayer, // hit or stand
        BlackjackSettle, // decided at the deal: stand settles
        PokerDealt,      // draw
        PokerDrawn,      // result
        PokerWon,        // double-up answer (or a new deal)
        DoubleUpPick,    // pick
        DoubleUpPicked   // result for the dealer
    };
    Phase GetPhase() const { return phase_; }

private:
    struct Command {
        std::uint8_t cla, ins, p1, p2;
        std::size_t lc, le;
        const std::uint8_t* data;
    };

    std::vector<std::uint8_t> Run(const Command& command);
    std::vector<std::uint8_t> BlackjackDeal(std::uint8_t bet);
    std::vector<std::uint8_t> BlackjackHit();
    std::vector<std::uint8_t> BlackjackStand();
    std::vector<std::uint8_t> PokerDeal(std::uint8_t bet);
    std::vector<std::uint8_t> PokerDraw(const std::uint8_t* replace);
    std::vector<std::uint8_t> PokerResult();
    std::vector<std::uint8_t> DoubleUpAnswer(bool accept);
    std::vector<std::uint8_t> DoubleUpPick(std::uint8_t position);

    void NewPack();
    std::uint8_t Draw();
    std::uint32_t NextRandom();
    void Pay(std::uint32_t amount);

    std::uint32_t credit_;
    std::uint32_t seed_ = 1;
    std::uint64_t random_ = 0;
    std::deque<std::vector<std::uint8_t>> stacked_;
    std::vector<std::uint8_t> pack_;
    std::size_t next_ = 0;
    Phase phase_ = Phase::Idle;
    std::uint32_t bet_ = 0;
    std::vector<std::uint8_t> player_;
    std::vector<std::uint8_t> dealer_;
    std::uint32_t lastWinnings_ = 0;
    std::uint32_t stake_ = 0;
    std::uint8_t picked_ = 0;
    std::deque<ScriptedAnswer> script_;
    std::vector<std::uint8_t> held_;
    bool holding_ = false;
};

} // namespace CardSim
