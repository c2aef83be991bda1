// Knaves: three players each for himself, 17 cards each from a 52-card
// deck; the card left over is turned up and gives trumps, or no trumps when
// it is a jack. Follow suit; every trick scores one point for its winner and
// every jack in it costs: hearts 4, diamonds 3, spades 2, clubs 1. Eight
// deals make a game.
#pragma once

#include "framework/BaseHand.h"
#include "games/trick/TrickGame.h"

#include <array>
#include <cstdint>

namespace LwLibrary {
class LwStatusBar;
class LwXml;
} // namespace LwLibrary

class Knaves : public TrickGame {
public:
    Knaves(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~Knaves() override;

    static const wchar_t* GetName();
    static int GetIndex();
    // Null when the game cannot be made.
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    // The points a card costs or gives (only jacks count).
    static std::int32_t CardValue(std::uint32_t rank, std::uint32_t suit);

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
    // The turned-up card and trumps, hands against the tricks, every card's
    // value, the jacks' flags, the trick memory, follow suit, and the score
    // of the deals played.
    bool IsReachable() const override;
    std::size_t KeptRecords(unsigned seat) const override;
    // The turned-up card lies in no other hand.
    void CardPlaces(std::vector<const BaseHand*>& places) const override;

    // A jack or higher card whose suit's jack is still out: it may yet
    // have to take that jack.
    bool IsDangerous(const Card* card) const;
    // The suit's jack has not been played this deal (a turned-up jack never is).
    bool IsJackOut(std::uint32_t suit) const { return suit < dangerous.size() && dangerous[suit]; }
    std::int32_t GetTrickPoints() const { return trickPoints; }

    // The computer player's card for the seat (null only for an empty hand).
    Card* ChoosePlay(unsigned seat);

protected:
    static constexpr unsigned kSeats = 3;

    Card* ChooseLead(const Player& hand);
    Card* ChooseSecond(const Player& hand);
    Card* ChooseLater(const Player& hand);
    // The legal jack of most cost that would not win the trick; null when
    // there is none.
    Card* FindJackToShed(const Player& hand);

    // Per suit index 0-4: the jack of that suit has not been played this hand.
    std::array<bool, 5> dangerous{};
    // Values of the cards played to the current trick.
    std::int32_t trickPoints = 0;
    unsigned leftSeat = 1;
    unsigned rightSeat = 2;
};
