#pragma once
// A signature covers a file's bytes only, so an older metadata.json with its
// valid signature could be served again. A signed publication therefore
// carries its own publication time inside the signed bytes, and the launcher
// refuses a document older than the newest it has accepted. Each mod map of
// such a publication names the SHA-256 of its torrent file, which binds the
// torrent to the document (see TorrentSyncer::get_mod_torrent_metadata).
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace veltmark {

// Top-level key: the publication time, whole seconds since the epoch (UTC).
inline constexpr const char* PUBLISHED_KEY = "published";
// Mod-map key: the SHA-256, in lower-case hexadecimal, of the torrent file the map names.
inline constexpr const char* TORRENT_SHA256_KEY = "torrent-sha256";

// The time a new publication writes: now, or one second past the previous
// document's when the publisher's clock is behind it, so that each
// publication is newer than the one it replaces.
std::int64_t next_publication_time(const nlohmann::json& previous_document, std::int64_t now);

// TORRENT_SHA256_KEY's value for the torrent file's bytes.
std::string torrent_sha256(std::string_view torrent_bytes);
// Whether the bytes are the torrent a mod map names; any torrent is when it names none.
bool is_named_torrent(std::string_view torrent_bytes, const std::optional<std::string>& sha256);

// The newest publication time accepted so far, kept in a file of the
// launcher's own folder.
class NewestPublication {
  public:
    explicit NewestPublication(std::string file) : file_(std::move(file)) {}

    // Nothing before the first signed, dated document (or when the file is unreadable).
    std::optional<std::int64_t> get() const;
    // Written atomically; throws std::system_error.
    void set(std::int64_t published) const;

  private:
    std::string file_;
};

// Nothing when the signed document may be used, and its publication time is
// then remembered when it is the newest; otherwise the player's text. A
// document without a publication time passes only while none was ever
// accepted (a community whose publisher does not write one yet).
std::optional<std::string> check_publication(const nlohmann::json& document,
                                             const NewestPublication& newest);

}  // namespace veltmark
