// Knockout Whist: four players each for himself, seven deals of 7 down to 1
// card. The first deal's trumps are the card turned after the deal, later
// ones the choice of the seat that took most tricks in the deal before. A
// seat that takes no trick is out for the rest of the game, except that the
// first to take none get a dog's life: one more deal with a single card,
// played to the trick of their choosing. When one seat alone takes tricks in
// a deal the game ends; the survivors then gain 10 points per card for every
// knocked-out seat in every deal from its knock-out on, and 30 per card of
// every deal not played.
#pragma once

#include "framework/BaseHand.h"
#include "games/trick/TrickGame.h"

#include <array>
#include <cstdint>
#include <memory>

namespace LwLibrary {
class LwStatusBar;
class LwXml;
} // namespace LwLibrary

class KnockoutWhist : public TrickGame {
public:
    KnockoutWhist(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~KnockoutWhist() override;

    // The game registry's entry.
    static const wchar_t* GetName();
    static int GetIndex();
    // Null when the game cannot be made.
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    using TrickGame::OnCardClicked;

    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    void SetPosition(unsigned seat) override;
    void StartHand(bool newGame, bool fromNetwork) override;
    // TrickGame's reset, and no seat has passed.
    void ResetGame() override;
    void LayoutTable(int toolbarHeight) override;
    // The framework's part, then the cards of knocked-out seats and all but
    // the last card of each dog set aside.
    void ShowTable() override;
    // A seat plays on while it is not knocked out.
    bool IsSeatActive(unsigned seat) const override;
    bool LoadXml(LwLibrary::LwXml& reader) override;
    void SaveXml(LwLibrary::LwXml& writer) override;
    void ComputerBid(unsigned seat) override;
    void ComputerPlay(unsigned seat) override;
    void EndBidding() override;
    void EndHand() override;
    void EndTrick() override;
    void LocalBid(unsigned seat) override;
    void EndGame() override;
    void LocalPlay(unsigned seat) override;
    void PlayCard(unsigned seat, Card* card) override;
    // A trump choice: only the bidder's, only a suit.
    void ApplyQueuedBid(unsigned seat) override;
    // A card as the framework applies it; an empty move only from a seat
    // that may pass.
    void ApplyQueuedPlay(unsigned seat) override;
    // The cards set aside, and the turned card of the first deal, which
    // lies nowhere else.
    void CardPlaces(std::vector<const BaseHand*>& places) const override;
    // What a deal can come to: the deal's size against the deal number,
    // hands against the tricks played, knocked-out seats and dogs, the
    // trump card, the trick on the table and the seats' records.
    bool IsReachable() const override;
    bool IsReachableQueue(unsigned seat) const override;
    // A seat's card on the table, or its pass in this trick, keeps its
    // record queued until the trick closes.
    std::size_t KeptRecords(unsigned seat) const override;

    // The computer player: the card to play (null: pass), the trump suit.
    Card* ChoosePlay(unsigned seat);
    std::uint32_t ChooseTrump(unsigned seat) const;

    // Views for the shell's tests.
    bool IsOut(unsigned seat) const { return seat < kSeats && out[seat] > 0; }
    bool IsDog(unsigned seat) const { return seat < kSeats && (seat == dog1 || seat == dog2); }
    unsigned GetBidder() const { return bidder; }
    unsigned GetTrickNumber() const { return trickNumber; }
    std::int32_t GetKnockoutTotal() const { return knockoutTotal; }
    const Hand& GetSetAside() const { return *setAside; }

protected:
    static constexpr unsigned kSeats = 4;
    static constexpr unsigned kNoSeat = 4;

    // A seat still in has moved in a trick with its card on the table or
    // its pass.
    bool HasMovedInTrick(unsigned seat) const override;
    // A pass applied: the seat has moved in this trick without a card.
    void Pass(unsigned seat);
    // The user's trump dialog; clubs when it cannot be shown.
    std::uint32_t AskTrump();
    // A deal ends once the bidder, who holds the most cards, has none.
    bool IsDealOver() const override;
    // Whether the seat may pass now: it is out, holds no card, or is a dog
    // before the deal's last trick.
    bool MayPass(unsigned seat) const;
    // Knocked-out seats lose their cards, dogs all but their last one.
    void SetAsideCards();
    // The two of the suit, shown as trumps.
    void ShowTrumpTwo(std::uint32_t suit);

    // Per seat: above 0 once the seat is knocked out.
    std::array<std::int32_t, kSeats> out{};
    unsigned bidder = 0;
    bool allowDog = true;
    unsigned dog1 = kNoSeat;
    unsigned dog2 = kNoSeat;
    unsigned trickNumber = 1;
    std::int32_t knockoutTotal = 0;
    unsigned leftSeat = 1;
    unsigned acrossSeat = 2;
    unsigned rightSeat = 3;
    // The cards knocked-out seats and dogs were dealt and do not play; never shown.
    std::unique_ptr<Hand> setAside;
    // Per seat: it has passed in this trick. Its pass record stays queued
    // until the trick closes; a record queued behind it (a remote player
    // already in the next trick) is no move of this trick.
    std::array<bool, kSeats> passed{};
    // The twos, by suit: one of them shows the trumps of a later deal.
    std::array<Card*, kSeats> twos{};

private:
};
