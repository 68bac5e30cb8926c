/*
 * Computes OpenSSL digests of a stream's remaining content, reading it block by block.
 * digest_by_name maps an algorithm name to an EVP_MD, and Digest owns the EVP_MD_CTX, feeding
 * blocks into it and turning the result into raw bytes or lower-case hex. The path overload opens
 * the file and delegates to the stream overload, and sha1 fixes the algorithm and the raw form.
 */
#include "utils/file_hashing.h"

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace veltmark {

namespace {

const EVP_MD* digest_by_name(std::string_view name) {
    if (name == "md5") return EVP_md5();
    if (name == "sha1") return EVP_sha1();
    if (name == "sha224") return EVP_sha224();
    if (name == "sha256") return EVP_sha256();
    if (name == "sha384") return EVP_sha384();
    if (name == "sha512") return EVP_sha512();
    throw std::invalid_argument("hash_for_file: Unsupported hash algorithm: " + std::string(name));
}

// Frees its context through Free on every way out, including a throw from update or finish.
class Digest {
  public:
    explicit Digest(const EVP_MD* md) : ctx_(EVP_MD_CTX_new()) {
        if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), md, nullptr) != 1)
            throw std::runtime_error("hash_for_file: Cannot start the digest");
    }
    void update(const char* data, std::size_t size) {
        if (EVP_DigestUpdate(ctx_.get(), data, size) != 1)
            throw std::runtime_error("hash_for_file: Digest update failed");
    }
    std::string finish(DigestForm form) {
        // Sized for the largest digest OpenSSL can produce; size then gives the real length, for
        // example 20 for sha1.
        std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(ctx_.get(), out.data(), &size) != 1)
            throw std::runtime_error("hash_for_file: Digest failed");
        std::string raw(reinterpret_cast<const char*>(out.data()), size);
        return form == DigestForm::raw ? raw : to_hex(raw);
    }

  private:
    struct Free {
        void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> ctx_;
};

}  // namespace

std::string to_hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // Iterating as unsigned char keeps bytes of 0x80 and above from going negative in the shift;
    // 0xAB gives "ab".
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 0x0F];
    }
    return hex;
}

std::string hash_for_file(std::istream& file, std::string_view algorithm, std::size_t block_size,
                          DigestForm form) {
    Digest digest(digest_by_name(algorithm));
    // A block size of 0 falls back to HASH_BLOCK_SIZE instead of making an empty buffer.
    std::vector<char> block(block_size ? block_size : HASH_BLOCK_SIZE);
    // A read that hits the end fails but still sets gcount, so the last partial block is hashed.
    // For example, 70000 bytes in 32768-byte blocks are hashed as 32768, 32768 and then 4464
    // bytes.
    while (file.read(block.data(), static_cast<std::streamsize>(block.size())) ||
           file.gcount() > 0) {
        digest.update(block.data(), static_cast<std::size_t>(file.gcount()));
        if (file.eof()) break;
    }
    // bad() separates a real read error from the ordinary end-of-file failure that ends the loop.
    if (file.bad())
        throw std::system_error(std::make_error_code(std::errc::io_error),
                                "hash_for_file: Read failed");
    return digest.finish(form);
}

std::string hash_for_file(const std::string& path, std::string_view algorithm,
                          std::size_t block_size, DigestForm form) {
    // Checked first so that an unknown name throws invalid_argument even when the file is also
    // missing.
    digest_by_name(algorithm);
    // Cleared so that a stale errno is not reported. If the open fails without setting errno, EIO
    // stands in.
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        const int error = errno ? errno : EIO;
        throw std::system_error(error, std::generic_category(),
                                "hash_for_file: Cannot open " + path);
    }
    return hash_for_file(file, algorithm, block_size, form);
}

std::string sha1(std::istream& file) {
    return hash_for_file(file, "sha1", HASH_BLOCK_SIZE, DigestForm::raw);
}

std::string sha1(const std::string& path) {
    return hash_for_file(path, "sha1", HASH_BLOCK_SIZE, DigestForm::raw);
}

}  // namespace veltmark
