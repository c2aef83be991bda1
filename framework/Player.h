// One seat at the table: its cards, its name label with the dealer mark,
// bid and tricks, its score, and its queue of moves waiting to be applied.
#pragma once

#include "framework/BaseHand.h"
#include "framework/MoveRecord.h"
#include "framework/TextWindow.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

// The longest name a seat takes: the options dialog's edit and the game
// server's records hold as many units.
constexpr std::size_t kMaxPlayerName = 64;

class Player : public BaseHand {
public:
    Player(const CardRenderer* renderer, LwLibrary::LwAppWindows* app, void* callbackContext);
    ~Player() override;

    void SetName(const std::wstring& name);
    void RefreshLabel();
    // With alsoText the label shows the number.
    void SetBid(std::uint32_t value, bool alsoText);
    void SetBidText(const std::wstring& text);
    void ResetBid();
    void SetDealer();
    void ClearDealer();
    void ClearTricks();
    void DecrementTricks();
    void SetShowTricks(bool show);

    // Keeps the first `size` bytes of the record (at most 64) in a
    // zero-filled buffer at the end of the queue.
    void QueueMove(const void* record, std::size_t size);
    std::size_t MoveCount() const;
    // The front buffer's 64 bytes; null when nothing is queued.
    const std::uint8_t* FrontMove() const;
    // The buffer at that place in the queue (0 the front); null past the end.
    const std::uint8_t* MoveAt(std::size_t index) const;
    void PopMove();

    void Clear() override;
    void Layout(const RECT& area) override;
    void Relayout() override;
    void SetColours(const COLORREF* text, const COLORREF* back) override;
    void SaveXml(LwLibrary::LwXml& writer, const Deck& deck) const override;
    bool LoadXml(LwLibrary::LwXml& reader, Deck& deck) override;

    const std::wstring& GetName() const;
    const std::wstring& GetBidText() const;
    bool IsDealer() const;
    bool ShowsTricks() const;
    TextWindow& GetLabel();
    // What the label reads now.
    std::wstring LabelText() const;

    std::uint32_t bid = 0xFFFFFFFFu; // until the first Clear or ResetBid
    std::uint32_t tricks = 0;
    std::int32_t score = 0;
    bool isComputer = false;

private:
    void UpdateLabel();

    std::deque<MoveBuffer> moves_;
    std::wstring bidText_;
    bool labelOwed_ = false; // the text changed while the layout was held
    std::wstring name_;
    TextWindow label_;
    bool isDealer_ = false;
    bool showTricks_ = false;
};
