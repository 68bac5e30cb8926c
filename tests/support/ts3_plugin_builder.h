#pragma once
// Builds ".ts3_plugin" packages (ZIP archives) with libzip for tests.
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace veltmark::test {

struct ZipMember {
    std::string name;  // a trailing "/" makes a directory member
    std::string content;
};

// Writes the archive with the members in this order. Stored members keep
// their content verbatim in the file, so a test can damage it.
inline void write_zip(const std::filesystem::path& file, const std::vector<ZipMember>& members,
                      bool stored = false) {
    std::filesystem::create_directories(file.parent_path());
    int code = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) throw std::runtime_error("write_zip: cannot create " + file.string());
    auto fail = [&](const std::string& what) {
        const std::string text = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("write_zip: " + what + ": " + text);
    };
    for (const auto& member : members) {
        if (member.name.ends_with('/')) {
            if (zip_dir_add(archive, member.name.c_str(), ZIP_FL_ENC_UTF_8) < 0) fail(member.name);
            continue;
        }
        zip_source_t* source =
            zip_source_buffer(archive, member.content.data(), member.content.size(), 0);
        if (!source) fail(member.name);
        const zip_int64_t index =
            zip_file_add(archive, member.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail(member.name);
        }
        if (stored && zip_set_file_compression(archive, index, ZIP_CM_STORE, 0) < 0)
            fail(member.name);
    }
    if (zip_close(archive) < 0) fail("close");
}

// A radio plug-in as TeamSpeak's installer expects it.
inline std::vector<ZipMember> radio_plugin() {
    return {{"package.ini", "Name = Radio\nType = Plugin\nPlatforms = win32, win64\n"},
            {"plugins/", ""},
            {"plugins/radio_win64.dll", "MZ radio plug-in, 64 bits"},
            {"plugins/radio/sounds/", ""},
            {"plugins/radio/sounds/click.wav", "RIFF click"}};
}

// The package's files unpacked into a TeamSpeak location, as its installer does.
inline void unpack_plugin(const std::vector<ZipMember>& members,
                          const std::filesystem::path& location) {
    for (const auto& m : members) {
        if (m.name == "package.ini") continue;
        if (m.name.ends_with('/')) {
            std::filesystem::create_directories(location / m.name);
        } else {
            std::filesystem::create_directories((location / m.name).parent_path());
            std::ofstream(location / m.name, std::ios::binary) << m.content;
        }
    }
}

}  // namespace veltmark::test
