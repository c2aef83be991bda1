// German Whist: two players, thirteen cards each, the other 26 face down as a
// stock whose bottom card, face up, shows trumps. While the stock lasts the
// winner of a trick draws its top card and the loser the next, so those
// tricks only share out the cards; the last thirteen tricks count, and the
// player with more of them scores the difference. Eight deals make a game.
// With the option "Show top card in deck" the stock's top card lies face up.
#pragma once

#include "framework/BaseHand.h"
#include "framework/CheckBoxOptionPage.h"
#include "games/trick/TrickGame.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace LwLibrary {
class LwStatusBar;
class LwXml;
} // namespace LwLibrary

class GermanWhist : public TrickGame {
public:
    static constexpr int kIndex = 9;
    static constexpr std::size_t kOptionsBlockSize = 1;

    GermanWhist(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~GermanWhist() override;

    // The game registry's entry.
    static const wchar_t* GetName();
    static int GetIndex();
    // Null when the game cannot be made.
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    // The user's card click is the trick games' shared one.
    using TrickGame::OnCardClicked;

    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    void SetPosition(unsigned seat) override;
    bool CreateOptionsPage(HWND parent) override;
    void StartHand(bool newGame, bool fromNetwork) override;
    void ResetGame() override;
    void LayoutTable(int toolbarHeight) override;
    void LoadOptions() override;
    void CommitOptionsPage() override;
    void ShowOptionsPage(bool show, bool editable) override;
    void ShowTable() override;
    bool LoadXml(LwLibrary::LwXml& reader) override;
    void SaveXml(LwLibrary::LwXml& writer) override;
    void ComputerPlay(unsigned seat) override;
    void EndTrick() override;
    void PlayCard(unsigned seat, Card* card) override;
    // The host's one byte: 1 with the stock's top card shown, else 0. A
    // guest deals its first game only once it holds it; one that comes
    // during a deal holds from the next.
    std::vector<std::uint8_t> GetOptionsBlock() const override;
    BlockUse UseOptionsBlock(const std::uint8_t* block, std::size_t length) override;
    // What a deal can come to: hands, stock and taken cards against the
    // tricks played, the faces of the stock and the hands, the trick on the
    // table and in the trick memory, the tricks counted and the score.
    bool IsReachable() const override;

    // The computer player's card for the seat (null only for an empty hand).
    Card* ChooseComputerCard(unsigned seat);

    bool IsShowTop() const { return showTop; }
    std::uint32_t GetTrumpSuit() const { return trumpSuit; }
    const OneCheckBoxOptionPage& GetOptionsPage() const { return optionsPage; }

protected:
    static constexpr unsigned kSeats = 2;

    // The computer player's helpers.
    void ChooseDuckSuit(unsigned seat);
    Card* LeadCardOfSuit(unsigned seat, std::uint32_t suit);
    Card* ChooseLosingCard(unsigned seat);
    Card* WinTopCard(unsigned seat, const Card* top) const;
    Card* LeadForTopCard(unsigned seat, const Card* top);

    // The stock's top card when it lies above the trump card, else null.
    Card* CoveringTopCard() const;
    // The winner and then the loser take a card each from the stock.
    void DrawAfterTrick(unsigned winner);
    void SaveOptions() const;

    OneCheckBoxOptionPage optionsPage;
    // The suit in which the computer player ducks while the stock lasts (4: none).
    std::uint32_t duckSuit;
    std::uint32_t trumpSuit;
    unsigned opponent = 1;
    bool showTop = false;
};
