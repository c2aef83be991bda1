// The user's connection to the game server as the online code sees it: the
// socket client behind a small interface, so that the dispatcher can also
// be driven in a test by a connection that only records and replays frames.
#pragma once

#include "framework/GameConnection.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

class ServerLink : public GameConnection {
public:
    enum class ReadResult { Data, Nothing, Closed };

    // Connects and has the window told of data and of the peer's close
    // (WM_SOCKET_NOTIFY); false when either fails.
    virtual bool Connect(const wchar_t* host, std::uint16_t portWord, HWND notify) = 0;
    // One read of what has arrived, without waiting. Closed: the peer
    // closed, the read failed or the stream lost its framing.
    virtual ReadResult Receive() = 0;
    // The next whole frame (header and payload), valid until the next call.
    virtual const std::uint8_t* NextFrame() = 0;
    virtual bool IsConnected() const = 0;
    // A wrong marker or an oversized header: nothing later can be trusted.
    virtual bool IsBroken() const = 0;
    virtual void Close() = 0;
};

using ServerLinkMaker = std::function<std::unique_ptr<ServerLink>()>;

// The real one, over LwSockClient.
std::unique_ptr<ServerLink> MakeSocketLink();
