// The handler of the server's frames in a hidden main window, over the real
// socket client and the real game server on War's port: login answers,
// frames that arrive together or in pieces, the host's options, the seats of
// a two-seat game, the game start and the other player's moves, and the end
// of online play when the connection goes (the server's shutdown last: it
// ends the server).
// ctest: SERVER game --games 18
// ctest: RESOURCE_LOCK port53978
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "OnlineApp.h"
#include "support/CardTable.h"
#include "support/GameHarness.h"
#include "support/ServerControl.h"
#include "support/WideText.h"

#include "framework/MoveRecord.h"
#include "framework/Player.h"

#include <commctrl.h>

#include <algorithm>

using namespace TestSupport;

namespace {

// The game number given to the server control, to choose War's connections and to open persons
// there.
constexpr unsigned kWar = 18;

std::vector<std::uint8_t> Frame(std::uint16_t type, const std::vector<std::uint8_t>& payload)
{
    // The whole frame as it travels: 8 header bytes, then the payload. It is built by hand so that
    // a test can join frames or cut one before the server writes it.
    std::vector<std::uint8_t> frame(8 + payload.size());
    WriteFrameHeader(frame.data(), FrameHeader{kFrameMarker, static_cast<std::uint16_t>(payload.size()), type});
    std::copy(payload.begin(), payload.end(), frame.begin() + 8);
    return frame;
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<std::uint8_t> MoveBytes(std::uint32_t cardId, unsigned seat, std::size_t length = 16)
{
    // The length may differ from the record's size on purpose: a shorter one cuts the record, a
    // longer one adds zero bytes. The copy takes the smaller of both sizes, so neither buffer is
    // overrun.
    MoveRecord record{};
    record.cardId = cardId;
    record.seat = static_cast<std::uint8_t>(seat);
    record.kind = kMovePlay;
    std::vector<std::uint8_t> bytes(length, 0);
    std::memcpy(bytes.data(), &record, std::min(length, sizeof(record)));
    return bytes;
}

std::vector<std::wstring> ChatLines(OnlineApp& a)
{
    return ListBoxItems(GetDlgItem(a.Online().Chat().Window(), 3301));
}

// One test's setting: the control channel to the server, the persons it opened and the program
// itself. Members are destroyed in reverse order, so the program closes while the control channel
// still exists, and the destructor's body runs before both.
struct ServerTable {
    ServerControl control;
    std::vector<int> persons;
    OnlineApp a{false, WarOnly(), LoginOptions(L"Alice", L"alpha-1")};

    ServerTable() { REQUIRE(control.IsConnected()); }
    // The server lives for the whole test program: its persons go.
    ~ServerTable()
    {
        for (int person : persons)
            control.Request("{\"cmd\": \"close\", \"conn\": " + std::to_string(person) + "}");
    }
    // This program's connection: the newest socket connection.
    int Own()
    {
        // Taking the last id relies on the list being in order of connecting. The program must
        // already be connected, or the check on the empty list ends the test.
        const std::vector<int> ids = control.Connections(kWar, 1, 5);
        REQUIRE(!ids.empty());
        return ids.back();
    }
    // Has the server write these bytes unchanged to this program's connection, so malformed or
    // split frames arrive over the real socket.
    void Raw(const std::vector<std::uint8_t>& bytes) { REQUIRE(control.Raw(Own(), bytes)); }
    void ToLobby()
    {
        // Uses the login planted in the options file; the lobby state comes only with the server's
        // answer, hence the wait.
        a.Online().OnJoinOnline();
        REQUIRE(a.WaitForState(OnlineInLobby));
    }
    void Sit(unsigned table, unsigned seat)
    {
        // The click alone does not seat the user: the state changes when the server's reply has
        // come back through the message loop.
        a.ClickSeat(table, seat);
        REQUIRE(a.WaitForState(OnlineSeated));
    }
    int Person(const std::string& name, const std::string& password)
    {
        const int person = control.OpenPerson(kWar);
        REQUIRE(person >= 0);
        // The person is noted before the login is tried, so the destructor closes the connection
        // even when the login check throws.
        persons.push_back(person);
        REQUIRE(control.Login(person, name, password));
        return person;
    }
};

} // namespace

TEST_CASE("Each login answer: the online state, the message and the login kept")
{
    ServerTable t;
    // One row for each answer code. A null text means that no box may appear, and 0 and 9 stand
    // for codes the handler must ignore: the state stays at login sent.
    struct Case {
        std::uint32_t code;
        OnlineState state;
        const wchar_t* text; // part of the message, or none
        bool loginKept;
    };
    const Case cases[] = {
        {kLoginChangeRefused, OnlineLoginSent, L"Unable to change your login information.", true},
        {kLoginExpired, OnlineOffline, L"Your login has expired.  Please visit https://www.vantrel.example/ to renew",
         true},
        {kLoginInvalid, OnlineOffline, L"You have entered an invalid login name or password.", false},
        {kLoginInUse, OnlineOffline, L"This login name is already in use.", true},
        {kLoginChangeRefusedOther, OnlineLoginSent, L"Unable to change your login information.", true},
        {kLoginAccepted, OnlineInLobby, nullptr, true},
        {0, OnlineLoginSent, nullptr, true},
        {9, OnlineLoginSent, nullptr, true},
    };
    for (const Case& c : cases) {
        CAPTURE(c.code);
        // The login is set anew in each round because the invalid-login row makes the program
        // forget it, and the next row has to start with one.
        t.a.Online().SetLogin(L"Alice", L"alpha-1");
        REQUIRE(t.a.Online().ConnectToServer());
        // As if Join had sent the login: the answer comes from the test.
        t.a.App().SetOnlineState(OnlineLoginSent);
        // The answerer is set up before the frame is sent, since a message box stops the handler
        // until a button is pressed. A press is prepared only for rows that expect a box.
        DialogAnswerer answers;
        if (c.text)
            answers.PressId(IDOK);
        t.Raw(Frame(kMsgLogin, U32s({c.code, 4711})));
        // There are three ways to wait. A box or the lobby state can be waited for, but a row that
        // changes nothing starts and ends in login sent, so waiting for that state would succeed
        // at once; a fixed 300 ms gives the frame time to arrive.
        if (c.text)
            REQUIRE(PumpUntil([&] { return answers.SeenDialogs().size() == 1; }));
        else if (c.state == OnlineInLobby)
            REQUIRE(t.a.WaitForState(OnlineInLobby));
        else
            PumpFor(300);
        CHECK(t.a.State() == c.state);
        if (c.text) {
            CHECK(answers.SeenDialogs()[0].caption == L"Vantrel");
            // Comparing with 0 requires the box to begin with the expected text; whatever follows
            // it is left open.
            CHECK(answers.SeenDialogs()[0].text.find(c.text) == 0);
        }
        CHECK(t.a.Online().HasLogin() == c.loginKept);
        // The id sent with the other codes is not examined; only an accepted login has to store it
        // as the own player id.
        if (c.code == kLoginAccepted)
            CHECK(t.a.App().GetOwnPlayerId() == 4711);
        CHECK(answers.UnexpectedCount() == 0);
        // Offline again, on a new connection.
        t.a.App().SetOnlineState(OnlineOffline);
        // Each round makes its own connection, so this one is closed here and Own() finds the new
        // one as the last in the list.
        t.a.Online().Link()->Close();
    }
}

TEST_CASE("Join with the stored login reaches the lobby; no byte of the password stays in the send buffer")
{
    ServerTable t;
    t.ToLobby();
    CHECK(t.a.Online().OwnName() == L"Alice");
    const std::uint8_t* buffer = t.a.Online().Link()->SendBuffer();
    const std::wstring password = L"alpha-1";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(password.data());
    // The password is looked for as it lies in memory, 7 UTF-16 units or 14 bytes in a row, over
    // the whole buffer. std::search returns the end of the buffer when there is no match, which is
    // the result wanted here.
    const std::uint8_t* found = std::search(buffer, buffer + kFrameBufferSize, bytes, bytes + 2 * password.size());
    CHECK(found == buffer + kFrameBufferSize);
    for (WORD id : {1202, 1203, 1200, 1105, 1101})
        CHECK_FALSE(t.a.MenuEnabled(id));
    for (WORD id : {1204, 1205})
        CHECK(t.a.MenuEnabled(id));
    CHECK(IsWindowVisible(t.a.Online().Lobby().PageDownButton()) != FALSE);
}

TEST_CASE("Frames that arrive together are handled in order, and a frame cut in two once it is whole")
{
    ServerTable t;
    t.ToLobby();
    // Three frames in one write: the second takes a seat the first named.
    t.Raw(Join({Frame(kMsgSeatTake, SeatPayload(L"Zed", 5, 1)), Frame(kMsgSeatLeave, SeatPayload(L"Zed", 5, 1)),
                Frame(kMsgSeatTake, SeatPayload(L"Yan", 6, 2))}));
    // Frames are handled in order, so once the third has taken effect the first two are done and
    // table 5 can be checked without another wait.
    REQUIRE(PumpUntil([&] { return t.a.Online().Lobby().Table(6).names[2] == L"Yan"; }));
    // Empty because the leave came after the take. Handled the other way round, Zed would still be
    // sitting here.
    CHECK(t.a.Online().Lobby().Table(5).seats[1] == SeatEmpty);

    const std::vector<std::uint8_t> frame = Frame(kMsgSeatTake, SeatPayload(L"Xena", 7, 3));
    // The cut at byte 61 leaves the 8-byte header and 53 bytes of payload in the first part. The
    // receiver knows the length by then and has to keep the beginning until the rest arrives.
    t.Raw(std::vector<std::uint8_t>(frame.begin(), frame.begin() + 61));
    // Nothing must happen here, so there is no condition to wait for, only time for the first part
    // to be read.
    PumpFor(300);
    CHECK(t.a.Online().Lobby().Table(7).seats[3] == SeatEmpty);
    t.Raw(std::vector<std::uint8_t>(frame.begin() + 61, frame.end()));
    REQUIRE(PumpUntil([&] { return t.a.Online().Lobby().Table(7).names[3] == L"Xena"; }));
    CHECK(t.a.State() == OnlineInLobby);
}

// The lobby shows four seats at a table but War has two: lobby seat 0 is game seat 0 and lobby
// seat 2 is game seat 1. Doctest runs the common setup again for each subcase, so each starts from
// a new login.
TEST_CASE("The seats of a two-seat game")
{
    ServerTable t;
    t.ToLobby();
    SUBCASE("lobby seat 2 is game seat 1; the host's command follows the server's word")
    {
        t.Sit(3, 2);
        CHECK(t.a.App().GetLocalSeat() == 1);
        CHECK(t.a.Game().GetPosition() == 1);
        CHECK(t.a.Online().Lobby().OwnTable() == 3);
        // The server names the host right after the echo.
        REQUIRE(PumpUntil([&] { return t.a.MenuEnabled(1201); }));
        // The user is alone at the table, so the server has named him host and both ids agree.
        CHECK(t.a.App().GetHostId() == t.a.App().GetOwnPlayerId());
        CHECK_FALSE(IsWindowVisible(t.a.Online().Lobby().PageDownButton()));
    }
    SUBCASE("lobby seat 0 is game seat 0; seats freed elsewhere and at unused seats")
    {
        t.Sit(3, 0);
        CHECK(t.a.App().GetLocalSeat() == 0);
        const int bruno = t.Person("Bruno", "bravo-2");
        // At another table: the seat model only.
        REQUIRE(t.control.Take(bruno, 8, 0));
        REQUIRE(PumpUntil([&] { return t.a.Online().Lobby().Table(8).names[0] == L"Bruno"; }));
        // Someone sitting down at another table must not touch the user's own game or state.
        CHECK(t.a.State() == OnlineSeated);
        // At this table, the other game seat.
        REQUIRE(t.control.Take(bruno, 3, 2)); // the server frees table 8 first
        REQUIRE(PumpUntil([&] { return t.a.Game().GetSeat(1)->GetName() == L"Bruno"; }));
        // A game with both seats starts; then lobby seats 1 and 3, which War
        // does not use, are freed: a reset, and no seat becomes a computer.
        REQUIRE(t.a.WaitForState(OnlinePlaying));
        for (unsigned seat : {1u, 3u}) {
            // The server writes this frame straight to the program. No Ghost ever sat there, so
            // the handler has to cope with a seat it does not use and a name it does not know.
            t.Raw(Frame(kMsgSeatLeave, SeatPayload(L"Ghost", 3, seat)));
            REQUIRE(t.a.WaitForState(OnlineSeated));
            CHECK_FALSE(t.a.Game().GetSeat(1)->isComputer);
            CHECK_FALSE(t.a.Game().IsGameInProgress());
        }
        // Bruno leaves: his seat is played by the computer until someone sits.
        REQUIRE(t.control.Request("{\"cmd\": \"leave\", \"conn\": " + std::to_string(bruno) +
                                  ", \"table\": 3, \"seat\": 2}") != "");
        REQUIRE(PumpUntil([&] { return t.a.Game().GetSeat(1)->isComputer; }));
        CHECK(t.a.State() == OnlineSeated);
    }
    SUBCASE("the own seat freed: back to the lobby")
    {
        t.Sit(3, 0);
        // Waits until the user is host, so that the host id of 0 and the disabled command below
        // are real changes and not the starting values.
        REQUIRE(PumpUntil([&] { return t.a.MenuEnabled(1201); }));
        DialogAnswerer answers;
        answers.PressId(IDYES);
        // Clicking the table while seated brings up the question whether to leave; the Yes
        // prepared above answers it.
        ClickAt(t.a.Window(), 300, 300);
        REQUIRE(t.a.WaitForState(OnlineInLobby));
        CHECK(answers.SeenDialogs().size() == 1);
        CHECK(answers.SeenDialogs()[0].text == L"Do you want to leave this table?");
        CHECK(t.a.Online().Lobby().OwnTable() == 0);
        CHECK(t.a.App().GetHostId() == 0);
        CHECK_FALSE(t.a.MenuEnabled(1201));
        CHECK(t.a.Game().GetConnection() == nullptr);
        CHECK(IsWindowVisible(t.a.Online().Lobby().PageDownButton()) != FALSE);
    }
}

TEST_CASE("A game at the table: the deal of the server's seed, the other player's moves, and refused ones")
{
    ServerTable t;
    // The seed has to be set before anybody sits down at table 4, because the second player's
    // arrival starts the deal.
    REQUIRE(t.control.Request("{\"cmd\": \"seed\", \"seed\": 90210, \"game\": 18, \"table\": 4}").find("true") !=
            std::string::npos);
    t.ToLobby();
    t.Sit(4, 0);
    const int bruno = t.Person("Bruno", "bravo-2");
    REQUIRE(t.control.Take(bruno, 4, 2));
    REQUIRE(t.a.WaitForState(OnlinePlaying));
    CardGame& game = t.a.Game();
    REQUIRE(PumpUntil([&] { return game.IsGameInProgress(); }));
    CHECK(t.a.App().GetHostId() == t.a.App().GetOwnPlayerId());

    // The same deal as an offline War on the same seed.
    {
        // An offline War on the same seed serves as the reference: both players' cards and the
        // dealer must match. The block ends its life before the subcases begin.
        GameTable offline;
        War twin(&offline.statusBar, offline.main.Get(), &offline.renderer);
        twin.StartOnlineGame(90210, true);
        for (unsigned seat = 0; seat < 2; ++seat)
            CHECK(CardIds(*twin.GetSeat(seat)) == CardIds(*game.GetSeat(seat)));
        CHECK(twin.GetDealer() == game.GetDealer());
    }
    // The host's options went to the other player before the deal.
    bool sawOptions = false;
    // Other frames may lie before the options in Bruno's stream, so it is read in small steps, ten
    // at most, until a two-byte options frame turns up.
    for (int reads = 0; reads < 10 && !sawOptions; ++reads) {
        for (const auto& frame : t.control.Read(bruno, 1, 1))
            sawOptions = sawOptions || (frame.type == kMsgGameOptions && frame.payload.size() == 2);
    }
    CHECK(sawOptions);

    Player& remote = *game.GetSeat(1);
    SUBCASE("a move of the other player is queued on his seat and played")
    {
        const std::size_t before = remote.Count();
        const std::uint32_t top = remote.TopCard()->id;
        // Bruno sends the move as a client, so it takes the full way through the server before it
        // reaches this program.
        REQUIRE(t.control.Send(bruno, kMsgMove, MoveBytes(top, 1)));
        REQUIRE(PumpUntil([&] { return remote.Count() == before - 1; }));
        CHECK(static_cast<War&>(game).GetCurrent(1).Count() == 1);
    }
    SUBCASE("move frames of another length, for this program's own seat or for no seat are dropped")
    {
        const std::uint32_t top = remote.TopCard()->id;
        // Four moves to be dropped: one byte short, four bytes long, for the user's own seat 0 and
        // for seat 7, which does not exist. The chat line behind them is the marker: when it
        // shows, the moves before it have been handled.
        t.Raw(Join({Frame(kMsgMove, MoveBytes(top, 1, 15)), Frame(kMsgMove, MoveBytes(top, 1, 20)),
                    Frame(kMsgMove, MoveBytes(game.GetSeat(0)->TopCard()->id, 0)), Frame(kMsgMove, MoveBytes(top, 7)),
                    Frame(kMsgChat, ChatPayload(L"Bruno: done"))}));
        REQUIRE(PumpUntil([&] { return !ChatLines(t.a).empty(); }));
        CHECK(remote.MoveCount() == 0);
        CHECK(game.GetSeat(0)->MoveCount() == 0);
        CHECK(static_cast<War&>(game).GetCurrent(1).Count() == 0);
    }
    SUBCASE("a received record the rules refuse: out of step once, and the game reset")
    {
        DialogAnswerer answers;
        answers.PressId(IDOK);
        // Not the top card of the other player's stack.
        const std::uint32_t wrong = game.GetSeat(0)->TopCard()->id;
        // The bad record comes twice, once through Bruno and once written by the server, yet one
        // box is allowed: the first refusal resets the game, and the second must not complain
        // again.
        REQUIRE(t.control.Send(bruno, kMsgMove, MoveBytes(wrong, 1)));
        t.Raw(Frame(kMsgMove, MoveBytes(wrong, 1)));
        REQUIRE(PumpUntil([&] { return answers.SeenDialogs().size() == 1; }));
        // Time for a second box to appear, if the repeated record were to open one.
        PumpFor(300);
        CHECK(answers.SeenDialogs().size() == 1);
        CHECK(answers.SeenDialogs()[0].text.find(L"no longer agree") != std::wstring::npos);
        CHECK_FALSE(game.IsGameInProgress());
    }
}

TEST_CASE("The host's options open the options dialog on the game's page; the frames behind it wait")
{
    ServerTable t;
    t.ToLobby();
    t.Sit(2, 2);
    auto* war = dynamic_cast<War*>(&t.a.Game());
    REQUIRE(war);
    const std::uint8_t cards = static_cast<std::uint8_t>(war->GetWarCards());
    SUBCASE("a block that changes the number of cards")
    {
        // Differs from the current number whatever that is: 1 becomes 2, anything else becomes 1.
        const std::uint8_t other = cards == 1 ? 2 : 1;
        DialogAnswerer answers;
        int page = -1;
        // No real count, like the page of -1 above: if the dialog never opened, both would keep
        // these values and the checks would fail.
        std::size_t linesWhileOpen = 99;
        // The function runs while the dialog is still open, so it sees which page is selected and
        // whether the chat frame behind the options has already been let through.
        answers.Act(
            [&](HWND dialog) {
                page = static_cast<int>(SendMessageW(FindWindowExW(dialog, nullptr, WC_TABCONTROLW, nullptr),
                                                     TCM_GETCURSEL, 0, 0));
                linesWhileOpen = ChatLines(t.a).size();
            },
            IDCANCEL);
        t.Raw(Join({Frame(kMsgGameOptions, {other, 0}), Frame(kMsgChat, ChatPayload(L"Bruno: after"))}));
        REQUIRE(PumpUntil([&] { return ChatLines(t.a).size() == 1; }));
        REQUIRE(answers.SeenDialogs().size() == 1);
        CHECK(answers.SeenDialogs()[0].caption == L"Vantrel Options");
        // Tab pages count from 0, so this is the fifth.
        CHECK(page == 4);
        CHECK(linesWhileOpen == 0);
        // The host's number applies although the dialog was closed with Cancel: it shows the
        // options and does not ask for consent.
        CHECK(war->GetWarCards() == other);
    }
    SUBCASE("a block that changes nothing opens nothing")
    {
        DialogAnswerer answers;
        t.Raw(Join({Frame(kMsgGameOptions, {cards, static_cast<std::uint8_t>(war->IsFullGame() ? 1 : 0)}),
                    Frame(kMsgChat, ChatPayload(L"Bruno: after"))}));
        // The chat line arrives behind the options frame, so its appearance shows that the block
        // was handled without opening a dialog.
        REQUIRE(PumpUntil([&] { return ChatLines(t.a).size() == 1; }));
        CHECK(answers.SeenDialogs().empty());
    }
}

TEST_CASE("A connection the server closes ends online play with its own message")
{
    ServerTable t;
    t.ToLobby();
    t.Sit(1, 0);
    DialogAnswerer answers;
    answers.PressId(IDOK);
    REQUIRE(t.control.Request("{\"cmd\": \"drop\", \"conn\": " + std::to_string(t.Own()) + "}") != "");
    REQUIRE(t.a.WaitForState(OnlineOffline));
    REQUIRE(PumpUntil([&] { return answers.SeenDialogs().size() == 1; }));
    CHECK(answers.SeenDialogs()[0].text ==
          L"The connection to the Vantrel server has been lost.  Please try again later.");
    // The first three were disabled in the lobby and must work again offline; the second group
    // belongs to online play and must be off.
    for (WORD id : {1202, 1203, 1105})
        CHECK(t.a.MenuEnabled(id));
    for (WORD id : {1204, 1205, 1201})
        CHECK_FALSE(t.a.MenuEnabled(id));
    CHECK(t.a.Game().GetConnection() == nullptr);
    CHECK_FALSE(t.a.Game().IsBusy());
}

// Last: the server ends.
TEST_CASE("The server's shutdown returns to offline play")
{
    ServerTable t;
    t.ToLobby();
    DialogAnswerer answers;
    answers.PressId(IDOK);
    // The request's answer is not checked, because the server ends while carrying it out; the
    // program's own state shows the result.
    t.control.Request("{\"cmd\": \"down\"}");
    REQUIRE(t.a.WaitForState(OnlineOffline));
    REQUIRE(PumpUntil([&] { return answers.SeenDialogs().size() == 1; }));
    CHECK(answers.SeenDialogs()[0].text == L"The Vantrel server is down.  Please try again later.");
    // The connection closes after the shutdown frame, and this gives that close time to raise a
    // second box.
    PumpFor(300);
    CHECK(answers.SeenDialogs().size() == 1); // the close behind it says nothing more
    CHECK(t.a.MenuEnabled(1202));
    CHECK_FALSE(t.a.MenuEnabled(1205));
}
