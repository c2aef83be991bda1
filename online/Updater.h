// The program and module update. The program check reads the version file
// "vantrel.ver" from the product's web folder and, when it names a higher
// version than the program's own, downloads the setup program, checks its
// signature and starts it, and the program closes. When the user agreed to
// the check, the module check follows: every module of the list
// "download/dlls.ver" that is missing or older is downloaded beside its
// target, checked and only then put in place, and the user is asked to
// restart. Nothing that is not signed with the publisher's key is ever run or
// put into the program's folder. How often the check runs by itself is the
// user's choice in the update dialog (online/UpdateSchedule.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace LwLibrary {
class LwApp;
class LwDate;
class LwRegistry;
} // namespace LwLibrary

namespace VantrelUpdate {

// Where the update looks and what it writes; from the program itself unless a
// test gives its own.
struct UpdatePlaces {
    std::wstring webFolder;     // string 2700, ending with "/"
    std::wstring dataFolder;    // the per-user data folder, ending with "\"
    std::wstring programFolder; // ending with "\"
    std::wstring ownVersion;    // the program's file version, "1.0.0.1"
    std::vector<std::uint8_t> key;
};
UpdatePlaces PlacesOfProgram(const LwLibrary::LwApp& app);

// "a.b.c.d", four numbers of 0 to 65535 (blanks around it ignored); false for
// anything else.
bool ParseVersion(const std::wstring& text, std::uint16_t (&out)[4]);
// True only when both parse and `remote` is the higher.
bool IsHigherVersion(const std::wstring& remote, const std::wstring& own);
// The text of the last "Version" element of a version file ("" for none, or
// when the last one is damaged).
std::wstring ReadVersionFile(const wchar_t* path);
// A module name the list may name: "Vantrel...dll" (case ignored), a bare
// file name that cannot leave the program's folder or name a device.
bool IsAllowedModuleName(const std::wstring& name);

// A module of the list, as the walk considers it.
struct ListedModule {
    std::wstring fileName;
    std::wstring version;
};
// The list's modules in order: each end of an "Update" element at which a
// file name and a version are known (both carry over from earlier elements).
std::vector<ListedModule> ReadModuleList(const wchar_t* path);

// Starts the program file as a new process, by its path (no command line to
// parse), in a console of its own, shown normally.
int RunProgram(const wchar_t* path);

class Updater {
public:
    explicit Updater(const LwLibrary::LwApp& app);
    Updater(const LwLibrary::LwApp& app, UpdatePlaces places);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // True only when a setup program was started and the program must end.
    // Start-up asks with force false and quiet true, the menu command with
    // force true and quiet false.
    bool CheckForUpdates(bool force, bool quiet);
    bool CheckForProgramUpdate(bool& consented, bool force, bool quiet);
    // True when a module was put in place.
    bool CheckGameModules();

    // For tests: the day taken as today, and what starts a verified setup
    // program (RunProgram by default; 0 started).
    void SetToday(std::uint32_t year, std::uint32_t month, std::uint32_t day);
    void SetProgramRunner(std::function<int(const wchar_t*)> runner);
    // What starts the progress dialogs' worker threads (CreateThread).
    void SetThreadStarter(HANDLE(WINAPI* starter)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID,
                                                  DWORD, LPDWORD));
    // The modules the last module check put in place, in order.
    const std::vector<std::wstring>& InstalledModules() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace VantrelUpdate
