// Scotch Whist: four players each for himself, 36 cards (aces down to
// sixes), nine each, the dealer's last card shows trumps, follow suit; a
// trick scores one point plus the values of the trump jack (11), ten (10),
// ace (4), king (3) and queen (2) in it. Eight deals make a game.
#pragma once

#include "framework/BaseHand.h"
#include "games/trick/TrickGame.h"

#include <cstdint>

namespace LwLibrary {
class LwStatusBar;
class LwXml;
} // namespace LwLibrary

class Scotch : public TrickGame {
public:
    Scotch(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~Scotch() override;

    static const wchar_t* GetName();
    static int GetIndex();
    // Null when the game cannot be made.
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    // The points a card carries in a hand with this trump suit.
    static std::int32_t CardValue(std::uint32_t rank, std::uint32_t suit, std::uint32_t trumpSuit);

    using TrickGame::OnCardClicked;

    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    void SetPosition(unsigned seat) override;
    void StartHand(bool newGame, bool fromNetwork) override;
    void LayoutTable(int toolbarHeight) override;
    bool LoadXml(LwLibrary::LwXml& reader) override;
    void SaveXml(LwLibrary::LwXml& writer) override;
    void ComputerPlay(unsigned seat) override;
    void EndTrick() override;
    void PlayCard(unsigned seat, Card* card) override;
    // Hands against the tricks played and the trick on the table, the turn,
    // the trump card, every card's value, the trick memory, follow suit, and
    // scores that add up to 39 a deal.
    bool IsReachable() const override;
    std::size_t KeptRecords(unsigned seat) const override;

    // The computer player's card for the seat (null only for an empty hand).
    Card* ChoosePlay(unsigned seat);

    std::int32_t GetTrickPoints() const { return trickPoints; }

protected:
    static constexpr unsigned kSeats = 4;

    // Points of the cards played to the current trick.
    std::int32_t trickPoints = 0;
    unsigned leftSeat = 1;
    unsigned acrossSeat = 2;
    unsigned rightSeat = 3;

private:
};
