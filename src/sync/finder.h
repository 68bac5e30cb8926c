#pragma once
// Finding copies of missing mods that already lie on disk: one walk over the
// search locations proposes, for each missing mod, the directories whose
// names match its folder name, letter case, spacing and punctuation ignored.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/mod.h"

namespace veltmark {

class Arma;

// The name case-folded, then stripped of everything but ASCII letters, digits
// and "@": "Some Mod-Pack" and "some_mod pack" both become "somemodpack".
std::string keep_meaningful_data(std::string_view name);

// Normalised name under which a mod is commonly installed -> normalised folder
// name that the master server gives the same mod.
extern const std::map<std::string, std::string> MOD_MAPPING;

// Where missing mods are looked for by default: the Arma 3 folder and, for
// a game run through Proton, the Steam Workshop's folder of the game. Throws
// ArmaNotInstalled (game/arma.h) when the game cannot be found.
std::vector<std::string> get_mod_locations(Arma& game);

// The Arma 3 folder, then with_workshop the Workshop's folder of the game in
// the same Steam library when it exists.
std::vector<std::string> mod_locations(const std::string& arma_folder, bool with_workshop);

// A Workshop item's folder (named by the item's number, in the Workshop's
// folder of the game) gives the name in its meta.cpp, "@" in front; any
// other folder gives nothing.
std::optional<std::string> workshop_item_name(const std::string& folder);

// Requested name, as given -> the directories proposed for it, in the order
// the walk met them. Names without proposals are left out.
using FinderResult = std::map<std::string, std::vector<std::string>>;

// Walks every location once (links followed, never in a loop, unreadable
// directories skipped) and proposes each directory whose normalised name is
// that of a requested mod, or that MOD_MAPPING maps to one, to the first such
// mod in the order given. A directory that cannot be a mod folder (see
// path_can_be_a_mod) or that already serves one of all_mods is proposed to
// none; nor is home, the user's home folder.
FinderResult find_mods(const std::string& mods_directory, const std::vector<std::string>& mod_names,
                       const std::vector<Mod>& all_mods, const std::vector<std::string>& locations,
                       const std::string& home);

}  // namespace veltmark
