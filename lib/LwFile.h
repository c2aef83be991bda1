// Files and folders: folder chains, whole-file reads and writes, and the
// replace-by-rename that every saved file of the program goes through.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace LwLibrary {

// Creates every missing folder of `path` (given without a trailing "\").
// With `everyone`, new folders let every local user read, write and delete
// in them (inherited by what is created inside), but not change their
// access list or owner. True when the folder exists afterwards.
bool CreateFolderTree(const wchar_t* path, bool everyone);
bool CreateFolderTree(const std::wstring& path, bool everyone);

// The file can be opened for reading; a folder counts as absent.
bool FileExists(const wchar_t* path);
// Clears read-only and deletes.
bool DeleteFileForced(const wchar_t* path);
// Moves `source` onto `target`, replacing a file already there in one step:
// when the move fails the old target is left as it was. A change of letter
// case only goes through an intermediate ".rename" name.
bool MoveFileOver(const wchar_t* source, const wchar_t* target);

// The part after the last "\" or "/".
void GetFileNamePart(const wchar_t* path, std::wstring& out);
// True only for a plain file name that cannot leave its folder or name a
// device: no path separators, drive colon or wildcards, not "." or "..",
// no trailing dot or blank, no reserved device name (CON, NUL, COM1, ...).
bool IsBareFileName(const wchar_t* name);

// Writes `size` bytes to a temporary file beside `path` and moves it over
// `path` only when the whole write succeeded; on any failure the old file
// stays as it was and the temporary file is removed.
bool SaveFileReplacing(const wchar_t* path, const void* data, std::size_t size);

// Security attributes for the shared data folder.
class EveryoneSecurity {
public:
    EveryoneSecurity(); // throws std::bad_alloc when the descriptor cannot be allocated
    ~EveryoneSecurity();
    EveryoneSecurity(const EveryoneSecurity&) = delete;
    EveryoneSecurity& operator=(const EveryoneSecurity&) = delete;

    // Null when the access list could not be built (default security then).
    SECURITY_ATTRIBUTES* Attributes();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class LwFile {
public:
    explicit LwFile(const wchar_t* path = nullptr);
    ~LwFile();
    LwFile(const LwFile&) = delete;
    LwFile& operator=(const LwFile&) = delete;

    bool OpenRead();
    bool Read(void* buffer, std::uint32_t count, std::uint32_t& bytesRead);
    std::uint32_t GetSize();
    // Creates or truncates the file at the first call; later calls append.
    bool SaveBuffer(const void* buffer, std::uint32_t count);
    void Close();
    bool MoveTo(const wchar_t* target);

    const std::wstring& GetPath() const;
    DWORD GetLastError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace LwLibrary
