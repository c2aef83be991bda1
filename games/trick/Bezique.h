// Bezique: two players, four packs of 32 cards, nine cards each. After each
// trick both draw from the stock, the winner first, and the winner may then
// lay one combination face up (a declaration) and score for it. Cards on
// the table still belong to their holder and may be played from there. Once
// the stock is gone the laid cards go back into the hands and the last nine
// tricks are played following suit, tens and aces scoring as they are
// played. One deal is the game, settled with the game bonus and the Rubicon.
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
class LwStatusBar;
class LwXml;
} // namespace LwLibrary

// The declaration codes, carried in a bid record and in the dialog's list.
enum BeziqueDeclaration : std::uint32_t {
    kDeclareNone = 0,
    kDeclareAces = 0x1,
    kDeclareKings = 0x2,
    kDeclareQueens = 0x4,
    kDeclareJacks = 0x8,
    kDeclareBezique = 0x10,
    kDeclareDoubleBezique = 0x20,
    kDeclareTripleBezique = 0x40,
    kDeclareQuadrupleBezique = 0x80,
    kDeclareSequence = 0x100,
    kDeclareMarriage = 0x200,
    kDeclareCarteBlanche = 0x400,
    kDeclareClubs = 0x1000, // the suit of a pending sequence or marriage: 0x1000 << suit
    kDeclareDiamonds = 0x2000,
    kDeclareHearts = 0x4000,
    kDeclareSpades = 0x8000,
};

class Bezique : public TrickGame {
public:
    static constexpr int kIndex = 1;
    static constexpr unsigned kSeats = 2;
    static constexpr unsigned kNobody = kSeats;
    static constexpr std::size_t kCards = 128;
    // Every bezique kind bit together.
    static constexpr std::uint32_t kBeziqueBits = 0xF0;

    Bezique(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~Bezique() override;

    // The game registry's entry.
    static const wchar_t* GetName();
    static int GetIndex();
    // Null when the game cannot be made.
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    void SetPosition(unsigned seat) override;
    void StartHand(bool newGame, bool fromNetwork) override;
    void ResetGame() override;
    void LayoutTable(int toolbarHeight) override;
    // The user's road to a declaration: the combination, then its suit.
    void OnRightClick() override;
    void OnCardClicked(Card* card) override;
    void SetColours(const COLORREF* text, const COLORREF* back) override;
    void ShowTable() override;
    bool LoadXml(LwLibrary::LwXml& reader) override;
    void SaveXml(LwLibrary::LwXml& writer) override;
    void ComputerPlay(unsigned seat) override;
    void EndBidding() override;
    void EndTrick() override;
    void PlayCard(unsigned seat, Card* card) override;
    // The carte-blanche answers, one a seat in turn: the phase lasts until
    // every seat's has been applied, however late one comes.
    void ApplyQueuedBid(unsigned seat) override;
    // A card from the hand or the open hand, or a declaration's record.
    void ApplyQueuedPlay(unsigned seat) override;
    // The click on a card of the user's open hand.
    virtual void OnOpenCardClicked(Card* card);

    // While the stock lasts any card; after it, follow the led suit when
    // the hand can. There is no duty to win or to trump.
    bool IsLegalPlay(unsigned seat, const Card& card) const override;
    bool IsLegalPlay(const Card& card, const Card* led, const BaseHand& hand) const;
    void CardPlaces(std::vector<const BaseHand*>& places) const override;
    bool IsReachable() const override;
    bool IsReachableFace(const Card& card) const override;
    bool IsReachableQueue(unsigned seat) const override;
    // The tricks counted while the stock lasts.
    unsigned MostTricks() const override;

    // Applies a declaration code as a queued record does (interactive:
    // only tests it, and says why it fails).
    bool Declare(unsigned seat, std::uint32_t code, bool interactive);
    // A sequence or marriage (kind) in the suit of a suit code.
    bool DeclareInSuit(unsigned seat, std::uint32_t kind, std::uint32_t suitCode, bool interactive);
    bool DeclareFourOfAKind(unsigned seat, std::uint32_t rank, std::uint32_t bit, bool checkOnly);
    bool DeclareBezique(unsigned seat, unsigned grade, bool checkOnly);
    bool DeclareMarriage(unsigned seat, std::uint32_t suit, bool checkOnly);
    bool DeclareSequence(unsigned seat, std::uint32_t suit, bool checkOnly);
    static std::uint32_t SuitFromCode(std::uint32_t code);
    // Whether the hand qualifies for carte blanche: no jack, queen or king.
    static bool IsCarteBlancheHand(const BaseHand& hand);

    // The computer player.
    void ComputerDeclare(unsigned seat);
    std::uint32_t FindPossibleDeclarations(unsigned seat, std::uint32_t& suitBits);
    Card* ChooseDiscard(unsigned seat);
    unsigned DiscardValue(unsigned seat, bool hasDeclaration, const Card& card) const;
    unsigned CountDuplicates(unsigned seat, const Card& card) const;
    Card* ChooseLastPhaseCard(unsigned seat);

    const Hand& GetOpenHand(unsigned seat) const { return *openHands.at(seat); }
    unsigned GetWhoCanDeclare() const { return whoCanDeclare; }
    bool IsCarteBlanche(unsigned seat) const { return carteBlanche.at(seat); }
    // The rank in tricks of a printed rank: ace, ten, king, queen, jack, 9, 8, 7.
    static std::uint32_t TrickRank(std::uint32_t baseRank);

protected:
    static void OpenHandClickCallback(void* game, BaseHand* hand, Card* card);
    void HandleCardClick(BaseHand& hand, Card* card);
    void LowerRaisedCards(BaseHand& hand);
    void DrawFromStock(unsigned seat);
    // The game bonus, the Rubicon and the loser's score set to nothing.
    void SettleResult();
    void SetRankValues();
    void ShowTrump();
    // The card of the hand with the lowest id not yet taken by the check, of
    // the base rank (15: any) and suit (4: any), whose tag has none of the
    // mask's bits (0: any tag).
    Card* FindFreeCard(std::uint32_t rank, std::uint32_t suit, const BaseHand& hand, std::uint32_t mask) const;
    // One card for a combination: a new one (concealed, or open without the
    // kind's bits) while none is taken yet, else an open one first. Marks
    // it; null when there is none.
    Card* TakeCard(unsigned seat, std::uint32_t rank, std::uint32_t suit, std::uint32_t bits, bool& newFound);
    bool FindAnotherBezique(unsigned seat);
    // The end of a check: applied (the marked cards laid out with the
    // kind's bits, the score and its message) or only tested; the marks
    // cleared either way.
    bool FinishCheck(unsigned seat, bool holds, bool checkOnly, std::uint32_t bits, std::int32_t points,
                     const std::wstring& message);
    void ClearMarks(unsigned seat);
    // A declaration's code tested (checkOnly) or applied; explain: a failure says why.
    bool RunDeclaration(unsigned seat, std::uint32_t code, bool checkOnly, bool explain);
    bool DeclareInSuit(unsigned seat, std::uint32_t kind, std::uint32_t suitCode, bool checkOnly, bool explain);
    unsigned UnseenOf(std::uint32_t baseRank, std::uint32_t suit) const;
    unsigned CountInOpenHand(unsigned seat, std::uint32_t baseRank, std::uint32_t suit) const;
    std::wstring SeatName(unsigned seat) const;

    std::vector<std::unique_ptr<Hand>> openHands;
    unsigned opponent = 1;
    unsigned whoCanDeclare = kNobody;
    std::int32_t trickPoints = 0;
    std::array<bool, kSeats> carteBlanche{};
    // By suit (none last) and base rank: cards the computer keeps for a combination.
    std::array<std::array<bool, 15>, 5> computerKeep{};
};
