// Build step of the packed executable: writes the tree's commit into build.sha1.
#include <cstdio>

#include "utils/build_info.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_build_sha1 SOURCE_TREE TARGET_FILE\n");
        return 2;
    }
    veltmark::save_git_sha1_to_file(argv[1], argv[2]);
    return 0;
}
