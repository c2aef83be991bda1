/*
 * Carries protocol frames over one Winsock TCP connection. Connect drops any earlier connection,
 * resolves the host and connects within a bounded time; Send writes one whole frame, while Receive
 * puts bytes into the frame cutter and NextFrame takes complete frames out. AsyncSelect can switch
 * the socket to window messages, which makes it non-blocking, so Send and Receive cope with both
 * modes. winsock2.h stands first because windows.h could otherwise pull in the older, conflicting
 * winsock.h.
 */
#include <winsock2.h>

#include "online/LwSockClient.h"

#include "app/VantrelApp.h"
#include "lib/LwHandle.h"
#include "lib/LwHelpers.h"
#include "online/Protocol.h"

#include <cstring>

using namespace LwLibrary;

namespace {

// The empty value is INVALID_SOCKET, not 0 or null, and a socket is closed with closesocket rather
// than CloseHandle.
struct SocketTraits {
    using Type = SOCKET;
    static Type Invalid() noexcept { return INVALID_SOCKET; }
    static void Close(Type s) noexcept { ::closesocket(s); }
};
using SocketHandle = LwUniqueHandle<SocketTraits>;

// Winsock's own error, or ours when it reports none.
std::uint32_t ErrorOr(std::uint32_t own)
{
    // To be read straight after the failed call, as a later Winsock call may change the value.
    const int error = WSAGetLastError();
    return error != 0 ? static_cast<std::uint32_t>(error) : own;
}

// Waits until the socket can be read (or written); 1 ready, 0 time-out, -1 error.
int WaitFor(SOCKET s, bool write, DWORD waitMs)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(s, &failed);
    timeval wait;
    // Splits milliseconds into seconds and microseconds: 1500 gives 1 s and 500000 µs.
    wait.tv_sec = static_cast<long>(waitMs / 1000);
    wait.tv_usec = static_cast<long>(waitMs % 1000 * 1000);
    // Winsock ignores the first argument. It reports a failed non-blocking connect in the
    // exception set, not the write set, so that set is watched when waiting to write.
    const int ready = ::select(0, write ? nullptr : &set, write ? &set : nullptr, write ? &failed : nullptr, &wait);
    if (ready > 0 && write && FD_ISSET(s, &failed))
        return -1; // a connect that failed
    return ready < 0 ? -1 : ready;
}

bool SetBlocking(SOCKET s, bool blocking)
{
    u_long nonBlocking = blocking ? 0 : 1;
    return ::ioctlsocket(s, FIONBIO, &nonBlocking) == 0;
}

} // namespace

struct LwSockBase::Data {
    sockaddr_in server{};
    std::uint32_t lastError = 0;
    SocketHandle socket;
    // Also records that a successful WSAStartup is still owed its WSACleanup, which Close then
    // makes.
    bool connected = false;
    FrameCutter cutter; // the received bytes, the receive and frame buffers
    std::uint8_t sendBuffer[kFrameBufferSize] = {};
    HWND window = nullptr;
    std::uint32_t marker = 0;
};

LwSockBase::LwSockBase() : data(nullptr)
{
    InitData();
}

LwSockBase::~LwSockBase()
{
    FreeData();
}

void LwSockBase::InitData()
{
    if (!data)
        data = new Data();
}

void LwSockBase::FreeData()
{
    if (!data)
        return;
    // The send buffer may have held a login.
    SecureZeroMemory(data->sendBuffer, sizeof(data->sendBuffer));
    delete data;
    data = nullptr;
}

LwSockClient::LwSockClient() = default;

LwSockClient::~LwSockClient()
{
    // Has to happen here: the base destructor, which runs next, frees the data Close works on.
    Close();
}

bool LwSockClient::Resolve(const wchar_t* host, std::uint16_t portWord)
{
    Data& d = *data;
    // Cleared first, so that an empty host leaves no address or port from an earlier call.
    d.server = sockaddr_in{};
    if (!host || !host[0])
        return false;
    char name[1024];
    NarrowCopy(host, name, sizeof(name));
    d.server.sin_family = AF_INET;
    d.server.sin_port = portWord; // as given: see ServerPortWord
    const unsigned long dotted = ::inet_addr(name);
    if (dotted != INADDR_NONE) {
        d.server.sin_addr.s_addr = dotted;
        return true;
    }
    // The whole name: a part of it would name another host.
    const hostent* found = ::gethostbyname(name);
    // The type and length tests guard the copy below, which moves exactly 4 bytes. Only the first
    // address found is used.
    if (!found || found->h_addrtype != AF_INET || found->h_length != 4 || !found->h_addr_list ||
        !found->h_addr_list[0]) {
        d.lastError = ErrorOr(kSockConnectFailed);
        d.server = sockaddr_in{};
        return false;
    }
    std::memcpy(&d.server.sin_addr, found->h_addr_list[0], 4);
    return true;
}

bool LwSockClient::Connect(const wchar_t* host, std::uint16_t portWord)
{
    Close();
    Data& d = *data;
    d.lastError = 0;
    WSADATA info;
    const int started = ::WSAStartup(MAKEWORD(2, 0), &info);
    if (started != 0) {
        // WSAStartup returns its error directly; WSAGetLastError cannot be relied on before
        // Winsock has started.
        d.lastError = static_cast<std::uint32_t>(started);
        return false;
    }
    // Needs Winsock running for the name look-up. From here to the end each failure path calls
    // WSACleanup itself, because connected is not yet set and Close would not.
    if (!Resolve(host, portWord)) {
        ::WSACleanup();
        return false;
    }
    SocketHandle s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!s) {
        d.lastError = ErrorOr(kSockNoSocket);
        ::WSACleanup();
        return false;
    }
    // Without a bound a connect waits for the system's TCP time-out, on the
    // user-interface thread too.
    bool connected = false;
    if (SetBlocking(s.Get(), false)) {
        if (::connect(s.Get(), reinterpret_cast<const sockaddr*>(&d.server), sizeof(d.server)) == 0) {
            connected = true;
        } else {
            const int error = WSAGetLastError();
            if (error == WSAEWOULDBLOCK || error == WSAEINPROGRESS) {
                if (WaitFor(s.Get(), true, kConnectWaitMs) == 1) {
                    int status = -1;
                    int size = sizeof(status);
                    // Being writable is not taken as proof: SO_ERROR holds the connect's own
                    // result, and only 0 counts as connected.
                    connected = ::getsockopt(s.Get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&status),
                                             &size) == 0 &&
                                status == 0;
                }
            }
        }
    }
    if (!connected || !SetBlocking(s.Get(), true)) {
        d.lastError = kSockConnectFailed;
        // The socket is closed before WSACleanup, while Winsock is still up.
        s.Reset();
        ::WSACleanup();
        return false;
    }
    // A blocking send to a peer that never reads gives up too.
    const DWORD stall = kSendStallMs;
    ::setsockopt(s.Get(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&stall), sizeof(stall));
    d.socket = std::move(s);
    d.connected = true;
    return true;
}

bool LwSockClient::Send(const std::uint8_t* frame)
{
    Data& d = *data;
    if (!d.socket || !frame)
        return false;
    // The size comes from the frame's own header, so frame must point to a complete header
    // followed by the number of bytes it announces.
    const std::size_t total = kFrameHeaderSize + ReadFrameHeader(frame).length;
    if (total > kFrameBufferSize) {
        d.lastError = kSockSendFailed; // no frame is that long; nothing went out
        return false;
    }
    std::size_t sent = 0;
    DWORD lastProgress = GetTickCount();
    // send may take only part: if 60 of 100 bytes go out, the next round starts at byte 60 with 40
    // left.
    while (sent < total) {
        const int count = ::send(d.socket.Get(), reinterpret_cast<const char*>(frame + sent),
                                 static_cast<int>(total - sent), 0);
        if (count > 0) {
            sent += static_cast<std::size_t>(count);
            lastProgress = GetTickCount();
            continue;
        }
        const int error = count == 0 ? 0 : WSAGetLastError();
        if (error != WSAEWOULDBLOCK) {
            d.lastError = error != 0 ? static_cast<std::uint32_t>(error) : kSockSendFailed;
            return false;
        }
        // A socket that notifies a window is non-blocking: wait for room.
        const DWORD waited = GetTickCount() - lastProgress;
        // The limit applies to time without progress, not to the whole frame, as each byte count
        // sent restarts the clock. Unsigned subtraction survives the tick counter's wrap: from
        // 0xFFFFFFF0 to 0x10 is 32 ms. A wait that times out loops to one more send before giving
        // up.
        if (waited >= kSendStallMs || WaitFor(d.socket.Get(), true, kSendStallMs - waited) < 0) {
            d.lastError = kSockSendFailed;
            return false;
        }
    }
    return true;
}

// True does not promise new bytes: it also covers a full buffer, a poll that found nothing and a
// read that would block. At most one recv is made per call, and it may bring part of a frame or
// several.
bool LwSockClient::Receive(DWORD waitMs)
{
    Data& d = *data;
    if (!d.socket)
        return false;
    if (d.cutter.Broken()) {
        d.lastError = kSockBroken;
        return false;
    }
    const std::size_t room = d.cutter.FreeRoom();
    // A recv with no room would return 0, which reads below as the peer closing.
    if (room == 0)
        return true; // the owner has whole frames to take first
    const int ready = WaitFor(d.socket.Get(), false, waitMs);
    if (ready < 0) {
        d.lastError = ErrorOr(kSockSelectFailed);
        return false;
    }
    if (ready == 0) {
        // A wait of 0 is a poll, so finding nothing is no error; with any longer wait it is a
        // time-out.
        if (waitMs == 0) {
            d.lastError = 0;
            return true;
        }
        d.lastError = kSockTimedOut;
        return false;
    }
    const int count = ::recv(d.socket.Get(), reinterpret_cast<char*>(d.cutter.FreeSpace()), static_cast<int>(room), 0);
    if (count > 0) {
        d.cutter.Added(static_cast<std::size_t>(count));
        d.lastError = 0;
        return true;
    }
    // A count of 0 is the peer's orderly close. Winsock sets no error for it, so it is reported as
    // kSockClosed.
    const int error = count == 0 ? 0 : WSAGetLastError();
    if (error == WSAEWOULDBLOCK) {
        d.lastError = 0;
        return true;
    }
    d.lastError = error != 0 ? static_cast<std::uint32_t>(error) : kSockClosed;
    return false;
}

bool LwSockClient::AsyncSelect(HWND window)
{
    Data& d = *data;
    d.lastError = 0;
    if (!d.connected)
        return false;
    // Remembered so that Close can cancel the notifications.
    d.window = window;
    if (::WSAAsyncSelect(d.socket.Get(), window, WM_SOCKET_NOTIFY, FD_READ | FD_CLOSE) != 0) {
        d.lastError = ErrorOr(kSockAsyncFailed);
        return false;
    }
    return true;
}

const std::uint8_t* LwSockClient::NextFrame()
{
    Data& d = *data;
    if (!d.socket)
        return nullptr;
    const std::uint8_t* frame = d.cutter.Next(d.marker);
    // No frame usually just means that more bytes are needed; the error is set only when the
    // cutter reports the stream broken.
    if (!frame && d.cutter.Broken())
        d.lastError = kSockBroken;
    return frame;
}

void LwSockClient::Close()
{
    Data& d = *data;
    if (d.socket) {
        // An event mask of 0 stops further notifications, though messages already posted to the
        // window can still arrive.
        if (d.connected && d.window)
            ::WSAAsyncSelect(d.socket.Get(), d.window, 0, 0);
        d.socket.Reset();
    }
    if (d.connected) {
        d.connected = false;
        ::WSACleanup();
    }
    d.window = nullptr;
    d.cutter.Clear();
    SecureZeroMemory(d.sendBuffer, sizeof(d.sendBuffer));
}

bool LwSockClient::IsConnected() const
{
    return data->connected;
}

bool LwSockClient::IsBroken() const
{
    return data->cutter.Broken();
}

std::size_t LwSockClient::BufferedBytes() const
{
    return data->cutter.Buffered();
}

std::uint32_t LwSockClient::LastError() const
{
    return data->lastError;
}

void LwSockClient::SetFrameMarker(std::uint32_t marker)
{
    data->marker = marker;
}

std::uint32_t LwSockClient::ServerAddress() const
{
    // In network byte order, as stored by Resolve. It stays readable after Close, which leaves
    // server alone.
    return data->server.sin_addr.s_addr;
}

std::uint16_t LwSockClient::ServerPort() const
{
    return data->server.sin_port;
}

std::uint8_t* LwSockClient::SendBuffer()
{
    // Holds kFrameBufferSize bytes, the largest total Send accepts, header included. Close zeroes
    // it, so a frame has to be built after Connect.
    return data->sendBuffer;
}

std::uint32_t LwSockClient::GetFrameMarker() const
{
    return data->marker;
}
