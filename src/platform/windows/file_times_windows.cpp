/*
 * Reads and sets a file's last-access and last-write times, leaving the creation time alone. Both
 * directions open the path through open_for with only the attribute right they need. Whole seconds
 * and nanoseconds since 1970 cross the boundary in FileTimes, with split and win::file_time
 * converting to and from 100 ns ticks.
 */
#include "platform/file_times.h"
#include "platform/windows/file_time.h"

namespace veltmark::platform {

namespace {

win::Handle open_for(const std::string& path, DWORD access) {
    // FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened as well as a file, and the wide
    // sharing flags keep other users of the file from being locked out.
    win::Handle file(::CreateFileW(win::system_path(path).c_str(), access,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) throw win::last_error(path);
    return file;
}

// The nanoseconds are the ticks left over after the whole seconds, times 100 because a tick is 100
// ns. With ten million ticks a second, 15,000,000 ticks give 1 s and 500,000,000 ns.
void split(std::int64_t ticks, std::int64_t& seconds, std::int64_t& nanoseconds) {
    seconds = win::floor_seconds(ticks);
    nanoseconds = (ticks - seconds * win::TICKS_PER_SECOND) * 100;
}

}  // namespace

FileTimes file_times(const std::string& path) {
    win::Handle file = open_for(path, FILE_READ_ATTRIBUTES);
    FILETIME access{}, modify{};
    // Passing nullptr for the creation time skips it, so only access and write times are read.
    if (!::GetFileTime(file.get(), nullptr, &access, &modify)) throw win::last_error(path);
    FileTimes times;
    split(win::ticks_since_1970(access), times.access_seconds, times.access_nanoseconds);
    split(win::ticks_since_1970(modify), times.modify_seconds, times.modify_nanoseconds);
    return times;
}

void set_file_times(const std::string& path, const FileTimes& t) {
    win::Handle file = open_for(path, FILE_WRITE_ATTRIBUTES);
    const FILETIME access = win::file_time(t.access_seconds, t.access_nanoseconds);
    const FILETIME modify = win::file_time(t.modify_seconds, t.modify_nanoseconds);
    // The null creation time leaves that stamp unchanged on the file.
    if (!::SetFileTime(file.get(), nullptr, &access, &modify)) throw win::last_error(path);
}

}  // namespace veltmark::platform
