// Canasta on the game harness: a table with one game whose fields the tests
// can reach, the invariants of the rules as a player reads them, and ways to
// lay out hands, melds and piles by card names.
#pragma once

#include <doctest/doctest.h>

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/Player.h"
#include "games/table/Canasta.h"
#include "lib/LwRandom.h"
#include "lib/LwXml.h"
#include "support/GameHarness.h"
#include "support/SavedGames.h"
#include "support/TableGameTests.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Opens the game's inner fields and piles to the tests and counts hands and games by wrapping
// their start and end. Faults noticed at the end of a hand wait in the table until the check made
// by Rules() takes them over, which a GameDriver runs along with the places named by Piles(). For
// positions laid out by hand, Layout first starts a game, empties every place into the stock and
// then moves named cards out of it. Details() turns a table into one string, so two tables compare
// as text.
class TestCanasta : public Canasta {
public:
    explicit TestCanasta(TestSupport::GameTable& table)
        : Canasta(&table.statusBar, table.main.Get(), &table.renderer)
    {
    }
    // A game with no status bar, window or renderer behind it.
    TestCanasta() : Canasta(nullptr, nullptr, nullptr) {}

    using CardGame::busy;
    using CardGame::cardsPerDeal;
    using CardGame::DEALER;
    using CardGame::dealsPerGame;
    using CardGame::DELAY;
    using CardGame::GAME;
    using CardGame::POSITION;
    using CardGame::random;
    using CardGame::restored;
    using CardGame::STATUS;
    using CardGame::TURN;
    using Canasta::allowAces;
    using Canasta::allowSevens;
    using Canasta::allowWilds;
    using Canasta::allThrees;
    using Canasta::askFinish;
    using Canasta::bonusPoints;
    using Canasta::canastaLists;
    using Canasta::canastaRanks;
    using Canasta::canastaRecaps;
    using Canasta::concealed;
    using Canasta::initialCards;
    using Canasta::keepInfo;
    using Canasta::meldPoints;
    using Canasta::meldStatus;
    using Canasta::need1ToScore;
    using Canasta::need2ToEnd;
    using Canasta::needDraw;
    using Canasta::openingNeed;
    using Canasta::playForScore;
    using Canasta::showPicked;
    using Canasta::startDiscards;

    // Takes the seat's number at the table, 0 to 3, without a range check.
    Player& Seat(unsigned seat) { return *seats[seat]; }
    const Player& Seat(unsigned seat) const { return *seats[seat]; }
    LwLibrary::LwAppWindows& App() { return app; }
    // The team is an index from TeamOfSeat(), which can differ between the programs of one table;
    // slots run from 0 to 7.
    SelectableHand& Slot(unsigned team, std::size_t slot) { return *meldSlots[team][slot]; }
    SelectableHand& Pile() { return *discardPile; }
    SelectableHand& CanastaPileOf(unsigned team) { return *canastaPiles[team]; }
    SelectableHand& BonusPileOf(unsigned team) { return *bonusPiles[team]; }
    Hand& OutOfPlay() { return *outOfPlay; }

    // The hand is counted before the base call, so a dialog opened inside it already sees the new
    // count. The scores are copied first, and the difference afterwards is what this hand brought
    // each seat: 500 before and 820 after give a handDelta of 320.
    void EndHand() override
    {
        ++handsEnded;
        lastRecap.clear();
        // The scoring run as the player reads it, before the game's own.
        expected = {};
        std::array<std::int32_t, 4> before{};
        for (unsigned seat = 0; seat < 4; ++seat)
            before[seat] = Seat(seat).score;
        Canasta::EndHand();
        for (unsigned seat = 0; seat < 4; ++seat)
            handDelta[seat] = Seat(seat).score - before[seat];
        // Stored rather than asserted here; the next Rules() check reports it with the driver's
        // other problems.
        if (handDelta[0] != handDelta[2] || handDelta[1] != handDelta[3])
            faults.push_back("partners scored apart");
    }
    // Counted before the base call, so gamesEnded is already up while the game's own ending runs.
    void EndGame() override
    {
        ++gamesEnded;
        Canasta::EndGame();
    }
    // Counted after the base call, unlike the two ends: a hand counts as started only once the
    // game has set it up.
    void StartHand(bool newGame, bool fromNetwork) override
    {
        Canasta::StartHand(newGame, fromNetwork);
        ++handsStarted;
    }

    int handsStarted = 0;
    int handsEnded = 0;
    int gamesEnded = 0;
    std::array<std::int32_t, 4> handDelta{};
    std::array<std::int32_t, 2> expected{};
    std::wstring lastRecap;
    std::vector<std::string> faults;
};

namespace CanastaTest {

inline const wchar_t* const kNames[4] = {L"You", L"Lefty", L"Partner", L"Righty"};

struct Table : TableGameTests::GameOnTable<TestCanasta> {
    explicit Table(unsigned position = 0, bool shown = false) : GameOnTable(800, 600, shown)
    {
        TableGameTests::SeatGame(*game, folder, position, kNames, 4);
    }
};

// Gives 22 places in a fixed order: two shared ones, then for each partnership its canastas, its
// bonus pile and eight slots, 2 + 2 * 10.
inline TestSupport::GameDriver::PileList Piles()
{
    return [](CardGame& g) {
        auto& c = static_cast<TestCanasta&>(g);
        std::vector<TestSupport::Pile> piles;
        piles.push_back({"discards", &c.Pile()});
        piles.push_back({"out of play", &c.OutOfPlay()});
        // By the partnership of seats 0 and 2, then of 1 and 3: the programs
        // of a table hold them at opposite indexes.
        for (unsigned seat = 0; seat < 2; ++seat) {
            const unsigned team = c.TeamOfSeat(seat);
            const std::string t = std::to_string(seat);
            piles.push_back({"canastas " + t, &c.CanastaPileOf(team)});
            piles.push_back({"bonus " + t, &c.BonusPileOf(team)});
            for (std::size_t slot = 0; slot < 8; ++slot)
                piles.push_back({"slot " + t + "." + std::to_string(slot), &c.Slot(team, slot)});
        }
        return piles;
    };
}

inline bool Wild(const Card& card)
{
    return card.rank == 0 || card.rank == 2;
}

// The rules' invariants after every tick.
inline TestSupport::GameDriver::Check Rules()
{
    return [](CardGame& game, std::vector<std::string>& problems) {
        auto& g = static_cast<TestCanasta&>(game);
        for (const std::string& fault : g.faults)
            problems.push_back(fault);
        // Cleared once handed over, so a fault is reported at one tick and not again at each later
        // one.
        g.faults.clear();
        if (g.Seat(0).score != g.Seat(2).score || g.Seat(1).score != g.Seat(3).score)
            problems.push_back("partners' scores differ");
        // The score check above holds in every state; the checks of melds and piles below apply
        // only during a hand or just after it.
        if (g.STATUS != kStatePlaying && g.STATUS != kStateHandOver)
            return;
        std::size_t canastas = 0;
        for (unsigned team = 0; team < 2; ++team) {
            // Kept for one partnership at a time, since both may meld the same rank.
            std::set<std::uint32_t> ranks;
            for (std::size_t slot = 0; slot < 8; ++slot) {
                const SelectableHand& meld = g.Slot(team, slot);
                if (meld.Count() == 0)
                    continue;
                std::size_t wilds = 0;
                std::set<std::uint32_t> natural;
                for (const HandEntry& entry : meld.Entries()) {
                    if (Wild(*entry.card))
                        ++wilds;
                    else
                        natural.insert(entry.card->rank);
                }
                // Seven cards make a canasta, so a slot may reach seven but not pass it.
                if (meld.Count() > 7)
                    problems.push_back("a slot over seven cards");
                if (natural.size() > 1)
                    problems.push_back("a slot with two natural ranks");
                // The limit applies only beside natural cards; a meld of wild cards alone may hold
                // more than three.
                if (!natural.empty() && wilds > 3)
                    problems.push_back("a slot with more than three wild cards");
                // Real ranks end at 14, the ace, so 15 stands for a meld of wild cards alone, and
                // two such melds count as a repeat too.
                const std::uint32_t rank = natural.empty() ? 15 : *natural.begin();
                if (!ranks.insert(rank).second)
                    problems.push_back("two melds of one rank");
                if (meld.Count() < 3)
                    problems.push_back("a meld of fewer than three cards");
            }
            std::size_t flags = 0;
            for (bool flag : g.canastaRanks[team])
                flags += flag ? 1 : 0;
            // A finished canasta leaves one card in this pile and sets one flag, so the two counts
            // must match.
            if (g.CanastaPileOf(team).Count() != flags)
                problems.push_back("a canasta pile that is not its canastas");
            canastas += flags;
            if (!g.concealed[team] && g.openingNeed[team] > 0)
                problems.push_back("open without meeting the requirement");
        }
        // Of a canasta's seven cards one stays in the canasta pile and six go out of play: three
        // canastas on the table, both partnerships together, make 18.
        if (g.OutOfPlay().Count() != 6 * canastas)
            problems.push_back("out of play is not six cards a canasta");
        // Besides 0, which the tests set before a question, 9 is the state after a yes and 8 the
        // state after a no.
        if (g.askFinish != 0 && g.askFinish != 7 && g.askFinish != 8 && g.askFinish != 9)
            problems.push_back("an unknown ask state");
    };
}

using TableGameTests::NoNewGame;

// A card of the deck by a short name: rank (A, 2-9, T, J, Q, K, X joker)
// and suit (C, D, H, S), not yet in `used`.
inline Card* Named(TestCanasta& g, const std::string& name, std::set<const Card*>& used)
{
    // A character's position is its rank: X is 0, 2 is 2, T is 10, A is 14. The question mark
    // fills the place of rank 1, so the digits line up with their values.
    static const std::string ranks = "X?23456789TJQKA";
    // An unknown character gives npos, which after the cast matches no rank, so the search ends at
    // FAIL below.
    const std::uint32_t rank = static_cast<std::uint32_t>(ranks.find(name[0]));
    std::uint32_t suit = kSuitNone;
    // C, D, H and S give 0 to 3, so "QS" is rank 12, suit 3. Without a letter the suit stays
    // kSuitNone, which is enough for a joker because its suit is not compared.
    if (name.size() > 1)
        suit = static_cast<std::uint32_t>(std::string("CDHS").find(name[1]));
    for (std::size_t i = 0; i < g.GetDeck()->StoredCount(); ++i) {
        Card* card = const_cast<Card*>(g.GetDeck()->StoredCard(i));
        // The game has two copies of each card, so `used` makes a repeated name find the second
        // copy; a third request for it fails.
        if (card->rank == rank && (rank == 0 || card->suit == suit) && !used.count(card)) {
            used.insert(card);
            return card;
        }
    }
    FAIL("no card " << name);
    return nullptr;
}

// A hand laid out by hand: every card out of every place, then the named
// cards where the layout says; the rest stays in the stock.
struct Layout {
    explicit Layout(TestCanasta& game) : g(game)
    {
        // Starting a game gives a full set of cards and valid state. Only cards are moved
        // afterwards: turn, scores and flags stay as the start left them, and a test sets what it
        // needs.
        g.StartOnlineGame(1, true);
        // Everything back to the stock.
        std::vector<const BaseHand*> places;
        g.CardPlaces(places);
        for (const BaseHand* place : places) {
            auto* hand = const_cast<BaseHand*>(place);
            // The stock is among the places too. Emptying it into itself would never end, as each
            // card removed would come straight back.
            if (hand == g.GetDeck())
                continue;
            while (Card* card = hand->RemoveCard(nullptr)) {
                // A card still raised would otherwise count as selected wherever the layout puts
                // it.
                card->raised = false;
                g.GetDeck()->AddCard(card);
            }
        }
    }
    // Takes the card out of the stock before it goes anywhere else, so that it is never in two
    // places.
    Card* Take(const std::string& name)
    {
        Card* card = Named(g, name, used);
        g.GetDeck()->RemoveCard(card);
        card->isUp = true;
        return card;
    }
    // Space-separated names into a hand.
    std::vector<Card*> Put(BaseHand& hand, const std::string& names)
    {
        // Returned in the order of the names, so a test can raise or look up exactly the cards it
        // laid out.
        std::vector<Card*> cards;
        std::istringstream in(names);
        std::string name;
        while (in >> name) {
            Card* card = Take(name);
            hand.AddCard(card);
            cards.push_back(card);
        }
        return cards;
    }
    std::vector<Card*> Hand(unsigned seat, const std::string& names) { return Put(g.Seat(seat), names); }
    std::vector<Card*> Meld(unsigned team, std::size_t slot, const std::string& names, std::uint32_t status = 2)
    {
        // Cards are added straight to the slot, past the game's own melding, so the slot's status
        // has to be set here.
        g.meldStatus[team][slot] = status;
        return Put(g.Slot(team, slot), names);
    }
    // Raises the named cards of the seat's hand (their first copies).
    void Raise(unsigned seat, const std::vector<Card*>& cards)
    {
        for (Card* card : cards)
            card->raised = true;
        (void)seat;
    }
    // The rest of the stock is left as it is, cards the layout did not name.
    TestCanasta& g;
    std::set<const Card*> used;
};

} // namespace CanastaTest

namespace CanastaTest {

// What a restore must give back.
inline std::string Details(TestCanasta& g)
{
    // Ids are sorted within each place, so tables that differ only in the order of cards compare
    // equal. Teams are written by the table's own index, which suits two programs whose users are
    // partners, as at positions 0 and 2.
    std::ostringstream out;
    // The cast makes askFinish print as a number even if its type is a character type. Cards out
    // of play enter by count only.
    out << "state " << g.STATUS << " turn " << g.TURN << " dealer " << g.DEALER << " deal " << g.GAME << " draw "
        << g.needDraw << " keep " << g.keepInfo << " ask " << int(g.askFinish) << " cards " << g.initialCards
        << " deck [" << TestSupport::SortedIds(*g.GetDeck()) << "] pile [" << TestSupport::SortedIds(g.Pile())
        << "] out " << g.OutOfPlay().Count();
    for (unsigned s = 0; s < 4; ++s)
        out << " seat " << s << " " << g.Seat(s).score << " [" << TestSupport::SortedIds(g.Seat(s)) << "]";
    for (unsigned team = 0; team < 2; ++team) {
        out << " team " << team << " need " << g.openingNeed[team] << " bonus " << g.bonusPoints[team] << " melds "
            << g.meldPoints[team] << " concealed " << g.concealed[team] << " canastas ["
            << TestSupport::SortedIds(g.CanastaPileOf(team)) << "] threes ["
            << TestSupport::SortedIds(g.BonusPileOf(team)) << "] ranks";
        for (bool f : g.canastaRanks[team])
            out << f;
        for (std::size_t slot = 0; slot < 8; ++slot)
            out << " " << g.meldStatus[team][slot] << "[" << TestSupport::SortedIds(g.Slot(team, slot)) << "]";
    }
    return out.str();
}

// Every message and question of the game, answered as `yes` says.
struct Messages {
    explicit Messages(TestCanasta& g, bool yes = true)
    {
        // The handler keeps a pointer to this object, so it must stay alive and in place while the
        // game can still raise messages.
        g.SetMessageHandler([this, yes](const std::wstring& text, bool) {
            texts.push_back(text);
            return yes;
        });
    }
    std::vector<std::wstring> texts;
};

} // namespace CanastaTest
