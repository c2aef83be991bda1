// A card table for framework tests: a hidden main window, the application
// object that parents hands and labels to it, and the card renderer.
#pragma once

#include "framework/CardsDll.h"
#include "lib/LwApp.h"
#include "lib/LwHandle.h"
#include "support/GuiHarness.h"
#include "support/TestFiles.h"

#include <windows.h>

#include <functional>
#include <string>

namespace TestSupport {

// Points an application object's data folders into a scratch folder of this
// test, so that what the program writes there (our card library, say) is
// never shared with tests running beside it.
class ScratchDataFolders {
public:
    explicit ScratchDataFolders(LwLibrary::LwApp& app)
    {
        Root() = folder_.Path();
        app.SetShellFolderFunction(&ShellFolder);
    }
    ~ScratchDataFolders() { Root().clear(); }
    ScratchDataFolders(const ScratchDataFolders&) = delete;
    ScratchDataFolders& operator=(const ScratchDataFolders&) = delete;

    const TempFolder& Folder() const { return folder_; }

private:
    static std::wstring& Root()
    {
        static std::wstring root;
        return root;
    }
    static HRESULT WINAPI ShellFolder(HWND, int, HANDLE, DWORD, LPWSTR path)
    {
        lstrcpynW(path, Root().c_str(), MAX_PATH);
        return S_OK;
    }

    TempFolder folder_;
};

struct CardTable {
    explicit CardTable(int width = 800, int height = 600, bool shown = false)
        : main(width, height, shown), app(2001, 2000, 2002, main.Get()), folders(app),
          renderer(CardsDll::CreateForProgram(app))
    {
    }

    RECT Area() const
    {
        RECT area{};
        GetClientRect(main.Get(), &area);
        return area;
    }
    int W() const { return renderer->GetCardWidth(); }
    int H() const { return renderer->GetCardHeight(); }
    // From now on the main window paints itself in the table's colour and
    // then calls `draw` (when given) on the same DC, never erasing first.
    void PaintFelt(COLORREF felt, std::function<void(HDC dc)> draw = nullptr)
    {
        main.SetHandler([felt, draw](HWND window, UINT message, WPARAM, LPARAM, LRESULT& result) {
            if (message == WM_ERASEBKGND) {
                result = 1;
                return true;
            }
            if (message != WM_PAINT)
                return false;
            LwLibrary::LwPaintDC paint(window);
            LwLibrary::LwGdiObject brush(CreateSolidBrush(felt));
            FillRect(paint.Get(), &paint.PaintRect(), static_cast<HBRUSH>(brush.Get()));
            if (draw)
                draw(paint.Get());
            result = 0;
            return true;
        });
    }

    TestWindow main;
    LwLibrary::LwAppWindows app;
    ScratchDataFolders folders;
    CardRenderer renderer;
};

// A child window's rectangle in its parent's client coordinates.
inline RECT ChildRect(HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

} // namespace TestSupport
