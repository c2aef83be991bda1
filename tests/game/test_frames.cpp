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
    // The connection and the remote person are set before StartOnlineGame, so the first hand is
    // dealt at a table that is already online. The tests that use this fixture count from that one
    // deal: handsStarted is 1 when their own steps begin.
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

// Builds the payload of a move frame that plays cardId for seat, then cuts or lengthens it to
// length. A length of 9 gives the first 9 bytes of a good record, 0 an empty payload, and 20 the
// whole record followed by the bytes 16, 17, 18 and 19.
std::vector<std::uint8_t> MoveBytes(std::uint32_t cardId, unsigned seat, std::size_t length = 16)
{
    // At least 16 bytes are set aside even for a shorter frame, because the whole record is copied
    // in before the cut. With the bare length the copy would run past the end of the vector.
    std::vector<std::uint8_t> bytes(std::max<std::size_t>(length, 16), 0);
    MoveRecord record{};
    record.cardId = cardId;
    record.faceUp = 1;
    record.seat = static_cast<std::uint8_t>(seat);
    record.kind = kMovePlay;
    std::memcpy(bytes.data(), &record, sizeof(record));
    // The tail counts up instead of staying zero, so an overlong frame cannot pass for a record
    // that was merely padded with zeros. Past 255 the values wrap: byte 256 is 0 again.
    for (std::size_t i = 16; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    bytes.resize(length);
    return bytes;
}

// Copies the whole buffer of the seat's oldest queued move, not just the record, so a comparison
// also covers the padding behind it. The REQUIRE ends the test on an empty queue before FrontMove
// is read.
std::vector<std::uint8_t> Front(const Player& seat)
{
    REQUIRE(seat.MoveCount() > 0);
    return std::vector<std::uint8_t>(seat.FrontMove(), seat.FrontMove() + kMoveBufferBytes);
}

} // namespace

TEST_CASE("Move frames of the game's exact record length only")
{
    OnlineTable o;
    HighCard& game = *o.t;
    // The card really lies in the remote seat's hand and the frames name that seat, so the length
    // is the only ground left for refusing one.
    const std::uint32_t card = game.Seat(1).CardAt(0)->id;
    // The list holds both neighbours of the right length, 15 and 17, the 24 bytes that the wide
    // layout of the next test uses, an empty frame and the largest payload a frame can carry.
    const std::size_t others[] = {0, 9, 10, 12, 15, 17, 20, 24, 64, 100, kMaxFramePayload};
    for (std::size_t length : others) {
        CAPTURE(length);
        DispatchFrame(game, kMsgMove, MoveBytes(card, 1, length));
        CHECK(game.Seat(1).MoveCount() == 0);
    }
    const std::vector<std::uint8_t> bytes = MoveBytes(card, 1);
    DispatchFrame(game, kMsgMove, bytes);
    REQUIRE(game.Seat(1).MoveCount() == 1);
    // A queued record is filled up with zeros to kMoveBufferBytes, so the expected bytes are
    // padded in the same way before they are compared.
    std::vector<std::uint8_t> expected = bytes;
    expected.resize(kMoveBufferBytes, 0);
    CHECK(Front(game.Seat(1)) == expected);
    // The length is right but there is no data. The record taken just before stays the only one in
    // the queue.
    game.HandleOnlineMessage(kMsgMove, nullptr, 16);
    CHECK(game.Seat(1).MoveCount() == 1);
}

TEST_CASE("A game's own record layout: its length, where it names the seat, and who sends it")
{
    OnlineTable o;
    HighCard& game = *o.t;
    // Switched on after the deal: the hands stay as they were dealt, and only the layout that the
    // game reads and writes changes.
    game.wideRecords = true;
    // Builds a 24-byte record by hand: the card id in bytes 0 to 3 with the low byte first, the
    // kind in byte 22 and the seat in byte 23. An id of 258 becomes 2, 1, 0, 0.
    auto wide = [](std::uint32_t cardId, unsigned seat, std::uint8_t kind) {
        std::vector<std::uint8_t> bytes(24, 0);
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<std::uint8_t>(cardId >> (8 * i));
        // 7 is no seat at a table of four, so a reader that looked here for the seat would fail
        // the cases that must be queued.
        bytes[9] = 7; // where a MoveRecord keeps its seat: no meaning here
        bytes[22] = kind;
        bytes[23] = static_cast<std::uint8_t>(seat);
        return bytes;
    };
    const std::uint32_t card = game.Seat(1).CardAt(0)->id;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> frame;
        unsigned seat; // where it is queued; 4: nowhere
    };
    // Partners sit opposite each other. An answer for seat 3 comes from seat 1, the remote person,
    // and is taken. One for seat 0 would come from seat 2, a computer, and one for seat 2 from
    // seat 0, the local user, so neither may arrive in a frame.
    const Case cases[] = {
        {"a play of the remote person", wide(card, 1, HighCard::kWidePlay), 1},
        {"a framework-sized record", MoveBytes(card, 1), 4},
        {"one byte short", std::vector<std::uint8_t>(23, 1), 4},
        {"a play of the local seat", wide(card, 0, HighCard::kWidePlay), 4},
        {"a play of a computer seat", wide(card, 2, HighCard::kWidePlay), 4},
        {"no seat", wide(card, 9, HighCard::kWidePlay), 4},
        // Answers are queued on the asker and sent by its partner.
        {"an answer the remote person sent for seat 3", wide(0, 3, HighCard::kWideAnswer), 3},
        {"an answer a computer seat would send for the local seat", wide(0, 0, HighCard::kWideAnswer), 4},
        {"an answer sent for the remote person by the local seat", wide(0, 2, HighCard::kWideAnswer), 4},
    };
    // The one record a case may queue is popped again at its end, so each case starts with four
    // empty queues and a stray record is charged to the case that caused it.
    for (const Case& c : cases) {
        CAPTURE(c.name);
        DispatchFrame(game, kMsgMove, c.frame);
        for (unsigned seat = 0; seat < 4; ++seat) {
            CAPTURE(seat);
            // A case with seat 4 matches none of the seats 0 to 3, so all four queues are then
            // checked to be empty.
            if (seat != c.seat) {
                CHECK(game.Seat(seat).MoveCount() == 0);
                continue;
            }
            REQUIRE(game.Seat(seat).MoveCount() == 1);
            std::vector<std::uint8_t> expected = c.frame;
            expected.resize(kMoveBufferBytes, 0);
            CHECK(Front(game.Seat(seat)) == expected);
            game.Seat(seat).PopMove();
        }
    }

    // The user's own record goes out at its full length.
    game.TURN = 0;
    // With true as its last argument the play is both sent to the table and queued for the local
    // seat; the checks below look at both halves.
    game.SubmitPlay(0, game.Seat(0).CardAt(0), true);
    // Exactly one frame also shows that none of the received records above was passed on to the
    // table again.
    REQUIRE(o.link.Sent().size() == 1);
    CHECK(o.link.Sent()[0].payload.size() == 24);
    CHECK(o.link.Sent()[0].payload[23] == 0);
    CHECK(game.Seat(0).MoveCount() == 1);
}

TEST_CASE("A move frame is taken only for a remote person's seat at an online table")
{
    OnlineTable o;
    HighCard& game = *o.t;
    struct Case {
        const char* name;
        unsigned seat;
    };
    // 4 is the first number past the last seat, and 255 the largest that fits the single byte a
    // record has for its seat.
    const Case refused[] = {{"the local seat", 0}, {"a computer seat", 2}, {"no seat", 4}, {"far beyond", 255}};
    for (const Case& c : refused) {
        CAPTURE(c.name);
        // Whether the seat holds the card is judged when the record is applied, not when it
        // arrives, so any card id will do here.
        DispatchFrame(game, kMsgMove, MoveBytes(1, c.seat));
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(game.Seat(seat).MoveCount() == 0);
    }
    // The same frame with only the seat changed is taken, so the refusals above were due to the
    // seat.
    DispatchFrame(game, kMsgMove, MoveBytes(1, 1));
    CHECK(game.Seat(1).MoveCount() == 1);

    // doctest runs the test case from the top for each subcase, so both start with exactly this
    // one record queued, and a count of 1 means that nothing was added.
    SUBCASE("Offline nothing is taken")
    {
        game.SetConnection(nullptr);
        DispatchFrame(game, kMsgMove, MoveBytes(1, 1));
        CHECK(game.Seat(1).MoveCount() == 1);
    }
    SUBCASE("Frames the game does not read")
    {
        // The payload is a move that would be taken under kMsgMove, so only the frame type can
        // keep it out. The fixture's own deal is the one hand counted below.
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
    // Puts this side in the place of a guest, which may not start games itself, so the new hands
    // have to come from the frames.
    game.mayStartGames = false;

    SUBCASE("An empty frame starts nothing")
    {
        DispatchFrame(game, kMsgStartHand, {});
        CHECK(game.handsStarted == 1);
    }
    SUBCASE("1 starts a new game, 0 the next hand; extra bytes are ignored")
    {
        // A value other than 1 tells the two starts apart: the next hand leaves GAME at 2, a new
        // game sets it back to 1.
        game.GAME = 2;
        // Only the first byte decides; the two sevens behind the 0 must not turn this into a new
        // game or have it refused.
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
        // statusOnStart keeps the state in which the game found itself when the hand started.
        // Finished, not game over, shows that the step in between was taken before the deal.
        game.STATUS = kStateGameOver;
        DispatchFrame(game, kMsgStartHand, {1});
        CHECK(game.statusOnStart == kStateFinished);
        CHECK(game.STATUS == kStatePlaying);
        CHECK(game.GAME == 1);
    }
    SUBCASE("In any other state the hand starts at once")
    {
        // The counterpart: from idle no other state is passed through, so the hand still sees idle
        // when it starts.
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
        // The card belongs to seat 2 but is queued for seat 1, so the record is well formed and
        // fails only when the card is looked up in the hand.
        Card* elsewhere = t->Seat(2).CardAt(0);
        t->SubmitPlay(1, elsewhere, false);
        // Three ticks, three steps: this one drops the record and leaves the card with seat 2, the
        // second lets the computer choose again, and the third plays what it chose.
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
        // The first tick only finds that the card is missing. The reset and the dialog follow on
        // the next tick, so nothing has been asked yet.
        game.Tick();
        CHECK(o.answers.AskedDialogs().empty());
        game.Tick();
        CHECK(game.STATUS == kStateIdle);
        CHECK(game.Seat(1).MoveCount() == 0);
        REQUIRE(o.answers.AskedDialogs().size() == 1);
        CHECK(o.answers.AskedDialogs()[0].caption == L"Vantrel");
        CHECK(o.answers.AskedDialogs()[0].text ==
              L"The cards at this table no longer agree with the other players' cards. The game has been reset.");
        // One more tick shows that the fault was settled by the reset: the user is not told a
        // second time.
        game.Tick();
        CHECK(o.answers.AskedDialogs().size() == 1);
    }
}

TEST_CASE("One rule for a record the rules refuse: dropped when made here, out of step when received")
{
    enum class From { User, Computer, Remote };
    enum class What { Legal, Illegal, NotInHand, NotAPlay, Late };
    struct Case {
        From from;
        bool online;
        What what;
    };
    // Two kinds of table, three senders and five kinds of record make 30 combinations; without the
    // five offline remote ones, 25 cases are left.
    std::vector<Case> cases;
    for (bool online : {false, true}) {
        for (From from : {From::User, From::Computer, From::Remote}) {
            for (What what : {What::Legal, What::Illegal, What::NotInHand, What::NotAPlay, What::Late}) {
                if (from != From::Remote || online) // nothing arrives at an offline table
                    cases.push_back({from, online, what});
            }
        }
    }
    for (const Case& c : cases) {
        CAPTURE(static_cast<int>(c.from));
        CAPTURE(c.online);
        CAPTURE(static_cast<int>(c.what));
        // Each case gets a table of its own, because an out-of-step case leaves its game reset and
        // the illegal and late cards stay marked.
        HighCardTable t;
        FakeConnection link;
        AutoAnswer answers;
        answers.TopUp();
        HighCard& game = *t;
        // Seat 0 the user, seat 1 a remote person online (a computer offline), 2 and 3 computers.
        if (c.online) {
            game.SetConnection(&link);
            game.SetPlayer(1, L"Remote", false);
        }
        game.StartOnlineGame(808, true);
        // The computer's cases use seat 2, since seat 1 is a computer offline but the remote
        // person online.
        const unsigned seat = c.from == From::User ? 0 : c.from == From::Computer ? 2 : 1;
        game.TURN = seat;
        game.DELAY = 0;
        // Kept apart from cardId, which may be swapped for another seat's card below: the last
        // checks ask whether the seat still holds its own card.
        Card* own = game.Seat(seat).CardAt(0);
        std::uint32_t cardId = own->id;
        std::uint8_t kind = kMovePlay;
        // Each kind of refusal changes one thing only. Illegal and late mark the seat's own card
        // for the game's rules, NotInHand names a card of seat 3, and NotAPlay alters the kind
        // while the card stays good.
        if (c.what == What::Illegal)
            game.illegal.insert(cardId);
        else if (c.what == What::Late)
            game.late.insert(cardId);
        else if (c.what == What::NotInHand)
            cardId = game.Seat(3).CardAt(0)->id;
        else if (c.what == What::NotAPlay)
            kind = kMoveBid;
        std::vector<std::uint8_t> record = MoveBytes(cardId, seat);
        // MoveBytes writes a play, so the kind is put over it in byte 10, right behind the seat in
        // byte 9.
        record[10] = kind;
        // A remote record has to come in as a frame, the others go straight into the queue. From
        // here on both lie in the same queue, and only their origin can make the outcome differ.
        if (c.from == From::Remote)
            DispatchFrame(game, kMsgMove, record);
        else
            game.Seat(seat).QueueMove(record.data(), record.size());
        REQUIRE(game.Seat(seat).MoveCount() == 1);

        game.Tick();
        const bool legal = c.what == What::Legal;
        CHECK(game.trick.Count() == (legal ? 1u : 0u));
        // The card leaves the hand exactly when the play was legal; a refused record must not take
        // it away.
        CHECK((game.Seat(seat).FindCardById(own->id) == own) == !legal);
        // Applied records wait for the end of the trick; the others are gone.
        CHECK(game.Seat(seat).MoveCount() == (legal ? 1u : 0u));
        game.Tick();
        // A late record is the exception among the received ones: it is dropped like a local one,
        // with no reset and no dialog. A remote card that is not in the hand leads to both.
        const bool outOfStep = c.from == From::Remote && c.what != What::Legal && c.what != What::Late;
        CHECK(game.STATUS == (outOfStep ? kStateIdle : kStatePlaying));
        CHECK(answers.AskedDialogs().size() == (outOfStep ? 1u : 0u));
        if (!outOfStep && !legal)
            CHECK(game.TURN == seat); // the seat is asked again
    }
}

TEST_CASE("A failed send is a lost connection: the move is not played, the game resets")
{
    OnlineTable o;
    HighCard& game = *o.t;
    game.TURN = 0;
    game.DELAY = 0;
    // Switched on only after the fixture has started its game, so the first send to fail is the
    // one each subcase makes.
    o.link.FailSends(true);

    SUBCASE("A move")
    {
        Card* card = game.Seat(0).CardAt(0);
        game.OnCardClicked(card);
        // The click alone must not play the card. At this tick the lost connection comes first: no
        // queued record is applied and the card is still in the hand.
        game.Tick();
        CHECK(game.queuedApplied == 0);
        CHECK(game.Seat(0).FindCardById(card->id) == card);
        CHECK(game.trick.Count() == 0);
    }
    SUBCASE("The start of a new game")
    {
        game.StartHand(true, false);
        // The failed send does not reset the game inside StartHand. The hand is still in play
        // until the next tick deals with the loss.
        CHECK(game.STATUS == kStatePlaying);
        game.Tick();
    }
    // Both subcases end here with the same result: an idle table, empty queues and one dialog.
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
        // A seed of 0 counts as no seed. Although true is passed as for a host, the right to start
        // games is withheld; the message and the reset wait for the next tick.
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
        // With no seed no dealer is drawn, so the start only moves the deal on by one seat, from 2
        // to 3.
        t->DEALER = 2;
        t->StartOnlineGame(0, true);
        CHECK(t->handsStarted == 1);
        CHECK(t->GetDealer() == 3);
        CHECK(t->MayStartGames());
    }
    SUBCASE("A seed draws the dealer, who then deals once more")
    {
        HighCardTable t;
        // A second generator with the same seed repeats the game's first draw, which picks one of
        // four seats. The start then moves the deal on by one, so a drawn 3 ends at seat 0.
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
    // One tick is left of the pause after the hand, so the single Tick below is enough to reach
    // the next deal.
    game.DELAY = 1;
    // Nobody needs to hold card 12345: the record is only stored until the seat's turn, and the
    // test stops before that.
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
        // The same record is in the queue, but without a connection no one can have sent a move
        // ahead, so the deal clears it.
        game.SetConnection(nullptr);
        game.StartHand(false, false);
        CHECK(game.Seat(1).MoveCount() == 0);
    }
}

TEST_CASE("The host's options are in force before the first deal")
{
    // The block sets the cards per deal: a deal shows which options held.
    struct Side {
        // Unlike OnlineTable this does not start a game, so each subcase can set its options and
        // choose whether the block or the start comes first.
        explicit Side(bool host) : isHost(host)
        {
            t->hasOptions = true;
            t->SetConnection(&link);
            t->SetPlayer(1, L"Remote", false);
            answers.TopUp();
        }
        // Read right after a deal, before a card is played, the local hand is as large as the
        // cards per deal then in force.
        std::size_t Dealt() { return t->Seat(0).Count(); }
        bool isHost;
        HighCardTable t;
        FakeConnection link;
        AutoAnswer answers;
    };
    const std::uint8_t five[] = {5};

    SUBCASE("The host sends its block, then deals")
    {
        Side host(true);
        host.t->cardsPerDeal = 4;
        // The one frame expected is the options block, whose single byte is the cards per deal.
        // The first deal itself sends no start-of-hand frame, as both sides deal from the seed.
        host.t->StartOnlineGame(11, true);
        REQUIRE(host.link.Sent().size() == 1);
        CHECK(host.link.Sent()[0].header.type == kMsgGameOptions);
        CHECK(host.link.Sent()[0].payload == std::vector<std::uint8_t>{4});
        CHECK(host.Dealt() == 4);
        CHECK(host.t->MayStartGames());
    }
    SUBCASE("A guest deals on the host's seed once the block is applied")
    {
        Side guest(false);
        // The start is held back, not lost: the guest keeps the seed 11 and deals from it once a
        // block is accepted.
        guest.t->StartOnlineGame(11, false);
        CHECK(guest.t->handsStarted == 0);
        CHECK(guest.t->IsAwaitingHostOptions());
        const std::uint8_t refused[] = {9};
        const std::uint8_t tooLong[] = {5, 0};
        // Neither a value the game refuses nor a good value with a byte too many ends the wait.
        CHECK_FALSE(guest.t->ApplyRemoteOptions(refused, 1));
        CHECK_FALSE(guest.t->ApplyRemoteOptions(tooLong, 2));
        CHECK(guest.t->handsStarted == 0);
        CHECK(guest.t->ApplyRemoteOptions(five, 1));
        CHECK_FALSE(guest.t->IsAwaitingHostOptions());
        CHECK(guest.t->handsStarted == 1);
        CHECK(guest.Dealt() == 5);
        CHECK_FALSE(guest.t->MayStartGames());
        // The same deal as a host with those options.
        Side host(true);
        host.t->cardsPerDeal = 5;
        host.t->StartOnlineGame(11, true);
        // The ids are sorted, so the hands are compared as sets of cards, whatever order each side
        // keeps them in.
        CHECK(SortedIds(host.t->Seat(2)) == SortedIds(guest.t->Seat(2)));
    }
    SUBCASE("A block that came first: the guest deals at once")
    {
        Side guest(false);
        CHECK(guest.t->ApplyRemoteOptions(five, 1));
        guest.t->StartOnlineGame(11, false);
        CHECK(guest.t->handsStarted == 1);
        CHECK(guest.Dealt() == 5);
    }
    SUBCASE("A block during a hand holds from the next deal; the guest's own choice yields to it")
    {
        Side guest(false);
        guest.t->ApplyRemoteOptions(five, 1);
        guest.t->StartOnlineGame(11, false);
        const std::uint8_t two[] = {2};
        // False here means not applied now: the block is kept for later. The hand in play stays at
        // 5 cards and the next one is dealt with 2.
        CHECK_FALSE(guest.t->ApplyRemoteOptions(two, 1));
        CHECK(guest.t->cardsPerDeal == 5);
        CHECK(guest.Dealt() == 5);
        const std::uint8_t next = 0;
        guest.t->HandleOnlineMessage(kMsgStartHand, &next, 1);
        CHECK(guest.Dealt() == 2);
        guest.t->cardsPerDeal = 6; // what the guest's own page would set
        // The host's block is put in force again at each deal, so the 6 is overwritten and the
        // hand has 2 cards once more.
        guest.t->HandleOnlineMessage(kMsgStartHand, &next, 1);
        CHECK(guest.Dealt() == 2);
    }
    SUBCASE("A reset ends the wait; a new table forgets the host's block")
    {
        Side guest(false);
        guest.t->StartOnlineGame(11, false);
        guest.t->ResetGame();
        CHECK_FALSE(guest.t->IsAwaitingHostOptions());
        // After the reset a block is still accepted, but no start is waiting for it, so nothing is
        // dealt.
        CHECK(guest.t->ApplyRemoteOptions(five, 1));
        CHECK(guest.t->handsStarted == 0);
        // The table left (the online part drops its connection), another
        // taken: one connection serves every table.
        guest.t->SetConnection(nullptr);
        guest.t->SetConnection(&guest.link);
        // 3 differs from the 5 in the host's block, so the size of the next hand tells which of
        // the two is in force.
        guest.t->cardsPerDeal = 3;
        const std::uint8_t next = 1;
        guest.t->HandleOnlineMessage(kMsgStartHand, &next, 1);
        CHECK(guest.Dealt() == 3);
    }
    SUBCASE("Offline, and a game without a block, nothing is waited for")
    {
        HighCardTable offline;
        offline->hasOptions = true;
        offline->StartOnlineGame(11, false);
        CHECK(offline->handsStarted == 1);
        Side plain(false);
        // Here the connection is there but the options are not. A guest then starts at once, and
        // the block that was good in the subcases above is refused.
        plain.t->hasOptions = false;
        plain.t->StartOnlineGame(11, false);
        CHECK(plain.t->handsStarted == 1);
        CHECK(plain.link.Sent().empty());
        CHECK_FALSE(plain.t->ApplyRemoteOptions(five, 1));
    }
}

TEST_CASE("Options frames: the base game has no options")
{
    OnlineTable o;
    const std::uint8_t block[] = {1, 2, 3};
    CHECK_FALSE(o.t->ApplyRemoteOptions(block, sizeof(block)));
    // Sending does not depend on the game having options of its own: the bytes go out as given.
    o.t->SendOptions(block, sizeof(block));
    REQUIRE(o.link.Sent().size() == 1);
    CHECK(o.link.Sent()[0].header.type == kMsgGameOptions);
    CHECK(o.link.Sent()[0].payload == std::vector<std::uint8_t>(block, block + 3));

    // One byte more than a frame can hold; the same buffer at exactly the limit goes out below.
    std::vector<std::uint8_t> huge(kMaxFramePayload + 1, 0);
    o.t->SendOptions(huge.data(), huge.size()); // cannot be framed: nothing goes out
    CHECK(o.link.Sent().size() == 1);
    o.t->SendOptions(huge.data(), kMaxFramePayload);
    CHECK(o.link.Sent().size() == 2);
    CHECK(o.link.Faults().empty());
}
