/*
 * Tests rate_limit_bytes, which turns a KiB/s speed into bytes/s. Also tests session_settings and
 * session_params, which build a libtorrent session, and whitelist_ip_filter, which builds an
 * ip_filter allowing only the listed addresses. Settings are read back from a live session, so the
 * checks see what libtorrent actually applied.
 */
#include "sync/session_settings.h"

#include <gtest/gtest.h>

#include <libtorrent/address.hpp>
#include <libtorrent/session.hpp>

namespace veltmark {
namespace {

TEST(SessionSettings, SpeedsAreKibPerSecondCappedAndZeroIsUnlimited) {
    // Speeds are multiplied by 1024, so 250 gives 256000. Anything above 999999 is clamped to
    // 999999 × 1024 = 1023998976, which fits in an int, and 2^40 clamps the same way. 0 and
    // negative speeds give 0, which libtorrent treats as unlimited.
    const std::vector<std::pair<std::int64_t, int>> cases = {{0, 0},
                                                             {1, 1024},
                                                             {250, 256000},
                                                             {999999, 999999 * 1024},
                                                             {1000000, 999999 * 1024},
                                                             {std::int64_t{1} << 40, 999999 * 1024},
                                                             {-5, 0}};
    for (const auto& [kib, bytes] : cases) EXPECT_EQ(rate_limit_bytes(kib), bytes) << kib;
}

TEST(SessionSettings, ASessionStartsWithTheLaunchersIdentityAndLimits) {
    // Download 0 stays unlimited, and upload 2000000 is above the cap, so it comes back as 999999
    // KiB.
    lt::settings_pack pack = session_settings(0, 2000000);
    // Port mapping and local discovery are switched off only for this test session. They are not
    // among the settings checked.
    pack.set_bool(lt::settings_pack::enable_upnp, false);
    pack.set_bool(lt::settings_pack::enable_natpmp, false);
    pack.set_bool(lt::settings_pack::enable_lsd, false);
    lt::session session(session_params(pack));
    const lt::settings_pack applied = session.get_settings();
    EXPECT_EQ(applied.get_str(lt::settings_pack::user_agent),
              "Torrent Launcher (libtorrent/2.0.8.0)");
    EXPECT_EQ(applied.get_str(lt::settings_pack::peer_fingerprint), "-LT2080-");
    EXPECT_EQ(applied.get_int(lt::settings_pack::mixed_mode_algorithm),
              lt::settings_pack::prefer_tcp);
    EXPECT_EQ(applied.get_int(lt::settings_pack::download_rate_limit), 0);
    EXPECT_EQ(applied.get_int(lt::settings_pack::upload_rate_limit), 999999 * 1024);
    EXPECT_FALSE(applied.get_bool(lt::settings_pack::enable_dht));
    EXPECT_FALSE(applied.get_bool(lt::settings_pack::enable_outgoing_utp));
    EXPECT_TRUE(applied.get_bool(lt::settings_pack::enable_incoming_utp));
    // 6881 and the ten ports after it.
    EXPECT_EQ(applied.get_str(lt::settings_pack::listen_interfaces), "0.0.0.0:6881,[::]:6881");
    EXPECT_EQ(applied.get_int(lt::settings_pack::max_retry_port_bind), 10);
}

TEST(SessionSettings, WhitelistAllowsOnlyTheListedAddresses) {
    // An address is allowed when access returns 0.
    const lt::ip_filter filter = whitelist_ip_filter({"10.0.0.5", "::1"});
    const std::vector<std::pair<const char*, bool>> cases = {
        {"10.0.0.5", true},   {"10.0.0.4", false}, {"10.0.0.6", false},
        {"127.0.0.1", false}, {"::1", true},       {"::2", false}};
    for (const auto& [address, allowed] : cases) {
        EXPECT_EQ(filter.access(lt::make_address(address)) == 0, allowed) << address;
    }
    // An empty whitelist blocks every address.
    EXPECT_NE(whitelist_ip_filter({}).access(lt::make_address("1.2.3.4")), 0u);
}

TEST(SessionSettings, MalformedWhitelistAddressIsRefused) {
    // An out-of-range octet, a host name, an empty string, a CIDR range and a trailing space each
    // make the call throw, even with a good address listed first.
    for (const char* bad : {"10.0.0.300", "seedbox", "", "10.0.0.0/8", "1.2.3.4 "}) {
        try {
            whitelist_ip_filter({"127.0.0.1", bad});
            ADD_FAILURE() << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "A bad IP was passed as a whitelist filter!");
        }
    }
}

}  // namespace
}  // namespace veltmark
