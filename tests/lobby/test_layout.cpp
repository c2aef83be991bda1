// The lobby's layout, paging and hit test, without a server: where the
// tables and their names go, how the page buttons move the first table and
// when they hide, a window narrower than one table, and which seat a click
// asks for.
#include <doctest/doctest.h>

#include "online/OnlineLobby.h"
#include "support/GuiHarness.h"

#include <vector>

using namespace TestSupport;

namespace {

struct Lobby {
    explicit Lobby(int width = 880, int height = 300)
        : main(width, height), app(2001, 2000, 2002, main.Get()), lobby(app)
    {
        Lay(width, height);
    }
    void Lay(int width, int height) { lobby.Layout(RECT{0, 0, width, height}, 32); }
    bool Shown(HWND button) const { return (GetWindowLongW(button, GWL_STYLE) & WS_VISIBLE) != 0; }
    bool DownShown() const { return Shown(lobby.PageDownButton()); }
    bool UpShown() const { return Shown(lobby.PageUpButton()); }
    std::vector<unsigned> OnPage() const
    {
        std::vector<unsigned> tables;
        for (unsigned t = 1; t <= kTableCount; ++t) {
            if (lobby.Table(t).rect.right > lobby.Table(t).rect.left)
                tables.push_back(t);
        }
        return tables;
    }
    TestWindow main;
    LwLibrary::LwAppWindows app;
    OnlineLobby lobby;
};

SeatRecord Record(const wchar_t* name, unsigned table, unsigned seat)
{
    SeatRecord record;
    wcscpy(record.name.text, name);
    record.name.length = wcslen(name);
    record.table = static_cast<std::uint8_t>(table);
    record.seat = static_cast<std::uint8_t>(seat);
    return record;
}

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

TEST_CASE("The pictures are the program's own: a 120-pixel table and 32-pixel buttons")
{
    Lobby l;
    CHECK(l.lobby.TableWidth() == 120);
    CHECK(l.lobby.TableHeight() == 120);
    CHECK(l.lobby.ArrowWidth() == 32);
    CHECK(l.lobby.ArrowHeight() == 32);
}

TEST_CASE("One table's rectangle and its seats' name rectangles")
{
    Lobby l;
    const LobbyTable& one = l.lobby.Table(1);
    CHECK(Same(one.rect, RECT{20, 82, 180, 202}));
    CHECK(Same(one.nameRects[2], RECT{20, 100, 65, 202}));
    CHECK(Same(one.nameRects[3], RECT{135, 102, 180, 202}));
    CHECK(Same(one.nameRects[0], RECT{130, 172, 180, 202}));
    CHECK(Same(one.nameRects[1], RECT{20, 172, 70, 202}));
    CHECK(Same(l.lobby.Table(2).rect, RECT{180, 82, 340, 202}));
    // The buttons: centred, above the status bar and below the toolbar.
    RECT down{};
    GetWindowRect(l.lobby.PageDownButton(), &down);
    MapWindowPoints(nullptr, l.main.Get(), reinterpret_cast<POINT*>(&down), 2);
    CHECK(Same(down, RECT{424, 290, 456, 322}));
    RECT up{};
    GetWindowRect(l.lobby.PageUpButton(), &up);
    MapWindowPoints(nullptr, l.main.Get(), reinterpret_cast<POINT*>(&up), 2);
    CHECK(Same(up, RECT{424, 42, 456, 74}));
}

TEST_CASE("Paging by rows: five tables a row, one row a page")
{
    Lobby l; // 880 x 300: five tables fit in a row, one row in the area
    l.lobby.Open();
    CHECK(l.lobby.TablesPerRow() == 5);
    CHECK(l.OnPage() == std::vector<unsigned>{1, 2, 3, 4, 5});
    CHECK(l.DownShown());
    CHECK_FALSE(l.UpShown());
    const unsigned firsts[] = {6, 11, 16, 21, 26, 31};
    for (unsigned first : firsts) {
        CAPTURE(first);
        l.lobby.PageDown();
        CHECK(l.lobby.FirstTableShown() == first);
        CHECK(l.UpShown());
        CHECK(l.OnPage().front() == first);
        // At 31 the last two tables fit, and the layout hides the button.
        CHECK(l.DownShown() == (first < 31));
    }
    CHECK(l.OnPage() == std::vector<unsigned>{31, 32});
    // Back up to the first page.
    for (unsigned first : {26u, 21u, 16u, 11u, 6u, 1u}) {
        l.lobby.PageUp();
        CHECK(l.lobby.FirstTableShown() == first);
        CHECK(l.DownShown());
        CHECK(l.UpShown() == (first > 1));
    }
}

TEST_CASE("Page up from table 3 goes to the first table")
{
    Lobby l(400, 300); // two tables a row
    l.lobby.Open();
    REQUIRE(l.lobby.TablesPerRow() == 2);
    l.lobby.PageDown();
    REQUIRE(l.lobby.FirstTableShown() == 3);
    l.Lay(880, 300);
    REQUIRE(l.lobby.TablesPerRow() == 5);
    l.lobby.PageUp();
    CHECK(l.lobby.FirstTableShown() == 1);
    CHECK_FALSE(l.UpShown());
    CHECK(l.DownShown());
}

TEST_CASE("A window narrower and lower than one table still shows one table a row")
{
    Lobby l(100, 60);
    l.lobby.Open();
    CHECK(l.lobby.TablesPerRow() == 1);
    CHECK(l.OnPage() == std::vector<unsigned>{1}); // placed although below the area
    l.lobby.PageDown();
    CHECK(l.lobby.FirstTableShown() == 2);
    l.lobby.PageUp();
    CHECK(l.lobby.FirstTableShown() == 1);
    // Wide but low: one row, and a page is that row.
    l.Lay(880, 60);
    CHECK(l.OnPage() == std::vector<unsigned>{1, 2, 3, 4, 5});
}

TEST_CASE("A click asks for the seat of the quarter it falls in")
{
    struct Case {
        unsigned players;
        int dx, dy; // from the picture's top left
        unsigned seat;
    };
    const Case cases[] = {
        {2, 10, 10, 2},   {2, 10, 100, 0}, {2, 110, 10, 2},  {2, 110, 100, 0},
        {3, 10, 10, 2},   {3, 10, 100, 1}, {3, 110, 10, 2},  {3, 110, 100, 0},
        {4, 10, 10, 2},   {4, 10, 100, 1}, {4, 110, 10, 3},  {4, 110, 100, 0},
        {4, -15, 100, 1}, {4, 59, 59, 2},  {4, 60, 60, 0},   {4, 135, 5, 3},
    };
    Lobby l;
    for (const Case& c : cases) {
        CAPTURE(c.players);
        CAPTURE(c.dx);
        CAPTURE(c.dy);
        l.lobby.ParseTableList(nullptr, 0, c.players);
        l.lobby.Layout(RECT{0, 0, 880, 300}, 32);
        const LobbyRequest request = l.lobby.OnClick(40 + 160 + c.dx, 82 + c.dy); // table 2
        CHECK(request.type == kMsgSeatTake);
        CHECK(request.table == 2);
        CHECK(request.seat == c.seat);
    }
}

TEST_CASE("A click on the own seat asks nothing; a click outside every table leaves it, only while seated")
{
    Lobby l;
    l.lobby.ParseTableList(nullptr, 0, 4);
    l.lobby.SetOwnName(L"Alice");
    CHECK(l.lobby.OnClick(5, 5).type == 0);       // outside, not seated
    CHECK(l.lobby.OnClick(700, 250).type == 0);   // between the rows
    REQUIRE(l.lobby.TakeSeat(Record(L"Alice", 1, 0)));
    CHECK(l.lobby.OnClick(40 + 110, 82 + 100).type == 0); // the own seat
    const LobbyRequest other = l.lobby.OnClick(40 + 10, 82 + 10);
    CHECK(other.type == kMsgSeatTake);
    CHECK(other.seat == 2);
    const LobbyRequest leave = l.lobby.OnClick(5, 5);
    CHECK(leave.type == kMsgSeatLeave);
    CHECK(leave.table == 1);
    CHECK(leave.seat == 0);
    // A computer player of the same name is not the user.
    SeatRecord computer = Record(L"Alice", 4, 1);
    computer.computer = true;
    CHECK_FALSE(l.lobby.TakeSeat(computer));
    CHECK(l.lobby.OwnTable() == 1);
    CHECK(l.lobby.Table(4).seats[1] == SeatComputer);
    // Out of range: ignored.
    CHECK_FALSE(l.lobby.TakeSeat(Record(L"Alice", 33, 0)));
    CHECK_FALSE(l.lobby.TakeSeat(Record(L"Alice", 3, 4)));
    l.lobby.ClearSeat(Record(L"Alice", 1, 0));
    CHECK(l.lobby.OwnTable() == 0);
}

TEST_CASE("The seat model names the players of the own table to the game's seats")
{
    struct Case {
        unsigned players;
        unsigned lobbySeat;
        unsigned gameSeat;
    };
    const Case cases[] = {{2, 0, 0}, {2, 2, 1},           {2, 1, kNoGameSeat}, {2, 3, kNoGameSeat},
                          {3, 2, 2}, {3, 3, kNoGameSeat}, {4, 3, 3}};
    for (const Case& c : cases)
        CHECK(GameSeatOfLobbySeat(c.lobbySeat, c.players) == c.gameSeat);
}
