/*
 * Tests the archive appended to an executable. append_archive adds named entries, each with a flag
 * and optional padding. extract_file and get_version read the entries back, also when a PE header
 * and a trailing signature surround the archive. A missing file or archive gives nullopt from
 * extract_file, while get_version throws VersionReadError with distinct messages. Damaged lengths,
 * offsets or data throw ArchiveDamagedError. version_assigned_in picks the version out of the
 * version source, and the last test runs the build tool on a real launcher.
 */
#include "update/executable_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace veltmark::archive {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

const std::string VERSION_SOURCE = "# generated\nversion = \"1.16.0\"\n";

// Deterministic bytes: each byte comes from a linear congruential step shifted right by 16, so the
// same size and seed always give the same string.
std::string pseudo_random(std::size_t size, unsigned seed) {
    std::string out(size, '\0');
    for (auto& c : out) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    return out;
}

// Writes v little-endian at offset at; the string must already hold four bytes there.
void put_le32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// A file that starts like a Windows executable whose certificate table entry
// points at signature_offset; kind is 0x01 (PE32) or 0x02 (PE32+).
std::string pe_header(char kind, std::uint32_t signature_offset) {
    std::string b(512, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    const std::uint32_t pe = 128;
    put_le32(b, 60, pe);
    b[pe + 24] = 0x0B;
    b[pe + 25] = kind;
    // The certificate entry sits at a different place for the two kinds, so its offset is chosen
    // by kind.
    put_le32(b, pe + (kind == 0x01 ? 152 : 168), signature_offset);
    return b;
}

TEST(ExecutableArchive, EntriesReadBackFromPlainAndSignedExecutablesWithPadding) {
    TempDir dir;
    const std::string resource = pseudo_random(300000, 7);
    // Paddings 0 to 7 and three kinds give 24 executables, each checked the same way.
    for (int padding = 0; padding < 8; ++padding) {
        for (const char* kind : {"plain", "pe32", "pe32+"}) {
            SCOPED_TRACE(std::string(kind) + " padding " + std::to_string(padding));
            const fs::path exe = dir / ("launcher_" + std::string(kind) + std::to_string(padding));
            const bool pe = std::string(kind) != "plain";
            // PE files start with 512 filler bytes that the header replaces later; plain files
            // start with random bytes.
            write_file(exe, pe ? std::string(512, 'x') : pseudo_random(4096, 3));
            append_archive(exe.string(),
                           {{VERSION_ENTRY_NAME, VERSION_SOURCE, true},
                            {"resources/blob.bin", resource, false},
                            {"resources/packed.bin", resource, true}},
                           padding);
            if (pe) {
                // The header goes in front and the signature after the archive.
                std::string bytes = read_file(exe);
                // The signature starts where the file now ends, just after the archive, and the
                // header points there.
                const auto signature_at = static_cast<std::uint32_t>(bytes.size());
                bytes.replace(0, 512,
                              pe_header(std::string(kind) == "pe32" ? 0x01 : 0x02, signature_at));
                write_file(exe, bytes + "SIGNATURE-BLOB-" + pseudo_random(77, 9));
            }
            EXPECT_EQ(get_version(exe.string()), "1.16.0");
            EXPECT_EQ(extract_file(exe.string(), "resources/blob.bin"), resource);
            EXPECT_EQ(extract_file(exe.string(), "resources/packed.bin"), resource);
            // An absent name and an empty name both read as nullopt.
            EXPECT_EQ(extract_file(exe.string(), "resources/none"), std::nullopt);
            EXPECT_EQ(extract_file(exe.string(), ""), std::nullopt);
        }
    }
}

TEST(ExecutableArchive, NoArchiveOrNoFileIsNothingAndTheVersionErrorSaysWhich) {
    TempDir dir;
    write_file(dir / "bare", pseudo_random(10000, 5));
    write_file(dir / "no_version", "binary");
    // Here the version entry exists but assigns no version; other_entries has an archive without
    // the version entry.
    append_archive((dir / "no_version").string(), {{VERSION_ENTRY_NAME, "name = 'x'\n", true}});
    write_file(dir / "other_entries", "binary");
    append_archive((dir / "other_entries").string(), {{"src\\other.py", VERSION_SOURCE, true}});

    EXPECT_EQ(extract_file((dir / "bare").string(), VERSION_ENTRY_NAME), std::nullopt);
    // A file that does not exist gives nullopt, not an exception.
    EXPECT_EQ(extract_file((dir / "missing").string(), VERSION_ENTRY_NAME), std::nullopt);
    const struct {
        const char* file;
        const char* error;
    } cases[] = {{"bare", "Could not retrieve version file from the executable!"},
                 {"missing", "Could not retrieve version file from the executable!"},
                 {"other_entries", "Could not retrieve version file from the executable!"},
                 {"no_version", "Version variable not found in the version file!"}};
    for (const auto& c : cases) {
        try {
            get_version((dir / c.file).string());
            ADD_FAILURE() << c.file << " gave a version";
        } catch (const VersionReadError& e) {
            EXPECT_STREQ(e.what(), c.error) << c.file;
        }
    }
}

// A cut or damaged archive is an error naming the file, never a crash or a
// read outside the file.
TEST(ExecutableArchive, DamagedArchivesAreAClearError) {
    TempDir dir;
    const fs::path good = dir / "good";
    write_file(good, pseudo_random(2000, 1));
    append_archive(good.string(),
                   {{VERSION_ENTRY_NAME, VERSION_SOURCE + std::string(500, '#'), true}});
    const std::string bytes = read_file(good);
    // The last 24 bytes are the cookie; the case names below show that its fields at 8, 12 and 16
    // hold the archive length, the table-of-contents offset and the table's length.
    const std::size_t cookie = bytes.size() - 24;
    auto with = [&](std::size_t at, std::string patch) {
        std::string b = bytes;
        b.replace(at, patch.size(), patch);
        return b;
    };
    // Read as a 32-bit number this is far beyond any size in this small file.
    const std::string big = std::string("\x7f\xff\xff\xf0", 4);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"archive longer than the file", with(cookie + 8, big)},
        {"table of contents past the cookie", with(cookie + 12, big)},
        {"table of contents longer than the archive", with(cookie + 16, big)},
        {"compressed bytes damaged", with(2002, std::string(8, '\x55'))},
        {"cut in front", bytes.substr(2030)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir / "bad", c.bytes);
        EXPECT_THROW(get_version((dir / "bad").string()), ArchiveDamagedError);
    }

    // An entry whose table record points elsewhere or claims another size.
    const std::size_t toc_at = [&] {
        std::uint32_t v = 0;
        // The table offset is read big-endian from cookie+12 and counts from the start of the
        // archive.
        for (char ch : bytes.substr(cookie + 12, 4)) v = (v << 8) | static_cast<unsigned char>(ch);
        return 2000 + std::size_t{v};  // the archive starts after the 2000 bytes of the program
    }();
    // Each of the first four 4-byte fields of the table record is set huge in turn, and each must
    // be caught as damage.
    for (const std::size_t field :
         {std::size_t{0}, std::size_t{4}, std::size_t{8}, std::size_t{12}}) {
        SCOPED_TRACE("table field " + std::to_string(field));
        write_file(dir / "bad", with(toc_at + field, big));
        EXPECT_THROW(get_version((dir / "bad").string()), ArchiveDamagedError);
    }
}

TEST(ExecutableArchive, TheVersionIsTheFirstQuotedTextAssignedToVersion) {
    const struct {
        const char* source;
        std::optional<std::string> version;
    } cases[] = {
        {"version = \"1.16.0\"", "1.16.0"},
        {"version='2.0'  # release\n", "2.0"},
        {"name = 'x'; version = \"3.1\"\nversion = \"9\"", "3.1"},
        {"versions = \"1\"\nversion_x = \"2\"\n", std::nullopt},
        {"version == \"1\"\n", std::nullopt},
        {"version = 3\n", std::nullopt},
        {"version = \"1\" + x\n", std::nullopt},
        {"  version = \"4\"\r\n", "4"},
        {"", std::nullopt},
    };
    // The name must be exactly version, followed by one = and a quoted string, then a comment or
    // the end of the line. The first match wins, also after a semicolon. Leading spaces and CRLF
    // are allowed, and an empty source gives nullopt.
    for (const auto& c : cases) EXPECT_EQ(version_assigned_in(c.source), c.version) << c.source;
}

// The release build's step on a copy of the real launcher: the program still
// starts, and the version reads back.
TEST(ExecutableArchive, TheBuildStepAppendsTheVersionToARealExecutable) {
    TempDir dir;
    const fs::path exe = dir / "VeltmarkLauncher";
    fs::copy_file(test::launcher_executable(), exe);
    // The tool runs on the copy with the project version; exit code 0 and the version reading back
    // show that the archive was appended.
    EXPECT_EQ(test::run_process({VELTMARK_ARCHIVE_TOOL, exe.string(), VELTMARK_PROJECT_VERSION})
                  .exit_code,
              0);
    EXPECT_EQ(get_version(exe.string()), VELTMARK_PROJECT_VERSION);
    // Running the changed launcher with --help shows that the appended archive leaves the program
    // able to start and print its usage.
    const test::ProcessResult help = test::run_process(
        {exe.string(), "--", "--help"}, {{"LOCALAPPDATA", (dir / "data").string()}}, {}, 30);
    EXPECT_EQ(help.exit_code, 0) << help.err;
    EXPECT_NE(help.out.find("Usage"), std::string::npos) << help.out;

    // The tool refuses a version containing a double quote with exit code 2.
    EXPECT_EQ(test::run_process({VELTMARK_ARCHIVE_TOOL, exe.string(), "1\"2"}).exit_code, 2);
}

}  // namespace
}  // namespace veltmark::archive
