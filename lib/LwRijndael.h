// Rijndael (AES) for the program's enciphered files and the stored password.
// Files use CBC with an all-zero initialisation vector, the password ECB;
// both pad the plain bytes with zeros to whole blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace LwLibrary {

class LwRijndael {
public:
    // Keys of 16, 24 or 32 bytes and blocks of 4, 6 or 8 words (4 is AES).
    // Any other size is refused: the object is then not valid, never reads
    // the key, and every operation fails.
    LwRijndael(const std::uint8_t* key, std::size_t keyBytes, int blockWords = 4);
    explicit LwRijndael(const std::vector<std::uint8_t>& key, int blockWords = 4);
    ~LwRijndael();
    LwRijndael(const LwRijndael&) = delete;
    LwRijndael& operator=(const LwRijndael&) = delete;

    bool IsValid() const;
    int GetRounds() const; // 0 when not valid

    // Each operation sizes `output` to the input rounded up to whole blocks
    // (missing input bytes count as zeros) and processes every block.
    // DecryptCbc then cuts `output` to the input's length, so deciphering a
    // text in place keeps its length. Input and output may be the same
    // vector. False (and an empty output) when the key was refused.
    bool EncryptCbc(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output) const;
    bool DecryptCbc(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output) const;
    bool EncryptEcb(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output) const;
    bool DecryptEcb(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Key sizes the file and password forms accept.
bool IsAesKeySize(std::size_t keyBytes);

// The stored password: its UTF-16LE units zero-padded to whole blocks and
// enciphered in ECB. An empty password (or a refused key) gives an empty list.
std::vector<std::uint8_t> EncipherPassword(const std::wstring& password, const std::vector<std::uint8_t>& key);
// Back to text, cut at the first NUL unit (the padding); "" for a refused key.
std::wstring DecipherPassword(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& key);

} // namespace LwLibrary
