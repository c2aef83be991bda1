/*
 * Runs the main window's side of the program: start-up, painting, commands, menus, game selection
 * and closing. Start prepares the bars and selects a game, and OnStartTimer then shows the window,
 * lays out the table and replaces the start timer with the tick that drives the game and the
 * online part. The game object is swapped through ReplaceGame, so the info windows' pointers
 * follow it. The flags started_, restorePending_ and tableReady_ hold back restoring and layout
 * until the start-up has come far enough. Online state decides what is painted, what a click does
 * and which commands are enabled.
 */
#include "app/VantrelApp.h"

#include "lib/LwFile.h"
#include "lib/LwHelpers.h"
#include "lib/LwMemoryDC.h"
#include "lib/LwRandom.h"
#include "lib/LwTrace.h"

#include <commctrl.h>

#include <new>

using namespace LwLibrary;

namespace {

constexpr UINT kProductNameId = 2001;
constexpr UINT kMakerNameId = 2000;
constexpr UINT kDisplayNameId = 2002;
constexpr UINT kSaveFailedId = 2006;
constexpr UINT kGameNotCreatedId = 2011;
constexpr UINT kTimerFailedId = 2012;
constexpr UINT kCardLibraryMissingId = 2010;
constexpr UINT kWaitingId = 2800;

// The toolbar's buttons by position: image i is icon 5100 + i.
struct ButtonDefinition {
    WORD command;
    bool enabled;
};
const ButtonDefinition kButtons[] = {
    {1300, true},  {1302, true},  {1303, true},  {1304, true},  {1305, true},  {1000, true},  {1001, true},
    {1100, true},  {1101, false}, {1102, false}, {1103, false}, {1002, false}, {1105, true},  {1200, false},
    {1204, false}, {1201, false}, {1202, false}, {1203, true},  {1205, false},
};

bool IsOnlineCommand(WORD id)
{
    // These ids need the online part; AddToolbarButtons keeps their buttons off without it.
    return id >= 1200 && id <= 1205;
}

const wchar_t* const kOpponentNames[25] = {
    L"Alfred", L"Betty",    L"Charles", L"Diane",    L"Edward", L"Felicity", L"Gordon",  L"Hannah", L"Igor",
    L"Josephine", L"Kevin", L"Loretta", L"Mark",     L"Nancy",  L"Ogden",    L"Persephone", L"Quincy", L"Rose",
    L"Stuart", L"Tabitha",  L"Ulrich",  L"Veronica", L"William", L"Yasmine", L"Zeke",
};

// A tick that finds no application does nothing: the window's user data is set as the
// constructor's last step and cleared at the start of the destructor.
void CALLBACK TickTimerProc(HWND window, UINT, UINT_PTR, DWORD)
{
    // Nothing may leave a timer procedure through the system's code.
    try {
        if (VantrelApp* app = VantrelApp::FromWindow(window))
            app->Tick();
    } catch (...) {
    }
}

} // namespace

VantrelApp::VantrelApp(HWND mainWindow, const VantrelStartup& startup, StartupReport& report)
    : mainWindow_(mainWindow),
      app_(kProductNameId, kMakerNameId, kDisplayNameId, mainWindow),
      statusBar_(std::make_unique<LwStatusBar>()),
      toolbar_(app_),
      gameTable_(startup.games),
      options_(app_)
{
    LW_TRACE("app: options read");
    if (startup.online)
        online_ = startup.online(*this);
    // The flag is true just while the card library is being looked up. If that call throws, the
    // caller gets no object but can still read the reason from the report.
    report.cardLibraryMissing = true;
    // The library must be there before the window is; it starts (loading its
    // pictures) only after the first paint, which shows no card.
    renderer_ = CardsDll::CreateForProgram(app_, CardsInit::AtFirstUse);
    report.cardLibraryMissing = false;
    LW_TRACE("app: card library found");
    // A NullCardGame stands in until a real game is selected, so game_ holds an object from here
    // on and the methods below call it without a null check.
    game_ = std::make_unique<NullCardGame>(statusBar_.get(), &renderer_);
    SetWindowTextW(mainWindow_, app_.GetDisplayName().c_str());
    smartCardSwitch_ = ::HasSmartCardSwitch(GetCommandLineW());
    // Last: nothing can throw any more, so the window never keeps a pointer
    // to an object that was never finished.
    SetWindowLongPtrW(mainWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

VantrelApp::~VantrelApp()
{
    // Messages of the window's last moments find no application any more.
    if (IsWindow(mainWindow_)) {
        SetWindowLongPtrW(mainWindow_, GWLP_USERDATA, 0);
        // The members are destroyed after this body, so they still exist while the window and its
        // children go.
        DestroyWindow(mainWindow_);
    }
}

VantrelApp* VantrelApp::FromWindow(HWND window)
{
    return window ? reinterpret_cast<VantrelApp*>(GetWindowLongPtrW(window, GWLP_USERDATA)) : nullptr;
}

// The order matters. Games are registered before one is looked up, and the toolbar has its buttons
// before SelectGame, which ends in UpdateMenus and sets their states. A true from the update check
// stops start-up before any of this is done.
bool VantrelApp::Start()
{
    // The start timer is running already (set when the window was made).
    if (online_ && online_->CheckForUpdates(false, true))
        return false;
    LoadGames();
    LW_TRACE("start: games registered");
    if (online_)
        online_->SetLogin(options_.Values().login, options_.Values().password);
    if (!statusBar_->Create(mainWindow_, {25, 25, 25, 25}))
        return false;
    LW_TRACE("start: status bar");
    if (!toolbar_.Create(mainWindow_, kToolbarId) || !toolbar_.CreateButtons())
        return false;
    LW_TRACE("start: toolbar images");
    AddToolbarButtons();
    toolbar_.Rebuild(options_.Values().toolbar);
    LW_TRACE("start: toolbar buttons");
    // Not remembered, so the stored choice stays as it is even when its id is unknown and the
    // first registered game is taken. As started_ is still false, restoring is left to
    // OnStartTimer.
    SelectGame(static_cast<int>(options_.Values().game), false);
    LW_TRACE("start: game selected");
    if (online_)
        online_->ShowDailyHint();
    return true;
}

void VantrelApp::AddToolbarButtons()
{
    int position = 0;
    for (const ButtonDefinition& button : kButtons) {
        // For example, 1203 is enabled in the table, but without the online part its button starts
        // disabled.
        const bool enabled = button.enabled && (online_ || !IsOnlineCommand(button.command));
        toolbar_.AddButton(position++, button.command, enabled);
    }
}

bool VantrelApp::OnStartTimer()
{
    LW_TRACE("start timer");
    // The start timer and the game tick share MainTimerId, so the first is stopped before the same
    // id gets the 100 ms tick.
    KillTimer(mainWindow_, MainTimerId);
    // The tick first: when it cannot run, nothing has been started yet.
    if (!SetTimer(mainWindow_, MainTimerId, kTickMs, TickTimerProc)) {
        app_.ShowError(app_.GetDisplayName().c_str(), app_.GetResString(kTimerFailedId));
        return false;
    }
    // From now on SelectGame restores a saved game itself instead of setting restorePending_.
    started_ = true;
    // Only now can a saved game be taken up (and its file removed): nothing
    // can end the start-up any more. A saved game's cards are on the first
    // paint, so then the table is made ready before the window shows.
    const bool restore = restorePending_;
    // The answer is kept because it is needed again after the paint: the table is prepared either
    // before the window shows or after it, not twice. With no game selected, restorePending_ is
    // false and no file is looked for.
    const bool cardsNow = restore && HasSavedGame();
    restorePending_ = false;
    if (cardsNow && !PrepareTable())
        return false;
    if (restore) {
        game_->RestoreGame();
        UpdateMenus(true);
    }
    if (cardsNow)
        ApplyOptionsToGame();
    ShowViewOptions();
    const OptionValues& values = options_.Values();
    // A stored place counts only with a positive width and height; otherwise the window stays
    // where it was created.
    if (values.track && values.width > 0 && values.height > 0)
        SetWindowPos(mainWindow_, nullptr, values.x, values.y, values.width, values.height, SWP_NOZORDER);
    ShowWindow(mainWindow_, SW_SHOW);
    LW_TRACE("shown");
    app_.InvalidateMainWindow();
    // The empty table is painted first; what it does not show (the card
    // library's pictures, the hands' places, the Scores and Tricks windows,
    // hidden unless a place was stored for them) comes right after it.
    RedrawWindow(mainWindow_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    LW_TRACE("first paint");
    if (!cardsNow) {
        if (!PrepareTable())
            return false;
        ApplyOptionsToGame();
    }
    LW_TRACE("table laid out");
    CreateInfoWindows();
    PlaceInfoWindow(scoresWindow_, options_.Values().scores);
    PlaceInfoWindow(tricksWindow_, options_.Values().tricks);
    // ApplyOptionsToGame has already run, before CreateInfoWindows, so the game is given the
    // windows' handles again here.
    game_->SetScoresWindow(scoresWindow_.window);
    game_->SetTricksWindow(tricksWindow_.window);
    LW_TRACE("info windows");
    if (online_)
        online_->AfterFirstPaint();
    LW_TRACE("online part after the paint");
    return true;
}

// Tests just that the file exists, not that it can be restored.
bool VantrelApp::HasSavedGame() const
{
    std::wstring path;
    game_->GetSaveFileName(path);
    return FileExists(path.c_str());
}

// Must succeed before the game is laid out. If the renderer fails to start, another is made in its
// place. Games were given the address of renderer_, not its value, so the replacement reaches the
// current game without telling it.
bool VantrelApp::PrepareTable()
{
    if (!renderer_->Initialise()) {
        // The library loaded but does not start: as good as missing.
        try {
            renderer_ = CardsDll::CreateForProgram(app_);
        } catch (const std::bad_alloc&) {
            app_.ShowError(app_.GetDisplayName().c_str(), app_.GetResString(kCardLibraryMissingId));
            return false;
        }
    }
    // Opens the layout calls in OnSize and SelectGame, which are skipped until the card library
    // has started.
    tableReady_ = true;
    game_->LayoutTable(toolbar_.GetHeight());
    return true;
}

void VantrelApp::PlaceInfoWindow(InfoWindowRecord& record, const RECT& stored)
{
    if (!record.window) {
        record.shown = false;
        return;
    }
    // StoreInfoWindowRect writes an all-zero rectangle for a hidden window, and that comes back
    // here as hidden. Only the corner is used: {40, 60, 240, 200} moves the window to 40, 60 and
    // leaves its size alone.
    if (stored.right > 0 && stored.bottom > 0) {
        SetWindowPos(record.window, nullptr, stored.left, stored.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ShowWindow(record.window, SW_SHOW);
        record.shown = true;
    } else {
        ShowWindow(record.window, SW_HIDE);
        record.shown = false;
    }
}

// Runs every 100 ms. A busy game misses its own tick, while the online part still gets one.
// UpdateMenus records in menusInProgress_ what it last showed, so the menus are touched offline
// only when the game's state has changed.
void VantrelApp::Tick()
{
    if (!game_->IsBusy())
        game_->Tick();
    if (online_)
        online_->OnTick();
    // The menus follow a game that starts or ends on its own (the end of the
    // last deal, a reset).
    if (onlineState_ == OnlineOffline && IsGameInProgress() != menusInProgress_)
        UpdateMenus(false);
    if (onlineState_ == OnlinePlaying) {
        // While playing online, a new game can be started by the host alone, and not during a
        // running one.
        const bool enable = !IsGameInProgress() && hostId_ == ownPlayerId_;
        EnableCommand(1101, true, true, enable);
    }
}

bool VantrelApp::IsGameInProgress() const
{
    return game_->IsGameInProgress();
}

// The info windows' records hold plain pointers to the game, so they are redirected with each
// swap; otherwise they would point to a deleted object. Repainting them removes what they showed
// of the old game.
void VantrelApp::ReplaceGame(std::unique_ptr<CardGame> game)
{
    // The old game goes first: its hands are child windows of the table.
    game_ = std::move(game);
    for (InfoWindowRecord* record : {&scoresWindow_, &tricksWindow_}) {
        record->game = game_.get();
        if (record->window)
            InvalidateRect(record->window, nullptr, TRUE);
    }
}

bool VantrelApp::StoreInfoWindowRect(const InfoWindowRecord& record, RECT& stored)
{
    // Stays all zero for a window that is hidden or gone, which is the stored form of "not shown".
    RECT now{0, 0, 0, 0};
    if (record.shown && record.window && IsWindow(record.window)) {
        if (!GetWindowRect(record.window, &now))
            now = RECT{0, 0, 0, 0};
    }
    if (EqualRect(&now, &stored))
        return false;
    stored = now;
    return true;
}

bool VantrelApp::StoreClosingState()
{
    bool changed = StoreInfoWindowRect(scoresWindow_, options_.Values().scores);
    // The call stands to the left of ||, here and below, so it runs even when something has
    // already changed. The other way round, one change would keep the later places from being
    // stored.
    changed = StoreInfoWindowRect(tricksWindow_, options_.Values().tricks) || changed;
    changed = options_.StoreToolbarLayout(toolbar_) || changed;
    changed = options_.StoreMainWindowRect(mainWindow_) || changed;
    return changed;
}

// When the game refuses to quit, the timer, the game object and the options are left alone and the
// window stays open. After that the tick is stopped before the game is swapped out, and the
// options are written only if something changed.
bool VantrelApp::OnClose()
{
    if (!game_->QuitGame())
        return false;
    game_->Pause();
    KillTimer(mainWindow_, MainTimerId);
    ReplaceGame(std::make_unique<NullCardGame>(statusBar_.get(), &renderer_));
    if (StoreClosingState())
        options_.Save();
    return true;
}

// Unlike OnClose, this neither asks the game nor stops it, so it cannot be refused.
void VantrelApp::OnEndSession()
{
    if (StoreClosingState())
        options_.Save();
}

// Paints the strip between toolbar and status bar through a buffer whose origin is the strip's
// corner. With a client height of 600, a toolbar of 40 and a status bar of 20, the strip runs from
// 40 to 580 and the buffer is 540 high.
LRESULT VantrelApp::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(mainWindow_, &paint);
    RECT client;
    if (dc && ::GetClientRect(mainWindow_, &client)) {
        RECT area = client;
        area.top += toolbar_.GetHeight();
        area.bottom -= statusBar_->GetHeight();
        // In a very low window the bars overlap; the strip then becomes empty instead of getting a
        // negative height.
        if (area.bottom < area.top)
            area.bottom = area.top;
        try {
            std::unique_ptr<LwMemoryDC> buffer = LwMemoryDC::Create(dc, area, options_.Values().backColor);
            PaintTable(buffer->GetDC(), RECT{0, 0, buffer->GetWidth(), buffer->GetHeight()});
            LwMemoryDC::Release(std::move(buffer));
        } catch (const std::bad_alloc&) {
            // No buffer to be had: at least the table's colour, straight on the window.
            HBRUSH brush = CreateSolidBrush(options_.Values().backColor);
            if (brush) {
                FillRect(dc, &area, brush);
                DeleteObject(brush);
            }
        }
    }
    EndPaint(mainWindow_, &paint);
    return 0;
}

// In the other states nothing is added to the background colour.
void VantrelApp::PaintTable(HDC dc, const RECT& area)
{
    if (onlineState_ == OnlineInLobby) {
        if (online_)
            online_->PaintLobby(dc, area);
    } else if (onlineState_ == OnlineSeated) {
        SetTextColor(dc, options_.Values().foreColor);
        SetBkMode(dc, TRANSPARENT);
        RECT text = area;
        DrawTextW(dc, app_.GetResString(kWaitingId), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

LRESULT VantrelApp::OnSize()
{
    statusBar_->Resize();
    toolbar_.Refresh();
    // Size messages can come before the card library has started, and the game must not be laid
    // out then.
    if (tableReady_)
        game_->LayoutTable(toolbar_.GetHeight());
    RECT client;
    if (::GetClientRect(mainWindow_, &client) && online_) {
        client.bottom -= statusBar_->GetHeight() + toolbar_.GetHeight();
        online_->LayoutLobby(client, toolbar_.GetHeight());
    }
    return 0;
}

LRESULT VantrelApp::OnLButtonDown(LPARAM lParam)
{
    // The online part gets positions relative to the area below the toolbar: with a toolbar of 40,
    // a click at y 100 arrives as 60. The casts to short keep negative coordinates negative.
    // Clicks during login fall through both branches and do nothing.
    if (onlineState_ == OnlineInLobby || onlineState_ == OnlineSeated) {
        // Seated, a click offers to leave the table.
        if (online_)
            online_->ClickLobby(static_cast<short>(LOWORD(lParam)),
                                static_cast<short>(HIWORD(lParam)) - toolbar_.GetHeight());
        app_.InvalidateMainWindow();
    } else if (onlineState_ == OnlineOffline || onlineState_ == OnlinePlaying) {
        // With no game selected there is nothing to offer.
        if (game_->GetPlayerCount() > 0 && game_->ConfirmNewGame(false)) {
            // Offline, the players are named and the table is laid out before dealing; online this
            // step is left out.
            if (onlineState_ == OnlineOffline) {
                SetUpOpponents();
                game_->LayoutTable(toolbar_.GetHeight());
            }
            game_->Deal(true);
            UpdateMenus(false);
        }
    }
    return 0;
}

LRESULT VantrelApp::OnRButtonDown()
{
    game_->OnRightClick();
    return 0;
}

LRESULT VantrelApp::OnNotify(NMHDR* header)
{
    if (!header)
        return 0;
    // A toolbar's tooltip requests carry the button's command id rather than the toolbar's own, so
    // the range of command ids is accepted too.
    if (header->idFrom == static_cast<UINT_PTR>(kToolbarId) || (header->idFrom >= 1000 && header->idFrom <= 1306))
        return toolbar_.OnNotify(header);
    return 0;
}

LRESULT VantrelApp::OnDrawItem(const DRAWITEMSTRUCT* item)
{
    if (item && online_ && (onlineState_ == OnlineInLobby || onlineState_ == OnlineSeated))
        online_->DrawButton(*item);
    return 0;
}

LRESULT VantrelApp::OnSocketMessage()
{
    return online_ ? online_->OnSocketMessage() : 0;
}

// Handles menu and toolbar commands alike. An id that is known returns true even when it had no
// effect, such as an online command without the online part.
bool VantrelApp::OnCommand(WORD id)
{
    switch (id) {
    case 1000:
        OnExit();
        return true;
    case 1001:
        OnOptions(false);
        return true;
    case 1002:
        // The program is left only after a successful save; otherwise the user is told and the
        // game stays open.
        if (game_->SaveGame())
            OnExit();
        else
            app_.ShowInfoById(kSaveFailedId, kDisplayNameId);
        return true;
    case 1003:
        if (toolbar_.GetHwnd())
            SendMessageW(toolbar_.GetHwnd(), TB_CUSTOMIZE, 0, 0);
        return true;
    case 1100:
        OnHallOfFame();
        return true;
    case 1101:
        OnNewGame();
        return true;
    case 1102:
        if (game_->QuitGame())
            UpdateMenus(true);
        return true;
    case 1103:
        OnRules();
        return true;
    case 1104:
    case 1106: {
        // Marking the window as shown matters beyond the display: without it, StoreInfoWindowRect
        // would store the window as hidden.
        InfoWindowRecord& record = id == 1104 ? scoresWindow_ : tricksWindow_;
        if (record.window) {
            ShowWindow(record.window, SW_SHOW);
            record.shown = true;
        }
        return true;
    }
    case 1105:
        OnSelectGame();
        return true;
    case 1200:
    case 1201:
    case 1202:
    case 1203:
    case 1204:
    case 1205:
    case 3900:
    case 3901:
        if (online_)
            online_->OnCommand(id);
        return true;
    case 1300:
        OnAbout();
        return true;
    case 1302:
        OnHelp();
        return true;
    case 1303:
        OnHomePage();
        return true;
    case 1304:
        OnSupportMail();
        return true;
    case 1305:
        if (online_ && online_->CheckForUpdates(true, false))
            OnExit();
        return true;
    case 8000:
    case 8001:
    case 8002:
        game_->OnCommand(id);
        return true;
    default:
        return false;
    }
}

void VantrelApp::LoadGames()
{
    ReplaceGame(std::make_unique<NullCardGame>(statusBar_.get(), &renderer_));
    RegisterGames(registry_, gameTable_, smartCardSwitch_);
}

// Swaps in another game in steps that can stop early. The current game may refuse to quit, and the
// new one is created before the old is released, so a failed creation still leaves a game on the
// table. Only after that do the id, title and stored option change.
void VantrelApp::SelectGame(int id, bool remember)
{
    if (registry_.empty())
        return;
    auto entry = FindGameEntry(registry_.begin(), registry_.end(), id);
    if (entry == registry_.end()) {
        entry = registry_.begin();
        // The id is corrected along with the entry, so that gameId_ and the stored option name the
        // game really chosen.
        id = entry->id();
    }
    if (!game_->QuitGame())
        return;
    std::unique_ptr<CardGame> game;
    try {
        game.reset(entry->create(statusBar_.get(), mainWindow_, &renderer_));
    } catch (const std::bad_alloc&) {
        // A game that cannot get what it needs is as good as none.
    }
    if (!game) {
        // The game the user left stays on the table.
        app_.ShowError(app_.GetDisplayName().c_str(), app_.GetResString(kGameNotCreatedId));
        UpdateMenus(false);
        return;
    }
    gameId_ = id;
    opponentsNamed_ = false;
    ReplaceGame(std::move(game));
    SetWindowTextW(mainWindow_, (app_.GetDisplayName() + L" - " + entry->name()).c_str());
    if (remember) {
        options_.Values().game = static_cast<std::uint32_t>(id);
        options_.Save();
    }
    // Comes before LoadOptions and RestoreGame, because it gives the new game its data directory.
    ApplyOptionsToGame();
    // At start-up the table is laid out after the first paint.
    if (tableReady_)
        game_->LayoutTable(toolbar_.GetHeight());
    game_->LoadOptions();
    if (started_)
        game_->RestoreGame();
    else
        restorePending_ = true;
    game_->SetConnection(nullptr);
    if (online_)
        online_->NewConnection();
    onlineState_ = OnlineOffline;
    UpdateMenus(true);
    app_.InvalidateMainWindow();
}

// Names the players once per selected game, so the opponents stay the same from deal to deal until
// opponentsNamed_ is cleared.
void VantrelApp::SetUpOpponents()
{
    if (opponentsNamed_)
        return;
    opponentsNamed_ = true;
    wchar_t names[4][16] = {};
    PickRandomOpponentNames(names);
    game_->SetPosition(static_cast<unsigned>(localSeat_));
    const unsigned seats = game_->GetPlayerCount();
    // Names go by seat, so the one drawn for the local seat is unused: with local seat 0 and four
    // players, names 1 to 3 appear. The limit of 4 keeps the index inside the array.
    for (unsigned seat = 0; seat < seats && seat < 4; ++seat) {
        if (seat == static_cast<unsigned>(localSeat_))
            game_->SetPlayer(seat, options_.Values().name.c_str(), false);
        else
            game_->SetPlayer(seat, names[seat], true);
    }
}

void VantrelApp::EnableCommand(WORD id, bool menu, bool toolbar, bool flag)
{
    if (menu) {
        if (HMENU bar = GetMenu(mainWindow_))
            EnableMenuItem(bar, id, MF_BYCOMMAND | (flag ? MF_ENABLED : (MF_GRAYED | MF_DISABLED)));
    }
    if (toolbar)
        toolbar_.EnableButton(id, flag);
}

// Brings menu and toolbar in line with the online state. Offline, passing false leaves 1202, 1203,
// 1101 and 1103 as they are, which suits calls made after a deal or from the tick; true enables
// 1101 and 1103, and the other two if there is an online part.
void VantrelApp::UpdateMenus(bool enableEntryCommands)
{
    // Without the online part its commands never come alive.
    const bool online = online_ != nullptr;
    if (onlineState_ == OnlineOffline) {
        EnableCommand(1204, true, true, false);
        EnableCommand(1205, true, true, false);
        EnableCommand(1105, true, true, true);
        const bool inProgress = IsGameInProgress();
        menusInProgress_ = inProgress;
        EnableCommand(1102, true, true, inProgress);
        EnableCommand(1002, true, true, inProgress);
        if (enableEntryCommands) {
            EnableCommand(1202, true, true, online);
            EnableCommand(1203, true, true, online);
            EnableCommand(1101, true, true, true);
            EnableCommand(1103, true, true, true);
        }
        EnableCommand(1200, true, false, online && online_->HasLogin());
    } else {
        for (WORD id : {1105, 1101, 1102, 1002, 1202, 1203})
            EnableCommand(id, true, true, false);
        // A login is changed only offline.
        EnableCommand(1200, true, false, false);
        EnableCommand(1205, true, true, true);
        EnableCommand(1204, true, true, true);
    }
    // Enabled for the host alone, and only while seated and waiting.
    EnableCommand(1201, true, false, onlineState_ == OnlineSeated && hostId_ == ownPlayerId_);
}

void VantrelApp::ApplyViewOptions()
{
    ShowViewOptions();
    ApplyOptionsToGame();
}

void VantrelApp::ShowViewOptions()
{
    const OptionValues& values = options_.Values();
    statusBar_->Show(values.status);
    for (InfoWindowRecord* record : {&scoresWindow_, &tricksWindow_}) {
        record->background = values.backColor;
        if (record->window)
            InvalidateRect(record->window, nullptr, TRUE);
    }
}

// Passes the stored options to the current game. A new game object knows none of them, so this
// runs after each selection as well as after a change of options.
void VantrelApp::ApplyOptionsToGame()
{
    const OptionValues& values = options_.Values();
    std::wstring folder;
    game_->SetHallOfFameDirectory(app_.GetCommonDataFolder(folder));
    game_->SetDataDirectory(app_.GetUserDataFolder(folder));
    const int back = ValidCardBack(static_cast<int>(values.cardBack));
    game_->SetCardBack(&back);
    game_->SetTrackComputerScores(values.computerScores);
    const COLORREF text = values.foreColor;
    const COLORREF table = values.backColor;
    game_->SetColours(&text, &table);
    if (online_)
        online_->SetLobbyTextColour(text);
    game_->SetScoresWindow(scoresWindow_.window);
    game_->SetTricksWindow(tricksWindow_.window);
    game_->SetSingleClickPlay(!values.doubleClick);
    game_->SetSoundEnabled(values.sound);
    game_->SetComputerDelay(values.fast ? 0 : kComputerDelayTicks);
    // Sorting by rank wins: with both options set the order is 2, with only the reverse one 1,
    // with neither 0.
    game_->SetSortOrder(values.sortRank ? 2 : (values.sortReverse ? 1 : 0));
}

// Null handles are dropped, so a dialog that could not be created may be passed in.
void VantrelApp::AddModelessDialog(HWND dialog)
{
    if (dialog)
        modelessDialogs_.push_back(dialog);
}

void VantrelApp::RemoveModelessDialog(HWND dialog)
{
    for (auto it = modelessDialogs_.begin(); it != modelessDialogs_.end();) {
        // erase returns the next element, so the iterator moves on by itself only when nothing was
        // removed. A handle that was added twice is removed twice.
        if (*it == dialog)
            it = modelessDialogs_.erase(it);
        else
            ++it;
    }
}

// Takes the address of the caller's pointer so that it can be set to null; a second call then does
// nothing.
void DeleteApp(VantrelApp** app)
{
    if (app && *app) {
        delete *app;
        *app = nullptr;
    }
}

void PickRandomOpponentNames(wchar_t (&names)[4][16])
{
    LwRandom random;
    std::uint32_t picked[4] = {};
    for (int slot = 0; slot < 4; ++slot) {
        std::uint32_t r = 0;
        bool repeat = true;
        // Draws again until the number differs from all earlier ones: after 3 and 7, another 7 is
        // rejected and a 12 is kept. With four slots and 25 names there is an unused one left each
        // time. The 25 must match the length of kOpponentNames.
        while (repeat) {
            r = random.Next(25);
            repeat = false;
            for (int earlier = 0; earlier < slot; ++earlier)
                repeat = repeat || picked[earlier] == r;
        }
        picked[slot] = r;
        StrCopyTruncated(kOpponentNames[r], names[slot], 16);
    }
}
