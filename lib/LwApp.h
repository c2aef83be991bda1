// The application object: the module whose resources the program reads, the
// product's names and version block, and the main window that owns message
// boxes and dialogs. Each owner (the shell, every game, the update worker)
// builds its own; nothing here is global.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>

namespace LwLibrary {

// SHGetFolderPathW's signature; a seam so the folder fallbacks can be tested.
using LwShellFolderFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);

class LwApp {
public:
    virtual ~LwApp() = 0;
    LwApp(const LwApp&) = delete;
    LwApp& operator=(const LwApp&) = delete;

    // Texts and resources. Never null: absent texts are "".
    const wchar_t* GetResString(UINT id) const;
    // Makes another .exe or .dll the resource module. A .dll is mapped as
    // data only: none of its code runs.
    bool OpenModule(const wchar_t* path);
    HMODULE GetResourceModule() const;
    HWND GetMainWindow() const;

    // Version block of the resource module.
    bool GetVersionString(const wchar_t* key, std::wstring& out) const;
    bool GetFileVersion(std::wstring& out) const;

    // Message boxes owned by the main window.
    bool AskYesNo(const wchar_t* caption, const wchar_t* text) const;
    void ShowError(const wchar_t* caption, const wchar_t* text) const;
    void ShowInfo(const wchar_t* caption, const wchar_t* text) const;
    void ShowWarningById(UINT textId, UINT captionId) const;
    void ShowInfoById(UINT textId, UINT captionId) const;
    // A warning owned by `owner` (a dialog that must wait for it), else by
    // the main window.
    void ShowWarning(const wchar_t* caption, const wchar_t* text, HWND owner = nullptr) const;

    // Dialogs from the resource module, owned by the main window.
    bool RunModalDialog(UINT templateId, DLGPROC procedure, LPARAM parameter) const;
    HWND CreateModelessDialog(UINT templateId, DLGPROC procedure, LPARAM parameter) const;
    void InvalidateMainWindow() const;

    // Folders; each result ends with "\" and is also returned as a pointer.
    const wchar_t* GetUserDataFolder(std::wstring& out) const;
    const wchar_t* GetCommonDataFolder(std::wstring& out) const;
    const wchar_t* GetProgramFolder(std::wstring& out) const;
    const wchar_t* GetTempFolder(std::wstring& out) const;
    // Replaces SHGetFolderPathW (null: as if shfolder.dll were missing).
    void SetShellFolderFunction(LwShellFolderFn function);

    const std::wstring& GetProductName() const;
    const std::wstring& GetLowerCaseProductName() const;
    const std::wstring& GetDisplayName() const;
    const std::wstring& GetMakerName() const;

protected:
    LwApp(UINT productNameId, UINT makerNameId, UINT displayNameId, HWND mainWindow);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class LwAppWindows : public LwApp {
public:
    LwAppWindows(UINT productNameId, UINT makerNameId, UINT displayNameId, HWND mainWindow);
    ~LwAppWindows() override;
};

class LwAppConsole : public LwApp {
public:
    LwAppConsole(UINT productNameId, UINT makerNameId, UINT displayNameId);
    ~LwAppConsole() override;
};

// RCDATA resource `id` of `module`; null when absent. `size` is 0 until found.
const void* LoadRcData(HMODULE module, UINT id, DWORD& size);
// Writes the whole resource to `path`, replacing a file there only once the
// write is complete.
bool WriteRcDataToFile(HMODULE module, UINT id, const wchar_t* path);

} // namespace LwLibrary
