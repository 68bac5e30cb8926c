/*
 * Checks load_launcher_config. The shipped resources folder loads with its executable name and an
 * empty signing key. A copy of that config in a temporary folder may add a string
 * signing_public_key. A non-string key, or a config without both that key and domain, throws
 * ConfigError.
 */
#include "config/launcher_config.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace veltmark {
namespace {

using json = nlohmann::json;

TEST(LauncherConfig, TheShippedSetLoadsAndTheSigningKeyIsOptional) {
    const auto shipped =
        std::filesystem::path(test::source_dir()) / "resources" / "VeltmarkLauncher";
    const LauncherConfig config = load_launcher_config(shipped);
    EXPECT_EQ(config.executable_name, "VeltmarkLauncher");
    EXPECT_EQ(config.signing_public_key, "");

    json values = json::parse(test::read_file(shipped / CONFIG_FILE));
    test::TempDir dir;
    values["signing_public_key"] = "MCowBQYDK2VwAyEA";
    test::write_file(dir / CONFIG_FILE, values.dump());
    EXPECT_EQ(load_launcher_config(dir.path()).signing_public_key, "MCowBQYDK2VwAyEA");

    // A key of the wrong JSON type is refused, not converted to text.
    values["signing_public_key"] = 5;
    test::write_file(dir / CONFIG_FILE, values.dump());
    EXPECT_THROW(load_launcher_config(dir.path()), ConfigError);
    // Both entries are removed before the next write, so this file lacks them both.
    values.erase("signing_public_key");
    values.erase("domain");
    test::write_file(dir / CONFIG_FILE, values.dump());
    EXPECT_THROW(load_launcher_config(dir.path()), ConfigError);
}

}  // namespace
}  // namespace veltmark
