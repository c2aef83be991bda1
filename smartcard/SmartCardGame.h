// What the two casino games on a smart card share. The card program keeps
// the credit, takes the bets, deals and settles; the desktop side sends it
// the user's decisions and shows what comes back. A game owns its reader,
// a bet list, the Draw button and the "Bet:" label on the main window, and
// mirrors the card's credit in the local seat's score. The tick does
// nothing in these states: everything happens in the button handlers.
//
// Cards: the deck keeps the 52 cards, and a card the card program names is
// taken out of the deck while it is shown. The dealer's face-down cards are
// stand-ins of the game's own, none of the deck's: while they are not shown
// they lie in a hidden stock, so that every card object lies in exactly one
// place at every moment.
#pragma once

#include "framework/BaseHand.h"
#include "framework/CardGame.h"
#include "lib/LwComboBox.h"
#include "lib/LwLabel.h"
#include "smartcard/LwSmartCard.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TextWindow;

// Where a game gets its reader: once at construction, and again at a start
// while it has none (a reader attached later is found without selecting the
// game anew).
using SmartCardReaderSource = std::function<LwLibrary::SmartCardReader()>;

// A hand on the card is under way (the framework's tick leaves these alone).
constexpr GameState SC_IN_HAND = kStateSmartCard1;
constexpr GameState SC_DEALING = kStateSmartCard2;
constexpr GameState SC_BETWEEN_HANDS = kStateSmartCard3;
constexpr GameState SC_DOUBLE_UP = kStateSmartCard4;

// The controls' ids; the main window hands 8000 to 8002 to the game.
constexpr int kSmartCardDrawId = 8000;
constexpr int kSmartCardHoldId = 8001;
constexpr int kSmartCardBetListId = 8002;

class SmartCardGame : public CardGame {
public:
    ~SmartCardGame() override;

    void SetColours(const COLORREF* text, const COLORREF* back) override;
    // The user's seat at the bottom, the card's dealer at the top.
    void SetPosition(unsigned seat) override;
    // Connects the card (looking for a reader first when there is none),
    // shows the controls and reads the credit.
    void StartHand(bool newGame, bool fromNetwork) override;
    // Disconnects the card and hides the controls.
    void ResetGame() override;
    void LayoutTable(int toolbarHeight) override;
    // The hand lives on the card only: a restored game is left idle, with
    // every card in the deck, and the user starts a new one. A file with a
    // card missing, doubled or foreign is refused all the same.
    bool LoadXml(LwLibrary::LwXml& reader) override;
    // The framework's element alone, without the stand-ins.
    void SaveXml(LwLibrary::LwXml& writer) override;
    // The deck, the seats and the stock of stand-ins.
    void CardPlaces(std::vector<const BaseHand*>& places) const override;
    // A restored game is the idle table LoadXml leaves.
    bool IsReachable() const override;

    // The local hand's tooltip: the credit followed by " units".
    static void UnitsTooltipCallback(void* game, wchar_t* text, BaseHand* hand);

    // ---- Views for tests.
    LwLibrary::LwSmartCard* GetReader() const { return reader.get(); }
    LwLibrary::LwComboBox& GetBetList() { return betList; }
    const LwLibrary::LwLabel& GetDrawButton() const { return drawButton; }
    const TextWindow& GetBetLabel() const { return *betLabel; }
    // The stand-ins not on the table.
    const Hand& GetStandIns() const { return *standIns; }
    bool IsStandIn(const Card* card) const;
    unsigned GetLocalSeat() const { return POSITION; }
    unsigned GetDealerSeat() const { return (POSITION + 1) % 2; }

protected:
    struct Texts {
        UINT betLabel;
        UINT draw;
        UINT units;
        UINT won;
        UINT noCard;
        UINT noReader;
    };

    // Two seats, no cards dealt by the framework, one deal a game; the bet
    // list holds `bets` (each item's data its number) with `firstBet` chosen.
    SmartCardGame(UINT makerId, LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer,
                  SmartCardReaderSource source, const Texts& texts, const std::vector<DWORD>& bets, DWORD firstBet,
                  std::size_t standInCount);

    // STATUS, and the controls the game's table of states gives for it.
    virtual void SetState(GameState state) = 0;
    // The game's controls shown or hidden; the base shows the bet list, Draw
    // and the label.
    virtual void ShowControls(bool show);

    // Every card of the seat back to the deck, stand-ins to their stock.
    void ClearSeat(unsigned seat);
    // Both seats empty, the whole deck and every stand-in in its stock.
    void ClearTable();
    // A stand-in from the stock onto the seat's hand (face down).
    void AddStandIn(unsigned seat);
    // The card a code names, out of the deck onto the seat's hand; false for
    // a code that names no card the deck still holds.
    bool AddCode(unsigned seat, std::uint8_t code);
    void ReadCredit();
    // Status pane 2: "Congratulations! You won <n> units", or `lostText`.
    // A win reads the credit first.
    void ShowWinnings(std::uint32_t winnings, UINT lostText);
    // The data word of the bet chosen; 0 when none is.
    DWORD SelectedBet() const;
    int CardHeightOnTable() const;

    LwLibrary::SmartCardReader reader;
    SmartCardReaderSource readerSource;
    Texts texts;
    std::vector<std::unique_ptr<Card>> standInCards;
    std::unique_ptr<Hand> standIns;
    LwLibrary::LwComboBox betList;
    LwLibrary::LwLabel drawButton;
    std::unique_ptr<TextWindow> betLabel;
};
