// Random bodies, framings, headers and lengths from the web server: every
// download ends with exactly the bytes the response carried or with a
// failure that left the old target, and none takes longer than its bound.
// ctest: SERVER web
// ctest: TIMEOUT 120
#include "online/LwXfer.h"

#include "support/TestFiles.h"
#include "xfer/WebTest.h"

#include <doctest/doctest.h>

#include <random>
#include <string>
#include <vector>

using namespace LwLibrary;
using namespace TestSupport;
using namespace XferTest;

namespace {

const std::vector<std::uint8_t> kOld = {'o', 'l', 'd'};

struct Response {
    std::wstring request;
    std::vector<std::uint8_t> body; // what a correct client ends with, when it may succeed
    bool mayFail = false;           // a client cannot be blamed for failing
    bool mustFail = false;
};

Response Make(std::mt19937& random)
{
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const int sizes[] = {0, 1, 2, 4095, 4096, 4097, 8191, 8192, 8193, 12288, pick(1, 300), pick(1, 70000)};
    const int bytes = sizes[pick(0, 11)];
    const int seed = pick(1, 1000000);
    const std::wstring tail = L"/bytes/" + std::to_wstring(bytes) + L"/seed/" + std::to_wstring(seed);
    Response r;
    r.body = Body(static_cast<std::uint32_t>(seed), static_cast<std::size_t>(bytes));
    r.mustFail = bytes == 0; // an empty file is never put in place
    switch (pick(0, 8)) {
    case 0:
        r.request = L"test/data" + tail;
        break;
    case 1:
        r.request = L"test/slow" + tail + L"/parts/" + std::to_wstring(pick(1, 4)) + L"/pause/" +
                    std::to_wstring(pick(0, 40));
        break;
    case 2:
        r.request = L"test/chunked" + tail;
        break;
    case 3:
        r.request = L"test/close" + tail;
        break;
    case 4:
        r.request = L"test/headers" + tail + L"/count/" + std::to_wstring(pick(0, 120));
        break;
    case 5:
        if (bytes == 0)
            return Make(random);
        r.request = L"test/cut" + tail + L"/send/" + std::to_wstring(pick(0, bytes - 1));
        r.mustFail = true;
        break;
    case 6: {
        // A length that the connection's close contradicts.
        r.request = L"test/length" + tail + L"/claim/" + std::to_wstring(bytes + pick(1, 5000));
        r.mustFail = true;
        break;
    }
    case 7: {
        // A shorter length: the response is that many bytes, the rest is
        // noise after it; a client may also refuse it.
        const int claim = pick(0, bytes);
        r.request = L"test/length" + tail + L"/claim/" + std::to_wstring(claim);
        r.body.resize(static_cast<std::size_t>(claim));
        r.mustFail = claim == 0;
        r.mayFail = true;
        break;
    }
    default: {
        const wchar_t* junk[] = {L"abc", L"-1", L"1e3", L"0x10", L"99999999999999999999999", L"12 34"};
        r.request = L"test/length" + tail + L"/claim/" + junk[pick(0, 5)];
        r.mustFail = true;
        break;
    }
    }
    if (pick(0, 9) == 0) {
        // Any status but 200, whatever the body.
        r.request = L"test/status" + tail + L"/code/" + std::to_wstring(pick(201, 599));
        r.mustFail = true;
    }
    return r;
}

} // namespace

TEST_CASE("random responses end in exact bytes or in a failure that keeps the old target, within the bounds")
{
    REQUIRE(WebPort() > 0);
    std::mt19937 random(20240601);
    TempFolder folder;
    LwXferHTTP xfer(WebUrl().c_str());
    for (int i = 0; i < 120; ++i) {
        const Response r = Make(random);
        CAPTURE(i);
        CAPTURE(std::string(r.request.begin(), r.request.end()));
        const std::wstring target = folder / (L"file" + std::to_wstring(i) + L".bin");
        REQUIRE(WriteAllBytes(target, kOld));
        xfer.SetRequestPath(r.request.c_str(), target.c_str());
        const std::size_t mark = RequestLog().size();
        const DWORD start = GetTickCount();

        const int result = xfer.Download(nullptr, 0, 100);
        CHECK(GetTickCount() - start < 5000);
        CHECK(RequestsSince(mark).size() == 1);
        if (result == 0) {
            CHECK_FALSE(r.mustFail);
            CHECK(ReadAllBytes(target) == r.body);
        } else {
            CHECK((r.mustFail || r.mayFail));
            CHECK(xfer.GetLastError() != 0);
            CHECK(ReadAllBytes(target) == kOld);
        }
    }
}
