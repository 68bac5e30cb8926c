#pragma once
// Shared pieces of the Windows platform tests: Wine detection, the helper
// program beside the tests, temporary folders and whole-file reads.
#include <string>
#include <vector>

namespace veltmark::test {

// Wine exports wine_get_version from its ntdll; Windows does not.
bool running_under_wine();

// Whether this process can make windows: Wine without a display cannot. The
// tests that need one skip then, and tools/test-windows.sh runs them again
// under Xvfb.
bool windows_can_be_made();

// The helper program built beside the test executable.
std::string helper_path();

// A new folder under the user's temporary folder (its name not plain ASCII),
// removed with what it holds when the object goes.
class TempFolder {
  public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::string& path() const { return path_; }
    // The path of name inside the folder (joined with a backslash).
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

  private:
    std::string path_;
};

std::string read_whole_file(const std::string& path);
void write_whole_file(const std::string& path, const std::string& bytes);
void make_folder(const std::string& path);

// The helper's echo output turned back into the arguments it received.
std::vector<std::string> echoed_arguments(const std::string& file);

}  // namespace veltmark::test
