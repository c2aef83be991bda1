// The program-wide settings (not those of one game) and their file,
// "VantrelOptions.xml" in the per-user data folder. Read once when the
// application object is built; written when a game is chosen, a login
// changes, the options dialog ends with OK and on closing when a window
// rectangle or the toolbar layout changed.
#pragma once

#include "app/VantrelOptionsDialog.h"
#include "lib/LwToolbar.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace LwLibrary {
class LwApp;
class LwXml;
} // namespace LwLibrary

struct OptionValues {
    LwLibrary::ToolbarLayout toolbar{12, 8, 7, 10, 11, 255, 16, 14, 18, 255, 0, 1};
    std::wstring login;
    std::wstring name;
    std::wstring password;
    std::uint32_t cardBack = 62;
    std::uint32_t game = 0;
    COLORREF backColor = RGB(0, 0, 102);
    COLORREF foreColor = RGB(255, 255, 255);
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0; // 0: no main-window size stored
    std::int32_t height = 0;
    bool computerScores = true;
    bool doubleClick = true;
    bool fast = false;
    bool sortRank = false;
    bool sortReverse = false;
    bool sound = true;
    bool status = true;
    bool track = true;
    std::wstring server = L"127.0.0.1";
    RECT scores{}; // all 0: the Scores window stays hidden
    RECT tricks{};
};

class VantrelOptions {
public:
    // Defaults, then the file in the per-user data folder.
    explicit VantrelOptions(const LwLibrary::LwApp& app);
    // The same with the file elsewhere.
    VantrelOptions(const LwLibrary::LwApp& app, std::wstring path);
    ~VantrelOptions();
    VantrelOptions(const VantrelOptions&) = delete;
    VantrelOptions& operator=(const VantrelOptions&) = delete;

    OptionValues& Values() { return values_; }
    const OptionValues& Values() const { return values_; }
    const std::wstring& GetPath() const { return path_; }

    // Replaces the file; a failure leaves the old file and the values in memory.
    bool Save() const;
    // The login name compares ignoring case, the password exactly; saves when
    // either changed.
    void SetLogin(const std::wstring& login, const std::wstring& password);
    // True when the toolbar's layout differed from the stored one (now replaced).
    bool StoreToolbarLayout(const LwLibrary::LwToolbar& toolbar);
    // True when the window's rectangle was stored anew; a window that does not
    // touch the work area (minimised) is not stored.
    bool StoreMainWindowRect(HWND window);

    // The file's form. Reading clamps positions and sizes to the screen; its
    // result tells whether the password came in the old enciphered form.
    static void Write(const OptionValues& values, LwLibrary::LwXml& xml);
    static bool Read(LwLibrary::LwXml& xml, OptionValues& values, int screenWidth, int screenHeight);

    // The options dialog over the current game, whose backs it draws with
    // the renderer. True when it ended with OK: the settings are then stored
    // and the file written. No game: false, and no dialog. `gameEditable`
    // false shows the game's page read-only whatever the game's state.
    bool RunDialog(CardGame* game, bool startOnGamePage, const CardsDll* renderer, bool gameEditable = true);
    OptionsDialogState& Dialog() { return dialog_; }
    const LwLibrary::LwApp& GetApp() const { return app_; }

private:
    void Load();

    const LwLibrary::LwApp& app_;
    std::wstring path_;
    OptionValues values_;
    OptionsDialogState dialog_;
};

// The stored password, protected for the current user (DPAPI); empty when
// the system refuses.
std::vector<std::uint8_t> ProtectPassword(const std::wstring& password);
// False when the bytes are no protected password of this user.
bool UnprotectPassword(const std::vector<std::uint8_t>& bytes, std::wstring& password);
