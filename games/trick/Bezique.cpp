/*
 * Plays Bezique between two seats with a 128-card deck. A hand runs from the carte blanche answers
 * through 55 tricks with drawing and declaring to nine last tricks without stock, and is then
 * settled. Clicks and dialogs only check a move and queue it as a record; the ApplyQueued methods
 * test the record again and change hands, scores and turn, so that programs sharing a table stay
 * in step. Declared cards move from a seat's concealed hand to its open hand, where bits in their
 * tag remember what they have counted for. Loading a saved game rebuilds this state, and the
 * reachability checks test whether play could have led to it.
 */
#include "games/trick/Bezique.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/GameTexts.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "framework/TextWindow.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <cstring>
#include <limits>
#include <new>

using namespace LwLibrary;

namespace {

constexpr UINT kMakerId = 10100;
constexpr UINT kInternalNameId = 10101;
constexpr UINT kDisplayNameId = 10102;
constexpr UINT kDeclareDialog = 10103;
constexpr int kDeclareCombo = 10104;
// First of eleven consecutive texts, 10105 to 10115, which OnRightClick pairs by position with its
// list of declaration codes. Ids and list have to stay in the same order.
constexpr UINT kTextNone = 10105;
constexpr UINT kTextWhich = 10117;        // "Which "
constexpr UINT kTextSuitQuestion = 10116; // " Suit?"
constexpr UINT kTextNotWinner = 10118;    // "You did not win the last trick."
constexpr UINT kTextMarriageWord = 10119;
constexpr UINT kTextNoAces = 10120;
constexpr UINT kTextNoBezique = 10121; // 10121 .. 10124: single to quadruple
constexpr UINT kTextNoJacks = 10125;
constexpr UINT kTextNoKings = 10126;
constexpr UINT kTextNoMarriage = 10127;
constexpr UINT kTextNoQueens = 10128;
constexpr UINT kTextNoSequence = 10129;
constexpr UINT kTextRubicon = 10130;
constexpr UINT kTextScored = 10131;
constexpr UINT kTextScored50 = 10132;
constexpr UINT kTextScoredAces = 10133;
constexpr UINT kTextScoredBezique = 10134; // 10134 .. 10137: single to quadruple
constexpr UINT kTextScoredJacks = 10138;
constexpr UINT kTextPointsMarriage = 10139;
constexpr UINT kTextScoredKings = 10140;
constexpr UINT kTextScoredQueens = 10141;
constexpr UINT kTextPointsSequence = 10142;
constexpr UINT kTextSequenceWord = 10143;
constexpr UINT kTextDeclaresCarteBlanche = 10144;
constexpr UINT kTextTrumpColon = 10145;
constexpr UINT kTextCarteBlancheQuestion = 10146;
// Base of the four suit names: the suit number is added to it, so the texts must follow the suit
// order.
constexpr UINT kTextClubs = 20600;
constexpr int kRulesPage = 10199;

// Two hands of nine take 18 of the 128 cards, which leaves the 110 of kStockCards.
constexpr unsigned kCardsPerDeal = 9;
constexpr unsigned kDealsPerGame = 1;
// The stock after the deal, drawn two cards a trick.
constexpr std::size_t kStockCards = 110;
// 110 stock cards at two a trick last for 55 tricks; the nine cards then held give the other nine
// of the 64 in kTricksPerGame.
constexpr unsigned kDrawTricks = 55;
constexpr unsigned kTricksPerGame = 64;

// These are base ranks, which name the card. The order in which cards beat each other is a
// different one and comes from TrickRank.
constexpr std::uint32_t kRankJack = 11;
constexpr std::uint32_t kRankQueen = 12;
constexpr std::uint32_t kRankKing = 13;
constexpr std::uint32_t kRankTen = 10;
// Wildcard for FindFreeCard: a search with this rank accepts cards of every rank.
constexpr std::uint32_t kAnyRank = 15;

// Marks kept in the tag of a card on the table. Four of a kind and bezique are marked with
// declaration code bits instead, and IsReachable rejects an open card with a tag bit outside
// kAllKindBits.
constexpr std::uint32_t kMarriageBit = 0x200;
constexpr std::uint32_t kSequenceBit = 0x100;
constexpr std::uint32_t kAllKindBits = 0x3FF;

constexpr std::int32_t kCarteBlanchePoints = 50;
constexpr std::int32_t kBrisquePoints = 10;
constexpr std::int32_t kLastTrickPoints = 50;
constexpr std::int32_t kGameBonus = 500;
constexpr std::int32_t kRubiconScore = 1000;

constexpr int kStockMargin = 10;
constexpr int kTrickGap = 5;

// Indexed by grade minus one: a single bezique gives 40, a quadruple 4500.
constexpr std::int32_t kBeziquePoints[4] = {40, 500, 1500, 4500};

bool IsSuitCode(std::uint32_t code)
{
    return code == kDeclareClubs || code == kDeclareDiamonds || code == kDeclareHearts || code == kDeclareSpades;
}

// Tens and aces are not court cards, so a hand holding them can still be a carte blanche.
bool IsCourt(std::uint32_t baseRank)
{
    return baseRank == kRankJack || baseRank == kRankQueen || baseRank == kRankKing;
}

} // namespace

Bezique::Bezique(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer_)
    : TrickGame(kInternalNameId, statusBar, kSeats, kCardsPerDeal, kDealsPerGame, mainWindow, kMakerId,
                kDisplayNameId, renderer_)
{
    // The same numbering in every run and on every client of a table: four
    // packs, each from the sevens up to the aces, clubs to spades in a rank.
    Card::ResetSerialCounter();
    // Four packs of eight ranks in four suits give 128 cards. The order of these loops fixes the
    // card ids, and FindFreeCard depends on the ids being equal in every program, so it must not
    // be changed on one side alone.
    for (int pack = 0; pack < 4; ++pack) {
        for (std::uint32_t rank = 7; rank <= kRankAceHigh; ++rank) {
            for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
                deck->AddCard(rank, suit);
        }
    }
    CreateTable();
    for (unsigned seat = 0; seat < kSeats; ++seat)
        openHands.push_back(std::make_unique<Hand>(renderer, &app, this));
    // The stock: a slightly stepped pile, never clicked.
    deck->SetTooltipCallback(&CardGame::CardCountTooltipCallback);
    deck->spacing = 1;
    deck->autoDeal = false;
    deck->clickCallback = nullptr;
    // Has to come after the open hands are created, because SetPosition indexes openHands for both
    // seats.
    SetPosition(0);
}

Bezique::~Bezique() = default;

const wchar_t* Bezique::GetName()
{
    return L"Bezique";
}

int Bezique::GetIndex()
{
    return kIndex;
}

CardGame* Bezique::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<Bezique>(statusBar, mainWindow, renderer);
}

const wchar_t* Bezique::GetDisplayName() const
{
    return L"Bezique";
}

int Bezique::GetRulesResourceId() const
{
    return kRulesPage;
}

// Puts the ten between king and ace: jack 10, queen 11, king 12, ten 13. The ace and the ranks
// seven to nine keep their base value, so a ten beats a king of its suit.
std::uint32_t Bezique::TrickRank(std::uint32_t baseRank)
{
    switch (baseRank) {
    case kRankTen:
        return 13;
    case kRankKing:
        return 12;
    case kRankQueen:
        return 11;
    case kRankJack:
        return 10;
    default:
        return baseRank;
    }
}

// Sets the trick order on the deck's cards while baseRank stays as it was. Declarations and the
// scoring of tens go by baseRank, comparisons within a trick by rank.
void Bezique::SetRankValues()
{
    for (std::uint32_t rank : {kRankTen, kRankKing, kRankQueen, kRankJack})
        deck->SetRankValue(rank, TrickRank(rank));
}

// Seats the user at the bottom and derives everything that depends on it: the opponent, the rows,
// the click handlers and which hands can raise a card. It can be called again at any time in a
// game, as LayoutTable does, since it only assigns settings and lays the hands out anew.
void Bezique::SetPosition(unsigned seat)
{
    CardGame::SetPosition(seat);
    opponent = (POSITION + 1) % kSeats;

    // Layout positions: 0 the user's hand at the bottom, 1 his open hand
    // above it, 2 the trick and the stock in the middle, 3 the other's
    // open hand at the top.
    LayoutSeats(4);
    auto row = [this](int k) { return static_cast<std::uint32_t>(seatAlign[k]); };
    // Without a renderer there is no card width yet; zero keeps the offsets below computable.
    const int w = renderer && *renderer ? (*renderer)->GetCardWidth() : 0;

    deck->SetHorizontalLayout(kPlaceRight | kPlaceSpread, kStockMargin);
    deck->SetVerticalLayout(row(2), seatHandOffset[2]);

    Player& user = *seats[POSITION];
    user.SetHorizontalLayout(kPlaceCentre | kPlaceSpread, 0);
    user.SetVerticalLayout(row(0), seatHandOffset[0]);
    // The concealed and the open hand have separate callbacks, because a click handler has to know
    // in which of the two to look for the card.
    user.clickCallback = &CardGame::HandClickCallback;
    user.raiseMode = kRaiseOne;
    Hand& userOpen = *openHands[POSITION];
    userOpen.SetHorizontalLayout(kPlaceCentre | kPlaceSpread, 0);
    userOpen.SetVerticalLayout(row(1), seatHandOffset[1]);
    userOpen.clickCallback = &Bezique::OpenHandClickCallback;
    userOpen.raiseMode = kRaiseOne;
    TextWindow& userLabel = user.GetLabel();
    userLabel.xFlags = kPlaceCentre;
    userLabel.xOffset = 0;
    userLabel.yFlags = row(0);
    userLabel.yOffset = seatLabelOffset[0];

    // The other seat's hand is never shown: only its open hand.
    Player& other = *seats[opponent];
    other.SetHorizontalLayout(kPlaceCentre | kPlaceSpread, 0);
    other.SetVerticalLayout(row(3), seatHandOffset[3]);
    other.clickCallback = nullptr;
    other.raiseMode = kRaiseNone;
    Hand& otherOpen = *openHands[opponent];
    otherOpen.SetHorizontalLayout(kPlaceCentre | kPlaceSpread, 0);
    // Shares the row of the concealed hand above, which causes no overlap because ShowTable keeps
    // that hand hidden.
    otherOpen.SetVerticalLayout(row(3), seatHandOffset[3]);
    otherOpen.clickCallback = nullptr;
    otherOpen.raiseMode = kRaiseNone;
    TextWindow& otherLabel = other.GetLabel();
    otherLabel.xFlags = kPlaceCentre;
    otherLabel.xOffset = 0;
    otherLabel.yFlags = row(3);
    otherLabel.yOffset = seatLabelOffset[3];

    // The two cards of a trick lie side by side: the other's at the centre offset, the user's one
    // card width plus the gap of 5 before it.
    tableHands[POSITION]->SetHorizontalLayout(kPlaceCentre, -kTrickGap - w);
    tableHands[POSITION]->SetVerticalLayout(row(2), seatHandOffset[2]);
    tableHands[opponent]->SetHorizontalLayout(kPlaceCentre, 0);
    tableHands[opponent]->SetVerticalLayout(row(2), seatHandOffset[2]);

    for (unsigned s = 0; s < kSeats; ++s) {
        seats[s]->Relayout();
        openHands[s]->Relayout();
        tableHands[s]->Relayout();
    }
    deck->Relayout();
}

// During a game the offsets are worked out afresh before the hands are placed, since they depend
// on the seat and on the card width. The table and open hands are laid out here in addition to
// what LayoutHands does.
void Bezique::LayoutTable(int toolbarHeight)
{
    if (IsGameInProgress())
        SetPosition(POSITION);
    const RECT area = TableArea(toolbarHeight);
    LayoutHands(area);
    for (unsigned s = 0; s < kSeats; ++s) {
        tableHands[s]->Layout(area);
        openHands[s]->Layout(area);
    }
}

void Bezique::ResetGame()
{
    TrickGame::ResetGame();
    for (auto& hand : openHands)
        hand->Show(false);
}

void Bezique::SetColours(const COLORREF* text, const COLORREF* back)
{
    CardGame::SetColours(text, back);
    for (auto& hand : openHands)
        hand->SetColours(text, back);
}

// Expects STATUS, TURN and the trump suit to be set already, as it reads all three. SetTurn is
// called with the present seat merely to renew the turn display.
void Bezique::ShowTable()
{
    CardGame::ShowTable();
    deck->Show(true);
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        tableHands[seat]->Show(true);
        openHands[seat]->Show(true);
        // Only the count of the other's concealed cards is seen.
        seats[seat]->Show(seat == POSITION);
    }
    ShowTrump();
    // A trick or the hand's end on view keeps its pause.
    const unsigned pause = DELAY;
    // The turn text says "lead" to a seat whose card opens the trick.
    SetTurn(TURN, STATUS == kStatePlaying && tracker.playedCount == 0);
    // In other states the delay that SetTurn leaves behind stands; in these two the saved value is
    // put back.
    if (STATUS == kStateTrickComplete || STATUS == kStateHandOver)
        DELAY = pause;
}

void Bezique::ShowTrump()
{
    SetPane(2, std::wstring(app.GetResString(kTextTrumpColon)) + GetSuitName(app, tracker.trumpSuit));
}

// Adds the open hands to the list of the base class, so that cards laid on the table are not
// missing from it.
void Bezique::CardPlaces(std::vector<const BaseHand*>& places) const
{
    TrickGame::CardPlaces(places);
    for (const auto& hand : openHands)
        places.push_back(hand.get());
}

// Tricks are counted in EndTrick only while the stock lasts, so a seat can reach 55 and not 64.
unsigned Bezique::MostTricks() const
{
    return kDrawTricks;
}

std::wstring Bezique::SeatName(unsigned seat) const
{
    const Player* player = GetSeat(seat);
    return player ? player->GetName() : std::wstring();
}

// True when no jack, queen or king is found. An empty hand also passes, which IsReachable relies
// on after the cards have been laid open, and which makes ApplyQueuedBid look at the open hand as
// well.
bool Bezique::IsCarteBlancheHand(const BaseHand& hand)
{
    for (const HandEntry& entry : hand.Entries()) {
        if (IsCourt(entry.card->baseRank))
            return false;
    }
    return true;
}

// Deals, resets the state of the hand and collects the carte blanche answers as queued bids.
// Nothing is scored or laid open here; that happens when ApplyQueuedBid takes the records.
void Bezique::StartHand(bool newGame, bool fromNetwork)
{
    // The deck takes every card back: the open hands must let theirs go.
    for (auto& hand : openHands)
        hand->Clear();
    TrickGame::StartHand(newGame, fromNetwork);
    {
        BusyGuard guard(busy);
        // The ranks must be in trick order before the tracker counts the cards below.
        SetRankValues();
        tracker.SetTrump(kSuitNone);
        // The counts by the ranks in tricks; each suit keeps its ranks.
        tracker.RecountUnplayed({deck.get(), seats[0].get(), seats[1].get()});
        trickPoints = 0;
        // The right to declare is first given by EndTrick, so nobody has it during the first
        // trick.
        whoCanDeclare = kNobody;
        computerKeep = {};
        ShowTrump();
        for (unsigned seat = 0; seat < kSeats; ++seat) {
            Player& player = *seats[seat];
            player.bid = 0;
            player.force = kForceFaces;
            tableHands[seat]->force = kForceFaces;
            openHands[seat]->force = kForceFaces;
            // A tag left from the previous hand could otherwise be read as a kind mark.
            for (const HandEntry& entry : player.Entries())
                entry.card->tag = 0;
            // At this point the flag means that the seat could claim. From its answer on it means
            // that the seat did claim, because ApplyQueuedBid overwrites it.
            carteBlanche[seat] = IsCarteBlancheHand(player);
            if (!carteBlanche[seat]) {
                // Every program works this one out for every seat.
                SubmitBid(seat, kDeclareNone, false);
            } else if (player.isComputer) {
                ShowMessage((SeatName(seat) + app.GetResString(kTextDeclaresCarteBlanche)).c_str());
                SubmitBid(seat, kDeclareCarteBlanche, false);
            } else if (seat == POSITION) {
                // The last argument of SubmitBid is true just for moves that the local user chose
                // himself; those every program can derive are queued with false.
                const bool yes = AskYesNoById(kTextCarteBlancheQuestion);
                SubmitBid(seat, yes ? kDeclareCarteBlanche : kDeclareNone, true);
            }
            // Another person's answer comes over the table.
        }
    }
    SortSeatHand(POSITION);
    STATUS = kStateBidding;
    TURN = (DEALER + 1) % kSeats;
    ShowTable();
}

// Applies one answer from the front of the seat's queue. A claim earns 50 points and moves the
// whole hand to the table; a "no" merely clears the flag. The record is removed after its effects,
// and a refused one leaves score, flag and turn as they were.
void Bezique::ApplyQueuedBid(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->MoveCount() == 0)
        return;
    MoveRecord record;
    // The queue hands out raw bytes, so the record is copied into a proper object before its
    // fields are read.
    std::memcpy(&record, player->FrontMove(), sizeof(record));
    // Carte blanche only from a hand that has it, nothing else but "no".
    const bool claims = record.bid == kDeclareCarteBlanche;
    // The test for an empty open hand is needed because a hand that has been laid open leaves an
    // empty concealed one, which would pass as carte blanche again.
    if (record.kind != kMoveBid || (record.bid != kDeclareNone && !claims) ||
        (claims && (!IsCarteBlancheHand(*player) || openHands[seat]->Count() != 0))) {
        RefuseMove(seat);
        return;
    }
    carteBlanche[seat] = claims;
    if (claims) {
        player->score += kCarteBlanchePoints;
        RefreshScoresWindow();
        // With a null argument RemoveCard gives up one card after another, and the loop ends when
        // none is left.
        while (Card* card = player->RemoveCard(nullptr)) {
            // On the table the tag holds kind marks, so the cards must arrive there unmarked.
            card->tag = 0;
            card->raised = false;
            openHands[seat]->AddCard(card);
        }
        openHands[seat]->Sort(seat == POSITION ? sortOrder : kSharedSortOrder);
    }
    player->PopMove();
    SetTurn((TURN + 1) % kSeats, false);
    // Every seat has answered once the turn is back at the first.
    if (TURN == (DEALER + 1) % kSeats)
        STATUS = kStateBidsMade;
}

// The turn already stands at the seat after the dealer, so that seat leads without a further
// change.
void Bezique::EndBidding()
{
    STATUS = kStatePlaying;
    ShowTurnStatus(true, false);
}

// Plain function for the callback pointer, which gets the game as an untyped pointer and passes
// the card on to the object.
void Bezique::OpenHandClickCallback(void* game, BaseHand*, Card* card)
{
    if (game)
        static_cast<Bezique*>(game)->OnOpenCardClicked(card);
}

void Bezique::OnCardClicked(Card* card)
{
    HandleCardClick(*seats[POSITION], card);
}

void Bezique::OnOpenCardClicked(Card* card)
{
    HandleCardClick(*openHands[POSITION], card);
}

// Lays the hand out again only if a card was in fact raised.
void Bezique::LowerRaisedCards(BaseHand& hand)
{
    bool any = false;
    for (const HandEntry& entry : hand.Entries()) {
        any = any || entry.card->raised;
        entry.card->raised = false;
    }
    if (any)
        hand.Relayout();
}

// Handles a click in either of the user's hands. Without single-click play the first click raises
// a card and a second click on it plays it. The card stays in the hand here, as SubmitPlay only
// queues the move and ApplyQueuedPlay carries it out.
void Bezique::HandleCardClick(BaseHand& hand, Card* card)
{
    BusyGuard guard(busy);
    if (TURN != POSITION) {
        ShowTurnStatus(true, true);
        return;
    }
    if (STATUS != kStatePlaying)
        return;
    Player& local = *seats[POSITION];
    // The id is looked up in the hand that was clicked and must lead to the same card object; a
    // card that has left the hand is ignored.
    if (!card || hand.FindCardById(card->id) != card)
        return;
    // A card or declaration already on its way: nothing more until it is applied.
    if (local.MoveCount() > 0)
        return;
    if (!singleClickPlay && hand.FirstRaisedCard() != card) {
        // Both hands are lowered first, so that at most one card is raised across the two. The
        // toggle then surely raises the clicked card, as it is down by now.
        LowerRaisedCards(local);
        LowerRaisedCards(*openHands[POSITION]);
        hand.ToggleRaised(card);
        return;
    }
    if (IsLegalPlay(POSITION, *card))
        SubmitPlay(POSITION, card, true);
    else
        ShowMessageById(kTextCardNotAllowed);
}

// While there is stock, or when leading, every card is allowed. Afterwards the led suit must be
// followed if the hand has it: with hearts led, a club is legal only if the hand holds no heart.
// There is no duty to trump or to beat the led card.
bool Bezique::IsLegalPlay(const Card& card, const Card* led, const BaseHand& hand) const
{
    if (deck->Count() > 0 || !led || card.suit == led->suit)
        return true;
    return hand.CountSuit(led->suit) == 0;
}

bool Bezique::IsLegalPlay(unsigned seat, const Card& card) const
{
    if (seat >= kSeats)
        return false;
    // A led card counts only if the trick is open and this seat has not played to it. Checking the
    // concealed hand alone is enough below, since EndTrick empties the open hands before suit has
    // to be followed.
    const Card* led = tracker.playedCount > 0 && tableHands[seat]->Count() == 0 ? tracker.leadCard : nullptr;
    return IsLegalPlay(card, led, *seats[seat]);
}

// Applies the front record of a seat during play: a card, a declaration complete in itself, or one
// of the two records of a sequence or marriage. Those two arrive as kind and suit, and the kind
// waits in player->bid between them. A declaration does not pass the turn, as the trick's winner
// still has to lead.
void Bezique::ApplyQueuedPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || seat >= kSeats || player->MoveCount() == 0)
        return;
    MoveRecord record;
    std::memcpy(&record, player->FrontMove(), sizeof(record));
    const std::uint32_t pending = player->bid;
    if (record.kind == kMovePlay) {
        Card* card = player->FindCardById(record.cardId);
        if (!card)
            card = openHands[seat]->FindCardById(record.cardId);
        // A card the seat does not hold or may not play, or one in the
        // middle of a declaration.
        if (!card || pending != 0 || tableHands[seat]->Count() != 0 || !IsLegalPlay(seat, *card)) {
            RefuseMove(seat);
            return;
        }
        card->isUp = record.faceUp != 0;
        PlayCard(seat, card); // the record stays queued until the trick ends
        return;
    }
    const std::uint32_t code = record.bid;
    // Declarations: by the trick's winner before his lead, while the stock
    // lasts; a suit only right after its kind.
    const bool open = record.kind == kMoveBid && deck->Count() > 0 && tracker.playedCount == 0;
    // The suit completes the pending kind. DeclareInSuit runs here without a check pass and moves
    // the cards itself if they are held. Whether it works or not, bid is cleared, and the right to
    // declare is gone since the kind was accepted.
    if (open && pending != 0 && IsSuitCode(code)) {
        if (!DeclareInSuit(seat, pending, code, false, false)) {
            player->bid = 0;
            RefuseMove(seat);
            return;
        }
        player->bid = 0;
        player->PopMove();
        return;
    }
    // Also limits the winner to one declaration a trick, because whoCanDeclare is cleared as soon
    // as one is accepted.
    if (!open || pending != 0 || whoCanDeclare != seat) {
        RefuseMove(seat);
        return;
    }
    // The cards are not looked at yet, as they cannot be judged without the suit.
    if (code == kDeclareSequence || code == kDeclareMarriage) {
        whoCanDeclare = kNobody;
        player->bid = code;
        player->PopMove();
        return;
    }
    const bool simple = code == kDeclareAces || code == kDeclareKings || code == kDeclareQueens ||
                        code == kDeclareJacks || (code & kBeziqueBits) == code;
    // Zero needs its own test because it also passes the bezique mask. RunDeclaration is a dry run
    // here; the cards move in the Declare call below, after the right has been given up.
    if (code == 0 || !simple || !RunDeclaration(seat, code, true, false)) {
        RefuseMove(seat);
        return;
    }
    whoCanDeclare = kNobody;
    player->PopMove();
    Declare(seat, code, false);
}

// Puts a card on the table without testing whether it is legal, which ApplyQueuedPlay has done
// before. AfterCardPlayed comes last, when hands and tracker already agree on the play.
void Bezique::PlayCard(unsigned seat, Card* card)
{
    Player* player = GetSeat(seat);
    if (!player || !card || seat >= kSeats)
        return;
    // Tens and aces score as they are played once the stock is gone.
    if (deck->Count() == 0 && (card->baseRank == kRankTen || card->baseRank == kRankAceHigh)) {
        player->score += kBrisquePoints;
        RefreshScoresWindow();
    }
    // The winner's lead ends his right to declare.
    if (whoCanDeclare == seat)
        whoCanDeclare = kNobody;
    card->raised = false;
    card->isUp = true;
    tracker.RecordPlay(card, seat);
    // The card may come from either hand, as cards laid on the table can still be played.
    if (player->FindCardById(card->id) == card)
        player->RemoveCard(card);
    else
        openHands[seat]->RemoveCard(card);
    tableHands[seat]->AddCard(card);
    PlayCardSound();
    AfterCardPlayed();
}

// Gives one stock card to a seat, or does nothing when the stock is empty. A seat that claimed
// carte blanche scores another 50 for each card without a court face; the first court card drawn
// ends this for the rest of the hand.
void Bezique::DrawFromStock(unsigned seat)
{
    Card* card = deck->DealCard();
    if (!card)
        return;
    card->isUp = true;
    card->raised = false;
    card->tag = 0;
    seats[seat]->AddCard(card);
    if (carteBlanche[seat]) {
        if (IsCourt(card->baseRank)) {
            carteBlanche[seat] = false;
        } else {
            seats[seat]->score += kCarteBlanchePoints;
            RefreshScoresWindow();
            ShowMessage((SeatName(seat) + app.GetResString(kTextScored50)).c_str());
        }
    }
    SortSeatHand(seat);
}

// Closes a trick: the winner draws first, may then declare, and leads next. With the draw after
// trick 55 the open hands are taken back and declaring ends. Once the hands are empty, the last
// trick and the result are scored.
void Bezique::EndTrick()
{
    const unsigned winner = tracker.winnerSeat % kSeats;
    // Must be read before the draws. In trick 55 two cards are left, so it counts as a drawing
    // trick although the stock is empty afterwards.
    const bool drawing = deck->Count() > 0;
    ClearTable();
    whoCanDeclare = winner;
    trickPoints = 0;
    if (drawing) {
        Player& taker = *seats[winner];
        ++taker.tricks;
        taker.RefreshLabel();
        DrawFromStock(winner);
        DrawFromStock((winner + 1) % kSeats);
        if (deck->Count() == 0) {
            // The last phase: the laid cards go back into the hands.
            whoCanDeclare = kNobody;
            for (unsigned seat = 0; seat < kSeats; ++seat) {
                while (Card* card = openHands[seat]->RemoveCard(nullptr)) {
                    card->raised = false;
                    seats[seat]->AddCard(card);
                }
                carteBlanche[seat] = false;
                SortSeatHand(seat);
            }
        }
    } else {
        whoCanDeclare = kNobody;
        if (seats[POSITION]->Count() == 0) {
            // The 50 points must be added before SettleResult, since they can decide who wins and
            // whether the loser reaches 1000.
            seats[winner]->score += kLastTrickPoints;
            SettleResult();
            RefreshScoresWindow();
        }
    }
    LeadOrEndHand(winner);
}

// The winner gets 500 plus his lead over the loser, and 500 more if the loser is below 1000. From
// 1500 to 900 this makes 1500 + 500 - 900 + 500 = 1600, while 1500 to 1000 makes 1000. On equal
// scores both keep their points.
void Bezique::SettleResult()
{
    Player& user = *seats[POSITION];
    Player& other = *seats[opponent];
    if (user.score == other.score)
        return;
    Player& winner = user.score > other.score ? user : other;
    Player& loser = user.score > other.score ? other : user;
    winner.score += kGameBonus;
    winner.score -= loser.score;
    if (loser.score < kRubiconScore) {
        winner.score += kGameBonus;
        ShowMessage((loser.GetName() + app.GetResString(kTextRubicon)).c_str());
    }
    // Set to zero last, as the subtraction and the test against 1000 need the loser's score.
    // IsReachable expects this zero after a decided hand.
    loser.score = 0;
}

// ---- Declarations.

std::uint32_t Bezique::SuitFromCode(std::uint32_t code)
{
    switch (code) {
    case kDeclareClubs:
        return kSuitClubs;
    case kDeclareDiamonds:
        return kSuitDiamonds;
    case kDeclareHearts:
        return kSuitHearts;
    case kDeclareSpades:
        return kSuitSpades;
    default:
        return kSuitNone;
    }
}

// Passes over raised cards, since raised marks those already taken for the present declaration,
// and cards whose tag has a bit of the mask. A mask of 0 excludes no card by its tag, and
// kSuitNone accepts every suit. Returns null if nothing fits.
Card* Bezique::FindFreeCard(std::uint32_t rank, std::uint32_t suit, const BaseHand& hand, std::uint32_t mask) const
{
    // Of like cards the one with the lowest id: the user's hands are in his
    // own order, and every program of a table must take the same card.
    Card* found = nullptr;
    for (const HandEntry& entry : hand.Entries()) {
        Card* card = entry.card;
        if (card->raised || (rank != kAnyRank && card->baseRank != rank) ||
            (suit != kSuitNone && card->baseSuit != suit) || (card->tag & mask) != 0)
            continue;
        if (!found || card->id < found->id)
            found = card;
    }
    return found;
}

// Takes one card for a declaration and reports in newFound whether a card not yet used for this
// kind is among those taken. Until there is one, unused cards come first; after that, open cards
// come before concealed ones. With three marked aces on the table and a fourth in the hand, the
// first call takes the concealed ace and the next three reuse the open ones.
Card* Bezique::TakeCard(unsigned seat, std::uint32_t rank, std::uint32_t suit, std::uint32_t bits, bool& newFound)
{
    const BaseHand& open = *openHands[seat];
    const BaseHand& hand = *seats[seat];
    Card* card = nullptr;
    if (!newFound) {
        card = FindFreeCard(rank, suit, open, bits);
        if (!card)
            card = FindFreeCard(rank, suit, hand, 0);
    }
    if (!card)
        card = FindFreeCard(rank, suit, open, 0);
    if (!card)
        card = FindFreeCard(rank, suit, hand, 0);
    if (!card)
        return nullptr;
    // Concealed cards are always new; kind marks count only on the table.
    const bool concealed = hand.FindCardById(card->id) == card;
    if (concealed || (card->tag & bits) == 0)
        newFound = true;
    // Keeps the next call from taking the same card again. The mark stays even if a later card is
    // missing, so a declaration has to end in FinishCheck, which clears it.
    card->raised = true;
    return card;
}

void Bezique::ClearMarks(unsigned seat)
{
    for (const BaseHand* hand : {static_cast<const BaseHand*>(seats[seat].get()),
                                 static_cast<const BaseHand*>(openHands[seat].get())}) {
        for (const HandEntry& entry : hand->Entries())
            entry.card->raised = false;
    }
}

// Common end of the declarations, working on the cards TakeCard has raised. If the cards do not
// suffice, or this is just a check, it drops the marks and leaves hands and score alone. Otherwise
// it lays the concealed ones open, marks all of them for this kind, and adds the points.
bool Bezique::FinishCheck(unsigned seat, bool holds, bool checkOnly, std::uint32_t bits, std::int32_t points,
                          const std::wstring& message)
{
    if (!holds || checkOnly) {
        ClearMarks(seat);
        return holds;
    }
    Player& player = *seats[seat];
    Hand& open = *openHands[seat];
    // Collected first, because removing cards while walking through the hand's entries would
    // disturb the walk.
    std::vector<Card*> moving;
    for (const HandEntry& entry : player.Entries()) {
        if (entry.card->raised)
            moving.push_back(entry.card);
    }
    for (Card* card : moving) {
        player.RemoveCard(card);
        // The tracker's marks of a concealed card are no kind marks.
        card->tag = 0;
        open.AddCard(card);
    }
    for (const HandEntry& entry : open.Entries()) {
        // Has to happen before ClearMarks, as raised is what tells the declared cards from the
        // rest. Marks add up, so a queen used in a marriage can still count for four queens.
        if (entry.card->raised)
            entry.card->tag |= bits;
    }
    ClearMarks(seat);
    open.Sort(seat == POSITION ? sortOrder : kSharedSortOrder);
    player.score += points;
    RefreshScoresWindow();
    PlayCardSound();
    SetPane(1, SeatName(seat) + message);
    return true;
}

// Takes four cards of the rank, suits and repeats not mattering, and demands that one is new for
// this kind. The bit is the declaration code itself. Aces are the starting case with 100 points;
// kings, queens and jacks replace text and points with 80, 60 and 40.
bool Bezique::DeclareFourOfAKind(unsigned seat, std::uint32_t rank, std::uint32_t bit, bool checkOnly)
{
    bool newFound = false;
    bool holds = true;
    for (int i = 0; i < 4 && holds; ++i)
        holds = TakeCard(seat, rank, kSuitNone, bit, newFound) != nullptr;
    UINT text = kTextScoredAces;
    std::int32_t points = 100;
    if (rank == kRankKing) {
        text = kTextScoredKings;
        points = 80;
    } else if (rank == kRankQueen) {
        text = kTextScoredQueens;
        points = 60;
    } else if (rank == kRankJack) {
        text = kTextScoredJacks;
        points = 40;
    }
    return FinishCheck(seat, holds && newFound, checkOnly, bit, points, app.GetResString(text));
}

// Adds one more queen of spades and jack of diamonds for the higher grades, whether marked or not,
// as DeclareBezique has already secured a new card with the first pair. If one of the two is
// missing, neither is raised.
bool Bezique::FindAnotherBezique(unsigned seat)
{
    const BaseHand& open = *openHands[seat];
    const BaseHand& hand = *seats[seat];
    Card* queen = FindFreeCard(kRankQueen, kSuitSpades, open, 0);
    if (!queen)
        queen = FindFreeCard(kRankQueen, kSuitSpades, hand, 0);
    Card* jack = FindFreeCard(kRankJack, kSuitDiamonds, open, 0);
    if (!jack)
        jack = FindFreeCard(kRankJack, kSuitDiamonds, hand, 0);
    if (!queen || !jack)
        return false;
    queen->raised = true;
    jack->raised = true;
    return true;
}

// The first pair must bring a new card; every further grade needs one more pair. For a double
// after a single, the pair on the table and a fresh pair in the hand together give 500 points.
bool Bezique::DeclareBezique(unsigned seat, unsigned grade, bool checkOnly)
{
    if (grade < 1 || grade > 4)
        return false;
    bool newFound = false;
    bool holds = TakeCard(seat, kRankQueen, kSuitSpades, kBeziqueBits, newFound) != nullptr;
    holds = holds && TakeCard(seat, kRankJack, kSuitDiamonds, kBeziqueBits, newFound) != nullptr;
    holds = holds && newFound;
    for (unsigned more = 1; more < grade && holds; ++more)
        holds = FindAnotherBezique(seat);
    return FinishCheck(seat, holds, checkOnly, kBeziqueBits, kBeziquePoints[grade - 1],
                       app.GetResString(kTextScoredBezique + grade - 1));
}

bool Bezique::DeclareMarriage(unsigned seat, std::uint32_t suit, bool checkOnly)
{
    // Keeps out kSuitNone, which FindFreeCard would treat as any suit and so pair a queen and king
    // of different suits.
    if (suit > kSuitSpades)
        return false;
    bool newFound = false;
    bool holds = TakeCard(seat, kRankQueen, suit, kMarriageBit, newFound) != nullptr;
    holds = holds && TakeCard(seat, kRankKing, suit, kMarriageBit, newFound) != nullptr;
    // Worked out before the trump suit changes: the first marriage of a hand, with no trumps yet,
    // pays 20, and a later one in the suit it made trumps pays 40.
    const std::int32_t points = suit == tracker.trumpSuit ? 40 : 20;
    const bool done = FinishCheck(seat, holds && newFound, checkOnly, kMarriageBit, points,
                                  std::wstring(app.GetResString(kTextScored)) + std::to_wstring(points) +
                                      app.GetResString(kTextPointsMarriage));
    // A mere check must not touch the trump suit.
    if (done && !checkOnly) {
        // Every marriage makes its suit trumps.
        tracker.SetTrump(suit);
        ShowTrump();
    }
    return done;
}

// Takes ten, jack, queen, king and ace of one suit by walking up the base ranks, where these five
// are neighbours; in trick order the ten would not come first. One card new to sequences is
// enough, and trumps pay 250 instead of 150.
bool Bezique::DeclareSequence(unsigned seat, std::uint32_t suit, bool checkOnly)
{
    if (suit > kSuitSpades)
        return false;
    bool newFound = false;
    bool holds = true;
    for (std::uint32_t rank = kRankTen; rank <= kRankAceHigh && holds; ++rank)
        holds = TakeCard(seat, rank, suit, kSequenceBit, newFound) != nullptr;
    const std::int32_t points = suit == tracker.trumpSuit ? 250 : 150;
    return FinishCheck(seat, holds && newFound, checkOnly, kSequenceBit, points,
                       std::wstring(app.GetResString(kTextScored)) + std::to_wstring(points) +
                           app.GetResString(kTextPointsSequence));
}

// Here interactive means a check with a message on failure: no cards move and no points are given.
bool Bezique::DeclareInSuit(unsigned seat, std::uint32_t kind, std::uint32_t suitCode, bool interactive)
{
    return DeclareInSuit(seat, kind, suitCode, interactive, interactive);
}

// Runs the pending kind with the suit from the second record. An unknown kind, seat or suit gives
// false without a message, even when explain is set.
bool Bezique::DeclareInSuit(unsigned seat, std::uint32_t kind, std::uint32_t suitCode, bool checkOnly, bool explain)
{
    const std::uint32_t suit = SuitFromCode(suitCode);
    if (seat >= kSeats || suit > kSuitSpades)
        return false;
    bool holds = false;
    UINT failure = 0;
    if (kind == kDeclareSequence) {
        holds = DeclareSequence(seat, suit, checkOnly);
        failure = kTextNoSequence;
    } else if (kind == kDeclareMarriage) {
        holds = DeclareMarriage(seat, suit, checkOnly);
        failure = kTextNoMarriage;
    } else {
        return false;
    }
    if (!holds && explain)
        ShowMessage((std::wstring(app.GetResString(failure)) + GetSuitName(app, suit)).c_str());
    return holds;
}

// With interactive set this only tests and explains, as for the user's choice in OnRightClick.
// Without it the declaration is carried out silently.
bool Bezique::Declare(unsigned seat, std::uint32_t code, bool interactive)
{
    return RunDeclaration(seat, code, interactive, interactive);
}

bool Bezique::RunDeclaration(unsigned seat, std::uint32_t code, bool checkOnly, bool explain)
{
    if (seat >= kSeats)
        return false;
    bool holds = false;
    UINT failure = 0;
    switch (code) {
    case kDeclareAces:
        // The declaration code is passed on as the mark that the cards will carry.
        holds = DeclareFourOfAKind(seat, kRankAceHigh, code, checkOnly);
        failure = kTextNoAces;
        break;
    case kDeclareKings:
        holds = DeclareFourOfAKind(seat, kRankKing, code, checkOnly);
        failure = kTextNoKings;
        break;
    case kDeclareQueens:
        holds = DeclareFourOfAKind(seat, kRankQueen, code, checkOnly);
        failure = kTextNoQueens;
        break;
    case kDeclareJacks:
        holds = DeclareFourOfAKind(seat, kRankJack, code, checkOnly);
        failure = kTextNoJacks;
        break;
    case kDeclareBezique:
    case kDeclareDoubleBezique:
    case kDeclareTripleBezique:
    case kDeclareQuadrupleBezique: {
        // Turns the code into a grade from 1 to 4, which also selects the failure text: 10121 for
        // a single up to 10124 for a quadruple.
        const unsigned grade = code == kDeclareBezique ? 1 : code == kDeclareDoubleBezique ? 2
                               : code == kDeclareTripleBezique                           ? 3
                                                                                         : 4;
        holds = DeclareBezique(seat, grade, checkOnly);
        failure = kTextNoBezique + grade - 1;
        break;
    }
    case kDeclareSequence:
    case kDeclareMarriage:
        // Stores the kind without looking at the cards, and does so in a check as well. The suit
        // code that follows reads it from bid.
        seats[seat]->bid = code;
        return true;
    case kDeclareClubs:
    case kDeclareDiamonds:
    case kDeclareHearts:
    case kDeclareSpades: {
        const std::uint32_t kind = seats[seat]->bid;
        if (kind != kDeclareSequence && kind != kDeclareMarriage)
            return true;
        return DeclareInSuit(seat, kind, code, checkOnly, explain);
    }
    default:
        return false;
    }
    if (!holds && explain)
        ShowMessageById(failure);
    return holds;
}

// Lets the user choose a declaration, checks it against his cards and queues it. Hands and score
// change only when ApplyQueuedPlay takes the record.
void Bezique::OnRightClick()
{
    if (STATUS != kStatePlaying || deck->Count() == 0)
        return;
    // Needed before any check: TakeCard uses the raised flag for cards already taken, so one the
    // user had raised would be passed over.
    LowerRaisedCards(*openHands[POSITION]);
    LowerRaisedCards(*seats[POSITION]);
    Player& local = *seats[POSITION];
    // Only before the winner's lead, and not while his lead is on its way.
    if (whoCanDeclare != POSITION || TURN != POSITION) {
        ShowMessageById(kTextNotWinner);
        return;
    }
    if (local.MoveCount() > 0)
        return;
    // The position in the code list gives the text id: aces are second and get 10106, marriage is
    // eleventh and gets 10115.
    std::vector<BidChoice> combinations;
    const std::uint32_t codes[] = {kDeclareNone,          kDeclareAces,          kDeclareKings,
                                   kDeclareQueens,        kDeclareJacks,         kDeclareBezique,
                                   kDeclareDoubleBezique, kDeclareTripleBezique, kDeclareQuadrupleBezique,
                                   kDeclareSequence,      kDeclareMarriage};
    for (std::size_t i = 0; i < sizeof(codes) / sizeof(codes[0]); ++i)
        combinations.push_back({app.GetResString(kTextNone + static_cast<UINT>(i)), codes[i]});
    const std::uint32_t code = ChooseBid(kDeclareDialog, kDeclareCombo, combinations, kDeclareNone);
    if (code == kDeclareNone)
        return;
    if (code != kDeclareSequence && code != kDeclareMarriage) {
        // The right to declare ends when the record is applied, on every program alike.
        if (Declare(POSITION, code, true))
            SubmitBid(POSITION, code, true);
        return;
    }
    const UINT word = code == kDeclareSequence ? kTextSequenceWord : kTextMarriageWord;
    std::vector<BidChoice> suits;
    for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
        suits.push_back({app.GetResString(kTextClubs + suit), kDeclareClubs << suit});
    BidDialogExtras question;
    question.caption =
        std::wstring(app.GetResString(kTextWhich)) + app.GetResString(word) + app.GetResString(kTextSuitQuestion);
    const std::uint32_t suitCode = ChooseBid(kDeclareDialog, kDeclareCombo, suits, kDeclareClubs, question);
    // Kind and suit are checked together before either is sent, so that no kind goes out whose
    // suit would then fail.
    if (!IsSuitCode(suitCode) || !DeclareInSuit(POSITION, code, suitCode, true))
        return;
    // The kind must be queued first, because ApplyQueuedPlay refuses a suit while no kind is
    // pending.
    SubmitBid(POSITION, code, true);
    SubmitBid(POSITION, suitCode, true);
}

// ---- The saved game.

void Bezique::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"BEZIQUE");
    CardGame::SaveXml(writer);
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        writer.WriteUInt(L"INDEX", seat);
        SaveHand(writer, L"CURRENT", *tableHands[seat]);
        SaveHand(writer, L"OPENHAND", *openHands[seat]);
    }
    writer.WriteUInt(L"WHOCANDECLARE", whoCanDeclare);
    writer.WriteInt(L"TRICKPOINTS", trickPoints);
    std::vector<std::uint8_t> blanche;
    for (bool value : carteBlanche)
        blanche.push_back(value ? 1 : 0);
    writer.WriteByteList(L"CARTEBLANCHE", blanche);
    // The table is written out flat, suit after suit with 15 values each, which LoadXml takes back
    // as 75 entries.
    std::vector<std::uint8_t> keep;
    for (const auto& suit : computerKeep) {
        for (bool value : suit)
            keep.push_back(value ? 1 : 0);
    }
    writer.WriteByteList(L"COMPUTERKEEP", keep);
    SaveTaken(writer);
    writer.EndElement();
}

// Reads elements until the closing BEZIQUE tag; input that ends earlier gives false. CURRENT and
// OPENHAND only set where the next HAND goes, and INDEX sets for which seat. Values are limited
// just enough for indexing here, while IsReachable tests whether they make sense together.
bool Bezique::LoadXml(LwXml& reader)
{
    constexpr std::uint32_t kAnyUInt = std::numeric_limits<std::uint32_t>::max();
    taken->Clear();
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        tableHands[seat]->Clear();
        openHands[seat]->Clear();
    }
    enum class Into { Nothing, Current, Open } into = Into::Nothing;
    bool haveGame = false;
    unsigned seat = 0;
    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"BEZIQUE")) {
            if (end) {
                // Done at the end, when the cards of all hands have been read.
                if (haveGame)
                    SetRankValues();
                return haveGame; // no saved game without its common part
            }
            continue;
        }
        if (StrEqualsIgnoreCase(name, L"CARDGAME")) {
            if (!end) {
                if (!CardGame::LoadXml(reader))
                    return false;
                haveGame = true;
                // Derived from the seat just loaded, as the opponent is not stored.
                opponent = (POSITION + 1) % kSeats;
            }
            continue;
        }
        if (StrEqualsIgnoreCase(name, L"CURRENT") || StrEqualsIgnoreCase(name, L"OPENHAND")) {
            into = end ? Into::Nothing : StrEqualsIgnoreCase(name, L"CURRENT") ? Into::Current : Into::Open;
            continue;
        }
        if (StrEqualsIgnoreCase(name, L"TAKEN")) {
            if (!end && !LoadTaken(reader))
                return false;
            continue;
        }
        if (end)
            continue;
        if (StrEqualsIgnoreCase(name, L"HAND")) {
            if (into != Into::Nothing) {
                Hand& hand = into == Into::Current ? *tableHands[seat] : *openHands[seat];
                // A seat named twice keeps only its last cards.
                hand.Clear();
                if (!hand.LoadXml(reader, *deck))
                    return false;
            }
        } else if (StrEqualsIgnoreCase(name, L"INDEX")) {
            // Limited to the last seat, because the number indexes the hands directly.
            if (const wchar_t* raw = reader.ReadText(L"INDEX"))
                seat = LwXml::ReadUIntClamped(raw, kSeats - 1, 0);
        } else if (StrEqualsIgnoreCase(name, L"WHOCANDECLARE")) {
            if (const wchar_t* raw = reader.ReadText(L"WHOCANDECLARE"))
                whoCanDeclare = LwXml::ReadUIntClamped(raw, kAnyUInt, 0);
        } else if (StrEqualsIgnoreCase(name, L"TRICKPOINTS")) {
            if (const wchar_t* raw = reader.ReadText(L"TRICKPOINTS"))
                trickPoints = LwXml::ReadIntClamped(raw, std::numeric_limits<std::int32_t>::max(),
                                                    -std::numeric_limits<std::int32_t>::max());
        } else if (StrEqualsIgnoreCase(name, L"CARTEBLANCHE")) {
            std::vector<std::uint8_t> values;
            if (wchar_t* raw = reader.ReadText(L"CARTEBLANCHE"))
                LwXml::ReadByteList(raw, 255, values);
            // A list of the wrong length is ignored and the flags stay as they were.
            if (values.size() == kSeats) {
                for (unsigned s = 0; s < kSeats; ++s)
                    carteBlanche[s] = values[s] != 0;
            }
        } else if (StrEqualsIgnoreCase(name, L"COMPUTERKEEP")) {
            std::vector<std::uint8_t> values;
            if (wchar_t* raw = reader.ReadText(L"COMPUTERKEEP"))
                LwXml::ReadByteList(raw, 255, values);
            if (values.size() == 75) {
                for (std::size_t i = 0; i < values.size(); ++i)
                    computerKeep[i / 15][i % 15] = values[i] != 0;
            }
        }
    }
    return false;
}

// In this game a card keeps its own suit and has exactly the rank from TrickRank; a king must have
// rank 12.
bool Bezique::IsReachableFace(const Card& card) const
{
    return card.suit == card.baseSuit && card.rank == TrickRank(card.baseRank);
}

// Tests whether the seat's queued records could be waiting in the present state. The first ones,
// as many as KeptRecords says, are set aside, and what remains must be moves that the ApplyQueued
// methods could still receive.
bool Bezique::IsReachableQueue(unsigned seat) const
{
    const Player* player = GetSeat(seat);
    if (!player)
        return false;
    const std::size_t count = player->MoveCount();
    const std::size_t kept = KeptRecords(seat);
    std::vector<MoveRecord> records(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(&records[i], player->MoveAt(i), sizeof(MoveRecord));
        if (MoveRecordSeat(player->MoveAt(i)) != seat)
            return false;
    }
    if (count < kept)
        return false;
    const std::size_t extra = count - kept;
    const std::uint32_t pending = player->bid;
    if (STATUS == kStateBidding) {
        // The answers still to apply: this seat's one, not yet applied.
        const unsigned first = (DEALER + 1) % kSeats;
        // While bidding goes on only the first seat can have answered, since the second answer
        // ends the state. With dealer 0 and the turn at 0, seat 1 has answered and may have no
        // further record.
        const bool answered = TURN != first && seat == first;
        if (extra == 0)
            return true;
        return extra == 1 && !answered && records[kept].kind == kMoveBid &&
               (records[kept].bid == kDeclareNone ||
                (records[kept].bid == kDeclareCarteBlanche && IsCarteBlancheHand(*player) &&
                 openHands[seat]->Count() == 0));
    }
    if (STATUS != kStatePlaying)
        return extra == 0 && pending == 0;
    // With nothing waiting, a pending kind is possible only for the seat on turn, whose suit is
    // still to come.
    if (extra == 0)
        return pending == 0 || seat == TURN;
    // Two is the limit because the longest move is a kind followed by its suit.
    if (seat != TURN || extra > 2)
        return false;
    const MoveRecord& first = records[kept];
    auto holds = [&](const MoveRecord& record) {
        return record.kind == kMovePlay &&
               (player->FindCardById(record.cardId) || openHands[seat]->FindCardById(record.cardId));
    };
    // The kind has been applied already, so just its suit can follow.
    if (pending != 0)
        return extra == 1 && first.kind == kMoveBid && IsSuitCode(first.bid);
    if (extra == 1)
        return holds(first) || (first.kind == kMoveBid && whoCanDeclare == seat &&
                                (first.bid & (kBeziqueBits | 0xF)) == first.bid && first.bid != 0);
    return first.kind == kMoveBid && whoCanDeclare == seat &&
           (first.bid == kDeclareSequence || first.bid == kDeclareMarriage) && records[kept + 1].kind == kMoveBid &&
           IsSuitCode(records[kept + 1].bid);
}

// Compares everything a loaded game contains with what play can produce and stops at the first
// contradiction. Most of it follows from the number of closed tricks: stock, cards held, tricks
// counted and who may declare. The trick on the table is then replayed and compared with the
// tracker. A change to the rules of play has to be repeated here, or valid saved games will be
// rejected.
bool Bezique::IsReachable() const
{
    if (!IsReachableDelay(true, kComputerDelayTicks) || cardsPerDeal != kCardsPerDeal || trumpHand->Count() != 0 ||
        !TrickGame::IsReachable())
        return false;
    const bool dealOver = STATUS == kStateHandOver || STATUS == kStateGameOver;
    if ((STATUS == kStateGameOver) != (GAME == 0) || trickPoints != 0)
        return false;

    const std::size_t closed = taken->Count() / kSeats;
    // After 10 tricks 20 cards are taken and 90 are in stock; after 58 the draws stop at 55 and
    // the stock is 0.
    const std::size_t drawn = closed < kDrawTricks ? closed : kDrawTricks;
    const bool lastPhase = closed >= kDrawTricks;
    if (taken->Count() % kSeats != 0 || closed > kTricksPerGame || (dealOver && closed != kTricksPerGame) ||
        deck->Count() != kStockCards - kSeats * drawn)
        return false;
    const bool opening = STATUS == kStateBidding || STATUS == kStateBidsMade;
    if (opening && closed != 0)
        return false;
    if (tracker.trumpSuit > kSuitNone || whoCanDeclare > kNobody)
        return false;
    // Nobody declares on the first trick, nor once the stock is gone.
    if (whoCanDeclare != kNobody && (closed == 0 || lastPhase || STATUS != kStatePlaying))
        return false;

    const Player& user = *seats[POSITION];
    const Player& other = *seats[(POSITION + 1) % kSeats];
    // EndTrick credits a trick only while cards are drawn, so the sum stops at 55.
    if (user.tricks + other.tricks != drawn)
        return false;

    for (std::size_t i = 0; i < deck->Count(); ++i) {
        const Card* card = deck->CardAt(i);
        if (card->isUp || card->raised)
            return false;
    }

    std::size_t onTable = 0;
    // Includes the card a seat has on the table. It is nine until the stock is gone and then falls
    // by one a trick: after 58 tricks, 9 - 3 = 6.
    const std::size_t inHand = lastPhase ? kCardsPerDeal - (closed - kDrawTricks) : kCardsPerDeal;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const Player& player = *seats[seat];
        const Hand& open = *openHands[seat];
        const std::size_t here = tableHands[seat]->Count();
        if (here > 1 || player.Count() + open.Count() + here != inHand)
            return false;
        onTable += here;
        // Every award, from brisques to the game bonus, is a multiple of ten, and the settlement
        // does not take a score below zero.
        if (player.score < 0 || player.score % 10 != 0)
            return false;
        if (player.bid != 0 && (player.bid != kDeclareSequence && player.bid != kDeclareMarriage))
            return false;
        // A kind waits only with the seat about to lead, and accepting it has already taken away
        // the right to declare.
        if (player.bid != 0 && (STATUS != kStatePlaying || seat != TURN || whoCanDeclare != kNobody || here != 0))
            return false;
        if (lastPhase && (open.Count() != 0 || carteBlanche[seat]))
            return false;
        // A carte blanche lies open from its answer until the first trick.
        if (opening) {
            const unsigned first = (DEALER + 1) % kSeats;
            const bool answered = STATUS == kStateBidsMade || (TURN != first && seat == first);
            // After the answer the open hand has cards exactly if the seat claimed. Before it, the
            // open hand is empty and the flag says whether the dealt cards would allow a claim.
            if (answered ? (open.Count() != 0) != carteBlanche[seat]
                         : open.Count() != 0 || carteBlanche[seat] != IsCarteBlancheHand(player))
                return false;
        }
        // A carte blanche lasts only until the first court card drawn.
        if (carteBlanche[seat] && !IsCarteBlancheHand(player))
            return false;
        // Kind marks only on the table; only the user raises his cards.
        for (const HandEntry& entry : open.Entries()) {
            if ((entry.card->tag & ~kAllKindBits) != 0 || (seat != POSITION && entry.card->raised))
                return false;
        }
        for (const HandEntry& entry : player.Entries()) {
            if (seat != POSITION && entry.card->raised)
                return false;
        }
    }
    if (opening && onTable != 0)
        return false;
    // Two cards lie on the table exactly while a finished trick is on view, and none once the hand
    // is over.
    if (dealOver ? onTable != 0 : (STATUS == kStateTrickComplete) != (onTable == kSeats))
        return false;
    if (dealOver && user.score != 0 && other.score != 0 && user.score != other.score)
        return false; // the loser ends at nothing

    // In a complete trick the turn still stands at the seat that played second, so the leader is
    // the next one. Otherwise it is counted back by the cards played: turn 0 with one card on the
    // table gives leader 1.
    const unsigned leader = STATUS == kStateTrickComplete ? (TURN + 1) % kSeats
                                                          : (TURN + kSeats - static_cast<unsigned>(onTable)) % kSeats;
    // The seat after the dealer leads the first trick (the answers before it go round).
    if (closed == 0 && !dealOver && !opening && leader != (DEALER + 1) % kSeats)
        return false;
    if (tracker.playedCount != onTable || tracker.waitingSuit != kSuitNone || tracker.badSuit != kSuitNone ||
        tracker.badRank != PlayTracker::kNoRank || !tracker.trumpFirst)
        return false;
    const Card* lead = nullptr;
    const Card* winner = nullptr;
    unsigned winnerSeat = 0;
    for (unsigned i = 0; i < kSeats; ++i) {
        const unsigned seat = (leader + i) % kSeats;
        const Card* card = i < onTable ? tableHands[seat]->FirstCard() : nullptr;
        if ((i < onTable) != (card != nullptr) || tracker.thisTrick[i] != card)
            return false;
        if (!card)
            continue;
        if (!card->isUp)
            return false;
        if (!lead) {
            lead = winner = card;
            winnerSeat = seat;
        } else {
            // Following suit binds only once the stock is gone.
            if (lastPhase && card->suit != lead->suit && seats[seat]->CountSuit(lead->suit) > 0)
                return false;
            const std::uint32_t trump = tracker.trumpSuit;
            // The second card must be strictly higher to win. Of two equal cards, which four packs
            // make possible, the led one therefore keeps the trick.
            if ((card->suit == winner->suit && card->rank > winner->rank) ||
                (card->suit == trump && winner->suit != trump)) {
                winner = card;
                winnerSeat = seat;
            }
        }
        // PlayCard leaves the record queued until the trick ends, so a card on the table must be
        // matched by the first record of its seat.
        const std::uint8_t* kept = seats[seat]->MoveAt(0);
        MoveRecord record{};
        if (kept)
            std::memcpy(&record, kept, sizeof(record));
        if (!kept || record.kind != kMovePlay || record.cardId != card->id)
            return false;
    }
    if (tracker.leadCard != lead || tracker.winnerCard != winner || (lead && tracker.winnerSeat != winnerSeat))
        return false;
    if (!IsReachableLastTrick(closed))
        return false;
    // The cards still to be played, counted by face.
    return MatchesUnseen({openHands[0].get(), openHands[1].get(), deck.get()});
}
