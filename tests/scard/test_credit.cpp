// The credit read into the local seat's score, and the scores window
// repainted whatever the card answered.
// ctest: RESOURCE_LOCK desktop
#include "framework/Player.h"
#include "game/HighCard.h"
#include "scard/CardBytes.h"
#include "smartcard/SmartCardCommands.h"
#include "support/FakeSmartCard.h"
#include "support/GameHarness.h"
#include "support/GuiHarness.h"

#include <doctest/doctest.h>

#include <limits>
#include <string>

using namespace ScardTest;
using TestSupport::FakeSmartCard;

TEST_CASE("ReadSmartCardCredit sets the local score from an answered credit and always repaints")
{
    struct Case {
        const char* name;
        CardSim::ScriptedAnswer answer;
        std::int32_t score;
    };
    // A score that none of the scripted credits gives, so keeping the old score can't be mistaken
    // for setting it.
    constexpr std::int32_t kBefore = 77;
    constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();
    // The credit is an unsigned 32-bit number but the score is signed, so values from 2^31 up are
    // held at 2^31 - 1. 01 2C reads as 300. The last row answers 6104 first and delivers 13 88,
    // which is 5000, through GET RESPONSE.
    const Case cases[] = {
        {"300", Answer(0x1A, {0, 0, 1, 0x2C}, 0x9000), 300},
        {"9002 still sets it", Answer(0x1A, {0, 0, 1, 0x2C}, 0x9002), 300},
        {"3", Answer(0x1A, {0, 0, 0, 3}, 0x9000), 3},
        {"0", Answer(0x1A, {0, 0, 0, 0}, 0x9000), 0},
        {"2^31 - 1 as it is", Answer(0x1A, {0x7F, 0xFF, 0xFF, 0xFF}, 0x9000), kLargest},
        {"2^31 is kept at 2^31 - 1", Answer(0x1A, {0x80, 0, 0, 0}, 0x9000), kLargest},
        {"the largest credit too", Answer(0x1A, {0xFF, 0xFF, 0xFF, 0xFF}, 0x9000), kLargest},
        {"6A82 keeps the score", Answer(0x1A, {0, 0, 1, 0x2C}, 0x6A82), kBefore},
        {"a short answer keeps it", Answer(0x1A, {0, 0, 1}, 0x9000), kBefore},
        {"a failed exchange keeps it", Answer(0x1A, {}, 0), kBefore},
        {"via GET RESPONSE", Answer(0x1A, {0, 0, 0x13, 0x88}, 0x6104), 5000},
    };
    TestSupport::GameTable table;
    TestSupport::TestWindow scores(200, 100, true);
    HighCard game(table, 2);
    game.SetScoresWindow(scores.Get());
    // Makes seat 1 the local one; seat 0 must keep its score throughout.
    game.POSITION = 1;
    // Asks whether an area is waiting to be painted, without painting it or clearing that area.
    auto repainted = [&] { return GetUpdateRect(scores.Get(), nullptr, FALSE) != FALSE; };
    // A window not mapped yet on the display has nothing to repaint.
    REQUIRE(TestSupport::PumpUntil([&] {
        InvalidateRect(scores.Get(), nullptr, FALSE);
        const bool seen = repainted();
        // Removes the area this probe marked itself, so it can't pass for a repaint later.
        ValidateRect(scores.Get(), nullptr);
        return seen;
    }));

    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        FakeSmartCard reader;
        const std::uint32_t protocol = LwLibrary::kProtocolT0;
        REQUIRE(reader.Connect(&protocol));
        reader.Program().Script(c.answer);
        game.GetSeat(1)->score = kBefore;
        game.GetSeat(0)->score = -5;
        // Cleared right before the call, so an area found afterwards was marked by the credit
        // read.
        ValidateRect(scores.Get(), nullptr);
        ReadSmartCardCredit(game, &reader);
        CHECK(game.GetSeat(1)->score == c.score);
        CHECK(game.GetSeat(0)->score == -5);
        CHECK(repainted());
        // Only the first exchange is compared, because the GET RESPONSE row sends a second
        // command.
        CHECK(reader.Exchanges().front().command == Bytes{0xFF, 0x1A, 0, 0, 4});
    }

    // A null reader is allowed: the score stays, and the window is still marked for repainting.
    SUBCASE("without a reader only the repaint")
    {
        game.GetSeat(1)->score = kBefore;
        ValidateRect(scores.Get(), nullptr);
        ReadSmartCardCredit(game, nullptr);
        CHECK(game.GetSeat(1)->score == kBefore);
        CHECK(repainted());
    }
}
