// Rauber Skat on the game harness: a table with one game whose fields the
// tests can reach, the user's policy (bids from the computer's evaluation of
// his hand, the skat question, the lay-away by clicks, the game dialog), and
// the rules of the game checked after every tick.
#pragma once

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "games/trick/Skat.h"
#include "lib/LwRandom.h"
#include "support/GameHarness.h"
#include "support/TestFiles.h"
#include "support/TrickFixture.h"

#include <doctest/doctest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class TestSkat : public TestSupport::Exposed<Skat> {
public:
    // On a test's table, or without windows for tests of its rules alone.
    using Exposed::Exposed;

    using Skat::acrossSeat;
    using Skat::ALLOWREJECT;
    using Skat::ANALYZE;
    using Skat::BIDDER;
    using Skat::BIDROUND;
    using Skat::BIDWANT;
    using Skat::GAMEBID;
    using Skat::GAMEVALUE;
    using Skat::laidAway;
    using Skat::LASTBID;
    using Skat::LEADER;
    using Skat::leftSeat;
    using Skat::MATADORS;
    using Skat::REALTRICKS;
    using Skat::RESPONDER;
    using Skat::SOLOIST;
    using Skat::tableHands;
    using Skat::taken;
    using Skat::TRICKPOINTS;
    using Skat::trumpHand;
    using Skat::WINNINGS;


    struct HandResult {
        std::uint32_t game;
        unsigned soloist;
        std::uint32_t lastBid;
        std::array<std::uint32_t, 3> winnings;
        std::array<std::uint32_t, 3> tricks;
        std::array<std::int32_t, 3> change;
        std::size_t skatLeft;
        std::uint32_t skatPoints;
    };

    void StartHand(bool newGame, bool fromNetwork) override
    {
        Skat::StartHand(newGame, fromNetwork);
        ++handsStarted;
    }
    void EndHand() override
    {
        HandResult r{};
        const bool played = BIDROUND == kSkatPlaying;
        r.game = played ? GAMEBID : 0;
        r.soloist = SOLOIST;
        r.lastBid = LASTBID;
        r.winnings = WINNINGS;
        r.tricks = REALTRICKS;
        r.skatLeft = trumpHand->Count();
        for (const HandEntry& entry : trumpHand->Entries())
            r.skatPoints += static_cast<std::uint32_t>(entry.card->points);
        std::array<std::int32_t, 3> before{};
        for (unsigned s = 0; s < 3; ++s)
            before[s] = seats[s]->score;
        Skat::EndHand();
        for (unsigned s = 0; s < 3; ++s)
            r.change[s] = seats[s]->score - before[s];
        if (played)
            hands.push_back(r);
    }
    void EndGame() override
    {
        ++gamesEnded;
        Skat::EndGame();
    }
    void PlayCard(unsigned seat, Card* card) override
    {
        played.push_back(card ? card->id : 0);
        Skat::PlayCard(seat, card);
    }

    std::vector<TestSupport::Pile> Piles()
    {
        std::vector<TestSupport::Pile> piles;
        for (unsigned seat = 0; seat < 3; ++seat)
            piles.push_back({"table " + std::to_string(seat), tableHands[seat].get()});
        piles.push_back({"taken", taken.get()});
        piles.push_back({"skat", trumpHand.get()});
        piles.push_back({"laid away", laidAway.get()});
        return piles;
    }
    static TestSupport::GameDriver::PileList PileList()
    {
        return [](CardGame& game) { return static_cast<TestSkat&>(game).Piles(); };
    }

    std::vector<std::uint32_t> played;
    std::vector<HandResult> hands;
    int handsStarted = 0;
    int gamesEnded = 0;
};

namespace SkatTest {

inline const wchar_t* const kNames[3] = {L"Card Shark", L"Alfred", L"Betty"};

// What the user's policy decided for the deal: the game his cards want.
struct UserPlan {
    int deal = -1;
    std::uint32_t analyze = 0;
    std::uint32_t want = 0;
    int dialogs = 0;
    int layAways = 0;
};

inline void PlanFor(TestSkat& g, UserPlan& plan)
{
    const int deal = g.handsStarted * 100 + static_cast<int>(g.GAME);
    if (plan.deal == deal)
        return;
    plan.deal = deal;
    // A generator of its own: the user's thinking draws nothing from the game's.
    LwLibrary::LwRandom own;
    own.Seed(7);
    Skat::EvaluateCards(g.Seat(g.POSITION), own, plan.analyze, plan.want);
}

// The user's moves: bids from his evaluation (the computer's rule for them),
// the skat question and the game dialog answered by the choice below, two
// cards laid away by clicks (a first click raises, a second plays), cards
// played by the computer's choice.
inline TestSupport::GameDriver::LocalPolicy UserPolicy(std::shared_ptr<UserPlan> plan)
{
    return [plan](CardGame& game, unsigned seat) {
        auto& g = static_cast<TestSkat&>(game);
        if (g.STATUS == kStatePlaying) {
            TestSupport::ComputerChoiceAsLocalMove(game, seat);
            return;
        }
        PlanFor(g, *plan);
        if (g.BIDROUND == kSkatBidding) {
            g.ANALYZE[seat] = plan->analyze;
            TestSupport::ComputerChoiceAsLocalMove(game, seat);
            g.ANALYZE[seat] = 0;
        } else if (g.BIDROUND == kSkatFirstAway || g.BIDROUND == kSkatSecondAway) {
            // The last card in the hand's order, raised and then played.
            Player& own = g.Seat(seat);
            Card* card = own.CardAt(own.Count() - 1);
            g.OnCardClicked(card);
            g.OnCardClicked(card);
            ++plan->layAways;
        }
        // The skat question and the game dialog come with the tick.
    };
}

// Message boxes off the screen: the skat is taken unless the plan wants a
// hand game (or none, when Reject may be named); no new game at the end.
inline CardGame::MessageHandler UserAnswers(TestSkat& g, std::shared_ptr<UserPlan> plan)
{
    return [&g, plan](const std::wstring& text, bool yesNo) {
        if (!yesNo)
            return true;
        if (text == L"Do you take the Skat?") {
            PlanFor(g, *plan);
            if (plan->want & kSkatHand)
                return false;
            return !(plan->want == 0 && g.ALLOWREJECT);
        }
        return false; // "Would you like to play a new game?"
    };
}

// The game dialog: the planned game when it is listed (Reject when the
// plan has none and Reject is offered), with its Open box and announcement.
inline TestSupport::AutoAnswer::Choice GameDialogChoice(std::shared_ptr<UserPlan> plan)
{
    return [plan](const std::wstring& caption, const std::wstring& text, HWND dialog) {
        if (caption != L"Please Select The Game")
            return TestSupport::AutoAnswer::DefaultChoice(caption, text, dialog);
        ++plan->dialogs;
        HWND combo = GetDlgItem(dialog, 11409);
        const std::uint32_t kind = plan->want == 0 ? kSkatReject : (plan->want & kSkatKinds);
        const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            if (static_cast<std::uint32_t>(SendMessageW(combo, CB_GETITEMDATA, i, 0)) == kind)
                SendMessageW(combo, CB_SETCURSEL, i, 0);
        }
        const int radio = (plan->want & kSkatSchwarz) ? 11407 : (plan->want & kSkatSchneider) ? 11408 : 11404;
        for (int id : {11404, 11407, 11408})
            CheckDlgButton(dialog, id, id == radio ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, 11406, (plan->want & kSkatOpen) ? BST_CHECKED : BST_UNCHECKED);
        return IDOK;
    };
}

// A table with one game: the user at `position`, computer players elsewhere
// acting at once, no card sound, data and hall of fame in a scratch folder.
struct Table : TestSupport::OneGameTable<TestSkat> {
    explicit Table(unsigned position = 0, bool shown = false) : OneGameTable(kNames, 3, position, shown)
    {
        // Message boxes off the screen: the matadors, the results.
        game->SetMessageHandler([](const std::wstring&, bool) { return false; });
    }
};

// The rules of the game, checked after every tick.
inline TestSupport::GameDriver::Check Rules()
{
    return [](CardGame& game, std::vector<std::string>& problems) {
        auto& g = static_cast<TestSkat&>(game);
        if (g.handsStarted == 0 || !g.IsGameInProgress() || g.STATUS == kStateGameOver)
            return;
        unsigned closed = 0;
        for (unsigned seat = 0; seat < 3; ++seat)
            closed += g.REALTRICKS[seat];
        if (g.taken->Count() != 3 * closed)
            problems.push_back(std::to_string(g.taken->Count()) + " cards taken in " + std::to_string(closed) +
                               " tricks");
        if (g.trumpHand->Count() + g.laidAway->Count() != 2)
            problems.push_back("the skat and the laid-away cards are not two");
        if (g.BIDROUND != kSkatSecondAway && g.trumpHand->Count() == 1)
            problems.push_back("one card in the skat outside the lay-away");
        for (unsigned seat = 0; seat < 3; ++seat) {
            if (g.Seat(seat).Count() + g.tableHands[seat]->Count() + closed != 10)
                problems.push_back("seat " + std::to_string(seat) + " holds the wrong number of cards");
        }
        if (g.BIDROUND != kSkatPlaying && closed != 0)
            problems.push_back("tricks before the game was declared");
        // The trick memory counts exactly the cards still unplayed, by face.
        std::uint32_t unplayed[5][15] = {};
        auto count = [&unplayed](const BaseHand& hand) {
            for (const HandEntry& entry : hand.Entries())
                ++unplayed[entry.card->suit][entry.card->rank];
        };
        for (unsigned seat = 0; seat < 3; ++seat)
            count(g.Seat(seat));
        count(*g.trumpHand);
        count(*g.laidAway);
        for (unsigned s = 0; s < 5; ++s) {
            for (unsigned r = 0; r < 15; ++r) {
                if (g.tracker.unseen[s][r] > unplayed[s][r])
                    problems.push_back("the trick memory counts a card " + std::to_string(r) + "/" +
                                       std::to_string(s) + " that is not there");
            }
        }
        // Every card on the table follows the suit led when it can.
        if (const Card* lead = g.tracker.leadCard) {
            for (unsigned seat = 0; seat < 3; ++seat) {
                const Card* card = g.tableHands[seat]->FirstCard();
                if (card && card != lead && card->suit != lead->suit && g.Seat(seat).CountSuit(lead->suit) > 0)
                    problems.push_back("seat " + std::to_string(seat) + " did not follow suit");
            }
        }
        if (g.BIDROUND == kSkatPlaying && !Skat::IsOneGame(g.GAMEBID))
            problems.push_back("a declared game word " + std::to_string(g.GAMEBID));
        if (g.GAME > 8)
            problems.push_back("a ninth deal");
    };
}

inline bool Finished(CardGame& game)
{
    return static_cast<TestSkat&>(game).gamesEnded == 1 && game.GetState() == kStateIdle;
}

} // namespace SkatTest
