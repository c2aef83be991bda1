#include "framework/CardGame.h"

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/GameConnection.h"
#include "framework/GameTexts.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "lib/LwHTML2RTF.h"
#include "lib/LwHelpers.h"
#include "lib/LwStatusBar.h"
#include "lib/LwSystemLibrary.h"
#include "lib/LwWindowHelpers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

using namespace LwLibrary;

namespace {

constexpr int kNoRulesPage = 9201;
constexpr UINT kCardSoundResource = 9200;

void WriteU32(std::uint8_t* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t ReadU32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void CopyText(const std::wstring& text, wchar_t* buffer, std::size_t size)
{
    if (buffer)
        StrCopyTruncated(text.c_str(), buffer, size);
}

// A seat's queue of moves, taken out and put back in the same order.
std::vector<MoveBuffer> TakeQueuedMoves(Player& seat)
{
    std::vector<MoveBuffer> moves;
    while (seat.MoveCount() > 0) {
        MoveBuffer move{};
        std::memcpy(move.data(), seat.FrontMove(), kMoveBufferBytes);
        moves.push_back(move);
        seat.PopMove();
    }
    return moves;
}

void EmptyQueue(Player& seat)
{
    while (seat.MoveCount() > 0)
        seat.PopMove();
}

} // namespace

// ---- Frames

void WriteFrameHeader(std::uint8_t* frame, const FrameHeader& header)
{
    WriteU32(frame, header.marker);
    frame[4] = static_cast<std::uint8_t>(header.length);
    frame[5] = static_cast<std::uint8_t>(header.length >> 8);
    frame[6] = static_cast<std::uint8_t>(header.type);
    frame[7] = static_cast<std::uint8_t>(header.type >> 8);
}

FrameHeader ReadFrameHeader(const std::uint8_t* frame)
{
    FrameHeader header;
    header.marker = ReadU32(frame);
    header.length = static_cast<std::uint16_t>(frame[4] | frame[5] << 8);
    header.type = static_cast<std::uint16_t>(frame[6] | frame[7] << 8);
    return header;
}

GameConnection::~GameConnection() = default;

// ---- Construction

CardGame::CardGame(UINT internalNameId, LwStatusBar* statusBar_, unsigned seatCount_, unsigned cardsPerDeal_,
                   unsigned dealsPerGame_, HWND mainWindow, UINT makerId, UINT displayNameId,
                   const CardRenderer* renderer_)
    : app(internalNameId, makerId, displayNameId, mainWindow), renderer(renderer_), random(), connection(nullptr),
      statusBar(statusBar_), deck(), seats(seatCount_), seatAlign(4, 0), seatLabelOffset(4, 0),
      seatHandOffset(4, 0), tracker(seatCount_), tricksHeading(app.GetResString(kTextTricksHeading)),
      sortOrder(0), textColour(0), cardsPerDeal(cardsPerDeal_), DEALER(0), seatCount(seatCount_), POSITION(0),
      TURN(0), DELAY(0), GAME(0), dealsPerGame(dealsPerGame_), STATUS(kStateIdle), restored(false),
      mayStartGames(true), busy(false), lowestWins(false), singleClickPlay(false), partnerships(false),
      scoresWindow(nullptr), tricksWindow(nullptr), computerDelay(0), soundOn(true), trackComputerScores(true)
{
    // The draw is made with or without seats, so that every game's
    // generator starts its sequence alike.
    const std::uint32_t first = random.Next(seatCount);
    DEALER = seatCount > 0 ? first : 0;
    deck = std::make_unique<Deck>(renderer, &app, this);
}

CardGame::~CardGame()
{
    connection = nullptr;
    scoresWindow = nullptr;
    tricksWindow = nullptr;
    for (unsigned i = 0; i < seatCount && i < seats.size(); ++i)
        seats[i].reset();
    seats.clear();
    deck.reset();
}

NullCardGame::NullCardGame(LwStatusBar* statusBar, const CardRenderer* renderer)
    : CardGame(0, statusBar, 0, 0, 0, nullptr, 0, 0, renderer)
{
}

NullCardGame::~NullCardGame() = default;

// ---- The virtual interface

bool CardGame::QuitGame()
{
    BusyGuard guard(busy);
    if (IsGameInProgress() && !AskYesNoById(kTextQuitQuestion))
        return false;
    ResetGame();
    return true;
}

bool CardGame::ConfirmNewGame(bool skipPrompt)
{
    BusyGuard guard(busy);
    if (!mayStartGames)
        return false;
    if (IsGameInProgress()) {
        DELAY = 0; // a click on the table cuts the pause short
        return false;
    }
    if (!skipPrompt) {
        const std::wstring question = std::wstring(app.GetResString(kTextStartQuestion)) + GetDisplayName() + L"?";
        if (!AskYesNo(question.c_str()))
            return false;
    }
    return true;
}

bool CardGame::IsGameInProgress() const
{
    return (STATUS & kInProgressMask) != 0;
}

bool CardGame::IsBusy() const
{
    return busy;
}

const wchar_t* CardGame::GetDisplayName() const
{
    return app.GetDisplayName().c_str();
}

unsigned CardGame::GetPlayerCount() const
{
    return seatCount;
}

int CardGame::GetRulesResourceId() const
{
    return kNoRulesPage;
}

void CardGame::MakeComputerPlayer(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player)
        return;
    player->SetName(L"");
    player->isComputer = true;
    player->GetLabel().Show(false);
}

void CardGame::HandleOnlineMessage(std::uint16_t type, const std::uint8_t* payload, std::size_t length)
{
    if (!payload)
        return;
    switch (type) {
    case kMsgStartHand:
        if (length < 1)
            return;
        if (payload[0] != 0)
            FinishEndingGame();
        StartHand(payload[0] != 0, true);
        break;
    case kMsgMove: {
        // Only a record of this game's own layout: any other length is no
        // move a program of this game could have sent.
        if (length != MoveRecordLength())
            return;
        const unsigned seat = MoveRecordSeat(payload);
        // Our own moves are queued when they are made, and computer seats
        // are played by every client itself: only a remote person's record
        // is taken, on the seat it names.
        if (seat >= seatCount || !IsRemotePersonSeat(MoveRecordSender(payload)))
            return;
        seats[seat]->QueueMove(payload, length);
        break;
    }
    default:
        break;
    }
}

void CardGame::FinishEndingGame()
{
    // The host starts a new game once its own has ended, and this side may
    // not have got there yet: its last trick still on the table, the hand
    // not scored, the end not shown. Those steps run now, as its ticks
    // would run them, so that its end box and its hall of fame are not
    // lost. A host that reset a table out of step starts a new game while
    // this side is in the middle of one: it has no end to reach, and starts
    // the new game from the generator and the dealer as they were (a deal
    // made on the way is taken back).
    if (!connection || mayStartGames || busy || fault_ != TableFault::None)
        return;
    auto closing = [this] { return STATUS == kStateTrickComplete || STATUS == kStateHandOver; };
    if (!closing() && STATUS != kStateGameOver)
        return;
    LwRandom before;
    before.CopyStateFrom(random);
    const unsigned dealerBefore = DEALER;
    // Each step moves on (a trick, a hand); the cap only guards a game
    // whose step does not.
    constexpr int kMostSteps = 64;
    for (int step = 0; step < kMostSteps && closing() && fault_ == TableFault::None; ++step) {
        DELAY = 0;
        Tick();
    }
    if (STATUS != kStateGameOver || fault_ != TableFault::None) {
        random.CopyStateFrom(before);
        if (DEALER != dealerBefore) {
            if (Player* dealer = GetSeat(DEALER))
                dealer->ClearDealer();
            DEALER = dealerBefore;
            if (Player* dealer = GetSeat(DEALER))
                dealer->SetDealer();
        }
        return;
    }
    DELAY = 0;
    Tick(); // EndGame: the hall of fame and the end box, once
}

void CardGame::SetCardBack(const int* design)
{
    if (design && renderer && *renderer)
        (*renderer)->SetBackDesign(*design);
}

void CardGame::SetHallOfFameDirectory(const wchar_t* folder)
{
    hallOfFameFolder = folder ? folder : L"";
}

void CardGame::SetTrackComputerScores(bool track)
{
    trackComputerScores = track;
}

void CardGame::SetDataDirectory(const wchar_t* folder)
{
    dataFolder = folder ? folder : L"";
}

void CardGame::SetPlayer(unsigned seat, const wchar_t* name, bool isComputer)
{
    Player* player = GetSeat(seat);
    if (!player)
        return;
    player->SetName(name ? name : L"");
    player->isComputer = isComputer;
    player->GetLabel().Show(true);
}

void CardGame::SetPosition(unsigned seat)
{
    if (seat < seatCount)
        POSITION = seat;
}

void CardGame::ShowRules(LwHTML2RTF& view)
{
    const std::wstring text = ReadRcDataText(app.GetResourceModule(), static_cast<UINT>(GetRulesResourceId()));
    view.SetText(text.c_str());
}

void CardGame::SetScoresWindow(HWND window)
{
    scoresWindow = window;
}

void CardGame::SetTricksWindow(HWND window)
{
    tricksWindow = window;
}

void CardGame::SeedRandom(unsigned seed)
{
    random.Seed(seed);
}

void CardGame::SetSingleClickPlay(bool single)
{
    singleClickPlay = single;
}

void CardGame::SetConnection(GameConnection* value)
{
    // The table left, or another connection: whatever a host sent before
    // holds no more. A block that came while this side was only seated
    // (connected to nothing yet) is for the table it now starts at.
    if (value == nullptr || (connection != nullptr && value != connection)) {
        hostOptions_.clear();
        hostOptionsArrived_ = false;
    }
    awaitingHostOptions_ = false;
    connection = value;
    mayStartGames = value == nullptr;
}

void CardGame::SetSortOrder(unsigned order)
{
    sortOrder = order;
    if (Player* local = GetSeat(POSITION))
        local->Sort(order);
}

void CardGame::SetSoundEnabled(bool on)
{
    soundOn = on;
}

void CardGame::SetComputerDelay(unsigned ticks)
{
    computerDelay = ticks;
}

void CardGame::DrawScores(HDC dc, const RECT& rect)
{
    DrawColumns(dc, rect, app.GetResString(kTextScoreHeading), false);
}

void CardGame::DrawTricks(HDC dc, const RECT& rect)
{
    DrawColumns(dc, rect, tricksHeading.c_str(), true);
}

void CardGame::Tick()
{
    if (busy)
        return;
    BusyGuard guard(busy);

    if (fault_ != TableFault::None) {
        UINT text = kTextConnectionLost;
        if (fault_ == TableFault::OutOfStep)
            text = kTextOutOfStep;
        else if (fault_ == TableFault::BadSeed)
            text = kTextBadSeed;
        ResetGame();
        ShowMessageById(text);
        return;
    }

    if (DELAY > 0)
        --DELAY;
    if (DELAY > 0)
        return;

    switch (STATUS) {
    case kStateBidding:
    case kStatePlaying: {
        const unsigned seat = TURN;
        Player* player = GetSeat(seat);
        if (!player)
            break;
        const bool bidding = STATUS == kStateBidding;
        // A queued move comes first: one just submitted is applied now, and
        // one that arrived early waits here until its seat's turn.
        if (player->MoveCount() > 0) {
            if (bidding)
                ApplyQueuedBid(seat);
            else
                ApplyQueuedPlay(seat);
        } else if (seat == POSITION) {
            if (bidding)
                LocalBid(seat);
            else
                LocalPlay(seat);
        } else if (player->isComputer) {
            if (bidding)
                ComputerBid(seat);
            else
                ComputerPlay(seat);
        }
        // Otherwise a remote person's seat: wait for the move frame.
        break;
    }
    case kStateBidsMade:
        EndBidding();
        break;
    case kStateTrickComplete:
        EndTrick();
        break;
    case kStateHandOver:
        EndHand();
        break;
    case kStateGameOver:
        EndGame();
        break;
    case kStateFinished:
        OfferNewGame();
        break;
    default:
        break; // idle, saved, and the smart-card games' own states
    }
}

void CardGame::OnCommand(int) {}

bool CardGame::CreateOptionsPage(HWND)
{
    return false;
}

void CardGame::StartHand(bool newGame, bool fromNetwork)
{
    if (!fromNetwork && newGame)
        SendStartHand(newGame);
    STATUS = kStateIdle;
    // Dealt by whatever road: a guest no longer waits for the first deal.
    awaitingHostOptions_ = false;
    // At a guest the host's options hold for every deal, also one whose
    // block came during the hand before, and whatever the guest chose for
    // itself meanwhile.
    if (connection && !mayStartGames && !hostOptions_.empty())
        UseOptionsBlock(hostOptions_.data(), hostOptions_.size());
    if (seatCount > 0) {
        if (Player* old = GetSeat(DEALER))
            old->ClearDealer();
        DEALER = (DEALER + 1) % seatCount;
        if (Player* dealer = GetSeat(DEALER))
            dealer->SetDealer();
        TURN = (DEALER + 1) % seatCount;
    }
    if (newGame) {
        GAME = 1;
        for (auto& seat : seats) {
            if (seat)
                seat->score = 0;
        }
        RefreshScoresWindow();
    }
    RefreshTricksWindow();

    deck->Clear();
    // One layout for the whole shuffle, not one per card.
    ShuffleHandEntries(*deck, random);

    tracker.Reset();
    tracker.NoteDeck(*deck);

    // At an online table each client deals the next hand on its own, so a
    // remote player's first move of this hand may already be here; the old
    // hand's moves were popped when its last trick ended.
    const bool keepMoves = connection != nullptr;
    for (auto& seat : seats) {
        if (!seat)
            continue;
        std::vector<MoveBuffer> early;
        if (keepMoves)
            early = TakeQueuedMoves(*seat);
        seat->Clear();
        seat->ClearTricks();
        EmptyQueue(*seat);
        for (const auto& move : early)
            seat->QueueMove(move.data(), move.size());
    }

    if (seatCount == 0)
        return;
    unsigned seat = (DEALER + 1) % seatCount;
    for (unsigned dealt = 0; dealt < cardsPerDeal * seatCount; ++dealt) {
        Card* card = deck->DealCard();
        if (!card)
            break; // the deck ran out: a short deal, never a null card
        if (Player* player = GetSeat(seat))
            player->AddCard(card);
        seat = (seat + 1) % seatCount;
    }
}

void CardGame::Deal(bool newGame)
{
    StartHand(newGame, false);
}

void CardGame::StartOnlineGame(unsigned seed, bool isHost)
{
    if (connection && seed == 0) {
        // Without the server's seed every client would deal from its own
        // clock: nobody deals, and the next tick tells the user.
        mayStartGames = false;
        fault_ = TableFault::BadSeed;
        return;
    }
    const std::vector<std::uint8_t> block = GetOptionsBlock();
    awaitingHostOptions_ = false;
    if (isHost) {
        // The others deal only once they have the host's options, so the
        // block goes out before the first deal.
        hostOptions_.clear();
        hostOptionsArrived_ = false;
        if (!block.empty())
            SendOptions(block.data(), block.size());
        DealOnlineGame(seed, true);
        return;
    }
    if (connection && !block.empty() && !hostOptionsArrived_) {
        pendingSeed_ = seed;
        awaitingHostOptions_ = true;
        mayStartGames = false;
        return;
    }
    // Offline, or the block came first.
    hostOptionsArrived_ = false;
    DealOnlineGame(seed, isHost);
}

void CardGame::DealOnlineGame(unsigned seed, bool isHost)
{
    if (seed != 0) {
        random.Seed(seed);
        if (Player* old = GetSeat(DEALER))
            old->ClearDealer();
        const std::uint32_t drawn = random.Next(seatCount);
        DEALER = seatCount > 0 ? drawn : 0;
        if (Player* dealer = GetSeat(DEALER))
            dealer->SetDealer();
    }
    mayStartGames = isHost;
    StartHand(true, true);
}

void CardGame::ResetGame()
{
    SetPane(0, L"");
    SetPane(1, L"");
    SetPane(2, L"");
    deck->Show(false);
    for (auto& seat : seats) {
        if (!seat)
            continue;
        seat->score = 0;
        seat->ClearTricks();
        seat->Show(false);
        seat->GetLabel().Show(false);
        // Nothing queued survives a reset: StartHand keeps queued moves at an
        // online table.
        EmptyQueue(*seat);
    }
    RefreshScoresWindow();
    RefreshTricksWindow();
    STATUS = kStateIdle;
    // A pause of the game reset is over with it: the next game would start
    // inside it.
    DELAY = 0;
    fault_ = TableFault::None;
    // No first deal waits any more; the host's options stay for its next game.
    awaitingHostOptions_ = false;
    hostOptionsArrived_ = false;
}

void CardGame::Pause()
{
    busy = true;
}

void CardGame::LayoutHands(const RECT& area)
{
    deck->Layout(area);
    for (auto& seat : seats) {
        if (seat)
            seat->Layout(area);
    }
}

void CardGame::LayoutTable(int) {}

void CardGame::LoadOptions() {}

void CardGame::Resume()
{
    busy = false;
}

void CardGame::OnRightClick() {}

void CardGame::CommitOptionsPage() {}

void CardGame::OnCardClicked(Card*) {}

void CardGame::SetColours(const COLORREF* text, const COLORREF* back)
{
    if (text)
        textColour = *text;
    for (auto& seat : seats) {
        if (seat)
            seat->SetColours(text, back);
    }
}

bool CardGame::ApplyRemoteOptions(const std::uint8_t* block, std::size_t length)
{
    const std::vector<std::uint8_t> own = GetOptionsBlock();
    if (!block || own.empty() || length != own.size())
        return false; // no block this game could have sent
    if (IsGameInProgress()) {
        // Not in the middle of a hand: every program deals the next one
        // with it (StartHand), so nothing changes now.
        hostOptions_.assign(block, block + length);
        return false;
    }
    const BlockUse use = UseOptionsBlock(block, length);
    if (use == BlockUse::Refused)
        return false;
    hostOptions_.assign(block, block + length);
    if (awaitingHostOptions_) {
        awaitingHostOptions_ = false;
        DealOnlineGame(pendingSeed_, false);
    } else {
        hostOptionsArrived_ = true;
    }
    return use == BlockUse::Changed;
}

void CardGame::ShowOptionsPage(bool, bool) {}

void CardGame::ShowTable()
{
    for (auto& seat : seats) {
        if (seat)
            seat->GetLabel().Show(true);
    }
    if (dealsPerGame > 1) {
        const std::wstring text = std::wstring(app.GetResString(kTextDeal)) + std::to_wstring(GAME) +
                                  app.GetResString(kTextOf) + std::to_wstring(dealsPerGame);
        SetPane(0, text);
    }
    // The busy flag is left to whoever set it: the shell's New command
    // resumes the game itself.
}

void CardGame::GetCardCountText(wchar_t* buffer, std::size_t size, const BaseHand& hand) const
{
    const std::size_t count = hand.Count();
    CopyText(std::to_wstring(count) + app.GetResString(count == 1 ? kTextCard : kTextCards), buffer, size);
}

void CardGame::GetScoreText(wchar_t* buffer, std::size_t size, const Player& player) const
{
    CopyText(app.GetResString(kTextScoreColon) + std::to_wstring(player.score), buffer, size);
}

void CardGame::GetScoreTricksText(wchar_t* buffer, std::size_t size, const Player& player) const
{
    CopyText(app.GetResString(kTextScoreColon) + std::to_wstring(player.score) + L" - " +
                 app.GetResString(kTextTricksColon) + std::to_wstring(player.tricks),
             buffer, size);
}

bool CardGame::IsSeatActive(unsigned) const
{
    return true;
}

void CardGame::ShowTurnStatus(bool isLead, bool asMessage)
{
    const Player* player = GetSeat(TURN);
    const bool bidding = STATUS == kStateBidding;
    const bool playing = STATUS == kStatePlaying;
    if (!player || (!bidding && !playing)) {
        if (!asMessage)
            SetPane(1, L"");
        return;
    }
    const bool leading = playing && isLead && tracker.playedCount == 0;
    if (TURN == POSITION) {
        const UINT id = bidding ? kTextYourBid : (leading ? kTextYourLead : kTextYourPlay);
        if (asMessage)
            ShowMessageById(id);
        else
            SetPane(1, app.GetResString(id));
        return;
    }
    const UINT tail = bidding ? kTextTheirBid : (leading ? kTextTheirLead : kTextTheirPlay);
    const std::wstring text = app.GetResString(kTextItIs) + player->GetName() + app.GetResString(tail);
    if (asMessage)
        ShowMessage(text.c_str());
    else
        SetPane(1, text);
}

void CardGame::RefreshTurnStatus()
{
    ShowTurnStatus(false, false);
}

void CardGame::ComputerBid(unsigned) {}

void CardGame::ComputerPlay(unsigned) {}

void CardGame::EndBidding()
{
    STATUS = kStatePlaying;
}

void CardGame::EndHand()
{
    ++GAME;
    SetPane(1, L"");
    SetPane(2, L"");
    if (dealsPerGame != 0 && GAME > dealsPerGame) {
        GAME = 0;
        SetPane(0, app.GetResString(kTextGameFinished));
        STATUS = kStateGameOver;
        return;
    }
    Deal(false);
}

void CardGame::OfferNewGame()
{
    SetPane(1, app.GetResString(kTextGameFinished));
    STATUS = kStateIdle;
    // A guest of an online table waits for the host's start-of-hand frame.
    if (mayStartGames && AskYesNoById(kTextNewGameQuestion))
        StartHand(true, false);
}

void CardGame::EndTrick() {}

void CardGame::LocalBid(unsigned) {}

void CardGame::EndGame()
{
    CheckHighScores();
}

void CardGame::LocalPlay(unsigned) {}

void CardGame::PlayCard(unsigned, Card*) {}

void CardGame::ApplyQueuedBid(unsigned) {}

void CardGame::ApplyQueuedPlay(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->MoveCount() == 0)
        return;
    MoveRecord record;
    std::memcpy(&record, player->FrontMove(), sizeof(record));
    // A play of a card the seat holds and the rules allow now; anything
    // else is refused (and the seat is asked again, or the table is out of
    // step).
    Card* card = record.kind == kMovePlay ? player->FindCardById(record.cardId) : nullptr;
    if (!card || !IsLegalPlay(seat, *card)) {
        RefuseMove(seat);
        return;
    }
    card->isUp = record.faceUp != 0;
    PlayCard(seat, card); // the record stays queued until the trick ends
}

namespace {

MoveBuffer ToBuffer(const MoveRecord& record)
{
    MoveBuffer buffer{};
    std::memcpy(buffer.data(), &record, sizeof(record));
    return buffer;
}

} // namespace

void CardGame::SubmitBid(unsigned seat, std::uint32_t bid, bool send)
{
    MoveRecord record{};
    record.bid = bid;
    record.seat = static_cast<std::uint8_t>(seat);
    record.kind = kMoveBid;
    SubmitMoveRecord(ToBuffer(record), send);
}

void CardGame::SubmitPlay(unsigned seat, Card* card, bool send)
{
    MoveRecord record{};
    if (card) {
        record.cardId = card->id;
        record.faceUp = card->isUp ? 1 : 0;
    }
    record.seat = static_cast<std::uint8_t>(seat);
    record.kind = kMovePlay;
    SubmitMoveRecord(ToBuffer(record), send);
}

void CardGame::AdvanceTurn(bool isLead)
{
    if (seatCount > 0)
        SetTurn((TURN + 1) % seatCount, isLead);
}

void CardGame::SetTurn(unsigned seat, bool isLead)
{
    Player* player = GetSeat(seat);
    if (!player)
        return;
    TURN = seat;
    ShowTurnStatus(isLead, false);
    if (player->isComputer)
        DELAY = computerDelay;
}

// ---- The games' hooks

bool CardGame::IsLegalPlay(unsigned, const Card&) const
{
    return true;
}

std::size_t CardGame::MoveRecordLength() const
{
    return sizeof(MoveRecord);
}

std::size_t CardGame::MoveRecordSeatOffset() const
{
    return offsetof(MoveRecord, seat);
}

unsigned CardGame::MoveRecordSender(const std::uint8_t* record) const
{
    return MoveRecordSeat(record);
}

std::vector<std::uint8_t> CardGame::GetOptionsBlock() const
{
    return {};
}

CardGame::BlockUse CardGame::UseOptionsBlock(const std::uint8_t*, std::size_t)
{
    return BlockUse::Refused;
}

void CardGame::CardPlaces(std::vector<const BaseHand*>& places) const
{
    places.push_back(deck.get());
    for (const auto& seat : seats)
        places.push_back(seat.get());
}

bool CardGame::IsUsersTurnAtClick()
{
    if (STATUS != kStatePlaying)
        return false;
    if (TURN != POSITION) {
        ShowTurnStatus(false, true);
        return false;
    }
    return true;
}

Player& CardGame::MakeSeat(unsigned seat)
{
    seats[seat] = std::make_unique<Player>(renderer, &app, this);
    Player& player = *seats[seat];
    player.SetTooltipCallback(&CardGame::CardCountTooltipCallback);
    TextWindow& label = player.GetLabel();
    label.tooltipCallback = &CardGame::HandTooltipCallback;
    label.callbackContext = this;
    label.callbackArgument = &player;
    return player;
}

void CardGame::HoldLayouts(bool hold)
{
    std::vector<const BaseHand*> places;
    CardPlaces(places);
    for (const BaseHand* place : places)
        const_cast<BaseHand*>(place)->HoldLayout(hold);
}

// ---- Loop helpers

bool CardGame::AllSeatsHaveMoved() const
{
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        if (IsSeatActive(seat) && (!seats[seat] || seats[seat]->MoveCount() == 0))
            return false;
    }
    return true;
}

void CardGame::SendStartHand(bool newGame)
{
    const std::uint8_t payload = newGame ? 1 : 0;
    SendFrame(kMsgStartHand, &payload, 1);
}

void CardGame::SendOptions(const std::uint8_t* block, std::size_t length)
{
    SendFrame(kMsgGameOptions, block, length);
}

bool CardGame::SendFrame(std::uint16_t type, const std::uint8_t* payload, std::size_t length)
{
    if (!connection)
        return true;
    if (length > kMaxFramePayload || (length > 0 && !payload))
        return false; // no such frame can be built; nothing went out
    std::uint8_t* frame = connection->SendBuffer();
    bool sent = false;
    if (frame) {
        FrameHeader header;
        header.marker = connection->GetFrameMarker();
        header.length = static_cast<std::uint16_t>(length);
        header.type = type;
        WriteFrameHeader(frame, header);
        if (length > 0)
            std::memcpy(frame + kFrameHeaderSize, payload, length);
        sent = connection->Send(frame);
    }
    // The others would wait for ever for a frame that never came: the
    // table is lost, and the next tick resets the game and says so.
    if (!sent)
        fault_ = TableFault::ConnectionLost;
    return sent;
}

unsigned CardGame::MoveRecordSeat(const std::uint8_t* record) const
{
    const std::size_t offset = MoveRecordSeatOffset();
    return record && offset < kMoveBufferBytes ? record[offset] : seatCount;
}

void CardGame::SubmitMoveRecord(const MoveBuffer& record, bool send)
{
    Player* player = GetSeat(MoveRecordSeat(record.data()));
    const std::size_t length = std::min(MoveRecordLength(), kMoveBufferBytes);
    if (!player)
        return;
    player->QueueMove(record.data(), length);
    if (send)
        SendFrame(kMsgMove, record.data(), length);
}

void CardGame::RefuseMove(unsigned seat)
{
    Player* player = GetSeat(seat);
    if (!player || player->MoveCount() == 0)
        return;
    // Every program applies the same records through the same checks: a
    // record from another program that this one refuses means the two no
    // longer agree.
    if (IsRemotePersonSeat(MoveRecordSender(player->FrontMove())))
        fault_ = TableFault::OutOfStep;
    player->PopMove();
}

void CardGame::DropKeptRecords()
{
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        Player* player = GetSeat(seat);
        for (std::size_t kept = player ? KeptRecords(seat) : 0; kept > 0 && player->MoveCount() > 0; --kept)
            player->PopMove();
    }
}

void CardGame::SortSeatHand(unsigned seat)
{
    if (Player* player = GetSeat(seat))
        player->Sort(seat == POSITION ? sortOrder : kSharedSortOrder);
}

void CardGame::SortHands()
{
    for (unsigned seat = 0; seat < seatCount; ++seat)
        SortSeatHand(seat);
}

void CardGame::SendOptionsBlock()
{
    if (!mayStartGames)
        return;
    const std::vector<std::uint8_t> block = GetOptionsBlock();
    if (!block.empty())
        SendOptions(block.data(), block.size());
}

bool CardGame::IsRemotePersonSeat(unsigned seat) const
{
    const Player* player = GetSeat(seat);
    return connection && player && seat != POSITION && !player->isComputer;
}

// ---- Presentation

bool CardGame::AskYesNo(const wchar_t* text)
{
    BusyGuard guard(busy);
    if (messageHandler_)
        return messageHandler_(text ? text : L"", true);
    // The game's own name: its string table may spell it otherwise.
    return app.AskYesNo(GetDisplayName(), text ? text : L"");
}

bool CardGame::AskYesNoById(UINT textId)
{
    return AskYesNo(app.GetResString(textId));
}

void CardGame::ShowMessage(const wchar_t* text)
{
    BusyGuard guard(busy);
    if (messageHandler_) {
        messageHandler_(text ? text : L"", false);
        return;
    }
    app.ShowInfo(GetDisplayName(), text ? text : L"");
}

void CardGame::ShowMessageById(UINT textId)
{
    ShowMessage(app.GetResString(textId));
}

void CardGame::PlayCardSound() const
{
    // The program carries no such sound, so the system's default one plays.
    if (soundOn)
        PlayResourceSoundAsync(app.GetResourceModule(), kCardSoundResource);
}

void CardGame::RefreshScoresWindow() const
{
    if (scoresWindow)
        InvalidateRect(scoresWindow, nullptr, FALSE);
}

void CardGame::RefreshTricksWindow() const
{
    if (tricksWindow)
        InvalidateRect(tricksWindow, nullptr, FALSE);
}

void CardGame::LayoutSeats(unsigned kind)
{
    const int h = renderer && *renderer ? (*renderer)->GetCardHeight() : 0;
    seatLabelOffset = {0, 0, 5, 0};
    if (kind == 3) {
        seatAlign[0] = kPlaceBottom;
        seatAlign[1] = kPlaceCentre;
        seatAlign[2] = kPlaceTop;
        seatHandOffset[0] = 30;
        seatHandOffset[1] = 0;
        seatHandOffset[2] = 30;
        return;
    }
    if (kind == 5) {
        seatAlign = {kPlaceBottom, kPlaceBottom, kPlaceCentre, kPlaceTop};
        seatHandOffset = {20, h + 50, 0, 40};
        return;
    }
    // Compact: a main window at most 600 pixels high, or one whose size
    // cannot be read.
    RECT frame{};
    const HWND main = app.GetMainWindow();
    const bool compact = !main || !GetWindowRect(main, &frame) || frame.bottom - frame.top <= 600;
    seatAlign = {kPlaceBottom, kPlaceBottom, kPlaceTop, kPlaceTop};
    if (compact)
        seatHandOffset = {17, h + 33, h + 25, 22};
    else
        seatHandOffset = {20, h + 50, h + 50, 40};
}

RECT CardGame::TableArea(int toolbarHeight) const
{
    RECT area{};
    const HWND main = app.GetMainWindow();
    if (!main || !GetClientRect(main, &area))
        return RECT{};
    area.top += toolbarHeight;
    if (statusBar)
        area.bottom -= statusBar->GetHeight();
    if (area.bottom < area.top)
        area.bottom = area.top;
    return area;
}

void CardGame::SpreadHands(BaseHand* const* hands, std::size_t n, std::uint32_t flags, int leftMargin)
{
    if (!hands || n == 0)
        return;
    RECT client{};
    if (const HWND main = app.GetMainWindow())
        GetClientRect(main, &client);
    const int w = renderer && *renderer ? (*renderer)->GetCardWidth() : 0;
    const int column = (client.right - client.left - leftMargin) / static_cast<int>(n);
    int x = (column - w) / 2 + leftMargin;
    for (std::size_t i = 0; i < n; ++i) {
        if (hands[i])
            hands[i]->SetHorizontalLayout(flags, x);
        x += column;
    }
}

void CardGame::HandClickCallback(void* game, BaseHand*, Card* card)
{
    if (game)
        static_cast<CardGame*>(game)->OnCardClicked(card);
}

void CardGame::HandTooltipCallback(void* game, wchar_t* text, void* player)
{
    if (game && player)
        static_cast<CardGame*>(game)->GetScoreText(text, kTooltipBufferChars, *static_cast<Player*>(player));
}

void CardGame::CardCountTooltipCallback(void* game, wchar_t* text, BaseHand* hand)
{
    if (game && hand)
        static_cast<CardGame*>(game)->GetCardCountText(text, kTooltipBufferChars, *hand);
}

Player* CardGame::GetSeat(unsigned seat) const
{
    return seat < seats.size() ? seats[seat].get() : nullptr;
}

void CardGame::SetPane(int pane, const wchar_t* text) const
{
    if (statusBar)
        statusBar->SetText(pane, text ? text : L"");
}

void CardGame::SetPane(int pane, const std::wstring& text) const
{
    SetPane(pane, text.c_str());
}

void CardGame::DrawColumns(HDC dc, const RECT& rect, const wchar_t* rightHeading, bool tricks)
{
    const int mid = rect.left + (rect.right - rect.left) / 2;
    std::unique_ptr<LwPen> pen = GdiPenSelect(dc, textColour);
    MoveToEx(dc, rect.left + 5, rect.top + 25, nullptr);
    LineTo(dc, rect.right - 5, rect.top + 25);
    MoveToEx(dc, mid, rect.top + 5, nullptr);
    LineTo(dc, mid, rect.top + 45 + 20 * static_cast<int>(seatCount));

    const COLORREF oldColour = SetTextColor(dc, textColour);
    const int oldMode = SetBkMode(dc, TRANSPARENT);

    RECT left{rect.left + 5, rect.top + 5, mid - 5, rect.top + 23};
    DrawTextW(dc, app.GetResString(kTextPlayerHeading), -1, &left, DT_SINGLELINE | DT_CENTER | DT_BOTTOM);
    RECT right{mid + 5, rect.top + 5, rect.right - 5, rect.top + 23};
    DrawTextW(dc, rightHeading, -1, &right, DT_SINGLELINE | DT_CENTER | DT_BOTTOM);

    auto value = [tricks](const Player& player) {
        return tricks ? std::to_wstring(player.tricks) : std::to_wstring(player.score);
    };
    auto row = [&](int index, const std::wstring& name, const std::wstring& number) {
        const int top = rect.top + 32 + 20 * index;
        RECT nameBox{rect.left + 5, top, mid - 5, rect.bottom};
        DrawTextW(dc, name.c_str(), -1, &nameBox, DT_SINGLELINE | DT_CENTER);
        RECT numberBox{mid + 5, top, rect.right - 5, rect.bottom};
        DrawTextW(dc, number.c_str(), -1, &numberBox, DT_CENTER);
    };
    if (partnerships) {
        const Player* us = GetSeat(POSITION);
        const Player* them = seatCount > 0 ? GetSeat((POSITION + 1) % seatCount) : nullptr;
        row(0, app.GetResString(kTextUs), us ? value(*us) : std::wstring());
        row(1, app.GetResString(kTextThem), them ? value(*them) : std::wstring());
    } else {
        for (unsigned seat = 0; seat < seatCount; ++seat) {
            if (const Player* player = GetSeat(seat))
                row(static_cast<int>(seat), player->GetName(), value(*player));
        }
    }

    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    GdiPenRestore(std::move(pen));
}

std::wstring ReadRcDataText(HMODULE module, UINT id)
{
    DWORD size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(LoadRcData(module, id, size));
    if (!bytes)
        return std::wstring();
    // One unit per byte, no code page: the pages are written that way.
    std::wstring text(size, L'\0');
    for (DWORD i = 0; i < size; ++i)
        text[i] = static_cast<wchar_t>(bytes[i]);
    return text;
}
