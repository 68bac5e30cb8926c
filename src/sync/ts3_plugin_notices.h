#pragma once
// The TeamSpeak plug-in packages the player has been told about, by the
// digest of their content, kept in a file so that each version of a package
// is told once.
#include <string>

namespace veltmark {

// Its name in the folder of the mods' metadata files.
inline constexpr const char* TS3_PLUGIN_NOTICES_FILE = "ts3_plugin_notices";

class Ts3PluginNotices {
  public:
    explicit Ts3PluginNotices(std::string file) : file_(std::move(file)) {}

    // True the first time for this digest, which is then remembered. A file
    // that cannot be written only costs a second notice.
    bool first_time(const std::string& digest);

  private:
    std::string file_;
};

}  // namespace veltmark
