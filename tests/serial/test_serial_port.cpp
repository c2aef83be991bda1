// The ACS reader on a serial port, against the simulated reader on a pty
// that the prefix's COM1: (or another port) leads to: finding it by name,
// the messages on the wire, whole hands of both games, the transmit
// contract, the card taken out, and every fault of the reader's answers.
// ctest: SERVER reader
// ctest: RESOURCE_LOCK serialports
#include "scard/CardBytes.h"
#include "scard/Hands.h"
#include "scard/TransmitCases.h"
#include "serial/ReaderSimulator.h"
#include "smartcard/LwMouse.h"
#include "smartcard/SmartCardCommands.h"
#include "support/WideText.h"

#include <doctest/doctest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace ScardTest;
using LwLibrary::LwMouse;
using LwLibrary::SmartCardReader;
using SerialTest::ReaderSimulator;

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time cannot upset the time limits checked with
// it.
double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// These are messages as the simulator logs them: upper-case hex without STX and ETX. The third
// byte counts the data and the last is the XOR of those before it. For kSelectT0 that is one data
// byte, 0C, and 01 ^ 02 ^ 01 ^ 0C = 0E.
const std::string kStatus = "01010000";
const std::string kSelectT0 = "0102010C0E";
const std::string kSelectT1 = "0102010D0F";
const std::string kPowerOn = "01800081";
const std::string kPowerOff = "01810080";
const std::string kSetSpeed = "010302000101";

// A braced list cannot stand to the right of == in an expression, so the checks build their
// expected log through this call.
std::vector<std::string> Strings(std::initializer_list<std::string> list)
{
    return list;
}

// Type 1 asks for the serial reader. The name goes in as the wish and comes back as the name of
// the reader found.
SmartCardReader SerialReader(std::wstring& name)
{
    return LwMouse::Create(name, 1);
}

// An empty name allows any of the ports; the name that comes back is dropped.
SmartCardReader SerialReader()
{
    std::wstring any;
    return SerialReader(any);
}

// Expects the simulator to be on a port already. The REQUIREs end the test case here if there is
// no reader, since the callers use the result without a check.
SmartCardReader ConnectedReader(ReaderSimulator& simulator)
{
    SmartCardReader reader = SerialReader();
    REQUIRE(reader);
    const std::uint32_t protocol = LwLibrary::kProtocolT0;
    REQUIRE(reader->Connect(&protocol));
    simulator.Do("reset"); // the log starts with the next command
    return reader;
}

} // namespace

TEST_CASE("The serial reader is found on the port its name allows")
{
    ReaderSimulator simulator;
    struct Case {
        const char* what;
        std::wstring name;
        int port;          // where the simulator's link is
        std::wstring found; // empty: no reader
        std::size_t messages;
    };
    // The port column says where the simulator is, the name which ports may be tried. With COM3
    // asked for and the simulator on COM1, it gets no message at all, which shows that COM1 was
    // not tried; with an empty name and the simulator on COM4, the search has to go past three
    // ports that give no reader.
    const Case cases[] = {
        {"any name finds COM1", L"", 1, L"COM1:ACS USB", 1},
        {"any name goes on to COM4", L"", 4, L"COM4:ACS USB", 1},
        {"the USB name tries all four ports", L"USB :ACS USB", 3, L"COM3:ACS USB", 1},
        {"COM0 stands for any port", L"COM0:ACS USB", 2, L"COM2:ACS USB", 1},
        {"COM3 tries COM3", L"COM3:ACS USB", 3, L"COM3:ACS USB", 1},
        {"COM3 tries only COM3", L"COM3:ACS USB", 1, L"", 0},
        {"a port that does not exist: no port at all", L"COM7:ACS USB", 1, L"", 0},
        {"no digit: no port at all", L"COMX:ACS USB", 1, L"", 0},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.what));
        simulator.Reset();
        // Must follow Reset, which ends by putting the simulator on COM1.
        simulator.Do("port " + std::to_string(c.port));
        // A copy, because Create writes the found name into it, while a failed search must leave
        // it as it was asked.
        std::wstring name = c.name;
        const auto start = Clock::now();
        SmartCardReader reader = SerialReader(name);
        CHECK(SecondsSince(start) < 1.0);
        CHECK(static_cast<bool>(reader) == !c.found.empty());
        if (reader)
            CHECK(name == c.found);
        else
            CHECK(name == c.name);
        // Found with one status message; the port is closed again.
        CHECK(simulator.Log() == std::vector<std::string>(c.messages, kStatus));
    }
}

TEST_CASE("No serial port is opened where none may be, and a silent one gives up")
{
    // The simulator runs on beside the test while doctest enters the test case anew for each
    // subcase, so each one begins with its own Reset.
    ReaderSimulator simulator;
    SUBCASE("the USB reader's type never opens a serial port")
    {
        simulator.Reset();
        // COM1 in the name does not help here: type 0 goes to the USB search, and this finder
        // reports no device.
        for (std::wstring name : {L"", L"COM1:ACS USB", L"USB :ACS USB"}) {
            CHECK_FALSE(LwMouse::Create(name, 0, [](std::wstring&) { return false; }));
        }
        CHECK(simulator.Log().empty());
    }

    SUBCASE("a silent reader gives no reader once the port's time-outs have passed")
    {
        simulator.Reset();
        simulator.Do("silent on");
        const auto start = Clock::now();
        std::wstring name = L"COM1:ACS USB";
        CHECK_FALSE(SerialReader(name));
        const double waited = SecondsSince(start);
        MESSAGE("a silent reader took " << waited << " s");
        CHECK(waited < 7.0);
        // One status message in the log means the search did not ask the silent reader a second
        // time.
        CHECK(simulator.Log() == Strings({kStatus}));
    }

    SUBCASE("a name of another reader opens no serial port")
    {
        simulator.Reset();
        for (std::wstring name : {L"pcsc:Desk Reader", L"COM1:Other Reader", L"COM1"}) {
            CHECK_FALSE(SerialReader(name));
        }
        CHECK(simulator.Log().empty());
    }

    SUBCASE("what the games ask for never opens a serial port")
    {
        simulator.Reset();
        // The result does not matter, as it depends on the other readers present; the empty log is
        // the proof.
        LwLibrary::OpenSmartCardReader();
        CHECK(simulator.Log().empty());
    }
}

TEST_CASE("Connecting selects the protocol, powers the card up and speeds the line up")
{
    ReaderSimulator simulator;
    simulator.Reset();
    SmartCardReader reader = SerialReader();
    REQUIRE(reader);
    CHECK(reader->IsOpen());
    // Drops the status message of the search, so the log below holds what Connect sends.
    simulator.Do("reset");

    const std::uint32_t t0 = LwLibrary::kProtocolT0, t1 = LwLibrary::kProtocolT1, other = 7;
    REQUIRE(reader->Connect(&t0));
    CHECK(simulator.Log() == Strings({kSelectT0, kPowerOn, kSetSpeed}));
    // The reader's own speed is asked for, so this shows that the speed message took effect and
    // was not just sent.
    CHECK(simulator.Number("speed") == 57600);
    CHECK(reader->IsCardPresent());

    // Already open: nothing is sent.
    simulator.Do("reset");
    // The open connection is kept as it is: Connect succeeds, but T1 is not selected although it
    // was asked for.
    CHECK(reader->Connect(&t1));
    CHECK(simulator.Log().empty());

    reader->Disconnect();
    CHECK(simulator.Log() == Strings({kPowerOff}));
    CHECK_FALSE(reader->IsCardPresent());
    reader->Disconnect(); // harmless when closed
    // The log still holds a single power-down, so neither the presence question on the closed
    // reader nor the second Disconnect sent anything.
    CHECK(simulator.Log() == Strings({kPowerOff}));

    // A new connection starts at 9600 and selects again.
    simulator.Do("reset");
    REQUIRE(reader->Connect(&t1));
    CHECK(simulator.Log() == Strings({kSelectT1, kPowerOn, kSetSpeed}));
    reader->Disconnect();

    SUBCASE("an unknown protocol fails and closes the port")
    {
        simulator.Do("reset");
        CHECK_FALSE(reader->Connect(&other));
        // No selection goes out for protocol 7. The power-down comes from closing the port again.
        CHECK(simulator.Log() == Strings({kPowerOff}));
        CHECK_FALSE(reader->IsCardPresent());
    }
    SUBCASE("a power-up the reader refuses still connects, at the slow speed")
    {
        simulator.Do("reset");
        simulator.Do("card out");
        CHECK(reader->Connect(&t0));
        // With the power-up refused, the speed message is left out and the line stays at 9600, yet
        // Connect reports success. Callers learn about the card from IsCardPresent.
        CHECK(simulator.Log() == Strings({kSelectT0, kPowerOn}));
        CHECK(simulator.Number("speed") == 9600);
        CHECK_FALSE(reader->IsCardPresent());
    }
    SUBCASE("a refused protocol selection fails")
    {
        simulator.Do("reset");
        simulator.Do("fault notok");
        CHECK_FALSE(reader->Connect(&t0));
        // The failed selection ends the sequence: no power-up, just the power-down on closing.
        CHECK(simulator.Log() == Strings({kSelectT0, kPowerOff}));
    }
    SUBCASE("the reader is powered down when it is deleted")
    {
        REQUIRE(reader->Connect(&t0));
        simulator.Do("reset");
        reader.reset();
        CHECK(simulator.Log() == Strings({kPowerOff}));
    }
}

TEST_CASE("Whole hands of both games through the serial reader")
{
    ReaderSimulator simulator;
    simulator.Reset();
    // Packs have to be stacked after this call, because it ends by resetting the simulator.
    SmartCardReader reader = ConnectedReader(simulator);
    SUBCASE("blackjack")
    {
        for (const Bytes& pack : BlackjackPacks())
            simulator.Do("stack " + Hex(pack));
        PlayBlackjackHand(*reader);
    }
    SUBCASE("poker with a double-up")
    {
        for (const Bytes& pack : PokerPacks())
            simulator.Do("stack " + Hex(pack));
        PlayPokerHandWithDoubleUp(*reader);
    }
    CHECK(reader->GetLastError() == 0);
}

TEST_CASE("The serial reader keeps the transmit contract")
{
    ReaderSimulator simulator;
    simulator.Reset();
    SmartCardReader reader = ConnectedReader(simulator);
    // One connection serves all the cases. The reset before each clears the command log, and the
    // script lines follow it so that they are in place when the case is transmitted.
    for (const TransmitCase& c : TransmitCases()) {
        CAPTURE(std::string(c.name));
        simulator.Do("reset");
        for (const CardSim::ScriptedAnswer& entry : c.script)
            simulator.Do("script " + CardSim::CardProgram::FormatScriptLine(entry));
        // The commands are fetched when the check calls for them, not now, when nothing has been
        // transmitted yet.
        CheckTransmitCase(c, *reader, [&] {
            std::vector<Bytes> sent;
            for (const std::string& command : simulator.Commands())
                sent.push_back(FromHex(command));
            return sent;
        });
    }
}

TEST_CASE("A card taken out, and status answers that say nothing")
{
    ReaderSimulator simulator;
    simulator.Reset();
    SmartCardReader reader = ConnectedReader(simulator);
    CHECK(reader->IsCardPresent());
    // Nothing tells the open reader about the change, so IsCardPresent has to ask with a status
    // message of its own.
    simulator.Do("card out");
    CHECK_FALSE(reader->IsCardPresent());
    // A missing card is a proper answer, not an error.
    CHECK(reader->GetLastError() == 0);
    simulator.Do("card in");
    CHECK(reader->IsCardPresent());

    struct Case {
        const char* fault;
        std::uint32_t error;
    };
    // A status answer that is valid but too short says nothing of the card and leaves the error at
    // 0; one that fails the answer check also sets kErrorAnswer. Both count as no card.
    const Case cases[] = {
        {"shortstatus", 0}, // too short to hold byte 19
        {"badcheck", LwMouse::kErrorAnswer},
        {"notok", LwMouse::kErrorAnswer},
        {"length", LwMouse::kErrorAnswer},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.fault));
        simulator.Do(std::string("fault ") + c.fault);
        CHECK_FALSE(reader->IsCardPresent());
        CHECK(reader->GetLastError() == c.error);
        // A fault spoils one answer. The next status is read well without connecting again.
        CHECK(reader->IsCardPresent());
    }
}

TEST_CASE("Every fault of an answer gives its failure, and the next command works")
{
    ReaderSimulator simulator;
    simulator.Reset();
    SmartCardReader reader = ConnectedReader(simulator);
    struct Case {
        const char* fault;
        bool accepted;
        std::uint32_t error;
    };
    // The first four faults change the shape of the text around an intact answer, which the
    // decoder copes with. The next three spoil the answer itself, and silence, where none arrives,
    // has an error code of its own.
    const Case cases[] = {
        {"junk", true, 0},
        {"lower", true, 0},
        {"split", true, 0},
        {"restart", true, 0},
        {"badcheck", false, LwMouse::kErrorAnswer},
        {"notok", false, LwMouse::kErrorAnswer},
        {"length", false, LwMouse::kErrorAnswer},
        {"silence", false, LwMouse::kErrorCommand},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.fault));
        simulator.Do(std::string("fault ") + c.fault);
        const auto start = Clock::now();
        const CreditReply reply = ReadCredit(*reader);
        CHECK(SecondsSince(start) < 7.0);
        CHECK(reply.accepted == c.accepted);
        // Read before the next command, which would replace the error of this one.
        CHECK(reader->GetLastError() == c.error);
        if (c.accepted)
            CHECK(reply.credit == 500);
        // 500 is the fresh card's credit. Reading it right shows that no rest of the faulty answer
        // was taken for the new one.
        const CreditReply next = ReadCredit(*reader);
        CHECK(next.accepted);
        CHECK(next.credit == 500);
    }

    SUBCASE("random bytes for answers: every command ends, none is taken for an answer")
    {
        const auto start = Clock::now();
        for (int i = 0; i < 40; ++i) {
            simulator.Do("fault random");
            CHECK_FALSE(ReadCredit(*reader).accepted);
        }
        MESSAGE("40 commands with random answers took " << SecondsSince(start) << " s");
        // Allows one second a command on average, so noise must not make the reader wait as long
        // as silence may.
        CHECK(SecondsSince(start) < 40 * 1.0);
        CHECK(ReadCredit(*reader).credit == 500);
    }
}
