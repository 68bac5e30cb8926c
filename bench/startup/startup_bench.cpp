// Time from process start to the first frame of the window, and peak resident
// memory, for the launcher and for a bare Qt Quick window of the same size.
// Usage: startup_bench [runs]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Passed to posix_spawn, so each child sees the variables main sets with setenv.
extern char** environ;

namespace {

struct Run {
    double seconds = 0;
    long frame_rss_kib = 0;  // peak resident memory when the first frame is reported
    long max_rss_kib = 0;    // peak resident memory over the whole run
};

// The process's peak resident memory so far, from /proc.
long peak_rss_kib(pid_t pid) {
    // The result stays 0 if the file cannot be opened or has no VmHWM line.
    std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* status = std::fopen(path.c_str(), "r");
    if (!status) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    std::fclose(status);
    return kib;
}

// The child's standard output goes into a pipe and its errors go to /dev/null. The time runs from
// just before the spawn until the text "first frame" is read. Reading continues until end of file,
// so the child has exited before wait4 collects it.
Run run_once(const char* program) {
    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the child after exec. Only the dup2 copy on descriptor
    // 1 survives there.
    if (pipe2(out, O_CLOEXEC) != 0) std::exit(2);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program), nullptr};
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) std::exit(2);
    // The parent must drop its write end, or read would never return 0 once the child exits.
    close(out[1]);
    std::string text;
    char buf[512];
    Run run;
    while (true) {
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
        // The whole accumulated text is searched, because the marker may arrive split across two
        // reads. The seconds == 0 test keeps only the first sighting.
        if (run.seconds == 0 && text.find("first frame") != std::string::npos) {
            run.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Sampled while the child is still running and unreaped, so /proc still has its entry.
            run.frame_rss_kib = peak_rss_kib(pid);
        }
    }
    close(out[0]);
    int status;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    // A time of zero here means the marker never appeared before the child closed its output.
    if (run.seconds == 0) {
        std::fprintf(stderr, "%s showed no frame\n", program);
        std::exit(1);
    }
    run.max_rss_kib = usage.ru_maxrss;
    return run;
}

// Sorts a copy and takes the upper middle element. For 10 values it takes index 5, the sixth
// smallest.
template <typename T>
T median_of(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Results {
    Run launcher, bare;
    double ratio = 0;  // the median of the ratios of runs made one after the other
};

// The two programs alternate, so that both meet the same state of the machine.
Results measure(int runs) {
    // These warm-up results are discarded.
    run_once(LAUNCHER);  // warm the file cache
    run_once(BARE_WINDOW);
    std::vector<double> launcher_times, bare_times, ratios;
    std::vector<long> launcher_rss, launcher_frame_rss, bare_rss, bare_frame_rss;
    for (int i = 0; i < runs; ++i) {
        const Run launcher = run_once(LAUNCHER);
        const Run bare = run_once(BARE_WINDOW);
        launcher_times.push_back(launcher.seconds);
        bare_times.push_back(bare.seconds);
        // The ratio is taken within each launcher/bare pair, so both programs share the same
        // machine state.
        ratios.push_back(launcher.seconds / bare.seconds);
        launcher_rss.push_back(launcher.max_rss_kib);
        launcher_frame_rss.push_back(launcher.frame_rss_kib);
        bare_rss.push_back(bare.max_rss_kib);
        bare_frame_rss.push_back(bare.frame_rss_kib);
    }
    // Each field's median is taken separately, so a reported Run can combine values from different
    // runs.
    return {{median_of(launcher_times), median_of(launcher_frame_rss), median_of(launcher_rss)},
            {median_of(bare_times), median_of(bare_frame_rss), median_of(bare_rss)},
            median_of(ratios)};
}

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric argument makes atoi return 0.
    int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    // mkdtemp replaces the XXXXXX suffix in place, and tmp then names the created folder.
    char tmp[] = "/tmp/veltmark-bench-XXXXXX";
    if (!mkdtemp(tmp)) return 2;
    setenv("LOCALAPPDATA", tmp, 1);
    setenv("VELTMARK_QUIT_AFTER_FIRST_FRAME", "1", 1);
    // With 0 as the last argument, an existing value of these three variables is kept. The two
    // variables above are always overwritten.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_QUICK_BACKEND", "software", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const Results results = measure(runs);
    const Run& launcher = results.launcher;
    const Run& bare = results.bare;
    std::printf(
        "start-up to first frame (medians of %d runs of each, alternating, offscreen;\n"
        "the time ratio is the median of the ratios of neighbouring runs)\n",
        runs);
    std::printf(
        "  VeltmarkLauncher: %7.1f ms  peak RSS at first frame %7.1f MiB, whole run %7.1f MiB\n",
        launcher.seconds * 1000, launcher.frame_rss_kib / 1024.0, launcher.max_rss_kib / 1024.0);
    std::printf(
        "  bare Qt window:   %7.1f ms  peak RSS at first frame %7.1f MiB, whole run %7.1f MiB\n",
        bare.seconds * 1000, bare.frame_rss_kib / 1024.0, bare.max_rss_kib / 1024.0);
    const auto ratio = [](long a, long b) {
        return static_cast<double>(a) / static_cast<double>(b);
    };
    // The time ratio printed here divides the two median times.
    std::printf(
        "  ratio time %.2fx  memory at first frame %.2fx, whole run %.2fx"
        "  (goal: at most 1.5x each)\n",
        launcher.seconds / bare.seconds, ratio(launcher.frame_rss_kib, bare.frame_rss_kib),
        ratio(launcher.max_rss_kib, bare.max_rss_kib));
    std::string cleanup = std::string("rm -rf '") + tmp + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 0;
}
