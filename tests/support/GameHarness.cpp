/*
 * Plays card games without a user and checks them after every tick. GameDriver::Step queues dialog
 * answers, lets a policy choose for the local seat, ticks the game, checks that each card lies in
 * one place and adds the table's state to a trace. FakeConnection stores the frames a game sends
 * until DeliverTo dispatches them into the other game. TwinDriver steps a host and a guest in
 * turn, carries frames between them and compares their traces entry by entry. Problems are
 * collected as text rather than thrown, and the first one ends a run.
 */
#include "support/GameHarness.h"

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

namespace TestSupport {

namespace {

// Empties the seat's queue from the front into copies, since a queue can only be read at its
// front. Each record is copied before PopMove drops it. PutBack with the same list restores the
// queue in its old order.
std::vector<MoveBuffer> TakeMoves(Player& seat)
{
    std::vector<MoveBuffer> moves;
    while (seat.MoveCount() > 0) {
        MoveBuffer move{};
        std::memcpy(move.data(), seat.FrontMove(), move.size());
        moves.push_back(move);
        seat.PopMove();
    }
    return moves;
}

void PutBack(Player& seat, const std::vector<MoveBuffer>& moves)
{
    for (const MoveBuffer& move : moves)
        seat.QueueMove(move.data(), move.size());
}

// CheckNow reports a problem on every tick spent in a state that is not listed here, so a new game
// state has to be added to this list too.
bool IsKnownState(std::uint32_t state)
{
    switch (state) {
    case kStateIdle:
    case kStateBidding:
    case kStatePlaying:
    case kStateBidsMade:
    case kStateTrickComplete:
    case kStateHandOver:
    case kStateGameOver:
    case kStateFinished:
    case kStateSaved:
    case kStateSmartCard1:
    case kStateSmartCard2:
    case kStateSmartCard3:
    case kStateSmartCard4:
        return true;
    default:
        return false;
    }
}

} // namespace

// Every entry must hold a card, as its id is read directly. OrderedIds shares this condition,
// while SortedIds writes 0 for an entry without a card.
std::vector<std::uint32_t> CardIds(const BaseHand& hand)
{
    std::vector<std::uint32_t> ids;
    for (const HandEntry& entry : hand.Entries())
        ids.push_back(entry.card->id);
    return ids;
}

// Sorting makes two hands with the same cards compare equal however they are arranged: ids 7, 3,
// 12 give "3,7,12" here and "7 3 12" from OrderedIds.
std::string SortedIds(const BaseHand& hand)
{
    std::vector<std::uint32_t> ids;
    for (const HandEntry& entry : hand.Entries())
        ids.push_back(entry.card ? entry.card->id : 0);
    std::sort(ids.begin(), ids.end());
    std::ostringstream out;
    for (std::size_t i = 0; i < ids.size(); ++i)
        out << (i ? "," : "") << ids[i];
    return out.str();
}

std::string OrderedIds(const BaseHand& hand)
{
    std::ostringstream out;
    const std::vector<std::uint32_t> ids = CardIds(hand);
    for (std::size_t i = 0; i < ids.size(); ++i)
        out << (i ? " " : "") << ids[i];
    return out.str();
}

// ---- GameTable

GameTable::GameTable(int width, int height, bool shown) : CardTable(width, height, shown)
{
    statusBar.Create(main.Get(), {25, 25, 25, 25});
}

std::wstring GameTable::Pane(int pane) const
{
    return StatusPaneText(statusBar.GetHwnd(), pane);
}

// ---- FakeConnection

FakeConnection::FakeConnection(std::uint32_t marker) : marker_(marker) {}

// Every frame is built in this one buffer. Send copies the payload out, so the caller may
// overwrite the buffer for the next frame straight away.
std::uint8_t* FakeConnection::SendBuffer()
{
    return buffer_.data();
}

std::uint32_t FakeConnection::GetFrameMarker() const
{
    return marker_;
}

// A forced failure or a null frame is refused without a trace in the sent list or the faults.
// Otherwise the header decides how many payload bytes are copied, so it must be written before the
// call.
bool FakeConnection::Send(const std::uint8_t* frame)
{
    if (fail_ || !frame)
        return false;
    Frame sent;
    sent.header = ReadFrameHeader(frame);
    // A foreign marker is noted as a fault but the frame still goes out, whereas a payload length
    // over the limit stops it, because the copy below would read past the buffer.
    if (sent.header.marker != marker_)
        faults_.push_back("frame of type " + std::to_string(sent.header.type) + " with a foreign marker");
    if (sent.header.length > kMaxFramePayload) {
        faults_.push_back("frame of type " + std::to_string(sent.header.type) + " longer than the buffer");
        return false;
    }
    sent.payload.assign(frame + kFrameHeaderSize, frame + kFrameHeaderSize + sent.header.length);
    sent_.push_back(std::move(sent));
    return true;
}

std::size_t FakeConnection::DeliverTo(CardGame& peer)
{
    std::size_t count = 0;
    // By index: the peer's answer may go out through its own connection.
    while (delivered_ < sent_.size()) {
        // The index moves on before the dispatch, so a frame is never delivered twice, and the
        // copy stays valid if handling it adds more frames to the list. Frames added that way are
        // delivered by this same loop.
        const Frame frame = sent_[delivered_++];
        DispatchFrame(peer, frame.header.type, frame.payload);
        ++count;
    }
    return count;
}

void DispatchFrame(CardGame& game, std::uint16_t type, const std::vector<std::uint8_t>& payload)
{
    // An empty vector may give a null data pointer, so the game gets the address of this byte
    // instead, still with length 0.
    static const std::uint8_t none = 0;
    const std::uint8_t* bytes = payload.empty() ? &none : payload.data();
    switch (type) {
    case 2:
    case 6:
    case kMsgStartHand:
    case kMsgMove:
        game.HandleOnlineMessage(type, bytes, payload.size());
        break;
    case kMsgGameOptions:
        game.ApplyRemoteOptions(bytes, payload.size());
        break;
    // Other types are dropped silently, though DeliverTo still counts them as delivered.
    default:
        break;
    }
}

// ---- AutoAnswer

AutoAnswer::AutoAnswer() = default;

// The first button that exists wins, in the order Yes, OK, Cancel: a dialog with Yes, No and
// Cancel is answered with Yes. IDCANCEL is also the result when none of the three is there.
int AutoAnswer::DefaultChoice(const std::wstring&, const std::wstring&, HWND dialog)
{
    for (int id : {IDYES, IDOK, IDCANCEL}) {
        if (GetDlgItem(dialog, id))
            return id;
    }
    return IDCANCEL;
}

// Fills the queue up to eight pending answers, so with five pending it adds three. It must run
// again before the queue is used up, which GameDriver::Step does ahead of each tick. The queued
// callbacks hold this object's address, so it must outlive them.
void AutoAnswer::TopUp()
{
    while (answerer_.PendingAnswers() < 8) {
        answerer_.Act(
            [this](HWND dialog) {
                Asked asked;
                asked.caption = WindowText(dialog);
                // A dialog without this control is still recorded and answered, with an empty
                // text.
                if (HWND text = GetDlgItem(dialog, 0xFFFF))
                    asked.text = WindowText(text);
                asked.button = choice_ ? choice_(asked.caption, asked.text, dialog)
                                       : DefaultChoice(asked.caption, asked.text, dialog);
                asked_.push_back(asked);
                // The click is posted, not sent, so the dialog handles it from its message loop
                // after this callback has returned.
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(asked.button, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, asked.button)));
            },
            0);
    }
}

std::vector<std::wstring> AutoAnswer::Texts() const
{
    std::vector<std::wstring> texts;
    for (const Asked& asked : asked_)
        texts.push_back(asked.text);
    return texts;
}

// ---- Policies

void ComputerChoiceAsLocalMove(CardGame& game, unsigned seat)
{
    // Lets the computer choose for the user's seat and then sends the choice to the other side as
    // a move frame, as a user's own move would be. A seat without a player is left alone.
    Player* player = game.GetSeat(seat);
    if (!player)
        return;
    // Moves already waiting are not sent again: with one queued before the choice and three after
    // it, only indexes 1 and 2 go out.
    const std::size_t before = player->MoveCount();
    if (game.GetState() == kStateBidding)
        game.ComputerBid(seat);
    else
        game.ComputerPlay(seat);
    GameConnection* connection = game.GetConnection();
    if (!connection)
        return;
    // The user's moves go to the table; the computer's choice was queued only.
    const std::vector<MoveBuffer> moves = TakeMoves(*player);
    // TakeMoves emptied the queue just to read it, and the game still needs these moves to play
    // them at its next ticks.
    PutBack(*player, moves);
    // A record length above the buffer size is cut to it, so the copy into the frame cannot read
    // past the end of a move.
    const std::size_t length = std::min(game.MoveRecordLength(), kMoveBufferBytes);
    for (std::size_t i = before; i < moves.size(); ++i) {
        const MoveBuffer& move = moves[i];
        std::uint8_t* frame = connection->SendBuffer();
        FrameHeader header;
        header.marker = connection->GetFrameMarker();
        header.length = static_cast<std::uint16_t>(length);
        header.type = kMsgMove;
        WriteFrameHeader(frame, header);
        std::memcpy(frame + kFrameHeaderSize, move.data(), length);
        connection->Send(frame);
    }
}

// Runs the computer's choice for a remote user's seat only for what it changes besides the queue,
// then throws the chosen move away. The received moves are set aside first, so that the second
// TakeMoves removes nothing but the new choice, and are then put back to be played. Without this
// the two sides could drift apart in whatever else choosing changes.
void MirrorComputerChoice(CardGame& game, unsigned seat)
{
    Player* player = game.GetSeat(seat);
    if (!player)
        return;
    const std::vector<MoveBuffer> queued = TakeMoves(*player);
    if (game.GetState() == kStateBidding)
        game.ComputerBid(seat);
    else
        game.ComputerPlay(seat);
    TakeMoves(*player);
    PutBack(*player, queued);
}

// ---- GameDriver

GameDriver::GameDriver(CardGame& game, PileList piles, AutoAnswer* answers)
    : game_(game), piles_(std::move(piles)), answers_(answers), policy_(ComputerChoiceAsLocalMove),
      mirror_(MirrorComputerChoice)
{
    // Without an answerer from the caller the driver makes and owns one. A given one stays the
    // caller's and must outlive the driver.
    if (!answers_) {
        ownAnswers_ = std::make_unique<AutoAnswer>();
        answers_ = ownAnswers_.get();
    }
    // Clearing the deck below is only allowed while nothing has been dealt: the game is idle at
    // deal 0 and every seat has a player with no cards. Any other game is only read.
    bool fresh = game.GetState() == kStateIdle && game.GetDealNumber() == 0;
    for (unsigned seat = 0; fresh && seat < game.GetPlayerCount(); ++seat)
        fresh = game.GetSeat(seat) && game.GetSeat(seat)->Count() == 0;
    Deck* deck = game.GetDeck();
    if (fresh && deck) {
        // A new game's cards are all in the store: a full deck lists them.
        deck->Clear();
        for (const HandEntry& entry : deck->Entries())
            allCards_.push_back(entry.card);
    } else {
        // For a game already under way the cards are gathered from deck, seats and piles. The set
        // keeps a card that lies in two places from being listed twice; CheckNow reports such a
        // card later.
        std::set<const Card*> seen;
        auto take = [&](const BaseHand* hand) {
            if (!hand)
                return;
            for (const HandEntry& entry : hand->Entries()) {
                if (entry.card && seen.insert(entry.card).second)
                    allCards_.push_back(entry.card);
            }
        };
        take(deck);
        for (unsigned seat = 0; seat < game.GetPlayerCount(); ++seat)
            take(game.GetSeat(seat));
        if (piles_) {
            for (const Pile& pile : piles_(game))
                take(pile.hand);
        }
    }
    // Starting from the current deal keeps CheckNow from taking a driver attached during deal 1,
    // when scores may already stand, for the start of a new game.
    lastDeal_ = game.GetDealNumber();
}

GameDriver::~GameDriver() = default;

// True only while the local seat has the turn and no move is queued. The empty queue matters: once
// the policy has queued a move, it is not asked again until the game has taken that move.
bool GameDriver::LocalSeatToAct() const
{
    const GameState state = game_.GetState();
    if (game_.IsBusy() || (state != kStateBidding && state != kStatePlaying) || game_.GetDelay() > 1)
        return false;
    const unsigned seat = game_.GetPosition();
    const Player* player = game_.GetSeat(seat);
    return player && game_.GetTurn() == seat && player->MoveCount() == 0;
}

// True when a mirrored seat other than the local one has the turn and its received move is still
// queued. The seat is written as soon as the state allows moves, even if the result is then false.
bool GameDriver::RemoteMoveDue(unsigned& seat) const
{
    const GameState state = game_.GetState();
    if (game_.IsBusy() || (state != kStateBidding && state != kStatePlaying) || game_.GetDelay() > 1)
        return false;
    seat = game_.GetTurn();
    const Player* player = game_.GetSeat(seat);
    return player && player->MoveCount() > 0 && seat != game_.GetPosition() &&
           std::find(mirrored_.begin(), mirrored_.end(), seat) != mirrored_.end();
}

// The order matters. Answers are queued first because the tick may open a dialog, and choices are
// made before the tick that plays them. The state is checked and traced after it. Problems are
// kept, so once one is found every later call returns false too.
bool GameDriver::Step()
{
    answers_->TopUp();
    if (policy_ && LocalSeatToAct()) {
        policy_(game_, game_.GetPosition());
        ++localMoves_;
    }
    unsigned seat = 0;
    if (mirror_ && RemoteMoveDue(seat))
        mirror_(game_, seat);
    game_.Tick();
    ++ticks_;
    CheckNow();
    NoteState();
    return problems_.empty();
}

// Adds the current view to the trace while a game is in progress, unless the skip function
// objects. The view comes from the test's own function if there is one, otherwise from Snapshot.
void GameDriver::NoteState()
{
    if (!game_.IsGameInProgress() || (traceSkip_ && traceSkip_(game_)))
        return;
    std::string view = traceView_ ? traceView_(game_) : Snapshot();
    // Repeated views collapse into one entry, so views A, A, B leave A, B. Twins that wait for a
    // different number of ticks can therefore still have equal traces.
    if (!traceGenerator_) {
        if (trace_.empty() || trace_.back() != view)
            trace_.push_back(std::move(view));
        return;
    }
    std::string entry = view + " | generator " + std::to_string(game_.GetRandom().StateDigest());
    // With the generator traced, an unchanged view replaces its last entry: one view seen with
    // digests 5 and then 9 leaves a single entry with 9. The plain view is kept apart because the
    // entry itself contains the digest.
    if (!trace_.empty() && view == lastView_) {
        trace_.back() = std::move(entry);
        return;
    }
    lastView_ = std::move(view);
    trace_.push_back(std::move(entry));
}

// The condition is tested before each tick and once more after the last, so a limit of 0 still
// succeeds if it already holds. Running out of ticks is recorded as a problem, which also makes
// later steps fail.
bool GameDriver::RunUntil(const std::function<bool(CardGame&)>& done, int maxTicks)
{
    for (int i = 0; i < maxTicks; ++i) {
        if (done(game_))
            return true;
        if (!Step())
            return false;
    }
    if (done(game_))
        return true;
    problems_.push_back("not done after " + std::to_string(maxTicks) + " ticks: " + Snapshot());
    return false;
}

std::string GameDriver::Report() const
{
    std::string report;
    for (const std::string& problem : problems_)
        report += problem + "\n";
    return report;
}

std::string GameDriver::Snapshot() const
{
    std::ostringstream out;
    out << "state " << game_.GetState() << " turn " << game_.GetTurn() << " dealer " << game_.GetDealer()
        << " deal " << game_.GetDealNumber();
    for (unsigned seat = 0; seat < game_.GetPlayerCount(); ++seat) {
        const Player* player = game_.GetSeat(seat);
        if (!player)
            continue;
        // A hand that is no user's, on this side or the other, is shown in
        // its order: computer choices walk it, so both sides must agree on it.
        const bool users = seat == game_.GetPosition() ||
                           std::find(mirrored_.begin(), mirrored_.end(), seat) != mirrored_.end();
        // A game that counts tricks elsewhere than in the player supplies its own function for
        // them.
        const unsigned tricks = seatTricks_ ? seatTricks_(game_, seat) : player->tricks;
        out << " | seat " << seat << " score " << player->score << " tricks " << tricks << " bid "
            << player->bid << " [" << (users ? SortedIds(*player) : OrderedIds(*player)) << "]";
    }
    if (const Deck* deck = game_.GetDeck())
        out << " | deck [" << SortedIds(*deck) << "]";
    if (piles_) {
        for (const Pile& pile : piles_(game_)) {
            if (pile.hand)
                out << " | " << pile.name << " [" << SortedIds(*pile.hand) << "]";
        }
    }
    return out.str();
}

// Runs every check even after one has failed, so that a single tick reports all that is wrong with
// it. The count taken here tells at the end whether this call added anything, and only then is a
// snapshot appended.
void GameDriver::CheckNow()
{
    const std::size_t before = problems_.size();
    auto problem = [&](const std::string& text) {
        problems_.push_back("tick " + std::to_string(ticks_) + ": " + text);
    };

    const GameState state = game_.GetState();
    if (!IsKnownState(state))
        problem("unknown state " + std::to_string(state));

    const unsigned seats = game_.GetPlayerCount();
    for (unsigned seat = 0; seat < seats; ++seat) {
        if (!game_.GetSeat(seat))
            problem("seat " + std::to_string(seat) + " has no player");
    }
    // A game without seats has no valid turn, dealer or position, so these are not checked for it.
    if (seats > 0) {
        if (game_.GetTurn() >= seats)
            problem("turn " + std::to_string(game_.GetTurn()) + " is no seat");
        if (game_.GetDealer() >= seats)
            problem("dealer " + std::to_string(game_.GetDealer()) + " is no seat");
        if (game_.GetPosition() >= seats)
            problem("position " + std::to_string(game_.GetPosition()) + " is no seat");
    }

    // Every card in exactly one place.
    std::map<const Card*, std::vector<std::string>> places;
    // Notes the name of each place under the card found there. A card with no names is lost, one
    // with several is duplicated, and the names go into the message.
    auto visit = [&](const std::string& name, const BaseHand* hand) {
        if (!hand)
            return;
        for (const HandEntry& entry : hand->Entries()) {
            if (!entry.card)
                problem("a null card in " + name);
            else
                places[entry.card].push_back(name);
        }
    };
    visit("deck", game_.GetDeck());
    for (unsigned seat = 0; seat < seats; ++seat)
        visit("seat " + std::to_string(seat), game_.GetSeat(seat));
    if (piles_) {
        for (const Pile& pile : piles_(game_))
            visit(pile.name, pile.hand);
    }
    // Catches the opposite case as well: a card that lies on the table but was not among those
    // gathered at construction.
    const std::set<const Card*> known(allCards_.begin(), allCards_.end());
    for (const Card* card : allCards_) {
        const auto found = places.find(card);
        if (found == places.end()) {
            problem("card " + std::to_string(card->id) + " is nowhere");
        } else if (found->second.size() > 1) {
            std::string where;
            for (const std::string& name : found->second)
                where += (where.empty() ? "" : ", ") + name;
            problem("card " + std::to_string(card->id) + " lies in " + where);
        }
    }
    for (const auto& place : places) {
        if (!known.count(place.first))
            problem("a card that is not the game's lies in " + place.second.front());
    }

    // The game's own list of places, which its restore trusts, holds every
    // card once too.
    std::map<const Card*, unsigned> listed;
    std::vector<const BaseHand*> gamePlaces;
    game_.CardPlaces(gamePlaces);
    for (const BaseHand* hand : gamePlaces) {
        if (!hand)
            continue;
        for (const HandEntry& entry : hand->Entries())
            ++listed[entry.card];
    }
    // The game's list has to include the deck and the seats as well as its piles, since a card
    // missing from it counts as 0 times and fails just like one listed twice.
    for (const Card* card : allCards_) {
        const auto found = listed.find(card);
        if (found == listed.end() || found->second != 1)
            problem("the game's card places hold card " + std::to_string(card->id) + " " +
                    std::to_string(found == listed.end() ? 0 : found->second) + " times");
    }

    // The front move names its own seat in the record, which must match the queue it waits in.
    // Only the front one is checked, and only when the test asks for it.
    if (checkRecordSeats_) {
        for (unsigned seat = 0; seat < seats; ++seat) {
            const Player* player = game_.GetSeat(seat);
            if (player && player->MoveCount() > 0 && game_.MoveRecordSeat(player->FrontMove()) != seat)
                problem("seat " + std::to_string(seat) + " holds another seat's move");
        }
    }

    // A new game starts from nothing.
    const unsigned deal = game_.GetDealNumber();
    // Applies only on the step into deal 1, such as from 0 or from 7 when a game is started again.
    // Later ticks of the same deal may change scores freely.
    if (deal == 1 && lastDeal_ != 1 && game_.IsGameInProgress()) {
        for (unsigned seat = 0; seat < seats; ++seat) {
            const Player* player = game_.GetSeat(seat);
            if (player && player->score != 0)
                problem("seat " + std::to_string(seat) + " starts a new game with score " +
                        std::to_string(player->score));
        }
    }
    lastDeal_ = deal;

    if (check_) {
        std::vector<std::string> own;
        check_(game_, own);
        for (const std::string& text : own)
            problem(text);
    }
    if (problems_.size() > before)
        problems_.push_back("  at: " + Snapshot());
}

// ---- The state twins compare

GameDriver::PileList GamePlaces()
{
    // Leaves out the deck and the seats, which Snapshot and CheckNow visit themselves; listing
    // them here would make each of their cards appear in two places. The names count only the
    // piles kept, so the first is "place 0" wherever it stood in the game's list.
    return [](CardGame& game) {
        std::vector<const BaseHand*> places;
        game.CardPlaces(places);
        std::vector<Pile> piles;
        for (const BaseHand* hand : places) {
            bool seat = hand == game.GetDeck();
            for (unsigned s = 0; !seat && s < game.GetPlayerCount(); ++s)
                seat = hand == game.GetSeat(s);
            if (hand && !seat)
                piles.push_back({"place " + std::to_string(piles.size()), hand});
        }
        return piles;
    };
}

// Describes the table for comparing two sides. Turn and generator are optional. The deck is
// written in order, and so are computer hands, while users' hands and the piles are sorted unless
// an ordered view is asked for.
std::string TableState(CardGame& game, bool withTurn, bool withGenerator, bool ordered)
{
    std::ostringstream out;
    out << "state " << game.GetState();
    if (withTurn)
        out << " turn " << game.GetTurn();
    out << " dealer " << game.GetDealer() << " deal " << game.GetDealNumber();
    const unsigned seats = game.GetPlayerCount();
    const bool pairs = game.HasPartnerships() && seats == 4;
    for (unsigned seat = 0; seat < seats; ++seat) {
        const Player* player = game.GetSeat(seat);
        if (!player)
            continue;
        long long score = player->score;
        long long tricks = player->tricks;
        // Partners sit two seats apart, and only their sum is shown, so sides that split it
        // differently still agree. With 30 at seat 0 and 12 at seat 2, seat 0 shows 42 and seat 2
        // shows no score. Seats 2 and 3 must have players here.
        if (pairs && seat < 2) {
            score += game.GetSeat(seat + 2)->score;
            tricks += game.GetSeat(seat + 2)->tricks;
        }
        out << " | seat " << seat;
        if (!pairs || seat < 2)
            out << " score " << score << " tricks " << tricks;
        out << " bid " << player->bid << " ["
            << (player->isComputer || ordered ? OrderedIds(*player) : SortedIds(*player)) << "]";
    }
    if (const Deck* deck = game.GetDeck())
        out << " | deck [" << OrderedIds(*deck) << "]";
    for (const Pile& pile : GamePlaces()(game))
        out << " | " << pile.name << " [" << (ordered ? OrderedIds(*pile.hand) : SortedIds(*pile.hand)) << "]";
    if (withGenerator)
        out << " | generator " << game.GetRandom().StateDigest();
    return out.str();
}

// ---- TwinDriver

TwinDriver::TwinDriver(GameDriver& host, FakeConnection& hostLink, GameDriver& guest, FakeConnection& guestLink)
    : host_(host), hostLink_(hostLink), guest_(guest), guestLink_(guestLink)
{
    // Each side mirrors the seat that is the user's on the other side. The positions are read
    // once, so both games must have theirs before the twins are joined.
    host_.SetMirroredSeats({guest_.Game().GetPosition()});
    guest_.SetMirroredSeats({host_.Game().GetPosition()});
}

void TwinDriver::NoteBoth()
{
    host_.NoteState();
    guest_.NoteState();
}

// One round steps the host, delivers its frames to the guest, steps the guest and delivers back. A
// host's move thus reaches the guest before the guest's tick in the same round, and the guest's
// reply is there for the host's next one. The results of the single steps are not used; their
// problems are read at the end.
bool TwinDriver::Step()
{
    host_.Step();
    delivered_ += hostLink_.DeliverTo(guest_.Game());
    // An arriving frame can change the state, and the tick that follows can change it again.
    // Noting it in between keeps that state in the trace.
    if (noteArrivals_)
        guest_.NoteState();
    guest_.Step();
    delivered_ += guestLink_.DeliverTo(host_.Game());
    if (noteArrivals_)
        host_.NoteState();
    Compare();
    return problems_.empty() && host_.Problems().empty() && guest_.Problems().empty();
}

// Call this once the game is over: it also compares the last states that the rounds may have held
// back. Traces that agree as far as both go but differ in length are a problem as well.
bool TwinDriver::Finish()
{
    Compare(true);
    if (problems_.empty() && host_.Trace().size() != guest_.Trace().size())
        problems_.push_back("the traces end apart: the host's has " + std::to_string(host_.Trace().size()) +
                            " states, the guest's " + std::to_string(guest_.Trace().size()));
    return problems_.empty();
}

bool TwinDriver::RunUntil(const std::function<bool(CardGame&, CardGame&)>& done, int maxTicks)
{
    for (int i = 0; i < maxTicks; ++i) {
        if (done(host_.Game(), guest_.Game()))
            return true;
        if (!Step())
            return false;
    }
    if (done(host_.Game(), guest_.Game()))
        return true;
    problems_.push_back("not done after " + std::to_string(maxTicks) + " ticks\n  host:  " + host_.Snapshot() +
                        "\n  guest: " + guest_.Snapshot());
    return false;
}

void TwinDriver::Compare(bool all)
{
    // Only the first difference is of use, since later ones follow from it. Stopping here also
    // keeps the same link faults from being added again every round.
    if (!problems_.empty())
        return;
    for (const auto* link : {&hostLink_, &guestLink_}) {
        for (const std::string& fault : link->Faults())
            problems_.push_back(fault);
    }
    const auto& a = host_.Trace();
    const auto& b = guest_.Trace();
    std::size_t common = std::min(a.size(), b.size());
    // The last state of either may not be over yet.
    if (noteArrivals_ && !all && common > 0)
        --common;
    // Continues where the last call stopped, so each pair is compared once. With traces of 5 and 4
    // entries, four are common; when arrivals are noted the fourth waits, as its entry may still
    // be replaced.
    for (; compared_ < common; ++compared_) {
        const std::size_t i = compared_;
        if (a[i] != b[i]) {
            problems_.push_back("the games part at step " + std::to_string(i) + "\n  host:  " + a[i] +
                                "\n  guest: " + b[i]);
            return;
        }
    }
}

std::string TwinDriver::Report() const
{
    std::string report = host_.Report() + guest_.Report();
    for (const std::string& problem : problems_)
        report += problem + "\n";
    return report;
}

} // namespace TestSupport
