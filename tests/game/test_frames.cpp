// The game at an online table: start-of-hand and move frames of every
// length, which seats a move frame may name, moves that arrive for the next
// hand, and the faults after which the table cannot go on (a lost
// connection, a table out of step, a game start without a seed).
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "HighCard.h"
#include "framework/MoveRecord.h"
#include "support/WideText.h"

#include <algorithm>
#include <cstring>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// Seat 0 local, seat 1 a remote person, seats 2 and 3 computers.
struct OnlineTable {
    OnlineTable()
    {
        t->SetConnection(&link);
        t->SetPlayer(1, L"Remote", false);
        t->StartOnlineGame(4321, true);
        answers.TopUp();
    }
    HighCardTable t;
    FakeConnection link;
    AutoAnswer answers;
};

std::vector<std::uint8_t> MoveBytes(std::uint32_t cardId, unsigned seat, std::size_t length = 16)
{
    std::vector<std::uint8_t> bytes(std::max<std::size_t>(length, 16), 0);
    MoveRecord record{};
    record.cardId = cardId;
    record.faceUp = 1;
    record.seat = static_cast<std::uint8_t>(seat);
    record.kind = kMovePlay;
    std::memcpy(bytes.data(), &record, sizeof(record));
    for (std::size_t i = 16; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    bytes.resize(length);
    return bytes;
}

std::vector<std::uint8_t> Front(const Player& seat)
{
    REQUIRE(seat.MoveCount() > 0);
    return std::vector<std::uint8_t>(seat.FrontMove(), seat.FrontMove() + kMoveBufferBytes);
}

} // namespace

TEST_CASE("Move frames of every length")
{
    OnlineTable o;
    HighCard& game = *o.t;
    const std::uint32_t card = game.Seat(1).CardAt(0)->id;

    for (std::size_t length = 0; length < 10; ++length) {
        CAPTURE(length);
        DispatchFrame(game, kMsgMove, MoveBytes(card, 1, length));
        CHECK(game.Seat(1).MoveCount() == 0);
    }

    struct Case {
        std::size_t length;
        std::size_t kept; // bytes taken from the frame; the rest of the buffer is zero
    };
    const Case cases[] = {{10, 10}, {12, 12}, {16, 16}, {24, 24}, {64, 64}, {100, 64}, {kMaxFramePayload, 64}};
    for (const Case& c : cases) {
        CAPTURE(c.length);
        const std::vector<std::uint8_t> bytes = MoveBytes(card, 1, c.length);
        DispatchFrame(game, kMsgMove, bytes);
        REQUIRE(game.Seat(1).MoveCount() == 1);
        const std::vector<std::uint8_t> queued = Front(game.Seat(1));
        for (std::size_t i = 0; i < kMoveBufferBytes; ++i) {
            CAPTURE(i);
            CHECK(queued[i] == (i < c.kept ? bytes[i] : 0));
        }
        game.Seat(1).PopMove();
    }
    game.HandleOnlineMessage(kMsgMove, nullptr, 16);
    CHECK(game.Seat(1).MoveCount() == 0);
}

TEST_CASE("A move frame is taken only for a remote person's seat at an online table")
{
    OnlineTable o;
    HighCard& game = *o.t;
    struct Case {
        const char* name;
        unsigned seat;
    };
    const Case refused[] = {{"the local seat", 0}, {"a computer seat", 2}, {"no seat", 4}, {"far beyond", 255}};
    for (const Case& c : refused) {
        CAPTURE(c.name);
        DispatchFrame(game, kMsgMove, MoveBytes(1, c.seat));
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(game.Seat(seat).MoveCount() == 0);
    }
    DispatchFrame(game, kMsgMove, MoveBytes(1, 1));
    CHECK(game.Seat(1).MoveCount() == 1);

    SUBCASE("Offline nothing is taken")
    {
        game.SetConnection(nullptr);
        DispatchFrame(game, kMsgMove, MoveBytes(1, 1));
        CHECK(game.Seat(1).MoveCount() == 1);
    }
    SUBCASE("Frames the game does not read")
    {
        const std::uint16_t others[] = {2, 6, 11, 99};
        for (std::uint16_t type : others) {
            CAPTURE(type);
            DispatchFrame(game, type, MoveBytes(1, 1));
        }
        CHECK(game.Seat(1).MoveCount() == 1);
        CHECK(game.handsStarted == 1);
    }
}

TEST_CASE("Start-of-hand frames")
{
    OnlineTable o;
    HighCard& game = *o.t;
    game.mayStartGames = false;

    SUBCASE("An empty frame starts nothing")
    {
        DispatchFrame(game, kMsgStartHand, {});
        CHECK(game.handsStarted == 1);
    }
    SUBCASE("1 starts a new game, 0 the next hand; extra bytes are ignored")
    {
        game.GAME = 2;
        DispatchFrame(game, kMsgStartHand, {0, 7, 7});
        CHECK(game.handsStarted == 2);
        CHECK(game.GAME == 2);
        DispatchFrame(game, kMsgStartHand, {1});
        CHECK(game.handsStarted == 3);
        CHECK(game.GAME == 1);
        CHECK(o.link.Sent().empty()); // a start from the table is not sent back
    }
    SUBCASE("At the end of a game the hall-of-fame step comes first")
    {
        game.STATUS = kStateGameOver;
        DispatchFrame(game, kMsgStartHand, {1});
        CHECK(game.statusOnStart == kStateFinished);
        CHECK(game.STATUS == kStatePlaying);
        CHECK(game.GAME == 1);
    }
    SUBCASE("In any other state the hand starts at once")
    {
        game.STATUS = kStateIdle;
        DispatchFrame(game, kMsgStartHand, {1});
        CHECK(game.statusOnStart == kStateIdle);
    }
}

TEST_CASE("A queued card that is not in the seat's hand")
{
    SUBCASE("Offline the record is dropped and the seat decides again")
    {
        HighCardTable t;
        t->StartOnlineGame(55, true);
        t->TURN = 1;
        t->DELAY = 0;
        Card* elsewhere = t->Seat(2).CardAt(0);
        t->SubmitPlay(1, elsewhere, false);
        t->Tick();
        CHECK(t->Seat(1).MoveCount() == 0);
        CHECK(t->Seat(2).FindCardById(elsewhere->id) == elsewhere);
        CHECK(t->STATUS == kStatePlaying);
        t->Tick();
        CHECK(t->computerTurns == 1);
        t->Tick();
        CHECK(t->trick.Count() == 1);
    }
    SUBCASE("Online the table is out of step: reset, and the user is told")
    {
        OnlineTable o;
        HighCard& game = *o.t;
        game.TURN = 1;
        game.DELAY = 0;
        DispatchFrame(game, kMsgMove, MoveBytes(game.Seat(2).CardAt(0)->id, 1));
        game.Tick();
        CHECK(o.answers.AskedDialogs().empty());
        game.Tick();
        CHECK(game.STATUS == kStateIdle);
        CHECK(game.Seat(1).MoveCount() == 0);
        REQUIRE(o.answers.AskedDialogs().size() == 1);
        CHECK(o.answers.AskedDialogs()[0].caption == L"Vantrel");
        CHECK(o.answers.AskedDialogs()[0].text ==
              L"The cards at this table no longer agree with the other players' cards. The game has been reset.");
        game.Tick();
        CHECK(o.answers.AskedDialogs().size() == 1);
    }
}

TEST_CASE("A failed send is a lost connection: the move is not played, the game resets")
{
    OnlineTable o;
    HighCard& game = *o.t;
    game.TURN = 0;
    game.DELAY = 0;
    o.link.FailSends(true);

    SUBCASE("A move")
    {
        Card* card = game.Seat(0).CardAt(0);
        game.OnCardClicked(card);
        game.Tick();
        CHECK(game.queuedApplied == 0);
        CHECK(game.Seat(0).FindCardById(card->id) == card);
        CHECK(game.trick.Count() == 0);
    }
    SUBCASE("The start of a new game")
    {
        game.StartHand(true, false);
        CHECK(game.STATUS == kStatePlaying);
        game.Tick();
    }
    CHECK(game.STATUS == kStateIdle);
    for (unsigned seat = 0; seat < 4; ++seat)
        CHECK(game.Seat(seat).MoveCount() == 0);
    REQUIRE(o.answers.AskedDialogs().size() == 1);
    CHECK(o.answers.AskedDialogs()[0].text == L"The connection to the game server was lost. The game has been reset.");
    CHECK(o.link.Sent().empty());
}

TEST_CASE("A game start without a seed")
{
    SUBCASE("At an online table nobody deals, and the user is told")
    {
        HighCardTable t;
        AutoAnswer answers;
        answers.TopUp();
        FakeConnection link;
        t->SetConnection(&link);
        t->StartOnlineGame(0, true);
        CHECK(t->handsStarted == 0);
        CHECK_FALSE(t->MayStartGames());
        t->Tick();
        CHECK(t->STATUS == kStateIdle);
        REQUIRE(answers.AskedDialogs().size() == 1);
        CHECK(answers.AskedDialogs()[0].text ==
              L"The game server started a game without the numbers needed to deal it. The game has been reset.");
    }
    SUBCASE("Offline the game starts on the generator as it is")
    {
        HighCardTable t;
        t->DEALER = 2;
        t->StartOnlineGame(0, true);
        CHECK(t->handsStarted == 1);
        CHECK(t->GetDealer() == 3);
        CHECK(t->MayStartGames());
    }
    SUBCASE("A seed draws the dealer, who then deals once more")
    {
        HighCardTable t;
        LwRandom random;
        random.Seed(777);
        const unsigned drawn = random.Next(4);
        t->StartOnlineGame(777, false);
        CHECK(t->GetDealer() == (drawn + 1) % 4);
        CHECK_FALSE(t->MayStartGames());
    }
}

TEST_CASE("Moves that arrive for the next hand survive its deal at an online table")
{
    OnlineTable o;
    HighCard& game = *o.t;
    game.STATUS = kStateHandOver;
    game.DELAY = 1;
    const std::vector<std::uint8_t> early = MoveBytes(12345, 1);
    DispatchFrame(game, kMsgMove, early);
    game.Tick(); // the end of the hand deals the next one
    CHECK(game.handsStarted == 2);
    REQUIRE(game.Seat(1).MoveCount() == 1);
    CHECK(std::memcmp(game.Seat(1).FrontMove(), early.data(), early.size()) == 0);

    SUBCASE("A reset drops them")
    {
        game.ResetGame();
        CHECK(game.Seat(1).MoveCount() == 0);
    }
    SUBCASE("Offline a deal starts with empty queues")
    {
        game.SetConnection(nullptr);
        game.StartHand(false, false);
        CHECK(game.Seat(1).MoveCount() == 0);
    }
}

TEST_CASE("Options frames: the base game has no options")
{
    OnlineTable o;
    const std::uint8_t block[] = {1, 2, 3};
    CHECK_FALSE(o.t->ApplyRemoteOptions(block, sizeof(block)));
    o.t->SendOptions(block, sizeof(block));
    REQUIRE(o.link.Sent().size() == 1);
    CHECK(o.link.Sent()[0].header.type == kMsgGameOptions);
    CHECK(o.link.Sent()[0].payload == std::vector<std::uint8_t>(block, block + 3));

    std::vector<std::uint8_t> huge(kMaxFramePayload + 1, 0);
    o.t->SendOptions(huge.data(), huge.size()); // cannot be framed: nothing goes out
    CHECK(o.link.Sent().size() == 1);
    o.t->SendOptions(huge.data(), kMaxFramePayload);
    CHECK(o.link.Sent().size() == 2);
    CHECK(o.link.Faults().empty());
}
