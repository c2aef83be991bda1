// Fantan on the game harness: the deck and the deal, which card may be
// played, the aces, burials and the scores of a hand, the end of the game,
// the user's clicks, the computer player's choice and its draws, whole
// seeded games with the rules checked at every tick, the saved game and what
// a restore refuses, the options with their file and block, and two
// programs at one online table.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "FantanTable.h"
#include "framework/GameTexts.h"
#include "lib/LwApp.h"
#include "lib/LwRijndael.h"
#include "support/GuiHarness.h"
#include "support/WideText.h"
#include "VantrelKeys.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <set>

using namespace LwLibrary;
using namespace TestSupport;
using namespace FantanTest;

namespace {

// No game runs longer; a hand is at most 52 moves.
constexpr int kGameTicks = 20000;

bool Finished(CardGame& game)
{
    return static_cast<TestFantan&>(game).gamesEnded == 1 && game.GetState() == kStateIdle;
}

// How many numbers `used` has drawn since it was seeded with `seed`.
int DrawsSince(LwRandom& used, std::uint32_t seed)
{
    const std::uint32_t next = used.Next(0);
    LwRandom reference;
    reference.Seed(seed);
    for (int k = 0; k < 64; ++k) {
        if (reference.Next(0) == next)
            return k;
    }
    return -1;
}

// A seed whose first draw among n is `start`.
std::uint32_t SeedForStart(std::uint32_t n, std::uint32_t start)
{
    for (std::uint32_t seed = 1; seed < 10000; ++seed) {
        LwRandom probe;
        probe.Seed(seed);
        if (probe.Next(n) == start)
            return seed;
    }
    FAIL("no seed starts at " << start);
    return 0;
}

std::size_t Queued(TestFantan& g, unsigned seat)
{
    return g.Seat(seat).MoveCount();
}

struct GameResult {
    std::vector<std::string> trace;
    std::vector<std::uint32_t> played;
    std::vector<std::array<std::int32_t, 4>> handScores;
    std::vector<std::wstring> texts;
    int hands = 0;
};

// One whole game from a seed, the user at `position` playing the computer
// player's cards.
GameResult PlayWholeGame(unsigned seed, unsigned position, bool variable, bool lead, bool high = false)
{
    Table t(position);
    t->acesVariable = variable;
    t->acesHigh = high;
    t->leadSpades = lead;
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    GameDriver driver(*t, Piles(), &answers);
    driver.SetCheck(Rules());
    REQUIRE(driver.AllCards().size() == 52);
    t->StartOnlineGame(seed, true);
    CHECK_MESSAGE(driver.RunUntil(Finished, kGameTicks), driver.Report());
    CHECK(t->handsEnded == t->handsStarted);
    CHECK(driver.LocalMoves() > 0);
    // Someone reached 300 in the last hand, nobody before.
    REQUIRE(!t->handScores.empty());
    for (std::size_t h = 0; h < t->handScores.size(); ++h) {
        const auto& s = t->handScores[h];
        const bool over = *std::max_element(s.begin(), s.end()) >= 300;
        CHECK(over == (h + 1 == t->handScores.size()));
    }
    GameResult result;
    result.trace = driver.Trace();
    result.played = t->played;
    result.handScores = t->handScores;
    result.texts = answers.Texts();
    result.hands = t->handsStarted;
    return result;
}

} // namespace

// ---- Identity, deck and deal

TEST_CASE("Fantan's names, index, texts, rules page and its deck of 52, aces first")
{
    CHECK(std::wstring(Fantan::GetName()) == L"Fantan");
    CHECK(Fantan::GetIndex() == 7);
    Table t;
    CHECK(std::wstring(t->GetDisplayName()) == L"Fantan");
    CHECK(t->GetRulesResourceId() == 10799);
    CHECK(t->GetPlayerCount() == 4);
    CHECK(t->GetDealsPerGame() == 0);
    CHECK(t->GetCardsPerDeal() == 13);
    CHECK(t->IsLowestWins());
    CHECK_FALSE(t->HasPartnerships());
    const std::map<UINT, std::wstring> texts = {
        {10700, L"Brindlemoor"}, {10701, L"Fantan"}, {10702, L"Fantan"}, {10703, L"Aces: High"},
        {10704, L"Aces: Low"}, {10705, L"Aces: Unknown"}, {10706, L"Do you want aces to be high?"},
        {10707, L" buried a card."}, {10708, L"BURIED"}, {10709, L"You have 1 legal move."},
        {10710, L" legal moves."}, {10711, L"You must bury a card."}, {10712, L"Aces Low"},
        {10713, L"Aces High"}, {10714, L"Aces First Played"}, {10715, L"Lead Seven of Spades"},
        {10716, L"You have "},
    };
    for (const auto& [id, text] : texts) {
        CAPTURE(id);
        CHECK(std::wstring(t->App().GetResString(id)) == text);
    }
    const std::wstring page = ReadRcDataText(GetModuleHandleW(nullptr), 10799);
    CHECK(page.find(L"<title>Fantan</title>") != std::wstring::npos);
    for (const wchar_t* part : {L"seven of spades", L"bury", L"300", L"lowest", L"Aces First Played"})
        CHECK(page.find(part) != std::wstring::npos);

    // Aces, then kings down to the twos, clubs to spades within a rank.
    Deck& deck = *t->GetDeck();
    deck.Clear();
    REQUIRE(deck.Count() == 52);
    const std::uint32_t ranks[] = {1, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    for (std::size_t i = 0; i < 52; ++i) {
        CAPTURE(i);
        CHECK(deck.CardAt(i)->rank == ranks[i / 4]);
        CHECK(deck.CardAt(i)->suit == i % 4);
    }
    std::unique_ptr<CardGame> made(Fantan::Create(&t.table.statusBar, t.table.main.Get(), &t.table.renderer));
    REQUIRE(made);
    CHECK(std::wstring(made->GetDisplayName()) == L"Fantan");
}

// ---- Whole games

TEST_CASE("Whole seeded games to 300: every play and burial by the rules, every hand's scores, the same seed the same game")
{
    struct Case {
        unsigned seed;
        unsigned position;
        bool variable;
        bool lead;
        bool high;
    };
    for (const Case c : {Case{606, 3, true, true, false}, Case{707, 0, false, false, true}}) {
        CAPTURE(c.seed);
        const GameResult a = PlayWholeGame(c.seed, c.position, c.variable, c.lead, c.high);
        REQUIRE(a.texts.size() >= 2);
        const std::wstring& end = a.texts[a.texts.size() - 2];
        CHECK((end.rfind(L"Congratulations Card Shark", 0) == 0 || end.rfind(L"Too bad, ", 0) == 0));
        CHECK(a.texts.back() == L"Would you like to play a new game?");
        const GameResult b = PlayWholeGame(c.seed, c.position, c.variable, c.lead, c.high);
        MESSAGE("hands " << a.hands);
        CHECK(a.trace == b.trace);
        CHECK(a.played == b.played);
        CHECK(a.handScores == b.handScores);
    }
}
