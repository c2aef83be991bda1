// The card renderer: every face and back the program shows is drawn by a
// card-drawing library with the four entry points of cards.dll (the
// system's own, or the copy the program carries as RCDATA 1401).
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

namespace LwLibrary {
class LwApp;
}

class CardsDll;
// The shell owns the one renderer; hands and games keep a pointer to this
// holder and draw through whatever it holds.
using CardRenderer = std::unique_ptr<CardsDll>;

constexpr UINT kCardLibraryResource = 1401;
constexpr int kCurrentBackDesign = 1; // DrawBack: the renderer's current design
constexpr int kJokerBackDesign = 57;
constexpr int kDefaultBackDesign = 59;

// When the library's cdtInit runs (it loads every picture, which takes tens
// of milliseconds): at once, or at the first drawing. Until then a library
// with card pictures (cards.dll's bitmap 1) tells their size; one without
// is started by the first size asked for as well. A game laid out before the
// library started is laid out again after (the shell does).
enum class CardsInit { Now, AtFirstUse };

class CardsDll {
public:
    // Loads the library at this path and initialises it (at once, or at
    // first use); throws std::bad_alloc (after releasing what it took) when
    // it is missing, lacks an entry point or fails to initialise at once.
    explicit CardsDll(const wchar_t* libraryPath, CardsInit init = CardsInit::Now);
    ~CardsDll();
    CardsDll(const CardsDll&) = delete;
    CardsDll& operator=(const CardsDll&) = delete;

    // The renderer for the program: the system folder's cards.dll, else our
    // own copy written into the user's data folder and checked byte for
    // byte. Throws std::bad_alloc when neither can be loaded. With
    // AtFirstUse a library is taken once it loads with its entry points;
    // Initialise tells later whether it also starts.
    static CardRenderer CreateForProgram(const LwLibrary::LwApp& app, CardsInit init = CardsInit::Now);

    // Runs cdtInit when it has not run yet; true when the library draws.
    // A library that fails to start draws nothing and has no size.
    bool Initialise() const;

    // The printed face; a joker, or a rank or suit that names no face,
    // draws a back. False when the library failed to draw.
    bool DrawCard(std::uint32_t rank, std::uint32_t suit, HDC dc, int x, int y) const;
    // Design 1 is the renderer's current design.
    bool DrawBack(int design, HDC dc, int x, int y) const;
    // A 2-pixel outline 2 pixels outside the card at (x, y).
    void DrawSelectionFrame(int x, int y, HDC dc, COLORREF colour) const;

    int GetCardWidth() const;
    int GetCardHeight() const;
    int GetBackDesign() const;
    void SetBackDesign(int design);

private:
    struct Block;
    std::unique_ptr<Block> block_;
};

// The design when it is one of the library's backs (53-65, 67, 68), else 1.
int ValidCardBack(int design);
// 14 for rank 0, else rank - 1.
std::uint32_t PreviousRankWrapped(std::uint32_t rank);
