#pragma once
// A master server on loopback for tests: mod folders of pseudo-random files
// published by the demo master (torrents made with the launcher's own torrent
// maker and announced to an opentracker, a libtorrent session seeding them
// from 127.0.0.2, metadata.json and the torrent files over HTTP). Its torrents
// carry no web seeds, so every byte a launcher gets comes from the seeder.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "demo/master.h"
#include "support/swarm.h"
#include "support/temp_dir.h"

namespace veltmark::test {

struct MasterMod {
    std::string foldername;
    FileSizes files;  // relative to the mod folder
};

class MasterFixture {
  public:
    explicit MasterFixture(const std::vector<MasterMod>& mods);
    MasterFixture(const MasterFixture&) = delete;
    MasterFixture& operator=(const MasterFixture&) = delete;

    // The developer overrides that point a launcher at this master.
    nlohmann::json devmode_overrides() const { return master_->devmode_overrides(); }

    // The metadata entry of one mod: folder name, torrent timestamp, full name, version.
    nlohmann::json mod_map(const std::string& foldername) const;
    // The document served as metadata.json from now on.
    void publish(const nlohmann::json& document) { master_->publish(document); }

    // The master's own copy of a mod folder.
    std::filesystem::path mod_folder(const std::string& foldername) const;
    // The bytes of one of the mod's files in the master's copy.
    std::string file_bytes(const std::string& foldername, const std::string& relative) const;
    // Relative paths of the mod's files, as given.
    std::vector<std::string> files(const std::string& foldername) const;
    // Total size of the mod's files.
    std::int64_t size(const std::string& foldername) const;

    // Slows the seeder down, so that a download lasts (0: no limit).
    void set_upload_limit(int bytes_per_second) { master_->set_upload_limit(bytes_per_second); }

    // The master goes away: its HTTP server, tracker and seeder stop. Nothing
    // else of the fixture may be used afterwards.
    void stop() { master_.reset(); }

    // Torrent files asked for so far.
    int torrent_requests() const { return master_->torrent_requests(); }
    // Payload bytes the seeder has sent so far.
    std::int64_t uploaded() const { return master_->uploaded(); }

  private:
    const MasterMod& mod(const std::string& foldername) const;

    TempDir root_;
    std::vector<MasterMod> mods_;
    std::unique_ptr<demo::Master> master_;
};

}  // namespace veltmark::test
