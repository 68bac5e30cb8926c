/*
 * Downloads the mod descriptions from the master server and ends the task with either resolve,
 * carrying the document, or reject, carrying a message for the player. metadata_source picks the
 * domain and path from the developer overrides when they are strings, and from the launcher config
 * otherwise. fetch_mod_descriptions then runs its stages in order: HTTP download, status code,
 * signature, parsing and size, protocol version, the document check and the publication check. The
 * first failing stage rejects and returns. get_mod_descriptions supplies the source from the
 * connection's context.
 */
#include "sync/metadata_download.h"

#include <spdlog/spdlog.h>

#include "config/launcher_config.h"
#include "json/json_reader.h"
#include "sync/metadata_freshness.h"
#include "sync/metadata_validation.h"
#include "utils/data/json_store.h"
#include "utils/download_url.h"
#include "utils/loose_version.h"
#include "utils/paths.h"
#include "utils/signed_download.h"

namespace veltmark {

namespace {

// Any non-string, such as the null of an unset override, falls back.
std::string text_or(const nlohmann::json& value, const std::string& fallback) {
    return value.is_string() ? value.get<std::string>() : fallback;
}

void reject(ConnectionWrapper& connection, const std::string& text) {
    connection.reject({{"msg", text}});
}

// Takes the options by value, so the signature download gets its own limits while the body keeps
// source.limits.
DownloadOptions with_limits(DownloadOptions options, const DownloadLimits& limits) {
    options.limits = limits;
    return options;
}

const std::string TOO_LARGE_TEXT =
    "Metadata received from the master server is too large.\n"
    "\n"
    "Contact the master server owner to fix this issue.\n";

// Written again, compact on the pipe or indented in config.json, the document
// may grow (numbers written out, indentation): it must still fit both.
bool fits_every_stage(const nlohmann::json& document) {
    // The compact form must fit the pipe's limit, and the indented form written by JsonStore must
    // fit METADATA_STORED_MAX_BYTES; failing either rejects the document.
    if (document.dump().size() > METADATA_LIMITS.max_bytes) return false;
    const std::string stored = JsonStore::format(document);
    return stored.size() <= METADATA_STORED_MAX_BYTES;
}

}  // namespace

void to_json(nlohmann::json& j, const MetadataDownloaded& payload) {
    j = {{"msg", payload.msg}, {"data", payload.data}};
}

void from_json(const nlohmann::json& j, MetadataDownloaded& payload) {
    // A missing "msg" becomes "" and a missing "data" becomes null.
    payload.msg = j.value("msg", "");
    payload.data = j.value("data", nlohmann::json());
}

MetadataSource metadata_source(const Devmode& overrides, const LauncherConfig& config,
                               std::string newest_publication_file) {
    MetadataSource source;
    source.domain = text_or(overrides.get_launcher_domain(), config.domain);
    // The scheme is always http; the path is appended to the domain as given, with no separator
    // added.
    source.url =
        "http://" + source.domain + text_or(overrides.get_metadata_path(), config.metadata_path);
    source.signing_public_key = config.signing_public_key;
    source.newest_publication_file = std::move(newest_publication_file);
    return source;
}

void fetch_mod_descriptions(ConnectionWrapper& connection, const std::string& login,
                            const std::string& password, const MetadataSource& source) {
    connection.progress({{"msg", "Downloading mod descriptions"}}, 0.0);

    // The download polls the connection's stop request, so a stopped task can end it early.
    DownloadOptions options{
        .timeout = source.timeout, .limits = source.limits, .stop_requested = [&connection] {
            return connection.stop_requested();
        }};
    // Credentials are sent only when both the login and the password are non-empty.
    if (!login.empty() && !password.empty()) options.auth = std::pair{login, password};
    HttpResponse response;
    try {
        response = download_url(source.domain, source.url, options);
    } catch (const DownloadException& e) {
        // reject returns nothing, so "return reject(...)" rejects the task and ends it.
        return reject(connection, std::string("Downloading metadata: ") + e.what());
    }

    if (response.status_code == 404) {
        return reject(connection,
                      "Metadata could not be downloaded from the master server.\n"
                      "Reason: file not found on the server (HTTP 404).\n"
                      "\n"
                      "This may be because the mods are updated on the server right now.\n"
                      "Please try again in a few minutes.\n");
    }
    if (response.status_code != 200) {
        return reject(connection,
                      "Metadata could not be downloaded from the master server.\n"
                      "HTTP error code: " +
                          std::to_string(response.status_code) +
                          "\n"
                          "\n"
                          "Contact the master server owner to fix this issue.\n");
    }

    // Checked only when a signing key is configured, against the raw bytes before parsing, so what
    // is verified is exactly what is later read.
    if (!source.signing_public_key.empty() &&
        !signature_beside_matches(source.domain, source.url,
                                  with_limits(options, source.signature_limits),
                                  source.signing_public_key, response.content)) {
        spdlog::error("ModManager: The metadata's signature is missing or does not match");
        return reject(connection,
                      "Metadata received from the master server could not be verified:\n"
                      "its signature is missing or does not match.\n"
                      "\n"
                      "This may be because the mods are updated on the server right now.\n"
                      "Please try again in a few minutes.\n");
    }

    // A document that is not an object is as unusable as one that does not parse.
    auto read = try_read_json(response.content, METADATA_LIMITS);
    // The size test runs only on a parsed object, so an oversized document gets the too-large
    // message rather than the parse-failure one.
    if (read && read->is_object() && !fits_every_stage(*read)) {
        spdlog::error("ModManager: The mods descriptions are too large to pass on");
        return reject(connection, TOO_LARGE_TEXT);
    }
    if (!read || !read->is_object()) {
        spdlog::error("ModManager: Failed to parse mods descriptions json!");
        return reject(connection,
                      "\n"
                      "Failed to parse metadata received from the master server.\n"
                      "\n"
                      "Contact the master server owner to fix this issue.\n"
                      "\n"
                      "If you're the master server owner, consider checking your\n"
                      "metadata.json file with a JSON validator.\n");
    }
    const nlohmann::json& document = *read;

    const std::string protocol = text_or(document.value("protocol", nlohmann::json()), "");
    // A missing or non-string protocol gives "", which is rejected; so is a protocol newer than
    // PROTOCOL_VERSION, while an equal or older one passes.
    if (protocol.empty() || loose_version_less(PROTOCOL_VERSION, protocol)) {
        const std::string text =
            "This launcher is out of date! You won't be able to download mods until you update "
            "to the latest version!";
        spdlog::error(text);
        return reject(connection, text);
    }

    // A document that does not fit never replaces the cached one.
    try {
        // MetadataError's text goes to the player unchanged.
        check_metadata_document(document);
    } catch (const MetadataError& e) {
        spdlog::error("ModManager: The metadata does not fit: {}", e.what());
        return reject(connection, e.what());
    }

    // Only a document that is used counts as the newest accepted.
    if (!source.signing_public_key.empty() && !source.newest_publication_file.empty()) {
        // Runs only when there is both a signing key and a file for the newest publication; a
        // returned text is the reason for rejecting.
        if (const auto text =
                check_publication(document, NewestPublication(source.newest_publication_file))) {
            spdlog::error("ModManager: {}", *text);
            return reject(connection, *text);
        }
    }

    connection.resolve(MetadataDownloaded{"Downloading mods descriptions finished", document});
}

void get_mod_descriptions(ConnectionWrapper& connection, const std::string& login,
                          const std::string& password) {
    // The overrides, the config and the newest-publication file all come from the connection's
    // context.
    fetch_mod_descriptions(
        connection, login, password,
        metadata_source(connection.context().overrides, connection.context().config,
                        connection.context().folders.newest_publication_file()));
}

}  // namespace veltmark
