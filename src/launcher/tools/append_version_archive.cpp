// Build step of the release executable: appends the archive that carries the
// launcher's version, which the publishing side and the self-update read back.
#include <cstdio>
#include <exception>
#include <string>

#include "update/executable_archive.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: append_version_archive EXECUTABLE VERSION\n");
        return 2;
    }
    const std::string version = argv[2];
    if (version.empty() || version.find_first_of("\"\\\n") != std::string::npos) {
        std::fprintf(stderr, "append_version_archive: unusable version text\n");
        return 2;
    }
    try {
        veltmark::archive::append_archive(
            argv[1], {{veltmark::archive::VERSION_ENTRY_NAME, "version = \"" + version + "\"\n"}});
        if (veltmark::archive::get_version(argv[1]) != version) {
            std::fprintf(stderr, "append_version_archive: the version does not read back\n");
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "append_version_archive: %s\n", e.what());
        return 1;
    }
    return 0;
}
