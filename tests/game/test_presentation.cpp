// What the user sees of a game besides the cards: the turn line, tooltips,
// the Scores and Tricks windows, the seat layout tables, spread hands, the
// game's message boxes under the busy guard, the deal count and the rules page.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "HighCard.h"
#include "lib/LwHTML2RTF.h"
#include "lib/LwMemoryDC.h"
#include "support/WideText.h"

#include <commctrl.h>

#include <cstring>
#include <string>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// Seat 0 local, seat 2 a remote person named "Card Shark".
struct TurnTable {
    TurnTable()
    {
        // The game is started first and seat 2 named afterwards, so the name belongs to a hand
        // already in play.
        t->StartOnlineGame(8, true);
        t->SetPlayer(2, L"Card Shark", false);
        answers.TopUp();
    }
    // Declared before answers, so it outlives it: members are destroyed in reverse order.
    HighCardTable t;
    AutoAnswer answers;
};

// A white bitmap to draw the score windows into.
struct Canvas {
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 200;
    Canvas() : screen(nullptr)
    {
        // The bitmap is made to match the screen's DC, so screen has to be set up first. The order
        // of the members below ensures that, and also that the buffer goes before the screen DC.
        buffer = LwMemoryDC::Create(screen.Get(), RECT{0, 0, kWidth, kHeight}, RGB(255, 255, 255));
    }
    HDC Dc() const { return buffer->GetDC(); }
    // Any pixel that isn't pure white counts, smoothed edges of letters included. GetPixel returns
    // CLR_INVALID outside the bitmap, which would count as ink too, so the coordinates must stay
    // within 200 by 200.
    bool Ink(int x, int y) const { return GetPixel(Dc(), x, y) != RGB(255, 255, 255); }
    // Any ink in the rectangle.
    bool InkIn(int left, int top, int right, int bottom) const
    {
        // The right and bottom edges are not included, as in a Win32 RECT.
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                if (Ink(x, y))
                    return true;
            }
        }
        return false;
    }
    LwWindowDC screen;
    std::unique_ptr<LwMemoryDC> buffer;
};

std::wstring TextOf(HWND window)
{
    return WindowText(window);
}

// A game whose rules page is a resource of the test module.
class RulesGame : public HighCard {
public:
    using HighCard::HighCard;
    int GetRulesResourceId() const override { return rulesId; }
    // A plain field, so that a test can switch to another page between two calls of ShowRules.
    int rulesId = 9299;
};

} // namespace

TEST_CASE("The turn line in status pane 1")
{
    struct Case {
        const char* name;
        unsigned turn;
        GameState state;
        bool isLead;
        unsigned played;
        const wchar_t* text;
    };
    // A lead is called a lead only while no card has been played; with playedCount at 1 the same
    // flag gives "play". In bidding the flag has no effect, as the remote bid shows. States in
    // which nobody is to act give an empty line.
    const Case cases[] = {
        {"local bid", 0, kStateBidding, false, 0, L"It is your turn to bid"},
        {"local lead", 0, kStatePlaying, true, 0, L"It is your turn to lead"},
        {"local lead after a card", 0, kStatePlaying, true, 1, L"It is your turn to play"},
        {"local play", 0, kStatePlaying, false, 0, L"It is your turn to play"},
        {"remote bid", 2, kStateBidding, true, 0, L"It is Card Shark's turn to bid"},
        {"remote lead", 2, kStatePlaying, true, 0, L"It is Card Shark's turn to lead"},
        {"remote lead after a card", 2, kStatePlaying, true, 1, L"It is Card Shark's turn to play"},
        {"remote play", 2, kStatePlaying, false, 0, L"It is Card Shark's turn to play"},
        {"local, hand over", 0, kStateHandOver, true, 0, L""},
        {"remote, trick complete", 2, kStateTrickComplete, false, 0, L""},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        TurnTable tt;
        HighCard& game = *tt.t;
        // The old text shows that the pane is really written, also in the last two rows, where it
        // must be emptied.
        tt.t.table.statusBar.SetText(1, L"old");
        game.TURN = c.turn;
        game.STATUS = c.state;
        game.tracker.playedCount = c.played;
        // The second argument picks the place: false writes to the status pane, true opens a
        // message box.
        game.ShowTurnStatus(c.isLead, false);
        CHECK(tt.t.table.Pane(1) == c.text);
        CHECK(tt.answers.AskedDialogs().empty());
    }
}

TEST_CASE("The turn as a message")
{
    TurnTable tt;
    HighCard& game = *tt.t;
    tt.t.table.statusBar.SetText(1, L"kept");
    game.STATUS = kStatePlaying;
    game.tracker.playedCount = 0;
    game.TURN = 0;
    game.ShowTurnStatus(true, true);
    game.TURN = 2;
    game.ShowTurnStatus(false, true);
    game.STATUS = kStateHandOver;
    // In this state the text is empty, so no box may open; the count of two dialogs below depends
    // on it.
    game.ShowTurnStatus(false, true); // nothing to say
    // As a message, the text goes to the dialog alone and the status pane keeps what it had.
    CHECK(tt.t.table.Pane(1) == L"kept");
    REQUIRE(tt.answers.AskedDialogs().size() == 2);
    CHECK(tt.answers.AskedDialogs()[0].text == L"It is your turn to lead");
    CHECK(tt.answers.AskedDialogs()[0].caption == L"Vantrel");
    CHECK(tt.answers.AskedDialogs()[1].text == L"It is Card Shark's turn to play");
    // The busy flag has been released again after the boxes, so the loop can go on.
    CHECK_FALSE(game.IsBusy());
}

TEST_CASE("SetTurn writes the turn line; the first card of a trick turns a lead into a play")
{
    TurnTable tt;
    HighCard& game = *tt.t;
    // The flag marks the seat as leading the trick, and the line is written at once, without
    // waiting for a tick.
    game.SetTurn(2, true);
    CHECK(tt.t.table.Pane(1) == L"It is Card Shark's turn to lead");
    game.SetTurn(0, true);
    CHECK(tt.t.table.Pane(1) == L"It is your turn to lead");
    // The move is queued here and applied by the tick. That puts a card on the table and passes
    // the turn to seat 1, so the line now says "play" although the trick was opened with a lead.
    game.SubmitPlay(0, game.Seat(0).CardAt(0), false);
    game.Tick();
    CHECK(game.TURN == 1);
    CHECK(tt.t.table.Pane(1) == L"It is Seat 1's turn to play");
    // Takes no arguments, so it has to build the line from what the game has kept. The result must
    // be the same as the one written when the turn changed.
    game.RefreshTurnStatus();
    CHECK(tt.t.table.Pane(1) == L"It is Seat 1's turn to play");
}

TEST_CASE("Tooltip texts: card counts, scores and tricks, in bounded buffers")
{
    HighCardTable t(4, 13);
    t->StartOnlineGame(3, true);
    wchar_t text[kTooltipBufferChars] = {};

    struct Count {
        std::size_t cards;
        const wchar_t* text;
    };
    // Only a count of exactly one takes the singular; zero is written with the plural.
    const Count counts[] = {{0, L"0 cards"}, {1, L"1 card"}, {13, L"13 cards"}};
    for (const Count& c : counts) {
        CAPTURE(c.cards);
        Hand hand(&t.table.renderer, &t->App(), nullptr);
        // Borrows seat 1's cards for a hand of its own. The thirteen dealt cards are just enough
        // for the largest case, and seat 1 still counts 13 further down.
        for (std::size_t i = 0; i < c.cards; ++i)
            hand.AddCard(t->Seat(1).CardAt(i));
        CardGame::CardCountTooltipCallback(t.game.get(), text, &hand);
        CHECK(std::wstring(text) == c.text);
    }

    t->Seat(2).score = -5;
    t->Seat(2).tricks = 2;
    CardGame::HandTooltipCallback(t.game.get(), text, &t->Seat(2));
    CHECK(std::wstring(text) == L"Score: -5");
    // The same seat gives a longer text here: the hand's tooltip shows just the score, this call
    // adds the tricks.
    t->GetScoreTricksText(text, kTooltipBufferChars, t->Seat(2));
    CHECK(std::wstring(text) == L"Score: -5 - Tricks: 2");

    // Room for five characters and the terminator, so "Score: -5 - Tricks: 2" is cut to "Score".
    // The fill of # signs would show through if the terminator were missing.
    wchar_t small[6];
    std::wmemset(small, L'#', 6);
    t->GetScoreTricksText(small, 6, t->Seat(2));
    CHECK(std::wstring(small) == L"Score");
    // With a size of 0 not even a terminator may be written, so the text from the call before must
    // still be there.
    t->GetCardCountText(small, 0, t->Seat(2)); // no room: untouched
    CHECK(std::wstring(small) == L"Score");

    SUBCASE("A label's tooltip asks the game for the seat's score")
    {
        // The ANSI form of the request: the game produces wide text, which has to be converted
        // before lpszText is set.
        NMTTDISPINFOA narrow{};
        narrow.hdr.code = TTN_GETDISPINFOA;
        SendMessageW(t->Seat(2).GetLabel().GetWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&narrow.hdr));
        CHECK(std::string(narrow.lpszText) == "Score: -5");
    }
    SUBCASE("A hand's tooltip asks the game, also for the narrow request")
    {
        NMTTDISPINFOA narrow{};
        narrow.hdr.code = TTN_GETDISPINFOA;
        // Called directly, without a window message, because the hand handles the notification
        // itself. Both the narrow and the wide request must lead to the same text.
        t->Seat(1).OnNotify(&narrow.hdr);
        CHECK(std::string(narrow.lpszText) == "13 cards");
        NMTTDISPINFOW wide{};
        wide.hdr.code = TTN_GETDISPINFOW;
        t->Seat(1).OnNotify(&wide.hdr);
        CHECK(std::wstring(wide.lpszText) == L"13 cards");
    }
}

TEST_CASE("The Scores window: lines, headings and one row per seat")
{
    struct Case {
        const char* name;
        bool partnerships;
        int rowsWithNames;
    };
    const Case cases[] = {{"four seats", false, 4}, {"partnerships", true, 2}};
    for (const Case& c : cases) {
        CAPTURE(c.name);
        HighCardTable t;
        t->partnerships = c.partnerships;
        t->textColour = RGB(200, 0, 0);
        // Gives the seats 0, 10, 20 and 30 points, so a row with a score of zero is drawn too.
        for (unsigned seat = 0; seat < 4; ++seat)
            t->Seat(seat).score = static_cast<std::int32_t>(10 * seat);
        Canvas canvas;
        HDC dc = canvas.Dc();
        // Sets a text colour and a background mode the drawing has to change, and notes the pen.
        // The checks at the end can then tell whether all three were put back.
        SetTextColor(dc, RGB(1, 2, 3));
        SetBkMode(dc, OPAQUE);
        const HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
        t->DrawScores(dc, RECT{0, 0, Canvas::kWidth, Canvas::kHeight});

        // The underline of the headings, from x 5 to 195 at y 25.
        for (int x : {8, 50, 150, 192})
            CHECK(GetPixel(dc, x, 25) == RGB(200, 0, 0));
        // Three pixels beyond either end of the underline, which runs from 5 to 195, the bitmap
        // must still be white.
        CHECK_FALSE(canvas.Ink(2, 25));
        CHECK_FALSE(canvas.Ink(198, 25));
        // The middle line from y 5 to 45 + 20 per seat, as long for partnerships.
        for (int y : {8, 60, 120})
            CHECK(GetPixel(dc, 100, y) == RGB(200, 0, 0));
        CHECK_FALSE(canvas.Ink(100, 2));
        // For four seats the line ends at 45 + 4 * 20 = 125, so 120 is inked and 130 is blank.
        CHECK_FALSE(canvas.Ink(100, 130));
        // Headings above the underline, within their boxes.
        CHECK(canvas.InkIn(5, 5, 95, 23));
        CHECK(canvas.InkIn(105, 5, 195, 23));
        CHECK_FALSE(canvas.InkIn(0, 0, 200, 4));
        // Rows of 20 pixels from y 32, left of the middle line.
        for (int row = 0; row < 4; ++row) {
            CAPTURE(row);
            // Row 0 starts at 32 and row 3 at 92. Only 18 of the 20 pixels are searched, to keep
            // clear of the next row.
            const int top = 32 + 20 * row;
            // With partnerships only two rows are filled, so rows 2 and 3 must be blank on both
            // sides, although the middle line still runs past them.
            CHECK(canvas.InkIn(5, top, 95, top + 18) == (row < c.rowsWithNames));
            CHECK(canvas.InkIn(105, top, 195, top + 18) == (row < c.rowsWithNames));
        }
        CHECK_FALSE(canvas.InkIn(0, 140, 200, 200));
        // The DC is handed back as it came.
        CHECK(GetTextColor(dc) == RGB(1, 2, 3));
        CHECK(GetBkMode(dc) == OPAQUE);
        CHECK(GetCurrentObject(dc, OBJ_PEN) == pen);
    }
}

TEST_CASE("The Tricks window shows tricks under its own heading")
{
    HighCardTable t(2);
    for (unsigned seat = 0; seat < 2; ++seat) {
        // All scores are 0 while the tricks are 0 and 1, so the two windows differ in the number
        // for seat 1 and agree in the one for seat 0.
        t->Seat(seat).score = 0;
        t->Seat(seat).tricks = seat;
    }
    Canvas scores;
    Canvas tricks;
    t->DrawScores(scores.Dc(), RECT{0, 0, Canvas::kWidth, Canvas::kHeight});
    t->DrawTricks(tricks.Dc(), RECT{0, 0, Canvas::kWidth, Canvas::kHeight});
    // The same names on the left, another heading and other numbers on the right.
    auto columnDiffers = [&](int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                if (GetPixel(scores.Dc(), x, y) != GetPixel(tricks.Dc(), x, y))
                    return true;
            }
        }
        return false;
    };
    // Stops short of the middle line at x 100 and covers the full height, so the names and the
    // left heading must match pixel for pixel.
    CHECK_FALSE(columnDiffers(0, 0, 99, 200));
    CHECK(columnDiffers(105, 5, 195, 23));  // SCORE / TRICKS
    CHECK_FALSE(columnDiffers(105, 32, 195, 50)); // seat 0: 0 and 0
    CHECK(columnDiffers(105, 52, 195, 70));  // seat 1: 0 and 1
    CHECK_FALSE(scores.InkIn(5, 72, 95, 200)); // two rows
    CHECK(scores.Ink(100, 80));                // a middle line to 85
    CHECK_FALSE(scores.InkIn(0, 90, 200, 200));
}

TEST_CASE("Seat layout tables for compact and normal tables")
{
    HighCardTable t;
    const int h = t.table.H();
    auto sizeMain = [&](int height) {
        // Changes the height of the main window, which the layout looks at to choose between the
        // normal and the compact offsets.
        SetWindowPos(t.table.main.Get(), nullptr, 0, 0, 800, height, SWP_NOMOVE | SWP_NOZORDER);
    };
    struct Case {
        const char* name;
        unsigned kind;
        int windowHeight;
        std::vector<int> align;
        std::vector<int> hand;
    };
    // For kind 4 the limit lies between 600 and 601: at 600 the compact offsets apply, at 601 the
    // normal ones. Kind 5 has its own table, and kind 9 gets the same as kind 4.
    const Case cases[] = {
        {"kind 5", 5, 700, {4, 4, 1, 2}, {20, h + 50, 0, 40}},
        {"kind 4, 601 high", 4, 601, {4, 4, 2, 2}, {20, h + 50, h + 50, 40}},
        {"kind 4, 600 high", 4, 600, {4, 4, 2, 2}, {17, h + 33, h + 25, 22}},
        {"kind 4, 480 high", 4, 480, {4, 4, 2, 2}, {17, h + 33, h + 25, 22}},
        {"another kind, 601 high", 9, 601, {4, 4, 2, 2}, {20, h + 50, h + 50, 40}},
        {"kind 3 keeps position 3", 3, 700, {4, 1, 2, 99}, {30, 0, 30, 98}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        sizeMain(c.windowHeight);
        // Values that no layout uses, so an entry left unwritten stands out. For kind 3 the 99 and
        // 98 in the last place must survive, while the label offsets are replaced for every kind.
        t->seatAlign = {97, 97, 97, 99};
        t->seatHandOffset = {96, 96, 96, 98};
        t->seatLabelOffset = {95, 95, 95, 95};
        t->LayoutSeats(c.kind);
        CHECK(t->seatAlign == c.align);
        CHECK(t->seatHandOffset == c.hand);
        CHECK(t->seatLabelOffset == std::vector<int>{0, 0, 5, 0});
    }
}

TEST_CASE("Hands spread evenly over the table's width")
{
    HighCardTable t;
    const int w = t.table.W();
    RECT client{};
    GetClientRect(t.table.main.Get(), &client);
    const int width = client.right;
    BaseHand* hands[] = {&t->Seat(0), &t->Seat(1), &t->Seat(2), &t->Seat(3)};
    for (int margin : {0, 100}) {
        CAPTURE(margin);
        t->SpreadHands(hands, 4, kPlaceLeft | kPlaceSpread, margin);
        // The margin is taken off before the width is divided, then added to each offset. With a
        // width of 800, a margin of 100 and w at 75, a column is 175 wide; the first hand lies at
        // 50 + 100 = 150 and the next at 325.
        const int column = (width - margin) / 4;
        for (int i = 0; i < 4; ++i) {
            CAPTURE(i);
            CHECK(hands[i]->xFlags == (kPlaceLeft | kPlaceSpread));
            CHECK(hands[i]->xOffset == (column - w) / 2 + margin + i * column);
        }
    }
}

TEST_CASE("The game's message boxes hold the busy flag and carry the game's name")
{
    HighCardTable t;
    AutoAnswer answers;
    bool busyWhileAsked = false;
    // Runs while the box is open, the only moment at which the flag can be seen raised. A box with
    // a Yes button is answered No, any other with OK.
    answers.SetChoice([&](const std::wstring&, const std::wstring&, HWND dialog) {
        busyWhileAsked = t->IsBusy();
        return GetDlgItem(dialog, IDYES) ? IDNO : IDOK;
    });
    answers.TopUp();

    CHECK_FALSE(t->AskYesNo(L"Really?"));
    CHECK(busyWhileAsked);
    CHECK_FALSE(t->IsBusy());
    // Raised beforehand, the flag belongs to the caller, so the message box must not lower it when
    // it closes.
    t->Pause();
    t->ShowMessageById(9009);
    CHECK(t->IsBusy()); // a flag set before is left set
    t->Resume();
    t->ShowMessage(L"Hello");
    CHECK_FALSE(t->IsBusy());
    CHECK_FALSE(t->AskYesNoById(9000));
    REQUIRE(answers.AskedDialogs().size() == 4);
    const std::wstring texts[] = {L"Really?", L"This hand is over", L"Hello", L"Would you like to play a new game?"};
    for (std::size_t i = 0; i < 4; ++i) {
        CAPTURE(i);
        CHECK(answers.AskedDialogs()[i].caption == L"Vantrel");
        CHECK(answers.AskedDialogs()[i].text == texts[i]);
    }
}

TEST_CASE("The table shows the labels and the deal count, and leaves the busy flag alone")
{
    HighCardTable t(4, 3, 8);
    t->StartOnlineGame(5, true);
    t->GAME = 3;
    // The flag is set before the call and must still be set after it, since showing the table
    // doesn't end a pause.
    t->Pause();
    t->ShowTable();
    CHECK(t.table.Pane(0) == L"Deal 3 of 8");
    CHECK(t->IsBusy());
    for (unsigned seat = 0; seat < 4; ++seat)
        CHECK((GetWindowLongW(t->Seat(seat).GetLabel().GetWindow(), GWL_STYLE) & WS_VISIBLE) != 0);

    // A game of a single deal has no count worth showing, so the pane keeps the text it had.
    HighCardTable one(4, 3, 1);
    one.table.statusBar.SetText(0, L"kept");
    one->ShowTable();
    CHECK(one.table.Pane(0) == L"kept");
}

TEST_CASE("Score and trick windows are repainted when set")
{
    HighCardTable t;
    TestWindow scores(100, 100, true);
    TestWindow tricks(100, 100, true);
    PumpFor(50);
    t->SetScoresWindow(scores.Get());
    t->SetTricksWindow(tricks.Get());
    // Setting the windows may already have marked them for painting. Validating them clears that,
    // so an update region found below can only come from the start of the game.
    ValidateRect(scores.Get(), nullptr);
    ValidateRect(tricks.Get(), nullptr);
    t->StartOnlineGame(1, true);
    // Asked before any messages are pumped, because handling WM_PAINT would empty the update
    // region again.
    CHECK(GetUpdateRect(scores.Get(), nullptr, FALSE));
    CHECK(GetUpdateRect(tricks.Get(), nullptr, FALSE));
}

TEST_CASE("The rules page is read one byte per unit")
{
    HighCardTable t;
    std::wstring folder;
    t->App().GetProgramFolder(folder);
    const std::wstring module = folder + L"GameRules.dll";
    RulesGame game(t.table, 2);
    // The page is looked up in the module opened here, so without it the checks below would have
    // nothing to read.
    REQUIRE(game.App().OpenModule(module.c_str()));

    const std::wstring text = ReadRcDataText(game.App().GetResourceModule(), 9299);
    CHECK(text.size() == 57);
    // Each byte becomes the character of the same number: 0xE9 gives U+00E9, and 0x96 stays U+0096
    // instead of turning into the dash of code page 1252. The 57 units are thus also 57 bytes.
    CHECK(text.find(L"caf\u00E9 \u0096 game") != std::wstring::npos);
    // A resource that doesn't exist gives an empty text, not an error. ShowRules relies on the
    // same outcome further down.
    CHECK(ReadRcDataText(game.App().GetResourceModule(), 9201).empty());

    LwHTML2RTF view(false);
    REQUIRE(view.Create(t.table.main.Get(), 1, 0, 0, 300, 200));
    game.ShowRules(view);
    CHECK(TextOf(view.GetHwnd()).find(L"Rules of the caf\u00E9") != std::wstring::npos);
    // The view still holds the first page at this point. A missing page must empty it, so that the
    // rules of one game are not left standing under another.
    game.rulesId = 9201; // the base game's number: no such page
    game.ShowRules(view);
    CHECK(TextOf(view.GetHwnd()).empty());
    CHECK(t->GetRulesResourceId() == 9201);
}

TEST_CASE("The card sound plays only when on and never waits")
{
    HighCardTable t;
    t->SetSoundEnabled(true);
    const DWORD start = GetTickCount();
    // If each call waited for its sound to end, the waits for twenty of them would add up, and the
    // limit of two seconds would catch it.
    for (int i = 0; i < 20; ++i)
        t->PlayCardSound();
    t->SetSoundEnabled(false);
    t->PlayCardSound();
    // The difference of two unsigned tick counts stays right even if the counter wraps to zero
    // during the test.
    CHECK(GetTickCount() - start < 2000);
}
