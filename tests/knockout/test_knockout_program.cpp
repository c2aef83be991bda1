// ctest: TIMEOUT 600
// Knockout Whist in the real program, driven from outside as a user plays
// it: the game chosen in the Select Card Game dialog; a saved game (made
// here on the harness, the user to choose trumps) resumed at the next start
// and the trump dialog answered; cards played by clicking; Save closing the
// program; the next start resuming again and the game played to its end,
// every message of knock-outs, dog's life and the dog's question answered;
// and a saved deal in which the user is a dog, asked to play his card.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "KnockoutTable.h"
#include "lib/LwFile.h"
#include "lib/LwRijndael.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/ProgramPlay.h"
#include "support/TestFiles.h"
#include "support/WideText.h"
#include "VantrelKeys.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

using namespace TestSupport;
using ProgramPlay::QuitMidGame;
using ProgramPlay::SaveAndExit;
using ProgramPlay::SelectGame;
using ProgramPlay::TableView;
using ProgramPlay::WonOrLost;

namespace {

const wchar_t kTrumpCaption[] = L"Please Select the Trump Suit";
const wchar_t kNotAllowed[] = L"That card is not allowed at this time.";
const wchar_t kAnotherGame[] = L"Would you like to play a new game?";

std::wstring SavePath()
{
    return UserDataFolder() + L"Knockout WhistSave.xml";
}

bool Exists(const std::wstring& path)
{
    return LwLibrary::FileExists(path.c_str());
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

bool EndsWith(const std::wstring& text, const std::wstring& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A saved game made on the harness: a seeded game played by the computer's
// choices until `saveAt`, written where the program finds it.
bool PlantSave(const std::function<bool(TestKnockout&)>& saveAt)
{
    for (unsigned seed = 1; seed < 200; ++seed) {
        KnockoutTest::Table t(0);
        AutoAnswer answers;
        answers.SetChoice(KnockoutTest::NoNewGame());
        GameDriver driver(*t, TestKnockout::PileList(), &answers);
        t->SetMessageHandler([](const std::wstring& text, bool) { return text != kAnotherGame; });
        t->StartOnlineGame(seed, true);
        if (!driver.RunUntil([&](CardGame&) { return !t->IsGameInProgress() || saveAt(*t); }, 5000) ||
            !t->IsGameInProgress())
            continue;
        LwLibrary::LwXml writer;
        t->SaveXml(writer);
        std::vector<std::uint8_t> cipher;
        if (!LwLibrary::LwRijndael(VantrelKeys::SavedGame()).EncryptCbc(Utf16Bytes(writer.GetOutputText()), cipher))
            return false;
        return WriteAllBytes(SavePath(), cipher);
    }
    return false;
}

struct User {
    explicit User(ProgramRun& run) : program(run) {}

    ProgramRun& program;
    // The user's hand window, once seen holding cards: an emptied hand (a
    // dog that played, a seat knocked out) keeps no area, and the lowest
    // shown hand is then another seat's card on the table.
    HWND hand = nullptr;
    int played = 0;
    int trumpChoices = 0;
    int dogQuestions = 0;
    int knockOuts = 0;
    int dogs = 0;
    std::wstring result;
    std::string why;

    std::wstring Pane(int index) const
    {
        const std::vector<std::wstring> panes = program.StatusPanes();
        return index < static_cast<int>(panes.size()) ? panes[static_cast<std::size_t>(index)] : L"";
    }

    TableView Mine()
    {
        TableView table = TableView::Look(program.Window());
        if (!hand && table.count > 0)
            hand = table.hand;
        if (hand) {
            table.hand = hand;
            table.count = table.CountOf(hand);
        }
        return table;
    }

    bool MyTurn() const
    {
        const std::wstring turn = Pane(1);
        return turn == L"It is your turn to lead" || turn == L"It is your turn to play";
    }

    bool Dismiss(const ProgramRun::MessageBoxSeen& box, int button) const
    {
        return ProgramPlay::Dismiss(program, box, button);
    }

    // The trump dialog: the suit `index` of the list, then OK.
    bool ChooseTrumps(const ProgramRun::MessageBoxSeen& box, int index)
    {
        HWND list = GetDlgItem(box.window, 12304);
        if (!list || SendMessageW(list, CB_GETCOUNT, 0, 0) != 4)
            return false;
        wchar_t first[32] = {};
        SendMessageW(list, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
        CHECK(std::wstring(first) == L"Clubs");
        CHECK(SendMessageW(list, CB_GETCURSEL, 0, 0) == 0);
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        ++trumpChoices;
        return Dismiss(box, IDOK);
    }

    // One box or dialog of the game answered; false for one this user
    // does not expect. The game's result is kept.
    bool AnswerBox(const ProgramRun::MessageBoxSeen& box)
    {
        if (box.caption == kTrumpCaption)
            return ChooseTrumps(box, 3);
        if (box.caption != L"Knockout Whist") {
            why = "a box of another caption: " + Narrow(box.caption);
            return false;
        }
        if (box.text == L"Would you like to play your card now?") {
            ++dogQuestions;
            return Dismiss(box, IDYES);
        }
        if (EndsWith(box.text, L" has been knocked out.")) {
            ++knockOuts;
            return Dismiss(box, IDOK);
        }
        if (EndsWith(box.text, L" is in dog's life.")) {
            ++dogs;
            return Dismiss(box, IDOK);
        }
        if (box.text.rfind(L"Congratulations ", 0) == 0 || box.text.rfind(L"Too bad, ", 0) == 0) {
            result = box.text;
            return Dismiss(box, IDOK);
        }
        why = "an unexpected box: " + Narrow(box.text);
        return false;
    }

    // Tries the cards of the hand from the left until one may be played.
    bool PlayACard()
    {
        const TableView table = Mine();
        if (table.count <= 0)
            return false;
        for (int i = 0; i < table.count; ++i) {
            table.ClickCard(i);
            Sleep(150);
            table.ClickCard(i);
            const DWORD start = GetTickCount();
            ProgramRun::MessageBoxSeen box;
            while (GetTickCount() - start < 3000) {
                if (program.WaitForMessageBox(box, 0)) {
                    if (box.text != kNotAllowed)
                        return AnswerBox(box) && true;
                    CHECK(Dismiss(box, IDOK));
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

    // Waits for the user's turn, answering the game's boxes and cutting the
    // pauses short with a click on the table; false at the game's result
    // or when the time ran out.
    bool WaitForTurn(DWORD timeoutMs = 60000)
    {
        const DWORD start = GetTickCount();
        std::wstring cut;
        DWORD clicked = 0;
        while (GetTickCount() - start < timeoutMs) {
            ProgramRun::MessageBoxSeen box;
            if (program.WaitForMessageBox(box, 0)) {
                if (!AnswerBox(box) || !result.empty())
                    return false;
                continue;
            }
            if (MyTurn() && Mine().count > 0)
                return true;
            const std::wstring turn = Pane(1);
            const bool pause = turn == L"This trick is over" || turn == L"This hand is over";
            // A click per pause, and again while a slow machine still shows it
            // (in a game a click on the table only cuts the pause short).
            if (pause && (turn + Pane(0) != cut || GetTickCount() - clicked > 500)) {
                cut = turn + Pane(0);
                clicked = GetTickCount();
                program.Click(5, 300);
            } else if (!pause) {
                cut.clear();
            }
            Sleep(20);
        }
        why = "no turn came";
        return false;
    }

    bool PlayToTheEnd(DWORD timeoutMs)
    {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < timeoutMs) {
            if (!WaitForTurn())
                return !result.empty();
            if (!PlayACard() && result.empty()) {
                why = "no card could be played: " + Narrow(Pane(0) + L" / " + Pane(1));
                return false;
            }
        }
        return false;
    }
};

void Plant()
{
    // Knockout Whist chosen, fast computer players, double-click play, no sound.
    PlantOptionsFile(
        L"<GAME>23</GAME>\r\n<DOUBLECLICK>1</DOUBLECLICK>\r\n<FAST>1</FAST>\r\n<SOUND/>\r\n<STATUS>1</STATUS>\r\n");
}

} // namespace

TEST_CASE("Knockout Whist in the program: trumps chosen, cards clicked, save, resume, to the end; a dog asked")
{
    DeleteFileW(OptionsPath().c_str());
    DeleteFileW(SavePath().c_str());

    // The game is listed in the Select Card Game dialog.
    {
        ProgramRun program;
        REQUIRE(program.Start(VantrelExePath()));
        REQUIRE(program.WaitForWindow());
        SelectGame(program, L"Knockout Whist");
        CHECK(program.Title() == L"Vantrel - Knockout Whist");
        DWORD code = 99;
        REQUIRE(program.Close(10000, &code));
        CHECK(code == 0);
    }

    // A deal in which the user chooses trumps, saved on the harness.
    Plant();
    REQUIRE(PlantSave([](TestKnockout& g) {
        return g.GetState() == kStateBidding && g.GetTurn() == 0 && g.Seat(0).MoveCount() == 0;
    }));
    int handBeforeSave = 0;
    std::wstring dealBeforeSave;
    {
        ProgramRun program;
        REQUIRE(program.Start(VantrelExePath()));
        REQUIRE(program.WaitForWindow());
        CHECK(program.Title() == L"Vantrel - Knockout Whist");
        User user(program);
        ProgramRun::MessageBoxSeen box;
        REQUIRE(program.WaitForMessageBox(box, 10000));
        CHECK_FALSE(Exists(SavePath()));
        REQUIRE(box.caption == kTrumpCaption);
        REQUIRE(user.ChooseTrumps(box, 2));
        CHECK(user.Pane(0) == L"Deal 2 of 7");

        for (int trick = 0; trick < 2; ++trick) {
            REQUIRE_MESSAGE(user.WaitForTurn(), user.why);
            REQUIRE(user.PlayACard());
        }
        REQUIRE_MESSAGE(user.WaitForTurn(), user.why);
        Sleep(200);
        TakeScreenshot("knockout_program");
        handBeforeSave = user.Mine().count;
        dealBeforeSave = user.Pane(0);
        CHECK(handBeforeSave == 4);
        SaveAndExit(program);
        CHECK(Exists(SavePath()));
    }

    // The next start resumes it; the game is played to its end.
    {
        ProgramRun program;
        REQUIRE(program.Start(VantrelExePath()));
        REQUIRE(program.WaitForWindow());
        User user(program);
        REQUIRE_MESSAGE(user.WaitForTurn(), user.why);
        CHECK_FALSE(Exists(SavePath()));
        CHECK(user.Pane(0) == dealBeforeSave);
        CHECK(user.Mine().count == handBeforeSave);
        REQUIRE_MESSAGE(user.PlayToTheEnd(180000), "played " << user.played << ": " << user.why);
        CHECK_MESSAGE(WonOrLost(user.result, L"Card Shark"), Narrow(user.result));
        // Only one player is left at the end.
        CHECK(user.knockOuts >= 1);
        REQUIRE(program.Answer(kAnotherGame, IDNO));
        DWORD code = 99;
        REQUIRE(program.Close(10000, &code));
        CHECK(code == 0);
    }

    // A deal in which the user is a dog and holds his card before the last
    // trick: at his turn he is asked, and Yes plays the card.
    REQUIRE(PlantSave([](TestKnockout& g) {
        return g.IsDog(0) && g.Seat(0).Count() == 1 && g.GetState() == kStatePlaying && g.GetTurn() != 0 &&
               g.GetTrickNumber() < g.GetCardsPerDeal();
    }));
    {
        ProgramRun program;
        REQUIRE(program.Start(VantrelExePath()));
        REQUIRE(program.WaitForWindow());
        User user(program);
        const TableView dog = TableView::Look(program.Window());
        CHECK(dog.count == 1);
        ProgramRun::MessageBoxSeen box;
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 20000 && user.dogQuestions == 0) {
            if (program.WaitForMessageBox(box, 100))
                REQUIRE_MESSAGE(user.AnswerBox(box), user.why);
            else if (user.Pane(1) == L"This trick is over")
                program.Click(5, 300);
        }
        CHECK(user.dogQuestions == 1);
        // Yes: the card goes to the table.
        const DWORD played = GetTickCount();
        while (GetTickCount() - played < 5000 && dog.CountOf(dog.hand) != 0)
            Sleep(20);
        CHECK(dog.CountOf(dog.hand) == 0);
        CHECK(QuitMidGame(program) == 0);
    }
    DeleteFileW(OptionsPath().c_str());
}
