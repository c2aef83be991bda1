// System libraries reached at first use instead of through imports: found in
// the system folder only, kept loaded once used, and the data protection the
// stored password goes through.
#include <doctest/doctest.h>

#include "lib/LwSystemLibrary.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace LwLibrary;

TEST_CASE("A system function is found at first use and its library stays")
{
    const std::wstring path = SystemLibraryPath(L"winmm.dll");
    REQUIRE_FALSE(path.empty());
    const bool found = SystemFunction(L"winmm.dll", "PlaySoundW") != nullptr;
    CHECK(found);
    // Looking up by full path matches only a module loaded from that path, so this also checks the
    // folder. The call adds no reference, so the frees below release ones this test never took.
    HMODULE module = GetModuleHandleW(path.c_str());
    REQUIRE(module != nullptr);
    // Whatever else lets go of it, a caller's address stays good.
    for (int i = 0; i < 4; ++i)
        FreeLibrary(module);
    CHECK(GetModuleHandleW(path.c_str()) == module);
    const bool same = SystemFunction(L"winmm.dll", "PlaySoundW") == GetProcAddress(module, "PlaySoundW");
    CHECK(same);

    struct Row {
        const wchar_t* library;
        const char* function;
    };
    // One bad argument per row: unknown function, unknown library, empty name, then null for each.
    // All must give a null address.
    const Row missing[] = {
        {L"winmm.dll", "NoSuchFunction"},
        {L"no-such-library.dll", "PlaySoundW"},
        {L"", "PlaySoundW"},
        {nullptr, "PlaySoundW"},
        {L"winmm.dll", nullptr},
    };
    for (const Row& row : missing) {
        // The last row's function is null, so a printable text stands in for it.
        CAPTURE(row.function ? row.function : "(null)");
        const bool none = SystemFunction(row.library, row.function) == nullptr;
        CHECK(none);
    }
}

TEST_CASE("Data protected for the user is not stored in the clear and comes back through unprotection")
{
    // Three UTF-16 letters as six bytes; the zeros between them show that length, not a
    // terminator, decides what is protected.
    std::vector<BYTE> plain = {'s', 0, 'e', 0, 'c', 0};
    DATA_BLOB in{static_cast<DWORD>(plain.size()), plain.data()};
    DATA_BLOB sealed{};
    REQUIRE(ProtectDataForUser(&in, &sealed));
    REQUIRE(sealed.pbData != nullptr);
    // Copied out first, because the returned buffer is the caller's to release with LocalFree.
    const std::vector<BYTE> stored(sealed.pbData, sealed.pbData + sealed.cbData);
    LocalFree(sealed.pbData);
    CHECK(stored.size() > plain.size());
    CHECK(std::search(stored.begin(), stored.end(), plain.begin(), plain.end()) == stored.end());

    // DATA_BLOB takes a non-const pointer, so the const bytes need a writable copy.
    std::vector<BYTE> copy(stored);
    DATA_BLOB back{static_cast<DWORD>(copy.size()), copy.data()};
    DATA_BLOB opened{};
    REQUIRE(UnprotectDataForUser(&back, &opened));
    CHECK(std::vector<BYTE>(opened.pbData, opened.pbData + opened.cbData) == plain);
    LocalFree(opened.pbData);

    // Zero length and a null pointer must be refused, not opened as empty data.
    DATA_BLOB nothing{};
    CHECK_FALSE(UnprotectDataForUser(&nothing, &opened));
}
