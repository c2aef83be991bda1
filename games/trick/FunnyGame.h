// Funny Game: four players each for himself, thirteen cards each, twelve
// deals. Before each deal the dealer names one of thirteen contracts, which
// sets trumps and what a trick or a card is worth. Each contract is played
// once a game, and every player names exactly one positive contract (a trump
// suit or No Trump, +10 a trick) in his three deals; the other eight cost
// points. A deal ends as soon as all of its contract's points are taken.
#pragma once

#include "framework/BaseHand.h"
#include "games/trick/TrickGame.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace LwLibrary {
class LwStatusBar;
class LwXml;
} // namespace LwLibrary

// The contracts, bits of one set: the bid of the dealer's record.
enum FunnyContract : std::uint32_t {
    kFunnyClubs = 0x1,
    kFunnyDiamonds = 0x2,
    kFunnyHearts = 0x4,
    kFunnySpades = 0x8,
    kFunnyNoTrump = 0x10,
    kFunnyNoTricks1 = 0x20,
    kFunnyNoTricks2 = 0x40,
    kFunnyNoLastTrick1 = 0x80,
    kFunnyNoLastTrick2 = 0x100,
    kFunnyNoHearts = 0x200,
    kFunnyNoQueens = 0x400,
    kFunnyNoKingsJacks = 0x800,
    kFunnyNoKingOfHearts = 0x1000,
};
constexpr std::uint32_t kFunnyPositive = 0x1F;
constexpr std::uint32_t kFunnyAll = 0x1FFF;
constexpr std::uint32_t kFunnyPenalty = kFunnyAll & ~kFunnyPositive;

class FunnyGame : public TrickGame {
public:
    FunnyGame(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~FunnyGame() override;

    static const wchar_t* GetName();
    static int GetIndex();
    // Null when the game cannot be made.
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    // The rules of the contracts, without a game.
    // The points a deal under the contract gives or costs in all (0: none).
    static std::int32_t MaxPoints(std::uint32_t contract);
    // Whether the contract is one single bit of the thirteen.
    static bool IsContract(std::uint32_t contract);
    static bool IsPositive(std::uint32_t contract) { return IsContract(contract) && (contract & kFunnyPositive); }
    // What the card costs under the contract (0 for every card of a trick contract).
    static std::int32_t CardPoints(std::uint32_t contract, std::uint32_t rank, std::uint32_t suit);
    // The trump suit of the contract (kSuitNone for all but the four suits).
    static std::uint32_t TrumpOf(std::uint32_t contract);
    // The contract of a suit's trumps; No Trump for anything else.
    static std::uint32_t ContractForSuit(std::uint32_t suit);
    // The contracts the dialog lists for a seat, in its order: the allowed
    // positive ones while the seat has none, then, while its force is not 0,
    // one line for each pair of copies and the allowed card penalties.
    static std::vector<std::uint32_t> OfferedContracts(std::uint32_t allowed, std::int32_t force,
                                                       std::uint32_t chosen);
    // A contract the seat may name: one bit still allowed in this game that
    // its force and its choices so far leave it.
    static bool MayChoose(std::uint32_t contract, std::uint32_t allowed, std::int32_t force, std::uint32_t chosen);

    // The contract's name ("No Tricks" for either copy); empty for none.
    std::wstring ContractName(std::uint32_t contract) const;

    using TrickGame::OnCardClicked;

    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    void SetPosition(unsigned seat) override;
    void StartHand(bool newGame, bool fromNetwork) override;
    void LayoutTable(int toolbarHeight) override;
    bool LoadXml(LwLibrary::LwXml& reader) override;
    void SaveXml(LwLibrary::LwXml& writer) override;
    void ComputerBid(unsigned seat) override;
    void ComputerPlay(unsigned seat) override;
    void EndTrick() override;
    void LocalBid(unsigned seat) override;
    void PlayCard(unsigned seat, Card* card) override;
    // The dealer's contract, checked against the rules for him.
    void ApplyQueuedBid(unsigned seat) override;
    // What a game can come to: the contracts named so far against the
    // deals, each seat's force and choices, the scores of the deals played,
    // the contract's trumps and card values, the trick on the table and the
    // points taken in this deal.
    bool IsReachable() const override;
    bool IsReachableQueue(unsigned seat) const override;

    // The computer player's contract for the dealer and card for a seat.
    std::uint32_t ComputerContract(unsigned seat);
    Card* ComputerPlayChoice(unsigned seat);

    // Views for the tests.
    std::uint32_t GetContract() const { return CURBID; }
    std::uint32_t GetAllowed() const { return BIDSALLOWED; }
    std::int32_t GetForce(unsigned seat) const { return seat < kSeats ? FORCE[seat] : 0; }
    std::uint32_t GetChosen(unsigned seat) const { return seat < kSeats ? PLAYERBIDS[seat] : 0; }
    std::int32_t GetCurrentPoints() const { return CURRENTPOINTS; }
    std::int32_t GetMaxPoints() const { return MAXPONITS; }
    std::int32_t GetTrickPoints() const { return TRICKPOINTS; }

protected:
    static constexpr unsigned kSeats = 4;

    // The deal ends also once all of the contract's points are taken.
    bool IsDealOver() const override;
    // What the trick on the table is worth once `card` joins it, played by
    // a seat holding `held` cards.
    std::int32_t ValueWith(std::int32_t value, const Card& card, std::size_t held) const;

    // Per seat: 2 at a new game, one less for every contract named; -1
    // once the positive contract is named, so that it never reaches 0
    // again. At 0 only a positive contract is left to the seat.
    std::array<std::int32_t, kSeats> FORCE{};
    // Per seat: the contracts it named; all five positive bits once it has
    // named its positive one.
    std::array<std::uint32_t, kSeats> PLAYERBIDS{};
    std::uint32_t BIDSALLOWED = kFunnyAll;
    // This deal's contract (0 while none).
    std::uint32_t CURBID = 0;
    // The points taken so far in this deal, counted without sign.
    std::int32_t CURRENTPOINTS = 0;
    // The points this deal holds.
    std::int32_t MAXPONITS = 0;
    // What the trick on the table is worth.
    std::int32_t TRICKPOINTS = 0;
    unsigned leftSeat = 1;
    unsigned acrossSeat = 2;
    unsigned rightSeat = 3;
};
