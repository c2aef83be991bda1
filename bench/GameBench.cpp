// The whole-game benchmark: times whole seeded games of every game in the
// program's table (program/GameTable.cpp), every seat played by the
// computer's choice and without delays, in the program's own objects (the
// application object, a hidden main window, a status bar of four panes, the
// card renderer) and without the test harness's checks after every tick.
//
//   GameBench [--seeds N] [--first SEED] [--game NAME]
//
// Prints one line per game: the median, the least and the most milliseconds
// of a whole game over the seeds (the first, ..., the first + N - 1), and the
// median number of ticks. A game that does not end within its tick cap is
// reported as such and makes the exit code 1.
#include "app/GameRegistry.h"
#include "framework/CardGame.h"
#include "framework/GameTexts.h"
#include "framework/Card.h"
#include "framework/Player.h"
#include "games/table/War.h"
#include "lib/LwApp.h"
#include "lib/LwStatusBar.h"
#include "program/GameTable.h"
#include "support/GameHarness.h"

#include <utility>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

constexpr int kTickCap = 200000;

double Now()
{
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// What the program's loop does between two ticks with nothing on the screen.
void DispatchPending()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The user's seat plays by the computer's choice on his turn, as a user who
// lets the computer choose would. A game whose user acts otherwise (War's
// user puts down cards and takes won battles by clicking, on no turn of
// his) has its user's moves here, one line in kUsers for each such game.
void PlayTheTurn(CardGame& game)
{
    const GameState state = game.GetState();
    if (game.IsBusy() || (state != kStateBidding && state != kStatePlaying) || game.GetDelay() > 1)
        return;
    const unsigned seat = game.GetPosition();
    const Player* player = game.GetSeat(seat);
    if (!player || game.GetTurn() != seat || player->MoveCount() != 0)
        return;
    if (state == kStateBidding)
        game.ComputerBid(seat);
    else
        game.ComputerPlay(seat);
}

void ClickLikeAWarPlayer(CardGame& game)
{
    auto& war = static_cast<War&>(game);
    if (war.GetState() != kStatePlaying || war.IsBusy())
        return;
    const unsigned me = war.GetPosition();
    const unsigned other = war.GetOpponent();
    if (war.GetNeedCards(me) > 0) {
        war.OnCardClicked(war.GetSeat(me)->TopCard());
        return;
    }
    const Card* mine = war.GetCurrent(me).TopCard();
    const Card* theirs = war.GetCurrent(other).TopCard();
    if (war.GetNeedCards(other) == 0 && mine && theirs && mine->rank > theirs->rank)
        war.TryTakeCards();
}

struct User {
    const wchar_t* game;
    void (*act)(CardGame& game);
};
const User kUsers[] = {
    {L"War", &ClickLikeAWarPlayer},
};

void (*UserOf(const GameEntry& entry))(CardGame&)
{
    for (const User& user : kUsers) {
        if (std::wstring(user.game) == entry.name())
            return user.act;
    }
    return &PlayTheTurn;
}

// Answers the game's message boxes as they come up: No to the next game,
// Yes or OK to anything else. It hooks only the activation of windows (the
// harness's answerer sees every message sent, which under Wine costs three
// server calls each, more than the game itself).
class Answers {
public:
    explicit Answers(std::wstring noTo) : noTo_(std::move(noTo))
    {
        current_ = this;
        hook_ = SetWindowsHookExW(WH_CBT, &Answers::Hook, nullptr, GetCurrentThreadId());
    }
    ~Answers()
    {
        if (hook_)
            UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;

    bool SaidNo() const { return saidNo_; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_ACTIVATE && current_) {
            const HWND window = reinterpret_cast<HWND>(wParam);
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            if (std::wstring(name) == L"#32770")
                current_->Answer(window);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    void Answer(HWND dialog)
    {
        wchar_t text[1024] = {};
        GetDlgItemTextW(dialog, 0xFFFF, text, 1024);
        int button = IDCANCEL;
        if (noTo_ == text && GetDlgItem(dialog, IDNO)) {
            button = IDNO;
            saidNo_ = true;
        } else {
            for (int id : {IDYES, IDOK}) {
                if (GetDlgItem(dialog, id)) {
                    button = id;
                    break;
                }
            }
        }
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
    }

    static Answers* current_;
    std::wstring noTo_;
    HHOOK hook_ = nullptr;
    bool saidNo_ = false;
};

Answers* Answers::current_ = nullptr;

struct Result {
    bool ended = false;
    double ms = 0;
    int ticks = 0;
};

// One whole game from a seed, on a table made for it.
Result PlayOne(const GameEntry& entry, GameTable& table, const LwLibrary::LwApp& texts, unsigned seed)
{
    Result result;
    std::unique_ptr<CardGame> game(entry.create(&table.statusBar, table.main.Get(), &table.renderer));
    if (!game)
        return result;
    std::wstring folder;
    game->SetDataDirectory(table.app.GetUserDataFolder(folder));
    game->SetHallOfFameDirectory(table.app.GetCommonDataFolder(folder));
    game->SetComputerDelay(0);
    game->SetSoundEnabled(false);
    // The seats as the shell sets them up for an offline game: the user in
    // seat 0, computer players around him.
    static const wchar_t* const kNames[4] = {L"Card Shark", L"Alfred", L"Betty", L"Charles"};
    game->SetPosition(0);
    for (unsigned seat = 0; seat < game->GetPlayerCount() && seat < 4; ++seat)
        game->SetPlayer(seat, kNames[seat], seat != 0);
    game->LayoutTable(0);

    // The game is over when it offers the next one; the answer is no.
    Answers answers(texts.GetResString(kTextNewGameQuestion));
    void (*user)(CardGame&) = UserOf(entry);
    const double start = Now();
    game->StartOnlineGame(seed, true);
    while (!answers.SaidNo() && result.ticks < kTickCap) {
        user(*game);
        game->Tick();
        // What the program's loop would find between the ticks, looked for
        // now and then (each look is a call to the server).
        if (++result.ticks % 16 == 0)
            DispatchPending();
    }
    result.ms = Now() - start;
    result.ended = answers.SaidNo();

    return result;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

std::string Narrow(const wchar_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out.push_back(*text < 128 ? static_cast<char>(*text) : '?');
    return out;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    unsigned seeds = 7;
    unsigned first = 1;
    std::wstring only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::wstring option = argv[i];
        if (option == L"--seeds")
            seeds = static_cast<unsigned>(std::wcstoul(argv[i + 1], nullptr, 10));
        else if (option == L"--first")
            first = static_cast<unsigned>(std::wcstoul(argv[i + 1], nullptr, 10));
        else if (option == L"--game")
            only = argv[i + 1];
    }
    if (seeds == 0)
        seeds = 1;

    LwLibrary::LwAppConsole texts(2001, 2000, 2002);
    std::printf("Whole games, every seat the computer's choice, no delays: %u seeds from %u\n", seeds, first);
    std::printf("%-16s %9s %9s %9s %9s\n", "game", "median ms", "min ms", "max ms", "ticks");
    int status = 0;
    for (const GameEntry& entry : VantrelGameTable()) {
        if (!only.empty() && only != entry.name())
            continue;
        // They are dealt by the program on a smart card, which is not here.
        if (IsSmartCardGame(entry.id())) {
            std::printf("%-16s played on a smart card: not timed\n", Narrow(entry.name()).c_str());
            continue;
        }
        std::vector<double> times;
        std::vector<double> ticks;
        bool ended = true;
        for (unsigned seed = first; seed < first + seeds; ++seed) {
            GameTable table;
            const Result result = PlayOne(entry, table, texts, seed);
            if (!result.ended) {
                std::printf("%-16s seed %u: no end after %d ticks\n", Narrow(entry.name()).c_str(), seed, result.ticks);
                ended = false;
                break;
            }
            times.push_back(result.ms);
            ticks.push_back(result.ticks);
        }
        if (!ended) {
            status = 1;
            continue;
        }
        std::printf("%-16s %9.1f %9.1f %9.1f %9.0f\n", Narrow(entry.name()).c_str(), Median(times),
                    *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()),
                    Median(ticks));
        std::fflush(stdout);
    }
    return status;
}
