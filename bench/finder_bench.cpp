// Times find_mods, looking for a handful of missing mods in one walk over a
// generated tree of 200,100 directories, against
//     find <tree> -type d > /dev/null
// Usage: finder_bench <empty work folder>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "best_of.h"
#include "sync/finder.h"

namespace fs = std::filesystem;
using veltmark::bench::best_of;

namespace {

// Shape of the generated tree: kTop folders named "Game Files t", each holding kMiddle folders
// "addons-m", each holding kLeaves empty leaf folders.
constexpr int kTop = 100;
constexpr int kMiddle = 40;
constexpr int kLeaves = 49;  // 100 + 100 * 40 + 100 * 40 * 49 = 200,100 directories
constexpr int kFilesPerMiddle = 2;
constexpr int kRounds = 3;

// Mods hidden in the tree, each where the walk meets it late.
const std::vector<std::pair<std::string, std::string>> kHidden = {
    {"Game Files 97/addons-38", "@CBA_A3"},
    {"Game Files 60/addons-12", "Some Mod-Pack"},
    {"Game Files 99/addons-39", "@Zeus Enhanced"},
};
// Two of these five names are not hidden anywhere in the tree. The check after timing still
// requires result to hold exactly kHidden.size() entries, here 3.
const std::vector<std::string> kWanted = {"@cba_a3", "some_mod pack", "@zen", "@ace3", "@nowhere"};

// create_directories on a leaf also makes its missing parents, so each middle and top folder is
// counted once after its inner loop. The .pbo files are not counted.
std::size_t generate_tree(const fs::path& tree) {
    std::size_t directories = 0;
    for (int t = 0; t < kTop; ++t) {
        const fs::path top = tree / ("Game Files " + std::to_string(t));
        for (int m = 0; m < kMiddle; ++m) {
            const fs::path middle = top / ("addons-" + std::to_string(m));
            for (int l = 0; l < kLeaves; ++l) {
                fs::create_directories(middle / ("Part_" + std::to_string(l) + ".data"));
                ++directories;
            }
            ++directories;
            for (int f = 0; f < kFilesPerMiddle; ++f)
                std::ofstream(middle / ("file" + std::to_string(f) + ".pbo")) << "x";
        }
        ++directories;
    }
    // Each "where" path already exists, since 97 < kTop and 38 < kMiddle, and likewise for the
    // others. Only the mod folder and its "addons" folder are new, so the total is 200,100 + 3 * 2
    // = 200,106.
    for (const auto& [where, name] : kHidden) {
        fs::create_directories(tree / where / name / "addons");
        directories += 2;
    }
    return directories;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <empty work folder>\n", argv[0]);
        return 2;
    }
    spdlog::set_level(spdlog::level::warn);
    const fs::path work = argv[1];
    const fs::path tree = work / "tree", mods = work / "mods";
    fs::create_directories(mods);
    std::printf("Generating a tree under %s\n", tree.c_str());
    const std::size_t directories = generate_tree(tree);

    // Every timed call overwrites result, so the check below sees the last run's answer.
    veltmark::FinderResult result;
    auto ours = [&] {
        result = veltmark::find_mods(mods.string(), kWanted, {},
                                     std::vector<std::string>{tree.string()});
    };
    // The tree path is single-quoted because every top folder name contains a space.
    const std::string command = "find '" + tree.string() + "' -type d > /dev/null";
    auto reference = [&] {
        // Any non-zero exit from find ends the whole benchmark, so a failed reference run never
        // yields a time.
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "failed: %s\n", command.c_str());
            std::exit(1);
        }
    };
    const auto [ours_time, reference_time] = best_of(kRounds, ours, reference);

    if (result.size() != kHidden.size()) {
        std::fprintf(stderr, "find_mods found %zu of %zu hidden mods\n", result.size(),
                     kHidden.size());
        return 1;
    }
    // With ours at 1.2 s and find at 1.0 s, ratio is 1.20, which is within the 1.5 goal and prints
    // "ok".
    const double ratio = ours_time / reference_time;
    std::printf(
        "find_mods, %zu directories, %zu mods wanted   %8.3f s   find -type d %8.3f s   "
        "ratio %.2fx (goal <= 1.5x) %s\n",
        directories, kWanted.size(), ours_time, reference_time, ratio,
        ratio <= 1.5 ? "ok" : "MISSED");
    std::printf("(best of %d interleaved runs after one warm-up run each)\n", kRounds);
    return 0;
}
