// Spite and Malice: a two-player race to play out one's red pile of 26 red
// cards onto eight shared centre piles built up from ace to king. Each
// player holds up to five cards drawn from a stock of the black cards and
// jokers, and keeps four discard piles of his own; a joker stands for the
// rank a centre pile needs next. Aces and twos must be played when they
// fit, and a turn ends with the discard of one hand card. The game is one
// hand: it ends when a red pile is played out, or when nobody can move.
//
// Every action is a 12-byte record queued on its seat and applied by the
// tick. A record is judged when it is applied, on every program alike; the
// user's are judged before they are queued as well.
#pragma once

#include "framework/BaseHand.h"
#include "framework/CardGame.h"
#include "framework/SelectableHand.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Where a card of a move lies or goes.
namespace SpitePileKind {
constexpr std::uint8_t kNone = 0;
constexpr std::uint8_t kHand = 1;
constexpr std::uint8_t kRed = 2;
constexpr std::uint8_t kCenter = 3; // only as a target
constexpr std::uint8_t kDiscard = 4;
} // namespace SpitePileKind

// One move as it is queued and sent: 12 bytes, little-endian.
#pragma pack(push, 1)
struct SpiteMoveRecord {
    std::uint32_t cardId; // 0: no card (an end of turn without a discard)
    std::uint32_t seat;
    std::uint8_t sourceKind;
    std::uint8_t sourceIndex; // a discard pile's number
    std::uint8_t targetKind;  // kCenter or kDiscard
    std::uint8_t targetIndex;
};
#pragma pack(pop)

static_assert(sizeof(SpiteMoveRecord) == 12, "a move frame's payload");
static_assert(offsetof(SpiteMoveRecord, seat) == 4 && offsetof(SpiteMoveRecord, sourceKind) == 8 &&
                  offsetof(SpiteMoveRecord, sourceIndex) == 9 && offsetof(SpiteMoveRecord, targetIndex) == 11,
              "the move's fields");

class Spite : public CardGame {
public:
    static constexpr int kIndex = 16;
    static constexpr unsigned kSeats = 2;
    static constexpr std::size_t kCenterPiles = 8;
    static constexpr std::size_t kDiscardPiles = 4;
    static constexpr std::size_t kHandSize = 5;
    static constexpr std::size_t kRedCards = 26;
    static constexpr std::size_t kPackSize = 108;
    // A centre pile that reaches this many cards is complete.
    static constexpr std::size_t kFullPile = 13;
    static constexpr std::int32_t kOutBonus = 50;

    // The registry's view of the game.
    static const wchar_t* GetName();
    static int GetIndex();
    // Null when the game cannot be made.
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    Spite(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~Spite() override;

    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    void SetPosition(unsigned seat) override;
    void LayoutTable(int toolbarHeight) override;
    void ShowTable() override;
    void ResetGame() override;
    void SetColours(const COLORREF* text, const COLORREF* back) override;
    void StartHand(bool newGame, bool fromNetwork) override;
    void SetTurn(unsigned seat, bool isLead) override;
    void OnCardClicked(Card* card) override;
    void OnRightClick() override;
    void ComputerPlay(unsigned seat) override;
    void ApplyQueuedPlay(unsigned seat) override;
    void EndHand() override;
    bool LoadXml(LwLibrary::LwXml& reader) override;
    void SaveXml(LwLibrary::LwXml& writer) override;
    std::size_t MoveRecordLength() const override;
    std::size_t MoveRecordSeatOffset() const override;
    // The whole u32: a record naming seat 256 names no seat.
    unsigned MoveRecordSender(const std::uint8_t* record) const override;
    // The stock, the hands, the red, discard and centre piles, the recycle pile.
    void CardPlaces(std::vector<const BaseHand*>& places) const override;
    bool IsReachable() const override;
    bool IsReachableQueue(unsigned seat) const override;

    // ---- Rules.
    // A centre pile of pileSize cards takes the card: an empty one an ace,
    // one of one card a two, a bigger one a joker or the next rank.
    static bool CanPlayOnCenter(const Card& card, std::size_t pileSize);
    // The seat's discard pile takes the card: downward or level, jokers
    // standing for the ranks they cover.
    bool CanDiscardOnPile(unsigned seat, const Card& card, std::size_t pile) const;
    // Some hand card of the seat may be discarded.
    bool CanDiscardAny(unsigned seat) const;
    // An ace or a two that fits must still be played: the turn may not end.
    bool MustPlayFirst(unsigned seat) const;
    // Whether the rules take the record from the seat now.
    bool IsLegalRecord(unsigned seat, const SpiteMoveRecord& record) const;

    // Draws the seat's hand up to five, reshuffling the completed centre
    // piles into the stock when it runs out.
    void FillHand(unsigned seat);
    void SubmitMove(unsigned seat, const Card* card, std::uint8_t sourceKind, std::uint8_t sourceIndex,
                    std::uint8_t targetKind, std::uint8_t targetIndex, bool send);
    // The centre pile's tooltip: "Empty", or the rank it has reached.
    void GetCenterPileText(const BaseHand* pile, wchar_t* text) const;

    // ---- The computer player (SpiteComputer.cpp).
    bool ComputerChooseMove(unsigned seat);
    bool ComputerPlayAce(unsigned seat);
    bool ComputerPlayTwo(unsigned seat);
    void NoteComputerPlay(const Card& card);
    void ComputerDiscard(unsigned seat);
    bool DecideWantToPlay(unsigned seat);

    // ---- The user's clicks on the piles.
    // The game, when a click on a pile goes to the user's turn; null when
    // not (saying whose turn it is while it is another's).
    static Spite* GameTakingPileClick(void* game);
    static void RedPileClickCallback(void* game, BaseHand* pile, Card* card);
    static void DiscardPileClickCallback(void* game, BaseHand* pile, Card* card);
    static void CenterPileClickCallback(void* game, BaseHand* pile, Card* card);
    static void CenterPileTooltipCallback(void* game, wchar_t* text, BaseHand* pile);
    void OnRedPileClicked();
    void OnDiscardPileClicked(unsigned seat, std::size_t pile);
    void OnCenterPileClicked(std::size_t pile);

protected:
    // The applying of a play to the centre, for every seat alike.
    void PlayOnCenter(unsigned seat, std::size_t pile, Card* card, std::uint8_t sourceKind,
                      std::uint8_t sourceIndex);
    // The card the record names where it says the card lies; null when it
    // is not there (a red or discard card only from the top).
    Card* FindSource(unsigned seat, std::uint32_t cardId, std::uint8_t sourceKind, std::uint8_t sourceIndex) const;
    BaseHand* SourcePile(unsigned seat, std::uint8_t kind, std::uint32_t index) const;
    void LowerSelection();
    void ClearSelection();
    bool LocalMayAct() const;
    void SpreadPiles();
    // Neither seat can get a card more: stock and recycle pile are empty.
    bool NothingToDraw() const;

    std::array<std::unique_ptr<SelectableHand>, kCenterPiles> centerPiles;
    std::array<std::array<std::unique_ptr<SelectableHand>, kDiscardPiles>, kSeats> discardPiles;
    std::array<std::unique_ptr<Hand>, kSeats> redPiles;
    std::unique_ptr<Hand> recyclePile;
    Card* selectedCard = nullptr;
    unsigned opponentSeat = 1;
    std::uint32_t selectIndex = 0;
    std::uint8_t selectType = SpitePileKind::kNone;
    bool isBlocked = false;
    bool wantToPlay = false;
    bool wantBlock = false;
};
