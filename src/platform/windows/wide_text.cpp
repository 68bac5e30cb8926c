#include "platform/windows/wide_text.h"

namespace veltmark::platform::win {

// Two calls: the first, with no buffer, yields the UTF-16 unit count, and the second fills a
// string of that size. Empty input returns early because the API treats a zero length as an error.
std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), units);
    return out;
}

// Same two-call pattern as widen: first the byte count, then the conversion.
std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), bytes, nullptr, nullptr);
    return out;
}

// A path is changed only from MAX_PATH - 12 = 248 units up. Example: a 250-unit "C:\a\..\b\f" is
// resolved to "C:\b\f" and returned as "\\?\C:\b\f"; "\\srv\sh\f" becomes "\\?\UNC\srv\sh\f",
// since substr(2) drops the two leading slashes.
std::wstring system_path(const std::string& path) {
    std::wstring wide = widen(path);
    // CreateDirectoryW's limit is the lowest: room for an 8.3 name is kept.
    if (wide.size() < MAX_PATH - 12 || wide.starts_with(L"\\\\?\\")) return wide;
    const bool drive = wide.size() > 2 && wide[1] == L':' && (wide[2] == L'\\' || wide[2] == L'/');
    // Index 2 is safe here because the path has at least 248 units; "\\.\" and "\\?\" forms are
    // not treated as shares.
    const bool share = (wide.starts_with(L"\\\\") || wide.starts_with(L"//")) && wide[2] != L'.' &&
                       wide[2] != L'?';
    if (!drive && !share) return wide;  // relative: the system resolves it, within its own limit
    // The prefix switches the system's clean-up off: slashes and ".." are resolved first.
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    // If either call fails, or the path does not fit the buffer, the path is left as it was.
    if (size == 0) return wide;
    std::wstring full(size, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (written == 0 || written >= size) return wide;
    full.resize(written);
    if (drive) return L"\\\\?\\" + full;
    return L"\\\\?\\UNC\\" + full.substr(2);
}

std::string error_text(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // length is 0 when FormatMessageW fails, so the text stays empty and the numeric fallback is
    // used.
    std::wstring text(buffer ? buffer : L"", length);
    if (buffer) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    if (text.empty()) return "error " + std::to_string(error);
    return narrow(text);
}

std::system_error system_error(DWORD error, const std::string& what) {
    return std::system_error(static_cast<int>(error), std::system_category(),
                             what + ": " + error_text(error));
}

std::system_error last_error(const std::string& what) {
    return system_error(::GetLastError(), what);
}

// A self-move does nothing; otherwise the own handle is closed before the other's handle is taken.
Handle& Handle::operator=(Handle&& other) noexcept {
    if (this != &other) {
        if (valid()) ::CloseHandle(handle_);
        handle_ = other.release();
    }
    return *this;
}

Handle::~Handle() {
    if (valid()) ::CloseHandle(handle_);
}

// Leaves this Handle empty, so its destructor closes nothing.
HANDLE Handle::release() noexcept {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
}

}  // namespace veltmark::platform::win
