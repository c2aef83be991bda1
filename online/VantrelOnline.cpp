/*
 * Carries online play through its states, from offline over login, lobby and seat to a running
 * game, and back. Commands and lobby clicks send frames to the server; socket notifications copy
 * the received ones into a queue, from which DispatchPending passes them one by one to
 * HandleFrame, which acts by the current state. The flag dispatching_ is set while a command, one
 * of its boxes or the handler runs, so frames that arrive then are queued but not handled. Failed
 * sends and lost connections are mostly just noted in flags, which a later dispatch turns into
 * LeaveOnline. That method takes down link, queue, lobby, chat and game together.
 */
#include "online/VantrelOnline.h"

#include "app/VantrelApp.h"
#include "framework/CardGame.h"
#include "lib/LwHandle.h"
#include "online/ComputerSeats.h"
#include "online/OnlineFrames.h"
#include "online/Protocol.h"
#include "online/Updater.h"

#include <cstring>
#include <utility>

using namespace LwLibrary;

namespace {

constexpr UINT kCaptionId = 2002;
constexpr UINT kLoginChangedId = 2004;
constexpr UINT kInvalidLoginId = 2300;
constexpr UINT kChangeRefusedId = 2301;
constexpr UINT kNoInternetId = 2302;
constexpr UINT kExpiredId = 2303;
constexpr UINT kNameInUseId = 2304;
constexpr UINT kChangeRefusedOtherId = 2307;
constexpr UINT kNoServerId = 2311;
constexpr UINT kQuitQuestionId = 2400;
constexpr UINT kLeaveTableQuestionId = 2401;
constexpr UINT kServerDownId = 2508;
constexpr UINT kConnectionLostId = 2509;
constexpr UINT kHomePageId = 2700;

// A notification reads at most this often before it lets other messages in.
constexpr int kReadsPerNotification = 16;

// Marks an online command or the handler as under way for a scope.
class Running {
public:
    // Remembers whether the flag was free before setting it. A nested guard, such as LeaveOnline
    // called from DispatchPending, finds it set, does not own it and leaves it set; the outermost
    // guard clears it.
    explicit Running(bool& flag) : flag_(flag), owns_(!flag) { flag_ = true; }
    ~Running()
    {
        if (owns_)
            flag_ = false;
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    bool& flag_;
    bool owns_;
};

// The frames that must not reach a game while it shows a box of its own. Options are among them
// although HandleFrame treats them apart from the moves.
bool IsOnlineGameFrame(std::uint16_t type)
{
    return type == 2 || type == 6 || type == kMsgStartHand || type == kMsgGameOptions || type == kMsgMove;
}

// The user's game seat for his lobby seat.
unsigned LocalSeatOf(unsigned lobbySeat, unsigned playerCount)
{
    // At a table for two the lobby uses seats 0 and 2, which become game seats 0 and 1. Larger
    // tables go through the general mapping, with 0 for a seat that has no place in the game.
    if (playerCount == 2)
        return lobbySeat != 0 ? 1 : 0;
    const unsigned seat = GameSeatOfLobbySeat(lobbySeat, playerCount);
    return seat != kNoGameSeat ? seat : 0;
}

} // namespace

// ---- The game's connection

std::uint8_t* VantrelOnline::GameLink::SendBuffer()
{
    // The link is looked up through the owner at each call, since NewConnection replaces it while
    // the game may still hold this object.
    return owner_.link_ ? owner_.link_->SendBuffer() : nullptr;
}

std::uint32_t VantrelOnline::GameLink::GetFrameMarker() const
{
    return owner_.link_ ? owner_.link_->GetFrameMarker() : 0;
}

bool VantrelOnline::GameLink::Send(const std::uint8_t* frame)
{
    // A missing link counts as a failed send, so the game sees the same result in both cases.
    if (owner_.link_ && owner_.link_->Send(frame))
        return true;
    // The game has taken it as a lost table; online play ends without a
    // word of its own once the handler runs.
    owner_.gameSendFailed_ = true;
    owner_.PostNotify();
    return false;
}

// ---- Life

VantrelOnline::VantrelOnline(VantrelApp& app, ServerLinkMaker makeLink)
    : app_(app),
      makeLink_(makeLink ? std::move(makeLink) : ServerLinkMaker(MakeSocketLink)),
      link_(makeLink_()),
      table_(*this),
      login_(app.GetApp()),
      chat_(app.GetApp()),
      lobby_(app.GetApp()),
      computers_(std::make_unique<ComputerSeats>())
{
    // The login gets its link at once; the chat gets one only when the user takes a seat.
    login_.SetLink(link_.get());
    chat_.SetSendFailed([this] { SendFailed(); });
}

void VantrelOnline::AfterFirstPaint()
{
    // The hidden chat dialog costs a top-level window: made once the table
    // is on the screen. Tab and Enter reach it through the shell's routing.
    if (!chat_.Window())
        app_.AddModelessDialog(chat_.Create());
}

VantrelOnline::~VantrelOnline()
{
    computers_->StopAll(ComputerSeats::kExitWaitMs);
    // The chat dialog went with the main window, and so did the shell's
    // list of dialogs.
    if (link_)
        link_->Close();
}

CardGame& VantrelOnline::Game() const
{
    return app_.CurrentGame();
}

OnlineState VantrelOnline::State() const
{
    return app_.GetOnlineState();
}

void VantrelOnline::SetState(OnlineState state)
{
    app_.SetOnlineState(state);
}

bool VantrelOnline::IsActive() const
{
    // A login change runs while the state stays offline, so the state alone would miss it.
    return State() != OnlineOffline || changePending_;
}

void VantrelOnline::Warn(UINT textId) const
{
    const LwAppWindows& app = app_.GetApp();
    std::wstring text = app.GetResString(textId);
    // Only this text has a placeholder for the home page; if a translation lacks it, the text is
    // shown unchanged.
    if (textId == kExpiredId) {
        const std::size_t at = text.find(L"%1");
        if (at != std::wstring::npos)
            text.replace(at, 2, app.GetResString(kHomePageId));
    }
    app.ShowWarning(app.GetResString(kCaptionId), text.c_str());
}

void VantrelOnline::PostNotify() const
{
    // Posted, not sent: the handler runs from the message loop after the present command has
    // returned and released its guard.
    PostMessageW(app_.GetMainWindow(), WM_SOCKET_NOTIFY, 0, 0);
}

// ---- OnlinePlay

bool VantrelOnline::CheckForUpdates(bool manual, bool atStart)
{
    // The manual call is the forced one, the call at the start is the quiet one. True means that a
    // setup program was started and the program must close.
    return VantrelUpdate::Updater(app_.GetApp()).CheckForUpdates(manual, atStart);
}

void VantrelOnline::SetLogin(const std::wstring& login, const std::wstring& password)
{
    login_.SetLogin(login, password);
}

bool VantrelOnline::HasLogin() const
{
    return login_.HasLogin();
}

void VantrelOnline::ShowDailyHint()
{
    hint_.Start();
}

// Back to a fresh, unconnected link. The old one is destroyed by the assignment, so login and chat
// are given new pointers straight after it, before anything can use the old ones. Waiting frames
// and flags belong to the old connection and go with it.
void VantrelOnline::NewConnection()
{
    computers_->StopAll(0);
    if (link_)
        link_->Close();
    link_ = makeLink_();
    login_.SetLink(link_.get());
    chat_.SetLink(nullptr, ownName_);
    pending_.clear();
    pendingBytes_ = 0;
    lost_ = gameSendFailed_ = readDeferred_ = changePending_ = false;
    login_.ClearChange();
    lobby_.Reset();
    lobby_.SetPlayerCount(Game().GetPlayerCount());
    app_.SetHostId(0);
    app_.SetOwnPlayerId(0);
}

void VantrelOnline::OnCommand(WORD id)
{
    switch (id) {
    case 1200:
        OnChangeLogin();
        break;
    case 1201:
        OnAddComputerPlayers();
        break;
    case 1202:
        OnJoinOnline();
        break;
    case 1203:
        OnEnterLogin();
        break;
    case 1204:
        chat_.Show();
        break;
    case 1205:
        OnQuitOnline();
        break;
    // Paging is taken only in the lobby; a press that comes after the user has sat down does
    // nothing.
    case OnlineLobby::kPageDownId:
        if (State() == OnlineInLobby)
            lobby_.PageDown();
        break;
    case OnlineLobby::kPageUpId:
        if (State() == OnlineInLobby)
            lobby_.PageUp();
        break;
    default:
        break;
    }
}

void VantrelOnline::PaintLobby(HDC dc, const RECT&)
{
    // The work surface exists for this one paint; the handle frees it on return.
    LwDCHandle work(CreateCompatibleDC(dc));
    lobby_.Paint(dc, work.Get());
}

void VantrelOnline::LayoutLobby(const RECT& area, int toolbarHeight)
{
    lobby_.Layout(area, toolbarHeight);
    // A smaller window may leave tables for a next page.
    if (State() == OnlineInLobby)
        lobby_.Open();
}

// In the lobby a click asks for a seat, at a table any click asks whether to leave. Neither
// changes the state here: that happens when the server's own seat frame comes back, in OnSeatTake
// or OnSeatLeave.
void VantrelOnline::ClickLobby(int x, int y)
{
    if (dispatching_)
        return;
    if (State() == OnlineSeated) {
        LeaveTable();
        return;
    }
    if (State() != OnlineInLobby)
        return;
    const LobbyRequest request = lobby_.OnClick(x, y);
    // Type 0 means that the click asks for nothing.
    if (request.type == 0 || !link_)
        return;
    if (!SendSeatFrame(*link_, request.type, ownName_.c_str(), request.table, request.seat, false))
        SendFailed();
}

void VantrelOnline::DrawButton(const DRAWITEMSTRUCT& item)
{
    lobby_.DrawButton(item);
}

void VantrelOnline::SetLobbyTextColour(COLORREF colour)
{
    lobby_.SetTextColour(colour);
}

// The second way into the queue. When a frame has to wait for the game, DispatchPending returns
// without posting a notification, so without this retry the queue would stand still until the
// server sent something more. The two flags are tested as well, because a loss may be noted with
// no frame behind it.
void VantrelOnline::OnTick()
{
    // Frames that waited for the game's own box go on once it is closed.
    if (!dispatching_ && (!pending_.empty() || lost_ || gameSendFailed_) && !Game().IsBusy())
        DispatchPending();
}

// ---- The commands

bool VantrelOnline::ConnectToServer()
{
    if (!link_)
        link_ = makeLink_();
    login_.SetLink(link_.get());
    // A link that is still connected is used again with its queue untouched; leftovers are dropped
    // only before a new connection.
    if (link_->IsConnected())
        return true;
    pending_.clear();
    pendingBytes_ = 0;
    lost_ = gameSendFailed_ = readDeferred_ = false;
    const std::wstring& host = app_.Options().Values().server;
    if (link_->Connect(host.c_str(), ServerPortWord(static_cast<unsigned>(app_.GetGameId())),
                       app_.GetMainWindow()))
        return true;
    Warn(kNoServerId);
    return false;
}

// For a login box that was closed without a login. The link stays open if online play or a login
// change is under way.
void VantrelOnline::CloseIfIdle()
{
    if (!IsActive() && link_)
        link_->Close();
}

// The game is paused before connecting and stays so through login and lobby until OnGameStart
// resumes it. Every way out that stays offline must therefore resume it here.
void VantrelOnline::OnJoinOnline()
{
    // Online already: a running table must not be paused or quit.
    if (dispatching_ || State() != OnlineOffline || changePending_)
        return;
    // Holds the dispatcher back while boxes run their own message loops: frames are still read
    // then, but wait in the queue.
    Running running(dispatching_);
    CardGame& game = Game();
    if (!game.QuitGame())
        return;
    game.Pause();
    app_.ClearOpponentsNamed();
    if (!ConnectToServer()) {
        Warn(kNoInternetId);
        game.Resume();
        return;
    }
    if (!login_.HasLogin()) {
        if (!login_.Run(false)) {
            CloseIfIdle();
            game.Resume();
            return;
        }
        // Must be set before the guard is released: an answer that came while the box was open is
        // waiting in the queue, and HandleFrame drops a login answer in any state but this one,
        // unless a change is pending.
        SetState(OnlineLoginSent);
        app_.Options().SetLogin(login_.Login(), login_.Password());
        app_.UpdateMenus(false);
    } else {
        // With a stored login no box appears. If it cannot be sent, the link is closed, so the
        // next attempt connects anew.
        if (!login_.SendStoredLogin()) {
            link_->Close();
            Warn(kNoServerId);
            game.Resume();
            return;
        }
        SetState(OnlineLoginSent);
        app_.UpdateMenus(false);
    }
    PostNotify(); // frames that came meanwhile
}

// Unlike Join, this shows the login box even when a login is stored, and leaves the warning about
// a failed connection to ConnectToServer. The opponents' names are cleared only once the box has
// ended with a login.
void VantrelOnline::OnEnterLogin()
{
    if (dispatching_ || State() != OnlineOffline || changePending_)
        return;
    Running running(dispatching_);
    CardGame& game = Game();
    if (!game.QuitGame())
        return;
    game.Pause();
    if (!ConnectToServer()) {
        game.Resume();
        return;
    }
    if (!login_.Run(false)) {
        CloseIfIdle();
        game.Resume();
        return;
    }
    app_.ClearOpponentsNamed();
    SetState(OnlineLoginSent);
    app_.Options().SetLogin(login_.Login(), login_.Password());
    app_.UpdateMenus(false);
    PostNotify();
}

// Changes the login without going online: the game is neither quit nor paused and the state stays
// offline. Until the answer arrives, changePending_ alone marks the link as in use.
void VantrelOnline::OnChangeLogin()
{
    if (dispatching_ || State() != OnlineOffline || changePending_ || !login_.HasLogin())
        return;
    Running running(dispatching_);
    if (!ConnectToServer())
        return;
    if (!login_.Run(true)) {
        CloseIfIdle();
        return;
    }
    // The options take the new pair only when the server accepts it.
    changePending_ = true;
    PostNotify();
}

void VantrelOnline::OnQuitOnline()
{
    if (dispatching_ || State() == OnlineOffline)
        return;
    {
        // The guard covers the question only and is gone before LeaveOnline, which sets its own.
        Running running(dispatching_);
        const LwAppWindows& app = app_.GetApp();
        if (!app.AskYesNo(app.GetResString(kCaptionId), app.GetResString(kQuitQuestionId))) {
            // Frames may have come while the question was open; with No they are handled now, with
            // Yes LeaveOnline drops them.
            PostNotify();
            return;
        }
    }
    LeaveOnline(Leave::Quit);
}

// Sends the request and nothing else. The user stays seated until the server answers with the seat
// record that leads OnSeatLeave to BackToLobby.
void VantrelOnline::LeaveTable()
{
    Running running(dispatching_);
    const LwAppWindows& app = app_.GetApp();
    const bool leave = app.AskYesNo(app.GetResString(kCaptionId), app.GetResString(kLeaveTableQuestionId));
    // The answer took a while: the table may be gone meanwhile.
    if (leave && State() == OnlineSeated && lobby_.OwnTable() != 0 && link_) {
        if (!SendSeatFrame(*link_, kMsgSeatLeave, ownName_.c_str(), lobby_.OwnTable(), lobby_.OwnSeat(), false)) {
            // Noted in the flag alone, as the notification below is posted in any case.
            lost_ = true;
        }
    }
    PostNotify();
}

void VantrelOnline::OnAddComputerPlayers()
{
    // The host id is 0 until the server names a host, and a login without an id is not accepted,
    // so the two ids are equal only when this user is the host.
    if (State() != OnlineSeated || app_.GetHostId() != app_.GetOwnPlayerId() || lobby_.OwnTable() == 0)
        return;
    wchar_t names[4][16] = {};
    PickRandomOpponentNames(names);
    const unsigned seats = Game().GetPlayerCount();
    const LobbyTable& table = lobby_.Table(lobby_.OwnTable());
    for (unsigned seat = 0; seat < kLobbySeats; ++seat) {
        // Which lobby seats the game uses: 0 and 2 for two players, 0, 1 and 2 for three, all four
        // for four. Seats already taken are passed over.
        const bool used = seat == 0 || seat == 2 || (seat == 1 && seats > 2) || (seat == 3 && seats > 3);
        if (!used || table.seats[seat] != SeatEmpty)
            continue;
        ComputerSeatParams params;
        params.server = app_.Options().Values().server;
        std::memcpy(params.name, names[seat], sizeof(params.name));
        params.seat = seat;
        params.table = lobby_.OwnTable();
        params.gameIndex = static_cast<unsigned>(app_.GetGameId());
        params.hostSeat = lobby_.OwnSeat();
        computers_->Start(params);
    }
}

// ---- Leaving online play

void VantrelOnline::LeaveOnline(Leave how)
{
    // Set for the whole way out, as the warning at the end runs a box whose message loop could
    // otherwise lead back into the dispatcher.
    Running running(dispatching_);
    computers_->StopAll(0);
    if (link_) {
        if (how == Leave::Quit)
            SendEmptyFrame(*link_, kMsgQuitOnline); // the close says as much when it fails
        link_->Close();
    }
    // What still waits came over the link just closed. A caller in the middle of the queue finds
    // it empty and no connection, and stops.
    pending_.clear();
    pendingBytes_ = 0;
    lost_ = gameSendFailed_ = readDeferred_ = false;
    // An unanswered login change ends with the link that would have brought its answer.
    if (changePending_) {
        changePending_ = false;
        login_.ClearChange();
    }
    lobby_.Reset();
    chat_.SetLink(nullptr, ownName_);
    CardGame& game = Game();
    // A game that lost its table itself resets at its next tick and says
    // why; a reset now would swallow that.
    if (how != Leave::GameTells)
        game.ResetGame();
    game.SetConnection(nullptr);
    SetState(OnlineOffline);
    app_.SetHostId(0);
    app_.SetOwnPlayerId(0);
    app_.SetLocalSeat(0);
    app_.UpdateMenus(true);
    game.Resume();
    app_.GetApp().InvalidateMainWindow();
    // The box comes last, when all state is offline already: painting and ticks that run behind it
    // see a finished change. After Quit nothing needs saying, and with GameTells the game speaks
    // for itself.
    if (how == Leave::ServerDown)
        Warn(kServerDownId);
    else if (how == Leave::Lost)
        Warn(kConnectionLostId);
}

void VantrelOnline::OnConnectionLost()
{
    if (!IsActive()) {
        // Offline already (a refused login): nothing to tell.
        if (link_)
            link_->Close();
        lost_ = false;
        return;
    }
    // A frame handled just before may have made the game send and fail. The game then gives its
    // own message, so no second one is shown.
    LeaveOnline(gameSendFailed_ ? Leave::GameTells : Leave::Lost);
}

void VantrelOnline::SendFailed()
{
    // Never from inside the handler or a box: the next notification.
    lost_ = true;
    PostNotify();
}

// ---- The handler

LRESULT VantrelOnline::OnSocketMessage()
{
    // Reading goes on even while a box or command is open; only the handling waits for it to end.
    ReadFrames();
    if (!dispatching_)
        DispatchPending();
    return 0;
}

// Moves what the link has received into the queue, within two bounds: a number of reads for each
// notification and a size of the queue. The size is tested before a read, so the last read may
// carry the queue somewhat past it.
void VantrelOnline::ReadFrames()
{
    if (!link_ || !link_->IsConnected())
        return;
    for (int read = 0; read < kReadsPerNotification; ++read) {
        if (pendingBytes_ >= kMaxPendingBytes) {
            readDeferred_ = true; // read again once the waiting frames are handled
            return;
        }
        const ServerLink::ReadResult result = link_->Receive();
        while (const std::uint8_t* frame = link_->NextFrame()) {
            const std::size_t size = kFrameHeaderSize + ReadFrameHeader(frame).length;
            // Copied whole, header included, so a waiting frame does not depend on the link's
            // buffer, which the next read may reuse.
            pending_.emplace_back(frame, frame + size);
            pendingBytes_ += size;
        }
        // Looked at after the frames of this read are queued: what the server sent before closing
        // is still handled before the loss.
        if (result == ServerLink::ReadResult::Closed || link_->IsBroken()) {
            lost_ = true;
            return;
        }
        if (result == ServerLink::ReadResult::Nothing)
            return;
    }
}

// Builds a frame like one from the link and puts it at the end of the queue, so it cannot overtake
// waiting ones. A payload above the limit is dropped before the length is narrowed to 16 bits. A
// length given with a null payload leaves zero bytes, as the vector starts zeroed.
void VantrelOnline::ReceiveFrame(std::uint16_t type, const std::uint8_t* payload, std::size_t length)
{
    if (length > kMaxFramePayload)
        return;
    std::vector<std::uint8_t> frame(kFrameHeaderSize + length);
    FrameHeader header;
    header.marker = kFrameMarker;
    header.length = static_cast<std::uint16_t>(length);
    header.type = type;
    WriteFrameHeader(frame.data(), header);
    if (length > 0 && payload)
        std::memcpy(frame.data() + kFrameHeaderSize, payload, length);
    // Counted before the move, which leaves the vector without its size.
    pendingBytes_ += frame.size();
    pending_.push_back(std::move(frame));
    if (!dispatching_)
        DispatchPending();
}

bool VantrelOnline::MustWait(std::uint16_t type) const
{
    // A game inside one of its own boxes takes no frame of the table.
    return IsOnlineGameFrame(type) && State() == OnlinePlaying && Game().IsBusy();
}

// Hands on waiting frames strictly in order. The game's failed send is looked at first, a lost
// connection only when the queue is empty. A call from inside a running dispatch or command
// returns at once, so frames are not handled within one another.
void VantrelOnline::DispatchPending()
{
    if (dispatching_)
        return;
    {
        Running running(dispatching_);
        if (gameSendFailed_ && IsActive()) {
            LeaveOnline(Leave::GameTells);
            return;
        }
        // Offline, the flag is a leftover of a table already left and is dropped.
        gameSendFailed_ = false;
        while (!pending_.empty()) {
            // Only looked at, not taken: a frame that must wait keeps its place at the front, and
            // all behind it wait too.
            const FrameHeader header = ReadFrameHeader(pending_.front().data());
            if (MustWait(header.type))
                return; // the next tick tries again
            // Taken out of the queue before it is handled. The handler may clear the queue or add
            // to it, and the payload must stay valid meanwhile.
            std::vector<std::uint8_t> frame = std::move(pending_.front());
            pending_.pop_front();
            pendingBytes_ -= frame.size();
            const Next next = HandleFrame(header.type, frame.data() + kFrameHeaderSize, header.length);
            if (next == Next::Stop)
                return;
        }
        if (lost_) {
            lost_ = false;
            OnConnectionLost();
        }
    }
    // Reached after the guard is released. Reading stopped at the size limit, so it has to be
    // asked for again now that there is room.
    if (readDeferred_ && pendingBytes_ < kMaxPendingBytes) {
        readDeferred_ = false;
        PostNotify();
    }
}

// Each type is accepted only in the states where it makes sense; in others it is dropped without a
// word. The result tells DispatchPending whether the frames behind this one still count.
VantrelOnline::Next VantrelOnline::HandleFrame(std::uint16_t type, const std::uint8_t* payload, std::size_t length)
{
    const OnlineState state = State();
    const bool atTable = state == OnlineSeated || state == OnlinePlaying;
    // Relies on the order of the OnlineState values: every state from the accepted login on
    // counts.
    const bool loggedIn = state >= OnlineLoggedIn;
    switch (type) {
    case kMsgGameStart:
        // Taken only at a table without a running game, so a second start during a game changes
        // nothing.
        if (state == OnlineSeated)
            OnGameStart(payload, length);
        break;
    case 2:
    case 6:
    case kMsgStartHand:
    case kMsgMove:
        if (state == OnlinePlaying)
            Game().HandleOnlineMessage(type, payload, length);
        break;
    case kMsgTableList:
        if (loggedIn)
            OnTableList(payload, length);
        break;
    case kMsgSeatLeave:
        if (loggedIn)
            OnSeatLeave(payload, length);
        break;
    case kMsgSeatTake:
        if (loggedIn)
            OnSeatTake(payload, length);
        break;
    case kMsgLogin:
        // During a login change the state is offline, so the pending change is asked for as well.
        if (state == OnlineLoginSent || changePending_)
            OnLoginResult(payload, length);
        break;
    case kMsgChat:
        if (loggedIn)
            OnChat(payload, length);
        break;
    case kMsgGameOptions:
        if (atTable && Game().ApplyRemoteOptions(payload, length)) {
            app_.OnOptions(true);
            // The dialog may have been long: what waits goes on from the
            // next notification.
            PostNotify();
            return Next::Stop;
        }
        break;
    case kMsgYouAreHost:
        if (atTable) {
            // The server tells only the host itself; the own id put here is what lets
            // OnAddComputerPlayers go ahead.
            app_.SetHostId(app_.GetOwnPlayerId());
            app_.UpdateMenus(false);
        }
        break;
    case kMsgServerDown:
        if (IsActive()) {
            LeaveOnline(Leave::ServerDown);
            return Next::Stop;
        }
        break;
    default:
        break;
    }
    // Online play may have ended under the frame: nothing behind it counts.
    return link_ && link_->IsConnected() ? Next::Go : Next::Stop;
}

void VantrelOnline::OnGameStart(const std::uint8_t* payload, std::size_t length)
{
    GameStart start;
    if (!ParseGameStart(payload, length, start))
        return;
    CardGame& game = Game();
    // State and connection are set before the game starts, so a move it sends in its first steps
    // already goes to the table.
    SetState(OnlinePlaying);
    game.SetConnection(&table_);
    app_.SetHostId(start.hostId);
    app_.UpdateMenus(false);
    lobby_.ShowPageDown(false);
    lobby_.ShowPageUp(false);
    // Paused since Join; the table's game runs from here.
    game.Resume();
    game.StartOnlineGame(start.seed, start.hostId == app_.GetOwnPlayerId());
    app_.GetApp().InvalidateMainWindow();
    // Without the server's seed nobody can deal: the game says so at its
    // next tick, and the table is left.
    if (start.seed == 0)
        LeaveOnline(Leave::GameTells);
}

void VantrelOnline::OnTableList(const std::uint8_t* payload, std::size_t length)
{
    const OnlineState state = State();
    // The list is taken in any logged-in state, but it opens the lobby only when the user is not
    // at a table. The first list after the login is what leads from logged in to the lobby.
    lobby_.ParseTableList(payload, length, Game().GetPlayerCount());
    if (state == OnlineSeated || state == OnlinePlaying)
        return; // the seat model only
    SetState(OnlineInLobby);
    app_.UpdateMenus(false);
    lobby_.SetOwnName(ownName_);
    lobby_.Open();
    app_.GetApp().InvalidateMainWindow();
}

void VantrelOnline::OnSeatLeave(const std::uint8_t* payload, std::size_t length)
{
    SeatRecord record;
    if (!ParseSeatRecord(payload, length, record))
        return;
    // Where the user sat, before the record may clear it.
    const unsigned ownTable = lobby_.OwnTable();
    const unsigned ownSeat = lobby_.OwnSeat();
    lobby_.ClearSeat(record);
    const OnlineState state = State();
    // Records of other tables change only the lobby's picture. At the user's own table his own
    // seat leads back to the lobby; another player's leaving ends the game for all who stay.
    if ((state == OnlineSeated || state == OnlinePlaying) && ownTable != 0 && record.table == ownTable) {
        if (record.seat == ownSeat) {
            BackToLobby();
        } else {
            CardGame& game = Game();
            const unsigned seat = GameSeatOfLobbySeat(record.seat, game.GetPlayerCount());
            // The computer takes the empty place, but never the user's own position. A lobby seat
            // without a place in this game is passed over.
            if (seat != kNoGameSeat && seat != game.GetPosition())
                game.MakeComputerPlayer(seat);
            game.ResetGame();
            // The table waits for players again: the game stands still and the state falls back to
            // seated, from which a new start frame is accepted.
            game.Pause();
            lobby_.ShowPageDown(false);
            lobby_.ShowPageUp(false);
            SetState(OnlineSeated);
            app_.UpdateMenus(false);
        }
    }
    app_.GetApp().InvalidateMainWindow();
}

// Leaves the table but not the server: link, login and own player id stay, while the game loses
// its connection and is paused as it was before the seat was taken.
void VantrelOnline::BackToLobby()
{
    CardGame& game = Game();
    game.ResetGame();
    game.SetConnection(nullptr);
    game.Pause();
    app_.SetHostId(0);
    SetState(OnlineInLobby);
    lobby_.Open();
    app_.UpdateMenus(false);
}

void VantrelOnline::OnSeatTake(const std::uint8_t* payload, std::size_t length)
{
    SeatRecord record;
    if (!ParseSeatRecord(payload, length, record))
        return;
    CardGame& game = Game();
    lobby_.SetOwnName(ownName_);
    // True when the record is the user's own seat; this is the step from the lobby to a table.
    // Other records only update the lobby or, below, the players shown at his table.
    if (lobby_.TakeSeat(record)) {
        SetState(OnlineSeated);
        app_.SetHostId(0); // the server names the host of this table
        app_.UpdateMenus(false);
        lobby_.SeatPlayers(&game);
        // The chat can send from here on, and starts with an empty list at each new table.
        chat_.SetLink(link_.get(), ownName_);
        chat_.ClearList();
        // The lobby's seat is turned into the game's: at a table for two, lobby seat 2 becomes
        // position 1.
        const unsigned local = LocalSeatOf(lobby_.OwnSeat(), game.GetPlayerCount());
        app_.SetLocalSeat(static_cast<int>(local));
        game.SetPosition(local);
        game.LayoutTable(app_.GetToolbarHeight());
    } else if (State() == OnlineSeated && record.table == lobby_.OwnTable()) {
        // Another player sat down at the user's table. This is done only while waiting for the
        // start; during a game the record changes nothing in the game.
        const unsigned seat = GameSeatOfLobbySeat(record.seat, game.GetPlayerCount());
        if (seat != kNoGameSeat && seat != game.GetPosition())
            game.SetPlayer(seat, record.name.text, record.computer);
    }
    app_.GetApp().InvalidateMainWindow();
}

void VantrelOnline::OnLoginResult(const std::uint8_t* payload, std::size_t length)
{
    LoginResult result;
    if (!ParseLoginResult(payload, length, result))
        return;
    if (result.code == kLoginAccepted && result.playerId == 0)
        return; // no id, no login
    // One link serves login and login change, and their answers have the same type; the pending
    // change decides which of them is meant.
    if (changePending_) {
        OnChangeAnswer(result.code);
        return;
    }
    switch (result.code) {
    case kLoginChangeRefused:
    case kLoginChangeRefusedOther: {
        const OptionValues& values = app_.Options().Values();
        login_.SetLogin(values.login, values.password);
        Warn(result.code == kLoginChangeRefused ? kChangeRefusedId : kChangeRefusedOtherId);
        break;
    }
    case kLoginExpired:
    case kLoginInvalid:
    case kLoginInUse:
        // Offline before the warning is shown. The server may close the link after a refusal, and
        // OnConnectionLost then finds nothing active and stays silent.
        SetState(OnlineOffline);
        app_.SetHostId(0);
        app_.SetOwnPlayerId(0);
        // Only a login the server does not know is forgotten, so the next Join asks for one. An
        // expired or already used one is kept for another try.
        if (result.code == kLoginInvalid)
            login_.Clear();
        app_.UpdateMenus(true);
        Game().Resume();
        Warn(result.code == kLoginExpired ? kExpiredId : (result.code == kLoginInvalid ? kInvalidLoginId
                                                                                        : kNameInUseId));
        break;
    case kLoginAccepted:
        app_.SetOwnPlayerId(result.playerId);
        // The name that was really sent, since that is the one the server accepted; lobby and seat
        // frames use it from now on.
        ownName_ = login_.SentLogin();
        lobby_.SetOwnName(ownName_);
        SetState(OnlineLoggedIn);
        // The answer to this request opens the lobby. A failure is only noted: this runs inside
        // the dispatcher, which looks at the flag later.
        if (!SendEmptyFrame(*link_, kMsgTableList))
            lost_ = true;
        break;
    default:
        break;
    }
}

void VantrelOnline::OnChangeAnswer(std::uint32_t code)
{
    UINT text = 0;
    switch (code) {
    case kLoginAccepted:
        app_.Options().SetLogin(login_.NewLogin(), login_.NewPassword());
        // The new pair is read here for the options and the login, so ClearChange may come only
        // after the switch.
        login_.SetLogin(login_.NewLogin(), login_.NewPassword());
        text = kLoginChangedId;
        break;
    case kLoginChangeRefused:
    case kLoginChangeRefusedOther: {
        // The previous login stays in force.
        const OptionValues& values = app_.Options().Values();
        login_.SetLogin(values.login, values.password);
        text = code == kLoginChangeRefused ? kChangeRefusedId : kChangeRefusedOtherId;
        break;
    }
    case kLoginExpired:
        text = kExpiredId;
        break;
    case kLoginInvalid:
        login_.Clear();
        text = kInvalidLoginId;
        break;
    case kLoginInUse:
        text = kNameInUseId;
        break;
    default:
        // The change stays pending and the link open, so a later answer can still settle it.
        return; // no answer to the change
    }
    changePending_ = false;
    login_.ClearChange();
    // Change login never goes online.
    if (code == kLoginAccepted)
        SendEmptyFrame(*link_, kMsgQuitOnline);
    // Every real answer ends the connection, as it was made for the change alone. Frames behind
    // the answer are dropped with it.
    link_->Close();
    pending_.clear();
    pendingBytes_ = 0;
    lost_ = false;
    app_.UpdateMenus(false);
    // The message comes after the clean-up, so nothing is pending any more while its box is open.
    if (code == kLoginAccepted)
        app_.GetApp().ShowInfoById(text, kCaptionId);
    else
        Warn(text);
}

void VantrelOnline::OnChat(const std::uint8_t* payload, std::size_t length)
{
    std::wstring text;
    if (!ParseChat(payload, length, text))
        return;
    // A line from the table brings the chat window up by itself; a frame that does not parse
    // leaves it as it is.
    chat_.Show();
    chat_.AddLine(text);
}

// The program's own instance talks over real sockets; the constructor's parameter lets another
// caller supply a different link.
std::unique_ptr<OnlinePlay> MakeVantrelOnline(VantrelApp& app)
{
    return std::make_unique<VantrelOnline>(app, MakeSocketLink);
}
