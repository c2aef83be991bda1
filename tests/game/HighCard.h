// A small trick game that exists only in the tests, to drive the framework's
// loop and to prove the game harness: 2 to 4 seats, a 52-card deck, a few
// cards each, any card may be played, the highest card of the led suit takes
// the trick and scores a point. Computer seats play a random card of their
// hand, drawn from the game's generator.
//
// Knobs for the framework's hooks: cards the rules refuse (`illegal`),
// records the game drops as late (`late`), an options block of one byte
// that sets the cards per deal (`hasOptions`), and records of a layout of
// its own (`wideRecords`).
#pragma once

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/CardGame.h"
#include "framework/Deck.h"
#include "framework/Player.h"
#include "support/GameHarness.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

class HighCard : public CardGame {
public:
    HighCard(TestSupport::GameTable& table, unsigned seatCount, unsigned cardsPerDeal = 3, unsigned dealsPerGame = 2)
        : CardGame(2001, &table.statusBar, seatCount, cardsPerDeal, dealsPerGame, table.main.Get(), 2000, 2002,
                   &table.renderer),
          trick(&table.renderer, &app, this), taken(&table.renderer, &app, this)
    {
        Card::ResetSerialCounter();
        for (std::uint32_t suit = 0; suit < 4; ++suit) {
            for (std::uint32_t rank = 2; rank <= 14; ++rank)
                deck->AddCard(rank, suit);
        }
        for (unsigned seat = 0; seat < seatCount; ++seat) {
            seats[seat] = std::make_unique<Player>(&table.renderer, &app, this);
            TextWindow& label = seats[seat]->GetLabel();
            label.tooltipCallback = &CardGame::HandTooltipCallback;
            label.callbackContext = this;
            label.callbackArgument = seats[seat].get();
            seats[seat]->SetTooltipCallback(&CardGame::CardCountTooltipCallback);
            seats[seat]->SetName(L"Seat " + std::to_wstring(seat));
            seats[seat]->isComputer = seat != 0;
        }
    }
    ~HighCard() override = default;

    // The test reaches the loop's fields directly.
    using CardGame::busy;
    using CardGame::cardsPerDeal;
    using CardGame::computerDelay;
    using CardGame::connection;
    using CardGame::DEALER;
    using CardGame::DELAY;
    using CardGame::GAME;
    using CardGame::lowestWins;
    using CardGame::mayStartGames;
    using CardGame::partnerships;
    using CardGame::POSITION;
    using CardGame::random;
    using CardGame::seatAlign;
    using CardGame::seatHandOffset;
    using CardGame::seatLabelOffset;
    using CardGame::soundOn;
    using CardGame::sortOrder;
    using CardGame::STATUS;
    using CardGame::textColour;
    using CardGame::tracker;
    using CardGame::TURN;
    LwLibrary::LwAppWindows& App() { return app; }

    Player& Seat(unsigned seat) { return *seats[seat]; }

    void StartHand(bool newGame, bool fromNetwork) override
    {
        statusOnStart = STATUS;
        ++handsStarted;
        CardGame::StartHand(newGame, fromNetwork);
        trick.Clear();
        taken.Clear();
        trickSeats.clear();
        if (Player* local = GetSeat(POSITION)) {
            local->TurnAllFaceUp();
            local->Sort(sortOrder);
        }
        if (seatCount == 0)
            return;
        STATUS = kStatePlaying;
        SetTurn((DEALER + 1) % seatCount, true);
        ShowTable();
    }

    void LocalPlay(unsigned seat) override
    {
        ++localPrompts;
        CardGame::LocalPlay(seat);
    }

    void ComputerPlay(unsigned seat) override
    {
        ++computerTurns;
        Player* player = GetSeat(seat);
        if (!player || player->Count() == 0)
            return;
        SubmitPlay(seat, player->CardAt(random.Next(static_cast<std::uint32_t>(player->Count()))), false);
    }

    void ApplyQueuedPlay(unsigned seat) override
    {
        ++queuedApplied;
        Player& player = Seat(seat);
        const std::uint8_t* front = player.FrontMove();
        const std::uint32_t cardId = front[0] | front[1] << 8 | front[2] << 16 | static_cast<std::uint32_t>(front[3]) << 24;
        if (late.count(cardId)) {
            player.PopMove(); // dropped alike on every program
            return;
        }
        if (!wideRecords) {
            CardGame::ApplyQueuedPlay(seat);
            return;
        }
        Card* card = front[22] == kWidePlay ? player.FindCardById(cardId) : nullptr;
        if (!card || !IsLegalPlay(seat, *card))
            RefuseMove(seat);
        else
            PlayCard(seat, card);
    }

    bool IsLegalPlay(unsigned, const Card& card) const override { return illegal.count(card.id) == 0; }

    // 24 bytes: the card id in bytes 0-3, the kind in byte 22, the seat in
    // byte 23. An answer (kind 9) is made by the seat two places on.
    static constexpr std::uint8_t kWidePlay = 2;
    static constexpr std::uint8_t kWideAnswer = 9;
    std::size_t MoveRecordLength() const override { return wideRecords ? 24 : CardGame::MoveRecordLength(); }
    std::size_t MoveRecordSeatOffset() const override { return wideRecords ? 23 : CardGame::MoveRecordSeatOffset(); }
    unsigned MoveRecordSender(const std::uint8_t* record) const override
    {
        if (wideRecords && record[22] == kWideAnswer)
            return (MoveRecordSeat(record) + 2) % seatCount;
        return CardGame::MoveRecordSender(record);
    }
    void SubmitPlay(unsigned seat, Card* card, bool send) override
    {
        if (!wideRecords) {
            CardGame::SubmitPlay(seat, card, send);
            return;
        }
        MoveBuffer record{};
        const std::uint32_t id = card ? card->id : 0;
        for (int i = 0; i < 4; ++i)
            record[i] = static_cast<std::uint8_t>(id >> (8 * i));
        record[22] = kWidePlay;
        record[23] = static_cast<std::uint8_t>(seat);
        SubmitMoveRecord(record, send);
    }

    std::vector<std::uint8_t> GetOptionsBlock() const override
    {
        if (!hasOptions)
            return {};
        return {static_cast<std::uint8_t>(cardsPerDeal)};
    }
    BlockUse UseOptionsBlock(const std::uint8_t* block, std::size_t length) override
    {
        if (!hasOptions || length != 1 || block[0] == 0 || block[0] > 6)
            return BlockUse::Refused;
        const bool changed = block[0] != cardsPerDeal;
        cardsPerDeal = block[0];
        ++blocksUsed;
        return changed ? BlockUse::Changed : BlockUse::Unchanged;
    }

    void OnCardClicked(Card* card) override
    {
        Player* local = GetSeat(POSITION);
        if (STATUS == kStatePlaying && TURN == POSITION && card && local && local->FindCardById(card->id))
            SubmitPlay(POSITION, card, true);
    }

    void PlayCard(unsigned seat, Card* card) override
    {
        played.push_back(card->id);
        GetSeat(seat)->RemoveCard(card);
        card->isUp = true;
        trick.AddCard(card);
        trickSeats.push_back(seat);
        tracker.RecordPlay(card, seat);
        PlayCardSound();
        if (AllSeatsHaveMoved()) {
            SetPane(1, app.GetResString(9023));
            STATUS = kStateTrickComplete;
            DELAY = kTrickPauseTicks;
        } else {
            AdvanceTurn(false);
        }
    }

    void EndTrick() override
    {
        const unsigned winner = tracker.winnerSeat;
        tracker.EndTrick();
        while (trick.Count() > 0)
            taken.AddCard(trick.RemoveCard(nullptr));
        trickSeats.clear();
        Player& seat = *seats[winner];
        ++seat.tricks;
        ++seat.score;
        RefreshScoresWindow();
        RefreshTricksWindow();
        for (auto& player : seats)
            player->PopMove();
        if (seats[0]->Count() == 0) {
            SetPane(1, app.GetResString(9009));
            STATUS = kStateHandOver;
            DELAY = kHandPauseTicks;
        } else {
            STATUS = kStatePlaying;
            SetTurn(winner, true);
        }
    }

    void EndGame() override
    {
        ++gamesEnded;
        CardGame::EndGame();
    }

    // A seat's card of the current trick keeps its record queued.
    std::size_t KeptRecords(unsigned seat) const override
    {
        return static_cast<std::size_t>(std::count(trickSeats.begin(), trickSeats.end(), seat));
    }

    void CardPlaces(std::vector<const BaseHand*>& places) const override
    {
        CardGame::CardPlaces(places);
        places.push_back(&trick);
        places.push_back(&taken);
    }

    // Every place a card can be, for the harness.
    std::vector<TestSupport::Pile> Piles() { return {{"trick", &trick}, {"taken", &taken}}; }
    static TestSupport::GameDriver::PileList PileList()
    {
        return [](CardGame& game) { return static_cast<HighCard&>(game).Piles(); };
    }
    // One point per trick: the scores add up to the tricks of the game.
    static TestSupport::GameDriver::Check ScoreCheck()
    {
        return [](CardGame& game, std::vector<std::string>& problems) {
            auto& g = static_cast<HighCard&>(game);
            if (g.GAME == 0 || (g.STATUS & kInProgressMask) == 0)
                return;
            std::int32_t scores = 0;
            std::uint32_t tricks = 0;
            for (unsigned seat = 0; seat < g.GetPlayerCount(); ++seat) {
                scores += g.Seat(seat).score;
                tricks += g.Seat(seat).tricks;
            }
            const std::int32_t expected = static_cast<std::int32_t>((g.GAME - 1) * g.cardsPerDeal + tricks);
            if (scores != expected)
                problems.push_back("scores add up to " + std::to_string(scores) + ", tricks to " +
                                   std::to_string(expected));
        };
    }

    using CardGame::RefuseMove;
    using CardGame::SortHands;
    using CardGame::SubmitMoveRecord;

    std::set<std::uint32_t> illegal;
    std::set<std::uint32_t> late;
    bool hasOptions = false;
    bool wideRecords = false;
    int blocksUsed = 0;
    Hand trick;
    Hand taken;
    std::vector<unsigned> trickSeats;
    std::vector<std::uint32_t> played;
    GameState statusOnStart = kStateIdle;
    int handsStarted = 0;
    int localPrompts = 0;
    int computerTurns = 0;
    int queuedApplied = 0;
    int gamesEnded = 0;
};

// A table with one HighCard game on it: computer seats act at once and the
// card sound is off.
struct HighCardTable {
    explicit HighCardTable(unsigned seatCount = 4, unsigned cardsPerDeal = 3, unsigned dealsPerGame = 2)
        : game(std::make_unique<HighCard>(table, seatCount, cardsPerDeal, dealsPerGame))
    {
        game->SetComputerDelay(0);
        game->SetSoundEnabled(false);
    }
    HighCard& operator*() { return *game; }
    HighCard* operator->() { return game.get(); }

    TestSupport::GameTable table;
    std::unique_ptr<HighCard> game;
};
