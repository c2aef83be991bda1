// ctest: RESOURCE_LOCK screen
// Windows shown on the screen and read back from it: only one such test at a time.
#include <doctest/doctest.h>

#include "lib/LwColorText.h"
#include "lib/LwFont.h"
#include "lib/LwHTML2RTF.h"
#include "support/WideText.h"

#include <windows.h>

#include <string>
#include <vector>

using namespace LwLibrary;

namespace {

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// A visible top-most window, so that nothing of another test covers it.
class ShownWindow {
public:
    ShownWindow(const wchar_t* title, int width, int height)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"VantrelScreenTestHost";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, title, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                                  20, 20, width, height, nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~ShownWindow() { DestroyWindow(window_); }
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;
    HWND Get() const { return window_; }

    void Show()
    {
        ShowWindow(window_, SW_SHOW);
        UpdateWindow(window_);
        Settle();
    }

    // Lets every pending paint happen.
    static void Settle()
    {
        for (int round = 0; round < 5; ++round) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            Sleep(40);
        }
    }

private:
    HWND window_;
};

int CountPixels(HWND window, COLORREF colour)
{
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    int count = 0;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x)
            if (GetPixel(dc, x, y) == colour)
                ++count;
    ReleaseDC(window, dc);
    return count;
}

std::wstring BuildFolder()
{
    wchar_t folder[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableW(L"VANTREL_BUILD_DIR", folder, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(folder, n) : std::wstring(L"/tmp");
}

// The whole X screen as a PNG file, taken by ImageMagick outside Wine. Wine
// does not wait for a Unix program, so the picture is written under another
// name and moved into place when complete; the caller waits for that.
bool TakeScreenshot(const std::wstring& unixPath)
{
    std::wstring command = L"Z:\\bin\\sh -c \"import -window root '" + unixPath + L".part.png' && mv '" + unixPath +
                           L".part.png' '" + unixPath + L"'\"";
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const std::wstring windowsPath = L"Z:" + unixPath;
    for (int wait = 0; wait < 300; ++wait) {
        if (GetFileAttributesW(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(100);
    }
    return false;
}

const wchar_t kRulesPage[] =
    L"<html><head><title>Whist</title></head><body>"
    L"<font face=\"Arial\" size=+6 color=\"#000080\"><b>Whist</b></font>"
    L"<p><b>Object of the game.</b> Two partnerships of two players each try to win more "
    L"<font color=\"#C00000\"><b>tricks</b></font> than the other side. Partners sit opposite each other."
    L"<p><font color=\"#006400\"><b>The deal.</b></font> All 52 cards are dealt one at a time, face down, "
    L"so that every player holds thirteen. The last card, which belongs to the dealer, is turned face up: "
    L"its suit is <i>trumps</i> for the whole hand."
    L"<p><font color=\"#800080\"><b>Play.</b></font> The player to the dealer's left leads. Each player "
    L"must <u>follow suit</u> if he can; otherwise he may play any card.<br>"
    L"The highest trump wins the trick, or, if no trump was played, the highest card of the suit led."
    L"<p><b>Scoring.</b> Every trick over six scores one point for the side that took it &#8212; "
    L"the first side to reach <font color=\"#C00000\" size=+2><b>5 points</b></font> wins the game &#9829; "
    L"&copy; Brindlemoor &amp; friends.</body></html>";

} // namespace

TEST_CASE("a new colour text replaces the old one on the screen")
{
    ShownWindow host(L"Colour text", 400, 160);
    HWND control = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 10, 10, 360, 70, host.Get(), nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    REQUIRE(control != nullptr);
    LwFont font(L"Arial", 40, FW_BOLD);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.GetFont()), FALSE);
    LwColorText::Install(control);
    host.Show();

    SetWindowTextW(control, L"<body><color red>WWWWW</body>");
    ShownWindow::Settle();
    CHECK(CountPixels(control, RGB(255, 0, 0)) > 100);
    CHECK(CountPixels(control, RGB(0, 0, 255)) == 0);

    SetWindowTextW(control, L"<body><color blue>x</body>");
    ShownWindow::Settle();
    CHECK(CountPixels(control, RGB(255, 0, 0)) == 0); // the old text is gone
    CHECK(CountPixels(control, RGB(0, 0, 255)) > 10);

    SetWindowTextW(control, L"<color blue>outside the body");
    ShownWindow::Settle();
    CHECK(CountPixels(control, RGB(0, 0, 255)) == 0);
    CHECK(CountPixels(control, GetSysColor(COLOR_BTNFACE)) == 360 * 70);
}

TEST_CASE("a rules page in the view: bold, colours and paragraphs")
{
    ShownWindow host(L"Whist rules", 640, 480);
    RECT client;
    GetClientRect(host.Get(), &client);
    LwHTML2RTF view(false);
    REQUIRE(view.Create(host.Get(), 100, 8, 8, client.right - 16, client.bottom - 16));
    view.SetText(kRulesPage);
    host.Show();

    int red = CountPixels(view.GetHwnd(), RGB(0xC0, 0, 0));
    int green = CountPixels(view.GetHwnd(), RGB(0, 0x64, 0));
    int navy = CountPixels(view.GetHwnd(), RGB(0, 0, 0x80));
    CHECK(red > 20);
    CHECK(green > 20);
    CHECK(navy > 20);

    std::wstring path = BuildFolder() + L"/view-rules-page.png";
    DeleteFileW((L"Z:" + path).c_str());
    REQUIRE(TakeScreenshot(path));
    WIN32_FILE_ATTRIBUTE_DATA file = {};
    REQUIRE(GetFileAttributesExW((L"Z:" + path).c_str(), GetFileExInfoStandard, &file));
    CHECK(file.nFileSizeLow > 1000);
    MESSAGE("screenshot: " << std::string(path.begin(), path.end()));
}
