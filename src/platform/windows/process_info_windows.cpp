// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include "platform/process_info.h"
#include "platform/windows/wide_text.h"

namespace veltmark::platform {

namespace {

// A snapshot of the processes running at this moment; later process starts and exits do not change
// it.
win::Handle snapshot() {
    win::Handle processes(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!processes.valid()) throw win::last_error("CreateToolhelp32Snapshot");
    return processes;
}

// Calls visit for each process of a fresh snapshot until it returns false.
template <typename Visit>
void each_process(Visit visit) {
    win::Handle processes = snapshot();
    PROCESSENTRY32W entry{};
    // The size field must be set before Process32FirstW, which otherwise fails.
    entry.dwSize = sizeof entry;
    // An empty or unreadable snapshot calls visit no times.
    if (!::Process32FirstW(processes.get(), &entry)) return;
    do {
        if (!visit(entry)) return;
    } while (::Process32NextW(processes.get(), &entry));
}

// Returns nothing when the process cannot be opened or its path cannot be read. The buffer doubles
// from MAX_PATH (260) on each ERROR_INSUFFICIENT_BUFFER: 520, 1040 and so on up to 33280, which is
// the last try because it is at least 32768.
std::optional<std::string> image_path(DWORD pid) {
    win::Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process.valid()) return std::nullopt;
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // size goes in as the buffer's capacity and comes back as the characters written, without
        // the NUL.
        DWORD size = static_cast<DWORD>(path.size());
        if (::QueryFullProcessImageNameW(process.get(), 0, path.data(), &size)) {
            path.resize(size);
            return win::narrow(path);
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() >= 32768)
            return std::nullopt;
        path.resize(path.size() * 2);
    }
}

std::optional<unsigned long long> creation_time(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::nullopt;
    // Joins the two halves into one 100 ns count, which orders creation times directly; the shift
    // binds before the or.
    return static_cast<unsigned long long>(created.dwHighDateTime) << 32 | created.dwLowDateTime;
}

}  // namespace

// Each entry carries pid and executable name. exe_path is filled only where image_path can read
// it.
std::vector<ProcessEntry> list_processes() {
    std::vector<ProcessEntry> out;
    each_process([&](const PROCESSENTRY32W& entry) {
        ProcessEntry process;
        process.pid = static_cast<int>(entry.th32ProcessID);
        process.name = win::narrow(entry.szExeFile);
        // The idle and system processes have no image file.
        if (entry.th32ProcessID > 4) process.exe_path = image_path(entry.th32ProcessID);
        out.push_back(std::move(process));
        return true;
    });
    return out;
}

int current_pid() {
    return static_cast<int>(::GetCurrentProcessId());
}

// Windows keeps the parent's id after the parent ended and may give it to a
// new process: a process created after this one is not its parent.
std::optional<ProcessIdentity> parent_process() {
    const DWORD self = ::GetCurrentProcessId();
    std::optional<DWORD> parent;
    each_process([&](const PROCESSENTRY32W& entry) {
        // Scanning continues until this process's own entry supplies the parent id.
        if (entry.th32ProcessID != self) return true;
        parent = entry.th32ParentProcessID;
        return false;
    });
    // No entry for this process, or a parent id of 0, means no parent to report.
    if (!parent || *parent == 0) return std::nullopt;
    win::Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, *parent));
    if (!process.valid()) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_INVALID_PARAMETER) return std::nullopt;  // no such process any more
        throw win::system_error(error, "OpenProcess " + std::to_string(*parent));
    }
    DWORD code = 0;
    // If the exit code cannot be read the check goes on. A parent that has ended yields nothing
    // even though its id could be opened.
    if (::GetExitCodeProcess(process.get(), &code) && code != STILL_ACTIVE) return std::nullopt;
    const auto started = creation_time(process.get());
    const auto own = creation_time(::GetCurrentProcess());
    if (!started || !own) throw win::last_error("GetProcessTimes");
    // A process created after this one holds a reused id, as the note above explains.
    if (*started > *own) return std::nullopt;
    return ProcessIdentity{static_cast<int>(*parent), *started};
}

// Posts WM_CLOSE to every top-level window owned by pid and returns without waiting for the
// process to react. It throws when no post succeeded.
void ask_process_to_end(int pid) {
    struct Search {
        DWORD pid;
        int asked = 0;
    } search{static_cast<DWORD>(pid)};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            // Only posts that succeed are counted.
            if (owner == s->pid && ::PostMessageW(window, WM_CLOSE, 0, 0)) ++s->asked;
            // TRUE keeps EnumWindows going over all remaining windows.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.asked == 0)
        throw win::system_error(ERROR_INVALID_WINDOW_HANDLE,
                                "No window of process " + std::to_string(pid) + " to close");
}

void kill_process(int pid) {
    // Ids at or below zero are refused before any system call.
    if (pid <= 0) throw win::system_error(ERROR_INVALID_PARAMETER, "kill " + std::to_string(pid));
    win::Handle process(::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid)));
    if (!process.valid()) throw win::last_error("kill " + std::to_string(pid));
    // The process is ended at once with exit code 1, with no chance to clean up.
    if (!::TerminateProcess(process.get(), 1)) throw win::last_error("kill " + std::to_string(pid));
}

}  // namespace veltmark::platform
