/*
 * Keeps one player's name, bid, tricks and dealer state on top of a BaseHand, and shows them as
 * one line of text in a label window. Setters change a field and then rebuild the whole line
 * through UpdateLabel, so the label holds no state of its own to keep in step. While the layout is
 * held, a new bid text is only noted as owed, and Relayout pays it off later. Apart from the
 * label, a first-in, first-out queue stores move records as fixed-size byte buffers. Saving and
 * loading cover these fields, the queue and the base hand.
 */
#include "framework/Player.h"

#include "lib/LwApp.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

using namespace LwLibrary;

Player::Player(const CardRenderer* renderer, LwAppWindows* app, void* callbackContext)
    : BaseHand(renderer, app, callbackContext)
{
    if (app)
        label_.Create(*app);
}

Player::~Player()
{
    label_.Destroy();
}

// A dealer named Anna with bid text 3 and two tricks gives "(Anna) - 3 (2)"; without dealer, bid
// text and shown tricks only the name is left.
std::wstring Player::LabelText() const
{
    std::wstring text;
    if (isDealer_)
        text += L'(';
    text += name_;
    if (isDealer_)
        text += L')';
    if (!bidText_.empty()) {
        text += L" - ";
        text += bidText_;
    }
    if (showTricks_) {
        text += L" (";
        text += std::to_wstring(tricks);
        text += L')';
    }
    return text;
}

void Player::UpdateLabel()
{
    label_.SetText(LabelText());
}

void Player::SetName(const std::wstring& name)
{
    name_ = name;
    UpdateLabel();
    Relayout();
}

void Player::RefreshLabel()
{
    // Passes a copy, so the argument does not alias name_ while SetName assigns to it.
    SetName(std::wstring(name_));
}

// Without alsoText the label goes on showing the earlier bid text, since it is built from bidText_
// and not from bid.
void Player::SetBid(std::uint32_t value, bool alsoText)
{
    bid = value;
    if (alsoText)
        SetBidText(std::to_wstring(value));
}

void Player::SetBidText(const std::wstring& text)
{
    bidText_ = text;
    // Several changes during a hold cost one label update, made by the first Relayout after it.
    if (LayoutHeld()) {
        labelOwed_ = true;
        OweLayout();
        return;
    }
    UpdateLabel();
}

void Player::ResetBid()
{
    bid = 0;
    bidText_.clear();
    UpdateLabel();
}

void Player::SetDealer()
{
    if (isDealer_)
        return;
    isDealer_ = true;
    // With no name yet the label is left alone; the flag shows at the next update.
    if (!name_.empty())
        UpdateLabel();
}

void Player::ClearDealer()
{
    if (!isDealer_)
        return;
    isDealer_ = false;
    if (!name_.empty())
        UpdateLabel();
}

void Player::ClearTricks()
{
    tricks = 0;
    if (showTricks_)
        UpdateLabel();
}

void Player::DecrementTricks()
{
    // Stops at zero, as an unsigned count would wrap round to a huge number.
    if (tricks > 0)
        --tricks;
    if (showTricks_)
        UpdateLabel();
}

void Player::SetShowTricks(bool show)
{
    showTricks_ = show;
    UpdateLabel();
}

void Player::QueueMove(const void* record, std::size_t size)
{
    // The buffer starts zeroed: a 10-byte record is padded with zeros, a longer one than the
    // buffer is cut, and a null record still queues an all-zero move.
    MoveBuffer buffer{};
    if (record)
        std::memcpy(buffer.data(), record, std::min(size, buffer.size()));
    moves_.push_back(buffer);
}

std::size_t Player::MoveCount() const
{
    return moves_.size();
}

// The pointer leads into the queue itself, so copy the bytes before PopMove or Clear removes the
// record.
const std::uint8_t* Player::FrontMove() const
{
    return moves_.empty() ? nullptr : moves_.front().data();
}

const std::uint8_t* Player::MoveAt(std::size_t index) const
{
    return index < moves_.size() ? moves_[index].data() : nullptr;
}

void Player::PopMove()
{
    if (!moves_.empty())
        moves_.pop_front();
}

// Name, dealer flag and the show-tricks setting are not reset here.
void Player::Clear()
{
    BaseHand::Clear();
    ResetBid();
    moves_.clear();
}

void Player::Layout(const RECT& area)
{
    BaseHand::Layout(area);
    label_.Place(area);
}

void Player::Relayout()
{
    BaseHand::Relayout();
    // Must come before the owed check: labelOwed_ has to survive until a call that finds the
    // layout free.
    if (LayoutHeld())
        return;
    if (labelOwed_) {
        labelOwed_ = false;
        UpdateLabel();
    }
    label_.Place(label_.GetArea());
}

void Player::SetColours(const COLORREF* text, const COLORREF* back)
{
    if (back)
        backColour = *back;
    label_.SetColours(text, back);
}

void Player::SaveXml(LwXml& writer, const Deck& deck) const
{
    writer.BeginElement(L"PLAYER");
    BaseHand::SaveXml(writer, deck);
    writer.BeginElement(L"TAG_PLAYS");
    // Oldest first and at full buffer length, padding included, so loading rebuilds the same queue
    // order.
    for (const MoveBuffer& move : moves_)
        writer.WriteByteList(L"TAG_PLAY", std::vector<std::uint8_t>(move.begin(), move.end()));
    writer.EndElement();
    writer.WriteText(L"BIDNAME", bidText_.c_str());
    writer.WriteText(L"NAME", name_.c_str());
    writer.WriteUInt(L"TRICKS", tricks);
    writer.WriteUInt(L"BID", bid);
    writer.WriteInt(L"SCORE", score);
    writer.WriteBool(L"CONTROLTRUMP", controlTrump);
    writer.WriteBool(L"ISDEALER", isDealer_);
    writer.WriteBool(L"ISCOMPUTER", isComputer);
    writer.WriteBool(L"SHOWTRICKS", showTricks_);
    writer.EndElement();
}

// Succeeds only at the closing PLAYER tag. On failure the fields read so far keep their new
// values, and loaded moves are added behind those already queued.
bool Player::LoadXml(LwXml& reader, Deck& deck)
{
    constexpr std::uint32_t kAnyUInt = std::numeric_limits<std::uint32_t>::max();
    constexpr std::int32_t kAnyInt = std::numeric_limits<std::int32_t>::max();
    bool inPlays = false;
    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"PLAYER")) {
            if (end) {
                // The branches below set fields without touching the label, so this one call shows
                // them all, whatever order the elements came in.
                SetName(std::wstring(name_));
                return true;
            }
            continue;
        }
        if (StrEqualsIgnoreCase(name, L"TAG_PLAYS")) {
            inPlays = !end;
            continue;
        }
        if (end)
            continue;
        if (StrEqualsIgnoreCase(name, L"HAND")) {
            if (!BaseHand::LoadXml(reader, deck))
                return false;
            continue;
        }
        // Value elements from here on; "<X></X>" gives no value and leaves the field.
        wchar_t* raw = nullptr;
        if (StrEqualsIgnoreCase(name, L"TAG_PLAY")) {
            if (inPlays && (raw = reader.ReadText(L"TAG_PLAY"))) {
                std::vector<std::uint8_t> bytes;
                LwXml::ReadByteList(raw, 255, bytes);
                // A damaged file may list any number of values: the buffer takes 64.
                QueueMove(bytes.data(), bytes.size());
            }
        } else if (StrEqualsIgnoreCase(name, L"NAME")) {
            // Bounded here: the label measures and paints the name at every
            // change, which takes seconds for a long one.
            if ((raw = reader.ReadText(L"NAME")))
                LwXml::Unescape(name_, raw, kMaxPlayerName);
        } else if (StrEqualsIgnoreCase(name, L"BIDNAME")) {
            if ((raw = reader.ReadText(L"BIDNAME")))
                LwXml::Unescape(bidText_, raw, kMaxPlayerName);
        } else if (StrEqualsIgnoreCase(name, L"BID")) {
            // Set directly, not through SetBid, so a bid text from BIDNAME is not overwritten by
            // the number.
            if ((raw = reader.ReadText(L"BID")))
                bid = LwXml::ReadUIntClamped(raw, kAnyUInt, 0);
        } else if (StrEqualsIgnoreCase(name, L"TRICKS")) {
            if ((raw = reader.ReadText(L"TRICKS")))
                tricks = LwXml::ReadUIntClamped(raw, kAnyUInt, 0);
        } else if (StrEqualsIgnoreCase(name, L"SCORE")) {
            if ((raw = reader.ReadText(L"SCORE")))
                score = LwXml::ReadIntClamped(raw, kAnyInt, -kAnyInt);
        } else if (StrEqualsIgnoreCase(name, L"CONTROLTRUMP")) {
            if ((raw = reader.ReadText(L"CONTROLTRUMP")))
                controlTrump = LwXml::ReadBool(raw);
        } else if (StrEqualsIgnoreCase(name, L"ISCOMPUTER")) {
            if ((raw = reader.ReadText(L"ISCOMPUTER")))
                isComputer = LwXml::ReadBool(raw);
        } else if (StrEqualsIgnoreCase(name, L"SHOWTRICKS")) {
            if ((raw = reader.ReadText(L"SHOWTRICKS")))
                showTricks_ = LwXml::ReadBool(raw);
        } else if (StrEqualsIgnoreCase(name, L"ISDEALER")) {
            if ((raw = reader.ReadText(L"ISDEALER")))
                isDealer_ = LwXml::ReadBool(raw);
        }
    }
    return false;
}

const std::wstring& Player::GetName() const
{
    return name_;
}

const std::wstring& Player::GetBidText() const
{
    return bidText_;
}

bool Player::IsDealer() const
{
    return isDealer_;
}

bool Player::ShowsTricks() const
{
    return showTricks_;
}

// Text set straight on the label lasts only until the next UpdateLabel.
TextWindow& Player::GetLabel()
{
    return label_;
}
