// The daily step against the web server: what is fetched, when it is shown,
// what the registry keeps, and that the start never waits for the server.
// The registry values are the program's own, in the web tests' prefix.
// ctest: SERVER web --root update-web/hint
// ctest: RESOURCE_LOCK loopback-web
// ctest: RESOURCE_LOCK desktop
// ctest: ENVIRONMENT VANTREL_PREFIX=wine-web
#include "online/DailyHint.h"

#include "dialogs/DialogScript.h"
#include "lib/LwApp.h"
#include "lib/LwRegistry.h"
#include "online/LwXfer.h"
#include "support/GuiHarness.h"
#include "support/TestFiles.h"
#include "support/WideText.h"
#include "update/UpdateTest.h"
#include "xfer/WebTest.h"

#include <doctest/doctest.h>

#include <windows.h>
#include <richedit.h>

#include <string>
#include <vector>

using namespace VantrelHint;
using namespace TestSupport;
using namespace XferTest;

namespace {

// The registry outlives a test, so these are deleted around each World. A further value kept by
// the daily step has to be added here, or it would carry over into the next case.
const wchar_t* const kValues[] = {L"HintShow", L"LastHint", L"HintDate"};

// When the key does not exist the open fails and there is nothing to clear. A value that is not
// there is no error either, as the result of the delete is ignored.
void ClearRegistry()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Brindlemoor\\Vantrel", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        for (const wchar_t* name : kValues)
            RegDeleteValueW(key, name);
        RegCloseKey(key);
    }
}

// A value that cannot be read comes back as "(none)", which lets a check tell a missing value from
// an empty one or from "0".
std::wstring Stored(const wchar_t* name)
{
    LwLibrary::LwRegistry registry(L"Brindlemoor");
    std::wstring out;
    return registry.ReadString(L"Vantrel", name, out) ? out : L"(none)";
}

void Store(const wchar_t* name, const wchar_t* value)
{
    LwLibrary::LwRegistry registry(L"Brindlemoor");
    REQUIRE(registry.WriteString(L"Vantrel", name, value));
}

// The message goes in unescaped, so a caller that wants markup in it must write the entities
// itself, as in "&lt;b&gt;".
std::string Hint(const std::string& message, const std::string& date)
{
    return "<POPUP>\r\n<REGISTERED>\r\n<MESSAGE>" + message + "</MESSAGE>\r\n<DATE>" + date +
           "</DATE>\r\n</REGISTERED>\r\n</POPUP>\r\n";
}

// One run of the step with its own web root, main window and empty registry. The member order
// matters: app takes the handle of main, so main is built first, and the hint, declared after
// both, is destroyed before them.
struct World {
    World() : root(UpdateTest::FreshWebRoot(L"hint")) { ClearRegistry(); }
    ~World() { ClearRegistry(); }
    void Serve(const std::string& file) { REQUIRE(WriteAllBytes(root + L"popup.xml", file)); }
    // Replaces any earlier hint but leaves the registry alone, so calling it twice on one World
    // acts as a second program start on the same day. It must come before Finish and Requests,
    // which rely on the hint and the mark set here.
    DailyHint& Make(const std::wstring& path = L"/popup.xml")
    {
        hint = std::make_unique<DailyHint>(app, WebUrl(path));
        // The day is fixed so that the stored text is known. LastHint holds day, month and year:
        // 17 March 2031 is "17032031", and "16032031" is the day before.
        hint->SetToday(2031, 3, 17);
        // Requests logged up to here belong to earlier runs; Requests() returns only the later
        // ones.
        mark = RequestLog().size();
        return *hint;
    }
    // Until the step has ended (the dialog, when it shows, is answered meanwhile).
    DailyHint::Outcome Finish()
    {
        // If the step does not end within the limit, the outcome returned is still Running, so the
        // caller's check fails instead of the test hanging.
        PumpUntil([&] { return hint->GetOutcome() != DailyHint::Outcome::Running; }, 15000);
        return hint->GetOutcome();
    }
    std::vector<std::string> Requests() const { return RequestsSince(mark); }

    TestWindow main{640, 480, true, L"Vantrel"};
    LwLibrary::LwAppWindows app{2001, 2000, 2002, main.Get()};
    std::wstring root;
    std::unique_ptr<DailyHint> hint;
    std::size_t mark = 0;
};

std::wstring ViewText(HWND view)
{
    // One more than the length, for the terminator GetWindowTextW writes. The text is then cut to
    // the count really copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(view)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(view, &text[0], static_cast<int>(text.size()))));
    return text;
}

// False also when the word is not in the view, so a check that a word is plain means something
// only together with a check of the text. The word stays selected afterwards.
bool IsBold(HWND view, const std::wstring& word)
{
    const std::wstring text = ViewText(view);
    const std::size_t at = text.find(word);
    if (at == std::wstring::npos)
        return false;
    // Rich edit 2.0 and later counts a line break as one character where the window text has two,
    // so this offset fits only a word with no line break before it.
    SendMessageW(view, EM_SETSEL, at, at + word.size());
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    SendMessageW(view, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    // For a selection of mixed weight the control leaves CFM_BOLD out of the mask, so the word
    // counts as bold only when all of it is.
    return (format.dwMask & CFM_BOLD) && (format.dwEffects & CFE_BOLD);
}

const std::vector<std::string> kOneGet = {"GET /popup.xml"};

} // namespace

TEST_CASE("once a day and only while hints are on; a message outside REGISTERED or already seen shows nothing")
{
    REQUIRE(WebPort() > 0);
    struct Case {
        const char* name;
        const wchar_t* show;     // "HintShow" before (null: none)
        const wchar_t* last;     // "LastHint" before
        const wchar_t* seen;     // "HintDate" before
        std::string file;
        DailyHint::Outcome outcome;
        std::vector<std::string> requests;
        // A skipped check leaves the stored day as it was. A fetch that brings nothing new still
        // stores today, so the server is not asked again that day.
        std::wstring lastAfter;
    };
    // The date acts as a mark for telling messages apart and need not be a real date: a stored
    // "d1" lets "d2" show, a stored "d2" does not.
    const std::string fresh = Hint("Welcome", "d2");
    const Case cases[] = {
        {"hints off", L"0", L"01012031", nullptr, fresh, DailyHint::Outcome::NotChecked, {}, L"01012031"},
        {"already checked today", nullptr, L"17032031", nullptr, fresh, DailyHint::Outcome::NotChecked, {},
         L"17032031"},
        {"checked yesterday", L"1", L"16032031", L"d1", fresh, DailyHint::Outcome::Shown, kOneGet, L"17032031"},
        {"a damaged last day", nullptr, L"x", nullptr, fresh, DailyHint::Outcome::Shown, kOneGet, L"17032031"},
        {"outside REGISTERED", nullptr, nullptr, nullptr,
         "<POPUP><MESSAGE>Hi</MESSAGE><DATE>d3</DATE><REGISTERED></REGISTERED></POPUP>",
         DailyHint::Outcome::NothingNew, kOneGet, L"17032031"},
        {"the date already seen", nullptr, nullptr, L"d2", fresh, DailyHint::Outcome::NothingNew, kOneGet, L"17032031"},
        {"an empty message", nullptr, nullptr, nullptr, Hint("", "d4"), DailyHint::Outcome::NothingNew, kOneGet,
         L"17032031"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        // Built inside the loop and before the Store calls, because its constructor clears the
        // registry.
        World world;
        world.Serve(c.file);
        if (c.show)
            Store(L"HintShow", c.show);
        if (c.last)
            Store(L"LastHint", c.last);
        if (c.seen)
            Store(L"HintDate", c.seen);
        DailyHint& hint = world.Make();
        DialogAnswerer answers;
        std::wstring dateWhenOpen;
        // An answer is prepared only where a dialog is expected. It reads HintDate while the
        // dialog is still open, which shows that the value was written beforehand and not on
        // closing.
        if (c.outcome == DailyHint::Outcome::Shown)
            answers.Act([&](HWND) { dateWhenOpen = Stored(L"HintDate"); }, IDOK);
        hint.Start();
        CHECK(world.Finish() == c.outcome);
        // Gives a stray dialog or a second request time to turn up before they are counted.
        PumpFor(100);
        CHECK(world.Requests() == c.requests);
        CHECK(Stored(L"LastHint") == c.lastAfter);
        CHECK(answers.UnexpectedCount() == 0);
        CHECK(answers.SeenDialogs().size() == (c.outcome == DailyHint::Outcome::Shown ? 1u : 0u));
        if (c.outcome == DailyHint::Outcome::Shown) {
            // Stored before the dialog opened.
            CHECK(dateWhenOpen == L"d2");
            CHECK(Stored(L"HintShow") == (c.show ? c.show : L"(none)"));
        }
    }
    // A second start on the same day fetches nothing.
    World world;
    world.Serve(Hint("Again", "d9"));
    DialogAnswerer answers;
    answers.PressId(IDOK);
    world.Make().Start();
    CHECK(world.Finish() == DailyHint::Outcome::Shown);
    // The same World, so the day stored by the first start is still there. Make moves the mark, so
    // the empty list below speaks of this second start alone.
    world.Make().Start();
    CHECK(world.Finish() == DailyHint::Outcome::NotChecked);
    CHECK(world.Requests().empty());
}

TEST_CASE("the dialog: the message as rich text, bold and accents from the file, Hide these messages turns hints off")
{
    REQUIRE(WebPort() > 0);
    struct Case {
        const char* screenshot;
        bool hide;
    };
    const Case cases[] = {{"hint_dialog", false}, {nullptr, true}};
    for (const Case& c : cases) {
        World world;
        // Two layers: reading the XML turns "&lt;b&gt;" into a bold tag and "&amp;amp;" style
        // entities into their characters, then the tag becomes formatting. The accent is the
        // single byte E9. The space after it also ends the hex escape, which would otherwise take
        // in any hex digits that followed.
        world.Serve(Hint("&lt;b&gt;New&lt;/b&gt; games at the caf\xE9 &amp; more", "20310317"));
        DailyHint& hint = world.Make();
        DialogAnswerer answers;
        std::wstring caption, text, check, close;
        bool bold = false, plain = true, readOnly = false;
        RECT view{}, client{}, button{}, box{};
        // The script runs while the dialog is open and copies what it finds into the locals above.
        // The checks come after Finish, when the window no longer exists.
        DialogTest::DialogScript script(
            answers,
            [&](HWND dialog) {
                caption = WindowText(dialog);
                HWND richText = GetDlgItem(dialog, kViewId);
                text = ViewText(richText);
                bold = IsBold(richText, L"New");
                plain = !IsBold(richText, L"games");
                readOnly = (GetWindowLongW(richText, GWL_STYLE) & ES_READONLY) != 0;
                check = WindowText(GetDlgItem(dialog, kHideCheckId));
                close = WindowText(GetDlgItem(dialog, IDOK));
                GetClientRect(dialog, &client);
                auto place = [&](int id, RECT& out) {
                    // Brought into the dialog's client coordinates, so the places can be compared
                    // with its client rectangle.
                    GetWindowRect(GetDlgItem(dialog, id), &out);
                    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&out), 2);
                };
                place(kViewId, view);
                place(IDOK, button);
                place(kHideCheckId, box);
                // IsBold left a word selected; the selection is dropped so that it does not show
                // in the screenshot.
                SendMessageW(richText, EM_SETSEL, 0, 0);
                if (c.screenshot)
                    TakeScreenshot(c.screenshot);
                // This sets the box without a click notification, so the choice has to be taken
                // from the box when the dialog closes.
                if (c.hide)
                    CheckDlgButton(dialog, kHideCheckId, BST_CHECKED);
            },
            IDOK);
        hint.Start();
        CHECK(world.Finish() == DailyHint::Outcome::Shown);
        CHECK(caption == L"Vantrel");
        CHECK(text == L"New games at the caf\u00E9 & more");
        CHECK(bold);
        CHECK(plain);
        CHECK(readOnly);
        CHECK(check == L"&Hide these messages");
        CHECK(close == L"Close");
        // The view 10 pixels in, 20 narrower and 55 lower than the client
        // area; the check box and Close below it, inside the dialog.
        CHECK(view.left == 10);
        CHECK(view.top == 10);
        CHECK(view.right == client.right - 10);
        // The top is at 10 and the height is 55 less than the client area, so the bottom lies 45
        // above its edge: with a client height of 300 the view runs from 10 to 255.
        CHECK(view.bottom == client.bottom - 45);
        CHECK(box.top >= view.bottom);
        CHECK(button.top >= view.bottom);
        CHECK(button.bottom <= client.bottom);
        CHECK(button.right <= client.right);
        CHECK(box.left < button.left);
        CHECK(Stored(L"HintShow") == (c.hide ? L"0" : L"(none)"));
        CHECK(Stored(L"HintDate") == L"20310317");
    }
}

TEST_CASE("a failed, oversized, cut or late file shows nothing, and the start never waits for the server")
{
    REQUIRE(WebPort() > 0);
    struct Case {
        const char* name;
        std::wstring path;
        DailyHint::Outcome outcome;
    };
    // A transfer that goes wrong is Failed: a bad status, too many bytes, or 1000 bytes sent of
    // 3000. A file that arrives whole but cannot be used counts as NothingNew.
    const Case cases[] = {
        {"404", L"/missing.xml", DailyHint::Outcome::Failed},
        {"another status", L"/test/status/code/500/bytes/100", DailyHint::Outcome::Failed},
        {"over 64 KiB", L"/big.xml", DailyHint::Outcome::Failed},
        {"exactly 64 KiB", L"/limit.xml", DailyHint::Outcome::Shown},
        {"a cut body", L"/test/cut/bytes/3000/send/1000", DailyHint::Outcome::Failed},
        {"a damaged file", L"/damaged.xml", DailyHint::Outcome::NothingNew},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        World world;
        // A good hint padded past the limit, and one that fills it exactly.
        std::string good = Hint("Big news", "b1");
        // Spaces after the closing tag leave the message as it is, so size alone decides: this
        // file has exactly kMaxHintBytes and shows, and one space more makes it fail.
        std::string limit = good + std::string(kMaxHintBytes - good.size(), ' ');
        REQUIRE(WriteAllBytes(world.root + L"big.xml", limit + " "));
        REQUIRE(WriteAllBytes(world.root + L"limit.xml", limit));
        REQUIRE(WriteAllBytes(world.root + L"damaged.xml", good.substr(0, good.size() / 2)));
        DailyHint& hint = world.Make(c.path);
        DialogAnswerer answers;
        if (c.outcome == DailyHint::Outcome::Shown)
            answers.PressId(IDOK);
        hint.Start();
        CHECK(world.Finish() == c.outcome);
        CHECK(answers.UnexpectedCount() == 0);
        CHECK(answers.SeenDialogs().size() == (c.outcome == DailyHint::Outcome::Shown ? 1u : 0u));
        // Exactly one request even after a failure: the step does not try again.
        CHECK(world.Requests().size() == 1u);
    }

    // The server takes the request and answers nothing: Start returns at
    // once, nothing shows meanwhile, and a file after the limit is dropped.
    World world;
    world.Serve(Hint("Slow", "s1"));
    // The key ties the stalled request to the one that releases it. The process id keeps another
    // run of the test from using the same key.
    const std::wstring key = L"hint" + std::to_wstring(GetCurrentProcessId());
    DailyHint& hint = world.Make(L"/test/stall/key/" + key);
    DialogAnswerer answers;
    const DWORD before = GetTickCount();
    hint.Start();
    // The unsigned difference stays right even when the tick count wraps to zero between the two
    // readings.
    CHECK(GetTickCount() - before < 500);
    CHECK(hint.GetOutcome() == DailyHint::Outcome::Running);
    PumpFor(500);
    CHECK(hint.GetOutcome() == DailyHint::Outcome::Running);
    std::string released;
    DWORD error = 0;
    // A second request with the same key lets the stalled one go, and the step then ends as Failed
    // without a dialog.
    CHECK(LwLibrary::LwHttpGet(L"test", WebUrl(L"/test/release/key/" + key).c_str(), 100, released, error));
    CHECK(world.Finish() == DailyHint::Outcome::Failed);
    CHECK(answers.SeenDialogs().empty());

    World late;
    late.Serve(Hint("Late", "l1"));
    DailyHint& slow = late.Make(L"/test/slow/bytes/100/parts/2/pause/800");
    // Set before Start. The pause of 800 between the two parts is by itself longer than this limit
    // of 300, so the file arrives too late however fast the rest is.
    slow.SetArrivalLimit(300);
    slow.Start();
    CHECK(late.Finish() == DailyHint::Outcome::Late);
}

namespace {

// A window timer repeats, so it is stopped first. The posted command then closes the box as a
// click on OK would.
void CALLBACK CloseBoxLater(HWND box, UINT, UINT_PTR id, DWORD)
{
    KillTimer(box, id);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

} // namespace

TEST_CASE("a hint waits for the main window to show and for a message box to close")
{
    REQUIRE(WebPort() > 0);
    World world;
    world.Serve(Hint("Patient", "p1"));
    ShowWindow(world.main.Get(), SW_HIDE);
    DailyHint& hint = world.Make();
    DialogAnswerer answers;
    // The first answer is for the message box: it only starts a timer, which closes the box after
    // 700 ms. The second is for the hint, so the order of these two lines must match the order in
    // which the windows open.
    answers.Act([](HWND box) { SetTimer(box, 1, 700, &CloseBoxLater); }, 0);
    answers.PressId(IDOK);
    hint.Start();
    // The file comes while the window is hidden: nothing shows.
    PumpFor(800);
    CHECK(hint.GetOutcome() == DailyHint::Outcome::Running);
    CHECK(answers.SeenDialogs().empty());
    // Then a message box of the program's is open for a while: the hint
    // waits behind it.
    ShowWindow(world.main.Get(), SW_SHOW);
    // MessageBoxW runs its own message loop until the box closes, so the hint's messages are
    // handled meanwhile and it could open too early. The count of one dialog right after the call
    // shows that it did not.
    MessageBoxW(world.main.Get(), L"Busy", L"Vantrel", MB_OK);
    CHECK(answers.SeenDialogs().size() == 1u);
    CHECK(world.Finish() == DailyHint::Outcome::Shown);
    REQUIRE(answers.SeenDialogs().size() == 2u);
    CHECK(answers.SeenDialogs()[0].text == L"Busy");
    CHECK(answers.UnexpectedCount() == 0);
}
