// The ACS reader as a USB device. Wine has no device of the reader's class,
// so the system's search finds none and the games get the PC/SC reader (the
// test winscard.dll); the reader itself is proven against a device of the
// test's own: a named pipe served by the simulated reader, read eight bytes
// at a time as the USB device is.
// ctest: ENVIRONMENT WINEDLLOVERRIDES=winscard=n,b
// ctest: RESOURCE_LOCK winscard
// ctest: FIXTURES_REQUIRED winscard
#include "lib/LwHandle.h"
#include "scard/CardBytes.h"
#include "scard/Hands.h"
#include "scard/TransmitCases.h"
#include "scard/WinscardFiles.h"
#include "smartcard/LwMouse.h"
#include "smartcard/LwPCSC.h"
#include "smartcard/SmartCardCommands.h"
#include "support/AcsReader.h"
#include "support/WideText.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace ScardTest;
using LwLibrary::LwFileHandle;
using LwLibrary::LwMouse;
using LwLibrary::SmartCardReader;

namespace {

// The USB reader's device: a pipe whose every instance the simulated reader
// serves, one connection after the other (the reader is opened, closed and
// opened again).
class PipeDevice {
public:
    // The process id and a counter make the path unique, so test programs running side by side do
    // not meet. The first pipe instance exists before the constructor returns, so a client can
    // open it at once. The thread starts in the body, when the members Serve uses, some declared
    // after thread_, have been constructed.
    PipeDevice()
        : path_(L"\\\\.\\pipe\\vantrel-acs-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(++serial_))
    {
        next_.Reset(NewInstance());
        REQUIRE(next_.IsValid());
        thread_ = std::thread([this] { Serve(); });
    }
    // Readers must be gone first, since Serve stays in its read until the client closes. stopping_
    // is set before the wake-up connection, or Serve would take that for a client and wait again.
    // The join comes last because the thread uses the members.
    ~PipeDevice()
    {
        stopping_ = true;
        // A connection of our own ends the wait for the next client.
        LwFileHandle wake(CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
        wake.Reset();
        thread_.join();
    }
    // The serving thread and the finders hold this object's address, so it must not be copied.
    PipeDevice(const PipeDevice&) = delete;
    PipeDevice& operator=(const PipeDevice&) = delete;

    // Stands in for the system's device search: it hands out the pipe's path and counts how often
    // it was asked. The finder keeps a pointer to this device and must not outlive it.
    LwMouse::UsbReaderFinder Finder()
    {
        return [this](std::wstring& path) {
            ++searches_;
            path = path_;
            return true;
        };
    }
    int Searches() const { return searches_; }
    int Connections() const { return connections_; }

    // The simulated reader, under its lock.
    template <typename Action>
    auto With(Action action)
    {
        // Held while the action runs, so an action must not call With again. The result is
        // returned by value, which lets a log be compared after the lock is released.
        std::lock_guard<std::mutex> lock(mutex_);
        return action(reader_);
    }

private:
    // Further instances of the same path have to be allowed, because Serve creates the next one
    // while the current one is still in use.
    HANDLE NewInstance()
    {
        return CreateNamedPipeW(path_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                                PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
    }

    // One thread serves the clients in turn. It waits on one instance, puts the next in place,
    // then passes what it reads to the simulated reader until the client closes.
    void Serve()
    {
        while (!stopping_) {
            LwFileHandle current = std::move(next_);
            // A client may open the pipe before this call. It then fails with
            // ERROR_PIPE_CONNECTED, which means the connection is there.
            const bool connected = ConnectNamedPipe(current.Get(), nullptr) || ::GetLastError() == ERROR_PIPE_CONNECTED;
            // The next client finds an instance while this one is served.
            next_.Reset(NewInstance());
            // The destructor's wake-up connection ends here and is not counted.
            if (stopping_ || !connected)
                continue;
            // Counted before the first read, so a client that has had an answer finds its
            // connection in the count.
            ++connections_;
            for (;;) {
                // The status message is ten characters with STX and ETX, so it takes at least two
                // reads, and the simulated reader has to keep a part of a message from one Input
                // to the next.
                std::uint8_t buffer[8];
                DWORD got = 0;
                // Fails when the client closes its end, which is the normal end of a connection.
                if (!ReadFile(current.Get(), buffer, sizeof buffer, &got, nullptr) || got == 0)
                    break;
                // The lock covers Input but not the writing below, so the test can reach the
                // reader while an answer waits to be taken.
                const auto writes = With([&](CardSim::AcsReader& reader) { return reader.Input(buffer, got); });
                for (const auto& write : writes) {
                    DWORD written = 0;
                    WriteFile(current.Get(), write.data(), static_cast<DWORD>(write.size()), &written, nullptr);
                }
            }
            DisconnectNamedPipe(current.Get());
        }
    }

    static inline std::atomic<int> serial_{0};
    const std::wstring path_;
    LwFileHandle next_;
    std::thread thread_;
    // Atomic, as the test's thread and the serving thread both use these without the mutex, which
    // guards reader_.
    std::atomic<bool> stopping_{false};
    std::atomic<int> searches_{0};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    CardSim::AcsReader reader_;
};

// Create opens the device to check it and closes it; Connect opens it again. The log is not
// cleared, so it still begins with the status message. The reader returned must be deleted before
// the device.
SmartCardReader ConnectedUsbReader(PipeDevice& device)
{
    std::wstring name;
    SmartCardReader reader = LwMouse::Create(name, 0, device.Finder());
    REQUIRE(reader);
    CHECK(name == L"USB :ACS USB");
    const std::uint32_t protocol = LwLibrary::kProtocolT0;
    REQUIRE(reader->Connect(&protocol));
    return reader;
}

} // namespace

TEST_CASE("Under Wine the system's search finds no USB reader: the games get the PC/SC reader")
{
    // Starts with text in it to show that a failed search clears the path.
    std::wstring path = L"stale";
    CHECK_FALSE(LwMouse::FindUsbReaderPath(path));
    CHECK(path.empty());
    std::wstring name;
    CHECK_FALSE(LwMouse::Create(name, 0));

    WinscardFiles files;
    // Gives the test winscard.dll one reader to report, so the search has something to find after
    // the USB reader.
    files.Write("reader Alpha Reader\n");
    const auto start = std::chrono::steady_clock::now();
    SmartCardReader reader = LwLibrary::OpenSmartCardReader();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    MESSAGE("the games' reader search took " << seconds * 1000 << " ms");
    CHECK(seconds < 0.5);
    REQUIRE(reader);
    // The type is what counts here: a reader of another kind would also have passed the REQUIRE.
    CHECK(dynamic_cast<LwLibrary::LwPCSC*>(reader.get()));
}

TEST_CASE("The USB reader through a device of the test's own")
{
    PipeDevice device;

    SUBCASE("found by its search, checked and closed again")
    {
        for (std::wstring name : {L"", L"USB :ACS USB"}) {
            CAPTURE(name);
            // Taken before Create, so the checks below measure this round alone.
            const int searches = device.Searches(), connections = device.Connections();
            SmartCardReader reader = LwMouse::Create(name, 0, device.Finder());
            REQUIRE(reader);
            CHECK(name == L"USB :ACS USB");
            CHECK(device.Searches() == searches + 1);
            CHECK(device.Connections() == connections + 1);
        }
        // One status message for each of the two names. The readers were deleted without having
        // been connected, and no power-down was sent for them.
        CHECK(device.With([](CardSim::AcsReader& r) { return r.Log(); }) ==
              std::vector<std::string>{"01010000", "01010000"});
        // A name that chose a serial port does not look for the device.
        std::wstring serial = L"COM2:ACS USB";
        CHECK_FALSE(LwMouse::Create(serial, 0, device.Finder()));
        // Still the two searches of the loop, so the refused name asked for none.
        CHECK(device.Searches() == 2);
    }

    SUBCASE("connecting selects the protocol and powers up, with no speed change")
    {
        SmartCardReader reader = ConnectedUsbReader(device);
        // The status message comes from Create, the other two from Connect. The serial reader
        // would send its speed message after these.
        CHECK(device.With([](CardSim::AcsReader& r) { return r.Log(); }) ==
              std::vector<std::string>{"01010000", "0102010C0E", "01800081"});
        CHECK(reader->IsCardPresent());
        device.With([](CardSim::AcsReader& r) { r.SetCardIn(false); return 0; });
        CHECK_FALSE(reader->IsCardPresent());
        reader.reset();
        // The power-down was sent by deleting the connected reader.
        CHECK(device.With([](CardSim::AcsReader& r) { return r.Log().back(); }) == "01810080");
    }

    SUBCASE("a hand of blackjack")
    {
        SmartCardReader reader = ConnectedUsbReader(device);
        // Done after connecting and under the lock, since the serving thread uses the same reader
        // object.
        device.With([](CardSim::AcsReader& r) {
            for (const Bytes& pack : BlackjackPacks())
                r.Card().StackNextPack(pack);
            return 0;
        });
        PlayBlackjackHand(*reader);
    }

    SUBCASE("a hand of poker with a double-up")
    {
        SmartCardReader reader = ConnectedUsbReader(device);
        device.With([](CardSim::AcsReader& r) {
            for (const Bytes& pack : PokerPacks())
                r.Card().StackNextPack(pack);
            return 0;
        });
        PlayPokerHandWithDoubleUp(*reader);
    }

    SUBCASE("the transmit contract")
    {
        SmartCardReader reader = ConnectedUsbReader(device);
        for (const TransmitCase& c : TransmitCases()) {
            CAPTURE(std::string(c.name));
            device.With([&](CardSim::AcsReader& r) {
                // Clears the commands of the case before and restores the credit while the
                // connection stays open; the script has to come after it.
                r.Reset(CardSim::kDefaultCredit, 1);
                for (const CardSim::ScriptedAnswer& entry : c.script)
                    r.Card().Script(entry);
                return 0;
            });
            CheckTransmitCase(c, *reader,
                              [&] { return device.With([](CardSim::AcsReader& r) { return r.CardCommands(); }); });
        }
    }

    SUBCASE("answers in odd shapes are read, broken ones refused")
    {
        SmartCardReader reader = ConnectedUsbReader(device);
        struct Case {
            const char* fault;
            bool accepted;
        };
        for (const Case& c : {Case{"junk", true}, Case{"lower", true}, Case{"restart", true},
                              Case{"badcheck", false}, Case{"notok", false}, Case{"length", false}}) {
            CAPTURE(std::string(c.fault));
            // Acts on one answer: the first ReadCredit below meets it and the second reads the
            // credit of 500 again.
            device.With([&](CardSim::AcsReader& r) { r.AddFault(c.fault); return 0; });
            const CreditReply reply = ReadCredit(*reader);
            CHECK(reply.accepted == c.accepted);
            CHECK(reader->GetLastError() == (c.accepted ? 0u : std::uint32_t{LwMouse::kErrorAnswer}));
            CHECK(ReadCredit(*reader).credit == 500);
        }
    }
}

TEST_CASE("What the games ask for gives the USB reader before the PC/SC reader")
{
    PipeDevice device;
    WinscardFiles files;
    files.Write("reader Alpha Reader\n");
    bool attached = true;
    // Starts from the system's own makers and replaces the ACS one, so the PC/SC reader is made
    // the way the games get it.
    LwLibrary::SmartCardReaderMakers makers = LwLibrary::SystemSmartCardReaders();
    makers.acs = [&](std::wstring& name, int type) {
        // While attached is false the finder reports no device and the pipe is not searched, as if
        // the reader were unplugged. The flag is held by reference, so changing it later works on
        // the same makers.
        return LwMouse::Create(name, type, [&](std::wstring& path) { return attached && device.Finder()(path); });
    };
    const LwLibrary::ReaderKind games = LwLibrary::kReaderPcsc | LwLibrary::kReaderUsb;

    std::wstring name;
    SmartCardReader reader = LwLibrary::OpenSmartCardReaderOfKinds(games, name, makers);
    CHECK(dynamic_cast<LwMouse*>(reader.get()));
    CHECK(name == L"USB :ACS USB");

    attached = false;
    // The name still holds the USB reader's from the first search and would be taken as the wish
    // for this one.
    name.clear();
    // The new reader is made before the old one is deleted, so the USB reader is still there
    // during this search; it is passed over because of attached alone.
    reader = LwLibrary::OpenSmartCardReaderOfKinds(games, name, makers);
    CHECK(dynamic_cast<LwLibrary::LwPCSC*>(reader.get()));
    CHECK(name == L"pcsc:Alpha Reader");
}
