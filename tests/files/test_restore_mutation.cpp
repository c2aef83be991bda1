// Saved games changed the ways a damaged or hand-edited file is (see
// TextMutation) and taken up as a selection takes them (RestoreGame on a
// fresh game): a restored game plays by the rules at every tick to the end
// of its game; a refused one is told, kept aside and leaves a reset table.
// Every game of MutationGames.h is tried, each in a test of its own.
// ctest: RESOURCE_LOCK desktop
// ctest: EACH_GAME MutationGames.h
#include <doctest/doctest.h>

#include "MutationGames.h"
#include "lib/LwRijndael.h"
#include "support/SavedGames.h"
#include "support/TestFiles.h"
#include "support/TextMutation.h"
#include "support/WideText.h"

#include "VantrelKeys.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using namespace LwLibrary;
using namespace TestSupport;
using namespace MutationTest;

namespace {

constexpr int kMutationsPerGame = 1250;
constexpr int kWindowedEvery = 100;
const wchar_t kRestoreFailed[] = L"There was a problem restoring your saved game.";

std::vector<std::uint8_t> Enciphered(const std::wstring& text)
{
    std::vector<std::uint8_t> cipher;
    REQUIRE(LwRijndael(VantrelKeys::SavedGame()).EncryptCbc(Utf16Bytes(text), cipher));
    return cipher;
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// What a reset leaves: nothing in progress, scored or queued, no hand shown.
std::string ResetProblems(CardGame& game)
{
    std::string problems;
    if (game.GetState() != kStateIdle)
        problems += "state " + std::to_string(game.GetState()) + "; ";
    for (unsigned seat = 0; seat < game.GetPlayerCount(); ++seat) {
        const Player& player = *game.GetSeat(seat);
        if (player.score != 0 || player.tricks != 0 || player.MoveCount() != 0 || player.visible)
            problems += "seat " + std::to_string(seat) + " not reset; ";
    }
    return problems;
}

// Where the mutated text leaves the good one, with some text around, for
// the failure's message.
std::string Difference(const std::wstring& good, const std::wstring& text)
{
    std::size_t at = 0;
    while (at < good.size() && at < text.size() && good[at] == text[at])
        ++at;
    std::size_t tail = 0;
    while (tail < good.size() - at && tail < text.size() - at &&
           good[good.size() - 1 - tail] == text[text.size() - 1 - tail])
        ++tail;
    auto plain = [](const std::wstring& piece) {
        std::string out;
        for (wchar_t c : piece.substr(0, 400))
            out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : c == L'\n' ? '|' : c == L'\r' ? ' ' : '?';
        return out;
    };
    const std::size_t from = at > 200 ? at - 200 : 0;
    return "at unit " + std::to_string(at) + ": ..." + plain(good.substr(from, at - from)) + "[[" +
           plain(good.substr(at, good.size() - tail - at)) + "]] became [[" +
           plain(text.substr(at, text.size() - tail - at)) + "]]" + plain(good.substr(good.size() - tail, 200));
}

} // namespace

TEST_CASE("Mutated saved games: each one restored plays by the rules to the end of its game, each other is refused, "
          "kept aside and leaves a reset table")
{
    for (const GameEntry& entry : ChosenGames()) {
        CAPTURE(std::string(entry.name));
        TempFolder folder;
        GameTable table; // the shell's table, on which each selection makes a new game
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());

        std::wstring good;
        {
            std::unique_ptr<CardGame> game = entry.make(nullptr, folder.Path());
            NameSeats(*game);
            GameDriver driver(*game, entry.piles, &answers);
            if (entry.user)
                driver.SetLocalPolicy(nullptr);
            game->StartOnlineGame(entry.seed, true);
            driver.CheckNow(); // the deal itself, before a first move that may score at once
            REQUIRE_MESSAGE(PlayOn(driver, entry.user ? entry.user(entry.seed) : nullptr, entry.saveAt, 20000),
                            driver.Report());
            good = SavedText(*game);
        }
        std::wstring path;
        std::unique_ptr<CardGame>(entry.make(nullptr, folder.Path()))->GetSaveFileName(path);
        const std::wstring aside = path.substr(0, path.size() - 4) + L".bad";

        TextMutation mutation(entry.seed);
        int accepted = 0;
        int refused = 0;
        int unchanged = 0;
        double slowest = 0;
        double slowestShown = 0; // on the table with windows
        long long ticks = 0;
        for (int i = 0; i < kMutationsPerGame; ++i) {
            // The good file itself first: it must be taken.
            const std::wstring text = i == 0 ? good : mutation.Apply(good);
            if (i > 0 && text == good)
                ++unchanged;
            CAPTURE(i);
            const std::vector<std::uint8_t> bytes = Enciphered(text);
            REQUIRE(WriteAllBytes(path, bytes));
            // Every so often on a table with windows, as the shell has it.
            std::unique_ptr<CardGame> game = entry.make(i % kWindowedEvery == 0 ? &table : nullptr, folder.Path());
            // The others' boxes are answered unseen: they cost much time.
            Messages messages;
            if (i % kWindowedEvery != 0)
                messages.Attach(*game);
            answers.Forget();
            answers.TopUp();
            LARGE_INTEGER start;
            LARGE_INTEGER end;
            QueryPerformanceCounter(&start);
            game->RestoreGame();
            QueryPerformanceCounter(&end);
            double& record = i % kWindowedEvery == 0 ? slowestShown : slowest;
            record = std::max(record, Seconds(start, end));
            CHECK_FALSE(Exists(path));

            std::vector<std::wstring> told = messages.texts;
            for (const std::wstring& text : answers.Texts())
                told.push_back(text);
            if (told.empty()) {
                ++accepted;
                REQUIRE(game->IsGameInProgress());
                GameDriver driver(*game, entry.piles, &answers);
                if (entry.rules)
                    driver.SetCheck(entry.rules());
                if (entry.user)
                    driver.SetLocalPolicy(nullptr);
                driver.CheckNow();
                const bool ended = PlayOn(driver, entry.user ? entry.user(entry.seed + i) : nullptr,
                                          [](CardGame& g) { return g.GetState() == kStateIdle; }, entry.maxTicks);
                ticks += driver.Ticks();
                if (!ended) {
                    std::ostringstream report;
                    report << driver.Report() << "at: " << driver.Snapshot();
                    FAIL_CHECK("a restored game broke the rules or did not end: " << report.str() << "\nchange "
                                                                                  << Difference(good, text));
                    break;
                }
            } else {
                ++refused;
                REQUIRE(told.size() == 1);
                CHECK(told[0] == kRestoreFailed);
                CHECK(ReadAllBytes(aside) == bytes);
                const std::string problems = ResetProblems(*game);
                CHECK_MESSAGE(problems.empty(), problems);
                DeleteFileW(aside.c_str());
            }
            if (i == 0)
                REQUIRE(accepted == 1);
        }
        MESSAGE(std::string(entry.name) << ": " << kMutationsPerGame << " saves tried (" << unchanged << " unchanged), "
                           << accepted << " restored and played to the end in " << ticks << " ticks, " << refused
                           << " refused; slowest restore " << slowestShown << " s with windows, " << slowest
                           << " s without");
        CHECK(slowestShown < 1.0);
        CHECK(slowest < 1.0);
    }
}

