/*
 * Runs a game of Canasta for two partnerships of two seats, from the deal to the scoring, the
 * saved game and the user's clicks. A click on a pile or a slot is tested against the rules
 * without changing anything, then queued on the seat as a move record; ApplyQueuedPlay judges the
 * front record and ApplyMove carries it out through the same rule methods. MeldIntoSlot is the
 * centre: it works on the raised cards, counts down openingNeed and turns a full slot into a
 * canasta. openingNeed, meldStatus and concealed together decide which melds can still be taken
 * back, and Discard ends that stage. askFinish carries a seat's question to its partner over
 * several moves.
 */
#include "games/table/Canasta.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/GameTexts.h"
#include "framework/Player.h"
#include "lib/LwHTML2RTF.h"
#include "lib/LwHelpers.h"
#include "lib/LwWindowHelpers.h"
#include "lib/LwXml.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>

using namespace LwLibrary;

namespace {

constexpr UINT kTextMaker = 10200;
constexpr UINT kTextInternalName = 10201;
constexpr UINT kTextDisplayName = 10202;
constexpr UINT kTextYourDraw = 10213;
constexpr UINT kTextTheirDraw = 10214;
constexpr UINT kTextPointsToOpen = 10215;
constexpr UINT kTextSameRank = 10216;
constexpr UINT kTextHaveMeld = 10217;
constexpr UINT kTextHaveCanasta = 10218;
constexpr UINT kTextNoWildCanasta = 10219;
constexpr UINT kTextSevensNatural = 10220;
constexpr UINT kTextNoWildOnAces = 10221;
constexpr UINT kTextNoMixedAces = 10222;
constexpr UINT kTextNoThrees = 10223;
constexpr UINT kTextThreesGoingOut = 10224;
constexpr UINT kTextTwoNaturals = 10225;
constexpr UINT kTextThreeWilds = 10226;
constexpr UINT kTextThreeCards = 10227;
constexpr UINT kTextSevenCards = 10228;
constexpr UINT kTextCanastaBeforeOpen = 10229;
constexpr UINT kTextCanastasToGoOut = 10230;
constexpr UINT kTextNeedTriple = 10231;
constexpr UINT kTextNeedPoints = 10232;
constexpr UINT kTextTwoOfRank = 10233;
constexpr UINT kTextOverSeven = 10234;
constexpr UINT kTextNotLegalMeld = 10235;
constexpr UINT kTextTookPile = 10236;
constexpr UINT kTextBonusInHand = 10237;
constexpr UINT kTextRetrieveTriple = 10238;
constexpr UINT kTextYouNeed = 10239;
constexpr UINT kTextRetrievePoints = 10240;
constexpr UINT kTextNoJokerDiscard = 10241;
constexpr UINT kTextPenalty = 10242;
constexpr UINT kTextCanastaNumber = 10243;
constexpr UINT kTextNaturalJoker = 10244;
constexpr UINT kTextBigJoker = 10245;
constexpr UINT kTextMixedJoker = 10246;
constexpr UINT kTextAceCanasta = 10247;
constexpr UINT kTextSevenCanasta = 10248;
constexpr UINT kTextNaturalCanasta = 10249;
constexpr UINT kTextMixedCanasta = 10250;
constexpr UINT kTextWentOutConcealed = 10251;
constexpr UINT kTextWentOut = 10252;
constexpr UINT kTextFailedJoker = 10253;
constexpr UINT kTextFailedSeven = 10254;
constexpr UINT kTextFailedAce = 10255;
constexpr UINT kTextSevensPenalty = 10256;
constexpr UINT kTextAcesPenalty = 10257;
constexpr UINT kTextThrees = 10258;
constexpr UINT kTextMelds = 10259;
constexpr UINT kTextCardsInHand = 10260;
constexpr UINT kTextTotal = 10261;
constexpr UINT kTextThey = 10262;
constexpr UINT kTextMayIGoOut = 10263;
constexpr UINT kTextAsksToGoOut = 10264;
constexpr UINT kTextAnswerNo = 10265;
constexpr UINT kTextAnswerYes = 10266;
constexpr UINT kTextNoCanastas = 10267;
constexpr UINT kTextSlotEmpty = 10268;
constexpr UINT kTextNoBonusCards = 10269;
constexpr UINT kTextPickUpMeld = 10270;
constexpr UINT kTextOneDiscard = 10271;
constexpr int kRulesPage = 10299;
constexpr UINT kRecapDialog = 10290;

constexpr unsigned kDealsPerGame = 6;
// Taken from both seats of the team, since partners carry the same score in two places.
constexpr std::int32_t kPenaltyForAsking = 200;
// Rows of the table from the user's side upwards. They index seatAlign and seatHandOffset once
// LayoutSeats has been called with four rows.
constexpr std::size_t kRowLocalHand = 0;
constexpr std::size_t kRowLocalMelds = 1;
constexpr std::size_t kRowPiles = 2;
constexpr std::size_t kRowOtherMelds = 3;

bool IsRed(const Card& card)
{
    return card.baseSuit == kSuitHearts || card.baseSuit == kSuitDiamonds;
}

std::wstring Signed(std::int32_t n)
{
    return std::to_wstring(n);
}

// Borrowed pointers to locals of ShowRecap. They hold because the dialog is modal and ends before
// that method returns.
struct RecapData {
    const std::wstring* body;
    LwHTML2RTF* view;
};

INT_PTR HandleRecapDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM, RecapData* data)
{
    if (message == WM_INITDIALOG) {
        CentreInWindowRect(dialog, GetParent(dialog));
        RECT client{};
        GetClientRect(dialog, &client);
        // Leaves 10 above the view and 80 below it, with a height of at least 10: a client height
        // of 300 gives 210, one of 80 gives 10. If the view cannot be made, the dialog closes with
        // 0.
        if (!data || !data->view ||
            !data->view->Create(dialog, 0, 10, 10, client.right - 20, client.bottom - 10 - 80 > 0 ? client.bottom - 90 : 10)) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        data->view->SetTextString(*data->body);
        return TRUE;
    }
    // Only OK closes it: Esc and the caption have no say.
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK RecapDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return HandleDialogMessage(dialog, message, wParam, lParam, HandleRecapDialog);
}

} // namespace

// ---- Registry

const wchar_t* Canasta::GetName()
{
    return L"Canasta";
}

int Canasta::GetIndex()
{
    return kIndex;
}

CardGame* Canasta::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<Canasta>(statusBar, mainWindow, renderer);
}

// ---- Construction

Canasta::Canasta(LwStatusBar* statusBar_, HWND mainWindow, const CardRenderer* renderer_)
    : CardGame(kTextInternalName, statusBar_, kSeats, 11, kDealsPerGame, mainWindow, kTextMaker, kTextDisplayName,
               renderer_),
      optionsPage(&app)
{
    // Two packs, aces down to twos, clubs to spades, then four jokers: every
    // program at a table numbers the cards alike.
    Card::ResetSerialCounter();
    // Two packs of 52 and four jokers make 108 cards. A move names its card by serial id, so a
    // change in the order of these calls would make programs at one table mean different cards.
    for (int pack = 0; pack < 2; ++pack) {
        for (std::uint32_t rank = kRankAceHigh; rank >= 2; --rank) {
            for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
                deck->AddCard(rank, suit);
        }
    }
    for (int joker = 0; joker < 4; ++joker)
        deck->AddCard(kRankJoker, kSuitNone);
    deck->autoDeal = false;
    cardsPerDeal = initialCards;
    partnerships = true;
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        // Several cards can be raised at once, because the raised cards together are what a meld
        // or a take of the pile works on.
        Player& player = MakeSeat(seat);
        player.raiseMode = kRaiseMany;
    }
    discardPile = std::make_unique<SelectableHand>(renderer, &app, this);
    for (unsigned team = 0; team < kTeams; ++team) {
        canastaPiles[team] = std::make_unique<SelectableHand>(renderer, &app, this);
        canastaPiles[team]->clickCallback = &Canasta::CanastaPileClickCallback;
        bonusPiles[team] = std::make_unique<SelectableHand>(renderer, &app, this);
        bonusPiles[team]->clickCallback = &Canasta::BonusPileClickCallback;
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            meldSlots[team][slot] = std::make_unique<SelectableHand>(renderer, &app, this);
            meldSlots[team][slot]->clickCallback = &Canasta::MeldSlotClickCallback;
            meldSlots[team][slot]->raiseMode = kRaiseOne;
            meldSlots[team][slot]->force = kForceFaces;
        }
        canastaPiles[team]->force = kForceFaces;
        bonusPiles[team]->force = kForceFaces;
    }
    // Takes the six cards of each canasta that are not shown on its pile, so that every card still
    // has a place. It is not among TablePiles, so ShowTable does not show it.
    outOfPlay = std::make_unique<Hand>(renderer, &app, this);
    deck->clickCallback = &Canasta::StockClickCallback;
    deck->SetTooltipCallback(&CardGame::CardCountTooltipCallback);
    discardPile->force = kForceFaces;
    discardPile->clickCallback = &Canasta::DiscardPileClickCallback;
    discardPile->SetTooltipCallback(&CardGame::CardCountTooltipCallback);
    discardPile->raiseMode = kRaiseOne;
    // A fixed start that holds until SeedRandom gives the real one.
    userChoice_.Seed(1);
}

Canasta::~Canasta() = default;

const wchar_t* Canasta::GetDisplayName() const
{
    return L"Canasta";
}

int Canasta::GetRulesResourceId() const
{
    return kRulesPage;
}

// userChoice_ is a generator of its own, seeded one higher than the game's. Drawing from it does
// not move the game's generator on.
void Canasta::SeedRandom(unsigned seed)
{
    CardGame::SeedRandom(seed);
    userChoice_.Seed(seed + 1);
}

unsigned Canasta::MostTricks() const
{
    return 0;
}

// ---- Partnerships and cards

unsigned Canasta::TeamOfSeat(unsigned seat) const
{
    // Teams are numbered from the user's point of view: his own side is localTeam, the other is 1.
    // For a user on seat 1, seats 1 and 3 are team 0, while on seat 0's program the same two seats
    // are team 1. A team number therefore means nothing to another program; moves carry seats.
    return seat % 2 == POSITION % 2 ? localTeam : 1;
}

unsigned Canasta::OtherTeamOfSeat(unsigned seat) const
{
    return 1 - TeamOfSeat(seat);
}

// Returns one member of the team. Either would do for the score, because ScoreHand and the penalty
// in Discard change both partners alike.
unsigned Canasta::SeatOfTeam(unsigned team) const
{
    return team == localTeam ? POSITION : (POSITION + 1) % kSeats;
}

bool Canasta::IsWild(const Card& card)
{
    return card.rank == kRankJoker || card.rank == 2;
}

// Red threes count as bonus cards, and with allThrees the black ones too. These cards are laid on
// the bonus pile and must have left the hand before a discard.
bool Canasta::IsBonusCard(const Card& card) const
{
    return card.rank == 3 && (allThrees || IsRed(card));
}

// Jokers count 50, deuces and aces 20, eights to kings 10, and threes to sevens 5. The special
// ranks are tested first, since an ace would otherwise pass the test for eight and above.
std::int32_t Canasta::CardPoints(const Card& card)
{
    if (card.rank == kRankJoker)
        return 50;
    if (card.rank == 2 || card.rank == kRankAceHigh)
        return 20;
    if (card.rank >= 8)
        return 10;
    return 5;
}

// Returns kSlots when no slot is empty, which a caller must test before using the result as an
// index.
std::size_t Canasta::FirstEmptySlot(unsigned seat) const
{
    const unsigned team = TeamOfSeat(seat);
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        if (meldSlots[team][slot]->Count() == 0)
            return slot;
    }
    return kSlots;
}

// The seat's bid display serves to show how many cards it holds. It does not follow the hand by
// itself, so the methods that move cards in or out of a hand call this afterwards.
void Canasta::ShowCardCount(unsigned seat)
{
    if (Player* player = GetSeat(seat))
        player->SetBid(static_cast<std::uint32_t>(player->Count()), true);
}

// Searches from the top, where MeldIntoSlot leaves a natural card. kWildMeld is the answer both
// for a meld of wild cards and for an empty slot, so callers test Count() first.
std::uint32_t Canasta::MeldRankOf(const BaseHand& slot)
{
    for (std::size_t i = slot.Count(); i-- > 0;) {
        if (!IsWild(*slot.CardAt(i)))
            return slot.CardAt(i)->rank;
    }
    return kWildMeld;
}

std::size_t Canasta::WildCount(const BaseHand& hand)
{
    std::size_t n = 0;
    for (const HandEntry& entry : hand.Entries())
        n += IsWild(*entry.card) ? 1 : 0;
    return n;
}

bool Canasta::IsLocalPerson(unsigned seat) const
{
    return seat == POSITION;
}

// While a computer's choice is being recorded for this seat, each lowered card is also recorded as
// a toggle. Without that record, a replay of the moves would still have the card raised.
void Canasta::LowerAll(unsigned seat)
{
    Player& player = *seats[seat];
    bool changed = false;
    for (const HandEntry& entry : player.Entries()) {
        if (entry.card->raised) {
            if (recording_ && seat == recordingSeat_)
                Record(seat, CanastaMoveKind::ToggleCard, entry.card->id);
            entry.card->raised = false;
            changed = true;
        }
    }
    if (changed)
        player.Relayout();
}

std::wstring Canasta::CardName(const Card& card) const
{
    std::wostringstream out;
    Card::GetName(app, card, out);
    std::wstring name = out.str();
    // A name that stands wholly in brackets loses them; any other name is left as it is.
    if (name.size() >= 2 && name.front() == L'(' && name.back() == L')')
        name = name.substr(1, name.size() - 2);
    return name;
}

// ---- Table

void Canasta::SetPosition(unsigned seat)
{
    // An unknown seat changes nothing. Otherwise the places follow from the user's seat: for seat
    // 1, seat 2 is on the left, seat 3 is the partner and seat 0 is on the right.
    if (seat >= seatCount)
        return;
    POSITION = seat;
    localTeam = 0;
    otherTeam = 1;
    leftSeat = (seat + 1) % kSeats;
    partnerSeat = (seat + 2) % kSeats;
    rightSeat = (seat + 3) % kSeats;
    LayoutSeats(4);
    // Without a renderer both sizes are 0, and the offsets below shrink to their fixed parts.
    const int w = renderer && *renderer ? (*renderer)->GetCardWidth() : 0;
    const int h = renderer && *renderer ? (*renderer)->GetCardHeight() : 0;

    auto slotsRow = [this](unsigned team, std::size_t row) {
        BaseHand* hands[kSlots];
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            hands[slot] = meldSlots[team][slot].get();
            hands[slot]->SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[row]) | kPlaceSpread,
                                           seatHandOffset[row]);
        }
        SpreadHands(hands, kSlots, kPlaceLeft, 0);
    };
    slotsRow(otherTeam, kRowOtherMelds);
    slotsRow(localTeam, kRowLocalMelds);

    auto pile = [this](BaseHand& hand, std::uint32_t x, std::int32_t offset) {
        hand.SetHorizontalLayout(x, offset);
        hand.SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[kRowPiles]), seatHandOffset[kRowPiles]);
    };
    pile(*canastaPiles[localTeam], kPlaceLeft, 10);
    pile(*bonusPiles[localTeam], kPlaceLeft, w + 30);
    pile(*canastaPiles[otherTeam], kPlaceRight, 10);
    pile(*bonusPiles[otherTeam], kPlaceRight, w + 30);
    // Stock and discard pile stand on either side of the centre. With cards 71 wide the offsets
    // are -36 and 36.
    pile(*deck, kPlaceCentre, -(w / 2) - 1);
    pile(*discardPile, kPlaceCentre, w / 2 + 1);
    // Replaces the offset that pile() has just given the stock with one 2 larger, so it must come
    // after that call.
    deck->SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[kRowPiles]), seatHandOffset[kRowPiles] + 2);

    Player& local = *seats[POSITION];
    local.SetHorizontalLayout(kPlaceCentre | kPlaceSpread, 0);
    local.SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[kRowLocalHand]), seatHandOffset[kRowLocalHand]);
    local.clickCallback = &CardGame::HandClickCallback;
    TextWindow& ownLabel = local.GetLabel();
    ownLabel.xFlags = kPlaceCentre;
    ownLabel.xOffset = 0;
    ownLabel.yFlags = kPlaceBottom;
    ownLabel.yOffset = 0;
    auto side = [&](unsigned s, std::uint32_t x, std::int32_t xOffset, std::uint32_t y, std::int32_t yOffset) {
        Player& player = *seats[s];
        // The callback is taken away because the seat may have been the user's before. Only the
        // hand at POSITION answers clicks.
        player.clickCallback = nullptr;
        TextWindow& label = player.GetLabel();
        label.xFlags = x;
        label.xOffset = xOffset;
        label.yFlags = y;
        label.yOffset = yOffset;
    };
    side(leftSeat, kPlaceLeft, 10, kPlaceBottom, h + 15);
    side(rightSeat, kPlaceRight, 10, kPlaceBottom, h + 15);
    side(partnerSeat, kPlaceCentre, 0, kPlaceTop, 5);
    for (auto& player : seats)
        player->Relayout();
    deck->Relayout();
    discardPile->Relayout();
    for (unsigned team = 0; team < kTeams; ++team) {
        canastaPiles[team]->Relayout();
        bonusPiles[team]->Relayout();
        for (auto& slot : meldSlots[team])
            slot->Relayout();
    }
}

void Canasta::LayoutTable(int toolbarHeight)
{
    // The offsets of the piles and labels contain the card size, so they are worked out again
    // before the hands are laid out.
    if (IsGameInProgress())
        SetPosition(POSITION);
    const RECT area = TableArea(toolbarHeight);
    LayoutHands(area);
    discardPile->Layout(area);
    for (unsigned team = 0; team < kTeams; ++team) {
        canastaPiles[team]->Layout(area);
        bonusPiles[team]->Layout(area);
        BaseHand* hands[kSlots];
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            meldSlots[team][slot]->Layout(area);
            hands[slot] = meldSlots[team][slot].get();
        }
        SpreadHands(hands, kSlots, kPlaceLeft, 0);
    }
}

void Canasta::ShowTable()
{
    CardGame::ShowTable();
    deck->Show(true);
    for (BaseHand* pile : TablePiles())
        pile->Show(true);
    for (unsigned seat = 0; seat < kSeats; ++seat)
        seats[seat]->Show(seat == POSITION);
    // Canasta's own turn: the draw is owed again, unless a restored turn
    // keeps what it was (and its pause).
    const unsigned delay = DELAY;
    // SetTurn clears restored, so it is read first, and the pause of a restored turn is put back
    // afterwards. When nothing was restored, this call makes the seat owe a draw, so showing the
    // table again in the middle of a turn is not neutral.
    const bool wasRestored = restored;
    SetTurn(TURN, false);
    if (wasRestored)
        DELAY = delay;
}

void Canasta::ResetGame()
{
    CardGame::ResetGame();
    deck->Show(false);
    for (BaseHand* pile : TablePiles())
        pile->Show(false);
}

void Canasta::SetColours(const COLORREF* text, const COLORREF* back)
{
    CardGame::SetColours(text, back);
    for (BaseHand* pile : TablePiles())
        pile->SetColours(text, back);
}

// The piles that are shown, hidden and coloured together. The stock is handled apart, and
// outOfPlay is left out because it is not displayed.
std::vector<BaseHand*> Canasta::TablePiles() const
{
    std::vector<BaseHand*> piles{discardPile.get()};
    for (unsigned team = 0; team < kTeams; ++team) {
        piles.push_back(canastaPiles[team].get());
        piles.push_back(bonusPiles[team].get());
        for (const auto& slot : meldSlots[team])
            piles.push_back(slot.get());
    }
    return piles;
}

// ---- The deal and the turn

void Canasta::ResetHandState()
{
    // Clears what belongs to one deal. openingNeed is not touched, as it follows from the scores:
    // StartHand works it out after the deal and LoadXml reads it from the file.
    discardPile->Clear();
    outOfPlay->Clear();
    for (unsigned team = 0; team < kTeams; ++team) {
        canastaLists[team].clear();
        canastaRecaps[team].clear();
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            meldSlots[team][slot]->Clear();
            meldStatus[team][slot] = 0;
        }
        canastaRanks[team].fill(false);
        canastaPiles[team]->Clear();
        bonusPiles[team]->Clear();
        bonusPoints[team] = 0;
        meldPoints[team] = 0;
        concealed[team] = true;
    }
}

void Canasta::ApplyDealSettings()
{
    cardsPerDeal = initialCards;
    // A game played for score gets no number of deals, because CheckScoreLimit decides when it
    // ends.
    dealsPerGame = playForScore ? 0 : kDealsPerGame;
}

void Canasta::StartHand(bool newGame, bool fromNetwork)
{
    // The piles must be empty before CardGame::StartHand deals, or cards of the last deal would
    // lie in two places.
    ResetHandState();
    ApplyDealSettings();
    CardGame::StartHand(newGame, fromNetwork);
    // A host's block taken in CardGame::StartHand holds from this deal on;
    // its number of cards has dealt it already.
    ApplyDealSettings();
    needDraw = false;
    askFinish = 0;
    keepInfo = 0;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        for (const HandEntry& entry : seats[seat]->Entries())
            entry.card->raised = false;
    }
    SortHands();
    seats[POSITION]->TurnAllFaceUp();
    // Worked out after CardGame::StartHand, so that the requirement follows the scores this deal
    // starts with.
    for (unsigned team = 0; team < kTeams; ++team)
        openingNeed[team] = MinimumInitialMeld(team);
    for (unsigned seat = 0; seat < kSeats; ++seat)
        ShowCardCount(seat);
    // With this option the pile starts with one face-up card from the stock. Otherwise it is empty
    // and cannot be taken until somebody has discarded.
    if (startDiscards) {
        if (Card* card = deck->DealCard()) {
            card->isUp = true;
            discardPile->AddCard(card);
        }
    }
    STATUS = kStatePlaying;
    // Must be cleared before ShowTable, which calls SetTurn: a restored turn would not be given
    // its draw.
    restored = false;
    ShowTable();
}

void Canasta::SetTurn(unsigned seat, bool isLead)
{
    // Compared before the base class changes TURN. ShowTable calls this with the seat already on
    // turn, and then the melds of the turn must keep their status.
    const bool passes = seat != TURN;
    CardGame::SetTurn(seat, isLead);
    if (!restored) {
        needDraw = true;
        // keepInfo counts the calls that leave the text in pane 2. TakeDiscardPile sets it to 2,
        // so the next two calls bring it to 1 and 0, and a third clears the pane.
        if (keepInfo != 0)
            --keepInfo;
        else
            SetPane(2, L"");
        if (passes) {
            for (auto& team : meldStatus) {
                for (auto& status : team) {
                    // Status 1 marks a meld made in the current turn, 2 one that is settled. Once
                    // the turn passes, TakeBackMelds no longer finds it.
                    if (status == 1)
                        status = 2;
                }
            }
        }
    }
    // Used up by one call: the restored turn keeps its state, and the next turn starts as usual
    // with a draw owed.
    restored = false;
    ShowTurnStatus(false, false);
}

// While a draw is owed the text says so, and otherwise the base class writes it. asMessage turns
// the notice about another seat into a message box; for the user's own draw the pane is used
// either way.
void Canasta::ShowTurnStatus(bool isLead, bool asMessage)
{
    if (STATUS != kStatePlaying) {
        CardGame::ShowTurnStatus(isLead, asMessage);
        return;
    }
    if (needDraw) {
        if (TURN == POSITION) {
            SetPane(1, app.GetResString(kTextYourDraw));
        } else {
            const std::wstring text = seats[TURN]->GetName() + app.GetResString(kTextTheirDraw);
            if (asMessage)
                ShowMessage(text.c_str());
            else
                SetPane(1, text);
        }
    } else {
        CardGame::ShowTurnStatus(isLead, asMessage);
    }
    // Pane 2 shows the points still needed to open, unless keepInfo is holding other news there.
    // At 0 or below the requirement is met and the pane is cleared.
    if (TURN == POSITION && !asMessage) {
        if (openingNeed[localTeam] > 0 && keepInfo == 0)
            SetPane(2, std::to_wstring(openingNeed[localTeam]) + app.GetResString(kTextPointsToOpen));
        else if (keepInfo == 0)
            SetPane(2, L"");
    }
}

// The card points a team must lay down before it counts as open, by its score and the size of the
// deal. A score of 1500 asks for 90 with eleven cards and for 125 with twelve or thirteen. The
// bounds belong to the higher step, and a missing player counts as a score of 0.
std::int32_t Canasta::MinimumInitialMeld(unsigned team) const
{
    const Player* member = GetSeat(SeatOfTeam(team));
    const std::int32_t s = member ? member->score : 0;
    if (initialCards == 11) {
        if (s < 0)
            return 15;
        if (s < 1500)
            return 50;
        if (s < 3000)
            return 90;
        return 120;
    }
    if (s < 3000)
        return 125;
    if (s < 5000)
        return 155;
    return 180;
}

// ---- Melds

bool Canasta::MeldIntoSlot(Card* extra, unsigned seat, std::size_t slot, bool quiet, bool checkOnly)
{
    // Lays the seat's raised cards, and the pile's top card as extra, onto one slot. The tests
    // work out the meld as it would be, so the same code serves a new meld and an addition.
    // checkOnly returns after the tests with nothing changed and no question queued; the clicks
    // rely on that before they submit a move.
    if (seat >= kSeats || slot >= kSlots)
        return false;
    // Messages are for the user at this program, so another seat's refusal stays silent.
    if (!IsLocalPerson(seat))
        quiet = true;
    const unsigned team = TeamOfSeat(seat);
    SelectableHand& target = *meldSlots[team][slot];
    Player& hand = *seats[seat];
    auto refuse = [&](UINT text) {
        if (!quiet && text != 0)
            ShowMessageById(text);
        return false;
    };

    // 1. The cards of the meld as it would be: extra, slot, raised.
    std::vector<Card*> raised;
    for (const HandEntry& entry : hand.Entries()) {
        if (entry.card->raised)
            raised.push_back(entry.card);
    }
    // A person's hand lies in his own order on his program and in the
    // shared one elsewhere: his cards go onto the meld in one order for all.
    if (!hand.isComputer)
        std::sort(raised.begin(), raised.end(), [](const Card* a, const Card* b) { return a->id < b->id; });
    // Stays kWildMeld until the first natural card sets it. A later natural card of another rank
    // makes the meld mixed.
    std::uint32_t rank = kWildMeld;
    std::size_t naturals = 0;
    std::size_t wilds = 0;
    std::int32_t points = 0;
    bool mixedRanks = false;
    auto count = [&](const Card& card) {
        if (IsWild(card)) {
            ++wilds;
            return;
        }
        ++naturals;
        if (rank == kWildMeld)
            rank = card.rank;
        else if (card.rank != rank)
            mixedRanks = true;
    };
    if (extra) {
        count(*extra);
        points += CardPoints(*extra);
    }
    // The cards already in the slot count for rank and size but not for points: they were taken
    // off openingNeed when they were laid.
    for (const HandEntry& entry : target.Entries())
        count(*entry.card);
    for (Card* card : raised) {
        count(*card);
        points += CardPoints(*card);
    }
    if (mixedRanks)
        return refuse(kTextSameRank);
    // 2. A wild-card meld takes no natural card.
    if (target.Count() > 0) {
        // A wild extra adds one to both sides, so the comparison asks whether the slot holds wild
        // cards alone. Without this step, two natural nines could turn a meld of wild cards into
        // one of nines.
        const std::size_t slotWilds = WildCount(target) + (extra && IsWild(*extra) ? 1 : 0);
        if (slotWilds == target.Count() + (extra && IsWild(*extra) ? 1 : 0)) {
            bool natural = extra && !IsWild(*extra);
            for (Card* card : raised)
                natural = natural || !IsWild(*card);
            if (natural)
                return refuse(kTextSameRank);
        }
    }
    // 3. One meld of a rank.
    if (target.Count() == 0) {
        for (std::size_t other = 0; other < kSlots; ++other) {
            const SelectableHand& meld = *meldSlots[team][other];
            // The comparison covers kWildMeld as well, so a team has at most one open meld of wild
            // cards.
            if (other != slot && meld.Count() > 0 && MeldRankOf(meld) == rank)
                return refuse(kTextHaveMeld);
        }
    }
    // 4. One canasta of a rank.
    const std::uint32_t flag = rank == kWildMeld ? 0 : rank;
    if (canastaRanks[team][flag])
        return refuse(kTextHaveCanasta);
    const std::size_t total = naturals + wilds;
    // 5. By rank.
    bool wildMeld = rank == kWildMeld;
    if (wildMeld) {
        if (!allowWilds)
            return refuse(kTextNoWildCanasta);
    } else if (rank == 7) {
        if (allowSevens && wilds > 0)
            return refuse(kTextSevensNatural);
    } else if (rank == kRankAceHigh) {
        // Counts the wild cards in the slot and among the raised ones, but not the pile's top
        // card. With allowAces, a meld of natural aces takes no wild card, and a new mixed one can
        // be made only while the team is still concealed.
        const std::size_t added = wilds - (extra && IsWild(*extra) ? 1 : 0);
        if (allowAces && added > 0) {
            if (target.Count() > 0 && WildCount(target) == 0)
                return refuse(kTextNoWildOnAces);
            if (target.Count() == 0 && !concealed[team])
                return refuse(kTextNoMixedAces);
        }
    } else if (rank == 3) {
        if (allThrees)
            return refuse(kTextNoThrees);
        // Black threes can be melded only when at most one card stays behind for the discard.
        // Three threes out of four cards pass, out of five they are refused. The next test asks
        // the same of a take: the rest of a larger pile would come into the hand.
        if (hand.Count() > raised.size() + 1)
            return refuse(kTextThreesGoingOut);
        if (extra && discardPile->Count() > 1)
            return refuse(kTextThreesGoingOut);
    }
    // 6. Naturals and wild cards.
    if (!wildMeld) {
        // A meld with a rank needs at least two natural cards and takes at most three wild ones,
        // so a mixed canasta has at least four natural cards.
        if (naturals < 2)
            return refuse(kTextTwoNaturals);
        if (wilds > 3)
            return refuse(kTextThreeWilds);
    }
    // 7. Size.
    if (total < 3)
        return refuse(kTextThreeCards);
    if (total > kCanastaSize)
        return refuse(kTextSevenCards);
    // A seventh card would clear the slot at once. It is refused while the points laid now do not
    // cover what is missing: with 50 still needed and 40 laid, the canasta has to wait.
    if (total == kCanastaSize && openingNeed[team] > points)
        return refuse(kTextCanastaBeforeOpen);
    // 8. Going out.
    const bool largePile = extra && discardPile->Count() > 1;
    // With one card or none left the seat could end the hand, so its team must have enough
    // canastas, including one completed by this very meld. Three raised cards out of four come
    // under this test, out of five they do not.
    if (hand.Count() <= raised.size() + 1 && !largePile) {
        const std::size_t canastas = canastaPiles[team]->Count() + (total == kCanastaSize ? 1 : 0);
        if (canastas < CanastasNeeded())
            return refuse(kTextCanastasToGoOut);
        // 9. A computer seat asks its partner first.
        if (hand.isComputer) {
            // askFinish is 7 while the question is open, 8 after a no and 9 after a yes. A
            // computer's meld fails here the first time and only queues the question; it can pass
            // when tried again after a yes.
            if (askFinish == 7 || askFinish == 8 || HasQueued(seat, CanastaMoveKind::AskGoOut))
                return false;
            if (askFinish != 9) {
                if (!checkOnly)
                    SubmitMove(seat, CanastaMoveKind::AskGoOut, 0, false);
                return false;
            }
        }
    }
    if (checkOnly)
        return true;

    // Carrying it out.
    openingNeed[team] -= points;
    if (extra) {
        // The top card leaves the pile here, so TakeDiscardPile afterwards moves only the cards
        // that lay under it.
        discardPile->RemoveCard(extra);
        extra->raised = false;
        extra->isUp = true;
        target.AddCard(extra);
    }
    for (Card* card : raised) {
        hand.RemoveCard(card);
        card->raised = false;
        card->isUp = true;
        target.AddCard(card);
    }
    hand.Relayout();
    ShowCardCount(seat);
    // A natural card on top, so that the meld shows its rank.
    for (std::size_t i = target.Count(); i-- > 0;) {
        Card* card = target.CardAt(i);
        if (!IsWild(*card)) {
            if (i + 1 != target.Count()) {
                target.RemoveCard(card);
                target.AddCard(card);
            }
            break;
        }
    }
    // A slot that was empty becomes a meld of this turn, which can be taken back. Adding to a
    // settled meld leaves it at 2, so the added cards cannot be picked up again.
    if (meldStatus[team][slot] == 0)
        meldStatus[team][slot] = 1;
    // Completes the canasta: its cards are listed for the display, its card points go to
    // meldPoints and its bonus to bonusPoints, and the slot is emptied for another meld.
    if (target.Count() == kCanastaSize) {
        std::wstring& list = canastaLists[team];
        list += L"<b>" + std::wstring(app.GetResString(kTextCanastaNumber)) +
                std::to_wstring(canastaPiles[team]->Count() + 1) + L"</b><br>";
        std::size_t deuces = 0;
        std::size_t jokers = 0;
        std::int32_t cardPoints = 0;
        for (const HandEntry& entry : target.Entries()) {
            list += CardName(*entry.card) + L"<br>";
            cardPoints += CardPoints(*entry.card);
            deuces += entry.card->rank == 2 ? 1 : 0;
            jokers += entry.card->rank == kRankJoker ? 1 : 0;
        }
        list += L"<br>";
        meldPoints[team] += cardPoints;
        UINT line;
        std::int32_t bonus;
        if (wildMeld) {
            // Seven deuces bring 3000, all four jokers with three deuces 2500, and other mixtures
            // of wild cards 2000.
            if (deuces == kCanastaSize) {
                line = kTextNaturalJoker;
                bonus = 3000;
            } else if (jokers == 4) {
                line = kTextBigJoker;
                bonus = 2500;
            } else {
                line = kTextMixedJoker;
                bonus = 2000;
            }
        } else if (rank == kRankAceHigh && allowAces && wilds == 0) {
            line = kTextAceCanasta;
            bonus = 2500;
        } else if (rank == 7 && allowSevens) {
            line = kTextSevenCanasta;
            bonus = 2500;
        } else if (wilds == 0) {
            line = kTextNaturalCanasta;
            bonus = 500;
        } else {
            line = kTextMixedCanasta;
            bonus = 300;
        }
        bonusPoints[team] += bonus;
        canastaRecaps[team] += std::wstring(app.GetResString(line)) + L"<br>";
        canastaRanks[team][flag] = true;
        // The card that stands for the canasta: red for a natural one, black
        // for a mixed one, the first card of a wild one.
        Card* shown = nullptr;
        if (wildMeld) {
            shown = target.CardAt(0);
        } else {
            const bool wantRed = wilds == 0;
            Card* lastOfRank = nullptr;
            for (const HandEntry& entry : target.Entries()) {
                if (entry.card->rank != rank)
                    continue;
                lastOfRank = entry.card;
                if (!shown && IsRed(*entry.card) == wantRed)
                    shown = entry.card;
            }
            // No card of the wanted colour: a mixed canasta whose natural cards are all red shows
            // the last of them.
            if (!shown)
                shown = lastOfRank;
        }
        // One card goes to the canasta pile and six go out of play. The pile's count is thus the
        // number of canastas, and outOfPlay holds six for each; IsReachable checks a loaded game
        // by both.
        while (Card* card = target.RemoveCard(nullptr)) {
            card->raised = false;
            if (card == shown)
                canastaPiles[team]->AddCard(card);
            else
                outOfPlay->AddCard(card);
        }
    }
    target.Relayout();
    ShowTurnStatus(false, false);
    return true;
}

// Whether the team has a meld on the table that can stand for the triple needed to open: at least
// three natural cards, or three or more wild cards alone. Two kings with a deuce do not count.
bool Canasta::TeamHasNaturalTriple(unsigned seat) const
{
    const unsigned team = TeamOfSeat(seat);
    for (const auto& slot : meldSlots[team]) {
        if (slot->Count() <= 2)
            continue;
        const std::size_t naturals = slot->Count() - WildCount(*slot);
        if (naturals >= 3 || naturals == 0)
            return true;
    }
    return false;
}

// Takes the pile if the seat's raised cards make a legal meld with its top card, then gives the
// rest to the hand. The tests change nothing, and with checkOnly MeldIntoSlot is only asked.
// Returns false for an empty pile.
bool Canasta::TakeDiscardPile(unsigned seat, bool checkOnly)
{
    if (seat >= kSeats)
        return false;
    Card* top = discardPile->TopCard();
    if (!top)
        return false;
    const unsigned team = TeamOfSeat(seat);
    Player& hand = *seats[seat];
    // Not while the computer's choice is worked out for the user's seat.
    const bool local = IsLocalPerson(seat) && !recording_;
    auto refuse = [&](UINT text) {
        if (local)
            ShowMessageById(text);
        return false;
    };
    const bool wildTop = IsWild(*top);
    auto matches = [&](const Card& card) { return wildTop ? IsWild(card) : card.rank == top->rank; };
    // Before opening, the raised cards must bring the points without the top card's own. With 50
    // needed and a king on the pile, two kings and a joker give 70 and pass, while two kings and a
    // deuce give 40 and are refused. A wild top card does not count towards the triple.
    if (openingNeed[team] > 0) {
        std::int32_t points = 0;
        std::size_t same = wildTop ? 0 : 1; // the top card is one of the three
        for (const HandEntry& entry : hand.Entries()) {
            if (!entry.card->raised)
                continue;
            points += CardPoints(*entry.card);
            same += matches(*entry.card) ? 1 : 0;
        }
        if (same < 3 && !TeamHasNaturalTriple(seat))
            return refuse(kTextNeedTriple);
        if (points < openingNeed[team])
            return refuse(kTextNeedPoints);
    }
    const std::uint32_t flag = wildTop ? 0 : top->rank;
    if (canastaRanks[team][flag])
        return refuse(kTextHaveCanasta);
    // Counts the whole hand, raised or not: two cards matching the top card must be held even when
    // the team already has a meld of that rank.
    std::size_t held = 0;
    for (const HandEntry& entry : hand.Entries())
        held += matches(*entry.card) ? 1 : 0;
    if (held < 2)
        return refuse(kTextTwoOfRank);
    bool melded = false;
    bool tried = false;
    for (std::size_t slot = 0; slot < kSlots && !melded; ++slot) {
        const SelectableHand& meld = *meldSlots[team][slot];
        if (meld.Count() == 0)
            continue;
        const std::uint32_t rank = MeldRankOf(meld);
        if (wildTop ? rank != kWildMeld : rank != top->rank)
            continue;
        // A meld of the top card's rank is already there, so it must take the card. No new meld is
        // tried after a refusal, because a team may have only one of a rank.
        tried = true;
        melded = MeldIntoSlot(top, seat, slot, true, checkOnly);
    }
    if (tried && !melded)
        return refuse(kTextOverSeven);
    if (!tried) {
        for (std::size_t slot = 0; slot < kSlots && !melded; ++slot) {
            // Asked quietly, since a refusal by one slot is no news while others remain. The user
            // gets one message after the last slot.
            melded = MeldIntoSlot(top, seat, slot, true, checkOnly);
            if (melded && !checkOnly) {
                // Taking the pile with a new meld settles the melds of this turn. They can no
                // longer be picked up, which would undo what the pile was taken with.
                for (auto& status : meldStatus[team]) {
                    if (status == 1)
                        status = 2;
                }
                // The new meld itself is made now, by taking the pile.
                meldStatus[team][slot] = 2;
            }
        }
        if (!melded)
            return refuse(kTextNotLegalMeld);
    }
    if (checkOnly)
        return true;
    // The rest of the pile, from the bottom up.
    while (Card* card = discardPile->RemoveCard(nullptr)) {
        card->raised = false;
        // Bonus cards found in the pile go straight to the team's bonus pile. No replacement is
        // drawn for them, unlike in LayBonusCard.
        if (IsBonusCard(*card)) {
            card->isUp = true;
            bonusPiles[team]->AddCard(card);
        } else {
            card->isUp = seat == POSITION;
            hand.AddCard(card);
        }
    }
    SortSeat(seat);
    bonusPiles[team]->Sort(kSharedSortOrder);
    hand.Relayout();
    ShowCardCount(seat);
    SetPane(2, seats[seat]->GetName() + app.GetResString(kTextTookPile));
    keepInfo = 2;
    return true;
}

// Tests whether the user's raised card may end his turn. With ask it explains a refusal or offers
// to take the melds back; retrieve tells the caller that he agreed. Judge repeats these conditions
// without a question for records that arrive as moves.
bool Canasta::CanDiscard(unsigned seat, bool ask, bool* retrieve)
{
    if (retrieve)
        *retrieve = false;
    const unsigned team = TeamOfSeat(seat);
    const Player& hand = *seats[seat];
    for (const HandEntry& entry : hand.Entries()) {
        if (IsBonusCard(*entry.card)) {
            if (ask)
                ShowMessageById(kTextBonusInHand);
            return false;
        }
    }
    bool anyMeld = false;
    bool triple = false;
    for (const auto& slot : meldSlots[team]) {
        if (slot->Count() == 0)
            continue;
        anyMeld = true;
        const std::size_t naturals = slot->Count() - WildCount(*slot);
        triple = triple || naturals >= 3 || naturals == 0;
    }
    // Until the team has opened, a turn cannot end with melds that fall short: there must be a
    // triple or a canasta, and the points must be reached. With 50 needed and 40 laid, the user is
    // asked about the missing 10.
    if (concealed[team] && anyMeld) {
        std::wstring question;
        if (!triple && canastaPiles[team]->Count() == 0)
            question = app.GetResString(kTextRetrieveTriple);
        else if (openingNeed[team] > 0)
            question = std::wstring(app.GetResString(kTextYouNeed)) + std::to_wstring(openingNeed[team]) +
                       app.GetResString(kTextRetrievePoints);
        if (!question.empty()) {
            if (ask) {
                const bool yes = AskYesNo(question.c_str());
                if (retrieve)
                    *retrieve = yes;
            }
            return false;
        }
    }
    const Card* card = hand.FirstRaisedCard();
    if (!WildDiscardAllowed(seat, card)) {
        if (ask)
            ShowMessageById(kTextNoJokerDiscard);
        return false;
    }
    return true;
}

// A wild card may be discarded only from a hand of nothing but wild cards. With no card there is
// nothing to object to, and the answer is true.
bool Canasta::WildDiscardAllowed(unsigned seat, const Card* card) const
{
    if (!card || !IsWild(*card))
        return true;
    for (const HandEntry& entry : seats[seat]->Entries()) {
        if (!IsWild(*entry.card))
            return false;
    }
    return true;
}

void Canasta::Discard(unsigned seat, Card* card)
{
    Player& hand = *seats[seat];
    // A card that is not in the hand stops everything here, so the turn does not pass without a
    // discard.
    if (!card || !hand.RemoveCard(card))
        return;
    card->raised = false;
    card->isUp = true;
    discardPile->AddCard(card);
    hand.Relayout();
    ShowCardCount(seat);
    PlayCardSound();
    // The hand is over when the player has no cards left or the stock is empty. This returns
    // before the penalty and before the turn passes.
    if (hand.Count() == 0 || deck->Count() == 0) {
        STATUS = kStateHandOver;
        return;
    }
    const unsigned team = TeamOfSeat(seat);
    // The partner said yes, yet the seat has discarded and still holds cards: both partners lose
    // 200.
    if (askFinish == 9) {
        for (unsigned s = 0; s < kSeats; ++s) {
            if (TeamOfSeat(s) == team)
                seats[s]->score -= kPenaltyForAsking;
        }
        HoldLayouts(false);
        ShowMessageById(kTextPenalty);
        RefreshScoresWindow();
    }
    askFinish = 0;
    // The first discard with the requirement met opens the team for good in this deal. From then
    // on nothing can be taken back, and going out earns 100 instead of 200.
    if (openingNeed[team] <= 0)
        concealed[team] = false;
    SetTurn((seat + 1) % kSeats, false);
}

// An empty stock gives no card and changes nothing. The card is face up only in the hand of the
// user at this program.
void Canasta::DrawCard(unsigned seat, bool raiseForUser)
{
    Card* card = deck->DealCard();
    if (!card)
        return;
    Player& hand = *seats[seat];
    card->raised = false;
    card->isUp = seat == POSITION;
    hand.AddCard(card);
    SortSeat(seat);
    hand.Relayout();
    ShowCardCount(seat);
    // The drawn card stands out for the user who wants it: raised through a
    // move of his own, so that every program at the table raises it alike.
    // Only while nothing else of his waits: a move queued behind the others
    // would come after his discard.
    if (raiseForUser && showPicked && seat == POSITION && hand.MoveCount() == 0)
        SubmitMove(seat, CanastaMoveKind::ToggleCard, card->id, true);
}

// Returns a whole meld to the hand and frees the slot. It does not give the points back to
// openingNeed; TakeBackMelds works that out after the last pick-up.
void Canasta::PickUpMeld(unsigned seat, std::size_t slot)
{
    const unsigned team = TeamOfSeat(seat);
    SelectableHand& meld = *meldSlots[team][slot];
    if (meld.Count() == 0)
        return;
    Player& hand = *seats[seat];
    while (Card* card = meld.RemoveCard(nullptr)) {
        card->raised = false;
        card->isUp = seat == POSITION;
        hand.AddCard(card);
    }
    SortSeat(seat);
    hand.Relayout();
    meld.Relayout();
    ShowCardCount(seat);
    meldStatus[team][slot] = 0;
    ShowTurnStatus(false, false);
}

void Canasta::LayBonusCard(unsigned seat, Card* card)
{
    Player& hand = *seats[seat];
    if (!card || !hand.RemoveCard(card))
        return;
    card->raised = false;
    card->isUp = true;
    const unsigned team = TeamOfSeat(seat);
    bonusPiles[team]->AddCard(card);
    bonusPiles[team]->Relayout();
    hand.Relayout();
    // The replacement for the laid card. It can be a bonus card itself, which then has to be laid
    // in the same way.
    DrawCard(seat, !hand.isComputer);
}

// A computer partner says no while it holds three sevens or aces under the matching option, since
// ScoreHand can charge 1500 for them if the hand ended now.
bool Canasta::ComputerAgreesToGoOut(unsigned partner) const
{
    const Player& hand = *seats[partner];
    if (allowSevens && hand.CountRank(7) >= 3)
        return false;
    if (allowAces && hand.CountRank(kRankAceHigh) >= 3)
        return false;
    return true;
}

// Picks up the melds made in this turn: one slot, or all of them when which is kSlots. Settled
// melds are passed over.
void Canasta::TakeBackMelds(unsigned seat, std::uint32_t which)
{
    const unsigned team = TeamOfSeat(seat);
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        if ((which == kSlots || which == slot) && meldStatus[team][slot] == 1)
            PickUpMeld(seat, slot);
    }
    // The melds of this turn left on the table still count towards the
    // requirement (one meld picked up of two).
    openingNeed[team] = MinimumInitialMeld(team);
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        if (meldStatus[team][slot] != 1)
            continue;
        for (const HandEntry& entry : meldSlots[team][slot]->Entries())
            openingNeed[team] -= CardPoints(*entry.card);
    }
    ShowTurnStatus(false, false);
}

// ---- Scoring

std::int32_t Canasta::ScoreLeftoverMeld(unsigned team, std::size_t slot, std::int32_t& penalties,
                                        std::wstring& recap)
{
    // Returns the card points of a meld that did not become a canasta and takes any penalty off
    // through the reference. Wild cards cost 2000; sevens and natural aces cost 2500 under their
    // options. Other melds just count their points.
    const SelectableHand& meld = *meldSlots[team][slot];
    if (meld.Count() == 0)
        return 0;
    std::int32_t points = 0;
    for (const HandEntry& entry : meld.Entries())
        points += CardPoints(*entry.card);
    const std::uint32_t rank = MeldRankOf(meld);
    UINT line = 0;
    std::int32_t penalty = 0;
    if (rank == kWildMeld) {
        line = kTextFailedJoker;
        penalty = 2000;
    } else if (rank == 7 && allowSevens) {
        line = kTextFailedSeven;
        penalty = 2500;
    } else if (rank == kRankAceHigh && allowAces && WildCount(meld) == 0) {
        line = kTextFailedAce;
        penalty = 2500;
    }
    if (line != 0) {
        penalties -= penalty;
        recap += std::wstring(app.GetResString(line)) + L"<br>";
    }
    return points;
}

std::wstring Canasta::ScoreHand(std::array<std::int32_t, kTeams>& totals)
{
    std::array<std::wstring, kTeams> recap;
    std::array<std::int32_t, kTeams> wentOut{};
    std::array<std::int32_t, kTeams> handPoints{};
    std::array<std::int32_t, kTeams> penalties{};
    // At most one seat is credited with going out. When the stock ran out and each hand still has
    // cards, nobody gets the 100 or 200.
    for (unsigned seat = kSeats; seat-- > 0;) {
        if (seats[seat]->Count() != 0)
            continue;
        const unsigned team = TeamOfSeat(seat);
        if (concealed[team]) {
            wentOut[team] = 200;
            recap[team] = std::wstring(app.GetResString(kTextWentOutConcealed)) + L"200<br>";
        } else {
            wentOut[team] = 100;
            recap[team] = std::wstring(app.GetResString(kTextWentOut)) + L"100<br>";
        }
        break;
    }
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        for (const HandEntry& entry : seats[seat]->Entries())
            handPoints[TeamOfSeat(seat)] += CardPoints(*entry.card);
    }
    for (unsigned team = 0; team < kTeams; ++team) {
        // Cards still in hand count against the team, so the sum is kept as a negative number from
        // here on.
        handPoints[team] = -handPoints[team];
        canastaLists[team].clear();
        std::size_t red = 0;
        std::size_t black = 0;
        for (const HandEntry& entry : bonusPiles[team]->Entries()) {
            // The threes count twice: 5 points each as cards, and the bonus worked out below from
            // their number.
            meldPoints[team] += CardPoints(*entry.card);
            (IsRed(*entry.card) ? red : black) += 1;
        }
        // The bonus depends on how many threes of one colour the team has; two packs hold four of
        // each. With allThrees, three red and two black ones bring 500 + 300 = 800. Without it,
        // three red ones bring 300.
        auto value = [this](std::size_t n) -> std::int32_t {
            static const std::int32_t kAll[] = {0, 100, 300, 500, 1000};
            static const std::int32_t kRed[] = {0, 100, 200, 300, 800};
            const std::size_t k = std::min<std::size_t>(n, 4);
            return allThrees ? kAll[k] : kRed[k];
        };
        std::int32_t threes = value(red) + (allThrees ? value(black) : 0);
        for (std::size_t slot = 0; slot < kSlots; ++slot)
            meldPoints[team] += ScoreLeftoverMeld(team, slot, penalties[team], recap[team]);
        for (unsigned seat = 0; seat < kSeats; ++seat) {
            if (TeamOfSeat(seat) != team)
                continue;
            // Charged for each hand, so both partners can bring the penalty. For aces it is
            // dropped when the team has completed a canasta of them.
            if (allowSevens && seats[seat]->CountRank(7) >= 3) {
                penalties[team] -= 1500;
                recap[team] += std::wstring(app.GetResString(kTextSevensPenalty)) + L"<br>";
            }
            if (allowAces && !canastaRanks[team][kRankAceHigh] && seats[seat]->CountRank(kRankAceHigh) >= 3) {
                penalties[team] -= 1500;
                recap[team] += std::wstring(app.GetResString(kTextAcesPenalty)) + L"<br>";
            }
        }
        // A team without a canasta has its melds, bonuses and threes counted against it under this
        // option. The step comes before the hand points are added, as those are already negative
        // and would turn into a gain.
        if (need1ToScore && canastaPiles[team]->Count() == 0) {
            meldPoints[team] = -meldPoints[team];
            bonusPoints[team] = -bonusPoints[team];
            threes = -threes;
        }
        recap[team] += std::wstring(app.GetResString(kTextThrees)) + Signed(threes) + L"<br>";
        bonusPoints[team] += threes;
        recap[team] += canastaRecaps[team];
        canastaRecaps[team].clear();
        recap[team] += std::wstring(app.GetResString(kTextMelds)) + Signed(meldPoints[team]) + L"<br>";
        // Added only after the recap has printed the melds on their own, so that the two lines
        // show separate amounts.
        meldPoints[team] += handPoints[team];
        recap[team] += std::wstring(app.GetResString(kTextCardsInHand)) + Signed(handPoints[team]) + L"<br>";
        totals[team] = wentOut[team] + penalties[team] + bonusPoints[team] + meldPoints[team];
        recap[team] += std::wstring(app.GetResString(kTextTotal)) + Signed(totals[team]) + L"<br><br>";
        for (unsigned seat = 0; seat < kSeats; ++seat) {
            // Both partners get the total, which keeps their scores equal. MinimumInitialMeld and
            // CheckScoreLimit read just one seat of a team and depend on this.
            if (TeamOfSeat(seat) == team)
                seats[seat]->score += totals[team];
        }
    }
    RefreshScoresWindow();
    return L"<b>" + std::wstring(app.GetResString(kTextUs)) + L"</b><br>" + recap[localTeam] + L"<b>" +
           app.GetResString(kTextThem) + L"</b><br>" + recap[otherTeam];
}

void Canasta::EndHand()
{
    BusyGuard guard(busy);
    std::array<std::int32_t, kTeams> totals{};
    const std::wstring body = ScoreHand(totals);
    ShowRecap(body);
    // When a score has ended the game, the base class's end of the hand is skipped, so that the
    // finished state stays.
    if (!CheckScoreLimit())
        CardGame::EndHand();
}

void Canasta::ShowRecap(const std::wstring& text)
{
    BusyGuard guard(busy);
    // A table without a window (the rules on their own) has nobody to show it to.
    if (!app.GetMainWindow())
        return;
    const std::wstring body = L"<body>" + text + L"</body>";
    // Body, view and data are locals that the dialog reaches through pointers. They must outlive
    // the modal call below.
    LwHTML2RTF view(true);
    RecapData data{&body, &view};
    app.RunModalDialog(kRecapDialog, RecapDialogProc, reinterpret_cast<LPARAM>(&data));
}

bool Canasta::CheckScoreLimit()
{
    if (!playForScore)
        return false;
    const std::int32_t us = seats[POSITION]->score;
    // The next seat stands for the other team, as partners have equal scores. The limit counts as
    // reached at exactly kScoreLimit.
    const std::int32_t them = seats[(POSITION + 1) % kSeats]->score;
    if (us < kScoreLimit && them < kScoreLimit)
        return false;
    std::wstring text;
    if (them > us)
        text = std::wstring(app.GetResString(kTextTooBad)) + app.GetResString(kTextThey) +
               app.GetResString(kTextWonTheGame);
    else
        text = std::wstring(app.GetResString(kTextCongratulations)) + seats[POSITION]->GetName() +
               app.GetResString(kTextYouWon);
    ShowMessage(text.c_str());
    SetPane(1, L"");
    SetPane(2, L"");
    DELAY = 0;
    STATUS = kStateFinished;
    return true;
}

// ---- Moves

void Canasta::SubmitMove(unsigned seat, CanastaMoveKind kind, std::uint32_t value, bool send)
{
    // Cleared first, so that unused bytes are 0 in each record. The seat is the one the move
    // belongs to, which for an answer is the asking seat and not the partner who gives it. With
    // send false the move is not passed on, because the other programs work it out for themselves.
    CanastaMove move{};
    move.value = value;
    move.seat = static_cast<std::uint8_t>(seat);
    move.kind = static_cast<std::uint8_t>(kind);
    SubmitMoveRecord(ToMoveBuffer(move), send);
}

// An answer lies in the queue of the seat that asked but comes from the partner: one filed under
// seat 1 is sent by seat 3.
unsigned Canasta::MoveRecordSender(const std::uint8_t* record) const
{
    const CanastaMove move = ReadMove<CanastaMove>(record);
    const auto kind = static_cast<CanastaMoveKind>(move.kind);
    if (kind == CanastaMoveKind::AnswerNo || kind == CanastaMoveKind::AnswerYes)
        return (move.seat + 2u) % kSeats;
    return move.seat;
}

bool Canasta::HasQueued(unsigned seat, CanastaMoveKind kind) const
{
    const Player& player = *seats[seat];
    for (std::size_t i = 0; i < player.MoveCount(); ++i) {
        if (ReadMove<CanastaMove>(player.MoveAt(i)).kind == static_cast<std::uint8_t>(kind))
            return true;
    }
    return false;
}

// While a question is open, the game waits for the partner of the seat on turn.
unsigned Canasta::AwaitedSeat() const
{
    return askFinish == 7 ? (TURN + 2) % kSeats : TURN;
}

// Covers both stages of the question: still queued on the seat, and applied but not yet answered.
bool Canasta::AskPending(unsigned seat) const
{
    return askFinish == 7 || HasQueued(seat, CanastaMoveKind::AskGoOut);
}

// Decides on a queued record without changing the game or showing a message. Refuse is for a
// record that the rules exclude, Late for one that a correct program can send and that is simply
// dropped. The seat in the record must be the one whose queue it lies in, and it must be on turn.
Canasta::Verdict Canasta::Judge(unsigned seat, const CanastaMove& move) const
{
    if (move.seat != seat || seat >= kSeats || seat != TURN)
        return Verdict::Refuse;
    const Player& hand = *seats[seat];
    const unsigned team = TeamOfSeat(seat);
    // Null when the value names no card of this hand. The moves that need a card test for that
    // below.
    Card* card = hand.FindCardById(move.value);
    switch (static_cast<CanastaMoveKind>(move.kind)) {
    case CanastaMoveKind::Draw:
        return needDraw ? Verdict::Apply : Verdict::Refuse;
    case CanastaMoveKind::TakePile:
        return needDraw && discardPile->Count() > 0 ? Verdict::Apply : Verdict::Refuse;
    case CanastaMoveKind::ToggleCard:
        return card ? Verdict::Apply : Verdict::Refuse;
    case CanastaMoveKind::Meld:
        // Only the range is tested here. The rules of the meld are left to MeldIntoSlot, since a
        // toggle applied in between may have changed the raised cards.
        return move.value < kSlots ? Verdict::Apply : Verdict::Refuse;
    case CanastaMoveKind::LayBonus:
        return card && IsBonusCard(*card) ? Verdict::Apply : Verdict::Refuse;
    case CanastaMoveKind::Discard: {
        // No discard before the draw, nor while the partner's answer is awaited, because the
        // answer decides on the penalty.
        if (!card || needDraw || askFinish == 7)
            return Verdict::Refuse;
        for (const HandEntry& entry : hand.Entries()) {
            if (IsBonusCard(*entry.card))
                return Verdict::Refuse;
        }
        // What CanDiscard asks the user about, without asking.
        if (concealed[team]) {
            bool anyMeld = false;
            bool triple = false;
            for (const auto& slot : meldSlots[team]) {
                if (slot->Count() == 0)
                    continue;
                anyMeld = true;
                const std::size_t naturals = slot->Count() - WildCount(*slot);
                triple = triple || naturals >= 3 || naturals == 0;
            }
            if (anyMeld && ((!triple && canastaPiles[team]->Count() == 0) || openingNeed[team] > 0))
                return Verdict::Refuse;
        }
        return WildDiscardAllowed(seat, card) ? Verdict::Apply : Verdict::Refuse;
    }
    case CanastaMoveKind::AskGoOut:
        // A computer seat asks about the meld it is making, which may be the
        // canasta it needs; a person asks with the canastas on the table.
        if (askFinish != 0 && askFinish != 8)
            return Verdict::Refuse;
        return hand.isComputer || canastaPiles[team]->Count() >= CanastasNeeded() ? Verdict::Apply
                                                                                  : Verdict::Refuse;
    case CanastaMoveKind::AnswerNo:
    case CanastaMoveKind::AnswerYes:
        return askFinish == 7 ? Verdict::Apply : Verdict::Refuse;
    case CanastaMoveKind::TakeBack: {
        // kSlots itself is allowed and means all the melds of this turn; anything above it is no
        // slot.
        if (move.value > kSlots)
            return Verdict::Refuse;
        // Nothing of this turn left to take back: a second click, or the
        // computer's undo of an attempt that melded nothing here.
        if (!concealed[team])
            return Verdict::Late;
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            if ((move.value == kSlots || move.value == slot) && meldStatus[team][slot] == 1)
                return Verdict::Apply;
        }
        return Verdict::Late;
    }
    default:
        return Verdict::Refuse;
    }
}

void Canasta::ApplyQueuedPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->MoveCount() == 0)
        return;
    const CanastaMove move = ReadMove<CanastaMove>(player->FrontMove());
    const auto kind = static_cast<CanastaMoveKind>(move.kind);
    const bool answer = kind == CanastaMoveKind::AnswerNo || kind == CanastaMoveKind::AnswerYes;
    if (answer && askFinish == 0 && player->isComputer && seat == TURN &&
        IsRemotePersonSeat(MoveRecordSender(player->FrontMove()))) {
        // The partner's program can make this computer seat's ask, and answer
        // it, before this program has come to it: the answer waits behind the
        // ask the turn makes here. A turn that makes none leaves it first in
        // the queue, where it is refused as no correct program sends it.
        MoveBuffer early{};
        // Copied because the record leaves the queue next. ComputerPlay then has the chance to
        // queue its question first, and the answer goes in behind it. If the answer ends up alone
        // in the queue, no question was made and it is refused.
        std::memcpy(early.data(), player->FrontMove(), early.size());
        player->PopMove();
        ComputerPlay(seat);
        player->QueueMove(early.data(), MoveRecordLength());
        if (player->MoveCount() == 1)
            RefuseMove(seat);
        return;
    }
    const Verdict verdict = Judge(seat, move);
    if (verdict == Verdict::Refuse) {
        RefuseMove(seat);
        return;
    }
    // Removed first: the move may queue the next one (an answer) itself.
    player->PopMove();
    if (verdict == Verdict::Apply)
        ApplyMove(seat, move);
}

// Carries out a record that Judge has accepted. The card is looked up again and may be null for
// moves that carry no card, which do not use it.
void Canasta::ApplyMove(unsigned seat, const CanastaMove& move)
{
    Player& hand = *seats[seat];
    Card* card = hand.FindCardById(move.value);
    const unsigned partner = (seat + 2) % kSeats;
    switch (static_cast<CanastaMoveKind>(move.kind)) {
    case CanastaMoveKind::Draw:
        needDraw = false;
        DrawCard(seat, true);
        ShowTurnStatus(false, false);
        break;
    case CanastaMoveKind::Discard:
        Discard(seat, card);
        break;
    case CanastaMoveKind::Meld:
        // A meld the click tested can fail now only after a toggle that came
        // in between: late, dropped alike on every program.
        if (MeldIntoSlot(nullptr, seat, move.value, seat != POSITION)) {
            // The last cards can go down as a meld without a discard, so the end of the hand has
            // to be noticed here as well as in Discard.
            if (hand.Count() == 0)
                STATUS = kStateHandOver;
        }
        break;
    case CanastaMoveKind::ToggleCard:
        hand.ToggleRaised(card);
        break;
    case CanastaMoveKind::TakePile:
        // needDraw is cleared only if the take succeeds. After a refusal the seat still owes its
        // draw.
        if (TakeDiscardPile(seat)) {
            needDraw = false;
            ShowTurnStatus(false, false);
            if (hand.Count() == 0)
                STATUS = kStateHandOver;
        }
        break;
    case CanastaMoveKind::LayBonus:
        LayBonusCard(seat, card);
        break;
    case CanastaMoveKind::AskGoOut:
        // Set before the question is put, because Judge accepts an answer only while askFinish is
        // 7. A user who is the partner answers here and his answer is sent. A computer partner's
        // answer is worked out on each program and not sent. For a remote person only the notice
        // is shown, and the game waits.
        askFinish = 7;
        if (partner == POSITION && !seats[partner]->isComputer) {
            const std::wstring question = hand.GetName() + app.GetResString(kTextMayIGoOut);
            const bool yes = AskYesNo(question.c_str());
            SubmitMove(seat, yes ? CanastaMoveKind::AnswerYes : CanastaMoveKind::AnswerNo, 0, true);
        } else {
            ShowMessage((hand.GetName() + app.GetResString(kTextAsksToGoOut)).c_str());
            if (seats[partner]->isComputer)
                SubmitMove(seat,
                           ComputerAgreesToGoOut(partner) ? CanastaMoveKind::AnswerYes : CanastaMoveKind::AnswerNo,
                           0, false);
        }
        break;
    case CanastaMoveKind::AnswerNo:
        askFinish = 8;
        ShowMessage((seats[partner]->GetName() + app.GetResString(kTextAnswerNo)).c_str());
        break;
    case CanastaMoveKind::AnswerYes:
        // Lets a computer seat's last meld pass in MeldIntoSlot, and makes a discard that does not
        // empty the hand cost the penalty.
        askFinish = 9;
        ShowMessage((seats[partner]->GetName() + app.GetResString(kTextAnswerYes)).c_str());
        break;
    case CanastaMoveKind::TakeBack:
        TakeBackMelds(seat, move.value);
        break;
    }
}

// ---- Saved state

void Canasta::SaveXml(LwXml& writer)
{
    // The INDEX in front of an entry tells the loader which team it belongs to, so the order of
    // these calls is part of the format. outOfPlay is not written; LoadXml finds its cards as
    // those that lie nowhere else.
    writer.BeginElement(L"CANASTA");
    CardGame::SaveXml(writer);
    for (unsigned team = 0; team < kTeams; ++team) {
        writer.WriteUInt(L"INDEX", team);
        writer.WriteText(L"TAG_OSS", canastaLists[team].c_str());
    }
    for (unsigned team = 0; team < kTeams; ++team) {
        writer.WriteUInt(L"INDEX", team);
        writer.WriteText(L"TAG_RECAP", canastaRecaps[team].c_str());
    }
    writer.BeginElement(L"DISCARDS");
    discardPile->SaveXml(writer, *deck);
    writer.EndElement();
    writer.BeginElement(L"CANASTAS");
    for (unsigned team = 0; team < kTeams; ++team) {
        writer.WriteUInt(L"INDEX", team);
        canastaPiles[team]->SaveXml(writer, *deck);
    }
    writer.EndElement();
    writer.BeginElement(L"THREES");
    for (unsigned team = 0; team < kTeams; ++team) {
        writer.WriteUInt(L"INDEX", team);
        bonusPiles[team]->SaveXml(writer, *deck);
    }
    writer.EndElement();
    writer.BeginElement(L"PILES");
    for (unsigned team = 0; team < kTeams; ++team) {
        writer.WriteUInt(L"INDEX", team);
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            writer.WriteUInt(L"PILE", static_cast<std::uint32_t>(slot));
            writer.WriteUInt(L"MELDSTATUS", meldStatus[team][slot]);
            meldSlots[team][slot]->SaveXml(writer, *deck);
        }
    }
    writer.EndElement();
    for (unsigned team = 0; team < kTeams; ++team) {
        writer.WriteUInt(L"INDEX", team);
        // The tags do not match the names of the fields: MELDCOUNT holds openingNeed, PENDING the
        // bonus points and PENDINGCARDS the meld points. LoadXml pairs them in the same way.
        writer.WriteInt(L"MELDCOUNT", openingNeed[team]);
        writer.WriteInt(L"PENDING", bonusPoints[team]);
        writer.WriteInt(L"PENDINGCARDS", meldPoints[team]);
        writer.WriteBool(L"CONCEALED", concealed[team]);
        std::vector<std::int32_t> flags;
        for (bool flag : canastaRanks[team])
            flags.push_back(flag ? 1 : 0);
        writer.WriteIntList(L"CANASTARANKS", flags);
    }
    writer.WriteUInt(L"INITIALCARDS", initialCards);
    writer.WriteUInt(L"KEEPINFO", keepInfo);
    writer.WriteByte(L"ASKFINISH", askFinish);
    writer.WriteBool(L"ALLOWACES", allowAces);
    writer.WriteBool(L"ALLOWSEVENS", allowSevens);
    writer.WriteBool(L"ALLOWWILDS", allowWilds);
    writer.WriteBool(L"ALLTHREES", allThrees);
    writer.WriteBool(L"NEED1TOSCORE", need1ToScore);
    writer.WriteBool(L"NEED2TOEND", need2ToEnd);
    writer.WriteBool(L"NEEDDRAW", needDraw);
    writer.WriteBool(L"SHOWPICKED", showPicked);
    writer.WriteBool(L"PLAYFORSCORE", playForScore);
    writer.WriteBool(L"STARTDISCARDS", startDiscards);
    writer.EndElement();
}

// Reads the elements one by one and succeeds only at the closing CANASTA tag with the required
// parts seen. On failure the game is left partly loaded, so the caller must not play on with it.
bool Canasta::LoadXml(LwXml& reader)
{
    ResetHandState();
    enum class Section { None, Discards, Canastas, Threes, Piles };
    Section section = Section::None;
    bool sawCardGame = false;
    bool sawDiscards = false;
    std::array<bool, kTeams> sawCanasta{};
    std::array<bool, kTeams> sawThrees{};
    std::array<std::array<bool, kSlots>, kTeams> sawSlot{};
    // The last INDEX and PILE read, which apply to the entries after them. Each use is checked
    // against the array bounds, as the numbers come from the file.
    std::uint32_t index = 0;
    std::uint32_t pile = 0;
    struct SectionTag {
        const wchar_t* tag;
        Section section;
    };
    static const SectionTag kSections[] = {{L"DISCARDS", Section::Discards},
                                           {L"CANASTAS", Section::Canastas},
                                           {L"THREES", Section::Threes},
                                           {L"PILES", Section::Piles}};
    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"CANASTA")) {
            if (!end)
                continue;
            // The base game, the discard pile, both teams' piles and all their slots must have
            // appeared. A slot with more than seven cards fails as well.
            bool all = sawCardGame && sawDiscards;
            for (unsigned team = 0; team < kTeams; ++team) {
                all = all && sawCanasta[team] && sawThrees[team];
                for (bool seen : sawSlot[team])
                    all = all && seen;
                for (const auto& slot : meldSlots[team])
                    all = all && slot->Count() <= kCanastaSize;
            }
            if (!all)
                return false;
            ApplyDealSettings();
            // The six cards of each canasta lie in no hand of the file.
            std::set<const Card*> placed;
            std::vector<const BaseHand*> places;
            CardPlaces(places);
            for (const BaseHand* hand : places) {
                for (const HandEntry& entry : hand->Entries())
                    placed.insert(entry.card);
            }
            // Any card of the pack that no hand holds goes out of play. IsReachable can then
            // compare their number with six for each canasta.
            for (std::size_t i = 0; i < deck->StoredCount(); ++i) {
                Card* card = const_cast<Card*>(deck->StoredCard(i));
                if (!placed.count(card))
                    outOfPlay->AddCard(card);
            }
            return true;
        }
        if (StrEqualsIgnoreCase(name, L"CARDGAME")) {
            if (end)
                continue;
            if (!CardGame::LoadXml(reader))
                return false;
            sawCardGame = true;
            continue;
        }
        const auto tag = std::find_if(std::begin(kSections), std::end(kSections),
                                      [name](const SectionTag& s) { return StrEqualsIgnoreCase(name, s.tag); });
        if (tag != std::end(kSections)) {
            // A closing tag leaves the section, so a hand that follows outside any section makes
            // the load fail.
            section = end ? Section::None : tag->section;
            continue;
        }
        if (end)
            continue;
        if (StrEqualsIgnoreCase(name, L"INDEX")) {
            ReadSavedNumber(reader, L"INDEX", index);
        } else if (StrEqualsIgnoreCase(name, L"PILE")) {
            ReadSavedNumber(reader, L"PILE", pile);
        } else if (StrEqualsIgnoreCase(name, L"SELECTABLEHAND")) {
            SelectableHand* target = nullptr;
            switch (section) {
            case Section::Discards:
                target = discardPile.get();
                sawDiscards = true;
                break;
            case Section::Canastas:
                if (index >= kTeams)
                    return false;
                target = canastaPiles[index].get();
                sawCanasta[index] = true;
                break;
            case Section::Threes:
                if (index >= kTeams)
                    return false;
                target = bonusPiles[index].get();
                sawThrees[index] = true;
                break;
            case Section::Piles:
                if (index >= kTeams || pile >= kSlots)
                    return false;
                target = meldSlots[index][pile].get();
                sawSlot[index][pile] = true;
                break;
            case Section::None:
                return false;
            }
            // Called by its qualified name, so it empties the pile without going through an
            // override of Clear.
            target->BaseHand::Clear();
            if (!target->LoadXml(reader, *deck))
                return false;
        } else if (StrEqualsIgnoreCase(name, L"TAG_OSS") || StrEqualsIgnoreCase(name, L"TAG_RECAP")) {
            const bool lists = StrEqualsIgnoreCase(name, L"TAG_OSS");
            const wchar_t* raw = reader.ReadText(lists ? L"TAG_OSS" : L"TAG_RECAP");
            if (raw && index < kTeams)
                LwXml::Unescape(lists ? canastaLists[index] : canastaRecaps[index], raw);
        } else if (StrEqualsIgnoreCase(name, L"MELDSTATUS")) {
            const wchar_t* raw = reader.ReadText(L"MELDSTATUS");
            if (raw && index < kTeams && pile < kSlots)
                meldStatus[index][pile] = LwXml::ReadUIntClamped(raw, std::numeric_limits<std::uint32_t>::max(), 0);
        } else if (StrEqualsIgnoreCase(name, L"MELDCOUNT") || StrEqualsIgnoreCase(name, L"PENDING") ||
                   StrEqualsIgnoreCase(name, L"PENDINGCARDS")) {
            // Three tags share one reading; the tag picks the array and the last INDEX picks the
            // team. With an unknown team the value is read and dropped.
            std::int32_t* field = StrEqualsIgnoreCase(name, L"MELDCOUNT") ? openingNeed.data()
                                  : StrEqualsIgnoreCase(name, L"PENDING") ? bonusPoints.data()
                                                                          : meldPoints.data();
            const std::wstring tag = name;
            const wchar_t* raw = reader.ReadText(tag.c_str());
            if (raw && index < kTeams)
                field[index] = LwXml::ReadIntClamped(raw, std::numeric_limits<std::int32_t>::max(),
                                                     std::numeric_limits<std::int32_t>::min());
        } else if (StrEqualsIgnoreCase(name, L"CONCEALED")) {
            const wchar_t* raw = reader.ReadText(L"CONCEALED");
            if (raw && index < kTeams)
                concealed[index] = LwXml::ReadBool(raw);
        } else if (StrEqualsIgnoreCase(name, L"CANASTARANKS")) {
            wchar_t* raw = reader.ReadText(L"CANASTARANKS");
            if (raw && index < kTeams) {
                std::vector<std::int32_t> flags;
                LwXml::ReadIntList(raw, flags);
                // A list of any other length is ignored, and the flags stay false as
                // ResetHandState left them.
                if (flags.size() == kRanks) {
                    for (std::size_t r = 0; r < kRanks; ++r)
                        canastaRanks[index][r] = flags[r] != 0;
                }
            }
        } else if (StrEqualsIgnoreCase(name, L"KEEPINFO")) {
            ReadSavedNumber(reader, L"KEEPINFO", keepInfo);
        } else if (StrEqualsIgnoreCase(name, L"ASKFINISH")) {
            if (const wchar_t* raw = reader.ReadText(L"ASKFINISH"))
                askFinish = static_cast<std::uint8_t>(
                    LwXml::ReadUIntClamped(raw, std::numeric_limits<std::uint32_t>::max(), 0) & 0xFF);
        } else if (StrEqualsIgnoreCase(name, L"NEEDDRAW")) {
            if (const wchar_t* raw = reader.ReadText(L"NEEDDRAW"))
                needDraw = LwXml::ReadBool(raw);
        } else {
            // Tags with no branch above, INITIALCARDS and the rule options among them, are offered
            // to the option reader.
            ReadOptionValue(reader, name);
        }
    }
    // The input ended before the closing tag, so the game is incomplete.
    return false;
}

void Canasta::CardPlaces(std::vector<const BaseHand*>& places) const
{
    CardGame::CardPlaces(places);
    places.push_back(discardPile.get());
    // By partnership of the table, seats 0 and 2 first: the same order on
    // every program, whichever side its user sits on.
    for (unsigned firstSeat = 0; firstSeat < kTeams; ++firstSeat) {
        const unsigned team = TeamOfSeat(firstSeat);
        places.push_back(canastaPiles[team].get());
        places.push_back(bonusPiles[team].get());
        for (const auto& slot : meldSlots[team])
            places.push_back(slot.get());
    }
    // Included although it is not displayed, so that the places together account for the whole
    // pack.
    places.push_back(outOfPlay.get());
}

// Checks that the state could have come from play, by the rules that the melding methods keep. It
// changes nothing.
bool Canasta::IsReachable() const
{
    if (STATUS != kStatePlaying && STATUS != kStateHandOver && STATUS != kStateGameOver)
        return false;
    if (initialCards < 11 || initialCards > 13 || !CardGame::IsReachable())
        return false;
    if (askFinish != 0 && askFinish != 7 && askFinish != 8 && askFinish != 9)
        return false;
    if (keepInfo > 2)
        return false;
    std::size_t canastas = 0;
    for (unsigned team = 0; team < kTeams; ++team) {
        std::set<std::uint32_t> ranks;
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            const SelectableHand& meld = *meldSlots[team][slot];
            if (meldStatus[team][slot] > 2)
                return false;
            if (meld.Count() == 0)
                continue;
            // An open meld has three to six cards: fewer cannot be laid, and the seventh clears
            // the slot. A meld on the table also has status 1 or 2, never 0.
            if (meld.Count() < 3 || meld.Count() >= kCanastaSize || meldStatus[team][slot] == 0)
                return false;
            const std::uint32_t rank = MeldRankOf(meld);
            const std::size_t wilds = WildCount(meld);
            if (rank != kWildMeld) {
                // Repeats the limits of MeldIntoSlot: at most three wild cards, at least two
                // natural ones, one meld of a rank, and none of a rank that already has its
                // canasta.
                if (wilds > 3 || meld.Count() - wilds < 2 || !ranks.insert(rank).second || canastaRanks[team][rank])
                    return false;
                for (const HandEntry& entry : meld.Entries()) {
                    if (!IsWild(*entry.card) && entry.card->rank != rank)
                        return false;
                }
                if (rank == 3 || (allowSevens && rank == 7 && wilds > 0))
                    return false;
            } else if (!allowWilds || canastaRanks[team][0] || !ranks.insert(kWildMeld).second) {
                return false;
            }
        }
        std::size_t flags = 0;
        for (bool flag : canastaRanks[team])
            flags += flag ? 1 : 0;
        // Each canasta sets one flag and leaves one card on the pile, so the two numbers must
        // agree.
        if (canastaPiles[team]->Count() != flags)
            return false;
        canastas += flags;
        for (const HandEntry& entry : bonusPiles[team]->Entries()) {
            if (!IsBonusCard(*entry.card))
                return false;
        }
        // A team loses concealed only through a discard with its requirement met, so an open team
        // cannot still need points.
        if (!concealed[team] && openingNeed[team] > 0)
            return false;
        // 180 is the highest requirement that MinimumInitialMeld gives, and melding only lowers
        // it.
        if (openingNeed[team] > 180)
            return false;
    }
    // Two canastas in all, for example, leave twelve cards out of play.
    return outOfPlay->Count() == canastas * (kCanastaSize - 1);
}

// Checks a seat's waiting records by seat, kind and number, without asking whether the rules would
// accept them now. That is left to Judge when their turn comes.
bool Canasta::IsReachableQueue(unsigned seat) const
{
    const Player& player = *seats[seat];
    for (std::size_t i = 0; i < player.MoveCount(); ++i) {
        const CanastaMove move = ReadMove<CanastaMove>(player.MoveAt(i));
        if (move.seat != seat || move.kind < 1 || move.kind > 10)
            return false;
    }
    // A computer seat queues only its ask to go out and its partner's
    // answer, which may come before the ask and then waits behind it.
    if (player.isComputer) {
        if (player.MoveCount() > 2)
            return false;
        if (player.MoveCount() == 2) {
            const std::uint8_t ask = ReadMove<CanastaMove>(player.MoveAt(0)).kind;
            const std::uint8_t answer = ReadMove<CanastaMove>(player.MoveAt(1)).kind;
            if (ask != 7 || (answer != 8 && answer != 9))
                return false;
        }
        if (player.MoveCount() == 1) {
            // A single record may be the question or an answer that came early, but no other kind
            // of move.
            const std::uint8_t kind = ReadMove<CanastaMove>(player.FrontMove()).kind;
            if (kind < 7 || kind > 9)
                return false;
        }
    }
    return player.MoveCount() <= 8;
}

// ---- The user's clicks

void Canasta::StockClickCallback(void* game, BaseHand*, Card*)
{
    // The piles hand back the game pointer they were built with, so these static callbacks can
    // return to the object. A null pointer is ignored.
    if (game)
        static_cast<Canasta*>(game)->OnStockClicked();
}

void Canasta::DiscardPileClickCallback(void* game, BaseHand*, Card*)
{
    if (game)
        static_cast<Canasta*>(game)->OnDiscardPileClicked();
}

void Canasta::MeldSlotClickCallback(void* game, BaseHand* hand, Card*)
{
    if (game)
        static_cast<Canasta*>(game)->OnMeldSlotClicked(hand);
}

void Canasta::CanastaPileClickCallback(void* game, BaseHand* hand, Card*)
{
    if (game)
        static_cast<Canasta*>(game)->OnCanastaPileClicked(hand);
}

void Canasta::BonusPileClickCallback(void* game, BaseHand* hand, Card*)
{
    if (game)
        static_cast<Canasta*>(game)->OnBonusPileClicked(hand);
}

// Turns a click on a card into a move: a bonus card is laid, any other is raised or lowered. The
// card itself is not changed here, so that each program applies the toggle at the same point of
// the queue.
void Canasta::OnCardClicked(Card* card)
{
    BusyGuard guard(busy);
    if (STATUS != kStatePlaying || !card)
        return;
    if (TURN != POSITION) {
        ShowTurnStatus(true, true);
        return;
    }
    // Cards outside the user's own hand are ignored.
    if (!seats[POSITION]->FindCardById(card->id))
        return;
    SubmitMove(POSITION, IsBonusCard(*card) ? CanastaMoveKind::LayBonus : CanastaMoveKind::ToggleCard, card->id, true);
}

void Canasta::OnStockClicked()
{
    BusyGuard guard(busy);
    if (STATUS != kStatePlaying)
        return;
    if (TURN != POSITION) {
        ShowTurnStatus(true, true);
        return;
    }
    // A draw or take already on its way: the second click does nothing.
    if (HasQueued(POSITION, CanastaMoveKind::Draw) || HasQueued(POSITION, CanastaMoveKind::TakePile))
        return;
    if (needDraw) {
        SubmitMove(POSITION, CanastaMoveKind::Draw, 0, true);
        return;
    }
    // With the draw already made, a click on the stock only tells how many cards are left.
    wchar_t text[64];
    GetCardCountText(text, 64, *deck);
    ShowMessage(text);
}

// The same click has several meanings. With no card raised it tells the size of the pile; while a
// draw is owed it tries to take the pile with the raised cards; after the draw it discards the one
// raised card.
void Canasta::OnDiscardPileClicked()
{
    BusyGuard guard(busy);
    if (!IsUsersTurnAtClick())
        return;
    Player& hand = *seats[POSITION];
    std::size_t raised = 0;
    for (const HandEntry& entry : hand.Entries())
        raised += entry.card->raised ? 1 : 0;
    if (raised == 0) {
        wchar_t text[64];
        GetCardCountText(text, 64, *discardPile);
        ShowMessage(text);
        return;
    }
    if (HasQueued(POSITION, CanastaMoveKind::Draw) || HasQueued(POSITION, CanastaMoveKind::TakePile) ||
        HasQueued(POSITION, CanastaMoveKind::Discard))
        return;
    // Raises still on their way would change what the move acts on.
    if (hand.MoveCount() > 0)
        return;
    if (needDraw) {
        // Tested first without changing anything, so that the user sees the reason for a refusal
        // and no record is sent that would fail.
        if (discardPile->Count() > 0 && TakeDiscardPile(POSITION, true))
            SubmitMove(POSITION, CanastaMoveKind::TakePile, 0, true);
        return;
    }
    if (raised > 1) {
        ShowMessageById(kTextOneDiscard);
        return;
    }
    // No discard while the partner's answer is still to come.
    if (AskPending(POSITION))
        return;
    bool retrieve = false;
    if (CanDiscard(POSITION, true, &retrieve)) {
        SubmitMove(POSITION, CanastaMoveKind::Discard, hand.FirstRaisedCard()->id, true);
    } else if (retrieve) {
        // The user agreed to take his melds back instead. kSlots asks for all melds of this turn,
        // and the raised card is not discarded.
        SubmitMove(POSITION, CanastaMoveKind::TakeBack, static_cast<std::uint32_t>(kSlots), true);
    }
}

// The slot is found by its address. A slot of the other team, or a click out of turn, only shows
// the cards. In his own turn the user melds his raised cards there, or may pick up a meld he has
// just made.
void Canasta::OnMeldSlotClicked(const BaseHand* hand)
{
    BusyGuard guard(busy);
    for (unsigned team = 0; team < kTeams; ++team) {
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            if (meldSlots[team][slot].get() != hand)
                continue;
            if (team == otherTeam || STATUS != kStatePlaying || TURN != POSITION) {
                ShowSlotCards(slot, team);
                return;
            }
            Player& own = *seats[POSITION];
            if (own.FirstRaisedCard()) {
                if (own.MoveCount() > 0)
                    return; // raises still on their way
                // Run with messages on and checkOnly set: the user learns why a meld is refused,
                // and the move goes out only if it would pass now.
                if (MeldIntoSlot(nullptr, POSITION, slot, false, true))
                    SubmitMove(POSITION, CanastaMoveKind::Meld, static_cast<std::uint32_t>(slot), true);
                return;
            }
            // Only a meld of this turn can be picked up, and only before the team has opened. If
            // the user declines, the cards of the slot are shown instead.
            if (meldStatus[team][slot] == 1 && concealed[team] && meldSlots[team][slot]->Count() > 0 &&
                AskYesNoById(kTextPickUpMeld)) {
                SubmitMove(POSITION, CanastaMoveKind::TakeBack, static_cast<std::uint32_t>(slot), true);
                return;
            }
            ShowSlotCards(slot, team);
            return;
        }
    }
}

void Canasta::OnCanastaPileClicked(const BaseHand* hand)
{
    for (unsigned team = 0; team < kTeams; ++team) {
        if (canastaPiles[team].get() == hand)
            ShowCanastaList(team);
    }
}

void Canasta::OnBonusPileClicked(const BaseHand* hand)
{
    for (unsigned team = 0; team < kTeams; ++team) {
        if (bonusPiles[team].get() == hand)
            ShowBonusCards(team);
    }
}

// Asks the partner for leave to go out. Nothing happens without enough canastas, while a question
// is pending, or after a yes; after a no the user may ask again.
void Canasta::OnRightClick()
{
    BusyGuard guard(busy);
    if (STATUS != kStatePlaying || TURN != POSITION)
        return;
    if (canastaPiles[localTeam]->Count() < CanastasNeeded() || AskPending(POSITION) || askFinish == 9)
        return;
    SubmitMove(POSITION, CanastaMoveKind::AskGoOut, 0, true);
}

void Canasta::ShowCanastaList(unsigned team)
{
    if (canastaPiles[team]->Count() == 0) {
        ShowMessageById(kTextNoCanastas);
        return;
    }
    // The list was built as markup by MeldIntoSlot when each canasta was completed, which is why
    // it goes to the recap dialog and not into a plain message.
    ShowRecap(canastaLists[team]);
}

void Canasta::ShowSlotCards(std::size_t slot, unsigned team)
{
    const SelectableHand& meld = *meldSlots[team][slot];
    if (meld.Count() == 0) {
        ShowMessageById(kTextSlotEmpty);
        return;
    }
    std::wstring text;
    for (const HandEntry& entry : meld.Entries())
        text += CardName(*entry.card) + L"\r\n";
    ShowMessage(text.c_str());
}

void Canasta::ShowBonusCards(unsigned team)
{
    const SelectableHand& pile = *bonusPiles[team];
    if (pile.Count() == 0) {
        ShowMessageById(kTextNoBonusCards);
        return;
    }
    std::wstring text;
    for (const HandEntry& entry : pile.Entries())
        text += CardName(*entry.card) + L"\r\n";
    ShowMessage(text.c_str());
}
