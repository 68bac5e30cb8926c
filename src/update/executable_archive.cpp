/*
 * Appends an archive to an executable and reads entries and a version string back out of one.
 * append_archive writes the entry data, then a table of contents whose entries each have an
 * 18-byte header and a NUL-padded name, then the magic and four big-endian cookie fields, then
 * padding. extract_file reverses this: archive_end finds where the archive stops, find_cookie
 * locates the cookie, its fields locate the table, and the table is walked until a name matches.
 */
#include "update/executable_archive.h"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>

namespace veltmark::archive {

namespace {

constexpr std::array<unsigned char, 8> MAGIC = {0x4D, 0x45, 0x49, 0x0C, 0x0B, 0x0A, 0x0B, 0x0E};
// Cookie sizes tried when reading. The short one is the magic plus the four 4-byte fields that
// append_archive writes; of the long one, only the first 24 bytes are read.
constexpr std::int64_t SHORT_COOKIE = 24;
constexpr std::int64_t LONG_COOKIE = 88;
// An entry header is four big-endian fields (entry length, data offset, stored size, unpacked
// size), a compression flag byte and one more byte; the name follows it.
constexpr std::int64_t TOC_ENTRY_HEADER = 18;
// No version file or resource comes near this; a larger claim is damage.
constexpr std::int64_t LARGEST_UNPACKED = std::int64_t{256} << 20;

class Reader {
  public:
    explicit Reader(const std::string& path) : in_(path, std::ios::binary) {
        if (!in_) return;
        in_.seekg(0, std::ios::end);
        size_ = static_cast<std::int64_t>(in_.tellg());
    }
    bool open() const { return static_cast<bool>(in_) && size_ >= 0; }
    std::int64_t size() const { return size_; }

    // The bytes at offset, or nothing when they lie (partly) outside the file.
    std::optional<std::string> bytes(std::int64_t offset, std::int64_t length) {
        if (offset < 0 || length < 0 || offset > size_ || length > size_ - offset)
            return std::nullopt;
        std::string out(static_cast<std::size_t>(length), '\0');
        // A short earlier read leaves failbit set, which would make the seek and the read below do
        // nothing.
        in_.clear();
        in_.seekg(offset);
        in_.read(out.data(), length);
        if (in_.gcount() != length) return std::nullopt;
        return out;
    }

  private:
    std::ifstream in_;
    std::int64_t size_ = -1;
};

// Lowest byte first: 01 02 00 00 gives 513. The caller must ensure that four bytes exist at at.
std::uint32_t little_endian(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// Highest byte first: 00 00 01 00 gives 256. Values of 2^31 and up come out negative, which the
// callers' < 0 checks reject.
std::int32_t big_endian(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return static_cast<std::int32_t>(v);
}

void put_big_endian(std::string& out, std::int64_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

// Where the archive ends: before the executable's signature when it has one.
std::int64_t archive_end(Reader& file) {
    // In an MZ file, the 4-byte value at 60 gives the PE header's offset. The two bytes 24 past it
    // must be 0B 01 or 0B 02, and that second byte selects which fixed offset holds the
    // signature's file position. Any failed read or check keeps the whole file.
    const auto mz = file.bytes(0, 64);
    if (!mz || mz->compare(0, 2, "MZ") != 0) return file.size();
    const std::int64_t pe = little_endian(*mz, 60);
    const auto kind = file.bytes(pe + 24, 2);
    if (!kind || (*kind)[0] != 0x0B || ((*kind)[1] != 0x01 && (*kind)[1] != 0x02))
        return file.size();
    const auto entry = file.bytes(pe + ((*kind)[1] == 0x01 ? 152 : 168), 4);
    if (!entry) return file.size();
    const std::int64_t signature = little_endian(*entry, 0);
    return signature != 0 && signature <= file.size() ? signature : file.size();
}

bool magic_at(Reader& file, std::int64_t offset) {
    const auto b = file.bytes(offset, MAGIC.size());
    return b && std::memcmp(b->data(), MAGIC.data(), MAGIC.size()) == 0;
}

struct Cookie {
    std::int64_t end;   // the archive's end in the file
    std::int64_t size;  // 24 or 88
};

// Moves the end back by 0 to 7 bytes, matching append_archive's padding, and tries the short
// cookie before the long one at each end. With the end at 1000, the magic is sought at 976 and
// 912, then at 975 and 911, and so on.
std::optional<Cookie> find_cookie(Reader& file) {
    const std::int64_t end = archive_end(file);
    for (std::int64_t padding = 0; padding < 8; ++padding) {
        const std::int64_t e = end - padding;
        if (magic_at(file, e - SHORT_COOKIE)) return Cookie{e, SHORT_COOKIE};
        if (magic_at(file, e - LONG_COOKIE)) return Cookie{e, LONG_COOKIE};
    }
    return std::nullopt;
}

[[noreturn]] void damaged(const std::string& path, const std::string& what) {
    throw ArchiveDamagedError("The archive in " + path + " is damaged: " + what);
}

std::string inflate_entry(const std::string& path, const std::string& stored,
                          std::int64_t unpacked) {
    // The buffer is allocated at the claimed size before inflating, so the cap bounds that
    // allocation.
    if (unpacked < 0 || unpacked > LARGEST_UNPACKED)
        damaged(path, "an entry's size is implausible");
    std::string out(static_cast<std::size_t>(unpacked), '\0');
    uLongf length = static_cast<uLongf>(unpacked);
    const int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                              reinterpret_cast<const Bytef*>(stored.data()),
                              static_cast<uLong>(stored.size()));
    // uncompress fails when the output does not fit, and a shorter output changes length; both
    // count as damage.
    if (rc != Z_OK || length != static_cast<uLongf>(unpacked))
        damaged(path, "an entry does not inflate to its recorded size");
    return out;
}

}  // namespace

void append_archive(const std::string& executable, const std::vector<Entry>& entries, int padding) {
    std::string data, toc;
    for (const Entry& entry : entries) {
        std::string stored = entry.bytes;
        if (entry.compress) {
            uLongf length = compressBound(static_cast<uLong>(entry.bytes.size()));
            stored.assign(length, '\0');
            if (compress2(reinterpret_cast<Bytef*>(stored.data()), &length,
                          reinterpret_cast<const Bytef*>(entry.bytes.data()),
                          static_cast<uLong>(entry.bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
                throw std::runtime_error("Could not compress " + entry.name);
            stored.resize(length);
        }
        // Names are padded with NUL bytes to a multiple of 16, as the format's writers do.
        std::string name = entry.name;
        // Rounds header plus name up to a multiple of 16. A 4-character name gives (4+18+15)/16*16
        // = 32, so 14 name bytes; a 14-character name gets no NUL at all.
        name.resize((name.size() + TOC_ENTRY_HEADER + 15) / 16 * 16 - TOC_ENTRY_HEADER, '\0');
        put_big_endian(toc, TOC_ENTRY_HEADER + static_cast<std::int64_t>(name.size()));
        put_big_endian(toc, static_cast<std::int64_t>(data.size()));
        put_big_endian(toc, static_cast<std::int64_t>(stored.size()));
        put_big_endian(toc, static_cast<std::int64_t>(entry.bytes.size()));
        toc.push_back(entry.compress ? 1 : 0);
        toc.push_back('x');
        toc += name;
        data += stored;
    }
    std::string archive = data + toc;
    const auto toc_offset = static_cast<std::int64_t>(data.size());
    archive.append(reinterpret_cast<const char*>(MAGIC.data()), MAGIC.size());
    // The whole archive's length up to the cookie's end. The archive now ends with the magic, and
    // the four fields add 16 bytes. With 100 data bytes and a 32-byte table, this is 100+32+8+16 =
    // 156.
    put_big_endian(archive, static_cast<std::int64_t>(archive.size()) + 16);
    put_big_endian(archive, toc_offset);
    put_big_endian(archive, static_cast<std::int64_t>(toc.size()));
    put_big_endian(archive, 0);  // runtime version, unused
    archive.append(static_cast<std::size_t>(padding), '\0');

    // Appending keeps the executable's own bytes in front. Open and write failures show up in the
    // stream state checked after close.
    std::ofstream out(executable, std::ios::binary | std::ios::app);
    out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    out.close();
    if (!out)
        throw std::system_error(errno, std::generic_category(), "Could not write " + executable);
}

std::optional<std::string> extract_file(const std::string& executable, const std::string& name) {
    Reader file(executable);
    if (!file.open()) return std::nullopt;
    const auto cookie = find_cookie(file);
    if (!cookie) return std::nullopt;
    // The first 24 bytes are read for either cookie size, so the length, table offset and table
    // length sit at 8, 12 and 16 in both.
    const auto fields = file.bytes(cookie->end - cookie->size, SHORT_COOKIE);
    const std::int64_t length = big_endian(*fields, 8);
    const std::int64_t toc_offset = big_endian(*fields, 12);
    const std::int64_t toc_length = big_endian(*fields, 16);
    const std::int64_t start = cookie->end - length;
    if (length < cookie->size || start < 0 || toc_offset < 0 || toc_length < 0 ||
        toc_offset > length - cookie->size || toc_length > length - cookie->size - toc_offset)
        damaged(executable, "its cookie does not fit the file");
    const auto toc = file.bytes(start + toc_offset, toc_length);
    if (!toc) damaged(executable, "its table of contents cannot be read");

    // Steps by each entry's own length field, which must cover at least the fixed header and stay
    // inside the table; otherwise the walk could stall or overrun.
    for (std::int64_t at = 0; at < toc_length;) {
        if (toc_length - at < TOC_ENTRY_HEADER) damaged(executable, "its table of contents is cut");
        const std::int64_t entry_length = big_endian(*toc, at);
        if (entry_length < TOC_ENTRY_HEADER || entry_length > toc_length - at)
            damaged(executable, "an entry of its table of contents does not fit");
        std::string entry_name =
            toc->substr(at + TOC_ENTRY_HEADER, entry_length - TOC_ENTRY_HEADER);
        // Strips the NUL padding. An all-NUL name becomes empty because npos + 1 wraps to 0, and
        // an empty name never matches.
        entry_name.erase(entry_name.find_last_not_of('\0') + 1);
        if (!entry_name.empty() && entry_name == name) {
            const std::int64_t offset = big_endian(*toc, at + 4);
            const std::int64_t stored_length = big_endian(*toc, at + 8);
            const std::int64_t unpacked = big_endian(*toc, at + 12);
            const bool compressed = (*toc)[at + 16] == 1;
            // The entry's data must lie wholly between the archive's start and the table.
            if (offset < 0 || stored_length < 0 || offset > toc_offset ||
                stored_length > toc_offset - offset)
                damaged(executable, "an entry lies outside the archive");
            const auto stored = file.bytes(start + offset, stored_length);
            if (!stored) damaged(executable, "an entry cannot be read");
            if (!compressed) return stored;
            return inflate_entry(executable, *stored, unpacked);
        }
        at += entry_length;
    }
    return std::nullopt;
}

// Splits source at newlines and semicolons and checks each statement for blanks, the word version,
// one =, a quoted text, and then nothing or a # comment. "version = '1.2' # x" gives 1.2, while
// "versions = '1'" and "version == '1'" are skipped.
std::optional<std::string> version_assigned_in(const std::string& source) {
    std::size_t start = 0;
    while (start <= source.size()) {
        std::size_t end = source.find_first_of("\n;", start);
        if (end == std::string::npos) end = source.size();
        std::string_view s(source.data() + start, end - start);
        // After the last statement, start exceeds the size and ends the loop; an empty source
        // still gets one empty statement.
        start = end + 1;
        auto skip = [&] {
            while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
                s.remove_prefix(1);
        };
        skip();
        if (!s.starts_with("version")) continue;
        s.remove_prefix(7);
        skip();
        if (!s.starts_with('=') || s.starts_with("==")) continue;
        s.remove_prefix(1);
        skip();
        if (s.empty() || (s.front() != '"' && s.front() != '\'')) continue;
        const char quote = s.front();
        // The text ends at the next occurrence of the same quote; no escapes are read.
        const std::size_t close = s.find(quote, 1);
        if (close == std::string_view::npos) continue;
        const std::string text(s.substr(1, close - 1));
        s.remove_prefix(close + 1);
        skip();
        if (!s.empty() && s.front() != '#') continue;
        return text;
    }
    return std::nullopt;
}

std::string get_version(const std::string& executable) {
    const auto source = extract_file(executable, VERSION_ENTRY_NAME);
    if (!source) throw VersionReadError("Could not retrieve version file from the executable!");
    auto version = version_assigned_in(*source);
    if (!version) throw VersionReadError("Version variable not found in the version file!");
    return *version;
}

}  // namespace veltmark::archive
