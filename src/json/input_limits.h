#pragma once
// How large and how slow anything that comes from outside may be, in one
// place, so that what one stage accepts the next accepts too: a downloaded
// metadata.json fits the reader, the task's resolve line fits the pipe, and
// the cached copy fits config.json. Kept in the lowest layer that reads
// outside data so that every layer sees the same numbers.
#include <chrono>
#include <cstddef>

namespace veltmark {

struct JsonLimits {
    std::size_t max_bytes;
    int max_depth;
};

// A download from outside: its body (after any decompression) and the whole
// time it may take, every attempt and redirect included.
struct DownloadLimits {
    std::size_t max_bytes;
    std::chrono::seconds total_time;
};

inline constexpr std::size_t KiB = 1024;
inline constexpr std::size_t MiB = 1024 * KiB;

// metadata.json: a real one is tens of kilobytes, nested five levels deep.
// Small beside the pipe's limit: the check task sends each mod back as a
// record several times larger than its entry in the document.
inline constexpr JsonLimits METADATA_LIMITS{1 * MiB, 32};
inline constexpr DownloadLimits METADATA_DOWNLOAD{METADATA_LIMITS.max_bytes,
                                                  std::chrono::seconds(30)};
// A detached Ed25519 signature is under a hundred bytes of Base64.
inline constexpr DownloadLimits SIGNATURE_DOWNLOAD{4 * KiB, std::chrono::seconds(10)};
// A mod's .torrent: piece hashes and file names, rarely past a megabyte.
inline constexpr DownloadLimits TORRENT_DOWNLOAD{16 * MiB, std::chrono::seconds(60)};
// The news text, and the part of it the window shows.
inline constexpr DownloadLimits NEWS_DOWNLOAD{256 * KiB, std::chrono::seconds(20)};
inline constexpr std::size_t NEWS_SHOWN_CHARACTERS = 6000;
// The statistics answer is not read; anything past this is cut off.
inline constexpr DownloadLimits STATISTICS_DOWNLOAD{64 * KiB, std::chrono::seconds(20)};
// A server's background picture, and its size once decoded.
inline constexpr DownloadLimits BACKGROUND_DOWNLOAD{20 * MiB, std::chrono::seconds(60)};
inline constexpr long long BACKGROUND_MAX_PIXELS = 40LL * 1000 * 1000;
// The most a decoded picture takes: 16-bit RGBA, 8 bytes a pixel.
inline constexpr long long BACKGROUND_MAX_IMAGE_BYTES = BACKGROUND_MAX_PIXELS * 8;

// Documents on disk: config.json (which caches metadata.json), devmode.conf,
// .launcher_meta.
inline constexpr JsonLimits DOCUMENT_LIMITS{64 * MiB, 64};
// One line on a task's pipe: a resolve or a check's envelope carries one
// metadata.json, compact, beside small fields.
inline constexpr JsonLimits MESSAGE_LIMITS{32 * MiB, 64};

// metadata.json as config.json keeps it (indented, one value a line) may be
// this large; what is left of DOCUMENT_LIMITS holds the other settings.
inline constexpr std::size_t METADATA_STORED_MAX_BYTES = 48 * MiB;

// The levels that wrap metadata.json in a message ({"data": {"data": ...}},
// {"args": [...]}) or in config.json ({"mod_data_cache": ...}).
inline constexpr int WRAPPING_LEVELS = 4;
static_assert(METADATA_LIMITS.max_depth + WRAPPING_LEVELS <= MESSAGE_LIMITS.max_depth);
static_assert(METADATA_LIMITS.max_depth + WRAPPING_LEVELS <= DOCUMENT_LIMITS.max_depth);
static_assert(METADATA_STORED_MAX_BYTES + 8 * MiB <= DOCUMENT_LIMITS.max_bytes);
static_assert(METADATA_LIMITS.max_bytes * 16 <= MESSAGE_LIMITS.max_bytes);
static_assert(METADATA_DOWNLOAD.max_bytes == METADATA_LIMITS.max_bytes);

}  // namespace veltmark
