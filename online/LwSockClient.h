// The TCP client of the game server: connects, sends whole frames, receives
// bytes and cuts them into frames. It knows the frame header and its marker,
// not the messages (online/Protocol.h has those). The user's connection
// lives on the user-interface thread and is told of data by a window
// message; each computer seat's connection lives on a thread of its own.
// Every step reports failure by its result and LastError(); none throws.
#pragma once

#include "framework/GameConnection.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Own error codes, used when Winsock reports none of its own.
enum LwSockError : std::uint32_t {
    kSockSendFailed = 1,
    kSockConnectFailed = 5,
    kSockNoSocket = 6,
    kSockStartupFailed = 7,
    kSockSelectFailed = 8,
    kSockTimedOut = 9,
    kSockClosed = 10,     // closed by the peer, or the receive failed
    kSockBroken = 11,     // a wrong marker or an oversized header: the stream lost its framing
    kSockAsyncFailed = 12,
};

class LwSockBase {
public:
    virtual ~LwSockBase() = 0;
    LwSockBase(const LwSockBase&) = delete;
    LwSockBase& operator=(const LwSockBase&) = delete;

protected:
    struct Data; // the socket, the address, the buffers: LwSockClient.cpp
    LwSockBase();
    void InitData();
    void FreeData();
    Data* data;
};

class LwSockClient : public LwSockBase, public GameConnection {
public:
    static constexpr DWORD kConnectWaitMs = 10000;    // a connect that hangs longer fails
    static constexpr DWORD kSendStallMs = 10000;      // a send without progress this long fails
    static constexpr DWORD kThreadReceiveWaitMs = 900000;

    LwSockClient();
    ~LwSockClient() override;

    // Starts Winsock, resolves the host and connects within kConnectWaitMs.
    // The port word is stored as given (see ServerPortWord). A client that
    // is connected already is closed first.
    bool Connect(const wchar_t* host, std::uint16_t portWord);
    // A dotted IPv4 address is taken as it is; anything else is looked up
    // whole. Fills the server address; Connect calls it.
    bool Resolve(const wchar_t* host, std::uint16_t portWord);
    // The header's 8 bytes and the payload it announces (a frame of at most
    // kFrameBufferSize bytes); waits for room under back-pressure. The
    // connection stays open after a failure.
    bool Send(const std::uint8_t* frame) override;
    // One read into the receive buffer, after waiting at most `waitMs` for
    // data. With a wait of 0, nothing to read is no failure (true, nothing
    // added); a longer wait that sees nothing fails with kSockTimedOut.
    bool Receive(DWORD waitMs);
    // WM_SOCKET_NOTIFY to the window when data arrives or the peer closes.
    bool AsyncSelect(HWND window);
    // The next whole frame, valid until the next call, or null. A wrong
    // marker or an oversized header drops everything buffered and breaks the
    // stream (kSockBroken): its owner should close it.
    const std::uint8_t* NextFrame();
    // Ends the connection; sends nothing. The client can connect again.
    void Close();

    bool IsConnected() const;
    bool IsBroken() const;
    // Bytes received and not yet cut into frames.
    std::size_t BufferedBytes() const;
    std::uint32_t LastError() const;
    void SetFrameMarker(std::uint32_t marker);
    // The address Resolve filled: IPv4 in network order, the port word as stored.
    std::uint32_t ServerAddress() const;
    std::uint16_t ServerPort() const;

    // GameConnection: the send buffer (kFrameBufferSize bytes) and the marker.
    std::uint8_t* SendBuffer() override;
    std::uint32_t GetFrameMarker() const override;
};
