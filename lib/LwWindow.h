// The base of every window and control wrapper. A wrapper either creates its
// own child window or adopts an existing one (a dialog's control); either way
// it subclasses the window with one procedure shared by all wrappers, so that
// a few mouse and notification messages reach the wrapper first.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace LwLibrary {

class LwToolTip;
struct LwWindowData;

// Optional handlers; without them the messages go on to the control.
using LwWheelCallback = void (*)(void* context, short delta);
using LwPopupPrepareCallback = void (*)(HMENU submenu, void* context);
using LwCommandCallback = void (*)(void* context, WORD notification);

class LwWindow {
public:
    struct AttachEntry {
        WNDPROC previousProc;
        HWND window;
        bool attached;
    };

    LwWindow();
    virtual ~LwWindow() = 0;
    LwWindow(const LwWindow&) = delete;
    LwWindow& operator=(const LwWindow&) = delete;

    virtual bool Create(HWND parent, int id) = 0;
    virtual bool Create(HWND parent, int id, int x, int y, int width, int height) = 0;
    virtual bool GetClientRect(RECT& out) const;
    // The text last given to SetText, not the window's live text.
    virtual const wchar_t* GetText() const;
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    // Gives the current window back and resumes the one attached before it.
    virtual void Detach();
    // Adopts a window, keeping the current one on the attach stack.
    virtual void Attach(HWND window);
    virtual void Refresh();
    virtual void Move(int x, int y, int width, int height);
    // A negative x or y keeps the position, a negative width or height the size.
    virtual void SetWindowPos(int x, int y, int width, int height, HWND insertAfter);
    virtual void SetText(const wchar_t* text);
    virtual void SetTextString(const std::wstring& text);

    void Destroy();
    void Enable(bool flag);
    void Show(bool flag);
    void SetDefaultFont(int weight);

    // Null when the wrapper has no window.
    HWND GetHwnd() const;
    // True while the current window runs through the shared procedure.
    bool IsSubclassed() const;

    void AddCommandHandler(WORD controlId, LwCommandCallback callback, void* context);
    void SetWheelCallback(LwWheelCallback callback, void* context);
    // Takes the menu; its first submenu pops up on a right click.
    void SetPopupMenu(HMENU menu, HWND owner, LwPopupPrepareCallback prepare, void* context);
    void SetToolTip(std::unique_ptr<LwToolTip> tooltip);
    LwToolTip* GetToolTip() const;

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // For the derived Create operations: lets go of the current window and
    // adopts the new one as the wrapper's own.
    bool AttachCreated(HWND window);
    // CreateWindowExW with the parent's instance and the id as menu handle,
    // then AttachCreated.
    bool CreateControl(const wchar_t* className, DWORD style, DWORD exStyle, HWND parent, int id, int x, int y,
                       int width, int height);
    void ReleaseWindow();
    void SetHoverTracking(bool flag);
    void ShowPopupMenu();

private:
    std::unique_ptr<LwWindowData> data_;
};

} // namespace LwLibrary
