#pragma once
// The SFTP connection through which an administrator publishes to the master
// server: SSH with password authentication, host keys checked against a
// known-hosts file, and writes that never leave a half-written file under the
// final name (a temporary name first, then one overwriting rename).
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "publish/request_deadline.h"

struct ssh_session_struct;
struct sftp_session_struct;

namespace veltmark {

// A failure of the SSH or SFTP layer; what() is libssh's text.
class RemoteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
// The remote file or directory does not exist.
class RemoteNotFoundError : public RemoteError {
  public:
    using RemoteError::RemoteError;
};
// The server's key is not in the known-hosts file, or differs from the one there.
class HostKeyError : public RemoteError {
  public:
    using RemoteError::RemoteError;
};
// The uploaded file's size is not the local file's.
class UploadSizeError : public RemoteError {
  public:
    using RemoteError::RemoteError;
};
// The server did not answer a request in time; the connection is unusable.
class RemoteTimeoutError : public RemoteError {
  public:
    using RemoteError::RemoteError;
};
// A remote file to read is larger than the reader accepts.
class RemoteFileTooLargeError : public RemoteError {
  public:
    using RemoteError::RemoteError;
};

inline constexpr const char* UPLOAD_SIZE_TEXT =
    "Uploaded file size differs from local file size. Upload failed.";

struct RemoteParams {
    std::string host;
    std::string username;
    std::string password;
    int port = 22;
    // The OpenSSH known-hosts file the server's key must be recorded in.
    std::string known_hosts_file;
    // How long each request after connecting may wait for the server's answer.
    std::chrono::milliseconds request_timeout{std::chrono::seconds(30)};
};

// Remote path parts joined with "/", whatever the local separator.
std::string remote_join(std::string_view first, std::string_view second);

// The name a transfer to path is written under first: ".tmp" and ten random digits.
std::string temporary_name(const std::string& path);

// The name of backup number index of path: "_bak" for 0, "_bak<index>" after.
std::string backup_name(const std::string& path, int index);

class RemoteConection {
  public:
    // Called before each request that changes the server, with the request's
    // name ("write", "upload", "stat", "rename", "link", "remove") and its path.
    using StepObserver = std::function<void(std::string_view request, const std::string& path)>;

    static constexpr int DEFAULT_BACKUPS = 10;
    static constexpr long CONNECT_TIMEOUT_SECONDS = 5;

    // Connects at once; the destructor closes.
    explicit RemoteConection(RemoteParams params, StepObserver observer = {});
    ~RemoteConection();
    RemoteConection(const RemoteConection&) = delete;
    RemoteConection& operator=(const RemoteConection&) = delete;

    // Closes any earlier connection, then opens SSH and SFTP. Throws
    // HostKeyError for an unknown or changed host key (the key's fingerprint
    // logged), RemoteError for any other failure; nothing stays half-open.
    void connect();
    // Harmless when not connected.
    void close();
    bool connected() const { return sftp_ != nullptr; }

    // Throws RemoteFileTooLargeError past max_bytes.
    std::string read_file(const std::string& path,
                          std::size_t max_bytes = std::numeric_limits<std::size_t>::max());
    // Stores content under path through a temporary name, keeping `backups`
    // earlier versions. At every moment path holds the old or the new content.
    void save_file(const std::string& path, std::string_view content,
                   int backups = DEFAULT_BACKUPS);
    // Uploads a local file under path through a temporary name; a size that
    // differs afterwards throws UploadSizeError and leaves path as it was.
    void put_file(const std::string& local_path, const std::string& path);
    // Entry names without "." and "..", in the server's order.
    std::vector<std::string> list_files(const std::string& directory);
    void remove_file(const std::string& path);
    // Renames, replacing a file at new_path in one step (posix-rename@openssh.com).
    void rename_overwrite(const std::string& old_path, const std::string& new_path);
    // A second name for an existing file (hardlink@openssh.com).
    void hard_link(const std::string& existing_path, const std::string& new_path);
    std::uint64_t file_size(const std::string& path);

  private:
    // Runs one blocking request under the deadline; one the server left
    // unanswered throws RemoteTimeoutError naming what.
    template <class Call>
    auto answered(const std::string& what, Call&& call);
    void step(std::string_view request, const std::string& path) const;
    void write_remote(const std::string& path, const std::function<bool(std::string&)>& next_chunk);
    // Sends an OpenSSH extended request made of texts and returns its status.
    void extended_request(const char* name, const std::string& first, const std::string& second);
    void exchange_extended(const char* name, const std::string& first, const std::string& second);
    [[noreturn]] void fail_sftp(const std::string& what) const;

    RemoteParams params_;
    StepObserver observer_;
    ::ssh_session_struct* session_ = nullptr;
    ::sftp_session_struct* sftp_ = nullptr;
    std::unique_ptr<RequestDeadline> deadline_;
};

}  // namespace veltmark
