#pragma once
// A master server on loopback: the torrents of mod folders made with the
// launcher's own torrent maker and announced to an opentracker, a libtorrent
// session seeding them, and an HTTP server serving metadata.json, the torrent
// files, the mod files themselves (the torrents' web seeds) and background
// pictures.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace veltmark {
class Seeder;
}

namespace veltmark::demo {

class Tracker;

struct MasterOptions {
    // Holds files/<mod folder>, backgrounds/, and the master's own torrents/
    // and tracker/ folders.
    std::filesystem::path folder;
    int http_port = 0;  // 0: a free port, for each of them
    int tracker_port = 0;
    std::string seeder_address = "127.0.0.1";
    int seeder_port = 0;
    bool seed = true;            // without, only the web seeds serve the files
    bool web_seeds = true;       // the torrents name the HTTP server's copy of the files
    std::string comment_prefix;  // "<prefix> dependency on mod <folder>" when not empty
};

// One mod's torrent as published.
struct PublishedTorrent {
    std::string foldername;
    std::string timestamp;  // the torrent timestamp text
    std::string bytes;      // the bencoded torrent
    std::string info_hash;  // v1, hexadecimal
    std::string file_name() const { return foldername + "-" + timestamp + ".torrent"; }
};

class Master {
  public:
    static constexpr const char* METADATA_PATH = "/metadata.json";
    static constexpr const char* TORRENTS_PATH = "/torrents";
    static constexpr const char* FILES_PATH = "/files";
    static constexpr const char* BACKGROUNDS_PATH = "/backgrounds";

    // Publishes the mod folders found under options.folder/files by name.
    // A torrent made by an earlier master in the same folder is kept when it
    // names the same tracker and web seed; otherwise a new one is made.
    Master(MasterOptions options, const std::vector<std::string>& foldernames);
    // Stops the HTTP server, the seeder and the tracker.
    ~Master();
    Master(const Master&) = delete;
    Master& operator=(const Master&) = delete;

    std::filesystem::path files_folder() const { return options_.folder / "files"; }
    std::filesystem::path backgrounds_folder() const { return options_.folder / "backgrounds"; }

    // The developer overrides that point a launcher at this master.
    nlohmann::json devmode_overrides() const;
    // "127.0.0.1:<port>" of the HTTP server, and an address on it.
    std::string http_host() const;
    std::string url(const std::string& path) const;
    int http_port() const { return http_port_; }
    int tracker_port() const;
    int tracker_pid() const;
    std::string announce_url() const;
    // 0 without a seeder.
    int seeder_port() const;

    const PublishedTorrent& torrent(const std::string& foldername) const;
    // The metadata entry of one mod: folder name, torrent timestamp, full name, version.
    nlohmann::json mod_map(const std::string& foldername, const std::string& full_name,
                           const std::string& version, bool optional = false) const;
    // The document served as metadata.json from now on.
    void publish(const nlohmann::json& document);

    // Torrent files asked for so far.
    int torrent_requests() const;
    // Payload bytes the seeder has sent so far.
    std::int64_t uploaded() const;
    // Bytes of mod files the HTTP server has sent so far.
    std::int64_t web_seed_bytes() const;
    // Slows the seeder and the web seeds down (0: no limit), so that a download lasts.
    void set_upload_limit(int bytes_per_second);

  private:
    PublishedTorrent publish_folder(const std::string& foldername, const std::string& web_seed,
                                    nlohmann::json& kept);
    void add_routes();

    MasterOptions options_;
    std::unique_ptr<httplib::Server> http_;
    int http_port_ = -1;
    std::unique_ptr<Tracker> tracker_;
    std::unique_ptr<Seeder> seeder_;
    std::map<std::string, PublishedTorrent> torrents_;
    mutable std::mutex mutex_;
    std::string metadata_;
    int torrent_requests_ = 0;
    std::int64_t web_seed_bytes_ = 0;
    std::atomic<int> web_seed_limit_{0};
    std::thread http_thread_;
};

}  // namespace veltmark::demo
