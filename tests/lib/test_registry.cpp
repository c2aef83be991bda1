/*
 * Checks the registry wrapper against the real registry under HKEY_CURRENT_USER. Values go in
 * through the wrapper or, for forms it would not write itself, through the raw helpers, and are
 * then read back by the other route. One case also asks reg.exe, so that the result is confirmed
 * from another process. Cases that use a maker name of their own delete its whole tree at the end,
 * while the one on the program's key removes just its two values.
 */
#include <doctest/doctest.h>

#include "lib/LwApp.h"
#include "lib/LwHandle.h"
#include "lib/LwRegistry.h"

#include <windows.h>

#include <string>
#include <vector>

using namespace LwLibrary;

// Other tests use the same prefix at the same time: every key and value name
// here carries this process's id, and everything made is removed again.

namespace {

std::wstring Unique(const wchar_t* stem)
{
    return std::wstring(stem) + L"-" + std::to_wstring(GetCurrentProcessId());
}

// Writes raw bytes with a type of our choosing, as an older build or another
// program might have left them.
bool WriteRaw(const std::wstring& keyPath, const std::wstring& name, DWORD type, const void* data, DWORD bytes)
{
    HKEY key = nullptr;
    // This opens the key if it exists and creates it otherwise, so a raw value can be written
    // before or after the wrapper has used the key.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LwRegKey holder(key);
    return RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes) == ERROR_SUCCESS;
}

// Fetches the stored bytes and type exactly as they are, with no terminator added or removed. The
// result is false when the key or the value is missing.
bool ReadRaw(const std::wstring& keyPath, const std::wstring& name, DWORD& type, std::vector<BYTE>& data)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    LwRegKey holder(key);
    DWORD bytes = 0;
    // With a null buffer the first query reports just the size; the second one fetches the data
    // into a buffer of that size.
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS)
        return false;
    data.assign(bytes, 0);
    return RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &bytes) == ERROR_SUCCESS;
}

bool KeyExists(const std::wstring& keyPath)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Runs reg.exe and returns what it printed.
std::string RunReg(const std::wstring& arguments)
{
    // Inheritance has to be allowed when the pipe is made, or reg.exe could not write to its end.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return {};
    LwKernelHandle reader(readEnd);
    LwKernelHandle writer(writeEnd);
    // The child needs just the write end, so the read end is taken out of the inheritance again.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    // CreateProcessW may write into the command line it is given, so it gets a string of our own
    // and not a literal.
    std::wstring command = L"reg.exe " + arguments;
    PROCESS_INFORMATION process = {};
    // The TRUE lets the child inherit handles; without it the standard handles set above would
    // mean nothing to it.
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process))
        return {};
    LwKernelHandle processHandle(process.hProcess);
    LwKernelHandle threadHandle(process.hThread);
    writer.Reset(); // so the read below ends when reg.exe does
    std::string output;
    char chunk[512];
    DWORD got = 0;
    // Once the last write end is closed and the pipe is empty, ReadFile fails and the loop ends.
    // Reading comes before the wait because a child facing a full pipe would block and not exit.
    while (ReadFile(readEnd, chunk, sizeof(chunk), &got, nullptr) && got)
        output.append(chunk, got);
    WaitForSingleObject(process.hProcess, 10000);
    return output;
}

} // namespace

TEST_CASE("The program's key holds text values that reg.exe sees")
{
    LwAppConsole app(2001, 2000, 2002);
    LwRegistry registry(app.GetMakerName().c_str());
    const wchar_t* product = app.GetProductName().c_str();
    // Spelled out instead of built from app, so the names that app reports are checked as well.
    const std::wstring keyPath = L"Software\\Brindlemoor\\Vantrel";
    const std::wstring text = Unique(L"LwRegistryTestText");
    const std::wstring number = Unique(L"LwRegistryTestNumber");

    REQUIRE(registry.WriteString(product, text.c_str(), L"Hello, registry"));
    REQUIRE(registry.WriteNumber(product, number.c_str(), 7));

    std::wstring read;
    CHECK(registry.ReadString(product, text.c_str(), read));
    CHECK(read == L"Hello, registry");
    // A start value that differs from both the stored number and 0 shows that the read really set
    // it.
    std::int32_t value = -5;
    CHECK(registry.ReadNumber(product, number.c_str(), value));
    CHECK(value == 7);

    // Stored as REG_SZ with the terminator: "7" and NUL.
    DWORD type = 0;
    std::vector<BYTE> raw;
    REQUIRE(ReadRaw(keyPath, number, type, raw));
    CHECK(type == REG_SZ);
    // Two UTF-16 units, low byte first: 37 00 for the digit and 00 00 for the terminator.
    CHECK(raw == std::vector<BYTE>{'7', 0, 0, 0});

    const std::string listing = RunReg(L"query HKCU\\Software\\Brindlemoor\\Vantrel /v " + text);
    INFO(listing);
    CHECK(listing.find("REG_SZ") != std::string::npos);
    CHECK(listing.find("Hello, registry") != std::string::npos);

    // Only the two values are deleted, as the key belongs to the program and may hold other
    // values.
    HKEY key = nullptr;
    REQUIRE(RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS);
    RegDeleteValueW(key, text.c_str());
    RegDeleteValueW(key, number.c_str());
    RegCloseKey(key);
    CHECK_FALSE(registry.ReadString(product, text.c_str(), read));
}

TEST_CASE("A missing key reads as nothing; the first write creates it")
{
    const std::wstring maker = Unique(L"LwRegistryTestMaker");
    const std::wstring keyPath = L"Software\\" + maker + L"\\Vantrel";
    LwRegistry registry(maker.c_str());
    std::int32_t value = 99;
    // A failed number read sets the result to 0, whereas a failed string read below leaves its
    // text as it was. Callers that want another default for a number must go by the returned bool.
    CHECK_FALSE(registry.ReadNumber(L"Vantrel", L"AutoUpdate_Freq", value));
    CHECK(value == 0);
    std::wstring text = L"unchanged";
    CHECK_FALSE(registry.ReadString(L"Vantrel", L"HintDate", text));
    CHECK(text == L"unchanged");
    // Reading must not create the key as a side effect.
    CHECK_FALSE(KeyExists(keyPath));

    REQUIRE(registry.WriteString(L"Vantrel", L"HintDate", L"05012010"));
    CHECK(KeyExists(keyPath));
    CHECK(registry.ReadString(L"Vantrel", L"HintDate", text));
    CHECK(text == L"05012010");
    CHECK_FALSE(registry.ReadString(L"Vantrel", L"LastHint", text)); // a missing value in an existing key
    CHECK(text == L"05012010");

    // Without a sub-key the value sits directly under the key path.
    REQUIRE(registry.WriteString(nullptr, L"Top", L"top"));
    // A null and an empty sub-key name mean the same place: the value written with one is read
    // with the other.
    CHECK(registry.ReadString(L"", L"Top", text));
    CHECK(text == L"top");

    // The maker name carries the process id, so removing its whole tree touches nothing that
    // belongs to others.
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\" + maker).c_str());
    CHECK_FALSE(KeyExists(keyPath));
}

TEST_CASE("Numbers are text and read leniently")
{
    const std::wstring maker = Unique(L"LwRegistryTestNumbers");
    LwRegistry registry(maker.c_str());
    struct Case {
        const wchar_t* stored;
        std::int32_t read;
    };
    // The same rules as ParseInt: leading units are skipped, the number ends at the first unit
    // that is no digit, and 32 bits wrap. Text without digits still counts as a successful read,
    // of 0.
    const Case cases[] = {
        {L"x7y", 7}, {L"-12", -12}, {L"abc", 0}, {L"", 0}, {L"4294967295", -1}, {L"  42 days", 42},
    };
    for (const Case& c : cases) {
        CAPTURE(std::wstring(c.stored).size());
        REQUIRE(registry.WriteString(L"Vantrel", L"N", c.stored));
        std::int32_t value = 99;
        CHECK(registry.ReadNumber(L"Vantrel", L"N", value));
        CHECK(value == c.read);
    }
    // WriteNumber takes its value as unsigned, so -1 is stored as 4294967295. As the table above
    // shows, reading that text as a number gives -1 again.
    REQUIRE(registry.WriteNumber(L"Vantrel", L"N", static_cast<std::uint32_t>(-1)));
    std::wstring text;
    CHECK(registry.ReadString(L"Vantrel", L"N", text));
    CHECK(text == L"4294967295");
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\" + maker).c_str());
}

TEST_CASE("Long values and values without a terminator")
{
    const std::wstring maker = Unique(L"LwRegistryTestLong");
    const std::wstring keyPath = L"Software\\" + maker + L"\\Vantrel";
    LwRegistry registry(maker.c_str());

    // The longest text that fits with its terminator: 1024 units, or 2048 bytes.
    const std::wstring fits(1023, L'a');
    REQUIRE(registry.WriteString(L"Vantrel", L"Fits", fits.c_str()));
    std::wstring text;
    CHECK(registry.ReadString(L"Vantrel", L"Fits", text));
    CHECK(text == fits);

    const std::wstring tooLong(1024, L'b'); // 2050 bytes with its terminator
    REQUIRE(registry.WriteString(L"Vantrel", L"TooLong", tooLong.c_str()));
    // A value that is too long fails as a whole; no shortened text is handed out.
    text = L"kept";
    CHECK_FALSE(registry.ReadString(L"Vantrel", L"TooLong", text));
    CHECK(text == L"kept");
    std::int32_t value = 5;
    CHECK_FALSE(registry.ReadNumber(L"Vantrel", L"TooLong", value));
    CHECK(value == 0);
    const std::wstring huge(20000, L'7');
    REQUIRE(registry.WriteString(L"Vantrel", L"Huge", huge.c_str()));
    CHECK_FALSE(registry.ReadString(L"Vantrel", L"Huge", text));

    // Written without the terminator, or with an odd byte count. The system
    // adds a terminator the count left out when a NUL follows in memory, so
    // each text here is followed by another unit.
    REQUIRE(WriteRaw(keyPath, L"Bare", REG_SZ, L"abcX", 6));
    DWORD type = 0;
    std::vector<BYTE> raw;
    REQUIRE(ReadRaw(keyPath, L"Bare", type, raw));
    // Makes sure the system stored the 6 bytes without adding a terminator; otherwise the check
    // below would prove nothing.
    REQUIRE(raw.size() == 6);
    CHECK(registry.ReadString(L"Vantrel", L"Bare", text));
    CHECK(text == L"abc");
    // Seven bytes are three units and half of the "d"; the half unit is dropped.
    REQUIRE(WriteRaw(keyPath, L"Odd", REG_SZ, L"abcd", 7));
    CHECK(registry.ReadString(L"Vantrel", L"Odd", text));
    CHECK(text == L"abc");
    REQUIRE(WriteRaw(keyPath, L"Digits", REG_SZ, L"12X", 4));
    CHECK(registry.ReadNumber(L"Vantrel", L"Digits", value));
    CHECK(value == 12);
    std::wstring full(1025, L'c'); // 1024 units fill the buffer exactly, no terminator
    REQUIRE(WriteRaw(keyPath, L"Full", REG_SZ, full.data(), 2048));
    REQUIRE(ReadRaw(keyPath, L"Full", type, raw));
    REQUIRE(raw.size() == 2048);
    // The extra unit was there just to keep a NUL from following the data in memory; the stored
    // text has 1024 units.
    full.pop_back();
    CHECK(registry.ReadString(L"Vantrel", L"Full", text));
    CHECK(text == full);
    // A value of zero bytes exists, so the read succeeds and empties the text, unlike the read of
    // a missing value.
    REQUIRE(WriteRaw(keyPath, L"Empty", REG_SZ, L"", 0));
    text = L"x";
    CHECK(registry.ReadString(L"Vantrel", L"Empty", text));
    CHECK(text.empty());

    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\" + maker).c_str());
}
