/*
 * Runs the update in two stages: the setup program first, then, if the user agreed and no setup
 * was started, the listed modules. Each stage puts a shared job behind a progress dialog, whose
 * worker downloads a file, fetches its signature, verifies it through a locked handle and only
 * then starts it or moves it into place. The job holds the transfer, the places and a cancel flag
 * that both threads reach under a lock. Results return to the calling thread through an atomic
 * flag or a locked list, not through the worker's end code alone. Version texts decide what is
 * newer, and a text that does not parse never counts as higher.
 */
#include "online/Updater.h"

#include "lib/LwApp.h"
#include "lib/LwColorText.h"
#include "lib/LwDate.h"
#include "lib/LwFile.h"
#include "lib/LwHandle.h"
#include "lib/LwHelpers.h"
#include "lib/LwRegistry.h"
#include "lib/LwWindowHelpers.h"
#include "lib/LwXml.h"
#include "online/LwProgressDialog.h"
#include "online/LwXfer.h"
#include "online/UpdateSchedule.h"
#include "online/UpdateSignature.h"

#include <atomic>
#include <mutex>

namespace VantrelUpdate {

using namespace LwLibrary;

namespace {

constexpr UINT kProductNameId = 2001;
constexpr UINT kMakerNameId = 2000;
constexpr UINT kDisplayNameId = 2002;
constexpr UINT kWebFolderId = 2700;
constexpr UINT kRestartTextId = 2005;
constexpr UINT kModulesTextId = 2600;
constexpr UINT kCaptionId = 20704;
constexpr UINT kCheckingTextId = 20705;
constexpr UINT kNoUpdateTextId = 20712;

constexpr UINT kUpdateDialogId = 20707;
constexpr int kQuestionId = 20713;
constexpr int kYesId = 20718;
constexpr int kLaterId = 20711;
constexpr int kListId = 20716;

constexpr const wchar_t* kListPath = L"download\\dlls.ver";
constexpr const wchar_t* kModuleFolder = L"download";
// Beside its target, under a name no program loads, until it is checked.
constexpr const wchar_t* kStagingSuffix = L".lwupdate.dll";

// Once one non-blank character is known to exist, find_last_not_of cannot fail, so the length is
// at least 1. For " 1.0 " the first is at 1 and the last at 3, which gives 3 - 1 + 1 = 3
// characters.
std::wstring Trimmed(const std::wstring& text)
{
    const std::size_t begin = text.find_first_not_of(L" \t\r\n");
    if (begin == std::wstring::npos)
        return L"";
    return text.substr(begin, text.find_last_not_of(L" \t\r\n") - begin + 1);
}

bool EndsWithIgnoreCase(const std::wstring& text, const wchar_t* end)
{
    const std::size_t length = wcslen(end);
    // The length test must come first: with a text shorter than the ending, the pointer would lie
    // before the start of the string.
    return text.size() >= length && StrEqualsIgnoreCase(text.c_str() + text.size() - length, end);
}

// The signature beside a remote file, into memory.
bool FetchSignature(const std::wstring& agent, const std::wstring& fileUrl, std::vector<std::uint8_t>& out)
{
    std::string body;
    DWORD error = 0;
    // Cleared before the request, so a failed fetch leaves no earlier signature in the caller's
    // vector.
    out.clear();
    if (!LwHttpGet(agent.c_str(), (fileUrl + L".sig").c_str(), kMaxSignatureBytes, body, error))
        return false;
    // Copied by range, not as a C string: a binary signature may contain zero bytes.
    out.assign(body.begin(), body.end());
    return true;
}

// The file version of a module file, read from its version block with the
// file mapped as data (none of its code runs); "" when it has none.
std::wstring ModuleVersion(const std::wstring& path)
{
    LwAppConsole reader(kProductNameId, kMakerNameId, kDisplayNameId);
    std::wstring version;
    // Both failures give "", which ParseVersion rejects. In UpdateModule this means that an
    // existing target without a readable version is left as it is, and a staged file without one
    // is refused.
    if (!reader.OpenModule(path.c_str()) || !reader.GetFileVersion(version))
        return L"";
    return version;
}

// ---- The update dialog

std::wstring WindowTextOf(HWND window)
{
    // One character more than the text for the terminator that GetWindowTextW writes; the second
    // resize cuts back to the count really copied. A text of 5 characters gets a buffer of 6 and
    // ends with size 5.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, &text[0], static_cast<int>(text.size()))));
    return text;
}

// Borrowed pointers into CheckForProgramUpdate's frame. They stay valid because the dialog is
// modal and ends before that method goes on.
struct DialogJob {
    const LwApp* app = nullptr;
    const LwRegistry* registry = nullptr;
    const LwDate* today = nullptr;
    UINT frequency = kOneWeek;
};

void InitUpdateDialog(HWND dialog, const DialogJob& job)
{
    CentreOnParent(dialog);
    const std::wstring& name = job.app->GetDisplayName();
    HWND question = GetDlgItem(dialog, kQuestionId);
    // The control's own text is the beginning of the marked-up sentence; the name and the closing
    // tag complete it. It is read before LwColorText takes over the control.
    const std::wstring text = WindowTextOf(question) + L"<b>" + name + L"</b>?</body>";
    LwColorText::Install(question);
    SetWindowTextW(question, text.c_str());
    const std::wstring title = name + L" " + WindowTextOf(dialog);
    SetWindowTextW(dialog, title.c_str());
    CheckDlgButton(dialog, kYesId, BST_CHECKED);
    CheckDlgButton(dialog, kLaterId, BST_UNCHECKED);
    HWND list = GetDlgItem(dialog, kListId);
    // Matches the Yes button checked above: the list of frequencies can be used only while Later
    // is checked.
    EnableWindow(list, FALSE);
    for (UINT id : kFrequencies) {
        const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(job.app->GetResString(id)));
        if (at >= 0) {
            // The string's id travels with the entry, so the handler reads the choice from the
            // entry itself and does not depend on its position in the list.
            SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(at), id);
            if (id == job.frequency)
                SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        }
    }
}

// The job arrives with WM_INITDIALOG and is kept in DWLP_USER for the later messages. Exceptions
// end here, since they must not pass through the window manager's frames that call this procedure.
INT_PTR CALLBACK UpdateDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            InitUpdateDialog(dialog, *reinterpret_cast<const DialogJob*>(lParam));
            return TRUE;
        }
        // Windows sends some messages, such as WM_SETFONT, before WM_INITDIALOG; the slot is still
        // null then and they get the default handling.
        const auto* job = reinterpret_cast<const DialogJob*>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (!job || message != WM_COMMAND)
            return FALSE;
        switch (LOWORD(wParam)) {
        case kYesId:
        case kLaterId:
            EnableWindow(GetDlgItem(dialog, kListId), IsDlgButtonChecked(dialog, kLaterId) == BST_CHECKED);
            return TRUE;
        case IDOK: {
            // A stored choice that is none of the nine selects nothing: OK
            // then stores the default.
            const LRESULT at = SendDlgItemMessageW(dialog, kListId, CB_GETCURSEL, 0, 0);
            const UINT id =
                at >= 0 ? static_cast<UINT>(SendDlgItemMessageW(dialog, kListId, CB_GETITEMDATA, at, 0)) : kOneWeek;
            // The frequency is stored for either answer: with Yes the list is disabled but still
            // has its selection. Cancel stores nothing.
            SetUpdateFrequency(*job->registry, job->app->GetProductName().c_str(), IsFrequency(id) ? id : kOneWeek,
                               *job->today);
            // 0 means no consent, the same result as Cancel; CheckForProgramUpdate goes on only
            // for a nonzero one.
            EndDialog(dialog, IsDlgButtonChecked(dialog, kYesId) == BST_CHECKED ? IDOK : 0);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
        }
    } catch (...) {
        return FALSE;
    }
}

// ---- The jobs of the two workers

struct Job {
    // The places and names are copied into the job. Run may return while the worker still waits
    // for the server, so the worker must not depend on the Updater's own copies.
    Job(const LwApp& app, const UpdatePlaces& places)
        : dialog(app), xfer(places.webFolder.c_str()), places(places), agent(app.GetProductName()),
          lowerName(app.GetLowerCaseProductName())
    {
    }
    LwProgressDialog dialog;
    LwXferHTTP xfer;
    UpdatePlaces places;
    std::wstring agent;
    std::wstring lowerName;
    // The cancel callback sets it under the lock, so that nothing starts
    // once the user has cancelled.
    std::mutex lock;
    // Goes from false to true once and is not reset; a new check makes a new job.
    bool cancelled = false;

    bool IsCancelled()
    {
        std::lock_guard<std::mutex> guard(lock);
        return cancelled;
    }
};

struct ProgramJob : Job {
    using Job::Job;
    std::function<int(const wchar_t*)> runner;
    // Written by the worker and read by the calling thread after Run, hence atomic.
    std::atomic<bool> started{false};
};

struct ModuleJob : Job {
    using Job::Job;
    // Separate from the cancel lock: it guards the list alone, which the caller may copy while the
    // worker is still adding to it.
    std::mutex installedLock;
    std::vector<std::wstring> installed;
};

// The flag stops the worker between two steps, Cancel breaks into a running transfer. The flag is
// set first, so a worker whose transfer is broken off finds it. If the worker holds the lock to
// start the setup program, this waits until the start is decided.
void CancelJob(void* parameter)
{
    auto* job = static_cast<Job*>(parameter);
    {
        std::lock_guard<std::mutex> guard(job->lock);
        job->cancelled = true;
    }
    job->xfer.Cancel();
}

// Ends with 0 only when the setup program has started; every other way out gives 1. Each download
// is followed by a look at the cancel flag, because a cancel can arrive just as the transfer
// finishes.
void ProgramUpdateWorker(void* parameter)
{
    auto& job = *static_cast<ProgramJob*>(parameter);
    const UpdatePlaces& places = job.places;
    job.dialog.SetPos(0);
    if (places.dataFolder.empty())
        return job.dialog.EndWorker(1);
    const std::wstring versionFile = job.lowerName + L".ver";
    const std::wstring versionPath = places.dataFolder + versionFile;
    job.xfer.SetRequest(L"", versionFile.c_str(), versionPath.c_str());
    if (job.xfer.Download(&job.dialog, 0, 5) != 0 || job.IsCancelled())
        return job.dialog.EndWorker(1);
    if (places.ownVersion.empty())
        return job.dialog.EndWorker(1);
    job.dialog.SetPos(10);
    const std::wstring remote = ReadVersionFile(versionPath.c_str());
    job.dialog.SetPos(15);
    if (job.IsCancelled() || !IsHigherVersion(remote, places.ownVersion))
        return job.dialog.EndWorker(1);

    const std::wstring setupFile = job.lowerName + L"setup.exe";
    const std::wstring setupPath = places.dataFolder + setupFile;
    job.xfer.SetRequestPath(setupFile.c_str(), setupPath.c_str());
    if (job.xfer.Download(&job.dialog, 20, 95) != 0 || job.IsCancelled())
        return job.dialog.EndWorker(1);

    // Checked through a handle that denies writes until the process has
    // started: what runs is what was checked.
    std::vector<std::uint8_t> signature;
    // The address comes from the transfer, so the signature is looked for beside the very file
    // that was just requested.
    const bool signatureRead = FetchSignature(job.agent, job.xfer.GetRequestUrl(), signature);
    LwFileHandle setup(OpenLocked(setupPath));
    if (!signatureRead || !setup || !VerifyFileSignature(setup.Get(), signature, places.key)) {
        // The handle denies deletion as well, so it has to be closed before the file can be
        // removed.
        setup.Reset();
        DeleteFileForced(setupPath.c_str());
        return job.dialog.EndWorker(1);
    }
    {
        std::lock_guard<std::mutex> guard(job.lock);
        // The lock spans both the test and the start. A cancel is therefore seen before the start
        // or waits until it is over; it cannot fall between the two.
        if (!job.cancelled && job.runner(setupPath.c_str()) == 0)
            job.started = true;
    }
    setup.Reset();
    job.dialog.EndWorker(job.started ? 0 : 1);
}

// One listed module: true when it was put in place.
bool UpdateModule(ModuleJob& job, const ListedModule& module)
{
    // Tested before anything else, since the name from the list becomes part of a local path
    // below.
    if (!IsAllowedModuleName(module.fileName))
        return false;
    // Kept for the end of the method, where the downloaded file must carry exactly these four
    // numbers.
    std::uint16_t listed[4];
    if (!ParseVersion(module.version, listed))
        return false;
    const std::wstring target = job.places.programFolder + module.fileName;
    // A missing target needs no comparison; an existing one is replaced only by a higher version.
    if (FileExists(target.c_str()) && !IsHigherVersion(module.version, ModuleVersion(target)))
        return false;

    // The staged file lies in the target's own folder, so the last step is a move within one
    // folder and not a copy from elsewhere.
    const std::wstring staged = target + kStagingSuffix;
    job.xfer.SetRequest(kModuleFolder, module.fileName.c_str(), staged.c_str());
    job.dialog.SetText(module.fileName.c_str());
    if (job.xfer.Download(&job.dialog, 0, 100) != 0)
        return false;
    // The inner scope closes the locked handle before the move, which the handle's denial of
    // deletion would otherwise block.
    bool good = false;
    {
        std::vector<std::uint8_t> signature;
        const bool signatureRead = FetchSignature(job.agent, job.xfer.GetRequestUrl(), signature);
        LwFileHandle file(OpenLocked(staged));
        std::uint16_t own[4];
        good = signatureRead && file && VerifyFileSignature(file.Get(), signature, job.places.key) &&
               ParseVersion(ModuleVersion(staged), own) && std::equal(own, own + 4, listed) && !job.IsCancelled();
    }
    if (good && MoveFileOver(staged.c_str(), target.c_str()))
        return true;
    DeleteFileForced(staged.c_str());
    return false;
}

void ModuleUpdateWorker(void* parameter)
{
    auto& job = *static_cast<ModuleJob*>(parameter);
    // Gives 1 when something was installed and 0 when nothing was, the reverse of the program
    // worker's codes. CheckGameModules ignores the code and reads the list.
    auto end = [&job] {
        std::lock_guard<std::mutex> guard(job.installedLock);
        job.dialog.EndWorker(job.installed.empty() ? 0 : 1);
    };
    job.dialog.SetPos(0);
    const std::wstring listPath = job.places.programFolder + L"dlls.ver";
    job.xfer.SetRequestPath(kListPath, listPath.c_str());
    // The folder test stands before the download, as an empty folder would turn the list's path
    // into a relative one.
    if (job.places.programFolder.empty() || job.xfer.Download(&job.dialog, 0, 100) != 0 || job.IsCancelled())
        return end();
    for (const ListedModule& module : ReadModuleList(listPath.c_str())) {
        if (UpdateModule(job, module)) {
            // Held only for the entry itself, so the caller never has to wait for a download to
            // read the list.
            std::lock_guard<std::mutex> guard(job.installedLock);
            job.installed.push_back(module.fileName);
        }
        // Looked at after the entry is made: a module already in place counts even if the user
        // cancelled meanwhile.
        if (job.IsCancelled())
            break;
    }
    end();
}

} // namespace

// ---- Versions and lists

bool ParseVersion(const std::wstring& text, std::uint16_t (&out)[4])
{
    // Walks once through the text with one position, "number, dot, number", without going back.
    // When it returns false, some of the numbers in out may already have been written.
    const std::wstring version = Trimmed(text);
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= version.size() || version[at] != L'.')
                return false;
            ++at;
        }
        std::uint32_t value = 0;
        std::size_t digits = 0;
        // Six digits at most keep the value below 1000000, so it cannot overflow before the range
        // test. A seventh digit is left standing where a dot or the end is expected and fails
        // there.
        while (at < version.size() && version[at] >= L'0' && version[at] <= L'9' && digits < 6) {
            value = value * 10 + static_cast<std::uint32_t>(version[at] - L'0');
            ++at;
            ++digits;
        }
        if (digits == 0 || value > 0xFFFF)
            return false;
        out[part] = static_cast<std::uint16_t>(value);
    }
    return at == version.size();
}

bool IsHigherVersion(const std::wstring& remote, const std::wstring& own)
{
    std::uint16_t a[4], b[4];
    if (!ParseVersion(remote, a) || !ParseVersion(own, b))
        return false;
    return std::lexicographical_compare(b, b + 4, a, a + 4);
}

std::wstring ReadVersionFile(const wchar_t* path)
{
    LwXml xml;
    std::wstring version;
    if (!xml.LoadFile(path))
        return version;
    // Runs to the end of the file instead of stopping at the first match, so a later element
    // replaces an earlier one. End tags carry the same name and must be skipped.
    while (wchar_t* name = xml.NextElement()) {
        if (xml.IsEndTag() || !StrEqualsIgnoreCase(name, L"Version"))
            continue;
        const wchar_t* raw = xml.ReadText(L"Version");
        if (raw)
            LwXml::Unescape(version, raw);
        else
            version.clear();
    }
    return version;
}

bool IsAllowedModuleName(const std::wstring& name)
{
    const std::wstring product = L"Vantrel";
    // At least one character must stand between the two fixed parts: "Vantrel.dll" has 7 + 4 = 11
    // characters and fails, "VantrelA.dll" has 12 and goes on to the other tests.
    return name.size() > product.size() + 4 && StrEqualsIgnoreCase(name.c_str(), product.c_str(), 7) &&
           EndsWithIgnoreCase(name, L".dll") && IsBareFileName(name.c_str());
}

std::vector<ListedModule> ReadModuleList(const wchar_t* path)
{
    std::vector<ListedModule> modules;
    LwXml xml;
    if (!xml.LoadFile(path))
        return modules;
    // Lives outside the loop, so an "Update" element that gives only a new file name is listed
    // with the version before it.
    ListedModule current;
    while (wchar_t* name = xml.NextElement()) {
        if (xml.IsEndTag()) {
            if (StrEqualsIgnoreCase(name, L"Update") && !current.fileName.empty() && !current.version.empty())
                modules.push_back(current);
            continue;
        }
        std::wstring* field = StrEqualsIgnoreCase(name, L"Filename") ? &current.fileName
                              : StrEqualsIgnoreCase(name, L"Version") ? &current.version
                                                                      : nullptr;
        if (!field)
            continue;
        // A damaged value names nothing: it is not left to an earlier one.
        const wchar_t* tag = field == &current.fileName ? L"Filename" : L"Version";
        if (const wchar_t* raw = xml.ReadText(tag))
            LwXml::Unescape(*field, raw);
        else
            field->clear();
    }
    return modules;
}

int RunProgram(const wchar_t* path)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    // The path is given as the application name, so a blank in a folder name cannot split it.
    if (!path || !CreateProcessW(path, nullptr, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr,
                                 &startup, &process))
        return -1;
    // Closing the handles does not end the new process; it only gives up this program's hold on
    // it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

// A value that cannot be read stays empty. The workers take an empty folder or version as a reason
// to end without an update.
UpdatePlaces PlacesOfProgram(const LwApp& app)
{
    UpdatePlaces places;
    places.webFolder = app.GetResString(kWebFolderId);
    std::wstring folder;
    if (app.GetUserDataFolder(folder))
        places.dataFolder = folder;
    if (app.GetProgramFolder(folder))
        places.programFolder = folder;
    app.GetFileVersion(places.ownVersion);
    places.key = LoadUpdateKey(GetModuleHandleW(nullptr));
    return places;
}

// ---- The checks

struct Updater::Impl {
    Impl(const LwApp& app, UpdatePlaces places)
        : app(app), registry(app.GetMakerName().c_str()), places(std::move(places)), runner(&RunProgram)
    {
    }
    // Held by reference: the application object must outlive the Updater.
    const LwApp& app;
    LwRegistry registry;
    UpdatePlaces places;
    std::function<int(const wchar_t*)> runner;
    LwProgressDialog::ThreadStarter starter = &CreateThread;
    bool fixedToday = false;
    std::uint32_t year = 0, month = 0, day = 0;
    std::vector<std::wstring> installed;

    // Without a fixed day the date stays as its constructor made it.
    void Today(LwDate& today) const
    {
        if (fixedToday) {
            today.SetYear(year);
            today.SetMonth(month);
            today.SetDay(day);
        }
    }
};

Updater::Updater(const LwApp& app) : Updater(app, PlacesOfProgram(app)) {}

Updater::Updater(const LwApp& app, UpdatePlaces places) : impl_(std::make_unique<Impl>(app, std::move(places))) {}

// Defined here, where Impl is complete, as the unique_ptr needs it for deletion.
Updater::~Updater() = default;

void Updater::SetToday(std::uint32_t year, std::uint32_t month, std::uint32_t day)
{
    impl_->fixedToday = true;
    impl_->year = year;
    impl_->month = month;
    impl_->day = day;
}

void Updater::SetProgramRunner(std::function<int(const wchar_t*)> runner)
{
    // An empty function falls back to the default, so the worker can call its runner without a
    // test.
    impl_->runner = runner ? std::move(runner) : std::function<int(const wchar_t*)>(&RunProgram);
}

void Updater::SetThreadStarter(LwProgressDialog::ThreadStarter starter)
{
    impl_->starter = starter ? starter : &CreateThread;
}

const std::vector<std::wstring>& Updater::InstalledModules() const
{
    return impl_->installed;
}

// The modules are looked at only after a Yes in the dialog, and not once a setup program has
// started. Installed modules do not change the result: the user is told to restart, but the
// program goes on.
bool Updater::CheckForUpdates(bool force, bool quiet)
{
    bool consented = false;
    if (CheckForProgramUpdate(consented, force, quiet))
        return true;
    if (consented && CheckGameModules())
        impl_->app.ShowInfoById(kRestartTextId, kDisplayNameId);
    return false;
}

bool Updater::CheckForProgramUpdate(bool& consented, bool force, bool quiet)
{
    Impl& d = *impl_;
    consented = false;
    const wchar_t* subKey = d.app.GetProductName().c_str();
    LwDate today;
    d.Today(today);
    // On a first run the weekly default is stored, then the state is read again, so the decision
    // rests on what is now stored. A forced check stores it too but skips the due test.
    if (ReadDueState(d.registry, subKey, today) == DueState::NotStored)
        SetUpdateFrequency(d.registry, subKey, kOneWeek, today);
    if (!force && ReadDueState(d.registry, subKey, today) != DueState::Due)
        return false;

    DialogJob question;
    question.app = &d.app;
    question.registry = &d.registry;
    question.today = &today;
    question.frequency = ReadFrequency(d.registry, subKey);
    if (!d.app.RunModalDialog(kUpdateDialogId, &UpdateDialogProc, reinterpret_cast<LPARAM>(&question)))
        return false;
    consented = true;

    // Shared with the dialog, so that the job lives on for a worker that is still running when Run
    // returns.
    auto job = std::make_shared<ProgramJob>(d.app, d.places);
    job->runner = d.runner;
    job->dialog.SetThreadStarter(d.starter);
    const LwProgressEnd end =
        job->dialog.Run(d.app.GetResString(kCheckingTextId), &ProgramUpdateWorker, job, &CancelJob);
    // Only a setup program that has really started counts, however the
    // dialog ended.
    if (end == LwProgressEnd::Done && job->started)
        return true;
    // Shown for every ending without a started setup: no newer version, a failed download or a
    // cancel.
    if (!quiet)
        d.app.ShowInfoById(kNoUpdateTextId, kCaptionId);
    return false;
}

bool Updater::CheckGameModules()
{
    Impl& d = *impl_;
    auto job = std::make_shared<ModuleJob>(d.app, d.places);
    job->dialog.SetThreadStarter(d.starter);
    job->dialog.Run(d.app.GetResString(kModulesTextId), &ModuleUpdateWorker, job, &CancelJob);
    {
        // What was put in place counts, even when the check was cancelled or
        // its worker is still held by the server.
        std::lock_guard<std::mutex> guard(job->installedLock);
        d.installed = job->installed;
    }
    // There is no quiet form of this check: the message also comes when the start-up check led
    // here.
    if (d.installed.empty()) {
        d.app.ShowInfoById(kNoUpdateTextId, kCaptionId);
        return false;
    }
    return true;
}

} // namespace VantrelUpdate
