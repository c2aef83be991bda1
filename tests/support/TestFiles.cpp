/*
 * Gives tests a scratch folder and whole-file helpers on the plain Win32 calls. TempFolder makes a
 * uniquely named folder under the user's temp path and hands it to RemoveTree when it goes out of
 * scope. The helpers throw no errors of their own: a failure shows as false or as an empty result.
 */
#include "support/TestFiles.h"

#include <windows.h>

#include <atomic>

namespace TestSupport {

TempFolder::TempFolder()
{
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    static std::atomic<unsigned> counter{0};
    for (;;) {
        // Process id and tick count keep parallel test programs apart, the shared counter the
        // folders within one program. A name already taken is tried again with the next count.
        path_ = std::wstring(temp) + L"vantrel-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(counter++);
        if (CreateDirectoryW(path_.c_str(), nullptr))
            break;
    }
    path_ += L"\\";
}

// RemoveTree adds its own backslash, so the one that ends path_ is cut off first.
TempFolder::~TempFolder()
{
    RemoveTree(path_.substr(0, path_.size() - 1));
}

void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            // Without this the recursion would enter the folder itself and its parent. The
            // continue still runs FindNextFileW in the loop's condition.
            if (name == L"." || name == L"..")
                continue;
            std::wstring full = folder + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full);
            } else {
                // DeleteFileW refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(find, &data));
        // Closed before RemoveDirectoryW, since an open search can keep the folder from going
        // away.
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

// A file that cannot be opened gives the same empty result as an empty one. The final resize keeps
// only the bytes really read.
std::vector<std::uint8_t> ReadAllBytes(const std::wstring& path)
{
    std::vector<std::uint8_t> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    DWORD size = GetFileSize(file, nullptr);
    bytes.resize(size);
    DWORD got = 0;
    if (size)
        ReadFile(file, bytes.data(), size, &got, nullptr);
    bytes.resize(got);
    CloseHandle(file);
    return bytes;
}

bool WriteAllBytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                                written == bytes.size());
    CloseHandle(file);
    return ok;
}

bool WriteAllBytes(const std::wstring& path, const std::string& bytes)
{
    return WriteAllBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Takes the folder with or without its last backslash. The names come in the file system's order,
// so sort them before comparing.
std::vector<std::wstring> ListFolder(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    std::wstring base = folder;
    if (!base.empty() && base.back() == L'\\')
        base.pop_back();
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((base + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

// Low byte first, with no byte order mark added: 0x05D0 becomes D0 05.
std::vector<std::uint8_t> Utf16Bytes(const std::wstring& text)
{
    std::vector<std::uint8_t> bytes;
    for (wchar_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

std::string UnixPath(const std::wstring& windowsPath)
{
    // wine_get_unix_file_name is exported by kernel32 under Wine.
    using Fn = char*(CDECL*)(const wchar_t*);
    auto fn = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!fn)
        return {};
    char* unix = fn(windowsPath.c_str());
    if (!unix)
        return {};
    std::string result(unix);
    // Wine allocates the returned text on the process heap and leaves it to the caller to free,
    // hence the copy before it.
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

} // namespace TestSupport
