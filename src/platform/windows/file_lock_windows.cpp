/*
 * Takes a single-holder lock file on Windows: try_lock opens or creates the file, takes an
 * exclusive one-byte region lock without waiting, and on success writes this process's id at the
 * start. When another handle holds the region, the id it wrote is read back as Held. FileLock owns
 * the handle through Handle, so the lock lasts as long as the object or the process.
 */
#include <charconv>
#include <string_view>
#include <system_error>

#include "platform/file_lock.h"
#include "platform/windows/wide_text.h"

namespace veltmark::platform {

struct FileLock::Handle {
    win::Handle file;
};

namespace {

// The lock covers one byte far past the holder's id: Windows locks keep
// others from reading what they cover, and the id must stay readable.
OVERLAPPED lock_region() {
    OVERLAPPED region{};
    // 0x40000000 in the high dword is offset 2^62, far past any id text.
    region.OffsetHigh = 0x40000000;
    return region;
}

std::optional<int> read_pid(HANDLE file) {
    char text[32] = {};
    // A zeroed OVERLAPPED reads from offset 0 whatever the file pointer.
    OVERLAPPED at{};
    DWORD read = 0;
    if (!::ReadFile(file, text, sizeof text - 1, &read, &at) || read == 0) return std::nullopt;
    // Trailing newlines, CRs and spaces are cut; anything else that is not one whole positive
    // number gives nothing.
    std::string_view digits(text, read);
    while (!digits.empty() &&
           (digits.back() == '\n' || digits.back() == ' ' || digits.back() == '\r'))
        digits.remove_suffix(1);
    int pid = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (ec != std::errc() || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
    return pid;
}

void write_pid(HANDLE file, const std::string& path) {
    const std::string text = std::to_string(::GetCurrentProcessId()) + "\n";
    LARGE_INTEGER start{};
    DWORD written = 0;
    // Truncating first keeps a longer id left by an earlier holder from leaving stray digits.
    if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(file) ||
        !::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size())
        throw win::last_error("Could not write " + path);
}

}  // namespace

FileLock::FileLock(std::string path, std::unique_ptr<Handle> handle)
    : path_(std::move(path)), handle_(std::move(handle)) {}

FileLock::~FileLock() = default;
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;

// The handle is not inheritable, and the system drops the lock with the process.
std::variant<FileLock, FileLock::Held> FileLock::try_lock(const std::string& path) {
    auto handle = std::make_unique<Handle>();
    handle->file =
        win::Handle(::CreateFileW(win::system_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle->file.valid()) throw win::last_error("Could not open " + path);
    OVERLAPPED region = lock_region();
    if (!::LockFileEx(handle->file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                      0, &region)) {
        const DWORD error = ::GetLastError();
        // read_pid may still give nothing, such as before the holder has written its id.
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            return Held{read_pid(handle->file.get())};
        throw win::system_error(error, "Could not lock " + path);
    }
    write_pid(handle->file.get(), path);
    return FileLock(path, std::move(handle));
}

}  // namespace veltmark::platform
