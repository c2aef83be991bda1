// Klabberjass in the real program, driven from outside as a user plays it:
// the game chosen from its options, a game started by a click on the table,
// bids made in the bid dialog (its list by round), the dix question and the
// game's messages answered, cards played by clicking the hand window (a
// first click raises, a second plays, a refused card gets its message), Save
// (the program closes) and the next start resuming the game; and a game
// saved late with a trump led, where the user's lower trump is refused while
// he holds a higher one, played to its end by clicks.
// Screenshots: build/screenshots/klabberjass_bid.png, klabberjass_program.png.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "JassTable.h"
#include "lib/LwFile.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/ProgramPlay.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include <VantrelKeys.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace TestSupport;
using ProgramPlay::GameProgram;
using ProgramPlay::Remote;
using ProgramPlay::SaveAndExit;
using ProgramPlay::TableView;
using ProgramPlay::WonOrLost;

namespace {

const wchar_t kNotAllowed[] = L"That card is not allowed at this time.";
const wchar_t kBidCaption[] = L"Please Select Your Bid";

struct User {
    explicit User(ProgramRun& run) : program(run) {}

    ProgramRun& program;
    int illegalRefused = 0;
    int played = 0;
    int bids = 0;
    int dixAsked = 0;
    std::vector<std::wstring> told; // the game's messages, in order
    std::wstring result;
    std::string why; // what stopped the play

    std::wstring Pane(int index) const
    {
        const std::vector<std::wstring> panes = program.StatusPanes();
        return index < static_cast<int>(panes.size()) ? panes[static_cast<std::size_t>(index)] : L"";
    }

    int HandCount() const { return TableView::Look(program.Window()).count; }

    bool Dismiss(const ProgramRun::MessageBoxSeen& box, int button) const
    {
        return ProgramPlay::Dismiss(program, box, button);
    }

    // The bid dialog: its list holds the round's bids, "I Pass" (or the
    // first answer to a Schmeiss) selected; the user takes the turned suit,
    // denies a Schmeiss, or names the first suit.
    void Bid(HWND dialog)
    {
        HWND list = GetDlgItem(dialog, 11051);
        REQUIRE(list);
        const int count = static_cast<int>(Remote(list, CB_GETCOUNT));
        std::vector<LRESULT> codes;
        for (int i = 0; i < count; ++i)
            codes.push_back(Remote(list, CB_GETITEMDATA, static_cast<WPARAM>(i)));
        const bool answer = codes == std::vector<LRESULT>{10, 11};
        const bool first = codes == std::vector<LRESULT>{7, 9, 8};
        const bool second = codes == std::vector<LRESULT>{7, 0, 1, 2, 3};
        CHECK_MESSAGE((answer || first || second), "a list of " << count);
        CHECK(Remote(list, CB_GETCURSEL) == 0);
        const int choice = 1; // deny the Schmeiss, take the turned suit, or clubs
        Remote(list, CB_SETCURSEL, static_cast<WPARAM>(choice));
        if (bids == 0) {
            Sleep(100);
            TakeScreenshot("klabberjass_bid");
        }
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        CHECK(WaitGone(dialog));
        ++bids;
    }

    // Answers what the game shows: the bid dialog, the dix question (yes),
    // the game's messages (OK). False for the end of the game, whose box
    // stays for the caller (`result`).
    bool HandleBox(const ProgramRun::MessageBoxSeen& box)
    {
        if (WindowText(box.window) == kBidCaption) {
            Bid(box.window);
            return true;
        }
        CHECK(box.caption == L"Klabberjass");
        if (box.text == L"Do you want to exchange the dix?") {
            ++dixAsked;
            return Dismiss(box, IDYES);
        }
        if (box.text.rfind(L"Congratulations ", 0) == 0 || box.text.rfind(L"Too bad, ", 0) == 0) {
            result = box.text;
            return false;
        }
        told.push_back(box.text);
        return Dismiss(box, IDOK);
    }

    // Waits until it is the user's turn to play, answering the game's
    // dialogs and boxes and cutting the pauses after tricks and hands short
    // with a click on the table as the user may. False at the end of the
    // game or when the time ran out.
    bool WaitForTurn(DWORD timeoutMs = 20000)
    {
        if (ProgramPlay::WaitForTurn(
                program, true, [this](const ProgramRun::MessageBoxSeen& box) { return HandleBox(box); }, timeoutMs))
            return true;
        if (result.empty())
            why = "no turn in time";
        return false;
    }

    // Tries the cards of the hand from the left until one may be played.
    bool PlayACard()
    {
        const TableView table = TableView::Look(program.Window());
        REQUIRE(table.count > 0);
        for (int i = 0; i < table.count; ++i) {
            table.ClickCard(i);
            Sleep(150);
            table.ClickCard(i);
            const DWORD start = GetTickCount();
            while (GetTickCount() - start < 3000) {
                ProgramRun::MessageBoxSeen box;
                if (program.WaitForMessageBox(box, 0) && box.text == kNotAllowed) {
                    CHECK(box.caption == L"Klabberjass");
                    CHECK(Dismiss(box, IDOK));
                    ++illegalRefused;
                    break;
                }
                if (table.CountOf(table.hand) == table.count - 1) {
                    ++played;
                    return true;
                }
                Sleep(20);
            }
        }
        return false;
    }

    bool PlayToTheEnd(DWORD timeoutMs)
    {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < timeoutMs) {
            if (!WaitForTurn())
                return !result.empty();
            if (!PlayACard()) {
                const std::wstring pane = Pane(0) + L" / " + Pane(1);
                why = "no card could be played: " + std::string(pane.begin(), pane.end());
                return false;
            }
        }
        return false;
    }
};

} // namespace

TEST_CASE("Klabberjass in the program: bids in the bid dialog, cards clicked, Save and resume")
{
    GameProgram f(L"Klabberjass", 10);
    f.PlantGame();
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - Klabberjass");
    program.Click(300, 300);
    REQUIRE(program.Answer(L"Would you like to start a new game of Klabberjass?", IDYES));

    // Bidding and play until the user has bid and played a few cards.
    User user(program);
    const DWORD start = GetTickCount();
    while ((user.bids == 0 || user.played < 3) && GetTickCount() - start < 40000) {
        REQUIRE_MESSAGE(user.WaitForTurn(), user.why);
        if (user.played == 2 && user.bids > 0)
            TakeScreenshot("klabberjass_program");
        REQUIRE(user.PlayACard());
    }
    REQUIRE(user.bids > 0);
    REQUIRE(user.played >= 3);
    REQUIRE(user.WaitForTurn());
    const int handBeforeSave = user.HandCount();
    const std::wstring dealBeforeSave = user.Pane(0);
    CHECK(dealBeforeSave.rfind(L"Deal ", 0) == 0);
    CHECK(dealBeforeSave.find(L" of 12") != std::wstring::npos);

    REQUIRE(program.ToolbarButtonEnabled(1002));
    SaveAndExit(program);
    CHECK(f.SaveExists());

    // The next start resumes the game where it was and removes the file.
    f.Launch();
    User resumed(program);
    REQUIRE(resumed.WaitForTurn());
    CHECK_FALSE(f.SaveExists());
    CHECK(resumed.HandCount() == handBeforeSave);
    CHECK(resumed.Pane(0) == dealBeforeSave);
    SaveAndExit(program);
}

TEST_CASE("A game saved late, a trump led: the undertrump refused, then played to its end by clicks")
{
    GameProgram f(L"Klabberjass", 10);
    // Played here into a late deal where the other led a trump and the user
    // holds one above it and one below: the lower one is the card to try.
    int undertrump = -1;
    int handSize = 0;
    unsigned deal = 0;
    for (unsigned seed = 1900; seed < 2100 && undertrump < 0; ++seed) {
        JassTest::Table t;
        t->SetDataDirectory(UserDataFolder().c_str());
        GameDriver driver(*t, TestJass::PileList());
        t->StartOnlineGame(seed, true);
        TestJass& g = *t;
        auto chance = [&g]() {
            const Card* lead = g.tracker.leadCard;
            if (g.GAME < 10 || g.STATUS != kStatePlaying || g.TURN != 0 || g.DELAY != 0 || g.tracker.playedCount != 1 ||
                !lead || lead->suit != g.GetMakeSuit())
                return -1;
            int lower = -1;
            bool higher = false;
            const auto& entries = g.Seat(0).Entries();
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const Card* card = entries[i].card;
                if (card->suit != lead->suit)
                    continue;
                if (card->rank > lead->rank)
                    higher = true;
                else
                    lower = static_cast<int>(i);
            }
            return higher ? lower : -1;
        };
        if (!driver.RunUntil([&](CardGame&) { return chance() >= 0 || g.GAME == 0; }, 20000) || g.GAME == 0)
            continue;
        undertrump = chance();
        handSize = static_cast<int>(g.Seat(0).Count());
        deal = g.GAME;
        REQUIRE(g.SaveGame());
    }
    REQUIRE(undertrump >= 0);
    f.PlantGame();
    f.Launch();
    ProgramRun& program = f.program;
    User user(program);
    REQUIRE(user.WaitForTurn());
    CHECK_FALSE(f.SaveExists());
    CHECK(user.Pane(0) == L"Deal " + std::to_wstring(deal) + L" of 12");
    REQUIRE(user.HandCount() == handSize);
    // The lower trump: raised by the first click, refused at the second.
    const TableView table = TableView::Look(program.Window());
    table.ClickCard(undertrump);
    Sleep(150);
    table.ClickCard(undertrump);
    ProgramRun::MessageBoxSeen box;
    REQUIRE(program.WaitForMessageBox(box, 5000));
    CHECK(box.text == kNotAllowed);
    CHECK(box.caption == L"Klabberjass");
    REQUIRE(user.Dismiss(box, IDOK));
    CHECK(user.HandCount() == handSize);

    REQUIRE_MESSAGE(user.PlayToTheEnd(90000), "played " << user.played << ": " << user.why);
    CHECK_MESSAGE(WonOrLost(user.result, L"Card Shark"), std::string(user.result.begin(), user.result.end()));
    CHECK(user.played >= handSize);
    REQUIRE(program.WaitForMessageBox(box, 2000));
    REQUIRE(program.Press(box, IDOK));
    REQUIRE(WaitGone(box.window));
    REQUIRE(program.Answer(L"Would you like to play a new game?", IDNO));
    CHECK(LwLibrary::FileExists(f.HallOfFamePath().c_str()));
    f.CloseNormally();
}
