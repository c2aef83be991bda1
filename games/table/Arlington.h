// Arlington: two-player rummy with two packs and a joker. Each turn a player
// draws the stock's top card, or takes the whole discard pile when its top
// card starts a new meld at once; melds sets and sequences of three or four
// on his eight slots, lays off and exchanges the joker; and discards one
// card. A meld that reaches four cards is scored and cleared. Deuces are
// wild unless the option says otherwise. Eight deals make a game.
//
// Every move of a person is a 16-byte record queued on his seat and applied
// by the tick on every program of a table alike; the computer calls the same
// operations directly. Whatever depends on the order of a hand takes the
// cards in the order every program shares, never the user's own sort.
#pragma once

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/CardGame.h"
#include "framework/CheckBoxOptionPage.h"
#include "framework/SelectableHand.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A meld slot: a pile that remembers what kind of meld it holds.
class MeldInfo : public SelectableHand {
public:
    MeldInfo(const CardRenderer* renderer, LwLibrary::LwAppWindows* app, void* callbackContext);
    ~MeldInfo() override;

    void Clear() override;
    void Set(std::uint32_t bottom, std::uint32_t top, std::uint32_t suit, bool isSequence);
    void SaveXml(LwLibrary::LwXml& writer, const Deck& deck) const override;
    bool LoadXml(LwLibrary::LwXml& reader, Deck& deck) override;

    // A sequence's lowest and highest natural rank when it was made (1 for
    // a low ace), or a set's rank; 14 and 15 while empty.
    std::uint32_t bottom = kRankAceHigh;
    std::uint32_t top = kRankNone;
    // A sequence's suit; kSuitNone for a set.
    std::uint32_t suit = kSuitNone;
    bool hasJoker = false;
    bool isSequence = false;
};

enum class ArlingtonMoveKind : std::uint8_t {
    Draw = 0,
    TakePile = 1,
    Discard = 2,
    ExchangeJoker = 3,
    JokerRank = 4,
    JokerSuit = 5,
    Meld = 6,
    ToggleCard = 7,
};

// A move as it is queued and sent: 16 bytes, little-endian, the seat where
// the framework's move keeps it.
#pragma pack(push, 1)
struct ArlingtonMove {
    std::uint32_t value; // a card's serial id, or a slot of the seat's row (Meld)
    std::uint32_t unused;
    std::uint8_t faceUp; // never read
    std::uint8_t seat;
    std::uint8_t kind; // ArlingtonMoveKind
    std::uint8_t slot; // JokerRank and JokerSuit
    std::uint8_t rank;
    std::uint8_t suit;
    std::uint8_t jokerFlag;
    std::uint8_t reserved;
};
#pragma pack(pop)

static_assert(sizeof(ArlingtonMove) == 16, "a move frame's payload");
static_assert(offsetof(ArlingtonMove, seat) == 9 && offsetof(ArlingtonMove, kind) == 10 &&
                  offsetof(ArlingtonMove, slot) == 11 && offsetof(ArlingtonMove, jokerFlag) == 14,
              "the move's fields");

class Arlington : public CardGame {
public:
    static constexpr int kIndex = 0;
    static constexpr unsigned kSeats = 2;
    static constexpr std::size_t kHandSize = 13;
    static constexpr unsigned kDealsPerGame = 8;
    static constexpr std::size_t kPackSize = 105;
    static constexpr std::size_t kSlots = 8;
    static constexpr std::size_t kMeldCards = 4;
    static constexpr std::int32_t kGoingOutBonus = 100;
    static constexpr std::size_t kOptionsBlockSize = 1;

    static const wchar_t* GetName();
    static int GetIndex();
    // Null when the game cannot be made.
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    Arlington(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~Arlington() override;

    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    void SetPosition(unsigned seat) override;
    void StartHand(bool newGame, bool fromNetwork) override;
    void ResetGame() override;
    void LayoutTable(int toolbarHeight) override;
    void LoadOptions() override;
    void CommitOptionsPage() override;
    bool CreateOptionsPage(HWND parent) override;
    void ShowOptionsPage(bool show, bool editable) override;
    void OnCardClicked(Card* card) override;
    void SetColours(const COLORREF* text, const COLORREF* back) override;
    void ShowTable() override;
    bool LoadXml(LwLibrary::LwXml& reader) override;
    void SaveXml(LwLibrary::LwXml& writer) override;
    void ComputerPlay(unsigned seat) override;
    void EndHand() override;
    void ApplyQueuedPlay(unsigned seat) override;
    void SetTurn(unsigned seat, bool isLead) override;

    std::vector<std::uint8_t> GetOptionsBlock() const override;
    BlockUse UseOptionsBlock(const std::uint8_t* block, std::size_t length) override;
    void CardPlaces(std::vector<const BaseHand*>& places) const override;
    bool IsReachable() const override;
    unsigned MostTricks() const override;
    bool IsReachableQueue(unsigned seat) const override;

    // ---- The rules.
    bool IsWild(const Card& card) const;
    // A new meld of the seat's raised cards (and the pile's top card as
    // `extraCard`) in one of its empty slots, or a lay-off of its one
    // raised card onto a meld there. checkOnly changes nothing.
    bool MeldIntoSlot(unsigned seat, std::size_t slot, Card* extraCard, bool checkOnly);
    bool LayOff(unsigned seat, std::size_t slot, Card* card, bool checkOnly);
    bool TakeDiscardPile(unsigned seat, bool checkOnly);
    void ScoreMeld(unsigned seat, std::size_t slot, bool keepCards);
    std::int32_t CardValue(const Card& card, bool inMeld, std::uint32_t representedRank) const;
    void Discard(unsigned seat, Card* card);
    bool CanDiscard(unsigned seat, const Card& card) const;
    std::size_t CountRaisedCards(unsigned seat) const;

    // ---- The joker: rank kRankNone or suit kSuitNone still to be decided.
    void PlaceJokerInSequence(unsigned seat, std::size_t slot, std::uint32_t rank);
    void PlaceJokerInSet(unsigned seat, std::size_t slot, std::uint32_t suit);
    void ExchangeJoker(unsigned seat, Card* card);

    // ---- The user.
    void OnStockClicked(Card* card);
    void OnDiscardPileClicked();
    void OnJokerClicked();
    void OnMeldSlotClicked(BaseHand* slotHand);
    void ShowSlotCards(std::size_t slot, unsigned seat);
    void SubmitMove(unsigned seat, std::uint32_t value, ArlingtonMoveKind kind);
    void SubmitJokerChoice(unsigned seat, std::size_t slot, std::uint32_t rank, std::uint32_t suit,
                           ArlingtonMoveKind kind, std::uint8_t jokerFlag);

    static void StockClickCallback(void* game, BaseHand* hand, Card* card);
    static void DiscardPileClickCallback(void* game, BaseHand* hand, Card* card);
    static void JokerClickCallback(void* game, BaseHand* hand, Card* card);
    static void MeldSlotClickCallback(void* game, BaseHand* hand, Card* card);

    // ---- The computer.
    bool ComputerTakeDiscardPile(unsigned seat);
    bool ComputerMeld(unsigned seat);
    bool MeldSetFromHand(unsigned seat, std::size_t slot, std::uint32_t rank, bool withWild);
    bool MeldRunFromHand(std::uint32_t start, unsigned seat, std::size_t slot, std::uint32_t suit, std::uint32_t end);
    bool ComputerLayOff(unsigned seat);
    Card* ChooseDiscard(unsigned seat);

    // ---- Read-only views for tests.
    const MeldInfo& GetSlot(unsigned seat, std::size_t slot) const { return *meldSlots.at(seat * kSlots + slot); }
    const SelectableHand& GetDiscardPile() const { return *discardPile; }
    const Card& GetJokerCard() const { return jokerCard; }
    std::int32_t UsedCount(std::uint32_t suit, std::uint32_t rank) const { return usedCounts.at(suit).at(rank); }
    bool GetDeucesWild() const { return deucesWild; }
    bool GetNeedDraw() const { return needDraw; }
    const OneCheckBoxOptionPage& GetOptionsPage() const { return optionsPage; }

protected:
    std::array<std::unique_ptr<MeldInfo>, kSeats * kSlots> meldSlots;
    std::array<std::array<std::int32_t, 15>, 5> usedCounts{};
    std::unique_ptr<SelectableHand> discardPile;
    std::unique_ptr<Hand> jokerHand;
    // The cards of completed melds: out of play until the next deal.
    std::unique_ptr<Hand> cleared;
    OneCheckBoxOptionPage optionsPage;
    // The card the joker in a meld stands for; rank 15 and suit 4 without one.
    Card jokerCard;
    // What the joker hand shows: jokerCard, or the joker while undecided.
    Card jokerFace;
    std::uint32_t computerState = 0;
    unsigned opponent = 0;
    bool deucesWild = true;
    bool needDraw = false;

private:
    MeldInfo& Slot(unsigned seat, std::size_t slot) { return *meldSlots[seat * kSlots + slot]; }
    // The seat's raised cards in the order every program shares.
    std::vector<Card*> RaisedInSharedOrder(unsigned seat) const;
    bool CheckNewMeld(unsigned seat, Card* extraCard, std::uint32_t& bottom, std::uint32_t& top,
                      std::uint32_t& suit, bool& isSequence) const;
    void MakeSequence(unsigned seat, std::size_t slot, Card* extraCard, std::uint32_t bottom, std::uint32_t top,
                      std::uint32_t suit);
    void MakeSet(unsigned seat, std::size_t slot, Card* extraCard, std::uint32_t rank);
    // A card leaves the seat's hand for the table, and the count of cards left follows.
    void TakeFromHand(unsigned seat, Card* card);
    void GiveToHand(unsigned seat, Card* card);
    void CountUsed(const Card& card);
    void RecordJoker(std::size_t index, std::uint32_t rank, std::uint32_t suit);
    void ShowJokerFace();
    void EndHandNow();
    void HandOverIfEmpty(unsigned seat);
    bool LocalMayAct() const;
    bool LocalQueued(ArlingtonMoveKind kind) const;
    // Whether the seat's front record is one the rules accept now; a late
    // record (one a correct program can make) is `late` instead.
    bool Judge(unsigned seat, const ArlingtonMove& record, bool& late) const;
    void SaveOptions() const;
    void ClearTable();
    std::size_t SlotIndex(const BaseHand* hand) const;
};
