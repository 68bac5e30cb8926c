/*
 * Reads processes from /proc. It lists each numeric entry with its name and executable path,
 * identifies the parent by pid and start time, and sends processes SIGTERM or SIGKILL. parse_stat
 * parses each /proc/<pid>/stat line, splitting off the name in parentheses. full_name widens names
 * cut at the kernel's limit using the command line or the executable. Processes that vanish while
 * being read are skipped.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <system_error>

#include "platform/process_info.h"

namespace veltmark::platform {

namespace {

// The kernel keeps at most this many bytes of a process's name.
constexpr std::size_t COMM_MAX = 15;

// Reads a whole /proc file; on failure returns nothing and leaves errno set.
std::optional<std::string> read_proc_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string data;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // Interrupted reads are retried, and reading continues until end of file, since /proc
        // files report no size.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            // close may change errno, so the read's error is restored for the caller.
            errno = err;
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

std::optional<std::string> read_link(const std::string& path) {
    std::string target(256, '\0');
    for (;;) {
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        // A link that cannot be read gives no path rather than an error.
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        // A result as long as the buffer may be cut, so the buffer doubles and the read repeats.
        target.resize(target.size() * 2);
    }
}

// "pid (name) state field4 ...": the name may hold spaces and parentheses.
struct StatLine {
    std::string name;
    std::vector<std::string> fields;  // from the state on
};

std::optional<StatLine> parse_stat(const std::string& text) {
    auto open = text.find('(');
    // The last ')' ends the name, so "7 (a) b) S 1" gives the name "a) b" with fields starting at
    // "S".
    auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    StatLine line;
    line.name = text.substr(open + 1, close - open - 1);
    std::istringstream rest(text.substr(close + 1));
    for (std::string field; rest >> field;) line.fields.push_back(field);
    return line;
}

// The kernel cuts names at 15 bytes; the command line may give the whole one.
std::string full_name(const std::string& dir, const std::string& cut,
                      const std::optional<std::string>& exe) {
    // A name shorter than 15 bytes cannot have been cut.
    if (cut.size() < COMM_MAX) return cut;
    std::optional<std::string> argv0;
    if (auto cmdline = read_proc_file(dir + "/cmdline"))
        argv0 = cmdline->substr(0, cmdline->find('\0'));
    return full_process_name(cut, argv0, exe);
}

std::system_error os_error(int err, const std::string& what) {
    return std::system_error(err, std::system_category(), what);
}

}  // namespace

std::vector<ProcessEntry> list_processes() {
    std::vector<ProcessEntry> out;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc) throw os_error(errno, "/proc");
    while (dirent* entry = ::readdir(proc.get())) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        // Only all-digit names are processes: for "self" or "12x", end stops on a letter, so the
        // entry is skipped.
        if (*end != '\0' || pid <= 0) continue;
        std::string dir = std::string("/proc/") + entry->d_name;
        auto stat = read_proc_file(dir + "/stat");
        if (!stat) continue;  // gone
        auto parsed = parse_stat(*stat);
        if (!parsed) continue;
        ProcessEntry p;
        p.pid = static_cast<int>(pid);
        p.exe_path = read_link(dir + "/exe");
        p.name = full_name(dir, parsed->name, p.exe_path);
        out.push_back(std::move(p));
    }
    return out;
}

int current_pid() {
    return static_cast<int>(::getpid());
}

std::optional<ProcessIdentity> parent_process() {
    pid_t ppid = ::getppid();
    // getppid can return 0, for instance when the parent lies outside this process's pid
    // namespace.
    if (ppid <= 0) return std::nullopt;
    std::string path = "/proc/" + std::to_string(ppid) + "/stat";
    auto stat = read_proc_file(path);
    if (!stat) throw os_error(errno, path);
    auto parsed = parse_stat(*stat);
    constexpr std::size_t START_TIME = 19;  // field 22 of the line, counted from the state
    // fields[19] is the start time in clock ticks since boot. Together with the pid it names one
    // process even if the pid is later reused.
    if (parsed && parsed->fields.size() > START_TIME) {
        const std::string& field = parsed->fields[START_TIME];
        char* end = nullptr;
        errno = 0;
        unsigned long long start = std::strtoull(field.c_str(), &end, 10);
        if (errno == 0 && !field.empty() && *end == '\0')
            return ProcessIdentity{static_cast<int>(ppid), start};
    }
    // A missing, short or non-numeric start time ends here.
    throw os_error(EPROTO, "Unexpected contents of " + path);
}

void ask_process_to_end(int pid) {
    // kill treats 0 and negative pids as process groups or every process, so only positive pids
    // are accepted.
    if (pid <= 0) throw os_error(EINVAL, "kill " + std::to_string(pid));
    if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0)
        throw os_error(errno, "kill " + std::to_string(pid));
}

void kill_process(int pid) {
    if (pid <= 0) throw os_error(EINVAL, "kill " + std::to_string(pid));
    if (::kill(static_cast<pid_t>(pid), SIGKILL) != 0)
        throw os_error(errno, "kill " + std::to_string(pid));
}

}  // namespace veltmark::platform
