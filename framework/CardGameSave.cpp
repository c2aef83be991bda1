// Saved games (one enciphered file per game, resumed once) and the common
// part of the games' options files.
#include "framework/CardGame.h"

#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/GameTexts.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "lib/LwFile.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include "VantrelKeys.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>

using namespace LwLibrary;

namespace {

constexpr std::uint32_t kAnyUInt = std::numeric_limits<std::uint32_t>::max();

bool IsKnownState(std::uint32_t value)
{
    switch (value) {
    case kStateIdle:
    case kStateBidding:
    case kStatePlaying:
    case kStateBidsMade:
    case kStateTrickComplete:
    case kStateHandOver:
    case kStateGameOver:
    case kStateFinished:
    case kStateSmartCard1:
    case kStateSmartCard2:
    case kStateSmartCard3:
    case kStateSmartCard4:
        return true;
    default:
        return false; // "saved" is never written: the game is saved before it is set
    }
}

} // namespace

void ReadSavedNumber(LwXml& reader, const wchar_t* name, std::uint32_t& value)
{
    if (const wchar_t* raw = reader.ReadText(name))
        value = LwXml::ReadUIntClamped(raw, kAnyUInt, 0);
}

std::uint32_t ReadSavedNumber(LwXml& reader, const wchar_t* name)
{
    std::uint32_t value = 0;
    ReadSavedNumber(reader, name, value);
    return value;
}

namespace {

// The saved games of this run that could not be set aside, by path: the
// shell makes a new game at every selection, so this outlives them.
std::set<std::wstring>& StuckSaves()
{
    static std::set<std::wstring> paths;
    return paths;
}

// No card may lie in two places at once.
bool EachCardOnce(const BaseHand& hand, std::set<const Card*>& seen)
{
    for (const HandEntry& entry : hand.Entries()) {
        if (!seen.insert(entry.card).second)
            return false;
    }
    return true;
}

} // namespace

// Without a data folder a name would be relative to whatever folder the
// program was started in: no file is read or written then.

void CardGame::GetSaveFileName(std::wstring& out) const
{
    out = dataFolder + GetDisplayName() + L"Save.xml";
}

void CardGame::GetOptionsFileName(std::wstring& out) const
{
    out = dataFolder + GetDisplayName() + L"Options.xml";
}

bool CardGame::ReadOptionsFile(LwXml& reader) const
{
    if (dataFolder.empty())
        return false;
    std::wstring path;
    GetOptionsFileName(path);
    return reader.LoadFile(path.c_str());
}

bool CardGame::WriteOptionsFile(LwXml& writer) const
{
    if (dataFolder.empty())
        return false;
    std::wstring path;
    GetOptionsFileName(path);
    return writer.SaveFile(path.c_str());
}

bool CardGame::ReadOptionElements(const wchar_t* root, const OptionReader& read) const
{
    LwXml reader;
    if (!ReadOptionsFile(reader))
        return false;
    bool inRoot = false;
    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, root)) {
            if (end)
                break;
            inRoot = true;
        } else if (inRoot && !end) {
            read(reader, name);
        }
    }
    return inRoot;
}

void CardGame::WriteOptionElements(const wchar_t* root, const std::function<void(LwXml& writer)>& write) const
{
    LwXml writer;
    writer.BeginElement(root);
    write(writer);
    writer.EndElement();
    WriteOptionsFile(writer); // a failed write leaves the new values for this run
}

bool CardGame::SaveGame()
{
    if (dataFolder.empty())
        return false;
    LwXml writer;
    SaveXml(writer);
    std::wstring path;
    GetSaveFileName(path);
    // The old file is replaced only by a completely written new one.
    if (!writer.SaveFileEnciphered(path.c_str(), VantrelKeys::SavedGame()))
        return false;
    STATUS = kStateSaved;
    return true;
}

void CardGame::SaveXml(LwXml& writer)
{
    writer.BeginElement(L"CARDGAME");
    deck->SaveXml(writer, *deck);
    writer.BeginElement(L"PLAYERS");
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        const Player* player = GetSeat(seat);
        if (!player)
            continue;
        writer.WriteUInt(L"PLAYERINDEX", seat);
        player->SaveXml(writer, *deck);
    }
    writer.EndElement();
    tracker.SaveXml(writer, *deck);
    writer.WriteUInt(L"DEALER", DEALER);
    writer.WriteUInt(L"DEALCOUNT", cardsPerDeal);
    writer.WriteUInt(L"TURN", TURN);
    writer.WriteUInt(L"POSITION", POSITION);
    writer.WriteUInt(L"DELAY", DELAY);
    writer.WriteUInt(L"GAME", GAME);
    writer.WriteUInt(L"STATUS", STATUS);
    writer.EndElement();
}

void CardGame::RestoreGame()
{
    std::wstring path;
    GetSaveFileName(path);
    if (dataFolder.empty() || !FileExists(path.c_str()) || StuckSaves().count(path))
        return;
    LwXml reader;
    bool ok = reader.LoadFile(path.c_str());
    if (ok) {
        reader.DecipherText(VantrelKeys::SavedGame());
        ok = LoadXml(reader) && IsReachable();
    }
    if (ok) {
        SetPosition(POSITION);
        ShowTable();
        // A saved game is resumed once.
        DeleteFileForced(path.c_str());
        return;
    }
    // The common part may have been read before the game's own part failed.
    restored = false;
    ResetGame();
    // The user's file is kept, under a name that is never restored.
    const std::wstring aside = dataFolder + GetDisplayName() + L"Save.bad";
    if (MoveFileOver(path.c_str(), aside.c_str())) {
        ShowMessageById(kTextRestoreFailed);
        return;
    }
    // Nothing is deleted. The file would be refused again at every
    // selection: the user is told once where it is, and this run leaves it.
    StuckSaves().insert(path);
    ShowMessage((std::wstring(app.GetResString(kTextRestoreFailed)) + L"\n\n" + app.GetResString(kTextSaveNotSetAside) +
                 path)
                    .c_str());
}

bool CardGame::IsReachable() const
{
    // Saving is offered only while a game is in progress.
    if (!IsGameInProgress() || DELAY > kLongestPauseTicks)
        return false;
    // The deal number runs from 1; the end of the last deal sets it to 0.
    if (dealsPerGame != 0 && (GAME > dealsPerGame || (GAME == 0 && STATUS != kStateGameOver)))
        return false;
    if (!HoldsEveryCardOnce())
        return false;
    for (std::size_t i = 0; i < deck->StoredCount(); ++i) {
        const Card& card = *deck->StoredCard(i);
        if (card.rank > kRankAceHigh || card.suit > kSuitNone || !IsReachableFace(card))
            return false;
    }
    for (unsigned seat = 0; seat < seatCount; ++seat) {
        const Player* player = GetSeat(seat);
        if (!player)
            return false;
        // Nobody takes more tricks than a deal gives cards.
        if (player->tricks > MostTricks() || player->IsDealer() != (seat == DEALER))
            return false;
        // A saved game is resumed offline: the user at his seat, the
        // computer at every other (a person there would never move).
        if (!connection && player->isComputer != (seat != POSITION))
            return false;
        // Partners score together.
        if (partnerships && seatCount == 4 && player->score != GetSeat((seat + 2) % seatCount)->score)
            return false;
        if (!IsReachableQueue(seat))
            return false;
    }
    return true;
}

bool CardGame::IsReachableFace(const Card& card) const
{
    return card.rank == card.baseRank && card.suit == card.baseSuit;
}

std::size_t CardGame::KeptRecords(unsigned) const
{
    return 0;
}

unsigned CardGame::MostTricks() const
{
    return cardsPerDeal;
}

bool CardGame::IsReachableQueue(unsigned seat) const
{
    const Player* player = GetSeat(seat);
    if (!player)
        return false;
    const std::size_t count = player->MoveCount();
    const std::size_t kept = KeptRecords(seat);
    for (std::size_t i = 0; i < count; ++i) {
        if (MoveRecordSeat(player->MoveAt(i)) != seat)
            return false;
    }
    if (count == kept)
        return true;
    // One record beyond the kept ones: the seat to act has just made it.
    const bool acting = STATUS == kStateBidding || STATUS == kStatePlaying;
    if (count != kept + 1 || seat != TURN || !acting)
        return false;
    MoveRecord record;
    std::memcpy(&record, player->MoveAt(kept), sizeof(record));
    if (STATUS == kStateBidding)
        return record.kind == kMoveBid;
    const Card* card = record.kind == kMovePlay ? player->FindCardById(record.cardId) : nullptr;
    return card && IsLegalPlay(seat, *card);
}

bool CardGame::HoldsEveryCardOnce() const
{
    std::vector<const BaseHand*> places;
    CardPlaces(places);
    std::map<const Card*, unsigned> found;
    for (const BaseHand* place : places) {
        if (!place)
            continue;
        for (const HandEntry& entry : place->Entries())
            ++found[entry.card];
    }
    // Exactly the deck's cards, each once: none missing, doubled or foreign.
    if (found.size() != deck->StoredCount())
        return false;
    for (std::size_t i = 0; i < deck->StoredCount(); ++i) {
        const auto it = found.find(deck->StoredCard(i));
        if (it == found.end() || it->second != 1)
            return false;
    }
    return true;
}

bool CardGame::LoadXml(LwXml& reader)
{
    // The numbers are taken over only once the whole element has been read
    // and they fit this game: out of range they would reach seats that do
    // not exist or deal cards the deck does not hold.
    std::uint32_t dealer = DEALER;
    std::uint32_t dealCount = cardsPerDeal;
    std::uint32_t turn = TURN;
    std::uint32_t position = POSITION;
    std::uint32_t delay = DELAY;
    std::uint32_t deal = GAME;
    std::uint32_t status = STATUS;
    const unsigned lastSeat = seatCount > 0 ? seatCount - 1 : 0;
    unsigned current = 0;
    bool inPlayers = false;
    bool haveDeck = false;
    // Every seat's PLAYER, or a misspelt PLAYERS would leave empty hands.
    std::vector<bool> seatRead(seatCount, false);
    std::size_t deckSize = 0;
    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"CARDGAME")) {
            if (!end)
                continue;
            const std::uint64_t dealt = static_cast<std::uint64_t>(dealCount) * seatCount;
            if (!haveDeck || dealer > lastSeat || turn > lastSeat || position > lastSeat || dealt > deckSize ||
                !IsKnownState(status) || std::find(seatRead.begin(), seatRead.end(), false) != seatRead.end())
                return false;
            std::set<const Card*> seen;
            if (!EachCardOnce(*deck, seen))
                return false;
            for (unsigned seat = 0; seat < seatCount; ++seat) {
                if (const Player* player = GetSeat(seat)) {
                    if (!EachCardOnce(*player, seen))
                        return false;
                }
            }
            DEALER = dealer;
            cardsPerDeal = dealCount;
            TURN = turn;
            POSITION = position;
            DELAY = delay;
            GAME = deal;
            STATUS = static_cast<GameState>(status);
            restored = true;
            return true;
        }
        if (StrEqualsIgnoreCase(name, L"PLAYERS")) {
            inPlayers = !end;
            continue;
        }
        if (end)
            continue;
        if (StrEqualsIgnoreCase(name, L"DECK")) {
            // Every card back to its printed face, then none undealt: the
            // file says where each one is and how it lies.
            deck->Clear();
            deckSize = deck->Count();
            // Emptied at once: card by card would place its window 52 times.
            deck->BaseHand::Clear();
            if (!deck->LoadXml(reader, *deck))
                return false;
            haveDeck = true;
        } else if (StrEqualsIgnoreCase(name, L"PLAYERINDEX")) {
            ReadSavedNumber(reader, name, current);
            if (current > lastSeat)
                current = lastSeat;
        } else if (StrEqualsIgnoreCase(name, L"PLAYER")) {
            Player* player = GetSeat(current);
            if (inPlayers && player) {
                player->Clear();
                if (!player->LoadXml(reader, *deck))
                    return false;
                seatRead[current] = true;
            }
        } else if (StrEqualsIgnoreCase(name, L"PLAYTRACKER")) {
            if (!tracker.LoadXml(reader, *deck))
                return false;
        } else if (StrEqualsIgnoreCase(name, L"DEALCOUNT")) {
            ReadSavedNumber(reader, name, dealCount);
        } else if (StrEqualsIgnoreCase(name, L"DEALER")) {
            ReadSavedNumber(reader, name, dealer);
        } else if (StrEqualsIgnoreCase(name, L"TURN")) {
            ReadSavedNumber(reader, name, turn);
        } else if (StrEqualsIgnoreCase(name, L"POSITION")) {
            ReadSavedNumber(reader, name, position);
        } else if (StrEqualsIgnoreCase(name, L"DELAY")) {
            ReadSavedNumber(reader, name, delay);
        } else if (StrEqualsIgnoreCase(name, L"GAME")) {
            ReadSavedNumber(reader, name, deal);
        } else if (StrEqualsIgnoreCase(name, L"STATUS")) {
            ReadSavedNumber(reader, name, status);
        }
    }
    return false; // the text ended before the game did
}
