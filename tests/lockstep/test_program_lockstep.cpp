// Two real programs at one table of War through the game server, under one
// Wine prefix, driven as their users would: each logs in through Enter
// Login with its own name, takes its seat by a click in the lobby, and
// plays War to the end by clicks on its stack and its cards in the middle;
// both tell the same winner, the host starts the next game and the guest
// follows it.
// ctest: SERVER game --games 18
// ctest: RESOURCE_LOCK port53978
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "framework/HallOfFame.h"
#include "support/CardTable.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/ProgramOnline.h"
#include "support/ServerControl.h"
#include "support/WideText.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace TestSupport;
using ProgramOnline::WaitFor;

namespace {

const wchar_t kNotYourTurn[] = L"It is not your turn to play.";
const wchar_t kMayNotTake[] = L"You may not take the cards";
const wchar_t kNewGame[] = L"Would you like to play a new game?";

// The user's stack: the lowest card-wide window centred on the table; his
// cards in the middle, when there are any, the centred one just above it.
struct Hands {
    HWND stack = nullptr;
    HWND current = nullptr;
};

Hands FindHands(HWND main)
{
    RECT client{};
    GetClientRect(main, &client);
    const int middle = (client.left + client.right) / 2;
    std::vector<std::pair<HWND, RECT>> centred;
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        if (std::wstring(name) != L"HAND" || !IsWindowVisible(child))
            continue;
        const RECT rect = ChildRect(child);
        if (rect.right <= rect.left || rect.left > middle || rect.right < middle)
            continue;
        centred.emplace_back(child, rect);
    }
    std::sort(centred.begin(), centred.end(), [](const auto& a, const auto& b) { return a.second.top > b.second.top; });
    Hands hands;
    if (!centred.empty() && centred[0].second.top > (client.bottom - client.top) / 2)
        hands.stack = centred[0].first;
    if (centred.size() > 1 && centred[1].second.top > (client.bottom - client.top) / 2)
        hands.current = centred[1].first;
    return hands;
}

// Sent, not posted: no click reaches the table while the game's box is open.
void ClickWindow(HWND window)
{
    DWORD_PTR ignored = 0;
    if (SendMessageTimeoutW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), SMTO_NORMAL, 250, &ignored))
        PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

bool Dismiss(const ProgramRun& program, const ProgramRun::MessageBoxSeen& box, int button)
{
    if (!program.Press(box, button))
        return false;
    return WaitGone(box.window);
}

// One user at the table.
struct User {
    ProgramRun& program;
    std::wstring name;
    std::wstring result; // the end-of-game box
    int refusals = 0;

    void LogIn(const std::wstring& password) { ProgramOnline::LogIn(program, name, password); }
    void Sit(unsigned seat) { ProgramOnline::Sit(program, seat); }
    // One click as a user makes it; true once the game's end was told.
    bool Play(int click)
    {
        ProgramRun::MessageBoxSeen box;
        if (program.WaitForMessageBox(box, 0)) {
            if (box.text == kNotYourTurn || box.text == kMayNotTake) {
                ++refusals;
                REQUIRE(Dismiss(program, box, IDOK));
                return false;
            }
            if (result.empty() && box.text != kNewGame) {
                result = box.text;
                REQUIRE(Dismiss(program, box, IDOK));
            }
            return !result.empty();
        }
        if (!result.empty())
            return true;
        const Hands hands = FindHands(program.Window());
        HWND target = click % 2 == 0 ? hands.stack : hands.current;
        if (target)
            ClickWindow(target);
        return false;
    }
};

} // namespace

TEST_CASE("Two programs play War to the end through the server: the same winner on both, and the next game "
          "started by the host reaches the guest")
{
    ServerControl control;
    REQUIRE(control.IsConnected());
    REQUIRE(ServerControl::Ok(control.Request("{\"cmd\": \"seed\", \"seed\": 4718, \"game\": 18, \"table\": 1}")));
    for (const std::wstring& path : {UserDataFolder() + L"WarOptions.xml", CommonDataFolder() + L"War.hof"})
        DeleteFileW(path.c_str());
    ProgramFixture f;
    // No login stored: each program asks for its own.
    f.Plant(L"<GAME>18</GAME>\r\n<FAST>1</FAST>\r\n<SOUND/>\r\n");
    f.Launch();
    ProgramRun second;
    REQUIRE(second.Start(VantrelExePath()));
    REQUIRE(second.WaitForWindow());

    User host{f.program, L"Alice", L""};
    User guest{second, L"Bruno", L""};
    host.LogIn(L"alpha-1");
    guest.LogIn(L"bravo-2");
    host.Sit(0);
    REQUIRE(WaitFor([&] { return !control.Connections(18, 2, 1).empty(); }));
    guest.Sit(2);
    // Both dealt: each shows its own stack.
    REQUIRE(WaitFor([&] { return FindHands(host.program.Window()).stack && FindHands(guest.program.Window()).stack; },
                    10000));

    bool hostDone = false;
    bool guestDone = false;
    for (int click = 0; click < 4000 && !(hostDone && guestDone); ++click) {
        hostDone = host.Play(click);
        guestDone = guest.Play(click + 1);
        Sleep(5);
    }
    REQUIRE(hostDone);
    REQUIRE(guestDone);
    MESSAGE("host: " << host.result << "; guest: " << guest.result << "; refusals " << host.refusals << " + "
                     << guest.refusals);
    // One winner: congratulated on one program, named by the other.
    const bool hostWon = host.result.rfind(L"Congratulations Alice! You won the game", 0) == 0;
    const bool guestWon = guest.result.rfind(L"Congratulations Bruno! You won the game", 0) == 0;
    CHECK(hostWon != guestWon);
    CHECK(host.result.rfind(hostWon ? L"Congratulations Alice" : L"Too bad, Bruno won the game", 0) == 0);
    CHECK(guest.result.rfind(guestWon ? L"Congratulations Bruno" : L"Too bad, Alice won the game", 0) == 0);

    // Each program entered both players' final scores into the one hall of
    // fame of this prefix: the two agree on every score, and a round's
    // scores count every card of the deck.
    {
        HallOfFame list;
        list.Load(CommonDataFolder().c_str(), L"War");
        std::vector<std::int32_t> alice;
        std::vector<std::int32_t> bruno;
        for (const HofEntry& entry : list.Entries())
            (entry.name == L"Alice" ? alice : bruno).push_back(entry.score);
        REQUIRE(alice.size() == 2);
        REQUIRE(bruno.size() <= 2);
        CHECK(alice[0] == alice[1]);
        const std::int32_t brunoScore = bruno.empty() ? 0 : bruno[0];
        if (bruno.size() == 2)
            CHECK(bruno[0] == bruno[1]);
        CHECK(alice[0] + brunoScore == 520);
        MESSAGE("final scores: Alice " << alice[0] << ", Bruno " << brunoScore << " on both programs");
    }

    // Only the host is asked; his Yes deals the next game on both.
    REQUIRE(host.program.Answer(kNewGame, IDYES, nullptr, 10000));
    ProgramRun::MessageBoxSeen asked;
    CHECK_FALSE(guest.program.WaitForMessageBox(asked, 500));
    REQUIRE(WaitFor([&] { return FindHands(host.program.Window()).stack && FindHands(guest.program.Window()).stack; },
                    10000));

    // The guest leaves mid-game; the host, back to waiting with a computer
    // seat, has no game to lose.
    guest.program.PostClose();
    REQUIRE(guest.program.Answer(L"You are in the middle of a game.  Are you sure you would like to quit?", IDYES));
    DWORD code = 99;
    REQUIRE(guest.program.WaitForExit(10000, &code));
    CHECK(code == 0);
    REQUIRE(WaitFor([&] { return !FindHands(host.program.Window()).stack; }, 10000));
    host.program.PostClose();
    code = 99;
    REQUIRE(host.program.WaitForExit(10000, &code));
    CHECK(code == 0);
}
