#pragma once
// A Linux player's home in a temporary folder: Steam in one of the places it
// installs itself, its library file, Arma 3 in a library, and TeamSpeak 3's
// Linux client. Steam's start script and the TeamSpeak client record the
// arguments they are started with.
#include <filesystem>
#include <string>
#include <vector>

#include "support/fakes/fake_programs.h"
#include "support/temp_dir.h"

namespace veltmark::test {

class FakeLinuxHome {
  public:
    // Where Steam is: behind the ~/.steam/steam link (to the folder Debian's
    // package uses), in ~/.local/share/Steam, or in the Flatpak's folder.
    enum class Steam { link, native, flatpak };

    explicit FakeLinuxHome(std::filesystem::path home) : home_(std::move(home)) {
        std::filesystem::create_directories(home_);
    }

    const std::filesystem::path& path() const { return home_; }
    std::string str() const { return home_.string(); }

    // Steam's folder with its steamapps folder and a recording steam.sh; the
    // real folder, links resolved.
    std::filesystem::path add_steam(Steam kind) const {
        namespace fs = std::filesystem;
        fs::path root;
        switch (kind) {
            case Steam::link:
                root = home_ / ".steam" / "debian-installation";
                fs::create_directories(home_ / ".steam");
                fs::create_directory_symlink(root, home_ / ".steam" / "steam");
                break;
            case Steam::native:
                root = home_ / ".local" / "share" / "Steam";
                break;
            case Steam::flatpak:
                root = home_ / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" /
                       "Steam";
                break;
        }
        fs::create_directories(root / "steamapps");
        write_recording_program(root / "steam.sh");
        return fs::canonical(root);
    }

    static void write_library_file(const std::filesystem::path& steam_root,
                                   const std::string& text) {
        write_file(steam_root / "steamapps" / "libraryfolders.vdf", text);
    }

    // The library file as Steam writes it today: one nested block per library
    // with its "path" and its "apps", the Steam folder first.
    static std::string nested_library_file(const std::filesystem::path& steam_root,
                                           const std::vector<std::filesystem::path>& libraries) {
        std::string text =
            "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steam_root.string() +
            "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"contentid\"\t\t\"7466329016438469185\"\n"
            "\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"426131845\"\n\t\t}\n\t}\n";
        for (size_t i = 0; i < libraries.size(); ++i)
            text += "\t\"" + std::to_string(i + 1) + "\"\n\t{\n\t\t\"path\"\t\t\"" +
                    libraries[i].string() +
                    "\"\n\t\t\"label\"\t\t\"games\"\n\t\t\"apps\"\n\t\t{\n"
                    "\t\t\t\"107410\"\t\t\"41255632123\"\n\t\t}\n\t}\n";
        return text + "}\n";
    }

    // Arma 3 in the library, its files spelt as on a case-sensitive disk;
    // the 64-bit game holds game_exe_bytes. Gives the game's folder.
    static std::filesystem::path add_arma(const std::filesystem::path& library,
                                          const std::string& game_exe_bytes = "MZ") {
        const auto game = library / "steamapps" / "common" / "Arma 3";
        write_file(game / "ARMA3.EXE", "MZ");
        write_file(game / "arma3_x64.exe", game_exe_bytes);
        return game;
    }

    // TeamSpeak 3's Linux client unpacked below the home: its start script
    // (recording) and its package installer. Gives the client's folder.
    std::filesystem::path add_teamspeak() const {
        const auto folder = home_ / ".local" / "share" / "TeamSpeak3-Client-linux_amd64";
        write_recording_program(folder / "ts3client_runscript.sh");
        write_recording_program(folder / "package_inst");
        return folder;
    }

  private:
    std::filesystem::path home_;
};

}  // namespace veltmark::test
