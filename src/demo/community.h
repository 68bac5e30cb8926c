#pragma once
// The demo community: a few mods of generated files shaped like real ones
// (packed addons with their signatures, a key, mod.cpp, user settings), one of
// them optional and one needed by one server only, the launcher's own record,
// and two game servers with background pictures of their own.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/a2s_info.h"

namespace veltmark::demo {

class Master;

struct DemoMod {
    std::string foldername;
    std::string full_name;
    std::string version;
    bool optional = false;
};

struct DemoServer {
    std::string name;
    std::string background;         // file name under the backgrounds folder
    std::optional<A2SInfo> info;    // what its query port answers; none: silent
    std::vector<std::string> mods;  // folder names of the mods only it needs
};

// The community's records.
const std::vector<DemoMod>& demo_mods();  // the base mods, then the server's own
const DemoMod& demo_launcher();
const std::vector<DemoServer>& demo_servers();
// Every folder to publish: the mods, then the launcher's.
std::vector<std::string> demo_foldernames();

// Writes the mods' and the launcher's folders under files_folder and the
// pictures under backgrounds_folder. Their content depends on their names
// alone; files already of the right size are left as they are.
void write_demo_community(const std::filesystem::path& files_folder,
                          const std::filesystem::path& backgrounds_folder);

// A picture of width x height as a PNG file: a gradient between two colours
// (0xRRGGBB) with a few bands.
std::string gradient_png(int width, int height, std::uint32_t from, std::uint32_t to);

// The metadata document of the community as the master publishes it; the
// servers' game ports in the order of demo_servers().
nlohmann::json demo_document(const Master& master, const std::vector<int>& game_ports);

}  // namespace veltmark::demo
