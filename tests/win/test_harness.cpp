// ctest: RESOURCE_LOCK desktop
// The GUI harness itself: dialogs opened by product code are answered by the
// test's queue, and what they showed is recorded.
#include <doctest/doctest.h>

#include "lib/LwApp.h"
#include "support/GuiHarness.h"

using namespace LwLibrary;
using namespace TestSupport;

// Opens real message boxes through LwAppWindows and checks that a DialogAnswerer presses the right
// button and records what was shown. A message box blocks its caller, so each answer has to be
// queued before the call that opens the box. The last case tests the pumping helper, which waits
// for a condition while messages are handled.
TEST_CASE("Message boxes are answered from the test's queue")
{
    TestWindow main;
    LwAppWindows app(2001, 2000, 2002, main.Get());
    DialogAnswerer answers;

    answers.PressId(IDYES);
    CHECK(app.AskYesNo(L"Vantrel", L"Start again?"));
    // The button is found by its label, without regard to case or the "&" of its shortcut. The
    // record below shows it as IDNO.
    answers.PressText(L"no");
    CHECK_FALSE(app.AskYesNo(L"Vantrel", L"Really?"));
    answers.PressId(IDOK);
    app.ShowInfo(L"Scores", L"All done");

    REQUIRE(answers.SeenDialogs().size() == 3);
    CHECK(answers.SeenDialogs()[0].caption == L"Vantrel");
    CHECK(answers.SeenDialogs()[0].text == L"Start again?");
    CHECK(answers.SeenDialogs()[0].pressed == IDYES);
    CHECK(answers.SeenDialogs()[1].pressed == IDNO);
    CHECK(answers.SeenDialogs()[2].text == L"All done");
    CHECK(answers.UnexpectedCount() == 0);
    CHECK(answers.PendingAnswers() == 0);
}

TEST_CASE("Nested answerers answer each dialog once, the innermost first")
{
    TestWindow main;
    LwAppWindows app(2001, 2000, 2002, main.Get());
    DialogAnswerer outer;
    // This answer must still be waiting after the inner box has closed: the inner answerer takes
    // that dialog alone, and the outer one neither records it nor spends its answer.
    outer.PressId(IDNO);
    {
        DialogAnswerer inner;
        inner.PressId(IDYES);
        CHECK(app.AskYesNo(L"Vantrel", L"Inner?"));
        CHECK(inner.SeenDialogs().size() == 1);
        CHECK(inner.UnexpectedCount() == 0);
    }
    CHECK(outer.SeenDialogs().empty());
    CHECK_FALSE(app.AskYesNo(L"Vantrel", L"Outer?"));
    CHECK(outer.SeenDialogs().size() == 1);
    CHECK(outer.UnexpectedCount() == 0);
}

TEST_CASE("A dialog nobody expected is cancelled and counted, never left hanging")
{
    TestWindow main;
    LwAppWindows app(2001, 2000, 2002, main.Get());
    DialogAnswerer answers;

    CHECK_FALSE(app.AskYesNo(L"Vantrel", L"Unasked"));
    answers.PressText(L"Maybe"); // no such button: cancelled too, and counted
    CHECK_FALSE(app.AskYesNo(L"Vantrel", L"Wrong answer"));
    CHECK(answers.UnexpectedCount() == 2);
    REQUIRE(answers.SeenDialogs().size() == 2);
    // A Yes/No box has no Cancel button, so cancelling it is recorded as No, and AskYesNo returns
    // false.
    CHECK(answers.SeenDialogs()[0].pressed == IDNO);
}

TEST_CASE("An action runs on the initialised dialog before the click")
{
    TestWindow main;
    LwAppWindows app(2001, 2000, 2002, main.Get());
    DialogAnswerer answers;
    std::wstring yesText;
    // The label has to be read while the dialog is still open, since its controls are gone once
    // the click closes it.
    answers.Act([&](HWND dialog) { yesText = WindowText(GetDlgItem(dialog, IDYES)); }, IDYES);
    CHECK(app.AskYesNo(L"Vantrel", L"Look first"));
    CHECK(yesText == L"&Yes");
}

TEST_CASE("Pumping waits for a condition without spinning and gives up at the time-out")
{
    TestWindow main;
    // Posted, not sent: the command waits in the queue and is counted only if PumpUntil really
    // dispatches messages.
    PostMessageW(main.Get(), WM_COMMAND, MAKEWPARAM(77, 0), 0);
    CHECK(PumpUntil([&] { return main.CountCommands(77) == 1; }, 2000));

    const DWORD start = GetTickCount();
    CHECK_FALSE(PumpUntil([] { return false; }, 200));
    // GetTickCount moves in steps of about 10 to 16 ms, so a wait of 200 ms can measure slightly
    // less. The unsigned subtraction stays right even if the counter wraps.
    CHECK(GetTickCount() - start >= 190);
}
