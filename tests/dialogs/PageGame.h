// A game that exists only in the dialog tests: two seats and a pack; once
// dealt it waits for the local seat, which never plays, so a game stays in
// progress until it is quit. It shows Whist's rules page and (unless told
// otherwise) an options page of one check box on the options dialog, and
// records what the shell asks of it.
#pragma once

#include "framework/Card.h"
#include "framework/CardGame.h"
#include "framework/Deck.h"
#include "framework/Player.h"
#include "lib/LwCheckBox.h"

#include <windows.h>

#include <memory>
#include <utility>
#include <vector>

class PageGame : public CardGame {
public:
    static constexpr int kBoxId = 3460;

    PageGame(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer,
             const wchar_t* name = L"Page Game", bool makesPage = true)
        : CardGame(2001, statusBar, 2, 5, 1, mainWindow, 2000, 2002, renderer), box(false, false), name_(name),
          makesPage_(makesPage)
    {
        Card::ResetSerialCounter();
        for (std::uint32_t suit = 0; suit < 4; ++suit) {
            for (std::uint32_t rank = 2; rank <= 14; ++rank)
                deck->AddCard(rank, suit);
        }
        for (unsigned seat = 0; seat < seatCount; ++seat) {
            seats[seat] = std::make_unique<Player>(renderer, &app, this);
            seats[seat]->isComputer = seat != 0;
        }
    }
    ~PageGame() override { box.Destroy(); }

    using CardGame::busy;
    using CardGame::POSITION;
    using CardGame::computerDelay;
    using CardGame::singleClickPlay;
    using CardGame::sortOrder;
    using CardGame::soundOn;
    using CardGame::STATUS;
    using CardGame::textColour;

    const wchar_t* GetDisplayName() const override { return name_; }
    void StartHand(bool newGame, bool fromNetwork) override
    {
        ++deals;
        CardGame::StartHand(newGame, fromNetwork);
        STATUS = kStatePlaying;
        SetTurn(POSITION, true);
    }
    void LocalPlay(unsigned) override {}
    int GetRulesResourceId() const override { return 11999; }
    bool CreateOptionsPage(HWND parent) override
    {
        ++pagesCreated;
        if (!makesPage_)
            return false;
        if (!box.Create(parent, kBoxId, 20, 40, 200, 20))
            return false;
        box.SetText(L"Play with the test option");
        SendMessageW(box.GetHwnd(), WM_SETFONT, SendMessageW(parent, WM_GETFONT, 0, 0), FALSE);
        box.SetChecked(option);
        box.Show(false);
        return true;
    }
    void ShowOptionsPage(bool show, bool editable) override
    {
        shows.emplace_back(show, editable);
        box.Show(show);
        box.Enable(editable);
    }
    void CommitOptionsPage() override
    {
        ++commits;
        if (box.GetHwnd())
            option = box.IsChecked();
    }
    void Pause() override
    {
        ++pauses;
        CardGame::Pause();
    }
    void Resume() override
    {
        ++resumes;
        CardGame::Resume();
    }
    void Tick() override { ++ticks; }
    void DrawScores(HDC dc, const RECT& rect) override
    {
        ++scoresDrawn;
        CardGame::DrawScores(dc, rect);
    }
    void DrawTricks(HDC dc, const RECT& rect) override
    {
        ++tricksDrawn;
        CardGame::DrawTricks(dc, rect);
    }

    LwLibrary::LwCheckBox box;
    bool option = false;
    int pagesCreated = 0;
    int commits = 0;
    int pauses = 0;
    int resumes = 0;
    int ticks = 0;
    int deals = 0;
    int scoresDrawn = 0;
    int tricksDrawn = 0;
    std::vector<std::pair<bool, bool>> shows; // (show, editable) per call

private:
    const wchar_t* name_;
    bool makesPage_;
};
