/*
 * Builds the cards in a private array and deals them by pointer, so a dealt card stays in the
 * store while its pointer moves to a hand. AddCard fills the store first, Clear then points an
 * entry at each stored card, and DealCard takes entries from the back. Rank changes and the
 * saved-game code work on the stored cards themselves, wherever their pointers lie. A saved card
 * is matched by its id, so loading needs a store built by the same sequence of AddCard calls as
 * the one that was saved.
 */
#include "framework/Deck.h"

#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <new>

using namespace LwLibrary;

// Card ids follow from how the store makes its cards (each construction and
// copy takes the next id), and every client of a table must number them
// alike, so the growth rule is fixed here rather than left to a container:
// capacity grows to max(capacity + capacity / 2, count + 1), and the cards
// are copied into the new storage in store order.
class Deck::Store {
public:
    Store() = default;
    ~Store() { Free(); }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    std::size_t Size() const { return size_; }
    // Unchecked, and a const store still hands out a card that can be changed; callers keep the
    // index below Size().
    Card& operator[](std::size_t index) const { return cards_[index]; }

    // The card must not be one of the store's own: Grow would destroy it before it is copied.
    void Append(const Card& card)
    {
        if (size_ == capacity_)
            Grow();
        new (cards_ + size_) Card(card);
        ++size_;
    }

private:
    void Grow()
    {
        // From empty the capacity runs 1, 2, 3, 4, 6, 9; the count + 1 term matters only while
        // half the capacity rounds down to 0.
        const std::size_t capacity = std::max(capacity_ + capacity_ / 2, size_ + 1);
        Card* fresh = std::allocator<Card>().allocate(capacity);
        for (std::size_t i = 0; i < size_; ++i)
            new (fresh + i) Card(cards_[i]);
        // Only after the copying, which reads the old cards, and before capacity_ changes, since
        // deallocate needs the size the old block was allocated with.
        Free();
        cards_ = fresh;
        capacity_ = capacity;
    }
    // Leaves size_ and capacity_ as they were: Grow still needs the count, and the destructor no
    // longer cares.
    void Free()
    {
        if (!cards_)
            return;
        for (std::size_t i = 0; i < size_; ++i)
            cards_[i].~Card();
        std::allocator<Card>().deallocate(cards_, capacity_);
        cards_ = nullptr;
    }

    Card* cards_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

Deck::Deck(const CardRenderer* renderer, LwAppWindows* app, void* callbackContext)
    : BaseHand(renderer, app, callbackContext), store_(std::make_unique<Store>())
{
    spacing = 1;
}

Deck::~Deck()
{
    // The entries point into the store, which is destroyed before the base class part, so they are
    // dropped while their cards still exist.
    entries_.clear();
}

void Deck::AddCard(std::uint32_t rank, std::uint32_t suit)
{
    // The temporary takes an id too. Counting from the first call, card one is stored with the 2nd
    // id; the next call uses the 3rd for its temporary, the 4th to copy card one into the larger
    // block and the 5th for card two. Building the card in place would change this numbering.
    const Card temporary(rank, suit);
    store_->Append(temporary);
}

Card* Deck::DealCard()
{
    // An empty deck keeps its last dealt card and its layout.
    if (entries_.empty())
        return nullptr;
    Card* card = entries_.back().card;
    entries_.pop_back();
    lastDealt_ = card;
    Relayout();
    return card;
}

Card* Deck::PeekTopCard() const
{
    // Named explicitly because this class's own TopCard gives the card already dealt, not the next
    // one.
    return BaseHand::TopCard();
}

Card* Deck::TopCard() const
{
    return lastDealt_;
}

void Deck::SetRankValue(std::uint32_t printedRank, std::uint32_t newRank)
{
    for (std::size_t i = 0; i < store_->Size(); ++i) {
        Card& card = (*store_)[i];
        // Matching on the printed rank lets a later call change the same cards again, whatever
        // rank they have now; Clear undoes it.
        if (card.baseRank == printedRank)
            card.rank = newRank;
    }
}

void Deck::SetCardIdentity(std::uint32_t printedRank, std::uint32_t printedSuit, std::uint32_t newRank,
                           std::uint32_t newSuit)
{
    for (std::size_t i = 0; i < store_->Size(); ++i) {
        Card& card = (*store_)[i];
        if (card.baseRank == printedRank && card.baseSuit == printedSuit) {
            card.rank = newRank;
            card.suit = newSuit;
        }
    }
}

void Deck::TurnAllFaceUp()
{
    for (std::size_t i = 0; i < store_->Size(); ++i)
        (*store_)[i].isUp = true;
}

void Deck::Clear()
{
    entries_.clear();
    for (std::size_t i = 0; i < store_->Size(); ++i) {
        Card& card = (*store_)[i];
        card.raised = false;
        card.isUp = false;
        card.points = 0;
        card.tag = 0;
        card.rank = card.baseRank;
        card.suit = card.baseSuit;
        // The card added last ends up at the back and is dealt first, unless the entries are
        // reordered.
        entries_.push_back(HandEntry{&card, 0, 0});
    }
    Relayout();
}

LRESULT Deck::OnLButtonDown(LPARAM)
{
    // Checked before dealing, so that no card leaves the deck without anyone to receive it.
    if (!clickCallback)
        return 0;
    // The callback gets null when autoDeal is off or the deck is empty.
    Card* card = autoDeal ? DealCard() : nullptr;
    clickCallback(callbackContext, this, card);
    return 0;
}

void Deck::WriteCard(LwXml& writer, const Card* card) const
{
    // A null card still gives an element, an empty one; without an id it reads back as null.
    writer.BeginElement(L"CARD");
    if (card) {
        writer.WriteUInt(L"RANK", card->rank);
        writer.WriteUInt(L"SUIT", card->suit);
        writer.WriteInt(L"POINTS", card->points);
        writer.WriteUInt(L"TAG", card->tag);
        writer.WriteBool(L"OFFSET", card->raised);
        writer.WriteUInt(L"ID", card->id);
        writer.WriteBool(L"ISUP", card->isUp);
    }
    writer.EndElement();
}

Card* Deck::ReadCard(LwXml& reader)
{
    // A CARD that leaves out its rank or suit has always read as rank 0 and suit 0.
    SavedCard saved;
    saved.rank = 0;
    saved.suit = 0;
    return ReadSavedCard(reader, saved) ? TakeSavedCard(saved) : nullptr;
}

bool Deck::ReadSavedCard(LwXml& reader, SavedCard& card, bool readEvery)
{
    constexpr std::uint32_t kAnyUInt = std::numeric_limits<std::uint32_t>::max();
    constexpr std::int32_t kAnyInt = std::numeric_limits<std::int32_t>::max();
    static const wchar_t* const kFields[] = {L"RANK", L"SUIT", L"POINTS", L"TAG", L"OFFSET", L"ID", L"ISUP"};
    while (wchar_t* name = reader.NextElement()) {
        if (reader.IsEndTag()) {
            if (StrEqualsIgnoreCase(name, L"CARD"))
                return true;
            // End tags of the fields and of unknown elements are passed over; only CARD's own ends
            // the loop.
            continue;
        }
        const auto known = std::find_if(std::begin(kFields), std::end(kFields),
                                        [name](const wchar_t* field) { return StrEqualsIgnoreCase(name, field); });
        if (known == std::end(kFields) && !readEvery)
            continue;
        const wchar_t* raw = reader.ReadText(name);
        if (!raw)
            continue;
        if (StrEqualsIgnoreCase(name, L"RANK")) {
            card.rank = LwXml::ReadUIntClamped(raw, kAnyUInt, 0);
        } else if (StrEqualsIgnoreCase(name, L"SUIT")) {
            card.suit = LwXml::ReadUIntClamped(raw, kAnyUInt, 0);
        } else if (StrEqualsIgnoreCase(name, L"POINTS")) {
            // The limits are symmetric, plus and minus 2147483647.
            card.points = LwXml::ReadIntClamped(raw, kAnyInt, -kAnyInt);
        } else if (StrEqualsIgnoreCase(name, L"TAG")) {
            card.tag = LwXml::ReadUIntClamped(raw, kAnyUInt, 0);
        } else if (StrEqualsIgnoreCase(name, L"OFFSET")) {
            card.raised = LwXml::ReadBool(raw);
        } else if (StrEqualsIgnoreCase(name, L"ISUP")) {
            card.isUp = LwXml::ReadBool(raw);
        } else if (StrEqualsIgnoreCase(name, L"ID")) {
            card.id = LwXml::ReadUIntClamped(raw, kAnyUInt, 0);
            // Tells a saved id of 0 from a missing one.
            card.hasId = true;
        }
    }
    return false; // the text ended first
}

Card* Deck::TakeSavedCard(const SavedCard& saved)
{
    Card* card = saved.hasId ? FindStored(saved.id) : nullptr;
    if (!card)
        return nullptr;
    // A value that names no rank leaves the card's present rank alone; the suit is treated
    // likewise.
    const std::uint32_t rank = Card::ToRank(saved.rank);
    if (rank != kRankNone)
        card->rank = rank;
    const std::uint32_t suit = Card::ToSuit(saved.suit);
    if (suit != kSuitNone)
        card->suit = suit;
    card->points = saved.points;
    card->tag = saved.tag;
    // The flags are only ever switched on here: a saved false leaves a card that is already raised
    // or face up as it is.
    if (saved.raised)
        card->raised = true;
    if (saved.isUp)
        card->isUp = true;
    return card;
}

void Deck::SaveXml(LwXml& writer, const Deck&) const
{
    writer.BeginElement(L"DECK");
    // The deck passes itself on and ignores its own Deck parameter, being the one that writes
    // cards.
    BaseHand::SaveXml(writer, *this);
    writer.WriteBool(L"AUTODEAL", autoDeal);
    if (lastDealt_)
        WriteCard(writer, lastDealt_);
    writer.EndElement();
}

bool Deck::LoadXml(LwXml& reader, Deck&)
{
    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        // A DECK start tag is simply passed over, so it does not matter whether the caller has
        // already read it.
        if (StrEqualsIgnoreCase(name, L"DECK")) {
            if (end)
                return true;
        } else if (end) {
            continue;
        } else if (StrEqualsIgnoreCase(name, L"HAND")) {
            if (!BaseHand::LoadXml(reader, *this))
                return false;
        } else if (StrEqualsIgnoreCase(name, L"CARD")) {
            // A CARD met at this level is the last dealt one, as SaveXml writes it; null when its
            // id is not in the store.
            lastDealt_ = ReadCard(reader);
        } else if (StrEqualsIgnoreCase(name, L"AUTODEAL")) {
            if (const wchar_t* raw = reader.ReadText(L"AUTODEAL"))
                autoDeal = LwXml::ReadBool(raw);
        }
    }
    // The text ended before DECK was closed; whatever was read up to then stays in place.
    return false;
}

std::size_t Deck::StoredCount() const
{
    return store_->Size();
}

const Card* Deck::StoredCard(std::size_t index) const
{
    // Unlike the store's own indexing, an index past the end gives null.
    return index < store_->Size() ? &(*store_)[index] : nullptr;
}

Card* Deck::FindStored(std::uint32_t id) const
{
    for (std::size_t i = 0; i < store_->Size(); ++i) {
        if ((*store_)[i].id == id)
            return &(*store_)[i];
    }
    return nullptr;
}
