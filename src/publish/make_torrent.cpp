/*
 * Makes new torrents for the mods that are not complete and, once the user agrees, publishes them
 * to the server. make_torrent walks the mods, makes a torrent for each incomplete mod whose folder
 * exists, asks one yes/no question listing them, then calls perform_update and marks each torrent
 * complete. perform_update fetches metadata.json, rewrites it for the new records (signed when a
 * signing key is set), uploads the torrents and the document, waits, and removes older torrents of
 * the same mods. The PublishEnvironment, built from the core context, carries the settings and
 * folder names; its now and sleep functions can replace the real clock and sleep.
 */
#include "publish/make_torrent.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <system_error>
#include <thread>

#include "config/devmode.h"
#include "json/json_reader.h"
#include "sync/message_handler.h"
#include "sync/metadata_parsing.h"
#include "sync/torrent_timestamp.h"
#include "sync/torrent_utils.h"
#include "update/executable_archive.h"
#include "utils/paths.h"
#include "utils/signature.h"

namespace veltmark {

namespace fs = std::filesystem;

namespace {

// Seconds since the epoch, by the environment's clock when it has one.
double publication_clock(const PublishEnvironment& environment) {
    // A set now function takes precedence; otherwise wall-clock seconds, with fractions.
    if (environment.now) return environment.now();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Reads the whole file as bytes; a file that cannot be opened throws system_error with errno and
// the path.
std::string read_local(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::system_error(errno, std::generic_category(), path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string unusable_metadata_text(const std::string& path, const std::string& reason) {
    return "The server's metadata file cannot be used:\n" + path + ": " + reason +
           "\nNothing was published.";
}

// The stream state is checked after close, so a failure while flushing also throws.
void write_local(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (!out) throw std::system_error(errno, std::generic_category(), path);
}

// Whole values print without decimals: 30.0 gives "30", while 2.5 gives "2.500000", because
// std::to_string writes six decimals.
std::string format_delay(double seconds) {
    const auto whole = static_cast<long long>(seconds);
    return static_cast<double>(whole) == seconds ? std::to_string(whole) : std::to_string(seconds);
}

}  // namespace

// Copies out of the context only what publishing reads; the publishing settings take the result of
// user_known_hosts_file for the home folder.
PublishEnvironment publish_environment(const CoreContext& context) {
    PublishEnvironment e;
    e.settings =
        publishing_settings(context.overrides, user_known_hosts_file(context.environment.home));
    e.teamspeak = teamspeak::system_environment(context.overrides, context.environment);
    e.metadata_directory = context.folders.metadata_directory();
    e.torrent_url_base = torrent_url_base(context.overrides, context.config);
    e.launcher_name = context.config.launcher_name;
    e.executable_name = context.config.executable_name;
    return e;
}

void to_json(nlohmann::json& j, const MadeTorrents& made) {
    j = {{"msg", made.msg}, {"mods_created", made.mods_created}};
}

// at throws when either key is absent.
void from_json(const nlohmann::json& j, MadeTorrents& made) {
    made.msg = j.at("msg").get<std::string>();
    made.mods_created = j.at("mods_created").get<int>();
}

// The version is read from "<executable_name>.exe" in the launcher record's folder.
std::string get_new_launcher_version(const Mod& launcher, const std::string& executable_name) {
    return archive::get_version(
        (fs::path(launcher.get_full_path()) / (executable_name + ".exe")).string());
}

// True only for foldername, a dash, a timestamp (four, two and two digits, an underscore, digits
// with an optional fraction), then ".torrent" or ".torrent" with the signature suffix. The whole
// remainder must match, so "@a-b-<timestamp>.torrent" is not taken for folder "@a". The new file
// and its signature are never older.
bool is_older_torrent_of(const std::string& entry, const std::string& foldername,
                         const std::string& new_file_name) {
    static const std::regex timestamp(R"(\d{4}-\d{2}-\d{2}_\d+(\.\d+)?)");
    if (entry == new_file_name || entry == new_file_name + SIGNATURE_SUFFIX) return false;
    std::string_view rest(entry);
    const std::string prefix = foldername + "-";
    if (!rest.starts_with(prefix)) return false;
    rest.remove_prefix(prefix.size());
    const std::string signed_suffix = std::string(".torrent") + SIGNATURE_SUFFIX;
    for (const std::string_view suffix :
         {std::string_view(signed_suffix), std::string_view(".torrent")}) {
        if (rest.ends_with(suffix)) {
            rest.remove_suffix(suffix.size());
            return std::regex_match(rest.begin(), rest.end(), timestamp);
        }
    }
    return false;
}

std::string confirmation_text(const std::vector<std::string>& lines) {
    std::string list;
    for (const auto& line : lines) list += line + "\n";
    return "\nThe following mods have been prepared to be updated:\n\n" + list +
           "\nClick OK to upload all those mods to the server.\n"
           "If you do not want to upload ALL those mods, close the launcher now.\n\n"
           "After the upload is done, the launcher will start seeding all the new mods.\n"
           "You CAN then start and stop the launcher as you wish as long as you\n"
           "enabled seeding in OPTIONS!\n\n"
           "Make sure the mods are fully uploaded before you stop seeding for good.\n";
}

// mods is taken by value because each processed copy gets its own torrent content and URL. On
// terminate at the question, nothing is sent; when perform_update returns false, it has already
// rejected.
void make_torrent(ConnectionWrapper& connection, const std::string& launcher_directory,
                  std::vector<Mod> mods, const PublishEnvironment& environment) {
    const PublishingSettings& settings = environment.settings;
    spdlog::info("make_torrent: Starting the torrents creations process...");
    if (settings.tracker_urls.empty()) {
        spdlog::error("make_torrent: torrent_tracker_urls cannot be empty!");
        connection.reject({{"msg", "torrent_tracker_urls cannot be empty!"}});
        return;
    }

    std::vector<CreationRecord> records;
    // The progress share counts skipped mods too: the third of four mods reports 0.75.
    const double count = static_cast<double>(mods.size());
    int position = 0;
    for (Mod& mod : mods) {
        ++position;
        // A complete mod gets no record and sends no progress message.
        if (mod.is_complete(environment.metadata_directory, environment.teamspeak)) {
            spdlog::info("make_torrent: Mod {} is up to date, skipping...", mod.foldername);
            continue;
        }
        spdlog::info("make_torrent: Generating new torrent for mod {}...", mod.foldername);
        // Each torrent takes its own timestamp from the clock at the moment it is made.
        const double now = publication_clock(environment);
        const std::string timestamp = create_timestamp(now);
        const std::string file_name = mod.foldername + "-" + timestamp + ".torrent";
        const std::string output = (fs::path(launcher_directory) / file_name).string();
        const std::string comment =
            environment.launcher_name + " dependency on mod " + mod.foldername;
        const std::string folder = mod.get_full_path();
        std::error_code ec;
        // A missing folder is only logged; the mod gets no record.
        if (!fs::is_directory(folder, ec)) {
            spdlog::error("make_torrent: Directory does not exist! Skipping. Directory: {}",
                          folder);
            continue;
        }
        connection.progress({{"msg", "Creating file: " + file_name}}, position / count);
        create_torrent(folder, settings.tracker_urls, output, comment, settings.web_seeds);
        // The torrent bytes and URL are set on the copy so that the record carries them to
        // update_metadata_json.
        mod.torrent_content = read_local(output);
        mod.torrent_url = environment.torrent_url_base + file_name;
        records.push_back({mod, output, file_name, timestamp});
        spdlog::info("make_torrent: New torrent for mod {} created!", mod.foldername);
    }

    // With no records there is no question, and the resolve reports zero.
    if (!records.empty()) {
        std::vector<std::string> lines;
        // A launcher record is listed with its new version in parentheses.
        for (const auto& record : records)
            lines.push_back(
                record.mod.is_launcher
                    ? record.mod.foldername + " (" +
                          get_new_launcher_version(record.mod, environment.executable_name) + ")"
                    : record.mod.foldername);
        MessageHandler messages(connection, "make_torrent");
        const auto answer = messages.ask(
            YES_NO_QUESTION, YesNoQuestion{confirmation_text(lines), CONFIRM_UPLOAD_TITLE},
            YES_NO_ANSWER);
        // No answer means the terminate command came: the task ends with neither a resolve nor a
        // reject.
        if (!answer) {
            spdlog::info("make_torrent: Received terminate command. Closing generator...");
            return;
        }
        if (!answer->get<YesNoAnswer>().yes) {
            spdlog::info("make_torrent: The upload was declined; nothing is published.");
            connection.resolve(MadeTorrents{
                "Torrents created: " + std::to_string(records.size()) + ", none uploaded.", 0});
            return;
        }
        try {
            // RemoteTimeoutError becomes a plain reject; any other exception leaves make_torrent.
            if (!perform_update(connection, records, environment)) return;
        } catch (const RemoteTimeoutError& e) {
            // The server's fault, not ours: a plain message, no report.
            connection.reject({{"msg", e.what()}});
            return;
        }
        // Torrents are marked complete only after perform_update returned true.
        for (const auto& record : records)
            set_torrent_complete(record.mod, environment.metadata_directory);
    }
    connection.resolve(MadeTorrents{"Torrents created: " + std::to_string(records.size()),
                                    static_cast<int>(records.size())});
}

// Returns false after sending its own reject and true once every step is done. The signing key
// file is read before connecting, so an unreadable key throws before anything is fetched.
bool perform_update(ConnectionWrapper& connection, const std::vector<CreationRecord>& records,
                    const PublishEnvironment& environment) {
    const PublishingSettings& settings = environment.settings;
    // Every step reports a progress share of 1.
    auto step = [&](const std::string& text) { connection.progress({{"msg", text}}, 1); };
    std::optional<std::string> signing_key;
    if (!settings.signing_key_file.empty()) signing_key = read_local(settings.signing_key_file);

    spdlog::info("perform_update: Starting the torrents remote update process...");
    step("Connecting to the server...");
    RemoteConection remote(settings.remote, environment.observer);

    step("Fetching metadata.json...");
    const std::string metadata_file = settings.remote_metadata_file();
    std::string document;
    std::string updated;
    try {
        // The fetch is capped at METADATA_LIMITS.max_bytes; a larger file lands in the
        // RemoteFileTooLargeError branch.
        document = remote.read_file(metadata_file, METADATA_LIMITS.max_bytes);
        spdlog::info("perform_update: Fetched {} ({} bytes).", metadata_file, document.size());
        // A signed document carries its publication time, so that an older one
        // served again is refused, and the digests that bind the new torrents to it.
        std::optional<SignedPublication> signing;
        // The publication time is cut to whole seconds. The lambda fetches a torrent already on
        // the server and gives nothing when it is not found.
        if (signing_key)
            signing = SignedPublication{
                static_cast<std::int64_t>(publication_clock(environment)),
                [&](const std::string& file_name) -> std::optional<std::string> {
                    try {
                        return remote.read_file(settings.remote_torrent(file_name));
                    } catch (const RemoteNotFoundError&) {
                        return std::nullopt;
                    }
                }};
        updated = update_metadata_json(
            document, records,
            [&](const Mod& launcher) {
                return get_new_launcher_version(launcher, environment.executable_name);
            },
            signing);
    } catch (const RemoteNotFoundError&) {
        connection.reject({{"msg", "Could not fetch file from the server:\n" + metadata_file}});
        return false;
    } catch (const RemoteFileTooLargeError& e) {
        connection.reject({{"msg", unusable_metadata_text(metadata_file, e.what())}});
        return false;
    } catch (const JsonReadError& e) {
        connection.reject({{"msg", unusable_metadata_text(metadata_file, e.what())}});
        return false;
    }

    // Players meet either the old document with its torrents or the new one
    // with its torrents: the new torrents go up first, the document next, and
    // the old torrents go last.
    step("Pushing new torrents...");
    spdlog::info("perform_update: Pushing new torrents...");
    // With a key, the detached signature is written next to the local torrent, then uploaded under
    // the target name plus the suffix.
    for (const auto& record : records) {
        const std::string target = settings.remote_torrent(record.file_name);
        remote.put_file(record.torrent_path, target);
        if (signing_key) {
            const std::string signature_file = record.torrent_path + SIGNATURE_SUFFIX;
            write_local(signature_file,
                        sign_detached(*signing_key, read_local(record.torrent_path)));
            remote.put_file(signature_file, target + SIGNATURE_SUFFIX);
        }
    }

    step("Updating modified metadata.json...");
    spdlog::info("perform_update: Saving the updated {} ({} bytes).", metadata_file,
                 updated.size());
    // The document goes up only after every torrent, and its signature after the document.
    remote.save_file(metadata_file, updated);
    if (signing_key)
        remote.save_file(metadata_file + SIGNATURE_SUFFIX, sign_detached(*signing_key, updated));

    // A delay of 0 skips the wait. The message shows torrent_delay, but the sleep uses
    // torrent_timeout when set: with a delay of 30 and a timeout of 60, it reports 30 seconds and
    // sleeps 60.
    if (settings.torrent_delay != 0) {
        const std::string delay = format_delay(settings.torrent_delay);
        step("Waiting " + delay + " seconds...");
        spdlog::info("perform_update: Sleeping {} seconds...", delay);
        const double wait = settings.torrent_timeout.value_or(settings.torrent_delay);
        if (environment.sleep)
            environment.sleep(wait);
        else
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }

    step("Deleting old torrents...");
    spdlog::info("perform_update: Deleting old torrents...");
    // The listing is fetched again for each record, and every older torrent or signature of that
    // mod is removed.
    for (const auto& record : records)
        for (const std::string& entry : remote.list_files(settings.torrents_path))
            if (is_older_torrent_of(entry, record.mod.foldername, record.file_name))
                remote.remove_file(settings.remote_torrent(entry));

    step("Updating the mods is done!");
    return true;
}

}  // namespace veltmark
