/*
 * Runs a master on loopback: it binds an HTTP server, starts a tracker, makes or reuses one
 * torrent per mod folder, can seed them, and then serves metadata, torrent files, mod files as web
 * seeds, and pictures. The constructor's order is needed because the HTTP port goes into each
 * torrent's web seed URL and the tracker's announce URL goes into each torrent. mutex_ guards
 * metadata_ and both counters, which the pool's threads change while the getters read them; the
 * upload limit is atomic instead. The destructor stops HTTP first, so no handler runs while the
 * seeder and the tracker are torn down.
 */
#include "demo/master.h"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "demo/tracker.h"
#include "sync/seeder.h"
#include "sync/torrent_timestamp.h"
#include "sync/torrent_utils.h"

namespace veltmark::demo {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Kept in the torrents folder: each published folder's timestamp, announce URL and web seed, so
// that a later master in the same folder can reuse its torrents.
constexpr const char* KEPT_FILE = "published.json";
// A rate-limited web seed response sleeps on its pool thread, holding that thread until the
// response is done.
constexpr std::size_t HTTP_THREADS = 32;

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Master: cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened also ends here, because writing to it sets the stream's
    // failbit.
    if (!out) throw std::runtime_error("Master: cannot write " + file.string());
}

// The file below the folder that a request path names, if any: nothing that
// leaves the folder.
std::optional<fs::path> file_below(const fs::path& folder, const std::string& relative) {
    // Normalizing folds "x/../../etc" into "../etc", which is refused like any absolute path; an
    // empty request is refused too.
    const fs::path rel = fs::path(relative).lexically_normal();
    if (rel.empty() || rel.is_absolute() || *rel.begin() == "..") return std::nullopt;
    const fs::path file = folder / rel;
    std::error_code ec;
    // The error_code overloads keep a missing path from throwing; it just gives false.
    if (fs::is_regular_file(file, ec)) return file;
    // A web seed names a torrent of one file by the torrent's name alone.
    std::optional<fs::path> only;
    // On a path that is not a directory the iterator is empty and the result is nothing; a
    // directory counts only if it holds exactly one entry, which is a regular file.
    for (const auto& entry : fs::directory_iterator(file, ec)) {
        if (only || !entry.is_regular_file()) return std::nullopt;
        only = entry.path();
    }
    return only;
}

std::string content_type(const fs::path& file) {
    const std::string ext = file.extension().string();
    if (ext == ".png") return "image/png";
    if (ext == ".torrent") return "application/x-bittorrent";
    return "application/octet-stream";
}

}  // namespace

Master::Master(MasterOptions options, const std::vector<std::string>& foldernames)
    : options_(std::move(options)), http_(std::make_unique<httplib::Server>()) {
    // libtorrent's web seed sends its next request once the server has closed
    // the connection: one response per connection, and no idle ones holding
    // the threads.
    http_->set_keep_alive_max_count(1);
    http_->set_tcp_nodelay(true);
    // Replaces httplib's default queue so the pool has HTTP_THREADS threads.
    http_->new_task_queue = [] { return new httplib::ThreadPool(HTTP_THREADS); };
    // Bound first: the torrents name the HTTP server as their web seed.
    http_port_ =
        options_.http_port != 0
            ? (http_->bind_to_port("127.0.0.1", options_.http_port) ? options_.http_port : -1)
            : http_->bind_to_any_port("127.0.0.1");
    // A failed bind of a fixed port is mapped to -1, so this one check covers both branches.
    if (http_port_ < 0)
        throw std::runtime_error("Master: cannot listen on 127.0.0.1:" +
                                 std::to_string(options_.http_port));
    // Created before any torrent is made, since publish_folder writes announce_url() into each
    // one.
    tracker_ = std::make_unique<Tracker>(options_.folder / "tracker", options_.tracker_port);

    fs::create_directories(options_.folder / "torrents");
    const fs::path kept_file = options_.folder / "torrents" / KEPT_FILE;
    json kept = json::object();
    if (fs::exists(kept_file)) {
        // Parsing without exceptions turns a malformed file into a non-object, which falls back to
        // an empty record, so every torrent is remade.
        kept = json::parse(read_bytes(kept_file), nullptr, false);
        if (!kept.is_object()) kept = json::object();
    }
    // An empty web seed is stored and compared too, so switching web_seeds on or off forces new
    // torrents.
    const std::string web_seed = options_.web_seeds ? url(std::string(FILES_PATH) + "/") : "";
    std::vector<std::string> hashes;
    for (const std::string& name : foldernames) {
        PublishedTorrent published = publish_folder(name, web_seed, kept);
        hashes.push_back(published.info_hash);
        torrents_.emplace(name, std::move(published));
    }
    // Written after every folder; entries for folders not in this list stay, since the record is
    // only added to.
    write_bytes(kept_file, kept.dump(2));

    // The tracker starts only once every info hash is known.
    tracker_->start(hashes);
    if (options_.seed) {
        seeder_ = std::make_unique<Seeder>(options_.seeder_address, options_.seeder_port);
        for (const auto& [name, published] : torrents_)
            seeder_->seed(published.bytes, files_folder().string());
    }
    add_routes();
    // The thread captures this; the destructor stops the server and joins the thread before any
    // member goes away.
    http_thread_ = std::thread([this] { http_->listen_after_bind(); });
    // Until it runs, a stop would not reach it.
    for (int i = 0; i < 5000 && !http_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

Master::~Master() {
    http_->stop();
    if (http_thread_.joinable()) http_thread_.join();
    seeder_.reset();
    tracker_.reset();
}

PublishedTorrent Master::publish_folder(const std::string& foldername, const std::string& web_seed,
                                        json& kept) {
    const fs::path folder = files_folder() / foldername;
    if (!fs::is_directory(folder))
        throw std::runtime_error("Master: no mod folder " + folder.string());
    PublishedTorrent published;
    published.foldername = foldername;
    // A kept torrent is reused only when it names the same tracker and web seed and its file still
    // exists; otherwise a new one is made with a fresh timestamp, which also gives it a new file
    // name.
    const json* old = kept.contains(foldername) ? &kept[foldername] : nullptr;
    if (old && old->value("announce", "") == announce_url() &&
        old->value("web_seed", "") == web_seed) {
        published.timestamp = old->value("timestamp", "");
        const fs::path file = options_.folder / "torrents" / published.file_name();
        if (fs::is_regular_file(file)) {
            published.bytes = read_bytes(file);
            published.info_hash = info_hash_hex(published.bytes);
            return published;
        }
    }
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    published.timestamp = create_timestamp(now);
    const fs::path file = options_.folder / "torrents" / published.file_name();
    std::optional<std::string> comment;
    if (!options_.comment_prefix.empty())
        comment = options_.comment_prefix + " dependency on mod " + foldername;
    create_torrent(folder.string(), {announce_url()}, file.string(), comment,
                   web_seed.empty() ? std::vector<std::string>{} : std::vector{web_seed});
    published.bytes = read_bytes(file);
    published.info_hash = info_hash_hex(published.bytes);
    // Overwrites the folder's earlier record, if any.
    kept[foldername] = {
        {"timestamp", published.timestamp}, {"announce", announce_url()}, {"web_seed", web_seed}};
    return published;
}

void Master::add_routes() {
    http_->Get(METADATA_PATH, [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        // Answers 404 until publish() has been called.
        if (metadata_.empty()) {
            res.status = 404;
            return;
        }
        res.set_content(metadata_, "application/json");
    });
    http_->Get(std::string(TORRENTS_PATH) + "/(.+)",
               [this](const httplib::Request& req, httplib::Response& res) {
                   std::lock_guard lock(mutex_);
                   // Counts every request, including those that end in 404.
                   ++torrent_requests_;
                   for (const auto& [name, published] : torrents_) {
                       // matches[1] is the part of the path after /torrents/, compared by linear
                       // search against each torrent's file name.
                       if (req.matches[1] == published.file_name()) {
                           res.set_content(published.bytes, "application/x-bittorrent");
                           return;
                       }
                   }
                   res.status = 404;
               });
    // Files of any size, in the ranges a web seed asks for.
    const auto serve_files = [this](fs::path folder, bool count) {
        return [this, folder, count](const httplib::Request& req, httplib::Response& res) {
            const auto file = file_below(folder, req.matches[1]);
            if (!file) {
                res.status = 404;
                return;
            }
            // Giving the size up front lets httplib answer Range requests by calling the provider
            // with the offsets the client asked for.
            const auto size = static_cast<std::size_t>(fs::file_size(*file));
            // One stream per response; clear() and seekg() before each read are needed because an
            // earlier short read leaves eof set.
            auto in = std::make_shared<std::ifstream>(*file, std::ios::binary);
            res.set_content_provider(
                size, content_type(*file),
                [this, in, count](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    // At most 64 KiB per call; httplib calls again with the offset moved past what
                    // was written.
                    std::string chunk(std::min<std::size_t>(length, 64 * 1024), '\0');
                    in->clear();
                    in->seekg(static_cast<std::streamoff>(offset));
                    in->read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                    const auto n = static_cast<std::size_t>(in->gcount());
                    // Returning false aborts the response, which happens when the file has become
                    // shorter than the announced size.
                    if (n == 0) return false;
                    if (count) {
                        std::lock_guard lock(mutex_);
                        web_seed_bytes_ += static_cast<std::int64_t>(n);
                    }
                    // After a successful write, the pause is n * 1000000 / limit microseconds: a
                    // full 65536-byte chunk at 1048576 bytes per second sleeps 62500 microseconds.
                    if (!sink.write(chunk.data(), n)) return false;
                    // Each connection on its own: a rough limit, enough to watch a download.
                    if (const int limit = web_seed_limit_.load(); count && limit > 0)
                        std::this_thread::sleep_for(std::chrono::microseconds(
                            static_cast<std::int64_t>(n) * 1000000 / limit));
                    return true;
                });
        };
    };
    http_->Get(std::string(FILES_PATH) + "/(.+)", serve_files(files_folder(), true));
    http_->Get(std::string(BACKGROUNDS_PATH) + "/(.+)", serve_files(backgrounds_folder(), false));
}

json Master::devmode_overrides() const {
    // Points a launcher at this HTTP server and at the same metadata and torrent paths the routes
    // use.
    return {{"launcher_domain", http_host()},
            {"metadata_path", METADATA_PATH},
            {"torrents_path", TORRENTS_PATH}};
}

std::string Master::http_host() const {
    return "127.0.0.1:" + std::to_string(http_port_);
}

std::string Master::url(const std::string& path) const {
    return "http://" + http_host() + path;
}

int Master::tracker_port() const {
    return tracker_->port();
}

int Master::tracker_pid() const {
    return tracker_->pid();
}

std::string Master::announce_url() const {
    return tracker_->announce_url();
}

int Master::seeder_port() const {
    return seeder_ ? seeder_->listen_port() : 0;
}

const PublishedTorrent& Master::torrent(const std::string& foldername) const {
    // at() throws std::out_of_range for a folder that was never published.
    return torrents_.at(foldername);
}

json Master::mod_map(const std::string& foldername, const std::string& full_name,
                     const std::string& version, bool optional) const {
    // The timestamp, together with the folder, gives the torrent's file name,
    // <folder>-<timestamp>.torrent.
    json map = {{"foldername", foldername},
                {"torrent-timestamp", torrent(foldername).timestamp},
                {"full_name", full_name},
                {"version", version}};
    // The key is present only for optional mods.
    if (optional) map["optional"] = true;
    return map;
}

void Master::publish(const json& document) {
    std::lock_guard lock(mutex_);
    // Serialized once here; each request then copies the string under the same mutex.
    metadata_ = document.dump();
}

int Master::torrent_requests() const {
    std::lock_guard lock(mutex_);
    return torrent_requests_;
}

std::int64_t Master::uploaded() const {
    return seeder_ ? seeder_->uploaded() : 0;
}

std::int64_t Master::web_seed_bytes() const {
    std::lock_guard lock(mutex_);
    return web_seed_bytes_;
}

void Master::set_upload_limit(int bytes_per_second) {
    // The atomic takes effect on the next web seed chunk without taking the mutex.
    web_seed_limit_ = bytes_per_second;
    if (seeder_) seeder_->set_upload_limit(bytes_per_second);
}

}  // namespace veltmark::demo
