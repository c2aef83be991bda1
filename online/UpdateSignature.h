// Detached signatures of the files the update downloads: each setup program
// and module on the web folder has its signature beside it (its name followed
// by ".sig"), an RSA signature (PKCS#1 v1.5) over the file's SHA-256 as
// `openssl dgst -sha256 -sign` writes it. They are checked against the
// publisher's public key built into the program (RCDATA 2710, a CryptoAPI
// public-key blob made by cmake/updatekey.py); a program built without one
// verifies nothing, so it never runs or installs a download.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VantrelUpdate {

constexpr UINT kUpdateKeyId = 2710;
// The key of RSA blobs that is accepted: at least this many bits.
constexpr DWORD kMinKeyBits = 2048;
// A signature file larger than this is no signature of ours.
constexpr std::size_t kMaxSignatureBytes = 1024;

// The key resource of `module` ("" when there is none).
std::vector<std::uint8_t> LoadUpdateKey(HMODULE module);

// True only when `signature` is the key's signature over exactly the bytes
// that `file` (open for reading, positioned anywhere) holds. The file is read
// from its start through the handle, so a caller that opened it denying
// writes knows that what was checked is what it then uses.
bool VerifyFileSignature(HANDLE file, const std::vector<std::uint8_t>& signature,
                         const std::vector<std::uint8_t>& key);
// The same over bytes in memory.
bool VerifySignature(const void* data, std::size_t size, const std::vector<std::uint8_t>& signature,
                     const std::vector<std::uint8_t>& key);

// Opens a file for reading with writes and deletes denied to everyone else
// for as long as the handle is open; INVALID_HANDLE_VALUE on failure.
HANDLE OpenLocked(const std::wstring& path);

} // namespace VantrelUpdate
