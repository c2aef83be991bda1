// The socket client against a scripted loopback peer: frames cut out of the
// bytes however they arrive, headers that break the stream, connecting and
// its failures, sends under back-pressure, the receive's wait, the window
// notification, and a game's frames arriving byte for byte.
#include <doctest/doctest.h>

#include "sock/LoopbackPeer.h"

#include "game/HighCard.h"
#include "online/LwSockClient.h"
#include "online/OnlineFrames.h"
#include "online/Protocol.h"
#include "support/GuiHarness.h"

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

using namespace SockTest;
using namespace TestSupport;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The payload depends on position and type, so swapped or shifted bytes show: 7 is odd, and the
// pattern repeats only after 256 bytes. Another marker can be passed to make a frame the client
// must refuse.
Bytes Frame(std::uint16_t type, std::size_t payloadLength, std::uint32_t marker = kFrameMarker)
{
    Bytes frame(8 + payloadLength);
    for (std::size_t i = 0; i < payloadLength; ++i)
        frame[8 + i] = static_cast<std::uint8_t>(i * 7 + type);
    FrameHeader header;
    header.marker = marker;
    header.length = static_cast<std::uint16_t>(payloadLength);
    header.type = type;
    WriteFrameHeader(frame.data(), header);
    return frame;
}

// Puts several frames into one buffer, so the peer can send them with a single write.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Takes the bytes from `from` up to but not including `to`, so two slices sharing a bound join
// without gap or overlap.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// A client connected to a fresh peer, with the marker set.
struct Link {
    // The order matters: the peer must listen before the client connects, and the marker is set
    // before any bytes are read. The connect completes while the connection waits to be accepted,
    // so one thread can play both sides.
    Link()
    {
        REQUIRE(peer.IsListening());
        REQUIRE(client.Connect(L"127.0.0.1", peer.PortWord()));
        client.SetFrameMarker(kFrameMarker);
        REQUIRE(peer.Accept());
    }

    // Reads until the line stays quiet for a moment, cutting frames as the
    // user's connection does after each notification.
    std::vector<Bytes> ReceiveFrames(DWORD firstWaitMs = 2000)
    {
        // The first wait is long enough for the bytes to arrive; after that, 60 ms of silence ends
        // the loop, as does a broken or closed stream. Part of a frame stays in the client for the
        // next call.
        std::vector<Bytes> frames;
        DWORD wait = firstWaitMs;
        while (client.Receive(wait)) {
            // The pointer leads into the client's own buffer, so each frame is copied before the
            // next receive can change it.
            while (const std::uint8_t* frame = client.NextFrame())
                frames.emplace_back(frame, frame + 8 + ReadFrameHeader(frame).length);
            wait = 60;
        }
        // Hands out whole frames still buffered when the last receive failed.
        while (const std::uint8_t* frame = client.NextFrame())
            frames.emplace_back(frame, frame + 8 + ReadFrameHeader(frame).length);
        return frames;
    }

    // Declared before the client and so destroyed after it: the client's side goes first.
    LoopbackPeer peer;
    LwSockClient client;
};

} // namespace

TEST_CASE("Frames are cut out of the bytes however they arrive")
{
    const Bytes small = Frame(13, 16);
    const Bytes empty = Frame(12, 0);
    // This frame and the next stand on either side of the limit, 8192 and 8193 bytes of payload.
    const Bytes largest = Frame(3, kMaxFramePayload);
    const Bytes tooLarge = Frame(3, kMaxFramePayload + 1);
    // Only the length field is changed, low byte first: 20000 is 0x4E20, so 20 4E. The declared
    // payload never comes, and the client must refuse on the header alone.
    Bytes declares20000 = Frame(9, 0);
    declares20000[4] = 20000 & 0xFF;
    declares20000[5] = 20000 >> 8;
    const Bytes third = Frame(7, 132);

    struct Case {
        const char* what;
        std::vector<Bytes> writes;          // one after the other, each read before the next
        std::vector<std::vector<Bytes>> expected; // the frames handed out after each write
        bool broken;
    };
    // A bad header ends the stream for good: the client does not search ahead for the next marker,
    // so sound frames behind it are not handed out. The wrong marker differs from the right one in
    // its lowest bit.
    const Case cases[] = {
        {"half a header, then the rest", {Slice(small, 0, 4), Slice(small, 4, small.size())}, {{}, {small}}, false},
        {"two frames and half a third in one read",
         {Join({small, empty, Slice(third, 0, 70)}), Slice(third, 70, third.size())},
         {{small, empty}, {third}},
         false},
        {"payload length 0", {empty}, {{empty}}, false},
        {"exactly 8192 bytes", {largest, small}, {{largest}, {small}}, false},
        {"8193 bytes: dropped with what follows, the stream broken", {Join({tooLarge, small}), small}, {{}, {}}, true},
        {"a header declaring 20000: rejected at once", {Join({declares20000, small})}, {{}}, true},
        {"four wrong bytes before good frames", {Join({Bytes{1, 2, 3, 4}, small, empty})}, {{}}, true},
        {"a wrong marker", {Frame(13, 16, 0xE255A088)}, {{}}, true},
    };
    for (const Case& c : cases) {
        INFO(c.what);
        // A fresh pair for each case, since a broken stream stays broken until it is closed.
        Link link;
        for (std::size_t i = 0; i < c.writes.size(); ++i) {
            CAPTURE(i);
            REQUIRE(link.peer.Write(c.writes[i]));
            // Reading between the writes keeps the pieces apart; otherwise two could arrive as one
            // and the split would go untested.
            const std::vector<Bytes> frames = link.ReceiveFrames();
            CHECK(frames == c.expected[i]);
        }
        CHECK(link.client.IsBroken() == c.broken);
        if (c.broken) {
            // Its owner closes it: nothing more is read, at once and without waiting.
            const DWORD before = GetTickCount();
            // The wait offered is 5 seconds and the time allowed is 1, so a client that waited
            // before noticing the break would fail.
            CHECK_FALSE(link.client.Receive(5000));
            CHECK(link.client.LastError() == kSockBroken);
            CHECK(GetTickCount() - before < 1000);
            CHECK(link.client.NextFrame() == nullptr);
            link.client.Close();
            CHECK_FALSE(link.client.IsBroken());
        }
    }
}

TEST_CASE("Random valid frames cut at random points arrive whole and in order")
{
    // The fixed seed gives the same frames and cuts on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    Link link;
    std::vector<Bytes> sent;
    Bytes stream;
    for (int i = 0; i < 120; ++i) {
        // About a quarter of the frames may be of any size up to the limit; the others stay below
        // 200 bytes, so many can share one piece.
        const std::size_t length = random() % 4 == 0 ? random() % (kMaxFramePayload + 1) : random() % 200;
        Bytes frame = Frame(static_cast<std::uint16_t>(1 + random() % 14), length);
        for (std::size_t b = 8; b < frame.size(); ++b)
            frame[b] = static_cast<std::uint8_t>(random());
        stream.insert(stream.end(), frame.begin(), frame.end());
        sent.push_back(frame);
    }
    std::vector<Bytes> received;
    std::size_t at = 0;
    while (at < stream.size()) {
        // A piece is 1 to 12000 bytes long, capped at the stream's end. It may end inside a header
        // or hold more than the largest frame, which is 8200 bytes.
        const std::size_t cut = std::min(stream.size(), at + 1 + random() % 12000);
        REQUIRE(link.peer.Write(Slice(stream, at, cut)));
        at = cut;
        // A piece that completes no frame gives an empty list here, and its bytes wait in the
        // client for the next piece.
        for (Bytes& frame : link.ReceiveFrames(2000))
            received.push_back(std::move(frame));
    }
    CHECK_FALSE(link.client.IsBroken());
    REQUIRE(received.size() == sent.size());
    CHECK(received == sent);
}

TEST_CASE("Connect: addresses, names and a port nobody listens on")
{
    SUBCASE("a dotted address and the name localhost reach the loopback")
    {
        for (const wchar_t* host : {L"127.0.0.1", L"localhost"}) {
            CAPTURE(std::string(host, host + wcslen(host)));
            LoopbackPeer peer;
            LwSockClient client;
            REQUIRE(client.Connect(host, peer.PortWord()));
            CHECK(client.IsConnected());
            CHECK(client.ServerAddress() == htonl(INADDR_LOOPBACK));
            CHECK(client.ServerPort() == peer.PortWord()); // stored as given
            CHECK(peer.Accept());
        }
    }
    SUBCASE("a dotted address is taken as it stands")
    {
        LwSockClient client;
        CHECK(client.Resolve(L"192.0.2.77", 1234));
        CHECK(client.ServerAddress() == htonl(0xC000024D));
        // An empty host and a null one are both refused.
        CHECK_FALSE(client.Resolve(L"", 1234));
        CHECK_FALSE(client.Resolve(nullptr, 1234));
    }
    SUBCASE("a closed port fails with error 5 and leaves no socket")
    {
        std::uint16_t word = 0;
        {
            // The peer lends a port that was free a moment ago and closes it at the end of this
            // block, so nobody listens when the client connects.
            LoopbackPeer gone;
            word = gone.PortWord();
        }
        LwSockClient client;
        CHECK_FALSE(client.Connect(L"127.0.0.1", word));
        CHECK(client.LastError() == kSockConnectFailed);
        CHECK_FALSE(client.IsConnected());
        const Bytes frame = Frame(3, 0);
        // Without a socket every call must fail at once; the receive must not sit out its 2
        // seconds.
        const DWORD before = GetTickCount();
        CHECK_FALSE(client.Send(frame.data()));
        CHECK_FALSE(client.Receive(2000));
        CHECK(GetTickCount() - before < 500);
        CHECK(client.NextFrame() == nullptr);
        CHECK_FALSE(client.AsyncSelect(nullptr));
    }
    SUBCASE("a closed client connects again")
    {
        Link link;
        link.client.Close();
        CHECK_FALSE(link.client.IsConnected());
        // The marker is not set again, yet the frame below is still cut, so it survives closing
        // and reconnecting.
        REQUIRE(link.client.Connect(L"127.0.0.1", link.peer.PortWord()));
        REQUIRE(link.peer.Accept());
        const Bytes frame = Frame(9, 10);
        REQUIRE(link.peer.Write(frame));
        CHECK(link.ReceiveFrames() == std::vector<Bytes>{frame});
    }
}

TEST_CASE("Receive: a wait of 0 finds nothing without failing; a longer wait times out; a close fails")
{
    Link link;
    // True means that nothing failed, not that bytes came; whether there is a frame shows only in
    // NextFrame.
    CHECK(link.client.Receive(0));
    CHECK(link.client.LastError() == 0);
    CHECK(link.client.NextFrame() == nullptr);

    const DWORD before = GetTickCount();
    CHECK_FALSE(link.client.Receive(300));
    CHECK(link.client.LastError() == kSockTimedOut);
    // GetTickCount moves in steps of several milliseconds, so a wait of 300 may measure a little
    // less.
    CHECK(GetTickCount() - before >= 250);
    CHECK(link.client.IsConnected());

    // Unlike the timeout before it, the peer's close is an error of its own.
    link.peer.CloseConnection();
    CHECK_FALSE(link.client.Receive(2000));
    CHECK(link.client.LastError() == kSockClosed);
}

TEST_CASE("The window hears of data and of the peer's close")
{
    Link link;
    TestWindow window;
    std::vector<LPARAM> events;
    // Messages other than the client's notification are left unhandled by returning false. In this
    // one, wParam is the socket and the low word of lParam the event.
    window.SetHandler([&](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        if (message != 0x1004)
            return false;
        CHECK(wParam != 0);
        events.push_back(WSAGETSELECTEVENT(lParam));
        result = 0;
        return true;
    });
    REQUIRE(link.client.AsyncSelect(window.Get()));
    const Bytes frame = Frame(7, 132);
    REQUIRE(link.peer.Write(frame));
    // Notifications are posted messages, so the handler runs only while this thread pumps.
    REQUIRE(PumpUntil([&] { return !events.empty(); }, 5000));
    CHECK(events[0] == FD_READ);
    REQUIRE(link.client.Receive(0));
    const std::uint8_t* got = link.client.NextFrame();
    REQUIRE(got != nullptr);
    CHECK(Bytes(got, got + frame.size()) == frame);

    link.peer.CloseConnection();
    // Further read events may come before the close, so only the last event is compared.
    REQUIRE(PumpUntil([&] { return events.size() >= 2 && events.back() == FD_CLOSE; }, 5000));
    CHECK_FALSE(link.client.Receive(0));

    // Closed, the client tells the window nothing more.
    link.client.Close();
    // Counted after the close; pumping for a while then gives a late notification the chance to
    // show itself.
    const std::size_t seen = events.size();
    PumpFor(100);
    CHECK(events.size() == seen);
}

TEST_CASE("Send: several megabytes to a peer that reads late arrive whole and in order")
{
    Link link;
    TestWindow window;
    REQUIRE(link.client.AsyncSelect(window.Get())); // non-blocking from here on
    // 800 frames of 8200 bytes are 6,560,000 bytes, meant to be more than the sockets buffer while
    // the reader sleeps, so that sends meet a full line.
    constexpr std::size_t kFrames = 800;            // about 6.5 MB
    constexpr std::size_t kPayload = kMaxFramePayload;
    Bytes expected;
    std::atomic<bool> done{false};
    Bytes got;
    // The reader waits 700 ms before taking anything. Only this thread touches `got` until the
    // join.
    std::thread reader([&] {
        Sleep(700);
        got = link.peer.Read(kFrames * (8 + kPayload), 15000);
        done = true;
    });
    bool allSent = true;
    for (std::size_t i = 0; i < kFrames && allSent; ++i) {
        std::uint8_t* frame = link.client.SendBuffer();
        // The value changes with the frame and every 251 bytes within it, so lost, doubled or
        // reordered parts do not compare equal.
        for (std::size_t b = 0; b < kPayload; ++b)
            frame[8 + b] = static_cast<std::uint8_t>(i + b / 251);
        WriteFrame(frame, kFrameMarker, kMsgMove, kPayload);
        // Copied before the send, because the next round builds its frame in the same buffer.
        expected.insert(expected.end(), frame, frame + 8 + kPayload);
        allSent = link.client.Send(frame);
    }
    // Must come before `got` is read, as the join is what makes the reader's result visible here.
    reader.join();
    CHECK(allSent);
    CHECK(done);
    CHECK(got.size() == expected.size());
    CHECK(got == expected);
}

TEST_CASE("Send: a frame longer than the buffer sends nothing")
{
    Link link;
    std::uint8_t* frame = link.client.SendBuffer();
    // The length 8192 is 0x2000, stored as 00 20. Setting its low byte to FF makes it 0x20FF, or
    // 8447, which is over the limit.
    WriteFrame(frame, kFrameMarker, kMsgChat, kMaxFramePayload);
    frame[4] = 0xFF; // 8 + 0x1FFF bytes
    CHECK_FALSE(link.client.Send(frame));
    CHECK(link.client.LastError() == kSockSendFailed);
    // The refusal costs only this frame: the connection stays, and the peer hears nothing for 300
    // ms.
    CHECK(link.client.IsConnected());
    CHECK(link.peer.Read(1, 300).empty());
}

TEST_CASE("The online code's frames: the login wiped once sent, no stale byte in a seat record")
{
    Link link;
    REQUIRE(SendLoginFrame(link.client, L"Alice", L"alpha-1"));
    const Bytes login = link.peer.Read(8 + kLoginRecordSize);
    REQUIRE(login.size() == 8 + kLoginRecordSize);
    CHECK(ReadFrameHeader(login.data()).type == kMsgLogin);
    // The password begins at byte 128 of the record. Finding it at the peer shows that the wipe
    // came after the send and not before.
    CHECK(login[8 + 128] == 'a');
    const std::uint8_t* buffer = link.client.SendBuffer();
    for (std::size_t i = 8; i < 8 + kLoginRecordSize; ++i)
        REQUIRE(buffer[i] == 0);

    // Fills the whole send buffer, so a byte the seat record leaves unwritten would arrive as
    // 0x5A.
    std::memset(link.client.SendBuffer(), 0x5A, kFrameBufferSize);
    REQUIRE(SendSeatFrame(link.client, kMsgSeatTake, L"Alice", 4, 2, false));
    const Bytes seat = link.peer.Read(8 + kSeatRecordSize);
    REQUIRE(seat.size() == 8 + kSeatRecordSize);
    CHECK(seat[8 + 131] == 0);
    CHECK(seat[8 + 12] == 0); // behind the name

    REQUIRE(SendEmptyFrame(link.client, kMsgTableList));
    CHECK(link.peer.Read(8) == Frame(kMsgTableList, 0));
    // "Alice: hi" and its NUL are 10 units, so 20 bytes.
    REQUIRE(SendChatFrame(link.client, L"Alice", L"hi"));
    const Bytes chat = link.peer.Read(8 + 20);
    REQUIRE(chat.size() == 8 + 20);
    CHECK(ReadFrameHeader(chat.data()).length == 20);
}

TEST_CASE("A game's frames through CardGame::SendFrame over the real client arrive byte for byte")
{
    Link link;
    HighCardTable t(2);
    // The game is handed a bare pointer to the link's client, which must stay alive as long as it
    // is set; it is taken back at the end.
    t->SetConnection(&link.client);
    std::uint8_t block[3000];
    for (std::size_t i = 0; i < sizeof(block); ++i)
        block[i] = static_cast<std::uint8_t>(i * 13 + 1);
    t->SendOptions(block, sizeof(block));
    t->SendStartHand(true);
    // The second frame is 9 bytes, a header and one flag, and both frames are read as one run.
    const Bytes got = link.peer.Read(8 + sizeof(block) + 9);
    REQUIRE(got.size() == 8 + sizeof(block) + 9);
    const FrameHeader options = ReadFrameHeader(got.data());
    CHECK(options.marker == kFrameMarker);
    CHECK(options.type == kMsgGameOptions);
    CHECK(options.length == sizeof(block));
    CHECK(std::memcmp(got.data() + 8, block, sizeof(block)) == 0);
    const Bytes start = Slice(got, 8 + sizeof(block), got.size());
    Bytes expected = Frame(kMsgStartHand, 1);
    // The helper fills this byte from the type, so it is replaced by the 1 that stands for true.
    expected[8] = 1;
    CHECK(start == expected);
    t->SetConnection(nullptr);
}
