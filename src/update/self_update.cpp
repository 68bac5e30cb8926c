/*
 * Carries out both halves of the launcher's self-update and formats its status text. The old
 * launcher compares versions and files, checks whether its directory is writable, and starts the
 * new executable with "--", "-u" and its own path. The updater later replaces the old file by
 * copying into a temporary sibling through write_copy and renaming it, then starts it.
 * wrap_status_text breaks messages into lines using pieces_of, which records each word with the
 * white space before it.
 */
#include "update/self_update.h"

#include <spdlog/spdlog.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

#include "platform/file_times.h"
#include "utils/file_hashing.h"
#include "utils/loose_version.h"
#include "utils/paths.h"

namespace veltmark {

namespace fs = std::filesystem;

namespace {

// These errors mean the system refused the write; they get the text that suggests administrator
// rights.
bool is_refusal(const std::error_code& ec) {
    return ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
           ec == std::errc::read_only_file_system;
}

// The name sits in the target's own directory, so the rename stays within one file system; a
// random suffix below 10^9 makes a clash with a leftover file unlikely.
std::string temporary_name_beside(const fs::path& target) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    return (target.parent_path() /
            ("." + target.filename().string() + ".update-" + std::to_string(rng() % 1000000000)))
        .string();
}

// Copies content and permission bits into a new file; the caller renames it.
void write_copy(const std::string& from, const std::string& to) {
    // Taken before the read, which may move the access time.
    const platform::FileTimes times = platform::file_times(from);
    std::ifstream in(from, std::ios::binary);
    if (!in) throw std::system_error(errno, std::generic_category(), "open " + from);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!out) throw std::system_error(errno, std::generic_category(), "create " + to);
    std::vector<char> block(1 << 20);
    // The last read stops short and sets eof and fail, which ends the loop after its partial block
    // is written.
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::streamsize n = in.gcount();
        if (n > 0 && !out.write(block.data(), n))
            throw std::system_error(errno ? errno : EIO, std::generic_category(), "write " + to);
    }
    // bad() tells an I/O error apart from the normal end of file that also ended the loop.
    if (in.bad()) throw std::system_error(errno, std::generic_category(), "read " + from);
    out.flush();
    out.close();
    if (!out) throw std::system_error(errno ? errno : EIO, std::generic_category(), "write " + to);
    // Permissions and times are set on the new file before it is renamed over the target, so the
    // target gets them together with the content.
    fs::permissions(to, fs::status(from).permissions(), fs::perm_options::replace);
    platform::set_file_times(to, times);
}

struct Piece {
    std::size_t space_before;
    std::string word;
};

// Words with the white space before them; a word splits after a hyphen that
// joins two letters or a digit and a letter.
std::vector<Piece> pieces_of(std::string_view text) {
    std::vector<Piece> pieces;
    std::size_t i = 0, spaces = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++spaces;
            ++i;
            continue;
        }
        std::string word;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) {
            word.push_back(text[i]);
            // Splits after a hyphen that follows a letter or digit and precedes a letter.
            // "auto-update now" gives {0, "auto-"}, {0, "update"}, {1, "now"}; the second part has
            // no space before it, so wrapping can rejoin the parts.
            const bool split = text[i] == '-' && word.size() > 1 &&
                               std::isalnum(static_cast<unsigned char>(word[word.size() - 2])) &&
                               i + 1 < text.size() &&
                               std::isalpha(static_cast<unsigned char>(text[i + 1]));
            ++i;
            if (split) {
                pieces.push_back({spaces, std::move(word)});
                word.clear();
                spaces = 0;
            }
        }
        if (!word.empty()) pieces.push_back({spaces, std::move(word)});
        spaces = 0;
    }
    return pieces;
}

}  // namespace

bool should_update(std::string_view own, std::string_view proposed) {
    return loose_version_compare(own, proposed) < 0;
}

bool compare_if_same_files(const std::string& running_executable, const std::string& other) {
    spdlog::info("Autoupdater: Comparing {} with {}...", running_executable, other);
    std::error_code ec;
    if (!fs::exists(other, ec)) {
        spdlog::info("Autoupdater: Up to date file missing.");
        return false;
    }
    bool same = false;
    try {
        // Any read error, such as an unreadable file, makes the files count as different.
        same = sha1(running_executable) == sha1(other);
    } catch (const std::exception& e) {
        spdlog::warn("Autoupdater: {}", e.what());
        same = false;
    }
    spdlog::info("Autoupdater: Same files: {}", same);
    return same;
}

bool require_admin_privileges(const std::string& running_executable) {
    const std::string dir = fs::path(running_executable).parent_path().string();
    spdlog::info("Autoupdater: executable dir: {}", dir);
    const bool writable = is_dir_writable(dir);
    spdlog::info("Autoupdater: dir_is_writable: {}", writable);
    return !writable;
}

void request_my_update(const std::string& new_executable, const std::string& running_executable,
                       const ProgramStarter& starter) {
    const std::vector<std::string> args = {new_executable, "--", "-u", running_executable};
    std::string joined;
    for (const auto& a : args) joined += (joined.empty() ? "" : ", ") + a;
    spdlog::info("Autoupdater: Will call with args: [{}]", joined);
    run(args, false, starter);
}

void perform_substitution(const std::string& running_executable, const std::string& target) {
    spdlog::info("Autoupdater: Trying to copy {} over {}", running_executable, target);
    const std::string temporary = temporary_name_beside(target);
    try {
        write_copy(running_executable, temporary);
        fs::rename(temporary, target);
    } catch (const std::system_error& e) {
        // The temporary file is removed on any failure, with errors ignored, since it may not
        // exist yet.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        spdlog::error("Autoupdater: {}", e.what());
        if (is_refusal(e.code())) throw UpdateException(COPY_REFUSED_TEXT);
        throw UpdateException("Copying failed (" + e.code().message() +
                              "). The launcher was left as it was.");
    }
    spdlog::info("Autoupdater: Success! File copied.");
}

void run_updated(const std::string& path, const ProgramStarter& starter) {
    spdlog::info("Autoupdater: Running the updated file: {}", path);
    run({path}, false, starter);
}

std::string wrap_status_text(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    // Greedy fill: a piece joins the line when the line plus its original spacing plus the word
    // fits. With width 10, "Copying the updated" becomes "Copying", "the" and "updated", since
    // 7+1+3 is 11.
    for (Piece& piece : pieces_of(text)) {
        const std::size_t needed =
            line.empty() ? piece.word.size() : line.size() + piece.space_before + piece.word.size();
        if (needed <= width) {
            if (!line.empty()) line.append(piece.space_before, ' ');
            line += piece.word;
            continue;
        }
        if (!line.empty()) lines.push_back(std::move(line));
        line.clear();
        std::string_view word = piece.word;
        // A word longer than width is cut into width-sized lines, and its rest starts the next
        // line: width 4 turns "abcdefghij" into "abcd", "efgh" and a line beginning "ij".
        while (word.size() > width) {
            lines.emplace_back(word.substr(0, width));
            word.remove_prefix(width);
        }
        line = word;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

}  // namespace veltmark
