#include "support/master_fixture.h"

#include <chrono>
#include <stdexcept>

#include "sync/torrent_timestamp.h"
#include "sync/torrent_utils.h"

namespace veltmark::test {

namespace fs = std::filesystem;
using json = nlohmann::json;

MasterFixture::MasterFixture(const std::vector<MasterMod>& mods) {
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string timestamp = create_timestamp(now);
    std::vector<std::string> hashes;
    unsigned seed = 1;
    for (const MasterMod& mod : mods) {
        write_random_files(root_ / "master" / mod.foldername, mod.files, seed++);
        const std::string file =
            create_torrent((root_ / "master" / mod.foldername).string(), {tracker_.announce_url()},
                           (root_ / (mod.foldername + ".torrent")).string());
        Published published{mod, timestamp, read_file(file)};
        hashes.push_back(info_hash_hex(published.torrent));
        mods_.emplace(mod.foldername, std::move(published));
    }
    tracker_.start(hashes);
    for (const auto& [name, published] : mods_)
        seeder_.seed(published.torrent, (root_ / "master").string());

    http_ = std::make_unique<HttpServer>([this](httplib::Server& server) {
        server.Get(METADATA_PATH, [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            res.set_content(metadata_, "application/json");
        });
        server.Get(std::string(TORRENTS_PATH) + "/(.+)",
                   [this](const httplib::Request& req, httplib::Response& res) {
                       std::lock_guard lock(mutex_);
                       ++torrent_requests_;
                       for (const auto& [name, published] : mods_) {
                           if (req.matches[1] == name + "-" + published.timestamp + ".torrent") {
                               res.set_content(published.torrent, "application/x-bittorrent");
                               return;
                           }
                       }
                       res.status = 404;
                   });
    });
}

json MasterFixture::devmode_overrides() const {
    return {{"launcher_domain", http_->host()},
            {"metadata_path", METADATA_PATH},
            {"torrents_path", TORRENTS_PATH}};
}

json MasterFixture::mod_map(const std::string& foldername) const {
    const Published& published = mods_.at(foldername);
    return {{"foldername", foldername},
            {"torrent-timestamp", published.timestamp},
            {"full_name", "Mod " + foldername.substr(1)},
            {"version", "1.0"}};
}

void MasterFixture::publish(const json& document) {
    std::lock_guard lock(mutex_);
    metadata_ = document.dump();
}

fs::path MasterFixture::mod_folder(const std::string& foldername) const {
    return root_ / "master" / foldername;
}

std::string MasterFixture::file_bytes(const std::string& foldername,
                                      const std::string& relative) const {
    return read_file(mod_folder(foldername) / relative);
}

std::vector<std::string> MasterFixture::files(const std::string& foldername) const {
    std::vector<std::string> out;
    for (const auto& [path, size] : mods_.at(foldername).mod.files) out.push_back(path);
    return out;
}

std::int64_t MasterFixture::size(const std::string& foldername) const {
    std::int64_t total = 0;
    for (const auto& [path, size] : mods_.at(foldername).mod.files) total += size;
    return total;
}

int MasterFixture::torrent_requests() const {
    std::lock_guard lock(mutex_);
    return torrent_requests_;
}

}  // namespace veltmark::test
