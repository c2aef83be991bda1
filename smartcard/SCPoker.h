// Smartcard Poker: five-card draw with a double-up, played by the program
// on the smart card. Draw deals, the user raises the cards to replace, Draw
// draws; after a win the user may double up by picking one of the dealer's
// four face-down cards.
#pragma once

#include "smartcard/SmartCardGame.h"

class SCPoker : public SmartCardGame {
public:
    static constexpr int kIndex = 22;

    // The registry's view of the game.
    static const wchar_t* GetName();
    static int GetIndex();
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    SCPoker(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer,
            SmartCardReaderSource source = LwLibrary::OpenSmartCardReader);
    ~SCPoker() override;

    using CardGame::Deal;
    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    void SetPosition(unsigned seat) override;
    // Draw deals between hands and draws during one.
    void OnCommand(int commandId) override;
    // A click on the user's card raises or lowers it while a hand runs.
    void OnCardClicked(Card* card) override;

    // The dealer's hand's click callback: the double-up pick.
    static void PickDealerCardCallback(void* game, BaseHand* hand, Card* card);
    void PickDealerCard(Card* card);

protected:
    void SetState(GameState state) override;

private:
    void Deal();
    void Draw();
    void ShowResult(unsigned seat);
    void OfferDoubleUp();
};
