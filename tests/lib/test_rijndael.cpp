/*
 * Checks the Rijndael cipher and what is built on it: enciphered XML files and password lists.
 * Published vectors and openssl output fix the cipher's results first; the file cases then save
 * through LwXml, compare the bytes on disk, load them and decipher before reading elements. Files
 * use CBC with a zero vector and password lists use ECB, both padded with zeros to whole blocks.
 * Refused keys, failed writes and damaged input are covered too, with the rule that an old file
 * survives a save that fails.
 */
#include <doctest/doctest.h>

#include "VantrelKeys.h"
#include "lib/LwFile.h"
#include "lib/LwRijndael.h"
#include "lib/LwXml.h"
#include "support/TestFiles.h"

#include <windows.h>

#include <string>
#include <vector>

using namespace LwLibrary;
using TestSupport::TempFolder;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes Hex(const char* text)
{
    Bytes out;
    // Setting 0x20 turns a capital letter into a small one, so both cases are accepted: "F" and
    // "f" each give 5 + 10 = 15. The text must consist of hex digits, since nothing here checks
    // for others.
    auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    // Two digits make one byte; a single digit left at the end is ignored.
    for (; text[0] && text[1]; text += 2)
        out.push_back(static_cast<std::uint8_t>(value(text[0]) * 16 + value(text[1])));
    return out;
}

// Serves as key and as plain text. Sequence(32) is the key 00 to 1f that the openssl commands
// quoted below use.
Bytes Sequence(std::size_t count) // 00 01 02 ...
{
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(i);
    return out;
}

const Bytes kFipsPlain = Hex("00112233445566778899aabbccddeeff");

// NIST SP 800-38A, F.1.5 and F.2.5 (AES-256), four blocks.
const Bytes kSpKey = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const Bytes kSpPlain = Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                           "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");

// This has to match what WriteHallOfFame produces unit for unit, line ends included, because the
// expected cipher bytes were made from it.
std::wstring HallOfFameText()
{
    return L"<HOFLIST>\r\n<HOF>\r\n<NAME>Card Shark</NAME>\r\n<DATE>12/07/2010</DATE>\r\n<SCORE>95</SCORE>\r\n"
           L"</HOF>\r\n</HOFLIST>\r\n";
}

void WriteHallOfFame(LwXml& xml)
{
    xml.BeginElement(L"HOFLIST");
    xml.BeginElement(L"HOF");
    xml.WriteText(L"NAME", L"Card Shark");
    xml.WriteText(L"DATE", L"12/07/2010");
    xml.WriteInt(L"SCORE", 95);
    xml.EndElement();
    xml.EndElement();
}

} // namespace

TEST_CASE("FIPS-197 vectors for every key size")
{
    struct Case {
        std::size_t keyBytes;
        int rounds;
        const char* cipher;
    };
    // The rounds are the key's 32-bit words plus 6: 16 bytes are 4 words and give 10 rounds, 32
    // bytes are 8 words and give 14.
    const Case cases[] = {
        {16, 10, "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {24, 12, "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {32, 14, "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.keyBytes);
        LwRijndael aes(Sequence(c.keyBytes));
        REQUIRE(aes.IsValid());
        CHECK(aes.GetRounds() == c.rounds);
        Bytes out;
        REQUIRE(aes.EncryptEcb(kFipsPlain, out));
        CHECK(out == Hex(c.cipher));
        Bytes back;
        REQUIRE(aes.DecryptEcb(out, back));
        CHECK(back == kFipsPlain);
        // With the zero vector the first CBC block is the plain encipherment.
        REQUIRE(aes.EncryptCbc(kFipsPlain, out));
        CHECK(out == Hex(c.cipher));
    }
}

TEST_CASE("Four-block AES-256 in ECB and in CBC with a zero vector")
{
    LwRijndael aes(kSpKey);
    Bytes out;
    REQUIRE(aes.EncryptEcb(kSpPlain, out));
    // ECB enciphers each block by itself. CBC first mixes in the previous cipher block, so the two
    // results share their first 16 bytes and differ from there on.
    CHECK(out == Hex("f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
                     "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7"));
    // openssl enc -aes-256-cbc -K 603deb...dff4 -iv 0 -nopad of the same four blocks
    const Bytes cbc = Hex("f3eed1bdb5d2a03c064b5a7e3db181f8e3c48b48365cfb14dc9aaa37b1abc15c"
                          "8f6d7e85d8a2ce79c29fe1a4d17e2f9f7e149874d994f5550bcbd66d917315d6");
    REQUIRE(aes.EncryptCbc(kSpPlain, out));
    CHECK(out == cbc);
    Bytes back;
    // The input is the listed constant and not the output above, so deciphering is judged by
    // itself.
    REQUIRE(aes.DecryptCbc(cbc, back));
    CHECK(back == kSpPlain);
}

TEST_CASE("Deciphering in place keeps the previous cipher block")
{
    LwRijndael aes(kSpKey);
    // Input and output are the same buffer here. CBC needs the previous cipher block to recover a
    // block, yet in place that one has already been overwritten with plain text, so the cipher
    // must keep a copy.
    Bytes text = kSpPlain;
    REQUIRE(aes.EncryptCbc(text, text));
    REQUIRE(aes.DecryptCbc(text, text));
    CHECK(text == kSpPlain);

    // A length that is not whole blocks reads as if zeros followed and keeps
    // its length.
    Bytes odd(kSpPlain.begin(), kSpPlain.begin() + 21);
    Bytes cipher;
    REQUIRE(aes.EncryptCbc(odd, cipher));
    CHECK(cipher.size() == 32);
    // The cut leaves one whole block and 5 bytes of the second.
    Bytes damaged(cipher.begin(), cipher.begin() + 21);
    Bytes plain = damaged;
    REQUIRE(aes.DecryptCbc(plain, plain));
    CHECK(plain.size() == 21);
    // Only the first block can be compared. The second was deciphered from 5 real bytes and 11
    // zeros, which does not bring back its text.
    CHECK(Bytes(plain.begin(), plain.begin() + 16) == Bytes(odd.begin(), odd.begin() + 16));
}

TEST_CASE("Output is sized to the padded input")
{
    LwRijndael aes(Sequence(32));
    Bytes out(100, 0xAA); // longer than needed: no stale bytes survive
    // 18 bytes need two blocks, so the output shrinks from 100 to 32 bytes.
    REQUIRE(aes.EncryptCbc(Bytes(18, 1), out));
    CHECK(out.size() == 32);
    // No input makes no block: the padding fills up a started block and does not add one of its
    // own.
    REQUIRE(aes.EncryptEcb(Bytes(), out));
    CHECK(out.empty());
    // An empty output still receives the whole deciphered text.
    Bytes cipher;
    REQUIRE(aes.EncryptCbc(kFipsPlain, cipher));
    Bytes plain;
    REQUIRE(aes.DecryptCbc(cipher, plain));
    CHECK(plain == kFipsPlain);
}

TEST_CASE("Keys of other sizes are refused without reading them")
{
    // The sizes lie next to the valid 16 and 32, or are 0 or far too large.
    for (std::size_t size : {0u, 1u, 15u, 17u, 31u, 33u, 64u}) {
        CAPTURE(size);
        // The key buffer holds only `size` bytes: a cipher that read 32
        // would go past its end.
        Bytes key(size, 7);
        LwRijndael aes(key);
        CHECK_FALSE(aes.IsValid());
        CHECK(aes.GetRounds() == 0);
        // The old content shows that a refused cipher clears the output as well as returning
        // false, so a caller cannot mistake earlier bytes for a result.
        Bytes out(5, 1);
        CHECK_FALSE(aes.EncryptCbc(kFipsPlain, out));
        CHECK(out.empty());
        CHECK_FALSE(aes.DecryptEcb(kFipsPlain, out));
    }
    // The key size is valid here, so it is the null pointer that gets refused. In the next line
    // the key is good and the block width of 5 words is not.
    CHECK_FALSE(LwRijndael(nullptr, 32).IsValid());
    CHECK_FALSE(LwRijndael(Sequence(32), 5).IsValid());
}

TEST_CASE("Wider Rijndael blocks invert themselves")
{
    for (int words : {6, 8}) {
        for (std::size_t keyBytes : {16u, 24u, 32u}) {
            CAPTURE(words);
            CAPTURE(keyBytes);
            LwRijndael cipher(Sequence(keyBytes), words);
            REQUIRE(cipher.IsValid());
            const int nk = static_cast<int>(keyBytes / 4);
            // For wide blocks the larger of key and block words counts: a 4-word key with 8-word
            // blocks gives 8 + 6 = 14 rounds.
            CHECK(cipher.GetRounds() == (nk > words ? nk : words) + 6);
            // Five bytes short of three blocks, so that padding is exercised: with 6 words the
            // plain text has 67 bytes and the output 72.
            const Bytes plain = Sequence(3 * 4 * static_cast<std::size_t>(words) - 5);
            Bytes out;
            REQUIRE(cipher.EncryptCbc(plain, out));
            CHECK(out.size() == 3 * 4 * static_cast<std::size_t>(words));
            CHECK(out != plain);
            REQUIRE(cipher.DecryptCbc(out, out));
            // Deciphering returns the padded length, so the zeros after the plain text are left
            // out of the comparison.
            CHECK(Bytes(out.begin(), out.begin() + static_cast<long>(plain.size())) == plain);
            REQUIRE(cipher.EncryptEcb(plain, out));
            REQUIRE(cipher.DecryptEcb(out, out));
            CHECK(Bytes(out.begin(), out.begin() + static_cast<long>(plain.size())) == plain);
        }
    }
}

TEST_CASE("An enciphered file equals openssl's encipherment of the padded text")
{
    TempFolder folder;
    const std::wstring path = folder / L"Whist.hof";
    LwXml xml;
    WriteHallOfFame(xml);
    // Checked first, so that a change in the XML layout shows up here and not as a puzzling
    // difference in the cipher bytes.
    REQUIRE(xml.GetOutputText() == HallOfFameText()); // 107 units: 214 bytes, padded to 224
    REQUIRE(xml.SaveFileEnciphered(path.c_str(), Sequence(32)));

    // The text's UTF-16LE bytes, zero-padded to 224, through
    //   openssl enc -aes-256-cbc -K 000102...1e1f -iv 0 -nopad
    const Bytes expected = Hex("c152e207429a8fba705b081598be123c45a3e2260629b55c2650fe9bf3dfcf92"
                               "1a768aced700fefddfb2584ef7eb339e379e918be17b0cf1f42f2160ea311309"
                               "58114544813c5b2bec6875ec3620c526226cc493d0245c318619aa54d0abbd5e"
                               "a1d66229a83ed2b4710ac252856bc58dc4b4cbbf3bc474e940f51f17e80a3647"
                               "ee8748dfdb5ab7dda751cfd985bb20b640d94556e73941782282256c8641d4b3"
                               "4484fd051b7b096a4ef1594f367f1632c3e553265cd7356e0b60c4d45982fc97"
                               "68192a7ba35e30eff595c29a33e7d64b11dd745089cabfdeb1b0c233e881718e");
    CHECK(TestSupport::ReadAllBytes(path) == expected);
    CHECK(TestSupport::ListFolder(folder.Path()).size() == 1); // no temporary file left

    // Read back: the padding is 5 NUL units after the last tag.
    LwXml reader;
    REQUIRE(reader.LoadFile(path.c_str()));
    // LoadFile takes the bytes as they are; the text must be deciphered before the first
    // NextElement, or the elements would be searched for in cipher text.
    reader.DecipherText(Sequence(32));
    std::vector<std::wstring> names;
    std::wstring name;
    // NextElement reports closing tags by name as well as opening ones, so an element whose value
    // is not read turns up twice.
    while (wchar_t* element = reader.NextElement()) {
        if (std::wstring(element) == L"NAME") {
            wchar_t* raw = reader.ReadText(L"NAME");
            REQUIRE(raw);
            name = raw;
        }
        names.push_back(element);
    }
    CHECK(name == L"Card Shark");
    // NAME's closing tag went with its value; DATE and SCORE were not read.
    const std::vector<std::wstring> expectedNames = {L"HOFLIST", L"HOF",   L"NAME", L"DATE",   L"DATE",
                                                     L"SCORE",   L"SCORE", L"HOF",  L"HOFLIST"};
    CHECK(names == expectedNames);
}

TEST_CASE("Enciphered file sizes, keys and failures")
{
    // doctest runs the test case anew for each subcase, so each gets its own empty folder and none
    // sees another's file.
    TempFolder folder;
    const std::wstring path = folder / L"save.xml";
    SUBCASE("8 units fill one block, 9 need two")
    {
        LwXml exact;
        exact.WriteText(L"ABC", L""); // "<ABC/>" CR LF: 8 units
        REQUIRE(exact.GetOutputText().size() == 8);
        REQUIRE(exact.SaveFileEnciphered(path.c_str(), Sequence(32)));
        // 8 units are 16 bytes, exactly one block, and no further block of padding follows.
        CHECK(TestSupport::ReadAllBytes(path).size() == 16);
        LwXml nine;
        nine.WriteText(L"ABCD", L""); // 9 units
        // 9 units are 18 bytes; the second block holds one unit and 14 zero bytes. The larger file
        // also replaces the one saved before.
        REQUIRE(nine.SaveFileEnciphered(path.c_str(), Sequence(32)));
        CHECK(TestSupport::ReadAllBytes(path).size() == 32);
    }
    SUBCASE("An empty text writes an empty file and reads back empty")
    {
        LwXml empty;
        REQUIRE(empty.SaveFileEnciphered(path.c_str(), Sequence(32)));
        // Zero units make zero blocks, yet the file is still created, so an empty save can be told
        // from a missing one.
        CHECK(TestSupport::ReadAllBytes(path).empty());
        CHECK(FileExists(path.c_str()));
        LwXml reader;
        REQUIRE(reader.LoadFile(path.c_str()));
        reader.DecipherText(Sequence(32));
        CHECK(reader.NextElement() == nullptr);
    }
    SUBCASE("The same first block gives the same first cipher block; 16 and 24 byte keys work")
    {
        for (std::size_t keyBytes : {16u, 24u, 32u}) {
            CAPTURE(keyBytes);
            LwXml a;
            WriteHallOfFame(a);
            LwXml b;
            // Both texts begin with the same 8 units, "<HOFLIST", which fill the first block. The
            // second blocks differ: one goes on to "<HOF>", the other to "<OTHE".
            b.BeginElement(L"HOFLIST");
            b.WriteInt(L"OTHER", 1);
            REQUIRE(a.SaveFileEnciphered(path.c_str(), Sequence(keyBytes)));
            const Bytes first = TestSupport::ReadAllBytes(path);
            REQUIRE(b.SaveFileEnciphered(path.c_str(), Sequence(keyBytes)));
            const Bytes second = TestSupport::ReadAllBytes(path);
            // Files consist of whole blocks, so more than 16 bytes means at least 32, which the
            // comparison of second blocks relies on.
            REQUIRE(first.size() > 16);
            REQUIRE(second.size() > 16);
            CHECK(Bytes(first.begin(), first.begin() + 16) == Bytes(second.begin(), second.begin() + 16));
            CHECK(Bytes(first.begin() + 16, first.begin() + 32) != Bytes(second.begin() + 16, second.begin() + 32));

            LwRijndael aes(Sequence(keyBytes));
            Bytes block;
            // With a zero vector the first CBC block equals the ECB encipherment of the same 16
            // bytes, which ties the file to the bare cipher.
            REQUIRE(aes.EncryptEcb(Bytes(TestSupport::Utf16Bytes(HallOfFameText().substr(0, 8))), block));
            CHECK(block == Bytes(first.begin(), first.begin() + 16));
        }
    }
    SUBCASE("A refused key writes nothing and keeps the old file")
    {
        REQUIRE(TestSupport::WriteAllBytes(path, std::string("old")));
        LwXml xml;
        WriteHallOfFame(xml);
        // 20 bytes is not a key size. The refusal has to come before the disk is touched: the old
        // content stays and no temporary file appears.
        CHECK_FALSE(xml.SaveFileEnciphered(path.c_str(), Bytes(20, 1)));
        CHECK(TestSupport::ReadAllBytes(path) == Bytes{'o', 'l', 'd'});
        CHECK(TestSupport::ListFolder(folder.Path()).size() == 1);
    }
    SUBCASE("A failed write keeps the old file whole")
    {
        LwXml first;
        WriteHallOfFame(first);
        REQUIRE(first.SaveFileEnciphered(path.c_str(), Sequence(32)));
        // Kept to compare byte by byte, as a half-written file could still exist under the same
        // name.
        const Bytes old = TestSupport::ReadAllBytes(path);
        // A folder where the temporary file would go makes the write fail.
        REQUIRE(CreateDirectoryW((path + L".tmp").c_str(), nullptr));
        LwXml second;
        second.WriteInt(L"SCORE", 1);
        CHECK_FALSE(second.SaveFileEnciphered(path.c_str(), Sequence(32)));
        CHECK(TestSupport::ReadAllBytes(path) == old);
    }
    SUBCASE("A wrong key or a refused key gives no elements")
    {
        LwXml xml;
        WriteHallOfFame(xml);
        REQUIRE(xml.SaveFileEnciphered(path.c_str(), Sequence(32)));
        LwXml wrong;
        REQUIRE(wrong.LoadFile(path.c_str()));
        wrong.DecipherText(Bytes(32, 0x55));
        int found = 0;
        while (wrong.NextElement())
            ++found;
        CHECK(found < 2); // noise, almost surely no tag at all
        LwXml refused;
        REQUIRE(refused.LoadFile(path.c_str()));
        refused.DecipherText(Bytes(7, 1));
        // With a refused key the reader finds no elements at all, although the file itself was
        // loaded.
        CHECK(refused.NextElement() == nullptr);
    }
    SUBCASE("A damaged length deciphers as if zeros followed")
    {
        LwXml xml;
        WriteHallOfFame(xml);
        REQUIRE(xml.SaveFileEnciphered(path.c_str(), Sequence(32)));
        Bytes bytes = TestSupport::ReadAllBytes(path);
        // The 219 bytes hold 13 whole blocks, 208 bytes. Loading drops the odd last byte, so 10
        // bytes remain for the last block and zeros stand in for the other 6.
        bytes.resize(bytes.size() - 5); // 219 bytes: 109 units are loaded
        REQUIRE(TestSupport::WriteAllBytes(path, bytes));
        LwXml reader;
        REQUIRE(reader.LoadFile(path.c_str()));
        reader.DecipherText(Sequence(32));
        wchar_t* first = reader.NextElement();
        REQUIRE(first);
        CHECK(std::wstring(first) == L"HOFLIST"); // the first blocks are intact
        // The last block deciphers to noise, and the reader must still come to an end on it.
        while (reader.NextElement()) {
        }
    }
}

TEST_CASE("Password byte lists")
{
    const Bytes key = Sequence(32);
    // openssl enc -aes-256-ecb -K 000102...1e1f -nopad of the UTF-16LE units,
    // zero-padded to 16-byte blocks, printed with od -tu1
    struct Case {
        const wchar_t* password;
        Bytes list;
    };
    // The lengths are chosen around the block: 7 units leave room for one NUL, 8 fill a block
    // exactly, and 16 fill two.
    const Case cases[] = {
        {L"Sesame!", {49, 108, 54, 134, 64, 79, 101, 90, 181, 50, 208, 86, 240, 79, 57, 80}},
        {L"ABCDEFGH", {39, 127, 63, 156, 144, 193, 209, 10, 251, 118, 26, 250, 195, 79, 250, 124}},
        {L"Open sesame, now", {243, 8,  182, 64, 121, 56, 186, 93, 27, 12,  57,  194, 220, 83,  240, 231,
                               98,  241, 47, 63, 160, 4,  223, 75, 85, 9,   218, 92,  104, 140, 187, 176}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.list.size());
        CHECK(EncipherPassword(c.password, key) == c.list);
        CHECK(DecipherPassword(c.list, key) == c.password); // 8 units fill a block and need no NUL

        LwXml xml;
        xml.BeginElement(L"OPTIONS");
        // The second half of the loop takes the same password through XML: written as an element,
        // found again by name and deciphered from its text.
        xml.WritePassword(L"PASSWORD", c.password, key);
        xml.EndElement();
        const std::wstring text = xml.GetOutputText();
        LwXml reader;
        reader.LoadText(text.data(), text.size());
        // Stays empty if the element is not found, so the check after the loop would then fail.
        std::wstring read;
        while (wchar_t* element = reader.NextElement()) {
            if (std::wstring(element) == L"PASSWORD") {
                wchar_t* raw = reader.ReadText(L"PASSWORD");
                REQUIRE(raw);
                read = LwXml::ReadPassword(raw, key);
            }
        }
        CHECK(read == c.password);
    }

    SUBCASE("An empty password writes no element")
    {
        CHECK(EncipherPassword(L"", key).empty());
        LwXml xml;
        xml.BeginElement(L"OPTIONS");
        // The surrounding element is still written, but nothing marks that a password was asked
        // for; a reader simply finds none.
        xml.WritePassword(L"PASSWORD", L"", key);
        xml.EndElement();
        CHECK(xml.GetOutputText() == L"<OPTIONS>\r\n</OPTIONS>\r\n");
    }
    SUBCASE("Stored lists from elsewhere")
    {
        // The stored form is decimal byte values separated by commas. This is the list of the
        // first case above, so it must give the same password.
        wchar_t text[] = L"49,108,54,134,64,79,101,90,181,50,208,86,240,79,57,80";
        CHECK(LwXml::ReadPassword(text, key) == L"Sesame!");
        wchar_t empty[] = L"";
        CHECK(LwXml::ReadPassword(empty, key).empty());
        // A refused key yields an empty password and no error, which a caller cannot tell from a
        // password that was empty to begin with.
        CHECK(DecipherPassword(Bytes(16, 0), Bytes(3, 0)).empty()); // refused key
        CHECK(EncipherPassword(L"x", Bytes(31, 0)).empty());
        // A damaged list never yields more units than its blocks hold.
        CHECK(DecipherPassword(Bytes(5, 9), key).size() <= 8);
        // A wrong key is not detected as such; the result is merely some other text.
        CHECK(DecipherPassword(EncipherPassword(L"abc", key), Bytes(32, 1)) != L"abc");
    }
}

TEST_CASE("The program's keys are 32 bytes each and distinct")
{
    const Bytes keys[] = {VantrelKeys::SavedGame(), VantrelKeys::HallOfFame(), VantrelKeys::Password()};
    for (const Bytes& key : keys) {
        CHECK(key.size() == 32);
        // A refused key would report 0 rounds, so 14 confirms that the cipher accepted all 32
        // bytes.
        CHECK(LwRijndael(key).GetRounds() == 14);
    }
    CHECK(keys[0] != keys[1]);
    CHECK(keys[1] != keys[2]);
    CHECK(keys[0] != keys[2]);
    // A password stored with the options key reads back with it only.
    const Bytes list = EncipherPassword(L"Card Shark", VantrelKeys::Password());
    CHECK(DecipherPassword(list, VantrelKeys::Password()) == L"Card Shark");
    CHECK(DecipherPassword(list, VantrelKeys::SavedGame()) != L"Card Shark");
}
