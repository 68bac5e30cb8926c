#pragma once
// A master server on loopback: mod folders of pseudo-random files, their
// torrents made with the launcher's own torrent maker and announced to an
// opentracker, a libtorrent session seeding them, and an HTTP server serving
// metadata.json and the torrent files where the launcher asks for them.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/http_server.h"
#include "support/swarm.h"
#include "support/temp_dir.h"

namespace veltmark::test {

struct MasterMod {
    std::string foldername;
    FileSizes files;  // relative to the mod folder
};

class MasterFixture {
  public:
    static constexpr const char* METADATA_PATH = "/metadata.json";
    static constexpr const char* TORRENTS_PATH = "/torrents";

    explicit MasterFixture(const std::vector<MasterMod>& mods);
    MasterFixture(const MasterFixture&) = delete;
    MasterFixture& operator=(const MasterFixture&) = delete;

    // The developer overrides that point a launcher at this master.
    nlohmann::json devmode_overrides() const;

    // The metadata entry of one mod: folder name, torrent timestamp, full name, version.
    nlohmann::json mod_map(const std::string& foldername) const;
    // The document served as metadata.json from now on.
    void publish(const nlohmann::json& document);

    // The master's own copy of a mod folder.
    std::filesystem::path mod_folder(const std::string& foldername) const;
    // The bytes of one of the mod's files in the master's copy.
    std::string file_bytes(const std::string& foldername, const std::string& relative) const;
    // Relative paths of the mod's files, as given.
    std::vector<std::string> files(const std::string& foldername) const;
    // Total size of the mod's files.
    std::int64_t size(const std::string& foldername) const;

    // Torrent files asked for so far.
    int torrent_requests() const;
    // Payload bytes the seeder has sent so far.
    std::int64_t uploaded() const { return seeder_.uploaded(); }

  private:
    struct Published {
        MasterMod mod;
        std::string timestamp;
        std::string torrent;
    };

    TempDir root_;
    Tracker tracker_;
    Seeder seeder_;
    std::map<std::string, Published> mods_;
    mutable std::mutex mutex_;
    std::string metadata_;
    int torrent_requests_ = 0;
    std::unique_ptr<HttpServer> http_;
};

}  // namespace veltmark::test
