/*
 * Keeps what a download needs to know and how it ended, so that a derived class does only the
 * transfer itself. The request is set first; the derived class then reads its parts, polls
 * IsCancelled and stores its error. Only the cancel flag is atomic: the strings and the error are
 * plain members, so no new request may be set while another thread downloads.
 */
#include "online/LwXfer.h"

#include "lib/LwFile.h"

#include <atomic>

namespace LwLibrary {

struct LwXfer::Impl {
    std::wstring directory;
    std::wstring fileName;
    std::wstring localPath;
    DWORD lastError = 0;
    // Set by the user-interface thread, read by the downloading one.
    std::atomic<bool> cancelled{false};
};

LwXfer::LwXfer() : impl_(std::make_unique<Impl>()) {}

LwXfer::~LwXfer() = default;

void LwXfer::Cancel()
{
    impl_->cancelled.store(true);
}

void LwXfer::SetRequest(const wchar_t* directory, const wchar_t* file, const wchar_t* localPath)
{
    impl_->directory = directory ? directory : L"";
    impl_->fileName = file ? file : L"";
    impl_->localPath = localPath ? localPath : L"";
    impl_->lastError = 0;
    impl_->cancelled.store(false);
}

void LwXfer::SetRequestPath(const wchar_t* relativePath, const wchar_t* localPath)
{
    const std::wstring path = relativePath ? relativePath : L"";
    const std::size_t split = path.find_last_of(L"\\/");
    std::wstring name;
    GetFileNamePart(path.c_str(), name);
    // The folder keeps a trailing backslash whichever separator was found: "a/b.txt" gives "a\".
    // Without a separator the directory is empty.
    const std::wstring directory = split == std::wstring::npos ? std::wstring() : path.substr(0, split) + L"\\";
    SetRequest(directory.c_str(), name.c_str(), localPath);
}

const std::wstring& LwXfer::GetDirectory() const
{
    return impl_->directory;
}

const std::wstring& LwXfer::GetFileName() const
{
    return impl_->fileName;
}

const std::wstring& LwXfer::GetLocalPath() const
{
    return impl_->localPath;
}

DWORD LwXfer::GetLastError() const
{
    return impl_->lastError;
}

bool LwXfer::IsCancelled() const
{
    return impl_->cancelled.load();
}

void LwXfer::SetLastError(DWORD error)
{
    impl_->lastError = error;
}

} // namespace LwLibrary
