/*
 * Enciphers and deciphers whole blocks with lookup tables that each object computes for itself.
 * The constructor checks the sizes, sets the round count and row shifts, builds the tables and
 * only then expands the key, because the key schedule reads them. The four public operations all
 * end in Run, which pads, chains and calls EncryptBlock or DecryptBlock for each block; none of
 * them changes the object. The two password functions convert between text and bytes around a
 * temporary cipher with the default block size.
 */
#include "lib/LwRijndael.h"

#include <algorithm>
#include <cstring>

namespace LwLibrary {

namespace {

constexpr int kMaxBlockWords = 8;

// Doubles in the field GF(2^8) with the polynomial 0x11B: a bit carried out at the top is folded
// back in as 0x1B. 0x57 becomes 0xAE, and 0x80 becomes 0x1B.
std::uint8_t Times2(std::uint8_t a)
{
    return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
}

// Shift-and-add product in the same field, with XOR as the addition: b = 0x0E adds up 2a, 4a and
// 8a.
std::uint8_t Multiply(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        a = Times2(a);
        b >>= 1;
    }
    return product;
}

std::uint8_t RotateByteLeft(std::uint8_t b, int n)
{
    return static_cast<std::uint8_t>((b << n) | (b >> (8 - n)));
}

// n must be 1 to 31: n = 0 would shift by 32, which is undefined for a 32-bit word.
std::uint32_t RotateRight(std::uint32_t w, int n)
{
    return (w >> n) | (w << (32 - n));
}

std::uint32_t Word(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(b) << 16) |
           (static_cast<std::uint32_t>(c) << 8) | d;
}

std::uint8_t Byte(std::uint32_t w, int index) // 0 is the most significant
{
    return static_cast<std::uint8_t>(w >> (24 - 8 * index));
}

enum class Mode { EncryptCbc, DecryptCbc, EncryptEcb, DecryptEcb };

} // namespace

bool IsAesKeySize(std::size_t keyBytes)
{
    return keyBytes == 16 || keyBytes == 24 || keyBytes == 32;
}

// nk, nb and nr count key words, block words and rounds; shift[r] is the number of columns by
// which row r moves. Tables and key schedules are usable only once valid is set, which the
// constructor does last.
struct LwRijndael::Impl {
    bool valid = false;
    int nk = 0;
    int nb = 0;
    int nr = 0;
    int shift[4] = {0, 1, 2, 3};
    std::uint8_t sbox[256] = {};
    std::uint8_t inverseSbox[256] = {};
    std::uint32_t encryptTable[256] = {};
    std::uint32_t decryptTable[256] = {};
    std::vector<std::uint32_t> encryptKeys;
    std::vector<std::uint32_t> decryptKeys;

    void BuildTables();
    void ExpandKey(const std::uint8_t* key);
    std::uint32_t InverseMixColumn(std::uint32_t w) const;
    void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
    void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
    int BlockBytes() const { return 4 * nb; }
    bool Run(Mode mode, const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output) const;
};

void LwRijndael::Impl::BuildTables()
{
    // Powers of the generator 3 give the multiplicative inverses.
    std::uint8_t power[255];
    std::uint8_t logarithm[256] = {};
    // Multiplying by 3 is p ^ 2p. The 255 steps visit each nonzero byte once, so logarithm gets an
    // entry for every x but 0, which has none.
    std::uint8_t p = 1;
    for (int i = 0; i < 255; ++i) {
        power[i] = p;
        logarithm[p] = static_cast<std::uint8_t>(i);
        p = static_cast<std::uint8_t>(p ^ Times2(p));
    }
    for (int x = 0; x < 256; ++x) {
        // x times its inverse must be 3^255 = 1, hence the exponent 255 - logarithm[x]. The modulo
        // is for x = 1: its logarithm 0 gives 255, one past the end of power, and must become 0.
        // Zero has no inverse and stays 0, which makes sbox[0] = 0x63.
        const std::uint8_t inverse = x ? power[(255 - logarithm[x]) % 255] : 0;
        const std::uint8_t s = static_cast<std::uint8_t>(inverse ^ RotateByteLeft(inverse, 1) ^
                                                         RotateByteLeft(inverse, 2) ^ RotateByteLeft(inverse, 3) ^
                                                         RotateByteLeft(inverse, 4) ^ 0x63);
        sbox[x] = s;
        inverseSbox[s] = static_cast<std::uint8_t>(x);
    }
    // This needs a loop of its own, because inverseSbox is complete only after the first one. An
    // entry joins the substitution with the column mixing for a byte in row 0; the other rows use
    // the same entry rotated right by 8, 16 or 24 bits, so one table per direction is enough.
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t s = sbox[x];
        encryptTable[x] = Word(Times2(s), s, s, static_cast<std::uint8_t>(Times2(s) ^ s));
        const std::uint8_t i = inverseSbox[x];
        decryptTable[x] = Word(Multiply(i, 0x0E), Multiply(i, 0x09), Multiply(i, 0x0D), Multiply(i, 0x0B));
    }
}

void LwRijndael::Impl::ExpandKey(const std::uint8_t* key)
{
    // One round key of nb words for the start and one for each round: nb = 4 and nr = 10 give 44
    // words.
    const int total = nb * (nr + 1);
    encryptKeys.assign(total, 0);
    for (int i = 0; i < nk; ++i)
        encryptKeys[i] = Word(key[4 * i], key[4 * i + 1], key[4 * i + 2], key[4 * i + 3]);
    std::uint8_t roundConstant = 1;
    for (int i = nk; i < total; ++i) {
        std::uint32_t t = encryptKeys[i - 1];
        if (i % nk == 0) {
            // At each multiple of nk the previous word is rotated by one byte, substituted and
            // given the round constant in its top byte. The constant doubles in the field: 1, 2, 4
            // up to 0x80, then 0x1B.
            t = Word(sbox[Byte(t, 1)], sbox[Byte(t, 2)], sbox[Byte(t, 3)], sbox[Byte(t, 0)]) ^
                (static_cast<std::uint32_t>(roundConstant) << 24);
            roundConstant = Times2(roundConstant);
        } else if (nk > 6 && i % nk == 4) {
            // Only 8-word keys come here: an extra substitution halfway through each group,
            // without rotation or constant.
            t = Word(sbox[Byte(t, 0)], sbox[Byte(t, 1)], sbox[Byte(t, 2)], sbox[Byte(t, 3)]);
        }
        encryptKeys[i] = encryptKeys[i - nk] ^ t;
    }
    // The equivalent inverse cipher: round keys in reverse order, the middle
    // ones through the inverse column mixing.
    decryptKeys.assign(total, 0);
    for (int round = 0; round <= nr; ++round) {
        for (int j = 0; j < nb; ++j) {
            const std::uint32_t w = encryptKeys[(nr - round) * nb + j];
            decryptKeys[round * nb + j] = (round == 0 || round == nr) ? w : InverseMixColumn(w);
        }
    }
}

// decryptTable holds the inverse mixing of inverseSbox[x]. Looking it up at sbox[b] cancels that
// substitution, so only the mixing is left.
std::uint32_t LwRijndael::Impl::InverseMixColumn(std::uint32_t w) const
{
    return decryptTable[sbox[Byte(w, 0)]] ^ RotateRight(decryptTable[sbox[Byte(w, 1)]], 8) ^
           RotateRight(decryptTable[sbox[Byte(w, 2)]], 16) ^ RotateRight(decryptTable[sbox[Byte(w, 3)]], 24);
}

// Column j takes its row r byte from column (j + shift[r]) % nb, which performs the row shift; the
// table lookup does substitution and mixing, and k[j] adds the round key.
void LwRijndael::Impl::EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const
{
    std::uint32_t s[kMaxBlockWords];
    std::uint32_t t[kMaxBlockWords];
    for (int j = 0; j < nb; ++j)
        s[j] = Word(in[4 * j], in[4 * j + 1], in[4 * j + 2], in[4 * j + 3]) ^ encryptKeys[j];
    for (int round = 1; round < nr; ++round) {
        const std::uint32_t* k = &encryptKeys[round * nb];
        for (int j = 0; j < nb; ++j) {
            t[j] = encryptTable[Byte(s[j], 0)] ^ RotateRight(encryptTable[Byte(s[(j + shift[1]) % nb], 1)], 8) ^
                   RotateRight(encryptTable[Byte(s[(j + shift[2]) % nb], 2)], 16) ^
                   RotateRight(encryptTable[Byte(s[(j + shift[3]) % nb], 3)], 24) ^ k[j];
        }
        // Each new column reads up to four old ones, so the round is built in t and copied back
        // only when complete.
        std::copy(t, t + nb, s);
    }
    const std::uint32_t* k = &encryptKeys[nr * nb];
    for (int j = 0; j < nb; ++j) {
        // The last round has no column mixing, so it uses the plain sbox instead of the table.
        const std::uint32_t w = Word(sbox[Byte(s[j], 0)], sbox[Byte(s[(j + shift[1]) % nb], 1)],
                                     sbox[Byte(s[(j + shift[2]) % nb], 2)], sbox[Byte(s[(j + shift[3]) % nb], 3)]) ^
                                k[j];
        for (int b = 0; b < 4; ++b)
            out[4 * j + b] = Byte(w, b);
    }
}

// Same round structure as EncryptBlock, which works only because ExpandKey has passed the middle
// round keys through InverseMixColumn. The row shifts go the other way, and nb is added first to
// keep the index from going negative: j = 0 with a shift of 3 and nb = 4 reads column 1.
void LwRijndael::Impl::DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const
{
    std::uint32_t s[kMaxBlockWords];
    std::uint32_t t[kMaxBlockWords];
    for (int j = 0; j < nb; ++j)
        s[j] = Word(in[4 * j], in[4 * j + 1], in[4 * j + 2], in[4 * j + 3]) ^ decryptKeys[j];
    for (int round = 1; round < nr; ++round) {
        const std::uint32_t* k = &decryptKeys[round * nb];
        for (int j = 0; j < nb; ++j) {
            t[j] = decryptTable[Byte(s[j], 0)] ^
                   RotateRight(decryptTable[Byte(s[(j + nb - shift[1]) % nb], 1)], 8) ^
                   RotateRight(decryptTable[Byte(s[(j + nb - shift[2]) % nb], 2)], 16) ^
                   RotateRight(decryptTable[Byte(s[(j + nb - shift[3]) % nb], 3)], 24) ^ k[j];
        }
        std::copy(t, t + nb, s);
    }
    const std::uint32_t* k = &decryptKeys[nr * nb];
    for (int j = 0; j < nb; ++j) {
        const std::uint32_t w =
            Word(inverseSbox[Byte(s[j], 0)], inverseSbox[Byte(s[(j + nb - shift[1]) % nb], 1)],
                 inverseSbox[Byte(s[(j + nb - shift[2]) % nb], 2)], inverseSbox[Byte(s[(j + nb - shift[3]) % nb], 3)]) ^
            k[j];
        for (int b = 0; b < 4; ++b)
            out[4 * j + b] = Byte(w, b);
    }
}

LwRijndael::LwRijndael(const std::uint8_t* key, std::size_t keyBytes, int blockWords) : impl_(std::make_unique<Impl>())
{
    if (!key || !IsAesKeySize(keyBytes) || (blockWords != 4 && blockWords != 6 && blockWords != 8))
        return;
    Impl& d = *impl_;
    d.nk = static_cast<int>(keyBytes / 4);
    d.nb = blockWords;
    // The larger of key and block decides the rounds: 4 words each give 10, an 8-word key or block
    // gives 14.
    d.nr = std::max(d.nk, d.nb) + 6;
    // Blocks of 8 words move rows 2 and 3 by 3 and 4 columns; the smaller sizes keep 2 and 3.
    if (d.nb == 8) {
        d.shift[2] = 3;
        d.shift[3] = 4;
    }
    d.BuildTables();
    d.ExpandKey(key);
    d.valid = true;
}

LwRijndael::LwRijndael(const std::vector<std::uint8_t>& key, int blockWords)
    : LwRijndael(key.data(), key.size(), blockWords)
{
}

LwRijndael::~LwRijndael() = default;

bool LwRijndael::IsValid() const
{
    return impl_->valid;
}

int LwRijndael::GetRounds() const
{
    return impl_->valid ? impl_->nr : 0;
}

bool LwRijndael::EncryptCbc(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output) const
{
    return impl_->Run(Mode::EncryptCbc, input, output);
}

bool LwRijndael::DecryptCbc(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output) const
{
    return impl_->Run(Mode::DecryptCbc, input, output);
}

bool LwRijndael::EncryptEcb(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output) const
{
    return impl_->Run(Mode::EncryptEcb, input, output);
}

bool LwRijndael::DecryptEcb(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output) const
{
    return impl_->Run(Mode::DecryptEcb, input, output);
}

// One pass over every block. `input` and `output` may be one vector: each
// block is copied out before its place is written, and CBC deciphering keeps
// the previous cipher block aside because it is overwritten by then.
bool LwRijndael::Impl::Run(Mode mode, const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output) const
{
    if (!valid) {
        output.clear();
        return false;
    }
    const std::size_t blockBytes = static_cast<std::size_t>(BlockBytes());
    const std::size_t inputBytes = input.size();
    // With 16-byte blocks 17 bytes become 32. Empty input stays 0, so the loop does not run and
    // the call succeeds with an empty output.
    const std::size_t padded = (inputBytes + blockBytes - 1) / blockBytes * blockBytes;
    output.resize(padded, 0); // when output is input, this is the zero padding
    // Both pointers are taken after the resize, which may move the data when input and output are
    // one vector; inputBytes was saved before it for the same reason.
    const std::uint8_t* source = input.data();
    std::uint8_t* target = output.data();

    std::uint8_t chain[4 * kMaxBlockWords] = {}; // all-zero initialisation vector
    std::uint8_t block[4 * kMaxBlockWords];
    std::uint8_t result[4 * kMaxBlockWords];
    for (std::size_t at = 0; at < padded; at += blockBytes) {
        const std::size_t have = std::min(blockBytes, inputBytes - at);
        std::memset(block, 0, blockBytes);
        std::memcpy(block, source + at, have);
        switch (mode) {
        case Mode::EncryptCbc:
            for (std::size_t i = 0; i < blockBytes; ++i)
                block[i] ^= chain[i];
            EncryptBlock(block, result);
            std::memcpy(chain, result, blockBytes);
            break;
        case Mode::DecryptCbc:
            DecryptBlock(block, result);
            for (std::size_t i = 0; i < blockBytes; ++i)
                result[i] ^= chain[i];
            std::memcpy(chain, block, blockBytes);
            break;
        case Mode::EncryptEcb:
            EncryptBlock(block, result);
            break;
        case Mode::DecryptEcb:
            DecryptBlock(block, result);
            break;
        }
        std::memcpy(target + at, result, blockBytes);
    }
    if (mode == Mode::DecryptCbc)
        output.resize(inputBytes);
    return true;
}

std::vector<std::uint8_t> EncipherPassword(const std::wstring& password, const std::vector<std::uint8_t>& key)
{
    std::vector<std::uint8_t> cipher;
    if (password.empty())
        return cipher;
    std::vector<std::uint8_t> plain;
    plain.reserve(password.size() * 2);
    for (wchar_t unit : password) {
        plain.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        plain.push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFF));
    }
    LwRijndael(key).EncryptEcb(plain, cipher);
    return cipher;
}

std::wstring DecipherPassword(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& key)
{
    std::vector<std::uint8_t> plain;
    if (bytes.empty() || !LwRijndael(key).DecryptEcb(bytes, plain))
        return {};
    std::wstring text;
    // A password that fills its blocks exactly, such as one of 8 units, has no padding NUL; the
    // loop then ends with the bytes.
    for (std::size_t i = 0; i + 1 < plain.size(); i += 2) {
        const wchar_t unit = static_cast<wchar_t>(plain[i] | (plain[i + 1] << 8));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

} // namespace LwLibrary
