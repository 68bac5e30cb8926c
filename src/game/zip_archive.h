#pragma once
// Reading ZIP archives: the member names and a stream over each member.
#include <cstddef>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct zip;

namespace veltmark {

// The archive cannot be opened or a member cannot be read: libzip's text,
// with the archive's path.
class ZipError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ZipArchive {
  public:
    // Opens the archive for reading; throws ZipError.
    explicit ZipArchive(const std::string& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Every member's name in archive order, as stored: "/" between the
    // components, a trailing "/" on directory members.
    const std::vector<std::string>& names() const { return names_; }

    // The content of the member at that index, read as the stream is read. A
    // damaged member throws ZipError from the stream's reads. The stream must
    // not outlive the archive.
    std::unique_ptr<std::istream> open(std::size_t index) const;

  private:
    std::string path_;
    zip* archive_ = nullptr;
    std::vector<std::string> names_;
};

}  // namespace veltmark
