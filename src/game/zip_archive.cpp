/*
 * Wraps libzip for read-only access. The constructor opens the archive and copies every member
 * name, and open hands out an istream whose buffer pulls the member through zip_fread in
 * 32768-byte blocks. libzip failures become ZipError carrying the archive path and, for member
 * reads, the member name.
 */
#include "game/zip_archive.h"

#include <zip.h>

#include <array>
#include <streambuf>

#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

// Turns a zip_open error code into libzip's message; the zip_error_t is finalised after its text
// is copied.
std::string error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Reads one member block by block through libzip, which inflates it and
// checks its CRC at the end.
class MemberBuffer : public std::streambuf {
  public:
    MemberBuffer(zip_file_t* file, std::string where) : file_(file), where_(std::move(where)) {}
    ~MemberBuffer() override { zip_fclose(file_); }

  protected:
    int_type underflow() override {
        const zip_int64_t n = zip_fread(file_, block_.data(), block_.size());
        // zip_fread returns the byte count, 0 at the end and a negative value on failure, such as
        // the CRC check after the last block.
        if (n < 0) throw ZipError(where_ + ": " + zip_error_strerror(zip_file_get_error(file_)));
        if (n == 0) return traits_type::eof();
        setg(block_.data(), block_.data(), block_.data() + n);
        return traits_type::to_int_type(block_[0]);
    }

  private:
    zip_file_t* file_;
    std::string where_;
    std::array<char, 32768> block_{};
};

class MemberStream : public std::istream {
  public:
    // The istream base is built before buffer_, so it starts with no buffer and the member buffer
    // is attached in the body.
    MemberStream(zip_file_t* file, std::string where)
        : std::istream(nullptr), buffer_(file, std::move(where)) {
        rdbuf(&buffer_);
        // A read failure reaches the reader as the ZipError itself.
        exceptions(std::ios::badbit);
    }

  private:
    MemberBuffer buffer_;
};

}  // namespace

ZipArchive::ZipArchive(const std::string& path) : path_(path) {
    int code = 0;
    archive_ = zip_open(u_to_fs(path).c_str(), ZIP_RDONLY, &code);
    if (!archive_) throw ZipError("Cannot read the archive " + path + ": " + error_text(code));
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0);
        if (!name) {
            const std::string text = zip_strerror(archive_);
            // The destructor does not run for a throwing constructor, so the opened archive is
            // discarded here.
            zip_discard(archive_);
            throw ZipError("Cannot read the archive " + path + ": " + text);
        }
        names_.emplace_back(name);
    }
}

ZipArchive::~ZipArchive() {
    zip_discard(archive_);
}

std::unique_ptr<std::istream> ZipArchive::open(std::size_t index) const {
    const std::string where = path_ + ": " + names_.at(index);
    zip_file_t* file = zip_fopen_index(archive_, index, 0);
    if (!file) throw ZipError(where + ": " + zip_strerror(archive_));
    return std::make_unique<MemberStream>(file, where);
}

}  // namespace veltmark
