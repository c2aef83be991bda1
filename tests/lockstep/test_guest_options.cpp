// The Options command at an online table: the game's page belongs to the
// table's host, so that every program deals with the same rules. Played
// through the real main window and options dialog over a fake connection.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "online/OnlineApp.h"
#include "support/ProgramFixture.h"
#include "support/WideText.h"

#include <commctrl.h>

#include <string>

using namespace TestSupport;

namespace {

constexpr std::uint32_t kOwnId = 41;

void ShowGamePage(HWND dialog)
{
    HWND tabs = GetDlgItem(dialog, 3438);
    const int last = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)) - 1;
    SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(last), 0);
    NMHDR header{tabs, 3438, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(dialog, WM_NOTIFY, 3438, reinterpret_cast<LPARAM>(&header));
}

} // namespace

TEST_CASE("The game's page from the Options command: editable offline and for the host, read-only for a guest")
{
    struct Case {
        const char* what;
        OnlineState state;
        std::uint32_t host; // the table's host id
        bool editable;
    };
    const Case cases[] = {
        {"offline", OnlineOffline, 0, true},
        {"in the lobby", OnlineInLobby, 0, true},
        {"seated, the host", OnlineSeated, kOwnId, true},
        {"seated, before the server names a host", OnlineSeated, 0, false},
        {"seated, a guest", OnlineSeated, 7, false},
        {"playing, the host between games", OnlinePlaying, kOwnId, true},
        {"playing, a guest between games", OnlinePlaying, 7, false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.what));
        OnlineApp a(true);
        auto* war = dynamic_cast<War*>(&a.Game());
        REQUIRE(war);
        REQUIRE_FALSE(war->IsGameInProgress());
        a.App().SetOwnPlayerId(kOwnId);
        a.App().SetHostId(c.host);
        a.App().SetOnlineState(c.state);
        const unsigned cards = war->GetWarCards();
        const bool fullGame = war->IsFullGame();

        DialogAnswerer answers;
        bool boxEnabled = !c.editable;
        bool comboEnabled = !c.editable;
        answers.Act(
            [&](HWND dialog) {
                ShowGamePage(dialog);
                HWND oneRound = FindChildByText(dialog, L"Play one round only: ", L"Button");
                // War's combo box beside it: the one shown (the dialog itself is not yet).
                HWND combo = nullptr;
                HWND page = oneRound ? GetParent(oneRound) : nullptr;
                for (HWND child = FindWindowExW(page, nullptr, WC_COMBOBOXW, nullptr); page && child;
                     child = FindWindowExW(page, child, WC_COMBOBOXW, nullptr)) {
                    if (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE)
                        combo = child;
                }
                CHECK(oneRound);
                CHECK(combo);
                if (!oneRound || !combo)
                    return;
                boxEnabled = IsWindowEnabled(oneRound) != FALSE;
                comboEnabled = IsWindowEnabled(combo) != FALSE;
                // What a user would try: another number of cards, the other game.
                SendMessageW(combo, CB_SETCURSEL, cards == 1 ? 2 : 1, 0);
                SendMessageW(oneRound, BM_SETCHECK, fullGame ? BST_CHECKED : BST_UNCHECKED, 0);
            },
            IDOK);
        PostMessageW(a.Window(), WM_COMMAND, MAKEWPARAM(1001, 0), 0);
        REQUIRE(PumpUntil([&] { return answers.SeenDialogs().size() == 1; }));
        CHECK(answers.SeenDialogs()[0].caption == L"Vantrel Options");
        CHECK(boxEnabled == c.editable);
        CHECK(comboEnabled == c.editable);
        // OK keeps the table's rules unless they were this player's to change.
        CHECK((war->GetWarCards() != cards) == c.editable);
        CHECK((war->IsFullGame() != fullGame) == c.editable);
        a.App().SetOnlineState(OnlineOffline);
    }
}
