// Computer players at an online table, through the real game server: the
// host's command gives every empty seat of its table a thread with its own
// connection; the full table starts and Whist is played to its end with the
// computer seats' moves computed in the program; the threads end when the
// host leaves the table, quits online or the server closes their
// connections, and not for a seat freed at another table.
// ctest: SERVER game --games 18,19
// ctest: RESOURCE_LOCK port53978
// ctest: RESOURCE_LOCK port54234
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "../online/OnlineApp.h"
#include "online/ComputerSeats.h"
#include "support/GameHarness.h"
#include "support/ServerControl.h"
#include "support/WideText.h"

#include "framework/Deck.h"
#include "framework/Player.h"

#include <set>

using namespace TestSupport;

namespace {

constexpr unsigned kWhist = 19;

struct Host {
    ServerControl control;
    std::vector<int> persons;
    OnlineApp a;
    std::size_t loginsBefore = 0;

    explicit Host(std::vector<GameEntry> game)
        : a(false, std::move(game), LoginOptions(L"Alice", L"alpha-1", L"<FAST>1</FAST>\r\n"))
    {
        REQUIRE(control.IsConnected());
        loginsBefore = LoginsLogged();
    }
    ~Host()
    {
        for (int person : persons)
            control.Request("{\"cmd\": \"close\", \"conn\": " + std::to_string(person) + "}");
    }
    void SitAsHost(unsigned table, unsigned seat)
    {
        a.Online().OnJoinOnline();
        REQUIRE(a.WaitForState(OnlineInLobby));
        a.ClickSeat(table, seat);
        REQUIRE(a.WaitForState(OnlineSeated));
        REQUIRE(PumpUntil([&] { return a.MenuEnabled(1201); }));
    }
    ComputerSeats& Threads() { return a.Online().Computers(); }
    std::size_t LoginsLogged()
    {
        const std::string log = control.Request("{\"cmd\": \"log\"}");
        std::size_t count = 0;
        for (std::size_t at = log.find("\"dir\": \"in\", \"type\": 8,"); at != std::string::npos;
             at = log.find("\"dir\": \"in\", \"type\": 8,", at + 1))
            ++count;
        return count;
    }
};

double ProcessCpuMs()
{
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    auto ms = [](const FILETIME& t) {
        return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4;
    };
    return ms(kernel) + ms(user);
}

} // namespace

TEST_CASE("War: the host at seat 0 gets one computer player, at seat 2; Quit online ends it within a second")
{
    Host h(WarOnly());
    h.SitAsHost(5, 0);
    h.a.Online().OnAddComputerPlayers();
    CHECK(h.Threads().Running() == 1);
    REQUIRE(PumpUntil([&] { return h.a.Online().Lobby().Table(5).seats[2] == SeatComputer; }));
    CHECK(h.a.Game().GetSeat(1)->isComputer);
    // The table is full: the game starts.
    REQUIRE(h.a.WaitForState(OnlinePlaying));
    CHECK(h.LoginsLogged() - h.loginsBefore == 1);

    DialogAnswerer answers;
    answers.PressId(IDYES);
    answers.PressId(IDYES); // the game in progress
    h.a.Online().OnQuitOnline();
    REQUIRE(h.a.State() == OnlineOffline);
    const DWORD start = GetTickCount();
    CHECK(h.Threads().WaitAll(1000));
    CHECK(GetTickCount() - start < 1100);
}

TEST_CASE("Whist: three computer players with three names play a whole game with the host")
{
    Host h(WhistOnly());
    h.SitAsHost(3, 0);
    h.a.Online().OnAddComputerPlayers();
    CHECK(h.Threads().Running() == 3);
    REQUIRE(h.a.WaitForState(OnlinePlaying, 10000));
    const LobbyTable& table = h.a.Online().Lobby().Table(3);
    std::set<std::wstring> names;
    for (unsigned seat = 1; seat < 4; ++seat) {
        CHECK(table.seats[seat] == SeatComputer);
        names.insert(table.names[seat]);
        CHECK(h.a.Game().GetSeat(seat)->isComputer);
        CHECK(h.a.Game().GetSeat(seat)->GetName() == table.names[seat]);
    }
    CHECK(names.size() == 3);
    CHECK(h.LoginsLogged() - h.loginsBefore == 1); // their connections never log in

    // The whole game, the host's cards chosen for him and sent.
    AutoAnswer answers;
    answers.SetChoice([](const std::wstring& caption, const std::wstring& text, HWND dialog) {
        if (text.find(L"new game") != std::wstring::npos)
            return IDNO;
        return AutoAnswer::DefaultChoice(caption, text, dialog);
    });
    CardGame& game = h.a.Game();
    GameDriver driver(game, GamePlaces(), &answers);
    CHECK_MESSAGE(driver.RunUntil([](CardGame& g) { return g.GetState() == kStateFinished; }, 200000),
                  driver.Report());
    CHECK(h.Threads().Running() == 3);

    // At a finished game the host can only quit online: that ends them.
    DialogAnswerer quit;
    quit.PressId(IDYES);
    h.a.Online().OnQuitOnline();
    REQUIRE(h.a.State() == OnlineOffline);
    CHECK(h.Threads().WaitAll(1000));
}

TEST_CASE("A computer seat's thread ends when the host's seat at its table is freed, not for another table")
{
    ServerControl control;
    REQUIRE(control.IsConnected());
    std::vector<int> persons;
    auto person = [&](const std::string& name, const std::string& password) {
        const int id = control.OpenPerson(kWhist);
        persons.push_back(id);
        REQUIRE(control.Login(id, name, password));
        return id;
    };
    const int host = person("Bruno", "bravo-2");
    const int other = person("Dmitri", "delta-4");
    REQUIRE(control.Take(host, 7, 0));
    ComputerSeats threads;
    ComputerSeatParams params;
    params.server = L"127.0.0.1";
    wcscpy(params.name, L"Zeke");
    params.seat = 2;
    params.table = 7;
    params.gameIndex = kWhist;
    params.hostSeat = 0;
    REQUIRE(threads.Start(params));
    // The host sees the computer player sit down.
    bool seated = false;
    for (int reads = 0; reads < 20 && !seated; ++reads) {
        for (const auto& frame : control.Read(host, 1, 0.5)) {
            SeatRecord record;
            seated = seated || (frame.type == kMsgSeatTake &&
                                ParseSeatRecord(frame.payload.data(), frame.payload.size(), record) &&
                                record.computer && record.seat == 2 && std::wstring(record.name.text) == L"Zeke");
        }
    }
    REQUIRE(seated);
    // A seat freed at another table, and one at this table that is neither
    // its own nor the host's.
    REQUIRE(control.Take(other, 8, 0));
    REQUIRE(control.Request("{\"cmd\": \"leave\", \"conn\": " + std::to_string(other) +
                            ", \"table\": 8, \"seat\": 0}") != "");
    REQUIRE(control.Take(other, 7, 1));
    REQUIRE(control.Request("{\"cmd\": \"leave\", \"conn\": " + std::to_string(other) +
                            ", \"table\": 7, \"seat\": 1}") != "");
    Sleep(700);
    CHECK(threads.Running() == 1);
    // The host goes: so does the thread.
    REQUIRE(control.Request("{\"cmd\": \"leave\", \"conn\": " + std::to_string(host) +
                            ", \"table\": 7, \"seat\": 0}") != "");
    CHECK(threads.WaitAll(2000));
    for (int id : persons)
        control.Request("{\"cmd\": \"close\", \"conn\": " + std::to_string(id) + "}");
}

TEST_CASE("Whist: a seat freed elsewhere ends no computer seat; the server's close ends them at once")
{
    Host h(WhistOnly());
    h.SitAsHost(6, 1);
    h.a.Online().OnAddComputerPlayers();
    REQUIRE(h.a.WaitForState(OnlinePlaying, 10000));
    REQUIRE(h.Threads().Running() == 3);

    const int bruno = h.control.OpenPerson(kWhist);
    h.persons.push_back(bruno);
    REQUIRE(h.control.Login(bruno, "Bruno", "bravo-2"));
    REQUIRE(h.control.Take(bruno, 9, 0));
    REQUIRE(h.control.Request("{\"cmd\": \"leave\", \"conn\": " + std::to_string(bruno) +
                              ", \"table\": 9, \"seat\": 0}") != "");
    REQUIRE(PumpUntil([&] { return h.a.Online().Lobby().Table(9).seats[0] == SeatEmpty; }));
    PumpFor(300);
    CHECK(h.Threads().Running() == 3);

    // Waiting costs them next to nothing.
    const double before = ProcessCpuMs();
    Sleep(1500);
    CHECK(ProcessCpuMs() - before < 150);

    // The server closes their connections (the oldest is the host's).
    const std::vector<int> ids = h.control.Connections(kWhist, 4, 5);
    REQUIRE(ids.size() == 4);
    const DWORD start = GetTickCount();
    for (std::size_t i = 1; i < ids.size(); ++i)
        h.control.Request("{\"cmd\": \"drop\", \"conn\": " + std::to_string(ids[i]) + "}");
    CHECK(h.Threads().WaitAll(1500));
    CHECK(GetTickCount() - start < 1500);
    // Their seats are free again: the host waits at his table.
    REQUIRE(h.a.WaitForState(OnlineSeated));
}
