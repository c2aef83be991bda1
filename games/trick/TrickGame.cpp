#include "games/trick/TrickGame.h"

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/GameTexts.h"
#include "framework/Player.h"

TrickGame::~TrickGame() = default;

void TrickGame::OnCardClicked(Card* card)
{
    BusyGuard guard(busy);
    if (TURN != POSITION) {
        ShowTurnStatus(true, true);
        return;
    }
    if (STATUS != kStatePlaying)
        return;
    Player* local = GetSeat(POSITION);
    if (!local || !card || local->FindCardById(card->id) != card)
        return;
    // The card chosen for this trick waits for the next tick; until the
    // trick is closed nothing more may be queued.
    if (local->MoveCount() > 0)
        return;
    if (!singleClickPlay && local->FirstRaisedCard() != card) {
        local->ToggleRaised(card);
        return;
    }
    if (tracker.IsLegalPlay(card, *local))
        SubmitPlay(POSITION, card, true);
    else
        ShowMessageById(kTextCardNotAllowed);
}

void TrickGame::MoveCardToTable(unsigned seat, Card* card, BaseHand& played)
{
    Player* player = GetSeat(seat);
    if (!player || !card)
        return;
    card->raised = false;
    card->isUp = true;
    tracker.RecordPlay(card, seat);
    player->RemoveCard(card);
    played.AddCard(card);
    PlayCardSound();
}

void TrickGame::AfterCardPlayed()
{
    if (AllSeatsHaveMoved()) {
        SetPane(1, app.GetResString(kTextTrickOver));
        STATUS = kStateTrickComplete;
        DELAY = kTrickPauseTicks;
    } else if (seatCount > 0) {
        SetTurn((TURN + 1) % seatCount, true);
    }
}

void TrickGame::ClearTable(const std::vector<std::unique_ptr<Hand>>& played)
{
    for (const auto& hand : played) {
        if (hand)
            hand->Clear();
    }
    for (auto& seat : seats) {
        if (seat)
            seat->PopMove();
    }
}

void TrickGame::LeadOrEndHand(unsigned winner)
{
    RefreshScoresWindow();
    RefreshTricksWindow();
    tracker.EndTrick();
    const Player* first = GetSeat(0);
    if (!first || first->Count() == 0) {
        DELAY = kHandPauseTicks;
        SetPane(1, app.GetResString(kTextHandOver));
        STATUS = kStateHandOver;
    } else {
        STATUS = kStatePlaying;
        SetTurn(winner, true);
    }
}
