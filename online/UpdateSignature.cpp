/*
 * Checks RSA signatures over SHA-256 hashes with CryptoAPI, for data in memory or an open file.
 * Both public checks go through Verify, which tests the key and signature sizes, sets up provider,
 * key and hash, and calls back a `feed` function to hash the content in pieces. Any step that
 * fails makes the answer false. LoadUpdateKey supplies the public key from the module's resources,
 * and OpenLocked a file handle that suits VerifyFileSignature.
 */
#include "online/UpdateSignature.h"

#include "lib/LwApp.h"

#include <wincrypt.h>

#include <algorithm>
#include <functional>

namespace VantrelUpdate {

namespace {

// This and the next two structs release their handle on leaving scope. Zero means nothing was
// acquired, so Verify can return at any step without cleaning up.
struct Provider {
    HCRYPTPROV handle = 0;
    ~Provider()
    {
        if (handle)
            CryptReleaseContext(handle, 0);
    }
};
struct Key {
    HCRYPTKEY handle = 0;
    ~Key()
    {
        if (handle)
            CryptDestroyKey(handle);
    }
};
struct Hash {
    HCRYPTHASH handle = 0;
    ~Hash()
    {
        if (handle)
            CryptDestroyHash(handle);
    }
};

// The modulus length in bytes of an acceptable public-key blob, else 0.
DWORD KeyBytes(const std::vector<std::uint8_t>& key)
{
    if (key.size() < sizeof(BLOBHEADER) + sizeof(RSAPUBKEY))
        return 0;
    BLOBHEADER header{};
    RSAPUBKEY rsa{};
    // Copied into local structs because the byte vector promises no alignment for them.
    std::copy_n(key.data(), sizeof(header), reinterpret_cast<std::uint8_t*>(&header));
    std::copy_n(key.data() + sizeof(header), sizeof(rsa), reinterpret_cast<std::uint8_t*>(&rsa));
    if (header.bType != PUBLICKEYBLOB || rsa.magic != 0x31415352 /* "RSA1" */ || rsa.bitlen < kMinKeyBits ||
        rsa.bitlen % 8 != 0 || rsa.bitlen > 16384)
        return 0;
    const DWORD bytes = rsa.bitlen / 8;
    // The size must match exactly, with nothing after the modulus: for 4096 bits that is 8 + 12 +
    // 512 = 532 bytes.
    return key.size() == sizeof(header) + sizeof(rsa) + bytes ? bytes : 0;
}

// `feed` hands the data to the hash piece by piece; false when it cannot.
bool Verify(const std::function<bool(HCRYPTHASH)>& feed, const std::vector<std::uint8_t>& signature,
            const std::vector<std::uint8_t>& key)
{
    const DWORD bytes = KeyBytes(key);
    // An RSA signature is as long as the modulus, so any other length is refused before CryptoAPI
    // is called.
    if (bytes == 0 || signature.size() != bytes)
        return false;
    // Provider, key and hash are declared in this order because destruction runs in reverse: the
    // hash and key must go before the provider they belong to.
    Provider provider;
    if (!CryptAcquireContextW(&provider.handle, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
        return false;
    Key publicKey;
    if (!CryptImportKey(provider.handle, key.data(), static_cast<DWORD>(key.size()), 0, 0, &publicKey.handle))
        return false;
    Hash hash;
    if (!CryptCreateHash(provider.handle, CALG_SHA_256, 0, 0, &hash.handle) || !feed(hash.handle))
        return false;
    // CryptoAPI takes the signature least significant byte first.
    std::vector<std::uint8_t> reversed(signature.rbegin(), signature.rend());
    return CryptVerifySignatureW(hash.handle, reversed.data(), static_cast<DWORD>(reversed.size()), publicKey.handle,
                                 nullptr, 0) != FALSE;
}

} // namespace

std::vector<std::uint8_t> LoadUpdateKey(HMODULE module)
{
    DWORD size = 0;
    const auto* data = static_cast<const std::uint8_t*>(LwLibrary::LoadRcData(module, kUpdateKeyId, size));
    // A missing resource gives an empty key, which KeyBytes refuses, so verification then fails.
    return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>();
}

bool VerifySignature(const void* data, std::size_t size, const std::vector<std::uint8_t>& signature,
                     const std::vector<std::uint8_t>& key)
{
    return Verify(
        [&](HCRYPTHASH hash) {
            const auto* bytes = static_cast<const BYTE*>(data);
            for (std::size_t done = 0; done < size;) {
                // CryptHashData takes a 32-bit length, so larger data goes in pieces of at most 1
                // MiB; 2.5 MiB takes three calls.
                const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size - done, 1 << 20));
                if (!CryptHashData(hash, bytes + done, piece, 0))
                    return false;
                done += piece;
            }
            return true;
        },
        signature, key);
}

bool VerifyFileSignature(HANDLE file, const std::vector<std::uint8_t>& signature, const std::vector<std::uint8_t>& key)
{
    if (file == INVALID_HANDLE_VALUE || !file)
        return false;
    return Verify(
        [file](HCRYPTHASH hash) {
            LARGE_INTEGER start{};
            // Rewinds first, so the whole file is hashed wherever the handle stood. Afterwards the
            // position is at the end, and a caller that reads on must move it back.
            if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
                return false;
            std::vector<BYTE> buffer(65536);
            for (;;) {
                DWORD got = 0;
                if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
                    return false;
                // A successful read of zero bytes is the end of the file.
                if (got == 0)
                    return true;
                if (!CryptHashData(hash, buffer.data(), got, 0))
                    return false;
            }
        },
        signature, key);
}

HANDLE OpenLocked(const std::wstring& path)
{
    // Sharing only reads keeps others from writing, renaming or deleting the file while the handle
    // is open, so it must stay open from the check until the file has been used. The caller closes
    // it; a failed open gives INVALID_HANDLE_VALUE, which VerifyFileSignature refuses.
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

} // namespace VantrelUpdate
