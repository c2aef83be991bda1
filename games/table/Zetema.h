// Zetema: four players and a pack of 65 cards (a second set of spades, aces
// low). At the start of his turn a player draws up to six cards, may declare
// one combination, and discards one card onto the pile of its rank; the
// fifth card of a rank claims the pile for the rank's trick value. Eight
// deals make a game, and the highest total wins.
//
// Every discard and every declaration is a record queued on its seat and
// applied by the tick, on every program of a table alike: what a declaration
// takes from the hand and the piles is worked out when it is applied, by a
// rule that does not depend on the order of anyone's hand.
#pragma once

#include "framework/BaseHand.h"
#include "framework/CardGame.h"
#include "framework/SelectableHand.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// A declaration as it is queued and sent: 16 bytes, little-endian, the seat
// where the framework's move keeps it. A card id of 0 tells it from a
// discard, which is the framework's MoveRecord.
#pragma pack(push, 1)
struct ZetemaMove {
    std::uint32_t cardId;      // always 0
    std::uint32_t combination; // Zetema::kSequence to Zetema::kMarriage
    std::uint8_t unused;
    std::uint8_t seat;
    std::uint8_t value; // an assembly's rank, the number of marriages; else 0
    std::uint8_t reserved[5];
};
#pragma pack(pop)

static_assert(sizeof(ZetemaMove) == 16, "a move frame's payload");
static_assert(offsetof(ZetemaMove, combination) == 4 && offsetof(ZetemaMove, seat) == 9 &&
                  offsetof(ZetemaMove, value) == 10,
              "the declaration's fields");

class Zetema : public CardGame {
public:
    static constexpr int kIndex = 20;
    static constexpr unsigned kSeats = 4;
    static constexpr std::size_t kHandSize = 6;
    static constexpr std::size_t kPackSize = 65;
    // The fifth card of a rank claims its pile.
    static constexpr std::size_t kCardsOfRank = 5;
    // The combinations, named by the string ids of their names.
    static constexpr std::uint32_t kNone = 12050;
    static constexpr std::uint32_t kSequence = 12051;
    static constexpr std::uint32_t kFlush = 12052;
    static constexpr std::uint32_t kFlushSequence = 12053;
    static constexpr std::uint32_t kAssembly = 12054;
    static constexpr std::uint32_t kMarriage = 12055;

    // The registry's view of the game.
    static const wchar_t* GetName();
    static int GetIndex();
    // Null when the game cannot be made.
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    Zetema(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~Zetema() override;

    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    void SetPosition(unsigned seat) override;
    void StartHand(bool newGame, bool fromNetwork) override;
    void ResetGame() override;
    void LayoutTable(int toolbarHeight) override;
    void OnRightClick() override;
    void OnCardClicked(Card* card) override;
    void SetColours(const COLORREF* text, const COLORREF* back) override;
    void ShowTable() override;
    bool LoadXml(LwLibrary::LwXml& reader) override;
    void SaveXml(LwLibrary::LwXml& writer) override;
    void ComputerPlay(unsigned seat) override;
    void ApplyQueuedPlay(unsigned seat) override;
    void SetTurn(unsigned seat, bool isLead) override;
    // The stock, the seats, the thirteen piles and the cards out of play.
    void CardPlaces(std::vector<const BaseHand*>& places) const override;
    bool IsReachable() const override;

    // Points: for claiming a pile with this card, for an assembly of the
    // rank, for this many marriages at once (spades not counted).
    static std::int32_t TrickValue(const Card& card);
    static std::int32_t AssemblyPoints(std::uint32_t rank);
    static std::int32_t MarriagePoints(std::size_t count);

    // Every hand empty: the deal is over (STATUS 32). True then.
    bool CheckHandOver();

    // Tests the seat's hand and, when it holds the combination (kSequence to
    // kMarriage), queues the declaration (sent to the table when `send`) and
    // returns true; else nothing changes.
    bool Declare(unsigned seat, std::uint32_t combination, bool send);
    // The test of the combination on the seat's hand as it is now; `value`
    // is what the record carries.
    bool Holds(unsigned seat, std::uint32_t combination, std::uint8_t& value) const;
    // The marriages the seat would declare: each of its queens and kings in
    // the order of their serial ids, partnered with the first free card of
    // the other rank and its suit on that rank's pile, else in the hand.
    std::vector<std::pair<Card*, Card*>> FindMarriages(unsigned seat) const;
    void SubmitDeclaration(unsigned seat, std::uint32_t combination, std::uint8_t value, bool send);

    // The computer's weights for one goal, added to `weights` (one per card
    // of the seat's hand, in its order).
    void WeighCards(unsigned seat, std::uint32_t goal, std::vector<std::uint32_t>& weights) const;
    // The card the computer discards from the seat's hand; null for an empty hand.
    Card* ChooseDiscard(unsigned seat) const;

    // ---- Read-only views for tests.
    const SelectableHand& GetPile(std::uint32_t rank) const { return *rankPiles.at(rank); }
    // The cards out of play in this deal: claimed piles and marriages.
    const Hand& GetClaimed() const { return *claimed; }
    const Hand& GetMarried() const { return *married; }
    bool IsAssemblyUsed(std::uint32_t rank) const { return rank < assemblyUsed.size() && assemblyUsed[rank]; }
    bool HaveBid() const { return haveBid; }
    unsigned GetLeftSeat() const { return leftSeat; }
    unsigned GetAcrossSeat() const { return acrossSeat; }
    unsigned GetRightSeat() const { return rightSeat; }

protected:
    // Entry r (1 to 13) is the pile of rank r; 0 and 14 stay empty.
    std::vector<std::unique_ptr<SelectableHand>> rankPiles;
    std::array<bool, 15> assemblyUsed{};
    std::unique_ptr<Hand> claimed;
    std::unique_ptr<Hand> married;
    unsigned acrossSeat = 0;
    unsigned leftSeat = 0;
    unsigned rightSeat = 0;
    // A declaration has been applied in the present turn.
    bool haveBid = false;

private:
    // The seat's front record: a declaration or a discard.
    void ApplyDeclaration(unsigned seat, const ZetemaMove& record);
    void ApplyDiscard(unsigned seat, Card* card);
    // Takes the marriages, draws the seat back to six; the points.
    std::int32_t ApplyMarriages(unsigned seat);
    void DrawToSix(unsigned seat);
    bool LocalMayAct() const;
    void ClearPiles();
};
