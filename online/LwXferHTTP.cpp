/*
 * Fetches one URL through WinINet and hands the body on block by block. Fetch holds the whole
 * exchange and knows neither files nor dialogs: its hooks supply the progress, the cancel check
 * and the destination. Download gives it a partial file and the request's cancel flag, LwHttpGet a
 * string with a size limit. The handles close themselves on each early return, so a failed fetch
 * leaves its callers just an error code to deal with.
 */
#include "online/LwXfer.h"

#include "lib/LwFile.h"
#include "lib/LwHandle.h"
#include "lib/LwSystemLibrary.h"
#include "online/LwProgressDialog.h"

#include <wininet.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace LwLibrary {

namespace {

// WinINet is loaded at the first fetch instead of imported: the program's
// start needs none of it. Every entry is null when it cannot be had.
struct WinInetApi {
    decltype(&::InternetAttemptConnect) attemptConnect;
    decltype(&::InternetOpenW) openW;
    decltype(&::InternetOpenA) openA;
    decltype(&::InternetSetOptionW) setOption;
    decltype(&::InternetOpenUrlW) openUrl;
    decltype(&::HttpQueryInfoW) queryInfo;
    decltype(&::InternetReadFile) readFile;
    decltype(&::InternetCloseHandle) closeHandle;

    // Fetch tests this once and then calls the pointers unchecked, so one missing entry has to
    // fail the whole fetch.
    bool Complete() const
    {
        return attemptConnect && openW && openA && setOption && openUrl && queryInfo && readFile && closeHandle;
    }
};

template <typename F>
F WinInetFunction(const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(SystemFunction(L"wininet.dll", name)));
}

const WinInetApi& WinInet()
{
    // Filled once, at the first call, even when two threads arrive together. A failed load is kept
    // too: later fetches find the same null entries.
    static const WinInetApi api{
        WinInetFunction<decltype(&::InternetAttemptConnect)>("InternetAttemptConnect"),
        WinInetFunction<decltype(&::InternetOpenW)>("InternetOpenW"),
        WinInetFunction<decltype(&::InternetOpenA)>("InternetOpenA"),
        WinInetFunction<decltype(&::InternetSetOptionW)>("InternetSetOptionW"),
        WinInetFunction<decltype(&::InternetOpenUrlW)>("InternetOpenUrlW"),
        WinInetFunction<decltype(&::HttpQueryInfoW)>("HttpQueryInfoW"),
        WinInetFunction<decltype(&::InternetReadFile)>("InternetReadFile"),
        WinInetFunction<decltype(&::InternetCloseHandle)>("InternetCloseHandle"),
    };
    return api;
}

struct InternetHandleTraits {
    using Type = HINTERNET;
    static Type Invalid() noexcept { return nullptr; }
    // Fetch opens a handle only after Complete() has held, so the pointer is not null here.
    static void Close(Type h) noexcept { WinInet().closeHandle(h); }
};
using InternetHandle = LwUniqueHandle<InternetHandleTraits>;

constexpr DWORD kReadSize = 4096;
// WinINet does not always keep to these (a server that accepts and never
// answers can hold a request for minutes), which is why the progress dialog
// bounds its wait for a cancelled worker by itself.
constexpr DWORD kTimeoutMs = 30000;
// Always from the server, never into the cache, never a dialog of WinINet's.
constexpr DWORD kOpenFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI;

// For a call that failed without leaving an error code: returning 0 would read as success further
// up.
DWORD LastErrorOr(DWORD fallback)
{
    const DWORD error = ::GetLastError();
    return error ? error : fallback;
}

// What one GET does besides reading: the stage percentages of the progress
// bar, the cancel check between steps, and where the data goes (0 or the
// system's error code).
struct FetchHooks {
    std::function<void(int)> stage;
    std::function<bool()> cancelled;
    std::function<DWORD(const BYTE*, DWORD)> write;
};

bool QueryText(HINTERNET request, DWORD info, std::wstring& out, DWORD& error)
{
    wchar_t buffer[64];
    // The size is in bytes, in and out, and on success leaves out the terminator: "1234" comes
    // back as 8, so 4 characters. A value too long for the buffer makes the query fail.
    DWORD size = sizeof(buffer);
    DWORD index = 0;
    if (!WinInet().queryInfo(request, info, buffer, &size, &index)) {
        error = ::GetLastError();
        return false;
    }
    out.assign(buffer, size / sizeof(wchar_t));
    return true;
}

// The body's length from Content-Length; false for a header that is there
// but holds no plain number. A body sent in chunks has no length.
bool ReadContentLength(HINTERNET request, bool& known, std::uint64_t& length)
{
    known = false;
    length = 0;
    std::wstring text;
    DWORD error = 0;
    // Tested first because a transfer encoding overrules any Content-Length; the end of the body
    // is then known only from the read of 0 bytes.
    if (QueryText(request, HTTP_QUERY_TRANSFER_ENCODING, text, error))
        return true;
    if (!QueryText(request, HTTP_QUERY_CONTENT_LENGTH, text, error))
        return error == ERROR_HTTP_HEADER_NOT_FOUND;
    std::size_t begin = text.find_first_not_of(L" \t");
    std::size_t end = text.find_last_not_of(L" \t");
    // At most 18 digits keep the number below 10^18, so the loop cannot overflow 64 bits. A header
    // of blanks only is refused here as well, before npos gets into the subtraction.
    if (begin == std::wstring::npos || end - begin + 1 > 18)
        return false;
    for (std::size_t i = begin; i <= end; ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return false;
        // "307" builds up as 3, 30, 307.
        length = length * 10 + static_cast<std::uint64_t>(text[i] - L'0');
    }
    known = true;
    return true;
}

DWORD StatusError(DWORD status)
{
    return status == 404 || status == 410 ? ERROR_FILE_NOT_FOUND : ERROR_BAD_NET_RESP;
}

// One GET of `url`, opened once: status 200 is required, the body is read
// until WinINet's successful read of 0 bytes and, with a Content-Length,
// must be exactly that long. 0 when the whole body went to the hooks.
DWORD Fetch(const wchar_t* agent, const std::wstring& url, const FetchHooks& hooks, std::uint64_t& received)
{
    // Set before the first return, so the count is defined after a failure too.
    received = 0;
    hooks.stage(0);
    const WinInetApi& inet = WinInet();
    if (!inet.Complete())
        return ERROR_MOD_NOT_FOUND;
    if (const DWORD error = inet.attemptConnect(0); error != ERROR_SUCCESS)
        return error;

    InternetHandle internet(inet.openW(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    // Second try through the ANSI entry; characters of the agent outside ASCII become "?".
    if (!internet) {
        std::string narrowAgent;
        for (const wchar_t* p = agent; *p; ++p)
            narrowAgent.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
        internet.Reset(inet.openA(narrowAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
        if (!internet)
            return LastErrorOr(ERROR_INTERNET_INTERNAL_ERROR);
    }
    // Set on the session before the request is opened, because the request inherits them. A
    // refused option is ignored and leaves WinINet's own timeout in force.
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT}) {
        DWORD timeout = kTimeoutMs;
        inet.setOption(internet.Get(), option, &timeout, sizeof(timeout));
    }
    // The checks stand between the blocking calls: a cancel that comes during one of them is
    // noticed only when it returns.
    if (hooks.cancelled())
        return ERROR_CANCELLED;
    hooks.stage(5);

    InternetHandle request(inet.openUrl(internet.Get(), url.c_str(), nullptr, 0, kOpenFlags, 0));
    if (!request)
        return LastErrorOr(ERROR_INTERNET_INTERNAL_ERROR);
    if (hooks.cancelled())
        return ERROR_CANCELLED;
    hooks.stage(10);

    DWORD status = 0;
    DWORD size = sizeof(status);
    // The number flag makes WinINet store a DWORD instead of text, hence the size of a DWORD.
    if (!inet.queryInfo(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        return LastErrorOr(ERROR_HTTP_INVALID_SERVER_RESPONSE);
    if (status != HTTP_STATUS_OK)
        return StatusError(status);
    bool lengthKnown = false;
    std::uint64_t length = 0;
    if (!ReadContentLength(request.Get(), lengthKnown, length))
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    hooks.stage(15);
    if (hooks.cancelled())
        return ERROR_CANCELLED;
    hooks.stage(20);

    // With a length the bar runs from 25 (nothing yet) to 95 with the data;
    // without one it stays at the last stage until the end.
    std::vector<BYTE> buffer(kReadSize);
    int shown = 20;
    auto showReceived = [&] {
        if (!lengthKnown || length == 0)
            return;
        // Computed from what is still missing: with 500 of 1000 bytes received, 95 - 500 * 70 /
        // 1000 gives 60. The subtraction cannot wrap, because a surplus is refused before it is
        // counted.
        const int p = static_cast<int>(95 - (length - received) * 70 / length);
        // Spares the dialog an update for blocks that do not move the bar by a whole percent.
        if (p != shown) {
            shown = p;
            hooks.stage(p);
        }
    };
    showReceived();
    for (;;) {
        if (hooks.cancelled())
            return ERROR_CANCELLED;
        DWORD got = 0;
        if (!inet.readFile(request.Get(), buffer.data(), kReadSize, &got))
            return LastErrorOr(ERROR_INTERNET_CONNECTION_ABORTED);
        if (got == 0)
            break;
        // Tested before the write, so bytes beyond the announced length never reach the hook.
        if (lengthKnown && got > length - received)
            return ERROR_HTTP_INVALID_SERVER_RESPONSE;
        if (const DWORD error = hooks.write(buffer.data(), got))
            return error;
        received += got;
        showReceived();
    }
    // A read of 0 bytes alone does not prove the body whole; when the length is known, a shorter
    // body counts as a broken connection.
    if (lengthKnown && received != length)
        return ERROR_INTERNET_CONNECTION_ABORTED;
    return 0;
}

// Splits at either kind of slash and drops empty segments, so doubled, leading and trailing
// separators vanish. Called for the directory and then the file name with the same `out`:
// "data\maps\" and "x y.txt" give "data/maps/x%20y.txt".
void AppendSegments(const std::wstring& path, std::wstring& out)
{
    std::size_t start = 0;
    // With start at the very end, the last round finds an empty segment, adds nothing and moves
    // start past the size, which ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of(L"\\/", start);
        if (end == std::wstring::npos)
            end = path.size();
        if (end > start) {
            if (!out.empty() && out.back() != L'/')
                out += L'/';
            out += PercentEncodeSegment(path.substr(start, end - start));
        }
        start = end + 1;
    }
}

} // namespace

std::wstring PercentEncodeSegment(const std::wstring& segment)
{
    std::string utf8;
    if (!segment.empty()) {
        // The first call only measures. The length is passed explicitly, so no terminator is
        // counted or encoded; a failed conversion yields an empty result.
        const int size = WideCharToMultiByte(CP_UTF8, 0, segment.data(), static_cast<int>(segment.size()), nullptr, 0,
                                             nullptr, nullptr);
        if (size > 0) {
            utf8.resize(static_cast<std::size_t>(size));
            WideCharToMultiByte(CP_UTF8, 0, segment.data(), static_cast<int>(segment.size()), utf8.data(), size,
                                nullptr, nullptr);
        }
    }
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring out;
    // Unsigned matters: as a signed char, a byte from 0x80 up would be negative and index outside
    // `digits`. The two bytes C3 A9 become "%C3%A9".
    for (unsigned char c : utf8) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<wchar_t>(c);
        } else {
            out += L'%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

LwXferHTTP::LwXferHTTP(const wchar_t* baseUrl) : baseUrl_(baseUrl ? baseUrl : L"") {}

LwXferHTTP::~LwXferHTTP() = default;

std::wstring LwXferHTTP::GetRequestUrl() const
{
    std::wstring path;
    AppendSegments(GetDirectory(), path);
    AppendSegments(GetFileName(), path);
    std::wstring url = baseUrl_;
    if (!url.empty() && url.back() != L'/')
        url += L'/';
    return url + path;
}

int LwXferHTTP::Download(LwProgressDialog* dialog, int firstPercent, int lastPercent)
{
    // Maps the 0 to 100 of Fetch into the caller's share of the bar: for a share from 20 to 60,
    // stage 50 lands on 40.
    auto position = [&](int percent) {
        if (dialog)
            dialog->SetPos(firstPercent + (lastPercent - firstPercent) * percent / 100);
    };
    int result = 1;
    DWORD error = 0;
    if (GetFileName().empty() || GetLocalPath().empty()) {
        position(0);
        error = ERROR_INVALID_PARAMETER;
    } else {
        LwFile partial((GetLocalPath() + L".lwxfer").c_str());
        FetchHooks hooks;
        hooks.stage = position;
        hooks.cancelled = [this] { return IsCancelled(); };
        // A failed save must not return 0, which Fetch takes for success. The hook refers to
        // `partial`, which therefore has to outlive the fetch.
        hooks.write = [&partial](const BYTE* data, DWORD count) -> DWORD {
            return partial.SaveBuffer(data, count) ? 0 : (partial.GetLastError() ? partial.GetLastError() : ERROR_WRITE_FAULT);
        };
        std::uint64_t received = 0;
        error = Fetch(L"LwXferHTTP", GetRequestUrl(), hooks, received);
        // An empty body is a failure here, so an empty file never replaces the target.
        if (!error && received == 0)
            error = ERROR_HANDLE_EOF;
        if (!error) {
            if (partial.MoveTo(GetLocalPath().c_str())) {
                result = 0;
            } else {
                // The error and the path are taken before the file is closed, and it is closed
                // before the delete, since Windows normally refuses to delete a file that is still
                // open.
                error = partial.GetLastError() ? partial.GetLastError() : ERROR_WRITE_FAULT;
                const std::wstring path = partial.GetPath();
                partial.Close();
                DeleteFileForced(path.c_str());
            }
        }
        partial.Close();
    }
    SetLastError(error);
    // Needed on success too, as the stages of Fetch end at 95 at most.
    if (dialog)
        dialog->SetPos(lastPercent);
    return result;
}

int LwXferHTTP::AbortToDialog(LwProgressDialog*)
{
    return 1;
}

bool LwHttpGet(const wchar_t* agent, const wchar_t* url, std::size_t maxBytes, std::string& body, DWORD& error)
{
    body.clear();
    FetchHooks hooks;
    // Fetch calls the hooks without testing them, and an empty std::function would throw, so the
    // unused ones get a body as well.
    hooks.stage = [](int) {};
    hooks.cancelled = [] { return false; };
    hooks.write = [&](const BYTE* data, DWORD count) -> DWORD {
        // The string never grows past maxBytes, so the subtraction cannot wrap. With a limit of 10
        // and 8 bytes held, a block of 3 is refused before anything is appended.
        if (count > maxBytes - body.size())
            return ERROR_FILE_TOO_LARGE;
        body.append(reinterpret_cast<const char*>(data), count);
        return 0;
    };
    std::uint64_t received = 0;
    error = Fetch(agent ? agent : L"", url ? url : L"", hooks, received);
    // Blocks may have been appended before the failure; the caller gets none of them.
    if (error)
        body.clear();
    return error == 0;
}

} // namespace LwLibrary
