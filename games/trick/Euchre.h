// Euchre: four players in two partnerships (a seat and the seat opposite),
// 32 cards, five each and one turned up. Trumps are made in up to two
// rounds: first by taking the turned-up card's suit, then by naming a suit.
// The jack of trumps and the other jack of its colour are the two highest
// trumps. A maker may play alone, and an opponent may then defend alone. The
// makers score with three tricks or more, else the defenders; sixteen deals
// make a game.
#pragma once

#include "framework/BaseHand.h"
#include "framework/CheckBoxOptionPage.h"
#include "games/trick/TrickGame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace LwLibrary {
class LwStatusBar;
class LwXml;
} // namespace LwLibrary

// The bid codes of the move records; 0 to 3 name a suit in the second round.
constexpr std::uint32_t kEuchrePass = 4;
constexpr std::uint32_t kEuchreDealerTakes = 5;  // "I take it up"
constexpr std::uint32_t kEuchreOrderUp = 6;      // an opponent of the dealer
constexpr std::uint32_t kEuchreAssist = 7;       // the dealer's partner
constexpr std::uint32_t kEuchreDefendAlone = 10;
constexpr std::uint32_t kEuchreTakeTurnUp = 11;
constexpr std::uint32_t kEuchreNoBid = 14;       // a seat that is not asked
constexpr std::uint32_t kEuchreAlone = 0x20;

// The bidding phases (BIDROUND).
enum EuchreRound : std::uint32_t {
    kRoundTurnUp = 8,      // each seat may take the turned-up card's suit
    kRoundName = 9,        // each seat may name a suit
    kRoundDefend = 10,     // an opponent of a lone maker may defend alone
    kRoundDealer = 11,     // the dealer may take the turned-up card
    kRoundDiscard = 12,    // the dealer (a person) gives up a card for it
    kRoundOver = 13,
};

constexpr unsigned kNoSeat = 4;

struct EuchreOptions {
    bool defendAlone = true;
    bool makeAlone = true;

    bool operator==(const EuchreOptions& other) const
    {
        return defendAlone == other.defendAlone && makeAlone == other.makeAlone;
    }
    bool operator!=(const EuchreOptions& other) const { return !(*this == other); }
};

// Clubs and spades, diamonds and hearts; anything else gives clubs.
std::uint32_t SameColourSuit(std::uint32_t suit);

class Euchre : public TrickGame {
public:
    static constexpr unsigned kSeats = 4;
    static constexpr std::size_t kOptionsBlockSize = 2;

    Euchre(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~Euchre() override;

    // The game registry's entry.
    static const wchar_t* GetName();
    static int GetIndex();
    // Null when the game cannot be made.
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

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
    // In play the trick games' click; while the dealer gives up a card for
    // the turned-up one, the card he confirms goes out.
    void OnCardClicked(Card* card) override;
    void ShowOptionsPage(bool show, bool editable) override;
    void ShowTable() override;
    bool LoadXml(LwLibrary::LwXml& reader) override;
    void SaveXml(LwLibrary::LwXml& writer) override;
    void ComputerBid(unsigned seat) override;
    void ComputerPlay(unsigned seat) override;
    void EndBidding() override;
    void EndTrick() override;
    void LocalBid(unsigned seat) override;
    void EndGame() override;
    void PlayCard(unsigned seat, Card* card) override;
    void ApplyQueuedBid(unsigned seat) override;
    // In play a seat that sits this deal out is passed over: an empty play
    // is queued for it (never applied), which completes the trick.
    void SetTurn(unsigned seat, bool isLead) override;
    std::vector<std::uint8_t> GetOptionsBlock() const override;
    BlockUse UseOptionsBlock(const std::uint8_t* block, std::size_t length) override;
    void CardPlaces(std::vector<const BaseHand*>& places) const override;
    // What a deal of Euchre can come to: the bidding round with its bids,
    // the turned-up card, the hands against the tricks, the trick on the
    // table, the bowers, the trick memory and the scores.
    bool IsReachable() const override;
    // The bowers and the trumps' ranks while a made deal is played.
    bool IsReachableFace(const Card& card) const override;
    std::size_t KeptRecords(unsigned seat) const override;
    bool IsReachableQueue(unsigned seat) const override;

    // ---- The rules, for the game itself and for tests.
    // The maker and a lone defender play; a lone maker's partner and a lone
    // defender's partner do not. With no maker every seat plays.
    bool IsSeatPlaying(unsigned seat) const;
    // The seat that keeps the partnership's tricks: the user's own for him
    // and his partner, the seat to his left for the others.
    unsigned ScoringSeat(unsigned seat) const;
    // Whether the seat may make this bid (or, in the dealer's exchange, give
    // up this card) now.
    bool IsAllowedBid(unsigned seat, const MoveRecord& record) const;
    // The code with which the seat takes the turned-up card's suit: by its
    // place beside the dealer.
    std::uint32_t AcceptCode(unsigned seat) const;
    // What the seat's label says for a make in the first or second round.
    std::wstring MakeText(std::uint32_t code) const;
    // A made deal's points for the makers' tricks: to the makers (true) or
    // the defenders.
    static std::uint32_t DealPoints(std::uint32_t makerTricks, bool alone, bool defendedAlone, bool& toMakers);
    // The effective rank and suit a card has once `trump` is made.
    static void TrumpFace(std::uint32_t printedRank, std::uint32_t printedSuit, std::uint32_t trump,
                          std::uint32_t& rank, std::uint32_t& suit);

    // The user's bid list and dialog: the code chosen.
    std::uint32_t RunBidDialog(std::uint32_t round, unsigned seat, bool allowAlone);
    std::vector<BidChoice> BidChoices(std::uint32_t round, unsigned seat) const;

    // ---- The computer player.
    static std::uint32_t CardValue(const Card& card, std::uint32_t trump);
    bool ShouldCallTrump(unsigned seat, std::uint32_t suit) const;
    bool ShouldPlayAlone(unsigned seat, std::uint32_t suit) const;
    void ComputerTakeTurnUp(unsigned dealer);
    // The seat's lowest card for the exchange (a plain card below a trump,
    // else by printed rank), the first of equals in hand order.
    Card* LowestCard(unsigned seat, std::uint32_t trump) const;

    // ---- Read-only views.
    const EuchreOptions& GetOptions() const { return options; }
    std::uint32_t GetRound() const { return bidRound; }
    std::uint32_t GetMakeSuit() const { return makeSuit; }
    unsigned GetMaker() const { return maker; }
    unsigned GetDefender() const { return defender; }
    bool IsPlayingAlone() const { return playAlone; }
    const Hand& GetTurnUp() const { return *trumpHand; }
    const TwoCheckBoxOptionPage& GetOptionsPage() const { return optionPage; }

protected:
    void SetOptions(const EuchreOptions& value) { options = value; }
    void SaveOptions() const;
    // The seats' bids of the round gone.
    void ClearBids();
    // A pass: the round ends with the last seat asked, else the next is asked.
    void Pass(unsigned seat, bool last);
    void EndPhase();
    // Rounds 10 to 12 ask by their own texts.
    void ShowRoundPrompt();
    // Every seat that plays this deal has its card on the table.
    bool IsTrickComplete() const;
    void CloseTrick();
    // The maker's hand is played out.
    bool IsDealOver() const override;
    // The dealer gives up `given` and takes the turned-up card.
    void ExchangeTurnUp(unsigned dealer, Card* given);
    // The turned-up card when it lies in no seat's hand (before the dealer
    // took it, or after he declined it).
    const Card* LoneTurnUp() const;
    // The trumps ranked and the left bower made a trump, the trick memory
    // counted anew.
    void RankTrumps();
    bool IsTrumpFor(const Card& card, std::uint32_t suit) const;
    // The seats asked in this round, in their order.
    std::vector<unsigned> AskedSeats() const;
    bool IsReachableBidding() const;
    bool IsReachablePlay() const;

    EuchreOptions options;
    TwoCheckBoxOptionPage optionPage;
    std::uint32_t makeSuit = kSuitNone;
    std::uint32_t bidRound = kRoundTurnUp;
    unsigned defender = kNoSeat;
    unsigned maker = kNoSeat;
    bool playAlone = false;
    unsigned leftSeat = 1;
    unsigned acrossSeat = 2;
    unsigned rightSeat = 3;
};
