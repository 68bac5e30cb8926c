#pragma once
// The Win32 boundary: UTF-8 inside the program, UTF-16 for the system, and
// the system's errors as std::system_error. Only files of this folder include it.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>
#include <system_error>

namespace veltmark::platform::win {

// Invalid input becomes U+FFFD rather than failing.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The path for a wide-character call: an absolute path near or past MAX_PATH
// is made whole (slashes, "..") and gets the \\?\ prefix (\\?\UNC\ for a share).
std::wstring system_path(const std::string& path);

// The system's text for an error number, without the trailing line end.
std::string error_text(DWORD error);

// The error number in std::system_category(), with the system's text after what.
std::system_error system_error(DWORD error, const std::string& what);
// The same for GetLastError().
std::system_error last_error(const std::string& what);

// Closes a handle when it goes; INVALID_HANDLE_VALUE and null are no handles.
class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(other.release()) {}
    Handle& operator=(Handle&& other) noexcept;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle();

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE release() noexcept;

  private:
    HANDLE handle_ = nullptr;
};

}  // namespace veltmark::platform::win
