#include "support/swarm.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/hex.hpp>
#include <libtorrent/ip_filter.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>
#include <random>
#include <stdexcept>
#include <thread>

#include "support/http_server.h"
#include "sync/session_settings.h"

extern char** environ;

namespace veltmark::test {

namespace {

using namespace std::chrono_literals;

bool port_accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

void write_random_files(const std::filesystem::path& folder, const FileSizes& files,
                        unsigned seed) {
    std::mt19937_64 rng(seed);
    for (const auto& [path, size] : files) {
        const auto file = folder / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        std::vector<std::uint64_t> block(8192);
        for (std::int64_t left = size; left > 0;) {
            for (auto& word : block) word = rng();
            const auto n = std::min<std::int64_t>(left, block.size() * sizeof(std::uint64_t));
            out.write(reinterpret_cast<const char*>(block.data()), n);
            left -= n;
        }
    }
}

std::string make_torrent(const std::filesystem::path& folder, const std::string& announce_url) {
    lt::file_storage storage;
    lt::add_files(storage, folder.string(), lt::create_torrent::v1_only);
    lt::create_torrent torrent(storage, 0, lt::create_torrent::v1_only);
    torrent.add_tracker(announce_url);
    lt::set_piece_hashes(torrent, folder.parent_path().string());
    std::string bytes;
    lt::bencode(std::back_inserter(bytes), torrent.generate());
    return bytes;
}

std::string info_hash_hex(const std::string& torrent_bytes) {
    const lt::torrent_info info(torrent_bytes, lt::from_span);
    return lt::aux::to_hex(info.info_hashes().v1);
}

Tracker::Tracker() : port_(closed_port()) {}

void Tracker::start(const std::vector<std::string>& info_hashes_hex) {
    // opentracker changes root to this folder and then runs as nobody.
    ::chmod(root_.str().c_str(), 0755);
    std::string whitelist;
    for (const auto& hash : info_hashes_hex) whitelist += hash + "\n";
    write_file(root_ / "whitelist", whitelist);
    ::chmod((root_ / "whitelist").c_str(), 0644);

    const std::string tcp = std::to_string(port_);
    const std::string udp = std::to_string(closed_port());
    std::vector<std::string> argv = {"/usr/bin/opentracker",
                                     "-i",
                                     "127.0.0.1",
                                     "-p",
                                     tcp,
                                     "-P",
                                     udp,
                                     "-d",
                                     root_.str(),
                                     "-w",
                                     "whitelist"};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("Tracker: could not start opentracker");
    for (int i = 0; i < 100 && !port_accepts(port_); ++i) std::this_thread::sleep_for(20ms);
    if (!port_accepts(port_)) throw std::runtime_error("Tracker: opentracker does not listen");
}

Tracker::~Tracker() {
    if (pid_ < 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

std::string Tracker::announce_url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/announce";
}

void loopback_settings(lt::settings_pack& pack, const std::string& address) {
    restrict_to_loopback(pack, address);
}

Seeder::Seeder(const std::string& address) {
    lt::settings_pack pack;
    loopback_settings(pack, address);
    pack.set_int(lt::settings_pack::alert_mask,
                 static_cast<int>(static_cast<std::uint32_t>(lt::alert_category::tracker |
                                                             lt::alert_category::error)));
    lt::session_params params(std::move(pack));
    session_ = std::make_unique<lt::session>(std::move(params));
}

Seeder::~Seeder() = default;

void Seeder::seed(const std::string& torrent_bytes, const std::string& save_path) {
    lt::add_torrent_params atp;
    atp.ti = std::make_shared<lt::torrent_info>(torrent_bytes, lt::from_span);
    atp.save_path = save_path;
    atp.flags = lt::torrent_flags::seed_mode;
    lt::torrent_handle handle = session_->add_torrent(std::move(atp));
    handles_.push_back(handle);
    // A tracker that is still starting refuses the first announce: ask again.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        session_->wait_for_alert(200ms);
        std::vector<lt::alert*> alerts;
        session_->pop_alerts(&alerts);
        for (lt::alert* alert : alerts) {
            if (auto* reply = lt::alert_cast<lt::tracker_reply_alert>(alert))
                if (reply->handle == handle) return;
            if (auto* error = lt::alert_cast<lt::tracker_error_alert>(alert))
                if (error->handle == handle) handle.force_reannounce(1);
        }
    }
    throw std::runtime_error("Seeder: the tracker did not answer");
}

void Seeder::set_upload_limit(int bytes_per_second) {
    lt::settings_pack pack;
    pack.set_int(lt::settings_pack::upload_rate_limit, bytes_per_second);
    session_->apply_settings(pack);
    // Local peers are exempt from the limits unless they are in the global class.
    lt::ip_filter classes;
    classes.add_rule(lt::make_address("0.0.0.0"), lt::make_address("255.255.255.255"),
                     1u << static_cast<std::uint32_t>(lt::session::global_peer_class_id));
    session_->set_peer_class_filter(classes);
}

std::int64_t Seeder::uploaded() const {
    std::int64_t total = 0;
    for (const auto& handle : handles_) total += handle.status().total_payload_upload;
    return total;
}

}  // namespace veltmark::test
