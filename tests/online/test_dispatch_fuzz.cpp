// The handler fed 100 000 random frames of every type and length (seats,
// tables, player ids, card ids and texts at random, the user's own name
// among them) over a fake connection, with the game's ticks between them:
// no crash or hang, the online state always one of the six, no seat or
// table out of range, and every card of the game in exactly one place.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "OnlineApp.h"
#include "support/GameHarness.h"

#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"

#include <random>
#include <set>

using namespace TestSupport;

namespace {

// The player id given in accepted logins; half of the game starts name it as host, so the program
// is host in some games and guest in others.
constexpr std::uint32_t kOwnId = 1001;

// Source of the random frames. Next picks a type, builds a mostly plausible payload for it and
// often damages the length, so that frames get past the first checks as well as fail them.
class Frames {
public:
    explicit Frames(std::uint32_t seed) : rng_(seed) {}
    // The user's own name comes once in this many names.
    void SetOwnNameOdds(unsigned odds) { own_ = odds; }

    // Gives 0 to n - 1. The test for 0 avoids a division by zero.
    unsigned Below(unsigned n) { return n == 0 ? 0 : static_cast<unsigned>(rng_() % n); }
    bool OneIn(unsigned n) { return Below(n) == 0; }

    std::wstring Name()
    {
        if (OneIn(own_))
            return L"Alice";
        static const wchar_t letters[] = L"abcXYZ \x00e9\x4e2d:";
        std::wstring name;
        // One name in ten has 60 to 79 units, to press on the length limit checked in the test;
        // the others have 0 to 11, so empty names occur too.
        const unsigned length = OneIn(10) ? 60 + Below(20) : Below(12);
        for (unsigned i = 0; i < length; ++i)
            name.push_back(letters[Below(static_cast<unsigned>(std::size(letters) - 1))]);
        return name;
    }
    std::vector<std::uint8_t> Bytes(unsigned most)
    {
        std::vector<std::uint8_t> bytes(Below(most + 1));
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(rng_());
        return bytes;
    }
    // Often the right length, sometimes another.
    void Mangle(std::vector<std::uint8_t>& payload)
    {
        // One payload in eight gets a new length from 0 to its size plus 7: 8 bytes become
        // anything from 0 to 15. Added bytes are zero.
        if (OneIn(8))
            payload.resize(Below(static_cast<unsigned>(payload.size()) + 8));
    }

    std::pair<std::uint16_t, std::vector<std::uint8_t>> Next(const CardGame& game)
    {
        // Weighted so that every state is reached and left again; the
        // frames that open boxes and dialogs are rarer.
        static const std::uint16_t kinds[] = {3, 3, 5, 5, 5, 7, 7, 7, 7, 7, 8, 12, 13, 13, 13, 13, 13, 2, 6, 4, 0, 15,
                                              200};
        // A type listed several times is drawn that much more often: five entries out of 23 make 5
        // in 23. The draws below may replace it, and the last one that hits wins.
        std::uint16_t type = kinds[Below(static_cast<unsigned>(std::size(kinds)))];
        // Deals, boxes and dialogs cost the most: they come more rarely.
        if (OneIn(60))
            type = kMsgChat;
        if (OneIn(400))
            type = kMsgGameStart;
        if (OneIn(1500))
            type = kMsgStartHand;
        if (OneIn(1500))
            type = kMsgServerDown;
        if (OneIn(2000))
            type = kMsgGameOptions;
        std::vector<std::uint8_t> payload;
        switch (type) {
        case kMsgGameStart:
            payload = U32s({OneIn(2) ? kOwnId : Below(3000), OneIn(20) ? 0u : static_cast<std::uint32_t>(rng_())});
            break;
        case kMsgTableList: {
            // Up to 11 entries, with tables from 0 to 39 and seats from 0 to 5, so the list also
            // names places the lobby may not have.
            const unsigned entries = Below(12);
            for (unsigned i = 0; i < entries; ++i)
                AddListEntry(payload, Below(40), Below(6), OneIn(2), OneIn(3), Name());
            // One list in five lacks its end mark, and one in six is then cut at a random byte,
            // perhaps inside an entry. The reader has to stop at the payload's end by itself.
            if (!OneIn(5)) {
                const auto end = U32s({0});
                payload.insert(payload.end(), end.begin(), end.end());
            }
            if (OneIn(6))
                payload.resize(Below(static_cast<unsigned>(payload.size()) + 1));
            break;
        }
        case kMsgSeatLeave:
        case kMsgSeatTake:
            // Seat frames carry the user's own name less often, 1 in 16 instead of 1 in 3, so he
            // is not moved or removed all the time. The usual odds must be restored afterwards,
            // since Name serves the other types too.
            SetOwnNameOdds(16);
            payload = SeatPayload(Name().c_str(), OneIn(4) ? 1 : Below(36), Below(OneIn(10) ? 8 : 4), OneIn(4));
            SetOwnNameOdds(3);
            Mangle(payload);
            break;
        case kMsgLogin: {
            // Code 7 fills 10 of the 17 entries, so logins mostly succeed and the states behind
            // the lobby are reached often enough.
            static const std::uint32_t codes[] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 1, 3, 4, 5, 6, 0, 9};
            payload = U32s({codes[Below(static_cast<unsigned>(std::size(codes)))], OneIn(8) ? 0 : kOwnId});
            Mangle(payload);
            break;
        }
        case kMsgChat: {
            const std::wstring text = Name() + L": " + std::wstring(Below(OneIn(20) ? 2000 : 40), L'x');
            payload = ChatPayload(text);
            Mangle(payload);
            break;
        }
        case kMsgStartHand:
            payload = Bytes(3);
            break;
        case kMsgGameOptions:
            payload = {static_cast<std::uint8_t>(Below(7)), static_cast<std::uint8_t>(Below(3))};
            Mangle(payload);
            break;
        case kMsgMove: {
            MoveRecord record{};
            const Deck* deck = game.GetDeck();
            // One id in six is any 32-bit number; the rest are 0 to 59, which takes in real cards
            // and some that do not exist. Without a deck the id is 0.
            record.cardId = OneIn(6) ? static_cast<std::uint32_t>(rng_()) : Below(deck ? 60 : 1);
            record.seat = static_cast<std::uint8_t>(OneIn(5) ? Below(256) : Below(2));
            record.kind = static_cast<std::uint8_t>(Below(4));
            record.faceUp = static_cast<std::uint8_t>(Below(2));
            payload.resize(sizeof(record));
            std::memcpy(payload.data(), &record, sizeof(record));
            Mangle(payload);
            break;
        }
        default:
            payload = Bytes(OneIn(50) ? 4000 : 16);
            break;
        }
        return {type, payload};
    }

private:
    std::mt19937 rng_;
    unsigned own_ = 3;
};

// Every card of War in exactly one of its places.
std::string CheckCards(const CardGame& game)
{
    const auto* war = dynamic_cast<const War*>(&game);
    if (!war)
        return "not War";
    // A multiset keeps repeated ids, so a card found in two places shows up instead of merging
    // into one.
    std::multiset<std::uint32_t> ids;
    auto add = [&](const BaseHand& hand) {
        for (std::uint32_t id : CardIds(hand))
            ids.insert(id);
    };
    add(*game.GetDeck());
    for (unsigned seat = 0; seat < game.GetPlayerCount(); ++seat) {
        add(*game.GetSeat(seat));
        add(war->GetCurrent(seat));
        add(war->GetDiscards(seat));
    }
    if (ids.size() != 52)
        return "cards: " + std::to_string(ids.size());
    // A total of 52 is not enough: one card lost and another doubled also gives 52, so each id
    // must occur once and none may be 0.
    for (std::uint32_t id : ids) {
        if (ids.count(id) != 1 || id == 0)
            return "card twice or null: " + std::to_string(id);
    }
    return "";
}

} // namespace

TEST_CASE("100 000 random frames: no crash, no hang, states and seats in range, the cards kept")
{
    OnlineApp a(true);
    AutoAnswer answers;
    // The read-only options dialog is left as it came.
    answers.SetChoice([](const std::wstring& caption, const std::wstring& text, HWND dialog) {
        // Cancel leaves the options dialog as it came; other boxes get the helper's usual answer.
        return caption == L"Vantrel Options" ? IDCANCEL : AutoAnswer::DefaultChoice(caption, text, dialog);
    });
    a.Online().SetLogin(L"Alice", L"alpha-1");
    // Hidden, the table's windows paint nothing: only the handler is timed.
    ShowWindow(a.Window(), SW_HIDE);
    Frames frames(20261219);
    std::set<int> statesSeen;
    int dealtChecks = 0;

    const DWORD start = GetTickCount();
    for (int i = 0; i < 100000; ++i) {
        // Offline, a new join is tried in about one round of three, so frames also reach the
        // handler while there is no online play.
        if (a.State() == OnlineOffline && frames.OneIn(3)) {
            answers.TopUp();
            // A refused login may have been forgotten by the program, so it is set again before
            // joining.
            a.Online().SetLogin(L"Alice", L"alpha-1");
            a.Online().OnJoinOnline();
        }
        answers.TopUp();
        const auto frame = frames.Next(a.Game());
        a.Feed(frame.first, frame.second);
        // The tick gives queued moves a chance to be played between frames; over the whole run it
        // comes 1563 times.
        if (i % 64 == 0) {
            answers.TopUp();
            a.App().Tick();
        }
        const int state = a.State();
        statesSeen.insert(state);
        REQUIRE(state >= 0);
        REQUIRE(state <= 5);
        const OnlineLobby& lobby = a.Online().Lobby();
        // Table 0 means that the user sits nowhere, so it is allowed here but not from the seated
        // state on.
        REQUIRE(lobby.OwnTable() <= kTableCount);
        REQUIRE(lobby.OwnSeat() < kLobbySeats);
        if (state >= OnlineSeated)
            REQUIRE(lobby.OwnTable() >= 1);
        REQUIRE(a.App().GetLocalSeat() >= 0);
        REQUIRE(static_cast<unsigned>(a.App().GetLocalSeat()) < a.Game().GetPlayerCount());
        REQUIRE(a.Game().GetPosition() < a.Game().GetPlayerCount());
        REQUIRE(lobby.FirstTableShown() >= 1);
        // The cards are counted only during a game, when all 52 must lie in the stacks, the
        // current cards, the discards or the deck.
        if (i % 16 == 0 && a.Game().IsGameInProgress()) {
            const std::string problem = CheckCards(a.Game());
            REQUIRE_MESSAGE(problem.empty(), problem, " after frame ", i);
            ++dealtChecks;
        }
        if (i % 256 == 0) {
            for (unsigned t = 0; t <= kTableCount; ++t) {
                for (const std::wstring& name : lobby.Table(t).names)
                    REQUIRE(name.size() <= kNameUnits);
            }
        }
    }
    // These two checks guard the test itself: if the random frames never reached some state, or
    // hardly ever a running game, the loop would pass without having tested much.
    CHECK(statesSeen.size() == 6);
    CHECK(dealtChecks > 20);
    MESSAGE("100 000 frames in ", GetTickCount() - start, " ms, ", answers.AskedDialogs().size(), " boxes");
}
