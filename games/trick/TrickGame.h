// What the follow-suit trick games have in common: the user's card click and
// the steps by which a card goes to the table and a trick is closed. Whist,
// Scotch Whist, Knaves, Knockout Whist, Funny Game, Oh! Hell, Spades and
// German Whist derive from it and take the click as it is (none of them
// overrides OnCardClicked); their own PlayCard and EndTrick are built from
// the steps below plus what their rules add.
#pragma once

#include "framework/CardGame.h"

#include <memory>
#include <vector>

class BaseHand;
class Card;
class Hand;

class TrickGame : public CardGame {
public:
    using CardGame::CardGame;
    ~TrickGame() override;

    // The local user's click on a card of his hand: while it is his turn to
    // play, the first click raises the card (unless a single click plays)
    // and a click on the raised card plays it when the rules allow it. A
    // click while his card for this trick is already queued is refused, so a
    // fast double click can never queue two cards.
    void OnCardClicked(Card* card) override;

protected:
    // The card leaves the seat's hand for the seat's played-card hand: no
    // longer raised, face up, recorded in the trick memory, the card sound.
    void MoveCardToTable(unsigned seat, Card* card, BaseHand& played);
    // After a card: once every active seat has moved the trick is over and
    // stays on view; otherwise the next seat is to play.
    void AfterCardPlayed();
    // The played cards leave the table and every seat's record of this trick
    // is dropped.
    void ClearTable(const std::vector<std::unique_ptr<Hand>>& played);
    // The end of a closed trick: the score windows repainted, the trick
    // memory moved on, then the end of the hand once seat 0 holds no card,
    // else the winner leads.
    void LeadOrEndHand(unsigned winner);
};
