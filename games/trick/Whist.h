// Whist: four players in two partnerships (a seat and the seat opposite),
// thirteen cards each, the dealer's last card shows trumps, follow suit, one
// point to a partnership for every trick above six; eight deals make a game.
#pragma once

#include "framework/BaseHand.h"
#include "games/trick/TrickGame.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace LwLibrary {
class LwStatusBar;
class LwXml;
} // namespace LwLibrary

class Whist : public TrickGame {
public:
    Whist(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~Whist() override;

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
    void StartHand(bool newGame, bool fromNetwork) override;
    void LayoutTable(int toolbarHeight) override;
    bool LoadXml(LwLibrary::LwXml& reader) override;
    void SaveXml(LwLibrary::LwXml& writer) override;
    void ComputerPlay(unsigned seat) override;
    void EndTrick() override;
    void PlayCard(unsigned seat, Card* card) override;
    // What a deal of Whist can come to: hands against the tricks played
    // and the trick on the table, the turn, the trump card, the trick
    // memory, follow suit, and the score of eight deals.
    bool IsReachable() const override;

    // The computer player's card for the seat (null only for an empty hand).
    Card* ChoosePlay(unsigned seat);

protected:
    static constexpr unsigned kSeats = 4;

    // The trump hand shows the dealer's last card, which stays in his hand:
    // it is no place of its own (CardPlaces).
    // Per seat, the suit of the first card it led in this hand (4: none yet).
    std::array<std::uint32_t, kSeats> firstSuit{};
    // Per seat: 1 from the deal, 0 once it failed to follow a trump lead.
    std::array<std::int32_t, kSeats> haveTrump{};
    unsigned leftSeat = 1;
    unsigned acrossSeat = 2;
    unsigned rightSeat = 3;

private:
};
