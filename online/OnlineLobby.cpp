/*
 * Keeps who sits at which lobby table, shows the tables page by page and turns clicks into
 * requests. The table list and the seat records fill the model; Layout works out the rectangles of
 * the current page, which Paint and OnClick both read, so a table off the page is neither drawn
 * nor hit. OnClick changes nothing itself: the user's seat is set only when TakeSeat gets a record
 * with the user's name. SeatPlayers finally carries the seats of that table over to the game.
 */
#include "online/OnlineLobby.h"

#include "framework/CardGame.h"

#include <string>

using namespace LwLibrary;

namespace {

// The pictures' sizes when a picture cannot be had (no GDI+): the layout
// stays the same, only the pictures are missing.
constexpr int kTableSize = 120;
constexpr int kArrowSize = 32;

bool Occupied(const LobbyTable& table, unsigned seat)
{
    return table.seats[seat] != SeatEmpty;
}

} // namespace

// With two players, lobby seats 0 and 2 become game seats 0 and 1, and the other two have none.
// With three, seats 0 to 2 keep their numbers and seat 3 has none.
unsigned GameSeatOfLobbySeat(unsigned lobbySeat, unsigned playerCount)
{
    if (playerCount == 2)
        return lobbySeat == 0 ? 0 : (lobbySeat == 2 ? 1 : kNoGameSeat);
    return lobbySeat < playerCount && lobbySeat < kLobbySeats ? lobbySeat : kNoGameSeat;
}

OnlineLobby::OnlineLobby(const LwAppWindows& app)
    : app_(app), pageDown_(nullptr, true, false, true), pageUp_(nullptr, true, false, true)
{
    if (HWND main = app_.GetMainWindow()) {
        for (LwLabel* button : {&pageDown_, &pageUp_}) {
            const int id = button == &pageDown_ ? kPageDownId : kPageUpId;
            // No picture is loaded yet, so the buttons are created in the fallback size, and
            // hidden.
            if (button->Create(main, id, 0, 0, ArrowWidth(), ArrowHeight()))
                button->Show(false);
        }
    }
}

OnlineLobby::~OnlineLobby()
{
    pageDown_.Destroy();
    pageUp_.Destroy();
}

void OnlineLobby::LoadPictures() const
{
    // At the lobby's first drawing: the program's start needs no picture (nor
    // GDI+), and the layout's sizes are the pictures' own.
    if (picturesLoaded_)
        return;
    // Set before the loading, so that a picture that fails is not tried again at each drawing.
    picturesLoaded_ = true;
    LoadPicture(table_, kTablePicture, true);
    for (UINT i = 0; i < 3; ++i) {
        LoadPicture(downPictures_[i], kPageDownPictures + i, false);
        LoadPicture(upPictures_[i], kPageUpPictures + i, false);
    }
}

void OnlineLobby::LoadPicture(std::unique_ptr<LwPngImage>& image, UINT id, bool mask) const
{
    DWORD size = 0;
    const void* bytes = LoadRcData(app_.GetResourceModule(), id, size);
    // The object is stored even when its picture then fails to load, which is why the size methods
    // also test GetBitmap().
    image = LwPngImage::StartGdiPlus();
    if (bytes && image->LoadPngResource(bytes, size) && mask)
        image->CreateDib24();
}

int OnlineLobby::TableWidth() const
{
    return table_ && table_->GetBitmap() ? table_->GetWidth() : kTableSize;
}

int OnlineLobby::TableHeight() const
{
    return table_ && table_->GetBitmap() ? table_->GetHeight() : kTableSize;
}

int OnlineLobby::ArrowWidth() const
{
    return downPictures_[0] && downPictures_[0]->GetBitmap() ? downPictures_[0]->GetWidth() : kArrowSize;
}

int OnlineLobby::ArrowHeight() const
{
    return downPictures_[0] && downPictures_[0]->GetBitmap() ? downPictures_[0]->GetHeight() : kArrowSize;
}

// ---- The seat model

void OnlineLobby::ParseTableList(const std::uint8_t* payload, std::size_t length, unsigned playerCount)
{
    playerCount_ = playerCount;
    firstTable_ = 1;
    // The list replaces the whole model: seats it does not name end up empty. A null payload reads
    // as an empty list. The user's own seat is left as it is.
    for (LobbyTable& table : tables_) {
        table.seats = {};
        for (std::wstring& name : table.names)
            name.clear();
        table.busy = false;
    }
    TableListReader reader(payload, payload ? length : 0);
    TableListEntry entry;
    while (reader.Next(entry)) {
        LobbyTable& table = tables_[entry.table];
        table.busy = entry.busy;
        table.names[entry.seat].assign(entry.name.text, entry.name.length);
        table.seats[entry.seat] = entry.computer ? SeatComputer : SeatPerson;
    }
}

void OnlineLobby::Open()
{
    // Shown first: a layout that fits every table hides it again.
    ShowPageDown(true);
    ShowPageUp(firstTable_ > 1);
    Layout(area_, toolbarHeight_);
}

bool OnlineLobby::TakeSeat(const SeatRecord& record)
{
    // A table equal to kTableCount is valid, since the shown tables count from 1.
    if (record.table > kTableCount || record.seat >= kLobbySeats)
        return false;
    LobbyTable& table = tables_[record.table];
    table.names[record.seat].assign(record.name.text, record.name.length);
    table.seats[record.seat] = record.computer ? SeatComputer : SeatPerson;
    // Table 0 is never shown, and a computer player is never the user.
    if (record.table == 0 || record.computer || ownName_.empty() || ownName_ != record.name.text)
        return false;
    // The seat held before is not emptied here; that takes a ClearSeat of its own.
    ownTable_ = record.table;
    ownSeat_ = record.seat;
    return true;
}

void OnlineLobby::ClearSeat(const SeatRecord& record)
{
    if (record.table > kTableCount || record.seat >= kLobbySeats)
        return;
    LobbyTable& table = tables_[record.table];
    table.names[record.seat].clear();
    table.seats[record.seat] = SeatEmpty;
    // Compared with the current seat, so after a move the late clearing of the old seat does not
    // lose the new one. Table 0 stands for "not seated".
    if (record.table == ownTable_ && record.seat == ownSeat_) {
        ownTable_ = 0;
        ownSeat_ = 0;
    }
}

void OnlineLobby::SeatPlayers(CardGame* game)
{
    // The buttons go even when there is no game or no own seat to carry over.
    ShowPageDown(false);
    ShowPageUp(false);
    if (!game || ownTable_ == 0 || ownTable_ > kTableCount)
        return;
    const LobbyTable& table = tables_[ownTable_];
    const unsigned count = game->GetPlayerCount();
    for (unsigned seat = 0; seat < kLobbySeats; ++seat) {
        const unsigned gameSeat = GameSeatOfLobbySeat(seat, count);
        if (gameSeat != kNoGameSeat && Occupied(table, seat))
            game->SetPlayer(gameSeat, table.names[seat].c_str(), table.seats[seat] == SeatComputer);
    }
}

void OnlineLobby::Reset()
{
    ownTable_ = 0;
    ownSeat_ = 0;
    ShowPageDown(false);
    ShowPageUp(false);
}

// ---- The view

void OnlineLobby::ShowPageDown(bool show)
{
    pageDown_.Show(show);
}

void OnlineLobby::ShowPageUp(bool show)
{
    pageUp_.Show(show);
}

void OnlineLobby::Repaint() const
{
    app_.InvalidateMainWindow();
}

// Places the tables from firstTable_ on, row by row, until the area or the tables run out. It can
// hide the page-down button but never shows it, so callers that want it show it before the call.
void OnlineLobby::Layout(const RECT& area, int toolbarHeight)
{
    area_ = area;
    toolbarHeight_ = toolbarHeight;
    const int W = TableWidth();
    const int H = TableHeight();
    const int w = ArrowWidth();
    const int h = ArrowHeight();
    const int buttonX = area.left + (area.right - area.left - w) / 2;
    pageDown_.SetWindowPos(buttonX, area.bottom + toolbarHeight - h - 10, -1, -1, nullptr);
    pageUp_.SetWindowPos(buttonX, toolbarHeight + 10, -1, -1, nullptr);

    // Only this page's tables get rectangles below; those left from another page would still be
    // drawn and clicked.
    for (LobbyTable& table : tables_) {
        table.rect = RECT{};
        table.nameRects = {};
    }
    tablesPerRow_ = 0;
    if (firstTable_ > kTableCount) {
        ShowPageDown(false);
        return;
    }
    const int x0 = area.left + 40;
    const int lowest = area.bottom - h - 10;
    // A row's room, counted whole even on the last page, where fewer
    // tables are left: paging back up moves by rows too.
    tablesPerRow_ = 1;
    // The same step and limit as in the placing loop below. With an area from 0 to 800 and a width
    // of 120, tables start at 40, 200, 360, 520 and 680: five in a row.
    for (int next = x0 + W + 40; next + W <= area.right; next += W + 40)
        ++tablesPerRow_;
    int x = x0;
    int y = area.top + h + 10 + 40;
    const int qW = W / 4, qH = H / 4, tW = W / 2 + W / 4, tH = H / 2 + H / 4;
    for (unsigned t = firstTable_; t <= kTableCount; ++t) {
        LobbyTable& table = tables_[t];
        // 20 wider than the picture on either side, for the names; with the gap of 40, neighbours
        // touch without overlapping. OnClick and Paint add the 20 back to find the picture.
        table.rect = RECT{x - 20, y, x + W + 20, y + H};
        const LONG L = table.rect.left, T = table.rect.top, R = table.rect.right, B = table.rect.bottom;
        // Seat 2 is at the top left, 3 at the top right, 0 at the bottom right and 1 at the bottom
        // left.
        table.nameRects[2] = RECT{L, T + qH - 12, L + qW + 15, B};
        table.nameRects[3] = RECT{L + tW + 25, T + qH - 10, R, B};
        table.nameRects[0] = RECT{L + tW + 20, T + tH, R, B};
        table.nameRects[1] = RECT{L, T + tH, L + qW + 20, B};
        x += W + 40;
        // Leaves before the wrap test, or a last table that ends its row could be taken for one
        // that needs another page.
        if (t == kTableCount)
            break;
        if (x + W > area.right) {
            x = x0;
            y += H + 40;
            // Returning here leaves the page-down button visible. The height is tested only on a
            // new row, so the first row is placed even in an area too low for it.
            if (y + H > lowest)
                return; // the next page's tables
        }
    }
    ShowPageDown(false);
}

LobbyRequest OnlineLobby::OnClick(int x, int y) const
{
    LobbyRequest request;
    const POINT point{x, y};
    for (unsigned t = 1; t <= kTableCount; ++t) {
        const RECT& rect = tables_[t].rect;
        // PtInRect is false for the empty rectangles of tables on other pages.
        if (!PtInRect(&rect, point))
            continue;
        const int dx = x - (rect.left + 20);
        const int dy = y - rect.top;
        const int halfW = TableWidth() / 2;
        const int halfH = TableHeight() / 2;
        unsigned seat = 0;
        // The quarter of the picture picks the seat, adjusted to the player count. In a picture of
        // 120 by 120, a click at (90, 30) is at the top right: seat 3 with four players, seat 2
        // with fewer. The bottom right stays seat 0.
        if (dx < halfW)
            seat = dy < halfH ? 2 : (playerCount_ == 2 ? 0 : 1);
        else if (dy < halfH)
            seat = playerCount_ >= 4 ? 3 : 2;
        if (t == ownTable_ && seat == ownSeat_)
            return request;
        request.type = kMsgSeatTake;
        request.table = t;
        request.seat = seat;
        return request;
    }
    // A click beside all tables asks to give up the user's seat, if there is one.
    if (ownTable_ != 0) {
        request.type = kMsgSeatLeave;
        request.table = ownTable_;
        request.seat = ownSeat_;
    }
    return request;
}

void OnlineLobby::Paint(HDC dc, HDC work) const
{
    // Comes before the test of `dc`, so a call without one still loads the pictures, and the size
    // methods can then return their real sizes.
    LoadPictures();
    if (!dc)
        return;
    const COLORREF oldColour = SetTextColor(dc, textColour_);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    static const unsigned kOrder[kLobbySeats] = {2, 3, 0, 1};
    for (unsigned t = 1; t <= kTableCount; ++t) {
        const LobbyTable& table = tables_[t];
        // Layout puts a placed table's left edge at area.left + 20 or beyond, so 0 marks one that
        // is not on this page. This holds while the area does not start left of 0.
        if (table.rect.left <= 0)
            continue;
        if (table_)
            table_->BlitTransparent(dc, work, table.rect.left + 20, table.rect.top);
        RECT number = table.rect;
        const std::wstring text = std::to_wstring(t);
        DrawTextW(dc, text.c_str(), -1, &number, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        for (unsigned seat : kOrder) {
            if (!Occupied(table, seat))
                continue;
            RECT place = table.nameRects[seat];
            // Seats 1 and 2 are left of the table: aligned right, their names end close to it.
            const UINT align = seat == 1 || seat == 2 ? DT_RIGHT : DT_LEFT;
            DrawTextW(dc, table.names[seat].c_str(), -1, &place,
                      align | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
    }
    // The DC is the caller's and gets its font, mode and colour back; a stock font needs no
    // deleting.
    SelectObject(dc, oldFont);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
}

void OnlineLobby::DrawButton(const DRAWITEMSTRUCT& item) const
{
    LoadPictures();
    const bool down = item.CtlID == static_cast<UINT>(kPageDownId);
    if (!down && item.CtlID != static_cast<UINT>(kPageUpId))
        return;
    const auto& pictures = down ? downPictures_ : upPictures_;
    // Picture 0 is the plain button, 1 the one under the cursor, 2 the pressed one.
    std::size_t look = 0;
    if (item.itemState & ODS_SELECTED) {
        look = 2;
    } else {
        POINT cursor;
        RECT window;
        // Both calls give screen coordinates, so nothing needs converting.
        if (GetCursorPos(&cursor) && GetWindowRect(item.hwndItem, &window) && PtInRect(&window, cursor))
            look = 1;
    }
    if (pictures[look])
        pictures[look]->BlitBitmap(item.hDC, item.rcItem.left, item.rcItem.top);
}

void OnlineLobby::PageDown()
{
    const unsigned perRow = tablesPerRow_ > 0 ? tablesPerRow_ : 1;
    if (firstTable_ + perRow < kTableCount + 1) {
        firstTable_ += perRow;
    } else {
        // Stops where one full row is left. If there were 20 tables, 5 in a row, the first table
        // would go 1, 6, 11, 16 and then stay at 21 - 5 = 16.
        firstTable_ = kTableCount + 1 - perRow;
        ShowPageDown(false);
    }
    ShowPageUp(true);
    Layout(area_, toolbarHeight_);
    Repaint();
}

void OnlineLobby::PageUp()
{
    const unsigned perRow = tablesPerRow_ > 0 ? tablesPerRow_ : 1;
    // With 5 in a row, 11 goes back to 6, and 6 takes the other branch to 1. The test also keeps
    // the unsigned subtraction from wrapping below table 1.
    if (firstTable_ > perRow + 1) {
        firstTable_ -= perRow;
    } else {
        firstTable_ = 1;
        ShowPageUp(false);
    }
    // Shown before Layout, which hides it again if the last table fits on this page.
    ShowPageDown(true);
    Layout(area_, toolbarHeight_);
    Repaint();
}
