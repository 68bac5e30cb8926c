/*
 * Starts a private OpenSSH sshd for SFTP tests and controls the processes below it. The
 * constructor runs in a fixed order: it agrees on the machine-wide password, makes sure the test
 * user has it, prepares a user-owned root folder and a fresh host key, writes a config and a
 * known-hosts line for a free port, then starts sshd in the foreground and polls until the port
 * accepts. Processes are found by walking `/proc` for parent links; this serves three purposes:
 * killing the tree on destruction, pausing with SIGSTOP, and cutting connections with SIGKILL.
 * Files put below the root are chowned to the test user so its sessions can use them.
 */
#include "support/sshd_server.h"

#include <crypt.h>
#include <fcntl.h>
#include <openssl/sha.h>
#include <pwd.h>
#include <shadow.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "demo/ports.h"
#include "utils/base64.h"

namespace veltmark::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* SSHD = "/usr/sbin/sshd";
constexpr const char* PASSWORD_FILE = "/var/lib/veltmark-tests/sftp-password";

// Draws 20 characters from a 56-character alphabet, so `% 56` can pick any of them.
std::string random_password() {
    std::random_device random;
    const char* alphabet = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string out;
    for (int i = 0; i < 20; ++i) out += alphabet[random() % 56];
    return out;
}

// The machine's test password, made once; concurrent tests agree on it.
std::string machine_password() {
    // The folder is limited to its owner, so the password file inside is readable only by root, as
    // the constructor runs as root.
    fs::create_directories(fs::path(PASSWORD_FILE).parent_path());
    fs::permissions(fs::path(PASSWORD_FILE).parent_path(), fs::perms::owner_all);
    // `O_EXCL` makes exactly one process the creator; every other concurrent test falls through to
    // reading what that one writes.
    const int fd = ::open(PASSWORD_FILE, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        const std::string made = random_password();
        const bool ok = ::write(fd, made.data(), made.size()) == static_cast<ssize_t>(made.size());
        ::close(fd);
        if (!ok) throw std::runtime_error("Cannot write the test password");
        return made;
    }
    // The creator may not have written yet, so an empty read is retried up to 50 times, 20 ms
    // apart, about one second in all.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const std::string kept = read_file(PASSWORD_FILE);
        if (!kept.empty()) return kept;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("The test password file stays empty");
}

// Hashes the candidate with the stored shadow hash as its setting, so the same algorithm and salt
// are used; equal output means the password is already set.
bool password_matches(const std::string& password) {
    const spwd* entry = getspnam(SshdServer::USER);
    if (!entry || !entry->sp_pwdp) return false;
    crypt_data data{};
    const char* hashed = crypt_r(password.c_str(), entry->sp_pwdp, &data);
    return hashed && std::string(hashed) == entry->sp_pwdp;
}

// Runs an account tool, retrying while another test holds the account files' lock.
void run_account_tool(const std::vector<std::string>& argv, int tolerated_code = -1000) {
    ProcessResult last;
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Waits 50 ms between tries. The default tolerated code is one that an exit status in
        // 0–255 never equals, so by default only 0 stops the retries early.
        last = run_process(argv);
        if (last.exit_code == 0 || last.exit_code == tolerated_code) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // After 50 failed tries the error carries the last attempt's stderr.
    throw std::runtime_error(argv[0] + " failed: " + last.err);
}

void ensure_test_user(const std::string& password) {
    if (!getpwnam(SshdServer::USER))
        // 9: made meanwhile by another test.
        run_account_tool({"/usr/sbin/useradd", "--system", "--no-create-home", "--home-dir", "/",
                          "--shell", "/usr/sbin/nologin", SshdServer::USER},
                         9);
    // Skipping a matching password avoids rewriting the account files on every run.
    if (password_matches(password)) return;
    // The password goes in on stdin; `-6` asks openssl for a SHA-512 crypt hash, which ends in a
    // line break that is trimmed below.
    const ProcessResult hashed =
        run_process({"/usr/bin/openssl", "passwd", "-6", "-stdin"}, {}, password);
    std::string hash = hashed.out;
    while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();
    if (hashed.exit_code != 0 || hash.empty())
        throw std::runtime_error("openssl passwd failed: " + hashed.err);
    run_account_tool({"/usr/sbin/usermod", "-p", hash, SshdServer::USER});
}

// Scans every numeric `/proc` entry and reads its parent id from `stat`.
std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> out;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...
        const auto close_paren = line.rfind(')');
        if (close_paren == std::string::npos) continue;
        std::istringstream rest(line.substr(close_paren + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) out.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return out;
}

// Descends before killing, because once a child dies its own children are reparented and can no
// longer be found through it.
void kill_descendants(pid_t parent) {
    for (pid_t child : children_of(parent)) {
        kill_descendants(child);
        ::kill(child, SIGKILL);
    }
}

// sshd sessions run as the test user, which can only write into paths it owns.
void hand_over(const fs::path& path) {
    const passwd* user = getpwnam(SshdServer::USER);
    if (!user || ::chown(path.c_str(), user->pw_uid, user->pw_gid) != 0)
        throw std::runtime_error("Cannot hand " + path.string() + " to the test user");
}

}  // namespace

std::optional<std::string> SshdServer::unavailable_reason() {
    if (geteuid() != 0) return "sshd with password logins needs root (CI runs as root)";
    if (::access(SSHD, X_OK) != 0) return "no /usr/sbin/sshd";
    return std::nullopt;
}

// A failure at any step throws, and no sshd is left running because it is started last.
SshdServer::SshdServer() {
    password_ = machine_password();
    ensure_test_user(password_);
    // sshd expects this run directory to exist before it starts.
    fs::create_directories("/run/sshd");

    root_ = dir_ / "server";
    fs::create_directories(root_);
    hand_over(root_);
    // The test user must reach the folder through the temporary folder.
    fs::permissions(dir_.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);

    // Generates an ed25519 host key without a passphrase, so sshd can load it unattended.
    const fs::path key = dir_ / "host_key";
    const ProcessResult keygen =
        run_process({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key.string()});
    if (keygen.exit_code != 0) throw std::runtime_error("ssh-keygen failed: " + keygen.err);
    std::istringstream pub(read_file(key.string() + ".pub"));
    std::string type;
    // A `.pub` line reads "type base64 comment"; only the first two words are kept.
    pub >> type >> host_key_blob_;

    port_ = demo::free_tcp_port();
    // The "[host]:port" form is how known-hosts files name a server on a non-default port.
    write_file(dir_ / "known_hosts",
               "[127.0.0.1]:" + std::to_string(port_) + " ssh-ed25519 " + host_key_blob_ + "\n");
    std::ostringstream config;
    config << "Port " << port_ << "\n"
           << "ListenAddress 127.0.0.1\n"
           << "HostKey " << key.string() << "\n"
           << "PidFile none\n"
           << "UsePAM no\n"
           << "PasswordAuthentication yes\n"
           << "KbdInteractiveAuthentication no\n"
           << "PubkeyAuthentication no\n"
           << "AuthorizedKeysFile none\n"
           << "PermitRootLogin no\n"
           << "AllowUsers " << USER << "\n"
           << "StrictModes no\n"
           << "MaxStartups 100\n"
           << "Subsystem sftp internal-sftp\n";
    write_file(dir_ / "sshd_config", config.str());
    // `-D` keeps sshd in the foreground, so the process held here is the listener whose children
    // serve the connections. `-E` sends its log to a file, which is shown if the start fails.
    sshd_ = std::make_unique<RunningProcess>(std::vector<std::string>{
        SSHD, "-D", "-f", (dir_ / "sshd_config").string(), "-E", (dir_ / "sshd.log").string()});
    // Polls up to 200 times, 25 ms apart, about five seconds in all.
    for (int attempt = 0; attempt < 200 && !demo::tcp_port_accepts(port_); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (!demo::tcp_port_accepts(port_))
        throw std::runtime_error("sshd did not start: " + read_file(dir_ / "sshd.log"));
}

SshdServer::~SshdServer() {
    if (sshd_) {
        // The session processes are killed first, from the deepest up, so none is left behind once
        // the listener is gone.
        kill_descendants(sshd_->pid());
        sshd_.reset();
    }
}

// Parent folders are made first through `put_folder`, so each new level is owned by the test user
// and not left to `write_file`, which would create them as root.
fs::path SshdServer::put(const std::string& relative, const std::string& bytes) {
    const fs::path file = root_ / relative;
    put_folder(fs::path(relative).parent_path().string());
    write_file(file, bytes);
    hand_over(file);
    return file;
}

// A relative path with no parent, such as the parent of "a.txt", has no parts, so the call returns
// `root_` itself.
fs::path SshdServer::put_folder(const std::string& relative) {
    fs::path folder = root_;
    for (const auto& part : fs::path(relative)) {
        if (part.empty()) continue;
        folder /= part;
        // Only folders this call creates are handed over; ones that already exist keep their
        // owner.
        if (fs::create_directory(folder)) hand_over(folder);
    }
    return folder;
}

int SshdServer::pause_connections() {
    std::vector<pid_t> stopped;
    // Collects the whole tree below the listener, deepest first, while excluding the listener
    // itself, so new connections can still be accepted.
    std::function<void(pid_t)> collect = [&](pid_t parent) {
        for (pid_t child : children_of(parent)) {
            collect(child);
            stopped.push_back(child);
        }
    };
    collect(sshd_->pid());
    // Every process is listed before any is stopped, so the walk through `/proc` sees the tree
    // while it is still whole.
    for (pid_t pid : stopped) ::kill(pid, SIGSTOP);
    return static_cast<int>(stopped.size());
}

void SshdServer::cut_connections() {
    std::vector<pid_t> killed;
    std::function<void(pid_t)> collect = [&](pid_t parent) {
        for (pid_t child : children_of(parent)) {
            collect(child);
            killed.push_back(child);
        }
    };
    collect(sshd_->pid());
    // Kills every collected process first and then waits, so they die together.
    for (pid_t pid : killed) ::kill(pid, SIGKILL);
    // Gone means no request can still be served: dead (a zombie) or reaped.
    for (pid_t pid : killed) {
        // Waits up to 1000 times, 5 ms apart, about five seconds per process.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            // A missing `stat` means the process was already reaped.
            if (!std::getline(stat, line)) break;
            const auto close_paren = line.rfind(')');
            // After ") " comes the state letter; 'Z' marks a dead process awaiting reaping.
            if (close_paren != std::string::npos && close_paren + 2 < line.size() &&
                line[close_paren + 2] == 'Z')
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

std::string SshdServer::other_key_line() const {
    const TempDir scratch;
    const fs::path key = scratch / "other";
    run_process({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key.string()});
    std::istringstream pub(read_file(key.string() + ".pub"));
    std::string type, blob;
    pub >> type >> blob;
    return "[127.0.0.1]:" + std::to_string(port_) + " ssh-ed25519 " + blob + "\n";
}

// Decodes the stored base64 back to the key blob and hashes it with SHA-256. The 32-byte digest
// becomes 32 two-digit groups joined by ':', 95 characters in all.
std::string SshdServer::fingerprint_hex() const {
    const std::string blob = base64_decode(host_key_blob_).value();
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(blob.data()), blob.size(), digest);
    std::string out;
    // Two hex digits plus the terminating NUL fit in four bytes.
    char part[4];
    for (unsigned char byte : digest) {
        std::snprintf(part, sizeof part, "%02x", byte);
        if (!out.empty()) out += ':';
        out += part;
    }
    return out;
}

}  // namespace veltmark::test
