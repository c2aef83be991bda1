// The cards of a hand, a trick, a pile or the deck, shown in a child window
// of class "HAND" on the table: layout, double-buffered painting through the
// card renderer, hit tests, sorting, raised cards and the HAND element.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "framework/Card.h"
#include "framework/CardsDll.h"
#include "lib/LwHandle.h"
#include "lib/LwToolTip.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace LwLibrary {
class LwAppWindows;
class LwRandom;
class LwXml;
} // namespace LwLibrary

class BaseHand;
class Deck;

// Callbacks reach the game through plain functions; the first argument is
// the context the hand was built with (the game).
using HandClickCallback = void (*)(void* context, BaseHand* hand, Card* card);
// Writes a terminated text of at most kTooltipBufferChars units into `text`;
// the tip shows its first 79.
using HandTooltipCallback = void (*)(void* context, wchar_t* text, BaseHand* hand);
constexpr std::size_t kTooltipBufferChars = 4096;

// Registers the class of a child window on the table (a hand, a label):
// redrawn whole when resized, with the arrow cursor. Registering a class
// that exists already fails harmlessly.
void RegisterTableWindowClass(HINSTANCE instance, const wchar_t* className, WNDPROC procedure);

// Answers a tooltip's request for its text (TTN_GETDISPINFOW or ...A) with
// what `fill` writes into a buffer of kTooltipBufferChars units; only a
// bounded copy goes into the request's 80-unit buffer. Any other
// notification is left alone and `fill` is not called.
void AnswerTooltipRequest(NMHDR* notification, const std::function<void(wchar_t* text)>& fill);

// Placement flags, horizontal (xFlags) and vertical (yFlags).
constexpr std::uint32_t kPlaceCentre = 0x01;
constexpr std::uint32_t kPlaceTop = 0x02;
constexpr std::uint32_t kPlaceBottom = 0x04;
constexpr std::uint32_t kPlaceLeft = 0x08;
constexpr std::uint32_t kPlaceRight = 0x10;
constexpr std::uint32_t kPlaceSpread = 0x20;

// force
constexpr std::uint32_t kForceNone = 0;
constexpr std::uint32_t kForceFaces = 1;
constexpr std::uint32_t kForceBacks = 2;

// raiseMode
constexpr std::uint32_t kRaiseNone = 0;
constexpr std::uint32_t kRaiseOne = 1;
constexpr std::uint32_t kRaiseMany = 2;

// Sort orders (anything else sorts as kSortSuits).
constexpr std::uint32_t kSortSuits = 0;        // clubs, diamonds, spades, hearts; then rank
constexpr std::uint32_t kSortReverseSuits = 1; // spades, hearts, clubs, diamonds; then rank
constexpr std::uint32_t kSortRank = 2;         // rank; then clubs, diamonds, spades, hearts
// The order of every hand but the local user's, the same on every program
// of a table whatever each user's choice.
constexpr std::uint32_t kSharedSortOrder = kSortSuits;

struct HandEntry {
    Card* card; // owned by the deck
    int x;      // top-left corner inside the hand window
    int y;
};

class BaseHand {
public:
    BaseHand(const CardRenderer* renderer, LwLibrary::LwAppWindows* app, void* callbackContext);
    virtual ~BaseHand() = 0;
    BaseHand(const BaseHand&) = delete;
    BaseHand& operator=(const BaseHand&) = delete;

    // Reads the rest of a HAND element (its start tag already read) and
    // appends its cards; false when a card is unknown or the text ends.
    virtual bool LoadXml(LwLibrary::LwXml& reader, Deck& deck);
    virtual Card* TopCard() const;
    virtual Card* ReadCard(LwLibrary::LwXml& reader);
    virtual LRESULT OnLButtonDown(LPARAM position);
    virtual LRESULT OnNotify(NMHDR* notification);
    virtual LRESULT Paint(HWND window);
    virtual void Clear();
    virtual void Layout(const RECT& area);
    virtual void Relayout();
    // Held, the hand changes without being laid out (under Wine every layout
    // is calls to the server, and a computer player trying melds moves cards
    // many times in a turn); released, it is laid out once if it changed.
    void HoldLayout(bool hold);
    bool LayoutHeld() const { return layoutHeld_; }
    virtual void WriteCard(LwLibrary::LwXml& writer, const Card* card) const;
    virtual void SaveXml(LwLibrary::LwXml& writer, const Deck& deck) const;
    virtual void SetColours(const COLORREF* text, const COLORREF* back);

    Card* FindCardById(std::uint32_t id) const;
    // By effective suit and rank.
    Card* FindCard(std::uint32_t suit, std::uint32_t rank) const;
    Card* CardAt(std::size_t index) const;
    Card* FirstCard() const;
    Card* FirstRaisedCard() const;
    std::size_t CountRank(std::uint32_t rank) const;
    std::size_t CountSuit(std::uint32_t suit) const;
    std::size_t Count() const;

    void AddCard(Card* card);
    // Null removes the first card. Returns the card, or null when it is not here.
    Card* RemoveCard(Card* card);

    void SetHorizontalLayout(std::uint32_t flags, std::int32_t offset);
    void SetVerticalLayout(std::uint32_t flags, std::int32_t offset);
    void SetTooltipCallback(HandTooltipCallback callback);
    void Show(bool show);
    void TurnAllFaceUp();
    // Equal cards are ordered by their serial ids.
    void Sort(std::uint32_t order);
    void ToggleRaised(Card* card);
    void Update();

    HWND GetWindow() const;
    // In the main window's client coordinates.
    const RECT& GetWindowRect() const;
    const RECT& GetArea() const;
    const std::vector<HandEntry>& Entries() const;
    const CardsDll* Renderer() const;
    int CardWidth() const;
    int CardHeight() const;

    COLORREF backColour = 0;
    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;
    std::int32_t spacing = 0; // 0: not chosen yet; 1: a stepped stack
    std::uint32_t raiseMode = kRaiseNone;
    std::uint32_t xFlags = kPlaceCentre;
    std::uint32_t yFlags = kPlaceCentre;
    std::uint32_t force = kForceNone;
    HandClickCallback clickCallback = nullptr;
    void* callbackContext;
    bool gapAfterFirst = false;
    bool visible = false;
    // Left by the computer players' hand evaluation.
    std::uint32_t longSuit = kSuitNone;
    std::int32_t trickEstimate = 0;
    bool controlTrump = false;

protected:
    struct LayoutStyle {
        int margin;              // around the cards, on every side
        bool shiftUnspread;      // an unspread hand shifts unraised cards down
        bool keepFrameWhenEmpty; // an empty hand keeps a card-sized window
    };
    void LayoutWithStyle(const RECT& area, const LayoutStyle& style);
    // Laid out at the release of a hold.
    void OweLayout() { layoutOwed_ = layoutOwed_ || layoutHeld_; }
    // Paints the client area off-screen: filled with backColour, then `draw`.
    LRESULT PaintBuffered(HWND window, const std::function<void(HDC dc, int width, int height)>& draw);
    void DrawEntries(HDC dc, bool effectiveFace) const;
    bool ShowsFace(const Card& card) const;

    LwLibrary::LwAppWindows* app_;
    const CardRenderer* renderer_;
    LwLibrary::LwToolTip tooltip_;
    HandTooltipCallback tooltipCallback_ = nullptr;
    std::vector<HandEntry> entries_;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    LwLibrary::LwWindowHandle window_;
    RECT windowRect_{};
    RECT area_{};
    bool layoutHeld_ = false;
    bool layoutOwed_ = false; // changed while held

    friend void ShuffleHandEntries(BaseHand& hand, LwLibrary::LwRandom& random);
};

// Shuffles the hand's cards in place with the game's generator: for each
// position i from the second on, the card at i changes places with the card
// at Next(i + 1) mod (i + 1). Every client of a table must make exactly
// these draws, so the pack and every pile a game shuffles go through here.
void ShuffleHandEntries(BaseHand& hand, LwLibrary::LwRandom& random);

// Whether `a` sorts before `b` in that sort order, equal cards by their
// serial ids: the order BaseHand::Sort gives, for cards held in a list.
bool SortsBeforeInHand(const Card& a, const Card& b, std::uint32_t order);

// A plain hand: a seat's trick card, a meld, the game's own piles.
class Hand : public BaseHand {
public:
    Hand(const CardRenderer* renderer, LwLibrary::LwAppWindows* app, void* callbackContext);
    ~Hand() override;
};

// Walks a hand's cards, optionally from a random start, wrapping around.
class CardIterator {
public:
    explicit CardIterator(const BaseHand& hand);

    Card* First();
    // Draws the start from the generator; an empty hand draws nothing.
    Card* FirstAtRandom(LwLibrary::LwRandom& random);
    Card* Next();
    Card* Last();
    Card* Previous();

private:
    const BaseHand& hand_;
    std::size_t index_ = 0;
    std::size_t start_ = 0;
};
