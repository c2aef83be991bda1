// Helpers for tests that play whole games: the shell's side of a game (a
// hidden main window, a real status bar, the card renderer), a fake online
// connection that records frames and can loop them into a second game, a
// driver that ticks a game with a policy for the local seat and checks its
// invariants after every tick, and a twin driver that keeps two games joined
// by fake connections in lockstep. See tests/README.md.
#pragma once

#include "framework/CardGame.h"
#include "framework/GameConnection.h"
#include "lib/LwStatusBar.h"
#include "support/CardTable.h"
#include "support/GuiHarness.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BaseHand;

namespace TestSupport {

// A hidden main window (client size as given), the application object, the
// renderer the program would use, and a status bar with four equal panes.
struct GameTable : CardTable {
    explicit GameTable(int width = 800, int height = 560, bool shown = false);
    std::wstring Pane(int pane) const;

    LwLibrary::LwStatusBar statusBar;
};

// A connection that keeps every frame sent through it. Frames not yet
// delivered can be handed to another game as the online dispatcher would.
class FakeConnection : public GameConnection {
public:
    struct Frame {
        FrameHeader header;
        std::vector<std::uint8_t> payload;
    };

    explicit FakeConnection(std::uint32_t marker = 0x56544C31);

    std::uint8_t* SendBuffer() override;
    std::uint32_t GetFrameMarker() const override;
    bool Send(const std::uint8_t* frame) override;

    // While set, Send answers false and keeps nothing (a broken connection).
    void FailSends(bool fail) { fail_ = fail; }
    const std::vector<Frame>& Sent() const { return sent_; }
    std::size_t Undelivered() const { return sent_.size() - delivered_; }
    // Hands the frames sent since the last delivery to `peer`; returns how many.
    std::size_t DeliverTo(CardGame& peer);
    // Frames that broke the header rules (wrong marker, too long).
    const std::vector<std::string>& Faults() const { return faults_; }

private:
    std::uint32_t marker_;
    std::array<std::uint8_t, kFrameBufferSize> buffer_{};
    std::vector<Frame> sent_;
    std::size_t delivered_ = 0;
    bool fail_ = false;
    std::vector<std::string> faults_;
};

// What the online dispatcher does with a game's frame: types 2, 6, 10 and 13
// go to HandleOnlineMessage, 11 to ApplyRemoteOptions.
void DispatchFrame(CardGame& game, std::uint16_t type, const std::vector<std::uint8_t>& payload);

// Answers every message box and dialog of this thread with a choice function
// (by default Yes, else OK), and records what was asked. One per test thread:
// several drivers may share it.
class AutoAnswer {
public:
    struct Asked {
        std::wstring caption;
        std::wstring text;
        int button;
    };
    // The button id to press; `dialog` is the open dialog.
    using Choice = std::function<int(const std::wstring& caption, const std::wstring& text, HWND dialog)>;

    AutoAnswer();
    void SetChoice(Choice choice) { choice_ = std::move(choice); }
    // Keeps enough answers queued for whatever the next steps open.
    void TopUp();
    const std::vector<Asked>& AskedDialogs() const { return asked_; }
    // Texts of every dialog asked so far, in order.
    std::vector<std::wstring> Texts() const;
    void Forget() { asked_.clear(); }

    static int DefaultChoice(const std::wstring& caption, const std::wstring& text, HWND dialog);

private:
    DialogAnswerer answerer_;
    Choice choice_;
    std::vector<Asked> asked_;
};

// A test's game: computer players acting at once, no sound, its hall of
// fame and data in `folder`.
inline void MakeQuiet(CardGame& game, const std::wstring& folder)
{
    game.SetComputerDelay(0);
    game.SetSoundEnabled(false);
    game.SetHallOfFameDirectory(folder.c_str());
    game.SetDataDirectory(folder.c_str());
}

// The user at `position` named first of `names`, the others after him
// round the table, computer players unless `computers` is false.
inline void SeatPlayers(CardGame& game, unsigned position, const wchar_t* const* names, unsigned seats,
                        bool computers = true)
{
    game.SetPosition(position);
    for (unsigned seat = 0; seat < seats; ++seat)
        game.SetPlayer(seat, names[(seat + seats - position) % seats], computers && seat != position);
}

// No to another game, the default answer to everything else.
inline AutoAnswer::Choice NoNewGame()
{
    return [](const std::wstring& caption, const std::wstring& text, HWND dialog) {
        if (text == L"Would you like to play a new game?")
            return IDNO;
        return AutoAnswer::DefaultChoice(caption, text, dialog);
    };
}

// The card ids of a hand, in its order.
std::vector<std::uint32_t> CardIds(const BaseHand& hand);
// The card ids of a hand in ascending order, as "3,17,40" (0 for a missing card).
std::string SortedIds(const BaseHand& hand);
// The card ids of a hand in its order, as "40 3 17".
std::string OrderedIds(const BaseHand& hand);

// A pile the harness should know about: every card of the game lies in
// exactly one of the deck, the seats and the piles the game's test lists.
struct Pile {
    std::string name;
    const BaseHand* hand;
};

// Plays one game tick by tick.
//
// Before each tick, when the local seat is about to act (bidding or playing,
// its turn, its queue empty, the delay running out), the local policy decides
// for it; the default submits the computer player's own choice as the user's
// move (sent to the table when connected). After each tick the driver checks
// that every card is in exactly one place, that no seat number is out of
// range, that a new game starts from zero scores, and then the game's own
// check. Build the driver before the game starts: it takes the deck's cards
// from a full deck.
class GameDriver {
public:
    using PileList = std::function<std::vector<Pile>(CardGame& game)>;
    using LocalPolicy = std::function<void(CardGame& game, unsigned seat)>;
    using Check = std::function<void(CardGame& game, std::vector<std::string>& problems)>;

    GameDriver(CardGame& game, PileList piles = nullptr, AutoAnswer* answers = nullptr);
    ~GameDriver();
    GameDriver(const GameDriver&) = delete;
    GameDriver& operator=(const GameDriver&) = delete;

    void SetLocalPolicy(LocalPolicy policy) { policy_ = std::move(policy); }
    // Runs on a remote person's seat just before its move frame is applied:
    // a policy that draws from the game's generator must make the same draws
    // on the other side of a twin (see MirrorComputerChoice). Null: none.
    void SetRemoteMirror(LocalPolicy mirror) { mirror_ = std::move(mirror); }
    // Seats whose moves come from the other side of a twin.
    void SetMirroredSeats(std::vector<unsigned> seats) { mirrored_ = std::move(seats); }
    void SetCheck(Check check) { check_ = std::move(check); }
    // States the trace leaves out: a pause that one program of a twin
    // makes and the other does not (a game that shows only the other
    // side's move for a while). Null: none.
    void SetTraceFilter(std::function<bool(CardGame& game)> skip) { traceSkip_ = std::move(skip); }
    // The tricks the snapshot shows for a seat: a game whose programs keep
    // a partnership's tricks on different seats shows them by partnership,
    // so that twins compare alike. Null: the seat's own.
    void SetSeatTricks(std::function<unsigned(CardGame& game, unsigned seat)> tricks)
    {
        seatTricks_ = std::move(tricks);
    }
    // Each seat's front record names that seat where the game's layout
    // keeps it (CardGame::MoveRecordSeat); on by default.
    void CheckRecordSeats(bool on) { checkRecordSeats_ = on; }
    // What the trace keeps of each state (null: Snapshot()).
    void SetTraceView(std::function<std::string(CardGame& game)> view) { traceView_ = std::move(view); }
    // Each entry of the trace ends with the generator's state as the table
    // left that state: a seat may draw a tick before its card shows, and
    // two programs pass such a tick at other moments.
    void TraceGenerator(bool on) { traceGenerator_ = on; }

    // One tick with everything around it; false once a problem was found.
    bool Step();
    // Steps until `done` holds (true), a problem is found or `maxTicks` ticks
    // have run (false).
    bool RunUntil(const std::function<bool(CardGame&)>& done, int maxTicks);

    CardGame& Game() const { return game_; }
    AutoAnswer& Answers() const { return *answers_; }
    int Ticks() const { return ticks_; }
    int LocalMoves() const { return localMoves_; }
    const std::vector<std::string>& Problems() const { return problems_; }
    // "" when there is none; else every problem, one per line.
    std::string Report() const;
    // The distinct states seen while a game was in progress, in order.
    const std::vector<std::string>& Trace() const { return trace_; }
    // The state as twins compare it: state, turn, dealer, deal number, every
    // seat's score, tricks, bid and cards, and every pile's cards (card ids
    // sorted; face-up flags are left out). The hands of seats that are no
    // user's (neither the local seat nor a mirrored one) are listed in their
    // order, space-separated: every program must hold them alike.
    std::string Snapshot() const;
    bool LocalSeatToAct() const;
    // Adds the present state to the trace, as every tick does (a state
    // reached by a frame between ticks, or the dealt table).
    void NoteState();
    // Every card the game owns.
    const std::vector<const Card*>& AllCards() const { return allCards_; }

    void CheckNow();

private:
    bool RemoteMoveDue(unsigned& seat) const;

    CardGame& game_;
    PileList piles_;
    std::unique_ptr<AutoAnswer> ownAnswers_;
    AutoAnswer* answers_;
    LocalPolicy policy_;
    LocalPolicy mirror_;
    std::vector<unsigned> mirrored_;
    Check check_;
    std::function<bool(CardGame& game)> traceSkip_;
    std::function<unsigned(CardGame& game, unsigned seat)> seatTricks_;
    std::function<std::string(CardGame& game)> traceView_;
    bool traceGenerator_ = false;
    std::string lastView_;
    bool checkRecordSeats_ = true;
    std::vector<const Card*> allCards_;
    std::vector<std::string> problems_;
    std::vector<std::string> trace_;
    int ticks_ = 0;
    int localMoves_ = 0;
    unsigned lastDeal_ = 0;
};

// The default local policy: the computer player's choice for the seat
// (ComputerBid or ComputerPlay), and, at an online table, its records sent
// as move frames of the game's record length, as the user's own moves would be.
void ComputerChoiceAsLocalMove(CardGame& game, unsigned seat);
// The draws of that choice without its move: the seat's queue is put back
// as it was. The twin runs it for the other side's local seat.
void MirrorComputerChoice(CardGame& game, unsigned seat);

// Every card place the game lists (CardPlaces) that is neither its deck nor
// a seat: the harness's piles for any game, without a test's own list.
GameDriver::PileList GamePlaces();

// What two programs at one table must agree on: the state, turn, dealer
// and deal, each seat's bid and cards (a computer seat's in their order:
// computer choices walk it), each partnership's score and tricks (a game
// keeps them on a seat of its own choosing), every other card place, and
// the generator's state (unless `withGenerator` is false). `withTurn`
// false: a game whose seats play at once, where the turn is each program's
// own. `ordered`: every hand and place in its order (where a person's
// stack is dealt from, as in War).
std::string TableState(CardGame& game, bool withTurn = true, bool withGenerator = true, bool ordered = false);

// Two games at one online table, each the other's remote side: after each
// game's tick its frames reach the other, and the two traces must agree
// step for step. The test sets both games up (connections, seats, positions,
// StartOnlineGame with the same seed).
class TwinDriver {
public:
    TwinDriver(GameDriver& host, FakeConnection& hostLink, GameDriver& guest, FakeConnection& guestLink);

    // Also notes each game's state as the other's frames reach it, and
    // compares a state only once both games have left it (an entry with
    // the generator in it changes while the state lasts); Finish compares
    // the rest. Off by default.
    void NoteArrivals(bool on) { noteArrivals_ = on; }
    // Notes both games' present state: the dealt tables, before a tick.
    void NoteBoth();
    bool Step();
    bool RunUntil(const std::function<bool(CardGame& host, CardGame& guest)>& done, int maxTicks);
    // Compares what is left of the two traces, whole: false when they differ.
    bool Finish();
    const std::vector<std::string>& Problems() const { return problems_; }
    std::string Report() const;
    // Frames delivered so far, both ways.
    std::size_t Delivered() const { return delivered_; }

private:
    void Compare(bool all = false);

    GameDriver& host_;
    FakeConnection& hostLink_;
    GameDriver& guest_;
    FakeConnection& guestLink_;
    std::vector<std::string> problems_;
    std::size_t delivered_ = 0;
    std::size_t compared_ = 0;
    bool noteArrivals_ = false;
};

} // namespace TestSupport
