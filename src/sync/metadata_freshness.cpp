/*
 * Guards signed metadata against an older copy served again: the integer "published" time is read
 * from a document and compared with the newest time accepted so far. NewestPublication keeps that
 * time as a small JSON object in its own file. check_publication reads the stored time first, then
 * judges the document, and moves the stored time only forward. The same file also turns torrent
 * bytes into the SHA-256 text a mod map names, and computes the time a publisher writes next.
 */
#include "sync/metadata_freshness.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>

#include "utils/atomic_write.h"
#include "utils/file_hashing.h"

namespace veltmark {

namespace {

using json = nlohmann::json;

// Only a JSON integer counts; a fraction or a text under the key gives nothing here, and
// check_publication tells that case apart from an absent key.
std::optional<std::int64_t> publication_time(const json& document) {
    const auto it = document.find(PUBLISHED_KEY);
    if (it == document.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

// For example, 0 gives "1970-01-01 00:00:00 UTC".
std::string time_text(std::int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    return fmt::format("{:%Y-%m-%d %H:%M:%S} UTC", fmt::gmtime(time));
}

const char* REPLAY_ADVICE =
    "\n"
    "Someone between you and the master server may be serving an old copy.\n"
    "Please try again later; if this stays, contact the master server owner.\n";

}  // namespace

// hash_for_file reads from a stream, so the bytes are first placed in a string stream.
std::string torrent_sha256(std::string_view torrent_bytes) {
    std::istringstream in{std::string(torrent_bytes)};
    return hash_for_file(in, "sha256");
}

// Only the named value is lower-cased before comparing, so a map that writes the hash in
// upper-case hexadecimal still matches the lower-case text torrent_sha256 gives.
bool is_named_torrent(std::string_view torrent_bytes, const std::optional<std::string>& sha256) {
    if (!sha256) return true;
    std::string expected = *sha256;
    std::transform(expected.begin(), expected.end(), expected.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return expected == torrent_sha256(torrent_bytes);
}

// Example: a previous time of 1000 and now 990 give 1001; now 1500 gives 1500; a previous document
// without a time gives now.
std::int64_t next_publication_time(const json& previous_document, std::int64_t now) {
    const std::optional<std::int64_t> previous = publication_time(previous_document);
    return previous ? std::max(now, *previous + 1) : now;
}

std::optional<std::int64_t> NewestPublication::get() const {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    // Parsing without exceptions turns bad text into a discarded value, which is not an object, so
    // a corrupt file reads as nothing and is logged. A missing file returns earlier without a
    // warning.
    const json stored = json::parse(text.str(), nullptr, false);
    const std::optional<std::int64_t> time =
        stored.is_object() ? publication_time(stored) : std::nullopt;
    if (!time) spdlog::warn("NewestPublication: {} holds no publication time", file_);
    return time;
}

void NewestPublication::set(std::int64_t published) const {
    // The whole file becomes {"published": n}, the form get reads back.
    write_file_atomically(file_, json{{PUBLISHED_KEY, published}}.dump());
}

std::optional<std::string> check_publication(const json& document,
                                             const NewestPublication& newest) {
    const std::optional<std::int64_t> seen = newest.get();
    // A time that is present but not an integer is refused outright; treating it as absent would
    // let it pass while no time was ever accepted.
    if (document.contains(PUBLISHED_KEY) && !publication_time(document))
        return "Metadata received from the master server is not valid:\n"
               "its publication time is not a whole number.\n"
               "\n"
               "Contact the master server owner to fix this issue.\n";
    const std::optional<std::int64_t> published = publication_time(document);
    if (!published) {
        if (!seen) return std::nullopt;
        return fmt::format(
            "Metadata received from the master server is older than the one this launcher "
            "already has:\nit carries no publication time, while one published {} was accepted "
            "before.\n{}",
            time_text(*seen), REPLAY_ADVICE);
    }
    // An equal time passes, so the same document can be fetched again.
    if (seen && *published < *seen) {
        return fmt::format(
            "Metadata received from the master server is older than the one this launcher "
            "already has:\nit was published {}, while one published {} was accepted before.\n{}",
            time_text(*published), time_text(*seen), REPLAY_ADVICE);
    }
    // The file is written only when the time moves forward, so fetching the same document again
    // does not rewrite it.
    if (!seen || *published > *seen) {
        try {
            newest.set(*published);
        } catch (const std::system_error& e) {
            // The document is sound; only the protection of the next start is weaker.
            spdlog::error("NewestPublication: could not remember {}: {}", *published, e.what());
        }
    }
    return std::nullopt;
}

}  // namespace veltmark
