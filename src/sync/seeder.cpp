/*
 * Runs a libtorrent session that seeds complete torrents from disk on one address and port, and
 * reports how much it has uploaded. seed adds a torrent and blocks until its tracker answers. The
 * handles it keeps are the ones uploaded sums.
 */
#include "sync/seeder.h"

#include <chrono>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/hex.hpp>
#include <libtorrent/ip_filter.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>
#include <stdexcept>

#include "sync/session_settings.h"
#include "sync/torrent_utils.h"

namespace veltmark {

using namespace std::chrono_literals;

std::string info_hash_hex(std::string_view torrent_bytes) {
    return lt::aux::to_hex(get_torrent_info_from_bytestring(torrent_bytes)->info_hashes().v1);
}

Seeder::Seeder(const std::string& address, int port) {
    lt::settings_pack pack;
    restrict_to_loopback(pack, address);
    pack.set_str(lt::settings_pack::listen_interfaces, address + ":" + std::to_string(port));
    // Only tracker and error alerts are posted, which covers everything seed's loop looks for.
    pack.set_int(lt::settings_pack::alert_mask,
                 static_cast<int>(static_cast<std::uint32_t>(lt::alert_category::tracker |
                                                             lt::alert_category::error)));
    session_ = std::make_unique<lt::session>(lt::session_params(std::move(pack)));
}

Seeder::~Seeder() = default;

void Seeder::seed(const std::string& torrent_bytes, const std::string& save_path) {
    lt::add_torrent_params atp;
    atp.ti = get_torrent_info_from_bytestring(torrent_bytes);
    atp.save_path = save_path;
    // seed_mode makes libtorrent take the files as complete without checking them first.
    atp.flags = lt::torrent_flags::seed_mode;
    lt::torrent_handle handle = session_->add_torrent(std::move(atp));
    // The handle is kept even if the wait below fails, so its uploads are still counted.
    handles_.push_back(handle);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        session_->wait_for_alert(200ms);
        std::vector<lt::alert*> alerts;
        // pop_alerts drains the whole queue, so alerts for other torrents are dropped here.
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
    // The rule spans the whole IPv4 range and puts every such peer into the global class, where
    // the upload limit applies.
    classes.add_rule(lt::make_address("0.0.0.0"), lt::make_address("255.255.255.255"),
                     1u << static_cast<std::uint32_t>(lt::session::global_peer_class_id));
    session_->set_peer_class_filter(classes);
}

std::int64_t Seeder::uploaded() const {
    std::int64_t total = 0;
    // Payload only: protocol overhead is not counted.
    for (const auto& handle : handles_) total += handle.status().total_payload_upload;
    return total;
}

int Seeder::listen_port() const {
    return session_->listen_port();
}

}  // namespace veltmark
