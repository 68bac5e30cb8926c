/*
 * Runs the headless check, sync and mod-line commands. Metadata comes from the master, cached as
 * data_dir/metadata.json, or from that cache when the master fails. The check task then judges the
 * base and server mods, and sync runs the preparer and the sync task on in-process threads through
 * run_to_end, with ProgressPrinter showing their progress. Each public command runs inside
 * guarded, which turns a thrown error into one "Error:" line on err and EXIT_ERROR. While seeding,
 * sync_command loops: newer master metadata ends a seeding round and starts a fresh check, prepare
 * and sync.
 */
#include "headless/commands.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "headless/in_process_task.h"
#include "json/json_reader.h"
#include "sync/check_task.h"
#include "sync/preparer.h"
#include "sync/sync_task.h"
#include "tasks/message_names.h"
#include "utils/atomic_write.h"
#include "utils/markup_escape.h"
#include "utils/paths.h"

namespace veltmark::headless {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::string first_line(const std::string& text) {
    // With no newline, find returns npos, and substr keeps the whole text.
    return text.substr(0, text.find('\n'));
}

// A reject's text: the task's own message, or the first line of the report
// of a fault of this program.
std::string reject_text(const json& data) {
    // The task's own "msg" wins over "details". Input that is not an object, or that has neither
    // string, gets the fixed text.
    if (data.is_object()) {
        if (auto it = data.find("msg"); it != data.end() && it->is_string())
            return it->get<std::string>();
        if (auto it = data.find("details"); it != data.end() && it->is_string())
            return "Internal error: " + first_line(it->get<std::string>());
    }
    return "The task failed without a message";
}

// Several lines of the launcher's texts, joined for one line of output,
// without the window's markup.
std::string one_line(const std::string& text) {
    std::string out;
    std::istringstream lines(markup_to_plain(text));
    // Empty lines are dropped and the rest joined by single spaces, so "a\n\nb\n" gives "a b".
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
    // The stream state is tested after reading, so a missing or unreadable file, JSON that
    // try_read_json rejects, or a non-object all give the same CommandError.
    if (!in || !document || !document->is_object())
        throw CommandError("The cached metadata " + file.string() + " cannot be read");
    return *document;
}

// Progress of a task as a person (or a program, with --json) follows it.
class ProgressPrinter {
  public:
    ProgressPrinter(const CommandOptions& options, std::ostream& out)
        : options_(options), out_(out) {}
    ~ProgressPrinter() { finish(); }

    // A string "stalled" is printed on its own line first, after closing any open bar line. Then a
    // string "msg" is printed in the mode the options pick: one JSON object per line, a redrawn
    // terminal line, or a plain line only when the text differs from the last.
    void show(const json& message) {
        const json data = message.value(message::DATA, json());
        if (data.is_object() && data.contains("stalled") && data["stalled"].is_string()) {
            finish();
            const std::string stalled = one_line(data["stalled"].get<std::string>());
            out_ << (options_.json ? json{{"stalled", stalled}}.dump() : stalled) << "\n";
        }
        if (!data.is_object() || !data.contains("msg") || !data["msg"].is_string()) return;
        const std::string text = one_line(data["msg"].get<std::string>());
        const double percentage = message.value(message::PERCENTAGE, 0.0);
        if (options_.json) {
            out_ << json{{"progress", percentage}, {"msg", text}}.dump() << "\n";
        } else if (options_.terminal) {
            // \r goes back to the line's start and \033[K clears it, so each redraw replaces the
            // old bar; open_line_ records that the line still lacks its newline.
            out_ << "\r\033[K" << bar(percentage) << " " << text << std::flush;
            open_line_ = true;
        } else if (text != last_) {
            out_ << text << "\n";
        }
        // last_ is updated in every mode, but only the plain mode reads it, to skip repeats.
        last_ = text;
        out_.flush();
    }
    // Calling this twice adds only one newline. The destructor calls it too, so later output
    // starts on a fresh line.
    void finish() {
        if (open_line_) out_ << "\n";
        open_line_ = false;
    }

  private:
    // "[#######.............]" for a share between 0 and 1.
    static std::string bar(double share) {
        constexpr int WIDTH = 20;
        // Clamping keeps the count within 0 to 20 for out-of-range shares: 0.37 gives 7.4,
        // truncated to 7 '#' and 13 '.'.
        const int filled = static_cast<int>(std::clamp(share, 0.0, 1.0) * WIDTH);
        return "[" + std::string(filled, '#') + std::string(WIDTH - filled, '.') + "]";
    }

    const CommandOptions& options_;
    std::ostream& out_;
    std::string last_;
    bool open_line_ = false;
};

// The preparer's questions answered as a server wants: copies found
// elsewhere are ignored, missing mods are downloaded.
void answer_preparer(InProcessTask& task, const json& message) {
    const auto question = special_message_of(message.value(message::DATA, json()));
    if (!question) return;
    if (question->command == MOD_FOUND_QUESTION) {
        const ModFound found = question->params.get<ModFound>();
        // The answer goes out through task.send while run_to_end is still waiting for the task's
        // next message.
        task.send({{message::COMMAND, MOD_REUSE_COMMAND},
                   {message::PARAMS, ModReuse{found.mod_name, std::nullopt, "ignore"}}});
    } else if (question->command == MISSING_MODS_QUESTION) {
        task.send({{message::COMMAND, MOD_SEARCH_COMMAND},
                   {message::PARAMS, ModSearch{"download", std::nullopt}}});
    }
}

void prepare(const CommandOptions& options, const std::vector<Mod>& mods,
             ProgressPrinter& progress) {
    InProcessTask task("prepare_all", [&](ConnectionWrapper& connection) {
        Preparer preparer(connection, mods, mods, options.mods_dir,
                          get_user_home_directory(options.environment),
                          [] { return std::vector<std::string>{}; });
        preparer.run();
    });
    // A question is answered before the same message is shown as progress.
    const TaskEnd end = run_to_end(task, [&](const json& message) {
        answer_preparer(task, message);
        progress.show(message);
    });
    // The reject's text becomes the one-line error that guarded prints.
    if (!end.resolved) throw CommandError(one_line(reject_text(end.data)));
}

// Syncs the mods until the sync ends or `stop` says so.
void synchronise(const CommandOptions& options, const std::vector<Mod>& mods, bool seed,
                 ProgressPrinter& progress, const std::function<bool()>& stop) {
    SyncTaskEnvironment environment{
        options.overrides, teamspeak::system_environment(options.overrides, options.environment),
        options.session_settings, (fs::path(options.data_dir) / "mods_metadata").string(),
        options.source.signing_public_key};
    environment.install_teamspeak_plugins = false;
    InProcessTask task("sync", [&](ConnectionWrapper& connection) {
        sync_all(connection, mods, options.max_download_kib, options.max_upload_kib, seed,
                 environment);
    });
    const TaskEnd end = run_to_end(
        task, [&](const json& message) { progress.show(message); }, stop);
    // finish runs before any throw, so an error line never lands at the end of an open progress
    // bar.
    progress.finish();
    if (!end.resolved) throw CommandError(one_line(reject_text(end.data)));
}

// One line per mod and its state; the exit code of check.
int report_states(const CommandOptions& options, const std::vector<Mod>& mods, std::ostream& out) {
    std::size_t incomplete = 0;
    for (const Mod& mod : mods) {
        // A mod with no up_to_date value counts as incomplete.
        const bool complete = mod.up_to_date.value_or(false);
        if (!complete) ++incomplete;
        if (options.json)
            out << json{{"mod", mod.foldername}, {"complete", complete}}.dump() << "\n";
        else
            out << mod.foldername << (complete ? "  complete" : "  incomplete") << "\n";
    }
    // The summary, such as "2 of 5 mods are incomplete.", is written only in text mode, so JSON
    // output stays one object per line.
    if (!options.json)
        out << (incomplete ? std::to_string(incomplete) + " of " + std::to_string(mods.size()) +
                                 " mods are incomplete."
                           : "All " + std::to_string(mods.size()) + " mods are complete.")
            << "\n";
    // A single incomplete mod is enough for EXIT_INCOMPLETE.
    return incomplete ? EXIT_INCOMPLETE : EXIT_COMPLETE;
}

}  // namespace

namespace {

// The master's document, or the reason why there is none.
std::optional<json> fetch_from_master(const CommandOptions& options, std::string& reason) {
    InProcessTask task("get_mod_descriptions", [&](ConnectionWrapper& connection) {
        fetch_mod_descriptions(connection, "", "", options.source);
    });
    // With no progress callback and no stop, this waits until the task resolves or rejects.
    const TaskEnd end = run_to_end(task, {});
    // A resolve without a "data" key yields a null json, which still counts as fetched.
    if (end.resolved) return end.data.value("data", json());
    reason = one_line(reject_text(end.data));
    return std::nullopt;
}

void store_cache(const CommandOptions& options, const json& document) {
    const fs::path cache = cache_file(options);
    fs::create_directories(cache.parent_path());
    write_file_atomically(cache.string(), document.dump());
}

// How often a seeding sync looks for new metadata: the metadata's "refresh"
// in seconds when it is 10 or more, otherwise 10 minutes, as the launcher does.
std::chrono::seconds refresh_interval(const json& document) {
    const json refresh = document.is_object() ? document.value("refresh", json()) : json();
    // Only an integer of at least 10 counts: a "refresh" of 5, 30.5 or a string gives 600 seconds,
    // while 60 gives 60.
    if (refresh.is_number_integer() && refresh.get<std::int64_t>() >= 10)
        return std::chrono::seconds(refresh.get<std::int64_t>());
    return std::chrono::minutes(10);
}

}  // namespace

json fetch_metadata(const CommandOptions& options, std::ostream& notes) {
    std::string reason;
    if (auto document = fetch_from_master(options, reason)) {
        store_cache(options, *document);
        return *document;
    }
    // The master's url is appended so that the thrown error or the note names the server that
    // failed.
    reason += " (master server: " + options.source.url + ")";
    // With no cache there is nothing to fall back on, so the reason alone is thrown.
    if (!fs::exists(cache_file(options))) throw CommandError(reason);
    notes << reason << " Using the cached metadata of the last run.\n";
    // read_cache throws its own CommandError when the file exists but cannot be used.
    return read_cache(cache_file(options));
}

std::vector<Mod> checked_mods(const CommandOptions& options, const json& document) {
    const fs::path data_dir(options.data_dir);
    const CheckTaskEnvironment environment{
        (data_dir / "mods_metadata").string(),
        {},
        options.torrent_url_base,
        teamspeak::system_environment(options.overrides, options.environment)};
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
    // Without a server option only the base mods are kept.
    if (options.server) {
        const auto server = std::find_if(result.servers.begin(), result.servers.end(),
                                         [&](const Server& s) { return s.name == options.server; });
        if (server == result.servers.end()) {
            // Servers without a name are left out of the list, and an empty list reads "none".
            std::string names;
            for (const Server& s : result.servers)
                if (s.name) names += (names.empty() ? "" : ", ") + *s.name;
            throw CommandError("The metadata names no server \"" + *options.server +
                               "\"; its servers: " + (names.empty() ? "none" : names) + ".");
        }
        mods.insert(mods.end(), server->mods.begin(), server->mods.end());
    }
    // Optional mods are dropped after the server's mods are appended, so a server's optional mods
    // go as well.
    std::erase_if(mods, [](const Mod& mod) { return mod.optional; });
    return mods;
}

std::string mod_line(const std::string& mods_dir, const std::vector<Mod>& mods) {
    std::string line = "-mod=";
    // Folders are joined by ';' with none trailing: mods A and B under /srv/mods give
    // "-mod=/srv/mods/A;/srv/mods/B" on POSIX paths, and no mods give "-mod=".
    for (std::size_t i = 0; i < mods.size(); ++i)
        line += (i ? ";" : "") + (fs::path(mods_dir) / mods[i].foldername).string();
    return line;
}

namespace {

// Runs a command body, turning its failures into one line and an exit code.
template <typename Body>
int guarded(std::ostream& err, Body body) {
    try {
        // CommandError is caught first because it derives from std::runtime_error, and the
        // std::exception handler would otherwise take it.
        return body();
    } catch (const CommandError& e) {
        // The launcher's own texts may already begin so.
        const std::string_view text = e.what();
        err << (text.starts_with("Error: ") ? "" : "Error: ") << text << "\n";
    } catch (const fs::filesystem_error& e) {
        // A filesystem failure, such as from create_directories or exists, prints the system's
        // message and the path involved.
        err << "Error: " << e.code().message() << ": " << e.path1().string() << "\n";
    } catch (const std::exception& e) {
        // Other exceptions keep only their first line, so the output stays one line.
        err << "Error: " << first_line(e.what()) << "\n";
    }
    return EXIT_ERROR;
}

}  // namespace

int check_command(const CommandOptions& options, std::ostream& out, std::ostream& err) {
    return guarded(err, [&] {
        // Metadata notes go to err, so out carries only the mod lines and the summary.
        return report_states(options, checked_mods(options, fetch_metadata(options, err)), out);
    });
}

int sync_command(const CommandOptions& options, std::ostream& out, std::ostream& err) {
    return guarded(err, [&] {
        json document = fetch_metadata(options, err);
        for (;;) {
            // Each round checks the mods again against the current document before preparing.
            const std::vector<Mod> mods = checked_mods(options, document);
            // A fresh printer each round, whose destructor ends any open line when the round is
            // left.
            ProgressPrinter progress(options, out);
            prepare(options, mods, progress);

            // The first sync never seeds and stops only on stop_requested.
            synchronise(options, mods, false, progress, options.stop_requested);
            // Without seed, or after a stop during the first sync, the loop ends and the states
            // are reported.
            if (!options.seed || (options.stop_requested && options.stop_requested())) break;

            // While seeding, new metadata on the master ends this round and starts the next.
            using Clock = std::chrono::steady_clock;
            const auto interval = refresh_interval(document);
            auto next_look = Clock::now() + interval;
            std::optional<json> newer;
            // Asked between task messages, this honours stop_requested first, then fetches from
            // the master at most once per interval. An unreachable master or an identical document
            // lets seeding go on, while a different document is kept in newer and ends the sync.
            const auto stop = [&] {
                if (options.stop_requested && options.stop_requested()) return true;
                if (Clock::now() < next_look) return false;
                // The next look is set before fetching, so a failing fetch still waits a full
                // interval.
                next_look = Clock::now() + interval;
                std::string reason;
                auto fetched = fetch_from_master(options, reason);
                if (!fetched || *fetched == document) return false;
                newer = std::move(fetched);
                return true;
            };
            // The seeding sync judges the mods anew: the download made them complete.
            synchronise(options, checked_mods(options, document), true, progress, stop);
            // Seeding ended by a stop leaves newer empty, which ends the loop.
            if (!newer) break;
            out << "The master server published new metadata; checking the mods again.\n";
            document = std::move(*newer);
            // The new document is cached only after the seeding round on the old one has ended.
            store_cache(options, document);
        }
        // The final report checks again, so the exit code reflects the mods after the last sync.
        return report_states(options, checked_mods(options, document), out);
    });
}

int mod_line_command(const CommandOptions& options, std::ostream& out, std::ostream& err) {
    return guarded(err, [&] {
        const std::vector<Mod> mods = checked_mods(options, fetch_metadata(options, err));
        out << mod_line(options.mods_dir, mods) << "\n";
        // Once the mods are checked, mod-line returns EXIT_COMPLETE whether or not they are
        // complete.
        return EXIT_COMPLETE;
    });
}

}  // namespace veltmark::headless
