#pragma once
// The quick completeness check: decides without hashing whether a mod folder
// still holds what its last sync left there.
#include "sync/mod.h"

namespace veltmark {

// True only when the mod's metadata file says the last sync ended cleanly for
// the torrent the mod names now, every file of that torrent lies in the mod's
// own folder (file_outside_folder), every file still has the size and
// modification time recorded with the resume data ("file sizes": one
// [size, mtime] pair per torrent file, pad files left out), the folder holds
// nothing else, and ts_plugins_installed accepts the torrent's TeamSpeak
// plug-ins. A folder forced complete by its creator is complete at once.
// Every refusal is logged at info level. The metadata files lie in
// metadata_directory.
bool is_complete_quick(const Mod& mod, const std::string& metadata_directory,
                       const TsPluginsCheck& ts_plugins_installed);

}  // namespace veltmark
