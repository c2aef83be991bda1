// What the trick games' test tables share: the game's state made public; one
// game on a table with the user
// at a position and computer players acting at once, no card sound, the hall
// of fame and data folder in a scratch folder; no to another game; a seat's
// queued record; the computer player's card for a seat, played by clicking
// it as the user would; and what the game list and resources say of a game.
#pragma once

#include "framework/Card.h"
#include "framework/CardGame.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "lib/LwApp.h"
#include "support/GameHarness.h"
#include "support/TestFiles.h"

#include <doctest/doctest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

// A game whose table state the tests read and set, on a test's table or
// without windows, for tests of its rules alone.
template <typename Base>
class Exposed : public Base {
public:
    explicit Exposed(GameTable& table) : Base(&table.statusBar, table.main.Get(), &table.renderer) {}
    Exposed() : Base(nullptr, nullptr, nullptr) {}

    using CardGame::busy;
    using CardGame::DEALER;
    using CardGame::DELAY;
    using CardGame::GAME;
    using CardGame::POSITION;
    using CardGame::random;
    using CardGame::singleClickPlay;
    using CardGame::STATUS;
    using CardGame::tracker;
    using CardGame::TURN;

    Player& Seat(unsigned seat) { return *this->seats[seat]; }
};

template <typename G>
struct OneGameTable {
    // `names` from the user's own seat on, one a seat; `beforeLayout` sets
    // what the table's layout depends on.
    OneGameTable(const wchar_t* const* names, unsigned seats, unsigned position, bool shown, int width = 800,
                 int height = 560, bool computers = true, const std::function<void(G&)>& beforeLayout = nullptr)
        : table(width, height, shown), game(std::make_unique<G>(table)), names_(names), seats_(seats)
    {
        Prepare(*game, position, computers, beforeLayout);
    }

    // A game made ready as the table's own is (a resumed one, say).
    void Prepare(G& g, unsigned position, bool computers = true,
                 const std::function<void(G&)>& beforeLayout = nullptr)
    {
        MakeQuiet(g, folder.Path());
        SeatPlayers(g, position, names_, seats_, computers);
        if (beforeLayout)
            beforeLayout(g);
        g.LayoutTable(0);
    }

    // A fresh game on this table and its folders, as the next start of the
    // program makes it: the seats are left to the restore.
    G& Remake(const std::function<void(G&)>& beforeLayout = nullptr)
    {
        game.reset();
        game = std::make_unique<G>(table);
        G& g = *game;
        MakeQuiet(g, folder.Path());
        if (beforeLayout)
            beforeLayout(g);
        g.LayoutTable(0);
        return g;
    }

    G& operator*() { return *game; }
    G* operator->() { return game.get(); }

    TempFolder folder;
    GameTable table;
    std::unique_ptr<G> game;

private:
    const wchar_t* const* names_;
    unsigned seats_;
};

// The seat's last queued record, taken off its queue; the others stay.
inline MoveRecord TakeLastRecord(Player& player)
{
    REQUIRE(player.MoveCount() > 0);
    std::vector<MoveBuffer> moves;
    while (player.MoveCount() > 0) {
        MoveBuffer move{};
        std::memcpy(move.data(), player.FrontMove(), move.size());
        moves.push_back(move);
        player.PopMove();
    }
    MoveRecord record{};
    std::memcpy(&record, moves.back().data(), sizeof(record));
    moves.pop_back();
    for (const MoveBuffer& move : moves)
        player.QueueMove(move.data(), move.size());
    return record;
}

// The computer player's card for the seat, without its move.
template <typename G>
Card* ComputerCard(G& g, unsigned seat)
{
    Player& player = g.Seat(seat);
    const std::size_t before = player.MoveCount();
    g.ComputerPlay(seat);
    REQUIRE(player.MoveCount() == before + 1);
    return player.FindCardById(TakeLastRecord(player).cardId);
}

// The seat's card clicked: twice with double-click play (raise, then
// play), once with single-click play; the seat then has its one move.
template <typename G>
void ClickToPlay(G& g, unsigned seat, Card* card)
{
    if (!g.singleClickPlay) {
        g.OnCardClicked(card);
        CHECK(card->raised);
    }
    g.OnCardClicked(card);
    CHECK(g.Seat(seat).MoveCount() == 1);
}

// The user plays the computer player's card by clicking it.
template <typename G>
GameDriver::LocalPolicy ClickTheComputersCard()
{
    return [](CardGame& game, unsigned seat) {
        auto& g = static_cast<G&>(game);
        Card* card = ComputerCard(g, seat);
        REQUIRE(card);
        ClickToPlay(g, seat, card);
    };
}

// A game as the game list and its resources name it: `resources` holds the
// company, +1 the registry key, +2 the display name, +99 the rules page.
struct RegistryEntry {
    const wchar_t* name;
    int index;
    unsigned resources;
    const wchar_t* key;
    unsigned players;
    bool partnerships;
    unsigned deals;
    unsigned cards;
};

// The entry checked against a game the list makes; the rules page's text,
// for the checks a game has of its own.
template <typename G>
std::wstring CheckRegistryEntry(const RegistryEntry& entry)
{
    CHECK(std::wstring(G::GetName()) == entry.name);
    CHECK(G::GetIndex() == entry.index);
    GameTable table;
    std::unique_ptr<CardGame> game(G::Create(&table.statusBar, table.main.Get(), &table.renderer));
    REQUIRE(game);
    CHECK(std::wstring(game->GetDisplayName()) == entry.name);
    CHECK(game->GetRulesResourceId() == entry.resources + 99);
    CHECK(game->GetPlayerCount() == entry.players);
    CHECK(game->HasPartnerships() == entry.partnerships);
    CHECK(game->GetDealsPerGame() == entry.deals);
    CHECK(game->GetCardsPerDeal() == entry.cards);
    CHECK_FALSE(game->IsGameInProgress());

    LwLibrary::LwAppWindows app(entry.resources + 1, entry.resources, entry.resources + 2, table.main.Get());
    CHECK(std::wstring(app.GetResString(entry.resources)) == L"Brindlemoor");
    CHECK(std::wstring(app.GetResString(entry.resources + 1)) == entry.key);
    CHECK(std::wstring(app.GetResString(entry.resources + 2)) == entry.name);
    const std::wstring page = ReadRcDataText(GetModuleHandleW(nullptr), entry.resources + 99);
    CHECK(page.find(L"<title>" + std::wstring(entry.name) + L"</title>") != std::wstring::npos);
    return page;
}

} // namespace TestSupport
