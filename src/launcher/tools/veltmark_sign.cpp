// The community administrator's signing tool:
//   veltmark-sign keygen PRIVATE_KEY_FILE   writes a new private key (mode 0600), prints the public
//   key veltmark-sign sign PRIVATE_KEY_FILE FILE writes FILE.sig veltmark-sign verify PUBLIC_KEY
//   FILE     checks FILE.sig; exit code 0 when it matches

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "utils/signature.h"

namespace {

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("Cannot write " + path);
}

int usage() {
    std::fprintf(stderr,
                 "usage: veltmark-sign keygen PRIVATE_KEY_FILE\n"
                 "       veltmark-sign sign PRIVATE_KEY_FILE FILE\n"
                 "       veltmark-sign verify PUBLIC_KEY FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace veltmark;
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "keygen" && argc == 3) {
            const SigningKeys keys = generate_signing_keys();
            // The key file is made private before the key goes into it.
            write_all(argv[2], "");
            std::filesystem::permissions(
                argv[2], std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                std::filesystem::perm_options::replace);
            write_all(argv[2], keys.private_key + "\n");
            std::printf("%s\n", keys.public_key.c_str());
            return 0;
        }
        if (command == "sign" && argc == 4) {
            const std::string file = argv[3];
            write_all(file + SIGNATURE_SUFFIX, sign_detached(read_all(argv[2]), read_all(file)));
            return 0;
        }
        if (command == "verify" && argc == 4) {
            const std::string file = argv[3];
            const bool valid =
                verify_detached(argv[2], read_all(file), read_all(file + SIGNATURE_SUFFIX));
            std::printf("%s: %s\n", file.c_str(), valid ? "signature matches" : "NOT VALID");
            return valid ? 0 : 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "veltmark-sign: %s\n", e.what());
        return 1;
    }
    return usage();
}
