// The table's move frames reach the game as they came: the game takes a
// record only of its own length, on the seat its layout names, and only for
// a remote person's seat. Shown with a test-only game whose 12-byte records
// keep the seat in the u32 at offset 4 (the layout of a shedding game), over
// a fake connection; War's own records are in test_dispatch.cpp.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "OnlineApp.h"
#include "support/GameHarness.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/Player.h"

#include <memory>

using namespace TestSupport;

namespace {

// Two seats, a few cards each; records: u32 card id, u32 seat, u32 kind.
class TwelveByte : public CardGame {
public:
    static const wchar_t* Name() { return L"Twelve"; }
    static int Index() { return War::kIndex; }
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND main, const CardRenderer* renderer)
    {
        return new TwelveByte(statusBar, main, renderer);
    }
    TwelveByte(LwLibrary::LwStatusBar* statusBar, HWND main, const CardRenderer* renderer)
        : CardGame(11801, statusBar, 2, 5, 1, main, 11800, 11802, renderer)
    {
        Card::ResetSerialCounter();
        for (std::uint32_t suit = 0; suit < 4; ++suit) {
            for (std::uint32_t rank = 2; rank <= 14; ++rank)
                deck->AddCard(rank, suit);
        }
        for (unsigned seat = 0; seat < 2; ++seat)
            seats[seat] = std::make_unique<Player>(renderer, &app, this);
    }
    ~TwelveByte() override = default;
    std::size_t MoveRecordLength() const override { return 12; }
    std::size_t MoveRecordSeatOffset() const override { return 4; }
};

std::vector<std::uint8_t> Record(std::uint32_t card, std::uint32_t seat, std::size_t length = 12)
{
    std::vector<std::uint8_t> bytes = U32s({card, seat, 2});
    bytes.resize(length, 0);
    return bytes;
}

} // namespace

TEST_CASE("A game's own record layout: only its length, on the seat it names, for a remote person")
{
    OnlineApp a(true, {GameEntry{&TwelveByte::Name, &TwelveByte::Index, &TwelveByte::Create}});
    AutoAnswer answers;
    a.Online().SetLogin(L"Alice", L"alpha-1");
    a.Online().OnJoinOnline();
    a.Feed(kMsgLogin, U32s({kLoginAccepted, 1001}));
    a.Feed(kMsgTableList, U32s({0}));
    a.Feed(kMsgSeatTake, SeatPayload(L"Alice", 2, 0));
    a.Feed(kMsgSeatTake, SeatPayload(L"Bruno", 2, 2));
    a.Feed(kMsgGameStart, U32s({2002, 5150}));
    REQUIRE(a.State() == OnlinePlaying);
    Player& local = *a.Game().GetSeat(0);
    Player& remote = *a.Game().GetSeat(1);
    local.PopMove();
    while (remote.MoveCount() > 0)
        remote.PopMove();

    struct Case {
        const char* name;
        std::vector<std::uint8_t> payload;
        std::size_t remoteQueued;
    };
    const Case cases[] = {
        {"the remote seat's record", Record(7, 1), 1},
        {"a 16-byte record", Record(7, 1, 16), 0},
        {"an 11-byte record", Record(7, 1, 11), 0},
        {"the local seat's record", Record(7, 0), 0},
        {"a seat the game does not have", Record(7, 5), 0},
        {"a seat in the framework's byte 9 only", Record(7, 0x100), 0},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        a.Feed(kMsgMove, c.payload);
        CHECK(remote.MoveCount() == c.remoteQueued);
        CHECK(local.MoveCount() == 0);
        if (c.remoteQueued == 1) {
            // Queued whole, as it came.
            const std::uint8_t* front = remote.FrontMove();
            CHECK(std::vector<std::uint8_t>(front, front + 12) == c.payload);
            remote.PopMove();
        }
    }
}
