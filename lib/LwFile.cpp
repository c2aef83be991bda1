/*
 * Covers file work on top of Win32: making folders, testing names, replacing files, and reading or
 * writing one file through LwFile. Saves and moves share one path: SaveFileReplacing writes a
 * temporary file and hands it to MoveFileOver, as LwFile::MoveTo does with its own file, and each
 * rename ends in MoveReplacing. When a save or move fails, the Win32 error code is kept across the
 * cleanup so that the caller can still read it. LwFile opens its file at the first read or save
 * and reopens it when the direction changes.
 */
#include "lib/LwFile.h"

#include "lib/LwHandle.h"
#include "lib/LwHelpers.h"

#include <aclapi.h>

#include <new>
#include <vector>

namespace LwLibrary {

namespace {

// Answers whether a search for the path finds an entry; a caller adds \*.* to look inside a
// folder.
bool FolderExists(const std::wstring& path)
{
    WIN32_FIND_DATAW data;
    LwFindHandle find(FindFirstFileW(path.c_str(), &data));
    return find.IsValid();
}

void CreateOneFolder(const std::wstring& path, bool everyone)
{
    if (everyone) {
        EveryoneSecurity security;
        CreateDirectoryW(path.c_str(), security.Attributes());
    } else {
        CreateDirectoryW(path.c_str(), nullptr);
    }
}

// MoveFileExW refuses to replace a read-only target, so the flag is taken off first and put back
// only when the move fails; after a success the target is the moved file with attributes of its
// own.
bool MoveReplacing(const wchar_t* source, const wchar_t* target)
{
    const DWORD attributes = GetFileAttributesW(target);
    const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    if (readOnly)
        SetFileAttributesW(target, attributes & ~FILE_ATTRIBUTE_READONLY);
    if (MoveFileExW(source, target, MOVEFILE_REPLACE_EXISTING))
        return true;
    const DWORD error = ::GetLastError();
    if (readOnly)
        SetFileAttributesW(target, attributes);
    SetLastError(error);
    return false;
}

bool IsReservedDeviceName(const std::wstring& stem)
{
    static const wchar_t* const kNames[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CLOCK$", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* n : kNames) {
        if (StrEqualsIgnoreCase(stem.c_str(), n))
            return true;
    }
    // COM0 to COM9 and LPT0 to LPT9 match; COM10 has five characters and passes.
    if (stem.size() == 4 && (StrEqualsIgnoreCase(stem.c_str(), L"COM", 3) || StrEqualsIgnoreCase(stem.c_str(), L"LPT", 3)) &&
        stem[3] >= L'0' && stem[3] <= L'9')
        return true;
    return false;
}

} // namespace

bool CreateFolderTree(const wchar_t* path, bool everyone)
{
    std::vector<std::wstring> pieces;
    TokenizeString(path, 0, L'\\', false, pieces);
    std::wstring text;
    for (const std::wstring& piece : pieces) {
        text += piece;
        // For C:\Data\Top, text grows from C: to C:\Data to C:\Data\Top. The added pattern turns
        // C: into C:\*.*, a search in the drive's root.
        if (!FolderExists(text + L"\\*.*"))
            CreateOneFolder(text, everyone);
        text += L"\\";
    }
    CreateOneFolder(path, everyone);
    return FolderExists(path);
}

bool CreateFolderTree(const std::wstring& path, bool everyone)
{
    return CreateFolderTree(path.c_str(), everyone);
}

// Opens the file to find out, so a folder, or a file that another program holds open for writing,
// counts as missing.
bool FileExists(const wchar_t* path)
{
    LwFileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
    return file.IsValid();
}

// DeleteFileW refuses a read-only file, so the attributes are reset first; they stay reset if the
// delete fails.
bool DeleteFileForced(const wchar_t* path)
{
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(path) != FALSE;
}

bool MoveFileOver(const wchar_t* source, const wchar_t* target)
{
    if (StrEqualsIgnoreCase(source, target)) {
        // A case-only MoveFile reports success without renaming; go through
        // a name of its own.
        const std::wstring step = std::wstring(target) + L".rename";
        if (!MoveReplacing(source, step.c_str()))
            return false;
        if (MoveReplacing(step.c_str(), target))
            return true;
        const DWORD error = ::GetLastError();
        MoveReplacing(step.c_str(), source);
        SetLastError(error);
        return false;
    }
    return MoveReplacing(source, target);
}

void GetFileNamePart(const wchar_t* path, std::wstring& out)
{
    const wchar_t* start = path;
    for (const wchar_t* p = path; *p; ++p) {
        if (*p == L'\\' || *p == L'/')
            start = p + 1;
    }
    out.assign(start);
}

bool IsBareFileName(const wchar_t* name)
{
    if (!name || !*name)
        return false;
    const std::wstring text(name);
    if (text == L"." || text == L"..")
        return false;
    for (wchar_t c : text) {
        if (c < 32 || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' ||
            c == L'>' || c == L'|')
            return false;
    }
    // Win32 drops trailing dots and spaces, so such a name would open a different file.
    if (text.back() == L'.' || text.back() == L' ')
        return false;
    // "NUL.txt" and "com1.dll" name devices too.
    std::wstring stem = text.substr(0, text.find(L'.'));
    while (!stem.empty() && stem.back() == L' ')
        stem.pop_back();
    return !IsReservedDeviceName(stem);
}

// The old file stays in place until the new one is complete. The inner block closes the handle
// before the move, which would fail while a file opened without sharing is still open.
bool SaveFileReplacing(const wchar_t* path, const void* data, std::size_t size)
{
    const std::wstring temporary = std::wstring(path) + L".tmp";
    {
        LwFileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return false;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        std::size_t done = 0;
        bool ok = true;
        while (ok && done < size) {
            // At most 1 MiB per call, so the size always fits a DWORD: 2,500,000 bytes go out as
            // 1,048,576 twice and then 402,848.
            const DWORD chunk = static_cast<DWORD>(size - done > 0x100000 ? 0x100000 : size - done);
            DWORD written = 0;
            ok = WriteFile(file.Get(), bytes + done, chunk, &written, nullptr) && written == chunk;
            done += written;
        }
        // Pushes the data to the disk before the rename puts it in the old file's place.
        ok = ok && FlushFileBuffers(file.Get());
        if (!ok) {
            const DWORD error = ::GetLastError();
            file.Reset();
            DeleteFileW(temporary.c_str());
            SetLastError(error);
            return false;
        }
    }
    if (MoveFileOver(temporary.c_str(), path))
        return true;
    const DWORD error = ::GetLastError();
    DeleteFileW(temporary.c_str());
    SetLastError(error);
    return false;
}

// The attributes point to the descriptor, which points to acl without copying it, so these have to
// live and end together.
struct EveryoneSecurity::Impl {
    LwHeapBlock descriptor;
    PSID sid = nullptr;
    PACL acl = nullptr;
    SECURITY_ATTRIBUTES attributes = {};
    bool use = false;
};

// A failed step after the allocation returns with use still false; Attributes then gives null and
// the folder gets the default rights.
EveryoneSecurity::EveryoneSecurity() : impl_(std::make_unique<Impl>())
{
    impl_->descriptor.Reset(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, SECURITY_DESCRIPTOR_MIN_LENGTH));
    if (!impl_->descriptor)
        throw std::bad_alloc();
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &impl_->sid))
        return;
    // Everyone may use the folder and what is made in it; only its owner
    // and administrators may change who may.
    EXPLICIT_ACCESSW access = {};
    access.grfAccessPermissions = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    access.Trustee.ptstrName = static_cast<LPWSTR>(impl_->sid);
    if (SetEntriesInAclW(1, &access, nullptr, &impl_->acl) != ERROR_SUCCESS)
        return;
    auto* descriptor = static_cast<PSECURITY_DESCRIPTOR>(impl_->descriptor.Get());
    if (!InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION))
        return;
    if (!SetSecurityDescriptorDacl(descriptor, TRUE, impl_->acl, FALSE))
        return;
    impl_->attributes.nLength = sizeof(impl_->attributes);
    impl_->attributes.lpSecurityDescriptor = descriptor;
    impl_->attributes.bInheritHandle = FALSE;
    impl_->use = true;
}

EveryoneSecurity::~EveryoneSecurity()
{
    if (impl_->acl)
        LocalFree(impl_->acl);
    if (impl_->sid)
        FreeSid(impl_->sid);
}

SECURITY_ATTRIBUTES* EveryoneSecurity::Attributes()
{
    return impl_->use ? &impl_->attributes : nullptr;
}

struct LwFile::Impl {
    std::wstring path;
    LwFileHandle handle;
    bool readMode = false;
    DWORD lastError = 0;

    // The :: is needed: Impl is nested in LwFile, whose own GetLastError would otherwise be found.
    void Fail() { lastError = ::GetLastError(); }
};

LwFile::LwFile(const wchar_t* path) : impl_(std::make_unique<Impl>())
{
    impl_->path = path ? path : L"filename.txt";
}

LwFile::~LwFile() = default;

bool LwFile::OpenRead()
{
    if (impl_->handle && impl_->readMode)
        return true;
    // The write handle shares nothing, so it has to be closed before the file can be opened again.
    impl_->handle.Reset();
    impl_->handle.Reset(CreateFileW(impl_->path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!impl_->handle) {
        impl_->Fail();
        return false;
    }
    impl_->readMode = true;
    return true;
}

// Goes on from where the last read stopped. Reaching the end is no failure: asking 16 bytes of a
// 10-byte file returns true with bytesRead 10, so the caller must check the count.
bool LwFile::Read(void* buffer, std::uint32_t count, std::uint32_t& bytesRead)
{
    bytesRead = 0;
    if (!OpenRead())
        return false;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (bytesRead < count) {
        DWORD got = 0;
        if (!ReadFile(impl_->handle.Get(), bytes + bytesRead, count - bytesRead, &got, nullptr)) {
            impl_->Fail();
            return false;
        }
        bytesRead += got;
        if (got == 0)
            break;
    }
    return true;
}

std::uint32_t LwFile::GetSize()
{
    if (!OpenRead())
        return 0;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(impl_->handle.Get(), &size)) {
        impl_->Fail();
        return 0;
    }
    return static_cast<std::uint32_t>(size.QuadPart & 0xFFFFFFFFu);
}

// The first save empties the file and later ones append while the handle stays open; after Close
// or a switch to reading, the next save starts the file anew.
bool LwFile::SaveBuffer(const void* buffer, std::uint32_t count)
{
    if (!impl_->handle || impl_->readMode) {
        impl_->handle.Reset();
        impl_->handle.Reset(CreateFileW(impl_->path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!impl_->handle) {
            impl_->Fail();
            return false;
        }
        impl_->readMode = false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        DWORD written = 0;
        if (!WriteFile(impl_->handle.Get(), bytes + done, count - done, &written, nullptr) || written == 0) {
            impl_->Fail();
            return false;
        }
        done += written;
    }
    return true;
}

void LwFile::Close()
{
    impl_->handle.Reset();
}

// Closes first, because the open handle does not permit a rename. The stored path changes only
// when the move succeeds.
bool LwFile::MoveTo(const wchar_t* target)
{
    Close();
    impl_->lastError = 0;
    if (!MoveFileOver(impl_->path.c_str(), target)) {
        impl_->Fail();
        return false;
    }
    impl_->path = target;
    return true;
}

const std::wstring& LwFile::GetPath() const
{
    return impl_->path;
}

DWORD LwFile::GetLastError() const
{
    return impl_->lastError;
}

} // namespace LwLibrary
