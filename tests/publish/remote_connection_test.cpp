/*
 * Exercises RemoteConection against a local SSH server started for each test, and skips when no
 * server can run. Each test builds RemoteParams from the server's address, credentials, port and
 * known-hosts file, then overrides single fields. The tests cover host-key refusal, keeping the
 * password out of logs and errors, rotating backups on save, size-checked uploads, not-found
 * errors, closing on unwinding, per-request deadlines and a read size limit. The last test checks
 * the path helpers remote_join and temporary_name without any server.
 */
#include "publish/remote_connection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/sshd_server.h"
#include "support/temp_dir.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using test::SshdServer;

class RemoteConnectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP inside SetUp stops the test body from running, which matters because server_
        // is still null at that point.
        if (auto why = SshdServer::unavailable_reason()) GTEST_SKIP() << *why;
        server_ = std::make_unique<SshdServer>();
    }

    RemoteParams params() const {
        // The fields follow RemoteParams order: host, user, password, port, known-hosts file.
        // Tests copy the result and change one field at a time.
        return {"127.0.0.1", SshdServer::USER, server_->password(), server_->port(),
                server_->known_hosts_file()};
    }
    std::string remote(const std::string& name) const { return (server_->root() / name).string(); }
    // Collects any name in the server root that contains ".tmp", the marker temporary_name
    // produces, so an empty result means no scratch file was left behind.
    std::vector<std::string> temporary_files() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(server_->root()))
            if (entry.path().filename().string().find(".tmp") != std::string::npos)
                out.push_back(entry.path().filename().string());
        return out;
    }

    std::unique_ptr<SshdServer> server_;
};

TEST_F(RemoteConnectionTest, HostKeyMustBeTheRecordedOne) {
    struct Case {
        const char* name;
        enum { recorded, other, none } known;
        const char* refusal_log;  // nullptr: accepted
    };
    // The expected log is the refusal prefix followed by the server's key fingerprint in hex, and
    // a changed key and a missing key log different prefixes.
    const Case cases[] = {
        {"recorded key", Case::recorded, nullptr},
        {"changed key", Case::other, "RemoteConection: Changed key: 127.0.0.1 "},
        {"unknown key", Case::none, "RemoteConection: Missing key: 127.0.0.1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir dir;
        RemoteParams p = params();
        // Each case gets its own known-hosts file in a fresh directory, so the server's recorded
        // file is never altered.
        p.known_hosts_file = (dir / "known_hosts").string();
        if (c.known == Case::recorded)
            fs::copy_file(server_->known_hosts_file(), p.known_hosts_file);
        if (c.known == Case::other) test::write_file(p.known_hosts_file, server_->other_key_line());
        // An empty file records no key at all, and this must count as a missing key rather than be
        // accepted.
        if (c.known == Case::none) test::write_file(p.known_hosts_file, "");
        test::LogCapture log;
        if (!c.refusal_log) {
            RemoteConection connection(p);
            EXPECT_TRUE(connection.connected());
            continue;
        }
        EXPECT_THROW(RemoteConection{p}, HostKeyError);
        EXPECT_TRUE(log.contains(std::string(c.refusal_log) + server_->fingerprint_hex()))
            << log.text();
        // The refusal must come before the SFTP layer opens, so the absence of this line shows the
        // key was checked first.
        EXPECT_FALSE(log.contains("Opening SFTP connection")) << log.text();
    }
}

TEST_F(RemoteConnectionTest, PasswordAppearsInNoLogLineAndNoError) {
    const std::string right = server_->password();
    // The wrong password is the right one plus a suffix, so both values contain the secret and the
    // searches below catch a leak in either case.
    for (const std::string& given : {right, right + "-wrong"}) {
        SCOPED_TRACE(given == right ? "right password" : "wrong password");
        RemoteParams p = params();
        p.password = given;
        test::LogCapture log;
        std::string error;
        try {
            RemoteConection connection(p);
            connection.save_file(remote("f"), "data");
        } catch (const RemoteError& e) {
            error = e.what();
        }
        // Only the right password lets the save succeed. With the wrong one, the constructor or
        // the save throws RemoteError and its text is kept for the checks that follow.
        EXPECT_EQ(error.empty(), given == right) << error;
        EXPECT_TRUE(log.contains("RemoteConection.connect: Connecting to veltmark-sftp@127.0.0.1"));
        EXPECT_EQ(log.text().find(right), std::string::npos);
        EXPECT_EQ(error.find(right), std::string::npos) << error;
    }
}

TEST_F(RemoteConnectionTest, ElevenSavesLeaveTheTenPreviousContentsInOrder) {
    RemoteConection connection(params());
    const std::string path = remote("metadata.json");
    connection.save_file(path, "content 1");
    EXPECT_FALSE(fs::exists(backup_name(path, 0))) << "a first save has nothing to back up";
    for (int i = 2; i <= 11; ++i) connection.save_file(path, "content " + std::to_string(i));

    EXPECT_EQ(test::read_file(path), "content 11");
    EXPECT_EQ(backup_name(path, 0), path + "_bak");
    EXPECT_EQ(backup_name(path, 3), path + "_bak3");
    // Eleven saves of content 1 to 11 leave content 11 live, content 10 in _bak, content 9 in
    // _bak1, and so on down to content 1 in _bak9. The default therefore keeps ten backups, with
    // the newest old content at index 0.
    for (int b = 0; b <= 9; ++b)
        EXPECT_EQ(test::read_file(backup_name(path, b)), "content " + std::to_string(10 - b))
            << "backup " << b;
    // An eleventh backup would mean the rotation went past its ten slots.
    EXPECT_FALSE(fs::exists(backup_name(path, 10)));
    // Neither the rotation nor the replacement may leave scratch files in the root.
    EXPECT_TRUE(temporary_files().empty());
    EXPECT_EQ(connection.read_file(path), "content 11");
}

TEST_F(RemoteConnectionTest, SavingWithoutBackupsOnlyReplaces) {
    RemoteConection connection(params());
    const std::string path = remote("metadata.json");
    // A backup count of 0 must create no _bak files, so after a 100 KiB replace the listing holds
    // only the target.
    connection.save_file(path, "old", 0);
    connection.save_file(path, std::string(100 * 1024, 'x'), 0);
    EXPECT_EQ(test::read_file(path), std::string(100 * 1024, 'x'));
    EXPECT_EQ(connection.list_files(server_->root().string()),
              std::vector<std::string>{"metadata.json"});
}

TEST_F(RemoteConnectionTest, UploadReplacesTheTargetOnlyWhenTheSizesMatch) {
    const test::TempDir local;
    const std::string file = (local / "mod.torrent").string();
    test::write_file(file, std::string(70000, 'n'));
    for (const bool grows_on_the_server : {false, true}) {
        SCOPED_TRACE(grows_on_the_server ? "size differs" : "size matches");
        const std::string target = remote("mod.torrent");
        test::write_file(target, "previous");
        // Another writer appends to the uploaded file before its size is checked.
        auto observer = [&](std::string_view request, const std::string& path) {
            if (request == "stat" && grows_on_the_server) std::ofstream(path, std::ios::app) << "!";
        };
        RemoteConection connection(params(), observer);
        if (grows_on_the_server) {
            try {
                connection.put_file(file, target);
                ADD_FAILURE() << "no error";
            } catch (const UploadSizeError& e) {
                EXPECT_STREQ(e.what(),
                             "Uploaded file size differs from local file size. Upload failed.");
            }
            // On a mismatch the upload must not replace the target, which still reads "previous".
            // Exactly one scratch file stays on the server, and the test deletes it afterwards.
            EXPECT_EQ(test::read_file(target), "previous");
            EXPECT_EQ(temporary_files().size(), 1u);
            for (const auto& name : temporary_files()) fs::remove(server_->root() / name);
        } else {
            connection.put_file(file, target);
            EXPECT_EQ(test::read_file(target), std::string(70000, 'n'));
            EXPECT_TRUE(temporary_files().empty());
        }
    }
}

TEST_F(RemoteConnectionTest, MissingFilesAreNotFoundErrors) {
    RemoteConection connection(params());
    test::write_file(server_->root() / "a", "A");
    test::write_file(server_->root() / "b", "B");
    // Each operation on a missing path must report the absence as RemoteNotFoundError rather than
    // as a general error.
    EXPECT_THROW(connection.read_file(remote("missing")), RemoteNotFoundError);
    EXPECT_THROW(connection.rename_overwrite(remote("missing"), remote("a")), RemoteNotFoundError);
    EXPECT_THROW(connection.remove_file(remote("missing")), RemoteNotFoundError);
    EXPECT_THROW(connection.list_files(remote("missing")), RemoteNotFoundError);
    // A failure that is no absence stays a plain error.
    try {
        // Removing a directory as if it were a file fails for a reason other than absence. The
        // derived RemoteNotFoundError handler is listed first so that it catches that type before
        // the base RemoteError handler does.
        connection.remove_file(server_->root().string());
        ADD_FAILURE() << "a directory was removed as a file";
    } catch (const RemoteNotFoundError&) {
        ADD_FAILURE() << "a directory reported as missing";
    } catch (const RemoteError&) {
    }

    // rename_overwrite must replace an existing target, so b ends up with a's content and a is
    // gone, leaving one file that the removal below clears.
    connection.rename_overwrite(remote("a"), remote("b"));
    EXPECT_EQ(test::read_file(server_->root() / "b"), "A");
    connection.remove_file(remote("b"));
    EXPECT_TRUE(connection.list_files(server_->root().string()).empty());
}

TEST_F(RemoteConnectionTest, LeavingTheScopeByAnErrorCloses) {
    test::LogCapture log;
    try {
        RemoteConection connection(params());
        // The throw unwinds through the connection's destructor, which must log the close line.
        connection.read_file(remote("missing"));
    } catch (const RemoteNotFoundError&) {
    }
    EXPECT_TRUE(log.contains("RemoteConection.close: Closing the connection.")) << log.text();
}

// A server that stops answering after the connection stands: every kind of
// request ends at its deadline with a plain text, and the file being saved
// keeps its old content.
TEST_F(RemoteConnectionTest, EachRequestEndsWhenTheServerStopsAnswering) {
    server_->put("metadata.json", "old");
    const test::TempDir local;
    test::write_file(local / "new.torrent", "torrent bytes");
    using Operation = std::function<void(RemoteConection&)>;
    const std::pair<const char*, Operation> cases[] = {
        {"reading", [&](RemoteConection& r) { r.read_file(remote("metadata.json")); }},
        {"writing", [&](RemoteConection& r) { r.save_file(remote("metadata.json"), "new"); }},
        {"writing",
         [&](RemoteConection& r) {
             r.put_file((local / "new.torrent").string(), remote("new.torrent"));
         }},
        {"listing", [&](RemoteConection& r) { r.list_files(server_->root().string()); }},
        {"removing", [&](RemoteConection& r) { r.remove_file(remote("metadata.json")); }},
        {"posix-rename@openssh.com",
         [&](RemoteConection& r) {
             r.rename_overwrite(remote("metadata.json"), remote("moved.json"));
         }},
    };
    for (const auto& [doing, operation] : cases) {
        SCOPED_TRACE(doing);
        RemoteParams p = params();
        // A one-second deadline keeps each case short and fixes the "1" in the expected message.
        p.request_timeout = std::chrono::seconds(1);
        RemoteConection connection(p);
        // Pausing after construction means the handshake has finished, so the stall hits the
        // operation itself. The returned count must show that at least one connection was paused.
        ASSERT_GT(server_->pause_connections(), 0);
        try {
            operation(connection);
            ADD_FAILURE() << "no failure";
        } catch (const RemoteTimeoutError& e) {
            const std::string text = e.what();
            // rfind at position 0 checks for a prefix. The case label must also appear in the
            // text, naming either the operation or the rename extension request.
            EXPECT_EQ(text.rfind("The server 127.0.0.1 did not answer within 1 seconds while ", 0),
                      0u)
                << text;
            EXPECT_NE(text.find(doing), std::string::npos) << text;
        }
        // The stalled connection is closed and cut before the next case runs. metadata.json must
        // still read "old" after every attempted read, write, removal or rename.
        connection.close();
        server_->cut_connections();
        EXPECT_EQ(test::read_file(server_->root() / "metadata.json"), "old");
    }
}

TEST_F(RemoteConnectionTest, ReadingStopsAtTheLimit) {
    server_->put("metadata.json", std::string(100000, 'x'));
    RemoteConection connection(params());
    // The limit is inclusive: the 100000-byte file fails with a limit of 99999 but reads in full
    // with a limit of exactly 100000.
    EXPECT_THROW(connection.read_file(remote("metadata.json"), 99999), RemoteFileTooLargeError);
    EXPECT_EQ(connection.read_file(remote("metadata.json"), 100000).size(), 100000u);
}

TEST(RemotePaths, JoinAndTemporaryNames) {
    struct Case {
        const char* first;
        const char* second;
        const char* joined;
    };
    // A trailing slash on the first part or a leading slash on the second collapses into one
    // separator, and an empty first part yields the second part unchanged.
    for (const Case& c : {Case{"/srv/torrents", "a.torrent", "/srv/torrents/a.torrent"},
                          Case{"/srv/torrents/", "a.torrent", "/srv/torrents/a.torrent"},
                          Case{"/srv", "/metadata.json", "/srv/metadata.json"},
                          Case{"", "metadata.json", "metadata.json"}})
        EXPECT_EQ(remote_join(c.first, c.second), c.joined);
    const std::string name = temporary_name("/srv/metadata.json");
    // The temporary name is the path, then ".tmp", then exactly ten more characters. 22 is the
    // length of "/srv/metadata.json.tmp", so every character after that offset must be a digit.
    ASSERT_EQ(name.size(), std::string("/srv/metadata.json.tmp").size() + 10);
    EXPECT_EQ(name.rfind("/srv/metadata.json.tmp", 0), 0u);
    EXPECT_EQ(name.find_first_not_of("0123456789", 22), std::string::npos);
}

}  // namespace
}  // namespace veltmark
