// Durok: two players, a pack of 52, aces high. Each holds five cards; the
// bottom card of the stock is turned up and names trumps. The player to move
// sends one, three or five cards (a single card, a pair and one more, two
// pairs and one more); the other covers each with a higher card of its suit
// or with a trump, then ends the cover and picks up what stayed uncovered.
// Both hands are drawn up to five after every change of turn. Once the stock
// is gone, the first player out of cards wins the points of the cards left.
// A game is one hand.
//
// Every send, cover and end of a cover is a 24-byte record queued on its
// seat and applied by the tick, on every program of a table alike. A record
// names its cards by serial id and is judged when it is applied: it never
// relies on the order either program keeps its user's hand in.
#pragma once

#include "framework/BaseHand.h"
#include "framework/CardGame.h"
#include "framework/TextWindow.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A move as it is queued and sent: 24 bytes, little-endian, no padding.
#pragma pack(push, 1)
struct DurokMove {
    std::uint32_t cardIds[5]; // a send: ids 0 to count - 1; a cover: its card at index `pile`
    std::uint8_t count;       // a send: 1, 3 or 5; a cover: 1, or 0 for the end of the cover
    std::uint8_t pile;        // a cover: the sent pile it covers
    std::uint8_t isSend;      // 1 a send, 0 a cover or its end
    std::uint8_t seat;
};
#pragma pack(pop)

static_assert(sizeof(DurokMove) == 24, "a move frame's payload");
static_assert(offsetof(DurokMove, count) == 20 && offsetof(DurokMove, pile) == 21 &&
                  offsetof(DurokMove, isSend) == 22 && offsetof(DurokMove, seat) == 23,
              "the move's fields");

class Durok : public CardGame {
public:
    static constexpr int kIndex = 4;
    static constexpr unsigned kSeats = 2;
    static constexpr std::size_t kHandSize = 5;
    static constexpr std::size_t kPiles = 5;
    static constexpr std::size_t kPackSize = 52;
    // The marker's serial id: the pack's ids start at 1.
    static constexpr std::uint32_t kMarkerId = 0;

    // The registry's view of the game.
    static const wchar_t* GetName();
    static int GetIndex();
    // Null when the game cannot be made.
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    Durok(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~Durok() override;

    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    void SetPosition(unsigned seat) override;
    void LayoutTable(int toolbarHeight) override;
    void ShowTable() override;
    void ResetGame() override;
    void SetColours(const COLORREF* text, const COLORREF* back) override;
    void StartHand(bool newGame, bool fromNetwork) override;
    // Passes the turn, then draws both hands up to five, seat 0 first.
    void SetTurn(unsigned seat, bool isLead) override;
    void RefreshTurnStatus() override;
    void ApplyQueuedPlay(unsigned seat) override;
    // The close of the exchange, at STATUS 16.
    void EndTrick() override;
    void OnCardClicked(Card* card) override;
    void OnRightClick() override;
    // For the seat the tick names (offline always the computer's), so that
    // the harness can play the user's seat by the same choice.
    void ComputerPlay(unsigned seat) override;
    bool LoadXml(LwLibrary::LwXml& reader) override;
    void SaveXml(LwLibrary::LwXml& writer) override;
    std::size_t MoveRecordLength() const override;
    std::size_t MoveRecordSeatOffset() const override;
    // The stock, the seats, the ten piles and the cards out of play.
    void CardPlaces(std::vector<const BaseHand*>& places) const override;
    bool IsReachable() const override;
    // What the clicks and the computer queue at the seat's turn: one send,
    // or covers of distinct piles with distinct cards, ended by at most one
    // end of the cover.
    bool IsReachableQueue(unsigned seat) const override;

    // ---- Rules
    // Rank, plus 5 for a trump.
    std::int32_t CardPoints(const Card& card) const;
    bool IsTrump(const Card* card) const;
    // A higher card of the sent card's suit, or a trump over a card that is
    // none; nothing covers the trump ace.
    bool CanCover(const Card* coverCard, const Card* sentCard) const;
    // What these cards would send to a hand of `otherCount` cards: 1, 3
    // (with a pair) or 5 (with two pairs), else 0.
    static int SendPattern(const std::vector<const Card*>& cards, std::size_t otherCount);
    // The user's raised cards by that rule.
    int ValidateSend() const;
    // Once the stock is gone, an empty hand wins: the points, STATUS 32, true.
    bool CheckHandEnd();
    void CloseExchange(unsigned seat);

    // ---- Building moves (queued on the seat; sent to the table when `send`)
    // The seat's raised cards, in hand order, at most five.
    void SubmitSend(unsigned seat, bool send);
    // A cover of sent pile `pile` with `card`, or with null the end of the cover.
    void SubmitCover(unsigned seat, Card* card, unsigned pile, bool send);

    // ---- The user's covers
    static void SentPileClickCallback(void* game, BaseHand* hand, Card* card);
    void OnSentCardClicked(Card* card);

    // ---- The computer player, for `seat`
    void ComputerSend(unsigned seat);
    bool RaiseTwoPairs(unsigned seat);
    bool RaiseOnePair(unsigned seat);
    void ComputerCover(unsigned seat);
    bool ComputerCanBeat(unsigned seat, const Card* card) const;
    Card* FindCoverCard(unsigned seat, const Card* sentCard);

    // ---- Read-only views for tests.
    const Hand& GetCoverPile(std::size_t k) const { return *coverPiles.at(k); }
    const Hand& GetOutOfPlay() const { return *outOfPlay; }
    bool IsMarked(std::size_t k) const { return k < kPiles && notCovered[k]; }
    const Card* GetTrumpCard() const { return trumpCard; }
    const Card& GetMarker() const { return notCoveredMarker; }
    bool IsSend() const { return isSend; }
    unsigned GetOpponentSeat() const { return opponentSeat; }
    const TextWindow& GetTrumpLabel() const { return trumpLabel; }

protected:
    // What the seat's record may do now, judged against the table and the
    // records queued before it (`taken`: piles those cover or end; `used`:
    // cards they name). False: the rules refuse it.
    bool Judge(unsigned seat, const DurokMove& record, std::array<bool, kPiles>& taken,
               std::vector<std::uint32_t>& used, bool& ended) const;
    void ApplySend(unsigned seat, const DurokMove& record);
    void ApplyCover(unsigned seat, const DurokMove& record);
    void ApplyEndOfCover(unsigned seat);
    void DrawUp();
    void ClearPiles();
    void ShowTurnText();
    // The rest of a cover pile's HAND element: the marker, or a card of the pack.
    bool ReadCoverHand(LwLibrary::LwXml& reader, std::size_t k);
    // The piles the seat's queued records name, and whether they hold a
    // send or an end of the cover.
    void QueuedNames(unsigned seat, std::array<bool, kPiles>& piles, std::vector<std::uint32_t>& cards,
                     bool& sendOrEnd) const;
    // The rank-bucket walk of the pair finders: qualifying cards of equal
    // rank pair up and are raised until `wanted` pairs are found.
    bool RaisePairs(unsigned seat, std::uint32_t limit, int wanted);
    std::size_t StockCount() const;

    std::vector<std::unique_ptr<Hand>> coverPiles;
    std::vector<std::unique_ptr<Hand>> sentPiles;
    // The covered pairs, out of play for the rest of the hand; never shown.
    std::unique_ptr<Hand> outOfPlay;
    Card* trumpCard = nullptr;
    TextWindow trumpLabel;
    unsigned opponentSeat = 0;
    // Shown nowhere and held by no pile: a pile whose flag is set holds it.
    Card notCoveredMarker;
    std::array<bool, kPiles> notCovered{};
    bool isSend = false;
};
