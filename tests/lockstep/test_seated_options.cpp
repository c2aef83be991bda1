// The host's options block and the first deal, in every order the block
// can reach a guest in: after the start (it waits for the block), before it
// while the guest is only seated (kept for that start), and one kept from a
// table left or a connection since changed (dropped: it waits again).
#include <doctest/doctest.h>

#include "files/MutationGames.h"
#include "games/table/War.h"
#include "support/TestFiles.h"

#include <memory>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

std::unique_ptr<War> MakeWar(const std::wstring& folder)
{
    for (const MutationTest::GameEntry& entry : MutationTest::Games()) {
        if (std::string(entry.name) == "War") {
            std::unique_ptr<CardGame> game = entry.make(nullptr, folder);
            return std::unique_ptr<War>(static_cast<War*>(game.release()));
        }
    }
    return nullptr;
}

} // namespace

TEST_CASE("The host's block before or after the guest's start: the first deal uses it; one from a table left or "
          "another connection is dropped and the guest waits for the next")
{
    enum class Before {
        Nothing,       // the block comes after the start
        Seated,        // it came while only seated
        TableLeft,     // it came while seated, then the table was left and another taken
        OtherLink,     // it came on another connection
        SeatedAgain,   // it came while seated, a seat left and refilled the same table
    };
    struct Case {
        const char* what;
        Before before;
        bool dealsAtStart;
    };
    const Case cases[] = {
        {"the block after the start", Before::Nothing, false},
        {"the block while only seated", Before::Seated, true},
        {"the block, then the table left", Before::TableLeft, false},
        {"the block on another connection", Before::OtherLink, false},
        {"the block while seated again at the same table", Before::SeatedAgain, true},
    };
    const std::vector<std::uint8_t> block{1, 1}; // one card, the full game
    const unsigned seed = 8181;
    for (const Case& c : cases) {
        CAPTURE(std::string(c.what));
        TempFolder hostFolder;
        TempFolder guestFolder;
        std::unique_ptr<War> host = MakeWar(hostFolder.Path());
        std::unique_ptr<War> guest = MakeWar(guestFolder.Path());
        REQUIRE(host);
        REQUIRE(guest);
        REQUIRE(guest->GetWarCards() == 3);
        REQUIRE_FALSE(guest->IsFullGame());
        FakeConnection hostLink;
        FakeConnection guestLink{0x56544C32};
        FakeConnection otherLink{0x56544C33};
        host->ApplyRemoteOptions(block.data(), block.size());
        host->SetConnection(&hostLink);
        host->StartOnlineGame(seed, true);
        REQUIRE(hostLink.Sent().size() == 1);
        REQUIRE(hostLink.Sent()[0].payload == block);

        // What the online part does while the guest is seated: no
        // connection yet, the block taken as it comes.
        switch (c.before) {
        case Before::Nothing:
            break;
        case Before::Seated:
            DispatchFrame(*guest, kMsgGameOptions, block);
            break;
        case Before::TableLeft:
            DispatchFrame(*guest, kMsgGameOptions, block);
            guest->ResetGame();
            guest->SetConnection(nullptr);
            break;
        case Before::OtherLink:
            guest->SetConnection(&otherLink);
            DispatchFrame(*guest, kMsgGameOptions, block);
            break;
        case Before::SeatedAgain:
            // A game at this table, a player leaving (a reset), the block
            // for the next start.
            guest->SetConnection(&guestLink);
            guest->ResetGame();
            DispatchFrame(*guest, kMsgGameOptions, block);
            break;
        }
        guest->SetConnection(&guestLink);
        guest->StartOnlineGame(seed, false);
        CHECK(guest->IsGameInProgress() == c.dealsAtStart);
        CHECK(guest->IsAwaitingHostOptions() == !c.dealsAtStart);
        if (!c.dealsAtStart) {
            CHECK(guest->GetSeat(0)->Count() == 0);
            hostLink.DeliverTo(*guest);
        }
        REQUIRE(guest->IsGameInProgress());
        CHECK_FALSE(guest->IsAwaitingHostOptions());
        CHECK(guest->GetWarCards() == 1);
        CHECK(guest->IsFullGame());
        for (unsigned seat = 0; seat < 2; ++seat) {
            CAPTURE(seat);
            CHECK(CardIds(*guest->GetSeat(seat)) == CardIds(*host->GetSeat(seat)));
        }
        CHECK(guest->GetRandom().StateDigest() == host->GetRandom().StateDigest());
    }
}
