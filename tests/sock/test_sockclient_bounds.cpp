// The socket client's waits have ends: a connect that the peer never
// completes, and sends to a peer that never reads, fail within their bound
// instead of hanging the thread that called them. They wait out those
// bounds, so they start early.
// ctest: COST 90
#include <doctest/doctest.h>

#include "sock/LoopbackPeer.h"

#include "online/LwSockClient.h"
#include "online/Protocol.h"
#include "support/GuiHarness.h"

#include <vector>

using namespace SockTest;
using namespace TestSupport;

namespace {

// Sends full frames until one fails; returns how long the failing one took.
DWORD SendUntilFailure(LwSockClient& client, DWORD& total)
{
    const DWORD start = GetTickCount();
    for (int i = 0; i < 20000; ++i) {
        std::uint8_t* frame = client.SendBuffer();
        WriteFrame(frame, kFrameMarker, kMsgMove, kMaxFramePayload);
        const DWORD before = GetTickCount();
        if (!client.Send(frame)) {
            total = GetTickCount() - start;
            return GetTickCount() - before;
        }
    }
    total = GetTickCount() - start;
    return 0;
}

} // namespace

TEST_CASE("Connect to a listener whose backlog is full fails within its bound")
{
    LoopbackPeer peer(0, 1);
    REQUIRE(peer.IsListening());
    // Fill the backlog with connections nobody accepts, until one hangs.
    std::vector<SOCKET> filling;
    bool hung = false;
    for (int i = 0; i < 32 && !hung; ++i) {
        SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        REQUIRE(s != INVALID_SOCKET);
        u_long nonBlocking = 1;
        ::ioctlsocket(s, FIONBIO, &nonBlocking);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(peer.Port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval wait{0, 300000};
        hung = ::select(0, nullptr, &set, nullptr, &wait) == 0;
        filling.push_back(s);
    }
    REQUIRE(hung);

    LwSockClient client;
    const DWORD before = GetTickCount();
    CHECK_FALSE(client.Connect(L"127.0.0.1", peer.PortWord()));
    const DWORD took = GetTickCount() - before;
    CHECK(client.LastError() == kSockConnectFailed);
    CHECK_FALSE(client.IsConnected());
    CHECK(took >= LwSockClient::kConnectWaitMs - 500);
    CHECK(took < LwSockClient::kConnectWaitMs + 3000);
    for (SOCKET s : filling)
        ::closesocket(s);
}

TEST_CASE("Send to a peer that never reads fails within its bound")
{
    for (bool notifying : {true, false}) {
        CAPTURE(notifying);
        LoopbackPeer peer;
        LwSockClient client;
        REQUIRE(client.Connect(L"127.0.0.1", peer.PortWord()));
        client.SetFrameMarker(kFrameMarker);
        REQUIRE(peer.Accept());
        TestWindow window;
        if (notifying)
            REQUIRE(client.AsyncSelect(window.Get())); // a non-blocking socket
        DWORD total = 0;
        const DWORD failing = SendUntilFailure(client, total);
        CHECK(failing >= LwSockClient::kSendStallMs - 1000);
        CHECK(failing < LwSockClient::kSendStallMs + 3000);
        CHECK(total < 40000);
        CHECK(client.LastError() != 0);
        CHECK(client.IsConnected()); // its owner decides what the failure means
    }
}
