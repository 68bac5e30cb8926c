#pragma once
// Stand-ins for the Windows programs the launcher starts or looks for: scripts
// that record the arguments they were started with, and copies of sleep that
// run under a program's name. Process names are global to the machine, so
// every test that starts or looks for them holds ProcessNameLock.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/spawn.h"
#include "support/temp_dir.h"

namespace veltmark::test {

// Held by every test that starts or looks for a program by its name, across
// the test processes that run side by side.
class ProcessNameLock {
  public:
    ProcessNameLock();
    ~ProcessNameLock();
    ProcessNameLock(const ProcessNameLock&) = delete;
    ProcessNameLock& operator=(const ProcessNameLock&) = delete;

  private:
    int fd_ = -1;
};

// A script at path that writes its own path and its arguments to record
// (file record_of(path)) and ends, or with stay_running keeps running under
// its name until it is killed.
void write_recording_program(const std::filesystem::path& path, bool stay_running = false);
std::filesystem::path record_of(const std::filesystem::path& program);
// The recorded program path and arguments once the record exists; nothing
// when it does not appear within the time.
std::optional<std::vector<std::string>> wait_for_record(
    const std::filesystem::path& program,
    std::chrono::milliseconds timeout = std::chrono::seconds(10));

bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A copy of sleep named name in folder, running until stop() or destruction.
class RunningCopy {
  public:
    RunningCopy(const std::filesystem::path& folder, const std::string& name);
    ~RunningCopy();
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

    // Kills it and waits for its end.
    void stop();
    bool running() { return process_ && !process_->poll(0).has_value(); }
    std::optional<int> exit_code() { return process_ ? process_->poll(0) : std::nullopt; }

  private:
    std::optional<platform::ChildProcess> process_;
};

// Definitions.

inline ProcessNameLock::ProcessNameLock() {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "veltmark-process-names.lock";
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) throw std::runtime_error("cannot open " + file.string());
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) throw std::runtime_error("cannot lock " + file.string());
    }
}

inline ProcessNameLock::~ProcessNameLock() {
    if (fd_ >= 0) ::close(fd_);
}

inline std::filesystem::path record_of(const std::filesystem::path& program) {
    return program.parent_path() / (program.filename().string() + ".args");
}

inline void write_recording_program(const std::filesystem::path& path, bool stay_running) {
    const std::string record = record_of(path).string();
    std::string script = "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '" + record + ".part'\nmv '" +
                         record + ".part' '" + record + "'\n";
    if (stay_running) script += "while :; do sleep 1; done\n";
    write_file(path, script);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec);
}

inline std::optional<std::vector<std::string>> wait_for_record(const std::filesystem::path& program,
                                                               std::chrono::milliseconds timeout) {
    const std::filesystem::path record = record_of(program);
    if (!wait_until([&] { return std::filesystem::exists(record); }, timeout)) return std::nullopt;
    const std::string bytes = read_file(record);
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        args.push_back(bytes.substr(start, end - start));
    return args;
}

inline bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

inline RunningCopy::RunningCopy(const std::filesystem::path& folder, const std::string& name) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path copy = folder / name;
    std::filesystem::copy_file("/bin/sleep", copy,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    process_.emplace(platform::spawn({copy.string(), "120"}));
}

inline RunningCopy::~RunningCopy() {
    stop();
}

inline void RunningCopy::stop() {
    if (!process_ || process_->poll(0)) return;
    ::kill(process_->pid(), SIGKILL);
    process_->wait();
}

}  // namespace veltmark::test
