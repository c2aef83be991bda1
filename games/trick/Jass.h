// Klabberjass: two players, a pack of 32. Six cards each and a turned-up
// card; in the first bidding round a player takes the turned suit, passes,
// or calls Schmeiss (the other throws the hand in or makes the caller
// maker); in the second he may name any suit. The maker and the other get
// three more cards, the holder of the trump seven may exchange it for the
// turned-up card (the dix), the better run scores, bella scores for king and
// queen of trumps, and the nine tricks carry card points. A maker who does
// not score more than the other is "bete". Twelve deals make a game.
#pragma once

#include "framework/BaseHand.h"
#include "games/trick/TrickGame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace LwLibrary {
class LwStatusBar;
class LwXml;
} // namespace LwLibrary

// The bid codes: a move record's bid and the bid list's item data.
enum JassBid : std::uint32_t {
    kJassChooseClubs = 0, // ... 3 spades: the second round's suit choice
    kJassChooseSpades = 3,
    kJassPass = 7,
    kJassSchmeiss = 8,
    kJassTake = 9,
    kJassAcceptSchmeiss = 10,
    kJassDenySchmeiss = 11,
    // The holder's answer to the dix, made by his program and sent, so that
    // every program of a table exchanges alike.
    kJassExchangeDix = 12,
    kJassKeepDix = 13,
};

// BIDROUND: which part of the bidding runs.
enum JassRound : std::uint32_t {
    kJassFirstRound = 4,
    kJassSecondRound = 5,
    kJassBiddingOver = 6,
    // A maker took the turned suit and a person holds the trump seven: his
    // answer to the dix is awaited before play.
    kJassDixRound = 7,
};

class Jass : public TrickGame {
public:
    static constexpr int kIndex = 10;
    static constexpr unsigned kSeats = 2;

    Jass(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~Jass() override;

    // The game registry's entry.
    static const wchar_t* GetName();
    static int GetIndex();
    // Null when the game cannot be made.
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    // The user's card click is the trick games' shared one.
    using TrickGame::OnCardClicked;

    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    void SetPosition(unsigned seat) override;
    void StartHand(bool newGame, bool fromNetwork) override;
    void LayoutTable(int toolbarHeight) override;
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
    bool IsLegalPlay(unsigned seat, const Card& card) const override;
    void CardPlaces(std::vector<const BaseHand*>& places) const override;
    std::size_t KeptRecords(unsigned seat) const override;
    // A seat's points of a deal: every card, the best runs and bella.
    unsigned MostTricks() const override;
    bool IsReachableQueue(unsigned seat) const override;
    bool IsReachableFace(const Card& card) const override;
    bool IsReachable() const override;

    // The text after a seat's name for a bid code; empty for none.
    std::wstring BidName(std::uint32_t bid) const;
    // Whether the seat may make this bid now, by the round and what is pending.
    bool IsAllowedBid(unsigned seat, std::uint32_t bid) const;
    // The computer's bid for the seat now (the draw of the first round included).
    std::uint32_t ComputerBidChoice(unsigned seat);
    bool TakeCheck(unsigned seat, std::uint32_t suit) const;
    // The computer player's card for the seat (null only for an empty hand).
    Card* ChooseCard(unsigned seat);

    std::uint32_t GetBidRound() const { return bidRound; }
    std::uint32_t GetMakeSuit() const { return makeSuit; }
    unsigned GetMaker() const { return maker; }
    std::uint32_t GetLastBid() const { return lastBid; }
    bool IsSchmeissPending() const { return schmeiss; }
    std::int32_t GetTrickPoints() const { return trickPoints; }
    // The seat holding the trump seven the dix waits for (kSeats: none).
    unsigned DixHolder() const;

protected:
    // Card points for a trump suit (none: every suit plain).
    void SetCardPoints(std::uint32_t trumpSuit);
    // The ranks tricks go by: base ranks while bidding, the game's order once
    // trumps are known.
    void SetPlayOrder(std::uint32_t trumpSuit);
    void SetMaker(unsigned seat, std::uint32_t suit);
    // The seven of trumps for the turned-up card, face up on the pile.
    void ExchangeDix(unsigned seat);
    // Play begins: runs scored, the card order set, the seat after the dealer leads.
    void StartPlay();
    // The seat's best run into its SEQUENCE, SEQTOP and SEQSUIT; with
    // announce each run of three or more scores and is shown.
    void EvaluateSequences(unsigned seat, bool announce);
    void ScoreSequences();
    void AnnounceSequence(unsigned seat, unsigned length, std::uint32_t topRank, std::uint32_t suit);
    void FillHandPoints(unsigned seat);
    // The records of the bidding (or of a phase of it) are done: dropped, and the bids cleared.
    void ClearBids();
    bool IsReachableBidding() const;
    bool IsReachablePlay() const;

    std::array<std::uint32_t, kSeats> seqTop{};
    std::array<std::uint32_t, kSeats> seqSuit{};
    std::array<std::uint32_t, kSeats> bella{};
    std::array<std::uint32_t, kSeats> sequence{};
    std::array<std::int32_t, 5> handPoints{};
    std::uint32_t makeSuit;
    unsigned maker;
    unsigned opponent = 1;
    std::uint32_t lastBid = 0;
    std::uint32_t bidRound;
    std::int32_t trickPoints = 0;
    bool schmeiss = false;
};
