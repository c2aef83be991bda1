// Rauber Skat: three players, 32 cards, ten each and two in the skat. The
// players bid for the right to play alone against the other two; the winner
// (the soloist) may take the skat and lay two cards away or play from the
// hand, names a suit game, Grand, Null or, when nobody bid, Reject, and then
// ten tricks are played. Eight deals make a game.
#pragma once

#include "framework/BaseHand.h"
#include "games/trick/TrickGame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace LwLibrary {
class LwRandom;
class LwStatusBar;
class LwXml;
} // namespace LwLibrary

// The game word (GAMEBID, the computer's wanted game, the game dialog's value).
enum SkatGameFlags : std::uint32_t {
    kSkatNull = 0x1,
    kSkatGrand = 0x2,
    kSkatSpades = 0x4,
    kSkatHearts = 0x8,
    kSkatClubs = 0x10,
    kSkatDiamonds = 0x20,
    kSkatReject = 0x40,
    kSkatOpen = 0x80,
    kSkatHand = 0x100,
    kSkatSchneider = 0x200,
    kSkatSchwarz = 0x400,
};
constexpr std::uint32_t kSkatKinds = 0x7F;

// The phase of a deal (BIDROUND).
enum SkatBidRound : std::uint32_t {
    kSkatBidding = 0,
    kSkatDecision = 1,
    kSkatGameChoice = 2,
    kSkatFirstAway = 3,
    kSkatSecondAway = 4,
    kSkatPassedOut = 5,
    kSkatPlaying = 6,
};

// The responder's "I Hold".
constexpr std::uint32_t kSkatHold = 4096;
// The soloist takes the skat: a value no card id can have.
constexpr std::uint32_t kSkatTake = 0xFFFFFFFFu;

class Skat : public TrickGame {
public:
    static constexpr unsigned kSeats = 3;
    static constexpr std::size_t kBidValueCount = 67;
    static const std::uint32_t kBidValues[kBidValueCount];

    Skat(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~Skat() override;

    static const wchar_t* GetName();
    static int GetIndex();
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    void SetPosition(unsigned seat) override;
    void StartHand(bool newGame, bool fromNetwork) override;
    void LayoutTable(int toolbarHeight) override;
    void OnCardClicked(Card* card) override;
    void ShowTable() override;
    bool LoadXml(LwLibrary::LwXml& reader) override;
    void SaveXml(LwLibrary::LwXml& writer) override;
    void ComputerBid(unsigned seat) override;
    void ComputerPlay(unsigned seat) override;
    void EndBidding() override;
    void EndHand() override;
    void EndTrick() override;
    void LocalBid(unsigned seat) override;
    void PlayCard(unsigned seat, Card* card) override;
    void ApplyQueuedBid(unsigned seat) override;
    // The laid-away cards lie apart, out of play.
    void CardPlaces(std::vector<const BaseHand*>& places) const override;
    bool IsReachable() const override;
    bool IsReachableFace(const Card& card) const override;
    bool IsReachableQueue(unsigned seat) const override;
    // Outside Null a seat's "tricks" are its card points.
    unsigned MostTricks() const override;

    // ---- The rules, for the game itself and for tests.
    static std::int32_t CardPoints(const Card& card);
    static std::uint32_t SuitBaseValue(std::uint32_t suit);
    // The trump suit of a game word: 4 (none) for Null, Grand and Reject.
    static std::uint32_t TrumpOf(std::uint32_t game);
    // Whether a game word names exactly one game.
    static bool IsOneGame(std::uint32_t game);
    // The table value `steps` places after LASTBID; for a LASTBID outside
    // the table, the first value above it. LASTBID itself when there is none.
    std::uint32_t NextBidValue(unsigned steps) const;
    static bool IsBidValue(std::uint32_t value);
    // Whether the record's values are a move the seat may make now.
    bool IsAllowedMove(unsigned seat, std::uint32_t bid, std::uint32_t cardId) const;
    // The games the dialog offers.
    bool IsOfferedGame(std::uint32_t game) const;
    void ApplyBidderBid(unsigned seat, std::uint32_t value);
    void ApplyResponderAnswer(unsigned seat, std::uint32_t value);
    void WinBidding(unsigned seat);
    void ExchangeWithSkat(unsigned seat, std::uint32_t firstId, std::uint32_t secondId);
    void DeclareGame(unsigned seat, std::uint32_t flags);
    // The cards ranked for the declared game (GAMEBID), from their printed faces.
    void RankCards();
    // The rank and suit a card has in a game.
    static void FaceIn(std::uint32_t game, const Card& card, std::uint32_t& rank, std::uint32_t& suit);
    // The matadors of the soloist's hand; `with` tells which way.
    unsigned CountMatadors(bool& with) const;
    // A suit or Grand game's value and failure tests; messages into `message`.
    bool ScoreSuitGame(std::uint32_t& base, std::uint32_t& levels, std::wstring& message) const;
    // The score changes of a finished hand (one per seat) and its message.
    void ScoreHand(std::array<std::int32_t, kSeats>& change, std::wstring& message) const;
    std::wstring GameName(std::uint32_t flags) const;
    // The soloist's label for the declared game: "Clubs Hand/18".
    std::wstring GameText() const;

    // The lists of the user's dialogs.
    std::vector<BidChoice> BidList() const;
    std::vector<BidChoice> HoldList() const;
    std::vector<BidChoice> GameList(bool skatUntouched, bool allowReject) const;
    std::uint32_t ChooseGameDialog(bool skatUntouched, bool allowReject);

    // ---- The computer player.
    void AnalyzeHand(unsigned seat);
    void ComputerSkatDecision(unsigned seat);
    Card* ChooseComputerCard(unsigned seat);
    // The evaluation of ten dealt cards: the highest value to bid or hold
    // up to (exclusive) and the game wanted, 0 for none; one draw.
    static void EvaluateCards(const BaseHand& hand, LwLibrary::LwRandom& random, std::uint32_t& analyze,
                              std::uint32_t& wanted);
    static unsigned CountTopRun(const BaseHand& hand, std::uint32_t trump);
    static Card* HighestOfSuit(const BaseHand& hand, std::uint32_t suit);
    static Card* LowestOfSuit(const BaseHand& hand, std::uint32_t suit);
    Card* OpenNullLead(unsigned seat);
    Card* OpenSuitLead(unsigned seat);
    Card* PartnerWinningCard(const BaseHand& hand);

    // ---- Read-only views.
    std::uint32_t GetBidRound() const { return BIDROUND; }
    std::uint32_t GetGame() const { return GAMEBID; }
    std::uint32_t GetLastBid() const { return LASTBID; }
    unsigned GetSoloist() const { return SOLOIST; }
    const Hand& GetSkatHand() const { return *trumpHand; }
    const Hand& GetLaidAway() const { return *laidAway; }

protected:
    bool IsOpenSoloist() const;
    void RecountUnplayed();
    void SetGameHeading();
    bool IsReachableDeal() const;

    std::unique_ptr<Hand> laidAway;
    std::array<std::uint32_t, kSeats> ANALYZE{};
    std::array<std::uint32_t, kSeats> BIDWANT{};
    std::array<std::uint32_t, kSeats> REALTRICKS{};
    std::array<std::uint32_t, kSeats> WINNINGS{};
    unsigned acrossSeat = 2;
    unsigned leftSeat = 1;
    std::uint32_t BIDROUND = 0;
    std::uint32_t GAMEBID = 0;
    std::uint32_t GAMEVALUE = 0;
    std::uint32_t LASTBID = 0;
    std::uint32_t MATADORS = 0;
    std::uint32_t TRICKPOINTS = 0;
    std::uint32_t BIDDER = 0;
    std::uint32_t LEADER = 0;
    std::uint32_t RESPONDER = 0;
    std::uint32_t SOLOIST = 3;
    bool ALLOWREJECT = true;
};
