// The real client against the real game server on War's port, with a virtual
// person as the other player: login, the table list, a seat, the game start,
// the relay both ways, and a stream the server breaks on purpose.
// ctest: SERVER game --games 18
// ctest: RESOURCE_LOCK port53978
#include <doctest/doctest.h>

#include "online/LwSockClient.h"
#include "online/OnlineFrames.h"
#include "online/Protocol.h"
#include "support/ServerControl.h"
#include "support/WideText.h"

#include <cstring>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

constexpr unsigned kWar = 18;

struct Received {
    std::uint16_t type;
    std::vector<std::uint8_t> payload;
};

// Frames from the server until `count` are in or `waitMs` passed.
std::vector<Received> Take(LwSockClient& client, std::size_t count, DWORD waitMs = 5000)
{
    std::vector<Received> out;
    const DWORD start = GetTickCount();
    while (out.size() < count && GetTickCount() - start < waitMs) {
        if (!client.Receive(200) && client.LastError() != kSockTimedOut)
            break;
        while (const std::uint8_t* frame = client.NextFrame()) {
            const FrameHeader header = ReadFrameHeader(frame);
            out.push_back({header.type, std::vector<std::uint8_t>(frame + 8, frame + 8 + header.length)});
        }
    }
    return out;
}

struct Online {
    Online()
    {
        REQUIRE(control.IsConnected());
        REQUIRE(client.Connect(L"127.0.0.1", ServerPortWord(kWar)));
        client.SetFrameMarker(kFrameMarker);
    }
    ServerControl control;
    LwSockClient client;
};

} // namespace

TEST_CASE("Log in on War's port and read the table list")
{
    Online o;
    REQUIRE(SendLoginFrame(o.client, L"Alice", L"wrong"));
    std::vector<Received> got = Take(o.client, 1);
    REQUIRE(got.size() == 1);
    LoginResult result;
    REQUIRE(ParseLoginResult(got[0].payload.data(), got[0].payload.size(), result));
    CHECK(result.code == kLoginInvalid);

    // The connection stays; the next login on it is answered alike.
    REQUIRE(SendLoginFrame(o.client, L"Alice", L"alpha-1"));
    got = Take(o.client, 1);
    REQUIRE(got.size() == 1);
    REQUIRE(ParseLoginResult(got[0].payload.data(), got[0].payload.size(), result));
    CHECK(result.code == kLoginAccepted);
    CHECK(result.playerId != 0);

    REQUIRE(SendEmptyFrame(o.client, kMsgTableList));
    got = Take(o.client, 1);
    REQUIRE(got.size() == 1);
    CHECK(got[0].type == kMsgTableList);
    TableListReader empty(got[0].payload.data(), got[0].payload.size());
    TableListEntry entry;
    CHECK_FALSE(empty.Next(entry));
    CHECK(got[0].payload == std::vector<std::uint8_t>{0, 0, 0, 0});
}

TEST_CASE("A seat beside a virtual person: echo, game start and the relay both ways")
{
    Online o;
    const int bruno = o.control.OpenPerson(kWar);
    REQUIRE(bruno > 0);
    REQUIRE(o.control.Login(bruno, "Bruno", "bravo-2"));
    REQUIRE(o.control.Take(bruno, 5, 2));
    o.control.Read(bruno, 2, 5); // its login answer and its seat

    // Every connection on the port hears of every seat, logged in or not.
    std::vector<Received> got = Take(o.client, 1);
    REQUIRE(got.size() == 1);
    CHECK(got[0].type == kMsgSeatTake);

    REQUIRE(SendLoginFrame(o.client, L"Alice", L"alpha-1"));
    REQUIRE(SendEmptyFrame(o.client, kMsgTableList));
    got = Take(o.client, 2);
    REQUIRE(got.size() == 2);
    TableListReader list(got[1].payload.data(), got[1].payload.size());
    TableListEntry entry;
    REQUIRE(list.Next(entry));
    CHECK(entry.table == 5);
    CHECK(entry.seat == 2);
    CHECK(std::wstring(entry.name.text) == L"Bruno");
    CHECK_FALSE(list.Next(entry));

    // A name the server replaces by the login's; byte 131 never a stale byte.
    REQUIRE(SendSeatFrame(o.client, kMsgSeatTake, L"Mallory", 5, 0, false));
    got = Take(o.client, 2);
    REQUIRE(got.size() == 2);
    CHECK(got[0].type == kMsgSeatTake);
    SeatRecord seat;
    REQUIRE(ParseSeatRecord(got[0].payload.data(), got[0].payload.size(), seat));
    CHECK(std::wstring(seat.name.text) == L"Alice");
    CHECK(seat.table == 5);
    CHECK(seat.seat == 0);
    CHECK(got[1].type == kMsgGameStart);
    GameStart start;
    REQUIRE(ParseGameStart(got[1].payload.data(), got[1].payload.size(), start));
    CHECK(start.seed != 0);
    CHECK(start.hostId != 0);

    // Our move reaches the other player; its chat reaches us under its login.
    std::uint8_t move[16] = {};
    move[9] = 0;
    move[10] = 2;
    std::uint8_t* frame = o.client.SendBuffer();
    std::memcpy(frame + 8, move, sizeof(move));
    WriteFrame(frame, kFrameMarker, kMsgMove, sizeof(move));
    REQUIRE(o.client.Send(frame));
    const std::vector<ServerControl::Frame> heard = o.control.Read(bruno, 3, 5);
    REQUIRE(heard.size() == 3);
    CHECK(heard[0].type == kMsgSeatTake);
    CHECK(heard[1].type == kMsgGameStart);
    CHECK(heard[2].type == kMsgMove);
    CHECK(heard[2].payload == std::vector<std::uint8_t>(move, move + sizeof(move)));

    std::uint8_t chat[kMaxChatPayload];
    const std::size_t length = BuildChat(chat, L"Alice", L"good luck");
    REQUIRE(o.control.Send(bruno, kMsgChat, std::vector<std::uint8_t>(chat, chat + length)));
    got = Take(o.client, 1);
    REQUIRE(got.size() == 1);
    std::wstring text;
    REQUIRE(ParseChat(got[0].payload.data(), got[0].payload.size(), text));
    CHECK(text == L"Bruno: good luck");
}

TEST_CASE("A frame over 8192 bytes from the server breaks the stream for its owner to close")
{
    Online o;
    REQUIRE(SendLoginFrame(o.client, L"Chloe", L"charlie-3"));
    REQUIRE(Take(o.client, 1).size() == 1); // the server holds this connection now: the newest
    const std::vector<int> connections = o.control.Connections(kWar, 1, 5);
    REQUIRE_FALSE(connections.empty());
    std::vector<std::uint8_t> bytes(8 + kMaxFramePayload + 1, 0x41);
    WriteFrame(bytes.data(), kFrameMarker, kMsgChat, kMaxFramePayload + 1);
    REQUIRE(o.control.Raw(connections.back(), bytes));
    CHECK(Take(o.client, 1, 2000).empty());
    CHECK(o.client.IsBroken());
    CHECK(o.client.LastError() == kSockBroken);
}
