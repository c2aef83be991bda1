// Which message the handler acts on in which online state: each kind of
// frame, fed in each of the six states, acts only where the flow expects
// it and is dropped everywhere else (a stray table list must not send a
// playing client to the lobby, a game start must not start a game for a
// client that is not seated). The connection is a fake here; the real
// server's side is test_dispatch.cpp.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "OnlineApp.h"
#include "support/GameHarness.h"
#include "support/WideText.h"

#include "framework/MoveRecord.h"
#include "framework/Player.h"

#include <functional>
#include <set>

using namespace TestSupport;

namespace {

// Feeds frames by hand into an application with a fake link, then checks the online state, the
// frames sent and the dialogs answered. GoTo climbs the login flow one frame at a time; the first
// case crosses a table of frames with states 0 (offline) to 5 (playing) and compares what happened
// with each row's set of acting states. The other cases cover login answers out of turn, a table
// lost through failed sends or a start without a seed, and frames held back while the game is
// paused. One application serves a whole run of a case, so state and recorded dialogs carry over
// from step to step unless they are cleared.
constexpr std::uint32_t kOwnId = 1001;
constexpr std::uint32_t kOtherHost = 2002;

// Brings the application from offline to `target` the way the server would.
void GoTo(OnlineApp& a, OnlineState target)
{
    // The name must be the one in the first seat frame below: a seat taken under the client's own
    // name is what moves it from the lobby to seated.
    a.Online().SetLogin(L"Alice", L"alpha-1");
    // Offline still means connected here, so that a frame fed in state 0 arrives over a live link
    // and is dropped because of the state alone.
    if (target == OnlineOffline) {
        REQUIRE(a.Online().ConnectToServer());
        return;
    }
    a.Online().OnJoinOnline();
    REQUIRE(a.State() == OnlineLoginSent);
    if (target == OnlineLoginSent)
        return;
    a.Feed(kMsgLogin, U32s({kLoginAccepted, kOwnId}));
    REQUIRE(a.State() == OnlineLoggedIn);
    if (target == OnlineLoggedIn)
        return;
    // A lone zero is the list's end mark, so this is a list without entries, and it is enough to
    // enter the lobby.
    a.Feed(kMsgTableList, U32s({0}));
    REQUIRE(a.State() == OnlineInLobby);
    if (target == OnlineInLobby)
        return;
    a.Feed(kMsgSeatTake, SeatPayload(L"Alice", 1, 0));
    REQUIRE(a.State() == OnlineSeated);
    if (target == OnlineSeated)
        return;
    // The second player must sit before the start. The host id differs from kOwnId, which makes
    // this client the guest, and 777 is the seed for the deal.
    a.Feed(kMsgSeatTake, SeatPayload(L"Bruno", 1, 2));
    a.Feed(kMsgGameStart, U32s({kOtherHost, 777}));
    REQUIRE(a.State() == OnlinePlaying);
}

// One kind of frame with its expectations. The payload is built once the state is reached and may
// prepare the application first; acted is asked after the feed and must come out false when the
// frame was dropped, so it has to look for something that was not already true.
struct Row {
    const char* name;
    std::uint16_t type;
    std::set<int> acts; // the states in which the frame is acted on
    std::function<std::vector<std::uint8_t>(OnlineApp&)> payload;
    std::function<bool(OnlineApp&, const AutoAnswer&)> acted;
};

// Searches for a part of the text in the boxes recorded since the last Forget, so a row need not
// repeat a whole message.
bool Asked(const AutoAnswer& answers, const std::wstring& text)
{
    for (const std::wstring& seen : answers.Texts()) {
        if (seen.find(text) != std::wstring::npos)
            return true;
    }
    return false;
}

// Builds a play for the remote seat 1 from the card now on top of its pile. Without a game seat or
// without cards the id stays 0, but the record keeps its full length, so it can be fed in every
// state.
std::vector<std::uint8_t> RemoteMove(OnlineApp& a)
{
    MoveRecord record{};
    if (Player* seat = a.Game().GetSeat(1); seat && seat->Count() > 0)
        record.cardId = seat->TopCard()->id;
    record.seat = 1;
    record.kind = kMovePlay;
    std::vector<std::uint8_t> bytes(sizeof(record));
    // The frame's payload is the record's own memory image, so its length is exactly
    // sizeof(MoveRecord).
    std::memcpy(bytes.data(), &record, sizeof(record));
    return bytes;
}

} // namespace

// Runs 13 rows through 6 states, 78 feeds in all, on one application that is taken offline and led
// up again before each feed.
TEST_CASE("Every message is acted on only in the states where the flow expects it")
{
    OnlineApp a(true);
    AutoAnswer answers;
    // The seat and list rows use Zed at table 9, away from table 1 where GoTo seats the client, so
    // they change the lobby model and not the client's own seat. Host id 4242 is neither kOwnId
    // nor kOtherHost, so a start dropped in state 5 still shows the old host, 2002.
    const std::vector<Row> rows = {
        {"game start", kMsgGameStart, {4}, [](OnlineApp&) { return U32s({4242, 99}); },
         [](OnlineApp& app, const AutoAnswer&) { return app.App().GetHostId() == 4242; }},
        {"table list", kMsgTableList, {2, 3, 4, 5},
         [](OnlineApp&) {
             std::vector<std::uint8_t> list;
             AddListEntry(list, 9, 1, false, false, L"Zed");
             const auto end = U32s({0});
             // The closing zero follows the one entry, as in the bare list that GoTo feeds.
             list.insert(list.end(), end.begin(), end.end());
             return list;
         },
         [](OnlineApp& app, const AutoAnswer&) { return app.Online().Lobby().Table(9).names[1] == L"Zed"; }},
        {"seat leave elsewhere", kMsgSeatLeave, {2, 3, 4, 5},
         [](OnlineApp& app) {
             // Zed is put straight into the model so that there is someone to remove in every
             // state. Without him the seat would be empty from the start, and a dropped leave in
             // state 0 would look acted on.
             SeatRecord zed;
             std::wcscpy(zed.name.text, L"Zed");
             zed.name.length = 3;
             zed.table = 9;
             zed.seat = 1;
             app.Online().Lobby().TakeSeat(zed);
             return SeatPayload(L"Zed", 9, 1);
         },
         [](OnlineApp& app, const AutoAnswer&) { return app.Online().Lobby().Table(9).seats[1] == SeatEmpty; }},
        {"seat take elsewhere", kMsgSeatTake, {2, 3, 4, 5}, [](OnlineApp&) { return SeatPayload(L"Zed", 9, 1); },
         [](OnlineApp& app, const AutoAnswer&) { return app.Online().Lobby().Table(9).names[1] == L"Zed"; }},
        {"login answer", kMsgLogin, {1}, [](OnlineApp&) { return U32s({kLoginInUse}); },
         [](OnlineApp& app, const AutoAnswer& asked) {
             // In state 0 the client is offline anyway, so the state proves nothing alone; the box
             // is what shows that the answer was handled.
             return app.State() == OnlineOffline && Asked(asked, L"already in use");
         }},
        {"chat", kMsgChat, {2, 3, 4, 5}, [](OnlineApp&) { return ChatPayload(L"Zed: hello"); },
         [](OnlineApp& app, const AutoAnswer&) {
             const auto items = ListBoxItems(GetDlgItem(app.Online().Chat().Window(), 3301));
             return !items.empty() && items.back() == L"Zed: hello";
         }},
        {"move", kMsgMove, {5}, RemoteMove,
         [](OnlineApp& app, const AutoAnswer&) {
             // Before a game exists the seat can be null, which counts as not acted on.
             Player* seat = app.Game().GetSeat(1);
             return seat && seat->MoveCount() > 0;
         }},
        {"options", kMsgGameOptions, {4, 5},
         [](OnlineApp& app) {
             // Another number of cards than the table has now.
             const auto* war = dynamic_cast<const War*>(&app.Game());
             // The first byte is the number of war cards: 2 if the table now has 1, otherwise 1.
             // The offered options thus differ from the current ones.
             return std::vector<std::uint8_t>{static_cast<std::uint8_t>(war && war->GetWarCards() == 1 ? 2 : 1), 0};
         },
         [](OnlineApp&, const AutoAnswer& asked) {
             for (const auto& dialog : asked.AskedDialogs()) {
                 if (dialog.caption == L"Vantrel Options")
                     return true;
             }
             return false;
         }},
        {"you are host", kMsgYouAreHost, {4, 5}, [](OnlineApp&) { return std::vector<std::uint8_t>{}; },
         [](OnlineApp& app, const AutoAnswer&) { return app.App().GetHostId() == kOwnId; }},
        {"server down", kMsgServerDown, {1, 2, 3, 4, 5}, [](OnlineApp&) { return std::vector<std::uint8_t>{}; },
         [](OnlineApp& app, const AutoAnswer& asked) {
             return app.State() == OnlineOffline && Asked(asked, L"server is down");
         }},
        {"quit online (client only)", kMsgQuitOnline, {}, [](OnlineApp&) { return std::vector<std::uint8_t>{}; },
         [](OnlineApp&, const AutoAnswer&) { return false; }},
        {"type 0", 0, {}, [](OnlineApp&) { return U32s({7, 5}); },
         [](OnlineApp&, const AutoAnswer&) { return false; }},
        {"type 15", 15, {}, [](OnlineApp&) { return U32s({7, 5}); },
         [](OnlineApp&, const AutoAnswer&) { return false; }},
    };
    for (const Row& row : rows) {
        for (int state = 0; state <= 5; ++state) {
            const std::string name = row.name;
            CAPTURE(name);
            CAPTURE(state);
            // Back to offline, then up to the state.
            if (a.State() != OnlineOffline) {
                // Leaving can raise a question, so answers must be ready before the call or the
                // run would stall on the box.
                answers.TopUp();
                a.Online().OnQuitOnline();
                REQUIRE(a.State() == OnlineOffline);
            }
            GoTo(a, static_cast<OnlineState>(state));
            REQUIRE(a.State() == state);
            answers.TopUp();
            // Drops the boxes met on the way to the state, so that the checks below see those of
            // this one frame only.
            answers.Forget();
            const std::vector<std::uint8_t> payload = row.payload(a);
            // Counted after GoTo and after the payload is built, because joining sends frames of
            // its own; only a reply to this feed may raise the number.
            const std::size_t sentBefore = a.Link().sent.size();
            a.Feed(row.type, payload);
            const bool expected = row.acts.count(state) > 0;
            CHECK(row.acted(a, answers) == expected);
            // A dropped frame must leave no trace: same state, no box, no reply.
            if (!expected) {
                CHECK(a.State() == state);
                CHECK(answers.AskedDialogs().empty());
                CHECK(a.Link().sent.size() == sentBefore);
            }
            // A table list at a table refreshes the seat model only.
            if (row.type == kMsgTableList && expected)
                CHECK(a.State() == (state >= 4 ? state : OnlineInLobby));
            // Dropped means discarded, not kept. A frame left waiting here could be acted on
            // later, in a state where it is wrong.
            CHECK(a.Online().PendingFrames() == 0);
        }
    }
}

// Feeds three acceptances with ids 5, 0 and 3003: the first comes before any login was sent, the
// second carries no player, and only the third logs in.
TEST_CASE("A login answer is taken only in state 1 or while a change of login waits for it")
{
    OnlineApp a(true);
    AutoAnswer answers;
    GoTo(a, OnlineOffline);
    // Offline and connected: an unasked acceptance logs nobody in.
    a.Feed(kMsgLogin, U32s({kLoginAccepted, 5}));
    CHECK(a.State() == OnlineOffline);
    CHECK(a.App().GetOwnPlayerId() == 0);
    // A code 7 without a player id is no acceptance.
    a.Online().OnJoinOnline();
    REQUIRE(a.State() == OnlineLoginSent);
    a.Feed(kMsgLogin, U32s({kLoginAccepted, 0}));
    // The client goes on waiting after the bad answer, which is why the good one that follows can
    // still be taken.
    CHECK(a.State() == OnlineLoginSent);
    a.Feed(kMsgLogin, U32s({kLoginAccepted, 3003}));
    CHECK(a.State() == OnlineLoggedIn);
    CHECK(a.App().GetOwnPlayerId() == 3003);
    // An accepted login is followed at once by a request for the table list, the last frame sent.
    CHECK(a.Link().SentTypes().back() == kMsgTableList);
}

// doctest runs the body afresh for each subcase, so each starts with its own application, hosting
// a game in progress.
TEST_CASE("A lost table: the game's failed move says so alone, our own failed frames say the connection is lost")
{
    OnlineApp a(true);
    AutoAnswer answers;
    GoTo(a, OnlineSeated);
    a.Feed(kMsgYouAreHost, {});
    a.Feed(kMsgSeatTake, SeatPayload(L"Bruno", 1, 2));
    // The start names this client as host, so the game is dealt at once; a guest would have to
    // wait for the host's options.
    a.Feed(kMsgGameStart, U32s({kOwnId, 4321}));
    REQUIRE(a.State() == OnlinePlaying);
    REQUIRE(a.Game().IsGameInProgress());
    SUBCASE("a move the game cannot send")
    {
        // Switched on only now, since the setup above needs a working link.
        a.Link().failSends = true;
        Player& own = *a.Game().GetSeat(0);
        answers.TopUp();
        a.Game().SubmitPlay(0, own.TopCard(), true);
        REQUIRE(PumpUntil([&] { return a.State() == OnlineOffline && !answers.AskedDialogs().empty(); }));
        // Pumps on for a while so that a second box would have time to appear; the next line
        // demands exactly one.
        PumpFor(300);
        REQUIRE(answers.Texts().size() == 1);
        CHECK(answers.Texts()[0] == L"The connection to the game server was lost. The game has been reset.");
        CHECK_FALSE(a.Game().IsGameInProgress());
        CHECK(a.Game().GetConnection() == nullptr);
        CHECK(a.MenuEnabled(1202));
    }
    SUBCASE("a chat line that cannot be sent")
    {
        a.Link().failSends = true;
        answers.TopUp();
        SetDlgItemTextW(a.Online().Chat().Window(), 3302, L"hello");
        // IDOK is the chat window's send command, so the line takes the same path as one typed by
        // a user.
        SendMessageW(a.Online().Chat().Window(), WM_COMMAND, IDOK, 0);
        REQUIRE(PumpUntil([&] { return a.State() == OnlineOffline && !answers.AskedDialogs().empty(); }));
        REQUIRE(answers.Texts().size() == 1);
        CHECK(answers.Texts()[0] == L"The connection to the Vantrel server has been lost.  Please try again later.");
        CHECK_FALSE(a.Game().IsGameInProgress());
    }
    SUBCASE("a game start without a seed: the game says so, and the table is left")
    {
        // Bruno's leaving ends play and his return fills the table again. The client must be back
        // in the seated state, because a game start is dropped in the playing state.
        a.Feed(kMsgSeatLeave, SeatPayload(L"Bruno", 1, 2));
        a.Feed(kMsgSeatTake, SeatPayload(L"Bruno", 1, 2));
        REQUIRE(a.State() == OnlineSeated);
        answers.TopUp();
        a.Feed(kMsgGameStart, U32s({kOwnId, 0}));
        // Checked without pumping: the table is left inside the handler, while the box may come
        // later.
        CHECK(a.State() == OnlineOffline);
        REQUIRE(PumpUntil([&] { return !answers.AskedDialogs().empty(); }));
        PumpFor(300);
        REQUIRE(answers.Texts().size() == 1);
        CHECK(answers.Texts()[0].find(L"without the numbers needed to deal") != std::wstring::npos);
        CHECK_FALSE(a.Link().connected);
    }
    CHECK_FALSE(a.Game().IsBusy());
}

// Pausing stands in for an open box: the move cannot be taken then, and the chat line behind it
// must not overtake it.
TEST_CASE("Frames for a game inside one of its own boxes wait, with everything behind them, in order")
{
    OnlineApp a(true);
    AutoAnswer answers;
    GoTo(a, OnlinePlaying);
    // The host's options deal the guest's first game.
    a.Feed(kMsgGameOptions, {3, 0});
    answers.TopUp();
    REQUIRE(a.Game().IsGameInProgress());
    Player& remote = *a.Game().GetSeat(1);
    // Built before the pause, while the remote pile has been dealt, so the record names a card
    // that seat really holds.
    const std::vector<std::uint8_t> move = RemoteMove(a);
    a.Game().Pause(); // as the game's own boxes hold it
    a.Feed(kMsgMove, move);
    a.Feed(kMsgChat, ChatPayload(L"Bruno: behind the move"));
    // Chat alone would not need the game, but it is held too, because frames keep their order.
    CHECK(a.Online().PendingFrames() == 2);
    CHECK(remote.MoveCount() == 0);
    CHECK(ListBoxItems(GetDlgItem(a.Online().Chat().Window(), 3301)).empty());
    // A notification meanwhile changes nothing.
    SendMessageW(a.Window(), WM_SOCKET_NOTIFY, 0, 0);
    CHECK(a.Online().PendingFrames() == 2);
    // Once the box is gone, the next tick hands them on.
    a.Game().Resume();
    a.App().Tick();
    CHECK(a.Online().PendingFrames() == 0);
    CHECK(ListBoxItems(GetDlgItem(a.Online().Chat().Window(), 3301)).size() == 1);
    // The tick may only queue the move or may already play it. Each side starts with 26 cards,
    // half of 52, so a played move leaves 25, and 25 + 1 is 26.
    CHECK((remote.MoveCount() == 1 || remote.Count() + 1 == 26));
}
