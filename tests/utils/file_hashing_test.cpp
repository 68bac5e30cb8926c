/*
 * Checks hash_for_file and sha1 against the coreutils sum tools. Hex digests must match for every
 * algorithm and block size, and raw digests must be the same bytes. Stream overloads must hash
 * from the current position and leave the stream usable. Unknown algorithms and unreadable paths
 * must throw.
 */
#include "utils/file_hashing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "support/temp_dir.h"

namespace veltmark {
namespace {

using test::TempDir;
using test::write_file;

// The digest that coreutils' <algorithm>sum prints for the file.
std::string coreutils_digest(const std::string& algorithm, const std::string& path) {
    // Runs through the shell with the path in single quotes; the output is the digest, a space,
    // then the file name.
    const std::string command = algorithm + "sum '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    char buffer[256] = {};
    std::string out;
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
    // Keeps the text up to the first space: the hex digest alone.
    return out.substr(0, out.find(' '));
}

std::string patterned_bytes(std::size_t size) {
    std::string data(size, '\0');
    // Byte i is (i * 131 + i / 7) mod 256; for example, i = 7 gives 918 mod 256 = 150.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return data;
}

TEST(FileHashing, EveryAlgorithmAgreesWithCoreutilsWhateverTheBlockSize) {
    TempDir tmp;
    const auto file = (tmp / "data.bin").string();
    // Not a multiple of any block size used below.
    write_file(file, patterned_bytes(3 * HASH_BLOCK_SIZE + 1234));
    const auto empty = (tmp / "empty.bin").string();
    write_file(empty, "");

    for (const std::string algorithm : {"md5", "sha1", "sha224", "sha256", "sha384", "sha512"}) {
        SCOPED_TRACE(algorithm);
        const std::string expected = coreutils_digest(algorithm, file);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(hash_for_file(file, algorithm), expected);
        // A block of 7 bytes and one of 1 MiB must give the same digest as the default block size.
        EXPECT_EQ(hash_for_file(file, algorithm, 7), expected);
        EXPECT_EQ(hash_for_file(file, algorithm, 1 << 20), expected);
        EXPECT_EQ(hash_for_file(empty, algorithm), coreutils_digest(algorithm, empty));

        const std::string raw = hash_for_file(file, algorithm, HASH_BLOCK_SIZE, DigestForm::raw);
        // The raw form has one byte per two hex digits, for example 16 bytes for md5's 32 digits.
        EXPECT_EQ(raw.size() * 2, expected.size());
        EXPECT_EQ(to_hex(raw), expected);
    }
    EXPECT_EQ(hash_for_file(file), coreutils_digest("md5", file)) << "md5 is the default";
}

TEST(FileHashing, StreamIsReadFromItsPositionAndLeftOpen) {
    TempDir tmp;
    const std::string content = patterned_bytes(100000);
    write_file(tmp / "whole.bin", content);
    write_file(tmp / "tail.bin", content.substr(40000));

    std::ifstream in(tmp / "whole.bin", std::ios::binary);
    // Starts 40000 bytes in, so the digest must equal that of tail.bin, which holds only those
    // bytes.
    in.seekg(40000);
    EXPECT_EQ(hash_for_file(in, "sha256"), hash_for_file((tmp / "tail.bin").string(), "sha256"));
    // Still open: it can be rewound and read again.
    in.clear();
    in.seekg(0);
    EXPECT_EQ(sha1(in), sha1((tmp / "whole.bin").string()));

    // A std::istringstream works as well as a file stream.
    std::istringstream memory(content.substr(40000));
    EXPECT_EQ(sha1(memory), sha1((tmp / "tail.bin").string()));
}

TEST(FileHashing, Sha1IsTheRawDigest) {
    TempDir tmp;
    write_file(tmp / "abc", "abc");
    const std::string digest = sha1((tmp / "abc").string());
    ASSERT_EQ(digest.size(), 20u);
    // to_hex turns the 20 raw bytes into 40 lowercase hex digits.
    EXPECT_EQ(to_hex(digest), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(FileHashing, RefusesUnknownAlgorithmsAndUnreadableFiles) {
    TempDir tmp;
    write_file(tmp / "f", "x");
    try {
        hash_for_file((tmp / "f").string(), "sha3_256");
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        // The message names the refused algorithm.
        EXPECT_NE(std::string(e.what()).find("sha3_256"), std::string::npos) << e.what();
    }
    std::istringstream memory("x");
    EXPECT_THROW(hash_for_file(memory, "crc32"), std::invalid_argument);

    try {
        sha1((tmp / "missing").string());
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        // A missing file is reported as a std::system_error whose code compares equal to
        // no_such_file_or_directory.
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
    // A directory opens but cannot be read.
    EXPECT_THROW(sha1(tmp.str()), std::system_error);
}

}  // namespace
}  // namespace veltmark
