// The community administrator's publishing command, the create button's task
// without a window:
//   veltmark-publish --mods-dir DIR --launcher-dir DIR [--devmode FILE]
//                    [--mod FOLDER]... [--yes]
// Reads metadata.json from the SFTP server of the developer overrides, makes
// new torrents for the mods whose folders changed (or for each --mod given),
// shows what it is about to publish and publishes it only with --yes.
// Exit codes: 0 published (or nothing to publish), 1 failure, 2 bad usage,
// 3 not confirmed.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/devmode.h"
#include "json/json_reader.h"
#include "launcher/core_context_of_this_process.h"
#include "launcher/program_folders_of_this_process.h"
#include "publish/make_torrent.h"
#include "sync/message_handler.h"
#include "sync/metadata_parsing.h"
#include "tasks/message_names.h"
#include "tasks/message_pipe.h"
#include "utils/logging.h"
#include "utils/paths.h"

namespace veltmark {
namespace {

// The parsed command line; only holds the --mod folders and is empty when every changed mod is
// meant.
struct Options {
    std::string mods_dir;
    std::string launcher_dir;
    std::string devmode_file;
    std::vector<std::string> only;
    bool yes = false;
};

// Exit code when the task asked a yes-no question and --yes was not given.
constexpr int NOT_CONFIRMED = 3;

constexpr int BAD_USAGE = 2;

// Prints the problem and the hint to standard error and returns BAD_USAGE, so callers can return
// its result directly.
int usage(const std::string& problem) {
    std::fprintf(stderr, "veltmark-publish: %s\nRun with --help for the usage.\n", problem.c_str());
    return BAD_USAGE;
}

// The task's pipe ends on the terminal: progress is printed, the confirmation
// is answered by --yes, and the task's last word is kept.
class TerminalPipe : public MessagePipe {
  public:
    explicit TerminalPipe(bool yes) : yes_(yes) {}

    // Always reports success. Progress messages are printed or answered; any other status is kept
    // as the task's latest result.
    bool send(const nlohmann::json& message) override {
        const std::string status = message.value(message::STATUS, "");
        const nlohmann::json data = message.value(message::DATA, nlohmann::json());
        if (status == message::PROGRESS) {
            // Each special message prints its text and queues an answer carrying yes_, whatever
            // its command; only a yes-no question sets asked_.
            if (auto question = special_message_of(data)) {
                std::printf("%s\n", question->params.value("text", "").c_str());
                if (question->command == YES_NO_QUESTION) asked_ = true;
                std::printf(yes_ ? "Confirmed by --yes.\n"
                                 : "Not confirmed: run again with --yes to upload.\n");
                answers_.push_back(
                    {{message::COMMAND, YES_NO_ANSWER}, {message::PARAMS, YesNoAnswer{yes_}}});
            } else if (data.contains("msg")) {
                // The percentage is a share from 0 to 1, rounded to a whole percent: 0.456 becomes
                // 46.
                const double share = message.value(message::PERCENTAGE, 0.0);
                std::printf("[%3d%%] %s\n", static_cast<int>(share * 100 + 0.5),
                            data["msg"].get<std::string>().c_str());
            }
        } else {
            // Each non-progress message replaces the one before, so once the task ends these hold
            // its final status and data.
            last_status_ = status;
            last_data_ = data;
        }
        std::fflush(stdout);
        return true;
    }

    // Answers come out in the order they were queued; with none queued the task sees an empty
    // pipe.
    Received try_receive() override {
        if (answers_.empty()) return {ReceiveStatus::empty, nullptr};
        Received r{ReceiveStatus::message, answers_.front()};
        answers_.erase(answers_.begin());
        return r;
    }

    // True once the task asked a yes-no question; with yes_ false, that means the upload was
    // declined.
    bool asked() const { return asked_; }
    const std::string& last_status() const { return last_status_; }
    const nlohmann::json& last_data() const { return last_data_; }

  private:
    bool yes_;
    bool asked_ = false;
    std::vector<nlohmann::json> answers_;
    std::string last_status_;
    nlohmann::json last_data_;
};

// Every mod the document names once, below mods_dir, and the launcher record.
std::vector<Mod> mods_of(ConnectionWrapper& connection, nlohmann::json document,
                         const Options& options, const std::string& url_base) {
    // Mods are kept in the order first met: base mods, then the servers' mods, the hidden servers'
    // mods and the launcher; a repeated folder name keeps its first entry.
    std::vector<Mod> out;
    std::set<std::string> seen;
    auto add = [&](const std::vector<Mod>& mods) {
        for (const Mod& mod : mods)
            if (seen.insert(mod.foldername).second) out.push_back(mod);
    };
    // Each parser is handed a fresh copy of the original document, so whatever one parser does to
    // its argument cannot reach the next.
    nlohmann::json copy = document;
    add(parse_mods_data(connection, copy, options.mods_dir, url_base));
    copy = document;
    for (const Server& server : parse_servers_data(connection, copy, options.mods_dir, url_base))
        add(server.get_mods());
    if (document.contains("hidden_servers")) {
        // Hidden servers are wrapped under a servers key so that the same server parser reads
        // them.
        nlohmann::json hidden = {{"servers", document["hidden_servers"]}};
        for (const Server& server :
             parse_servers_data(connection, hidden, options.mods_dir, url_base))
            add(server.get_mods());
    }
    copy = document;
    if (auto launcher = parse_launcher_data(connection, copy, options.launcher_dir, url_base))
        add({*launcher});
    // When --mod is given, only the named mods stay, in document order, and each is marked out of
    // date so that a new torrent is made for it even if its folder is unchanged.
    if (!options.only.empty()) {
        std::vector<Mod> chosen;
        for (Mod& mod : out) {
            if (std::find(options.only.begin(), options.only.end(), mod.foldername) ==
                options.only.end())
                continue;
            mod.up_to_date = false;
            chosen.push_back(mod);
        }
        out = std::move(chosen);
    }
    return out;
}

int run(const Options& options) {
    // An explicit --devmode file replaces this program's own devmode.conf as the source of
    // overrides.
    auto context = std::make_shared<const CoreContext>(core_context_of_this_process(
        options.devmode_file.empty() ? load_devmode_of_this_program()
                                     : Devmode::load(options.devmode_file)));
    set_log_level(context->overrides.log_level());
    PublishEnvironment environment = publish_environment(*context);
    std::filesystem::create_directories(environment.metadata_directory);

    auto pipe = std::make_shared<TerminalPipe>(options.yes);
    ConnectionWrapper connection("make_torrent", pipe, true, context);
    const std::string metadata_file = environment.settings.remote_metadata_file();
    std::string document_text;
    {
        // The remote session lives only for this block, and the read is capped at the same byte
        // limit that read_json enforces below.
        RemoteConection remote(environment.settings.remote);
        document_text = remote.read_file(metadata_file, METADATA_LIMITS.max_bytes);
    }
    std::vector<Mod> mods;
    try {
        // If the document is not usable JSON, or the metadata parsers reject it, the run ends with
        // code 1 before anything is made.
        mods = mods_of(connection, read_json(document_text, METADATA_LIMITS), options,
                       environment.torrent_url_base);
    } catch (const JsonReadError& e) {
        std::fprintf(stderr, "veltmark-publish: %s on the server cannot be used: %s\n",
                     metadata_file.c_str(), e.what());
        return 1;
    } catch (const MetadataRejected& e) {
        std::fprintf(stderr, "veltmark-publish: %s\n", e.what());
        return 1;
    }
    // Every --mod folder must be named by the document; the first unknown one ends the run with
    // BAD_USAGE.
    for (const std::string& folder : options.only)
        if (std::none_of(mods.begin(), mods.end(),
                         [&](const Mod& m) { return m.foldername == folder; }))
            return usage("metadata.json names no mod " + folder);

    // Results come back only through the pipe: the last non-progress message decides the exit
    // code.
    make_torrent(connection, options.launcher_dir, mods, environment);
    if (pipe->last_status() == message::RESOLVE) {
        std::printf("%s\n", pipe->last_data().value("msg", "").c_str());
        // Example: if a question was asked and --yes is absent, the run returns 3; a resolve with
        // no question, or one with --yes, returns 0.
        return pipe->asked() && !options.yes ? NOT_CONFIRMED : 0;
    }
    // A rejection prints its msg, or the whole data when it has none; any final status other than
    // resolve ends with 1.
    if (pipe->last_status() == message::REJECT)
        std::fprintf(stderr, "veltmark-publish: %s\n",
                     pipe->last_data().value("msg", pipe->last_data().dump()).c_str());
    return 1;
}

}  // namespace
}  // namespace veltmark

int main(int argc, char** argv) {
    using namespace veltmark;
    find_program_folders_of_this_process();
    init_logging("info");
    Options options;
    CLI::App app{
        "veltmark-publish: makes new torrents for the mods whose folders changed (or for each "
        "--mod given), shows what it is about to publish to the master server of the developer "
        "overrides, and publishes it with --yes.\nExit codes: 0 published (or nothing to "
        "publish), 1 failure, 2 bad usage, 3 not confirmed."};
    app.add_option("--mods-dir", options.mods_dir, "The folder that holds the mods")->required();
    app.add_option("--launcher-dir", options.launcher_dir,
                   "The folder that holds the launcher's own files")
        ->required();
    app.add_option("--devmode", options.devmode_file,
                   "The devmode.conf with the master server's SFTP settings");
    app.add_option("--mod", options.only, "Publish this mod folder anew (repeatable)");
    app.add_flag("--yes", options.yes, "Publish without asking");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help or the parse error; help returns 0, and any other failure
        // becomes BAD_USAGE.
        return app.exit(e) == 0 ? 0 : BAD_USAGE;
    }
    try {
        // Any std::exception escaping run is printed with the program's prefix and ends the run
        // with code 1.
        return run(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "veltmark-publish: %s\n", e.what());
        return 1;
    }
}
