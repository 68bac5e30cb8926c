/*
 * Keeps one SSH session with SFTP on top and offers the file operations publishing uses: reading,
 * replacing, uploading, listing, removing, renaming and hard-linking. connect builds the session,
 * checks the host key against the given known-hosts file, logs in by password and opens SFTP.
 * Every other operation needs that SFTP handle and throws without it. Each blocking libssh call
 * goes through answered, which arms the request deadline on the session's socket and turns an
 * expiry into RemoteTimeoutError. Writes go to a random temporary name and then replace the target
 * through the posix-rename extension, which exchange_extended sends as a raw SFTP packet.
 */
#include "publish/remote_connection.h"

#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <spdlog/spdlog.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <system_error>

#include "platform/open_flags.h"

namespace veltmark {

namespace {

// One size serves reads and writes; read_file keeps a buffer of this size on the stack.
constexpr std::size_t CHUNK = 32 * 1024;
// The SFTP protocol's numbers for an extended request, a status reply and the no-such-file status,
// used by exchange_extended.
constexpr std::uint8_t FXP_EXTENDED = 200;
constexpr std::uint8_t FXP_STATUS = 101;
constexpr std::uint32_t FX_NO_SUCH_FILE = 2;
// The flags are fetched once at start-up and combined in read_file and write_remote.
const platform::OpenFlags OPEN = platform::c_runtime_open_flags();

// Big-endian, as SFTP encodes integers: 5 becomes the bytes 00 00 00 05.
void put_u32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// An SFTP string is a four-byte length followed by the bytes, so "ab" becomes 00 00 00 02 'a' 'b'.
void put_text(std::string& out, const std::string& text) {
    put_u32(out, static_cast<std::uint32_t>(text.size()));
    out += text;
}

// Reads at offset at and advances it; a reply too short for four more bytes throws instead of
// reading past its end.
std::uint32_t get_u32(const std::string& in, std::size_t& at) {
    if (at + 4 > in.size()) throw RemoteError("SFTP: Truncated reply from the server");
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<std::uint8_t>(in[at + i]);
    at += 4;
    return value;
}

std::string get_text(const std::string& in, std::size_t& at) {
    const std::uint32_t length = get_u32(in, at);
    // The length prefix is checked against what remains, so a bad length cannot read past the
    // reply.
    if (at + length > in.size()) throw RemoteError("SFTP: Truncated reply from the server");
    std::string text = in.substr(at, length);
    at += length;
    return text;
}

// Lets a unique_ptr close an open remote file on every exit, throws included; write_remote
// releases it to close explicitly and check the result.
struct SftpFileCloser {
    void operator()(sftp_file file) const { sftp_close(file); }
};
using SftpFile = std::unique_ptr<sftp_file_struct, SftpFileCloser>;

// Gives the SHA-256 of the server key in hex for messages, or "?" when hashing or formatting
// fails; both libssh buffers are freed before returning.
std::string fingerprint_of(ssh_key key) {
    unsigned char* hash = nullptr;
    size_t length = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != 0) return "?";
    char* hex = ssh_get_hexa(hash, length);
    std::string text = hex ? hex : "?";
    ssh_string_free_char(hex);
    ssh_clean_pubkey_hash(&hash);
    return text;
}

}  // namespace

// Joins with exactly one slash: ("a", "/b") and ("a/", "b") both give "a/b", and ("a", "//b") also
// gives "a/b". With an empty first part the leading slashes stay, so ("", "/b") is "/b".
std::string remote_join(std::string_view first, std::string_view second) {
    std::string out(first);
    if (!out.empty() && out.back() != '/') out += '/';
    while (!second.empty() && second.front() == '/' && !out.empty()) second.remove_prefix(1);
    out += second;
    return out;
}

// Appends ".tmp" and ten random digits to the path; the generator is seeded once per thread.
std::string temporary_name(const std::string& path) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<int> digit(0, 9);
    std::string name = path + ".tmp";
    for (int i = 0; i < 10; ++i) name += static_cast<char>('0' + digit(random));
    return name;
}

// Index 0 gives "<path>_bak", and later indexes give "<path>_bak1", "<path>_bak2" and so on.
std::string backup_name(const std::string& path, int index) {
    return path + "_bak" + (index == 0 ? std::string() : std::to_string(index));
}

RemoteConection::RemoteConection(RemoteParams params, StepObserver observer)
    : params_(std::move(params)),
      observer_(std::move(observer)),
      deadline_(std::make_unique<RequestDeadline>(params_.request_timeout)) {
    // Connecting in the constructor means an object exists only once it is logged in with SFTP
    // open; otherwise the constructor throws.
    connect();
}

template <class Call>
auto RemoteConection::answered(const std::string& what, Call&& call) {
    const auto fail_if_expired = [&] {
        if (!deadline_->expired()) return;
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(deadline_->limit()).count();
        spdlog::error("RemoteConection: No answer from the server while {}", what);
        throw RemoteTimeoutError("The server " + params_.host + " did not answer within " +
                                 std::to_string(seconds) + " seconds while " + what +
                                 "; the connection was closed.");
    };
    // The deadline is armed on the session's socket before the call. The check after a successful
    // call still throws if the time ran out meanwhile, so a late result is never used.
    auto armed = deadline_->arm(static_cast<std::intptr_t>(ssh_get_fd(session_)));
    try {
        auto result = call();
        fail_if_expired();
        return result;
    } catch (const RemoteTimeoutError&) {
        throw;
    } catch (...) {
        // The shut-down socket's own failure says less than the time-out.
        fail_if_expired();
        throw;
    }
}

RemoteConection::~RemoteConection() {
    close();
}

void RemoteConection::connect() {
    // Any earlier session is closed first, so connect can also reconnect.
    close();
    session_ = ssh_new();
    if (!session_) throw RemoteError("RemoteConection: Cannot create an SSH session");
    try {
        const int port = params_.port;
        const long timeout = CONNECT_TIMEOUT_SECONDS;
        const int nodelay = 1;
        // With config processing off, the user's SSH config files cannot change the host, port or
        // user set here.
        const bool process_config = false;
        ssh_options_set(session_, SSH_OPTIONS_HOST, params_.host.c_str());
        ssh_options_set(session_, SSH_OPTIONS_USER, params_.username.c_str());
        ssh_options_set(session_, SSH_OPTIONS_PORT, &port);
        ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &timeout);
        ssh_options_set(session_, SSH_OPTIONS_NODELAY, &nodelay);
        ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &process_config);
        // Only the file handed in records the keys we trust.
        ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, params_.known_hosts_file.c_str());
        ssh_options_set(session_, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, params_.known_hosts_file.c_str());

        spdlog::info("RemoteConection.connect: Connecting to {}@{}...", params_.username,
                     params_.host);
        if (ssh_connect(session_) != SSH_OK) {
            const std::string text = ssh_get_error(session_);
            // Matches both "Timeout" and "timeout" in libssh's message; this only logs, and the
            // same RemoteError is thrown either way.
            if (text.find("imeout") != std::string::npos)
                spdlog::error("RemoteConection.connect: Connection timeout!");
            throw RemoteError(text);
        }

        ssh_key key = nullptr;
        if (ssh_get_server_publickey(session_, &key) != SSH_OK)
            throw RemoteError(ssh_get_error(session_));
        // The fingerprint is taken before the check so both host-key errors can show it; the key
        // is freed right after.
        const std::string fingerprint = fingerprint_of(key);
        ssh_key_free(key);
        // Only a recorded, matching key lets the login go ahead, so the password is never sent to
        // an unknown or changed host; an unrecorded key is not added to the file.
        switch (ssh_session_is_known_server(session_)) {
            case SSH_KNOWN_HOSTS_OK:
                break;
            case SSH_KNOWN_HOSTS_CHANGED:
            case SSH_KNOWN_HOSTS_OTHER:
                spdlog::info("RemoteConection: Changed key: {} {}", params_.host, fingerprint);
                throw HostKeyError("The host key of " + params_.host +
                                   " differs from the one recorded in " + params_.known_hosts_file +
                                   ": SHA256 " + fingerprint);
            case SSH_KNOWN_HOSTS_NOT_FOUND:
            case SSH_KNOWN_HOSTS_UNKNOWN:
                spdlog::info("RemoteConection: Missing key: {} {}", params_.host, fingerprint);
                throw HostKeyError("The host key of " + params_.host + " is not recorded in " +
                                   params_.known_hosts_file + ": SHA256 " + fingerprint);
            default:
                throw RemoteError(ssh_get_error(session_));
        }

        if (answered("logging in", [&] {
                return ssh_userauth_password(session_, nullptr, params_.password.c_str());
            }) != SSH_AUTH_SUCCESS)
            throw RemoteError("Authentication failed for " + params_.username + "@" + params_.host +
                              ": " + ssh_get_error(session_));

        spdlog::info("RemoteConection.connect: Opening SFTP connection.");
        sftp_session sftp = answered("opening SFTP", [&] { return sftp_new(session_); });
        if (!sftp) throw RemoteError(ssh_get_error(session_));
        // A failed init frees the SFTP handle here, because sftp_ is not yet set and the catch
        // below would not free it.
        if (answered("opening SFTP", [&] { return sftp_init(sftp); }) != SSH_OK) {
            const std::string text = ssh_get_error(session_);
            sftp_free(sftp);
            throw RemoteError(text);
        }
        sftp_ = sftp;
        spdlog::info("RemoteConection.connect: All done!");
    } catch (...) {
        if (sftp_) sftp_free(sftp_);
        sftp_ = nullptr;
        ssh_disconnect(session_);
        ssh_free(session_);
        session_ = nullptr;
        throw;
    }
}

// Frees SFTP before the session it runs on; once session_ is null, a second call does nothing.
void RemoteConection::close() {
    if (!session_) return;
    spdlog::info("RemoteConection.close: Closing the connection.");
    if (sftp_) sftp_free(sftp_);
    sftp_ = nullptr;
    ssh_disconnect(session_);
    ssh_free(session_);
    session_ = nullptr;
}

// Every change passes through here: it refuses when not connected and tells the observer before
// the request is sent.
void RemoteConection::step(std::string_view request, const std::string& path) const {
    if (!sftp_) throw RemoteError("RemoteConection: Not connected");
    if (observer_) observer_(request, path);
}

// Only the SFTP no-such-file status becomes RemoteNotFoundError, which save_file catches for
// absent backups; every other failure is RemoteError.
void RemoteConection::fail_sftp(const std::string& what) const {
    const int code = sftp_ ? sftp_get_error(sftp_) : 0;
    const std::string text = what + ": " + (session_ ? ssh_get_error(session_) : "not connected");
    if (code == SSH_FX_NO_SUCH_FILE) throw RemoteNotFoundError(text);
    throw RemoteError(text);
}

std::string RemoteConection::read_file(const std::string& path, std::size_t max_bytes) {
    spdlog::info("RemoteConection.read_file: Reading file {}", path);
    if (!sftp_) throw RemoteError("RemoteConection: Not connected");
    const std::string what = "reading " + path;
    SftpFile file(
        answered(what, [&] { return sftp_open(sftp_, path.c_str(), OPEN.read_only, 0); }));
    if (!file) fail_sftp("Cannot open " + path);
    std::string content;
    std::array<char, CHUNK> buffer;
    for (;;) {
        const ssize_t got =
            answered(what, [&] { return sftp_read(file.get(), buffer.data(), buffer.size()); });
        if (got < 0) fail_sftp("Cannot read " + path);
        if (got == 0) break;
        // The comparison is written as a subtraction so the sum cannot overflow, and content never
        // exceeds max_bytes: with a maximum of 100, 90 bytes held and 20 more read, 20 > 10
        // throws.
        if (static_cast<std::size_t>(got) > max_bytes - content.size())
            throw RemoteFileTooLargeError(path + " on the server is larger than " +
                                          std::to_string(max_bytes) + " bytes");
        content.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return content;
}

// next_chunk fills the chunk and returns false when nothing is left; a short write counts as a
// failure.
void RemoteConection::write_remote(const std::string& path,
                                   const std::function<bool(std::string&)>& next_chunk) {
    const std::string what = "writing " + path;
    SftpFile file(answered(what, [&] {
        return sftp_open(sftp_, path.c_str(), OPEN.write_only | OPEN.create | OPEN.truncate, 0644);
    }));
    if (!file) fail_sftp("Cannot create " + path);
    std::string chunk;
    while (next_chunk(chunk)) {
        const ssize_t written =
            answered(what, [&] { return sftp_write(file.get(), chunk.data(), chunk.size()); });
        if (written != static_cast<ssize_t>(chunk.size())) fail_sftp("Cannot write " + path);
    }
    // release hands the handle to sftp_close so the deleter does not close it a second time, and a
    // failed close is reported rather than ignored.
    if (answered(what, [&] { return sftp_close(file.release()); }) != SSH_OK)
        fail_sftp("Cannot close " + path);
}

void RemoteConection::save_file(const std::string& path, std::string_view content, int backups) {
    const std::string temporary = temporary_name(path);
    spdlog::info("RemoteConection.save_file: Saving data to {} using temporary name {}", path,
                 temporary);
    step("write", temporary);
    std::size_t at = 0;
    write_remote(temporary, [&](std::string& chunk) {
        if (at >= content.size()) return false;
        chunk.assign(content.substr(at, CHUNK));
        at += chunk.size();
        return true;
    });
    // With backups = 3: _bak1 moves to _bak2 and _bak to _bak1; _bak is then removed and made a
    // hard link to the current file, so after the rename the old content survives as _bak. Missing
    // backups and a missing file are skipped.
    if (backups > 0) {
        for (int i = backups - 1; i >= 1; --i) {
            try {
                rename_overwrite(backup_name(path, i - 1), backup_name(path, i));
            } catch (const RemoteNotFoundError&) {
            }
        }
        // The newest backup is a second name of the current file, so the path
        // never goes missing while the new content moves in.
        try {
            remove_file(backup_name(path, 0));
        } catch (const RemoteNotFoundError&) {
        }
        try {
            hard_link(path, backup_name(path, 0));
        } catch (const RemoteNotFoundError&) {
        }
    }
    // The rename replaces path in one step, so readers see either the old content or the new.
    rename_overwrite(temporary, path);
    spdlog::info("RemoteConection.save_file: Saved.");
}

void RemoteConection::put_file(const std::string& local_path, const std::string& path) {
    const std::string temporary = temporary_name(path);
    spdlog::info("RemoteConection.put_file: Saving local file {} to {} using temporary name {}",
                 local_path, path, temporary);
    std::ifstream in(local_path, std::ios::binary);
    // A missing or unreadable local file fails before anything is sent.
    if (!in) throw std::system_error(errno, std::generic_category(), local_path);
    std::uint64_t local_size = 0;
    step("upload", temporary);
    write_remote(temporary, [&](std::string& chunk) {
        chunk.resize(CHUNK);
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // gcount gives the bytes actually read; the last chunk may be short, and the empty chunk
        // after it ends the loop.
        chunk.resize(static_cast<std::size_t>(in.gcount()));
        if (in.bad()) throw std::system_error(errno, std::generic_category(), local_path);
        local_size += chunk.size();
        return !chunk.empty();
    });
    step("stat", temporary);
    // The server's size must equal the bytes sent before the temporary file replaces the target.
    if (file_size(temporary) != local_size) throw UploadSizeError(UPLOAD_SIZE_TEXT);
    rename_overwrite(temporary, path);
    spdlog::info("RemoteConection.put_file: Saved.");
}

std::uint64_t RemoteConection::file_size(const std::string& path) {
    if (!sftp_) throw RemoteError("RemoteConection: Not connected");
    sftp_attributes attributes =
        answered("looking at " + path, [&] { return sftp_stat(sftp_, path.c_str()); });
    if (!attributes) fail_sftp("Cannot stat " + path);
    const std::uint64_t size = attributes->size;
    sftp_attributes_free(attributes);
    return size;
}

std::vector<std::string> RemoteConection::list_files(const std::string& directory) {
    if (!sftp_) throw RemoteError("RemoteConection: Not connected");
    const std::string what = "listing " + directory;
    sftp_dir dir = answered(what, [&] { return sftp_opendir(sftp_, directory.c_str()); });
    if (!dir) fail_sftp("Cannot list " + directory);
    std::vector<std::string> names;
    // The loop reads entries until sftp_readdir returns null; ".", ".." and nameless entries are
    // dropped.
    while (sftp_attributes entry = answered(what, [&] { return sftp_readdir(sftp_, dir); })) {
        const std::string name = entry->name ? entry->name : "";
        sftp_attributes_free(entry);
        if (name != "." && name != ".." && !name.empty()) names.push_back(name);
    }
    // A null entry also ends the loop on an error, so end-of-directory is checked to tell a
    // complete listing from a failed one; the directory is closed in both cases.
    const bool complete = sftp_dir_eof(dir);
    answered(what, [&] { return sftp_closedir(dir); });
    if (!complete) fail_sftp("Cannot list " + directory);
    return names;
}

void RemoteConection::remove_file(const std::string& path) {
    spdlog::info("RemoteConection.remove_file: Removing {}", path);
    step("remove", path);
    if (answered("removing " + path, [&] { return sftp_unlink(sftp_, path.c_str()); }) != SSH_OK)
        fail_sftp("Cannot remove " + path);
    spdlog::info("RemoteConection.remove_file: Removed.");
}

// Unlike a plain SFTP rename, the posix-rename extension replaces an existing new_path.
void RemoteConection::rename_overwrite(const std::string& old_path, const std::string& new_path) {
    spdlog::info("RemoteConection.rename_overwrite: Moving file {} to {}", old_path, new_path);
    step("rename", old_path);
    extended_request("posix-rename@openssh.com", old_path, new_path);
    spdlog::info("RemoteConection.rename_overwrite: Done");
}

void RemoteConection::hard_link(const std::string& existing_path, const std::string& new_path) {
    step("link", existing_path);
    extended_request("hardlink@openssh.com", existing_path, new_path);
}

void RemoteConection::extended_request(const char* name, const std::string& first,
                                       const std::string& second) {
    // The server must advertise the extension at version "1"; otherwise nothing is sent.
    if (sftp_extension_supported(sftp_, name, "1") != 1)
        throw RemoteError(std::string("The SFTP server does not support ") + name);
    // The raw exchange runs under the same deadline as other calls; the 0 is returned only because
    // answered needs a value to pass back.
    answered(std::string(name) + " " + first, [&] {
        exchange_extended(name, first, second);
        return 0;
    });
}

void RemoteConection::exchange_extended(const char* name, const std::string& first,
                                        const std::string& second) {
    // libssh 0.10 has no call for these requests: with no other request in
    // flight, the packet goes out on the channel and its status comes back
    // as the next packet.
    const std::uint32_t id = ++sftp_->id_counter;
    // The payload is type byte 200, the id, then name, first and second as SFTP strings. Renaming
    // "a" to "b" gives 1 + 4 + (4+24) + (4+1) + (4+1) = 43 bytes, and the length prefix makes the
    // packet 47.
    std::string payload;
    payload.push_back(static_cast<char>(FXP_EXTENDED));
    put_u32(payload, id);
    put_text(payload, name);
    put_text(payload, first);
    put_text(payload, second);
    std::string packet;
    put_u32(packet, static_cast<std::uint32_t>(payload.size()));
    packet += payload;
    // A partial write counts as a failure.
    if (ssh_channel_write(sftp_->channel, packet.data(), static_cast<uint32_t>(packet.size())) !=
        static_cast<int>(packet.size()))
        throw RemoteError(std::string(name) + ": " + ssh_get_error(session_));

    // ssh_channel_read may return fewer bytes than asked, so this loops until count bytes arrive;
    // zero or a negative value means the channel closed or failed.
    auto read_exactly = [&](std::size_t count) {
        std::string bytes(count, '\0');
        std::size_t got = 0;
        while (got < count) {
            const int n = ssh_channel_read(sftp_->channel, bytes.data() + got,
                                           static_cast<uint32_t>(count - got), 0);
            if (n <= 0)
                throw RemoteError(std::string(name) +
                                  ": The connection was closed: " + ssh_get_error(session_));
            got += static_cast<std::size_t>(n);
        }
        return bytes;
    };
    std::size_t at = 0;
    const std::uint32_t length = get_u32(read_exactly(4), at);
    // A status reply needs at least a type byte and an id, and lengths over 256 KiB are refused
    // before anything is allocated.
    if (length < 5 || length > 256 * 1024) throw RemoteError("SFTP: Bad reply length");
    const std::string reply = read_exactly(length);
    // Offset 1 skips the type byte, which is read directly below.
    at = 1;
    const auto type = static_cast<std::uint8_t>(reply[0]);
    const std::uint32_t reply_id = get_u32(reply, at);
    // Anything other than a status reply for this id means the stream is out of step.
    if (type != FXP_STATUS || reply_id != id)
        throw RemoteError(std::string(name) + ": Unexpected reply from the server");
    const std::uint32_t status = get_u32(reply, at);
    // Status 0 is success, and its message is not read.
    if (status == 0) return;
    const std::string message = get_text(reply, at);
    const std::string text =
        std::string("SFTP server: ") + message + " (" + name + " " + first + " " + second + ")";
    if (status == FX_NO_SUCH_FILE) throw RemoteNotFoundError(text);
    throw RemoteError(text);
}

}  // namespace veltmark
