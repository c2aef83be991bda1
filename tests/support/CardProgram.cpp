/*
 * Plays blackjack and draw poker with a double-up round as a card that answers byte commands.
 * Exchange serves scripted answers first, then a held response, and otherwise checks the command's
 * form before Run checks phase_ and calls the game method. phase_ keeps the order: deal, hits,
 * stand for blackjack; deal, draw, result for poker, then double-up answer, pick and result again
 * for as long as something is won. A bet leaves credit_ at the deal and winnings come back through
 * Pay. Shuffles draw on random_ alone, so the same seed and commands give the same cards.
 */
#include "support/CardProgram.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>

namespace CardSim {

namespace {

// Each suit is one bit of the high nibble; the rank is read from the low nibble, 1 for the ace up
// to 13.
constexpr std::uint8_t kSuitBits[4] = {0x10, 0x20, 0x40, 0x80};

// The exact lengths an instruction must carry. Exchange refuses an instruction without a row here,
// so a new one needs a row as well as a case in Run.
struct CommandShape {
    std::uint8_t ins;
    std::size_t lc;
    // Counts the answer's data without the status word: BlackjackStand sends 8 card bytes and 4 of
    // winnings, 12 in all.
    std::size_t le;
};
constexpr CommandShape kCommands[] = {
    {0x10, 0, 5},  // PokerDeal
    {0x12, 5, 0},  // PokerDraw
    {0x14, 0, 8},  // PokerResult
    {0x16, 0, 1},  // DoubleUpAnswer
    {0x18, 0, 0},  // DoubleUpPick
    {0x1A, 0, 4},  // ReadCredit
    {0x30, 0, 3},  // BlackjackDeal
    {0x32, 0, 1},  // BlackjackHit
    {0x34, 0, 12}, // BlackjackStand
};

std::vector<std::uint8_t> Status(std::uint16_t status)
{
    return {static_cast<std::uint8_t>(status >> 8), static_cast<std::uint8_t>(status & 0xFF)};
}

std::vector<std::uint8_t> WithStatus(std::vector<std::uint8_t> data, std::uint16_t status)
{
    data.push_back(static_cast<std::uint8_t>(status >> 8));
    data.push_back(static_cast<std::uint8_t>(status & 0xFF));
    return data;
}

// Writes the lowest bytes of value, high byte first: 500 in three bytes is 00 01 F4. Anything
// above the given width is lost, so callers must keep the value within it.
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Ace high.
int PokerRank(std::uint8_t code)
{
    const int rank = code & 0x0F;
    return rank == 1 ? 14 : rank;
}

// Counts aces as 1 and then raises a single ace to 11 if the total allows; two at 11 would already
// be 22. Ace, ace, nine is 11 and becomes 21; ace, king, five stays 16.
int BlackjackValue(const std::vector<std::uint8_t>& cards)
{
    int total = 0;
    bool ace = false;
    for (std::uint8_t code : cards) {
        const int rank = code & 0x0F;
        total += rank >= 10 ? 10 : rank;
        ace = ace || rank == 1;
    }
    return ace && total + 10 <= 21 ? total + 10 : total;
}

// The card count matters: 21 made with three cards is no natural and is not paid as one.
bool IsNatural(const std::vector<std::uint8_t>& cards)
{
    return cards.size() == 2 && BlackjackValue(cards) == 21;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Eight digits at most, so the 32-bit value cannot overflow. value is overwritten even when the
// result is false: "1FF" against a largest of FF leaves 511 there.
bool ParseHexNumber(const std::string& text, std::uint32_t& value, std::uint32_t largest)
{
    if (text.empty() || text.size() > 8)
        return false;
    value = 0;
    for (char c : text) {
        const int digit = HexValue(c);
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value <= largest;
}

// An empty text succeeds with no bytes, which is what lets the last word of a script line be left
// out. The test for an even length also keeps text[i + 1] in range.
bool ParseHexBytes(const std::string& text, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    if (text.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

} // namespace

// Works on sorted ranks with the ace as 14. Five different ranks spanning exactly 4 make a
// straight, as 10 to 14 do; the low-ace straight sorts to 2 3 4 5 14 and needs its own test. cards
// must point to five codes.
PokerHand ClassifyPokerHand(const std::uint8_t cards[5])
{
    std::array<int, 5> ranks{};
    bool flush = true;
    for (int i = 0; i < 5; ++i) {
        ranks[i] = PokerRank(cards[i]);
        flush = flush && (cards[i] & 0xF0) == (cards[0] & 0xF0);
    }
    std::sort(ranks.begin(), ranks.end());
    bool distinct = std::adjacent_find(ranks.begin(), ranks.end()) == ranks.end();
    bool straight = distinct && ranks[4] - ranks[0] == 4;
    // Ace low: A 2 3 4 5.
    if (distinct && ranks == std::array<int, 5>{2, 3, 4, 5, 14})
        straight = true;
    // A straight whose lowest rank is 10 must end in the ace. The low-ace straight starts at 2
    // here, so it counts as an ordinary straight flush.
    if (straight && flush)
        return ranks[0] == 10 ? PokerHand::RoyalFlush : PokerHand::StraightFlush;

    std::array<int, 15> counts{};
    for (int rank : ranks)
        ++counts[rank];
    // highPair is set by pairs of jacks (11) or better only; a pair of tens counts in pairs and
    // pays nothing by itself.
    int pairs = 0, threes = 0, fours = 0, highPair = 0;
    for (int rank = 2; rank <= 14; ++rank) {
        if (counts[rank] == 2) {
            ++pairs;
            if (rank >= 11)
                highPair = rank;
        }
        threes += counts[rank] == 3;
        fours += counts[rank] == 4;
    }
    // Tested from the best hand down, as a full house also satisfies the later test for three of a
    // kind.
    if (fours)
        return PokerHand::FourOfAKind;
    if (threes && pairs)
        return PokerHand::FullHouse;
    if (flush)
        return PokerHand::Flush;
    if (straight)
        return PokerHand::Straight;
    if (threes)
        return PokerHand::ThreeOfAKind;
    if (pairs == 2)
        return PokerHand::TwoPairs;
    if (highPair)
        return PokerHand::JacksOrBetter;
    return PokerHand::Nothing;
}

// The factor applied to the bet. The bet has already been taken at the deal, so a factor of 1 just
// gives it back.
std::uint32_t PokerPayout(PokerHand hand)
{
    switch (hand) {
    case PokerHand::RoyalFlush: return 250;
    case PokerHand::StraightFlush: return 50;
    case PokerHand::FourOfAKind: return 25;
    case PokerHand::FullHouse: return 9;
    case PokerHand::Flush: return 6;
    case PokerHand::Straight: return 4;
    case PokerHand::ThreeOfAKind: return 3;
    case PokerHand::TwoPairs: return 2;
    case PokerHand::JacksOrBetter: return 1;
    case PokerHand::Nothing: return 0;
    }
    return 0;
}

CardProgram::CardProgram(std::uint32_t credit, std::uint32_t seed) : credit_(credit)
{
    Seed(seed);
}

// random_ moves on with every number drawn, while seed_ keeps the starting value.
void CardProgram::Seed(std::uint32_t seed)
{
    seed_ = seed;
    random_ = seed;
}

// SplitMix64: the same numbers on every compiler.
std::uint32_t CardProgram::NextRandom()
{
    // The state advances by a fixed step and the mixing works on a copy; the upper 32 bits of the
    // result are returned.
    std::uint64_t z = (random_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

// Builds the 52 cards, shuffles them from the end down, then brings the codes of the oldest
// waiting stack to the top. The shuffle uses 51 random numbers whether or not a stack waits, so
// stacking cards does not shift the random sequence for later packs.
void CardProgram::NewPack()
{
    pack_.clear();
    for (std::uint8_t suit : kSuitBits) {
        for (std::uint8_t rank = 1; rank <= 13; ++rank)
            pack_.push_back(MakeCardCode(suit, rank));
    }
    for (std::size_t i = pack_.size() - 1; i > 0; --i)
        std::swap(pack_[i], pack_[NextRandom() % (i + 1)]);
    std::size_t front = 0;
    const std::vector<std::uint8_t> top = stacked_.empty() ? std::vector<std::uint8_t>() : stacked_.front();
    if (!stacked_.empty())
        stacked_.pop_front();
    // The search starts behind the cards already placed, so a repeated or unknown code is skipped
    // and the pack keeps 52 different cards. The rotation moves one card to front and leaves the
    // others in their order.
    for (std::uint8_t code : top) {
        auto at = std::find(pack_.begin() + static_cast<std::ptrdiff_t>(front), pack_.end(), code);
        if (at == pack_.end())
            continue;
        std::rotate(pack_.begin() + static_cast<std::ptrdiff_t>(front), at, at + 1);
        ++front;
    }
    next_ = 0;
}

// An exhausted pack gives 0, a code without rank or suit that adds nothing in BlackjackValue.
std::uint8_t CardProgram::Draw()
{
    return next_ < pack_.size() ? pack_[next_++] : 0;
}

// Stops at the largest 32-bit value instead of wrapping. The comparison subtracts first, because
// credit_ + amount could itself overflow.
void CardProgram::Pay(std::uint32_t amount)
{
    credit_ = amount > 0xFFFFFFFFu - credit_ ? 0xFFFFFFFFu : credit_ + amount;
}

// Power cycle: the game in progress and a held response are dropped. credit_, the script, the
// stacked packs and the random state stay, and a bet already taken is not returned.
void CardProgram::Reset()
{
    phase_ = Phase::Idle;
    holding_ = false;
    held_.clear();
}

// Status 0 queues an empty answer, which the reader turns into a failure. With a 61xx status just
// the two status bytes are answered and data waits for GET RESPONSE; with any other status data
// and status go out together.
void CardProgram::ScriptAnswer(int instruction, const std::vector<std::uint8_t>& data, std::uint16_t status)
{
    ScriptedAnswer entry;
    entry.instruction = instruction;
    if (status == 0) {
        // The exchange fails: no answer at all.
    } else if ((status >> 8) == 0x61) {
        entry.answer = Status(status);
        entry.held = data;
    } else {
        entry.answer = WithStatus(data, status);
    }
    script_.push_back(entry);
}

// The bytes go out exactly as given, with no status word added and nothing held for GET RESPONSE.
void CardProgram::ScriptRaw(int instruction, const std::vector<std::uint8_t>& answer)
{
    ScriptedAnswer entry;
    entry.instruction = instruction;
    entry.answer = answer;
    script_.push_back(entry);
}

// Takes "INS STATUS [DATA]" or "raw INS [BYTES]" in hex, with * for any instruction. "1A 9000
// 000003E8" answers a credit query with 00 00 03 E8 90 00. A fourth word is an error, and entry is
// written on success only.
bool CardProgram::ParseScriptLine(const std::string& line, ScriptedAnswer& entry)
{
    std::istringstream words(line);
    std::string first, second, third, extra;
    if (!(words >> first >> second))
        return false;
    words >> third;
    if (words >> extra)
        return false;
    const bool raw = first == "raw";
    const std::string& ins = raw ? second : first;
    ScriptedAnswer parsed;
    std::uint32_t value = 0;
    if (ins == "*")
        parsed.instruction = -1;
    else if (ParseHexNumber(ins, value, 0xFF))
        parsed.instruction = static_cast<int>(value);
    else
        return false;

    if (raw) {
        if (!ParseHexBytes(third, parsed.answer))
            return false;
    } else {
        std::uint32_t status = 0;
        std::vector<std::uint8_t> data;
        if (!ParseHexNumber(second, status, 0xFFFF) || !ParseHexBytes(third, data))
            return false;
        // A scratch program builds the entry, so a script line and a direct ScriptAnswer call
        // follow the same status rules.
        CardProgram scratch;
        scratch.ScriptAnswer(parsed.instruction, data, static_cast<std::uint16_t>(status));
        parsed = scratch.script_.front();
    }
    entry = parsed;
    return true;
}

// Writes a line that ParseScriptLine reads back. Answers other than a bare 61xx go out as raw,
// since their bytes already include the status: the credit example becomes "raw 1A 000003E89000".
std::string CardProgram::FormatScriptLine(const ScriptedAnswer& entry)
{
    std::ostringstream out;
    std::string ins = "*";
    if (entry.instruction >= 0) {
        static const char digits[] = "0123456789ABCDEF";
        ins = {digits[(entry.instruction >> 4) & 0x0F], digits[entry.instruction & 0x0F]};
    }
    if (entry.answer.size() == 2 && entry.answer[0] == 0x61) {
        out << ins << ' ' << HexBytes(entry.answer);
        if (!entry.held.empty())
            out << ' ' << HexBytes(entry.held);
    } else {
        out << "raw " << ins;
        if (!entry.answer.empty())
            out << ' ' << HexBytes(entry.answer);
    }
    return out.str();
}

// The first queued script entry for this instruction, or for any, replaces the command entirely:
// the game state and credit stay untouched. Each entry serves once. The search covers GET RESPONSE
// too, so a * entry queued behind a 61xx answer takes it.
std::vector<std::uint8_t> CardProgram::Exchange(const std::uint8_t* command, std::size_t length)
{
    if (length >= 2) {
        const int ins = command[1];
        auto scripted = std::find_if(script_.begin(), script_.end(), [ins](const ScriptedAnswer& entry) {
            return entry.instruction < 0 || entry.instruction == ins;
        });
        if (scripted != script_.end()) {
            // Copied before the erase, which invalidates the iterator.
            ScriptedAnswer entry = *scripted;
            script_.erase(scripted);
            holding_ = entry.answer.size() == 2 && entry.answer[0] == 0x61;
            held_ = holding_ ? entry.held : std::vector<std::uint8_t>();
            return entry.answer;
        }
    }

    if (length < 4)
        return Status(0x6700);
    // GET RESPONSE: only right after a 61xx, which it ends in every case.
    const bool wasHolding = holding_;
    holding_ = false;
    if (command[0] == 0x00 && command[1] == 0xC0 && wasHolding) {
        // A badly formed GET RESPONSE also loses the held data, because holding_ is already
        // cleared.
        if (length != 5 || command[2] != 0 || command[3] != 0)
            return Status(0x6700);
        std::vector<std::uint8_t> data(held_.begin(),
                                       held_.begin() + static_cast<std::ptrdiff_t>(
                                                           std::min<std::size_t>(command[4], held_.size())));
        return WithStatus(data, 0x9000);
    }

    Command parsed{command[0], command[1], command[2], command[3], 0, 0, nullptr};
    bool shaped = true;
    // Four bytes carry neither Lc nor Le, five carry Le. Longer commands have Lc at byte 4, then
    // the data and perhaps Le: a PokerDraw of 5 + 5 = 10 bytes has none. data points into the
    // caller's buffer and is good for this call only.
    if (length == 5) {
        parsed.le = command[4];
    } else if (length > 5) {
        parsed.lc = command[4];
        parsed.data = command + 5;
        if (parsed.lc == 0)
            shaped = false;
        else if (length == 6 + parsed.lc)
            parsed.le = command[length - 1];
        else if (length != 5 + parsed.lc)
            shaped = false;
    }

    // The order decides which error a command with several faults gets: class, instruction, P2,
    // then length. That is why a bad shape is merely noted above.
    if (parsed.cla != 0xFF)
        return Status(0x6E00);
    const CommandShape* shape = nullptr;
    for (const CommandShape& candidate : kCommands) {
        if (candidate.ins == parsed.ins)
            shape = &candidate;
    }
    if (!shape)
        return Status(0x6D00);
    if (parsed.p2 != 0)
        return Status(0x6B00);
    if (!shaped || parsed.lc != shape->lc || parsed.le != shape->le)
        return Status(0x6700);
    return Run(parsed);
}

// A wrong phase is reported (6985) before a wrong P1 (6A86). The two deals have no phase test: a
// new deal may come at any time and abandons the game in progress, whose bet stays lost.
std::vector<std::uint8_t> CardProgram::Run(const Command& command)
{
    switch (command.ins) {
    case 0x1A: {
        if (command.p1 != 0)
            return Status(0x6A86);
        std::vector<std::uint8_t> answer;
        PutBigEndian(answer, credit_, 4);
        return WithStatus(answer, 0x9000);
    }
    case 0x30:
        return BlackjackDeal(command.p1);
    case 0x32:
        if (phase_ != Phase::BlackjackPlayer)
            return Status(0x6985);
        return command.p1 != 0 ? Status(0x6A86) : BlackjackHit();
    case 0x34:
        if (phase_ != Phase::BlackjackPlayer && phase_ != Phase::BlackjackSettle)
            return Status(0x6985);
        return command.p1 != 0 ? Status(0x6A86) : BlackjackStand();
    case 0x10:
        return PokerDeal(command.p1);
    case 0x12:
        if (phase_ != Phase::PokerDealt)
            return Status(0x6985);
        return command.p1 != 0 ? Status(0x6A86) : PokerDraw(command.data);
    // The same instruction settles both the drawn hand and a double-up pick.
    case 0x14:
        if (phase_ != Phase::PokerDrawn && phase_ != Phase::DoubleUpPicked)
            return Status(0x6985);
        return command.p1 != 0 ? Status(0x6A86) : PokerResult();
    case 0x16:
        if (phase_ != Phase::PokerWon)
            return Status(0x6985);
        if (command.p1 != 0x00 && command.p1 != 0xFF)
            return Status(0x6A86);
        return DoubleUpAnswer(command.p1 == 0xFF);
    case 0x18:
        if (phase_ != Phase::DoubleUpPick)
            return Status(0x6985);
        return command.p1 > 3 ? Status(0x6A86) : DoubleUpPick(command.p1);
    default:
        return Status(0x6D00);
    }
}

// Both refusals come before any change, so a failed deal leaves the credit and the game in
// progress as they were. 9002 tells that the hand is already decided; a hit is then refused and
// stand settles it.
std::vector<std::uint8_t> CardProgram::BlackjackDeal(std::uint8_t bet)
{
    if (bet < 2 || bet > 50)
        return Status(0x6A86);
    if (bet > credit_)
        return Status(0x6A84);
    credit_ -= bet;
    bet_ = bet;
    NewPack();
    // Braced lists are evaluated left to right, so a stacked pack deals two cards to the player,
    // then the dealer's open card, then the hidden one.
    player_ = {Draw(), Draw()};
    dealer_ = {Draw(), Draw()}; // face-up, face-down
    const bool decided = IsNatural(player_) || IsNatural(dealer_);
    phase_ = decided ? Phase::BlackjackSettle : Phase::BlackjackPlayer;
    return WithStatus({player_[0], player_[1], dealer_[0]}, decided ? 0x9002 : 0x9000);
}

// A bust ends the hand at once: the bet is already gone and no stand follows. Reaching exactly 21
// does not end it.
std::vector<std::uint8_t> CardProgram::BlackjackHit()
{
    const std::uint8_t card = Draw();
    player_.push_back(card);
    const bool bust = BlackjackValue(player_) > 21;
    if (bust)
        phase_ = Phase::Idle;
    return WithStatus({card}, bust ? 0x9002 : 0x9000);
}

// Reveals the hidden card, lets the dealer draw to 17 or more, and pays. An ace and a six count
// 17, so the dealer stops there. If the deal decided the hand, the dealer draws nothing.
std::vector<std::uint8_t> CardProgram::BlackjackStand()
{
    const bool playerNatural = IsNatural(player_);
    const bool dealerNatural = IsNatural(dealer_);
    std::vector<std::uint8_t> answer = {dealer_[1]};
    if (phase_ == Phase::BlackjackPlayer) {
        // The limit of 8 keeps the card list within its fixed field; unused places are filled with
        // 0 below.
        while (BlackjackValue(dealer_) < 17 && answer.size() < 8) {
            dealer_.push_back(Draw());
            answer.push_back(dealer_.back());
        }
    }
    answer.resize(8, 0);

    std::uint32_t winnings = 0;
    const int player = BlackjackValue(player_);
    const int dealer = BlackjackValue(dealer_);
    // Amounts include the bet taken at the deal: a tie returns 10 for 10, a win 20, a natural 25.
    // An odd bet rounds down, 5 giving 12. A busted player does not get here, as BlackjackHit has
    // left the phase.
    if (playerNatural && dealerNatural)
        winnings = bet_;
    else if (playerNatural)
        winnings = bet_ * 5 / 2;
    else if (dealerNatural)
        winnings = 0;
    else if (dealer > 21 || player > dealer)
        winnings = 2 * bet_;
    else if (player == dealer)
        winnings = bet_;
    Pay(winnings);
    phase_ = Phase::Idle;
    PutBigEndian(answer, winnings, 4);
    return WithStatus(answer, 0x9002);
}

std::vector<std::uint8_t> CardProgram::PokerDeal(std::uint8_t bet)
{
    if (bet < 1 || bet > 5)
        return Status(0x6A86);
    if (bet > credit_)
        return Status(0x6A84);
    credit_ -= bet;
    bet_ = bet;
    NewPack();
    player_.clear();
    for (int i = 0; i < 5; ++i)
        player_.push_back(Draw());
    phase_ = Phase::PokerDealt;
    return WithStatus(player_, 0x9000);
}

// FF replaces a card and 00 keeps it: FF 00 00 FF 00 puts the next two cards of the pack in the
// first and fourth places. All five marks are checked first, so a refused draw changes nothing.
// The new hand is shown by PokerResult.
std::vector<std::uint8_t> CardProgram::PokerDraw(const std::uint8_t* replace)
{
    for (int i = 0; i < 5; ++i) {
        if (replace[i] != 0x00 && replace[i] != 0xFF)
            return Status(0x6A80);
    }
    for (int i = 0; i < 5; ++i) {
        if (replace[i] == 0xFF)
            player_[i] = Draw();
    }
    phase_ = Phase::PokerDrawn;
    return Status(0x9000);
}

// After a draw it pays the bet times the hand's factor, so a flush on 5 gives 30. After a pick it
// compares one card each, ace high: twice the stake for the higher card, the stake back for a tie.
std::vector<std::uint8_t> CardProgram::PokerResult()
{
    std::vector<std::uint8_t> answer;
    std::uint32_t winnings = 0;
    if (phase_ == Phase::PokerDrawn) {
        winnings = bet_ * PokerPayout(ClassifyPokerHand(player_.data()));
        answer = player_;
    } else {
        const std::uint8_t chosen = dealer_[picked_];
        const int mine = PokerRank(player_[0]);
        const int theirs = PokerRank(chosen);
        winnings = mine > theirs ? 2 * stake_ : mine == theirs ? stake_ : 0;
        // The four cards go out in reverse, position 0 in byte 3, and the fifth byte stays 0, so
        // both kinds of result have five card bytes.
        answer.assign(5, 0);
        for (int i = 0; i < 4; ++i)
            answer[static_cast<std::size_t>(3 - i)] = dealer_[static_cast<std::size_t>(i)];
    }
    Pay(winnings);
    lastWinnings_ = winnings;
    // A tie counts as won too, so its returned stake can be doubled again.
    phase_ = winnings ? Phase::PokerWon : Phase::Idle;
    PutBigEndian(answer, winnings, 3);
    return WithStatus(answer, 0x9000);
}

// PokerResult has already paid the winnings, so declining just ends the game, while accepting
// takes them back out of credit_ as the stake. Either refusal leaves the phase as it was, and the
// question can be answered again.
std::vector<std::uint8_t> CardProgram::DoubleUpAnswer(bool accept)
{
    if (!accept) {
        phase_ = Phase::Idle;
        return WithStatus({0x00}, 0x9000);
    }
    // The doubled amount must fit the three bytes PokerResult writes: 8388607 is the largest
    // stake, giving 16777214.
    if (lastWinnings_ > 0xFFFFFFu / 2)
        return Status(0x6985);
    if (credit_ < lastWinnings_)
        return Status(0x6A84);
    credit_ -= lastWinnings_;
    stake_ = lastWinnings_;
    NewPack();
    player_ = {Draw()};
    dealer_ = {Draw(), Draw(), Draw(), Draw()};
    phase_ = Phase::DoubleUpPick;
    return WithStatus({player_[0]}, 0x9000);
}

// Just records the choice; the comparison and payment wait for the next PokerResult. Run has
// limited position to 0 to 3, the four cards in dealer_.
std::vector<std::uint8_t> CardProgram::DoubleUpPick(std::uint8_t position)
{
    picked_ = position;
    phase_ = Phase::DoubleUpPicked;
    return Status(0x9000);
}

} // namespace CardSim
