// Exacta: four players each for himself, thirteen cards each, eight deals.
// Every player bids the exact number of tricks he will take by laying a
// card face down: its rank is the bid (ace 1 up to king 13), and a special
// zero card bids 0. The cards are turned up together; the suit of the
// highest bid's card is trumps (none for the zero card). An exact bid
// scores, a missed one costs.
#pragma once

#include "framework/BaseHand.h"
#include "framework/CheckBoxOptionPage.h"
#include "games/trick/TrickGame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace LwLibrary {
class LwStatusBar;
class LwXml;
} // namespace LwLibrary

struct ExactaOptions {
    bool allowZero = true;
    bool highLead = false;

    bool operator==(const ExactaOptions& other) const
    {
        return allowZero == other.allowZero && highLead == other.highLead;
    }
    bool operator!=(const ExactaOptions& other) const { return !(*this == other); }
};

class Exacta : public TrickGame {
public:
    static constexpr unsigned kSeats = 4;
    static constexpr std::size_t kOptionsBlockSize = 2;

    Exacta(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~Exacta() override;

    // The game registry's entry.
    static const wchar_t* GetName();
    static int GetIndex();
    // Null when the game cannot be made.
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    void SetPosition(unsigned seat) override;
    // The user's zero card stays last, whatever the order.
    void SetSortOrder(unsigned order) override;
    // A saved game brings its own options; one that is refused leaves the
    // user's in force.
    void RestoreGame() override;
    bool CreateOptionsPage(HWND parent) override;
    void StartHand(bool newGame, bool fromNetwork) override;
    void LayoutTable(int toolbarHeight) override;
    void LoadOptions() override;
    void CommitOptionsPage() override;
    // In the bidding the card the user confirms is his bid; in play the
    // trick games' click.
    void OnCardClicked(Card* card) override;
    void ShowOptionsPage(bool show, bool editable) override;
    bool LoadXml(LwLibrary::LwXml& reader) override;
    void SaveXml(LwLibrary::LwXml& writer) override;
    void ComputerBid(unsigned seat) override;
    void ComputerPlay(unsigned seat) override;
    void EndBidding() override;
    void EndHand() override;
    void EndTrick() override;
    void PlayCard(unsigned seat, Card* card) override;
    void ApplyQueuedBid(unsigned seat) override;
    std::vector<std::uint8_t> GetOptionsBlock() const override;
    BlockUse UseOptionsBlock(const std::uint8_t* block, std::size_t length) override;
    // What a deal of Exacta can come to: the bid cards laid so far, the
    // zero cards, the trump card, the hands against the tricks and the
    // trick on the table, the trick memory and the scores.
    bool IsReachable() const override;
    bool IsReachableQueue(unsigned seat) const override;

    // ---- The rules, for the game itself and for tests.
    // Zero card 0, ace 1, every other card its number.
    static std::uint32_t BidValue(const Card& card);
    static std::int32_t ScoreHand(std::uint32_t bid, std::uint32_t tricks);
    // The seat's own zero card: every seat has one, so that several may bid
    // 0 at once; none of them is ever dealt.
    Card* ZeroCard(unsigned seat) const { return zeroCards.at(seat); }
    bool IsZeroCard(const Card* card) const;
    // The card a bid record of the seat names: one of its hand, or its zero
    // card; null for any other.
    Card* BidCard(unsigned seat, std::uint32_t cardId) const;

    // ---- The computer player.
    Card* ChooseBidCard(unsigned seat);
    Card* ChooseComputerCard(unsigned seat);

    // ---- Read-only views.
    const ExactaOptions& GetOptions() const { return options; }
    const TwoCheckBoxOptionPage& GetOptionsPage() const { return optionPage; }

protected:
    void SetOptions(const ExactaOptions& value) { options = value; }
    void SaveOptions() const;
    // The zero cards back out of play, in the deck.
    void PutZeroCardsAway();
    unsigned BidsLaid() const;

    ExactaOptions options;
    TwoCheckBoxOptionPage optionPage;
    std::array<Card*, kSeats> zeroCards{};
    unsigned leftSeat = 1;
    unsigned acrossSeat = 2;
    unsigned rightSeat = 3;
};
