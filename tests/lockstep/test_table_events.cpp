// What happens to the programs at a War table of the real game server
// besides the moves: the host's options block before or after the game's
// start, a start without a seed, a player leaving mid-game and his seat
// taken again, a connection the server drops, and the server going down
// (last: it ends the server). Two programs in one process (OnlineApp), or
// one and frames written to its socket by the control port.
// ctest: SERVER game --games 18
// ctest: RESOURCE_LOCK port53978
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "online/OnlineApp.h"
#include "support/CardTable.h"
#include "support/GameHarness.h"
#include "support/ServerControl.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include "framework/MoveRecord.h"
#include "framework/Player.h"

#include <cstring>

#include <algorithm>
#include <string>

using namespace TestSupport;

namespace {

// The same number stands as text in the seed command of Server::Seed, so the two have to change
// together.
constexpr unsigned kWar = 18;
const wchar_t kQuitQuestion[] = L"Are you sure you want to leave the online game?";

// Builds one message as it travels on the socket: an 8-byte header, then the payload. The length
// field counts the payload alone, so the two-byte options block becomes a ten-byte frame with
// length 2. That field has 16 bits, so a payload has to stay below 65536 bytes.
std::vector<std::uint8_t> Frame(std::uint16_t type, const std::vector<std::uint8_t>& payload)
{
    std::vector<std::uint8_t> frame(8 + payload.size());
    WriteFrameHeader(frame.data(), FrameHeader{kFrameMarker, static_cast<std::uint16_t>(payload.size()), type});
    std::copy(payload.begin(), payload.end(), frame.begin() + 8);
    return frame;
}

std::wstring WarOptionsPath()
{
    return UserDataFolder() + L"WarOptions.xml";
}

// A program at the table, logged in under its own name.
struct Side {
    // The login is set before ToLobby joins, so each program in this process goes online under its
    // own name.
    Side(const std::wstring& login, const std::wstring& password)
        : app(false, WarOnly(), LoginOptions(login, password))
    {
        app.Online().SetLogin(login, password);
    }
    // Can be called again once the program is back offline; the test of the other player's records
    // does so for each of its cases.
    void ToLobby()
    {
        app.Online().OnJoinOnline();
        REQUIRE(app.WaitForState(OnlineInLobby));
    }
    void Sit(unsigned table, unsigned seat)
    {
        // The click needs the table's place in the lobby window, and its rectangle is empty until
        // the lobby has laid the table out.
        REQUIRE(PumpUntil([&] { return app.Online().Lobby().Table(table).rect.right > 0; }));
        app.ClickSeat(table, seat);
        // Playing counts as well: when this program fills the last seat, the game may start before
        // the wait ever sees the seated state.
        REQUIRE(PumpUntil([&] { return app.State() == OnlineSeated || app.State() == OnlinePlaying; }));
    }
    // The cast is unchecked and holds because the program is built with WarOnly().
    War& Game() const { return static_cast<War&>(app.Game()); }

    OnlineApp app;
};

// The link to the control port, and the players opened through it that have no program of their
// own. The tests declare it before any Side, so it is destroyed after them, and its destructor
// closes those players even when a REQUIRE ends the test early.
struct Server {
    ServerControl control;
    std::vector<int> persons;
    Server() { REQUIRE(control.IsConnected()); }
    ~Server()
    {
        for (int person : persons)
            control.Request("{\"cmd\": \"close\", \"conn\": " + std::to_string(person) + "}");
    }
    // The newest socket connection: the program that connected last.
    int Newest()
    {
        // Takes the last id of the list, so call it before another program connects. An empty list
        // fails the test here instead of reading past its end.
        const std::vector<int> ids = control.Connections(kWar, 1, 5);
        REQUIRE(!ids.empty());
        return ids.back();
    }
    // Call this before the table's last seat is taken, because the start that follows carries the
    // seed.
    void Seed(unsigned table, unsigned seed)
    {
        REQUIRE(ServerControl::Ok(control.Request("{\"cmd\": \"seed\", \"seed\": " + std::to_string(seed) +
                                                  ", \"game\": 18, \"table\": " + std::to_string(table) + "}")));
    }
    int Person(const std::string& name, const std::string& password)
    {
        const int person = control.OpenPerson(kWar);
        REQUIRE(person >= 0);
        // Noted before the login, so that a connection whose login fails is still closed by the
        // destructor.
        persons.push_back(person);
        REQUIRE(control.Login(person, name, password));
        return person;
    }
};

// The bytes of a move record as a program would send it. The seat is the game's own, 0 or 1, while
// Sit and Take count the table's seats, where the same two players sit at 0 and 2. A card id of 0
// makes the record a take.
std::vector<std::uint8_t> MoveBytes(std::uint32_t cardId, unsigned seat)
{
    // Value-initialised, so the fields not set below go out as zero.
    MoveRecord record{};
    record.cardId = cardId;
    record.seat = static_cast<std::uint8_t>(seat);
    record.kind = kMovePlay;
    std::vector<std::uint8_t> bytes(sizeof(record));
    std::memcpy(bytes.data(), &record, sizeof(record));
    return bytes;
}

// The cards War deals from a seed, as one program alone deals them.
std::vector<std::uint32_t> DealtStack(unsigned seed, unsigned seat)
{
    // The table is declared first because the game keeps using its windows and renderer and must
    // be destroyed before them. No connection is attached, so the deal comes from the seed alone.
    GameTable table;
    War offline(&table.statusBar, table.main.Get(), &table.renderer);
    offline.StartOnlineGame(seed, true);
    return CardIds(*offline.GetSeat(seat));
}

} // namespace

// The server sends the start to every player at once, and the host sends
// its block only once it has its own: the block reaches a guest after its
// start, while it waits to deal. A block that comes while the guest is only
// seated (written by the control port) is kept for its start.
TEST_CASE("The host's options hold for the guest's first deal, which waits for them; the guest's own file is left "
          "alone and its page opens read-only")
{
    struct Case {
        const char* what;
        std::uint8_t warCards;
        bool fullGame;
        bool blockFirst; // the block reaches the seated guest before the start
    };
    // No case has the guest's own three cards, so a deal made with his own options would show in
    // the checks. The first case, for example, sends the bytes 1 and 1 against his 3 and 0.
    const Case cases[] = {
        {"one card and the full game", 1, true, false},
        {"no card and one round", 0, false, false},
        {"two cards and the full game, the block before the start", 2, true, true},
    };
    Server server;
    // Each case gets its own table and seed: 2, 3 and 4 with 7102, 7103 and 7104.
    unsigned table = 2;
    for (const Case& c : cases) {
        CAPTURE(std::string(c.what));
        // The guest's own options: three cards, one round.
        const std::vector<std::uint8_t> own =
            Utf16Bytes(L"<WAROPTIONS>\r\n<WARCARDS>3</WARCARDS>\r\n<FULLGAME>0</FULLGAME>\r\n</WAROPTIONS>\r\n");
        REQUIRE(WriteAllBytes(WarOptionsPath(), own));
        Side guest(L"Bruno", L"bravo-2");
        // Shows that the guest did read his file. Without this, the later checks could not tell
        // the host's block from options that were never loaded.
        REQUIRE(guest.Game().GetWarCards() == 3);
        guest.ToLobby();
        guest.Sit(table, 2);
        // Read anew for each case, since the guest is a new program with a new connection.
        const int conn = server.Newest();
        const unsigned seed = 7100 + table;
        // The second number is the seed; the next test sends 0 there.
        const auto start = Frame(kMsgGameStart, U32s({999, seed}));
        const auto options = Frame(kMsgGameOptions, {c.warCards, static_cast<std::uint8_t>(c.fullGame ? 1 : 0)});

        DialogAnswerer answers;
        // Starts as true, so the check below fails if the page never opens.
        bool pageEditable = true;
        answers.Act(
            [&](HWND dialog) {
                HWND oneRound = FindChildByText(dialog, L"Play one round only: ", L"Button");
                pageEditable = oneRound && IsWindowEnabled(oneRound);
            },
            IDCANCEL);
        if (c.blockFirst) {
            REQUIRE(server.control.Raw(conn, options));
            REQUIRE(PumpUntil([&] { return answers.SeenDialogs().size() == 1; }));
            // The block alone must not start a game; only the start frame does.
            CHECK(guest.app.State() == OnlineSeated);
            REQUIRE(server.control.Raw(conn, start));
            REQUIRE(guest.app.WaitForState(OnlinePlaying));
        } else {
            REQUIRE(server.control.Raw(conn, start));
            REQUIRE(guest.app.WaitForState(OnlinePlaying));
            // Leaves time for a wrong early deal to happen, so that the empty stack below means
            // something.
            PumpFor(200);
            // No deal with its own options: it waits for the host's.
            CHECK(guest.Game().IsAwaitingHostOptions());
            CHECK(guest.Game().GetSeat(0)->Count() == 0);
            REQUIRE(server.control.Raw(conn, options));
            REQUIRE(PumpUntil([&] { return answers.SeenDialogs().size() == 1; }));
        }
        REQUIRE(PumpUntil([&] { return guest.Game().IsGameInProgress(); }));
        CHECK_FALSE(guest.Game().IsAwaitingHostOptions());
        CHECK(answers.SeenDialogs()[0].caption == L"Vantrel Options");
        CHECK_FALSE(pageEditable);
        CHECK(guest.Game().GetWarCards() == c.warCards);
        CHECK(guest.Game().IsFullGame() == c.fullGame);
        // The guest sits at table seat 2, which is seat 1 of the game.
        CHECK(CardIds(*guest.Game().GetSeat(1)) == DealtStack(seed, 1));
        CHECK(ReadAllBytes(WarOptionsPath()) == own);
        // Leaving the table: the next case sits at another.
        DialogAnswerer leave;
        // The answer has to be ready before OnQuitOnline, which asks its question before it
        // returns.
        leave.PressId(IDYES);
        guest.app.Online().OnQuitOnline();
        REQUIRE(guest.app.WaitForState(OnlineOffline));
        ++table;
    }
    DeleteFileW(WarOptionsPath().c_str());
}

TEST_CASE("A start without a seed: nobody deals, the game tells so and the table is left")
{
    Server server;
    Side guest(L"Bruno", L"bravo-2");
    guest.ToLobby();
    guest.Sit(6, 2);
    DialogAnswerer answers;
    // Set up before the frame is written, since the message opens while the test is pumping.
    answers.PressId(IDOK);
    REQUIRE(server.control.Raw(server.Newest(), Frame(kMsgGameStart, U32s({999, 0}))));
    REQUIRE(PumpUntil([&] { return answers.SeenDialogs().size() == 1; }));
    CHECK(answers.SeenDialogs()[0].text ==
          L"The game server started a game without the numbers needed to deal it. The game has been reset.");
    CHECK_FALSE(guest.Game().IsGameInProgress());
    CHECK(guest.Game().GetSeat(0)->Count() == 0);
    // Nothing here calls OnQuitOnline: the program leaves the table by itself.
    REQUIRE(guest.app.WaitForState(OnlineOffline));
}

TEST_CASE("A guest leaves mid-game: the host waits with a computer player in his seat, and a player who takes it "
          "starts a new game of the server's seed")
{
    Server server;
    // Seeded before anyone sits, since the second player's arrival starts the game.
    server.Seed(7, 5150);
    Side host(L"Alice", L"alpha-1");
    Side guest(L"Bruno", L"bravo-2");
    host.ToLobby();
    guest.ToLobby();
    host.Sit(7, 0);
    guest.Sit(7, 2);
    REQUIRE(PumpUntil([&] { return host.Game().IsGameInProgress() && guest.Game().IsGameInProgress(); }));
    CHECK(CardIds(*host.Game().GetSeat(0)) == DealtStack(5150, 0));
    // Both programs number the seats alike, so seat 0 is the host's stack in the guest's program
    // too.
    CHECK(CardIds(*guest.Game().GetSeat(0)) == DealtStack(5150, 0));
    // A few battles, so that the game is well under way.
    host.Game().OnCardClicked(host.Game().GetSeat(0)->TopCard());
    guest.Game().OnCardClicked(guest.Game().GetSeat(1)->TopCard());
    // Each side waits for the other's card, not its own, which shows that both moves went through
    // the server.
    REQUIRE(PumpUntil(
        [&] { return host.Game().GetCurrent(1).Count() == 1 && guest.Game().GetCurrent(0).Count() == 1; }));

    {
        DialogAnswerer answers;
        answers.PressId(IDYES);
        guest.app.Online().OnQuitOnline();
        REQUIRE(guest.app.WaitForState(OnlineOffline));
        CHECK(answers.SeenDialogs().size() == 1);
        CHECK(answers.SeenDialogs()[0].text == kQuitQuestion);
    }
    // The host falls back to his seat and keeps his connection; only the guest goes offline.
    REQUIRE(host.app.WaitForState(OnlineSeated));
    CHECK_FALSE(host.Game().IsGameInProgress());
    CHECK(host.Game().GetSeat(1)->isComputer);
    CHECK(host.Game().GetConnection() != nullptr);

    // Another player takes the seat: the table starts again from the seed.
    server.Seed(7, 6160);
    const int chloe = server.Person("Chloe", "charlie-3");
    REQUIRE(server.control.Take(chloe, 7, 2));
    REQUIRE(host.app.WaitForState(OnlinePlaying));
    REQUIRE(PumpUntil([&] { return host.Game().IsGameInProgress(); }));
    CHECK_FALSE(host.Game().GetSeat(1)->isComputer);
    CHECK(host.Game().GetSeat(1)->GetName() == L"Chloe");
    CHECK(CardIds(*host.Game().GetSeat(1)) == DealtStack(6160, 1));
}

TEST_CASE("A connection the server drops mid-game: that program goes offline with its message, the other waits")
{
    Server server;
    server.Seed(8, 8080);
    Side host(L"Alice", L"alpha-1");
    Side guest(L"Bruno", L"bravo-2");
    host.ToLobby();
    guest.ToLobby();
    host.Sit(8, 0);
    guest.Sit(8, 2);
    // This is the guest's connection because he joined the lobby after the host; joining in the
    // other order would drop the host instead.
    const int guestConn = server.Newest();
    REQUIRE(PumpUntil([&] { return host.Game().IsGameInProgress() && guest.Game().IsGameInProgress(); }));

    DialogAnswerer answers;
    answers.PressId(IDOK);
    REQUIRE(!server.control.Request("{\"cmd\": \"drop\", \"conn\": " + std::to_string(guestConn) + "}").empty());
    REQUIRE(guest.app.WaitForState(OnlineOffline));
    REQUIRE(host.app.WaitForState(OnlineSeated));
    REQUIRE(PumpUntil([&] { return answers.SeenDialogs().size() >= 1; }));
    // The wait above ends at the first message. Pumping on gives a second one, from the host's
    // program, time to appear and fail the count.
    PumpFor(300);
    REQUIRE(answers.SeenDialogs().size() == 1);
    CHECK(answers.SeenDialogs()[0].text ==
          L"The connection to the Vantrel server has been lost.  Please try again later.");
    CHECK_FALSE(guest.Game().IsGameInProgress());
    CHECK(guest.Game().GetConnection() == nullptr);
    CHECK_FALSE(host.Game().IsGameInProgress());
    CHECK(host.Game().GetSeat(1)->isComputer);
}

TEST_CASE("Records from the other player: what no correct program sends puts the table out of step, a take that "
          "comes before this program's own card waits for it, another seat's record never arrives")
{
    const wchar_t kOutOfStep[] =
        L"The cards at this table no longer agree with the other players' cards. The game has been reset.";
    // What the other player sends in a case; the switch below turns each into records.
    enum class Sends { OwnCard, SecondCard, TakeOwing, EarlyTake, OtherSeat };
    struct Case {
        const char* what;
        Sends sends;
        bool outOfStep;
    };
    const Case cases[] = {
        {"a card of this program's stack, not his own", Sends::OwnCard, true},
        {"his second card, not the top of his stack", Sends::SecondCard, true},
        {"a take while he still owes his card", Sends::TakeOwing, true},
        {"his card and a take before this program's card is down", Sends::EarlyTake, false},
        {"a record naming this program's seat", Sends::OtherSeat, false},
    };
    // A seed whose first battle the other player (seat 1) wins.
    unsigned seed = 300;
    for (;; ++seed) {
        GameTable table;
        War offline(&table.statusBar, table.main.Get(), &table.renderer);
        offline.StartOnlineGame(seed, true);
        // Seat 1 has to win so that a take by him is a proper move in the EarlyTake case. Equal
        // ranks are passed over as well, since neither card wins: 9 against 7 ends the search, 9
        // against 9 goes on to the next seed.
        if (offline.GetSeat(1)->TopCard()->rank > offline.GetSeat(0)->TopCard()->rank)
            break;
    }
    Server server;
    // One host program serves all the cases, going offline after each and sitting down at the next
    // table.
    Side host(L"Alice", L"alpha-1");
    unsigned table = 2;
    for (const Case& c : cases) {
        CAPTURE(std::string(c.what));
        server.Seed(table, seed);
        host.ToLobby();
        host.Sit(table, 0);
        const int bruno = server.Person("Bruno", "bravo-2");
        REQUIRE(server.control.Take(bruno, table, 2));
        REQUIRE(PumpUntil([&] { return host.Game().IsGameInProgress(); }));
        War& game = host.Game();
        const Player& his = *game.GetSeat(1);
        // Both ids are read before any record is sent, as a played card changes the top of the
        // stack.
        const std::uint32_t top = his.TopCard()->id;
        std::uint32_t second = 0;
        // Ends on the last entry that is not the top card. Any card but the top would do for this
        // case.
        for (const HandEntry& entry : his.Entries())
            second = entry.card->id != top ? entry.card->id : second;

        DialogAnswerer answers;
        answers.PressId(IDOK);
        switch (c.sends) {
        case Sends::OwnCard:
            REQUIRE(server.control.Send(bruno, kMsgMove, MoveBytes(game.GetSeat(0)->TopCard()->id, 1)));
            break;
        case Sends::SecondCard:
            REQUIRE(server.control.Send(bruno, kMsgMove, MoveBytes(second, 1)));
            break;
        case Sends::TakeOwing:
            // He has no card down yet, so there is nothing for him to take.
            REQUIRE(server.control.Send(bruno, kMsgMove, MoveBytes(0, 1)));
            break;
        case Sends::EarlyTake:
            REQUIRE(server.control.Send(bruno, kMsgMove, MoveBytes(top, 1)));
            REQUIRE(server.control.Send(bruno, kMsgMove, MoveBytes(0, 1)));
            REQUIRE(PumpUntil([&] { return game.GetCurrent(1).Count() == 1; }));
            // The wait above ends with his card; this gives the take time to arrive too.
            PumpFor(300);
            // The take waits on his seat for this program's card.
            CHECK(his.MoveCount() == 1);
            CHECK(game.GetDiscards(1).Count() == 0);
            game.OnCardClicked(game.GetSeat(0)->TopCard());
            // His card and this program's make the two cards won, and the waiting take is used up.
            REQUIRE(PumpUntil([&] { return game.GetDiscards(1).Count() == 2; }));
            CHECK(his.MoveCount() == 0);
            break;
        case Sends::OtherSeat:
            REQUIRE(server.control.Send(bruno, kMsgMove, MoveBytes(game.GetSeat(0)->TopCard()->id, 0)));
            // The chat line is a marker. It follows the record on the same connection, so once it
            // shows, the record would have arrived too if the server had passed it on.
            REQUIRE(server.control.Send(bruno, kMsgChat, ChatPayload(L"Bruno: after")));
            REQUIRE(PumpUntil([&] {
                return !ListBoxItems(GetDlgItem(host.app.Online().Chat().Window(), 3301)).empty();
            }));
            CHECK(game.GetSeat(0)->MoveCount() == 0);
            CHECK(game.GetCurrent(0).Count() == 0);
            break;
        }
        if (c.outOfStep) {
            REQUIRE(PumpUntil([&] { return answers.SeenDialogs().size() == 1; }));
            CHECK(answers.SeenDialogs()[0].text == kOutOfStep);
            CHECK_FALSE(game.IsGameInProgress());
        } else {
            // Gives a late out-of-step message time to appear before the test says there was none.
            PumpFor(300);
            CHECK(answers.SeenDialogs().empty());
            CHECK(game.IsGameInProgress());
        }
        DialogAnswerer leave;
        leave.PressId(IDYES);
        host.app.Online().OnQuitOnline();
        REQUIRE(host.app.WaitForState(OnlineOffline));
        // Bruno logs in again in the next case, so this case's connection is closed first.
        server.control.Request("{\"cmd\": \"close\", \"conn\": " + std::to_string(bruno) + "}");
        ++table;
    }
}

// Last: the server ends.
TEST_CASE("The server stopped mid-game sends both programs back to offline play with its message")
{
    // No Person is opened in this test, so the destructor has nothing to ask of a server that has
    // ended.
    Server server;
    server.Seed(1, 9090);
    Side host(L"Alice", L"alpha-1");
    Side guest(L"Bruno", L"bravo-2");
    host.ToLobby();
    guest.ToLobby();
    host.Sit(1, 0);
    guest.Sit(1, 2);
    REQUIRE(PumpUntil([&] { return host.Game().IsGameInProgress() && guest.Game().IsGameInProgress(); }));

    DialogAnswerer answers;
    answers.PressId(IDOK);
    // One answer for each program, since both show the message in this process.
    answers.PressId(IDOK);
    server.control.Request("{\"cmd\": \"down\"}");
    REQUIRE(host.app.WaitForState(OnlineOffline));
    REQUIRE(guest.app.WaitForState(OnlineOffline));
    REQUIRE(PumpUntil([&] { return answers.SeenDialogs().size() == 2; }));
    // Leaves time for a third message, which the exact count below would catch.
    PumpFor(300);
    CHECK(answers.SeenDialogs().size() == 2);
    for (const auto& seen : answers.SeenDialogs())
        CHECK(seen.text == L"The Vantrel server is down.  Please try again later.");
    for (Side* side : {&host, &guest}) {
        CHECK_FALSE(side->Game().IsGameInProgress());
        CHECK(side->Game().GetConnection() == nullptr);
        CHECK(side->app.MenuEnabled(1202));
    }
}
