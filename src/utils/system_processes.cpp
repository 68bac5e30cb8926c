#include "utils/system_processes.h"

#include <spdlog/spdlog.h>

#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/process_info.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

std::string folded(const std::string& os_text) {
    return casefold(fs_to_u(os_text));
}

// Links resolved as far as the path exists; the path as given when even that fails.
std::string real_path(const std::string& path) {
    std::error_code ec;
    auto resolved = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
    return ec ? path : resolved.string();
}

// The parent is remembered by pid and start time when the program loads (at
// the first call if that failed); later calls compare the current parent with
// it. Here an orphan is handed to init or to a subreaper, so the parent pid
// changes when the parent ends although some parent still runs; where a
// system keeps an ended parent's pid, the start time tells a new process that
// reuses it from the parent. A forked copy remembers its own parent afresh.
struct RememberedParent {
    int self = 0;
    std::optional<platform::ProcessIdentity> parent;
};

std::mutex parent_mutex;
std::optional<RememberedParent> remembered_parent;

bool parent_still_running() {
    auto now = platform::parent_process();
    std::lock_guard lock(parent_mutex);
    int self = platform::current_pid();
    if (!remembered_parent || remembered_parent->self != self)
        remembered_parent = RememberedParent{self, now};
    return now.has_value() && now == remembered_parent->parent;
}

[[maybe_unused]] const bool parent_remembered_at_load = [] {
    try {
        parent_still_running();
    } catch (...) {
        // Asked again, and reported, at the first call.
    }
    return true;
}();

}  // namespace

bool program_running(const std::vector<std::string>& names) {
    std::vector<std::string> wanted;
    for (const auto& n : names) wanted.push_back(casefold(n));
    for (const auto& process : platform::list_processes()) {
        try {
            std::string name = folded(process.name);
            for (const auto& w : wanted)
                if (name == w) return true;
        } catch (const std::exception&) {
            // A name that cannot be read is skipped.
        }
    }
    return false;
}

bool file_running(const std::string& path) {
    std::string wanted = casefold(fs_to_u(real_path(u_to_fs(path))));
    for (const auto& process : platform::list_processes()) {
        if (!process.exe_path) continue;  // hidden from this user, or gone
        try {
            if (folded(real_path(*process.exe_path)) == wanted) return true;
        } catch (const std::exception&) {
        }
    }
    return false;
}

void kill_program(const std::string& name) {
    spdlog::info("Iterating processes in search for {}", name);
    std::string wanted = casefold(name);
    for (const auto& process : platform::list_processes()) {
        try {
            std::string own_name = fs_to_u(process.name);
            if (casefold(own_name) != wanted) continue;
            spdlog::info("Killing {}!", own_name);
            platform::kill_process(process.pid);
        } catch (const std::exception&) {
            // Gone already, or not ours to kill.
        }
    }
}

bool is_parent_running(bool fallback) {
    try {
        return parent_still_running();
    } catch (const std::exception& e) {
        spdlog::error(
            "is_parent_running: Got an exception while checking for the parent: {}. Returning: {}",
            e.what(), fallback);
        return fallback;
    }
}

}  // namespace veltmark
