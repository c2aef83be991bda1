// Downloads against the test web server: exact bytes, failures that keep the
// old target, the URL that reaches the server and one GET per download.
// ctest: SERVER web
// ctest: TIMEOUT 120
#include "online/LwXfer.h"

#include "lib/LwFile.h"

#include "support/TestFiles.h"
#include "support/WideText.h"
#include "xfer/WebTest.h"

#include <doctest/doctest.h>
#include <wininet.h>

#include <string>
#include <vector>

using namespace LwLibrary;
using namespace TestSupport;
using namespace XferTest;

namespace {

// What stands at the target before a download. It is shorter than nearly all served bodies and
// differs from them, so an untouched target is easy to tell from a replaced one.
const std::vector<std::uint8_t> kOld = {'o', 'l', 'd'};

// Converts character by character without any encoding, so it suits only ASCII text such as these
// request paths and percent-encoded URLs.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

} // namespace

TEST_CASE("a download puts exactly the served bytes in place, whatever the length and framing")
{
    REQUIRE(WebPort() > 0);
    struct Case {
        const wchar_t* request;
        std::size_t bytes;
        std::uint32_t seed;
    };
    // The lengths sit on both sides of 4096 and at its multiples, where a read loop could drop or
    // repeat a block. The last rows vary the framing: chunks, pauses between parts, no length at
    // all, and many headers.
    const Case cases[] = {
        {L"test/data/bytes/1/seed/3", 1, 3},
        {L"test/data/bytes/4095/seed/4", 4095, 4},
        {L"test/data/bytes/4096/seed/5", 4096, 5},
        {L"test/data/bytes/4097/seed/6", 4097, 6},
        {L"test/data/bytes/8192/seed/7", 8192, 7}, // two full reads, then the end
        {L"test/data/bytes/1048576/seed/8", 1048576, 8},
        {L"test/chunked/bytes/6123/seed/9", 6123, 9},
        {L"test/slow/bytes/10000/parts/3/pause/150/seed/10", 10000, 10},
        {L"test/close/bytes/5000/seed/11", 5000, 11}, // no length: the body ends at the close
        {L"test/headers/bytes/3000/count/60/seed/12", 3000, 12},
    };
    for (const Case& c : cases) {
        CAPTURE(Narrow(c.request));
        // A fresh folder for each case, so a partial file left by one case cannot show up in the
        // next one's checks.
        TempFolder folder;
        const std::wstring target = folder / L"file.bin";
        REQUIRE(WriteAllBytes(target, kOld));
        LwXferHTTP xfer(WebUrl(L"/").c_str());
        xfer.SetRequestPath(c.request, target.c_str());
        // The log keeps growing over the whole run. Its size before the download marks where this
        // case's own requests begin.
        const std::size_t mark = RequestLog().size();

        CHECK(xfer.Download(nullptr, 0, 100) == 0);
        CHECK(xfer.GetLastError() == 0);
        CHECK(ReadAllBytes(target) == Body(c.seed, c.bytes));
        // While it runs, a download writes to the target's name with .lwxfer added. Success must
        // leave only the target behind.
        CHECK_FALSE(FileExists((target + L".lwxfer").c_str()));
        // Comparing the whole list checks the path and also that there was no second request, such
        // as a retry or a probe for the length.
        CHECK(RequestsSince(mark) == std::vector<std::string>{"GET /" + Narrow(c.request)});
    }
}

TEST_CASE("a download that fails leaves the target as it was")
{
    REQUIRE(WebPort() > 0);
    struct Case {
        const wchar_t* request;
        DWORD error;      // 0: whatever WinINet says, as long as it is an error
        bool partialLeft; // data arrived, so the partial file holds it
    };
    // A refused status, an empty body or an unreadable length fails before any data is written, so
    // no partial file appears. A body that breaks off, such as 5000 of 10000 bytes or 3000 of a
    // claimed 6000, has already written some.
    const Case cases[] = {
        {L"test/404", ERROR_FILE_NOT_FOUND, false},
        {L"missing/file.ver", ERROR_FILE_NOT_FOUND, false},
        {L"test/status/code/500/bytes/100", ERROR_BAD_NET_RESP, false},
        {L"test/status/code/204", ERROR_BAD_NET_RESP, false},
        {L"test/empty", ERROR_HANDLE_EOF, false},
        {L"test/chunked/bytes/0", ERROR_HANDLE_EOF, false},
        {L"test/close/bytes/0", ERROR_HANDLE_EOF, false},
        {L"test/cut/bytes/10000/send/5000", 0, true},
        {L"test/cut/bytes/4096/send/4095", 0, true},
        {L"test/length/bytes/3000/claim/6000", 0, true},
        {L"test/length/bytes/3000/claim/abc", ERROR_HTTP_INVALID_SERVER_RESPONSE, false},
        {L"test/length/bytes/3000/claim/-5", ERROR_HTTP_INVALID_SERVER_RESPONSE, false},
    };
    for (const Case& c : cases) {
        CAPTURE(Narrow(c.request));
        // Each failure runs with and without an old target: an existing file must keep its bytes,
        // and a missing one must not come into being.
        for (const bool hadTarget : {true, false}) {
            CAPTURE(hadTarget);
            TempFolder folder;
            const std::wstring target = folder / L"file.bin";
            if (hadTarget)
                REQUIRE(WriteAllBytes(target, kOld));
            // The base has no closing slash here, unlike in the test above, so both forms of base
            // go through a download.
            LwXferHTTP xfer(WebUrl(L"").c_str());
            xfer.SetRequestPath(c.request, target.c_str());
            const std::size_t mark = RequestLog().size();

            CHECK(xfer.Download(nullptr, 0, 100) == 1);
            if (c.error)
                CHECK(xfer.GetLastError() == c.error);
            else
                CHECK(xfer.GetLastError() != 0);
            if (hadTarget)
                CHECK(ReadAllBytes(target) == kOld);
            else
                CHECK_FALSE(FileExists(target.c_str()));
            // Checked in both directions: the partial file must exist after a broken body and must
            // be absent after the other failures.
            CHECK(FileExists((target + L".lwxfer").c_str()) == c.partialLeft);
            CHECK(RequestsSince(mark).size() == 1);
        }
    }
}

TEST_CASE("a failed download's partial file is rewritten by the next attempt")
{
    REQUIRE(WebPort() > 0);
    TempFolder folder;
    const std::wstring target = folder / L"file.bin";
    LwXferHTTP xfer(WebUrl().c_str());
    xfer.SetRequestPath(L"test/cut/bytes/9000/send/6000/seed/2", target.c_str());
    REQUIRE(xfer.Download(nullptr, 0, 100) == 1);
    const std::vector<std::uint8_t> partial = ReadAllBytes(target + L".lwxfer");
    // The server cut a 9000-byte body after 6000 bytes. The comparison relies on Body giving the
    // same leading bytes for one seed whatever the length asked for.
    CHECK(partial == std::vector<std::uint8_t>(Body(2, 6000)));

    // The second body is 7000 bytes long and the partial file already holds 6000. Appending would
    // give 13000 bytes, so the exact comparison below shows that the file was started afresh.
    xfer.SetRequestPath(L"test/data/bytes/7000/seed/2", target.c_str());
    CHECK(xfer.Download(nullptr, 0, 100) == 0);
    CHECK(ReadAllBytes(target) == Body(2, 7000));
    CHECK_FALSE(FileExists((target + L".lwxfer").c_str()));
}

TEST_CASE("the request reaches the server as one GET of the base, the folders and the file joined by single slashes")
{
    REQUIRE(WebPort() > 0);
    struct Case {
        std::wstring base;
        const wchar_t* directory; // null: SetRequestPath with `file`
        const wchar_t* file;
        const char* path;         // as the server's log shows it
        std::string body;         // what comes back (the echo decodes the path)
    };
    const std::wstring root = WebUrl(L"");
    const Case cases[] = {
        {root + L"/", L"", L"dlls.ver", "/dlls.ver", "Vantrel test file at the web folder\n"},
        {root, L"", L"dlls.ver", "/dlls.ver", "Vantrel test file at the web folder\n"},
        {root + L"/", L"download", L"dlls.ver", "/download/dlls.ver", "Vantrel test file in download\n"},
        {root + L"/", L"download\\", L"dlls.ver", "/download/dlls.ver", "Vantrel test file in download\n"},
        {root + L"/", nullptr, L"download\\dlls.ver", "/download/dlls.ver", "Vantrel test file in download\n"},
        {root + L"/", nullptr, L"download/dlls.ver", "/download/dlls.ver", "Vantrel test file in download\n"},
        {root + L"/echo", L"", L"dlls.ver", "/echo/dlls.ver", "dlls.ver"},
        {root + L"/echo/", L"a\\b/", L"c.ver", "/echo/a/b/c.ver", "a/b/c.ver"},
        {root + L"/echo/", L"download", L"Vantrel Games 1.dll", "/echo/download/Vantrel%20Games%201.dll",
         "download/Vantrel Games 1.dll"},
        {root + L"/echo/", L"", L"what?x=1#top", "/echo/what%3Fx%3D1%23top", "what?x=1#top"},
        {root + L"/echo/", L"", L"100%.dll", "/echo/100%25.dll", "100%.dll"},
        {root + L"/echo/", L"", L"a+b&c;d.dll", "/echo/a%2Bb%26c%3Bd.dll", "a+b&c;d.dll"},
        {root + L"/echo/", L"", L"Gr\u00fc\u00dfe.dll", "/echo/Gr%C3%BC%C3%9Fe.dll", "Gr\xC3\xBC\xC3\x9F" "e.dll"},
        {root + L"/echo/", L"", L"~a-b_c.d", "/echo/~a-b_c.d", "~a-b_c.d"},
    };
    for (const Case& c : cases) {
        CAPTURE(Narrow(c.base));
        CAPTURE(c.path);
        TempFolder folder;
        const std::wstring target = folder / L"file.bin";
        LwXferHTTP xfer(c.base.c_str());
        if (c.directory)
            xfer.SetRequest(c.directory, c.file, target.c_str());
        else
            xfer.SetRequestPath(c.file, target.c_str());
        // Checked before the download: the URL is already complete once the request is set, and it
        // must carry the same escaped path that the server logs later.
        CHECK(Narrow(xfer.GetRequestUrl()) == Narrow(root) + c.path);
        const std::size_t mark = RequestLog().size();

        CHECK(xfer.Download(nullptr, 0, 100) == 0);
        CHECK(ReadAllBytes(target) == Bytes(c.body));
        CHECK(RequestsSince(mark) == std::vector<std::string>{std::string("GET ") + c.path});
    }
}

TEST_CASE("a request is split into its folder and file name, and a new request forgets the last one")
{
    struct Case {
        const wchar_t* path;
        const wchar_t* directory;
        const wchar_t* file;
    };
    const Case cases[] = {
        {L"download\\dlls.ver", L"download\\", L"dlls.ver"},
        {L"a/b\\c.txt", L"a/b\\", L"c.txt"},
        {L"a\\b/c.txt", L"a\\b\\", L"c.txt"},
        {L"vantrelsetup.exe", L"", L"vantrelsetup.exe"},
        {L"folder\\", L"folder\\", L""},
        {L"", L"", L""},
    };
    // Nothing is downloaded in this test, so no server needs to listen at this address.
    LwXferHTTP xfer(L"http://127.0.0.1:1/");
    for (const Case& c : cases) {
        CAPTURE(Narrow(c.path));
        // Cancelled before every request, so the check below proves that setting a request clears
        // the flag and does not merely find it unset.
        xfer.Cancel();
        xfer.SetRequestPath(c.path, L"C:\\x");
        CHECK(xfer.GetDirectory() == c.directory);
        CHECK(xfer.GetFileName() == c.file);
        CHECK(xfer.GetLocalPath() == L"C:\\x");
        CHECK_FALSE(xfer.IsCancelled());
        CHECK(xfer.GetLastError() == 0);
    }
}

TEST_CASE("a download that cannot start fails at once, without a request")
{
    REQUIRE(WebPort() > 0);
    TempFolder folder;
    const std::wstring target = folder / L"file.bin";
    REQUIRE(WriteAllBytes(target, kOld));
    // Taken before the subcases. The test body runs again from the top for each of them, so the
    // two checks at the end hold for each subcase by itself.
    const std::size_t mark = RequestLog().size();

    SUBCASE("no file name or no local path")
    {
        LwXferHTTP xfer(WebUrl().c_str());
        // A folder without a file name is refused, and so is a file name without a local path in
        // the second half. Both are caught before any connection is made.
        xfer.SetRequest(L"download", L"", target.c_str());
        CHECK(xfer.Download(nullptr, 0, 100) == 1);
        CHECK(xfer.GetLastError() == ERROR_INVALID_PARAMETER);
        xfer.SetRequest(L"", L"dlls.ver", L"");
        CHECK(xfer.Download(nullptr, 0, 100) == 1);
        CHECK(xfer.GetLastError() == ERROR_INVALID_PARAMETER);
    }
    SUBCASE("cancelled before it began")
    {
        LwXferHTTP xfer(WebUrl().c_str());
        xfer.SetRequest(L"", L"dlls.ver", target.c_str());
        // The order matters: cancelling has to follow the request, because a newly set request
        // starts out not cancelled.
        xfer.Cancel();
        CHECK(xfer.Download(nullptr, 0, 100) == 1);
        CHECK(xfer.GetLastError() == ERROR_CANCELLED);
    }
    SUBCASE("nothing listens at the address")
    {
        LwXferHTTP xfer(L"http://127.0.0.1:1/");
        xfer.SetRequest(L"", L"dlls.ver", target.c_str());
        // The unsigned difference of two tick counts stays right even when the counter wraps round
        // to zero in between.
        const DWORD start = GetTickCount();
        CHECK(xfer.Download(nullptr, 0, 100) == 1);
        CHECK(xfer.GetLastError() != 0);
        CHECK(GetTickCount() - start < 10000);
    }
    // Shared by all subcases: whatever stopped the download, the old file is intact and the web
    // server saw nothing.
    CHECK(ReadAllBytes(target) == kOld);
    CHECK(RequestsSince(mark).empty());
}

TEST_CASE("a complete download that cannot replace the target keeps it and removes the partial file")
{
    REQUIRE(WebPort() > 0);
    TempFolder folder;
    const std::wstring target = folder / L"file.bin";
    REQUIRE(WriteAllBytes(target, kOld));
    // Open without sharing: nothing can replace the file meanwhile.
    HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    REQUIRE(held != INVALID_HANDLE_VALUE);
    LwXferHTTP xfer(WebUrl().c_str());
    xfer.SetRequestPath(L"test/data/bytes/5000", target.c_str());
    CHECK(xfer.Download(nullptr, 0, 100) == 1);
    CHECK(xfer.GetLastError() != 0);
    // Released before the target is read back, since the handle shares nothing and would block
    // that read as well.
    CloseHandle(held);
    CHECK(ReadAllBytes(target) == kOld);
    // Unlike a broken download, this one had all its data and failed only at the last step, and it
    // must not leave the partial file behind.
    CHECK_FALSE(FileExists((target + L".lwxfer").c_str()));
}

TEST_CASE("a body read into memory: status 200, its whole length, and no more than the limit")
{
    REQUIRE(WebPort() > 0);
    struct Case {
        const wchar_t* path;
        std::size_t limit;
        bool ok;
        DWORD error;
        std::size_t bytes; // of body(1, n) when ok
    };
    // The limit is inclusive: 65536 bytes pass and 65537 do not. A chunked body announces no
    // length, so its size shows only as it is read. An empty body succeeds here, although a
    // download to a file treats it as an error.
    const Case cases[] = {
        {L"/test/data/bytes/65536", 65536, true, 0, 65536},
        {L"/test/data/bytes/65537", 65536, false, ERROR_FILE_TOO_LARGE, 0},
        {L"/test/chunked/bytes/70000", 65536, false, ERROR_FILE_TOO_LARGE, 0},
        {L"/test/chunked/bytes/9000", 65536, true, 0, 9000},
        {L"/test/empty", 65536, true, 0, 0},
        {L"/test/404", 65536, false, ERROR_FILE_NOT_FOUND, 0},
        {L"/test/cut/bytes/8000/send/100", 65536, false, 0, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(Narrow(c.path));
        // Starts with old text, so a call that fails without clearing its output, or that appends
        // to it, is noticed.
        std::string body = "stale";
        DWORD error = 0;
        CHECK(LwHttpGet(L"Vantrel", WebUrl(c.path).c_str(), c.limit, body, error) == c.ok);
        if (c.ok) {
            CHECK(error == 0);
            // These paths name no seed, and the server then serves the body of seed 1.
            CHECK(Bytes(body) == Body(1, c.bytes));
        } else {
            // A failure hands back no part of the body, even when some bytes arrived, as with 100
            // of 8000.
            CHECK(body.empty());
            if (c.error)
                CHECK(error == c.error);
            else
                CHECK(error != 0);
        }
    }
}
