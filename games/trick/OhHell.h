// Oh! Hell: four players each for himself, thirteen deals of one card each
// up to thirteen. After each deal the next card is turned up for trumps (the
// last deal, with no card left, has none). Every player bids the exact number
// of tricks he will take; only an exact bid scores: 10 plus the tricks, or 5
// plus the deal number for a zero made. Three options: whether the bids may
// add up to the cards dealt, whether the highest bidder leads, and whether a
// recap of every deal is shown at the end.
#pragma once

#include "framework/BaseHand.h"
#include "framework/CheckBoxOptionPage.h"
#include "games/trick/TrickGame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace LwLibrary {
class LwStatusBar;
class LwXml;
} // namespace LwLibrary

// The three yes-or-no options, in the order of the page, the files and the block.
enum OhHellFlag : std::size_t { kOhHellAllowExact, kOhHellHighLead, kOhHellShowRecap, kOhHellFlagCount };

using OhHellOptions = std::array<bool, kOhHellFlagCount>;
constexpr OhHellOptions kOhHellDefaults = {true, false, false};

// No number is forbidden to the last bidder.
constexpr std::uint32_t kOhHellNoForbidden = 0xFF;

class OhHell : public TrickGame {
public:
    static constexpr unsigned kSeats = 4;
    static constexpr unsigned kDeals = 13;
    static constexpr std::size_t kOptionsBlockSize = 3;

    OhHell(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~OhHell() override;

    // The game registry's entry.
    static const wchar_t* GetName();
    static int GetIndex();
    // Null when the game cannot be made.
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    using TrickGame::OnCardClicked;

    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    void SetPosition(unsigned seat) override;
    // A saved game brings its own options; one that is refused leaves the
    // user's in force.
    void RestoreGame() override;
    bool CreateOptionsPage(HWND parent) override;
    void StartHand(bool newGame, bool fromNetwork) override;
    void LayoutTable(int toolbarHeight) override;
    void LoadOptions() override;
    void CommitOptionsPage() override;
    void ShowOptionsPage(bool show, bool editable) override;
    bool LoadXml(LwLibrary::LwXml& reader) override;
    void SaveXml(LwLibrary::LwXml& writer) override;
    void ComputerBid(unsigned seat) override;
    void ComputerPlay(unsigned seat) override;
    void EndBidding() override;
    void EndHand() override;
    void EndTrick() override;
    void LocalBid(unsigned seat) override;
    void EndGame() override;
    void PlayCard(unsigned seat, Card* card) override;
    // Only a bid the rules allow the seat now; any other is refused.
    void ApplyQueuedBid(unsigned seat) override;
    // The three options, a byte each, 0 or 1.
    std::vector<std::uint8_t> GetOptionsBlock() const override;
    BlockUse UseOptionsBlock(const std::uint8_t* block, std::size_t length) override;
    // The framework's places and the turned-up card, which lies nowhere else.
    void CardPlaces(std::vector<const BaseHand*>& places) const override;
    // What Oh! Hell can come to: the deal's size against the deal number,
    // the turned-up card and the trumps, the bidding round and its bids,
    // the hands against the tricks taken and the trick on the table, the
    // trick memory, and a recap whose deals add up to the scores.
    bool IsReachable() const override;
    // A seat's bid stays queued until the bidding ends, its card on the
    // table until the trick ends.
    std::size_t KeptRecords(unsigned seat) const override;
    // ... and a bid waiting to be applied is one the rules allow.
    bool IsReachableQueue(unsigned seat) const override;

    // ---- The rules, for the game itself and for tests.
    // The bids made so far this deal (by the seats after the dealer before
    // the one to bid) and their sum.
    std::pair<unsigned, std::uint32_t> CountBidsMade() const;
    // The number the last bidder may not bid when the bids may not add up
    // to the cards dealt; kOhHellNoForbidden: none.
    std::uint32_t ForbiddenNumber() const;
    // Whether the seat may bid this number now.
    bool IsAllowedBid(unsigned seat, std::uint32_t bid) const;
    // A seat's points for a deal: an exact bid scores, 5 + the deal for a
    // zero, 10 + the tricks for any other; a missed one nothing.
    static std::int32_t ScoreDeal(std::uint32_t bid, std::uint32_t tricks, unsigned deal);
    // The user's list: 0 to the most, without the forbidden number.
    static std::vector<BidChoice> BidChoices(std::uint32_t most, std::uint32_t forbidden);
    // The recap's first line for these four names, and a line for a deal.
    static std::wstring RecapHeader(const std::array<std::wstring, kSeats>& names);
    static std::wstring RecapLine(unsigned deal, const std::array<std::uint32_t, kSeats>& bids,
                                  const std::array<std::int32_t, kSeats>& points);
    // The recap as the end of the game shows it: every deal and the totals.
    std::wstring RecapMessage() const;

    // ---- The computer player.
    std::uint32_t ChooseBid(unsigned seat);
    Card* ChooseCard(unsigned seat);

    // ---- Read-only views.
    const OhHellOptions& GetOptions() const { return options; }
    const std::wstring& GetRecap() const { return recap; }
    const CheckBoxOptionPage<kOhHellFlagCount>& GetOptionsPage() const { return optionPage; }

protected:
    void SetOptions(const OhHellOptions& value);
    void SaveOptions() const;
    void WriteOptionValues(LwLibrary::LwXml& writer) const;
    // Reads the element when it is one of the three; false for any other.
    bool ReadOptionValue(LwLibrary::LwXml& reader, const wchar_t* name, OhHellOptions& into) const;
    // The recap against the scores and the deals played.
    bool IsReachableRecap() const;

    OhHellOptions options = kOhHellDefaults;
    // The deals so far, one line each below the names (saved as OSS).
    std::wstring recap;
    CheckBoxOptionPage<kOhHellFlagCount> optionPage;
};
