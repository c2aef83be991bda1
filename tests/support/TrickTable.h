// A trick table for tests of the trick memory and the computer players: a
// deck of one or more packs, one hand per seat and the game's tracker. The
// hands have no windows (no renderer, no main window), which is all the rules
// need. Cards are named shortly: rank A K Q J T (or 10) 9 .. 2, suit C D H S,
// so "TH" is the ten of hearts.
#pragma once

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/PlayTracker.h"
#include "lib/LwRandom.h"

#include <doctest/doctest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace TestSupport {

inline bool ParseCardName(const std::string& name, std::uint32_t& rank, std::uint32_t& suit)
{
    if (name.size() < 2)
        return false;
    const std::string r = name.substr(0, name.size() - 1);
    const char s = name.back();
    const std::string suits = "CDHS";
    const std::size_t at = suits.find(s);
    if (at == std::string::npos)
        return false;
    suit = static_cast<std::uint32_t>(at);
    if (r == "A")
        rank = 14;
    else if (r == "K")
        rank = 13;
    else if (r == "Q")
        rank = 12;
    else if (r == "J")
        rank = 11;
    else if (r == "T" || r == "10")
        rank = 10;
    else if (r.size() == 1 && r[0] >= '2' && r[0] <= '9')
        rank = static_cast<std::uint32_t>(r[0] - '0');
    else
        return false;
    return true;
}

inline std::string CardName(const Card* card)
{
    if (!card)
        return "none";
    static const char* const ranks[] = {"?", "1", "2", "3", "4", "5", "6", "7", "8", "9", "T", "J", "Q", "K", "A"};
    std::string name = card->rank < 15 ? ranks[card->rank] : "?";
    name += card->suit < 4 ? "CDHS"[card->suit] : 'X';
    return name;
}

inline std::vector<std::string> SplitNames(const std::string& names)
{
    std::vector<std::string> out;
    std::istringstream in(names);
    for (std::string name; in >> name;)
        out.push_back(name);
    return out;
}

class TrickTable {
public:
    // packs of the ranks lowRank .. ace in the four suits.
    explicit TrickTable(std::uint32_t seats, std::uint32_t packs = 1, std::uint32_t lowRank = 2)
        : deck(nullptr, nullptr, nullptr), tracker(seats)
    {
        Card::ResetSerialCounter();
        for (std::uint32_t pack = 0; pack < packs; ++pack) {
            for (std::uint32_t suit = 0; suit < 4; ++suit) {
                for (std::uint32_t rank = lowRank; rank <= 14; ++rank)
                    deck.AddCard(rank, suit);
            }
        }
        deck.Clear();
        for (const HandEntry& entry : deck.Entries())
            cards_.push_back(entry.card);
        taken_.assign(cards_.size(), false);
        for (std::uint32_t seat = 0; seat < seats; ++seat)
            hands.push_back(std::make_unique<Hand>(nullptr, nullptr, nullptr));
    }

    // What the framework does at a hand start (every card back in the deck),
    // then the game's trump.
    void StartHand(std::uint32_t trump)
    {
        for (auto& hand : hands) {
            while (hand->Count() > 0)
                hand->RemoveCard(nullptr);
        }
        deck.Clear();
        taken_.assign(cards_.size(), false);
        tracker.Reset();
        tracker.NoteDeck(deck);
        tracker.SetTrump(trump);
    }

    // A card of that name nobody holds yet, taken out of the deck.
    Card* Take(const std::string& name)
    {
        std::uint32_t rank = 0;
        std::uint32_t suit = 0;
        REQUIRE_MESSAGE(ParseCardName(name, rank, suit), name);
        for (std::size_t i = 0; i < cards_.size(); ++i) {
            if (!taken_[i] && cards_[i]->baseRank == rank && cards_[i]->baseSuit == suit) {
                taken_[i] = true;
                deck.RemoveCard(cards_[i]);
                return cards_[i];
            }
        }
        FAIL("no card " << name << " left");
        return nullptr;
    }

    Hand& Give(std::uint32_t seat, const std::string& names)
    {
        for (const std::string& name : SplitNames(names))
            hands[seat]->AddCard(Take(name));
        return *hands[seat];
    }

    // The seat's card of that name, by its printed face (a game may have
    // given it another rank or suit); null when the seat does not hold it.
    Card* Find(std::uint32_t seat, const std::string& name) const
    {
        std::uint32_t rank = 0;
        std::uint32_t suit = 0;
        REQUIRE_MESSAGE(ParseCardName(name, rank, suit), name);
        for (const HandEntry& entry : hands[seat]->Entries()) {
            if (entry.card->baseRank == rank && entry.card->baseSuit == suit)
                return entry.card;
        }
        return nullptr;
    }

    Card* Held(std::uint32_t seat, const std::string& name) const
    {
        Card* card = Find(seat, name);
        REQUIRE_MESSAGE(card, name << " not in seat " << seat);
        return card;
    }

    // Plays a card to the trick as a game does: recorded, then out of the
    // hand. A card the seat does not hold is taken from the deck.
    bool Play(std::uint32_t seat, const std::string& name)
    {
        Card* card = Find(seat, name);
        if (!card)
            card = Take(name);
        const bool wins = tracker.RecordPlay(card, seat);
        hands[seat]->RemoveCard(card);
        return wins;
    }

    // Plays "seat:card" pairs in order, e.g. "0:5H 1:KH".
    void PlayAll(const std::string& plays)
    {
        for (const std::string& play : SplitNames(plays)) {
            const std::size_t colon = play.find(':');
            REQUIRE(colon != std::string::npos);
            Play(static_cast<std::uint32_t>(std::stoul(play.substr(0, colon))), play.substr(colon + 1));
        }
    }

    // Deals perSeat cards to every seat, drawn at random from the cards
    // nobody holds.
    void DealRandom(LwLibrary::LwRandom& random, std::uint32_t perSeat)
    {
        for (std::uint32_t round = 0; round < perSeat; ++round) {
            for (std::uint32_t seat = 0; seat < hands.size(); ++seat) {
                std::vector<std::size_t> free;
                for (std::size_t i = 0; i < cards_.size(); ++i) {
                    if (!taken_[i])
                        free.push_back(i);
                }
                REQUIRE(!free.empty());
                const std::size_t pick = free[random.Next(static_cast<std::uint32_t>(free.size()))];
                taken_[pick] = true;
                deck.RemoveCard(cards_[pick]);
                hands[seat]->AddCard(cards_[pick]);
            }
        }
    }

    // Gives every card of that printed face its points (after StartHand,
    // which clears them).
    void SetPoints(const std::string& name, std::int32_t points)
    {
        std::uint32_t rank = 0;
        std::uint32_t suit = 0;
        REQUIRE_MESSAGE(ParseCardName(name, rank, suit), name);
        for (Card* card : cards_) {
            if (card->baseRank == rank && card->baseSuit == suit)
                card->points = points;
        }
    }

    Hand& HandOf(std::uint32_t seat) { return *hands[seat]; }
    const std::vector<Card*>& AllCards() const { return cards_; }

    Deck deck;
    PlayTracker tracker;
    std::vector<std::unique_ptr<Hand>> hands;

private:
    std::vector<Card*> cards_;
    std::vector<bool> taken_;
};

} // namespace TestSupport
