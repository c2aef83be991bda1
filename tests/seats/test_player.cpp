// Seats: the label text, bids and tricks, the move queue and the PLAYER
// element.
#include <doctest/doctest.h>

#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "lib/LwXml.h"
#include "support/CardTable.h"

#include <cstring>
#include <string>
#include <vector>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// Copies the 64 bytes out, so a test can go on comparing them after PopMove. FrontMove answers
// null on an empty queue, and REQUIRE then ends the test case before the pointer is read.
std::vector<std::uint8_t> Front(const Player& player)
{
    const std::uint8_t* bytes = player.FrontMove();
    REQUIRE(bytes != nullptr);
    return std::vector<std::uint8_t>(bytes, bytes + kMoveBufferBytes);
}

// Gives the text that Load takes, so the two together make a round trip through the PLAYER
// element.
std::wstring Saved(const Player& player, const Deck& deck)
{
    LwXml writer;
    player.SaveXml(writer, deck);
    return writer.GetOutputText();
}

// Reads a PLAYER element into `player`; false as LoadXml answers.
bool Load(Player& player, Deck& deck, const std::wstring& text)
{
    LwXml reader;
    reader.LoadText(text.data(), text.size());
    // Steps over the PLAYER start tag, because LoadXml reads from inside the element up to its end
    // tag.
    reader.NextElement();
    return player.LoadXml(reader, deck);
}

// Builds the comma-separated form of a TAG_PLAY: List(3) gives "1,2,3", List(3, 5) gives "5,6,7",
// and a count of 0 gives an empty text.
std::wstring List(int count, int first = 1)
{
    std::wstring list;
    for (int i = 0; i < count; ++i) {
        if (i)
            list += L',';
        list += std::to_wstring(first + i);
    }
    return list;
}

} // namespace

// The label is put together from the name (in brackets for the dealer), " - " with the bid text,
// and the tricks in brackets while they are shown. The steps build on one another, so their order
// matters.
TEST_CASE("The label shows the dealer mark, the bid and the tricks")
{
    CardTable table;
    Player seat(&table.renderer, &table.app, nullptr);
    // A new seat's bid has all bits set, which keeps it apart from the 0 that ResetBid and Clear
    // leave.
    CHECK(seat.bid == 0xFFFFFFFFu);
    CHECK(IsWindow(seat.GetLabel().GetWindow()));

    seat.SetDealer(); // no name yet: the flag only
    CHECK(seat.IsDealer());
    CHECK(seat.GetLabel().GetText().empty());
    seat.SetName(L"Card Shark");
    CHECK(seat.GetLabel().GetText() == L"(Card Shark)");

    seat.SetBid(3, true);
    CHECK(seat.bid == 3);
    CHECK(seat.GetLabel().GetText() == L"(Card Shark) - 3");
    // tricks is a plain field and writing it does not touch the label; SetShowTricks builds the
    // text anew.
    seat.tricks = 2;
    seat.SetShowTricks(true);
    CHECK(seat.GetLabel().GetText() == L"(Card Shark) - 3 (2)");
    CHECK(seat.LabelText() == L"(Card Shark) - 3 (2)");

    seat.SetBid(7, false); // the number only
    CHECK(seat.bid == 7);
    // The label goes by the bid text, not the number, so it still shows 3 while bid is 7.
    CHECK(seat.GetLabel().GetText() == L"(Card Shark) - 3 (2)");
    seat.SetBidText(L"Nil");
    CHECK(seat.GetLabel().GetText() == L"(Card Shark) - Nil (2)");

    seat.tricks = 5; // games count up themselves and refresh
    CHECK(seat.GetLabel().GetText() == L"(Card Shark) - Nil (2)");
    seat.RefreshLabel();
    CHECK(seat.GetLabel().GetText() == L"(Card Shark) - Nil (5)");

    seat.ClearDealer();
    CHECK(seat.GetLabel().GetText() == L"Card Shark - Nil (5)");
    // Number and text go together, and the " - " goes with them; the tricks stay.
    seat.ResetBid();
    CHECK(seat.bid == 0);
    CHECK(seat.GetLabel().GetText() == L"Card Shark (5)");

    seat.tricks = 1;
    seat.DecrementTricks();
    CHECK(seat.tricks == 0);
    // Starting from 0, the count must stay at 0 instead of wrapping or going negative.
    seat.DecrementTricks();
    CHECK(seat.tricks == 0);
    // The label last showed 5 and nothing called RefreshLabel since, so DecrementTricks refreshes
    // it. A count of 0 is still shown while the tricks are switched on.
    CHECK(seat.GetLabel().GetText() == L"Card Shark (0)");
    seat.tricks = 4;
    seat.ClearTricks();
    CHECK(seat.tricks == 0);
    seat.SetShowTricks(false);
    CHECK(seat.GetLabel().GetText() == L"Card Shark");
}

TEST_CASE("Clear empties the hand, the bid and the queue")
{
    CardTable table;
    Deck deck(&table.renderer, &table.app, nullptr);
    deck.AddCard(4, kSuitClubs);
    deck.Clear();
    Player seat(&table.renderer, &table.app, nullptr);
    seat.AddCard(deck.DealCard());
    seat.SetBid(2, true);
    // The contents do not matter here; the queue only has to hold something for Clear to remove.
    const MoveRecord move{};
    seat.QueueMove(&move, sizeof(move));
    seat.Clear();
    CHECK(seat.Count() == 0);
    CHECK(seat.bid == 0);
    CHECK(seat.GetBidText().empty());
    CHECK(seat.MoveCount() == 0);
    CHECK(seat.FrontMove() == nullptr);
    seat.PopMove(); // nothing queued: nothing happens
    CHECK(seat.MoveCount() == 0);
}

TEST_CASE("Moves queue first in, first out in zero-filled 64-byte buffers")
{
    CardTable table;
    Player seat(&table.renderer, &table.app, nullptr);

    MoveRecord play{};
    // Four different bytes, so that the check on the front buffer shows their order in memory.
    play.cardId = 0x01020304;
    play.bid = 7;
    play.faceUp = 1;
    play.seat = 2;
    play.kind = kMovePlay;
    seat.QueueMove(&play, sizeof(play));

    std::uint8_t twelve[12];
    for (int i = 0; i < 12; ++i)
        twelve[i] = static_cast<std::uint8_t>(0xA0 + i);
    seat.QueueMove(twelve, sizeof(twelve));

    std::uint8_t large[100];
    for (int i = 0; i < 100; ++i)
        large[i] = static_cast<std::uint8_t>(i + 1);
    seat.QueueMove(large, sizeof(large)); // only 64 are kept

    REQUIRE(seat.MoveCount() == 3);
    std::vector<std::uint8_t> bytes = Front(seat);
    // Bytes 0 to 3 are cardId with the low byte first, 4 to 7 the bid, 8 faceUp, 9 the seat and 10
    // the kind. A change to the layout of MoveRecord shows up here.
    const std::vector<std::uint8_t> head{4, 3, 2, 1, 7, 0, 0, 0, 1, 2, 2, 0, 0, 0, 0, 0};
    CHECK(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 16) == head);
    CHECK(std::vector<std::uint8_t>(bytes.begin() + 16, bytes.end()) == std::vector<std::uint8_t>(48, 0));

    seat.PopMove();
    bytes = Front(seat);
    CHECK(bytes[0] == 0xA0);
    CHECK(bytes[11] == 0xAB);
    // The 12 bytes queued and 52 zeros make up 64, so nothing of a neighbouring entry shows
    // through.
    CHECK(std::vector<std::uint8_t>(bytes.begin() + 12, bytes.end()) == std::vector<std::uint8_t>(52, 0));

    seat.PopMove();
    bytes = Front(seat);
    CHECK(bytes[0] == 1);
    // large[63] is 64, the last byte kept; the values 65 to 100 are dropped.
    CHECK(bytes[63] == 64);
    seat.PopMove();
    CHECK(seat.MoveCount() == 0);
}

TEST_CASE("The PLAYER element round-trips cards, moves and every field")
{
    CardTable table;
    // The counter belongs to the class, not to a deck, so without the reset it would run on from
    // the cards of earlier test cases.
    Card::ResetSerialCounter();
    Deck deck(&table.renderer, &table.app, nullptr);
    for (std::uint32_t rank = 9; rank <= 12; ++rank)
        deck.AddCard(rank, kSuitHearts);
    // Clear does not throw the added cards away: the deck deals them afterwards.
    deck.Clear();

    Player seat(&table.renderer, &table.app, nullptr);
    seat.AddCard(deck.DealCard());
    seat.AddCard(deck.DealCard());
    // The name holds characters that XML must escape, so both the writing and the reading of
    // entities are covered.
    seat.SetName(L"A<B & C>");
    seat.SetDealer();
    seat.SetBid(4, true);
    seat.tricks = 3;
    seat.score = -120;
    seat.isComputer = true;
    seat.controlTrump = true;
    seat.SetShowTricks(true);
    // 255 and 128 lie above the range of a signed char and would come out negative if the bytes
    // were written as signed.
    std::uint8_t twelve[12] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 255, 128};
    seat.QueueMove(twelve, sizeof(twelve));
    MoveRecord bid{};
    bid.bid = 4;
    bid.seat = 1;
    bid.kind = kMoveBid;
    seat.QueueMove(&bid, sizeof(bid));
    // Kept for comparing by address: loading must find the deck's own Card objects, not make new
    // ones with equal values.
    const std::vector<Card*> cards{seat.CardAt(0), seat.CardAt(1)};

    const std::wstring text = Saved(seat, deck);
    // rfind with position 0 can match only at the start, so this tests how the text begins.
    CHECK(text.rfind(L"<PLAYER>\r\n<HAND>\r\n", 0) == 0);
    std::wstring zeros;
    for (int i = 0; i < 52; ++i)
        zeros += L",0";
    // Each move is written with its whole buffer: 12 bytes, then 52 zeros. The second move shows
    // the bid 4 at byte 4, the seat 1 at byte 9 and the kind at byte 10; its remaining zeros are
    // not compared.
    CHECK(text.find(L"</HAND>\r\n<TAG_PLAYS>\r\n<TAG_PLAY>9,8,7,6,5,4,3,2,1,0,255,128" + zeros +
                    L"</TAG_PLAY>\r\n<TAG_PLAY>0,0,0,0,4,0,0,0,0,1,1") != std::wstring::npos);
    CHECK(text.find(L"<BIDNAME>4</BIDNAME>\r\n<NAME>A&lt;B &amp; C&gt;</NAME>\r\n<TRICKS>3</TRICKS>\r\n"
                    L"<BID>4</BID>\r\n<SCORE>-120</SCORE>\r\n<CONTROLTRUMP>1</CONTROLTRUMP>\r\n"
                    L"<ISDEALER>1</ISDEALER>\r\n<ISCOMPUTER>1</ISCOMPUTER>\r\n<SHOWTRICKS>1</SHOWTRICKS>\r\n"
                    L"</PLAYER>\r\n") != std::wstring::npos);

    Player restored(&table.renderer, &table.app, nullptr);
    REQUIRE(Load(restored, deck, text));
    CHECK(restored.Count() == 2);
    CHECK(restored.CardAt(0) == cards[0]);
    CHECK(restored.CardAt(1) == cards[1]);
    CHECK(restored.GetName() == L"A<B & C>");
    CHECK(restored.GetBidText() == L"4");
    CHECK(restored.bid == 4);
    CHECK(restored.tricks == 3);
    CHECK(restored.score == -120);
    CHECK(restored.isComputer);
    CHECK(restored.controlTrump);
    CHECK(restored.IsDealer());
    CHECK(restored.ShowsTricks());
    // No setter ran after loading, so LoadXml itself brings the label up to date from the fields
    // it read.
    CHECK(restored.GetLabel().GetText() == L"(A<B & C>) - 4 (3)");

    REQUIRE(restored.MoveCount() == 2);
    std::vector<std::uint8_t> first = Front(restored);
    CHECK(std::vector<std::uint8_t>(first.begin(), first.begin() + 12) ==
          std::vector<std::uint8_t>(twelve, twelve + 12));
    CHECK(std::vector<std::uint8_t>(first.begin() + 12, first.end()) == std::vector<std::uint8_t>(52, 0));
    restored.PopMove();
    std::vector<std::uint8_t> second = Front(restored);
    // The same offsets as in a queued MoveRecord: byte 4 is the bid, 9 the seat, 10 the kind.
    CHECK(second[4] == 4);
    CHECK(second[9] == 1);
    CHECK(second[10] == kMoveBid);

    SUBCASE("zero and empty values are written empty and read back as such")
    {
        Player plain(&table.renderer, &table.app, nullptr);
        // Without this the bid would still be 0xFFFFFFFF and the zero case would not be reached.
        plain.Clear(); // bid 0
        const std::wstring empty = Saved(plain, deck);
        CHECK(empty.find(L"<TAG_PLAYS>\r\n</TAG_PLAYS>\r\n<BIDNAME/>\r\n<NAME/>\r\n<TRICKS/>\r\n<BID/>\r\n") !=
              std::wstring::npos);
        Player fresh(&table.renderer, &table.app, nullptr);
        REQUIRE(Load(fresh, deck, empty));
        // fresh started at 0xFFFFFFFF, so an empty BID really sets 0 and does not merely leave the
        // field alone.
        CHECK(fresh.bid == 0);
        CHECK(fresh.MoveCount() == 0);
        CHECK(fresh.GetName().empty());
    }
    SUBCASE("a text that ends before the end tag answers false")
    {
        Player cut(&table.renderer, &table.app, nullptr);
        // The cut falls between two complete elements, so only the missing end tag can make the
        // load fail.
        CHECK_FALSE(Load(cut, deck, text.substr(0, text.find(L"<SCORE>"))));
    }
    SUBCASE("an unknown card in the hand answers false")
    {
        std::wstring bad = text;
        const std::wstring id = L"<ID>" + std::to_wstring(cards[0]->id) + L"</ID>";
        // Only the number changes and the XML stays well formed, so the failure comes from looking
        // the card up in the deck.
        bad.replace(bad.find(id), id.size(), L"<ID>4242</ID>");
        Player other(&table.renderer, &table.app, nullptr);
        CHECK_FALSE(Load(other, deck, bad));
    }
}

TEST_CASE("A damaged TAG_PLAY fills at most its 64-byte buffer")
{
    CardTable table;
    Deck deck(&table.renderer, &table.app, nullptr);
    // Four entries stand inside TAG_PLAYS: a short one, one with 100 numbers, one with a number
    // above 255 and an empty one. A fifth stands outside, and there is no HAND at all.
    const std::wstring text = L"<PLAYER>\r\n<TAG_PLAYS>\r\n<TAG_PLAY>9,8,7</TAG_PLAY>\r\n<TAG_PLAY>" + List(100) +
                              L"</TAG_PLAY>\r\n<TAG_PLAY>300,5</TAG_PLAY>\r\n<TAG_PLAY/>\r\n</TAG_PLAYS>\r\n"
                              L"<TAG_PLAY>77</TAG_PLAY>\r\n<NAME>After</NAME>\r\n<SCORE>12</SCORE>\r\n</PLAYER>\r\n";
    Player seat(&table.renderer, &table.app, nullptr);
    REQUIRE(Load(seat, deck, text));
    CHECK(seat.GetName() == L"After"); // what follows the damage is still read
    CHECK(seat.score == 12);
    REQUIRE(seat.MoveCount() == 4);    // a TAG_PLAY outside TAG_PLAYS is passed over
    // The entry before the long one keeps its three bytes and zeros.
    std::vector<std::uint8_t> before(64, 0);
    before[0] = 9;
    before[1] = 8;
    before[2] = 7;
    CHECK(Front(seat) == before);
    seat.PopMove();
    std::vector<std::uint8_t> bytes = Front(seat);
    std::vector<std::uint8_t> expected;
    for (int i = 1; i <= 64; ++i)
        expected.push_back(static_cast<std::uint8_t>(i));
    CHECK(bytes == expected);
    seat.PopMove();
    bytes = Front(seat);
    CHECK(bytes[0] == 44); // 300 cut to its low byte
    CHECK(bytes[1] == 5);
    CHECK(bytes[2] == 0);
    seat.PopMove();
    // An empty TAG_PLAY still takes a place in the queue, as a buffer of zeros.
    CHECK(Front(seat) == std::vector<std::uint8_t>(64, 0));
}

TEST_CASE("A seat's colours reach its label and the label follows the hand's area")
{
    CardTable table;
    Player seat(&table.renderer, &table.app, nullptr);
    seat.SetName(L"West");
    const COLORREF text = RGB(255, 255, 0);
    const COLORREF back = RGB(0, 100, 0);
    seat.SetColours(&text, &back);
    CHECK(seat.backColour == back);
    seat.GetLabel().xFlags = 8;
    seat.GetLabel().xOffset = 15;
    seat.GetLabel().yFlags = 2;
    seat.GetLabel().yOffset = 5;
    seat.Layout(RECT{100, 200, 400, 500});
    // The offsets are added to the corner of the area: 100 + 15 = 115 across and 200 + 5 = 205
    // down.
    const RECT label = ChildRect(seat.GetLabel().GetWindow());
    CHECK(label.left == 115);
    CHECK(label.top == 205);
    // Changing the offset alone moves nothing. Relayout takes the area from the last Layout call,
    // which gives 100 + 30 = 130.
    seat.GetLabel().xOffset = 30;
    seat.Relayout(); // the label is placed again in its area
    CHECK(ChildRect(seat.GetLabel().GetWindow()).left == 130);
}
