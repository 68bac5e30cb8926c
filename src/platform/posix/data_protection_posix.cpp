// AES-256-GCM with a per-user key file. Sealed bytes: nonce (12) | ciphertext | tag (16).
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/data_protection.h"

namespace veltmark::platform {

namespace {

// Sealed output is always NONCE_SIZE + TAG_SIZE bytes longer than the plain bytes.
constexpr size_t KEY_SIZE = 32;
constexpr size_t NONCE_SIZE = 12;
constexpr size_t TAG_SIZE = 16;

using Key = std::array<unsigned char, KEY_SIZE>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Every failure in this file surfaces as DataProtectionError.
[[noreturn]] void fail(const std::string& what) {
    throw DataProtectionError(what);
}

// Reads errno, so it must run before anything else can change it.
[[noreturn]] void fail_errno(const std::string& what, const std::string& path) {
    fail(what + " " + path + ": " + std::strerror(errno));
}

// Closes the descriptor on scope exit, including when fail throws; negative values are never
// closed.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Loops because write may store fewer bytes than asked or be interrupted; a zero-byte write counts
// as failure so the loop cannot spin.
bool write_all(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Writes a fresh key beside the final name and links it into place, so that a
// reader never sees a half-written key and a concurrent creator's key wins intact.
void create_key_file(const std::string& key_file) {
    namespace fs = std::filesystem;
    // Only a missing folder is created and set to owner-only access; an existing folder keeps its
    // permissions.
    fs::path parent = fs::path(key_file).parent_path();
    if (!parent.empty() && !fs::exists(parent)) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) fail("Cannot create the key folder " + parent.string() + ": " + ec.message());
        fs::permissions(parent, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    Key key;
    if (RAND_bytes(key.data(), KEY_SIZE) != 1) fail("No random bytes for a new key");

    // mkstemp replaces the trailing XXXXXX in place, so temp then holds the real temporary name.
    std::string temp = key_file + ".new-XXXXXX";
    int raw = ::mkstemp(temp.data());  // mode 0600
    if (raw < 0) fail_errno("Cannot create the key file", temp);
    Fd fd(raw);
    // fsync runs before linking so that the key's bytes are on disk before the final name can lead
    // to them.
    bool ok = ::fchmod(fd.get(), S_IRUSR | S_IWUSR) == 0 &&
              write_all(fd.get(), key.data(), KEY_SIZE) && ::fsync(fd.get()) == 0;
    // EEXIST means another process linked its key first: ok stays true and the caller's reopen
    // reads that key instead.
    if (ok && ::link(temp.c_str(), key_file.c_str()) != 0 && errno != EEXIST) ok = false;
    // unlink removes only the temporary name, and the linked key stays; errno is saved around it
    // so the failure message shows the real cause.
    int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    if (!ok) fail_errno("Cannot write the key file", key_file);
}

Key read_key_file(const std::string& key_file, bool create) {
    // O_NOFOLLOW refuses a symbolic link at the key's own path.
    int raw = ::open(key_file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // Only a missing file is created, and only when asked: unprotect_data passes false, so a
    // missing key makes it fail.
    if (raw < 0 && errno == ENOENT && create) {
        create_key_file(key_file);
        raw = ::open(key_file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (raw < 0) fail_errno("Cannot open the key file", key_file);
    Fd fd(raw);
    struct stat st {};
    // The checks run on the open descriptor, so they describe the very file read below, not
    // whatever the path may name later.
    if (::fstat(fd.get(), &st) != 0) fail_errno("Cannot inspect the key file", key_file);
    if (!S_ISREG(st.st_mode)) fail("The key file is no regular file: " + key_file);
    if (st.st_uid != ::geteuid()) fail("The key file belongs to another user: " + key_file);
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        fail("The key file is open to other users: " + key_file);
    // The key must be exactly 32 bytes, so shorter or longer files are refused.
    if (st.st_size != static_cast<off_t>(KEY_SIZE)) fail("The key file is damaged: " + key_file);
    Key key;
    size_t got = 0;
    // Loops over short and interrupted reads; reaching the end before 32 bytes is an error.
    while (got < KEY_SIZE) {
        ssize_t n = ::read(fd.get(), key.data() + got, KEY_SIZE - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail_errno("Cannot read the key file", key_file);
        got += static_cast<size_t>(n);
    }
    return key;
}

CipherCtx new_context() {
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) fail("Cannot create a cipher context");
    return ctx;
}

}  // namespace

std::string protect_data(std::string_view plain, const std::string& key_file) {
    Key key = read_key_file(key_file, true);
    // GCM adds no padding, so the ciphertext is as long as plain and the buffer is exactly nonce,
    // ciphertext and tag.
    std::string out(NONCE_SIZE + plain.size() + TAG_SIZE, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    auto* body = nonce + NONCE_SIZE;
    // Each call makes a fresh random nonce and stores it at the front of the output.
    if (RAND_bytes(nonce, NONCE_SIZE) != 1) fail("No random bytes for a nonce");

    CipherCtx ctx = new_context();
    int len = 0;
    int total = 0;
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), body, &len,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1)
        fail("Encryption failed");
    total = len;
    // The final step adds any bytes still held, so total ends at plain.size() and the tag lands
    // right after the ciphertext.
    if (EVP_EncryptFinal_ex(ctx.get(), body + total, &len) != 1) fail("Encryption failed");
    total += len;
    // The tag fills the last 16 bytes of the output.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TAG_SIZE, body + total) != 1)
        fail("Encryption failed");
    return out;
}

std::string unprotect_data(std::string_view sealed, const std::string& key_file) {
    // 28 bytes is the minimum, and an empty plaintext seals to exactly that.
    if (sealed.size() < NONCE_SIZE + TAG_SIZE) fail("The sealed data is too short");
    Key key = read_key_file(key_file, false);
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    const auto* body = nonce + NONCE_SIZE;
    // Example: 40 sealed bytes leave 12 bytes of ciphertext between the nonce and the tag.
    const size_t body_size = sealed.size() - NONCE_SIZE - TAG_SIZE;
    unsigned char tag[TAG_SIZE];
    std::memcpy(tag, body + body_size, TAG_SIZE);

    std::string out(body_size, '\0');
    auto* plain = reinterpret_cast<unsigned char*>(out.data());
    CipherCtx ctx = new_context();
    int len = 0;
    int total = 0;
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
        EVP_DecryptUpdate(ctx.get(), plain, &len, body, static_cast<int>(body_size)) != 1)
        fail("Decryption failed");
    total = len;
    // The expected tag must be set before the final step, which verifies it; on a mismatch the
    // decrypted bytes in out are discarded along with the exception.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TAG_SIZE, tag) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), plain + total, &len) != 1)
        fail("The sealed data was not made with this user's key or was altered");
    total += len;
    // Trims out to the byte count the cipher reported.
    out.resize(static_cast<size_t>(total));
    return out;
}

}  // namespace veltmark::platform
