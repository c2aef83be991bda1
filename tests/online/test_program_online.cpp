// The real program online, driven as a user would, against the game server
// on War's port with a virtual person as the other player: Join with and
// without a stored login, the login dialogs' checks, Change Login accepted
// and refused, a refused login, the chat both ways, Quit online and the
// server's shutdown (last: it ends the server).
// ctest: SERVER game --games 18
// ctest: RESOURCE_LOCK port53978
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "OnlineApp.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/ServerControl.h"
#include "support/WideText.h"

#include <windows.h>

#include <string>

using namespace TestSupport;

namespace {

// Starts the real program as a process of its own, posts commands to its windows and compares the
// outcome on three sides: its toolbar and dialogs, its stored options, and the server's log and
// frames. OnlineProgram ties the server's control link, the program and the virtual persons
// together for one case. The helpers above it poll with time limits, because the program runs on
// its own time. The cases share one server, so a renamed account stays renamed, and the shutdown
// has to come last.
constexpr unsigned kWar = 18;
// War's port: the program's stored game.
const wchar_t kWarGame[] = L"<GAME>18</GAME>\r\n";
// SHA-256 of the passwords as the server's log shows them.
const char kAlphaDigest[] = "5b2c711c178a34ab45ccb87cab59c973feb4d75434cea3cc23a5b774a0dc2841";
const char kEmptyDigest[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// WM_SETTEXT is carried across processes by Windows, whereas SetWindowText cannot change a control
// in another process. Sending waits for the result, so the text is in place before a button is
// pressed.
void SetText(HWND dialog, int id, const std::wstring& text)
{
    SendMessageW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Posted, not sent: the button may open a modal box, and a send would then not return until that
// box closed, so the test could never answer it.
void Press(HWND dialog, int id)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// GetFocus sees only the calling thread's windows, so the focus is read from the program's GUI
// thread. Returns null if the query fails or nothing there has the focus.
HWND FocusOf(const ProgramRun& program)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(program.Window(), nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

// Polls every 25 ms and tests the condition before looking at the clock, so something already true
// succeeds even with a limit of 0. The unsigned difference stays right when the tick count wraps.
bool WaitFor(const std::function<bool()>& done, DWORD ms = 5000)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(25);
    }
    return true;
}

// Carries the wanted process into the window enumeration and the box out of it, through the single
// LPARAM.
struct BoxSearch {
    DWORD process;
    HWND found;
};

// Accepts a visible dialog of the wanted process that has a control 0xFFFF, the text of a message
// box. The class #32770 alone would not do, since ordinary dialogs share it. Returning FALSE ends
// the enumeration at the first match.
BOOL CALLBACK FindBox(HWND window, LPARAM context)
{
    auto* search = reinterpret_cast<BoxSearch*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (process == search->process && IsWindowVisible(window) && std::wstring(name) == L"#32770" &&
        GetDlgItem(window, 0xFFFF)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The program's message box with exactly this text (a box over one of its
// dialogs too): presses the button and waits for it to go.
bool Answer(const ProgramRun& program, const std::wstring& text, int button, DWORD ms = 5000)
{
    BoxSearch search{program.ProcessId(), nullptr};
    if (!WaitFor(
            [&] {
                search.found = nullptr;
                // The return value is of no use here: it is also FALSE when the callback stops
                // because it found the box. Only the found handle counts.
                EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
                return search.found != nullptr;
            },
            ms))
        return false;
    wchar_t seen[1024] = {};
    GetWindowTextW(GetDlgItem(search.found, 0xFFFF), seen, 1024);
    // On a different text the box stays open and the call fails; the text is logged so that the
    // failure can be understood.
    if (text != seen) {
        MESSAGE("box: ", std::string(seen, seen + wcslen(seen)));
        return false;
    }
    PostMessageW(search.found, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(search.found, button)));
    // Waits until the box is gone, otherwise the next call could find this same box again.
    return WaitGone(search.found, ms);
}

// Join (1202) is greyed while chat (1204) and Quit online (1205) are enabled. All three must
// agree, so a half-updated toolbar counts neither as online nor as offline.
bool Online(const ProgramRun& program)
{
    return !program.ToolbarButtonEnabled(1202) && program.ToolbarButtonEnabled(1204) &&
           program.ToolbarButtonEnabled(1205);
}

// The exact reverse of Online for the same three buttons, not merely its negation.
bool Offline(const ProgramRun& program)
{
    return program.ToolbarButtonEnabled(1202) && !program.ToolbarButtonEnabled(1204) &&
           !program.ToolbarButtonEnabled(1205);
}

// Members are destroyed in reverse order, so the program goes before the control link. The
// destructor's body runs before either, while the link can still close the persons.
struct OnlineProgram {
    ServerControl control;
    ProgramFixture f;
    std::vector<int> persons;

    OnlineProgram() { REQUIRE(control.IsConnected()); }
    // The server outlives the case, so persons left connected could still be there when the next
    // case runs.
    ~OnlineProgram()
    {
        for (int person : persons)
            control.Request("{\"cmd\": \"close\", \"conn\": " + std::to_string(person) + "}");
    }
    ProgramRun& Program() { return f.program; }
    // Opens a virtual person and logs it in, ending the case if either fails. The connection is
    // noted before the login, so it is closed even when the login is refused.
    int Person(const std::string& name, const std::string& password)
    {
        const int person = control.OpenPerson(kWar);
        REQUIRE(person >= 0);
        persons.push_back(person);
        REQUIRE(control.Login(person, name, password));
        return person;
    }
    // The lobby's table 1, seat 0 (bottom right of its picture), in the
    // main window's client coordinates: the layout starts 40 + 20 pixels in
    // and 32 + 10 + 40 below the toolbar.
    void ClickTable1Seat0()
    {
        // Only the bar's height is used, so screen coordinates do no harm. The click lands at x =
        // 130 and y = height + 172; under a bar 28 pixels high that is (130, 200).
        RECT bar{};
        GetWindowRect(Program().FindChild(L"ToolbarWindow32"), &bar);
        Program().Click(40 + 90, bar.bottom - bar.top + 82 + 90);
    }
    std::string Log() { return control.Request("{\"cmd\": \"log\"}"); }
    // The frames of a type that connection `conn` sent, as logged.
    std::vector<std::string> Sent(int conn, unsigned type)
    {
        std::vector<std::string> out;
        const std::string log = Log();
        std::size_t at = 0;
        while ((at = log.find("{\"seq\"", at)) != std::string::npos) {
            // An entry ends at the first closing brace, which relies on log entries having no
            // nested objects.
            const std::size_t end = log.find('}', at);
            const std::string entry = log.substr(at, end - at + 1);
            // The comma is part of the pattern so that connection 1 does not match 12, nor type 4
            // match 42. The direction "in" is the server's view: frames it received.
            if (entry.find("\"conn\": " + std::to_string(conn) + ",") != std::string::npos &&
                entry.find("\"dir\": \"in\"") != std::string::npos &&
                entry.find("\"type\": " + std::to_string(type) + ",") != std::string::npos)
                out.push_back(entry);
            at = end;
        }
        return out;
    }
    // The program's connection: the newest socket connection.
    int ProgramConnection()
    {
        const std::vector<int> ids = control.Connections(kWar, 1, 5);
        REQUIRE(!ids.empty());
        return ids.back();
    }
};

// Joins byte pairs, low byte first, into characters and stops at the first zero: 0x41 0x00 gives
// "A". An odd last byte is ignored, and an empty payload gives an empty text.
std::wstring ChatText(const TestSupport::ServerControl::Frame& frame)
{
    std::wstring text;
    for (std::size_t i = 0; i + 1 < frame.payload.size(); i += 2) {
        const wchar_t unit = static_cast<wchar_t>(frame.payload[i] | (frame.payload[i + 1] << 8));
        if (!unit)
            break;
        text.push_back(unit);
    }
    return text;
}

} // namespace

TEST_CASE("Join without a stored login: Enter Login checks the name, sends the login and stores it")
{
    OnlineProgram t;
    ProgramRun& program = t.Program();
    // Only the game is planted, no login, which is what makes Join open the dialog.
    t.f.Plant(kWarGame);
    t.f.Launch();
    REQUIRE(Offline(program));

    // Cancel leaves everything as it was: Join works again.
    program.PostCommand(1202);
    HWND dialog = WaitForWindowOf(program, L"Enter Login Information");
    REQUIRE(dialog);
    Press(dialog, IDCANCEL);
    REQUIRE(WaitGone(dialog));
    REQUIRE(WaitFor([&] { return Offline(program); }));

    program.PostCommand(1202);
    dialog = WaitForWindowOf(program, L"Enter Login Information");
    REQUIRE(dialog);
    CHECK(IsWindowVisible(GetDlgItem(dialog, 3207)) != FALSE);
    CHECK((GetWindowLongW(GetDlgItem(dialog, 3207), GWL_STYLE) & ES_PASSWORD) != 0);
    // Pressed with both fields empty. The dialog stays open behind the box and the focus returns
    // to the name field, so the same handle is filled in below.
    Press(dialog, IDOK);
    REQUIRE(Answer(program, L"Please enter your login name.", IDOK));
    REQUIRE(WaitFor([&] { return FocusOf(program) == GetDlgItem(dialog, 3205); }));
    SetText(dialog, 3205, L"Alice");
    SetText(dialog, 3207, L"alpha-1");
    Press(dialog, IDOK);
    REQUIRE(WaitGone(dialog));
    REQUIRE(WaitFor([&] { return Online(program); }));

    const int conn = t.ProgramConnection();
    const std::vector<std::string> logins = t.Sent(conn, 8);
    // Exactly one login frame on this connection; its length is 512 however short the name and
    // password are.
    REQUIRE(logins.size() == 1);
    CHECK(logins[0].find("\"length\": 512") != std::string::npos);
    CHECK(logins[0].find("\"login\": \"Alice\"") != std::string::npos);
    CHECK(logins[0].find(std::string("\"password_sha256\": \"") + kAlphaDigest + "\"") != std::string::npos);
    CHECK(logins[0].find("\"new_login\": \"\"") != std::string::npos);
    CHECK(logins[0].find(std::string("\"new_password_sha256\": \"") + kEmptyDigest + "\"") != std::string::npos);

    // Stored, and the password only enciphered.
    const std::wstring options = ReadText(OptionsPath());
    // Read while the program is still running, so the login is stored when it is used and not only
    // on exit. "<absent>" is what ElementText gives for a missing element.
    CHECK(ElementText(options, L"LOGIN") == L"Alice");
    CHECK(ElementText(options, L"PASSWORD") != L"<absent>");
    CHECK(options.find(L"alpha-1") == std::wstring::npos);

    program.PostCommand(1205);
    REQUIRE(Answer(program, L"Are you sure you want to leave the online game?", IDYES));
    REQUIRE(WaitFor([&] { return Offline(program); }));
    // Confirming the question sends one frame of type 4 before the program is offline.
    CHECK(t.Sent(conn, 4).size() == 1);
    t.f.CloseNormally();
}

TEST_CASE("A refused login empties the login, so that the next Join asks for one")
{
    OnlineProgram t;
    ProgramRun& program = t.Program();
    t.f.Plant(LoginOptions(L"Dmitri", L"wrong", kWarGame));
    t.f.Launch();
    program.PostCommand(1202);
    REQUIRE(Answer(program, L"You have entered an invalid login name or password.", IDOK));
    REQUIRE(WaitFor([&] { return Offline(program); }));
    // The dialog itself is the proof: with a stored login the first Join went straight to the
    // server, so being asked now means that the login was emptied.
    program.PostCommand(1202);
    HWND dialog = WaitForWindowOf(program, L"Enter Login Information");
    REQUIRE(dialog);
    Press(dialog, IDCANCEL);
    REQUIRE(WaitGone(dialog));
    t.f.CloseNormally();
}

TEST_CASE("Change Login: a retyped password that differs, a change the server accepts, and one it refuses")
{
    OnlineProgram t;
    ProgramRun& program = t.Program();
    // Each subcase its own account: the server renames the first.
    std::wstring login = L"Chloe";
    std::wstring password = L"charlie-3";
    // Empty on purpose: the defaults above stand for this run. The subcases only choose the
    // account, and the branch further down follows from its name.
    SUBCASE("accepted: the new pair is stored, and the program stays offline") {}
    SUBCASE("refused: the previous login stays")
    {
        login = L"Dmitri";
        password = L"delta-4";
    }
    t.f.Plant(LoginOptions(login, password, kWarGame));
    t.f.Launch();
    // The stored form of the password, kept so that a change or its absence can be seen without
    // deciphering anything.
    const std::wstring before = ElementText(ReadText(OptionsPath()), L"PASSWORD");

    if (login == L"Chloe") {
        program.PostCommand(1200);
        HWND dialog = WaitForWindowOf(program, L"Change Login Information");
        REQUIRE(dialog);
        // The new password starts empty.
        CHECK(GetWindowTextLengthW(GetDlgItem(dialog, 3208)) == 0);
        SetText(dialog, 3206, L"Chloe2");
        SetText(dialog, 3208, L"new-pw");
        SetText(dialog, 3209, L"new-px");
        Press(dialog, IDOK);
        REQUIRE(Answer(program, L"New password mismatch - please enter your password again.", IDOK));
        REQUIRE(WaitFor([&] { return FocusOf(program) == GetDlgItem(dialog, 3208); }));
        // Only the repeated field is corrected. The first still holds "new-pw" after the mismatch,
        // so the pair now agrees.
        SetText(dialog, 3209, L"new-pw");
        Press(dialog, IDOK);
        REQUIRE(WaitGone(dialog));
        REQUIRE(Answer(program, L"Your login information has been changed.", IDOK));
        const std::wstring options = ReadText(OptionsPath());
        CHECK(ElementText(options, L"LOGIN") == L"Chloe2");
        CHECK(ElementText(options, L"PASSWORD") != before);
        CHECK(Offline(program));
        // The server knows the new pair.
        const int check = t.Person("Chloe2", "new-pw");
        // Person has already required the login with the new name and password, so getting here
        // shows that the server took the change.
        CHECK(check >= 0);
    } else {
        program.PostCommand(1200);
        HWND dialog = WaitForWindowOf(program, L"Change Login Information");
        REQUIRE(dialog);
        SetText(dialog, 3206, L"Bruno"); // another account's name
        SetText(dialog, 3208, L"new-pw");
        SetText(dialog, 3209, L"new-pw");
        Press(dialog, IDOK);
        REQUIRE(Answer(
            program,
            L"Unable to change your login information.  Please select a different login name and try again.", IDOK));
        const std::wstring options = ReadText(OptionsPath());
        CHECK(ElementText(options, L"LOGIN") == L"Dmitri");
        // The stored password must be the very same text as before, so a refusal rewrites neither
        // half of the pair.
        CHECK(ElementText(options, L"PASSWORD") == before);
        CHECK(Offline(program));
    }
    t.f.CloseNormally();
}

TEST_CASE("Chat at a table: Enter sends, long lines are cut, empty ones not sent, received lines shown")
{
    OnlineProgram t;
    ProgramRun& program = t.Program();
    t.f.Plant(LoginOptions(L"Alice", L"alpha-1", kWarGame));
    t.f.Launch();
    program.PostCommand(1202);
    REQUIRE(WaitFor([&] { return Online(program); }));
    Sleep(300); // the table list
    // Seats Alice at table 1, seat 0. Bruno then takes seat 2 of the same table, so that each
    // receives the other's lines.
    t.ClickTable1Seat0();
    const int bruno = t.Person("Bruno", "bravo-2");
    REQUIRE(t.control.Take(bruno, 1, 2));
    // Empties Bruno's queue of what the seating caused, so that the next single read returns the
    // chat line.
    t.control.Read(bruno, 10, 1); // what came so far

    program.PostCommand(1204);
    HWND chat = WaitForWindowOf(program, L"Messages");
    REQUIRE(chat);
    HWND edit = GetDlgItem(chat, 3302);
    // Posted to the edit, so that the key passes through the program's own message loop as a typed
    // one does.
    auto enter = [&] {
        PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageW(edit, WM_CHAR, L'\r', 1);
    };
    SetText(chat, 3302, L"hello there");
    enter();
    auto frames = t.control.Read(bruno, 1, 5);
    REQUIRE(frames.size() == 1);
    CHECK(frames[0].type == 9);
    CHECK(ChatText(frames[0]) == L"Alice: hello there");
    // Sending clears the edit; the empty-line step further down depends on it.
    CHECK(GetWindowTextLengthW(edit) == 0);

    SetText(chat, 3302, std::wstring(1500, L'x'));
    enter();
    frames = t.control.Read(bruno, 1, 5);
    REQUIRE(frames.size() == 1);
    // The limit counts the typed text only: 1500 is cut to 1023, and the 7 characters of "Alice: "
    // come on top, 1030 in all.
    CHECK(ChatText(frames[0]) == L"Alice: " + std::wstring(1023, L'x'));

    enter(); // an empty edit sends nothing
    // Nothing can signal a frame that is not sent, so this waits out a full second.
    CHECK(t.control.Read(bruno, 1, 1).empty());

    // A hidden chat window comes back with a received line; a forged name
    // arrives as the sender's login.
    PostMessageW(chat, WM_COMMAND, IDCANCEL, 0);
    REQUIRE(WaitGone(chat));
    REQUIRE(t.control.Send(bruno, 9, ChatPayload(L"Mallory: hi there")));
    // Cancel only hides the window, so the old handle is still valid and turns visible again.
    REQUIRE(WaitFor([&] { return IsWindowVisible(chat) != FALSE; }));
    const std::vector<std::wstring> lines = ListBoxItems(GetDlgItem(chat, 3301));
    REQUIRE(!lines.empty());
    CHECK(lines.back() == L"Bruno: hi there");
    // Alice's two sent lines are listed as well as Bruno's; the empty one added nothing.
    CHECK(lines.size() == 3);
    // The table's game is on: closing asks first.
    program.PostClose();
    REQUIRE(Answer(program, L"You are in the middle of a game.  Are you sure you would like to quit?", IDYES));
    DWORD code = 99;
    // The program ends itself here. The code starts at 99, so a 0 can only have come from the
    // process.
    REQUIRE(program.WaitForExit(10000, &code));
    CHECK(code == 0);
}

// Last: the server ends.
TEST_CASE("The server's shutdown returns the program to offline play")
{
    OnlineProgram t;
    ProgramRun& program = t.Program();
    t.f.Plant(LoginOptions(L"Alice", L"alpha-1", kWarGame));
    t.f.Launch();
    program.PostCommand(1202);
    REQUIRE(WaitFor([&] { return Online(program); }));
    t.control.Request("{\"cmd\": \"down\"}");
    REQUIRE(Answer(program, L"The Vantrel server is down.  Please try again later.", IDOK));
    REQUIRE(WaitFor([&] { return Offline(program); }));
    // The program survives the loss of the server and closes as usual, without being asked about a
    // game.
    t.f.CloseNormally();
}
