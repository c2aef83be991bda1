// Downloads of one file at a time over HTTP. The data goes into a partial
// file beside the target (its name followed by ".lwxfer"), which replaces the
// target only once the whole file has arrived; a failed download leaves the
// target as it was.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>

namespace LwLibrary {

class LwProgressDialog;

class LwXfer {
public:
    virtual ~LwXfer();
    LwXfer(const LwXfer&) = delete;
    LwXfer& operator=(const LwXfer&) = delete;

    // From another thread than the download's: the download stops before
    // its next step.
    virtual void Cancel();
    // 0 on success, 1 on failure (the reason in GetLastError); a cancelled
    // download fails too. The dialog, when given, is moved from firstPercent
    // to lastPercent.
    virtual int Download(LwProgressDialog* dialog, int firstPercent, int lastPercent) = 0;
    virtual int AbortToDialog(LwProgressDialog* dialog) = 0;

    // A new request: the previous one, its error and a pending Cancel are
    // forgotten. The directory and file name may hold "\" or "/" between
    // folders.
    void SetRequest(const wchar_t* directory, const wchar_t* file, const wchar_t* localPath);
    // "folder\name" or "folder/name": the folder part and the file name.
    void SetRequestPath(const wchar_t* relativePath, const wchar_t* localPath);

    const std::wstring& GetDirectory() const;
    const std::wstring& GetFileName() const;
    const std::wstring& GetLocalPath() const;
    DWORD GetLastError() const;
    bool IsCancelled() const;

protected:
    LwXfer();
    void SetLastError(DWORD error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class LwXferHTTP : public LwXfer {
public:
    explicit LwXferHTTP(const wchar_t* baseUrl);
    ~LwXferHTTP() override;

    int Download(LwProgressDialog* dialog, int firstPercent, int lastPercent) override;
    // Never ends a dialog by itself: 1.
    int AbortToDialog(LwProgressDialog* dialog) override;

    // What the current request asks for: the base URL, then the directory's
    // folders and the file name, each percent-encoded, joined by single "/".
    std::wstring GetRequestUrl() const;

private:
    std::wstring baseUrl_;
};

// Percent-encodes one path segment (its UTF-8 bytes; letters, digits and
// "-._~" stay as they are).
std::wstring PercentEncodeSegment(const std::wstring& segment);

// The whole body of `url` into memory: status 200, at most `maxBytes`, read
// to its end and, when the server gives a length, exactly that long. False
// with a system error code otherwise (ERROR_FILE_TOO_LARGE past the limit).
bool LwHttpGet(const wchar_t* agent, const wchar_t* url, std::size_t maxBytes, std::string& body, DWORD& error);

} // namespace LwLibrary
