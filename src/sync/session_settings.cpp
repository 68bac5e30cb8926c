#include "sync/session_settings.h"

#include <algorithm>
#include <array>
#include <libtorrent/address.hpp>
#include <libtorrent/alert.hpp>
#include <libtorrent/disk_interface.hpp>
#include <libtorrent/fingerprint.hpp>
#include <libtorrent/posix_disk_io.hpp>
#include <libtorrent/version.hpp>
#include <sstream>
#include <stdexcept>

#include "sync/libtorrent_version.h"

namespace veltmark {

namespace {

// The four numbers of a version text such as "2.0.8.0"; missing ones are 0.
std::array<int, 4> version_numbers(const std::string& version) {
    std::array<int, 4> numbers{};
    std::istringstream in(version);
    std::string part;
    for (std::size_t i = 0; i < numbers.size() && std::getline(in, part, '.'); ++i) {
        try {
            numbers[i] = std::stoi(part);
        } catch (const std::exception&) {
        }
    }
    return numbers;
}

lt::address parse_address(const std::string& text) {
    try {
        return lt::make_address(text);
    } catch (const std::exception&) {
        throw std::invalid_argument(BAD_WHITELIST_IP_TEXT);
    }
}

}  // namespace

int rate_limit_bytes(std::int64_t kib_per_second) {
    return static_cast<int>(std::clamp<std::int64_t>(kib_per_second, 0, MAX_RATE_LIMIT_KIB) * 1024);
}

std::string torrent_user_agent() {
    return "Torrent Launcher (libtorrent/" + libtorrent_version() + ")";
}

lt::settings_pack session_settings(std::int64_t max_download_kib, std::int64_t max_upload_kib) {
    lt::settings_pack pack;
    pack.set_str(lt::settings_pack::user_agent, torrent_user_agent());
    pack.set_int(lt::settings_pack::mixed_mode_algorithm, lt::settings_pack::prefer_tcp);
    const auto v = version_numbers(libtorrent_version());
    pack.set_str(lt::settings_pack::peer_fingerprint,
                 lt::generate_fingerprint("LT", v[0], v[1], v[2], v[3]));

    const std::string port = std::to_string(LISTEN_PORT_FIRST);
    pack.set_str(lt::settings_pack::listen_interfaces, "0.0.0.0:" + port + ",[::]:" + port);
    pack.set_int(lt::settings_pack::max_retry_port_bind, LISTEN_PORT_LAST - LISTEN_PORT_FIRST);

    pack.set_int(lt::settings_pack::download_rate_limit, rate_limit_bytes(max_download_kib));
    pack.set_int(lt::settings_pack::upload_rate_limit, rate_limit_bytes(max_upload_kib));

    pack.set_bool(lt::settings_pack::enable_dht, false);
    // Outgoing connections over TCP only: a first uTP attempt to a peer that
    // does not answer it costs seconds, and uTP moved a tenth of TCP's data on
    // a fast link. Peers may still connect over uTP.
    pack.set_bool(lt::settings_pack::enable_outgoing_utp, false);
    // Downloads at disk speed: with the default of 1 MiB waiting for the disk,
    // the peers stop being read from whenever a write is slow.
    pack.set_int(lt::settings_pack::max_queued_disk_bytes, MAX_QUEUED_DISK_BYTES);
    // The whitelist restricts peers; trackers stay reachable so that the
    // whitelisted peers can be found.
    pack.set_bool(lt::settings_pack::apply_ip_filter_to_trackers, false);
    pack.set_int(lt::settings_pack::alert_mask,
                 static_cast<int>(static_cast<std::uint32_t>(
                     lt::alert_category::error | lt::alert_category::status |
                     lt::alert_category::storage | lt::alert_category::tracker)));
    return pack;
}

lt::session_params session_params(lt::settings_pack pack) {
    lt::session_params params(std::move(pack));
    params.disk_io_constructor = lt::posix_disk_io_constructor;
    return params;
}

void restrict_to_loopback(lt::settings_pack& pack, const std::string& address) {
    pack.set_str(lt::settings_pack::listen_interfaces, address + ":0");
    pack.set_bool(lt::settings_pack::enable_dht, false);
    pack.set_bool(lt::settings_pack::enable_lsd, false);
    pack.set_bool(lt::settings_pack::enable_upnp, false);
    pack.set_bool(lt::settings_pack::enable_natpmp, false);
    pack.set_bool(lt::settings_pack::enable_outgoing_utp, false);
    pack.set_bool(lt::settings_pack::enable_incoming_utp, false);
    // Every peer of a loopback swarm shares the one host.
    pack.set_bool(lt::settings_pack::allow_multiple_connections_per_ip, true);
    pack.set_int(lt::settings_pack::min_reconnect_time, 1);
}

lt::ip_filter whitelist_ip_filter(const std::vector<std::string>& addresses) {
    lt::ip_filter filter;
    filter.add_rule(lt::make_address("0.0.0.0"), lt::make_address("255.255.255.255"),
                    lt::ip_filter::blocked);
    filter.add_rule(lt::make_address("::"),
                    lt::make_address("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"),
                    lt::ip_filter::blocked);
    for (const auto& text : addresses) {
        const lt::address address = parse_address(text);
        filter.add_rule(address, address, 0);
    }
    return filter;
}

}  // namespace veltmark
