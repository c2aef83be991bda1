// The online tests' application: a real main window and application object
// with the program's online part, the real options file (these tests lock
// appdata), and either the real socket client or FakeLink, a connection that
// records what is sent and hands out frames the test queues.
#pragma once

#include "app/MainWindow.h"
#include "app/VantrelApp.h"
#include "app/VantrelOptions.h"
#include "framework/GameConnection.h"
#include "games/table/War.h"
#include "games/trick/Whist.h"
#include "online/Protocol.h"
#include "online/ServerLink.h"
#include "online/VantrelOnline.h"
#include "support/GuiHarness.h"
#include "support/ProgramFixture.h"

#include <doctest/doctest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace TestSupport {

// In-memory connection with two independent directions: Queue fills inbound, which the program
// drains through Receive and NextFrame, while Send copies outgoing frames into sent. The public
// flags switch on failures, and a test may change them at any moment.
class FakeLink : public ServerLink {
public:
    struct Frame {
        std::uint16_t type;
        std::vector<std::uint8_t> payload;
    };

    // The window handle is ignored, so nothing here notifies the window that data waits; a test
    // has to trigger the read itself or use OnlineApp::Feed. A refused attempt still counts in
    // connects.
    bool Connect(const wchar_t*, std::uint16_t portWord, HWND) override
    {
        port = portWord;
        ++connects;
        connected = refuseConnect ? false : true;
        return connected;
    }
    ReadResult Receive() override
    {
        // The closed test comes before the queue, so frames still waiting in inbound are not
        // announced once closeNow is set. IsConnected goes on returning true until Close is
        // called.
        if (!connected || closeNow)
            return ReadResult::Closed;
        return inbound.empty() ? ReadResult::Nothing : ReadResult::Data;
    }
    const std::uint8_t* NextFrame() override
    {
        if (inbound.empty())
            return nullptr;
        // The frame moves into current before the pop, because the caller gets a bare pointer into
        // it. That pointer holds until the next successful NextFrame replaces the storage.
        current = std::move(inbound.front());
        inbound.pop_front();
        return current.data();
    }
    bool IsConnected() const override { return connected; }
    bool IsBroken() const override { return false; }
    void Close() override
    {
        connected = false;
        ++closes;
    }
    std::uint8_t* SendBuffer() override { return buffer; }
    std::uint32_t GetFrameMarker() const override { return kFrameMarker; }
    bool Send(const std::uint8_t* frame) override
    {
        if (!connected || failSends)
            return false;
        // The length is read from the frame's own header, so the caller must supply 8 header bytes
        // plus that many payload bytes. The payload is copied, since the caller may reuse the send
        // buffer for its next frame.
        const FrameHeader header = ReadFrameHeader(frame);
        sent.push_back({header.type, std::vector<std::uint8_t>(frame + 8, frame + 8 + header.length)});
        return true;
    }

    // A frame for the next notification to read.
    void Queue(std::uint16_t type, const std::vector<std::uint8_t>& payload)
    {
        // The header's length field has 16 bits, so a payload must stay below 65536 bytes for
        // header and data to agree.
        std::vector<std::uint8_t> frame(8 + payload.size());
        WriteFrameHeader(frame.data(), FrameHeader{kFrameMarker, static_cast<std::uint16_t>(payload.size()), type});
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!payload.empty())
            std::memcpy(frame.data() + 8, payload.data(), payload.size());
        inbound.push_back(std::move(frame));
    }
    std::vector<std::uint16_t> SentTypes() const
    {
        std::vector<std::uint16_t> types;
        for (const Frame& frame : sent)
            types.push_back(frame.type);
        return types;
    }

    std::uint8_t buffer[kFrameBufferSize] = {};
    std::vector<Frame> sent;
    std::deque<std::vector<std::uint8_t>> inbound;
    std::vector<std::uint8_t> current;
    std::uint16_t port = 0;
    int connects = 0;
    int closes = 0;
    bool connected = false;
    bool refuseConnect = false;
    bool failSends = false;
    bool closeNow = false;
};

// Payload builders for frames from the server.
inline std::vector<std::uint8_t> U32s(std::initializer_list<std::uint32_t> values)
{
    std::vector<std::uint8_t> out;
    for (std::uint32_t v : values) {
        // Least significant byte first: 4711 is 0x1267 and becomes 67 12 00 00.
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    return out;
}
inline std::vector<std::uint8_t> SeatPayload(const wchar_t* name, unsigned table, unsigned seat, bool computer = false)
{
    std::vector<std::uint8_t> out(kSeatRecordSize);
    BuildSeatRecord(out.data(), name, table, seat, computer);
    return out;
}
inline std::vector<std::uint8_t> ChatPayload(const std::wstring& text)
{
    std::vector<std::uint8_t> out;
    for (wchar_t unit : text) {
        // Each UTF-16 unit goes out low byte first, and a zero unit ends the text: "Hi" gives 48
        // 00 69 00 00 00.
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}
// One table-list entry; end the list with U32s({0}).
inline void AddListEntry(std::vector<std::uint8_t>& list, unsigned table, unsigned seat, bool busy, bool computer,
                         const std::wstring& name)
{
    // The leading 1 says that an entry follows, where a 0 would end the list. An entry takes 12
    // bytes plus two for each name unit, so "Bob" makes 18.
    const std::vector<std::uint8_t> one = U32s({1});
    list.insert(list.end(), one.begin(), one.end());
    list.push_back(static_cast<std::uint8_t>(table));
    list.push_back(static_cast<std::uint8_t>(seat));
    list.push_back(busy ? 1 : 0);
    list.push_back(computer ? 1 : 0);
    // The length counts UTF-16 units, not bytes, and the name has no terminating zero, unlike a
    // chat text.
    const std::vector<std::uint8_t> n = U32s({static_cast<std::uint32_t>(name.size())});
    list.insert(list.end(), n.begin(), n.end());
    for (wchar_t unit : name) {
        list.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        list.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
}

inline std::vector<GameEntry> WarOnly()
{
    return {GameEntry{&War::GetName, &War::GetIndex, &War::Create}};
}
inline std::vector<GameEntry> WhistOnly()
{
    return {GameEntry{&Whist::GetName, &Whist::GetIndex, &Whist::Create}};
}

// Owns the main window for one test and keeps borrowed pointers to the objects behind it. The
// startup callback captures this, so the object must stay at its address; copying is deleted.
class OnlineApp {
public:
    // `fake`: FakeLink instead of the socket client. The options file is
    // planted with `options` (none when empty).
    explicit OnlineApp(bool fake, std::vector<GameEntry> games = WarOnly(), const std::wstring& options = L"")
        : fake_(fake)
    {
        // The options file is settled before the window is created, so the application cannot
        // start with what an earlier test left on disk.
        DeleteFileW(OptionsPath().c_str());
        if (!options.empty())
            PlantOptionsFile(options);
        // A window class can be registered once per process, so the static keeps the first result
        // for later instances.
        static const bool registered = RegisterMainWindowClass(GetModuleHandleW(nullptr));
        REQUIRE(registered);
        startup_.games = std::move(games);
        startup_.online = [this](VantrelApp& app) {
            ServerLinkMaker maker = MakeSocketLink;
            if (fake_) {
                maker = [this]() {
                    auto link = std::make_unique<FakeLink>();
                    // The link belongs to whoever called the maker; link_ only points at the
                    // newest one. A reference taken from Link() must not be kept across a call
                    // that makes another link.
                    link_ = link.get();
                    return std::unique_ptr<ServerLink>(std::move(link));
                };
            }
            auto online = std::make_unique<VantrelOnline>(app, maker);
            online_ = online.get();
            return std::unique_ptr<OnlinePlay>(std::move(online));
        };
        // A quit message left by an earlier window would otherwise end the message loops of this
        // test at once.
        DrainQuit();
        window_ = CreateMainWindow(GetModuleHandleW(nullptr), startup_);
        REQUIRE(window_);
        // Bounded for a machine that runs the whole suite at once.
        REQUIRE_MESSAGE(PumpUntil([&] { return IsWindowVisible(window_) != FALSE; }, 30000),
                        "the main window did not show");
        app_ = VantrelApp::FromWindow(window_);
        REQUIRE(app_);
        // online_ is set inside the startup callback, so this also shows that the callback has
        // run.
        REQUIRE(online_);
    }
    ~OnlineApp()
    {
        if (window_ && IsWindow(window_)) {
            // The answerer must exist before WM_CLOSE is sent: SendMessageW returns only after the
            // close is handled, and a question box would hold it up until someone presses a
            // button.
            DialogAnswerer answers;
            answers.PressId(IDYES); // a quit question, if a game is still on
            SendMessageW(window_, WM_CLOSE, 0, 0);
        }
        DrainQuit();
        DeleteFileW(OptionsPath().c_str());
    }
    OnlineApp(const OnlineApp&) = delete;
    OnlineApp& operator=(const OnlineApp&) = delete;

    static void DrainQuit()
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }

    HWND Window() const { return window_; }
    VantrelApp& App() const { return *app_; }
    VantrelOnline& Online() const { return *online_; }
    // The current fake connection (a new one at every game selection).
    FakeLink& Link() const { return *link_; }
    CardGame& Game() const { return app_->CurrentGame(); }
    OnlineState State() const { return app_->GetOnlineState(); }

    bool MenuEnabled(WORD id) const
    {
        // GetMenuState returns -1 for an id the menu does not have. That counts as not enabled, so
        // a false result does not show that the item exists.
        const UINT state = GetMenuState(GetMenu(window_), id, MF_BYCOMMAND);
        return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
    }
    bool WaitForState(OnlineState state, DWORD ms = 5000) const
    {
        return PumpUntil([&] { return State() == state; }, ms);
    }
    // The frame as if the fake connection had just read it.
    void Feed(std::uint16_t type, const std::vector<std::uint8_t>& payload) const
    {
        // The frame goes straight to the handler, past Receive, NextFrame and the inbound queue.
        online_->ReceiveFrame(type, payload.data(), payload.size());
    }
    // A click in the lobby on a seat of a table, through the main window.
    void ClickSeat(unsigned table, unsigned seat) const
    {
        const OnlineLobby& lobby = online_->Lobby();
        const RECT rect = lobby.Table(table).rect;
        // An empty rectangle means the table has no place on the screen now, so there would be
        // nothing to click.
        REQUIRE(rect.right > rect.left);
        const int left = rect.left + 20;
        const int w = lobby.TableWidth();
        const int h = lobby.TableHeight();
        // Seat 0 is bottom right, 1 bottom left, 2 top left and 3 top right. The click lands in
        // the middle of that quarter: with a width of 200, at 50 or 150 from the left edge.
        const bool right = seat == 0 || seat == 3;
        const bool bottom = seat == 0 || seat == 1;
        ClickAt(window_, left + (right ? 3 * w / 4 : w / 4), rect.top + (bottom ? 3 * h / 4 : h / 4) +
                                                              app_->GetToolbarHeight());
    }

private:
    bool fake_;
    VantrelStartup startup_;
    HWND window_ = nullptr;
    VantrelApp* app_ = nullptr;
    VantrelOnline* online_ = nullptr;
    // Stays null with the real socket client, so Link() may be used only when the object was built
    // with fake set.
    FakeLink* link_ = nullptr;
};

// Options with a login: the password enciphered as the program stores it.
inline std::wstring LoginOptions(const std::wstring& login, const std::wstring& password,
                                 const std::wstring& more = L"")
{
    std::wstring bytes;
    for (std::uint8_t b : ProtectPassword(password)) {
        // The bytes are written as decimal numbers with commas between them, so 12 and 200 become
        // "12,200".
        if (!bytes.empty())
            bytes += L",";
        bytes += std::to_wstring(b);
    }
    return L"<LOGIN>" + login + L"</LOGIN>\r\n<PASSWORD>" + bytes + L"</PASSWORD>\r\n" + more;
}

} // namespace TestSupport
