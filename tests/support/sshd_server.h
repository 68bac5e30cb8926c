#pragma once
// A real OpenSSH sshd on 127.0.0.1 with its own configuration and host key,
// letting one test user in by password and serving SFTP (internal-sftp).
// Needs root: the test user is created on first use and its password, random
// per machine, is kept in a file only root can read. Stopped when dropped.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace veltmark::test {

class SshdServer {
  public:
    static constexpr const char* USER = "veltmark-sftp";

    // Why no sshd can run here (not root, no sshd), or nothing.
    static std::optional<std::string> unavailable_reason();

    SshdServer();
    ~SshdServer();
    SshdServer(const SshdServer&) = delete;
    SshdServer& operator=(const SshdServer&) = delete;

    int port() const { return port_; }
    const std::string& password() const { return password_; }
    // A folder the test user owns, for the server's files.
    const std::filesystem::path& root() const { return root_; }
    // Writes a file (or, with no bytes, makes a folder) below root(), owned
    // by the test user as the server's own files are.
    std::filesystem::path put(const std::string& relative, const std::string& bytes);
    std::filesystem::path put_folder(const std::string& relative);
    // A known-hosts file that records this server's key.
    std::string known_hosts_file() const { return (dir_ / "known_hosts").string(); }
    // The known-hosts line of this server with another key.
    std::string other_key_line() const;
    // SHA-256 of the host key as colon-separated lower-case hexadecimal.
    std::string fingerprint_hex() const;

    // Kills the processes that serve the open connections; the listener stays.
    void cut_connections();
    // Stops (SIGSTOP) the processes that serve the open connections: the
    // connections stay open but nothing answers. Returns how many it stopped.
    int pause_connections();

  private:
    TempDir dir_;
    std::filesystem::path root_;
    int port_ = 0;
    std::string password_;
    std::string host_key_blob_;  // Base64, as in the .pub file
    std::unique_ptr<RunningProcess> sshd_;
};

}  // namespace veltmark::test
