#include "headless/commands.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "headless/in_process_task.h"
#include "json/json_reader.h"
#include "sync/check_task.h"
#include "utils/atomic_write.h"

namespace veltmark::headless {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// A reject's text: the task's own message, or the first line of the report
// of a fault of this program.
std::string reject_text(const json& data) {
    if (data.is_object()) {
        if (auto it = data.find("msg"); it != data.end() && it->is_string())
            return it->get<std::string>();
        if (auto it = data.find("details"); it != data.end() && it->is_string())
            return "Internal error: " + first_line(it->get<std::string>());
    }
    return "The task failed without a message";
}

// Several lines of the launcher's texts, joined for one line of output.
std::string one_line(const std::string& text) {
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        if (!out.empty()) out += ' ';
        out += line;
    }
    return out;
}

fs::path cache_file(const CommandOptions& options) {
    return fs::path(options.data_dir) / "metadata.json";
}

json read_cache(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto document = try_read_json(text.str(), DOCUMENT_LIMITS);
    if (!in || !document || !document->is_object())
        throw CommandError("The cached metadata " + file.string() + " cannot be read");
    return *document;
}

}  // namespace

json fetch_metadata(const CommandOptions& options, std::ostream& notes) {
    InProcessTask task("get_mod_descriptions", [&](ConnectionWrapper& connection) {
        fetch_mod_descriptions(connection, "", "", options.source);
    });
    const TaskEnd end = run_to_end(task, {});
    const fs::path cache = cache_file(options);
    if (end.resolved) {
        const json document = end.data.value("data", json());
        fs::create_directories(cache.parent_path());
        write_file_atomically(cache.string(), document.dump());
        return document;
    }
    const std::string reason = one_line(reject_text(end.data));
    if (!fs::exists(cache)) throw CommandError(reason);
    notes << reason << " Using the cached metadata of the last run.\n";
    return read_cache(cache);
}

std::vector<Mod> checked_mods(const CommandOptions& options, const json& document) {
    const fs::path data_dir(options.data_dir);
    const CheckTaskEnvironment environment{(data_dir / "mods_metadata").string(), {}};
    InProcessTask task("checkmods", [&](ConnectionWrapper& connection) {
        prepare_and_check(connection, options.mods_dir, (data_dir / "launcher").string(), document,
                          {}, environment);
    });
    const TaskEnd end = run_to_end(task, {});
    if (!end.resolved) throw CommandError(one_line(reject_text(end.data)));
    CheckResult result = end.data.get<CheckResult>();
    // As the launcher plays: the base mods, then the server's; optional mods
    // are the players' choice and no server's need.
    std::vector<Mod> mods = std::move(result.mods);
    if (options.server) {
        const auto server = std::find_if(result.servers.begin(), result.servers.end(),
                                         [&](const Server& s) { return s.name == options.server; });
        if (server == result.servers.end()) {
            std::string names;
            for (const Server& s : result.servers)
                if (s.name) names += (names.empty() ? "" : ", ") + *s.name;
            throw CommandError("The metadata names no server \"" + *options.server +
                               "\"; its servers: " + (names.empty() ? "none" : names) + ".");
        }
        mods.insert(mods.end(), server->mods.begin(), server->mods.end());
    }
    std::erase_if(mods, [](const Mod& mod) { return mod.optional; });
    return mods;
}

std::string mod_line(const std::string& mods_dir, const std::vector<Mod>& mods) {
    std::string line = "-mod=";
    for (std::size_t i = 0; i < mods.size(); ++i)
        line += (i ? ";" : "") + (fs::path(mods_dir) / mods[i].foldername).string();
    return line;
}

namespace {

// Runs a command body, turning its failures into one line and an exit code.
template <typename Body>
int guarded(std::ostream& err, Body body) {
    try {
        return body();
    } catch (const CommandError& e) {
        err << "Error: " << e.what() << "\n";
    } catch (const fs::filesystem_error& e) {
        err << "Error: " << e.code().message() << ": " << e.path1().string() << "\n";
    } catch (const std::exception& e) {
        err << "Error: " << first_line(e.what()) << "\n";
    }
    return EXIT_ERROR;
}

}  // namespace

int check_command(const CommandOptions& options, std::ostream& out, std::ostream& err) {
    return guarded(err, [&] {
        const std::vector<Mod> mods = checked_mods(options, fetch_metadata(options, err));
        std::size_t incomplete = 0;
        for (const Mod& mod : mods) {
            const bool complete = mod.up_to_date.value_or(false);
            if (!complete) ++incomplete;
            if (options.json)
                out << json{{"mod", mod.foldername}, {"complete", complete}}.dump() << "\n";
            else
                out << mod.foldername << (complete ? "  complete" : "  incomplete") << "\n";
        }
        if (!options.json)
            out << (incomplete ? std::to_string(incomplete) + " of " + std::to_string(mods.size()) +
                                     " mods are incomplete."
                               : "All " + std::to_string(mods.size()) + " mods are complete.")
                << "\n";
        return incomplete ? EXIT_INCOMPLETE : EXIT_COMPLETE;
    });
}

int mod_line_command(const CommandOptions& options, std::ostream& out, std::ostream& err) {
    return guarded(err, [&] {
        const std::vector<Mod> mods = checked_mods(options, fetch_metadata(options, err));
        out << mod_line(options.mods_dir, mods) << "\n";
        return EXIT_COMPLETE;
    });
}

}  // namespace veltmark::headless
