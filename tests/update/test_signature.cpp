// Signatures of downloaded files against the key built into the program:
// only the tests' key over exactly the signed bytes verifies.
#include "online/UpdateSignature.h"

#include "lib/LwHandle.h"
#include "support/TestFiles.h"
#include "update/UpdateTest.h"

#include <doctest/doctest.h>

#include <windows.h>
#include <wincrypt.h>

#include <string>
#include <vector>

using namespace VantrelUpdate;
using namespace TestSupport;
using namespace UpdateTest;

namespace {

std::vector<std::uint8_t> Bytes(const std::wstring& name)
{
    return name.empty() ? std::vector<std::uint8_t>() : ReadAllBytes(SignedFile(name));
}

// The update key resource of one of the built programs.
std::vector<std::uint8_t> KeyOfProgram(const std::wstring& relative)
{
    // As a data file: the resources can be read, but the program's code is not run. The key is
    // copied into a vector before FreeLibrary takes the mapping away.
    HMODULE module = LoadLibraryExW(BuildPath(relative).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    REQUIRE(module != nullptr);
    std::vector<std::uint8_t> key = LoadUpdateKey(module);
    FreeLibrary(module);
    return key;
}

} // namespace

TEST_CASE("a file verifies only with its own signature made by the publisher's key")
{
    const std::vector<std::uint8_t> key = TestKey();
    // A public key blob of CryptoAPI: 8 bytes BLOBHEADER, 12 bytes RSAPUBKEY and a modulus of 256
    // bytes, which is 2048 bits. A signature is as long as the modulus, hence the 256 below.
    REQUIRE(key.size() == 8 + 12 + 256);
    std::vector<std::uint8_t> good = Bytes(L"setup.exe.sig");
    REQUIRE(good.size() == 256);
    std::vector<std::uint8_t> cut(good.begin(), good.end() - 1);
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    std::vector<std::uint8_t> flipped = good;
    // Toggles one bit in the middle of the data and keeps the length, so the refusal cannot come
    // from a length check.
    flipped[100] ^= 0x40;
    std::vector<std::uint8_t> shortKey(key.begin(), key.end() - 1);
    std::vector<std::uint8_t> privateKind = key;
    // The blob's first byte names its kind. Only that byte changes here, so the key material
    // itself is still the right one.
    privateKind[0] = PRIVATEKEYBLOB;

    struct Case {
        const char* name;
        std::wstring file;
        std::vector<std::uint8_t> signature;
        std::vector<std::uint8_t> key;
        bool verifies;
    };
    const Case cases[] = {
        {"good", L"setup.exe", good, key, true},
        {"good module", L"games-1.1.dll", Bytes(L"games-1.1.dll.sig"), key, true},
        {"one bit of the file changed", L"setup-tampered.exe", good, key, false},
        {"one bit of the module changed", L"games-1.1-tampered.dll", Bytes(L"games-1.1.dll.sig"), key, false},
        {"the signature of another file", L"setup.exe", Bytes(L"games-1.0.dll.sig"), key, false},
        {"signed with another key", L"setup.exe", Bytes(L"setup-other.exe.sig"), key, false},
        {"a bit of the signature changed", L"setup.exe", flipped, key, false},
        {"a truncated signature", L"setup.exe", cut, key, false},
        {"a signature with a byte more", L"setup.exe", longer, key, false},
        {"an empty signature", L"setup.exe", {}, key, false},
        {"an empty file", L"", good, key, false},
        {"no key in the build", L"setup.exe", good, {}, false},
        {"the release build's key (none)", L"setup.exe", good, KeyOfProgram(L"Vantrel.exe"), false},
        {"a cut key", L"setup.exe", good, shortKey, false},
        {"a key blob of another kind", L"setup.exe", good, privateKind, false},
    };
    TempFolder folder;
    const std::wstring empty = folder / L"empty.exe";
    REQUIRE(WriteAllBytes(empty, std::vector<std::uint8_t>()));
    // Each case goes through both ways in, the bytes in memory and an open file, which must agree.
    // For the empty file both get a length of zero.
    for (const Case& c : cases) {
        CAPTURE(c.name);
        const std::wstring path = c.file.empty() ? empty : SignedFile(c.file);
        const std::vector<std::uint8_t> data = ReadAllBytes(path);
        CHECK(VerifySignature(data.data(), data.size(), c.signature, c.key) == c.verifies);
        LwLibrary::LwFileHandle file(OpenLocked(path));
        REQUIRE(file);
        CHECK(VerifyFileSignature(file.Get(), c.signature, c.key) == c.verifies);
    }
}

TEST_CASE("the loopback build carries the tests' key and the release build none")
{
    CHECK(KeyOfProgram(L"loopback\\Vantrel.exe") == TestKey());
    CHECK(KeyOfProgram(L"Vantrel.exe").empty());
}

// While the handle is held, the bytes that were verified stay the bytes on disk, so a later start
// by path gets the same file.
TEST_CASE("a file held for its check cannot be written, replaced or deleted until it is let go")
{
    TempFolder folder;
    const std::wstring path = folder / L"setup.exe";
    REQUIRE(CopyTo(SignedFile(L"setup.exe"), path));
    const std::wstring other = folder / L"other.exe";
    REQUIRE(CopyTo(SignedFile(L"setup-tampered.exe"), other));
    const std::vector<std::uint8_t> signature = Bytes(L"setup.exe.sig");
    {
        LwLibrary::LwFileHandle file(OpenLocked(path));
        REQUIRE(file);
        CHECK(VerifyFileSignature(file.Get(), signature, TestKey()));
        // This attempt itself allows others to read and write, so what refuses it is the share
        // mode of the handle held above.
        HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        CHECK(writer == INVALID_HANDLE_VALUE);
        // Reached only when the check above has failed; a handle left open would then disturb the
        // attempts below.
        if (writer != INVALID_HANDLE_VALUE)
            CloseHandle(writer);
        // The replacement is the tampered copy from the same folder, so a rename without copying
        // would do if the target were not held.
        CHECK_FALSE(MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
        CHECK_FALSE(DeleteFileW(path.c_str()));
        // Readers may still open it (the process start does).
        HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        CHECK(reader != INVALID_HANDLE_VALUE);
        if (reader != INVALID_HANDLE_VALUE)
            CloseHandle(reader);
        // A second check through the same handle reads the whole file again.
        CHECK(VerifyFileSignature(file.Get(), signature, TestKey()));
    }
    // The closing brace has closed the handle. That the same call now succeeds shows that the
    // handle, and not a missing right, refused it before.
    CHECK(DeleteFileW(path.c_str()));
}
