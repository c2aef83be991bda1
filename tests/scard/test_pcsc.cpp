// The PC/SC reader over the test winscard.dll: finding the reader, connecting
// and reconnecting, the transmit contract, and whole hands of both games.
// ctest: ENVIRONMENT WINEDLLOVERRIDES=winscard=n,b
// ctest: RESOURCE_LOCK winscard
// ctest: FIXTURES_REQUIRED winscard
#include "lib/LwSystemLibrary.h"
#include "scard/CardBytes.h"
#include "scard/Hands.h"
#include "scard/TransmitCases.h"
#include "scard/WinscardFiles.h"
#include "smartcard/LwPCSC.h"
#include "smartcard/SmartCardCommands.h"
#include "support/GuiHarness.h"
#include "support/WideText.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace ScardTest;
using LwLibrary::LwPCSC;
using LwLibrary::SmartCardReader;

namespace {

// Each test writes a text script of settings for a simulated card service, opens a reader with
// LwPCSC::Create, works it through Connect and the card commands, and then reads back the logged
// calls. The settings have to be written before the reader is created. The checks compare
// arguments, result codes and the number and order of calls, so they show what reached the service
// as well as what the reader returned. Calls made by a reader's destructor are checked after its
// scope has ended or after a reset.
const std::string kTwoReaders = "reader Alpha Reader\nreader Beta Reader 2\n";

// An empty list gives false, so a check through this also fails when the call was not logged at
// all.
bool Contains(const std::vector<std::string>& calls, const std::string& part)
{
    return std::any_of(calls.begin(), calls.end(),
                       [&](const std::string& call) { return call.find(part) != std::string::npos; });
}

// A logged call ends in its result code, so "-> 00000000" counts and "-> 8010000C" does not. The
// length is tested first because size() - 8 would wrap around on a shorter line.
std::size_t Succeeded(const std::vector<std::string>& calls)
{
    return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
        return call.size() >= 8 && call.compare(call.size() - 8, 8, "00000000") == 0;
    }));
}

// Taking the protocol by value gives a constant such as kProtocolT0 an address to pass. Anything
// written through the pointer stays in this copy.
bool Connect(LwLibrary::LwSmartCard& reader, std::uint32_t protocol)
{
    return reader.Connect(&protocol);
}

// The path is lowered because Windows paths ignore case; the caller must lower the path it
// compares with too.
std::wstring ModulePath(HMODULE module)
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring text(path, length);
    CharLowerW(&text[0]);
    return text;
}

} // namespace

// An empty wanted name takes the first reader and is filled in with its name; a failed open leaves
// the name as it was.
TEST_CASE("LwPCSC opens the wanted reader or the first, and nothing without one")
{
    struct Case {
        const char* name;
        std::string settings;
        // Passed to Create by reference, so nameAfter can differ from it.
        std::wstring wanted;
        bool open;
        std::wstring nameAfter;
        std::string statusReader; // the reader whose state was asked; empty: none
        bool serviceAsked;
    };
    // "pcsc:Beta Reader" is the beginning of an existing name, "Beta Reader 2", and must still not
    // match. The reader in an unknown state is asked for its state but not opened, so statusReader
    // is set there while open is false.
    const Case cases[] = {
        {"no reader", "", L"", false, L"", "", true},
        {"two readers, no wanted name: the first", kTwoReaders, L"", true, L"pcsc:Alpha Reader", "Alpha Reader",
         true},
        {"the wanted reader matched exactly", kTwoReaders, L"pcsc:Beta Reader 2", true, L"pcsc:Beta Reader 2",
         "Beta Reader 2", true},
        {"a wanted reader that is not there", kTwoReaders, L"pcsc:Beta Reader", false, L"pcsc:Beta Reader", "",
         true},
        {"a name without pcsc: never asks the service", kTwoReaders, L"Alpha Reader", false, L"Alpha Reader", "",
         false},
        {"a reader in an unknown state", kTwoReaders + "unknown 1\n", L"", false, L"", "Alpha Reader", true},
        {"a reader without a card still opens", "reader Alpha Reader\ncard 0\n", L"", true, L"pcsc:Alpha Reader",
         "Alpha Reader", true},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        // The counts below are for one case alone, so the files are made anew inside the loop.
        WinscardFiles files;
        files.Write(c.settings);
        TestSupport::DialogAnswerer answers;
        std::wstring name = c.wanted;
        {
            // The reader lives in this block so that its destructor has released the context
            // before the calls are counted.
            SmartCardReader reader = LwPCSC::Create(name);
            CHECK((reader != nullptr) == c.open);
            if (reader)
                CHECK(reader->IsOpen());
        }
        CHECK(name == c.nameAfter);
        CHECK(answers.SeenDialogs().empty());
        CHECK(answers.UnexpectedCount() == 0);

        const auto status = files.Calls("SCardGetStatusChangeW");
        if (c.statusReader.empty()) {
            CHECK(status.empty());
        } else {
            REQUIRE(status.size() == 1);
            // With timeout=0 the call returns at once instead of waiting for a change, and
            // current=0 tells the service that the caller knows no state yet. The closing quote
            // keeps a longer reader name from matching.
            CHECK(Contains(status, "timeout=0 reader=\"" + c.statusReader + "\" current=0 "));
        }
        // Whatever the outcome, the service's list and context are given back.
        const auto established = files.Calls("SCardEstablishContext");
        CHECK(established.size() == (c.serviceAsked ? 1u : 0u));
        CHECK(files.Calls("SCardReleaseContext").size() == established.size());
        // A list call that fails hands out no memory, so frees are matched against the successful
        // calls rather than against the total.
        CHECK(files.Calls("SCardFreeMemory").size() == Succeeded(files.Calls("SCardListReadersW")));
        // Opening a reader leaves the card alone; the connection is made later, by Connect.
        CHECK(files.Calls("SCardConnectW").empty());
    }
}

TEST_CASE("winscard.dll is loaded from the system folder, never from beside the program")
{
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring beside(exe);
    // Cutting after the last backslash keeps the separator: C:\t\a.exe becomes C:\t\winscard.dll.
    beside = beside.substr(0, beside.find_last_of(L'\\') + 1) + L"winscard.dll";
    // The built copy sits beside the test programs and would answer with no reader.
    REQUIRE(GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES);

    WinscardFiles files;
    files.Write("reader Alpha Reader\n");
    std::wstring name;
    SmartCardReader reader = LwPCSC::Create(name);
    REQUIRE(reader);
    // GetModuleHandleW finds a module that is already loaded and loads nothing itself, so this is
    // the library the reader brought in.
    const HMODULE loaded = GetModuleHandleW(L"winscard.dll");
    REQUIRE(loaded);
    std::wstring system = LwLibrary::SystemLibraryPath(L"winscard.dll");
    CharLowerW(&system[0]);
    CHECK(ModulePath(loaded) == system);

    SUBCASE("the games' own call finds it too")
    {
        // The first reader is given up before the second way of opening one is tried.
        reader.reset();
        SmartCardReader any = LwLibrary::OpenSmartCardReader();
        CHECK(any);
    }
}

// doctest runs the body from the top for each subcase, so each starts with its own files and an
// empty table of calls to count.
TEST_CASE("Connecting, reconnecting and disconnecting the card")
{
    WinscardFiles files;

    SUBCASE("connect twice: the second reconnects, powering the card down and up")
    {
        files.Write("reader Alpha Reader\n");
        std::wstring name;
        SmartCardReader reader = LwPCSC::Create(name);
        REQUIRE(reader);
        // An open reader has no connection yet, so no card is reported before the first Connect.
        CHECK_FALSE(reader->IsCardPresent());
        REQUIRE(Connect(*reader, LwLibrary::kProtocolT0));
        CHECK(reader->GetLastError() == 0);
        CHECK(reader->IsCardPresent());
        // The same protocol on an open connection goes through SCardReconnect, which is why
        // SCardConnectW is still counted once below.
        REQUIRE(Connect(*reader, LwLibrary::kProtocolT0));
        const auto connects = files.Calls("SCardConnectW");
        REQUIRE(connects.size() == 1);
        // These are the winscard values: share=2 is shared access and protocols=1 is T=0.
        CHECK(Contains(connects, "reader=\"Alpha Reader\" share=2 protocols=1 -> 00000000"));
        const auto reconnects = files.Calls("SCardReconnect");
        REQUIRE(reconnects.size() == 1);
        // init=2 unpowers the card, so the second connect starts it afresh.
        CHECK(Contains(reconnects, "share=2 protocols=1 init=2 -> 00000000"));

        reader->Disconnect();
        CHECK_FALSE(reader->IsCardPresent());
        // With no connection left this makes no service call: the count below stays at 1.
        reader->Disconnect();
        const auto disconnects = files.Calls("SCardDisconnect");
        REQUIRE(disconnects.size() == 1);
        CHECK(Contains(disconnects, "disposition=2 -> 00000000"));

        // After a disconnect the next connect connects anew.
        REQUIRE(Connect(*reader, LwLibrary::kProtocolT0));
        CHECK(files.Calls("SCardConnectW").size() == 2);
    }
    SUBCASE("direct access reconnects without touching the card")
    {
        files.Write("reader Alpha Reader\n");
        std::wstring name;
        SmartCardReader reader = LwPCSC::Create(name);
        REQUIRE(reader);
        REQUIRE(Connect(*reader, LwLibrary::kProtocolT0));
        // Another protocol disconnects first.
        REQUIRE(Connect(*reader, LwLibrary::kProtocolDirect));
        REQUIRE(Connect(*reader, LwLibrary::kProtocolDirect));
        const auto connects = files.Calls("SCardConnectW");
        REQUIRE(connects.size() == 2);
        // Only the second connect is looked at here: share=3 is direct access, which agrees on no
        // card protocol, hence protocols=0.
        CHECK(Contains({connects[1]}, "share=3 protocols=0 -> 00000000"));
        // The one disconnect comes from the change from T=0 to direct; the repeated direct connect
        // adds none.
        CHECK(files.Calls("SCardDisconnect").size() == 1);
        const auto reconnects = files.Calls("SCardReconnect");
        REQUIRE(reconnects.size() == 1);
        // init=0 leaves the card as it is, unlike the init=2 of a T=0 reconnect.
        CHECK(Contains(reconnects, " share=3 protocols=0 init=0 -> 00000000"));
    }
    SUBCASE("T=1")
    {
        files.Write("reader Alpha Reader\n");
        std::wstring name;
        SmartCardReader reader = LwPCSC::Create(name);
        REQUIRE(reader);
        REQUIRE(Connect(*reader, LwLibrary::kProtocolT1));
        CHECK(Contains(files.Calls("SCardConnectW"), "share=2 protocols=2 -> 00000000"));
    }
    SUBCASE("no card: the connect fails and nothing is sent")
    {
        files.Write("reader Alpha Reader\ncard 0\n");
        std::wstring name;
        SmartCardReader reader = LwPCSC::Create(name);
        REQUIRE(reader);
        CHECK_FALSE(Connect(*reader, LwLibrary::kProtocolT0));
        // This is winscard's code for no smart card in the reader.
        CHECK(reader->GetLastError() == 0x8010000Cu);
        CHECK_FALSE(reader->IsCardPresent());
        // A status of 0 means that no answer came from a card, as opposed to a status word such as
        // 9000 that a card returns.
        CHECK(ReadCredit(*reader).status == 0);
        // Direct access needs no card, and still finds none.
        CHECK(Connect(*reader, LwLibrary::kProtocolDirect));
        CHECK_FALSE(reader->IsCardPresent());
        CHECK(files.Calls("SCardTransmit").empty());
    }
    SUBCASE("a status call that fails means no card")
    {
        // The connect itself still succeeds; it is the later question about the card that fails,
        // and that alone must keep the command from being sent.
        files.Write("reader Alpha Reader\nstatusfails 1\n");
        std::wstring name;
        SmartCardReader reader = LwPCSC::Create(name);
        REQUIRE(reader);
        CHECK(Connect(*reader, LwLibrary::kProtocolT0));
        CHECK_FALSE(reader->IsCardPresent());
        CHECK(ReadCredit(*reader).status == 0);
        CHECK(files.Calls("SCardTransmit").empty());
    }
    SUBCASE("the reader's name survives the status calls")
    {
        files.Write("reader Alpha Reader\n");
        std::wstring name;
        SmartCardReader reader = LwPCSC::Create(name);
        REQUIRE(reader);
        REQUIRE(Connect(*reader, LwLibrary::kProtocolT0));
        for (int i = 0; i < 3; ++i)
            CHECK(reader->IsCardPresent());
        // A change of protocol goes through a new SCardConnectW, which needs the stored name
        // again. A name changed by the status calls would show in its reader= part.
        REQUIRE(Connect(*reader, LwLibrary::kProtocolT1));
        CHECK(Contains(files.Calls("SCardConnectW"), "reader=\"Alpha Reader\" share=2 protocols=2"));
    }
    SUBCASE("deleting the reader powers the card down and gives the context back")
    {
        files.Write("reader Alpha Reader\n");
        std::wstring name;
        SmartCardReader reader = LwPCSC::Create(name);
        REQUIRE(reader);
        REQUIRE(Connect(*reader, LwLibrary::kProtocolT0));
        reader.reset();
        const auto log = files.Log();
        // Without two entries, log.size() - 2 would wrap around and index far outside the log.
        REQUIRE(log.size() >= 2);
        // The order matters: the card handle belongs to the context, so it has to be given back
        // first.
        CHECK(log[log.size() - 2].compare(0, 16, "SCardDisconnect ") == 0);
        CHECK(log[log.size() - 2].find(" disposition=2 -> 00000000") != std::string::npos);
        CHECK(log.back().compare(0, 19, "SCardReleaseContext") == 0);
    }
}

TEST_CASE("The PC/SC reader keeps the transmit contract")
{
    for (const TransmitCase& c : TransmitCases()) {
        CAPTURE(std::string(c.name));
        WinscardFiles files;
        std::string settings = "reader Alpha Reader\n";
        // Scripted answers become settings lines, because the card is simulated behind the service
        // and not in an object the test holds.
        for (const CardSim::ScriptedAnswer& entry : c.script)
            settings += WinscardFiles::Script(entry);
        files.Write(settings);
        std::wstring name;
        SmartCardReader reader = LwPCSC::Create(name);
        REQUIRE(reader);
        REQUIRE(Connect(*reader, LwLibrary::kProtocolT0));
        // The sent commands are passed as a function and not as a value, so they can be read after
        // the check has transmitted.
        CheckTransmitCase(c, *reader, [&] { return files.Sent(); });
        // Every command goes out with the T=0 send header.
        for (const std::string& call : files.Calls("SCardTransmit"))
            CHECK(call.find(" protocol=1 ") != std::string::npos);
    }
    SUBCASE("a failed exchange leaves the service's code")
    {
        WinscardFiles files;
        // A scripted status of 0 makes the exchange itself fail, so no status word comes back.
        // ReadCredit then reports 0 and the service's own code is found in GetLastError.
        files.Write("reader Alpha Reader\n" + WinscardFiles::Script(Answer(0x1A, {}, 0)));
        std::wstring name;
        SmartCardReader reader = LwPCSC::Create(name);
        REQUIRE(reader);
        REQUIRE(Connect(*reader, LwLibrary::kProtocolT0));
        CHECK(ReadCredit(*reader).status == 0);
        CHECK(reader->GetLastError() == 0x80100016u);
    }
}

TEST_CASE("A hand of each game through PC/SC, the credit kept on the card")
{
    WinscardFiles files;
    std::string settings = "reader Alpha Reader\ncredit 500\nseed 4\n";
    // Stacked packs fix the cards, so the hand and its result, 500 to 510, are the same on each
    // run.
    for (const Bytes& pack : BlackjackPacks())
        settings += WinscardFiles::Stack(pack);
    files.Write(settings);
    {
        std::wstring name;
        SmartCardReader reader = LwPCSC::Create(name);
        REQUIRE(reader);
        REQUIRE(Connect(*reader, LwLibrary::kProtocolT0));
        PlayBlackjackHand(*reader);
    }
    // Written back when the card was disconnected.
    CHECK(files.State().find("credit 510") != std::string::npos);

    // The credit is set to 500 again, so the 502 below counts from there and not from the 510 of
    // the first hand.
    settings = "reader Alpha Reader\ncredit 500\n";
    for (const Bytes& pack : PokerPacks())
        settings += WinscardFiles::Stack(pack);
    files.Write(settings);
    {
        std::wstring name;
        SmartCardReader reader = LwPCSC::Create(name);
        REQUIRE(reader);
        REQUIRE(Connect(*reader, LwLibrary::kProtocolT0));
        // A game's start connects again: the card is powered down and up.
        REQUIRE(Connect(*reader, LwLibrary::kProtocolT0));
        PlayPokerHandWithDoubleUp(*reader);
    }
    CHECK(files.State().find("credit 502") != std::string::npos);
    // No settings are written before this third reader, and they still say 500. Reading 502 shows
    // that the credit came from what the card kept.
    std::wstring name;
    SmartCardReader again = LwPCSC::Create(name);
    REQUIRE(again);
    REQUIRE(Connect(*again, LwLibrary::kProtocolT0));
    CHECK(ReadCredit(*again).credit == 502);
}

TEST_CASE("Random answers through PC/SC stay inside what the card sent")
{
    // A fixed seed gives the same answers on each run, so a failure can be repeated.
    std::mt19937 random(99);
    WinscardFiles files;
    std::string settings = "reader Alpha Reader\n";
    std::vector<Bytes> given;
    for (int i = 0; i < 300; ++i) {
        // The length includes the two status bytes. Up to 13 bytes leave at most 11 of data, too
        // few for a stand, so it takes the tenth answers, of 0 to 1024 bytes, to get one accepted.
        const std::size_t length = i % 10 == 0 ? random() % 1025 : random() % 14;
        Bytes answer(length);
        for (std::uint8_t& b : answer)
            b = static_cast<std::uint8_t>(random());
        // Every third answer long enough gets a good status: 9000 for i = 3, 9002 for i = 6.
        // Multiples of 30 are long as well and end in 9002.
        if (length >= 2 && i % 3 == 0) {
            answer[length - 2] = 0x90;
            answer[length - 1] = static_cast<std::uint8_t>(i % 2 ? 0x00 : 0x02);
        }
        // Kept in the order of the script, so that the n-th stand below is compared with the n-th
        // answer.
        given.push_back(answer);
        settings += WinscardFiles::Script(Raw(0x34, answer));
    }
    files.Write(settings);
    std::wstring name;
    SmartCardReader reader = LwPCSC::Create(name);
    REQUIRE(reader);
    REQUIRE(Connect(*reader, LwLibrary::kProtocolT0));
    int accepted = 0;
    for (const Bytes& answer : given) {
        const BlackjackStandReply stand = BlackjackStand(*reader);
        const Bytes data = DataOf(answer);
        if (stand.accepted) {
            ++accepted;
            // REQUIRE and not CHECK, because the next line reads the first eight bytes.
            REQUIRE(data.size() >= 12);
            CHECK(Bytes(stand.dealer.begin(), stand.dealer.end()) == Bytes(data.begin(), data.begin() + 8));
        } else {
            // A refused answer must leave none of its bytes in the reply.
            CHECK(stand.dealer == std::array<std::uint8_t, 8>{});
            CHECK(stand.winnings == 0);
        }
        // doctest cannot take || apart, so the whole condition stands in its own parentheses.
        CHECK((stand.status == 0 || stand.status == StatusOf(answer)));
    }
    // A reader that refused everything would pass the checks in the loop; this rules it out.
    CHECK(accepted > 0);
}
