// The deck: the ids its store gives, dealing, wild cards, clicks, and the
// CARD and DECK elements.
#include <doctest/doctest.h>

#include "framework/Deck.h"
#include "lib/LwXml.h"
#include "support/CardTable.h"
#include "support/GameHarness.h"

#include <string>
#include <vector>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// Checks a deck through its public calls: the ids of its cards, dealing, wild ranks, clicks, and
// the CARD and DECK text. A test builds a CardTable, sets up a Deck on its renderer and app, adds
// cards and usually calls Clear, which turns the added cards into entries that can be dealt.
// Dealing hands out pointers to the deck's own cards, so the checks compare pointers. Ids come
// from one counter shared by all cards, so the tests that depend on exact ids reset it first.
// Clicks reach RecordDeal, which writes into the DealtCards given to the deck as context.
void AddPack(Deck& deck)
{
    for (std::uint32_t suit = 0; suit < 4; ++suit) {
        for (std::uint32_t rank = 1; rank <= 13; ++rank)
            deck.AddCard(rank, suit);
    }
}

struct DealtCards {
    std::vector<Card*> cards;
    int calls = 0;
};

// Null cards are recorded too, so a click that dealt nothing can be told from a click that was
// never reported.
void RecordDeal(void* context, BaseHand*, Card* card)
{
    auto* dealt = static_cast<DealtCards*>(context);
    ++dealt->calls;
    dealt->cards.push_back(card);
}

// Reads one CARD element of `text` (after its start tag) with the deck.
Card* ReadOne(Deck& deck, const std::wstring& text)
{
    LwXml reader;
    reader.LoadText(text.data(), text.size());
    reader.NextElement();
    return deck.ReadCard(reader);
}

} // namespace

TEST_CASE("The store's growth fixes the ids of a game's cards")
{
    CardTable table;
    SUBCASE("four cards")
    {
        // Cards made earlier in the same run have used up ids, so the counter must start afresh
        // for the numbers below to hold.
        Card::ResetSerialCounter();
        Deck deck(&table.renderer, &table.app, nullptr);
        for (std::uint32_t rank = 1; rank <= 4; ++rank)
            deck.AddCard(rank, kSuitSpades);
        CHECK(deck.Count() == 0); // not in the entries before Clear
        deck.Clear();
        // Each AddCard uses one id for a temporary card, and here each one also grows the store,
        // which renumbers all it holds: 2 + 3 + 4 + 5 = 14 ids, of which the four cards keep the
        // last four.
        CHECK(CardIds(deck) == std::vector<std::uint32_t>{11, 12, 13, 14});
    }
    SUBCASE("a pack of 52")
    {
        Card::ResetSerialCounter();
        Deck deck(&table.renderer, &table.app, nullptr);
        AddPack(deck);
        deck.Clear();
        std::vector<std::uint32_t> expected;
        // The last growth comes with the 43rd card and gives all 43 cards new ids in a row, 171 to
        // 213.
        for (std::uint32_t id = 171; id <= 213; ++id)
            expected.push_back(id);
        // The other nine cards fit without growth. Each uses one id for its temporary card and the
        // next for the stored one, so 214 is skipped and 215 kept, and so on up to 231.
        for (std::uint32_t id = 215; id <= 231; id += 2)
            expected.push_back(id);
        CHECK(CardIds(deck) == expected);
        // In store order, as added.
        CHECK(deck.CardAt(0)->baseRank == 1);
        CHECK(deck.CardAt(0)->baseSuit == kSuitClubs);
        CHECK(deck.CardAt(51)->baseRank == 13);
        CHECK(deck.CardAt(51)->baseSuit == kSuitSpades);
    }
}

TEST_CASE("Dealing from the end; the card dealt last is the top card")
{
    // The table is declared first so that it outlives the deck, which is given pointers to its
    // renderer and app.
    CardTable table;
    Deck deck(&table.renderer, &table.app, nullptr);
    for (std::uint32_t rank = 2; rank <= 4; ++rank)
        deck.AddCard(rank, kSuitHearts);
    deck.Clear();
    // For a deck, TopCard is the card dealt last, so it is null until one is dealt. PeekTopCard
    // shows the next card to go and leaves it in place.
    CHECK(deck.TopCard() == nullptr);
    Card* peek = deck.PeekTopCard();
    REQUIRE(peek != nullptr);
    CHECK(peek->baseRank == 4);
    CHECK(deck.DealCard() == peek);
    CHECK(deck.TopCard() == peek);
    CHECK(deck.Count() == 2);
    deck.DealCard();
    Card* last = deck.DealCard();
    CHECK(last->baseRank == 2);
    CHECK(deck.DealCard() == nullptr); // empty: the last dealt card stays
    CHECK(deck.TopCard() == last);
    CHECK(deck.PeekTopCard() == nullptr);
    // Clear takes the dealt cards back as well, so all three count again.
    deck.Clear();
    CHECK(deck.Count() == 3);
}

TEST_CASE("Wild and promoted cards, and Clear restoring the printed faces")
{
    CardTable table;
    Deck deck(&table.renderer, &table.app, nullptr);
    AddPack(deck);
    deck.Clear();
    // Changes the effective rank of all four aces; baseRank stays 1, which is how the loop still
    // finds them.
    deck.SetRankValue(1, 14);
    // Applies to one printed card only: the 11 of clubs must keep its rank.
    deck.SetCardIdentity(11, kSuitDiamonds, 15, kSuitHearts);
    int aces = 0;
    for (const HandEntry& entry : deck.Entries()) {
        Card& card = *entry.card;
        if (card.baseRank == 1) {
            CHECK(card.rank == 14);
            ++aces;
        }
        if (card.baseRank == 11 && card.baseSuit == kSuitDiamonds) {
            CHECK(card.rank == 15);
            CHECK(card.suit == kSuitHearts);
        }
        if (card.baseRank == 11 && card.baseSuit == kSuitClubs)
            CHECK(card.rank == 11);
    }
    // Without this count the loop would also pass if it met no ace at all.
    CHECK(aces == 4);

    Card* dealt = deck.DealCard();
    // These marks go on a card that has left the entries, so the loop after Clear shows that dealt
    // cards are reset too.
    dealt->raised = true;
    dealt->points = 5;
    dealt->tag = 9;
    deck.TurnAllFaceUp();
    CHECK(dealt->isUp); // dealt cards too

    deck.Clear();
    CHECK(deck.Count() == 52);
    for (const HandEntry& entry : deck.Entries()) {
        const Card& card = *entry.card;
        CHECK(card.rank == card.baseRank);
        CHECK(card.suit == card.baseSuit);
        CHECK_FALSE(card.isUp);
        CHECK_FALSE(card.raised);
        CHECK(card.points == 0);
        CHECK(card.tag == 0);
    }
}

TEST_CASE("A click deals the top card when the deck deals by itself")
{
    CardTable table;
    DealtCards dealt;
    // The last argument comes back as the callback's context, so `dealt` must outlive the deck.
    Deck deck(&table.renderer, &table.app, &dealt);
    deck.AddCard(5, kSuitClubs);
    deck.AddCard(6, kSuitClubs);
    deck.Clear();
    deck.Show(true);
    deck.Layout(table.Area());

    // Without a callback nothing is dealt.
    ClickAt(deck.GetWindow(), 1, 1);
    CHECK(deck.Count() == 2);

    deck.clickCallback = RecordDeal;
    ClickAt(deck.GetWindow(), 30, 40);
    REQUIRE(dealt.calls == 1);
    CHECK(dealt.cards[0]->baseRank == 6);
    CHECK(deck.Count() == 1);

    // With autoDeal off the click is still reported, but with a null card, and the deck keeps its
    // count.
    deck.autoDeal = false;
    ClickAt(deck.GetWindow(), 1, 1);
    CHECK(dealt.calls == 2);
    CHECK(dealt.cards[1] == nullptr);
    CHECK(deck.Count() == 1);

    deck.autoDeal = true;
    // Takes the last card, so the click that follows finds the deck empty.
    deck.DealCard();
    deck.OnLButtonDown(0);
    CHECK(dealt.calls == 3);
    CHECK(dealt.cards[2] == nullptr); // empty deck
}

TEST_CASE("CARD is written in its fixed order; reading keeps what 15 and 4 do not name")
{
    CardTable table;
    Card::ResetSerialCounter();
    Deck deck(&table.renderer, &table.app, nullptr);
    deck.AddCard(12, kSuitHearts);
    deck.AddCard(7, kSuitClubs);
    deck.Clear();
    Card* queen = deck.CardAt(0);
    REQUIRE(queen->id == 4); // after its temporary card and one growth
    // The effective values differ from the printed ones, so the text shows which are saved: RANK
    // is 14, not the printed 12.
    queen->rank = 14;
    queen->points = -3;
    queen->tag = 17;
    queen->raised = true;
    queen->isUp = true;

    LwXml writer;
    deck.WriteCard(writer, queen);
    deck.WriteCard(writer, nullptr);
    CHECK(writer.GetOutputText() ==
          L"<CARD>\r\n<RANK>14</RANK>\r\n<SUIT>2</SUIT>\r\n<POINTS>-3</POINTS>\r\n<TAG>17</TAG>\r\n"
          L"<OFFSET>1</OFFSET>\r\n<ID>4</ID>\r\n<ISUP>1</ISUP>\r\n</CARD>\r\n<CARD>\r\n</CARD>\r\n");

    struct Row {
        const wchar_t* text;
        std::uint32_t rank, suit;
        std::int32_t points;
        bool raised, isUp;
    };
    // The queen starts each row as effective 9 of diamonds, raised and face up.
    const Row rows[] = {
        {L"<CARD><RANK>15</RANK><SUIT>4</SUIT><ID>4</ID></CARD>", 9, kSuitDiamonds, 0, true, true},
        {L"<CARD><RANK>99</RANK><SUIT>7</SUIT><ID>4</ID></CARD>", 9, kSuitDiamonds, 0, true, true},
        {L"<CARD><RANK>3</RANK><SUIT>0</SUIT><ID>4</ID><OFFSET/><ISUP>2</ISUP></CARD>", 3, kSuitClubs, 0, true,
         true},
        {L"<CARD><ID>4</ID><POINTS>-2147483648</POINTS></CARD>", 0, kSuitClubs, -2147483647, true, true},
        {L"<card><id>4</id><rank>13</rank><suit>3</suit><points>8</points></card>", 13, kSuitSpades, 8, true,
         true},
    };
    for (const Row& row : rows) {
        CAPTURE(std::string(row.text, row.text + std::wcslen(row.text)));
        // Put back before each row, since several rows must leave some of these values as they
        // were.
        queen->rank = 9;
        queen->suit = kSuitDiamonds;
        queen->raised = true;
        queen->isUp = true;
        CHECK(ReadOne(deck, row.text) == queen);
        // A RANK of 15 or 99 leaves the 9 in place, but a missing RANK gives 0. SUIT works the
        // same way.
        CHECK(queen->rank == row.rank);
        CHECK(queen->suit == row.suit);
        // Missing POINTS give 0, and the lowest 32-bit number is read as one more, -2147483647.
        CHECK(queen->points == row.points);
        // Only a 1 sets a flag: a missing or empty OFFSET, or an ISUP of 2, leaves the card as it
        // was.
        CHECK(queen->raised == row.raised);
        CHECK(queen->isUp == row.isUp);
    }

    SUBCASE("flags read as 1 raise and turn up a card")
    {
        // The seven is unraised and face down after Clear, so both flags must come from the text.
        Card* seven = deck.CardAt(1);
        CHECK(ReadOne(deck, L"<CARD><ID>5</ID><OFFSET>1</OFFSET><ISUP>1</ISUP><RANK>7</RANK></CARD>") == seven);
        CHECK(seven->raised);
        CHECK(seven->isUp);
    }
    SUBCASE("no such card, no id, or a text that ends first")
    {
        CHECK(ReadOne(deck, L"<CARD><ID>999</ID><RANK>3</RANK></CARD>") == nullptr);
        CHECK(ReadOne(deck, L"<CARD><RANK>3</RANK></CARD>") == nullptr);
        CHECK(ReadOne(deck, L"<CARD>\r\n</CARD>") == nullptr);
        queen->rank = 9;
        // The id and the new rank come before the text breaks off, yet the card must stay
        // unchanged: values are applied only once the element is complete.
        CHECK(ReadOne(deck, L"<CARD><ID>4</ID><RANK>3</RANK>") == nullptr);
        CHECK(queen->rank == 9);
    }
}

TEST_CASE("The DECK element round-trips the undealt cards, the dealt one and AUTODEAL")
{
    CardTable table;
    Card::ResetSerialCounter();
    Deck deck(&table.renderer, &table.app, nullptr);
    AddPack(deck);
    deck.Clear();
    deck.DealCard();
    Card* dealt = deck.DealCard();
    dealt->isUp = true;
    // Both flags are set against a new deck's defaults, as the fresh deck below writes them, so
    // loading has to change them.
    deck.autoDeal = false;
    deck.visible = true;
    const std::vector<std::uint32_t> undealt = CardIds(deck);

    LwXml writer;
    deck.SaveXml(writer, deck);
    const std::wstring text = writer.GetOutputText();
    CHECK(text.rfind(L"<DECK>\r\n<HAND>\r\n<CARDS>\r\n", 0) == 0);
    // Zero and false are written as empty elements, as FORCE and AUTODEAL are here.
    const std::wstring tail = L"</CARDS>\r\n<VISIBLE>1</VISIBLE>\r\n<FORCE/>\r\n</HAND>\r\n<AUTODEAL/>\r\n<CARD>\r\n";
    CHECK(text.find(tail) != std::wstring::npos);

    // The same game in a new run: same cards, same ids.
    Card::ResetSerialCounter();
    Deck restored(&table.renderer, &table.app, nullptr);
    // Clear is not needed here: loading finds the added cards by id and fills the entries itself.
    // The same pack must be added, because the ids depend on how many cards were added.
    AddPack(restored);
    LwXml reader;
    reader.LoadText(text.data(), text.size());
    REQUIRE(reader.NextElement() != nullptr);
    REQUIRE(restored.LoadXml(reader, restored));
    CHECK(CardIds(restored) == undealt);
    CHECK_FALSE(restored.autoDeal);
    CHECK(restored.visible);
    REQUIRE(restored.TopCard() != nullptr);
    CHECK(restored.TopCard()->id == dealt->id);
    CHECK(restored.TopCard()->isUp);

    SUBCASE("a deck without a dealt card writes none")
    {
        Deck fresh(&table.renderer, &table.app, nullptr);
        LwXml w;
        fresh.SaveXml(w, fresh);
        CHECK(w.GetOutputText() ==
              L"<DECK>\r\n<HAND>\r\n<CARDS>\r\n</CARDS>\r\n<VISIBLE/>\r\n<FORCE/>\r\n</HAND>\r\n"
              L"<AUTODEAL>1</AUTODEAL>\r\n</DECK>\r\n");
    }
    SUBCASE("a damaged DECK answers false")
    {
        // The closing DECK tag and its line break are nine characters, so cutting ten removes the
        // end of the element.
        std::wstring cut = text.substr(0, text.size() - 10);
        Deck other(&table.renderer, &table.app, nullptr);
        LwXml r;
        r.LoadText(cut.data(), cut.size());
        r.NextElement();
        CHECK_FALSE(other.LoadXml(r, other)); // no such cards in this deck, and cut short
    }
}
