// The application object: everything the program shows around the card
// table. Exactly one exists, made by the main window's creation message and
// kept in the main window's user data until the window closes.
#pragma once

#include "app/GameRegistry.h"
#include "app/HelpViewer.h"
#include "app/OnlinePlay.h"
#include "app/VantrelOptions.h"
#include "framework/CardGame.h"
#include "lib/LwApp.h"
#include "lib/LwFont.h"
#include "lib/LwStatusBar.h"
#include "lib/LwToolbar.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

// The start timer and then the game tick, on the main window.
constexpr UINT_PTR MainTimerId = 9000;
constexpr UINT kStartTimerMs = 25;
constexpr UINT kTickMs = 100;
// Posted to the main window for the game server's socket.
constexpr UINT WM_SOCKET_NOTIFY = 0x1004;
constexpr int kToolbarId = 4000;

enum OnlineState : int {
    OnlineOffline = 0,
    OnlineLoginSent = 1,
    OnlineLoggedIn = 2,
    OnlineInLobby = 3,
    OnlineSeated = 4,   // seated and waiting for others
    OnlinePlaying = 5,  // playing at a table
};

// What the program brings along: its table of games and, when it has one,
// the maker of its online part.
struct VantrelStartup {
    std::vector<GameEntry> games;
    OnlinePlayMaker online = nullptr;
};

// Why start-up ended early, for the message the user gets.
struct StartupReport {
    bool cardLibraryMissing = false;
};

// The Scores or the Tricks window: a modeless window beside the table.
struct InfoWindowRecord {
    LwLibrary::LwFont font{L"MS Sans Serif", 12, 400};
    HWND window = nullptr;
    COLORREF background = 0;
    CardGame* game = nullptr; // not owned
    bool shown = false;
};

class VantrelApp {
public:
    // Throws std::bad_alloc when a required resource cannot be had; `report`
    // then tells which.
    VantrelApp(HWND mainWindow, const VantrelStartup& startup, StartupReport& report);
    // Destroys the main window, then everything else.
    ~VantrelApp();
    VantrelApp(const VantrelApp&) = delete;
    VantrelApp& operator=(const VantrelApp&) = delete;

    static VantrelApp* FromWindow(HWND window);

    // The rest of the main window's creation; false: creation fails.
    bool Start();
    // The first timer message; false when the program cannot go on.
    bool OnStartTimer();
    void Tick();
    // True: the window may be destroyed.
    bool OnClose();
    // The session ends: keep what closing would keep.
    void OnEndSession();
    LRESULT OnPaint();
    LRESULT OnSize();
    LRESULT OnLButtonDown(LPARAM lParam);
    LRESULT OnRButtonDown();
    LRESULT OnNotify(NMHDR* header);
    LRESULT OnDrawItem(const DRAWITEMSTRUCT* item);
    LRESULT OnSocketMessage();
    // False for an id the main window does not know.
    bool OnCommand(WORD id);

    // Game registry, game selection and menus.
    void LoadGames();
    // At start-up the game's saved game waits until start-up can no longer
    // fail (the first timer message); a later selection restores it at once.
    void SelectGame(int id, bool remember);
    void SetUpOpponents();
    void UpdateMenus(bool enableEntryCommands);
    void ApplyViewOptions();
    // The status bar and the side windows' colour: the part the table's
    // first paint shows.
    void ShowViewOptions();
    void ApplyOptionsToGame();

    // Commands with windows of their own.
    void OnExit();
    void OnOptions(bool startOnGamePage);
    void OnNewGame();
    void OnRules();
    void OnSelectGame();
    void OnHelp();
    void OnAbout();
    void OnHallOfFame();
    void OnHomePage();
    void OnSupportMail();

    // Modeless dialogs get their keys (Tab, Enter) before the accelerators.
    void AddModelessDialog(HWND dialog);
    void RemoveModelessDialog(HWND dialog);
    const std::vector<HWND>& GetModelessDialogs() const { return modelessDialogs_; }

    const LwLibrary::LwAppWindows& GetApp() const { return app_; }
    HWND GetMainWindow() const { return mainWindow_; }
    VantrelOptions& Options() { return options_; }
    const GameRegistry& Registry() const { return registry_; }
    LwLibrary::LwStatusBar& StatusBar() { return *statusBar_; }
    LwLibrary::LwToolbar& Toolbar() { return toolbar_; }
    const CardRenderer& Renderer() const { return renderer_; }
    CardGame& CurrentGame() { return *game_; }
    int GetToolbarHeight() const { return toolbar_.GetHeight(); }
    bool HasSmartCardSwitch() const { return smartCardSwitch_; }
    bool HasOnlinePlay() const { return online_ != nullptr; }

    // Online play keeps its state here; the menus follow it.
    OnlineState GetOnlineState() const { return onlineState_; }
    void SetOnlineState(OnlineState state) { onlineState_ = state; }
    int GetLocalSeat() const { return localSeat_; }
    void SetLocalSeat(int seat) { localSeat_ = seat; }
    std::uint32_t GetHostId() const { return hostId_; }
    void SetHostId(std::uint32_t id) { hostId_ = id; }
    std::uint32_t GetOwnPlayerId() const { return ownPlayerId_; }
    void SetOwnPlayerId(std::uint32_t id) { ownPlayerId_ = id; }
    int GetGameId() const { return gameId_; }
    // Going online: the next offline game names new opponents.
    void ClearOpponentsNamed() { opponentsNamed_ = false; }

private:
    void AddToolbarButtons();
    // The card library started and the game laid out; false when no card
    // library starts (the user has been told).
    bool PrepareTable();
    bool HasSavedGame() const;
    void CreateInfoWindows();
    void PlaceInfoWindow(InfoWindowRecord& record, const RECT& stored);
    bool StoreInfoWindowRect(const InfoWindowRecord& record, RECT& stored);
    bool StoreClosingState();
    void PaintTable(HDC dc, const RECT& area);
    bool IsGameInProgress() const;
    void ReplaceGame(std::unique_ptr<CardGame> game);
    void EnableCommand(WORD id, bool menu, bool toolbar, bool flag);

    HWND mainWindow_;
    LwLibrary::LwAppWindows app_;
    CardRenderer renderer_;
    std::unique_ptr<LwLibrary::LwStatusBar> statusBar_;
    LwLibrary::LwToolbar toolbar_;
    std::unique_ptr<CardGame> game_;
    GameRegistry registry_;
    std::vector<GameEntry> gameTable_;
    VantrelOptions options_;
    InfoWindowRecord scoresWindow_;
    InfoWindowRecord tricksWindow_;
    HelpViewer help_;
    std::unique_ptr<OnlinePlay> online_;
    std::vector<HWND> modelessDialogs_;
    int localSeat_ = 0;
    int gameId_ = 0;
    OnlineState onlineState_ = OnlineOffline;
    std::uint32_t hostId_ = 0;
    std::uint32_t ownPlayerId_ = 0;
    bool smartCardSwitch_ = false;
    bool opponentsNamed_ = false;
    bool menusInProgress_ = false; // what the menus last showed of the game
    bool started_ = false;        // the first timer message has come
    bool restorePending_ = false; // the start-up game's saved game waits for it
    bool tableReady_ = false;     // the card library started: the game may lay out
};

// Destroys and frees the application object when there is one.
void DeleteApp(VantrelApp** app);

// Four distinct names of the 25 opponent names, in drawing order.
void PickRandomOpponentNames(wchar_t (&names)[4][16]);
