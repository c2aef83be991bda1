// The lobby in the real program against the game server: Join shows the
// tables, a virtual person's name appears at his table, a click on a seat
// seats the user (the waiting text), and a click on the waiting screen
// answered Yes leaves the table for the lobby again.
// ctest: SERVER game --games 18
// ctest: RESOURCE_LOCK port53978
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "../online/OnlineApp.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/ServerControl.h"

#include <windows.h>

#include <functional>
#include <string>

using namespace TestSupport;

namespace {

constexpr unsigned kWar = 18;
// War's port: the program's stored game.
const wchar_t kWarGame[] = L"<GAME>18</GAME>\r\n";

bool WaitFor(const std::function<bool()>& done, DWORD ms = 5000)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(25);
    }
    return true;
}

// Pixels of the text colour (white) in a rectangle of the client area.
int WhitePixels(const ProgramRun& program, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom; y += 2) {
        for (int x = left; x < right; x += 2)
            count += program.ClientPixel(x, y) == RGB(255, 255, 255) ? 1 : 0;
    }
    return count;
}

bool PageDownShown(const ProgramRun& program)
{
    HWND button = GetDlgItem(program.Window(), 3900);
    return button && IsWindowVisible(button);
}

// Who sits where, from the server's state: "Alice" at table 1, seat 0?
bool Seated(ServerControl& control, const std::string& name, unsigned table, unsigned seat)
{
    const std::string state = control.Request("{\"cmd\": \"state\"}");
    const std::string key = "\"table\": " + std::to_string(table) + ",";
    const std::size_t at = state.find(key);
    if (at == std::string::npos)
        return false;
    const std::size_t end = state.find("\"table\": ", at + key.size());
    const std::string entry = state.substr(at, end == std::string::npos ? std::string::npos : end - at);
    return entry.find("\"" + name + "\"") != std::string::npos &&
           entry.find("\"seat\": " + std::to_string(seat)) != std::string::npos;
}

} // namespace

TEST_CASE("Join, the lobby, a seat, the waiting screen, and back to the lobby")
{
    ServerControl control;
    REQUIRE(control.IsConnected());
    ProgramFixture f;
    ProgramRun& program = f.program;
    f.Plant(LoginOptions(L"Alice", L"alpha-1", kWarGame));
    f.Launch();
    RECT bar{};
    GetWindowRect(program.FindChild(L"ToolbarWindow32"), &bar);
    const int top = bar.bottom - bar.top; // the lobby's y 0

    program.PostCommand(1202);
    REQUIRE(WaitFor([&] { return PageDownShown(program); }));
    // Table 2's bottom-right name: empty, then Bruno's.
    const int nameLeft = 180 + 110, nameTop = top + 172;
    CHECK(WhitePixels(program, nameLeft, nameTop, nameLeft + 50, nameTop + 16) == 0);
    const int bruno = control.OpenPerson(kWar);
    REQUIRE(control.Login(bruno, "Bruno", "bravo-2"));
    REQUIRE(control.Take(bruno, 2, 0));
    CHECK(WaitFor([&] { return WhitePixels(program, nameLeft, nameTop, nameLeft + 50, nameTop + 16) > 5; }));

    // Table 1, seat 0: the bottom right of its picture.
    program.Click(40 + 90, top + 82 + 90);
    REQUIRE(WaitFor([&] { return Seated(control, "Alice", 1, 0); }));
    RECT client{};
    GetClientRect(program.Window(), &client);
    const int middle = (top + client.bottom - 25) / 2;
    CHECK(WaitFor([&] { return WhitePixels(program, 200, middle - 8, client.right - 200, middle + 8) > 20; }));
    CHECK_FALSE(PageDownShown(program));

    // A click on the waiting screen offers to leave the table.
    program.Click(100, middle + 60);
    ProgramRun::MessageBoxSeen box;
    REQUIRE(program.Answer(L"Do you want to leave this table?", IDYES, &box));
    CHECK(box.caption == L"Vantrel");
    REQUIRE(WaitFor([&] { return PageDownShown(program); }));
    CHECK_FALSE(Seated(control, "Alice", 1, 0));
    control.Request("{\"cmd\": \"close\", \"conn\": " + std::to_string(bruno) + "}");
    f.CloseNormally();
}
