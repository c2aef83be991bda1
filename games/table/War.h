// War: two players turn up cards from face-down stacks, the higher card
// takes both, and equal cards start a war in which each first concedes some
// cards face down and then fights with one more face up. One round through
// the deal is scored at 10 points a card; the full game goes on until one
// player has no cards left and is not scored.
//
// Every play and every take is a move record queued on its seat and applied
// by the tick. Both seats may move at the same time, so at an online table
// the two programs see the two seats' records in different orders; the
// rules below are written so that the result does not depend on that order.
#pragma once

#include "framework/BaseHand.h"
#include "framework/CardGame.h"
#include "lib/LwCheckBox.h"
#include "lib/LwComboBox.h"
#include "lib/LwLabel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct MoveRecord;

// The game's page in the options dialog: the number of cards conceded in a
// war and whether only one round is played. The windows exist only between
// Create and Destroy.
class WarOptionsPage {
public:
    explicit WarOptionsPage(LwLibrary::LwAppWindows* app);
    ~WarOptionsPage();
    WarOptionsPage(const WarOptionsPage&) = delete;
    WarOptionsPage& operator=(const WarOptionsPage&) = delete;

    // Builds the controls on the parent, hidden; false when one cannot be made.
    bool Create(HWND parent, std::uint32_t warCards, bool fullGame);
    void Show(bool editable);
    void Hide();
    void Destroy();
    bool Exists() const;

    // What the controls say now.
    std::uint32_t SelectedWarCards() const;
    bool SelectedFullGame() const;

    // For tests: the controls themselves.
    const LwLibrary::LwCheckBox& OneRoundBox() const { return oneRoundBox; }
    const LwLibrary::LwComboBox& WarCardsBox() const { return warCardsBox; }
    const LwLibrary::LwLabel& WarCardsLabel() const { return warCardsLabel; }
    const LwLibrary::LwLabel& WarningLabel() const { return warningLabel; }

private:
    // The page's four controls, for what is done to all of them alike.
    std::array<LwLibrary::LwWindow*, 4> Controls();

    LwLibrary::LwAppWindows* app;
    LwLibrary::LwCheckBox oneRoundBox;
    LwLibrary::LwComboBox warCardsBox;
    LwLibrary::LwLabel warCardsLabel;
    LwLibrary::LwLabel warningLabel;
};

class War : public CardGame {
public:
    static constexpr int kIndex = 18;
    static constexpr std::uint32_t kMaxWarCards = 4;
    static constexpr std::uint32_t kDefaultWarCards = 3;
    static constexpr std::size_t kOptionsBlockSize = 2;

    // The registry's view of the game.
    static const wchar_t* GetName();
    static int GetIndex();
    // Null when the game cannot be made.
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    War(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~War() override;

    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    void SetPosition(unsigned seat) override;
    void SetSortOrder(unsigned order) override;
    void SetColours(const COLORREF* text, const COLORREF* back) override;
    bool CreateOptionsPage(HWND parent) override;
    void ShowOptionsPage(bool show, bool editable) override;
    void CommitOptionsPage() override;
    void LoadOptions() override;
    void StartHand(bool newGame, bool fromNetwork) override;
    void ResetGame() override;
    void LayoutTable(int toolbarHeight) override;
    void OnCardClicked(Card* card) override;
    void ShowTable() override;
    bool LoadXml(LwLibrary::LwXml& reader) override;
    void SaveXml(LwLibrary::LwXml& writer) override;
    void ComputerPlay(unsigned seat) override;
    void ApplyQueuedPlay(unsigned seat) override;
    // The host's two bytes: warCards, then 1 for a full game. A guest deals
    // its first game only once it holds them.
    std::vector<std::uint8_t> GetOptionsBlock() const override;
    BlockUse UseOptionsBlock(const std::uint8_t* block, std::size_t length) override;
    // The seats, both current piles and both won piles.
    void CardPlaces(std::vector<const BaseHand*>& places) const override;
    // Every card once, stacks and won cards face down, what is owed
    // possible, and a state a game can be saved in.
    bool IsReachable() const override;
    // What the clicks and the computer player queue: the next cards the
    // seat owes, from the top of its stack, or one take of a won battle.
    bool IsReachableQueue(unsigned seat) const override;

    // The click callback of the local seat's current pile.
    static void TakeCardsClickCallback(void* game, BaseHand* hand, Card* card);
    // The local user asks to take the cards on the table.
    void TryTakeCards();

    // ---- Read-only views for tests.
    const Hand& GetCurrent(unsigned seat) const { return *current.at(seat); }
    const Hand& GetDiscards(unsigned seat) const { return *discards.at(seat); }
    std::uint32_t GetNeedCards(unsigned seat) const { return needCards.at(seat); }
    std::uint32_t GetWarCards() const { return warCards; }
    bool IsFullGame() const { return fullGame; }
    unsigned GetOpponent() const { return opponent; }
    const WarOptionsPage& GetOptionsPage() const { return optionsPage; }

private:
    // What becomes of a seat's front record now: applied, kept until the
    // other seat's records have been, or refused (RefuseMove).
    enum class Verdict { Apply, Wait, Refuse };

    Verdict Judge(unsigned seat, const MoveRecord& record) const;
    void PlayToCurrent(unsigned seat, Card* card, bool faceUp);
    void RefillHand(unsigned seat);
    void TakeCards(unsigned seat);
    bool CheckGameEnd();
    // Once neither seat can put down another card without a refill, the
    // empty hands are refilled, seat 0 first.
    void RefillAtRest();
    // Equal face-up cards and nothing owed: each seat owes warCards + 1.
    void StartWarIfTied();
    // The seat's top current card outranks the other seat's.
    bool Outranks(unsigned seat, unsigned other) const;
    // Play records of the seat still queued.
    std::size_t QueuedPlays(unsigned seat) const;
    bool HasQueuedTake(unsigned seat) const;
    // The topmost card of the seat's hand that no queued record names yet.
    Card* NextUnnamedCard(unsigned seat) const;
    void ClearPiles();
    void SaveOptions() const;
    // WARCARDS and FULLGAME, as both the options file and the saved game hold them.
    void WriteOptionValues(LwLibrary::LwXml& writer) const;
    // Reads the element when it is one of those two; false for any other.
    bool ReadOptionValue(LwLibrary::LwXml& reader, const wchar_t* name);

    WarOptionsPage optionsPage;
    std::vector<std::unique_ptr<Hand>> current;
    std::vector<std::unique_ptr<Hand>> discards;
    std::vector<std::uint32_t> needCards;
    std::uint32_t warCards;
    unsigned opponent;
    bool fullGame;
};
