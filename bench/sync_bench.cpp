// Times the torrent syncer, in one run:
//   a loopback download of one mod (1 GiB in 200 files) from one seeder, by
//     the syncer in a process of its own against aria2c (DHT, LPD and PEX
//     off), with each process's peak resident memory;
//   an install sync of complete mods (10 GiB), from the start of the sync
//     process to the last torrent paused for the end, against libtorrent's
//     own force_recheck of the same data.
// The syncer runs with the settings the product ships; only port mapping and
// local discovery are off, so that nothing leaves the loopback interface.
// Usage: sync_bench <empty work folder> [download GiB] [install GiB]
#include <spawn.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/swarm.h"
#include "sync/metadata_file.h"
#include "sync/mod.h"
#include "sync/torrent_syncer.h"
#include "tasks/message_pipe.h"

extern char** environ;

namespace fs = std::filesystem;
namespace test = veltmark::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::int64_t GiB = std::int64_t{1} << 30;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct ChildRun {
    double seconds = 0;
    long peak_rss_kib = 0;
    int status = 0;
    std::string output;
};

// Runs a program to its end; its standard output is kept.
ChildRun run_child(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    std::vector<std::string> env_strings = env;
    for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
    std::vector<char*> args, envp;
    std::vector<std::string> argv_copy = argv;
    for (auto& a : argv_copy) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    ChildRun run;
    const auto start = Clock::now();
    pid_t pid;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        throw std::runtime_error("could not start " + argv[0]);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    // Peak memory from /proc while the child runs: what wait4 reports would
    // include this process, whose memory the child shared until its exec.
    const std::string status_file = "/proc/" + std::to_string(pid) + "/status";
    for (;;) {
        pid_t ended = waitpid(pid, &run.status, WNOHANG);
        if (ended == pid) break;
        std::ifstream status(status_file);
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmHWM:", 0) == 0)
                run.peak_rss_kib = std::max(run.peak_rss_kib, std::stol(line.substr(6)));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.seconds = seconds_since(start);
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, n);
    close(out[0]);
    return run;
}

std::string self_executable() {
    return fs::read_symlink("/proc/self/exe").string();
}

// Files of about size / count bytes each.
test::FileSizes spread(std::int64_t size, int count) {
    test::FileSizes files;
    for (int i = 0; i < count; ++i) {
        const std::int64_t share = size / count + (i < size % count ? 1 : 0);
        files.emplace_back("addons/part_" + std::to_string(i) + ".pbo", share);
    }
    return files;
}

// Where the mods' metadata files lie.
fs::path metadata_directory(const fs::path& work) {
    return work / "mods_metadata";
}

// The metadata file as the product leaves it before a sync: the torrent is
// cached, so the sync needs no master server.
void cache_torrent(const fs::path& work, const std::string& name, const std::string& url,
                   const std::string& torrent) {
    veltmark::MetadataFile file(name, metadata_directory(work));
    file.read_data(true);
    file.set_torrent_url(url);
    file.set_torrent_content(torrent);
    file.write_data();
}

void no_port_mapping(lt::settings_pack& pack) {
    pack.set_bool(lt::settings_pack::enable_upnp, false);
    pack.set_bool(lt::settings_pack::enable_natpmp, false);
    pack.set_bool(lt::settings_pack::enable_lsd, false);
}

// The sync process: argv names the metadata directory, the mods directory and
// the mods. Prints the seconds from its start to the end of the sync.
int sync_child(int argc, char** argv, Clock::time_point start) {
    // Standard output carries the figure.
    spdlog::set_default_logger(spdlog::stderr_color_mt("sync"));
    spdlog::set_level(std::getenv("SYNC_BENCH_LOG") ? spdlog::level::info : spdlog::level::warn);
    const std::string metadata_dir = argv[2];
    const std::string mods_dir = argv[3];
    std::vector<veltmark::Mod> mods;
    for (int i = 4; i < argc; ++i) {
        veltmark::MetadataFile file(argv[i], metadata_dir);
        file.read_data();
        mods.emplace_back(argv[i], false, mods_dir, file.get_torrent_url());
    }
    auto ends = veltmark::make_queue_pipe();
    veltmark::ConnectionWrapper connection("sync", ends.first, true);
    bool ok = false;
    {
        veltmark::TorrentSyncer syncer(connection, std::move(mods), metadata_dir, 0, 0,
                                       no_port_mapping);
        ok = syncer.sync();
        std::printf("%.3f\n", seconds_since(start));
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}

void download_bench(const fs::path& work, std::int64_t size) {
    const fs::path source = work / "source", aria = work / "aria2c", mods = work / "mods";
    for (const auto& dir : {source, aria, mods}) fs::create_directories(dir);
    std::printf("Download: generating %.2f GiB in 200 files...\n", double(size) / GiB);
    std::fflush(stdout);
    test::write_random_files(source / "@bench", spread(size, 200), 42);
    test::Tracker tracker;
    const std::string torrent = test::make_torrent(source / "@bench", tracker.announce_url());
    tracker.start({test::info_hash_hex(torrent)});
    const fs::path torrent_file = work / "bench.torrent";
    std::ofstream(torrent_file, std::ios::binary) << torrent;
    test::Seeder seeder;
    seeder.seed(torrent, source.string());

    const ChildRun reference = run_child(
        {"/usr/bin/aria2c", "--enable-dht=false", "--enable-dht6=false", "--bt-enable-lpd=false",
         "--enable-peer-exchange=false", "--seed-time=0", "--summary-interval=0", "--quiet=true",
         "--dir=" + aria.string(), torrent_file.string()});
    if (reference.status != 0) throw std::runtime_error("aria2c failed");

    cache_torrent(work, "@bench", "http://127.0.0.1:1/bench.torrent", torrent);
    const ChildRun syncer = run_child({self_executable(), "--sync-child",
                                       metadata_directory(work).string(), mods.string(), "@bench"});
    if (syncer.status != 0) throw std::runtime_error("the sync failed");
    if (!fs::exists(mods / "@bench") || fs::file_size(mods / "@bench/addons/part_0.pbo") !=
                                            fs::file_size(source / "@bench/addons/part_0.pbo"))
        throw std::runtime_error("the sync did not download the mod");

    const double mib = double(size) / (1 << 20);
    std::printf("Download of %.0f MiB from one loopback seeder:\n", mib);
    std::printf("  syncer:  %7.2f s  %8.1f MiB/s  peak RSS %6.1f MB\n", syncer.seconds,
                mib / syncer.seconds, syncer.peak_rss_kib / 1024.0);
    std::printf("  aria2c:  %7.2f s  %8.1f MiB/s  peak RSS %6.1f MB\n", reference.seconds,
                mib / reference.seconds, reference.peak_rss_kib / 1024.0);
    std::printf(
        "  throughput ratio syncer / aria2c: %.2f (goal >= 1.5); syncer peak RSS goal < 100 MB\n",
        reference.seconds / syncer.seconds);
    fs::remove_all(aria);
    fs::remove_all(source);
    fs::remove_all(mods);
}

void install_bench(const fs::path& work, std::int64_t size) {
    constexpr int mod_count = 10;
    const fs::path mods = work / "complete";
    std::vector<std::string> names;
    std::vector<std::string> torrents;
    std::printf("Install sync: generating %.2f GiB in %d mods of 50 files...\n", double(size) / GiB,
                mod_count);
    std::fflush(stdout);
    for (int m = 0; m < mod_count; ++m) {
        const std::string name = "@complete_" + std::to_string(m);
        test::write_random_files(mods / name, spread(size / mod_count, 50), 100 + m);
        torrents.push_back(test::make_torrent(mods / name, "http://127.0.0.1:1/announce"));
        cache_torrent(work, name, "http://127.0.0.1:1/" + name + ".torrent", torrents.back());
        names.push_back(name);
    }
    std::vector<std::string> argv = {self_executable(), "--sync-child",
                                     metadata_directory(work).string(), mods.string()};
    argv.insert(argv.end(), names.begin(), names.end());
    // The first sync checks the files and leaves the mods complete with resume data.
    if (run_child(argv).status != 0) throw std::runtime_error("the first sync failed");

    const ChildRun install = run_child(argv);
    if (install.status != 0) throw std::runtime_error("the install sync failed");
    const double install_seconds = std::stod(install.output);

    // libtorrent's own recheck of the same folders.
    lt::settings_pack pack;
    test::loopback_settings(pack);
    lt::session session(pack);
    std::vector<lt::torrent_handle> handles;
    for (const auto& torrent : torrents) {
        lt::add_torrent_params atp;
        atp.ti = std::make_shared<lt::torrent_info>(torrent, lt::from_span);
        atp.save_path = mods.string();
        atp.flags = lt::torrent_flags::seed_mode;
        handles.push_back(session.add_torrent(std::move(atp)));
    }
    const auto start = Clock::now();
    for (auto& handle : handles) handle.force_recheck();
    for (bool done = false; !done;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        done = true;
        for (auto& handle : handles) {
            const lt::torrent_status st = handle.status();
            if (st.state != lt::torrent_status::seeding) done = false;
        }
    }
    const double recheck_seconds = seconds_since(start);

    std::printf("Install sync of %d complete mods, %.2f GiB:\n", mod_count, double(size) / GiB);
    std::printf(
        "  syncer (start to last torrent paused): %7.3f s (process %.3f s, peak RSS %.1f MB)\n",
        install_seconds, install.seconds, install.peak_rss_kib / 1024.0);
    std::printf("  libtorrent force_recheck:              %7.3f s\n", recheck_seconds);
    std::printf("  time ratio syncer / recheck: 1/%.1f (goal at most 1/20)\n",
                recheck_seconds / install_seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const auto start = Clock::now();
    if (argc >= 4 && std::string(argv[1]) == "--sync-child") return sync_child(argc, argv, start);
    if (argc < 2) {
        std::fprintf(stderr, "Usage: %s <empty work folder> [download GiB] [install GiB]\n",
                     argv[0]);
        return 2;
    }
    const fs::path work = fs::absolute(argv[1]);
    const double download_gib = argc > 2 ? std::stod(argv[2]) : 1.0;
    const double install_gib = argc > 3 ? std::stod(argv[3]) : 10.0;
    fs::create_directories(metadata_directory(work));
    spdlog::set_level(spdlog::level::warn);
    try {
        if (download_gib > 0) download_bench(work, static_cast<std::int64_t>(download_gib * GiB));
        if (install_gib > 0) install_bench(work, static_cast<std::int64_t>(install_gib * GiB));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sync_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
