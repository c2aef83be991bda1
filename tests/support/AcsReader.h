// The card reader of the ACS kind, simulated for the tests: it takes the
// bytes the program writes to the reader's port and gives the bytes the
// reader writes back, with the casino card program (CardProgram.h) as the
// card. Plain C++, so that it runs both behind a Linux pty (the serial
// reader's simulator, tests/fixtures/ReaderSim.cpp) and behind a named pipe
// in a test program (the USB device).
//
// The reader's messages travel as upper-case hex text between STX and ETX,
// the last byte the XOR of the others. It answers 01 90 00 LEN DATA CHECK
// (LEN counting the data and the status word); a message it cannot take is
// answered 01 60 00 00 with its check.
//   status 01 01 00 00: sixteen bytes, the last (answer byte 19) 01 while a
//     card is in, then 90 00
//   select protocol 01 02 01 0C|0D, power off 01 81 00, set speed
//     01 03 02 00 01: 90 00
//   power on 01 80 00: the card's answer to reset, then 90 00 (fails with no
//     card); the card program is power-cycled
//   card command 01 A0 LC+6 CLA INS P1 P2 LC [DATA] LE: to the card as the
//     shared command code sends it (LC and data only when LC is not 0, LE
//     only when it is not 0); its answer (data, SW1 SW2) is the answer's data
//
// Faults, each for the next answer: badcheck (wrong check byte), notok (byte
// 1 is not 0x90), silence (no answer), junk (junk before STX), lower
// (lower-case digits), split (in pieces of three bytes), restart (a cut
// frame, then the answer after a second STX), length (byte 3 disagrees with
// the length, the check right), shortstatus (a status answer of 12 bytes),
// random (random bytes, no frame).
#pragma once

#include "support/CardProgram.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace CardSim {

class AcsReader {
public:
    using Bytes = std::vector<std::uint8_t>;

    AcsReader() { Reset(kDefaultCredit, 1); }

    // Bytes from the program; what the reader writes back, write by write
    // (a split answer comes as several).
    std::vector<Bytes> Input(const std::uint8_t* data, std::size_t count);

    // A fresh card program, the card in, no faults, the log empty.
    void Reset(std::uint32_t credit, std::uint32_t seed);
    CardProgram& Card() { return program_; }
    void SetCardIn(bool in) { cardIn_ = in; }
    void SetSilent(bool silent) { silent_ = silent; }
    static bool IsFault(const std::string& name);
    void AddFault(const std::string& name) { faults_.push_back(name); }
    // Every message received, decoded, as upper-case hex ("-" for one that
    // is no hex text), in order.
    const std::vector<std::string>& Log() const { return log_; }
    // The commands that reached the card, as the card took them.
    const std::vector<Bytes>& CardCommands() const { return commands_; }

    // One control line (the simulator's control port: see ReaderSim.cpp);
    // its answer line.
    std::string Control(const std::string& line);

    static std::string Hex(const Bytes& bytes, bool upper = true);
    static bool ParseHex(const std::string& text, Bytes& out);

private:
    Bytes Handle(const Bytes& message);
    std::vector<Bytes> Reply(const Bytes& message);

    CardProgram program_;
    std::string frame_;
    bool inFrame_ = false;
    bool cardIn_ = true;
    bool silent_ = false;
    std::deque<std::string> faults_;
    std::vector<std::string> log_;
    std::vector<Bytes> commands_;
    std::minstd_rand random_{20261219};
};

} // namespace CardSim
