/*
 * Builds the test master. It writes each mod's pseudo-random files under a temporary root, then
 * hands the folder names to the demo master, which is made only after the files exist. The queries
 * look a mod up by folder name in the list as given and throw for a name not in it.
 */
#include "support/master_fixture.h"

#include <stdexcept>

namespace veltmark::test {

namespace fs = std::filesystem;
using json = nlohmann::json;

MasterFixture::MasterFixture(const std::vector<MasterMod>& mods) : mods_(mods) {
    demo::MasterOptions options;
    options.folder = root_.path();
    options.seeder_address = "127.0.0.2";
    options.web_seeds = false;
    std::vector<std::string> names;
    // Each mod gets its own seed, fixed by its position in the list.
    unsigned seed = 1;
    for (const MasterMod& m : mods_) {
        write_random_files(options.folder / "files" / m.foldername, m.files, seed++);
        names.push_back(m.foldername);
    }
    master_ = std::make_unique<demo::Master>(options, names);
}

const MasterMod& MasterFixture::mod(const std::string& foldername) const {
    for (const MasterMod& m : mods_)
        if (m.foldername == foldername) return m;
    throw std::out_of_range("MasterFixture: no mod " + foldername);
}

json MasterFixture::mod_map(const std::string& foldername) const {
    // The full name drops the first character of the folder name, so "@core" gives "Mod core".
    return master_->mod_map(foldername, "Mod " + foldername.substr(1), "1.0");
}

fs::path MasterFixture::mod_folder(const std::string& foldername) const {
    return master_->files_folder() / mod(foldername).foldername;
}

std::string MasterFixture::file_bytes(const std::string& foldername,
                                      const std::string& relative) const {
    return read_file(mod_folder(foldername) / relative);
}

std::vector<std::string> MasterFixture::files(const std::string& foldername) const {
    std::vector<std::string> out;
    for (const auto& [path, size] : mod(foldername).files) out.push_back(path);
    return out;
}

std::int64_t MasterFixture::size(const std::string& foldername) const {
    std::int64_t total = 0;
    // Sums the sizes as given in the mod list, not as found on disk.
    for (const auto& [path, size] : mod(foldername).files) total += size;
    return total;
}

}  // namespace veltmark::test
