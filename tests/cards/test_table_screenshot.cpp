// A table drawn through the renderer with our own card library: spread
// hands of faces, a stack, a selected pile, a seat label and the twelve
// backs of the options dialog. The picture is saved for a person to look at.
// ctest: RESOURCE_LOCK desktop
// ctest: ENVIRONMENT WINEDLLOVERRIDES=cards=n
#include <doctest/doctest.h>

#include "framework/Deck.h"
#include "framework/Player.h"
#include "framework/SelectableHand.h"
#include "lib/LwHandle.h"
#include "support/CardTable.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

constexpr COLORREF kFelt = RGB(0, 110, 40);
const int kBacks[] = {54, 55, 56, 58, 59, 60, 61, 62, 63, 64, 65, 67};

POINT BackPosition(int i, int w, int h)
{
    return POINT{15 + (i % 6) * (w + 5), 420 + (i / 6) * (h + 5)};
}

Card* Take(Deck& deck, std::uint32_t rank, std::uint32_t suit)
{
    for (const HandEntry& entry : deck.Entries()) {
        if (entry.card->baseRank == rank && entry.card->baseSuit == suit)
            return deck.RemoveCard(entry.card);
    }
    return nullptr;
}

} // namespace

TEST_CASE("Screenshot: faces, backs, a stack and a pile drawn by our card library")
{
    CardTable table(980, 660, true);
    REQUIRE(GetModuleHandleW(L"cards.dll") != nullptr);
    wchar_t loaded[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(L"cards.dll"), loaded, MAX_PATH);
    CHECK(std::wstring(loaded).rfind(table.folders.Folder().Path(), 0) == 0); // our copy, not the system's

    const CardsDll& renderer = *table.renderer;
    const int w = table.W();
    const int h = table.H();
    table.PaintFelt(kFelt, [&](HDC dc) {
        for (int i = 0; i < 12; ++i) {
            const POINT at = BackPosition(i, w, h);
            renderer.DrawBack(kBacks[i], dc, at.x, at.y);
        }
        renderer.DrawSelectionFrame(BackPosition(7, w, h).x, BackPosition(7, w, h).y, dc, RGB(255, 0, 0));
    });

    table.renderer->SetBackDesign(62);
    Deck deck(&table.renderer, &table.app, nullptr);
    for (std::uint32_t suit = 0; suit < 4; ++suit) {
        for (std::uint32_t rank = 1; rank <= 13; ++rank)
            deck.AddCard(rank, suit);
    }
    deck.Clear();

    // A player's hand, sorted, spread so that every index shows.
    Player south(&table.renderer, &table.app, nullptr);
    const std::pair<std::uint32_t, std::uint32_t> hand[] = {
        {1, kSuitSpades}, {13, kSuitSpades}, {10, kSuitSpades}, {4, kSuitSpades},  {12, kSuitHearts},
        {11, kSuitHearts}, {7, kSuitHearts}, {2, kSuitHearts},  {13, kSuitClubs},  {9, kSuitClubs},
        {8, kSuitClubs},  {1, kSuitDiamonds}, {5, kSuitDiamonds}};
    for (const auto& card : hand) {
        Card* taken = Take(deck, card.first, card.second);
        REQUIRE(taken != nullptr);
        taken->isUp = true;
        south.AddCard(taken);
    }
    south.Sort(kSortReverseSuits);
    south.backColour = kFelt;
    const COLORREF white = RGB(255, 255, 255);
    south.SetColours(&white, &south.backColour);
    south.spacing = 30;
    south.SetHorizontalLayout(kPlaceSpread | kPlaceCentre, 0);
    south.SetVerticalLayout(kPlaceTop, 10);
    south.raiseMode = kRaiseOne;
    south.GetLabel().yFlags = kPlaceTop;
    south.GetLabel().yOffset = 10 + 96 + 30;
    south.SetName(L"Card Shark");
    south.SetDealer();
    south.SetBid(3, true);
    south.tricks = 2;
    south.SetShowTricks(true);
    south.Show(true);
    south.GetLabel().Show(true);
    south.Layout(RECT{0, 0, 980, 170});
    south.ToggleRaised(south.CardAt(4));

    // Every court card and ace, spread wide.
    Hand courts(&table.renderer, &table.app, nullptr);
    for (std::uint32_t suit = 0; suit < 4; ++suit) {
        for (std::uint32_t rank : {1u, 11u, 12u, 13u}) {
            if (Card* card = Take(deck, rank, suit)) {
                card->isUp = true;
                courts.AddCard(card);
            }
        }
    }
    courts.backColour = kFelt;
    courts.spacing = 38;
    courts.SetHorizontalLayout(kPlaceSpread | kPlaceLeft, 15);
    courts.Show(true);
    courts.Layout(RECT{0, 175, 980, 290});

    // The pip cards of one suit each, spread wider still.
    Hand pips(&table.renderer, &table.app, nullptr);
    for (std::uint32_t rank = 2; rank <= 10; ++rank) {
        if (Card* card = Take(deck, rank, rank % 4)) {
            card->isUp = true;
            pips.AddCard(card);
        }
    }
    pips.backColour = kFelt;
    pips.spacing = 74;
    pips.SetHorizontalLayout(kPlaceSpread | kPlaceLeft, 15);
    pips.Show(true);
    pips.Layout(RECT{0, 300, 980, 410});

    // The stock as a stepped stack, and a selected pile with a wild card shown
    // as what it stands for.
    deck.backColour = kFelt;
    deck.SetHorizontalLayout(kPlaceSpread | kPlaceRight, 40);
    deck.SetVerticalLayout(kPlaceTop, 0);
    deck.Show(true);
    deck.Layout(RECT{0, 420, 980, 560});

    SelectableHand pile(&table.renderer, &table.app, nullptr);
    Card* wild = deck.DealCard();
    wild->isUp = true;
    wild->rank = 14;
    wild->suit = kSuitHearts;
    pile.AddCard(wild);
    pile.backColour = kFelt;
    pile.SetSelected(true);
    pile.SetHorizontalLayout(kPlaceRight, 200);
    pile.SetVerticalLayout(kPlaceTop, 0);
    pile.Show(true);
    pile.Layout(RECT{0, 420, 980, 560});

    SelectableHand empty(&table.renderer, &table.app, nullptr);
    empty.backColour = kFelt;
    empty.SetHorizontalLayout(kPlaceRight, 120);
    empty.SetVerticalLayout(kPlaceTop, 0);
    empty.Show(true);
    empty.Layout(RECT{0, 420, 980, 560});

    InvalidateRect(table.main.Get(), nullptr, TRUE);
    UpdateWindow(table.main.Get());
    PumpFor(300);

    // The first card of the spread hand is the ace of spades, face up.
    {
        LwWindowDC dc(south.GetWindow());
        int ink = 0;
        for (int x = 0; x < 30; ++x) {
            for (int y = 0; y < h; ++y)
                ink += GetPixel(dc.Get(), x, y) != kFelt;
        }
        CHECK(ink > 30 * h / 2);
    }
    const std::string shot = TakeScreenshot("cards_table");
    CHECK_FALSE(shot.empty());
    MESSAGE("screenshot: " << shot);
}
