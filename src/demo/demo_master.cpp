/*
 * Builds the demo community on loopback: it writes the community's files, opens one A2S responder
 * for each demo server, then starts a Master over the mod and launcher folders and publishes the
 * metadata document built from the servers' game ports. The constructor's order matters: the
 * responders are bound before the Master is made, and game_ports_ must be filled before
 * demo_document reads it. description and summary report the same addresses, one as JSON and one
 * as lines for a reader, and both index game_ports_ and responders_ in the order of
 * demo_servers().
 */
#include "demo/demo_master.h"

#include <fmt/format.h>

#include "demo/community.h"
#include "demo/ports.h"

namespace veltmark::demo {

using json = nlohmann::json;

// The files come first because the Master's constructor throws for any mod folder it does not find
// under files.
DemoMaster::DemoMaster(const DemoOptions& options) {
    write_demo_community(options.folder / "files", options.folder / "backgrounds");
    MasterOptions master_options;
    master_options.folder = options.folder;
    master_options.http_port = options.http_port;
    master_options.tracker_port = options.tracker_port;
    master_options.seeder_port = options.seeder_port;
    master_options.seed = options.seed;
    // Each torrent's comment then reads "Veltmark Launcher dependency on mod <folder>".
    master_options.comment_prefix = "Veltmark Launcher";
    // The query ports first: they are bound at once, so a port found free stays ours.
    const auto& servers = demo_servers();
    for (std::size_t i = 0; i < servers.size(); ++i) {
        // With a fixed game_port of 2302, server 0 answers queries on 2303 and server 1 on 2305,
        // which leaves 2302 and 2304 as their game ports.
        const int query_port =
            options.game_port != 0 ? options.game_port + 1 + 2 * static_cast<int>(i) : 0;
        int tries = 0;
        while (true) {
            const int port = query_port != 0 ? query_port : free_udp_port();
            try {
                responders_.push_back(std::make_unique<A2SResponder>(
                    static_cast<std::uint16_t>(port), servers[i].info));
                break;
            } catch (const boost::system::system_error&) {
                // A fixed port that fails to bind is rethrown at once; a free port may be taken
                // before it is bound, so another is picked, for at most 21 attempts.
                if (query_port != 0 || ++tries > 20) throw;
            }
        }
        // The game port is the query port minus one, so free ports follow the same pairing: query
        // port 40001 gives game port 40000.
        game_ports_.push_back(responders_.back()->query_port() - 1);
    }
    // The folder list is the mods, then the launcher's; the Master makes or reuses one torrent for
    // each.
    master_ = std::make_unique<Master>(master_options, demo_foldernames());
    master_->publish(demo_document(*master_, game_ports_));
}

DemoMaster::~DemoMaster() = default;

// Adds a log level to the Master's own overrides.
json DemoMaster::devmode() const {
    json overrides = master_->devmode_overrides();
    overrides["log_level"] = "info";
    return overrides;
}

json DemoMaster::description() const {
    json servers = json::array();
    // Assumes game_ports_ and responders_ hold one entry per demo server, in the same order, as
    // the constructor leaves them.
    for (std::size_t i = 0; i < demo_servers().size(); ++i)
        servers.push_back({{"name", demo_servers()[i].name},
                           {"game_port", game_ports_[i]},
                           {"query_port", responders_[i]->query_port()},
                           {"answers", demo_servers()[i].info.has_value()}});
    return {{"metadata", master_->url(Master::METADATA_PATH)},
            {"http_port", master_->http_port()},
            {"tracker", master_->announce_url()},
            {"tracker_port", master_->tracker_port()},
            {"tracker_pid", master_->tracker_pid()},
            {"seeder_port", master_->seeder_port()},
            {"servers", servers},
            {"devmode", devmode()}};
}

std::vector<std::string> DemoMaster::summary() const {
    std::vector<std::string> lines;
    lines.push_back("metadata.json:  " + master_->url(Master::METADATA_PATH));
    lines.push_back("torrents:       " + master_->url(std::string(Master::TORRENTS_PATH) + "/"));
    lines.push_back("web seeds:      " + master_->url(std::string(Master::FILES_PATH) + "/"));
    lines.push_back("backgrounds:    " + master_->url(std::string(Master::BACKGROUNDS_PATH) + "/"));
    lines.push_back(fmt::format("tracker:        {} (opentracker, process {})",
                                master_->announce_url(), master_->tracker_pid()));
    lines.push_back(master_->seeder_port() != 0
                        ? fmt::format("seeder:         127.0.0.1:{}", master_->seeder_port())
                        : std::string("seeder:         none (web seeds only)"));
    // torrent() looks the name up with at(), and every name here was published by the constructor
    // from the same list.
    for (const std::string& name : demo_foldernames())
        lines.push_back(fmt::format("torrent:        {}", master_->torrent(name).file_name()));
    for (std::size_t i = 0; i < demo_servers().size(); ++i) {
        const DemoServer& server = demo_servers()[i];
        lines.push_back(fmt::format("server:         {} at 127.0.0.1:{}, query port {}: {}",
                                    server.name, game_ports_[i], responders_[i]->query_port(),
                                    server.info
                                        ? fmt::format("{}/{} players on {}", server.info->players,
                                                      server.info->max_players, server.info->map)
                                        : std::string("silent")));
    }
    // dump() with no indent keeps the whole document on one line.
    lines.push_back("devmode.conf:   " + devmode().dump());
    return lines;
}

}  // namespace veltmark::demo
