/*
 * Runs a three-seat game whose deal passes through the phases held in BIDROUND. StartHand deals
 * ten cards each and two to trumpHand, the skat; ApplyQueuedBid then takes the queued moves, tests
 * them with IsAllowedMove and moves the phase on through the auction, the exchange with the skat
 * and the choice of game. DeclareGame fixes GAMEBID and gives the cards their ranks for that game,
 * EndBidding opens play, PlayCard and EndTrick gather tricks and card points, and EndHand applies
 * what ScoreHand works out. GAMEBID, LASTBID and SOLOIST link these steps, and IsReachableDeal
 * checks that they agree.
 */
#include "games/trick/Skat.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/GameTexts.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "framework/TextWindow.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

using namespace LwLibrary;

namespace {

constexpr int kIndex = 14;
constexpr UINT kMakerId = 11400;
constexpr UINT kInternalNameId = 11401;
constexpr UINT kDisplayNameId = 11402;
constexpr UINT kBidDialog = 11403;
constexpr int kGameRadio = 11404;
constexpr UINT kGameDialog = 11405;
constexpr int kOpenBox = 11406;
constexpr int kSchwarzRadio = 11407;
constexpr int kSchneiderRadio = 11408;
constexpr int kBidCombo = 11409;
constexpr UINT kTextClubs = 11410;
constexpr UINT kTextDiamonds = 11411;
constexpr UINT kTextGrand = 11412;
constexpr UINT kTextHearts = 11413;
constexpr UINT kTextHold = 11414;
constexpr UINT kTextNull = 11415;
constexpr UINT kTextOpen = 11416;
constexpr UINT kTextPass = 11417;
constexpr UINT kTextReject = 11418;
constexpr UINT kTextSpades = 11419;
constexpr UINT kTextTakeSkat = 11420;
constexpr UINT kTextSchneider = 11421;
constexpr UINT kTextSchwarz = 11422;
constexpr UINT kTextHand = 11423;
constexpr UINT kTextDeclines = 11424;
constexpr UINT kTextNoGame = 11425;
constexpr UINT kTextNoSchneider = 11426;
constexpr UINT kTextNoSchwarz = 11427;
constexpr UINT kTextIs = 11428;
constexpr UINT kTextMatador = 11429;
constexpr UINT kTextMatadors = 11430;
constexpr UINT kTextOnlyScored = 11431;
constexpr UINT kTextPassedOut = 11432;
constexpr UINT kTextPoints = 11433;
constexpr UINT kTextScored = 11434;
constexpr UINT kTextFailedNull = 11435;
constexpr UINT kTextMadeNull = 11436;
constexpr UINT kTextNullTooHigh = 11437;
constexpr UINT kTextRejectRight = 11438;
constexpr UINT kTextRejectAll = 11439;
constexpr UINT kTextSecondAway = 11440;
constexpr UINT kTextFirstAway = 11441;
constexpr UINT kTextTakes = 11442;
constexpr UINT kTextSchneidered = 11443;
constexpr UINT kTextSchwarzed = 11444;
constexpr UINT kTextWinnings = 11445;
constexpr UINT kTextWith = 11446;
constexpr UINT kTextWithout = 11447;
constexpr int kRulesPage = 11499;

constexpr unsigned kCardsPerDeal = 10;
constexpr unsigned kDealsPerGame = 8;
constexpr std::uint32_t kGrandBase = 20;
constexpr std::uint32_t kNullValue = 23;
constexpr std::uint32_t kNullOpenValue = 48;
constexpr std::uint32_t kRejectValue = 10;
// The card points of the whole deck: ace 11, ten 10, king 4, queen 3 and jack 2 make 30 a suit,
// four times over.
constexpr std::uint32_t kAllPoints = 120;
constexpr std::uint32_t kTricks = 10;
// What may be added to a game when it is named. The Hand mark is not among them, since it comes
// from leaving the skat alone; IsOfferedGame admits it separately.
constexpr std::uint32_t kGameExtras = kSkatOpen | kSkatSchneider | kSkatSchwarz;

constexpr int kEdgeMargin = 10;
constexpr int kLeftLabelTop = 50;
constexpr int kTrickGap = 20;

// The jacks' ranks as trumps, by printed suit: clubs, diamonds, hearts, spades.
constexpr std::uint32_t kJackRank[4] = {14, 11, 12, 13};

} // namespace

// The numbers must stay in rising order, because NextBidValue searches them with upper_bound and
// steps through them by index. The leading 0 stands for no bid yet. kBidValueCount must match the
// list: spare places would be filled with zeros and break the order.
const std::uint32_t Skat::kBidValues[Skat::kBidValueCount] = {
    0,   18,  20,  22,  23,  24,  27,  30,  33,  35,  36,  40,  44,  45,  46,  48,  50,
    54,  55,  59,  60,  63,  66,  70,  72,  77,  80,  81,  84,  88,  90,  96,  99,  100,
    108, 110, 117, 120, 121, 126, 130, 132, 135, 140, 143, 144, 150, 153, 154, 156, 160,
    162, 165, 168, 170, 176, 180, 187, 192, 198, 204, 216, 240, 252, 288, 324, 360,
};

Skat::Skat(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer_)
    : TrickGame(kInternalNameId, statusBar, kSeats, kCardsPerDeal, kDealsPerGame, mainWindow, kMakerId,
                kDisplayNameId, renderer_)
{
    Card::ResetSerialCounter();
    // Eight ranks in four suits give 32 cards: three hands of ten and the two of the skat.
    for (std::uint32_t rank : {14u, 13u, 12u, 11u, 10u, 9u, 8u, 7u}) {
        for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
            deck->AddCard(rank, suit);
    }
    CreateTable();
    laidAway = std::make_unique<Hand>(renderer, &app, this);
    SetPosition(0);
}

Skat::~Skat() = default;

const wchar_t* Skat::GetName()
{
    return L"Rauber Skat";
}

int Skat::GetIndex()
{
    return kIndex;
}

CardGame* Skat::Create(LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer)
{
    return CreateGame<Skat>(statusBar, mainWindow, renderer);
}

const wchar_t* Skat::GetDisplayName() const
{
    return L"Rauber Skat";
}

int Skat::GetRulesResourceId() const
{
    return kRulesPage;
}

// ---- The table

void Skat::SetPosition(unsigned seat)
{
    CardGame::SetPosition(seat);
    // Three seats leave the right side of the table free, and the skat lies there. With POSITION 1
    // the left seat is 2 and the seat across is 0.
    leftSeat = (POSITION + 1) % kSeats;
    acrossSeat = (leftSeat + 1) % kSeats;
    // The places of a four-seat table are used although three play: index 0 is the user's hand, 1
    // his played card, 2 the card of the seat across and 3 that seat's hand.
    LayoutSeats(4);
    const int w = renderer && *renderer ? (*renderer)->GetCardWidth() : 0;

    trumpHand->SetHorizontalLayout(kPlaceRight, kEdgeMargin);
    trumpHand->SetVerticalLayout(kPlaceCentre | kPlaceSpread, 0);

    Player& local = *seats[POSITION];
    local.SetHorizontalLayout(kPlaceCentre | kPlaceSpread, 0);
    local.SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[0]), seatHandOffset[0]);
    TextWindow& localLabel = local.GetLabel();
    localLabel.xFlags = kPlaceCentre;
    localLabel.xOffset = 0;
    localLabel.yFlags = static_cast<std::uint32_t>(seatAlign[0]);
    localLabel.yOffset = seatLabelOffset[0];
    tableHands[POSITION]->SetHorizontalLayout(kPlaceCentre, 0);
    tableHands[POSITION]->SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[1]), seatHandOffset[1]);

    Player& left = *seats[leftSeat];
    left.SetHorizontalLayout(kPlaceLeft, kEdgeMargin);
    left.SetVerticalLayout(kPlaceCentre | kPlaceSpread, 0);
    TextWindow& leftLabel = left.GetLabel();
    leftLabel.xFlags = kPlaceLeft;
    leftLabel.xOffset = kEdgeMargin;
    leftLabel.yFlags = kPlaceTop;
    leftLabel.yOffset = kLeftLabelTop;
    // The played card lies beside the hand: with cards 70 wide the hand covers 10 to 80 from the
    // edge and the card starts at 90.
    tableHands[leftSeat]->SetHorizontalLayout(kPlaceLeft, w + kTrickGap);
    tableHands[leftSeat]->SetVerticalLayout(kPlaceCentre, 0);

    Player& across = *seats[acrossSeat];
    across.SetHorizontalLayout(kPlaceCentre | kPlaceSpread, 0);
    across.SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[3]), seatHandOffset[3]);
    TextWindow& acrossLabel = across.GetLabel();
    acrossLabel.xFlags = kPlaceCentre;
    acrossLabel.xOffset = 0;
    acrossLabel.yFlags = static_cast<std::uint32_t>(seatAlign[3]);
    acrossLabel.yOffset = seatLabelOffset[2];
    tableHands[acrossSeat]->SetHorizontalLayout(kPlaceCentre, 0);
    tableHands[acrossSeat]->SetVerticalLayout(static_cast<std::uint32_t>(seatAlign[2]), seatHandOffset[2]);

    for (unsigned s = 0; s < kSeats; ++s) {
        Player& player = *seats[s];
        const bool own = s == POSITION;
        // Clicks and raised cards belong to the user's own hand. Both settings are written for all
        // seats, so a seat that was the user's before a change of position loses them.
        player.clickCallback = own ? &CardGame::HandClickCallback : nullptr;
        player.raiseMode = own ? kRaiseOne : kRaiseNone;
        player.Relayout();
        tableHands[s]->Relayout();
    }
    trumpHand->Relayout();
}

void Skat::LayoutTable(int toolbarHeight)
{
    if (IsGameInProgress())
        SetPosition(POSITION);
    const RECT area = TableArea(toolbarHeight);
    if (area.right <= area.left && area.bottom <= area.top)
        return;
    LayoutHands(area);
    trumpHand->Layout(area);
    for (auto& hand : tableHands)
        hand->Layout(area);
}

void Skat::ShowTable()
{
    TrickGame::ShowTable();
    for (auto& seat : seats)
        seat->Show(true);
}

// ---- Values

std::int32_t Skat::CardPoints(const Card& card)
{
    // Goes by the printed rank, since FaceIn changes the playing rank: the ten of trumps plays as
    // a 9 and would count nothing by that.
    switch (card.baseRank) {
    case 14:
        return 11;
    case 10:
        return 10;
    case 13:
        return 4;
    case 12:
        return 3;
    case 11:
        return 2;
    default:
        return 0;
    }
}

std::uint32_t Skat::SuitBaseValue(std::uint32_t suit)
{
    switch (suit) {
    case kSuitClubs:
        return 12;
    case kSuitSpades:
        return 11;
    case kSuitHearts:
        return 10;
    case kSuitDiamonds:
        return 9;
    default:
        return kGrandBase;
    }
}

std::uint32_t Skat::TrumpOf(std::uint32_t game)
{
    if (game & kSkatSpades)
        return kSuitSpades;
    if (game & kSkatHearts)
        return kSuitHearts;
    if (game & kSkatDiamonds)
        return kSuitDiamonds;
    if (game & kSkatClubs)
        return kSuitClubs;
    // Grand, Null and Reject have no trump suit. In Grand and Reject, FaceIn still puts the jacks
    // into kSuitNone, where they form a suit of their own.
    return kSuitNone;
}

bool Skat::IsOneGame(std::uint32_t game)
{
    const std::uint32_t kind = game & kSkatKinds;
    // Clearing the lowest set bit leaves nothing when exactly one kind is set: 0100 & 0011 is 0,
    // while 0110 & 0101 leaves 0100 and is refused.
    return kind != 0 && (kind & (kind - 1)) == 0;
}

bool Skat::IsBidValue(std::uint32_t value)
{
    return std::find(std::begin(kBidValues), std::end(kBidValues), value) != std::end(kBidValues);
}

std::uint32_t Skat::NextBidValue(unsigned steps) const
{
    const auto* begin = std::begin(kBidValues);
    const auto* end = std::end(kBidValues);
    const auto* at = std::find(begin, end, LASTBID);
    if (at == end) {
        // Off the table: the first value above it, or none.
        const auto* above = std::upper_bound(begin, end, LASTBID);
        // From a number that is not in the table the steps are not counted: the result is the next
        // value above, or LASTBID itself past the end.
        return above == end ? LASTBID : *above;
    }
    const std::size_t index = static_cast<std::size_t>(at - begin);
    // From 18, two steps lead to 22. Steps past the end stop at the highest value, so the result
    // can equal LASTBID and a caller must not take it for a higher bid.
    return kBidValues[std::min(index + steps, kBidValueCount - 1)];
}

std::wstring Skat::GameName(std::uint32_t flags) const
{
    // The extras are masked off first, so a kind is named the same with or without them. A value
    // without a kind reads as a pass, which GameList uses for its entry 0.
    switch (flags & kSkatKinds) {
    case kSkatNull:
        return app.GetResString(kTextNull);
    case kSkatGrand:
        return app.GetResString(kTextGrand);
    case kSkatSpades:
        return app.GetResString(kTextSpades);
    case kSkatHearts:
        return app.GetResString(kTextHearts);
    case kSkatClubs:
        return app.GetResString(kTextClubs);
    case kSkatDiamonds:
        return app.GetResString(kTextDiamonds);
    case kSkatReject:
        return app.GetResString(kTextReject);
    default:
        return app.GetResString(kTextPass);
    }
}

std::wstring Skat::GameText() const
{
    std::wstring text;
    if (GAMEBID & kSkatReject) {
        text = app.GetResString(kTextReject);
    } else if (GAMEBID & kSkatNull) {
        // Hand is not mentioned for Null, because Null can be named only with the skat untouched.
        text = app.GetResString(kTextNull);
        if (GAMEBID & kSkatOpen)
            text += L" " + std::wstring(app.GetResString(kTextOpen));
    } else {
        text = (GAMEBID & kSkatGrand) ? std::wstring(app.GetResString(kTextGrand))
                                      : std::wstring(GetSuitName(app, TrumpOf(GAMEBID)));
        if (GAMEBID & kSkatHand)
            text += L" " + std::wstring(app.GetResString(kTextHand));
        if (GAMEBID & kSkatOpen)
            text += L" " + std::wstring(app.GetResString(kTextOpen));
    }
    if (GAMEBID & kSkatSchneider)
        text += L" " + std::wstring(app.GetResString(kTextSchneider));
    else if (GAMEBID & kSkatSchwarz)
        text += L" " + std::wstring(app.GetResString(kTextSchwarz));
    // Reject is open only while nobody has bid, so its text ends without a number.
    if (LASTBID > 0)
        text += L"/" + std::to_wstring(LASTBID);
    return text;
}

// ---- The deal

void Skat::StartHand(bool newGame, bool fromNetwork)
{
    // Last deal's two cards must leave this hand before they are dealt again, or they would lie in
    // two places and the count of skat and laid-away cards would pass two.
    laidAway->Clear();
    TrickGame::StartHand(newGame, fromNetwork);
    Player& local = *seats[POSITION];
    local.force = kForceFaces;
    seats[leftSeat]->force = kForceBacks;
    seats[acrossSeat]->force = kForceBacks;
    trumpHand->Clear();
    trumpHand->force = kForceBacks;
    // Thirty cards are dealt by now, so the last two make the skat. They get their points here
    // because the loop over the seats does not reach them.
    for (int i = 0; i < 2; ++i) {
        if (Card* card = deck->DealCard()) {
            card->points = CardPoints(*card);
            trumpHand->AddCard(card);
        }
    }
    ALLOWREJECT = true;
    BIDROUND = kSkatBidding;
    ANALYZE.fill(0);
    BIDWANT.fill(0);
    REALTRICKS.fill(0);
    WINNINGS.fill(0);
    GAMEBID = GAMEVALUE = LASTBID = MATADORS = TRICKPOINTS = 0;
    tracker.SetTrump(kSuitNone);
    // Equal to kSeats, which means no soloist yet. Code that indexes by SOLOIST has to test for it
    // first.
    SOLOIST = 3;
    // The seat after the dealer answers, the one after that bids first, and the dealer waits to
    // bid against the survivor. With dealer 0, seat 2 bids to seat 1.
    LEADER = (DEALER + 1) % kSeats;
    BIDDER = (DEALER + 2) % kSeats;
    RESPONDER = (DEALER + 1) % kSeats;
    // A Null game in the last deal may have left the heading for tricks in place.
    tricksHeading = app.GetResString(kTextWinnings);
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        tableHands[seat]->Clear();
        tableHands[seat]->force = kForceFaces;
        Player& player = *seats[seat];
        player.SetShowTricks(false);
        player.ResetBid();
        for (const HandEntry& entry : player.Entries())
            entry.card->points = CardPoints(*entry.card);
        SortSeatHand(seat);
        player.Relayout();
        AnalyzeHand(seat);
    }
    trumpHand->Relayout();
    STATUS = kStateBidding;
    SetTurn(BIDDER, false);
    ShowTable();
}

// ---- Bidding

bool Skat::IsOfferedGame(std::uint32_t game) const
{
    const bool untouched = trumpHand->Count() == 2;
    // Passing the deal out is open as long as nobody has bid and the skat is untouched; after that
    // the soloist has to name a game.
    if (game == 0)
        return ALLOWREJECT;
    std::uint32_t extras = kGameExtras;
    // The computer names its hand game with the mark the skat decision set.
    if (untouched && (GAMEBID & kSkatHand))
        extras |= kSkatHand;
    if (!IsOneGame(game) || (game & ~(kSkatKinds | extras)) != 0)
        return false;
    // Once a card has been exchanged Null is closed. GameList leaves it out of the user's list on
    // the same condition.
    if ((game & kSkatNull) && !untouched)
        return false;
    if ((game & kSkatReject) && !ALLOWREJECT)
        return false;
    return true;
}

// One rule for the user's choice in LocalBid, queued moves in ApplyQueuedBid and loaded queues in
// IsReachableQueue. The meaning of bid changes with BIDROUND: a number or an answer in the
// auction, a decision or card id at the skat, game flags at the choice. A change here therefore
// reaches all three.
bool Skat::IsAllowedMove(unsigned seat, std::uint32_t bid, std::uint32_t cardId) const
{
    if (seat >= kSeats || seat != TURN)
        return false;
    const Player& player = *seats[seat];
    switch (BIDROUND) {
    case kSkatBidding:
        if (cardId != 0)
            return false;
        // The responder cannot raise; he holds the bidder's number or passes.
        if (seat == RESPONDER)
            return bid == 0 || bid == kSkatHold;
        // A bidder may skip values but must go above the last bid: after 20, both 22 and 30 pass,
        // 20 does not.
        return bid == 0 || (bid > LASTBID && IsBidValue(bid));
    case kSkatDecision:
        if (seat != SOLOIST)
            return false;
        if (bid == 0 || bid == kSkatTake)
            return cardId == 0;
        // The computer's exchange: two cards of the hand at once.
        return cardId != bid && player.FindCardById(bid) && player.FindCardById(cardId);
    case kSkatGameChoice:
        return seat == SOLOIST && cardId == 0 && IsOfferedGame(bid);
    case kSkatFirstAway:
    case kSkatSecondAway:
        return seat == SOLOIST && cardId == 0 && bid != 0 && player.FindCardById(bid);
    default:
        return false;
    }
}

void Skat::ApplyQueuedBid(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->MoveCount() == 0)
        return;
    MoveRecord record;
    // Copied out because PopMove drops the queue's record before the switch below reads it.
    std::memcpy(&record, player->FrontMove(), sizeof(record));
    // In these two phases no bid is awaited any more, so a late one is dropped without effect.
    if (BIDROUND == kSkatPassedOut || BIDROUND == kSkatPlaying) {
        player->PopMove();
        return;
    }
    // The test comes before PopMove, so RefuseMove still finds the refused move at the front of
    // the queue.
    if (record.kind != kMoveBid || !IsAllowedMove(seat, record.bid, record.cardId)) {
        RefuseMove(seat);
        return;
    }
    player->PopMove();
    switch (BIDROUND) {
    case kSkatBidding:
        if (seat == RESPONDER)
            ApplyResponderAnswer(seat, record.bid);
        else
            ApplyBidderBid(seat, record.bid);
        break;
    case kSkatDecision:
        // Leaving the skat sets the Hand mark and goes straight to the choice of game. Taking it
        // clears the mark and closes Reject and passing out. The user then lays away one card at a
        // time in two phases, while a move with two card ids does both at once and skips them.
        if (record.bid == 0) {
            GAMEBID |= kSkatHand;
            BIDROUND = kSkatGameChoice;
            SetPane(2, player->GetName() + app.GetResString(kTextDeclines));
        } else if (record.bid == kSkatTake) {
            GAMEBID &= ~static_cast<std::uint32_t>(kSkatHand);
            ALLOWREJECT = false;
            BIDROUND = kSkatFirstAway;
            SetPane(2, app.GetResString(kTextFirstAway));
        } else {
            GAMEBID &= ~static_cast<std::uint32_t>(kSkatHand);
            ALLOWREJECT = false;
            ExchangeWithSkat(seat, record.bid, record.cardId);
        }
        break;
    case kSkatGameChoice:
        DeclareGame(seat, record.bid);
        break;
    default:
        ExchangeWithSkat(seat, record.bid, 0);
        break;
    }
}

void Skat::ApplyBidderBid(unsigned seat, std::uint32_t value)
{
    Player& player = *seats[seat];
    if (value == 0) {
        player.SetBid(0, true);
        player.SetBidText(app.GetResString(kTextPass));
        // The dealer bids last, so his pass ends the auction for the responder. If nobody bid at
        // all, the seat after the dealer becomes soloist with LASTBID 0 and may still reject or
        // pass out.
        if (BIDDER == DEALER) {
            WinBidding(RESPONDER);
            return;
        }
        // A bidder who drops out after bidding keeps his last number as his bid instead of 0.
        if (LASTBID > 0) {
            player.ResetBid();
            player.SetBid(LASTBID, true);
        }
        BIDDER = DEALER;
        SetTurn(DEALER, false);
        return;
    }
    // From the first real bid on, the soloist can neither name Reject nor pass the deal out.
    ALLOWREJECT = false;
    LASTBID = std::max(LASTBID, value);
    player.ResetBid();
    player.SetBid(LASTBID, true);
    SetTurn(RESPONDER, false);
}

void Skat::ApplyResponderAnswer(unsigned seat, std::uint32_t value)
{
    Player& player = *seats[seat];
    if (value == 0) {
        player.SetBid(0, true);
        player.SetBidText(app.GetResString(kTextPass));
        // When the dealer is already bidding, no other seat is left to challenge him and he
        // becomes soloist.
        if (BIDDER == DEALER) {
            WinBidding(BIDDER);
            return;
        }
        // The survivor of middlehand and forehand answers the dealer.
        RESPONDER = BIDDER;
        // Set after RESPONDER, which needs the old bidder. With dealer 0, bidder 2 and responder
        // 1, a pass leaves 2 to answer and 0 to bid.
        BIDDER = DEALER;
    } else {
        player.SetBid(kSkatHold, true);
        player.SetBidText(app.GetResString(kTextHold));
    }
    SetTurn(BIDDER, false);
}

void Skat::WinBidding(unsigned seat)
{
    SOLOIST = seat;
    // A starting value from the seat's own plan. Naming a game replaces it except for the Hand
    // mark, which the skat decision sets or clears in between.
    GAMEBID = BIDWANT[seat];
    BIDROUND = kSkatDecision;
    SetTurn(seat, false);
    // The state for finished bids is used here just for the pause; EndBidding then puts the same
    // seat back into bidding for the skat decision.
    DELAY = kTrickPauseTicks;
    STATUS = kStateBidsMade;
}

void Skat::ExchangeWithSkat(unsigned seat, std::uint32_t firstId, std::uint32_t secondId)
{
    Player& player = *seats[seat];
    // Each card laid away is made up for by one from the skat, so the hand stays at ten. A second
    // id of 0 means that one card goes at a time; the skat card that came in for the first may
    // then be laid away as the second.
    for (std::uint32_t id : {firstId, secondId}) {
        if (id == 0)
            continue;
        Card* card = player.FindCardById(id);
        if (!card)
            continue;
        // Credited at once, before any trick: an ace and a king laid away start the soloist at 15.
        // EndTrick adds to this sum, and IsReachableDeal counts laidAway in its total.
        WINNINGS[seat] += static_cast<std::uint32_t>(card->points);
        player.RemoveCard(card);
        card->raised = false;
        laidAway->AddCard(card);
        if (Card* fromSkat = trumpHand->RemoveCard(nullptr))
            player.AddCard(fromSkat);
    }
    SortSeatHand(seat);
    player.Relayout();
    trumpHand->Relayout();
    // Only the first of two single cards leads to another one. A double exchange arrives in the
    // decision phase and goes on to the choice of game, as the second single card does.
    if (BIDROUND == kSkatFirstAway) {
        SetPane(2, app.GetResString(kTextSecondAway));
        BIDROUND = kSkatSecondAway;
    } else {
        BIDROUND = kSkatGameChoice;
        SetPane(2, player.GetName() + app.GetResString(kTextTakes));
    }
}

void Skat::FaceIn(std::uint32_t game, const Card& card, std::uint32_t& rank, std::uint32_t& suit)
{
    // The printed face holds for Null and while no game is named. The switches below read the
    // printed fields and not the results, because RankCards passes the card's own rank and suit as
    // outputs; this also lets a card be ranked again and again.
    rank = card.baseRank;
    suit = card.baseSuit;
    if ((game & kSkatKinds) == 0 || (game & kSkatNull))
        return;
    const std::uint32_t trump = TrumpOf(game);
    switch (card.baseRank) {
    // Ten moves up to just under the ace and pushes king and queen down one, so a side suit runs
    // ace 14, ten 13, king 12, queen 11, then nine to seven as printed.
    case 10:
        rank = 13;
        break;
    case 13:
        rank = 12;
        break;
    case 12:
        rank = 11;
        break;
    // Jacks leave their printed suit and take the four top trump ranks, clubs highest. Without a
    // trump suit they go to kSuitNone with the same ranks.
    case 11:
        rank = kJackRank[card.baseSuit % 4];
        suit = trump;
        return;
    default:
        break;
    }
    // With the jacks on 14 to 11, the other seven trumps fill 10 to 4 without a gap. CountMatadors
    // walks down this unbroken row.
    if (suit == trump) {
        // Ace 10, ten 9, king 8, queen 7, nine 6, eight 5, seven 4.
        switch (card.baseRank) {
        case 14:
            rank = 10;
            break;
        case 10:
            rank = 9;
            break;
        case 13:
            rank = 8;
            break;
        case 12:
            rank = 7;
            break;
        default:
            rank = card.baseRank - 3;
            break;
        }
    }
}

void Skat::RankCards()
{
    for (std::size_t i = 0; i < deck->StoredCount(); ++i) {
        // The deck owns every card, wherever it lies now.
        Card* card = const_cast<Card*>(deck->StoredCard(i));
        // Before the declaration GAMEBID may already hold the winner's plan, so the phase decides
        // whether it counts; until then the cards get their printed faces.
        FaceIn(BIDROUND == kSkatPlaying ? GAMEBID : 0, *card, card->rank, card->suit);
    }
}

void Skat::RecountUnplayed()
{
    // The counters go by suit and rank, so they must be rebuilt once the cards are ranked for the
    // game. At the declaration these five hands hold all 32 cards.
    std::vector<const BaseHand*> holders;
    for (const auto& seat : seats)
        holders.push_back(seat.get());
    holders.push_back(trumpHand.get());
    holders.push_back(laidAway.get());
    tracker.RecountUnplayed(holders);
}

void Skat::SetGameHeading()
{
    // Null counts tricks and the other games card points, in step with what EndTrick adds to the
    // seat's count.
    tricksHeading = app.GetResString((GAMEBID & kSkatNull) ? kTextTricksHeading : kTextWinnings);
}

unsigned Skat::CountMatadors(bool& with) const
{
    with = false;
    if (SOLOIST >= kSeats || (GAMEBID & (kSkatNull | kSkatReject)) || (GAMEBID & kSkatKinds) == 0)
        return 0;
    const std::uint32_t trump = TrumpOf(GAMEBID);
    // Four jacks in Grand, eleven cards in a suit game; the limit stops the count before ranks
    // that are no trumps.
    const unsigned trumps = trump == kSuitNone ? 4 : 11;
    bool marked[15] = {};
    for (const HandEntry& entry : seats[SOLOIST]->Entries()) {
        std::uint32_t rank = 0;
        std::uint32_t suit = 0;
        FaceIn(GAMEBID, *entry.card, rank, suit);
        if (suit == trump && rank < 15)
            marked[rank] = true;
    }
    // The top trump decides which run is counted, the cards held or the cards missing. Holding 14
    // and 13 but not 12 gives with 2; holding 12 but neither above gives without 2. The top card
    // matches itself, so the result is at least 1.
    with = marked[14];
    unsigned count = 0;
    for (std::uint32_t rank = 14; rank >= 4 && count < trumps && marked[rank] == with; --rank)
        ++count;
    return count;
}

void Skat::DeclareGame(unsigned seat, std::uint32_t flags)
{
    Player& player = *seats[seat];
    // Passing out sets no game and no value; EndBidding finds the phase and closes the deal
    // without a score.
    if (flags == 0) {
        player.SetBidText(app.GetResString(kTextPass));
        SetPane(2, app.GetResString(kTextPassedOut));
        BIDROUND = kSkatPassedOut;
        DELAY = kTrickPauseTicks;
        STATUS = kStateBidsMade;
        return;
    }
    // The phase has to change before RankCards runs, which goes by it to choose between printed
    // faces and those of the game.
    BIDROUND = kSkatPlaying;
    // The named flags need not carry the Hand mark, so it is taken over from the skat decision.
    GAMEBID = flags | (GAMEBID & kSkatHand);
    tracker.SetTrump(TrumpOf(GAMEBID));
    // Null and Reject have fixed values. For a suit game or Grand this is the bid, the least that
    // ScoreSuitGame must reach for a win.
    if (GAMEBID & kSkatNull)
        GAMEVALUE = (GAMEBID & kSkatOpen) ? kNullOpenValue : kNullValue;
    else if (GAMEBID & kSkatReject)
        GAMEVALUE = kRejectValue;
    else
        GAMEVALUE = LASTBID;
    if (GAMEBID & kSkatOpen)
        player.force = kForceFaces;
    // Cleared before the soloist's text is set below, or that would be wiped as well.
    for (auto& s : seats)
        s->ResetBid();
    SetGameHeading();
    // Ranks come first: the hands are sorted and the unplayed cards counted by the new faces.
    RankCards();
    for (unsigned s = 0; s < kSeats; ++s) {
        SortSeatHand(s);
        seats[s]->Relayout();
    }
    player.SetBidText(GameText());
    RecountUnplayed();
    RefreshTricksWindow();
    MATADORS = 0;
    if (!(GAMEBID & (kSkatNull | kSkatReject))) {
        bool with = false;
        MATADORS = CountMatadors(with);
        ShowMessage((player.GetName() + app.GetResString(kTextIs) + app.GetResString(with ? kTextWith : kTextWithout) +
                     std::to_wstring(MATADORS) + app.GetResString(MATADORS == 1 ? kTextMatador : kTextMatadors))
                        .c_str());
    }
    DELAY = kTrickPauseTicks;
    STATUS = kStateBidsMade;
}

// Called for each pause after a bidding step. A passed-out deal ends without EndHand of this class
// and so without scoring, a declared game starts play, and after the auction the soloist goes on
// with the skat.
void Skat::EndBidding()
{
    if (BIDROUND == kSkatPassedOut) {
        DropKeptRecords();
        CardGame::EndHand();
        return;
    }
    if (BIDROUND == kSkatPlaying) {
        STATUS = kStatePlaying;
        // Trick counts appear from here on; IsReachableDeal expects them to be off during the
        // pause before.
        for (auto& seat : seats) {
            seat->SetShowTricks(true);
            seat->RefreshLabel();
        }
        // The seat after the dealer leads, whoever the soloist is.
        SetTurn((DEALER + 1) % kSeats, true);
        return;
    }
    STATUS = kStateBidding;
    SetTurn(TURN, false);
}

// ---- The user's side

std::vector<TrickGame::BidChoice> Skat::BidList() const
{
    std::vector<BidChoice> choices{{app.GetResString(kTextPass), 0}};
    // The table's leading 0 cannot exceed LASTBID, so the pass is listed once. After a bid of 22
    // the list goes on with 23.
    for (std::uint32_t value : kBidValues) {
        if (value > LASTBID)
            choices.push_back({std::to_wstring(value), value});
    }
    return choices;
}

std::vector<TrickGame::BidChoice> Skat::HoldList() const
{
    return {{app.GetResString(kTextPass), 0}, {app.GetResString(kTextHold), kSkatHold}};
}

std::vector<TrickGame::BidChoice> Skat::GameList(bool skatUntouched, bool allowReject) const
{
    std::vector<BidChoice> choices;
    auto add = [&](std::uint32_t game) { choices.push_back({GameName(game), game}); };
    // The three conditions follow IsOfferedGame, so a game on the list is one it accepts. A change
    // to one needs the same change in the other.
    if (allowReject)
        add(0);
    for (std::uint32_t game : {kSkatClubs, kSkatSpades, kSkatHearts, kSkatDiamonds, kSkatGrand})
        add(game);
    if (skatUntouched)
        add(kSkatNull);
    if (allowReject)
        add(kSkatReject);
    return choices;
}

std::uint32_t Skat::ChooseGameDialog(bool skatUntouched, bool allowReject)
{
    BidDialogExtras extras;
    extras.init = [](HWND dialog) { CheckDlgButton(dialog, kGameRadio, BST_CHECKED); };
    // The marks are added to the chosen game after OK. Schwarz and Schneider exclude each other
    // here, so at most one of them is set.
    extras.onOk = [](HWND dialog, std::uint32_t selected) {
        if (IsDlgButtonChecked(dialog, kOpenBox) == BST_CHECKED)
            selected |= kSkatOpen;
        if (IsDlgButtonChecked(dialog, kSchwarzRadio) == BST_CHECKED)
            selected |= kSkatSchwarz;
        else if (IsDlgButtonChecked(dialog, kSchneiderRadio) == BST_CHECKED)
            selected |= kSkatSchneider;
        return selected;
    };
    return TrickGame::ChooseBid(kGameDialog, kBidCombo, GameList(skatUntouched, allowReject), 0, extras);
}

void Skat::LocalBid(unsigned seat)
{
    // The dialogs below handle messages while they are open; the guard marks the game as busy for
    // that time and lets go on every return.
    BusyGuard guard(busy);
    std::uint32_t value = 0;
    switch (BIDROUND) {
    case kSkatBidding:
        value = TrickGame::ChooseBid(kBidDialog, kBidCombo, seat == RESPONDER ? HoldList() : BidList(), 0);
        break;
    case kSkatDecision:
        value = AskYesNoById(kTextTakeSkat) ? kSkatTake : 0;
        break;
    case kSkatGameChoice:
        value = ChooseGameDialog(trumpHand->Count() == 2, ALLOWREJECT);
        break;
    default:
        return; // the user clicks the cards to lay away
    }
    // A mark ticked beside Pass gives extras without a game, which is turned down here; nothing is
    // sent then.
    if (IsAllowedMove(seat, value, 0))
        SubmitBid(seat, value, true);
}

void Skat::OnCardClicked(Card* card)
{
    BusyGuard guard(busy);
    if (TURN != POSITION) {
        ShowTurnStatus(true, true);
        return;
    }
    if (STATUS == kStatePlaying) {
        TrickGame::OnCardClicked(card);
        return;
    }
    if (STATUS != kStateBidding || (BIDROUND != kSkatFirstAway && BIDROUND != kSkatSecondAway))
        return;
    Player* local = GetSeat(POSITION);
    // A waiting move means that a card was clicked but not yet applied. Without that test a quick
    // second click could queue another card for the same phase.
    if (!local || !card || local->FindCardById(card->id) != card || local->MoveCount() > 0)
        return;
    // Unless single clicks play, the first click raises a card and a second click on it lays it
    // away.
    if (!singleClickPlay && local->FirstRaisedCard() != card) {
        local->ToggleRaised(card);
        return;
    }
    card->raised = false;
    SubmitBid(POSITION, card->id, true);
}

// ---- Play

bool Skat::IsOpenSoloist() const
{
    return (GAMEBID & kSkatOpen) != 0 && SOLOIST < kSeats;
}

void Skat::PlayCard(unsigned seat, Card* card)
{
    if (seat >= kSeats || !card)
        return;
    // Tested before the card goes to the table, while the count still tells an opening lead from a
    // later card.
    if (tracker.playedCount == 0)
        LEADER = seat;
    TRICKPOINTS += static_cast<std::uint32_t>(card->points);
    MoveCardToTable(seat, card);
    AfterCardPlayed();
}

void Skat::EndTrick()
{
    const unsigned w = tracker.winnerSeat % kSeats;
    ClearTable();
    // REALTRICKS holds the number of tricks in all games, for no tricks, all tricks and the
    // checks. The seat's own tricks field holds card points outside Null: a trick of ace, ten and
    // king adds 25 there and 1 here.
    ++REALTRICKS[w];
    WINNINGS[w] += TRICKPOINTS;
    Player& taker = *seats[w];
    taker.tricks += (GAMEBID & kSkatNull) ? 1 : TRICKPOINTS;
    if (taker.ShowsTricks())
        taker.RefreshLabel();
    TRICKPOINTS = 0;
    // LeadOrEndHand sets the state tested next, so the skat cannot be credited before this call.
    // The credit brings the points of a Reject game to 120.
    LeadOrEndHand(w);
    // The skat of a Reject game goes with the last trick.
    if (STATUS == kStateHandOver && (GAMEBID & kSkatReject)) {
        for (const HandEntry& entry : trumpHand->Entries())
            WINNINGS[w] += static_cast<std::uint32_t>(entry.card->points);
    }
}

bool Skat::ScoreSuitGame(std::uint32_t& base, std::uint32_t& levels, std::wstring& message) const
{
    const std::wstring name = seats[SOLOIST]->GetName();
    base = (GAMEBID & kSkatGrand) ? kGrandBase : SuitBaseValue(TrumpOf(GAMEBID));
    // One level for the game and one for each matador, then one for each thing achieved or
    // announced. Clubs with 2 played Hand with 95 points has 3 + 1 + 1 = 5 levels and is worth 60.
    levels = MATADORS + 1;
    const std::uint32_t points = WINNINGS[SOLOIST];
    if (GAMEBID & kSkatHand)
        ++levels;
    if (GAMEBID & kSkatOpen)
        ++levels;
    if (REALTRICKS[SOLOIST] == kTricks)
        ++levels;
    if (points >= 90)
        ++levels;
    // An announcement missed ends the game as lost whatever the points. The levels counted up to
    // there stay in the output for ScoreHand, which works out the loss from them.
    if (GAMEBID & kSkatSchwarz) {
        if (REALTRICKS[SOLOIST] < kTricks) {
            message = name + app.GetResString(kTextNoSchwarz);
            return false;
        }
        ++levels;
    }
    if (GAMEBID & kSkatSchneider) {
        if (points < 90) {
            message = name + app.GetResString(kTextNoSchneider);
            return false;
        }
        ++levels;
    }
    // More than half of the 120 points is needed; 60 loses.
    if (points < 61) {
        message = name + app.GetResString(kTextNoGame);
        return false;
    }
    // A won game worth less than the bid is lost too: spades with 1 and 61 points makes 22, which
    // does not cover a bid of 40.
    if (GAMEVALUE > base * levels) {
        message = name + app.GetResString(kTextOnlyScored) + std::to_wstring(base * levels) +
                  app.GetResString(kTextPoints);
        return false;
    }
    message = name + app.GetResString(kTextScored) + std::to_wstring(base * levels) + app.GetResString(kTextPoints);
    return true;
}

void Skat::ScoreHand(std::array<std::int32_t, kSeats>& change, std::wstring& message) const
{
    change.fill(0);
    message.clear();
    if (SOLOIST >= kSeats)
        return;
    const std::wstring name = seats[SOLOIST]->GetName();
    // Capped at 2 to the power of 30, so that the conversion to a signed number and the minus sign
    // cannot overflow.
    const auto value = [](std::uint32_t v) { return static_cast<std::int32_t>(std::min<std::uint32_t>(v, 1u << 30)); };
    if (GAMEBID & kSkatNull) {
        if (REALTRICKS[SOLOIST] == 0) {
            // A Null made still loses when the auction went past its value: 23 does not cover a
            // bid of 24, so the soloist loses 24. Open, it is worth 48 and would cover it.
            if (GAMEVALUE < LASTBID) {
                message = name + app.GetResString(kTextNullTooHigh);
                change[SOLOIST] = -value(LASTBID);
            } else {
                message = name + app.GetResString(kTextMadeNull);
                change[SOLOIST] = value(GAMEVALUE);
            }
        } else {
            message = name + app.GetResString(kTextFailedNull);
            change[SOLOIST] = -value(GAMEVALUE);
        }
        return;
    }
    if (GAMEBID & kSkatReject) {
        // Three equal shares of 120 come first, then a seat with all ten tricks, and only then the
        // search for the fewest points.
        if (WINNINGS[0] == 40 && WINNINGS[1] == 40 && WINNINGS[2] == 40) {
            change[SOLOIST] = 10;
            message = name + app.GetResString(kTextRejectRight);
            return;
        }
        for (unsigned seat = 0; seat < kSeats; ++seat) {
            if (REALTRICKS[seat] == kTricks) {
                change[seat] = -30;
                message = seats[seat]->GetName() + app.GetResString(kTextRejectAll);
                return;
            }
        }
        unsigned fewest = 0;
        for (unsigned seat = 1; seat < kSeats; ++seat) {
            if (WINNINGS[seat] < WINNINGS[fewest])
                fewest = seat;
        }
        bool shared = false;
        for (unsigned seat = 0; seat < kSeats; ++seat) {
            // Ties with the lowest seat found score 10 each: 30, 30 and 60 gives 10 to the first
            // two. A single lowest seat gets 10, or 20 if it took no trick. The message stays
            // empty here, so EndHand shows none.
            if (seat != fewest && WINNINGS[seat] == WINNINGS[fewest]) {
                change[seat] = 10;
                shared = true;
            }
        }
        if (shared)
            change[fewest] = 10;
        else
            change[fewest] = REALTRICKS[fewest] == 0 ? 20 : 10;
        return;
    }
    std::uint32_t base = 0;
    std::uint32_t levels = 0;
    if (ScoreSuitGame(base, levels, message)) {
        change[SOLOIST] = value(base * levels);
        return;
    }
    // A lost game gains one more level for no trick at all or for 30 points or fewer.
    if (REALTRICKS[SOLOIST] == 0) {
        message += L"\n" + name + app.GetResString(kTextSchwarzed);
        ++levels;
    } else if (WINNINGS[SOLOIST] < 31) {
        message += L"\n" + name + app.GetResString(kTextSchneidered);
        ++levels;
    }
    // The loss is at least the bid. Hearts with 1 and 45 points costs 20 after a bid of 18, and 22
    // after a bid of 22.
    change[SOLOIST] = -value(std::max(base * levels, LASTBID));
}

void Skat::EndHand()
{
    if (BIDROUND == kSkatPlaying) {
        std::array<std::int32_t, kSeats> change{};
        std::wstring message;
        ScoreHand(change, message);
        for (unsigned seat = 0; seat < kSeats; ++seat)
            seats[seat]->score += change[seat];
        if (!message.empty())
            ShowMessage(message.c_str());
    }
    RefreshScoresWindow();
    CardGame::EndHand();
}

void Skat::CardPlaces(std::vector<const BaseHand*>& places) const
{
    TrickGame::CardPlaces(places);
    // The framework's list does not cover these two, and without them the skat's cards would be
    // found in no place.
    places.push_back(trumpHand.get());
    places.push_back(laidAway.get());
}

unsigned Skat::MostTricks() const
{
    // The seats' tricks fields hold card points in most games, so the limit is the deck's points
    // and not the ten tricks.
    return kAllPoints;
}

// ---- Saved game

void Skat::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"SKAT");
    CardGame::SaveXml(writer);
    // The four values of a seat go in with its table hand, where LoadXml looks for them under
    // CURRENT.
    SaveTableHands(writer, [&](unsigned seat) {
        writer.WriteUInt(L"ANALYZE", ANALYZE[seat]);
        writer.WriteUInt(L"BIDWANT", BIDWANT[seat]);
        writer.WriteUInt(L"REALTRICKS", REALTRICKS[seat]);
        writer.WriteUInt(L"WINNINGS", WINNINGS[seat]);
    });
    SaveHand(writer, L"SKATHAND", *trumpHand);
    SaveHand(writer, L"LAIDAWAY", *laidAway);
    SaveTaken(writer);
    writer.WriteUInt(L"BIDROUND", BIDROUND);
    writer.WriteUInt(L"GAMEBID", GAMEBID);
    writer.WriteUInt(L"GAMEVALUE", GAMEVALUE);
    writer.WriteUInt(L"LASTBID", LASTBID);
    writer.WriteUInt(L"MATADORS", MATADORS);
    writer.WriteUInt(L"TRICKPOINTS", TRICKPOINTS);
    writer.WriteUInt(L"BIDDER", BIDDER);
    writer.WriteUInt(L"LEADER", LEADER);
    writer.WriteUInt(L"RESPONDER", RESPONDER);
    writer.WriteUInt(L"SOLOIST", SOLOIST);
    writer.WriteBool(L"ALLOWREJECT", ALLOWREJECT);
    writer.EndElement();
}

bool Skat::LoadXml(LwXml& reader)
{
    taken->Clear();
    laidAway->Clear();
    trumpHand->Clear();
    for (auto& hand : tableHands)
        hand->Clear();
    // HAND is used for several piles, so the enclosing element is remembered and decides where the
    // cards go. A HAND outside these elements is skipped.
    enum class Part { None, Current, Skat, LaidAway } part = Part::None;
    bool haveGame = false;
    unsigned seat = 0;
    // The full range is let through at this point; IsReachableDeal is what holds the phase, the
    // seats and the bid to their limits.
    constexpr std::uint32_t kAny = std::numeric_limits<std::uint32_t>::max();
    struct Named {
        const wchar_t* name;
        std::uint32_t* field;
    };
    const Named values[] = {
        {L"BIDROUND", &BIDROUND},   {L"GAMEBID", &GAMEBID},         {L"GAMEVALUE", &GAMEVALUE},
        {L"LASTBID", &LASTBID},     {L"MATADORS", &MATADORS},       {L"TRICKPOINTS", &TRICKPOINTS},
        {L"BIDDER", &BIDDER},       {L"LEADER", &LEADER},           {L"RESPONDER", &RESPONDER},
        {L"SOLOIST", &SOLOIST},
    };
    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"SKAT")) {
            // The work is finished at the closing tag because BIDROUND and GAMEBID, by which the
            // cards are ranked, are written after the hands.
            if (!end)
                continue;
            if (!haveGame)
                return false;
            // The saved faces are not trusted: the declared game ranks the cards.
            RankCards();
            SetGameHeading();
            return true;
        }
        if (StrEqualsIgnoreCase(name, L"CARDGAME")) {
            if (!end) {
                if (!CardGame::LoadXml(reader))
                    return false;
                haveGame = true;
            }
            continue;
        }
        if (StrEqualsIgnoreCase(name, L"CURRENT")) {
            part = end ? Part::None : Part::Current;
            continue;
        }
        if (StrEqualsIgnoreCase(name, L"SKATHAND")) {
            part = end ? Part::None : Part::Skat;
            continue;
        }
        if (StrEqualsIgnoreCase(name, L"LAIDAWAY")) {
            part = end ? Part::None : Part::LaidAway;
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
            Hand* into = part == Part::Current    ? tableHands[seat].get()
                         : part == Part::Skat     ? trumpHand.get()
                         : part == Part::LaidAway ? laidAway.get()
                                                  : nullptr;
            if (!into)
                continue;
            into->Clear();
            if (!into->LoadXml(reader, *deck))
                return false;
            continue;
        }
        if (part == Part::Current) {
            std::array<std::uint32_t, kSeats>* perSeat = nullptr;
            // The index has to come before the seat's hand and values, which go to the seat read
            // last. It is clamped to 0 to 2, so it is fit to index the arrays.
            if (StrEqualsIgnoreCase(name, L"INDEX")) {
                if (const wchar_t* raw = reader.ReadText(L"INDEX"))
                    seat = LwXml::ReadUIntClamped(raw, kSeats - 1, 0);
                continue;
            }
            if (StrEqualsIgnoreCase(name, L"ANALYZE"))
                perSeat = &ANALYZE;
            else if (StrEqualsIgnoreCase(name, L"BIDWANT"))
                perSeat = &BIDWANT;
            else if (StrEqualsIgnoreCase(name, L"REALTRICKS"))
                perSeat = &REALTRICKS;
            else if (StrEqualsIgnoreCase(name, L"WINNINGS"))
                perSeat = &WINNINGS;
            if (perSeat) {
                if (const wchar_t* raw = reader.ReadText(name))
                    (*perSeat)[seat] = LwXml::ReadUIntClamped(raw, kAny, 0);
            }
            continue;
        }
        if (StrEqualsIgnoreCase(name, L"ALLOWREJECT")) {
            if (const wchar_t* raw = reader.ReadText(L"ALLOWREJECT"))
                ALLOWREJECT = std::wcscmp(raw, L"1") == 0;
            continue;
        }
        for (const Named& value : values) {
            if (StrEqualsIgnoreCase(name, value.name)) {
                if (const wchar_t* raw = reader.ReadText(value.name))
                    *value.field = LwXml::ReadUIntClamped(raw, kAny, 0);
                break;
            }
        }
    }
    // The input ended before the closing SKAT tag.
    return false;
}

bool Skat::IsReachableFace(const Card& card) const
{
    std::uint32_t rank = 0;
    std::uint32_t suit = 0;
    FaceIn(BIDROUND == kSkatPlaying ? GAMEBID : 0, card, rank, suit);
    return card.rank == rank && card.suit == suit;
}

bool Skat::IsReachableQueue(unsigned seat) const
{
    if (!TrickGame::IsReachableQueue(seat))
        return false;
    const Player& player = *seats[seat];
    // Just the front move can be judged, since a later one depends on the phase the first leads
    // to. Outside bidding the base class's checks are enough.
    if (STATUS != kStateBidding || player.MoveCount() == 0)
        return true;
    MoveRecord record;
    std::memcpy(&record, player.MoveAt(0), sizeof(record));
    return IsAllowedMove(seat, record.bid, record.cardId);
}

bool Skat::IsReachable() const
{
    // The deal is checked first: it tests the seat numbers before anything is indexed by them, and
    // a failure stops the base class's checks from running.
    return IsReachableDeal() && TrickGame::IsReachable();
}

bool Skat::IsReachableDeal() const
{
    if (cardsPerDeal != kCardsPerDeal || deck->Count() != 0 || BIDROUND > kSkatPlaying)
        return false;
    if (BIDDER >= kSeats || RESPONDER >= kSeats || LEADER >= kSeats || SOLOIST > kSeats)
        return false;
    if (TURN >= kSeats || DEALER >= kSeats)
        return false;
    const bool playing = BIDROUND == kSkatPlaying;
    // Phases and states that go together.
    switch (STATUS) {
    case kStateBidding:
        if (BIDROUND == kSkatPassedOut || playing || DELAY > kComputerDelayTicks)
            return false;
        break;
    case kStateBidsMade:
        if (BIDROUND != kSkatDecision && BIDROUND != kSkatPassedOut && !playing)
            return false;
        if (DELAY > kTrickPauseTicks)
            return false;
        break;
    case kStatePlaying:
    case kStateTrickComplete:
    case kStateHandOver:
        if (!playing)
            return false;
        break;
    case kStateGameOver:
        break;
    default:
        return false;
    }
    if (LASTBID != 0 && !IsBidValue(LASTBID))
        return false;
    // ApplyBidderBid closes Reject with the first number, so the two cannot stand together.
    if (ALLOWREJECT && LASTBID != 0)
        return false;
    const bool afterBidding = BIDROUND != kSkatBidding;
    // A soloist exists exactly from the end of the auction on; 3 stands for none.
    if (afterBidding != (SOLOIST < kSeats))
        return false;
    if (BIDROUND == kSkatBidding) {
        // In the auction the turn is with one of the two contenders, who must be different seats.
        if (GAMEBID != 0 || TURN != (TURN == RESPONDER ? RESPONDER : BIDDER) || BIDDER == RESPONDER)
            return false;
        // The dealer enters as bidder and is not made responder.
        if (RESPONDER == DEALER)
            return false;
    } else if (STATUS != kStateGameOver && BIDROUND != kSkatPassedOut && STATUS == kStateBidding &&
               TURN != SOLOIST) {
        return false;
    }
    // The skat: two cards until it is taken.
    const std::size_t skat = trumpHand->Count();
    const std::size_t away = laidAway->Count();
    // Skat and laid-away cards make two in all: 2 and 0 before the exchange, 0 and 2 after it, and
    // 1 and 1 only between two single cards.
    if (skat + away != 2 || (skat != 2 && skat != 0 && !(BIDROUND == kSkatSecondAway && skat == 1)))
        return false;
    if (BIDROUND <= kSkatDecision && skat != 2)
        return false;
    if (BIDROUND == kSkatFirstAway && skat != 2)
        return false;
    if (BIDROUND == kSkatSecondAway && skat != 1)
        return false;
    if (skat != 2 && ALLOWREJECT)
        return false;
    // The game declared: one game the soloist could name, the values it sets.
    if (playing) {
        if (!IsOneGame(GAMEBID) || (GAMEBID & ~(kSkatKinds | kGameExtras | kSkatHand)) != 0)
            return false;
        if ((GAMEBID & kSkatHand) && skat != 2)
            return false;
        if ((GAMEBID & kSkatNull) && skat != 2)
            return false;
        if ((GAMEBID & kSkatReject) && !ALLOWREJECT)
            return false;
        const std::uint32_t value = (GAMEBID & kSkatNull)     ? ((GAMEBID & kSkatOpen) ? kNullOpenValue : kNullValue)
                                    : (GAMEBID & kSkatReject) ? kRejectValue
                                                              : LASTBID;
        if (GAMEVALUE != value || tracker.trumpSuit != TrumpOf(GAMEBID))
            return false;
        // The matadors were counted at the declaration, before a card was played.
        const unsigned most = (GAMEBID & (kSkatNull | kSkatReject)) ? 0 : (GAMEBID & kSkatGrand) ? 4 : 11;
        // CountMatadors finds at least one in a suit game or Grand, so 0 there is refused; Null
        // and Reject must have 0.
        if (MATADORS > most || (most > 0 && MATADORS == 0))
            return false;
    } else if (GAMEVALUE != 0 || MATADORS != 0 || tracker.trumpSuit != kSuitNone) {
        return false;
    }
    // Tricks: three cards each, the points they carried.
    const std::size_t closed = taken->Count() / kSeats;
    // Unsigned sums of the seats' values are compared with the cards really taken, so tricks or
    // points moved to a seat without cards behind them show up.
    std::uint32_t tricks = 0;
    std::uint32_t points = 0;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        tricks += REALTRICKS[seat];
        points += WINNINGS[seat];
        if (REALTRICKS[seat] > kTricks)
            return false;
    }
    if (taken->Count() % kSeats != 0 || tricks != closed || closed > kTricks || (!playing && closed != 0))
        return false;
    if ((STATUS == kStateHandOver) != (closed == kTricks) && STATUS != kStateGameOver)
        return false;
    std::uint32_t takenPoints = 0;
    for (const HandEntry& entry : taken->Entries())
        takenPoints += static_cast<std::uint32_t>(entry.card->points);
    for (const HandEntry& entry : laidAway->Entries())
        takenPoints += static_cast<std::uint32_t>(entry.card->points);
    std::uint32_t skatPoints = 0;
    for (const HandEntry& entry : trumpHand->Entries())
        skatPoints += static_cast<std::uint32_t>(entry.card->points);
    // Only a finished Reject game has the skat's points in WINNINGS; in other games cards still in
    // the skat belong to nobody's sum.
    const bool skatCredited = playing && (GAMEBID & kSkatReject) && closed == kTricks;
    if (points != takenPoints + (skatCredited ? skatPoints : 0))
        return false;
    for (std::size_t i = 0; i < deck->StoredCount(); ++i) {
        const Card& card = *deck->StoredCard(i);
        if (card.points != CardPoints(card))
            return false;
    }
    std::size_t onTable = 0;
    std::uint32_t tablePoints = 0;
    for (unsigned seat = 0; seat < kSeats; ++seat) {
        const Player& player = *seats[seat];
        const std::size_t here = tableHands[seat]->Count();
        onTable += here;
        if (here > 1)
            return false;
        if (const Card* card = tableHands[seat]->FirstCard())
            tablePoints += static_cast<std::uint32_t>(card->points);
        // After four tricks a seat that has played to the fifth holds 5 cards, with 1 on the table
        // and 4 closed.
        if (player.Count() + here + closed != kCardsPerDeal)
            return false;
        if (player.ShowsTricks() != (playing && STATUS != kStateBidsMade))
            return false;
        // The user's cards face up, the others' face down but an Open soloist's.
        const bool shown = seat == POSITION || (playing && (GAMEBID & kSkatOpen) && seat == SOLOIST);
        if (player.force != (shown ? kForceFaces : kForceBacks))
            return false;
    }
    if (TRICKPOINTS != tablePoints)
        return false;
    // In these states no trick is open, so neither the table nor the tracker may hold a card.
    if (!playing || STATUS == kStateBidsMade || STATUS == kStateHandOver || STATUS == kStateGameOver) {
        if (onTable != 0 || tracker.playedCount != 0)
            return false;
        if (!playing) {
            // Before the declaration every card keeps its printed face, so
            // the counters are the deal's.
            for (std::uint32_t suit = 0; suit < PlayTracker::kSuits; ++suit) {
                for (std::uint32_t rank = 0; rank < PlayTracker::kRanks; ++rank) {
                    std::uint32_t want = 0;
                    for (std::size_t i = 0; i < deck->StoredCount(); ++i) {
                        const Card& card = *deck->StoredCard(i);
                        want += card.suit == suit && card.rank == rank ? 1 : 0;
                    }
                    // Nothing has been played yet, so each counter must equal the number of cards
                    // in the deck with that face.
                    if (tracker.unseen[suit][rank] != want)
                        return false;
                }
            }
            return true;
        }
    }
    if (STATUS == kStateTrickComplete && onTable != kSeats)
        return false;
    if (STATUS == kStatePlaying && onTable >= kSeats)
        return false;
    // TURN moves one seat on with each card until the trick is full: TURN 0 with two cards down
    // gives leader 1. In a full trick TURN is still the last player's seat, and the next one led.
    const unsigned leader = STATUS == kStateTrickComplete
                                ? (TURN + 1) % kSeats
                                : (TURN + kSeats - static_cast<unsigned>(onTable)) % kSeats;
    // Compared only with a card on the table, since PlayCard sets LEADER with the first card and
    // it names the last trick's leader until then.
    if (onTable > 0 && LEADER != leader)
        return false;
    // The two cards never played, in the skat or laid away, stay counted.
    return IsReachableTrick(leader, onTable, closed, std::vector<const BaseHand*>{trumpHand.get(), laidAway.get()});
}
