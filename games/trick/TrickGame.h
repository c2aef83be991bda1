// What the follow-suit trick games have in common: the table (a played-card
// hand per seat, the trump or turned-up card's hand, and the cards of closed
// tricks), the user's card click with its legality test, the steps by which
// a card goes to the table and a trick is closed, the end of a deal, the
// shared reset and table display, and the bid dialog of the games whose
// bids are a list. Whist, Scotch Whist, Knaves, Knockout Whist, Funny Game,
// Oh! Hell, Spades and German Whist derive from it; their own PlayCard and
// EndTrick are built from the steps below plus what their rules add.
//
// A game built on it: adds its cards, then CreateTable; calls
// TrickGame::StartHand first in its own; names the trump hand in
// CardPlaces when the card there lies nowhere else; saves and reads the
// taken cards (SaveTaken, LoadTaken); overrides IsLegalPlay for rules
// beyond following suit and IsDealOver when a deal ends otherwise.
#pragma once

#include "framework/BaseHand.h"
#include "framework/CardGame.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Card;

class TrickGame : public CardGame {
public:
    using CardGame::CardGame;
    ~TrickGame() override;

    // The local user's click on a card of his hand: while it is his turn to
    // play, the first click raises the card (unless a single click plays)
    // and a click on the raised card plays it when IsLegalPlay allows it. A
    // click while his card for this trick is already queued is refused, so a
    // fast double click can never queue two cards.
    void OnCardClicked(Card* card) override;
    // The dealt hands sorted (SortHands), the table emptied and the
    // records of its cards dropped (a record received early is kept).
    void StartHand(bool newGame, bool fromNetwork) override;
    // The framework's reset, then the trump hand and the played-card hands hidden.
    void ResetGame() override;
    // The framework's part, then the local hand, the trump hand and the
    // played-card hands shown, and the turn text refreshed.
    void ShowTable() override;
    // Whether STATUS is one of play's (the bidding ones too with `bids`)
    // and DELAY no longer than it waits there: a computer seat's bid or
    // card, the pause after a trick, `bidsMade` after the round of bids,
    // the pause after a hand; none once the game is over.
    bool IsReachableDelay(bool bids, unsigned bidsMade = kTrickPauseTicks) const;
    // Follow suit, as the trick memory knows it.
    bool IsLegalPlay(unsigned seat, const Card& card) const override;
    // The framework's places, the played-card hands and the taken cards.
    void CardPlaces(std::vector<const BaseHand*>& places) const override;
    // A seat's card on the table keeps its record queued until the trick closes.
    std::size_t KeptRecords(unsigned seat) const override;

    // One line of a bid list: its text and the code the game submits.
    struct BidChoice {
        std::wstring text;
        std::uint32_t code;
    };
    // Runs the game's bid dialog (a combo list `comboId` and OK, no cancel)
    // with the choices listed in their order and the one whose code is
    // `preselected` selected, else the first; OK gives the selected code.
    // A dialog that cannot be shown gives the preselected choice's code.
    std::uint32_t ChooseBid(UINT dialogId, int comboId, const std::vector<BidChoice>& choices,
                            std::uint32_t preselected);
    // The same dialog under a caption of its own (when not empty) and with
    // controls of its own beside the list: `init` sets them up once the
    // list is filled, `onOk` turns the selected code into the result as
    // they stand when OK is pressed.
    struct BidDialogExtras {
        std::wstring caption;
        std::function<void(HWND dialog)> init;
        std::function<std::uint32_t(HWND dialog, std::uint32_t selected)> onOk;
    };
    std::uint32_t ChooseBid(UINT dialogId, int comboId, const std::vector<BidChoice>& choices,
                            std::uint32_t preselected, const BidDialogExtras& extras);
    // With a check box beside the list (Euchre's "Alone"): with `ticked` it
    // is shown unticked and *ticked says on OK whether it was ticked;
    // without, the box is hidden.
    std::uint32_t ChooseBid(UINT dialogId, int comboId, const std::vector<BidChoice>& choices,
                            std::uint32_t preselected, int checkBoxId, bool* ticked);

    // The framework's restore, then the game's options `options` as they
    // were put back by `putBack` unless a game was restored.
    template <typename Options, typename PutBack>
    void RestoreGameKeeping(const Options& options, PutBack putBack)
    {
        const Options own = options;
        TrickGame::RestoreGame();
        if (!IsGameInProgress())
            putBack(own);
    }

    const Hand& GetTableHand(unsigned seat) const { return *tableHands.at(seat); }
    const Hand& GetTrumpHand() const { return *trumpHand; }
    const Hand& GetTaken() const { return *taken; }

protected:
    // Two yes/no options of the game's own: the options file on CardGame's
    // option elements (one element a flag, taken only when the root is
    // there) and the host's block of two bytes, each 0 or 1 (false: any
    // other block).
    struct OptionFlag {
        const wchar_t* element;
        bool* value;
    };
    void SaveOptionFlags(const wchar_t* root, const wchar_t* first, bool a, const wchar_t* second, bool b) const;
    void LoadOptionFlags(const wchar_t* root, OptionFlag first, OptionFlag second) const;
    static std::vector<std::uint8_t> OptionFlagsBlock(bool a, bool b);
    static bool ReadOptionFlagsBlock(const std::uint8_t* block, std::size_t length, bool& a, bool& b);

    // The trump hand, then per seat its played-card hand and its Player
    // with the framework's tooltips. The game's constructor calls it once
    // its cards are in the deck.
    void CreateTable();
    // Four seats round the table: the user at the bottom, the seat across at
    // the top, the other two halfway down the sides; the trick in a cross
    // between them, the trump card at the top left. Only the user's own
    // cards answer a click.
    void LayoutFourSeats();
    // Two seats face to face (positions from LayoutSeats(4)): the user's
    // hand at the bottom (row 0) with his played card above it (row 1), the
    // other's hand at the top (row 3), its faces never shown, with its
    // played card below it (row 2). Only the user's cards answer a click.
    // The seats and played cards are laid out again; a stock or trump card
    // in the top row is the game's.
    void LayoutTwoSeats(unsigned opponent);
    // Four seats each for himself: the user at the bottom, the played cards
    // of the side seats at the window's edges with their names below them,
    // the seat across named at the top and its card below the name. Only
    // the user's own cards answer a click. With `withTrump` the trump or
    // turned-up card stands in the top right corner, level with the card
    // across; without, the trump hand is the game's.
    void LayoutEdgeSeats(bool withTrump = false);
    // LayoutTable of a game whose SetPosition places the seats: they are
    // placed afresh while a game is shown, then every hand is laid out in
    // the table area (the trump hand too `withTrump`).
    void LayoutTrickTable(int toolbarHeight, bool withTrump);
    // The card of the seat across as far below the top as the user's stands
    // above the bottom, unless the window is so low that the two would meet.
    void FitAcrossCard(const RECT& area);
    // LayoutTable of a four-seat game on LayoutFourSeats: the seats placed
    // afresh while a game is shown, then every hand in the table area.
    void LayoutFourSeatTable(int toolbarHeight);
    // A round of bids, one from each seat in turn from the dealer's left
    // (kStateBidding, then kStateBidsMade until play starts): the i-th
    // seat to bid, the seats that have bid so far, the records each seat
    // keeps queued (its bid once applied, then its card on the table), and
    // a seat's queued bid as the round can leave it: the bid it made, or
    // one it may make in its turn (`allowed`).
    unsigned BidOrder(unsigned i) const;
    unsigned BidsApplied() const;
    std::size_t KeptBidRecords(unsigned seat) const;
    bool IsReachableBidQueue(unsigned seat, const std::function<bool(std::uint32_t bid)>& allowed) const;
    // The seat whose front record is a bid `allowed` lets it make, with
    // that bid in `bid`; null when it has none queued, and when the record
    // is no such bid (which is refused).
    Player* TakeAllowedBid(unsigned seat, const std::function<bool(std::uint32_t bid)>& allowed, std::uint32_t& bid);
    // The seat of the highest bid, the bids compared under `mask`; of
    // equals the first to bid.
    unsigned HighestBidder(std::uint32_t mask = 0xFFFFFFFFu) const;
    // The seats that have bid in turn and the sum of their bids under
    // `mask`: by the turn, not by what is queued, as a record from another
    // program may come before its seat's turn.
    std::pair<unsigned, std::uint32_t> CountBidsInTurn(std::uint32_t mask) const;
    // The number the last seat to bid may not bid, so that the bids never
    // add up to `total`: `none` before its turn or once they passed it.
    std::uint32_t ForbiddenLastBid(std::uint32_t total, std::uint32_t mask, std::uint32_t none) const;
    // The card leaves the seat's hand for the seat's played-card hand: no
    // longer raised, face up, recorded in the trick memory, the card sound.
    void MoveCardToTable(unsigned seat, Card* card);
    // After a card: once every active seat has moved in this trick
    // (HasMovedInTrick) the trick is over and stays on view; otherwise the
    // next seat is to play. A record queued early (a remote player already
    // in the next trick) is no card played.
    void AfterCardPlayed();
    // Whether the seat has moved in this trick. Default: its card is on
    // the table.
    virtual bool HasMovedInTrick(unsigned seat) const;
    // The played cards go to the taken cards and each seat's record of
    // this trick is dropped; a record for the next trick stays queued.
    void ClearTable();
    // The end of a closed trick: the score windows repainted, the trick
    // memory moved on, then the end of the hand when IsDealOver, else the
    // winner leads.
    void LeadOrEndHand(unsigned winner);
    // Whether the deal is over after a closed trick. Default: no active
    // seat holds a card.
    virtual bool IsDealOver() const;
    // Each seat's cards on the table in CURRENT, one INDEX and HAND a seat
    // with what `perSeat` writes after it; a hand of the game's own under
    // its element.
    void SaveTableHands(LwLibrary::LwXml& writer, const std::function<void(unsigned seat)>& perSeat = {}) const;
    void SaveHand(LwLibrary::LwXml& writer, const wchar_t* element, const BaseHand& hand) const;
    // The taken cards as TAKEN, and read back after TAKEN's start tag (up
    // to its end tag); false when a card is not the deck's or the text ends.
    void SaveTaken(LwLibrary::LwXml& writer) const;
    bool LoadTaken(LwLibrary::LwXml& reader);
    // A trick game's saved element, read up to its end tag `element`: the
    // common part (CARDGAME, which it must hold), each seat's cards on the
    // table (HAND in CURRENT, for the seat of the last INDEX), the trump
    // hand (TRUMP), the taken
    // cards (TAKEN) and hands of the game's own under their elements
    // (`ownHands`), all emptied first. Every other element goes to
    // `readOwn` with the seat of the last INDEX; false from it fails the
    // load.
    using OwnElementReader = std::function<bool(const wchar_t* name, unsigned seat)>;
    struct OwnHand {
        const wchar_t* element;
        Hand* hand;
    };
    bool LoadTrickElement(LwLibrary::LwXml& reader, const wchar_t* element, const OwnElementReader& readOwn,
                          const std::vector<OwnHand>& ownHands = {});
    // A restored trick as play can leave it: `onTable` cards, one a seat
    // from `leader` round, the trick memory holding them in order with the
    // right lead and winner (highest trump, else highest of the led suit),
    // suit followed, each card's record kept queued; the last trick taken
    // (none before the first); the unplayed cards counted by face are the
    // seats' hands and `alsoUnplayed` (a turned-up card nobody plays); and
    // each suit's safe rounds no more than the deal gave.
    bool IsReachableTrick(unsigned leader, std::size_t onTable, std::size_t closed,
                          const BaseHand* alsoUnplayed) const;
    // ... with any number of such hands (the undealt cards as well).
    bool IsReachableTrick(unsigned leader, std::size_t onTable, std::size_t closed,
                          const std::vector<const BaseHand*>& alsoUnplayed) const;
    // The trick memory's last trick: its cards among the taken ones and,
    // with `filled`, one a seat once `closed` tricks were taken, none
    // before.
    bool IsReachableLastTrick(std::size_t closed, bool filled = true) const;
    // Its count of the unplayed cards and each suit's safe rounds.
    bool IsReachableUnseen(const std::vector<const BaseHand*>& alsoUnplayed) const;
    // The trick memory's count of the unplayed cards by face: the seats'
    // hands and `alsoUnplayed`.
    bool MatchesUnseen(const std::vector<const BaseHand*>& alsoUnplayed) const;
    // The walk behind it: from `leader` round over the seats that `plays`
    // lets play (every seat without it), the first `onTable` of them each
    // with its card on the table, the trick memory holding them in order
    // (and, without `plays`, nothing after them), suit followed, each
    // card's record kept queued, and the memory's lead and winner (highest
    // trump, else highest of the led suit) those cards'. `next` gets the
    // first playing seat after them (seatCount when none).
    bool IsReachableTableCards(unsigned leader, std::size_t onTable,
                               const std::function<bool(unsigned seat)>& plays = {}, unsigned* next = nullptr) const;

    // Per seat, the card it has put into the current trick.
    std::vector<std::unique_ptr<Hand>> tableHands;
    // The trump or turned-up card.
    std::unique_ptr<Hand> trumpHand;
    // The cards of this deal's closed tricks, never shown.
    std::unique_ptr<Hand> taken;
};
