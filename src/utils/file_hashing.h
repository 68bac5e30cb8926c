#pragma once
// Digests of a file's content, read in blocks so that no file is ever held in
// memory whole.
#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

namespace veltmark {

enum class DigestForm { hex, raw };

inline constexpr std::size_t HASH_BLOCK_SIZE = 32768;

// Hashes what the stream holds from its current position to its end; the
// stream stays open. algorithm is one of "md5", "sha1", "sha224", "sha256",
// "sha384", "sha512"; another name throws std::invalid_argument naming it.
// A read error throws std::system_error.
std::string hash_for_file(std::istream& file, std::string_view algorithm = "md5",
                          std::size_t block_size = HASH_BLOCK_SIZE,
                          DigestForm form = DigestForm::hex);

// Opens the file for binary reading and closes it afterwards. A file that
// cannot be opened or read throws std::system_error.
std::string hash_for_file(const std::string& path, std::string_view algorithm = "md5",
                          std::size_t block_size = HASH_BLOCK_SIZE,
                          DigestForm form = DigestForm::hex);

// The raw 20-byte SHA-1 digest of the content.
std::string sha1(std::istream& file);
std::string sha1(const std::string& path);

// Lower-case hexadecimal text of raw digest bytes.
std::string to_hex(std::string_view bytes);

}  // namespace veltmark
