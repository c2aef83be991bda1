// The port rule on the wire: the client, given 56000 + game index, reaches
// the port with the word's bytes swapped.
// ctest: RESOURCE_LOCK port49370
// ctest: RESOURCE_LOCK port53722
// ctest: RESOURCE_LOCK port53978
// ctest: RESOURCE_LOCK port54234
// ctest: RESOURCE_LOCK port55258
#include <doctest/doctest.h>

#include "sock/LoopbackPeer.h"

#include "online/LwSockClient.h"
#include "online/Protocol.h"

using namespace SockTest;

TEST_CASE("Game indexes 0, 17, 18, 19 and 23 reach their ports")
{
    struct Case {
        unsigned index;
        unsigned short wire;
    };
    const Case cases[] = {{0, 49370}, {17, 53722}, {18, 53978}, {19, 54234}, {23, 55258}};
    for (const Case& c : cases) {
        CAPTURE(c.index);
        LoopbackPeer peer(c.wire);
        REQUIRE(peer.IsListening());
        LwSockClient client;
        REQUIRE(client.Connect(L"127.0.0.1", ServerPortWord(c.index)));
        CHECK(peer.Accept(2000));
    }
}
