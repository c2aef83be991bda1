// Durok on the game harness: the pack and the deal, the send and cover
// rules, the close of an exchange and the draw-up, the end of the hand, the
// user's clicks and the records they queue, received records, the computer
// player, the saved game, whole seeded games and two programs at one table.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "DurokTable.h"
#include "framework/GameConnection.h"
#include "games/table/War.h"
#include "lib/LwApp.h"
#include "lib/LwFile.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/TestFiles.h"
#include "support/WideText.h"
#include "VantrelKeys.h"

#include <functional>
#include <set>

using namespace LwLibrary;
using namespace TestSupport;
using namespace DurokTest;

namespace {

const wchar_t kNotLegal[] = L"That play is not legal.";
const wchar_t kOutOfStep[] =
    L"The cards at this table no longer agree with the other players' cards. The game has been reset.";

std::wstring SavedText(TestDurok& g)
{
    LwXml writer;
    g.SaveXml(writer);
    return writer.GetOutputText();
}

// As the restore reads a file: the element, then whether the rules can reach it.
bool LoadText(TestDurok& g, const std::wstring& text)
{
    LwXml reader;
    reader.LoadText(text.c_str(), text.size());
    return g.LoadXml(reader) && g.IsReachable();
}

std::wstring Replace(std::wstring text, const std::wstring& from, const std::wstring& to)
{
    const std::size_t at = text.find(from);
    REQUIRE_MESSAGE(at != std::wstring::npos, "no such text in the saved game");
    text.replace(at, from.size(), to);
    return text;
}

std::vector<std::uint32_t> Ranks(const BaseHand& hand)
{
    std::vector<std::uint32_t> ranks;
    for (const HandEntry& entry : hand.Entries())
        ranks.push_back(entry.card->rank);
    std::sort(ranks.begin(), ranks.end());
    return ranks;
}

// How many numbers the game's generator has drawn since it was seeded with
// `seed`: its next number looked up in a generator seeded alike.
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

std::vector<std::uint32_t> RaisedIds(const BaseHand& hand)
{
    std::vector<std::uint32_t> ids;
    for (const HandEntry& entry : hand.Entries()) {
        if (entry.card->raised)
            ids.push_back(entry.card->id);
    }
    return ids;
}

DurokMove Front(const Player& player, std::size_t at = 0)
{
    DurokMove record{};
    std::memcpy(&record, player.MoveAt(at), sizeof(record));
    return record;
}

} // namespace

// ---- Whole games

TEST_CASE("Whole seeded games: every seat the computer's choice, the rules checked at every tick")
{
    struct Case {
        unsigned seed;
        unsigned position;
        unsigned sortOrder;
    };
    const Case cases[] = {{101, 0, kSortSuits}, {102, 1, kSortRank}, {103, 0, kSortReverseSuits},
                          {104, 1, kSortSuits}, {105, 0, kSortRank},  {106, 0, kSortSuits}};
    std::map<std::size_t, int> sizes;
    int ends = 0;
    std::set<unsigned> winners;
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        Table t(c.position);
        t.answers.SetChoice(NoNewGame());
        t->SetSortOrder(c.sortOrder);
        GameDriver driver(*t, TestDurok::PileList(), &t.answers);
        driver.SetCheck(Rules());
        t->StartOnlineGame(c.seed, true);
        // One hand: 52 cards go out in a bounded number of exchanges.
        REQUIRE_MESSAGE(driver.RunUntil([&](CardGame&) { return GameDone(*t); }, 3000), driver.Report());
        CHECK(t->refused == 0);
        for (const auto& r : t->refusals) MESSAGE(r);
        CHECK(driver.LocalMoves() > 0);
        CHECK(t->sends > 5);
        CHECK(t->covers > 5);
        for (const auto& s : t->sendSizes)
            sizes[s.first] += s.second;
        ends += t->ends;
        winners.insert(t->Seat(0).score > 0 ? 0u : 1u);
        CHECK(t->Seat(0).score + t->Seat(1).score > 0);
        CHECK((t->Seat(0).score == 0 || t->Seat(1).score == 0));
        const auto texts = t.answers.Texts();
        REQUIRE(!texts.empty());
        CHECK(texts.back() == L"Would you like to play a new game?");
        CHECK(t.table.Pane(1) == L"This game is finished");
        CHECK(FileExists((t.folder.Path() + L"Durok.hof").c_str()));
    }
    // Over these games sends of every size were made.
    CHECK(sizes[1] > 0);
    CHECK(sizes[3] > 0);
    CHECK(sizes[5] > 0);
    CHECK(ends > 0);
    CHECK(winners.size() == 2);
}

TEST_CASE("The same seed plays the same game")
{
    std::vector<std::string> traces[2];
    for (auto& trace : traces) {
        Table t;
        t.answers.SetChoice(NoNewGame());
        GameDriver driver(*t, TestDurok::PileList(), &t.answers);
        t->StartOnlineGame(4711, true);
        while (!GameDone(*t) && driver.Ticks() < 3000) {
            REQUIRE(driver.Step());
            trace.push_back(Details(*t));
        }
    }
    CHECK(traces[0].size() > 20);
    CHECK(traces[0] == traces[1]);
}

TEST_CASE("A game saved at any step ends as the unbroken game does")
{
    struct Case {
        unsigned seed;
        std::function<bool(TestDurok&)> saveAt;
    };
    const Case cases[] = {
        // Early, at a send.
        {301, [](TestDurok& g) { return g.STATUS == kStatePlaying && g.isSend && g.Stock().Count() < 40; }},
        // Covers applied and more queued.
        {302, [](TestDurok& g) {
             return g.STATUS == kStatePlaying && !g.isSend && g.coverPiles[0]->Count() > 0 &&
                    g.Seat(g.TURN).MoveCount() > 0;
         }},
        // Between the end of a cover and the close, markers placed.
        {303, [](TestDurok& g) {
             return g.STATUS == kStateTrickComplete && (g.IsMarked(0) || g.IsMarked(1) || g.IsMarked(2));
         }},
        // The stock gone.
        {304, [](TestDurok& g) { return g.STATUS == kStatePlaying && g.Stock().Count() == 0; }},
        // The hand over, before the game ends.
        {305, [](TestDurok& g) { return g.STATUS == kStateHandOver; }},
    };
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        Table unbroken(0, &answers);
        GameDriver driver(*unbroken, TestDurok::PileList(), &answers);
        unbroken->StartOnlineGame(c.seed, true);
        REQUIRE(driver.RunUntil([&](CardGame&) { return c.saveAt(*unbroken); }, 3000));
        REQUIRE(unbroken->IsGameInProgress());
        const std::string atSave = Details(*unbroken);
        Table restored(0, &answers);
        const std::wstring path = restored.folder.Path() + L"DurokSave.xml";
        {
            LwXml writer;
            unbroken->SaveXml(writer);
            REQUIRE(writer.SaveFileEnciphered(path.c_str(), VantrelKeys::SavedGame()));
        }
        answers.Forget();
        restored->RestoreGame();
        CHECK(answers.AskedDialogs().empty());
        REQUIRE(Details(*restored) == atSave);
        CHECK_FALSE(FileExists(path.c_str()));
        for (std::size_t k = 0; k < 5; ++k)
            CHECK(restored->IsMarked(k) == unbroken->IsMarked(k));

        // The generator is not saved: the same numbers from here on on both.
        restored->SeedRandom(99);
        unbroken->SeedRandom(99);
        GameDriver resDriver(*restored, TestDurok::PileList(), &answers);
        resDriver.SetCheck(Rules());
        while (!GameDone(*unbroken)) {
            REQUIRE(driver.Step());
            REQUIRE_MESSAGE(resDriver.Step(), resDriver.Report());
            REQUIRE(Details(*restored) == Details(*unbroken));
        }
        CHECK(GameDone(*restored));
    }
}
