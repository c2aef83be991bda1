/*
 * Keeps an ordered list of card pointers and shows it in a child window of the main window, with
 * the last entry as the top card. Calls that change the list end in Relayout, which computes card
 * positions and the window frame from the last area given; painting then only draws the stored
 * positions. Window messages reach the object through the pointer kept in the window's user data,
 * and clicks and tooltip requests go on to the game's callbacks. The cards are not owned: removing
 * or clearing drops pointers only. Cards carry printed values (baseRank, baseSuit) and effective
 * ones (rank, suit), and each method picks one pair deliberately.
 */
#include "framework/BaseHand.h"

#include "framework/Deck.h"
#include "lib/LwApp.h"
#include "lib/LwHelpers.h"
#include "lib/LwMemoryDC.h"
#include "lib/LwRandom.h"
#include "lib/LwXml.h"

#include <windowsx.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <memory>

using namespace LwLibrary;

namespace {

const wchar_t kHandClass[] = L"HAND";

// Position of a printed suit in the two suit orders; no suit sorts last.
int SuitKey(std::uint32_t suit, bool reverse)
{
    // Indexed by suit number, giving the sort position: suit 2 has key 3 and suit 3 has key 2, so
    // hearts come after spades.
    static const int normal[] = {0, 1, 3, 2};  // clubs, diamonds, spades, hearts
    static const int reversed[] = {2, 3, 1, 0}; // spades, hearts, clubs, diamonds
    if (suit > kSuitSpades)
        return 4;
    return reverse ? reversed[suit] : normal[suit];
}

// Strict weak ordering: two jokers, or the same card of two packs, are equal.
bool SortsBefore(const Card& a, const Card& b, std::uint32_t order)
{
    // Jokers are recognised by their printed rank, so one that has been given another rank for
    // play still sorts to the front.
    const bool aJoker = a.baseRank == kRankJoker;
    const bool bJoker = b.baseRank == kRankJoker;
    if (aJoker || bJoker)
        return aJoker && !bJoker;
    // Rank order compares effective ranks first and uses the printed suit only to separate equal
    // ones.
    if (order == kSortRank) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return SuitKey(a.baseSuit, false) < SuitKey(b.baseSuit, false);
    }
    // Any order other than kSortRank and kSortReverseSuits ends up here as the normal suit order.
    const bool reverse = order == kSortReverseSuits;
    const int sa = SuitKey(a.baseSuit, reverse);
    const int sb = SuitKey(b.baseSuit, reverse);
    if (sa != sb)
        return sa < sb;
    return a.rank < b.rank;
}

} // namespace

// The class has no background brush, so a window procedure registered here has to cover its whole
// client area itself.
void RegisterTableWindowClass(HINSTANCE instance, const wchar_t* className, WNDPROC procedure)
{
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass); // fails harmlessly once the class exists
}

// The hand passes itself as the creation parameter, which WM_CREATE stores for later messages. The
// window starts hidden and with no size. Without a main window the child window cannot be created;
// the hand then still works as a plain list of cards, which is why other methods test window_
// before using it.
BaseHand::BaseHand(const CardRenderer* renderer, LwAppWindows* app, void* context)
    : callbackContext(context), app_(app), renderer_(renderer)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterTableWindowClass(instance, kHandClass, WindowProc);
    const HWND parent = app ? app->GetMainWindow() : nullptr;
    window_.Reset(CreateWindowExW(0, kHandClass, kHandClass, WS_CHILD, 0, 0, 0, 0, parent, nullptr, instance, this));
}

BaseHand::~BaseHand()
{
    // No message may reach a half-destroyed hand.
    if (window_)
        SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, 0);
    // The tooltip goes before the window it serves.
    tooltip_.Destroy();
    window_.Reset();
}

LRESULT CALLBACK BaseHand::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // During WM_CREATE the user data is not set yet, so there is no hand to relay to. Every other
    // message is offered to the tooltip before it is handled.
    if (message != WM_CREATE) {
        if (auto* owner = reinterpret_cast<BaseHand*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            owner->tooltip_.RelayEvent(message, wParam, lParam);
    }
    switch (message) {
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // the paint covers everything
    case WM_RBUTTONDOWN:
        // A right click belongs to the table, not the hand. The parent gets it without key state
        // or position, so its handler cannot tell where the click fell.
        if (const HWND parent = GetParent(window))
            SendMessageW(parent, WM_RBUTTONDOWN, 0, 0);
        return 0;
    default:
        break;
    }
    // Messages that come before WM_CREATE or after the destructor has cleared the pointer find no
    // hand here and get the default handling.
    auto* hand = reinterpret_cast<BaseHand*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (hand) {
        // A game's callback or a drawing buffer may fail; the failure must
        // stay on this side of the system's message dispatch.
        try {
            switch (message) {
            case WM_PAINT:
                return hand->Paint(window);
            case WM_NOTIFY:
                return hand->OnNotify(reinterpret_cast<NMHDR*>(lParam));
            case WM_LBUTTONDOWN:
                return hand->OnLButtonDown(lParam);
            default:
                break;
            }
        } catch (...) {
            return 0;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Appends to the cards already held and returns true only at the closing HAND tag. A card that
// cannot be read, or input that ends early, gives false, and the cards read up to then stay in the
// hand.
bool BaseHand::LoadXml(LwXml& reader, Deck& deck)
{
    // The cards are placed once, when the hand has been read: placing the
    // window after every card made a long list take seconds.
    struct LayoutOnce {
        BaseHand& hand;
        // The destructor runs on every way out, so even a failed load leaves the window matching
        // the entries.
        ~LayoutOnce() { hand.Relayout(); }
    } layout{*this};
    bool inCards = false;
    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"HAND")) {
            if (end)
                return true;
        } else if (StrEqualsIgnoreCase(name, L"CARDS")) {
            inCards = !end;
        } else if (StrEqualsIgnoreCase(name, L"CARD")) {
            // CARD elements count only between the opening and closing CARDS tags.
            if (inCards && !end) {
                Card* card = deck.ReadCard(reader);
                if (!card)
                    return false;
                // Added directly rather than through AddCard, which would lay the hand out for
                // each card.
                entries_.push_back(HandEntry{card, 0, 0});
            }
        } else if (!end && StrEqualsIgnoreCase(name, L"VISIBLE")) {
            if (const wchar_t* raw = reader.ReadText(L"VISIBLE"))
                visible = LwXml::ReadBool(raw);
        } else if (!end && StrEqualsIgnoreCase(name, L"FORCE")) {
            if (const wchar_t* raw = reader.ReadText(L"FORCE"))
                force = LwXml::ReadUIntClamped(raw, std::numeric_limits<std::uint32_t>::max(), 0);
        }
    }
    return false;
}

Card* BaseHand::TopCard() const
{
    return entries_.empty() ? nullptr : entries_.back().card;
}

// LoadXml reads cards through the deck, not through this method, so the base version has nothing
// to return.
Card* BaseHand::ReadCard(LwXml&)
{
    return nullptr;
}

LRESULT BaseHand::OnLButtonDown(LPARAM position)
{
    if (!clickCallback)
        return 0;
    const std::size_t count = entries_.size();
    // In an empty hand this wraps to the largest index; CardAt then returns null, and the callback
    // is told of a click on no card.
    std::size_t index = count - 1; // the top card covers the rest of the window
    long slot = -1;
    if ((xFlags & kPlaceSpread) && spacing > 0)
        slot = GET_X_LPARAM(position) / spacing;
    else if ((yFlags & kPlaceSpread) && spacing > 0)
        slot = GET_Y_LPARAM(position) / spacing;
    // Each covered card shows a strip as wide as the spacing. With five cards at spacing 20, x =
    // 47 gives slot 2 and the third card, while x = 95 gives slot 4, which is left to the top
    // card. If both directions are spread, the horizontal position decides.
    if (slot >= 0 && count > 0 && static_cast<std::size_t>(slot) < count - 1)
        index = static_cast<std::size_t>(slot);
    clickCallback(callbackContext, this, CardAt(index));
    return 0;
}

LRESULT BaseHand::OnNotify(NMHDR* notification)
{
    if (tooltipCallback_)
        AnswerTooltipRequest(notification, [this](wchar_t* text) { tooltipCallback_(callbackContext, text, this); });
    return 0;
}

void AnswerTooltipRequest(NMHDR* notification, const std::function<void(wchar_t* text)>& fill)
{
    // Other notifications are left alone; the request comes in a wide or a narrow form and each
    // needs its own structure.
    if (!notification || (notification->code != TTN_GETDISPINFOW && notification->code != TTN_GETDISPINFOA))
        return;
    // The callback writes into a buffer of ours; only a bounded copy goes
    // into the request's 80-unit buffer.
    std::array<wchar_t, kTooltipBufferChars> text{};
    // The buffer starts zeroed, so a callback that writes nothing yields an empty text, and the
    // last unit is reset afterwards so that the copy always finds an end.
    fill(text.data());
    text.back() = 0;
    if (notification->code == TTN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(notification);
        StrCopyTruncated(text.data(), info->szText, std::size(info->szText));
        info->lpszText = info->szText;
    } else {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(notification);
        NarrowCopy(text.data(), info->szText, std::size(info->szText));
        info->lpszText = info->szText;
    }
}

// A forced side overrides the card's own isUp flag; without one, the flag decides.
bool BaseHand::ShowsFace(const Card& card) const
{
    return (card.isUp && force != kForceBacks) || force == kForceFaces;
}

void BaseHand::DrawEntries(HDC dc, bool effectiveFace) const
{
    const CardsDll* renderer = Renderer();
    if (!renderer)
        return;
    // Entries are drawn from first to last, so later cards overlap earlier ones, the same order
    // the click handling assumes.
    for (const HandEntry& entry : entries_) {
        const Card& card = *entry.card;
        if (!ShowsFace(card))
            renderer->DrawBack(kCurrentBackDesign, dc, entry.x, entry.y);
        else if (effectiveFace)
            renderer->DrawCard(card.rank, card.suit, dc, entry.x, entry.y);
        else
            renderer->DrawCard(card.baseRank, card.baseSuit, dc, entry.x, entry.y);
    }
}

LRESULT BaseHand::PaintBuffered(HWND window, const std::function<void(HDC dc, int width, int height)>& draw)
{
    LwPaintDC paint(window);
    RECT client{};
    GetClientRect(window, &client);
    // The buffer spans the whole client area, not just the invalid part, because WindowProc
    // suppresses background erasing. It is given back while the paint DC it was made from still
    // exists.
    std::unique_ptr<LwMemoryDC> buffer = LwMemoryDC::Create(paint.Get(), client, backColour);
    draw(buffer->GetDC(), client.right - client.left, client.bottom - client.top);
    LwMemoryDC::Release(std::move(buffer));
    return 0;
}

LRESULT BaseHand::Paint(HWND window)
{
    return PaintBuffered(window, [this](HDC dc, int, int) { DrawEntries(dc, false); });
}

// Resets what belongs to one deal as well as the list; visibility, spacing and placement stay as
// they were set.
void BaseHand::Clear()
{
    longSuit = kSuitNone;
    trickEstimate = 0;
    controlTrump = false;
    force = kForceNone;
    entries_.clear();
    Relayout();
}

void BaseHand::Layout(const RECT& area)
{
    LayoutWithStyle(area, LayoutStyle{0, true, false});
}

// Works in three steps: place the cards inside the window, derive the frame from the last card's
// position, then move the window if the frame changed. The area is stored before any early return,
// so a held or hidden hand can be laid out later by Relayout.
void BaseHand::LayoutWithStyle(const RECT& area, const LayoutStyle& style)
{
    area_ = area;
    if (layoutHeld_) {
        layoutOwed_ = true;
        return;
    }
    const HWND window = window_.Get();
    if (!visible || !window)
        return;
    const HWND parent = GetParent(window);
    if (!parent)
        return;
    const RECT before = windowRect_;

    const int cardWidth = CardWidth();
    const int cardHeight = CardHeight();
    const bool spreadX = (xFlags & kPlaceSpread) != 0;
    const bool spreadY = (yFlags & kPlaceSpread) != 0;
    // Unraised cards step aside so that a raised one stands out.
    int shiftX = 0;
    int shiftY = 0;
    // The shift runs across the direction of the spread: a row moves its unraised cards down, a
    // column moves them right. In a row with spacing 20, raised cards sit at y = 0 and the others
    // at y = 20, with no margin.
    if (raiseMode != kRaiseNone) {
        if (spreadY && !spreadX)
            shiftX = spacing;
        else if (spreadX || style.shiftUnspread)
            shiftY = spacing;
    }
    int x = style.margin;
    int y = style.margin;
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        HandEntry& entry = entries_[i];
        entry.x = entry.card->raised ? x : x + shiftX;
        entry.y = entry.card->raised ? y : y + shiftY;
        // Leaves before stepping, so x and y still hold the last card's position when the frame is
        // measured.
        if (i + 1 == count)
            break;
        // Spacing 1 draws a stack: one 5-pixel step after every fifth card.
        const int step = spacing == 1 ? ((i + 1) % 5 == 0 ? 5 : 0) : spacing;
        // Spacing 1 with twelve cards steps after the fifth and the tenth, putting the last card
        // at 10. The optional gap of half a card is added once, after the first card.
        if (spreadX)
            x += step + (gapAfterFirst && i == 0 ? cardWidth / 2 : 0);
        if (spreadY)
            y += step + (gapAfterFirst && i == 0 ? cardHeight / 2 : 0);
    }

    RECT rect{0, 0, 0, 0};
    if (count > 0 || style.keepFrameWhenEmpty) {
        // x already includes the leading margin, so only the trailing one is added. Five cards 71
        // wide at spacing 20, without margin or shift, end at x = 80 and give a width of 151.
        const int width = count > 0 ? cardWidth + x + shiftX + style.margin : cardWidth + 2 * style.margin;
        const int height = count > 0 ? cardHeight + y + shiftY + style.margin : cardHeight + 2 * style.margin;
        const int areaWidth = area.right - area.left;
        const int areaHeight = area.bottom - area.top;
        int left;
        switch (xFlags & 0x19) {
        case kPlaceLeft:
            left = area.left + xOffset;
            break;
        case kPlaceRight:
            left = area.right - xOffset - width;
            break;
        default:
            // Centred: in an area from 100 to 500 a width of 151 starts at 100 + 200 - 75 = 225. A
            // positive offset moves a centred hand right, but a right-aligned one left, away from
            // its edge.
            left = area.left + (areaWidth / 2 - width / 2) + xOffset;
            break;
        }
        int top;
        switch (yFlags & 7) {
        case kPlaceTop:
            top = area.top + yOffset;
            break;
        case kPlaceBottom:
            top = area.bottom - yOffset - height;
            break;
        default:
            top = area.top + (areaHeight / 2 - height / 2) + yOffset;
            break;
        }
        // A hand too large for its area is cut off at the edges; the card positions inside the
        // window are not squeezed.
        rect = RECT{std::max<LONG>(left, area.left), std::max<LONG>(top, area.top),
                    std::min<LONG>(left + width, area.right), std::min<LONG>(top + height, area.bottom)};
        // A hand placed wholly past the edge would get a negative width: left 320 with the area
        // ending at 300 becomes an empty frame at 320.
        if (rect.right < rect.left)
            rect.right = rect.left;
        if (rect.bottom < rect.top)
            rect.bottom = rect.top;
    }
    windowRect_ = rect;
    // Under Wine each of these is a call to the server, and a game lays its
    // hands out after every card: only a hand that moved or changed its size
    // uncovers the table and is moved.
    if (!EqualRect(&before, &rect)) {
        // The move itself redraws nothing, so the table under the old frame must be invalidated
        // here or the old picture would remain.
        InvalidateRect(parent, &before, FALSE);
        SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
        tooltip_.UpdateRect();
    }
    // The parent need not paint what the hand covers. The hand itself is always repainted, since
    // its cards may have changed within an unchanged frame.
    ValidateRect(parent, &rect);
    InvalidateRect(window, nullptr, FALSE);
}

void BaseHand::Relayout()
{
    Layout(area_);
}

// Lets a series of changes cost one layout. Holds do not nest: a second hold has no effect and a
// single release ends it, laying out only if a layout was requested meanwhile.
void BaseHand::HoldLayout(bool hold)
{
    if (layoutHeld_ == hold)
        return;
    layoutHeld_ = hold;
    if (!hold && layoutOwed_) {
        layoutOwed_ = false;
        Relayout();
    }
}

void BaseHand::WriteCard(LwXml&, const Card*) const {}

// Writes the elements LoadXml looks for, with the cards in list order, so loading restores the
// same order. Spacing and placement are not stored.
void BaseHand::SaveXml(LwXml& writer, const Deck& deck) const
{
    writer.BeginElement(L"HAND");
    writer.BeginElement(L"CARDS");
    for (const HandEntry& entry : entries_)
        deck.WriteCard(writer, entry.card);
    writer.EndElement();
    writer.WriteBool(L"VISIBLE", visible);
    writer.WriteUInt(L"FORCE", force);
    writer.EndElement();
}

// A null background keeps the present one. Nothing is repainted here; the new colour shows at the
// next paint.
void BaseHand::SetColours(const COLORREF*, const COLORREF* back)
{
    if (back)
        backColour = *back;
}

Card* BaseHand::FindCardById(std::uint32_t id) const
{
    for (const HandEntry& entry : entries_) {
        if (entry.card->id == id)
            return entry.card;
    }
    return nullptr;
}

// Matches effective values. With two packs several cards may fit and the first in the hand is
// returned; FindCardById tells them apart.
Card* BaseHand::FindCard(std::uint32_t suit, std::uint32_t rank) const
{
    for (const HandEntry& entry : entries_) {
        if (entry.card->suit == suit && entry.card->rank == rank)
            return entry.card;
    }
    return nullptr;
}

// Returns null for an index past the end; the click handling and CardIterator rely on that for
// empty hands.
Card* BaseHand::CardAt(std::size_t index) const
{
    return index < entries_.size() ? entries_[index].card : nullptr;
}

Card* BaseHand::FirstCard() const
{
    return CardAt(0);
}

Card* BaseHand::FirstRaisedCard() const
{
    for (const HandEntry& entry : entries_) {
        if (entry.card->raised)
            return entry.card;
    }
    return nullptr;
}

// Counts by effective rank, so a card played as another rank counts as that one.
std::size_t BaseHand::CountRank(std::uint32_t rank) const
{
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                  [rank](const HandEntry& e) { return e.card->rank == rank; }));
}

std::size_t BaseHand::CountSuit(std::uint32_t suit) const
{
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                  [suit](const HandEntry& e) { return e.card->suit == suit; }));
}

std::size_t BaseHand::Count() const
{
    return entries_.size();
}

// The card becomes the top card. There is no check for duplicates, and the zero position lasts
// only until the layout.
void BaseHand::AddCard(Card* card)
{
    if (!card)
        return;
    entries_.push_back(HandEntry{card, 0, 0});
    Relayout();
}

// Null takes the first card, at the bottom of the pile, not the top one. A card not in the hand
// gives null and no layout. The removed card keeps its raised and face-up flags.
Card* BaseHand::RemoveCard(Card* card)
{
    if (entries_.empty())
        return nullptr;
    auto found = card ? std::find_if(entries_.begin(), entries_.end(),
                                     [card](const HandEntry& e) { return e.card == card; })
                      : entries_.begin();
    if (found == entries_.end())
        return nullptr;
    Card* removed = found->card;
    entries_.erase(found);
    Relayout();
    return removed;
}

// A forward Fisher-Yates shuffle: each card swaps with one at or before its place, so at i = 3 the
// partner is 0 to 3. It draws one number for each card after the first, so a seeded game repeats
// only if the number of draws and the starting order stay the same.
void ShuffleHandEntries(BaseHand& hand, LwRandom& random)
{
    std::vector<HandEntry>& entries = hand.entries_;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const std::uint32_t range = static_cast<std::uint32_t>(i + 1);
        const std::size_t j = random.Next(range) % range;
        std::swap(entries[i], entries[j]);
    }
    hand.Relayout();
}

void BaseHand::SetHorizontalLayout(std::uint32_t flags, std::int32_t offset)
{
    xFlags = flags;
    xOffset = offset;
    // A spread needs some spacing, so an unset one becomes a quarter card: 17 for a width of 71.
    // Both directions share the value, so whichever spread is set first decides it. Without a
    // renderer the width is 0 and the spacing stays unset.
    if (spacing == 0 && (flags & kPlaceSpread))
        spacing = CardWidth() / 4;
}

void BaseHand::SetVerticalLayout(std::uint32_t flags, std::int32_t offset)
{
    yFlags = flags;
    yOffset = offset;
    if (spacing == 0 && (flags & kPlaceSpread))
        spacing = CardHeight() / 4;
}

// Passing null later keeps an existing tooltip window, but OnNotify then no longer supplies text.
void BaseHand::SetTooltipCallback(HandTooltipCallback callback)
{
    tooltipCallback_ = callback;
    if (window_ && callback)
        tooltip_.Create(window_.Get(), GetModuleHandleW(nullptr));
}

void BaseHand::Show(bool show)
{
    visible = show;
    if (window_)
        ShowWindow(window_.Get(), show ? SW_SHOWNA : SW_HIDE);
    // Layouts are skipped while the hand is hidden, so the changes made meanwhile are caught up
    // here.
    if (show)
        Relayout();
}

// Changes the flags only; the faces appear once something lays out or invalidates the hand.
void BaseHand::TurnAllFaceUp()
{
    for (HandEntry& entry : entries_)
        entry.card->isUp = true;
}

bool SortsBeforeInHand(const Card& a, const Card& b, std::uint32_t order)
{
    if (SortsBefore(a, b, order))
        return true;
    if (SortsBefore(b, a, order))
        return false;
    // The id settles ties, and a card compared with itself gives false, as std::sort requires.
    return a.id < b.id;
}

void BaseHand::Sort(std::uint32_t order)
{
    // Equal cards (two packs, jokers) go by their serial ids, so that a hand
    // holding the same cards sorts alike on every program whatever order it
    // held them in.
    std::sort(entries_.begin(), entries_.end(),
              [order](const HandEntry& a, const HandEntry& b) { return SortsBeforeInHand(*a.card, *b.card, order); });
    Relayout();
}

void BaseHand::ToggleRaised(Card* card)
{
    if (raiseMode == kRaiseNone || !card)
        return;
    if (card->raised) {
        card->raised = false;
    } else {
        // Raising a card in this mode lowers the others first, so at most one stands out; in the
        // other raising modes several can be up together.
        if (raiseMode == kRaiseOne) {
            for (HandEntry& entry : entries_) {
                if (entry.card != card)
                    entry.card->raised = false;
            }
        }
        card->raised = true;
    }
    Relayout();
}

// Paints pending changes at once instead of waiting for the message loop.
void BaseHand::Update()
{
    if (window_)
        UpdateWindow(window_.Get());
}

HWND BaseHand::GetWindow() const
{
    return window_.Get();
}

const RECT& BaseHand::GetWindowRect() const
{
    return windowRect_;
}

const RECT& BaseHand::GetArea() const
{
    return area_;
}

const std::vector<HandEntry>& BaseHand::Entries() const
{
    return entries_;
}

// renderer_ points to the holder, not the renderer, so a renderer exchanged in the holder is
// picked up at the next call. With none, card sizes are 0 and nothing is drawn.
const CardsDll* BaseHand::Renderer() const
{
    return renderer_ ? renderer_->get() : nullptr;
}

int BaseHand::CardWidth() const
{
    const CardsDll* renderer = Renderer();
    return renderer ? renderer->GetCardWidth() : 0;
}

int BaseHand::CardHeight() const
{
    const CardsDll* renderer = Renderer();
    return renderer ? renderer->GetCardHeight() : 0;
}

Hand::Hand(const CardRenderer* renderer, LwAppWindows* app, void* callbackContext)
    : BaseHand(renderer, app, callbackContext)
{
}

Hand::~Hand() = default;

CardIterator::CardIterator(const BaseHand& hand) : hand_(hand) {}

Card* CardIterator::First()
{
    index_ = 0;
    start_ = 0;
    return hand_.CardAt(0);
}

// start_ is the random position and index_ counts the steps from it, which lets Next go round the
// hand once. With five cards and a start of 3 the order is 3, 4, 0, 1, 2.
Card* CardIterator::FirstAtRandom(LwRandom& random)
{
    index_ = 0;
    start_ = 0;
    const std::size_t count = hand_.Count();
    if (count == 0)
        return nullptr;
    start_ = random.Next(static_cast<std::uint32_t>(count));
    return hand_.CardAt(start_);
}

Card* CardIterator::Next()
{
    const std::size_t count = hand_.Count();
    // Stops after as many cards as the hand holds now, wherever the walk began; an empty hand
    // gives null at once.
    if (index_ + 1 >= count)
        return nullptr;
    ++index_;
    return hand_.CardAt((start_ + index_) % count);
}

Card* CardIterator::Last()
{
    const std::size_t count = hand_.Count();
    index_ = count > 0 ? count - 1 : 0;
    start_ = 0;
    return hand_.CardAt(index_);
}

// Walks back by index_ alone and ignores start_, so it belongs after Last or First, not after a
// random start.
Card* CardIterator::Previous()
{
    if (index_ == 0)
        return nullptr;
    --index_;
    return hand_.CardAt(index_);
}
