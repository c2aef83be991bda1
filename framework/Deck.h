// The stock of a game and the owner of every card it plays with: the store
// keeps all cards, the entries are the cards not yet dealt. It is also the
// one object that writes and reads cards (CARD) in saved games.
#pragma once

#include "framework/BaseHand.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class Deck : public BaseHand {
public:
    Deck(const CardRenderer* renderer, LwLibrary::LwAppWindows* app, void* callbackContext);
    ~Deck() override;

    using BaseHand::AddCard;
    // Adds a card to the store (not to the entries until Clear). Growing the
    // store moves every card: games add all cards before any hand holds one.
    void AddCard(std::uint32_t rank, std::uint32_t suit);
    Card* DealCard();
    Card* PeekTopCard() const;
    // The card dealt last.
    Card* TopCard() const override;

    // By printed rank (and suit), for every stored card.
    void SetRankValue(std::uint32_t printedRank, std::uint32_t newRank);
    void SetCardIdentity(std::uint32_t printedRank, std::uint32_t printedSuit, std::uint32_t newRank,
                         std::uint32_t newSuit);
    // Every stored card, the cards in hands included.
    void TurnAllFaceUp();
    // The stored cards, every card of the game wherever it lies, in store order.
    std::size_t StoredCount() const;
    const Card* StoredCard(std::size_t index) const;

    // Restores every stored card and refills the entries in store order.
    void Clear() override;
    LRESULT OnLButtonDown(LPARAM position) override;
    void WriteCard(LwLibrary::LwXml& writer, const Card* card) const override;
    // After a CARD start tag: the stored card with the saved id, updated from
    // the saved values; null when there is none.
    Card* ReadCard(LwLibrary::LwXml& reader) override;

    // The fields of a saved CARD as the text has them (rank and suit not yet
    // checked); a field the text leaves out keeps its value here.
    struct SavedCard {
        std::uint32_t rank = kRankNone;
        std::uint32_t suit = kSuitNone;
        std::int32_t points = 0;
        std::uint32_t tag = 0;
        std::uint32_t id = 0;
        bool hasId = false;
        bool raised = false;
        bool isUp = false;
    };
    // After a CARD start tag: its fields, up to its end tag; false when the
    // text ends first. With readEvery the text of an element of no card
    // field is read as well, so that a damaged one ends the text.
    static bool ReadSavedCard(LwLibrary::LwXml& reader, SavedCard& card, bool readEvery = false);
    // The stored card with the saved id, updated from the saved values; null
    // when the card has no id or the store no such card.
    Card* TakeSavedCard(const SavedCard& card);
    void SaveXml(LwLibrary::LwXml& writer, const Deck& deck) const override;
    bool LoadXml(LwLibrary::LwXml& reader, Deck& deck) override;

    bool autoDeal = true;

private:
    class Store;
    Card* FindStored(std::uint32_t id) const;

    std::unique_ptr<Store> store_;
    Card* lastDealt_ = nullptr;
};
