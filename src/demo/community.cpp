/*
 * Generates the demo community: a fixed list of mods, a launcher and two servers, the files those
 * mods are made of, two background pictures and the metadata document that lists them all. File
 * contents come from a generator seeded with a hash of a name, so the same name gives the same
 * bytes. write_demo_community writes the files under a files folder and a backgrounds folder and
 * skips any file already present with the right size. demo_document asks a Master for each entry
 * and URL, and puts server-only mods under their server instead of in the top-level list.
 */
#include "demo/community.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>

#include "config/version.h"
#include "demo/master.h"

namespace veltmark::demo {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr std::int64_t KiB = 1024;
constexpr std::int64_t MiB = 1024 * KiB;
constexpr const char* KEY_NAME = "veltmark_demo";

// Bytes that depend on the name alone.
std::string random_bytes(const std::string& name, std::int64_t size) {
    // Each 64-bit draw fills eight bytes, lowest byte first, and the last draw is cut to fit; a
    // size of 20 uses three draws and drops the top four bytes of the third.
    std::mt19937_64 rng(std::hash<std::string>{}(name));
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t word = rng();
        for (std::size_t j = 0; j < 8 && i + j < bytes.size(); ++j)
            bytes[i + j] = static_cast<char>(word >> (8 * j));
    }
    return bytes;
}

// Little-endian: 0x01020304 is appended as the bytes 04 03 02 01.
void put_u32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Big-endian, as PNG lengths and CRCs are stored: 0x01020304 is appended as 01 02 03 04.
void put_u32_be(std::string& out, std::uint32_t value) {
    for (int i = 3; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A packed addon: the header of its entries (a version entry naming its
// prefix, then one entry per inner file), the entries' data and a trailing
// checksum.
std::string pbo(const std::string& prefix, std::int64_t size) {
    // The second value of each pair is that inner file's percentage of the body; the four add up
    // to 100.
    const std::array<std::pair<const char*, int>, 4> inner = {{{"config.bin", 3},
                                                               {"data\\textures_co.paa", 60},
                                                               {"data\\model.p3d", 30},
                                                               {"functions\\fn_init.sqf", 7}}};
    const auto header_of = [&](std::int64_t body) {
        std::string header;
        header += '\0';
        put_u32(header, 0x56657273);  // "Vers"
        for (int i = 0; i < 4; ++i) put_u32(header, 0);
        header += std::string("prefix") + '\0' + prefix + '\0' + '\0';
        std::int64_t left = body;
        for (std::size_t i = 0; i < inner.size(); ++i) {
            // Every inner file but the last takes its percentage rounded down, and the last takes
            // what is left, so the parts sum to body; a body of 1001 splits into 30, 600, 300 and
            // 71.
            const std::int64_t part = i + 1 == inner.size() ? left : body * inner[i].second / 100;
            left -= part;
            header += std::string(inner[i].first) + '\0';
            put_u32(header, 0);  // stored, not compressed
            put_u32(header, static_cast<std::uint32_t>(part));
            put_u32(header, 0);
            put_u32(header, 1700000000);
            put_u32(header, static_cast<std::uint32_t>(part));
        }
        header += '\0';
        for (int i = 0; i < 5; ++i) put_u32(header, 0);
        return header;
    };
    // The header's length does not depend on the sizes it holds.
    const std::int64_t body = size - 21 - static_cast<std::int64_t>(header_of(0).size());
    // The 21 taken off above is the NUL plus the 20 checksum bytes appended below, so the addon is
    // exactly size bytes: header, body, NUL, checksum.
    std::string bytes = header_of(body) + random_bytes(prefix, body);
    bytes += '\0';
    bytes += random_bytes(prefix + ".sha1", 20);
    return bytes;
}

std::string bisign(const std::string& addon) {
    // One signature per addon: the key name, a NUL and filler seeded from the addon's name, so
    // each signature differs.
    return std::string(KEY_NAME) + '\0' + random_bytes(addon + ".bisign", 569 - 14);
}

// The seed is a fixed name, so every mod gets an identical key file.
std::string bikey() {
    return std::string(KEY_NAME) + '\0' + random_bytes("bikey", 148);
}

std::string mod_cpp(const DemoMod& mod) {
    // Builds the mod's description from full_name and version; author and overview are the same
    // for every mod.
    return "name = \"" + mod.full_name + "\";\n" + "author = \"Veltmark\";\n" + "tooltip = \"" +
           mod.full_name + "\";\n" +
           "overview = \"A mod of the Veltmark demo community, made of generated files.\";\n" +
           "version = \"" + mod.version + "\";\n";
}

// Relative path and content of every file of a mod.
std::vector<std::pair<std::string, std::string>> mod_files(const DemoMod& mod) {
    // Addon name and size per mod.
    static const std::vector<
        std::pair<std::string, std::vector<std::pair<std::string, std::int64_t>>>>
        addons = {
            {"@vm_core", {{"vm_core_main", 3 * MiB + 123}, {"vm_core_ui", 1 * MiB + 5 * KiB}}},
            {"@vm_terrain", {{"vm_terrain_data", 5 * MiB + 77}, {"vm_terrain_roads", 700 * KiB}}},
            {"@vm_music", {{"vm_music_tracks", 2 * MiB + 9}}},
            {"@vm_altis_missions", {{"vm_missions_altis", 1 * MiB + 512 * KiB}}},
        };
    // A mod whose folder is not in the addons table gets no addons, but it still gets its key and
    // its mod.cpp.
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& [folder, list] : addons) {
        if (folder != mod.foldername) continue;
        for (const auto& [addon, size] : list) {
            files.emplace_back("addons/" + addon + ".pbo", pbo(addon, size));
            files.emplace_back("addons/" + addon + ".pbo." + KEY_NAME + ".bisign", bisign(addon));
        }
    }
    files.emplace_back("keys/" + std::string(KEY_NAME) + ".bikey", bikey());
    files.emplace_back("mod.cpp", mod_cpp(mod));
    // Only the core mod carries a settings file.
    if (mod.foldername == "@vm_core")
        files.emplace_back("userconfig/vm_core/settings.hpp",
                           "// Settings a player may change.\n"
                           "vm_core_hud_enabled = 1;\n"
                           "vm_core_view_distance = 3000;\n");
    return files;
}

void write_if_needed(const fs::path& file, const std::string& bytes) {
    std::error_code ec;
    // A file that already exists with the right length is left alone, which is what makes a re-run
    // cheap; errors from these checks land in ec and only cause the file to be written.
    if (fs::is_regular_file(file, ec) && fs::file_size(file, ec) == bytes.size()) return;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream state after the write covers both a failed open and a failed write.
    if (!out) throw std::runtime_error("Demo community: cannot write " + file.string());
}

void png_chunk(std::string& out, const char* type, const std::string& data) {
    put_u32_be(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers the chunk type and the data but not the length, so it is computed over typed.
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    put_u32_be(out,
               static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                static_cast<uInt>(typed.size()))));
}

}  // namespace

const std::vector<DemoMod>& demo_mods() {
    static const std::vector<DemoMod> mods = {
        {"@vm_core", "Veltmark Core", "3.2.1", false},
        {"@vm_terrain", "Veltmark Terrain", "1.4", false},
        {"@vm_music", "Veltmark Music", "1.0", true},
        {"@vm_altis_missions", "Veltmark Altis Missions", "2.0", false},
    };
    return mods;
}

const DemoMod& demo_launcher() {
    // The launcher is described as a DemoMod so that demo_document can build its entry with the
    // same mod_map call; its version is this build's version.
    static const DemoMod launcher{"VeltmarkLauncher", "Veltmark Launcher", veltmark::version,
                                  false};
    return launcher;
}

const std::vector<DemoServer>& demo_servers() {
    // The first server has query info and one mod of its own; the training server has neither.
    static const std::vector<DemoServer> servers = {
        {"Veltmark Demo Altis",
         "altis.png",
         A2SInfo{"Veltmark Demo Altis", "Altis", 12, 64},
         {"@vm_altis_missions"}},
        {"Veltmark Demo Training", "training.png", std::nullopt, {}},
    };
    return servers;
}

std::vector<std::string> demo_foldernames() {
    std::vector<std::string> names;
    for (const DemoMod& mod : demo_mods()) names.push_back(mod.foldername);
    // The launcher's folder comes after every mod's folder.
    names.push_back(demo_launcher().foldername);
    return names;
}

void write_demo_community(const fs::path& files_folder, const fs::path& backgrounds_folder) {
    for (const DemoMod& mod : demo_mods())
        for (const auto& [relative, bytes] : mod_files(mod))
            write_if_needed(files_folder / mod.foldername / relative, bytes);
    // A Windows executable's first bytes, then padding of a realistic size.
    const DemoMod& launcher = demo_launcher();
    // Two bytes of filler are dropped to make room for the two-byte prefix, so the file is exactly
    // 4 MiB, 4194304 bytes.
    write_if_needed(files_folder / launcher.foldername / (launcher.foldername + ".exe"),
                    "MZ" + random_bytes("launcher", 4 * MiB - 2));
    // Each colour pair gives the top and bottom ends of the gradient as 0xRRGGBB, since shifts 16,
    // 8 and 0 pick red, green and blue.
    write_if_needed(backgrounds_folder / "altis.png", gradient_png(1000, 666, 0x1d3b53, 0xc9a66b));
    write_if_needed(backgrounds_folder / "training.png",
                    gradient_png(1000, 666, 0x20301f, 0x8aa37b));
}

std::string gradient_png(int width, int height, std::uint32_t from, std::uint32_t to) {
    const auto channel = [](std::uint32_t colour, int shift) {
        return static_cast<int>((colour >> shift) & 0xFF);
    };
    std::string raw;
    // Each row is one filter byte plus three bytes per pixel, so a row 1000 pixels wide takes 3001
    // bytes.
    raw.reserve(static_cast<std::size_t>((width * 3 + 1) * height));
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        // t runs from 0 on the first row to 1 on the last; a picture one row high uses 0 so
        // nothing is divided by zero.
        const double t = height > 1 ? static_cast<double>(y) / (height - 1) : 0.0;
        // Darker bands every sixty rows.
        const double shade = (y / 60) % 2 == 0 ? 1.0 : 0.9;
        for (int x = 0; x < width; ++x)
            for (const int shift : {16, 8, 0}) {
                const double value =
                    (channel(from, shift) * (1 - t) + channel(to, shift) * t) * shade;
                raw += static_cast<char>(static_cast<int>(value));
            }
    }
    // compressBound gives the largest size compress2 can produce; compress2 then sets packed_size
    // to the actual size, which the resize keeps.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packed_size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("Demo community: cannot compress a picture");
    packed.resize(packed_size);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put_u32_be(header, static_cast<std::uint32_t>(width));
    put_u32_be(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, plain
    png_chunk(png, "IHDR", header);
    png_chunk(png, "IDAT", packed);
    // The file ends with an empty IEND chunk after a single IDAT chunk that holds every compressed
    // row.
    png_chunk(png, "IEND", "");
    return png;
}

json demo_document(const Master& master, const std::vector<int>& game_ports) {
    // Every entry, the launcher's included, comes from Master::mod_map with the mod's folder, full
    // name, version and optional flag.
    const auto map_of = [&master](const DemoMod& mod) {
        return master.mod_map(mod.foldername, mod.full_name, mod.version, mod.optional);
    };
    json mods = json::array();
    std::vector<std::string> server_only;
    // Mods listed under any server are collected first so that they can be left out of the
    // top-level list.
    for (const DemoServer& server : demo_servers())
        server_only.insert(server_only.end(), server.mods.begin(), server.mods.end());
    for (const DemoMod& mod : demo_mods())
        if (std::find(server_only.begin(), server_only.end(), mod.foldername) == server_only.end())
            mods.push_back(map_of(mod));
    json servers = json::array();
    // game_ports is indexed by server position and needs one port per server; at throws
    // std::out_of_range when the list is shorter.
    for (std::size_t i = 0; i < demo_servers().size(); ++i) {
        const DemoServer& server = demo_servers()[i];
        json entry = {{"name", server.name},
                      {"ip", "127.0.0.1"},
                      {"port", game_ports.at(i)},
                      {"background", master.url(std::string(Master::BACKGROUNDS_PATH) + "/" +
                                                server.background)}};
        json own = json::array();
        for (const DemoMod& mod : demo_mods())
            if (std::find(server.mods.begin(), server.mods.end(), mod.foldername) !=
                server.mods.end())
                own.push_back(map_of(mod));
        // A server with no mods of its own gets no mods key at all, not an empty list.
        if (!own.empty()) entry["mods"] = own;
        servers.push_back(entry);
    }
    // The top-level object holds the protocol version, the launcher entry, the shared mods and the
    // servers.
    return {{"protocol", "1.0"},
            {"launcher", map_of(demo_launcher())},
            {"mods", mods},
            {"servers", servers}};
}

}  // namespace veltmark::demo
