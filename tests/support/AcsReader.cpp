/*
 * Turns the program's byte stream into reader messages and each message into the writes that
 * answer it. Input collects the text between STX and ETX, logs it and hands it to Reply. Reply
 * lets Handle work out the true answer, with card commands going to program_, then spoils or
 * withholds it according to silent_ and the front of the fault queue. Control changes the same
 * state from text lines, so it must run before the message it is meant for. An unfinished frame
 * stays in frame_ from one Input call to the next.
 */
#include "support/AcsReader.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace CardSim {

namespace {

using Bytes = AcsReader::Bytes;

// XOR of the first count bytes. Handle leaves out the last byte of a message, since that one holds
// the check itself.
std::uint8_t Check(const Bytes& bytes, std::size_t count)
{
    std::uint8_t check = 0;
    for (std::size_t i = 0; i < count; ++i)
        check ^= bytes[i];
    return check;
}

// 01, 90 or a failure code, 00, the length, the data, the check.
Bytes Answer(const Bytes& data, std::uint8_t code = 0x90)
{
    // The length goes into one byte, so the data must stay within 255 bytes. For the data 90 00
    // the answer is 01 90 00 02 90 00 and its check 03.
    Bytes answer = {0x01, code, 0x00, static_cast<std::uint8_t>(data.size())};
    answer.insert(answer.end(), data.begin(), data.end());
    answer.push_back(Check(answer, answer.size()));
    return answer;
}

// Gives 01 60 00 00 61, the check being 01 xor 60.
Bytes Failure()
{
    return Answer({}, 0x60);
}

// Reply tests for these names one by one; a name listed here without a branch there would be taken
// from the queue and leave the answer unchanged.
const char* const kFaults[] = {"badcheck", "notok",  "silence", "junk",        "lower",
                               "split",    "restart", "length",  "shortstatus", "random"};

} // namespace

std::string AcsReader::Hex(const Bytes& bytes, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// On failure out may still hold the pairs read before the bad one, which is why Input clears it.
// An empty text succeeds with no bytes.
bool AcsReader::ParseHex(const std::string& text, Bytes& out)
{
    out.clear();
    if (text.size() % 2)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
        // strtoul by itself takes a pair such as " 1" or "+1" as a number, so these characters are
        // refused separately.
        if (*end || pair.find_first_of(" +-xX") != std::string::npos)
            return false;
        out.push_back(static_cast<std::uint8_t>(value));
    }
    return true;
}

bool AcsReader::IsFault(const std::string& name)
{
    for (const char* known : kFaults) {
        if (name == known)
            return true;
    }
    return false;
}

// random_ is not reseeded, so the noise of later random faults goes on with its sequence across a
// reset.
void AcsReader::Reset(std::uint32_t credit, std::uint32_t seed)
{
    program_ = CardProgram(credit, seed);
    faults_.clear();
    log_.clear();
    commands_.clear();
    cardIn_ = true;
    silent_ = false;
    frame_.clear();
    inFrame_ = false;
}

std::vector<Bytes> AcsReader::Input(const std::uint8_t* data, std::size_t count)
{
    std::vector<Bytes> writes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t c = data[i];
        // An STX inside a frame starts it afresh, so a cut message followed by a whole one yields
        // just the whole one.
        if (c == 0x02) {
            frame_.clear();
            inFrame_ = true;
        } else if (c == 0x03 && inFrame_) {
            inFrame_ = false;
            Bytes message;
            if (!ParseHex(frame_, message))
                message.clear();
            // An empty frame is logged like one that is not hex; Handle then refuses both as
            // shorter than four bytes.
            log_.push_back(message.empty() ? "-" : Hex(message));
            for (Bytes& write : Reply(message))
                writes.push_back(std::move(write));
        } else if (inFrame_ && frame_.size() < 4096) {
            frame_ += static_cast<char>(c);
        }
    }
    return writes;
}

Bytes AcsReader::Handle(const Bytes& m)
{
    // LEN leaves out the three leading bytes and the check, hence the size minus 4. The size is
    // tested first because the other tests index into the message.
    if (m.size() < 4 || m[0] != 0x01 || Check(m, m.size() - 1) != m.back() || m[2] != m.size() - 4)
        return Failure();
    const std::uint8_t command = m[1];
    if (command == 0x01 && m.size() == 4) {
        Bytes data(16, 0x00);
        data[15] = cardIn_ ? 0x01 : 0x00; // byte 19 of the answer
        data.push_back(0x90);
        data.push_back(0x00);
        return Answer(data);
    }
    if (command == 0x02 && m.size() == 5 && (m[3] == 0x0C || m[3] == 0x0D))
        return Answer({0x90, 0x00});
    if (command == 0x80 && m.size() == 4) {
        if (!cardIn_)
            return Failure();
        // Power on is what clears the card's game state; power off, below, is just acknowledged.
        program_.Reset();
        return Answer({0x3B, 0x02, 0x14, 0x50, 0x90, 0x00});
    }
    if ((command == 0x81 && m.size() == 4) || (command == 0x03 && m.size() == 6))
        return Answer({0x90, 0x00});
    if (command == 0xA0 && m.size() >= 10 && cardIn_) {
        // 01 A0 LEN CLA INS P1 P2 LC [DATA] LE CHECK
        const std::size_t lc = m[7];
        // Three leading bytes, five of card header, LE and the check make ten around the LC data
        // bytes. This also keeps m[8 + lc] in range.
        if (m.size() != lc + 10)
            return Failure();
        Bytes apdu(m.begin() + 3, m.begin() + 7);
        if (lc != 0) {
            apdu.push_back(m[7]);
            apdu.insert(apdu.end(), m.begin() + 8, m.begin() + 8 + static_cast<std::ptrdiff_t>(lc));
        }
        if (m[8 + lc] != 0)
            apdu.push_back(m[8 + lc]);
        // Recorded before the exchange, so commands the card refuses are listed too.
        commands_.push_back(apdu);
        const Bytes reply = program_.Exchange(apdu);
        return reply.empty() ? Failure() : Answer(reply);
    }
    return Failure();
}

std::vector<Bytes> AcsReader::Reply(const Bytes& message)
{
    // The message is handled before silence and faults are looked at, so a command whose answer is
    // lost has still changed the card. While silent_ is set, queued faults stay queued.
    Bytes answer = Handle(message);
    if (silent_)
        return {};
    std::string fault;
    if (!faults_.empty()) {
        fault = faults_.front();
        faults_.pop_front();
    }
    if (fault == "silence")
        return {};
    if (fault == "random") {
        Bytes noise(1 + random_() % 64);
        for (auto& b : noise)
            b = static_cast<std::uint8_t>(random_());
        return {noise};
    }
    if (fault == "badcheck")
        answer.back() ^= 0x5A;
    if (fault == "notok") {
        answer[1] = 0x91;
        answer.back() = Check(answer, answer.size() - 1);
    }
    if (fault == "length") {
        answer[3] = static_cast<std::uint8_t>(answer[3] + 1);
        answer.back() = Check(answer, answer.size() - 1);
    }
    // Eight data bytes where a status answer has eighteen, so the answer ends before byte 19. It
    // replaces the answer to whatever message came.
    if (fault == "shortstatus")
        answer = Answer({0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x90, 0x00});

    std::string text;
    if (fault == "junk")
        text = "xyz 77 \r\n";
    // The literal is in two parts because the \x02 escape would otherwise swallow the hex digits
    // after it.
    if (fault == "restart")
        text = "\x02" "0190";
    text += '\x02';
    text += Hex(answer, fault != "lower");
    text += '\x03';
    const Bytes wire(text.begin(), text.end());
    if (fault != "split")
        return {wire};
    // An answer of 7 bytes is 16 characters on the wire: five writes of three and a last one of
    // one.
    std::vector<Bytes> pieces;
    for (std::size_t at = 0; at < wire.size(); at += 3)
        pieces.emplace_back(wire.begin() + static_cast<std::ptrdiff_t>(at),
                            wire.begin() + static_cast<std::ptrdiff_t>(std::min(at + 3, wire.size())));
    return pieces;
}

std::string AcsReader::Control(const std::string& line)
{
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "reset") {
        // Numbers missing from the line leave these defaults in place.
        unsigned long credit = kDefaultCredit, seed = 1;
        in >> credit >> seed;
        Reset(static_cast<std::uint32_t>(credit), static_cast<std::uint32_t>(seed));
        return "ok";
    }
    if (command == "stack") {
        std::string hex;
        Bytes codes;
        in >> hex;
        if (!ParseHex(hex, codes))
            return "error bad hex";
        program_.StackNextPack(codes);
        return "ok";
    }
    if (command == "script") {
        std::string rest;
        std::getline(in, rest);
        const std::size_t first = rest.find_first_not_of(' ');
        ScriptedAnswer entry;
        if (first == std::string::npos || !CardProgram::ParseScriptLine(rest.substr(first), entry))
            return "error bad script line";
        program_.Script(entry);
        return "ok";
    }
    if (command == "card" || command == "silent") {
        std::string value;
        in >> value;
        const bool on = value == "in" || value == "on";
        if (!on && value != "out" && value != "off")
            return "error " + command + " needs a value";
        (command == "card" ? cardIn_ : silent_) = on;
        return "ok";
    }
    if (command == "fault") {
        std::string name;
        int count = 1;
        in >> name >> count;
        if (!IsFault(name))
            return "error unknown fault " + name;
        // A count of zero or less queues nothing and still answers ok.
        for (int i = 0; i < count; ++i)
            faults_.push_back(name);
        return "ok";
    }
    if (command == "log") {
        std::string text = "ok " + std::to_string(log_.size());
        for (const std::string& m : log_)
            text += " " + m;
        return text;
    }
    if (command == "commands") {
        std::string text = "ok " + std::to_string(commands_.size());
        for (const Bytes& c : commands_)
            text += " " + Hex(c);
        return text;
    }
    if (command == "credit")
        return "ok " + std::to_string(program_.Credit());
    return "error unknown command";
}

} // namespace CardSim
