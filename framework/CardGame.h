// The abstract game every game class derives from, and the null game the
// shell holds while none is selected. The shell reaches the current game
// only through the virtual operations below; the base supplies the 100 ms
// game loop, turns and move queues, the game's frames at an online table,
// and the status texts, tooltips, score windows, seat layout and messages.
//
// Every move, whoever makes it, becomes a record queued on its seat and is
// applied by a later tick, so local, computer and online moves take the same
// road. At an online table every client runs the same loop on the same seed
// and the same moves.
#pragma once

#include <windows.h>

#include "framework/CardsDll.h"
#include "framework/MoveRecord.h"
#include "framework/PlayTracker.h"
#include "lib/LwApp.h"
#include "lib/LwRandom.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace LwLibrary {
class LwHTML2RTF;
class LwStatusBar;
class LwXml;
} // namespace LwLibrary

class BaseHand;
class Card;
class Deck;
class GameConnection;
class Player;

// STATUS: one value at a time, not a set of flags.
enum GameState : std::uint32_t {
    kStateIdle = 0,          // no hand running
    kStateBidding = 1,
    kStatePlaying = 2,
    kStateBidsMade = 4,
    kStateTrickComplete = 16,
    kStateHandOver = 32,
    kStateGameOver = 64,
    kStateFinished = 128,    // a new game is to be offered
    kStateSaved = 256,       // the program is about to close
    // A hand on a smart card is under way; the tick leaves these alone.
    kStateSmartCard1 = 512,
    kStateSmartCard2 = 1024,
    kStateSmartCard3 = 2048,
    kStateSmartCard4 = 4096,
};
// In progress: every state but idle, finished and saved.
constexpr std::uint32_t kInProgressMask = 0x1E77;

// Computer seats wait this many ticks unless the fast option is on.
constexpr unsigned kComputerDelayTicks = 10;
constexpr unsigned kTrickPauseTicks = 20;
constexpr unsigned kHandPauseTicks = 50;
// No step of the framework's games waits longer.
constexpr unsigned kLongestPauseTicks = kHandPauseTicks;

// Sets a game's busy flag for a scope unless it is set already, and then
// clears it on leaving (an exception included). Nested guards leave the
// flag to the outermost one.
class BusyGuard {
public:
    explicit BusyGuard(bool& busy) noexcept : busy_(busy), owns_(!busy)
    {
        busy_ = true;
    }
    ~BusyGuard()
    {
        if (owns_)
            busy_ = false;
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool& busy_;
    bool owns_;
};

// Both true or both false: whether an option kept its value.
inline bool BoolsEqual(bool a, bool b)
{
    return a == b;
}

class CardGame {
public:
    // The three ids are of the game's string block: block + 1 internal name,
    // block + 0 maker, block + 2 display name. Hands and labels are children
    // of mainWindow. Neither the status bar nor the renderer is owned.
    CardGame(UINT internalNameId, LwLibrary::LwStatusBar* statusBar, unsigned seatCount, unsigned cardsPerDeal,
             unsigned dealsPerGame, HWND mainWindow, UINT makerId, UINT displayNameId,
             const CardRenderer* renderer);
    CardGame(const CardGame&) = delete;
    CardGame& operator=(const CardGame&) = delete;

    // ---- The virtual interface, in this order.
    virtual ~CardGame() = 0;
    // Asks before a game in progress is dropped; then resets. False: keep playing.
    virtual bool QuitGame();
    // Whether a new game may start now (a click on the table, the New command).
    virtual bool ConfirmNewGame(bool skipPrompt);
    virtual bool IsGameInProgress() const;
    virtual bool IsBusy() const;
    virtual bool SaveGame();
    virtual const wchar_t* GetDisplayName() const;
    virtual unsigned GetPlayerCount() const;
    virtual int GetRulesResourceId() const;
    virtual void MakeComputerPlayer(unsigned seat);
    // A frame of type 10 (start of hand) or 13 (move) from the online table.
    virtual void HandleOnlineMessage(std::uint16_t type, const std::uint8_t* payload, std::size_t length);
    virtual void RestoreGame();
    virtual void SetCardBack(const int* design);
    virtual void SetHallOfFameDirectory(const wchar_t* folder);
    virtual void SetTrackComputerScores(bool track);
    virtual void SetDataDirectory(const wchar_t* folder);
    virtual void SetPlayer(unsigned seat, const wchar_t* name, bool isComputer);
    virtual void SetPosition(unsigned seat);
    virtual void ShowRules(LwLibrary::LwHTML2RTF& view);
    virtual void SetScoresWindow(HWND window);
    virtual void SetTricksWindow(HWND window);
    virtual void SeedRandom(unsigned seed);
    virtual void SetSingleClickPlay(bool single);
    virtual void SetConnection(GameConnection* value);
    virtual void SetSortOrder(unsigned order);
    virtual void SetSoundEnabled(bool on);
    virtual void SetComputerDelay(unsigned ticks);
    virtual void DrawScores(HDC dc, const RECT& rect);
    virtual void DrawTricks(HDC dc, const RECT& rect);
    // One step of the game loop; the shell calls it every 100 ms.
    virtual void Tick();
    virtual void OnCommand(int commandId);
    virtual bool CreateOptionsPage(HWND parent);
    // Dealer, shuffle and deal. Games call the base first, then set the
    // first state and turn. At an online table the seats' queued moves are
    // kept (a remote player may already have made the hand's first move), so
    // a game that ends a hand early pops its records before it deals again.
    virtual void StartHand(bool newGame, bool fromNetwork);
    virtual void Deal(bool newGame);
    // A seed of 0 offline keeps the generator as it is. A game with an
    // options block needs no override: the host sends it before the deal, a
    // guest deals once it holds it.
    virtual void StartOnlineGame(unsigned seed, bool isHost);
    virtual void ResetGame();
    virtual void Pause();
    virtual void LayoutHands(const RECT& area);
    virtual void LayoutTable(int toolbarHeight);
    virtual void LoadOptions();
    virtual void Resume();
    virtual void OnRightClick();
    virtual void CommitOptionsPage();
    virtual void OnCardClicked(Card* card);
    virtual void SetColours(const COLORREF* text, const COLORREF* back);
    // An options frame; true when the options changed now. A block that
    // comes during a game holds from the next deal. Games take a block
    // through UseOptionsBlock, not by overriding this.
    virtual bool ApplyRemoteOptions(const std::uint8_t* block, std::size_t length);
    virtual void ShowOptionsPage(bool show, bool editable);
    virtual void ShowTable();
    // Tooltip texts, written into `buffer` (`size` units, terminator included).
    virtual void GetCardCountText(wchar_t* buffer, std::size_t size, const BaseHand& hand) const;
    virtual void GetScoreText(wchar_t* buffer, std::size_t size, const Player& player) const;
    virtual void GetScoreTricksText(wchar_t* buffer, std::size_t size, const Player& player) const;
    virtual bool IsSeatActive(unsigned seat) const;
    virtual void ShowTurnStatus(bool isLead, bool asMessage);
    virtual void RefreshTurnStatus();
    virtual bool LoadXml(LwLibrary::LwXml& reader);
    virtual void SaveXml(LwLibrary::LwXml& writer);
    virtual void ComputerBid(unsigned seat);
    virtual void ComputerPlay(unsigned seat);
    virtual void EndBidding();
    virtual void EndHand();
    virtual void OfferNewGame();
    virtual void EndTrick();
    virtual void LocalBid(unsigned seat);
    virtual void EndGame();
    virtual void LocalPlay(unsigned seat);
    virtual void PlayCard(unsigned seat, Card* card);
    virtual void ApplyQueuedBid(unsigned seat);
    virtual void ApplyQueuedPlay(unsigned seat);
    virtual void SubmitBid(unsigned seat, std::uint32_t bid, bool send);
    virtual void SubmitPlay(unsigned seat, Card* card, bool send);
    virtual void AdvanceTurn(bool isLead);
    virtual void SetTurn(unsigned seat, bool isLead);

    // ---- Hooks a game overrides for its own rules, records, options and
    // card places; each default suits the framework's MoveRecord game.

    // Whether the seat may play the card now (it is in the seat's hand). The
    // base ApplyQueuedPlay refuses a record that fails it; a game's click
    // asks it before it queues anything. Default: any card.
    virtual bool IsLegalPlay(unsigned seat, const Card& card) const;
    // The layout of this game's move records: their exact length (a move
    // frame of any other length is ignored) and the byte that names the seat
    // whose queue the record goes on. Default: MoveRecord, 16 bytes, byte 9.
    virtual std::size_t MoveRecordLength() const;
    virtual std::size_t MoveRecordSeatOffset() const;
    // The seat whose program made the record (`record` holds
    // MoveRecordLength bytes): the seat it names, unless the game's records
    // are made for another seat (Canasta's answers, queued on the asker).
    virtual unsigned MoveRecordSender(const std::uint8_t* record) const;
    // The options block this side sends as host: empty for a game without
    // one. A game that has one gets the host-first start of an online game
    // (the host sends it, then deals; a guest deals once it holds it).
    virtual std::vector<std::uint8_t> GetOptionsBlock() const;
    enum class BlockUse { Refused, Unchanged, Changed };
    // Takes the host's block (of GetOptionsBlock's length) into the options,
    // without writing the options file; Refused, changing nothing, for a
    // block this game could not have sent.
    virtual BlockUse UseOptionsBlock(const std::uint8_t* block, std::size_t length);
    // Every hand a card of the game can lie in, out-of-play ones (taken,
    // discarded, buried, set aside) included; each card lies in exactly one.
    // A hand that only shows a card lying elsewhere is not named. Default:
    // the deck and the seats.
    virtual void CardPlaces(std::vector<const BaseHand*>& places) const;
    // A restored game the rules can reach; RestoreGame refuses any other.
    // Default, what the framework's own rules reach: every card of the deck
    // in exactly one of CardPlaces, with a face IsReachableFace allows; a
    // game in progress, its delay, deal number and seats' tricks in range,
    // the dealer's mark on the dealer alone; at an offline table (every
    // restore is one) the local seat a person and every other a computer;
    // partners of equal score; each seat's queue as IsReachableQueue says.
    // Games add their own rules and call the base.
    virtual bool IsReachable() const;
    // The rank and suit the rules may give this card now. Default: its
    // printed ones. A game that makes cards rank or count otherwise
    // (bowers, jokers standing for a card) says which faces it gives.
    virtual bool IsReachableFace(const Card& card) const;
    // How many records at the front of the seat's queue the game has
    // applied and keeps until the trick or phase ends (a trick game's card
    // on the table). Default: none.
    virtual std::size_t KeptRecords(unsigned seat) const;
    // The most tricks a seat can hold in one deal. Default: the cards a
    // deal gives it. A game that counts the cards taken as tricks says more.
    virtual unsigned MostTricks() const;
    // The seat's queue as a restored game may hold it: the kept records and
    // at most one more, made by the seat to act and applied at the next
    // tick (a bid while bidding, else a legal play of a card it holds),
    // every record naming the seat. A game whose seats queue otherwise
    // (several records, any time) says what it allows.
    virtual bool IsReachableQueue(unsigned seat) const;

    // ---- Loop helpers.
    // Every active seat has at least one queued move.
    bool AllSeatsHaveMoved() const;
    void SendStartHand(bool newGame);
    void SendOptions(const std::uint8_t* block, std::size_t length);
    // The seat a record of this game's layout names.
    unsigned MoveRecordSeat(const std::uint8_t* record) const;
    // A guest of an online table that has the server's seed but not yet the
    // host's options block, and so has not dealt.
    bool IsAwaitingHostOptions() const { return awaitingHostOptions_; }

    // ---- Saved games and options files.
    void GetSaveFileName(std::wstring& out) const;
    void GetOptionsFileName(std::wstring& out) const;
    // The games' options file, plain text: false when it cannot be read (the
    // defaults stay) or written (the old file stays), or without a data folder.
    bool ReadOptionsFile(LwLibrary::LwXml& reader) const;
    bool WriteOptionsFile(LwLibrary::LwXml& writer) const;
    // An options file of one root element. Reading hands each element
    // inside the root to read, after its start tag, and says whether the
    // root was there (false without a file); writing puts what write writes
    // inside the root (a failed write leaves the new values for this run).
    using OptionReader = std::function<void(LwLibrary::LwXml& reader, const wchar_t* name)>;
    bool ReadOptionElements(const wchar_t* root, const OptionReader& read) const;
    void WriteOptionElements(const wchar_t* root, const std::function<void(LwLibrary::LwXml& writer)>& write) const;

    // ---- Hall of fame.
    void CheckHighScores();
    unsigned AddToHallOfFame(const wchar_t* name, std::int32_t score, bool lowestWins);

    // ---- Presentation.
    // Yes/No and information boxes captioned with the game's name, under the
    // busy guard.
    bool AskYesNo(const wchar_t* text);
    bool AskYesNoById(UINT textId);
    void ShowMessage(const wchar_t* text);
    void ShowMessageById(UINT textId);
    // Where those boxes go instead of the screen: the handler gets the text
    // and whether it is a Yes/No question, and answers it (true: Yes). For
    // tests that play many games: a box costs a tenth of a second in Wine.
    using MessageHandler = std::function<bool(const std::wstring& text, bool yesNo)>;
    void SetMessageHandler(MessageHandler handler) { messageHandler_ = std::move(handler); }
    void PlayCardSound() const;
    void RefreshScoresWindow() const;
    void RefreshTricksWindow() const;
    // Fills seatAlign, seatHandOffset and seatLabelOffset for kind 3, 4 or 5.
    void LayoutSeats(unsigned kind);
    // Spreads the hands evenly over the main window's client width.
    void SpreadHands(BaseHand* const* hands, std::size_t n, std::uint32_t flags, int leftMargin);

    // Callbacks given to hands and labels; the context is the game.
    static void HandClickCallback(void* game, BaseHand* hand, Card* card);
    static void HandTooltipCallback(void* game, wchar_t* text, void* player);
    static void CardCountTooltipCallback(void* game, wchar_t* text, BaseHand* hand);

    // ---- Read-only views for the shell and for tests.
    GameState GetState() const { return STATUS; }
    unsigned GetTurn() const { return TURN; }
    unsigned GetDealer() const { return DEALER; }
    unsigned GetPosition() const { return POSITION; }
    unsigned GetDelay() const { return DELAY; }
    unsigned GetDealNumber() const { return GAME; }
    unsigned GetDealsPerGame() const { return dealsPerGame; }
    unsigned GetCardsPerDeal() const { return cardsPerDeal; }
    bool MayStartGames() const { return mayStartGames; }
    bool IsLowestWins() const { return lowestWins; }
    bool HasPartnerships() const { return partnerships; }
    // Null for a seat that does not exist.
    Player* GetSeat(unsigned seat) const;
    Deck* GetDeck() const { return deck.get(); }
    GameConnection* GetConnection() const { return connection; }
    const PlayTracker& GetTracker() const { return tracker; }
    const LwLibrary::LwRandom& GetRandom() const { return random; }

protected:
    LwLibrary::LwAppWindows app;
    const CardRenderer* renderer;
    LwLibrary::LwRandom random;
    GameConnection* connection;
    LwLibrary::LwStatusBar* statusBar;
    std::unique_ptr<Deck> deck;
    std::vector<std::unique_ptr<Player>> seats;
    std::vector<int> seatAlign;
    std::vector<int> seatLabelOffset;
    std::vector<int> seatHandOffset;
    PlayTracker tracker;
    std::wstring tricksHeading;
    unsigned sortOrder;
    COLORREF textColour;
    unsigned cardsPerDeal;
    unsigned DEALER;
    unsigned seatCount;
    unsigned POSITION;
    unsigned TURN;
    unsigned DELAY;
    unsigned GAME;
    unsigned dealsPerGame;
    GameState STATUS;
    bool restored;
    bool mayStartGames;
    bool busy;
    bool lowestWins;
    bool singleClickPlay;
    bool partnerships;
    std::wstring hallOfFameFolder;
    std::wstring dataFolder;
    HWND scoresWindow;
    HWND tricksWindow;
    unsigned computerDelay;
    bool soundOn;
    bool trackComputerScores;

    // Writes a status pane (0 deal count, 1 turn and trick lines, 2 the game's own).
    // The main window's client area below the toolbar and above the status
    // bar, where the game lays its table out; empty without a main window.
    RECT TableArea(int toolbarHeight) const;
    void SetPane(int pane, const wchar_t* text) const;
    void SetPane(int pane, const std::wstring& text) const;
    // A frame of this type and payload to the table; true offline (nothing
    // to send). False when a payload too long for a frame sends nothing, or
    // when the send failed, which has already been taken as a lost connection.
    bool SendFrame(std::uint16_t type, const std::uint8_t* payload, std::size_t length);

    // Queues the first MoveRecordLength bytes of `record` (zero-filled past
    // the game's fields) on the seat it names and, with send, sends them in
    // a move frame. SubmitBid and SubmitPlay build a MoveRecord through it.
    void SubmitMoveRecord(const MoveBuffer& record, bool send);
    // The one rule for a record the rules refuse: the seat's front record is
    // dropped; when it came over the connection the table is out of step as
    // well (the next tick resets the game and says so). A game prevents its
    // own refused records before queueing them. A late record that a
    // correct program can make (a second quick click, a stale selection) is
    // no refusal: every program drops it alike with Player::PopMove.
    void RefuseMove(unsigned seat);
    // Pops every seat's kept records (KeptRecords): their moves are done.
    void DropKeptRecords();
    // The seats' hands after a deal: the local user's in his sort order,
    // every other in kSharedSortOrder, so that computer choices that walk a
    // hand in order agree on every program. Games whose hands are stacks
    // played from the top never sort them.
    void SortHands();
    void SortSeatHand(unsigned seat);
    // GetOptionsBlock to the table when this side may start games (a
    // changed options page at the host; offline nothing goes out).
    void SendOptionsBlock();
    // A person's seat played by another program of this table.
    bool IsRemotePersonSeat(unsigned seat) const;
    // Whether a click of the user's may act: only in his turn of a game
    // being played. While it is another's turn, says whose.
    bool IsUsersTurnAtClick();
    // Makes the seat's player, its hand and label asking this game for
    // their tooltips.
    Player& MakeSeat(unsigned seat);
    // Every place of CardPlaces held unlaid-out, or laid out once (a
    // computer turn that tries many moves); held only while no message
    // shows the table.
    void HoldLayouts(bool hold);

private:
    // Faults of an online table, taken care of by the next tick: the game is
    // reset and the user told.
    enum class TableFault { None, ConnectionLost, OutOfStep, BadSeed };

    void DrawColumns(HDC dc, const RECT& rect, const wchar_t* rightHeading, bool tricks);
    // The seed's dealer and the first deal of an online game.
    void DealOnlineGame(unsigned seed, bool isHost);
    // A guest told of the host's new game closes the one it is still
    // ending first, as its ticks would have.
    void FinishEndingGame();
    bool HoldsEveryCardOnce() const;

    TableFault fault_ = TableFault::None;
    MessageHandler messageHandler_;
    // The host's last options block at a guest: in force from the next deal.
    std::vector<std::uint8_t> hostOptions_;
    bool awaitingHostOptions_ = false;
    bool hostOptionsArrived_ = false;
    unsigned pendingSeed_ = 0;
};

// The game the shell holds while none is selected: no seats, no cards, and
// a tick that never acts.
class NullCardGame : public CardGame {
public:
    NullCardGame(LwLibrary::LwStatusBar* statusBar, const CardRenderer* renderer);
    ~NullCardGame() override;
};

// A new game of class G for the game table; null when it cannot be made.
template <typename G>
CardGame* CreateGame(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    try {
        return new G(statusBar, mainWindow, renderer);
    } catch (...) {
        return nullptr;
    }
}

// A number element of a saved game, clamped to 32 bits, read after its
// start tag. The first form leaves value as it was where the element has no
// text ("<X></X>"); the second gives 0 there, as the writers leave it.
void ReadSavedNumber(LwLibrary::LwXml& reader, const wchar_t* name, std::uint32_t& value);
std::uint32_t ReadSavedNumber(LwLibrary::LwXml& reader, const wchar_t* name);

// The text of raw-data resource `id`, one UTF-16 unit per byte (the rules
// pages); empty when the module has no such resource.
std::wstring ReadRcDataText(HMODULE module, UINT id);
