#pragma once
// The libtorrent session of the sync task: its settings and the peer whitelist.
#include <cstdint>
#include <libtorrent/ip_filter.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/settings_pack.hpp>
#include <string>
#include <vector>

namespace veltmark {

inline constexpr std::int64_t MAX_RATE_LIMIT_KIB = 999999;
inline constexpr int LISTEN_PORT_FIRST = 6881;
inline constexpr int LISTEN_PORT_LAST = 6891;
inline constexpr int MAX_QUEUED_DISK_BYTES = 16 * 1024 * 1024;
inline constexpr const char* BAD_WHITELIST_IP_TEXT = "A bad IP was passed as a whitelist filter!";

// A speed in KiB per second (0: no limit) as the session's limit in bytes per
// second, capped at MAX_RATE_LIMIT_KIB. A negative speed is no limit.
int rate_limit_bytes(std::int64_t kib_per_second);

// "Torrent Launcher (libtorrent/<version>)"
std::string torrent_user_agent();

// User agent, peer id prefix "LT" with libtorrent's version, TCP preferred over
// uTP (outgoing connections over TCP only), listening on the first free port of
// 6881 to 6891, both rate limits, no DHT, a disk queue for fast links, and the
// alerts that the sync logs.
lt::settings_pack session_settings(std::int64_t max_download_kib, std::int64_t max_upload_kib);

// The settings with the POSIX disk back end, which keeps the process small:
// the default memory-mapped one maps the files being transferred into the process.
lt::session_params session_params(lt::settings_pack pack);

// Keeps a session on one loopback address, for swarms that live on this host
// alone: a free port there, no local discovery or port mapping, TCP only, any
// number of peers per address, quick reconnects.
void restrict_to_loopback(lt::settings_pack& pack, const std::string& address);

// Blocks every address but the listed ones, IPv4 and IPv6. Throws
// std::invalid_argument with BAD_WHITELIST_IP_TEXT for a malformed address.
lt::ip_filter whitelist_ip_filter(const std::vector<std::string>& addresses);

}  // namespace veltmark
