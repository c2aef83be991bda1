// Tablanette: two players capture cards from twelve places on the table.
// Each holds four cards and plays one a turn: it takes the piles whose
// count equals its own (an ace also takes a pile of 11), or lies down on an
// empty place, and a jack takes everything. Single cards of the table may
// first be combined into one pile worth their sum, which the card played
// must then take. Clearing the table scores the counts of its cards. When
// both hands are empty four more cards each are dealt; when the stock is
// gone the hand is scored. Four hands make a game.
//
// Every action is a 20-byte record queued on its seat and applied by the
// tick; each record is judged when it is applied, on every program alike,
// and the user's are judged before they are queued as well.
#pragma once

#include "framework/BaseHand.h"
#include "framework/CardGame.h"
#include "framework/SelectableHand.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One move as it is queued and sent: 20 bytes, little-endian.
#pragma pack(push, 1)
struct TablanetteMove {
    std::uint8_t piles[12]; // 1: the pile is chosen for the move
    std::uint32_t cardId;   // a play's card
    std::uint16_t value;    // a combination's count
    std::uint8_t seat;
    std::uint8_t kind; // TablanetteMove::kPlay or kCombine
    static constexpr std::uint8_t kPlay = 0;
    static constexpr std::uint8_t kCombine = 1;
};
#pragma pack(pop)

static_assert(sizeof(TablanetteMove) == 20, "a move frame's payload");
static_assert(offsetof(TablanetteMove, cardId) == 12 && offsetof(TablanetteMove, value) == 16 &&
                  offsetof(TablanetteMove, seat) == 18 && offsetof(TablanetteMove, kind) == 19,
              "the move's fields");

class Tablanette : public CardGame {
public:
    static constexpr int kIndex = 17;
    static constexpr unsigned kSeats = 2;
    static constexpr std::size_t kPiles = 12;
    // combinedPile and the pile flags' "none".
    static constexpr std::uint32_t kNoPile = 12;
    static constexpr unsigned kNoSeat = 2;
    static constexpr std::size_t kHandSize = 4;
    using PileFlags = std::array<std::uint8_t, kPiles>;

    // The registry's view of the game.
    static const wchar_t* GetName();
    static int GetIndex();
    // Null when the game cannot be made.
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    Tablanette(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~Tablanette() override;

    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    void SetPosition(unsigned seat) override;
    void LayoutTable(int toolbarHeight) override;
    void ShowTable() override;
    void ResetGame() override;
    void SetColours(const COLORREF* text, const COLORREF* back) override;
    void StartHand(bool newGame, bool fromNetwork) override;
    void SetTurn(unsigned seat, bool isLead) override;
    void AdvanceTurn(bool isLead) override;
    void EndTrick() override;
    void OnCardClicked(Card* card) override;
    void OnRightClick() override;
    void ComputerPlay(unsigned seat) override;
    void ApplyQueuedPlay(unsigned seat) override;
    // A play of the card with the piles selected now.
    void SubmitPlay(unsigned seat, Card* card, bool send) override;
    bool LoadXml(LwLibrary::LwXml& reader) override;
    void SaveXml(LwLibrary::LwXml& writer) override;
    std::size_t MoveRecordLength() const override;
    std::size_t MoveRecordSeatOffset() const override;
    // The stock, the seats, the twelve piles, the opponent's card on its
    // way, the places beyond the twelve and the cards taken or left.
    void CardPlaces(std::vector<const BaseHand*>& places) const override;
    bool IsReachable() const override;
    bool IsReachableQueue(unsigned seat) const override;
    // Every card of the pack can be taken in a hand.
    unsigned MostTricks() const override;

    // A card's count: jack 0, queen 13, king 14, ace 1, else its rank.
    static std::int32_t CardValue(const Card& card);
    // The points a card earns when it is taken.
    static std::int32_t CardPoints(const Card& card);

    // The records, with the piles chosen given as flags.
    void SubmitPlayOf(unsigned seat, Card* card, const PileFlags& piles, bool send);
    void SubmitCombine(unsigned seat, std::uint16_t value, bool send);
    void SubmitCombineOf(unsigned seat, std::uint16_t value, const PileFlags& piles, bool send);

    // Whether the rules take the record from the seat now (the card where
    // the seat holds it: in its hand, or already shown in playedCard).
    bool IsLegalRecord(unsigned seat, const TablanetteMove& record, const Card* shown = nullptr) const;
    // No place left, no capture and no jack: the seat's card goes beyond
    // the twelve places.
    bool IsTableFull(unsigned seat) const;

    // The capture search over single piles, pairs and triples: groups
    // numbered from firstGroup into `assignment` (0: unused), the cards
    // they take returned, the last group's number in lastGroup.
    std::size_t FindCaptures(std::int32_t value, std::array<std::uint32_t, kPiles>& assignment,
                             std::uint32_t firstGroup, std::uint32_t& lastGroup) const;

    // The user's pile click.
    static void PileClickCallback(void* game, BaseHand* pile, Card* card);
    void OnPileClicked(const BaseHand* pile);

    // ---- Read-only views for tests.
    const SelectableHand& GetPile(std::size_t index) const { return *piles.at(index); }
    const Hand& GetTaken(unsigned seat) const { return *taken.at(seat); }
    std::uint32_t GetCombinedPile() const { return combinedPile; }
    unsigned GetOpponentSeat() const { return opponentSeat; }

protected:
    // The applying of moves, for every seat alike.
    void ApplyPlay(unsigned seat, Card* card);
    void ApplyCombine(std::int32_t value);
    void TakePile(std::size_t index, unsigned seat);
    void TakeAllPiles(unsigned seat, bool sweepBonus);
    void CountTakenCard(unsigned seat, Card* card);
    void AddSweepBonus(unsigned seat);
    // Ends the hand once both hands and the stock are empty.
    void EndOfHand();

    std::vector<std::unique_ptr<SelectableHand>> piles;
    std::unique_ptr<Hand> playedCard;
    // Cards laid beyond the twelve places when every one was taken.
    std::unique_ptr<Hand> overflow;
    // Out of sight: the cards each seat took in this hand, and those left
    // on the table when nobody took any.
    std::vector<std::unique_ptr<Hand>> taken;
    std::unique_ptr<Hand> untaken;
    std::uint32_t lastCapturer = kNoSeat;
    std::uint32_t combinedPile = kNoPile;
    unsigned opponentSeat = 1;

private:
    // The table's two rows of piles over the window's width.
    void SpreadPiles();
    PileFlags SelectedFlags() const;
    void SelectFlagged(const PileFlags& flags);
    void DeselectAll();
    void ClearTable();
    // The user's checks before a record is queued; false after saying why.
    bool CheckLocalPlay(Card* card);
    bool LocalMayAct() const;
    void DealRound();
    std::size_t NonEmptyPiles() const;
};
