/*
 * Serves a program's names, resource strings, version data, data folders, message boxes and
 * dialogs. The constructor ties an object to the running program's resources; OpenModule can turn
 * it to another file, after which the names are read again and the cached folders and version
 * block are dropped. Folder requests ask the shell first and fall back to the temporary folder,
 * while version requests share one block read at first use. The const getters fill these mutable
 * caches without a lock.
 */
#include "lib/LwApp.h"

#include "lib/LwFile.h"
#include "lib/LwHandle.h"
#include "lib/LwHelpers.h"
#include "lib/LwSystemLibrary.h"

#include <commctrl.h>
#include <shlobj.h>

#include <sstream>
#include <vector>

namespace LwLibrary {

namespace {

// What String returns when it has no text, so its callers never get null.
const wchar_t kEmpty[] = L"";

// Asks a "give me a string of up to n units" function, growing the buffer
// when it reports a larger size; empty on failure.
template <typename Fn>
std::wstring AskGrowing(Fn ask)
{
    std::vector<wchar_t> buffer(4096);
    DWORD length = ask(static_cast<DWORD>(buffer.size()), buffer.data());
    // On success these functions return the length without the terminator, on a short buffer the
    // size needed with it. 4095 units fit the 4096 buffer; a text of 4096 reports 4097 and is
    // asked for again.
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = ask(static_cast<DWORD>(buffer.size()), buffer.data());
        // The value can grow between the two calls; a second miss gives up rather than loop. A
        // failed call returns 0 and so ends as an empty string.
        if (length >= buffer.size())
            return {};
    }
    return std::wstring(buffer.data(), length);
}

// The running program's own file; empty when it cannot be had.
std::wstring ProgramPath()
{
    // Tries 260, 520 and so on by doubling; the last size within the limit is 16640.
    for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
        std::vector<wchar_t> buffer(size);
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (n == 0)
            return {};
        if (n < size) // a cut name fills the whole buffer
            return std::wstring(buffer.data(), n);
    }
    return {};
}

// The result always ends in a backslash, so a name can be appended directly.
std::wstring TempPath()
{
    std::wstring path = AskGrowing([](DWORD size, wchar_t* buffer) { return GetTempPathW(size, buffer); });
    if (path.empty())
        path = L"C:\\";
    AppendCharIfMissing(path, L'\\');
    return path;
}

} // namespace

// Every owner builds an application object of its own, so the costly parts
// (shfolder.dll, the version block, the data folders) are had at first use,
// and a data folder once found is kept while it exists.
struct LwApp::Impl {
    // The path ends in a backslash and the id is the bare CSIDL, without the create flag. The list
    // holds at most one entry an id.
    struct Folder {
        int id;
        std::wstring path;
    };

    // Not owned through this field: the running program, an already loaded exe, or the library
    // held by loadedModule.
    HMODULE resourceModule = nullptr;
    mutable LwModule shellFolderLibrary;
    mutable LwShellFolderFn getFolderPath = nullptr;
    mutable bool folderFunctionKnown = false; // loaded, or set by the owner
    mutable std::vector<Folder> folders;
    HWND mainWindow = nullptr;
    std::wstring versionPath;
    mutable bool versionRead = false;
    mutable std::vector<std::uint8_t> versionBlock;
    // Points into versionBlock, so it must be cleared whenever the block changes. Null means that
    // no version data can be queried.
    mutable const WORD* translation = nullptr;
    std::wstring productName;
    std::wstring lowerCaseProductName;
    std::wstring displayName;
    std::wstring makerName;
    UINT productNameId = 0;
    UINT makerNameId = 0;
    UINT displayNameId = 0;
    LwModule loadedModule; // set while resourceModule is a library this object mapped

    const wchar_t* String(UINT id) const;
    void ReadNames();
    void LoadVersionBlock() const;
    LwShellFolderFn FolderFunction() const;
    bool ShellFolder(int folderId, const std::wstring& subFolder, std::wstring& out) const;
    const wchar_t* DataFolder(int folderId, const std::wstring& fallbackName, std::wstring& out) const;
};

// The text returned lies in the module's own resource and lasts only while that module stays
// mapped; copy it to keep it past OpenModule.
const wchar_t* LwApp::Impl::String(UINT id) const
{
    // String ids are 16 bits; a larger one would wrap onto another bundle.
    if (id > 0xFFFF)
        return kEmpty;
    // Strings are stored in bundles of 16, numbered from 1: id 11900 is entry 12 of bundle 744.
    const WORD bundle = static_cast<WORD>(id / 16 + 1);
    const UINT entry = id % 16;
    HRSRC found = FindResourceW(resourceModule, MAKEINTRESOURCEW(bundle), reinterpret_cast<LPCWSTR>(RT_STRING));
    if (!found)
        return kEmpty;
    const DWORD bytes = SizeofResource(resourceModule, found);
    HGLOBAL loaded = LoadResource(resourceModule, found);
    const auto* units = loaded ? static_cast<const WORD*>(LockResource(loaded)) : nullptr;
    if (!units)
        return kEmpty;
    // A foreign module can hold any bytes here: never walk past the resource.
    const std::size_t total = bytes / sizeof(WORD);
    std::size_t at = 0;
    // Each entry is a length unit followed by that many units, an unused one a lone 0, so an entry
    // is reached only by stepping over those before it.
    for (UINT i = 0; i < entry; ++i) {
        if (at >= total)
            return kEmpty;
        at += 1 + (units[at] & 0xFF);
    }
    if (at >= total)
        return kEmpty;
    const std::size_t length = units[at] & 0xFF;
    // The whole entry must lie inside the resource: at 10 with length 5 it takes units 10 to 15,
    // so total must be at least 16.
    if (length == 0 || at + 1 + length > total)
        return kEmpty;
    const wchar_t* text = reinterpret_cast<const wchar_t*>(units + at + 1);
    // Our table stores the terminator in the entry; a foreign entry without
    // one cannot be handed out as a C string.
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == 0)
            return text;
    }
    return kEmpty;
}

// Needs resourceModule and the three ids set first, and must run again when the module changes.
// The names are copies, so they outlive the module they came from.
void LwApp::Impl::ReadNames()
{
    productName = String(productNameId);
    makerName = String(makerNameId);
    displayName = String(displayNameId);
    lowerCaseProductName = productName;
    for (wchar_t& c : lowerCaseProductName) {
        if (IsUpperUnit(c))
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
}

void LwApp::Impl::LoadVersionBlock() const
{
    if (versionRead)
        return;
    // Set before the work, so a file without version data is not asked again until OpenModule
    // clears the flag.
    versionRead = true;
    translation = nullptr;
    versionBlock.clear();
    if (versionPath.empty())
        return;
    const wchar_t* path = versionPath.c_str();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0)
        return;
    versionBlock.assign(size, 0);
    if (!GetFileVersionInfoW(path, 0, size, versionBlock.data())) {
        // translation is still null here, which is what makes the version getters fail.
        versionBlock.assign(size, 0);
        return;
    }
    void* entry = nullptr;
    UINT length = 0;
    // Only the first language and code page pair is used, hence the check for two words.
    if (VerQueryValueW(versionBlock.data(), L"\\VarFileInfo\\Translation", &entry, &length) && entry &&
        length >= 2 * sizeof(WORD))
        translation = static_cast<const WORD*>(entry);
}

LwShellFolderFn LwApp::Impl::FolderFunction() const
{
    if (!folderFunctionKnown) {
        // A failed load is remembered too. The library stays in a member because the function
        // pointer is valid only while it is mapped.
        folderFunctionKnown = true;
        shellFolderLibrary.Reset(LoadSystemLibrary(L"shfolder.dll"));
        if (shellFolderLibrary)
            getFolderPath = reinterpret_cast<LwShellFolderFn>(
                reinterpret_cast<void*>(GetProcAddress(shellFolderLibrary.Get(), "SHGetFolderPathW")));
    }
    return getFolderPath;
}

// The cache is looked up by id alone, so subFolder must not vary for an id while its entry lives;
// DataFolder passes the product name, and OpenModule clears the list when that changes. On failure
// `out` is left as it was.
bool LwApp::Impl::ShellFolder(int folderId, const std::wstring& subFolder, std::wstring& out) const
{
    for (const Folder& known : folders) {
        // Kept while it is there; one removed meanwhile is made again.
        if (known.id != folderId)
            continue;
        // The closing backslash is cut off for the query.
        const DWORD attributes = GetFileAttributesW(known.path.substr(0, known.path.size() - 1).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            out = known.path;
            return true;
        }
    }
    const LwShellFolderFn getFolder = FolderFunction();
    if (!getFolder)
        return false;
    wchar_t buffer[MAX_PATH + 1] = {};
    // The flag has the shell create a missing folder; any result but S_OK counts as failure.
    if (getFolder(nullptr, folderId | CSIDL_FLAG_CREATE, nullptr, 0, buffer) != S_OK)
        return false;
    buffer[MAX_PATH] = 0;
    std::wstring path = buffer;
    if (path.empty())
        return false;
    AppendCharIfMissing(path, L'\\');
    path += makerName;
    if (!subFolder.empty()) {
        path += L'\\';
        path += subFolder;
    }
    if (!CreateFolderTree(path, folderId == CSIDL_COMMON_APPDATA))
        return false;
    out = path + L'\\';
    // An entry whose folder had vanished is updated in place, since a second one for the id would
    // never replace the stale one in the search above.
    for (Folder& known : folders) {
        if (known.id == folderId) {
            known.path = out;
            return true;
        }
    }
    folders.push_back(Folder{folderId, out});
    return true;
}

// Returns the text of `out`, so the pointer is good only until the caller changes or destroys that
// string.
const wchar_t* LwApp::Impl::DataFolder(int folderId, const std::wstring& fallbackName, std::wstring& out) const
{
    if (ShellFolder(folderId, productName, out))
        return out.c_str();
    out = TempPath() + fallbackName;
    // The result is not checked: the fallback path is returned whether or not the folder could be
    // made.
    CreateFolderTree(out, false);
    out += L'\\';
    return out.c_str();
}

LwApp::LwApp(UINT productNameId, UINT makerNameId, UINT displayNameId, HWND mainWindow)
    : impl_(std::make_unique<Impl>())
{
    impl_->resourceModule = GetModuleHandleW(nullptr);
    impl_->productNameId = productNameId;
    impl_->makerNameId = makerNameId;
    impl_->displayNameId = displayNameId;
    impl_->mainWindow = mainWindow;
    impl_->ReadNames();
    impl_->versionPath = ProgramPath();
}

LwApp::~LwApp() = default;

const wchar_t* LwApp::GetResString(UINT id) const
{
    return impl_->String(id);
}

// True says that the extension was accepted, not that the file was mapped: when it was not, the
// resources are the running program's while version data is still sought in `path`. False leaves
// the object unchanged.
bool LwApp::OpenModule(const wchar_t* path)
{
    if (!path)
        return false;
    const wchar_t* dot = nullptr;
    for (const wchar_t* p = path; *p; ++p) {
        if (*p == L'.')
            dot = p;
    }
    if (!dot)
        return false;
    const bool exe = StrEqualsIgnoreCase(dot, L".exe");
    const bool dll = StrEqualsIgnoreCase(dot, L".dll");
    if (!exe && !dll)
        return false;
    // Pointed back at the program before the old library is released, so it never holds the handle
    // of an unmapped module.
    impl_->resourceModule = GetModuleHandleW(nullptr);
    impl_->loadedModule.Reset();
    if (exe) {
        // This finds an exe only if it is already loaded in the process; it loads nothing.
        HMODULE module = GetModuleHandleW(path);
        impl_->resourceModule = module ? module : GetModuleHandleW(nullptr);
    } else {
        // Downloaded modules are read before they are verified: map them as
        // data so that none of their code can run.
        impl_->loadedModule.Reset(
            LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
        // A second try as plain data, for when the image-resource mapping is refused.
        if (!impl_->loadedModule)
            impl_->loadedModule.Reset(LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE));
        if (impl_->loadedModule)
            impl_->resourceModule = impl_->loadedModule.Get();
    }
    impl_->ReadNames();
    impl_->folders.clear(); // named after the product
    impl_->versionPath = path;
    impl_->versionRead = false;
    return true;
}

HMODULE LwApp::GetResourceModule() const
{
    return impl_->resourceModule;
}

HWND LwApp::GetMainWindow() const
{
    return impl_->mainWindow;
}

bool LwApp::GetVersionString(const wchar_t* key, std::wstring& out) const
{
    impl_->LoadVersionBlock();
    if (!impl_->translation)
        return false;
    std::wostringstream query;
    query << L"\\StringFileInfo\\";
    // The pair names the string table as eight hex digits: 0x0409 and 0x04B0 give 040904B0.
    AppendHexZeroFilled(query, impl_->translation[0], 4);
    AppendHexZeroFilled(query, impl_->translation[1], 4);
    query << L"\\" << key;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(impl_->versionBlock.data(), query.str().c_str(), &value, &length) || !value)
        return false;
    // The length counts units; 0 must not read as "no limit".
    const auto* text = static_cast<const wchar_t*>(value);
    out.assign(text, length ? StrLenBounded(text, length) : 0);
    return true;
}

bool LwApp::GetFileVersion(std::wstring& out) const
{
    impl_->LoadVersionBlock();
    if (!impl_->translation)
        return false;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(impl_->versionBlock.data(), L"\\", &value, &length) || !value ||
        length < sizeof(VS_FIXEDFILEINFO))
        return false;
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
    // Each DWORD packs two 16-bit parts, high half first: 0x00050002 and 0x00010003 read 5.2.1.3.
    out = std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionMS)) +
          L"." + std::to_wstring(HIWORD(info->dwFileVersionLS)) + L"." +
          std::to_wstring(LOWORD(info->dwFileVersionLS));
    return true;
}

bool LwApp::AskYesNo(const wchar_t* caption, const wchar_t* text) const
{
    return MessageBoxW(impl_->mainWindow, text, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void LwApp::ShowError(const wchar_t* caption, const wchar_t* text) const
{
    MessageBoxW(impl_->mainWindow, text, caption, MB_OK | MB_ICONERROR);
}

void LwApp::ShowInfo(const wchar_t* caption, const wchar_t* text) const
{
    MessageBoxW(impl_->mainWindow, text, caption, MB_OK | MB_ICONINFORMATION);
}

// Takes the text id first and the caption id second, the reverse of ShowWarning; swapped ids would
// still compile.
void LwApp::ShowWarningById(UINT textId, UINT captionId) const
{
    MessageBoxW(impl_->mainWindow, GetResString(textId), GetResString(captionId), MB_OK | MB_ICONEXCLAMATION);
}

void LwApp::ShowWarning(const wchar_t* caption, const wchar_t* text, HWND owner) const
{
    // A dialog passes itself as owner so that it, not just the main window, is disabled while the
    // box is open.
    MessageBoxW(owner ? owner : impl_->mainWindow, text, caption, MB_OK | MB_ICONEXCLAMATION);
}

void LwApp::ShowInfoById(UINT textId, UINT captionId) const
{
    ShowInfo(GetResString(captionId), GetResString(textId));
}

// True only when the dialog ends with IDOK; a dialog that cannot be created gives false. The call
// returns after the dialog closes, so `parameter` may point to a local.
bool LwApp::RunModalDialog(UINT templateId, DLGPROC procedure, LPARAM parameter) const
{
    return DialogBoxParamW(impl_->resourceModule, MAKEINTRESOURCEW(templateId), impl_->mainWindow, procedure,
                           parameter) == IDOK;
}

// Returns at once, so whatever `parameter` points to must last as long as the procedure uses it.
// Null on failure.
HWND LwApp::CreateModelessDialog(UINT templateId, DLGPROC procedure, LPARAM parameter) const
{
    return CreateDialogParamW(impl_->resourceModule, MAKEINTRESOURCEW(templateId), impl_->mainWindow, procedure,
                              parameter);
}

void LwApp::InvalidateMainWindow() const
{
    // With a null window InvalidateRect would repaint every window on the desktop.
    if (impl_->mainWindow)
        InvalidateRect(impl_->mainWindow, nullptr, FALSE);
}

const wchar_t* LwApp::GetUserDataFolder(std::wstring& out) const
{
    // The fallback is named after the maker here and after the product for the common folder,
    // which keeps the two apart in the temporary folder when those names differ.
    return impl_->DataFolder(CSIDL_APPDATA, impl_->makerName, out);
}

const wchar_t* LwApp::GetCommonDataFolder(std::wstring& out) const
{
    return impl_->DataFolder(CSIDL_COMMON_APPDATA, impl_->productName, out);
}

const wchar_t* LwApp::GetProgramFolder(std::wstring& out) const
{
    // Asks for the running program's path, not versionPath, so OpenModule does not move this
    // folder.
    std::wstring path = ProgramPath();
    const std::size_t slash = path.find_last_of(L'\\');
    if (!path.empty() && slash != std::wstring::npos) {
        out = path.substr(0, slash + 1);
        return out.c_str();
    }
    path = AskGrowing([](DWORD size, wchar_t* buffer) { return GetCurrentDirectoryW(size, buffer); });
    if (!path.empty()) {
        AppendCharIfMissing(path, L'\\');
        out = path;
        return out.c_str();
    }
    return GetTempFolder(out);
}

const wchar_t* LwApp::GetTempFolder(std::wstring& out) const
{
    out = TempPath();
    return out.c_str();
}

// Marking the function as known keeps FolderFunction from replacing it. A null one sends the data
// folders to the temporary folder; folders found through the former function are forgotten.
void LwApp::SetShellFolderFunction(LwShellFolderFn function)
{
    impl_->getFolderPath = function;
    impl_->folderFunctionKnown = true;
    impl_->folders.clear();
}

const std::wstring& LwApp::GetProductName() const
{
    return impl_->productName;
}

const std::wstring& LwApp::GetLowerCaseProductName() const
{
    return impl_->lowerCaseProductName;
}

const std::wstring& LwApp::GetDisplayName() const
{
    return impl_->displayName;
}

const std::wstring& LwApp::GetMakerName() const
{
    return impl_->makerName;
}

LwAppWindows::LwAppWindows(UINT productNameId, UINT makerNameId, UINT displayNameId, HWND mainWindow)
    : LwApp(productNameId, makerNameId, displayNameId, mainWindow)
{
    // Registers the toolbar, status bar, trackbar and tooltip classes, which must happen before
    // such a window is created.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
}

LwAppWindows::~LwAppWindows() = default;

// Without a main window, message boxes and dialogs have no owner unless one is given, and
// InvalidateMainWindow does nothing.
LwAppConsole::LwAppConsole(UINT productNameId, UINT makerNameId, UINT displayNameId)
    : LwApp(productNameId, makerNameId, displayNameId, nullptr)
{
}

LwAppConsole::~LwAppConsole() = default;

// The data belongs to the module: it is not freed by the caller and ends with the module's
// mapping. Null always comes with size 0.
const void* LoadRcData(HMODULE module, UINT id, DWORD& size)
{
    size = 0;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_RCDATA));
    if (!found)
        return nullptr;
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (data)
        size = SizeofResource(module, found);
    return data;
}

bool WriteRcDataToFile(HMODULE module, UINT id, const wchar_t* path)
{
    DWORD size = 0;
    const void* data = LoadRcData(module, id, size);
    // A missing resource gives false before the file at `path` is touched.
    return data && SaveFileReplacing(path, data, size);
}

} // namespace LwLibrary
