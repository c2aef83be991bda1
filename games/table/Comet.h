// Comet: four players, a short deck of 48 cards (no eights, aces low), all
// dealt. Cards go one at a time onto one pile in runs that climb within a
// suit; whoever holds the next card of the run must play it. When nobody
// holds it (a stop), the seat that played last plays again: the lowest card
// it holds in any suit, or the comet, the nine of diamonds. Kings score 1
// and the comet 2 when played; the seat that goes out first scores a point
// for every card left in the other hands. Eight deals, the highest total wins.
//
// A play is the framework's move record, queued on its seat and applied by
// the tick; only one seat can ever be due to play, so every program at a
// table applies the same records in the same order.
#pragma once

#include "framework/BaseHand.h"
#include "framework/CardGame.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class Comet : public CardGame {
public:
    static constexpr int kIndex = 3;
    static constexpr unsigned kSeats = 4;
    static constexpr std::size_t kDeckSize = 48;

    // The registry's view of the game.
    static const wchar_t* GetName();
    static int GetIndex();
    // Null when the game cannot be made.
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    Comet(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~Comet() override;

    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    void SetPosition(unsigned seat) override;
    void SetColours(const COLORREF* text, const COLORREF* back) override;
    void StartHand(bool newGame, bool fromNetwork) override;
    void ResetGame() override;
    void LayoutTable(int toolbarHeight) override;
    void OnCardClicked(Card* card) override;
    void ShowTable() override;
    bool LoadXml(LwLibrary::LwXml& reader) override;
    void SaveXml(LwLibrary::LwXml& writer) override;
    void ComputerPlay(unsigned seat) override;
    void PlayCard(unsigned seat, Card* card) override;
    void ApplyQueuedPlay(unsigned seat) override;
    // The next card of the run when the seat holds it; otherwise, unless
    // another seat holds it, a lowest card of a suit or the comet.
    bool IsLegalPlay(unsigned seat, const Card& card) const override;
    // The seats' hands and the pile.
    void CardPlaces(std::vector<const BaseHand*>& places) const override;
    bool IsReachable() const override;

    // The nine of diamonds.
    static bool IsComet(const Card* card);
    // The seat's card that continues the run on the pile; null when the pile
    // is empty, its top is a king, or the seat lacks the next card.
    Card* FindNextInRun(unsigned seat) const;
    // The comet, or a card no higher than the seat's lowest of its suit.
    bool CanPlayAfterStop(unsigned seat, const Card& card) const;
    void UpdateLowestRanks(unsigned seat);
    // The computer player's card for the seat (null only for an empty hand).
    Card* ChoosePlay(unsigned seat);

    // ---- Read-only views for tests.
    const Hand& GetCurrentPile() const { return *currentPile; }
    std::uint32_t GetKingSeat(std::uint32_t suit) const { return kingList.at(suit); }
    std::uint32_t GetLowestRank(unsigned seat, std::uint32_t suit) const { return rankLists.at(seat).at(suit); }
    std::uint32_t GetCometHolder() const { return cometHolder; }
    unsigned GetLeftSeat() const { return leftSeat; }
    unsigned GetAcrossSeat() const { return acrossSeat; }
    unsigned GetRightSeat() const { return rightSeat; }

protected:
    using RankList = std::array<std::uint32_t, 5>;

    // The seat that must play after the card on top of the pile: the holder
    // of the next card, else the seat that played (a stop).
    unsigned NextTurn(unsigned player) const;
    // After a restore: what the hands and the pile say, whatever the file said.
    void RecomputeFromCards();

    // Per suit (clubs to spades), the seat dealt its king; entry 4 unused.
    RankList kingList{};
    std::unique_ptr<Hand> currentPile;
    // Per seat and suit, the lowest rank held (13 for none); entry 4 unused.
    std::array<RankList, kSeats> rankLists{};
    // The comet's seat, or the seat count once it has been played.
    std::uint32_t cometHolder = 0;
    unsigned acrossSeat = 2;
    unsigned leftSeat = 1;
    unsigned rightSeat = 3;
};
