// The host's new game reaching a guest while the guest's own end-of-game
// box is open: the guest is the program's own application (main window,
// online part, real message boxes) over a fake connection, the host a War
// game of its own whose frames the test hands to the guest as the
// connection would read them. The frames wait until the box is closed;
// the game is ended once, and the new one dealt from the host's draws.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "app/VantrelApp.h"
#include "files/MutationGames.h"
#include "framework/HallOfFame.h"
#include "online/OnlineApp.h"
#include "support/ProgramDriver.h"
#include "support/TestFiles.h"

#include <memory>
#include <string>
#include <vector>

using namespace TestSupport;
using namespace MutationTest;

namespace {

constexpr std::uint32_t kOwnId = 1001;
constexpr std::uint32_t kHostId = 2002;

bool IsResult(const std::wstring& text)
{
    return text.rfind(L"Congratulations ", 0) == 0 || text.rfind(L"Too bad, ", 0) == 0;
}

const MutationTest::GameEntry& WarEntry()
{
    static const std::vector<MutationTest::GameEntry> games = Games();
    for (const MutationTest::GameEntry& entry : games) {
        if (std::string(entry.name) == "War")
            return entry;
    }
    FAIL("no War entry");
    return games.front();
}

std::size_t HallOfFameSize(const std::wstring& folder)
{
    HallOfFame list;
    list.Load(folder.c_str(), L"War");
    return list.Entries().size();
}

} // namespace

TEST_CASE("The host's new game while the guest's end-of-game box is open: applied once the box is closed, the game "
          "ended once")
{
    const MutationTest::GameEntry& entry = WarEntry();
    const std::wstring hofPath = CommonDataFolder() + L"War.hof";
    DeleteFileW(hofPath.c_str());
    DeleteFileW((UserDataFolder() + L"WarOptions.xml").c_str());
    const unsigned seed = 6262;

    OnlineApp app(true);
    // The program's tick is the test's.
    PumpFor(200);
    KillTimer(app.Window(), MainTimerId);
    CardGame& guest = app.Game();
    guest.SetComputerDelay(0);
    guest.SetSoundEnabled(false);

    // The host: Bruno at lobby seat 0 (game seat 0).
    TempFolder hostFolder;
    std::unique_ptr<CardGame> host = entry.make(nullptr, hostFolder.Path());
    FakeConnection hostLink;
    host->SetConnection(&hostLink);
    host->SetPosition(0);
    host->SetPlayer(0, L"Bruno", false);
    host->SetPlayer(1, L"Alice", false);
    int hostNewGames = 0;
    host->SetMessageHandler([&](const std::wstring& text, bool) {
        if (text != L"Would you like to play a new game?")
            return true;
        return hostNewGames++ == 0; // Yes once, at once
    });

    // The guest: Alice, logged in, at lobby seat 2 (game seat 1).
    app.Online().SetLogin(L"Alice", L"alpha-1");
    app.Online().OnJoinOnline();
    app.Feed(kMsgLogin, U32s({kLoginAccepted, kOwnId}));
    app.Feed(kMsgTableList, U32s({0}));
    app.Feed(kMsgSeatTake, SeatPayload(L"Bruno", 1, 0));
    app.Feed(kMsgSeatTake, SeatPayload(L"Alice", 1, 2));
    REQUIRE(app.State() == OnlineSeated);
    REQUIRE(guest.GetPosition() == 1u);

    std::size_t fed = 0;
    auto feedGuest = [&] {
        for (; fed < hostLink.Sent().size(); ++fed)
            app.Feed(hostLink.Sent()[fed].header.type, hostLink.Sent()[fed].payload);
    };
    std::size_t taken = 0;
    auto feedHost = [&] {
        const auto& sent = app.Link().sent;
        for (; taken < sent.size(); ++taken) {
            if (sent[taken].type == kMsgMove || sent[taken].type == kMsgStartHand)
                DispatchFrame(*host, sent[taken].type, sent[taken].payload);
        }
    };

    host->StartOnlineGame(seed, true);
    app.Feed(kMsgGameStart, U32s({kHostId, seed}));
    REQUIRE(app.State() == OnlinePlaying);
    AutoAnswer answers;
    answers.TopUp();
    feedGuest(); // the host's options: the guest deals
    REQUIRE(guest.IsGameInProgress());

    GameDriver a(*host, entry.piles, &answers);
    GameDriver b(guest, entry.piles, &answers);
    for (GameDriver* d : {&a, &b}) {
        d->SetLocalPolicy(nullptr);
        d->SetRemoteMirror(nullptr);
        d->SetCheck(WithoutQueueLengths(entry.rules()));
    }
    UserClicks hostUser = entry.user(seed);
    UserClicks guestUser = entry.user(seed + 1);

    // While the guest's box is open the host ends its game and deals the
    // next; what it sends reaches the guest's connection at once.
    int results = 0;
    GameState inBox = kStateIdle;
    std::size_t heldInBox = 0;
    bool dealtInBox = true;
    answers.SetChoice([&](const std::wstring& caption, const std::wstring& text, HWND dialog) {
        if (IsResult(text) && ++results == 1) {
            inBox = guest.GetState();
            const std::size_t before = hostLink.Sent().size();
            for (int i = 0; i < 2000 && hostNewGames == 0; ++i) {
                hostUser(*host);
                a.Step();
            }
            bool started = false;
            for (std::size_t i = before; i < hostLink.Sent().size(); ++i)
                started = started || hostLink.Sent()[i].header.type == kMsgStartHand;
            CHECK(started);
            feedGuest();
            heldInBox = app.Online().PendingFrames();
            dealtInBox = guest.GetState() != inBox;
        }
        return AutoAnswer::DefaultChoice(caption, text, dialog);
    });

    for (int i = 0; i < 20000 && results == 0; ++i) {
        hostUser(*host);
        a.Step();
        feedGuest();
        guestUser(guest);
        b.Step();
        if (results > 0)
            break;
        app.Online().OnTick();
        feedHost();
        REQUIRE_MESSAGE(a.Problems().empty(), a.Report());
        REQUIRE_MESSAGE(b.Problems().empty(), b.Report());
    }
    REQUIRE(results == 1);
    CHECK(inBox == kStateGameOver);
    CHECK(heldInBox >= 1);
    CHECK_FALSE(dealtInBox);
    // The box is closed: the game ended there, and the program's next tick
    // hands on the host's start.
    CHECK(guest.GetState() == kStateFinished);
    const std::size_t written = HallOfFameSize(CommonDataFolder());
    CHECK(written >= 1);
    app.Online().OnTick();
    CHECK(app.Online().PendingFrames() == 0);
    REQUIRE(guest.IsGameInProgress());
    for (unsigned seat = 0; seat < 2; ++seat) {
        CAPTURE(seat);
        CHECK(CardIds(*guest.GetSeat(seat)) == CardIds(*host->GetSeat(seat)));
    }
    CHECK(guest.GetRandom().StateDigest() == host->GetRandom().StateDigest());
    // Nothing ended it a second time.
    for (int i = 0; i < 20; ++i) {
        b.Step();
        app.Online().OnTick();
    }
    CHECK(results == 1);
    CHECK(HallOfFameSize(CommonDataFolder()) == written);
    CHECK(HallOfFameSize(CommonDataFolder()) == HallOfFameSize(hostFolder.Path()));
    DeleteFileW(hofPath.c_str());
}
