// ctest: RESOURCE_LOCK appdata
#include <doctest/doctest.h>

#include "lib/LwApp.h"
#include "lib/LwFile.h"
#include "support/TestFiles.h"

#include <windows.h>

#include <shlobj.h>

#include <cwchar>
#include <string>

using namespace LwLibrary;
using TestSupport::TempFolder;

namespace {

constexpr UINT kProduct = 2001;
constexpr UINT kMaker = 2000;
constexpr UINT kDisplay = 2002;

// INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so it is ruled out first;
// otherwise a missing path would count as a folder.
bool FolderExists(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The length is compared first because the subtraction is unsigned: with a text shorter than the
// tail it would wrap to a huge position and compare would throw.
bool EndsWith(const std::wstring& text, const std::wstring& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A null module handle means the running .exe. The buffer is zeroed and one character longer than
// the size passed, so the result is terminated, and it is empty if the call fails.
std::wstring ProgramPath()
{
    wchar_t path[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// GetTempPathW ends the path with a backslash, so callers append names to it directly.
std::wstring TempPath()
{
    wchar_t path[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, path);
    return path;
}

// The trace is an environment variable of this process, so it outlives the module that left it.
// GetEnvironmentVariableW returns 0 for a missing variable; for a value longer than the buffer it
// returns the size needed, which still counts as a trace.
bool ModuleCodeRan()
{
    wchar_t value[8];
    return GetEnvironmentVariableW(L"VANTREL_TEST_MODULE_RAN", value, 8) > 0;
}

// Stand-ins for SHGetFolderPathW. They keep nothing: the scratch folder's
// name is made from the arguments, so the test can see what was asked.
HRESULT WINAPI ScratchShellFolder(HWND, int folder, HANDLE, DWORD, LPWSTR out)
{
    // The folder number goes into the name just as it was passed, flags included. With process 412
    // and CSIDL_APPDATA (26) joined with CSIDL_FLAG_CREATE (32768), the folder is
    // "vantrel-shell-412-32794".
    const std::wstring path = TempPath() + L"vantrel-shell-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(folder);
    // The result is ignored on purpose of repeated calls: the folder may exist from an earlier
    // one, and the answer is then the same.
    CreateDirectoryW(path.c_str(), nullptr);
    // The caller's buffer must hold MAX_PATH characters, since wcsncpy fills the rest of that
    // length with NULs.
    wcsncpy(out, path.c_str(), MAX_PATH);
    return S_OK;
}

int shellFolderCalls = 0;

// Counts the call, then answers as ScratchShellFolder does, so the folders it reports really
// exist.
HRESULT WINAPI CountingShellFolder(HWND window, int folder, HANDLE token, DWORD flags, LPWSTR out)
{
    ++shellFolderCalls;
    return ScratchShellFolder(window, folder, token, flags, out);
}

// Leaves the out buffer untouched, so a caller has only the failure code to go by.
HRESULT WINAPI FailingShellFolder(HWND, int, HANDLE, DWORD, LPWSTR)
{
    return E_FAIL;
}

// A "folder" that is a file: nothing can be created below it.
HRESULT WINAPI FileAsShellFolder(HWND, int, HANDLE, DWORD, LPWSTR out)
{
    // The call itself succeeds with the path of the running .exe. The caller can notice the
    // trouble only when creating a folder below it fails, which is a different way into the
    // fallback than FailingShellFolder.
    GetModuleFileNameW(nullptr, out, MAX_PATH);
    return S_OK;
}

// Whether an access list lets Everyone use a folder and what is made in it,
// without letting Everyone change the list or the owner.
bool EveryoneMayUseButNotOwn(PACL dacl, std::string& why)
{
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    // Builds the well-known SID S-1-1-0 with its single sub-authority. The system allocates it, so
    // it has to go back through FreeSid.
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
    bool granted = false;
    bool ownable = false;
    // A null list skips the loop and is reported as no grant. That suits the question, since a
    // null DACL would give everybody full access, ownership included.
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace))
            continue;
        const auto* header = static_cast<ACE_HEADER*>(ace);
        // The type decides the layout behind the header, so it is checked before the entry is read
        // as an ACCESS_ALLOWED_ACE.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        // The SID is stored inside the entry and SidStart is merely its first DWORD, hence the use
        // of its address. The cast drops const only because EqualSid takes a plain PSID.
        if (!EqualSid(const_cast<DWORD*>(&allowed->SidStart), everyone))
            continue;
        const DWORD wanted = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
        const BYTE inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
        // One entry must hold all the wanted rights and both inherit flags. Without the flags,
        // files and subfolders made later would not get the grant. Rights spread over two entries
        // are not added up.
        if ((allowed->Mask & wanted) == wanted && (header->AceFlags & inherit) == inherit)
            granted = true;
        // Any one of these bits is enough, in any entry for Everyone. GENERIC_ALL counts because
        // it stands for full access, which includes changing the list and the owner.
        if (allowed->Mask & (WRITE_DAC | WRITE_OWNER | GENERIC_ALL))
            ownable = true;
    }
    FreeSid(everyone);
    // The reason is empty on success. A missing grant is named first, even if an entry also allows
    // a change of owner.
    why = granted ? (ownable ? "Everyone may change the access list or owner" : "") : "no inherited grant to Everyone";
    return granted && !ownable;
}

// A main window whose timer answers the message box or dialog that the
// test opens from it, and notes what the box showed.
struct BoxAnswer {
    // The id of the button to press, sent to the box as the command's WPARAM.
    WPARAM answer = IDNO;
    HWND owner = nullptr;
    // Set when a box has been answered; from then on timer ticks do nothing until Expect clears
    // it.
    bool seen = false;
    std::wstring caption;
    std::wstring text;
    bool hasYes = false;
    bool hasOk = false;
    HWND boxOwner = nullptr;
};

// Message boxes and dialogs share the system window class "#32770". The first visible one is
// stored through the LPARAM and FALSE ends the enumeration; with no match the caller's handle
// stays null.
BOOL CALLBACK FindBox(HWND window, LPARAM found)
{
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    if (std::wstring(name) == L"#32770" && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// A modal box blocks the test but runs a message loop on the same thread, so WM_TIMER still
// arrives here while the box is open. That is what lets one thread both open a box and answer it.
LRESULT CALLBACK OwnerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        auto* answer = reinterpret_cast<BoxAnswer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        HWND box = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
        // The first ticks may come before a box is up, and a tick may come after the answer was
        // posted but before the box has closed. Both must pass without effect.
        if (answer && box && !answer->seen) {
            answer->seen = true;
            wchar_t buffer[512] = {};
            GetWindowTextW(box, buffer, 512);
            answer->caption = buffer;
            // Cleared so that the caption cannot be taken for the text if the next call writes
            // nothing.
            buffer[0] = 0;
            // 0xFFFF is the control id under which a message box keeps its text.
            GetDlgItemTextW(box, 0xFFFF, buffer, 512);
            answer->text = buffer;
            answer->hasYes = GetDlgItem(box, IDYES) != nullptr;
            answer->hasOk = GetDlgItem(box, IDOK) != nullptr;
            answer->boxOwner = GetWindow(box, GW_OWNER);
            // Posted rather than sent, so this tick finishes before the box's own loop handles the
            // command and closes it. To the box it looks like a press of the button with that id.
            PostMessageW(box, WM_COMMAND, answer->answer, 0);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Owns the hidden main window and the record its timer fills in. The window keeps a raw pointer to
// answer_, so the object must stay where it is, which is why copying is deleted.
class OwnerWindow {
public:
    OwnerWindow()
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = OwnerProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"VantrelTestOwner";
        // Registering fails from the second object on, because the class already exists in the
        // process. That does no harm: CreateWindowW finds the class by name.
        RegisterClassW(&windowClass);
        window_ = CreateWindowW(L"VantrelTestOwner", L"Owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
        // Messages sent during creation arrive before this pointer is set, so OwnerProcedure has
        // to cope with a null one.
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&answer_));
        SetTimer(window_, 1, 30, nullptr);
    }
    // Destroying the window ends its timer too, so no tick can reach answer_ after it is gone.
    ~OwnerWindow() { DestroyWindow(window_); }
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;

    HWND Get() const { return window_; }
    // Call this before opening each box. It resets the one record in place, so references from
    // earlier calls see the new box's data, and their checks must come before the next Expect.
    BoxAnswer& Expect(WPARAM answer)
    {
        answer_ = BoxAnswer();
        answer_.answer = answer;
        return answer_;
    }

private:
    HWND window_ = nullptr;
    BoxAnswer answer_;
};

// The dialog's init parameter is used as its end code, so a test chooses through the last argument
// of RunModalDialog what the dialog returns.
INT_PTR CALLBACK EndAtOnce(HWND dialog, UINT message, WPARAM, LPARAM parameter)
{
    if (message == WM_INITDIALOG) {
        EndDialog(dialog, parameter);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK StayOpen(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

} // namespace

TEST_CASE("String-table texts")
{
    LwAppConsole app(kProduct, kMaker, kDisplay);
    CHECK(std::wstring(app.GetResString(20101)) == L"January ");
    CHECK(app.GetResString(20101) == app.GetResString(20101)); // the table itself, not a copy
    CHECK(std::wstring(app.GetResString(40224)) == L"Dec ");
    CHECK(std::wstring(app.GetResString(2005)) ==
          L"New versions are available. Please restart Vantrel to load the new games.");
    // The last id is 20101 plus 65536. Cut to 16 bits it would become 20101 and yield "January ",
    // so an empty text shows that large ids are not wrapped.
    for (UINT absent : {2015u, 20113u, 65000u, 0u, 65535u, 65536u + 20101u}) {
        CAPTURE(absent);
        const wchar_t* text = app.GetResString(absent);
        // An absent id gives a pointer to an empty text, never null, so callers can use the result
        // without a check.
        REQUIRE(text != nullptr);
        CHECK(*text == 0);
    }

    // The stored form: each entry's length counts its terminating NUL.
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(20101 / 16 + 1), reinterpret_cast<LPCWSTR>(RT_STRING));
    REQUIRE(found);
    const auto* units = static_cast<const WORD*>(LockResource(LoadResource(nullptr, found)));
    REQUIRE(units);
    // A bundle holds 16 strings: 20101 is entry 5 (20101 % 16) of bundle 1257 (20101 / 16 + 1).
    // Each entry is a length word followed by that many units, so five steps of 1 + length lead to
    // its length word.
    std::size_t at = 0;
    for (UINT i = 0; i < 20101 % 16; ++i)
        at += 1 + units[at];
    CHECK(units[at] == 9);     // "January " and its NUL
    // The text starts at at + 1, so its ninth unit, the NUL, is at at + 9.
    CHECK(units[at + 9] == 0);

    CHECK(app.GetProductName() == L"Vantrel");
    CHECK(app.GetLowerCaseProductName() == L"vantrel");
    CHECK(app.GetMakerName() == L"Brindlemoor");
    CHECK(app.GetDisplayName() == L"Vantrel");
    CHECK(app.GetResourceModule() == GetModuleHandleW(nullptr));
    CHECK(app.GetMainWindow() == nullptr);
}

TEST_CASE("The program's version block")
{
    LwAppConsole app(kProduct, kMaker, kDisplay);
    std::wstring version;
    REQUIRE(app.GetFileVersion(version));
    std::wstring text;
    REQUIRE(app.GetVersionString(L"FileVersion", text));
    // The version GetFileVersion builds must agree with the FileVersion string in the same block,
    // so the two have to be changed together.
    CHECK(version == text);
    int dots = 0;
    bool digitsOnly = true;
    for (wchar_t c : version) {
        if (c == L'.')
            ++dots;
        else if (c < L'0' || c > L'9')
            digitsOnly = false;
    }
    CHECK(dots == 3);
    CHECK(digitsOnly);
    struct Key {
        const wchar_t* key;
        const wchar_t* value;
    };
    for (Key k : {Key{L"CompanyName", L"Brindlemoor"}, Key{L"ProductName", L"Vantrel"}}) {
        REQUIRE(app.GetVersionString(k.key, text));
        CHECK(text == k.value);
    }
    for (const wchar_t* key : {L"FileDescription", L"LegalCopyright"}) {
        CAPTURE(std::wstring(key).size());
        REQUIRE(app.GetVersionString(key, text));
        CHECK(!text.empty());
    }
    // A failed query must leave the caller's string alone; a value set beforehand makes a stray
    // write visible.
    text = L"kept";
    CHECK_FALSE(app.GetVersionString(L"NoSuchKey", text));
    CHECK(text == L"kept");
}

// The set-up above the subcases runs anew for each of them, with a fresh folder and fresh copies.
// The same module is copied under two names, so only the extension differs between the accepted
// and the refused one.
TEST_CASE("OpenModule reads a module's texts and version without running it")
{
    LwAppConsole app(kProduct, kMaker, kDisplay);
    std::wstring programFolder;
    app.GetProgramFolder(programFolder);
    const std::wstring built = programFolder + L"TestModule.dll";
    REQUIRE(GetFileAttributesW(built.c_str()) != INVALID_FILE_ATTRIBUTES);
    TempFolder folder;
    // Upper case, to show that the extension is matched regardless of letter case.
    const std::wstring upper = folder / L"MODULE.DLL";
    const std::wstring text = folder / L"module.txt";
    REQUIRE(CopyFileW(built.c_str(), upper.c_str(), FALSE));
    REQUIRE(CopyFileW(built.c_str(), text.c_str(), FALSE));
    // The checks further down mean nothing if the trace is already there, so its absence is
    // required first.
    REQUIRE_FALSE(ModuleCodeRan());

    SUBCASE("Other extensions and paths without one are refused")
    {
        // In the second path the only dot belongs to a folder, and must not be taken for the start
        // of an extension.
        const wchar_t* refused[] = {text.c_str(), L"C:\\folder.d\\module", L"module", nullptr};
        for (const wchar_t* path : refused) {
            CHECK_FALSE(app.OpenModule(path));
            // A refusal changes nothing: the program stays the source of texts and names.
            CHECK(app.GetResourceModule() == GetModuleHandleW(nullptr));
            CHECK(app.GetProductName() == L"Vantrel");
        }
    }
    SUBCASE("A .DLL is mapped as data")
    {
        REQUIRE(app.OpenModule(upper.c_str()));
        CHECK_FALSE(ModuleCodeRan());
        CHECK(app.GetResourceModule() != GetModuleHandleW(nullptr));
        // The names are read again through the ids given to the constructor, now from the module's
        // string table.
        CHECK(app.GetProductName() == L"TestModule");
        CHECK(app.GetLowerCaseProductName() == L"testmodule");
        CHECK(app.GetMakerName() == L"Other Maker");
        CHECK(app.GetDisplayName() == L"Test Module Display");
        CHECK(std::wstring(app.GetResString(20101)) == L"Janvier ");
        CHECK(std::wstring(app.GetResString(20102)).empty());
        std::wstring version;
        REQUIRE(app.GetFileVersion(version));
        CHECK(version == L"3.4.5.6");
        std::wstring company;
        REQUIRE(app.GetVersionString(L"CompanyName", company));
        CHECK(company == L"Other Maker");

        // Bundles whose lengths run past their end, or lack the NUL.
        for (UINT id : {1600u, 1601u, 1615u, 1616u, 1618u, 1631u}) {
            // Ids 1600 to 1615 share bundle 101, and 1616 to 1631 share bundle 102. The ids chosen
            // include the first and last entry of each.
            CAPTURE(id);
            CHECK(std::wstring(app.GetResString(id)).empty());
        }
        // This is entry 1 of bundle 102. It is still readable although its neighbours 1616 and
        // 1618 come back empty.
        CHECK(std::wstring(app.GetResString(1617)) == L"YE");

        // Back to the program: the module is released, the names are ours again.
        REQUIRE(app.OpenModule(ProgramPath().c_str()));
        CHECK(app.GetResourceModule() == GetModuleHandleW(nullptr));
        CHECK(app.GetProductName() == L"Vantrel");
        CHECK(std::wstring(app.GetResString(20101)) == L"January ");
        CHECK(DeleteFileW(upper.c_str())); // nothing holds the file any more
        CHECK_FALSE(ModuleCodeRan());
    }
    SUBCASE("An .exe that is not loaded reads the program's texts and has no version")
    {
        // The path is accepted for its extension alone; no such file is needed. Texts then come
        // from the running program, while the version queries below fail.
        REQUIRE(app.OpenModule(L"C:\\nowhere\\Other.EXE"));
        CHECK(app.GetResourceModule() == GetModuleHandleW(nullptr));
        CHECK(app.GetProductName() == L"Vantrel");
        std::wstring version = L"untouched";
        CHECK_FALSE(app.GetFileVersion(version));
        CHECK(version == L"untouched");
        CHECK_FALSE(app.GetVersionString(L"CompanyName", version));
        CHECK(version == L"untouched");
    }
    SUBCASE("A module that cannot be loaded leaves the program's texts")
    {
        // True does not mean that the module was loaded, only that the path was accepted. Callers
        // who need to know must look at GetResourceModule.
        REQUIRE(app.OpenModule((folder / L"missing.dll").c_str()));
        CHECK(app.GetResourceModule() == GetModuleHandleW(nullptr));
        CHECK(std::wstring(app.GetResString(20101)) == L"January ");
    }
    SUBCASE("Loading the module as code does run it: the trace works")
    {
        // The counterpart to the other subcases: an ordinary load does leave the trace, so its
        // absence elsewhere is real evidence.
        HMODULE loaded = LoadLibraryW(upper.c_str());
        REQUIRE(loaded);
        CHECK(ModuleCodeRan());
        FreeLibrary(loaded);
        // FreeLibrary does not take the variable away, and leaving it set would fail the
        // precondition of any later run in this process.
        SetEnvironmentVariableW(L"VANTREL_TEST_MODULE_RAN", nullptr);
    }
}

TEST_CASE("Data folders under the Wine prefix")
{
    LwAppConsole app(kProduct, kMaker, kDisplay);
    struct Case {
        int csidl;
        const wchar_t* tail;
        bool common;
    };
    const Case cases[] = {
        {CSIDL_APPDATA, L"\\AppData\\Roaming\\Brindlemoor\\Vantrel\\", false},
        {CSIDL_COMMON_APPDATA, L"\\ProgramData\\Brindlemoor\\Vantrel\\", true},
    };
    for (const Case& c : cases) {
        CAPTURE(c.csidl);
        wchar_t base[MAX_PATH + 1] = {};
        REQUIRE(SHGetFolderPathW(nullptr, c.csidl, nullptr, 0, base) == S_OK);
        const std::wstring maker = std::wstring(base) + L"\\Brindlemoor";
        const std::wstring product = maker + L"\\Vantrel";
        // Start from nothing when no other test left files there.
        RemoveDirectoryW(product.c_str());
        // RemoveDirectoryW deletes only empty folders, so the inner one goes first, and folders
        // that hold files are left as they are.
        RemoveDirectoryW(maker.c_str());

        std::wstring out;
        const wchar_t* result = c.common ? app.GetCommonDataFolder(out) : app.GetUserDataFolder(out);
        // The returned pointer is the string's own buffer, so it is good only as long as the
        // string lives and is not changed.
        CHECK(result == out.c_str());
        CHECK(out == product + L"\\");
        CHECK(EndsWith(out, c.tail));
        CHECK(FolderExists(product));
        // Inside the test prefix, not in some other Wine prefix or the home.
        char prefix[MAX_PATH + 1] = {};
        REQUIRE(GetEnvironmentVariableA("WINEPREFIX", prefix, MAX_PATH) > 0);
        const std::string unix = TestSupport::UnixPath(out);
        INFO(unix);
        // Searching backwards from position 0 can match only there, which makes this a test for
        // the beginning of the path.
        CHECK(unix.rfind(prefix, 0) == 0);
    }
}

TEST_CASE("Data-folder fallbacks and the shell folder's arguments")
{
    LwAppConsole app(kProduct, kMaker, kDisplay);
    std::wstring temp;
    REQUIRE(EndsWith(app.GetTempFolder(temp), L"\\"));
    CHECK(temp == TempPath());

    SUBCASE("Without SHGetFolderPathW")
    {
        app.SetShellFolderFunction(nullptr);
        std::wstring out;
        // The fallbacks differ: the user's folder is named after the maker and the common one
        // after the product, so the two never fall together.
        CHECK(app.GetUserDataFolder(out) == temp + L"Brindlemoor\\");
        CHECK(FolderExists(out));
        CHECK(app.GetCommonDataFolder(out) == temp + L"Vantrel\\");
        CHECK(FolderExists(out));
    }
    SUBCASE("A failing shell folder, or one where nothing can be created")
    {
        // The first function reports failure; the second reports success but names a place where
        // no folder can be made. Both must end in the same fallback.
        for (LwShellFolderFn function : {&FailingShellFolder, &FileAsShellFolder}) {
            app.SetShellFolderFunction(function);
            std::wstring out;
            CHECK(app.GetUserDataFolder(out) == temp + L"Brindlemoor\\");
            CHECK(app.GetCommonDataFolder(out) == temp + L"Vantrel\\");
        }
    }
    SUBCASE("The common folder is shared safely; both ask for creation")
    {
        app.SetShellFolderFunction(&ScratchShellFolder);
        const std::wstring scratch = temp + L"vantrel-shell-" + std::to_wstring(GetCurrentProcessId()) + L"-";
        const std::wstring userBase = scratch + std::to_wstring(CSIDL_APPDATA | CSIDL_FLAG_CREATE);
        const std::wstring commonBase = scratch + std::to_wstring(CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE);
        std::wstring out;
        CHECK(app.GetUserDataFolder(out) == userBase + L"\\Brindlemoor\\Vantrel\\");
        CHECK(FolderExists(out));
        CHECK(app.GetCommonDataFolder(out) == commonBase + L"\\Brindlemoor\\Vantrel\\");
        CHECK(FolderExists(out));
        // Wine keeps no access list on folders, so check the one handed to
        // the system when the common folder's levels are created.
        EveryoneSecurity security;
        REQUIRE(security.Attributes());
        // Both flags start with the opposite of what is expected, so the checks cannot pass on
        // values that were never written.
        BOOL present = FALSE;
        BOOL defaulted = TRUE;
        PACL dacl = nullptr;
        REQUIRE(GetSecurityDescriptorDacl(security.Attributes()->lpSecurityDescriptor, &present, &dacl, &defaulted));
        CHECK(present);
        CHECK_FALSE(defaulted);
        std::string why;
        CHECK_MESSAGE(EveryoneMayUseButNotOwn(dacl, why), why);
        TestSupport::RemoveTree(userBase);
        TestSupport::RemoveTree(commonBase);
    }
}

TEST_CASE("A data folder is asked of the shell once and kept while it is there")
{
    LwAppConsole app(kProduct, kMaker, kDisplay);
    app.SetShellFolderFunction(&CountingShellFolder);
    // Needed because the count survives from the previous pass through this test case.
    shellFolderCalls = 0;
    std::wstring user;
    std::wstring common;
    app.GetUserDataFolder(user);
    app.GetCommonDataFolder(common);
    // One call for each of the two folders; the repeated requests below must not add to it.
    CHECK(shellFolderCalls == 2);
    std::wstring again;
    CHECK(app.GetUserDataFolder(again) == user);
    CHECK(app.GetCommonDataFolder(again) == common);
    CHECK(shellFolderCalls == 2);

    SUBCASE("a folder removed meanwhile is asked for and made again")
    {
        // Works only while the folder is empty. The trailing backslash is cut off first.
        REQUIRE(RemoveDirectoryW(user.substr(0, user.size() - 1).c_str()));
        CHECK(app.GetUserDataFolder(again) == user);
        CHECK(FolderExists(user));
        // Only the missing folder costs another call, so the count goes from 2 to 3 and the common
        // folder is still answered from memory.
        CHECK(shellFolderCalls == 3);
        CHECK(app.GetCommonDataFolder(again) == common);
        CHECK(shellFolderCalls == 3);
    }
    SUBCASE("another shell-folder function forgets what the last one found")
    {
        app.SetShellFolderFunction(&FailingShellFolder);
        CHECK(app.GetUserDataFolder(again) != user);
        app.SetShellFolderFunction(&CountingShellFolder);
        CHECK(app.GetUserDataFolder(again) == user);
        // FailingShellFolder does not count. The third call is the one made after the counting
        // function was set again, which shows that the old result was dropped.
        CHECK(shellFolderCalls == 3);
    }
}

TEST_CASE("Program folder")
{
    LwAppConsole app(kProduct, kMaker, kDisplay);
    std::wstring out;
    const std::wstring program = ProgramPath();
    // The + 1 keeps the backslash, so file names can be appended to the folder directly.
    CHECK(app.GetProgramFolder(out) == program.substr(0, program.find_last_of(L'\\') + 1));
}

TEST_CASE("Message boxes and dialogs belong to the main window")
{
    // Declared before the app so that the window outlives the object that uses its handle.
    OwnerWindow owner;
    REQUIRE(owner.Get());
    LwAppWindows app(kProduct, kMaker, kDisplay, owner.Get());
    CHECK(app.GetMainWindow() == owner.Get());

    SUBCASE("AskYesNo: caption first, text second")
    {
        BoxAnswer& no = owner.Expect(IDNO);
        // Blocks until the owner's timer has answered the box. If no box were found, the test
        // would hang here rather than fail.
        CHECK_FALSE(app.AskYesNo(L"The caption", L"The question?"));
        CHECK(no.seen);
        CHECK(no.caption == L"The caption");
        CHECK(no.text == L"The question?");
        CHECK(no.hasYes);
        CHECK(no.boxOwner == owner.Get());
        // From here on the earlier reference shows the second box too, since both name the same
        // record.
        BoxAnswer& yes = owner.Expect(IDYES);
        CHECK(app.AskYesNo(L"c", L"t"));
        CHECK(yes.seen);
    }
    SUBCASE("The id forms take the text id first")
    {
        BoxAnswer& box = owner.Expect(IDOK);
        app.ShowWarningById(2005, 2002);
        CHECK(box.seen);
        CHECK(box.caption == L"Vantrel");
        CHECK(box.text == L"New versions are available. Please restart Vantrel to load the new games.");
        CHECK(box.hasOk);
        BoxAnswer& info = owner.Expect(IDOK);
        app.ShowInfoById(20101, 2000);
        CHECK(info.caption == L"Brindlemoor");
        CHECK(info.text == L"January ");
        BoxAnswer& error = owner.Expect(IDOK);
        app.ShowError(L"Error caption", L"Error text");
        CHECK(error.caption == L"Error caption");
        CHECK(error.text == L"Error text");
    }
    SUBCASE("Only the end code 1 counts as success")
    {
        std::wstring programFolder;
        app.GetProgramFolder(programFolder);
        // Dialog template 100 is taken from the test module, so it has to be opened first.
        REQUIRE(app.OpenModule((programFolder + L"TestModule.dll").c_str()));
        CHECK(app.RunModalDialog(100, EndAtOnce, IDOK));
        // IDOK is 1. Zero, IDCANCEL (2) and 7 show that a nonzero end code alone is not success.
        for (LPARAM code : {LPARAM(IDCANCEL), LPARAM(0), LPARAM(7)}) {
            CAPTURE(code);
            CHECK_FALSE(app.RunModalDialog(100, EndAtOnce, code));
        }
        CHECK_FALSE(app.RunModalDialog(999, EndAtOnce, IDOK)); // no such template
        // A modeless dialog returns at once and stays open, so the caller has to destroy it.
        HWND modeless = app.CreateModelessDialog(100, StayOpen, 0);
        REQUIRE(modeless);
        CHECK(GetWindow(modeless, GW_OWNER) == owner.Get());
        DestroyWindow(modeless);
        CHECK(app.CreateModelessDialog(999, StayOpen, 0) == nullptr);
        CHECK_FALSE(ModuleCodeRan());
    }
}
