// Times the mod folder checks and SHA-1 against find and sha1sum on the same
// data, in one run:
//   check_mod_directories ("warn") over 50 mods of 100,000 files in all, and
//   check_files_mtime_correct over every file, each against
//     find <tree> -printf '%s %T@\n' > /dev/null
//   is_complete_quick over the same 50 mods, made complete (torrent and
//     resume data with file sizes in each mod's metadata file), against the
//     same find;
//   sha1 of a 1 GiB file against sha1sum;
//   with a veltmark-sync program given: `veltmark-sync check` of the same 50
//     mods (metadata from its cache, the master unreachable) against the
//     same find, and its peak memory.
// Usage: integrity_bench <empty work folder> [veltmark-sync]
#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <libtorrent/bencode.hpp>
#include <libtorrent/entry.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "best_of.h"
#include "sync/completeness_check.h"
#include "sync/integrity.h"
#include "sync/metadata_file.h"
#include "sync/mod.h"
#include "sync/resume_data.h"
#include "sync/torrent_timestamp.h"
#include "sync/torrent_utils.h"
#include "utils/file_hashing.h"

namespace fs = std::filesystem;
using veltmark::FileSizeAndTime;
using veltmark::bench::best_of;

namespace {

constexpr int kMods = 50;
constexpr int kDirsPerMod = 20;
constexpr int kFilesPerDir = 100;  // 50 * 20 * 100 = 100,000 files
constexpr std::size_t kBigFileSize = std::size_t{1} << 30;
constexpr int kRounds = 5;

struct Tree {
    std::vector<std::vector<std::string>> mod_files;  // per mod, relative to the mods folder
    std::vector<FileSizeAndTime> files_data;
};

Tree generate_tree(const fs::path& mods) {
    Tree tree;
    std::string content;
    for (int m = 0; m < kMods; ++m) {
        const std::string mod = "@mod_" + std::to_string(m);
        auto& files = tree.mod_files.emplace_back();
        for (int d = 0; d < kDirsPerMod; ++d) {
            // Half the folders one level deeper, as addons/ and keys/ are.
            const std::string dir = mod + (d % 2 ? "/addons/part_" : "/data_") + std::to_string(d);
            fs::create_directories(mods / dir);
            for (int f = 0; f < kFilesPerDir; ++f) {
                const std::string rel = dir + "/File_" + std::to_string(f) + ".pbo";
                content.assign(static_cast<std::size_t>((m * 7 + d * 13 + f) % 200), 'x');
                std::ofstream(mods / rel, std::ios::binary) << content;
                files.push_back(rel);
                struct stat st {};
                ::lstat((mods / rel).c_str(), &st);
                tree.files_data.push_back({rel, st.st_size, st.st_mtim.tv_sec});
            }
        }
    }
    return tree;
}

void generate_big_file(const fs::path& path) {
    std::vector<unsigned long long> block((1 << 20) / sizeof(unsigned long long));
    unsigned long long x = 0x9E3779B97F4A7C15ULL;
    std::ofstream out(path, std::ios::binary);
    for (std::size_t written = 0; written < kBigFileSize; written += block.size() * sizeof(x)) {
        for (auto& word : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            word = x;
        }
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(block.size() * sizeof(x)));
    }
}

// Records every mod as left complete by a sync: its torrent, and resume data
// whose file sizes match the disk, in its metadata file.
// The master veltmark-sync is pointed at (nothing listens there: it uses its
// cache) and the torrent addresses it derives from it.
constexpr const char* kMasterDomain = "127.0.0.1:9";
const std::string kTimestamp = veltmark::create_timestamp(1.7e9);

std::string torrent_url(const std::string& mod) {
    return std::string("http://") + kMasterDomain + "/torrents/" + mod + "-" + kTimestamp +
           ".torrent";
}

std::vector<veltmark::Mod> make_complete_mods(const fs::path& mods, const fs::path& work) {
    std::vector<veltmark::Mod> records;
    for (int m = 0; m < kMods; ++m) {
        const std::string name = "@mod_" + std::to_string(m);
        const std::string url = torrent_url(name);
        const std::string torrent_path = veltmark::create_torrent(
            (mods / name).string(), {}, (work / (name + ".torrent")).string());
        std::ifstream in(torrent_path, std::ios::binary);
        const std::string torrent((std::istreambuf_iterator<char>(in)), {});
        const auto info = veltmark::get_torrent_info_from_bytestring(torrent);
        lt::entry resume(lt::entry::dictionary_t);
        veltmark::add_file_sizes(resume, *info, mods.string());
        std::string resume_bytes;
        lt::bencode(std::back_inserter(resume_bytes), resume);
        veltmark::MetadataFile file(name, (work / "mods_metadata").string());
        file.set_torrent_url(url);
        file.set_torrent_content(torrent);
        file.set_torrent_resume_data(resume_bytes);
        file.set_dirty(false);
        file.set_force_creator_complete(false);
        file.write_data();
        records.emplace_back(name, false, mods.string(), url);
    }
    return records;
}

void run_command(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

// veltmark-sync's data folder: the cached metadata naming the mods, and a
// devmode.conf pointing at the unreachable master. Returns the command.
std::vector<std::string> prepare_headless_check(const fs::path& work, const std::string& program) {
    nlohmann::json mods = nlohmann::json::array();
    for (int m = 0; m < kMods; ++m)
        mods.push_back({{"foldername", "@mod_" + std::to_string(m)},
                        {"torrent-timestamp", kTimestamp},
                        {"full_name", "Mod " + std::to_string(m)},
                        {"version", "1"}});
    const nlohmann::json server = {
        {"name", "Altis"}, {"ip", "127.0.0.1"}, {"port", 2302}, {"mods", nlohmann::json::array()}};
    std::ofstream(work / "metadata.json")
        << nlohmann::json{{"protocol", "1.0"}, {"mods", mods}, {"servers", {server}}};
    std::ofstream(work / "devmode.conf") << nlohmann::json{{"launcher_domain", kMasterDomain},
                                                           {"metadata_path", "/metadata.json"},
                                                           {"torrents_path", "/torrents"}};
    return {program,      "check",       "--mods-dir", (work / "mods").string(),
            "--data-dir", work.string(), "--devmode",  (work / "devmode.conf").string()};
}

// Runs the program with its output dropped (its errors kept in errors_file,
// shown when it fails); its peak resident memory in KiB.
long run_child(const std::vector<std::string>& argv, const fs::path& errors_file) {
    std::fflush(stdout);  // or the child prints what is buffered again
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen(errors_file.c_str(), "w", stderr);
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream errors(errors_file);
        std::fprintf(stderr, "failed (status %d): %s\n%s", status, argv[0].c_str(),
                     std::string(std::istreambuf_iterator<char>(errors), {}).c_str());
        std::exit(1);
    }
    return usage.ru_maxrss;
}

void report_time(const char* what, const char* reference, std::pair<double, double> times,
                 double goal) {
    const double ratio = times.first / times.second;
    std::printf("%-44s %8.3f s   %-10s %8.3f s   ratio %.2fx (goal <= %.1fx) %s\n", what,
                times.first, reference, times.second, ratio, goal, ratio <= goal ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <empty work folder> [veltmark-sync]\n", argv[0]);
        return 2;
    }
    spdlog::set_level(spdlog::level::info);
    const fs::path work = argv[1];
    const fs::path mods = work / "mods";
    const fs::path big = work / "big.bin";

    std::printf("Generating %d mods with %d files and a 1 GiB file under %s\n", kMods,
                kMods * kDirsPerMod * kFilesPerDir, work.c_str());
    const Tree tree = generate_tree(mods);
    generate_big_file(big);

    const std::string find = "find '" + mods.string() + "' -printf '%s %T@\\n' > /dev/null";
    auto run_find = [&] { run_command(find); };

    auto check_all = [&] {
        for (const auto& files : tree.mod_files) {
            if (!veltmark::check_mod_directories(files, mods.string(), "warn")) {
                std::fprintf(stderr, "check_mod_directories answered false\n");
                std::exit(1);
            }
        }
    };
    report_time("check_mod_directories, warn, 100,000 files", "find",
                best_of(kRounds, check_all, run_find), 1.5);

    auto mtime_all = [&] {
        if (!veltmark::check_files_mtime_correct(mods.string(), tree.files_data)) {
            std::fprintf(stderr, "check_files_mtime_correct answered false\n");
            std::exit(1);
        }
    };
    report_time("check_files_mtime_correct, 100,000 files", "find",
                best_of(kRounds, mtime_all, run_find), 1.5);

    spdlog::set_level(spdlog::level::warn);  // keeps the per-mod lines out of the figures
    const std::vector<veltmark::Mod> records = make_complete_mods(mods, work);
    const auto no_plugins = [](const std::string&, const std::vector<std::string>& files) {
        return std::none_of(files.begin(), files.end(),
                            [](const std::string& f) { return f.ends_with(".ts3_plugin"); });
    };
    auto quick_all = [&] {
        for (const auto& mod : records) {
            if (!veltmark::is_complete_quick(mod, (work / "mods_metadata").string(), no_plugins)) {
                std::fprintf(stderr, "is_complete_quick answered false for %s\n",
                             mod.foldername.c_str());
                std::exit(1);
            }
        }
    };
    report_time("is_complete_quick, 50 mods, 100,000 files", "find",
                best_of(kRounds, quick_all, run_find), 1.5);
    spdlog::set_level(spdlog::level::info);

    if (argc == 3) {
        const auto command = prepare_headless_check(work, argv[2]);
        long peak_kib = 0;
        report_time(
            "veltmark-sync check, 50 mods, 100,000 files", "find",
            best_of(
                kRounds,
                [&] { peak_kib = std::max(peak_kib, run_child(command, work / "check.err")); },
                run_find),
            1.5);
        std::printf("%-44s %8.1f MiB\n", "veltmark-sync check, peak memory", peak_kib / 1024.0);
    }

    const std::string sha1sum = "sha1sum '" + big.string() + "' > /dev/null";
    std::string digest;
    const auto [ours, reference] = best_of(
        kRounds, [&] { digest = veltmark::sha1(big.string()); }, [&] { run_command(sha1sum); });
    const double mib = static_cast<double>(kBigFileSize) / (1 << 20);
    const double ratio = (mib / ours) / (mib / reference);
    std::printf("%-44s %8.0f MiB/s sha1sum %8.0f MiB/s ratio %.2fx (goal >= 0.9x) %s\n",
                "sha1, 1 GiB file", mib / ours, mib / reference, ratio,
                ratio >= 0.9 ? "ok" : "MISSED");
    std::printf("(best of %d interleaved runs after one warm-up run each; sha1 %s)\n", kRounds,
                veltmark::to_hex(digest).c_str());
    return 0;
}
