// Smartcard Blackjack: blackjack dealt, decided and paid by the program on
// the smart card. The user bets from a list, Draw deals and then hits, Hold
// stands; the dealer's hole card is a face-down stand-in until the stand
// answers it. The computer is always the card's dealer.
#pragma once

#include "smartcard/SmartCardGame.h"

class SCBlackJack : public SmartCardGame {
public:
    static constexpr int kIndex = 21;

    // The registry's view of the game.
    static const wchar_t* GetName();
    static int GetIndex();
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    SCBlackJack(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer,
                SmartCardReaderSource source = LwLibrary::OpenSmartCardReader);
    ~SCBlackJack() override;

    using CardGame::Deal;
    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    // Draw deals between hands and hits during one; Hold stands.
    void OnCommand(int commandId) override;
    void LayoutTable(int toolbarHeight) override;

    const LwLibrary::LwLabel& GetHoldButton() const { return holdButton; }

protected:
    void SetState(GameState state) override;
    void ShowControls(bool show) override;

private:
    void Deal();
    void Hit();
    void Stand();

    LwLibrary::LwLabel holdButton;
};
