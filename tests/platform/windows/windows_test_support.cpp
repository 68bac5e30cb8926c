/*
 * Implements the helpers shared by the Windows tests. They take UTF-8 std::string and widen it at
 * each Windows call, so non-ASCII paths go through the wide API. File and folder helpers throw the
 * error built by win::last_error, naming the operation and the path. TempFolder creates a uniquely
 * named folder when constructed and removes it recursively when destroyed. echoed_arguments parses
 * the helper's length-prefixed echo output.
 */
#include "windows_test_support.h"

#include <filesystem>
#include <random>
#include <stdexcept>

#include "platform/windows/wide_text.h"

namespace veltmark::test {

namespace fs = std::filesystem;
namespace win = platform::win;

bool running_under_wine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool windows_can_be_made() {
    // A 1x1 STATIC window is made and destroyed at once; only whether creation succeeds matters.
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    if (!window) return false;
    ::DestroyWindow(window);
    return true;
}

std::string helper_path() {
    std::wstring self(MAX_PATH, L'\0');
    // The returned size is the count of characters written, and resize drops the rest.
    const DWORD size = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    self.resize(size);
    // The helper lives in the same folder as the test executable.
    return win::narrow(fs::path(self).parent_path().wstring()) + "\\platform_test_helper.exe";
}

TempFolder::TempFolder() {
    wchar_t base[MAX_PATH + 1];
    // The temp path comes back with a trailing backslash, and size excludes the null, so the
    // folder name is appended directly.
    const DWORD size = ::GetTempPathW(MAX_PATH + 1, base);
    if (size == 0) throw win::last_error("GetTempPathW");
    std::random_device random;
    // The random number keeps concurrent runs apart. make_folder fails on an existing folder, so a
    // name clash throws instead of sharing a folder.
    path_ =
        win::narrow(std::wstring(base, size)) + "veltmark t\xC3\xA9st " + std::to_string(random());
    make_folder(path_);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; anything that cannot be removed
    // stays behind.
    fs::remove_all(fs::path(win::widen(path_)), ec);
}

std::string read_whole_file(const std::string& path) {
    // Other readers may share the file, but writers are shut out while it is read.
    win::Handle file(::CreateFileW(win::widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    if (!file.valid()) throw win::last_error("read " + path);
    std::string out;
    char buffer[4096];
    DWORD got = 0;
    // The loop stops at end of file (got is 0) or on a read error, returning what was read so far.
    while (::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
        out.append(buffer, got);
    return out;
}

void write_whole_file(const std::string& path, const std::string& bytes) {
    // CREATE_ALWAYS truncates an existing file or creates a new one; share mode 0 keeps others out
    // meanwhile.
    win::Handle file(::CreateFileW(win::widen(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_ALWAYS, 0, nullptr));
    if (!file.valid()) throw win::last_error("write " + path);
    DWORD written = 0;
    // A short write counts as a failure, just like a failed call.
    if (!::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) ||
        written != bytes.size())
        throw win::last_error("write " + path);
}

void make_folder(const std::string& path) {
    // Only the last folder is created, so its parent must already exist.
    if (!::CreateDirectoryW(win::system_path(path).c_str(), nullptr))
        throw win::last_error("mkdir " + path);
}

// Each argument is stored as a decimal length, a colon, the bytes, and a one-character line end,
// so arguments may contain colons or newlines. For example, "3:abc\n" gives "abc": the colon is at
// 1, and the next entry starts at 1 + 1 + 3 + 1 = 6. A missing colon throws, and std::stoul throws
// on a non-numeric length.
std::vector<std::string> echoed_arguments(const std::string& file) {
    const std::string text = read_whole_file(file);
    std::vector<std::string> args;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t colon = text.find(':', at);
        if (colon == std::string::npos) throw std::runtime_error("bad echo output");
        const std::size_t length = std::stoul(text.substr(at, colon - at));
        args.push_back(text.substr(colon + 1, length));
        at = colon + 1 + length + 1;  // the line end
    }
    return args;
}

}  // namespace veltmark::test
