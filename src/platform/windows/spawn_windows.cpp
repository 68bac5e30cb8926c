/*
 * Starts child processes with no console window, letting them inherit only the three standard
 * streams, and tracks each one through ChildProcess. spawn builds a command line from the
 * arguments and makes inheritable copies of the standard streams (InheritedStreams). It names
 * those copies in a handle-list attribute (AttributeList), calls CreateProcessW and keeps only the
 * process handle and id. set_spawned_stdout_to_stderr sets a process-wide flag that each later
 * spawn reads. reap, poll and wait record the exit code once in returncode_, and release closes
 * the handle.
 */
#include <atomic>
#include <memory>

#include "platform/spawn.h"
#include "platform/windows/wide_text.h"
#include "platform/windows_command_line.h"

namespace veltmark::platform {

namespace {

// Read by every InheritedStreams constructor; atomic so that set_spawned_stdout_to_stderr may run
// on another thread than spawn.
std::atomic<bool> stdout_to_stderr{false};

HANDLE as_handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// The standard streams for the child, as inheritable copies: only these are
// named in the handle list, so no other inheritable handle of this process
// (a task's pipe) reaches the child.
class InheritedStreams {
  public:
    // A stream this process lacks, or one that cannot be copied, stays an empty Handle and is left
    // out of the list, so the list holds zero to three handles.
    InheritedStreams() {
        // With the flag set, the child's output slot gets a copy of this process's error stream,
        // so slots 1 and 2 carry separate copies of the same stream.
        const HANDLE out = ::GetStdHandle(stdout_to_stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
        streams_[0] = copy(::GetStdHandle(STD_INPUT_HANDLE));
        streams_[1] = copy(out);
        streams_[2] = copy(::GetStdHandle(STD_ERROR_HANDLE));
        for (const auto& stream : streams_)
            if (stream.valid()) list_.push_back(stream.get());
    }
    // which is 0 for input, 1 for output, 2 for error; a stream that was not copied gives null.
    HANDLE stream(int which) const { return streams_[which].get(); }
    std::vector<HANDLE>& list() { return list_; }

  private:
    // The copy is inheritable (TRUE) with the same access, and the Handle closes it when the
    // InheritedStreams goes out of scope at the end of spawn.
    static win::Handle copy(HANDLE handle) {
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {};
        HANDLE copied = nullptr;
        if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copied, 0,
                               TRUE, DUPLICATE_SAME_ACCESS))
            return {};
        return win::Handle(copied);
    }
    win::Handle streams_[3];
    std::vector<HANDLE> list_;
};

class AttributeList {
  public:
    // The first call only reports the size the list needs; the buffer is then allocated and the
    // list is initialised in it for one attribute.
    explicit AttributeList(std::vector<HANDLE>& handles) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_ = std::make_unique<char[]>(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
        if (!::InitializeProcThreadAttributeList(list_, 1, 0, &size))
            throw win::last_error("InitializeProcThreadAttributeList");
        if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                         handles.data(), handles.size() * sizeof(HANDLE), nullptr,
                                         nullptr)) {
            // The error is read before DeleteProcThreadAttributeList can overwrite it; the
            // destructor does not run because the constructor throws.
            const DWORD error = ::GetLastError();
            ::DeleteProcThreadAttributeList(list_);
            throw win::system_error(error, "UpdateProcThreadAttribute");
        }
    }
    // A copy would delete the same list twice.
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;
    ~AttributeList() { ::DeleteProcThreadAttributeList(list_); }
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

  private:
    std::unique_ptr<char[]> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

// No console window; the system looks args[0] up (with ".exe" added) when it holds no path.
ChildProcess spawn(const std::vector<std::string>& args) {
    if (args.empty()) throw win::system_error(ERROR_INVALID_PARAMETER, "Nothing to start");
    std::wstring command_line = win::widen(windows_command_line(args));
    InheritedStreams streams;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    // Stays empty when no stream could be copied; then handle inheritance is off and the extended
    // startup info is not flagged.
    std::unique_ptr<AttributeList> attributes;
    DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT;
    const bool inherit = !streams.list().empty();
    if (inherit) {
        attributes = std::make_unique<AttributeList>(streams.list());
        startup.lpAttributeList = attributes->get();
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = streams.stream(0);
        startup.StartupInfo.hStdOutput = streams.stream(1);
        startup.StartupInfo.hStdError = streams.stream(2);
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    PROCESS_INFORMATION info{};
    // The command line goes in as a writable buffer and the application name is null, so the
    // program comes from the first token. The thread handle is closed at once because only the
    // process handle is kept.
    if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, inherit ? TRUE : FALSE,
                          flags, nullptr, nullptr, &startup.StartupInfo, &info))
        throw win::last_error(args[0]);
    ::CloseHandle(info.hThread);
    return ChildProcess(static_cast<int>(info.dwProcessId),
                        reinterpret_cast<std::intptr_t>(info.hProcess));
}

void set_spawned_stdout_to_stderr(bool on) {
    stdout_to_stderr = on;
}

// Windows keeps no zombie: closing the handle is all.
void ChildProcess::release() noexcept {
    // -1 is the empty state; pid is cleared too, so a reap afterwards throws unless an exit code
    // was already recorded.
    if (handle_ != -1) ::CloseHandle(as_handle(handle_));
    handle_ = -1;
    pid_ = -1;
}

// A recorded code returns true at once, even after release. With block false the wait only probes
// (timeout 0), and a running child gives false.
bool ChildProcess::reap(bool block) {
    if (returncode_) return true;
    if (handle_ == -1) throw win::system_error(ERROR_INVALID_HANDLE, "No process");
    const DWORD waited = ::WaitForSingleObject(as_handle(handle_), block ? INFINITE : 0);
    if (waited == WAIT_TIMEOUT) return false;
    if (waited == WAIT_FAILED) throw win::last_error("wait " + std::to_string(pid_));
    DWORD code = 0;
    if (!::GetExitCodeProcess(as_handle(handle_), &code))
        throw win::last_error("exit code " + std::to_string(pid_));
    // The exit code as the system reports it: NTSTATUS codes come out negative.
    returncode_ = static_cast<int>(code);
    return true;
}

// Checks without waiting first, then waits up to timeout_ms; zero or a negative value only checks.
// Example: poll(500) on a running child waits at most 500 ms, then reads the code if the child
// ended.
std::optional<int> ChildProcess::poll(int timeout_ms) {
    if (reap(false)) return returncode_;
    if (timeout_ms <= 0) return std::nullopt;
    const DWORD waited = ::WaitForSingleObject(as_handle(handle_), static_cast<DWORD>(timeout_ms));
    if (waited == WAIT_FAILED) throw win::last_error("wait " + std::to_string(pid_));
    if (waited == WAIT_TIMEOUT) return std::nullopt;
    // After WAIT_OBJECT_0 the process is signalled, so this reap records the code.
    reap(false);
    return returncode_;
}

// Waits without a limit; the dereference relies on reap(true) having set returncode_ or thrown.
int ChildProcess::wait() {
    reap(true);
    return *returncode_;
}

}  // namespace veltmark::platform
